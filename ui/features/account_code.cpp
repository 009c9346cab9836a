// The user code's encoding: a space is exchanged for a non-printing byte, the text padded
// with 0xFF to 10 bytes, each byte complemented and rotated left by 3 and written as two
// upper-case hexadecimal digits.
#include "ui/features/account_code.h"

#include <cstring>

#include "common/constraints/sheet_context.h"

namespace {

// EncodeAccountCode and PackAccountText are inverses built on Scramble and Unscramble, and
// ReadAccountField feeds a dialog field into the encoder. The shared constants and the order of
// the steps must stay the same on both sides, or codes already stored no longer decode.
constexpr char kExchangedChar = ' ';
constexpr BYTE kExchangedByte = 0x1F;
constexpr BYTE kPadByte = 0xFF;
constexpr int kRotation = 3;
constexpr UINT kEmptyFieldString = 1506;
constexpr int kMessageChars = 256;

BYTE Scramble(BYTE value)
{
    // The complement is computed as an int with its high bits set; without the cast back to BYTE
    // the right shift would bring ones in. 'A' (0x41) becomes 0xBE, and rotated 0xF5.
    const BYTE inverted = static_cast<BYTE>(~value);
    return static_cast<BYTE>((inverted << kRotation) | (inverted >> (8 - kRotation)));
}

BYTE Unscramble(BYTE value)
{
    // Rotates right first and complements second, the reverse of Scramble: 0xF5 gives 0xBE, then
    // 0x41.
    const BYTE rotated = static_cast<BYTE>((value >> kRotation) | (value << (8 - kRotation)));
    return static_cast<BYTE>(~rotated);
}

// Any character other than '0'-'9' and 'A'-'F' counts as a zero digit.
BYTE DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<BYTE>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<BYTE>(c - 'A' + 10);
    return 0;
}

}  // namespace

void EncodeAccountCode(const char* code, char* out)
{
    static const char kHex[] = "0123456789ABCDEF";
    BYTE plain[kAccountCodeChars];
    std::memset(plain, kPadByte, sizeof(plain));
    // A null code leaves the padding in all ten bytes. Each pad byte scrambles to 0x00, so the
    // output is then twenty '0' characters.
    for (UINT i = 0; code != nullptr && i < kAccountCodeChars && code[i] != 0; ++i)
        plain[i] = code[i] == kExchangedChar ? kExchangedByte : static_cast<BYTE>(code[i]);
    for (UINT i = 0; i < kAccountCodeChars; ++i) {
        const BYTE scrambled = Scramble(plain[i]);
        out[2 * i] = kHex[scrambled >> 4];
        out[2 * i + 1] = kHex[scrambled & 0x0F];
    }
}

BOOL ReadAccountField(HWND dialog, SheetContext* sheet, char* out, UINT controlId)
{
    if (out == nullptr)
        return FALSE;
    // The extra byte holds the NUL, so GetDlgItemTextA cuts longer text to ten characters.
    char text[kAccountCodeChars + 1] = {};
    GetDlgItemTextA(dialog, static_cast<int>(controlId), text, sizeof(text));
    if (text[0] == 0) {
        WCHAR message[kMessageChars] = {};
        LoadStringW(sheet != nullptr ? sheet->stringModule : nullptr, kEmptyFieldString, message, kMessageChars);
        MessageBoxW(dialog, message, nullptr, MB_ICONINFORMATION);
        SetFocus(GetDlgItem(dialog, static_cast<int>(controlId)));
        return FALSE;
    }
    EncodeAccountCode(text, out);
    return TRUE;
}

void PackAccountText(WCHAR* out, UINT capacity, const char* code, UINT codeSize)
{
    if (out == nullptr || capacity == 0)
        return;
    UINT chars = 0;
    const UINT most = capacity - 1 < kAccountDecodeMaxChars ? capacity - 1 : kAccountDecodeMaxChars;
    const UINT digits = code != nullptr ? static_cast<UINT>(strnlen(code, codeSize)) : 0;
    // Takes whole pairs, so an odd last digit is ignored.
    for (UINT at = 0; at + 1 < digits && chars < most; at += 2) {
        BYTE value = Unscramble(static_cast<BYTE>((DigitValue(code[at]) << 4) | DigitValue(code[at + 1])));
        if (value == kExchangedByte)
            value = static_cast<BYTE>(kExchangedChar);
        else if (value == kPadByte)
            value = 0;
        out[chars++] = value;
    }
    // A decoded pad byte became 0, so a reader that stops at the first NUL sees the code without
    // its padding.
    out[chars] = 0;
}
