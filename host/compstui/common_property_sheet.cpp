// The common property-sheet UI: the driver's sheet function adds its pages at INIT, the pages
// run in one modal sheet with a row of tabs above them and OK, Cancel and Apply below, each
// page made when it is first shown; OK sends PSN_APPLY to every page made, Cancel PSN_RESET.
#include <compstui.h>
#include <prsht.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "host/compstui/property_sheet.h"
#include "host/compstui/sheet_pages.h"
#include "host/user32/dialog_template.h"

namespace {

// Runs a driver's property pages in one modal dialog and hands their results back to the driver's
// sheet function. RunPropertySheet keeps a Sheet on its stack for the whole run; its address is
// the handle the sheet function passes to ComPropSheet, and the dialog finds it again through
// DWLP_USER. Calls made during INIT fill the page list, whose largest page then fixes the size of
// the frame. From there SheetDlgProc turns button clicks into Activate, Apply and Reset, which
// speak to the pages through Notify. Results that pages report come back through ComPropSheet to
// SetResult.
constexpr int kTabFirstId = 0x3100;    // one push button per page, in page order
constexpr int kApplyId = 0x3021;
// A page's handle is this base plus its position counted from 1, so the first page gets 0x7001. It
// cannot be 0, which AddPage returns for failure and SetResult reads as the sheet itself.
constexpr LONG_PTR kPageHandleBase = 0x7000;
// Layout in dialog units.
constexpr int kMargin = 4;
constexpr int kTabHeight = 14;
constexpr int kTabWidth = 60;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
// Lower bounds for the page area; RunPropertySheet raises them when a page's template is larger.
constexpr int kMinPageWidth = 212;
constexpr int kMinPageHeight = 188;

// One added page. The window stays null until Activate first shows the page, and a null
// pageTemplate means that it can't be shown.
struct SheetPageEntry {
    HPROPSHEETPAGE page = nullptr;
    // Held by pointer so that the address stays the same when the vector grows and moves its
    // entries.
    std::unique_ptr<PROPSHEETPAGEW> record;   // the address WM_INITDIALOG hands the page
    const DLGTEMPLATE* pageTemplate = nullptr;
    std::u16string title;
    short cx = 0, cy = 0;
    HWND window = nullptr;
};

// The state of one run, valid only until RunPropertySheet returns, and with it the handle given to
// the sheet function.
struct Sheet {
    PFNPROPSHEETUI proc = nullptr;
    PROPSHEETUI_INFO info = {};
    std::vector<SheetPageEntry> pages;
    // -1 until a first page has been activated.
    int current = -1;
    // Stands unless a SET_RESULT without a page replaces it.
    DWORD result = CPSUI_CANCEL;
    HWND window = nullptr;
    std::u16string caption;
    int pageWidth = kMinPageWidth;
    int pageHeight = kMinPageHeight;
    bool applying = false;      // an OK or Apply is sending PSN_APPLY to the pages
    // Set once a page's result has reached the sheet function during the present Apply.
    bool resultForwarded = false;
};

Sheet* SheetOf(HANDLE handle)
{
    return static_cast<Sheet*>(handle);
}

// Finds the dialog template in memory or in the module's resources; null when the resource is not
// found or not loaded.
const DLGTEMPLATE* TemplateOf(const PROPSHEETPAGEW& record)
{
    if ((record.dwFlags & PSP_DLGINDIRECT) != 0)
        return record.pResource;
    HRSRC found = FindResourceW(record.hInstance, record.pszTemplate, RT_DIALOG);
    HGLOBAL loaded = found != nullptr ? LoadResource(record.hInstance, found) : nullptr;
    return loaded != nullptr ? static_cast<const DLGTEMPLATE*>(LockResource(loaded)) : nullptr;
}

LONG_PTR AddPage(Sheet* sheet, HPROPSHEETPAGE page)
{
    SheetPageEntry entry;
    entry.record = std::make_unique<PROPSHEETPAGEW>();
    // A handle that sheet_pages.cpp does not hold adds nothing, and the caller gets 0.
    if (!host::internal::CopySheetPage(page, entry.record.get()))
        return 0;
    entry.page = page;
    entry.pageTemplate = TemplateOf(*entry.record);
    host::internal::DialogTemplate parsed;
    // The record carries no length for its template, hence SIZE_MAX. If parsing fails the size
    // stays 0 by 0, so the page has no say in the sheet's size.
    if (entry.pageTemplate != nullptr && host::internal::ParseDialogTemplate(entry.pageTemplate, SIZE_MAX, &parsed)) {
        entry.title = parsed.title;
        entry.cx = parsed.cx;
        entry.cy = parsed.cy;
    }
    // A title in the record goes before the template's caption.
    if ((entry.record->dwFlags & PSP_USETITLE) != 0 && entry.record->pszTitle != nullptr)
        entry.title = entry.record->pszTitle;
    if (entry.title.empty())
        entry.title = u"Page " + std::u16string(1, static_cast<char16_t>(u'1' + sheet->pages.size()));
    sheet->pages.push_back(std::move(entry));
    // Computed after the push, so the count already includes this page.
    return kPageHandleBase + static_cast<LONG_PTR>(sheet->pages.size());
}

// A page's result goes to the sheet function as SET_RESULT; the sheet's own (no page) is kept
// as the result of the whole run.
LONG_PTR SetResult(Sheet* sheet, LPARAM page, LPARAM result)
{
    // Nothing is sent to the sheet function here; the value waits for RunPropertySheet to store it
    // in *pResult.
    if (page == 0) {
        sheet->result = static_cast<DWORD>(result);
        return 1;
    }
    // One OK is one result for the sheet function, however many pages report it.
    if (sheet->applying && sheet->resultForwarded)
        return 1;
    // Outside Apply this stays false, so each result is forwarded. During Apply the first one sets
    // it: when three pages report on one OK, the sheet function is called once, with the first
    // page's result, and the other two just get 1.
    sheet->resultForwarded = sheet->applying;
    SETRESULT_INFO info = {sizeof(SETRESULT_INFO), 0, reinterpret_cast<HANDLE>(page), static_cast<LRESULT>(result)};
    sheet->info.Reason = PROPSHEETUI_REASON_SET_RESULT;
    sheet->proc(&sheet->info, reinterpret_cast<LPARAM>(&info));
    return 1;
}

// The callback the sheet function finds in its PROPSHEETUI_INFO. It works on the Sheet behind the
// handle, and a function code not listed here returns 0.
LONG_PTR CALLBACK ComPropSheet(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2)
{
    Sheet* sheet = SheetOf(hComPropSheet);
    if (sheet == nullptr)
        return 0;
    switch (function) {
    case CPSFUNC_ADD_HPROPSHEETPAGE:
        return AddPage(sheet, reinterpret_cast<HPROPSHEETPAGE>(lParam1));
    case CPSFUNC_SET_RESULT:
        return SetResult(sheet, lParam1, lParam2);
    case CPSFUNC_GET_PAGECOUNT:
        return static_cast<LONG_PTR>(sheet->pages.size());
    default:
        return 0;
    }
}

LONG_PTR Notify(Sheet* sheet, HWND page, UINT code)
{
    PSHNOTIFY notify = {};
    notify.hdr.hwndFrom = sheet->window;
    notify.hdr.idFrom = 0;
    notify.hdr.code = code;
    // Cleared first, so that a page which sets no answer counts as 0, consent. Otherwise an
    // earlier PSNRET_INVALID could be read again.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
    SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
    // A dialog procedure returns only whether it handled the message; its real answer is in
    // DWLP_MSGRESULT.
    return GetWindowLongPtrW(page, DWLP_MSGRESULT);
}

// Takes a position and size in dialog units and gives pixels, scaled by the font of the sheet, so
// the sheet window must exist.
RECT DialogRect(HWND sheet, int x, int y, int cx, int cy)
{
    RECT rect = {x, y, x + cx, y + cy};
    MapDialogRect(sheet, &rect);
    return rect;
}

bool CreatePage(Sheet* sheet, SheetPageEntry& entry)
{
    if (entry.pageTemplate == nullptr)
        return false;
    entry.window = CreateDialogIndirectParamW(entry.record->hInstance, entry.pageTemplate, sheet->window,
                                              entry.record->pfnDlgProc, reinterpret_cast<LPARAM>(entry.record.get()));
    if (entry.window == nullptr)
        return false;
    // Every page is stretched to the same area, whatever its own template says. The area starts at
    // 2 * 4 + 14 = 22 units, just under the tabs.
    const RECT area = DialogRect(sheet->window, kMargin, 2 * kMargin + kTabHeight, sheet->pageWidth, sheet->pageHeight);
    MoveWindow(entry.window, area.left, area.top, area.right - area.left, area.bottom - area.top, FALSE);
    return true;
}

// Leaves the current page (which may refuse) and shows page `index`, made on first use.
bool Activate(Sheet* sheet, int index)
{
    // Asking for the page already shown succeeds without notifying it; an index out of range
    // fails.
    if (index < 0 || index >= static_cast<int>(sheet->pages.size()) || index == sheet->current)
        return index == sheet->current;
    if (sheet->current >= 0) {
        HWND leaving = sheet->pages[static_cast<size_t>(sheet->current)].window;
        if (Notify(sheet, leaving, PSN_KILLACTIVE) != 0)
            return false;
    }
    SheetPageEntry& entry = sheet->pages[static_cast<size_t>(index)];
    // Made before the old page is hidden, so a page that cannot be created leaves the old one on
    // view.
    if (entry.window == nullptr && !CreatePage(sheet, entry))
        return false;
    if (sheet->current >= 0)
        ShowWindow(sheet->pages[static_cast<size_t>(sheet->current)].window, SW_HIDE);
    // Set before PSN_SETACTIVE, so a page that sends PSM_GETCURRENTPAGEHWND while handling it gets
    // its own window.
    sheet->current = index;
    ShowWindow(entry.window, SW_SHOW);
    SendMessageW(entry.window, WM_CHILDACTIVATE, 0, 0);
    Notify(sheet, entry.window, PSN_SETACTIVE);
    return true;
}

// PSN_APPLY to every page made, in order; a page that answers PSNRET_INVALID is shown instead.
bool Apply(Sheet* sheet)
{
    // The page on view is asked first; if it refuses to be left, no page receives PSN_APPLY.
    if (sheet->current >= 0 && Notify(sheet, sheet->pages[static_cast<size_t>(sheet->current)].window, PSN_KILLACTIVE) != 0)
        return false;
    sheet->applying = true;
    // Each Apply starts afresh, so its first page result is forwarded again.
    sheet->resultForwarded = false;
    for (size_t i = 0; i < sheet->pages.size(); ++i) {
        // Null for a page that was never shown; it has nothing to apply and is passed over.
        HWND page = sheet->pages[i].window;
        if (page != nullptr && Notify(sheet, page, PSN_APPLY) == PSNRET_INVALID) {
            // Cleared before Activate, so results reported during the page switch are forwarded as
            // usual. Pages before this one have already applied.
            sheet->applying = false;
            Activate(sheet, static_cast<int>(i));
            return false;
        }
    }
    sheet->applying = false;
    // Greyed until a page sends PSM_CHANGED again.
    EnableWindow(GetDlgItem(sheet->window, kApplyId), FALSE);
    return true;
}

// The answers are ignored: a page cannot refuse a Cancel.
void Reset(Sheet* sheet)
{
    for (const SheetPageEntry& entry : sheet->pages) {
        if (entry.window != nullptr)
            Notify(sheet, entry.window, PSN_RESET);
    }
}

void AddButton(Sheet* sheet, const char16_t* text, int id, int x, int y, int cx, DWORD style)
{
    const RECT rect = DialogRect(sheet->window, x, y, cx, kButtonHeight);
    // For a child window the menu argument carries the control's id, which comes back in
    // WM_COMMAND.
    CreateWindowExW(0, u"Button", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, sheet->window,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

void InitSheet(HWND window, Sheet* sheet)
{
    // Comes first, because AddButton and CreatePage take their parent window from it.
    sheet->window = window;
    // Later messages bring no pointer to the Sheet; SheetDlgProc reads it from here.
    SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(sheet));
    SetWindowTextW(window, sheet->caption.c_str());
    for (size_t i = 0; i < sheet->pages.size(); ++i) {
        // Tab i starts at 4 + i * 60 units, so the third one is at 124.
        AddButton(sheet, sheet->pages[i].title.c_str(), kTabFirstId + static_cast<int>(i),
                  kMargin + static_cast<int>(i) * kTabWidth, kMargin, kTabWidth, BS_PUSHBUTTON);
    }
    // With the minimum page size the buttons start at 12 + 14 + 188 = 214 and right is 8 + 212 =
    // 220. That puts OK at 58, Cancel at 112 and Apply at 166, which ends one margin short of the
    // edge.
    const int buttonsTop = 3 * kMargin + kTabHeight + sheet->pageHeight;
    const int right = 2 * kMargin + sheet->pageWidth;
    AddButton(sheet, u"OK", IDOK, right - 3 * (kButtonWidth + kMargin), buttonsTop, kButtonWidth, BS_DEFPUSHBUTTON);
    AddButton(sheet, u"Cancel", IDCANCEL, right - 2 * (kButtonWidth + kMargin), buttonsTop, kButtonWidth, BS_PUSHBUTTON);
    AddButton(sheet, u"&Apply", kApplyId, right - (kButtonWidth + kMargin), buttonsTop, kButtonWidth, BS_PUSHBUTTON);
    EnableWindow(GetDlgItem(window, kApplyId), FALSE);
    // The work is in the condition: pages are tried in order until one can be shown. If none can,
    // the sheet opens with current still -1.
    for (int i = 0; i < static_cast<int>(sheet->pages.size()) && !Activate(sheet, i); ++i) {
    }
}

INT_PTR CALLBACK SheetDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        InitSheet(window, reinterpret_cast<Sheet*>(lParam));
        // FALSE tells the dialog manager not to set the focus itself.
        return FALSE;
    }
    auto* sheet = reinterpret_cast<Sheet*>(GetWindowLongPtrW(window, DWLP_USER));
    // Messages that arrive before WM_INITDIALOG find no Sheet yet.
    if (sheet == nullptr)
        return FALSE;
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        // When Apply fails on OK, no later branch matches the id and the sheet stays open.
        if (id >= kTabFirstId && id < kTabFirstId + static_cast<int>(sheet->pages.size()))
            Activate(sheet, id - kTabFirstId);
        else if (id == IDOK && Apply(sheet))
            EndDialog(window, IDOK);
        else if (id == IDCANCEL) {
            // Must come before EndDialog, while the page windows can still take PSN_RESET.
            Reset(sheet);
            EndDialog(window, IDCANCEL);
        } else if (id == kApplyId)
            Apply(sheet);
        return TRUE;
    }
    case PSM_CHANGED:
        EnableWindow(GetDlgItem(window, kApplyId), TRUE);
        return TRUE;
    case PSM_UNCHANGED:
        return TRUE;
    case PSM_SETCURSEL:
        // The sender's answer goes into DWLP_MSGRESULT; the TRUE returned below only says that the
        // message was handled.
        SetWindowLongPtrW(window, DWLP_MSGRESULT, Activate(sheet, static_cast<int>(wParam)) ? TRUE : FALSE);
        return TRUE;
    case PSM_GETCURRENTPAGEHWND:
        SetWindowLongPtrW(window, DWLP_MSGRESULT,
                          reinterpret_cast<LONG_PTR>(sheet->current >= 0 ? sheet->pages[static_cast<size_t>(sheet->current)].window : nullptr));
        return TRUE;
    default:
        return FALSE;
    }
}

