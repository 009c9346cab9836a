// USER as the driver calls it: strings, dialogs and window messages. Headless:
// windows exist as records, dialogs run the script a test gives them.
#pragma once
#include "windef.h"
#include "winerror.h"

#include <cstddef>

// The result is INT_PTR, so it is pointer-sized on x64. A dialog procedure written to return int
// or BOOL does not match this type, and casting it to fit hides the mismatch.
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
// Returning FALSE from the callback ends the enumeration early, so a search can stop at its first
// hit. Results travel back through the LPARAM, usually a pointer to the caller's own record.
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
    // These four bytes tell the two template forms apart. In an extended template they hold dlgVer
    // 1 and signature 0xFFFF, which read as one little-endian DWORD give 0xFFFF0001, so check for
    // that before trusting any field below.
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
};
#pragma pack(pop)
// Two DWORDs and five 16-bit fields make 8 + 10 = 18. Default packing would round the size up to
// 20, and code that steps past the header with sizeof would then miss the menu field by two bytes.
static_assert(sizeof(DLGTEMPLATE) == 18, "DLGTEMPLATE is 18 bytes");
typedef const DLGTEMPLATE* LPCDLGTEMPLATEW;

WINHOSTAPI int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);
// The value given to EndDialog comes back as this call's result, and dwInitParam reaches the
// dialog procedure as the lParam of WM_INITDIALOG. Despite its prefix, hDialogTemplate is a
// pointer to the template's bytes.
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
// Two bits, 0x40 | 0x08 = 0x48. Test it with (style & DS_SHELLFONT) == DS_SHELLFONT, since a plain
// nonzero test also accepts a template that has just DS_SETFONT.
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)
// MAKELONG gives a signed 32-bit value, so the step through DWORD prevents sign extension. For l =
// 1 and h = 0x8000 the result is 0x0000000080000001; widening the LONG directly would give
// 0xFFFFFFFF80000001.
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
// The upper 32 bits are zero here too, so packed coordinates must be read back as signed 16-bit
// halves. With x = -1 and y = 2 the value is 0x0002FFFF, and its low word is -1 only when taken as
// a short.
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))

// --- the screen's DC
// GetDC(NULL) gives a new DC of the screen (96 dpi; its fonts map to the Fonts folder's TrueType
// faces); GetDC of a window its DC (the window's own bitmap, attributes at their defaults), NULL
// with ERROR_INVALID_WINDOW_HANDLE for a window that is not there. ReleaseDC: 1 when released.
WINHOSTAPI HDC WINAPI GetDC(HWND hWnd);
WINHOSTAPI int WINAPI ReleaseDC(HWND hWnd, HDC hDC);

// --- painting on a DC
// Fills lprc (right and bottom edges excluded) with hbr as PatBlt with PATCOPY does; 0 for a
// wrong DC or brush. hbr is a brush handle or a COLOR_* index + 1. FrameRect draws the
// rectangle's one-pixel border with the brush, InvertRect inverts it (DSTINVERT), DrawFocusRect
// inverts its border through a dotted pattern (drawn twice, it is gone).
WINHOSTAPI int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
WINHOSTAPI int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
WINHOSTAPI BOOL WINAPI InvertRect(HDC hDC, const RECT* lprc);
WINHOSTAPI BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc);

// ===== windows, classes and messages (host/user32: a headless window tree) =====
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);

// --- messages
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_DEVMODECHANGE 0x001B
// SendMessageW and PostMessageW to every top-level window.
#define HWND_BROADCAST (reinterpret_cast<HWND>(static_cast<INT_PTR>(0xFFFF)))
#define WM_CHILDACTIVATE 0x0022
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_QUERYNEWPALETTE 0x030F
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_HELP 0x0053
#define WM_CONTEXTMENU 0x007B
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_GETDLGCODE 0x0087
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
// Virtual keys of the arrow keys and Enter; WM_GETDLGCODE's answer of a control that takes arrows.
#define VK_RETURN 0x0D
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define DLGC_WANTARROWS 0x0001
#define WM_CHAR 0x0102
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_SETCURSOR 0x0020
#define WM_MOUSELEAVE 0x02A3
#define WM_CAPTURECHANGED 0x0215
#define HTCLIENT 1
#define HTNOWHERE 0
#define TME_LEAVE 0x00000002
#define TME_CANCEL 0x80000000
// Zero is the absence of the skip flags below, so it cannot be tested as a bit.
#define CWP_ALL 0x0000
#define CWP_SKIPINVISIBLE 0x0001
#define CWP_SKIPDISABLED 0x0002
#define CWP_SKIPTRANSPARENT 0x0004
#define RDW_INVALIDATE 0x0001
#define RDW_ERASE 0x0004
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_NOCHILDREN 0x0040
#define RDW_FRAME 0x0400
// Message numbers from WM_USER (0x0400) up to here belong to the window class that defines them;
// those from 0x8000 are for the application. A private message sent to a control of another class
// belongs in this upper range.
#define WM_APP 0x8000
#define MK_LBUTTON 0x0001
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008

