#include "TextCompare.h"

namespace platform
{

std::string FoldCase(std::string_view text)
{
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c + 32);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            // U+00C0..U+00DE (except the multiplication sign U+00D7) are C3 80..C3 9E;
            // their small forms are C3 A0..C3 BE.
            unsigned char d = static_cast<unsigned char>(out[i + 1]);
            if (d >= 0x80 && d <= 0x9E && d != 0x97)
                out[i + 1] = static_cast<char>(d + 0x20);
            ++i;
        }
    }
    return out;
}

int CompareTextIgnoreCase(std::string_view a, std::string_view b)
{
    std::string fa = FoldCase(a);
    std::string fb = FoldCase(b);
    return fa.compare(fb);
}

} // namespace platform
