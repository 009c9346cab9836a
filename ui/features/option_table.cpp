// The option table (dialog 10019): a list of item and value rows, each standing for one of the
// hidden row controls whose record names the setting, and the value combo box of the selected row.
// Each list item keeps its row control's id, so a row control without a record leaves no gap
// that would move the following rows onto the wrong settings.
#include <commctrl.h>

#include "common/database/constant_view.h"
#include "common/database/definition_views.h"
#include "common/database/printer_info_ids.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_table.h"
#include "common/services/resources.h"
#include "common/stores/devopt_store.h"
#include "ui/controls/handler_common.h"
#include "ui/controls/page_framework.h"
#include "ui/controls/type_handlers.h"
#include "ui/features/option_table.h"
#include "ui/features/page_handlers.h"
#include "ui/features/quality_modes.h"

namespace {

using S = SettingId;

constexpr UINT kOptionDialog = 10019;
constexpr int kTable = 20030;
constexpr int kItemName = 20031;
constexpr int kValueCombo = 20033;
constexpr int kDescription = 20035;
constexpr UINT kItemHeading = 2278;
constexpr UINT kValueHeading = 2279;
constexpr int kHeadingChars = 500;
constexpr int kItemChars = 1000;
constexpr int kValueChars = 256;
constexpr int kItemWidth = 305;
constexpr int kValueWidth = 100;
// IsOptionRowEnabled opens the FineScreenUi row to print modes with fewer levels than this: 2
// levels pass, 3 do not.
constexpr int kQualityLevelsLimit = 3;

INT Value(SheetContext* sheet, S id)
{
    return static_cast<INT>(CurrentDword(sheet, static_cast<INT>(id)));
}

void Store(SheetContext* sheet, S id, INT value)
{
    sheet->table->SetCurrentDword(static_cast<INT>(id), static_cast<DWORD>(value));
}

// Id 0, which RowControlOfItem gives for no item, finds no record, so callers test one pointer for
// a missing selection, a missing record and missing resources alike.
ResourceData* RowRecord(SheetContext* sheet, UINT rowControl)
{
    return sheet->resources != nullptr && rowControl != 0 ? sheet->resources->Find(static_cast<INT>(rowControl))
                                                           : nullptr;
}

// The buffer is emptied first, so it holds a terminated text even without a string module or with
// id 0. InitTable and AddColumn pass uninitialised buffers and rely on this.
void LoadText(SheetContext* sheet, UINT id, WCHAR* out, int capacity)
{
    out[0] = u'\0';
    if (sheet->stringModule != nullptr && id != 0)
        LoadStringInUserLanguage(sheet->stringModule, id, out, capacity);
}

// The row control an item stands for (its lParam); 0 for no item.
UINT RowControlOfItem(HWND list, int index)
{
    if (index < 0)
        return 0;
    LVITEMW item = {};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    if (!SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
        return 0;
    return static_cast<UINT>(item.lParam);
}

int SelectedItem(HWND list)
{
    return static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// The setting value as the row shows it: inverted between 0 and 1 when the record's Attribute asks.
INT ShownValue(const ResourceData* record, INT value)
{
    if ((record->attribute & kAttributeInverted) == 0)
        return value;
    // For 0 and 1 the mapping is its own inverse, so ChooseValue uses it to turn a shown value
    // back into the stored one: a stored 0 shows as 1, and choosing 1 stores 0 again. Any other
    // value also becomes 0.
    return value == 0 ? 1 : 0;
}

// The text is looked up by the definition's data set and the shown value, not the stored one: with
// an inverted record a stored 0 gives the text of 1. Without a definition, constants or a matching
// text the cell stays empty.
void RowValueText(SheetContext* sheet, const ResourceData* record, WCHAR* out, int capacity)
{
    out[0] = u'\0';
    const INT setting = FirstSetting(record);
    const FunctionData* definition = FindDefinition(sheet, setting);
    if (definition == nullptr || sheet->constants == nullptr)
        return;
    const WCHAR* text =
        sheet->constants->GetText(definition->dataSet, static_cast<UINT>(ShownValue(record, Value(sheet, S(setting)))));
    if (text != nullptr)
        lstrcpynW(out, text, capacity);
}

void SetSubItem(HWND list, int index, int column, WCHAR* text)
{
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = text;
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

void SetText(HWND dialog, int id, const WCHAR* text)
{
    if (HWND control = GetDlgItem(dialog, id))
        SetWindowTextW(control, text);
}

// 20031 and 20035: the selected item's name and its row control's description.
void ShowRowTexts(HWND dialog, HWND list, SheetContext* sheet, int index)
{
    WCHAR name[kItemChars] = {};
    WCHAR description[kItemChars] = {};
    // Without an item both buffers stay empty, so the two controls are cleared below instead of
    // keeping the texts of the previous row.
    if (index >= 0) {
        LVITEMW item = {};
        item.iSubItem = 0;
        item.pszText = name;
        item.cchTextMax = kItemChars;
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        if (const ResourceData* record = RowRecord(sheet, RowControlOfItem(list, index)))
            LoadText(sheet, record->helpId, description, kItemChars);
    }
    SetText(dialog, kItemName, name);
    SetText(dialog, kDescription, description);
}

void AddColumn(HWND list, SheetContext* sheet, int index, UINT titleId, int width)
{
    WCHAR title[kHeadingChars];
    LoadText(sheet, titleId, title, kHeadingChars);
    LVCOLUMNW column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = width;
    column.pszText = title;
    column.iSubItem = index;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
}

// Hides the row controls, which serve here as keys to their records, then adds the columns and one
// item for each row control that has a record. The item's lParam ties it to its row control for
// all later lookups.
LRESULT InitTable(HWND dialog, HWND list, SheetContext* sheet)
{
    for (UINT row : kOptionTableRows) {
        if (HWND control = GetDlgItem(dialog, static_cast<int>(row))) {
            EnableWindow(control, FALSE);
            ShowWindow(control, SW_HIDE);
        }
    }
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    AddColumn(list, sheet, 0, kItemHeading, kItemWidth);
    AddColumn(list, sheet, 1, kValueHeading, kValueWidth);
    // The position moves on only after an insertion, so the items stay consecutive: when 20051 and
    // 20052 have records and 20053 has none, 20054 becomes item 2, and its lParam still says
    // 20054.
    int next = 0;
    for (UINT row : kOptionTableRows) {
        const ResourceData* record = RowRecord(sheet, row);
        if (record == nullptr)
            continue;
        WCHAR label[kItemChars];
        LoadText(sheet, record->stringId, label, kItemChars);
        LVITEMW item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = next;
        item.pszText = label;
        item.lParam = static_cast<LPARAM>(row);
        const int index = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        if (index < 0)
            continue;
        WCHAR value[kValueChars];
        RowValueText(sheet, record, value, kValueChars);
        SetSubItem(list, index, 1, value);
        ++next;
    }
    // The first item starts selected and focused, so that SelectedRow finds a row as soon as the
    // value combo box is refreshed.
    LVITEMW state = {};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
    // Name and description start empty; RefreshTable fills them from the selected item.
    SetText(dialog, kItemName, u"");
    SetText(dialog, kDescription, u"");
    return 1;
}

// Rewrites the value column in place, which keeps the items and the selection. All rows are read
// again, because StoreFollowUps can change the setting of a row other than the chosen one. The
// answer is 0 when no item is selected.
LRESULT RefreshTable(HWND dialog, HWND list, SheetContext* sheet)
{
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const ResourceData* record = RowRecord(sheet, RowControlOfItem(list, i));
        if (record == nullptr)
            continue;
        WCHAR value[kValueChars];
        RowValueText(sheet, record, value, kValueChars);
        SetSubItem(list, i, 1, value);
    }
    const int selected = SelectedItem(list);
    if (selected < 0)
        return 0;
    ShowRowTexts(dialog, list, sheet, selected);
    return 1;
}

// One line in the cell, centred vertically and clipped to it.
void DrawCellText(HDC dc, const WCHAR* text, const RECT& cell)
{
    const int length = lstrlenW(text);
    SIZE size = {};
    GetTextExtentPoint32W(dc, text, length, &size);
    // For a cell from 10 to 30 and a text 14 high the top is 10 + (20 - 14) / 2 = 13. A text 24
    // high would start at 8 and be clipped to the cell.
    const int top = cell.top + (cell.bottom - cell.top - static_cast<int>(size.cy)) / 2;
    ExtTextOutW(dc, cell.left, top, ETO_CLIPPED, &cell, text, static_cast<UINT>(length), nullptr);
}

// Paints the whole row: background first, then both texts, then the focus frame, as each step
// covers what lies below it. The texts are read back from the list, where InitTable and
// RefreshTable put them. An item without a record is not painted.
void DrawOptionTableItem(const DRAWITEMSTRUCT* draw, SheetContext* sheet)
{
    HWND list = draw->hwndItem;
    const int index = static_cast<int>(draw->itemID);
    const ResourceData* record = RowRecord(sheet, RowControlOfItem(list, index));
    if (record == nullptr)
        return;
    HDC dc = draw->hDC;
    RECT row = {};
    // LVM_GETITEMRECT takes the wanted part in the rectangle's left field and overwrites the
    // rectangle with its answer, so the field must be set before each call.
    row.left = LVIR_BOUNDS;
    SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&row));
    RECT name = {};
    name.left = LVIR_LABEL;
    SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&name));
    RECT value = {};
    // LVM_GETSUBITEMRECT takes the column in the top field and the part in the left field; 1 asks
    // for the value column.
    value.top = 1;
    value.left = LVIR_LABEL;
    SendMessageW(list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&value));
    // These buffers are smaller than those that filled the list, so a drawn name ends after 255
    // characters and a drawn value after 31.
    WCHAR nameText[256] = {};
    WCHAR valueText[32] = {};
    LVITEMW item = {};
    item.pszText = nameText;
    item.cchTextMax = 256;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    item.iSubItem = 1;
    item.pszText = valueText;
    item.cchTextMax = 32;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    const bool selected = (draw->itemState & ODS_SELECTED) != 0;
    HBRUSH fill = CreateSolidBrush(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    FillRect(dc, &row, fill);
    // A new brush is made for each painted row; without this call every paint would leave a GDI
    // object behind.
    DeleteObject(fill);
    // The enabled state shows only in rows that are not selected: a selected row has the highlight
    // text colour either way.
    const bool enabled = IsOptionRowEnabled(sheet, FirstSetting(record));
    const COLORREF oldColour =
        SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    DrawCellText(dc, nameText, name);
    DrawCellText(dc, valueText, value);
    if ((draw->itemState & ODS_FOCUS) != 0)
        DrawFocusRect(dc, &row);
    // The device context came with the draw message, so its background mode and text colour are
    // put back as they were found.
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColour);
}