// --- window styles
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
// This is WS_BORDER | WS_DLGFRAME (0x00800000 | 0x00400000), so a window with just a border has
// one of its bits. Compare the masked value with WS_CAPTION instead of testing for nonzero.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_CLIENTEDGE 0x00000200L
// The same number as WS_GROUP, just as WS_EX_CONTROLPARENT equals WS_TABSTOP. Extended bits go in
// dwExStyle and ordinary ones in dwStyle; in the wrong word they compile but mean something else.
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_CONTROLPARENT 0x00010000L
// 0x80000000 does not fit in an int, so the cast turns it into the smallest int, -2147483648,
// which can be passed as X or nWidth and compared with them without a sign mismatch.
#define CW_USEDEFAULT (static_cast<int>(0x80000000))

// --- dialog styles and data
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_MODALFRAME 0x80L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
// The three DWLP_ indexes are byte offsets into the dialog's extra window bytes, 8 apart because
// each slot holds a 64-bit value. A dialog procedure stores a message's result here and returns
// TRUE, as its own return value mainly says whether it handled the message.
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16
// A class that passes its messages to DefDlgProcW must reserve at least this much in cbWndExtra.
// The DWLP_ slots end at 16 + 8 = 24, within the 30, and a class's own data starts at offset 30.
#define DLGWINDOWEXTRA 30
// 0x8002 is 32770, the number in the class name "#32770". MAKEINTATOM is defined on the next line,
// which works because a macro is expanded where it is used.
#define WC_DIALOG (MAKEINTATOM(0x8002))
// Puts a 16-bit atom into a string pointer with the upper bits zero. Whoever receives a class name
// must check for such a small value before reading it as text, because the pointer refers to no
// memory.
#define MAKEINTATOM(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9

// --- window data indexes
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
#define ERROR_INVALID_INDEX 1413L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_NOT_CHILD_WINDOW 1442L

// --- class styles, cursors, system colours
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_GLOBALCLASS 0x4000
#define IDC_ARROW MAKEINTRESOURCEW(32512)
// A COLOR_ index used as a brush handle needs 1 added, since index 0 would otherwise be a null
// brush. COLOR_WINDOW becomes 6 as a brush, although 6 as a plain index is COLOR_WINDOWFRAME.
#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_WINDOWFRAME 6
#define COLOR_3DLIGHT 22

// --- ShowWindow, SetWindowPos
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5
#define SW_SHOWNA 8
// The SWP_NO flags switch parts of the call off. With flags of 0, SetWindowPos moves, resizes and
// restacks the window, so a caller that wants just one of these must name the others here.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
// HWND_TOP and HWND_DESKTOP are both the null handle, and the parameter decides the meaning: the
// top of the stacking order as hWndInsertAfter, the screen as an argument of MapWindowPoints.
#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_DESKTOP (reinterpret_cast<HWND>(0))

// --- PeekMessageW
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

// --- MessageBoxW
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONINFORMATION 0x00000040L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION

// --- buttons
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_GROUPBOX 0x00000007L
#define BS_USERBUTTON 0x00000008L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_OWNERDRAW 0x0000000BL
// The button type is a number from 0 to 15, so mask before comparing. BS_AUTORADIOBUTTON is 9, and
// testing it with & BS_DEFPUSHBUTTON would be nonzero although it is not a default push button.
#define BS_TYPEMASK 0x0000000FL
#define BS_LEFTTEXT 0x00000020L
#define BS_BITMAP 0x00000080L
#define BS_PUSHLIKE 0x00001000L
#define BS_NOTIFY 0x00004000L
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BM_GETIMAGE 0x00F6
#define BM_SETIMAGE 0x00F7
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
// The check state fills the two bits below this one, with values 0 to 2. BM_GETSTATE adds the
// pushed and focus bits, so a checked button with the focus reads 0x0009 and must be masked with 3
// before comparing with BST_CHECKED.
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008
#define BN_PAINT 1
#define BN_DISABLE 4
#define BN_DOUBLECLICKED 5
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7