// A classic template of the sheet's frame, sized for its largest page; the controls are made
// at WM_INITDIALOG.
std::vector<WORD> SheetTemplate(const Sheet& sheet)
{
    std::vector<WORD> words;
    auto dword = [&](DWORD value) {
        // Low word first, as a DWORD lies in memory on Windows.
        words.push_back(LOWORD(value));
        words.push_back(HIWORD(value));
    };
    dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    dword(0);
    words.push_back(0);   // no items
    words.push_back(0);
    words.push_back(0);
    words.push_back(static_cast<WORD>(2 * kMargin + sheet.pageWidth));
    // Four margins, tabs, page and buttons: 16 + 14 + 188 + 14 = 232 at the minimum, which is
    // InitSheet's button top 214 plus the button and one margin. Change both layouts together.
    words.push_back(static_cast<WORD>(4 * kMargin + kTabHeight + sheet.pageHeight + kButtonHeight));
    words.push_back(0);   // no menu
    words.push_back(0);   // the dialog class
    words.push_back(0);   // the caption is set at WM_INITDIALOG
    // DS_SETFONT in the style requires a point size and a face name here, ended by a 0.
    words.push_back(8);
    for (char16_t c : std::u16string(u"MS Shell Dlg"))
        words.push_back(c);
    words.push_back(0);
    return words;
}

}  // namespace

