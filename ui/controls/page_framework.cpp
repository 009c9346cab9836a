// The dialog procedure of every page, panel, sub-dialog and prompt: it finds the control
// record of each message, calls its handler and, after a handled change, refreshes every
// control that shows a changed setting and tells the sheet that the page has changes.
#include "ui/controls/page_framework.h"

#include <commctrl.h>
#include <prsht.h>

#include "common/database/definition_views.h"
#include "common/database/hook_registry.h"
#include "common/database/printer_info_ids.h"
#include "common/devmode/setting_table.h"
#include "ui/controls/help.h"

namespace {

// Routes dialog messages to the handlers named in the control records and spreads the effects of a
// change. The dialog keeps its PageRecord in DWLP_USER from WM_INITDIALOG on, and that record
// leads to the sheet, its control records and its setting table. Input goes through
// DispatchControlMessage, which calls the handler and, on a nonzero result, lets ProcessChanges
// refresh the dependants. Property pages are initialised first and refreshed when activated,
// whereas other dialogs get both steps at once.
constexpr UINT kDataModeNoPageChange = 0x4;
constexpr UINT kPageCommands[] = {IDOK, IDCANCEL, IDABORT, IDCLOSE};

// The size field serves as a signature: before initialisation, or with a foreign pointer of
// another size, the caller gets null.
PageRecord* RecordOf(HWND dialog)
{
    auto* record = reinterpret_cast<PageRecord*>(GetWindowLongPtrW(dialog, DWLP_USER));
    return record != nullptr && record->size == sizeof(PageRecord) ? record : nullptr;
}

// Id 0 is refused because CmnGetControlId returns it for messages that belong to no control.
ResourceData* FindRecord(SheetContext* sheet, UINT controlId)
{
    if (sheet == nullptr || sheet->resources == nullptr || controlId == 0)
        return nullptr;
    return sheet->resources->Find(static_cast<INT>(controlId));
}

LRESULT CallHandler(const ResourceData* record, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return record != nullptr && record->handler != nullptr ? record->handler(dialog, message, wParam, lParam) : 0;
}

// On a locked sheet a control stays enabled only when its record says so.
void ApplyLock(HWND child, const ResourceData* record, SheetContext* sheet)
{
    if (sheet->locked != 0)
        EnableWindow(child, (record->attribute & kAttributeEnabledWhenLocked) != 0);
}

// The ids the handlers changed: dependants refreshed, the sheet told unless every id is one
// whose change leaves the page unchanged.
void ProcessChanges(HWND dialog, SheetContext* sheet, UINT handledId)
{
    SettingTable* table = sheet->table;
    if (table == nullptr || table->changeCount <= 0)
        return;
    // This refresh runs before the ids are copied, so changes its handler records are processed in
    // the same pass.
    const INT refreshFirst = GetPrinterInfoInt(sheet->printerInfos, PrinterInfoId::RefreshControlId);
    if (refreshFirst != 0)
        SendMessageW(dialog, SheetMsg::RefreshControl, LOWORD(refreshFirst), reinterpret_cast<LPARAM>(sheet));
    // The ids are copied and the count reset before any dependant is refreshed, because those
    // handlers may record new changes in the same table array.
    UINT ids[kMaxChangedIds];
    const INT count = table->changeCount > kMaxChangedIds ? kMaxChangedIds : table->changeCount;
    for (INT i = 0; i < count; ++i)
        ids[i] = table->changedIds[i];
    table->changeCount = 0;
    bool pageChanged = false;
    for (INT i = 0; i < count; ++i) {
        const FunctionData* definition =
            sheet->definitions != nullptr ? sheet->definitions->Find(static_cast<INT>(ids[i])) : nullptr;
        if (definition == nullptr)
            continue;
        // One id without the flag is enough to mark the page changed; ids without a definition
        // have no say.
        if ((definition->dataMode & kDataModeNoPageChange) == 0)
            pageChanged = true;
        for (UINT d = 0; d < definition->dependentCount; ++d) {
            // The high word names the control that started the change. A list view that finds its
            // own id there keeps its rows instead of filling them again.
            const UINT dependent = definition->dependents[d];
            if (dependent != 0)
                SendMessageW(dialog, SheetMsg::RefreshControl, MAKEWPARAM(dependent, handledId),
                             reinterpret_cast<LPARAM>(sheet));
        }
    }
    const PageRecord* record = RecordOf(dialog);
    // A record without a page handle sends nothing; for a real page, PSM_CHANGED makes the
    // property sheet enable Apply.
    if (pageChanged && record != nullptr && record->pageHandle != 0)
        SendMessageW(GetParent(dialog), PSM_CHANGED, reinterpret_cast<WPARAM>(dialog), 0);
}

// A property sheet passes a PROPSHEETPAGEW, which begins with its own size, while other dialogs
// pass the PageRecord directly. The test works as long as the first field of a PageRecord does not
// hold that same value.
bool IsPageCreation(LPARAM lParam)
{
    return lParam != 0 && *reinterpret_cast<const UINT*>(lParam) == PROPSHEETPAGEW_V3_SIZE;
}

INT_PTR InitDialog(HWND dialog, LPARAM lParam)
{
    const bool page = IsPageCreation(lParam);
    auto* record = page ? reinterpret_cast<PageRecord*>(reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam)
                        : reinterpret_cast<PageRecord*>(lParam);
    if (record == nullptr || record->size != sizeof(PageRecord))
        return 0;
    // Stored before any handler runs, since CmnGetSheetContext finds the sheet through this slot.
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(record));
    SheetContext* sheet = record->owner;
    if (sheet == nullptr)
        return 0;
    // The page's own handler runs before those of its children, and its result becomes the answer
    // to WM_INITDIALOG, which decides whether Windows sets the default focus.
    const INT_PTR result = CallHandler(FindRecord(sheet, record->dialogId), dialog, SheetMsg::InitPage,
                                       MAKEWPARAM(0, record->dialogId), reinterpret_cast<LPARAM>(sheet));
    EnumChildWindows(dialog, page ? InitPageChildProc : InitDialogChildProc, reinterpret_cast<LPARAM>(sheet));
    return result;
}