// --- statics
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_BLACKRECT 0x00000004L
#define SS_GRAYRECT 0x00000005L
#define SS_WHITERECT 0x00000006L
#define SS_BLACKFRAME 0x00000007L
#define SS_ETCHEDHORZ 0x00000010L
#define SS_OWNERDRAW 0x0000000DL
#define SS_BITMAP 0x0000000EL
#define SS_ETCHEDFRAME 0x00000012L
// The type needs five bits here, one more than for buttons. Masking with 0x0F would turn
// SS_ETCHEDFRAME (0x12) into 2, which is SS_RIGHT.
#define SS_TYPEMASK 0x0000001FL
#define SS_NOTIFY 0x00000100L
#define SS_SUNKEN 0x00001000L
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173
#define STN_CLICKED 0
#define STN_DBLCLK 1
#define IMAGE_BITMAP 0
#define LR_DEFAULTCOLOR 0x0000
#define LR_LOADFROMFILE 0x0010
#define LR_CREATEDIBSECTION 0x2000

// --- edits
#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOHSCROLL 0x0080L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L
#define ES_NUMBER 0x2000L
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_GETLINECOUNT 0x00BA
#define EM_REPLACESEL 0x00C2
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_SETREADONLY 0x00CF
#define EM_GETLIMITTEXT 0x00D5
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501

// --- list boxes
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_NOREDRAW 0x0004L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_OWNERDRAWVARIABLE 0x0020L
// For an owner-drawn list this decides what LB_ADDSTRING stores: the text with this style, or the
// lParam value itself as item data without it. LB_GETTEXT on a list without strings therefore
// copies that value, not characters.
#define LBS_HASSTRINGS 0x0040L
#define LBS_NOINTEGRALHEIGHT 0x0100L
// It combines list box bits with general window bits, 0x1 | 0x2 | 0x00200000 | 0x00800000 =
// 0x00A00003. Because it sorts, LB_ADDSTRING may place an item before the end, so use the index it
// returns.
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)
#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETSEL 0x0185
#define LB_SETCURSEL 0x0186
#define LB_GETSEL 0x0187
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_SELECTSTRING 0x018C
#define LB_GETTOPINDEX 0x018E
#define LB_FINDSTRING 0x018F
#define LB_GETSELCOUNT 0x0190
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMRECT 0x0198
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_SETITEMHEIGHT 0x01A0
#define LB_GETITEMHEIGHT 0x01A1
#define LB_FINDSTRINGEXACT 0x01A2
#define LB_OKAY 0
// The failure codes are negative, so keep the result signed when checking. LB_GETCURSEL gives
// LB_ERR when nothing is selected, and LB_SETCURSEL with -1 also returns LB_ERR although it has
// cleared the selection as asked.
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
// It arrives in the high word of WM_COMMAND's wParam as 0xFFFE. An unsigned word read from there
// is 65534 and does not equal -2, so cast it to short first.
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// --- combo boxes
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
// The combo box kind is a two-bit number, and this value is CBS_SIMPLE | CBS_DROPDOWN. Compare
// (style & 3) with it; a bit test for CBS_DROPDOWN also matches a drop-down list, which has no
// edit control.
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_OWNERDRAWFIXED 0x0010L
#define CBS_OWNERDRAWVARIABLE 0x0020L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L
#define CBS_NOINTEGRALHEIGHT 0x0400L
#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_SETITEMHEIGHT 0x0153
#define CB_GETITEMHEIGHT 0x0154
#define CB_GETDROPPEDSTATE 0x0157
#define CB_FINDSTRINGEXACT 0x0158
#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)
// The notification is -1 while the message result CB_ERRSPACE is -2, and the list box uses -2 for
// both. Code shared between the two controls cannot use one constant for the notification.
#define CBN_ERRSPACE (-1)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

