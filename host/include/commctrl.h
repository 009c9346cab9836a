// The common controls as the driver's pages use them (host/comctl32): the list
// view with its header, the up-down control and the track bar, headless.
#pragma once
#include "windef.h"
#include "winuser.h"

#include <cstddef>

// Declares the class names, styles, messages, notification codes and structures by which a dialog
// page and the common controls talk. The page sends messages, often with a pointer to one of the
// structures, and the controls report back through notifications whose structures begin with
// NMHDR. Both sides see only raw numbers and addresses, so values and x64 layouts have to match
// Win32; the static_asserts stop the build when a checked size or offset shifts. Messages and
// structures that carry text are the wide forms.
#define WC_LISTVIEWW u"SysListView32"
#define WC_HEADERW u"SysHeader32"
#define UPDOWN_CLASSW u"msctls_updown32"
#define TRACKBAR_CLASSW u"msctls_trackbar32"

struct INITCOMMONCONTROLSEX {
    // The caller sets this to sizeof(INITCOMMONCONTROLSEX), which is 8.
    DWORD dwSize;
    DWORD dwICC;
};
static_assert(sizeof(INITCOMMONCONTROLSEX) == 8, "INITCOMMONCONTROLSEX layout");
#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_BAR_CLASSES 0x00000004
// Covers the three classes above: 0x01 | 0x04 | 0x10 = 0x15 lies within 0xFF.
#define ICC_WIN95_CLASSES 0x000000FF
WINHOSTAPI BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);
WINHOSTAPI void WINAPI InitCommonControls(void);

// --- notifications shared by the controls
#define NM_FIRST 0U
// Codes count down from an unsigned zero and wrap, so NM_CLICK is 0xFFFFFFFE. Compare them as
// UINT, the type of NMHDR's code.
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)
#define NM_CUSTOMDRAW (NM_FIRST - 12)

// --- list view
#define LVS_ICON 0x0000
#define LVS_REPORT 0x0001
#define LVS_SMALLICON 0x0002
#define LVS_LIST 0x0003
// The view is a two-bit number, not a set of flags, so mask before comparing: LVS_LIST (3) also
// has the LVS_REPORT bit (1) set.
#define LVS_TYPEMASK 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_SORTASCENDING 0x0010
#define LVS_OWNERDRAWFIXED 0x0400
#define LVS_NOCOLUMNHEADER 0x4000
#define LVS_NOSORTHEADER 0x8000
// Extended styles are set by LVM_SETEXTENDEDLISTVIEWSTYLE, not as window styles. The values
// overlap: 0x0004 is LVS_SINGLESEL there and LVS_EX_CHECKBOXES here.
#define LVS_EX_GRIDLINES 0x00000001
#define LVS_EX_CHECKBOXES 0x00000004
#define LVS_EX_FULLROWSELECT 0x00000020
#define LVM_FIRST 0x1000
#define LVM_SETBKCOLOR (LVM_FIRST + 1)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_GETITEMRECT (LVM_FIRST + 14)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_DELETECOLUMN (LVM_FIRST + 28)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_GETHEADER (LVM_FIRST + 31)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_SETITEMCOUNT (LVM_FIRST + 47)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETSUBITEMRECT (LVM_FIRST + 56)
#define LVM_GETITEMW (LVM_FIRST + 75)
#define LVM_SETITEMW (LVM_FIRST + 76)
#define LVM_INSERTITEMW (LVM_FIRST + 77)
#define LVM_FINDITEMW (LVM_FIRST + 83)
#define LVM_GETCOLUMNW (LVM_FIRST + 95)
#define LVM_SETCOLUMNW (LVM_FIRST + 96)
#define LVM_INSERTCOLUMNW (LVM_FIRST + 97)
#define LVM_GETITEMTEXTW (LVM_FIRST + 115)
#define LVM_SETITEMTEXTW (LVM_FIRST + 116)
#define LVIF_TEXT 0x00000001
#define LVIF_IMAGE 0x00000002
#define LVIF_PARAM 0x00000004
#define LVIF_STATE 0x00000008
#define LVIF_INDENT 0x00000010
#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
#define LVIS_CUT 0x0004
#define LVIS_DROPHILITED 0x0008
// Bits 12 to 15 hold a one-based state image index. With check boxes, 1 << 12 = 0x1000 is
// unchecked and 2 << 12 = 0x2000 is checked.
#define LVIS_STATEIMAGEMASK 0xF000
#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002
#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008
#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002
// The caller stores one of these in the RECT's left field before sending LVM_GETITEMRECT; the
// answer overwrites it.
#define LVIR_BOUNDS 0
#define LVIR_ICON 1
#define LVIR_LABEL 2
#define LVFI_PARAM 0x0001
#define LVFI_STRING 0x0002
// Each control's codes start at their own base (100, 300 and 721 below zero), so one WM_NOTIFY
// handler can tell them apart by code.
#define LVN_FIRST (0U - 100U)
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_INSERTITEM (LVN_FIRST - 2)
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
#define LVN_COLUMNCLICK (LVN_FIRST - 8)
#define LVN_KEYDOWN (LVN_FIRST - 55)

