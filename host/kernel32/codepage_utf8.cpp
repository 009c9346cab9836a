// UTF-8 (65001), the host's one UTF-8 codec. An invalid sequence (overlong, surrogate,
// past U+10FFFF, cut short) reads as one U+FFFD per maximal bad part; a lone surrogate
// writes as U+FFFD.
#include "host/kernel32/codepages.h"

#include <cstdint>
#include <cstring>

namespace host::internal {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsTrail(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The valid range of the second byte after `lead`, per Unicode's well-formed table.
bool SecondByteValid(unsigned char lead, unsigned char second)
{
    if (lead == 0xE0) return second >= 0xA0 && second <= 0xBF;
    if (lead == 0xED) return second >= 0x80 && second <= 0x9F;
    if (lead == 0xF0) return second >= 0x90 && second <= 0xBF;
    if (lead == 0xF4) return second >= 0x80 && second <= 0x8F;
    return IsTrail(second);
}

// Bytes in a sequence led by `lead`; 0 for a byte that never leads (C0, C1, F5..FF).
size_t SequenceLength(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

constexpr uint64_t kHighBits = 0x8080808080808080ull;
// Short texts (names, values) are decoded on the stack and appended in one copy.
constexpr size_t kStackUnits = 128;

// Decodes [p, end) to `write`, which has room for one unit per byte; the units written.
// *valid false: `strict` and an invalid sequence stopped it (the units before it are written).
size_t DecodeUnits(const unsigned char* p, const unsigned char* end, bool strict, char16_t* write, bool* valid)
{
    *valid = true;
    char16_t* const first = write;
    while (p < end) {
        for (uint64_t chunk; end - p >= 8; p += 8, write += 8) {
            std::memcpy(&chunk, p, sizeof(chunk));
            if ((chunk & kHighBits) != 0)
                break;
            for (int k = 0; k < 8; ++k)
                write[k] = p[k];
        }
        while (p < end && *p < 0x80)
            *write++ = *p++;
        if (p == end)
            break;
        unsigned char lead = *p;
        size_t length = SequenceLength(lead);
        char32_t cp = lead & (0x7F >> length);
        size_t taken = 1;
        while (length != 0 && taken < length && p + taken < end) {
            unsigned char next = p[taken];
            if (taken == 1 ? !SecondByteValid(lead, next) : !IsTrail(next))
                break;
            cp = (cp << 6) | (next & 0x3F);
            ++taken;
        }
        if (length == 0 || taken < length) {
            if (strict) {
                *valid = false;
                break;
            }
            *write++ = kReplacement;
            p += taken;
            continue;
        }
        if (cp < 0x10000) {
            *write++ = static_cast<char16_t>(cp);
        } else {
            cp -= 0x10000;
            *write++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *write++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        }
        p += length;
    }
    return static_cast<size_t>(write - first);
}

}  // namespace

// Every byte gives at most one UTF-16 unit (a four-byte sequence gives two), so the
// room is made once, on the stack for a short text, and only what was written is kept.
bool DecodeUtf8(std::string_view bytes, bool strict, std::u16string& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* end = p + bytes.size();
    bool valid = true;
    if (bytes.size() <= kStackUnits) {
        char16_t units[kStackUnits];
        out.append(units, DecodeUnits(p, end, strict, units, &valid));
        return valid;
    }
    size_t start = out.size();
    out.resize(start + bytes.size());
    size_t written = DecodeUnits(p, end, strict, out.data() + start, &valid);
    out.resize(start + written);
    return valid;
}

bool EncodeUtf8(std::u16string_view text, bool strict, const char*, std::string& out, bool&)
{
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            if (strict)
                return false;
            cp = kReplacement;
        }
        AppendUtf8(cp, out);
    }
    return true;
}

void AppendUtf8(char32_t cp, std::string& out)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace host::internal