// --- scroll bars
#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L
#define SB_HORZ 0
#define SB_VERT 1
// With SB_CTL the window handle is the scroll bar control itself; SB_HORZ and SB_VERT mean the
// bars belonging to the given window.
#define SB_CTL 2
// Horizontal and vertical requests share numbers, so one handler can serve both WM_HSCROLL and
// WM_VSCROLL. Naming both SB_LINEUP and SB_LINELEFT as cases of one switch does not compile,
// because they are equal.
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8
#define SBM_SETPOS 0x00E0
#define SBM_GETPOS 0x00E1
#define SBM_SETRANGE 0x00E2
#define SBM_SETRANGEREDRAW 0x00E6
#define SBM_GETRANGE 0x00E3
#define SBM_SETSCROLLINFO 0x00E9
#define SBM_GETSCROLLINFO 0x00EA
#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
// The sum is 0x17. SIF_DISABLENOSCROLL (0x08) is left out because it asks for a behaviour instead
// of naming a field to read or write.
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

// --- owner drawing and help
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5
#define ODT_LISTVIEW 102
// ODA_ bits go in itemAction and say why drawing was asked for; ODS_ bits go in itemState and say
// how the item should look afterwards. Their values overlap: 0x0004 is ODA_FOCUS in one and
// ODS_DISABLED in the other.
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010
#define ODS_COMBOBOXEDIT 0x1000
#define HELPINFO_WINDOW 0x0001
#define HELPINFO_MENUITEM 0x0002

// --- records
struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    // Extra bytes kept for each window of the class and reached through nonnegative indexes of the
    // window data functions. A class that stores one pointer needs 8 on x64.
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};
typedef WNDCLASSW* LPWNDCLASSW;
// The 4-byte style is followed by 4 bytes of padding so that the procedure pointer starts at 8.
// Two ints then end at 24, and six 8-byte handles and pointers bring the size to 72.
static_assert(sizeof(WNDCLASSW) == 72 && offsetof(WNDCLASSW, lpfnWndProc) == 8 && offsetof(WNDCLASSW, cbWndExtra) == 20 &&
                  offsetof(WNDCLASSW, hInstance) == 24 && offsetof(WNDCLASSW, lpszClassName) == 64,
              "WNDCLASSW x64 layout");

// WM_NCCREATE and WM_CREATE carry a pointer to this record in lParam. It holds CreateWindowExW's
// arguments in reverse order, so height comes before width and y before x; take care with
// positional initialisers. A window procedure usually picks up its object from lpCreateParams,
// which is lpParam.
struct CREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    // For a child window this is the control's identifier cast to a handle, not a menu.
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    // Signed, so a style with WS_POPUP (0x80000000) is negative here. Test its bits with & instead
    // of comparing magnitudes, and go through DWORD before widening.
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};
typedef CREATESTRUCTW* LPCREATESTRUCTW;
static_assert(sizeof(CREATESTRUCTW) == 80 && offsetof(CREATESTRUCTW, cy) == 32 && offsetof(CREATESTRUCTW, style) == 48 &&
                  offsetof(CREATESTRUCTW, lpszName) == 56 && offsetof(CREATESTRUCTW, dwExStyle) == 72,
              "CREATESTRUCTW x64 layout");

// Padding after message puts wParam at 16. The time field at 32 is followed by the 8-byte pt at
// 36, and lPrivate takes the last four bytes up to 48.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
    DWORD lPrivate;
};
typedef MSG* LPMSG;
static_assert(sizeof(MSG) == 48 && offsetof(MSG, wParam) == 16 && offsetof(MSG, time) == 32 && offsetof(MSG, pt) == 36,
              "MSG x64 layout");

struct PAINTSTRUCT {
    HDC hdc;
    // Nonzero means the background has not been erased, so the code that paints must fill it.
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;
static_assert(sizeof(PAINTSTRUCT) == 72 && offsetof(PAINTSTRUCT, rcPaint) == 12 && offsetof(PAINTSTRUCT, rgbReserved) == 36,
              "PAINTSTRUCT x64 layout");

// The common head of notification records. WM_NOTIFY's lParam points to it, and the receiver
// checks hwndFrom and code before casting to the larger record that code implies. The fields use
// 20 bytes, but tail padding makes it 24, so it must stay the first member of any such record.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
typedef NMHDR* LPNMHDR;
static_assert(sizeof(NMHDR) == 24 && offsetof(NMHDR, idFrom) == 8 && offsetof(NMHDR, code) == 16, "NMHDR x64 layout");

struct HELPINFO {
    UINT cbSize;
    // Chooses how to read hItemHandle: a window handle for HELPINFO_WINDOW, a menu handle for
    // HELPINFO_MENUITEM.
    int iContextType;
    int iCtrlId;
    HANDLE hItemHandle;
    DWORD_PTR dwContextId;
    POINT MousePos;
};
typedef HELPINFO* LPHELPINFO;
static_assert(sizeof(HELPINFO) == 40 && offsetof(HELPINFO, hItemHandle) == 16 && offsetof(HELPINFO, dwContextId) == 24 &&
                  offsetof(HELPINFO, MousePos) == 32,
              "HELPINFO x64 layout");

// Filled in both directions during WM_MEASUREITEM: the sender identifies the item, and the
// receiver writes itemWidth and itemHeight. Five UINTs end at 20, and padding moves the 8-byte
// itemData to 24.
struct MEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
};
typedef MEASUREITEMSTRUCT* LPMEASUREITEMSTRUCT;
static_assert(sizeof(MEASUREITEMSTRUCT) == 32 && offsetof(MEASUREITEMSTRUCT, itemHeight) == 16 &&
                  offsetof(MEASUREITEMSTRUCT, itemData) == 24,
              "MEASUREITEMSTRUCT x64 layout");

struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    // For an empty list box or combo box this is -1 stored as a UINT, 0xFFFFFFFF. Check for it
    // before using the value as an index; just the focus may need drawing then.
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};
typedef DRAWITEMSTRUCT* LPDRAWITEMSTRUCT;
static_assert(sizeof(DRAWITEMSTRUCT) == 64 && offsetof(DRAWITEMSTRUCT, hwndItem) == 24 && offsetof(DRAWITEMSTRUCT, hDC) == 32 &&
                  offsetof(DRAWITEMSTRUCT, rcItem) == 40 && offsetof(DRAWITEMSTRUCT, itemData) == 56,
              "DRAWITEMSTRUCT x64 layout");

struct SCROLLINFO {
    // The caller sets this to sizeof(SCROLLINFO) and chooses the fields with fMask before either a
    // get or a set call.
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    // A page size lowers the highest position the bar can reach to nMax - nPage + 1. A range of 0
    // to 100 with a page of 10 stops at 91.
    UINT nPage;
    int nPos;
    int nTrackPos;
};
typedef SCROLLINFO* LPSCROLLINFO;
typedef const SCROLLINFO* LPCSCROLLINFO;
static_assert(sizeof(SCROLLINFO) == 28 && offsetof(SCROLLINFO, nPos) == 20, "SCROLLINFO x64 layout");

#pragma pack(push, 2)
// The extended dialog template's fixed head and its items' fixed head; the
// variable fields (menu, class, title, font; class, title, creation data) follow.
struct DLGTEMPLATEEX_HEAD {
    WORD dlgVer;
    WORD signature;
    DWORD helpID;
    DWORD exStyle;
    DWORD style;
    // With dlgVer, signature and three DWORDs before it, this sits at 2 + 2 + 12 = 16. The four
    // coordinates after it bring the head to 26 bytes, which two-byte packing keeps from being
    // rounded to 28.
    WORD cDlgItems;
    short x;
    short y;
    short cx;
    short cy;
};
// Each item in the template starts on a DWORD boundary, so round the offset up after the previous
// item's variable data before reading this head. An item whose predecessor ends at offset 61
// starts at 64.
struct DLGITEMTEMPLATEEX_HEAD {
    DWORD helpID;
    DWORD exStyle;
    DWORD style;
    short x;
    short y;
    short cx;
    short cy;
    DWORD id;
};
#pragma pack(pop)
static_assert(sizeof(DLGTEMPLATEEX_HEAD) == 26 && offsetof(DLGTEMPLATEEX_HEAD, style) == 12 &&
                  offsetof(DLGTEMPLATEEX_HEAD, cDlgItems) == 16,
              "DLGTEMPLATEEX head layout");
static_assert(sizeof(DLGITEMTEMPLATEEX_HEAD) == 24 && offsetof(DLGITEMTEMPLATEEX_HEAD, x) == 12 &&
                  offsetof(DLGITEMTEMPLATEEX_HEAD, id) == 20,
              "DLGITEMTEMPLATEEX head layout");