struct LVITEMW {
    // LVIF_ bits naming the fields that count in this call.
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    // Limits which state bits a set changes: state 0 with LVIS_SELECTED here deselects the item
    // and leaves its focus alone.
    UINT stateMask;
    LPWSTR pszText;
    // Capacity of pszText in characters, including the terminator, when text is read back.
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
    int iGroupId;
    UINT cColumns;
    UINT* puColumns;
    int* piColFmt;
    int iGroup;
};
typedef LVITEMW* LPLVITEMW;
// Five 4-byte fields end at 20, so the pointer is aligned up to 24; iGroup ends at 84, which
// rounds up to 88.
static_assert(sizeof(LVITEMW) == 88 && offsetof(LVITEMW, pszText) == 24 && offsetof(LVITEMW, cchTextMax) == 32 &&
                  offsetof(LVITEMW, lParam) == 40 && offsetof(LVITEMW, puColumns) == 64 && offsetof(LVITEMW, iGroup) == 80,
              "LVITEMW x64 layout");

struct LVCOLUMNW {
    UINT mask;
    int fmt;
    int cx;
    LPWSTR pszText;
    int cchTextMax;
    int iSubItem;
    int iImage;
    int iOrder;
    int cxMin;
    int cxDefault;
    int cxIdeal;
};
typedef LVCOLUMNW* LPLVCOLUMNW;
static_assert(sizeof(LVCOLUMNW) == 56 && offsetof(LVCOLUMNW, pszText) == 16 && offsetof(LVCOLUMNW, cchTextMax) == 24 &&
                  offsetof(LVCOLUMNW, iSubItem) == 28 && offsetof(LVCOLUMNW, cxIdeal) == 48,
              "LVCOLUMNW x64 layout");

struct LVFINDINFOW {
    // LVFI_ bits choose what is compared: LVFI_STRING uses psz and LVFI_PARAM uses lParam.
    UINT flags;
    LPCWSTR psz;
    LPARAM lParam;
    POINT pt;
    UINT vkDirection;
};
static_assert(sizeof(LVFINDINFOW) == 40 && offsetof(LVFINDINFOW, lParam) == 16, "LVFINDINFOW x64 layout");

struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    // LVIF_ bits of what changed. With LVIF_STATE, an item has just become selected when
    // LVIS_SELECTED is in uNewState but not in uOldState.
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};
typedef NMLISTVIEW* LPNMLISTVIEW;
// ptAction ends at 52, so four bytes of padding bring lParam to 56.
static_assert(sizeof(NMLISTVIEW) == 64 && offsetof(NMLISTVIEW, iItem) == 24 && offsetof(NMLISTVIEW, uChanged) == 40 &&
                  offsetof(NMLISTVIEW, ptAction) == 44 && offsetof(NMLISTVIEW, lParam) == 56,
              "NMLISTVIEW x64 layout");

// Has the same fields as NMLISTVIEW up to lParam, at the same offsets, then adds the modifier
// keys. The extra 4 bytes grow the size from 64 to 72 because of 8-byte alignment.
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
    UINT uKeyFlags;
};
typedef NMITEMACTIVATE* LPNMITEMACTIVATE;
static_assert(sizeof(NMITEMACTIVATE) == 72 && offsetof(NMITEMACTIVATE, ptAction) == 44 &&
                  offsetof(NMITEMACTIVATE, lParam) == 56 && offsetof(NMITEMACTIVATE, uKeyFlags) == 64,
              "NMITEMACTIVATE x64 layout");

