// List view: columns from ListViewColumns, one row per user-table record from ListViewRows.
#include <commctrl.h>
#include <strsafe.h>

#include "common/database/function_definition.h"
#include "common/devmode/setting_block.h"
#include "common/services/resources.h"
#include "ui/controls/handler_common.h"
#include "ui/controls/list_records.h"
#include "ui/controls/type_handlers.h"

namespace {

// Fills a report-style list with user-table records and keeps its selection in step with one
// setting. Initialisation builds the columns, a refresh fills the rows and selects the one that
// matches the current value, and notifications carry the user's choice back into the table. The
// link between row and record is the item's lParam, which holds the record number. Clicks merely
// select a row; storing happens when the control reports the changed selection.
constexpr int kTitleChars = 64;
constexpr int kCellChars = 64;
// Covers the focused, selected, cut and drop-highlighted bits, so setting the first two also
// clears the others.
constexpr UINT kStateMask = 0xF;

// The text of a record's setting as a list-view cell; false without a definition.
bool CellText(SheetContext* sheet, SettingBlock* block, INT settingId, WCHAR* text)
{
    // FillRows reuses one buffer for a whole row, so it is emptied here; otherwise a missing
    // string or an unhandled type would repeat the previous cell.
    text[0] = 0;
    const FunctionData* definition = FindDefinition(sheet, settingId);
    if (definition == nullptr)
        return false;
    switch (static_cast<SettingType>(definition->type)) {
    case SettingType::UShort:
    case SettingType::Short:
    case SettingType::Int:
        StringCchPrintfW(text, kCellChars, u"%d", static_cast<INT>(GetSettingDword(block, settingId)));
        break;
    case SettingType::String:
        if (const WCHAR* value = GetSettingString(block, settingId))
            StringCchCopyW(text, kCellChars, value);
        break;
    case SettingType::Binary:
        StringCchCopyW(text, kCellChars, u"Binary");
        break;
    default:
        break;
    }
    return true;
}

// ListViewRows {category; n; n setting ids}.
void FillRows(const ControlCall& call, const ControlOption* option)
{
    // Cleared before the column count is tested, so an option without setting ids leaves an empty
    // list rather than old rows.
    SendMessageW(call.control, LVM_DELETEALLITEMS, 0, 0);
    INT category = 0;
    OptionValue(option, 0, &category);
    const UINT columns = OptionGroupCount(option, 1, 1);
    if (columns == 0)
        return;
    ForEachListedBlock(call.sheet->table, static_cast<UINT>(category), [&](SettingBlock* block) {
        WCHAR text[kCellChars];
        // A record whose first setting has no definition gets no row; in later columns the same
        // case just leaves an empty cell.
        if (!CellText(call.sheet, block, option->values[2], text))
            return;
        LVITEMW item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        // An index equal to the row count appends, which keeps the table's order.
        item.iItem = static_cast<int>(SendMessageW(call.control, LVM_GETITEMCOUNT, 0, 0));
        item.pszText = text;
        item.lParam = static_cast<LPARAM>(block->number);
        const LRESULT row = SendMessageW(call.control, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        // The other cells use the index the control returned, which may differ from the one asked
        // for.
        if (row < 0)
            return;
        for (UINT column = 1; column < columns; ++column) {
            CellText(call.sheet, block, option->values[2 + column], text);
            LVITEMW cell = {};
            cell.iSubItem = static_cast<int>(column);
            cell.pszText = text;
            SendMessageW(call.control, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
        }
    });
}

void SelectRow(HWND listView, int row)
{
    // The control answers a real state change with LVN_ITEMCHANGED, so selecting a row here also
    // leads to the storing branch of OnNotify.
    LVITEMW item = {};
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    item.stateMask = kStateMask;
    SendMessageW(listView, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

LPARAM RowData(HWND listView, int row)
{
    LVITEMW item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!SendMessageW(listView, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
        return -1;
    return item.lParam;
}

void SelectCurrentRow(const ControlCall& call)
{
    // When no row carries the current number, the selection is left as it is.
    const auto current = static_cast<LPARAM>(CurrentDword(call.sheet, FirstSetting(call.record)));
    const int count = static_cast<int>(SendMessageW(call.control, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        if (RowData(call.control, row) == current) {
            SelectRow(call.control, row);
            return;
        }
    }
}

LRESULT OnNotify(const ControlCall& call, const NMHDR* header)
{
    if (header->code == static_cast<UINT>(NM_CLICK) || header->code == static_cast<UINT>(NM_DBLCLK)) {
        const auto* activate = reinterpret_cast<const NMITEMACTIVATE*>(header);
        const int count = static_cast<int>(SendMessageW(call.control, LVM_GETITEMCOUNT, 0, 0));
        // A click below the rows takes the last one.
        const int row = activate->iItem == -1 ? count - 1 : activate->iItem;
        // An empty list gives count 0 and row -1, so nothing is selected; with five rows a click
        // below them selects row 4.
        if (count > 0 && row >= 0)
            SelectRow(call.control, row);
        return 1;
    }
    // Moving the selection reports the row that loses it as well as the one that gains it; only
    // the gain goes on to be stored.
    if (header->code != static_cast<UINT>(LVN_ITEMCHANGED) ||
        (reinterpret_cast<const NMLISTVIEW*>(header)->uNewState & LVIS_SELECTED) == 0)
        return 1;
    const int row = static_cast<int>(SendMessageW(call.control, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    if (row < 0)
        return 0;
    if (CheckAndStore(call, static_cast<DWORD>(RowData(call.control, row))) == 0) {
        // The high word of wParam is 0 here, so the refresh does not count as the list's own
        // change: rows are refilled and the stored value is selected again.
        SendMessageW(call.dialog, SheetMsg::RefreshControl, call.id, 0);
        return 1;
    }
    CmnRefreshLinkedControls(call.sheet, call.id, call.dialog);
    return 1;
}

}  // namespace

void CmnSetupListViewColumns(SheetContext* sheet, HWND listView, const INT* values, UINT count)
{
    const LRESULT style = SendMessageW(listView, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
    // A mask of 0 makes the control replace its whole extended style, so the present bits are read
    // first and passed back.
    SendMessageW(listView, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, style | LVS_EX_FULLROWSELECT);
    SendMessageW(listView, LVM_DELETEALLITEMS, 0, 0);
    const HWND header = reinterpret_cast<HWND>(SendMessageW(listView, LVM_GETHEADER, 0, 0));
    const int existing = header != nullptr ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    // Deleted from the last column down so the remaining indexes stay valid; column 0 stays and is
    // rewritten below.
    for (int column = existing - 1; column >= 1; --column)
        SendMessageW(listView, LVM_DELETECOLUMN, static_cast<WPARAM>(column), 0);
    if (values == nullptr || count == 0 || values[0] <= 0)
        return;
    UINT columns = static_cast<UINT>(values[0]);
    // The values are a count followed by pairs of title id and weight. Seven values hold three
    // pairs, so a stated count of 5 is cut to 3; the test for an empty array above keeps count - 1
    // from wrapping.
    if (columns > (count - 1) / 2)
        columns = (count - 1) / 2;
    LONGLONG weights = 0;
    for (UINT i = 0; i < columns; ++i)
        weights += values[2 + 2 * i];
    RECT client = {};
    GetClientRect(listView, &client);
    // Weights are shares of this width: 400 pixels with weights 1 and 3 give columns of 100 and
    // 300.
    const LONG width = client.right - client.left;
    for (UINT i = 0; i < columns; ++i) {
        WCHAR title[kTitleChars] = {};
        LoadStringInUserLanguage(sheet != nullptr ? sheet->stringModule : nullptr, static_cast<UINT>(values[1 + 2 * i]),
                                 title, kTitleChars);
        LVCOLUMNW column = {};
        column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        column.pszText = title;
        column.iSubItem = static_cast<int>(i);
        // Weights that add up to nothing share the width evenly instead of dividing by 0.
        column.cx = weights != 0 ? static_cast<int>(width * static_cast<LONGLONG>(values[2 + 2 * i]) / weights)
                                 : static_cast<int>(width / static_cast<LONG>(columns));
        if (i == 0 && existing > 0)
            SendMessageW(listView, LVM_SETCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
        else
            SendMessageW(listView, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
}

LRESULT CALLBACK CmnListViewProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_NOTIFY && message != SheetMsg::InitControl && message != SheetMsg::RefreshControl)
        return 0;
    ControlCall call;
    if (!LoadControlCall(dialog, message, wParam, lParam, &call))
        return 0;
    if (message == WM_NOTIFY)
        return lParam != 0 ? OnNotify(call, reinterpret_cast<const NMHDR*>(lParam)) : 1;
    // ProcessChanges puts the id of the control that was handled into the high word, which lets a
    // list recognise a refresh caused by itself.
    const bool ownChange = HIWORD(wParam) == call.id;
    for (const ControlOption* option = CmnNextControlOption(call.record, nullptr); option != nullptr;
         option = CmnNextControlOption(call.record, option)) {
        if (message == SheetMsg::InitControl) {
            if (option->type == static_cast<UINT>(ControlOptionType::ListViewColumns))
                CmnSetupListViewColumns(call.sheet, call.control, option->values, option->count);
            continue;
        }
        ApplyRuleOption(call, option);
        // The list whose own selection changed keeps its rows, selection and scroll position.
        if (option->type == static_cast<UINT>(ControlOptionType::ListViewRows) && !ownChange)
            FillRows(call, option);
        else if (option->type == static_cast<UINT>(ControlOptionType::End))
            SelectCurrentRow(call);
    }
    return 1;
}
