/*
 * Checks EncodeBase64Bytes and DecodeBase64Bytes against fixed pairs in both directions, then the
 * looser input the decoder accepts and the malformed input it must refuse with EConvertError.
 */
#include <gtest/gtest.h>

#include "Base64.h"
#include "ConvertError.h"

namespace
{

TEST(Base64, KnownVectors)
{
    // bytes is a std::string because the last case holds a NUL byte, which needs the explicit
    // length 3.
    struct Case {
        const char* name;
        std::string bytes;
        const char* text;
    } cases[] = {
        {"empty", "", ""},
        {"one byte", "f", "Zg=="},
        {"two bytes", "fo", "Zm8="},
        {"three bytes", "foo", "Zm9v"},
        {"six bytes", "foobar", "Zm9vYmFy"},
        {"high bytes", std::string("\xFB\xFF\x00", 3), "+/8A"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeBase64Bytes(c.bytes), c.text) << c.name;
        EXPECT_EQ(DecodeBase64Bytes(c.text), c.bytes) << c.name;
    }
}

TEST(Base64, DecodeAcceptsLineBreaksAndMissingPadding)
{
    EXPECT_EQ(DecodeBase64Bytes("Zm9v\r\nYmFy\n"), "foobar");
    EXPECT_EQ(DecodeBase64Bytes("Zm8"), "fo");
    EXPECT_EQ(DecodeBase64Bytes(" Zg = = "), "f");
}

TEST(Base64, DecodeRejectsMalformedText)
{
    for (const char* bad : {"Zm9v!", "Z", "Zm9vY", "Q===", "Zg==Zg==", "=Zg=", "Zm9v-_"})
        EXPECT_THROW(DecodeBase64Bytes(bad), EConvertError) << bad;
}

} // namespace