// --- header
#define HDS_HORZ 0x0000
#define HDS_BUTTONS 0x0002
#define HDM_FIRST 0x1200
#define HDM_GETITEMCOUNT (HDM_FIRST + 0)
#define HDM_DELETEITEM (HDM_FIRST + 2)
#define HDM_GETITEMRECT (HDM_FIRST + 7)
#define HDM_GETITEMW (HDM_FIRST + 11)
#define HDM_SETITEMW (HDM_FIRST + 12)
#define HDM_INSERTITEMW (HDM_FIRST + 10)
#define HDI_WIDTH 0x0001
// The same bit as HDI_WIDTH, since both refer to the single cxy field.
#define HDI_HEIGHT HDI_WIDTH
#define HDI_TEXT 0x0002
#define HDI_FORMAT 0x0004
#define HDI_LPARAM 0x0008
#define HDI_ORDER 0x0080
#define HDF_LEFT 0x0000
#define HDF_RIGHT 0x0001
#define HDF_CENTER 0x0002
#define HDF_STRING 0x4000
#define HDN_FIRST (0U - 300U)
#define HDN_ITEMCHANGEDW (HDN_FIRST - 21)
#define HDN_ITEMCLICKW (HDN_FIRST - 22)

struct HDITEMW {
    UINT mask;
    int cxy;
    LPWSTR pszText;
    HBITMAP hbm;
    int cchTextMax;
    int fmt;
    LPARAM lParam;
    int iImage;
    int iOrder;
    UINT type;
    void* pvFilter;
    UINT state;
};
typedef HDITEMW* LPHDITEMW;
// type ends at 52, so pvFilter moves up to 56; state ends at 68, padded to 72.
static_assert(sizeof(HDITEMW) == 72 && offsetof(HDITEMW, pszText) == 8 && offsetof(HDITEMW, cchTextMax) == 24 &&
                  offsetof(HDITEMW, lParam) == 32 && offsetof(HDITEMW, pvFilter) == 56 && offsetof(HDITEMW, state) == 64,
              "HDITEMW x64 layout");

struct NMHEADERW {
    NMHDR hdr;
    int iItem;
    int iButton;
    HDITEMW* pitem;
};
static_assert(sizeof(NMHEADERW) == 40 && offsetof(NMHEADERW, pitem) == 32, "NMHEADERW x64 layout");

// --- up-down
#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
#define UDS_NOTHOUSANDS 0x0080
#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETACCEL (WM_USER + 107)
#define UDM_SETBASE (WM_USER + 109)
#define UDM_GETBASE (WM_USER + 110)
// The 32 forms carry full ints, whereas UDM_SETRANGE packs both limits into one parameter as
// 16-bit values.
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)
#define UD_MAXVAL 0x7fff
// -32767 rather than -32768, which keeps the 16-bit range symmetric.
#define UD_MINVAL (-UD_MAXVAL)
#define UDN_FIRST (0U - 721U)
#define UDN_DELTAPOS (UDN_FIRST - 1)

struct NMUPDOWN {
    NMHDR hdr;
    // In UDN_DELTAPOS this is the position before the change and iDelta the proposed step; a
    // nonzero answer prevents the change.
    int iPos;
    int iDelta;
};
typedef NMUPDOWN* LPNMUPDOWN;
static_assert(sizeof(NMUPDOWN) == 32 && offsetof(NMUPDOWN, iPos) == 24 && offsetof(NMUPDOWN, iDelta) == 28,
              "NMUPDOWN x64 layout");

// --- track bar
#define TBS_AUTOTICKS 0x0001
#define TBS_VERT 0x0002
// Zero, so it can't be tested with &; a horizontal bar is one without TBS_VERT.
#define TBS_HORZ 0x0000
#define TBS_NOTICKS 0x0010
// Numbers from WM_USER up have meaning only within one window class, so these must go to a track
// bar.
#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_SETTIC (WM_USER + 4)
#define TBM_SETPOS (WM_USER + 5)
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_CLEARTICS (WM_USER + 9)
#define TBM_SETTICFREQ (WM_USER + 20)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
#define TBM_SETBUDDY (WM_USER + 32)
#define TBM_GETBUDDY (WM_USER + 33)
// These arrive in the low word of wParam with WM_HSCROLL or WM_VSCROLL. Only TB_THUMBPOSITION and
// TB_THUMBTRACK bring the position in the high word; for the others, ask with TBM_GETPOS.
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8