// An edit whose text the user typed and left with OK (the focus never moved) commits it
// now, as if it had lost the focus, so the value is bounded and checked before it is applied.
void CommitFocusedEdit(HWND dialog, SheetContext* sheet)
{
    HWND focus = GetFocus();
    // Only a direct child counts, so focus in another window or inside a nested control commits
    // nothing.
    if (focus == nullptr || GetParent(focus) != dialog)
        return;
    const UINT id = static_cast<UINT>(GetDlgCtrlID(focus));
    const ResourceData* record = FindRecord(sheet, id);
    if (record == nullptr)
        return;
    const auto type = static_cast<ControlType>(record->controlTypeId);
    // The other control types have no pending text to commit here.
    if (type != ControlType::Edit && type != ControlType::SpinEdit && type != ControlType::TrackBarEdit)
        return;
    // Sent through the normal dispatch, so a changed value also refreshes its dependants.
    DispatchControlMessage(dialog, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(focus), sheet);
}

INT_PTR OnNotify(HWND dialog, WPARAM wParam, LPARAM lParam, PageRecord* record, SheetContext* sheet)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header == nullptr)
        return 0;
    switch (header->code) {
    case PSN_APPLY:
        // Comes first so that the typed value is in the table before the result is reported.
        CommitFocusedEdit(dialog, sheet);
        sheet->changed = 1;
        if (sheet->comPropSheetProc != nullptr)
            sheet->comPropSheetProc(sheet->comPropSheet, CPSFUNC_SET_RESULT, record->pageHandle, CPSUI_OK);
        // A dialog procedure hands its notification result over in DWLP_MSGRESULT; returning 1
        // alone would not pass it on.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, PSNRET_NOERROR);
        return 1;
    case PSN_HELP: {
        const ResourceData* own = FindRecord(sheet, record->dialogId);
        if (own != nullptr)
            ShowContextHelp(header->hwndFrom, sheet->helpFile, own->helpId, false);
        return 1;
    }
    // A zero result lets the user leave the page, and cancelling needs no work here.
    case PSN_RESET:
    case PSN_KILLACTIVE:
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, PSNRET_NOERROR);
        return 1;
    default:
        return DispatchControlMessage(dialog, WM_NOTIFY, wParam, lParam, sheet);
    }
}

INT_PTR OnCommand(HWND dialog, WPARAM wParam, LPARAM lParam, PageRecord* record, SheetContext* sheet)
{
    const UINT command = LOWORD(wParam);
    for (UINT pageCommand : kPageCommands) {
        if (command == pageCommand) {
            // The page's handler gets the command first; the button's own record, if it has one,
            // is still served by the dispatch at the end.
            CallHandler(FindRecord(sheet, record->dialogId), dialog, SheetMsg::PageCommand,
                        MAKEWPARAM(command, record->dialogId), reinterpret_cast<LPARAM>(sheet));
        }
    }
    if (command == kDialogHelpButtonId) {
        const ResourceData* own = FindRecord(sheet, record->dialogId);
        if (own != nullptr)
            ShowContextHelp(dialog, sheet->helpFile, own->helpId, false);
    }
    return DispatchControlMessage(dialog, WM_COMMAND, wParam, lParam, sheet);
}