// The message is sent, not posted, so the control has handled it when this returns, and two calls
// in a row refresh in that order.
void RefreshControl(HWND dialog, SheetContext* sheet, int id)
{
    SendMessageW(dialog, SheetMsg::RefreshControl, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(sheet));
}

// The selected row's record and the definition of its setting; false without either.
bool SelectedRow(HWND dialog, SheetContext* sheet, ResourceData** record, FunctionData** definition)
{
    HWND list = GetDlgItem(dialog, kTable);
    if (list == nullptr)
        return false;
    *record = RowRecord(sheet, RowControlOfItem(list, SelectedItem(list)));
    if (*record == nullptr)
        return false;
    *definition = FindDefinition(sheet, FirstSetting(*record));
    return *definition != nullptr;
}

// Rebuilds the list from the definition of the selected row. Each item carries its value as item
// data, which ChooseValue reads back, so the item's position has no meaning of its own. Without a
// selected row or a definition the combo box is left as it is.
LRESULT FillValues(HWND dialog, HWND combo, SheetContext* sheet)
{
    ResourceData* record = nullptr;
    FunctionData* definition = nullptr;
    if (!SelectedRow(dialog, sheet, &record, &definition))
        return 0;
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    // The definition's values are compared in shown form: with an inverted record a stored 0
    // selects the item whose value is 1.
    const INT shown = ShownValue(record, Value(sheet, S(definition->id)));
    for (UINT i = 0; i < definition->listCount && definition->list != nullptr; ++i) {
        const INT value = definition->list[i];
        const WCHAR* text =
            sheet->constants != nullptr ? sheet->constants->GetText(definition->dataSet, static_cast<UINT>(value)) : nullptr;
        const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : u""));
        if (at < 0)
            continue;
        SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), value);
        // The reset has cleared the selection, so a current value that is not in the definition's
        // list leaves the combo box with no item selected.
        if (value == shown)
            SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    }
    // The combo box follows the same rule as the colour of the row; a locked sheet disables it as
    // well, which the row's colour does not show.
    EnableWindow(combo, sheet->locked == 0 && IsOptionRowEnabled(sheet, definition->id));
    return 1;
}