// --- classes
// The host's own classes ("Button", "Static", "Edit", "ComboBox", "ListBox", "ScrollBar",
// "#32770" and the common controls) are registered from the start; a class of the
// same name registered by a module shadows nothing: RegisterClassW refuses it.
WINHOSTAPI ATOM WINAPI RegisterClassW(const WNDCLASSW* lpWndClass);
// A class that still has windows cannot be removed; ERROR_CLASS_HAS_WINDOWS is the error for that,
// so destroy the windows first.
WINHOSTAPI BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance);
WINHOSTAPI BOOL WINAPI GetClassInfoW(HINSTANCE hInstance, LPCWSTR lpClassName, LPWNDCLASSW lpWndClass);
WINHOSTAPI int WINAPI GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount);
WINHOSTAPI HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName);
// A module's bitmap resource as a 32-bit bitmap; LoadImageW stretches it to cx x cy.
WINHOSTAPI HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName);
WINHOSTAPI HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad);
WINHOSTAPI DWORD WINAPI GetSysColor(int nIndex);
WINHOSTAPI HBRUSH WINAPI GetSysColorBrush(int nIndex);

// --- the window tree
WINHOSTAPI HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X,
                                       int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                                       LPVOID lpParam);
WINHOSTAPI BOOL WINAPI DestroyWindow(HWND hWnd);
WINHOSTAPI HWND WINAPI GetDesktopWindow(void);
WINHOSTAPI HWND WINAPI GetWindow(HWND hWnd, UINT uCmd);
WINHOSTAPI BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd);
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
// Start a walk over the children with GW_CHILD and continue with GW_HWNDNEXT. If the loop destroys
// windows, fetch the next handle before destroying the current one.
#define GW_CHILD 5

// --- messages
WINHOSTAPI BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
WINHOSTAPI BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
WINHOSTAPI LRESULT WINAPI DispatchMessageW(const MSG* lpMsg);
// TRUE means the message has already been processed, so the message loop must not pass it to
// DispatchMessageW as well.
WINHOSTAPI BOOL WINAPI IsDialogMessageW(HWND hDlg, LPMSG lpMsg);
// Use this to reach the earlier procedure of a subclassed window. The value saved from
// GWLP_WNDPROC may be a handle instead of a plain function address, so it should not be called
// directly.
WINHOSTAPI LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
WINHOSTAPI LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// This calls the dialog procedure in turn, so a dialog procedure that calls it recurses; it should
// return FALSE to get the default handling.
WINHOSTAPI LRESULT WINAPI DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);
WINHOSTAPI LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);

// --- timers: no clock runs; a test fires the ticks (host::FireTimer, host::RunTimers). A tick calls
// the timer's procedure, or sends WM_TIMER (wParam the id) to the window when it has none.
#define WM_TIMER 0x0113
#define USER_TIMER_MINIMUM 0x0000000A
#define USER_TIMER_MAXIMUM 0x7FFFFFFF
typedef VOID(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
// Replaces the window's timer of that id (NULL window: a new id unless nIDEvent names one);
// 0 with ERROR_INVALID_WINDOW_HANDLE for a window that is not there.
WINHOSTAPI UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
// FALSE when the window has no timer of that id.
WINHOSTAPI BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent);

// --- window data
WINHOSTAPI LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex);
// Returns the previous value, and 0 can be either that value or a failure. To tell them apart,
// clear the last error before the call and read it afterwards.
WINHOSTAPI LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
WINHOSTAPI LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex);
// The value is 32 bits wide, enough for styles and ids. A pointer stored this way loses its upper
// half on x64; use the Ptr form for those.
WINHOSTAPI LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong);

// --- state: focus, enable, show
WINHOSTAPI HWND WINAPI SetFocus(HWND hWnd);
WINHOSTAPI HWND WINAPI GetFocus(void);
WINHOSTAPI HWND WINAPI GetActiveWindow(void);
WINHOSTAPI BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable);
WINHOSTAPI BOOL WINAPI IsWindowEnabled(HWND hWnd);
WINHOSTAPI BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
WINHOSTAPI BOOL WINAPI IsWindowVisible(HWND hWnd);

// --- text
WINHOSTAPI BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString);
WINHOSTAPI int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
WINHOSTAPI int WINAPI GetWindowTextLengthW(HWND hWnd);
WINHOSTAPI BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString);
WINHOSTAPI UINT WINAPI GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax);
WINHOSTAPI UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax);
WINHOSTAPI BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
// An empty or non-numeric text gives 0, the same as a real zero; lpTranslated is what separates
// them.
WINHOSTAPI UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned);

// --- buttons
WINHOSTAPI BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
WINHOSTAPI UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton);
WINHOSTAPI BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);