void PopupHelp(SheetContext* sheet, UINT controlId)
{
    const ResourceData* record = FindRecord(sheet, controlId);
    if (record != nullptr)
        ShowContextHelp(GetDesktopWindow(), sheet->helpFile, record->helpId, true);
}

// The same style bit means different things in different window classes, so the class is compared
// first. Any other class name counts as not fixed, and its items are not measured here.
bool HasFixedItemHeight(HWND control)
{
    WCHAR name[64] = {};
    GetClassNameW(control, name, 64);
    const auto style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
    if (lstrcmpiW(name, u"ComboBox") == 0 || lstrcmpiW(name, u"ListBox") == 0)
        return (style & 0x10) != 0;
    if (lstrcmpiW(name, u"SysHeader32") == 0)
        return (style & 0x2000) != 0;
    if (lstrcmpiW(name, u"SysListView32") == 0)
        return (style & 0x400) != 0;
    return false;
}

INT_PTR MeasureItem(HWND dialog, WPARAM wParam, LPARAM lParam)
{
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    HWND control = GetDlgItem(dialog, static_cast<int>(wParam));
    if (measure == nullptr || control == nullptr || !HasFixedItemHeight(control))
        return 0;
    auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0));
    // WM_GETFONT returns null for a control that uses the system font.
    if (font == nullptr)
        font = GetStockObject(SYSTEM_FONT);
    LOGFONTW logFont = {};
    if (GetObjectW(font, sizeof(logFont), &logFont) == 0)
        return 0;
    // A negative lfHeight gives the character height, so the sign is dropped: -12 becomes an item
    // height of 13.
    measure->itemHeight = static_cast<UINT>(logFont.lfHeight < 0 ? -logFont.lfHeight : logFont.lfHeight) + 1;
    return 1;
}

}  // namespace

SheetContext* CmnGetSheetContext(HWND dialog)
{
    const PageRecord* record = RecordOf(dialog);
    return record != nullptr ? record->owner : nullptr;
}

// The id's place depends on the message: refreshes carry it in the low word and the source of the
// change in the high one, whereas page messages have the dialog's id in the high word.
UINT CmnGetControlId(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DRAWITEM:
        return static_cast<UINT>(wParam);
    case WM_NOTIFY:
    case WM_COMMAND:
    case SheetMsg::InitControl:
    case SheetMsg::RefreshControl:
        return LOWORD(wParam);
    case WM_HSCROLL:
    case WM_VSCROLL:
        // A window's own scroll bar sends a null lParam, which ends as id 0 and finds no record.
        return static_cast<UINT>(GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
    case SheetMsg::InitPage:
    case SheetMsg::PageCommand:
        return HIWORD(wParam);
    default:
        return 0;
    }
}

LRESULT DispatchControlMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, SheetContext* sheet)
{
    const UINT id = CmnGetControlId(dialog, message, wParam, lParam);
    const ResourceData* record = FindRecord(sheet, id);
    if (record == nullptr)
        return 0;
    const LRESULT result = CallHandler(record, dialog, message, wParam, lParam);
    // Just the low 32 bits of the result count. Zero skips the change processing, so ids the
    // handler recorded stay in the table until a later nonzero result.
    if (static_cast<DWORD>(result) != 0)
        ProcessChanges(dialog, sheet, id);
    // The about dialog opens after the handler, whatever it returned, but needs a record for the
    // control.
    if (id == kAboutControlId && message == WM_COMMAND)
        RunSubDialog(sheet->uiModule, sheet->dialogModule, kAboutDialogId, dialog, AboutDlgProc, FALSE);
    return result;
}

LRESULT CallControlTypeHandler(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, SheetContext* sheet,
                               const ResourceData* record)
{
    if (sheet == nullptr || record == nullptr)
        return 0;
    UINT count = 0;
    const ControlHandlerEntry* table = ControlTypeHandlers(&count);
    for (UINT i = 0; i < count; ++i) {
        // The first entry with the type decides; a null handler there ends the search with 0.
        if (table[i].id == record->controlTypeId)
            return table[i].handler != nullptr ? table[i].handler(dialog, message, wParam, lParam) : 0;
    }
    return 0;
}

