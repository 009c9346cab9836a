// Code pages whose tables come from glibc's converters, read once: 932
// (Shift-JIS as Windows has it) and OEM 437. Encoding is the exact reverse of
// decoding (no best-fit); 932's duplicate codes encode as Windows picks them.
#include <iconv.h>

#include <vector>

#include "host/kernel32/codepages.h"

namespace host::internal {
namespace {

constexpr char16_t k932Default = 0x30FB;  // 932's default Unicode character, KATAKANA MIDDLE DOT

// UTF-16 of a short byte sequence through `cd`; 0 when glibc has no single BMP character for it.
char16_t ConvertOne(iconv_t cd, const char* bytes, size_t count)
{
    // Room for two units, so that a character needing a surrogate pair is converted in full and
    // then told apart by the space it used.
    char16_t unit[2] = {};
    char* in = const_cast<char*>(bytes);
    char* out = reinterpret_cast<char*>(unit);
    size_t inLeft = count;
    size_t outLeft = sizeof unit;
    size_t done = iconv(cd, &in, &inLeft, &out, &outLeft);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // forget any shift state or error
    // Exactly one unit must have been written: 4 bytes of room less 2 used leaves 2. A surrogate
    // pair leaves 0 and is rejected, as is input that was not wholly consumed.
    return done != static_cast<size_t>(-1) && inLeft == 0 && outLeft == sizeof unit - 2 ? unit[0] : 0;
}

bool IsLead932(unsigned char byte)
{
    // The gap from 0xA0 to 0xDF holds single bytes, among them the half-width katakana, so the
    // range cannot be one span.
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool IsTrail932(unsigned char byte)
{
    // Trail values overlap ASCII and the lead range: 0x41 may be "A" or the second half of a pair.
    // Text can therefore be split only by reading from its start. Zero is no trail byte, which
    // Decode932 relies on at the end of input.
    return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}

// Single bytes outside ASCII that Windows's 932 table defines itself.
struct SingleByte932 {
    unsigned char byte;
    char16_t unicode;
};
// With ASCII, the katakana range and the lead ranges, these five cover all 256 byte values, so the
// last branch of Decode932 always finds its byte here.
constexpr SingleByte932 kSingleBytes932[] = {{0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3}};

// Holds the double-byte codes only. ASCII, katakana and kSingleBytes932 are handled in Decode932
// and Encode932 and never appear in either vector.
struct Table932 {
    std::vector<char16_t> toUnicode = std::vector<char16_t>(0x10000);   // by lead << 8 | trail; 0 = none
    std::vector<WORD> fromUnicode = std::vector<WORD>(0x10000);         // 0 = none
};

// Probes 60 lead bytes with 188 trail bytes each, 11,280 conversions, then derives the reverse
// table. If the converter cannot be opened, both tables stay zero and every pair counts as
// unassigned.
Table932 Build932()
{
    Table932 table;
    iconv_t cd = iconv_open("UTF-16LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return table;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (!IsLead932(static_cast<unsigned char>(lead)) || !IsTrail932(static_cast<unsigned char>(trail)))
                continue;
            const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            table.toUnicode[lead << 8 | trail] = ConvertOne(cd, pair, 2);
        }
    }
    iconv_close(cd);
    // Duplicates: the lowest code wins, except that NEC's selection of IBM
    // extensions (leads 0xED, 0xEE) yields to IBM's own (0xFA-0xFC).
    for (bool necSelection : {false, true}) {
        // Codes are visited in ascending order and a filled slot is never overwritten, so the
        // lowest code of each pass stays. A character held by both 0xED40 and 0xFA5C takes 0xFA5C
        // in the first pass, and the second pass finds its slot taken.
        for (int code = 0x8100; code <= 0xFCFF; ++code) {
            bool inNecSelection = (code >> 8) == 0xED || (code >> 8) == 0xEE;
            char16_t unicode = table.toUnicode[code];
            // Skipping 0 keeps unassigned codes from claiming the slot of U+0000.
            if (unicode != 0 && inNecSelection == necSelection && table.fromUnicode[unicode] == 0)
                table.fromUnicode[unicode] = static_cast<WORD>(code);
        }
    }
    return table;
}

const Table932& Cp932()
{
    // Built by the first caller while concurrent callers wait, and only read afterwards, so no
    // lock is needed.
    static const Table932 table = Build932();
    return table;
}

struct Table437 {
    char16_t toUnicode[256] = {};
};

Table437 Build437()
{
    Table437 table;
    iconv_t cd = iconv_open("UTF-16LE", "IBM437");
    for (int byte = 0; byte < 256; ++byte) {
        const char single = static_cast<char>(byte);
        // ASCII maps to itself without asking glibc. Without a converter the upper half does too,
        // so 0x82 would then decode to U+0082.
        table.toUnicode[byte] = byte < 0x80 || cd == reinterpret_cast<iconv_t>(-1) ? byte : ConvertOne(cd, &single, 1);
    }
    if (cd != reinterpret_cast<iconv_t>(-1))
        iconv_close(cd);
    return table;
}

const Table437& Cp437()
{
    static const Table437 table = Build437();
    return table;
}

}  // namespace

// Each step consumes one or two bytes, so the loop advances i itself. Only a bad or unassigned
// pair can fail, and only when strict; out then keeps what was decoded so far, which the caller
// must discard.
bool Decode932(std::string_view bytes, bool strict, std::u16string& out)
{
    const Table932& table = Cp932();
    for (size_t i = 0; i < bytes.size();) {
        unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            out.push_back(byte);
            ++i;
        } else if (byte >= 0xA1 && byte <= 0xDF) {
            // 0xB1 gives 0xFF61 + 0x10 = U+FF71; Encode932 applies the same offset backwards.
            out.push_back(static_cast<char16_t>(0xFF61 + (byte - 0xA1)));  // half-width katakana
            ++i;
        } else if (IsLead932(byte)) {
            // A lead byte that ends the input gets trail 0, which fails IsTrail932 and so is
            // treated as a bad pair.
            unsigned char trail = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
            char16_t unicode = IsTrail932(trail) ? table.toUnicode[byte << 8 | trail] : 0;
            if (unicode == 0 && strict)
                return false;
            out.push_back(unicode != 0 ? unicode : k932Default);
            // 0x81 0x20 gives U+30FB and then a space; an unassigned pair with a valid trail byte
            // is consumed whole.
            i += IsTrail932(trail) ? 2 : 1;  // a bad trail byte is read again on its own
        } else {
            for (const SingleByte932& single : kSingleBytes932)
                if (single.byte == byte)
                    out.push_back(single.unicode);
            ++i;
        }
    }
    return true;
}

