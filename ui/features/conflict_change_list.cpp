// The conflict dialog's list of proposed changes (list view 1427) and its caption (static 1426).
#include "ui/features/page_handlers.h"
#include "ui/features/one_text_format.h"

#include <commctrl.h>

#include "common/constraints/conflict_checker.h"
#include "common/constraints/sheet_context.h"
#include "common/database/constant_view.h"
#include "common/database/definition_views.h"
#include "common/database/function_definition.h"
#include "common/database/printer_info_ids.h"
#include "common/database/setting_ids.h"
#include "common/services/codecs.h"
#include "common/services/resources.h"
#include "ui/controls/page_framework.h"

namespace {

// Fills the conflict dialog when its procedure receives SheetMsg::InitControl; other messages are
// answered with 0. The caption is built from the name of the setting being changed, then the list
// gets its columns and a row for each change collected for confirmation. Names, headings and
// listed values are loaded from the sheet's string module into fixed stack buffers. The functions
// keep no state between calls: definitions, constants and changes come from the SheetContext, and
// the results go straight into the controls.
constexpr int kCaptionControlId = 1426;
// ValueText gets no capacity and assumes this one, so a buffer passed as its out must hold at
// least this many characters.
constexpr int kTextChars = 64;
constexpr int kCaptionChars = 256;
constexpr UINT kTrueStringId = 1861;
constexpr UINT kFalseStringId = 1862;
// Has to agree with kFirstCustomPaper, the code from which FormatCustomPaperName looks up custom
// paper records.
constexpr INT kCustomPaperFirst = 356;

// Empties the buffer first, so that without a string module the callers work with an empty text
// instead of uninitialised characters.
void LoadText(SheetContext* sheet, UINT id, WCHAR* out, int capacity)
{
    out[0] = u'\0';
    if (sheet->stringModule != nullptr)
        LoadStringInUserLanguage(sheet->stringModule, id, out, capacity);
}

void SetCaption(HWND dialog, SheetContext* sheet, const FunctionData& changing)
{
    WCHAR name[kCaptionChars];
    WCHAR format[kCaptionChars];
    WCHAR caption[kCaptionChars];
    LoadText(sheet, changing.nameId, name, kCaptionChars);
    LoadText(sheet, kConflictCaptionStringId, format, kCaptionChars);
    FormatOneText(caption, kCaptionChars, format, name);
    SetWindowTextW(GetDlgItem(dialog, kCaptionControlId), caption);
}

// The three columns, unless the list has them already.
void AddColumns(HWND list, SheetContext* sheet)
{
    WCHAR title[kTextChars] = {};
    LVCOLUMNW column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.pszText = title;
    column.cchTextMax = kTextChars;
    // A first column with a title means an earlier initialisation did the work; inserting again
    // would double the columns.
    if (SendMessageW(list, LVM_GETCOLUMNW, 0, reinterpret_cast<LPARAM>(&column)) != 0 && title[0] != u'\0')
        return;
    RECT rect = {};
    GetWindowRect(list, &rect);
    // The last column takes what the integer divisions leave over, so the three add up to w: a
    // list 301 wide gives w = 297 and widths 118, 89 and 90.
    const int w = static_cast<int>(rect.right - rect.left) - 4;
    const int widths[3] = {2 * w / 5, 3 * w / 10, w - 2 * w / 5 - 3 * w / 10};
    const UINT titles[3] = {kConflictSettingHeadingId, kConflictCurrentHeadingId, kConflictProposedHeadingId};
    for (int i = 0; i < 3; ++i) {
        LoadText(sheet, titles[i], title, kTextChars);
        column = {};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        column.cx = widths[i];
        // One buffer serves all three titles, since the list view copies the text while it handles
        // the insertion.
        column.pszText = title;
        column.iSubItem = i;
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
}

// The text of one value; false for a type whose values are not listed.
bool ValueText(SheetContext* sheet, const FunctionData& definition, INT value, WCHAR* out)
{
    out[0] = u'\0';
    // Without a data set there are no named constants, so the type alone decides the text.
    if (definition.dataSet == 0) {
        switch (static_cast<SettingType>(definition.type)) {
        case SettingType::Bool: LoadText(sheet, value != 0 ? kTrueStringId : kFalseStringId, out, kTextChars); return true;
        case SettingType::Int: IntToText(value, out); return true;
        case SettingType::UShort:
        // Accepted with an empty text: the row is listed with a blank cell, whereas false would
        // end the filling.
        case SettingType::Short: return true;
        default: return false;
        }
    }
    if (definition.id == static_cast<INT>(SettingId::PrintMode) &&
        GetPrinterInfoInt(sheet->printerInfos, PrinterInfoId::PrintModeShift) != 0)
        value = value + 1 < -1 ? value + 1 : -1;
    const ConstantData* record =
        sheet->constants != nullptr ? sheet->constants->Find(definition.dataSet, static_cast<UINT>(value)) : nullptr;
    // Must run before the paper name below: for DMPAPER_USER, FormatCustomPaperName appends the
    // size to the text already in out, while for a custom paper found in the table it replaces
    // that text.
    LoadText(sheet, record != nullptr ? record->stringId : 0, out, kTextChars);
    if (definition.id == static_cast<INT>(SettingId::PaperSize) && (value == DMPAPER_USER || value >= kCustomPaperFirst))
        FormatCustomPaperName(value, out, kTextChars, sheet);
    return true;
}

// The row travels in wParam and only the column in the item; LVM_SETITEMTEXTW ignores the mask,
// which can stay 0.
void SetSubItem(HWND list, int row, int column, WCHAR* text)
{
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = text;
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// 1 when every proposed change is listed, 0 when the filling stopped at one it cannot show.
LRESULT FillRows(HWND list, SheetContext* sheet)
{
    SettingChangeArray rows;
    sheet->changes->Collect(&rows, static_cast<UINT>(ChangeKind::Confirm));
    // Old rows go first, so a repeated initialisation does not list the changes twice.
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    for (UINT i = 0; i < rows.count; ++i) {
        const FunctionData* definition = sheet->definitions->Find(static_cast<INT>(rows.items[i].id));
        // Rows added before an unknown setting stay in the list; the 0 only reports that it is
        // incomplete.
        if (definition == nullptr)
            return 0;
        WCHAR name[kTextChars];
        LoadText(sheet, definition->nameId, name, kTextChars);
        LVITEMW item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = static_cast<int>(i);
        item.pszText = name;
        // Keeps the index of the change in the collected order with the row.
        item.lParam = static_cast<LPARAM>(i);
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        WCHAR current[kTextChars];
        WCHAR proposed[kTextChars];
        // Both texts are made before either is set, so a row shows the two values or, when one
        // cannot be shown, its name alone.
        if (!ValueText(sheet, *definition, static_cast<INT>(rows.items[i].current), current) ||
            !ValueText(sheet, *definition, static_cast<INT>(rows.items[i].proposed), proposed))
            return 0;
        SetSubItem(list, static_cast<int>(i), 1, current);
        SetSubItem(list, static_cast<int>(i), 2, proposed);
    }
    return 1;
}

}  // namespace

// Returns what FillRows reports, or 0 when the sheet, its changes, the definition of the changing
// setting or the list control is missing. The caption is set before the list is looked up, so it
// appears even in a dialog without the list.
LRESULT CALLBACK ConflictChangeListProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message != SheetMsg::InitControl)
        return 0;
    SheetContext* sheet = CmnGetSheetContext(dialog);
    if (sheet == nullptr || sheet->changes == nullptr || sheet->definitions == nullptr)
        return 0;
    const FunctionData* changing = sheet->definitions->Find(static_cast<INT>(sheet->changes->ChangingId()));
    if (changing == nullptr)
        return 0;
    SetCaption(dialog, sheet, *changing);
    HWND list = GetDlgItem(dialog, kConflictListControlId);
    if (list == nullptr)
        return 0;
    AddColumns(list, sheet);
    return FillRows(list, sheet);
}