// The settings that follow the row's setting.
void StoreFollowUps(SheetContext* sheet, INT setting, INT value)
{
    // Each of these row settings has a counterpart that takes the same value. Turning the fine
    // screen on also sets both black overprint settings to 0, which fits IsOptionRowEnabled: that
    // row is closed while FineScreenUi is not 0. Any other setting has no follow-up.
    switch (S(setting)) {
    case S::FineScreenUi:
        Store(sheet, S::FineScreen, value);
        if (value != 0) {
            Store(sheet, S::BlackOverprint, 0);
            Store(sheet, S::BlackOverprintUi, 0);
        }
        break;
    case S::BlackOverprintUi:
        Store(sheet, S::BlackOverprint, value);
        break;
    case S::SpoolAllUi:
        Store(sheet, S::SpoolAll, value);
        break;
    default:
        break;
    }
}

// Turns the chosen item's value back into stored form and stores it only when CheckChange lets it
// pass. The refresh runs in both cases, so after a refused choice the combo box goes back to the
// value that is still stored.
LRESULT ChooseValue(HWND dialog, HWND combo, SheetContext* sheet)
{
    ResourceData* record = nullptr;
    FunctionData* definition = nullptr;
    if (!SelectedRow(dialog, sheet, &record, &definition))
        return 0;
    const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (at < 0)
        return 0;
    const INT value = ShownValue(record, static_cast<INT>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0)));
    const ControlCall call = {dialog, sheet, static_cast<UINT>(kValueCombo), record, definition, combo};
    if (CheckChange(call, static_cast<DWORD>(value)) != 0) {
        Store(sheet, S(definition->id), value);
        StoreFollowUps(sheet, definition->id, value);
    }
    RefreshControl(dialog, sheet, kValueCombo);
    RefreshControl(dialog, sheet, kTable);
    // The table is repainted as a whole because the enabled state of another row can change while
    // its text stays the same: turning the fine screen on greys the black overprint row even if
    // that was 0 already.
    InvalidateRect(GetDlgItem(dialog, kTable), nullptr, TRUE);
    return 1;
}

}  // namespace

