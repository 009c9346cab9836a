// Cleaning and escaping the job facts' texts, the local-port test and the number parsers.
#include "ui/features/job_fact_texts.h"

#include <cstring>
#include <initializer_list>

#include "common/stores/devopt_store.h"

namespace {

// Port names enter through EncodePortName, which converts them to bytes and hands these to the
// escaper for that encoding. Both escapers copy their source aside and rebuild the text in the
// same buffer through Put, which enforces the room left. The two sanitizers edit in place and
// never lengthen a text. The parsers share LeadingNumber. Nothing is kept between calls, so the
// functions can be used in any order.
constexpr int kPortNameChars = 64;
constexpr UINT kNumberTextBytes = 511;

// A byte that may follow a lead byte in the double-byte code pages.
bool IsTrailByte(BYTE byte)
{
    // The range includes 0x5C, the backslash, so a pair has to be recognised before its second
    // byte is looked at alone.
    return byte >= 0x40 && byte != 0x7F && byte != 0xFF;
}

bool IsControlByte(BYTE byte)
{
    return byte < 0x20 || byte == 0x7F;
}

// The leading decimal number of text[0..end) after an optional sign, wrapping at 32 bits.
DWORD LeadingNumber(const char* text, const char* end)
{
    const bool negative = text < end && *text == '-';
    if (text < end && (*text == '-' || *text == '+'))
        ++text;
    DWORD value = 0;
    // No digits give 0. "4294967297" wraps to 1, and "-1" comes back as 0xFFFFFFFF.
    for (; text < end && *text >= '0' && *text <= '9'; ++text)
        value = value * 10 + static_cast<DWORD>(*text - '0');
    return negative ? 0u - value : value;
}

// Appends one byte, or two for a doubled one, within room; false when it does not fit.
bool Put(char* out, UINT* at, UINT room, const char* bytes, UINT count)
{
    // All or nothing: a doubled backslash or a double-byte character is never half written.
    if (*at + count > room)
        return false;
    std::memcpy(out + *at, bytes, count);
    *at += count;
    return true;
}

// The escaped byte for a single-byte character.
bool PutEscaped(char* out, UINT* at, UINT room, BYTE byte, bool (*isControl)(BYTE))
{
    if (byte == '\\')
        return Put(out, at, room, "\\\\", 2);
    const char replaced = byte == '"' || isControl(byte) ? ' ' : static_cast<char>(byte);
    return Put(out, at, room, &replaced, 1);
}

bool IsUtf8Control(BYTE byte)
{
    // Unlike IsControlByte this lets 0x7F through; the NUL is left to the caller, which ends the
    // text there.
    return byte >= 1 && byte <= 31;
}

// Bytes of the UTF-8 sequence a lead byte starts; 1 for others.
UINT Utf8SequenceLength(BYTE lead)
{
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// The text's length without an incomplete sequence at its end.
UINT CutIncompleteUtf8(const char* text, UINT length)
{
    // Walks back over continuation bytes to the last lead byte. With E3 81 at the end, the lead is
    // found at back = 2 but starts a sequence of 3, so both bytes go. Three steps suffice, because
    // a four-byte sequence whose lead lies further back is complete.
    for (UINT back = 1; back <= 3 && back <= length; ++back) {
        const auto byte = static_cast<BYTE>(text[length - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        return Utf8SequenceLength(byte) > back ? length - back : length;
    }
    return length;
}

// The text's first bytes (at most kPortNameBytes) into copy, the escapers' source; their count.
UINT CopyForRebuild(const char* text, int length, char* copy)
{
    // A negative length counts as empty. The copy is needed because doubled backslashes make the
    // output overtake the bytes still to be read.
    const UINT count = length <= 0 ? 0 : static_cast<UINT>(length) < kPortNameBytes ? static_cast<UINT>(length)
                                                                                     : kPortNameBytes;
    std::memcpy(copy, text, count);
    return count;
}

}  // namespace

void SanitizeWideText(WCHAR* text)
{
    if (text == nullptr)
        return;
    for (; *text != 0; ++text) {
        if (*text <= 34 && *text != u'\t' && *text != u' ' && *text != u'!')
            *text = u' ';
    }
}

INT SanitizeAnsiText(char* text, INT length)
{
    if (text == nullptr || length <= 0)
        return 0;
    INT i = 0;
    while (i < length) {
        const auto byte = static_cast<BYTE>(text[i]);
        if (byte == 0)
            break;
        // Tested before the quote and control checks, so that a pair is stepped over whole and its
        // trail byte is never changed.
        if (IsDBCSLeadByte(byte)) {
            if (i + 1 >= length || !IsTrailByte(static_cast<BYTE>(text[i + 1])))
                break;
            i += 2;
            continue;
        }
        if (byte == '"')
            text[i] = ' ';
        else if (byte != '\t' && IsControlByte(byte))
            break;
        ++i;
    }
    // When every byte is kept there is no place for a NUL, so callers must go by the returned
    // count.
    if (i < length)
        text[i] = 0;
    return i;
}

INT EscapeAnsiPortName(char* text, int length, UINT capacity)
{
    if (text == nullptr || capacity == 0)
        return 0;
    char copy[kPortNameBytes] = {};
    const UINT count = CopyForRebuild(text, length, copy);
    // One byte is set aside for the NUL; a capacity above kPortNameBytes is treated as
    // kPortNameBytes.
    const UINT room = (capacity < kPortNameBytes ? capacity : kPortNameBytes) - 1;
    UINT at = 0;
    for (UINT i = 0; i < count; ++i) {
        const auto byte = static_cast<BYTE>(copy[i]);
        if (byte == 0)
            break;
        if (IsDBCSLeadByte(byte)) {
            // A lead byte at the end is dropped, one before a non-trail byte ends the text.
            if (i + 1 >= count || !IsTrailByte(static_cast<BYTE>(copy[i + 1])) || !Put(text, &at, room, copy + i, 2))
                break;
            // With the loop's own step this passes both bytes of the pair, so a 0x5C trail byte is
            // not doubled.
            ++i;
            continue;
        }
        if (!PutEscaped(text, &at, room, byte, IsControlByte))
            break;
    }
    text[at] = 0;
    return static_cast<INT>(at);
}

INT EscapeUtf8PortName(char* text, int length, UINT capacity)
{
    if (text == nullptr || capacity == 0)
        return 0;
    char copy[kPortNameBytes] = {};
    const UINT count = CopyForRebuild(text, length, copy);
    const UINT room = (capacity < kPortNameBytes ? capacity : kPortNameBytes) - 1;
    UINT at = 0;
    for (UINT i = 0; i < count; ++i) {
        const auto byte = static_cast<BYTE>(copy[i]);
        if (byte == 0 || !PutEscaped(text, &at, room, byte, IsUtf8Control))
            break;
    }
    // Bytes are put one by one here, so the end of the source or of the room can fall inside a
    // sequence; the cut therefore comes after the rebuild.
    at = CutIncompleteUtf8(text, at);
    text[at] = 0;
    return static_cast<INT>(at);
}

INT EncodePortName(const WCHAR* portName, char* out)
{
    if (out == nullptr)
        return 0;
    out[0] = 0;
    if (portName == nullptr)
        return 0;
    int chars = 0;
    while (chars < kPortNameChars && portName[chars] != 0)
        ++chars;
    if (chars == 0)
        return 0;
    const bool japanese = IsJapaneseLocale() != FALSE;
    // CP_UTF8 does not accept WC_COMPOSITECHECK, hence the 0. The explicit character count means
    // no NUL is written, so the escapers work from the converted length.
    const int converted = WideCharToMultiByte(japanese ? CP_ACP : CP_UTF8, japanese ? WC_COMPOSITECHECK : 0,
                                              portName, chars, out, kPortNameBytes - 1, nullptr, nullptr);
    if (converted <= 0) {
        out[0] = 0;
        return 0;
    }
    return japanese ? EscapeAnsiPortName(out, converted, kPortNameBytes)
                    : EscapeUtf8PortName(out, converted, kPortNameBytes);
}

INT IsLocalPortName(const WCHAR** name)
{
    if (name == nullptr || *name == nullptr)
        return 1;
    const WCHAR* at = *name;
    auto upper = [](WCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - 32) : c; };
    // Only the first C, L or U counts: "USB001" gives 0, while "FILE:" stops at "LE:" and gives 1.
    while (*at != 0 && upper(*at) != u'C' && upper(*at) != u'L' && upper(*at) != u'U')
        ++at;
    // The order of the tests keeps the look-ahead from reading past the NUL.
    if (*at == 0 || at[1] == 0 || at[2] == 0)
        return 1;
    const WCHAR word[3] = {upper(at[0]), upper(at[1]), upper(at[2])};
    for (const char16_t* local : {u"COM", u"LPT", u"USB"}) {
        if (word[0] == local[0] && word[1] == local[1] && word[2] == local[2])
            return 0;
    }
    return 1;
}

BOOL ParseIpv4Bytes(const char* text, BYTE* out, UINT outSize)
{
    if (text == nullptr || out == nullptr)
        return FALSE;
    const char* end = text + strnlen(text, kNumberTextBytes);
    const char* part = text;
    for (UINT n = 0; n < 4; ++n) {
        if (part >= end)
            return FALSE;   // the text ended with a dot (or was empty)
        const char* dot = static_cast<const char*>(std::memchr(part, '.', static_cast<size_t>(end - part)));
        const char* partEnd = dot != nullptr ? dot : end;
        // Parts are stored as they are read, so a FALSE result can leave some bytes written. "300"
        // is kept as 44, and parts beyond outSize are read but not stored.
        if (n < outSize)
            out[n] = static_cast<BYTE>(LeadingNumber(part, partEnd) & 0xFF);
        // Fewer than four parts are accepted: "10.1" sets two bytes and leaves the others as they
        // were.
        if (dot == nullptr)
            return TRUE;
        part = dot + 1;
    }
    // Reached when a dot follows the fourth part.
    return FALSE;
}

INT ParseDecimalBigEndian(const char* text, DWORD* out)
{
    if (out == nullptr)
        return 1;
    const DWORD value = text != nullptr ? LeadingNumber(text, text + strnlen(text, kNumberTextBytes)) : 0;
    // Shifting fixes the byte order whatever the host's: 258 is stored as 00 00 01 02. A null text
    // stores 0.
    const BYTE bytes[4] = {static_cast<BYTE>(value >> 24), static_cast<BYTE>(value >> 16),
                           static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)};
    std::memcpy(out, bytes, sizeof(bytes));
    return 1;
}
