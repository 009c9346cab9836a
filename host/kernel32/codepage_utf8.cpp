// UTF-8 (65001), the host's one UTF-8 codec. An invalid sequence (overlong, surrogate,
// past U+10FFFF, cut short) reads as one U+FFFD per maximal bad part; a lone surrogate
// writes as U+FFFD.
#include "host/kernel32/codepages.h"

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

void AppendCodePoint(char32_t cp, std::u16string& out)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
        return;
    }
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

}  // namespace

bool DecodeUtf8(std::string_view bytes, bool strict, std::u16string& out)
{
    size_t i = 0;
    while (i < bytes.size()) {
        unsigned char lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        size_t length = SequenceLength(lead);
        char32_t cp = lead & (0x7F >> length);
        size_t taken = 1;
        while (length != 0 && taken < length && i + taken < bytes.size()) {
            unsigned char next = static_cast<unsigned char>(bytes[i + taken]);
            if (taken == 1 ? !SecondByteValid(lead, next) : !IsTrail(next))
                break;
            cp = (cp << 6) | (next & 0x3F);
            ++taken;
        }
        if (length == 0 || taken < length) {
            if (strict)
                return false;
            out.push_back(kReplacement);
            i += taken;
            continue;
        }
        AppendCodePoint(cp, out);
        i += length;
    }
    return true;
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
