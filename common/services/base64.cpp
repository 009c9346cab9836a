// Base64 on wide text with the standard alphabet and '=' padding.
#include "common/services/codecs.h"

namespace {

// Converts bytes to base64 text and back, three bytes to four characters, through a 24-bit value
// with the first byte on top. Base64Encode builds each group and leaves characters and padding to
// Base64EncodeQuantum; Base64Decode collects four positions through SixBitsOf before it writes
// bytes.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int SixBitsOf(WCHAR c)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    return -1;
}

}  // namespace

int Base64EncodeQuantum(LPWSTR output, int capacity, int position, DWORD bits24, int byteCount)
{
    if (output == nullptr || position < 0 || position > capacity - 4 || byteCount < 1 || byteCount > 3)
        return 0;
    for (int i = 0; i < 4; ++i) {
        int shift = 18 - 6 * i;
        // n bytes fill n + 1 characters. The single byte 0x4D arrives as 0x4D0000, gives the
        // indices 19 and 16, and becomes "TQ==".
        output[position + i] = i <= byteCount ? static_cast<WCHAR>(kAlphabet[(bits24 >> shift) & 0x3F]) : u'=';
    }
    return 4;
}

int Base64Encode(LPWSTR output, int capacity, const BYTE* bytes, int byteCount)
{
    if (output == nullptr || capacity <= 0)
        return 0;
    int written = 0;
    for (int i = 0; i < byteCount; i += 3) {
        int inGroup = byteCount - i < 3 ? byteCount - i : 3;
        DWORD bits = 0;
        for (int k = 0; k < 3; ++k)
            bits = (bits << 8) | (k < inGroup ? bytes[i + k] : 0u);
        // One place of the capacity stays for the NUL.
        int put = Base64EncodeQuantum(output, capacity - 1, written, bits, inGroup);
        // A group that does not fit ends the text at the last whole group; a capacity of 5 holds
        // one group and the NUL.
        if (put == 0)
            break;
        written += put;
    }
    if (written < capacity)
        output[written++] = 0;
    return written;
}

int Base64Decode(BYTE* output, int capacity, LPCWSTR text, int textLength)
{
    if (output == nullptr || text == nullptr)
        return 0;
    int written = 0;
    DWORD bits = 0;
    int positions = 0;
    int dataCharacters = 0;
    for (int i = 0; i < textLength && written < capacity; ++i) {
        WCHAR c = text[i];
        int six = SixBitsOf(c);
        if (six < 0 && c != u'=')
            continue;
        // Padding shifts in zero bits to keep the group aligned but is not counted as data. "TQ=="
        // has two data characters, so one byte, 0x4D, is written.
        bits = (bits << 6) | static_cast<DWORD>(six < 0 ? 0 : six);
        if (six >= 0)
            ++dataCharacters;
        if (++positions < 4)
            continue;
        // A group of four '=' carries no byte.
        for (int k = 0; k < dataCharacters - 1 && written < capacity; ++k)
            output[written++] = static_cast<BYTE>(bits >> (16 - 8 * k));
        bits = 0;
        positions = 0;
        dataCharacters = 0;
    }
    return written;
}
