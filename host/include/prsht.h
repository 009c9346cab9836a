// Property-sheet pages of the common controls: the page record a sheet is built
// from, its flags, the notifications a page gets and the messages it sends.
#pragma once
#include "windef.h"
#include "winuser.h"

struct _PSP;
typedef struct _PSP* HPROPSHEETPAGE;
struct PROPSHEETPAGEW;
typedef UINT(CALLBACK* LPFNPSPCALLBACKW)(HWND hwnd, UINT uMsg, PROPSHEETPAGEW* ppsp);

#define PSP_DEFAULT 0x00000000
#define PSP_DLGINDIRECT 0x00000001
#define PSP_USETITLE 0x00000008
#define PSP_HASHELP 0x00000020

// The record as far as its activation context: 96 bytes on x64.
struct PROPSHEETPAGEW {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    union {
        LPCWSTR pszTemplate;
        const DLGTEMPLATE* pResource;
    };
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszTitle;
    DLGPROC pfnDlgProc;
    LPARAM lParam;
    LPFNPSPCALLBACKW pfnCallback;
    UINT* pcRefParent;
    LPCWSTR pszHeaderTitle;
    LPCWSTR pszHeaderSubTitle;
    HANDLE hActCtx;
};
typedef PROPSHEETPAGEW* LPPROPSHEETPAGEW;
typedef const PROPSHEETPAGEW* LPCPROPSHEETPAGEW;
#define PROPSHEETPAGEW_V1_SIZE 72
#define PROPSHEETPAGEW_V3_SIZE 96
static_assert(sizeof(PROPSHEETPAGEW) == PROPSHEETPAGEW_V3_SIZE && offsetof(PROPSHEETPAGEW, pfnDlgProc) == 40 &&
                  offsetof(PROPSHEETPAGEW, lParam) == 48 && offsetof(PROPSHEETPAGEW, hActCtx) == 88,
              "PROPSHEETPAGEW x64 layout");

// Notification codes of WM_NOTIFY to a page.
#define PSN_FIRST (0U - 200U)
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_HELP (PSN_FIRST - 5)
#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1

// lParam of a page's WM_NOTIFY from its sheet.
struct PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam;
};
typedef PSHNOTIFY* LPPSHNOTIFY;
static_assert(sizeof(PSHNOTIFY) == 32, "PSHNOTIFY x64 layout");

// Messages to a sheet (a page's parent).
#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)

// A copy of the record the sheet keeps; NULL for a record it cannot take (size, no procedure,
// no template).
WINHOSTAPI HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW constPropSheetPagePointer);
// FALSE for a page that is not live.
WINHOSTAPI BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE hPSPage);
