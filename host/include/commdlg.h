// The colour and font dialogs (host/comdlg32), answered by the test's script.
#pragma once
#include "windef.h"
#include "wingdi.h"
#include "winuser.h"

#include <cstddef>

typedef UINT_PTR(CALLBACK* LPCCHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR(CALLBACK* LPCFHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_SHOWHELP 0x00000008
#define CC_ENABLEHOOK 0x00000010
#define CC_SOLIDCOLOR 0x00000080
#define CC_ANYCOLOR 0x00000100

// The order and widths of the fields are the binary contract. On x64 each 4-byte field that
// precedes an 8-byte one is followed by 4 bytes of padding: lStructSize ends at 4 but hwndOwner
// starts at 8, and Flags ends at 44 but lCustData starts at 48.
struct CHOOSECOLORW {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;
    COLORREF* lpCustColors;
    DWORD Flags;
    LPARAM lCustData;
    LPCCHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
};
typedef CHOOSECOLORW* LPCHOOSECOLORW;
// Stops the build if a packing option or a changed field type moves a member.
static_assert(sizeof(CHOOSECOLORW) == 72 && offsetof(CHOOSECOLORW, rgbResult) == 24 &&
                  offsetof(CHOOSECOLORW, lpCustColors) == 32 && offsetof(CHOOSECOLORW, Flags) == 40 &&
                  offsetof(CHOOSECOLORW, lpTemplateName) == 64,
              "CHOOSECOLORW x64 layout");

#define CF_SCREENFONTS 0x00000001
#define CF_PRINTERFONTS 0x00000002
#define CF_BOTH (CF_SCREENFONTS | CF_PRINTERFONTS)
#define CF_SHOWHELP 0x00000004
#define CF_ENABLEHOOK 0x00000008
#define CF_INITTOLOGFONTSTRUCT 0x00000040
#define CF_USESTYLE 0x00000080
#define CF_EFFECTS 0x00000100
#define CF_LIMITSIZE 0x00002000
#define CF_NOVECTORFONTS 0x00000800
#define CF_FORCEFONTEXIST 0x00010000
#define CF_TTONLY 0x00040000
#define CF_NOSCRIPTSEL 0x00800000
// These values go in nFontType, not in Flags: 0x2000 here has the same number as CF_LIMITSIZE, so
// the two sets must not be mixed.
#define SCREEN_FONTTYPE 0x2000
#define PRINTER_FONTTYPE 0x4000

struct CHOOSEFONTW {
    DWORD lStructSize;
    HWND hwndOwner;
    HDC hDC;
    LPLOGFONTW lpLogFont;
    // Counted in tenths of a point, so 120 means 12 points.
    INT iPointSize;
    DWORD Flags;
    COLORREF rgbColors;
    LPARAM lCustData;
    LPCFHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
    HINSTANCE hInstance;
    LPWSTR lpszStyle;
    WORD nFontType;
    // Names the gap that alignment needs anyway: nFontType ends at 90, and the INT after it must
    // start on a multiple of 4, at 92.
    WORD ___MISSING_ALIGNMENT__;
    INT nSizeMin;
    INT nSizeMax;
};
typedef CHOOSEFONTW* LPCHOOSEFONTW;
static_assert(sizeof(CHOOSEFONTW) == 104 && offsetof(CHOOSEFONTW, lpLogFont) == 24 && offsetof(CHOOSEFONTW, iPointSize) == 32 &&
                  offsetof(CHOOSEFONTW, rgbColors) == 40 && offsetof(CHOOSEFONTW, hInstance) == 72 &&
                  offsetof(CHOOSEFONTW, nFontType) == 88 && offsetof(CHOOSEFONTW, nSizeMax) == 96,
              "CHOOSEFONTW x64 layout");

typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000

struct OPENFILENAMEW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    // Pairs of display text and pattern, each NUL-terminated, with one more NUL ending the list.
    LPCWSTR lpstrFilter;
    LPWSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    // Counts filter pairs from 1, not 0.
    DWORD nFilterIndex;
    LPWSTR lpstrFile;
    // A size in characters, not bytes: a WCHAR buffer of 520 bytes is 260 here.
    DWORD nMaxFile;
    LPWSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    // Both offsets are 0-based character positions in lpstrFile: for C:\dir\a.txt the name starts
    // at 7 and the extension, after its dot, at 9.
    WORD nFileOffset;
    WORD nFileExtension;
    LPCWSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
};
typedef OPENFILENAMEW* LPOPENFILENAMEW;
static_assert(sizeof(OPENFILENAMEW) == 152 && offsetof(OPENFILENAMEW, lpstrFilter) == 24 &&
                  offsetof(OPENFILENAMEW, nFilterIndex) == 44 && offsetof(OPENFILENAMEW, lpstrFile) == 48 &&
                  offsetof(OPENFILENAMEW, nMaxFile) == 56 && offsetof(OPENFILENAMEW, Flags) == 96 &&
                  offsetof(OPENFILENAMEW, nFileOffset) == 100 && offsetof(OPENFILENAMEW, lpstrDefExt) == 104 &&
                  offsetof(OPENFILENAMEW, FlagsEx) == 148,
              "OPENFILENAMEW x64 layout");

#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define FNERR_BUFFERTOOSMALL 0x3003

// The dialogs run the next script the test queued (host::ScriptNextChooseColor,
// host::ScriptNextChooseFont); none: the user cancels (FALSE, no extended error).
WINHOSTAPI BOOL WINAPI ChooseColorW(LPCHOOSECOLORW lpcc);
WINHOSTAPI BOOL WINAPI ChooseFontW(LPCHOOSEFONTW lpcf);
// FALSE from a dialog means either cancel or failure; this call tells them apart, with 0 for a
// cancel and a CDERR_ or FNERR_ code otherwise. Ask before opening another dialog, since the code
// describes the latest one.
WINHOSTAPI DWORD WINAPI CommDlgExtendedError(void);
// The file dialogs take the next queued answer (host::AnswerNextFileDialog): a path, or
// cancel (FALSE, no extended error) when none is queued or the answer is empty.
WINHOSTAPI BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW lpofn);
WINHOSTAPI BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW lpofn);