// Works unit by unit, so a surrogate pair becomes two default characters.
bool Encode932(std::u16string_view text, bool, const char* defaultChar, std::string& out, bool& usedDefault)
{
    const Table932& table = Cp932();
    for (char16_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        if (c >= 0xFF61 && c <= 0xFF9F) {
            out.push_back(static_cast<char>(0xA1 + (c - 0xFF61)));
            continue;
        }
        WORD code = table.fromUnicode[c];
        // Runs after the pair lookup so that a single-byte code replaces any double-byte one for
        // the same character.
        for (const SingleByte932& single : kSingleBytes932)
            if (single.unicode == c)
                code = single.byte;
        if (code > 0xFF) {
            out.push_back(static_cast<char>(code >> 8));
            out.push_back(static_cast<char>(code & 0xFF));
        } else if (code != 0) {
            out.push_back(static_cast<char>(code));
        } else {
            // Set but never cleared, so the caller must start it at false. A two-byte default is
            // written whole only if its first byte is a lead byte and its second is not NUL.
            usedDefault = true;
            if (defaultChar == nullptr)
                out.push_back('?');
            else if (IsLead932(static_cast<unsigned char>(defaultChar[0])) && defaultChar[1] != 0)
                out.append(defaultChar, 2);
            else
                out.push_back(defaultChar[0]);
        }
    }
    return true;
}

// One unit comes out for each byte and nothing fails, so strict has no meaning here.
bool Decode437(std::string_view bytes, bool, std::u16string& out)
{
    const Table437& table = Cp437();
    for (char byte : bytes)
        out.push_back(table.toUnicode[static_cast<unsigned char>(byte)]);
    return true;
}

bool Encode437(std::u16string_view text, bool, const char* defaultChar, std::string& out, bool& usedDefault)
{
    const Table437& table = Cp437();
    for (char16_t c : text) {
        int byte = -1;
        // Stops at the first match, so the lowest byte wins. There is no reverse table: an
        // unmappable character costs all 256 comparisons.
        for (int candidate = 0; candidate < 256 && byte < 0; ++candidate)
            if (table.toUnicode[candidate] == c)
                byte = candidate;
        if (byte < 0) {
            byte = defaultChar != nullptr ? static_cast<unsigned char>(defaultChar[0]) : '?';
            usedDefault = true;
        }
        out.push_back(static_cast<char>(byte));
    }
    return true;
}

}  // namespace host::internal
