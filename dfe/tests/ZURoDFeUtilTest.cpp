/*
 * These tests check the utility functions for access keys, numeric codes, official numbers, root
 * namespaces, signatures and local time. Expected results come from fixed samples, from check
 * digits worked out again in the test, or from the openssl and xmlsec1 programs. Where the answer
 * depends on the date or the time zone, small guard objects pin the clock and TZ and restore them
 * in their destructors, so one test does not disturb the next.
 */
#include "ZURoDFeUtil.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "ZURoDFe.h"
#include "ZURoDFeException.h"
#include "fisChaveAcesso.h"
#include "fisTimeZone.h"

namespace
{

// The key's check digit worked out here: weights 2..9 from the right, modulo 11.
char CheckDigitOf(const std::string& first43)
{
    // For the nfce sample below the sum is 584, which leaves 1 modulo 11 and so gives the digit 0.
    int sum = 0, weight = 2;
    // Testing i before the decrement lets an unsigned index reach 0 and stop there, and an empty
    // string skips the loop.
    for (size_t i = first43.size(); i-- > 0;) {
        sum += (first43[i] - '0') * weight;
        // After 9 the weight returns to 2, so the ninth digit from the right weighs 2 again.
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int r = sum % 11;
    // Remainders 0 and 1 would give 11 and 10, which are not single digits, so both become 0.
    return static_cast<char>('0' + (r < 2 ? 0 : 11 - r));
}

// Fixes util's clock for one test and gives the system clock back.
class FixedClock
{
  public:
    explicit FixedClock(TDateTime now)
    {
        SetDateTimeClock([now] { return now; });
    }
    // Runs even when a failed ASSERT leaves the test early, so the fixed time cannot leak into
    // later tests.
    ~FixedClock() { SetDateTimeClock({}); }
};

// Pins TZ for one test and restores the previous zone afterwards.
class PinnedZone
{
  public:
    explicit PinnedZone(const char* zone)
    {
        // The value is copied before setenv runs, because the pointer from getenv may not survive
        // the change.
        if (const char* old = std::getenv("TZ"))
            saved_ = old;
        setenv("TZ", zone, 1);
        // Makes the C library read TZ again.
        tzset();
    }
    ~PinnedZone()
    {
        // Nothing saved means that TZ was not set at all, so it is removed rather than set to an
        // empty string, which is a different setting.
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    std::optional<std::string> saved_;
};

// Runs a shell command; its exit code and output.
int RunCommand(const std::string& command, std::string& output)
{
    // Cleared first, so a failure message shows only the output of its own command.
    output.clear();
    // Error output is joined to normal output, so the tool's own complaint appears in the test
    // report.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    // pclose returns a wait status, in which an exit code of 1 shows as 256 on Linux, so callers
    // compare it only with zero.
    return pclose(pipe);
}

} // namespace

TEST(ZURoDFeUtil, AccessKeysFromTheirFields)
{
    // The fields in order are state 35, year and month 2612, the 14-digit issuer, model 65, series
    // 001, number 000012345, emission type 1, numeric code 48213579 and check digit 0.
    const std::string nfce = "35261211222333000181650010000123451482135790";
    const std::string nfe = "41180678393592000146558900000006041028190697";
    // Tests the helper against known keys first, since later checks rely on it.
    EXPECT_EQ(CheckDigitOf(nfce.substr(0, 43)), nfce.back());
    EXPECT_EQ(CheckDigitOf(nfe.substr(0, 43)), nfe.back());
    EXPECT_EQ(
        BuildAccessKey(35, EncodeDateTime(2026, 12, 7), "11.222.333/0001-81", 1, 12345, 1, 48213579, 65),
        nfce);
    // Short values are padded with zeros: 604 becomes 000000604 and the code 2819069 becomes
    // 02819069.
    EXPECT_EQ(BuildAccessKey(41, EncodeDateTime(2018, 6, 30), "78393592000146", 890, 604, 1, 2819069, 55),
              nfe);
    EXPECT_TRUE(IsValidAccessKey(nfce));
    EXPECT_TRUE(IsValidAccessKey(nfe));

    const std::string cpfKey =
        BuildAccessKey(35, EncodeDateTime(2026, 1, 5), "111.444.777-35", 920, 1, 1, 1234, 65);
    EXPECT_EQ(cpfKey.substr(6, 14), "00011144477735") << "a CPF issuer gives three leading zeros";
    EXPECT_EQ(cpfKey.substr(35, 8), "00001234");
    EXPECT_EQ(CheckDigitOf(cpfKey.substr(0, 43)), cpfKey.back());
    EXPECT_TRUE(IsValidAccessKey(cpfKey));

    // The ninth argument puts one more digit, 3, between the emission type and the code. The code
    // then has seven digits instead of eight, and the key keeps its length.
    const std::string withExtra =
        BuildAccessKey(35, EncodeDateTime(2026, 1, 5), "11222333000181", 1, 7, 1, 1234567, 66, 3);
    EXPECT_EQ(withExtra.substr(34, 9), "131234567");
    // Reads back the seven digits alone, without the 3 in front of them.
    EXPECT_EQ(AccessKeyNumericCode(withExtra), 1234567);

    // Here -5 is written as zeros, while 0 and -1 ask for a generated code, as the next test
    // shows.
    EXPECT_EQ(BuildAccessKey(35, EncodeDateTime(2026, 1, 5), "11222333000181", 1, 7, 1, -5, 65).substr(35, 8),
              "00000000");

    // 44 digits in fours make 11 groups, so there are 10 spaces and none at the end.
    const std::string formatted = FormatAccessKey(nfce);
    EXPECT_EQ(formatted, "3526 1211 2223 3300 0181 6500 1000 0123 4514 8213 5790");
    EXPECT_EQ(std::count(formatted.begin(), formatted.end(), ' '), 10);
}

TEST(ZURoDFeUtil, GeneratedNumericCodes)
{
    // Both values ask for a generated code, which is read back from the key and checked against
    // document number 42.
    for (int cNF : {0, -1}) {
        const std::string key =
            BuildAccessKey(35, EncodeDateTime(2026, 1, 5), "11222333000181", 1, 42, 1, cNF, 65);
        EXPECT_TRUE(IsValidAccessKey(key)) << key;
        EXPECT_TRUE(IsAcceptableNumericCode(AccessKeyNumericCode(key), 42, 8)) << key;
    }
    const std::string seven =
        BuildAccessKey(35, EncodeDateTime(2026, 1, 5), "11222333000181", 1, 42, 1, 0, 66, 1);
    EXPECT_TRUE(IsAcceptableNumericCode(AccessKeyNumericCode(seven), 42, 7)) << seven;

    // 100,000 draws: never a refused code, and spread over the whole range.
    const int nNF = 12345678;
    std::array<int, 10> deciles{};
    // Both start outside the possible range, so the first draw replaces them.
    int lowest = 100000000, highest = -1;
    for (int i = 0; i < 100000; ++i) {
        const int code = GenerateNumericCode(nNF, 8);
        ASSERT_TRUE(IsAcceptableNumericCode(code, nNF, 8)) << code;
        ASSERT_GE(code, 0);
        ASSERT_LE(code, 99999998);
        // Dividing by ten million gives the leading digit of an eight-digit code, so 48213579
        // counts in slot 4. The two range checks above keep the index within 0 to 9.
        ++deciles[static_cast<size_t>(code / 10000000)];
        lowest = std::min(lowest, code);
        highest = std::max(highest, code);
    }
    // An even spread puts about 10,000 draws in a slot with a standard deviation near 95, so a
    // margin of 600 practically never fails by chance.
    for (int count : deciles)
        EXPECT_NEAR(count, 10000, 600);
    // About ten of the 100,000 draws should fall in the lowest 10,000 values, and as many near the
    // top, so a range cut short at either end would show.
    EXPECT_LT(lowest, 10000);
    EXPECT_GT(highest, 99990000);
}

TEST(ZURoDFeUtil, NumberChecksFollowTheCurrentYear)
{
    // The year inside these numbers is compared with the current one, so without a fixed date the
    // tables below would go out of date.
    FixedClock clock(EncodeDateTime(2026, 6, 15, 12));
    // An empty text and twelve zeros pass. Otherwise the first two digits are a year near 2026: 25
    // to 27 pass, while 23 and 28 fail. A serial of zeros, a missing digit or a letter also fails.
    struct Row {
        const char* text;
        bool valid;
    } registrations[] = {
        {"", true},
        {"000000000000", true},
        {"260000000001", true},
        {"250000000999", true},
        {"270000000123", true},
        {"230000000001", false},
        {"280000000001", false},
        {"260000000000", false},
        {"26000000001", false},
        {"2600000000a1", false},
    };
    for (const auto& row : registrations)
        EXPECT_EQ(IsValidExportRegistration(row.text), row.valid) << row.text;

    // Drawback: year, six digits, check digit (modulo 11, weights 2..9).
    const auto drawback = [](const std::string& first8) {
        // For 26123456 the weighted sum is 143, a multiple of 11, so the result is 261234560.
        int sum = 0, weight = 2;
        for (size_t i = first8.size(); i-- > 0; weight = weight == 9 ? 2 : weight + 1)
            sum += (first8[i] - '0') * weight;
        const int r = sum % 11;
        return first8 + static_cast<char>('0' + (r < 2 ? 0 : 11 - r));
    };
    EXPECT_TRUE(IsValidDrawbackNumber(drawback("26123456")));
    EXPECT_TRUE(IsValidDrawbackNumber(drawback("24123456"))) << "two years back";
    // Year 28 is two years ahead of the fixed clock, so this also covers the upper side of the
    // window.
    EXPECT_TRUE(IsValidDrawbackNumber("20" + drawback("28123456"))) << "11 digits lose the first two";
    EXPECT_FALSE(IsValidDrawbackNumber(drawback("23123456"))) << "three years back";
    std::string wrong = drawback("26123456");
    // Turns the last digit into another digit, so the number keeps its form and only the check
    // digit is wrong.
    wrong.back() = wrong.back() == '9' ? '0' : wrong.back() + 1;
    EXPECT_FALSE(IsValidDrawbackNumber(wrong));

    // RECOPI: digits 19 and 20 are modulo-11 digits with weights 1..18 and 1..19.
    const auto modulo = [](const std::string& digits) {
        // Unlike the drawback sum, the weights start at 1 and keep growing without returning to 2.
        int sum = 0;
        for (size_t i = 0; i < digits.size(); ++i)
            sum += (digits[digits.size() - 1 - i] - '0') * static_cast<int>(i + 1);
        const int r = sum % 11;
        return static_cast<char>('0' + (r < 2 ? 0 : 11 - r));
    };
    std::string recopi = "201604150000012345";
    recopi += modulo(recopi);
    // The second digit also covers the first, so the order matters. The sums are 296 and 331,
    // which leave 10 and 1, so the digits 1 and 0 are added.
    recopi += modulo(recopi);
    EXPECT_TRUE(IsValidRECOPINumber(recopi)) << recopi;
    // The date 20160415 becomes 20160515, still a real day, so the check digits have to catch the
    // change.
    recopi[5] = recopi[5] == '9' ? '0' : recopi[5] + 1;
    EXPECT_FALSE(IsValidRECOPINumber(recopi));
    EXPECT_FALSE(IsValidRECOPINumber("123"));

    EXPECT_TRUE(IsValidNVE("AB1234"));
    EXPECT_TRUE(IsValidNVE("ab1234"));
    EXPECT_FALSE(IsValidNVE("A12345"));
    EXPECT_FALSE(IsValidNVE("AB123"));
}

TEST(ZURoDFeUtil, CSRTHashAndSignatureDetection)
{
    EXPECT_EQ(
        CalcCSRTHash("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO", "41180678393592000146558900000006041028190697"),
        "aWv6LeEM4X6u4+qBI2OYZ8grigw=");
    // The tag is found in capitals, so the search ignores case.
    EXPECT_TRUE(XmlHasSignature("<NFe><SIGNATURE xmlns=\"x\"/></NFe>"));
    EXPECT_FALSE(XmlHasSignature("<NFe><infNFe/></NFe>"));
}

TEST(ZURoDFeUtil, RootNamespace)
{
    const std::string ns = "http://www.portalfiscal.inf.br/nfe";
    // The namespace goes right after the tag name, before the other attributes. An xmlns already
    // present stays, even with another value, and a missing root gives an empty string instead of
    // the input.
    struct Row {
        const char* name;
        std::string xml, root, expected;
    } rows[] = {
        {"keeps versao", "<?xml version=\"1.0\"?><enviNFe versao=\"4.00\"><idLote>1</idLote></enviNFe>",
         "enviNFe",
         "<?xml version=\"1.0\"?><enviNFe xmlns=\"" + ns + "\" versao=\"4.00\"><idLote>1</idLote></enviNFe>"},
        {"already there", "<enviNFe xmlns=\"urn:x\" versao=\"4.00\"/>", "enviNFe",
         "<enviNFe xmlns=\"urn:x\" versao=\"4.00\"/>"},
        {"no attributes", "<consStatServ><tpAmb>2</tpAmb></consStatServ>", "consStatServ",
         "<consStatServ xmlns=\"" + ns + "\"><tpAmb>2</tpAmb></consStatServ>"},
        {"longer name is not the root", "<enviNFeX/><enviNFe/>", "enviNFe",
         "<enviNFeX/><enviNFe xmlns=\"" + ns + "\"/>"},
        {"root absent", "<a/>", "enviNFe", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(InsertRootNamespace(row.xml, row.root, ns), row.expected) << row.name;
}

TEST(ZURoDFeUtil, SignatureURI)
{
    EXPECT_EQ(ExtractSignatureURI("<NFe><infNFe versao=\"4.00\" Id=\"NFe123\"></infNFe></NFe>", "infNFe"),
              "NFe123");
    // The later Id="other" belongs to another element and must not be taken.
    EXPECT_EQ(ExtractSignatureURI("<NFe><infNFe versao='4.00' Id='NFe123'></infNFe><x Id=\"other\"/></NFe>",
                                  "infNFe"),
              "NFe123")
        << "apostrophes";
    // An element without an Id gives an empty string, not an error; only a broken quote raises
    // one.
    EXPECT_EQ(ExtractSignatureURI("<evento><infEvento versao=\"1.00\"/></evento>", "infEvento"), "");
    // The tag name may be empty, and the third argument changes which attribute is read.
    EXPECT_EQ(ExtractSignatureURI("<a ID=\"x\"/>", "", "ID"), "x");
    try {
        ExtractSignatureURI("<a Id=\"x/>", "a");
        // ADD_FAILURE does not leave the test, so the checks after it still run.
        ADD_FAILURE() << "no closing quote accepted";
    } catch (const EZURoDFeException& e) {
        EXPECT_STREQ(e.what(), "Não encontrei inicio do URI: aspas final");
    }
    try {
        ExtractSignatureURI("<a Id=x/>", "a");
        ADD_FAILURE() << "no opening quote accepted";
    } catch (const EZURoDFeException& e) {
        EXPECT_STREQ(e.what(), "Não encontrei inicio do URI: aspas inicial");
    }
    EXPECT_NE(BuildSignatureTemplate("").find("<Reference URI=\"\">"), std::string::npos);
    const std::string noCertificate = BuildSignatureTemplate("NFe1", false, "Id=\"S1\"");
    EXPECT_EQ(noCertificate.find("X509Data"), std::string::npos);
    // Searching backwards from position 0 can match only at the start, so this tests how the
    // template begins.
    EXPECT_EQ(noCertificate.rfind("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"S1\">", 0),
              0u);
}

// The template signed and verified by xmlsec1 with a key the test makes.
TEST(ZURoDFeUtil, TemplateSignsWithXmlsec)
{
    // The process id keeps two runs at the same time out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / ("ZURoDFeUtilTest-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string d = dir.string();
    std::string output;
    // Makes a self-signed certificate and a key without a passphrase, so nothing waits for input.
    // The later steps need both files, hence ASSERT.
    ASSERT_EQ(RunCommand("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Teste' -keyout '" + d +
                             "/key.pem' -out '" + d + "/cert.pem'",
                         output),
              0)
        << output;
    for (TSSLDgst digest : {TSSLDgst::dgstSHA1, TSSLDgst::dgstSHA256}) {
        // The template follows infNFe as its sibling and refers to it by the same Id.
        const std::string document =
            "<NFe><infNFe versao=\"4.00\" Id=\"NFe35261211222333000181650010000123451482135790\">"
            "<ide><cUF>35</cUF></ide></infNFe>" +
            BuildSignatureTemplate("NFe35261211222333000181650010000123451482135790", true, {}, digest) +
            "</NFe>";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // xmlsec1 opens it.
        std::ofstream(d + "/doc.xml") << document;
        // The id-attr option tells xmlsec1 that Id on infNFe is an identifier. There is no DTD to
        // say so, and without the option the reference could not be resolved.
        ASSERT_EQ(RunCommand("xmlsec1 --sign --privkey-pem '" + d +
                                 "/key.pem,' --id-attr:Id infNFe --output '" + d + "/signed.xml' '" + d +
                                 "/doc.xml'",
                             output),
                  0)
            << output;
        // The test certificate is signed by itself, so the option insecure skips the certificate
        // check while the signature is still verified.
        EXPECT_EQ(RunCommand("xmlsec1 --verify --insecure --pubkey-cert-pem '" + d +
                                 "/cert.pem' --id-attr:Id infNFe '" + d + "/signed.xml'",
                             output),
                  0)
            << output;
        std::ifstream in(d + "/signed.xml");
        std::stringstream signedText;
        signedText << in.rdbuf();
        // The SHA-256 algorithm lives in the xmldsig-more namespace and SHA-1 in the base one, so
        // the searched text tells which was used.
        EXPECT_NE(
            signedText.str().find(digest == TSSLDgst::dgstSHA256 ? "xmldsig-more#rsa-sha256" : "#rsa-sha1"),
            std::string::npos);
        EXPECT_EQ(ExtractSignatureURI(signedText.str(), "infNFe"),
                  "NFe35261211222333000181650010000123451482135790");
        // A changed signed value no longer verifies.
        std::string tampered = signedText.str();
        // cUF lies inside infNFe, which the signature covers, and the new text has the same
        // length.
        tampered.replace(tampered.find("<cUF>35"), 7, "<cUF>41");
        std::ofstream(d + "/tampered.xml") << tampered;
        EXPECT_NE(RunCommand("xmlsec1 --verify --insecure --pubkey-cert-pem '" + d +
                                 "/cert.pem' --id-attr:Id infNFe '" + d + "/tampered.xml'",
                             output),
                  0);
    }
    // A failed ASSERT leaves the test before this line, and the folder then stays on disk.
    std::filesystem::remove_all(dir);
}

TEST(ZURoDFeUtil, NowInConfiguredTimeZone)
{
    // The expected hours are offsets from noon UTC, so the zone is pinned as well as the clock.
    PinnedZone zone("UTC");
    FixedClock clock(EncodeDateTime(2026, 6, 15, 12));
    TZURoDFe dfe;
    TWebServicesConf& ws = dfe.Configuracoes().WebServices();
    // The state is set from the start, yet the first check shows that it has no effect until the
    // tzUF mode is chosen.
    ws.SetUF("AM");
    EXPECT_EQ(FormatDateTimeDMY(NowInConfiguredTimeZone(dfe)), "15/06/2026 12:00:00") << "system";
    ws.TimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
    // Noon less three hours gives 09:00.
    ws.TimeZoneConf().SetTimeZoneStr("-03:00");
    EXPECT_EQ(FormatDateTimeDMY(NowInConfiguredTimeZone(dfe)), "15/06/2026 09:00:00") << "manual";
    // AM lies four hours behind UTC, which gives 08:00, and the manual offset still stored is
    // ignored.
    ws.TimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzUF);
    EXPECT_EQ(FormatDateTimeDMY(NowInConfiguredTimeZone(dfe)), "15/06/2026 08:00:00") << "state table";
    // GetTimeZoneConf takes no component, so its state outlives dfe; default settings are put back
    // for the tests that follow.
    GetTimeZoneConf().Assign(TTimeZoneConf());
}
