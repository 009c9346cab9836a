// The dialog item helpers: each is its control message sent to GetDlgItem's window.
#include "host/base/fault_site.h"
#include "host/user32/window_table.h"

#include <string>

namespace {

// The same 32 bits read two ways: 0xFFFFFFFF gives "-1" when signed and "4294967295" when not.
// Widening to long long lets one conversion serve both.
std::u16string DecimalText(UINT value, bool isSigned)
{
    const long long number = isSigned ? static_cast<long long>(static_cast<int>(value)) : static_cast<long long>(value);
    const std::string digits = std::to_string(number);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace

// A missing item answers 0, which a caller cannot tell from a control that itself answered 0.
WINHOSTAPI LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    HOST_FAULT_SITE("SendDlgItemMessageW");
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item != nullptr ? SendMessageW(item, Msg, wParam, lParam) : 0;
}

WINHOSTAPI BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString)
{
    HOST_FAULT_SITE("SetDlgItemTextW");
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item != nullptr ? SetWindowTextW(item, lpString) : FALSE;
}

WINHOSTAPI UINT WINAPI GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax)
{
    HOST_FAULT_SITE("GetDlgItemTextW");
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    // The buffer is emptied for a missing item too, so the caller doesn't read stale text,
    // provided there is room for the NUL.
    if (item == nullptr) {
        if (lpString != nullptr && cchMax > 0) {
            lpString[0] = u'\0';
        }
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(item, lpString, cchMax));
}

// The item's text in the ANSI code page, cut to whole characters within cchMax - 1 bytes.
WINHOSTAPI UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax)
{
    HOST_FAULT_SITE("GetDlgItemTextA");
    if (lpString == nullptr || cchMax <= 0)
        return 0;
    // Set before the item is looked up, so each later return of 0 leaves an empty string behind.
    lpString[0] = '\0';
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (item == nullptr)
        return 0;
    const int length = GetWindowTextLengthW(item);
    // One unit more than the length, because GetWindowTextW writes a NUL as well; the resize below
    // takes it off again so that it isn't converted.
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    GetWindowTextW(item, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    // Whole characters only: drop the last one until the bytes fit.
    while (!text.empty()) {
        const int bytes = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                              nullptr, nullptr);
        // Strictly less, to keep a byte for the NUL: with cchMax 4, three bytes fit and four do
        // not. The conversion is given no terminator to copy, so the NUL is written by hand.
        if (bytes < cchMax) {
            WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), lpString, bytes, nullptr,
                                nullptr);
            lpString[bytes] = '\0';
            return static_cast<UINT>(bytes);
        }
        text.pop_back();
    }
    return 0;
}

// The text carries the sign, so reading the number back needs the same bSigned in GetDlgItemInt.
WINHOSTAPI BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned)
{
    HOST_FAULT_SITE("SetDlgItemInt");
    const std::u16string text = DecimalText(uValue, bSigned != FALSE);
    return SetDlgItemTextW(hDlg, nIDDlgItem, text.c_str());
}

// The item's text read as a decimal number (leading spaces and, when signed, a
// minus allowed); *lpTranslated FALSE for anything else or a number out of range.
WINHOSTAPI UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned)
{
    // A result of 0 is ambiguous, so *lpTranslated starts as FALSE and turns TRUE only once every
    // check has passed. The pointer may be null if the caller doesn't care.
    HOST_FAULT_SITE("GetDlgItemInt");
    WCHAR text[64] = {};
    if (lpTranslated != nullptr) {
        *lpTranslated = FALSE;
    }
    if (GetDlgItemTextW(hDlg, nIDDlgItem, text, 64) == 0) {
        return 0;
    }
    const WCHAR* at = text;
    while (*at == u' ') {
        ++at;
    }
    // Without bSigned a minus is not consumed, so the digit loop stops on it at once and the text
    // is refused.
    const bool negative = bSigned != FALSE && *at == u'-';
    at += negative ? 1 : 0;
    long long value = 0;
    const WCHAR* digits = at;
    for (; *at >= u'0' && *at <= u'9'; ++at) {
        value = value * 10 + (*at - u'0');
        // Tested after each digit, so value never grows far past 32 bits and long text cannot
        // overflow the long long.
        if (value > 0xFFFFFFFFLL) {
            return 0;
        }
    }
    // Refuses text without a digit, such as "-", and text with anything after the number, such as
    // "12a" or "12 ".
    if (at == digits || *at != u'\0') {
        return 0;
    }
    value = negative ? -value : value;
    // The loop only enforced the unsigned range. Signed, 2147483648 is refused but -2147483648 is
    // accepted.
    if ((bSigned != FALSE && (value > 0x7FFFFFFFLL || value < -0x80000000LL))) {
        return 0;
    }
    if (lpTranslated != nullptr) {
        *lpTranslated = TRUE;
    }
    // A negative number comes back as its two's complement bits: "-5" gives 0xFFFFFFFB, which the
    // caller casts to int.
    return static_cast<UINT>(value);
}

// TRUE means only that the item exists; what the control answers to BM_SETCHECK is ignored.
WINHOSTAPI BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck)
{
    HOST_FAULT_SITE("CheckDlgButton");
    HWND item = GetDlgItem(hDlg, nIDButton);
    if (item == nullptr) {
        return FALSE;
    }
    SendMessageW(item, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

WINHOSTAPI UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton)
{
    HOST_FAULT_SITE("IsDlgButtonChecked");
    HWND item = GetDlgItem(hDlg, nIDButton);
    return item != nullptr ? static_cast<UINT>(SendMessageW(item, BM_GETCHECK, 0, 0)) : 0;
}

// Checks nIDCheckButton and clears the other buttons with ids in the range.
WINHOSTAPI BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
{
    HOST_FAULT_SITE("CheckRadioButton");
    host::internal::Window dialog;
    if (!host::internal::CopyWindowRecord(hDlg, &dialog)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Walks the children in the local copy of the record, so a handler that runs during
    // SendMessageW cannot disturb the loop. If nIDCheckButton lies outside the range, every button
    // in the range is cleared.
    for (HWND child : dialog.children) {
        const int id = GetDlgCtrlID(child);
        if (id >= nIDFirstButton && id <= nIDLastButton) {
            SendMessageW(child, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
    return TRUE;
}