bool IsOptionRowEnabled(SheetContext* sheet, INT setting)
{
    switch (S(setting)) {
    case S::FineScreenUi:
        return GetQualityModeLevels(sheet->printer, sheet->printerInfo, Value(sheet, S::PrintMode)) < kQualityLevelsLimit;
    case S::BlackOverprintUi:
        return Value(sheet, S::FineScreenUi) == 0;
    case S::SpoolAllUi: {
        // Secure mode closes the row whatever the storage, so it is tested before the option store
        // is read.
        if (Value(sheet, S::SecureMode) != 0)
            return false;
        // The value starts at 0, so if the store writes nothing, the printer info alone decides.
        INT storage = 0;
        DWORD size = sizeof(storage);
        DevOptStore(sheet->printer, sheet->printerInfo).Get(static_cast<INT>(S::OptionStorage), &storage, &size);
        return storage != 0 || GetPrinterInfoInt(sheet->printerInfos, PrinterInfoId::JobStorageStandard) != 0;
    }
    default:
        return true;
    }
}

// Handles the dialog's own messages and those of the table, told apart by the control id; an id
// without a record is answered with 0. Past the dialog's branch the handler works on the table, so
// it must exist by then.
LRESULT CALLBACK OptionTableProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    SheetContext* sheet = CmnGetSheetContext(dialog);
    if (sheet == nullptr || sheet->resources == nullptr)
        return 0;
    const UINT id = CmnGetControlId(dialog, message, wParam, lParam);
    if (sheet->resources->Find(static_cast<INT>(id)) == nullptr)
        return 0;
    if (id == kOptionDialog) {
        if (message == SheetMsg::InitPage) {
            if (HWND list = GetDlgItem(dialog, kTable))
                SetFocus(list);
            return 0;
        }
        if (message == SheetMsg::PageCommand)
            return CmnDialogEndProc(dialog, message, wParam, lParam);
        return 1;
    }
    HWND list = GetDlgItem(dialog, kTable);
    if (list == nullptr)
        return 0;
    switch (message) {
    case SheetMsg::InitControl:
        return InitTable(dialog, list, sheet);
    case SheetMsg::RefreshControl:
        return RefreshTable(dialog, list, sheet);
    case WM_NOTIFY: {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
        // LVN_ITEMCHANGED also arrives for the item that loses its selection. Only the one that
        // gains it counts, so moving to another row updates the texts and refills the combo box
        // once.
        if (change != nullptr && change->hdr.code == LVN_ITEMCHANGED && (change->uNewState & LVIS_SELECTED) != 0) {
            ShowRowTexts(dialog, list, sheet, SelectedItem(list));
            RefreshControl(dialog, sheet, kValueCombo);
        }
        return 1;
    }
    case WM_DRAWITEM:
        if (const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))
            DrawOptionTableItem(draw, sheet);
        return 1;
    default:
        return 1;
    }
}

// The combo box gets no items at InitControl, since its content depends on the row selected in the
// table. RefreshControl fills it; the table's handler sends that message for a newly selected row,
// and ChooseValue after a choice.
LRESULT CALLBACK OptionTableValueProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    SheetContext* sheet = CmnGetSheetContext(dialog);
    if (sheet == nullptr || sheet->resources == nullptr)
        return 0;
    const UINT id = CmnGetControlId(dialog, message, wParam, lParam);
    if (sheet->resources->Find(static_cast<INT>(id)) == nullptr)
        return 0;
    HWND combo = GetDlgItem(dialog, static_cast<int>(id));
    if (combo == nullptr)
        return 0;
    switch (message) {
    case SheetMsg::InitControl:
        return 1;
    case SheetMsg::RefreshControl:
        return FillValues(dialog, combo, sheet);
    case WM_COMMAND:
        return HIWORD(wParam) == CBN_SELCHANGE ? ChooseValue(dialog, combo, sheet) : 0;
    default:
        return 1;
    }
}
