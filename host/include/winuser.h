// USER as the driver calls it: strings, dialogs and window messages. Headless:
// windows exist as records, dialogs run the script a test gives them.
#pragma once
#include "windef.h"
#include "winerror.h"

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);

#define WM_DESTROY 0x0002
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_NOTIFY 0x004E
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_USER 0x0400
#define IDOK 1
#define IDCANCEL 2

#pragma pack(push, 2)
// A classic dialog template header; a DLGTEMPLATEEX starts with dlgVer 1 and signature 0xFFFF.
struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
};
#pragma pack(pop)
static_assert(sizeof(DLGTEMPLATE) == 18, "DLGTEMPLATE is 18 bytes");
typedef const DLGTEMPLATE* LPCDLGTEMPLATEW;

WINHOSTAPI int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);
WINHOSTAPI INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW hDialogTemplate,
                                                  HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam);
WINHOSTAPI BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult);
WINHOSTAPI LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
WINHOSTAPI BOOL WINAPI EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam);
WINHOSTAPI HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem);
WINHOSTAPI int WINAPI GetDlgCtrlID(HWND hWnd);
WINHOSTAPI HWND WINAPI GetParent(HWND hWnd);
WINHOSTAPI BOOL WINAPI IsWindow(HWND hWnd);

// --- served by the headless window table (host/user32)
#define WM_GETTEXTLENGTH 0x000E
#define BN_CLICKED 0
#define DS_FIXEDSYS 0x0008
#define DS_SETFONT 0x0040
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))

// --- the screen's DC
// GetDC(NULL) gives a new DC of the screen (96 dpi; its fonts map to the Fonts folder's TrueType
// faces); a window's DC is not served (NULL, ERROR_INVALID_WINDOW_HANDLE). ReleaseDC: 1 when released.
WINHOSTAPI HDC WINAPI GetDC(HWND hWnd);
WINHOSTAPI int WINAPI ReleaseDC(HWND hWnd, HDC hDC);

// --- painting on a DC
// Fills lprc (right and bottom edges excluded) with hbr as PatBlt with PATCOPY does; 0 for a
// wrong DC or brush. hbr must be a brush handle (system-colour indices are not served).
WINHOSTAPI int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