namespace host::internal {

LONG RunPropertySheet(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam, const std::u16string& caption,
                      LPDWORD pResult)
{
    // Refused before INIT, so no DESTROY follows and *pResult is left alone.
    if (pfnPropSheetUI == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERR_CPSUI_GETLASTERROR;
    }
    Sheet sheet;
    sheet.proc = pfnPropSheetUI;
    // The same structure goes into every call, so what the sheet function stores in it at INIT is
    // still there at SET_RESULT and DESTROY.
    sheet.info = {sizeof(PROPSHEETUI_INFO), 0x0100, 0, PROPSHEETUI_REASON_INIT, &sheet, ComPropSheet, lParam, 0, 0};
    const LONG initialised = pfnPropSheetUI(&sheet.info, lParam);
    LONG result = ERR_CPSUI_GETLASTERROR;
    if (initialised > 0 && !sheet.pages.empty()) {
        // Must run before SheetTemplate, which writes the sizes into the frame. Pages of 200 by
        // 150 and 300 by 180 give 300 by 188.
        for (const SheetPageEntry& entry : sheet.pages) {
            if (entry.cx > sheet.pageWidth)
                sheet.pageWidth = entry.cx;
            if (entry.cy > sheet.pageHeight)
                sheet.pageHeight = entry.cy;
        }
        const std::vector<WORD> frame = SheetTemplate(sheet);
        sheet.caption = caption;
        const INT_PTR ended = DialogBoxIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(frame.data()),
                                                      hWndOwner, SheetDlgProc, reinterpret_cast<LPARAM>(&sheet));
        // Whatever is not IDOK counts as a cancel, including -1 from a dialog that could not be
        // made.
        result = ended == IDOK ? IDOK : IDCANCEL;
    }
    // DESTROY follows every INIT, also one that failed.
    sheet.info.Reason = PROPSHEETUI_REASON_DESTROY;
    pfnPropSheetUI(&sheet.info, result == IDOK ? 1 : 0);
    // The sheet owns the pages added to it. They are freed only after DESTROY, so the sheet
    // function can still use its handles there.
    for (const SheetPageEntry& entry : sheet.pages)
        DestroyPropertySheetPage(entry.page);
    if (pResult != nullptr)
        *pResult = sheet.result;
    // Set last, so that the cleanup above cannot overwrite it.
    if (result < 0)
        SetLastError(ERROR_CANCELLED);
    return result;
}

}  // namespace host::internal

WINHOSTAPI LONG WINAPI CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam,
                                             LPDWORD pResult)
{
    return host::internal::RunPropertySheet(hWndOwner, pfnPropSheetUI, lParam, u"Properties", pResult);
}