// --- scroll bars of SB_CTL
WINHOSTAPI int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw);
WINHOSTAPI BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi);
WINHOSTAPI int WINAPI SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
WINHOSTAPI int WINAPI GetScrollPos(HWND hWnd, int nBar);
WINHOSTAPI BOOL WINAPI SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw);

// --- positions: pixels; a dialog's template units map through its font's base units
WINHOSTAPI BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
WINHOSTAPI BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
WINHOSTAPI BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect);
WINHOSTAPI BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect);
// A RECT can be mapped as two points by passing its address and a count of 2.
WINHOSTAPI int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints);
WINHOSTAPI BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint);
WINHOSTAPI BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint);
WINHOSTAPI BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect);
WINHOSTAPI LONG WINAPI GetDialogBaseUnits(void);

// --- painting: a window's DC draws on the window's own bitmap
WINHOSTAPI HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
// Pair this with each BeginPaint, passing the same record. Drawing through hdc ends here.
WINHOSTAPI BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
WINHOSTAPI BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
WINHOSTAPI BOOL WINAPI UpdateWindow(HWND hWnd);
WINHOSTAPI BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags);

// --- the mouse: capture, leave tracking, hit-testing
typedef struct tagTRACKMOUSEEVENT {
    // Set this to sizeof(TRACKMOUSEEVENT), 24, before the call; the size includes four bytes of
    // padding after dwHoverTime.
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
} TRACKMOUSEEVENT, *LPTRACKMOUSEEVENT;
static_assert(sizeof(TRACKMOUSEEVENT) == 24 && offsetof(TRACKMOUSEEVENT, hwndTrack) == 8);
WINHOSTAPI HWND WINAPI SetCapture(HWND hWnd);
WINHOSTAPI BOOL WINAPI ReleaseCapture(void);
WINHOSTAPI HWND WINAPI GetCapture(void);
// A leave request is used up once WM_MOUSELEAVE arrives, so a control that tracks hovering asks
// again on the next WM_MOUSEMOVE.
WINHOSTAPI BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack);
WINHOSTAPI HWND WINAPI ChildWindowFromPoint(HWND hWndParent, POINT Point);
WINHOSTAPI HWND WINAPI ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags);
WINHOSTAPI HCURSOR WINAPI SetCursor(HCURSOR hCursor);
// The left and top edges count as inside, the right and bottom ones do not. In a rectangle from 0
// to 10, x = 9 is inside and x = 10 is outside.
WINHOSTAPI BOOL WINAPI PtInRect(const RECT* lprc, POINT pt);

// --- popup menus (headless: TrackPopupMenu answers the test's choice, see host/testing.h)
#define MF_STRING 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_SEPARATOR 0x00000800L
#define TPM_NONOTIFY 0x0080L
// With this flag the BOOL result of TrackPopupMenu is the chosen item's identifier, or 0 when
// nothing was chosen. Do not compare it with TRUE, and give items nonzero identifiers.
#define TPM_RETURNCMD 0x0100L
WINHOSTAPI HMENU WINAPI CreatePopupMenu(void);
WINHOSTAPI BOOL WINAPI DestroyMenu(HMENU hMenu);
WINHOSTAPI BOOL WINAPI AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
WINHOSTAPI BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd,
                                      const RECT* prcRect);

// --- dialogs
WINHOSTAPI HWND WINAPI CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW lpTemplate, HWND hWndParent,
                                                  DLGPROC lpDialogFunc, LPARAM dwInitParam);
WINHOSTAPI int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);

// --- clipboard (host/user32/clipboard.cpp): one process-wide store; SetClipboardData takes
// a movable global block after OpenClipboard and EmptyClipboard on the same thread
#define CF_TEXT 1
#define CF_UNICODETEXT 13
WINHOSTAPI BOOL WINAPI OpenClipboard(HWND hWndNewOwner);
WINHOSTAPI BOOL WINAPI CloseClipboard(void);
WINHOSTAPI BOOL WINAPI EmptyClipboard(void);
// On success the clipboard owns the block, and the caller must not free or change it. On failure
// it still belongs to the caller, who has to free it.
WINHOSTAPI HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem);
// The returned handle stays the clipboard's property: lock it, copy the data and unlock it before
// CloseClipboard, and do not free it.
WINHOSTAPI HANDLE WINAPI GetClipboardData(UINT uFormat);
WINHOSTAPI BOOL WINAPI IsClipboardFormatAvailable(UINT format);