INT_PTR CALLBACK PropPageDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handled before the record is looked up, because this message is what stores it.
    if (message == WM_INITDIALOG)
        return InitDialog(dialog, lParam);
    PageRecord* record = RecordOf(dialog);
    SheetContext* sheet = record != nullptr ? record->owner : nullptr;
    // Some messages, such as WM_SETFONT, arrive before WM_INITDIALOG and end here.
    if (sheet == nullptr)
        return 0;
    switch (message) {
    case WM_COMMAND:
        return OnCommand(dialog, wParam, lParam, record, sheet);
    case WM_NOTIFY:
        return OnNotify(dialog, wParam, lParam, record, sheet);
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_DRAWITEM:
        return DispatchControlMessage(dialog, message, wParam, lParam, sheet);
    case WM_MEASUREITEM:
        return MeasureItem(dialog, wParam, lParam);
    case WM_CHILDACTIVATE:
        // Gives page controls the refresh that InitPageChildProc left out, and brings them up to
        // date after changes made on other pages.
        EnumChildWindows(dialog, RefreshChildProc, reinterpret_cast<LPARAM>(sheet));
        return 0;
    case WM_HELP: {
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        if (info != nullptr)
            PopupHelp(sheet, static_cast<UINT>(info->iCtrlId));
        return 0;
    }
    case WM_CONTEXTMENU:
        PopupHelp(sheet, static_cast<UINT>(GetDlgCtrlID(reinterpret_cast<HWND>(wParam))));
        return 0;
    case SheetMsg::InitControl:
    case SheetMsg::RefreshControl:
        // Calls the handler directly instead of dispatching, so a refresh does not start another
        // round of ProcessChanges.
        return CallHandler(FindRecord(sheet, LOWORD(wParam)), dialog, message, wParam, lParam);
    default:
        return 0;
    }
}

BOOL CALLBACK InitPageChildProc(HWND child, LPARAM lParam)
{
    auto* sheet = reinterpret_cast<SheetContext*>(lParam);
    const UINT id = static_cast<UINT>(GetDlgCtrlID(child));
    const ResourceData* record = FindRecord(sheet, id);
    // TRUE keeps the enumeration going, so a child without a record, such as a plain label, does
    // not stop it.
    if (record == nullptr)
        return TRUE;
    CallHandler(record, GetParent(child), SheetMsg::InitControl, id, lParam);
    return TRUE;
}

BOOL CALLBACK InitDialogChildProc(HWND child, LPARAM lParam)
{
    auto* sheet = reinterpret_cast<SheetContext*>(lParam);
    const UINT id = static_cast<UINT>(GetDlgCtrlID(child));
    const ResourceData* record = FindRecord(sheet, id);
    if (record == nullptr)
        return TRUE;
    HWND parent = GetParent(child);
    CallHandler(record, parent, SheetMsg::InitControl, id, lParam);
    CallHandler(record, parent, SheetMsg::RefreshControl, id, lParam);
    // The lock comes after the refresh, so it has the last word if a handler enabled the control.
    ApplyLock(child, record, sheet);
    return TRUE;
}

BOOL CALLBACK RefreshChildProc(HWND child, LPARAM lParam)
{
    auto* sheet = reinterpret_cast<SheetContext*>(lParam);
    const UINT id = static_cast<UINT>(GetDlgCtrlID(child));
    const ResourceData* record = FindRecord(sheet, id);
    if (record == nullptr)
        return TRUE;
    CallHandler(record, GetParent(child), SheetMsg::RefreshControl, id, lParam);
    // Applied again after each refresh, because the handler may have changed the enabled state.
    ApplyLock(child, record, sheet);
    return TRUE;
}

BOOL CheckRadioInList(HWND dialog, UINT count, const UINT* ids, UINT id)
{
    if (ids == nullptr || count == 0)
        return FALSE;
    bool listed = false;
    for (UINT i = 0; i < count; ++i)
        listed = listed || ids[i] == id;
    // Buttons are touched only when the wanted one is not yet checked. With ids 10, 11 and 12 and
    // id 11, the outer two are cleared and 11 is set; an id outside the list changes nothing and
    // returns FALSE.
    if (listed && IsDlgButtonChecked(dialog, static_cast<int>(id)) != BST_CHECKED) {
        for (UINT i = 0; i < count; ++i)
            CheckDlgButton(dialog, static_cast<int>(ids[i]), ids[i] == id ? BST_CHECKED : BST_UNCHECKED);
    }
    return listed ? TRUE : FALSE;
}
