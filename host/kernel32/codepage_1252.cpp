// Windows-1252 with Windows's own table: 0x80-0x9F are typographic marks, and
// the five holes 0x81, 0x8D, 0x8F, 0x90, 0x9D pass through as U+0081.. as Windows does.
#include "host/kernel32/codepages.h"

namespace host::internal {
namespace {

constexpr char16_t k1252From80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

char16_t ToUnicode(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0x9F ? k1252From80[byte - 0x80] : byte;  // the rest is Latin-1
}

// The byte of `c`, or -1 when 1252 has none.
int FromUnicode(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (k1252From80[i] == c)
            return 0x80 + i;
    return -1;
}

}  // namespace

bool Decode1252(std::string_view bytes, bool, std::u16string& out)
{
    for (char byte : bytes)
        out.push_back(ToUnicode(static_cast<unsigned char>(byte)));
    return true;  // every byte is defined
}

bool Encode1252(std::u16string_view text, bool, const char* defaultChar, std::string& out, bool& usedDefault)
{
    for (char16_t c : text) {
        int byte = FromUnicode(c);
        if (byte < 0) {
            byte = defaultChar != nullptr ? static_cast<unsigned char>(defaultChar[0]) : '?';
            usedDefault = true;
        }
        out.push_back(static_cast<char>(byte));
    }
    return true;
}

}  // namespace host::internal
