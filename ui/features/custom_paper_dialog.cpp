// The custom paper dialog: the list of the printer's custom papers, add, modify and delete
// over a table edit, and the checks of a name and a size against the printer's limits.
#include "ui/features/page_handlers.h"

#include "common/database/definition_views.h"
#include "common/database/printer_info_ids.h"
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "common/services/memory.h"
#include "common/services/resources.h"
#include "ui/controls/handler_common.h"
#include "ui/controls/type_handlers.h"
#include "ui/entry/context_slots.h"
#include "ui/features/custom_paper.h"

namespace {

// Runs the custom paper dialog on working copies of the paper table. Opening the page starts a
// table edit, and closing it passes the button to EndUserTableEdit, which keeps or drops the
// edits. In between, the controls edit one scratch block: selecting a paper clones its edited copy
// into the scratch, while Add and Modify clone the scratch back into the table. The selected
// paper's number lives in a sheet slot, shared by the actions and the list refresh. Each completed
// action ends by refreshing the dialog, which also decides anew which buttons are enabled.
constexpr UINT kScratch = 1000;
constexpr int kList = 1402;
constexpr int kNameEdit = 1404;
constexpr int kAdd = 1419;
constexpr int kModify = 1420;
constexpr int kDelete = 1421;
constexpr UINT kDeleteQuestion = 1405;
constexpr UINT kDeleteCaption = 1406;
constexpr int kMessageChars = 128;

// Null when the table has no custom paper group, so the callers test it.
SettingGroup* Papers(SheetContext* sheet)
{
    return sheet->table->FindGroup(kCategoryCustomPaper);
}

SettingBlock* EditedCopy(SheetContext* sheet, UINT number)
{
    return FindEditedCopy(sheet, kCategoryCustomPaper, number);
}

SettingBlock* Scratch(SheetContext* sheet)
{
    return sheet->table->GetBlock(kCategoryCustomPaper, static_cast<INT>(kScratch), kBlockByNumber, 0);
}

// Never null: a missing block or name gives an empty text, so callers can compare it or read its
// first character directly.
const WCHAR* PaperName(SettingBlock* block)
{
    const WCHAR* name = block != nullptr ? GetSettingString(block, static_cast<INT>(SettingId::CustomPaperRecName))
                                         : nullptr;
    return name != nullptr ? name : u"";
}

// Looks at edited copies only. The scratch carries kTableEditUnedited and is passed over,
// otherwise a name being typed would collide with itself. The comparison is case-sensitive.
bool NameInUse(SheetContext* sheet, const WCHAR* name)
{
    if (SettingGroup* group = Papers(sheet))
        for (INT i = 0; i < group->count; ++i)
            if (IsEditedCopy(group->blocks[i]) && lstrcmpW(PaperName(group->blocks[i]), name) == 0)
                return true;
    return false;
}

INT EditedCopyCount(SheetContext* sheet)
{
    return CountEditedCopies(sheet, kCategoryCustomPaper);
}

// 0 stands for no selection; paper numbers start at kFirstCustomPaper.
ULONG_PTR SelectedPaper(SheetContext* sheet)
{
    const ContextSlot* slot = FindContextSlot(sheet->slots, static_cast<UINT>(SheetSlotId::SelectedCustomPaper));
    return slot != nullptr ? slot->value : 0;
}

void SetSelectedPaper(SheetContext* sheet, ULONG_PTR number)
{
    AddContextSlot(&sheet->slots, static_cast<UINT>(SheetSlotId::SelectedCustomPaper), nullptr);
    SetSheetSlot(sheet, SheetSlotId::SelectedCustomPaper, number);
}

// The list, the edits and the buttons show the table after an action.
void RefreshDialog(HWND dialog, SheetContext* sheet, UINT cause)
{
    CmnRefreshLinkedControls(sheet, cause, dialog);
    // Reaches every descendant window, so the buttons are re-evaluated along with the list and the
    // edits.
    EnumChildWindows(dialog, RefreshChildProc, reinterpret_cast<LPARAM>(sheet));
}

// Replaces the scratch by `block` (numbered kScratch, flags 4 and 8) and selects it.
void InstallScratch(SheetContext* sheet, SettingBlock* block)
{
    InstallEditScratch(sheet, kCategoryCustomPaper, kScratch, block);
}

// The scratch as an edited copy numbered `number`, named by its row text.
SettingBlock* CopyOfScratch(SettingBlock* scratch, UINT number)
{
    // Cleared before cloning, so neither block counts as changed; Add and Modify then stay
    // disabled until the scratch is edited again.
    scratch->flags &= ~kSettingBlockChanged;
    SettingBlock* copy = CloneSettingBlock(scratch);
    if (copy == nullptr)
        return nullptr;
    copy->number = number;
    copy->reserved = 0;
    // Dropping this flag while kTableEditCopy stays is what turns the clone into an edited copy
    // that IsEditedCopy accepts.
    copy->flags &= ~kTableEditUnedited;
    WCHAR row[kCustomPaperRowChars];
    // The row text contains the size as well as the name, so it is made anew whenever a copy is
    // taken. The caller owns the returned copy until AddBlock accepts it.
    FormatCustomPaperRow(copy, row);
    SetSettingBlockName(copy, row);
    return copy;
}

// Lowest unused number within the printer's limit, or -1 when all are taken. With a limit of 5 and
// papers 356 and 358 present, the result is 357.
INT FreePaperNumber(SheetContext* sheet)
{
    const INT limit = GetPrinterInfoInt(sheet->printerInfos, PrinterInfoId::CustomPaperLimit);
    for (INT k = 0; k < limit; ++k)
        if (sheet->table->GetBlock(kCategoryCustomPaper, kFirstCustomPaper + k, kBlockByNumber, 0) == nullptr)
            return kFirstCustomPaper + k;
    return -1;
}

// Returns 1 on every path, since the click is handled even when no paper is added.
LRESULT AddPaper(HWND dialog, SheetContext* sheet)
{
    // Taking the focus away makes an edit that had it send EN_KILLFOCUS before the values are
    // checked.
    SetFocus(GetDlgItem(dialog, kAdd));
    if (const INT focus = ValidateCustomPaperName(dialog, sheet, 1, 1)) {
        SetFocus(GetDlgItem(dialog, focus));
        return 1;
    }
    SettingBlock* scratch = Scratch(sheet);
    const INT number = FreePaperNumber(sheet);
    if (scratch == nullptr || number < 0)
        return 1;
    // The scratch may be a clone of a read-only paper; without this the new paper would inherit
    // the flag and could be neither modified nor deleted.
    scratch->flags &= ~kSettingBlockReadOnly;
    SettingBlock* copy = CopyOfScratch(scratch, static_cast<UINT>(number));
    // The table takes the block over only when AddBlock returns 1; otherwise it is still ours to
    // free.
    if (copy == nullptr || sheet->table->AddBlock(copy, nullptr, 0) != 1) {
        MemFree(copy);
        return 1;
    }
    // Set before the refresh, because RefreshList picks the highlighted row from this number.
    SetSelectedPaper(sheet, static_cast<ULONG_PTR>(number));
    RefreshDialog(dialog, sheet, kAdd);
    return 1;
}

LRESULT ModifyPaper(HWND dialog, SheetContext* sheet)
{
    SetFocus(GetDlgItem(dialog, kModify));
    // The name check is off: the paper's own copy already bears the name, so an unchanged name
    // would be reported as used.
    if (const INT focus = ValidateCustomPaperName(dialog, sheet, 1, 0)) {
        SetFocus(GetDlgItem(dialog, focus));
        return 1;
    }
    const auto number = static_cast<UINT>(SelectedPaper(sheet));
    SettingBlock* old = EditedCopy(sheet, number);
    SettingBlock* scratch = Scratch(sheet);
    if (old == nullptr || scratch == nullptr || (scratch->flags & kSettingBlockReadOnly) != 0)
        return 1;
    SettingBlock* copy = CopyOfScratch(scratch, number);
    // The replacement goes in before the old block comes out, so a failure leaves the old paper in
    // place. For a moment both have the same number, which is why the old one is removed by its
    // pointer.
    if (copy == nullptr || sheet->table->AddBlock(copy, old, 1) != 1) {
        MemFree(copy);
        return 1;
    }
    sheet->table->RemoveBlock(old);
    RefreshDialog(dialog, sheet, kModify);
    return 1;
}

LRESULT DeletePaper(HWND dialog, SheetContext* sheet)
{
    WCHAR question[kMessageChars] = {};
    WCHAR caption[kMessageChars] = {};
    if (sheet->stringModule != nullptr) {
        LoadStringInUserLanguage(sheet->stringModule, kDeleteQuestion, question, kMessageChars);
        LoadStringInUserLanguage(sheet->stringModule, kDeleteCaption, caption, kMessageChars);
    }
    if (MessageBoxW(dialog, question, caption, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return 1;
    SettingBlock* scratch = Scratch(sheet);
    SettingBlock* old = EditedCopy(sheet, static_cast<UINT>(SelectedPaper(sheet)));
    // The scratch mirrors the selected paper, so its read-only flag protects that paper from
    // deletion.
    if (old == nullptr || (scratch != nullptr && (scratch->flags & kSettingBlockReadOnly) != 0))
        return 1;
    sheet->table->RemoveBlock(old);
    HWND list = GetDlgItem(dialog, kList);
    // The list box is refreshed only at the end, so its rows still include the removed paper and
    // the current index still points at it.
    const LRESULT index = SendMessageW(list, LB_GETCURSEL, 0, 0);
    LRESULT neighbour = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(index + 1), 0);
    // Prefers the row after the deleted one, then the row before. Of rows 0 to 2, deleting row 1
    // selects row 2, and deleting row 2 selects row 1 because asking for row 3 gives LB_ERR.
    // Without a current row or any neighbour the result stays LB_ERR.
    if (index == LB_ERR || neighbour == LB_ERR)
        neighbour = index > 0 ? SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(index - 1), 0) : LB_ERR;
    SettingBlock* next = neighbour != LB_ERR ? EditedCopy(sheet, static_cast<UINT>(neighbour)) : nullptr;
    SettingBlock* block = nullptr;
    if (next != nullptr) {
        block = CloneSettingBlock(next);
        if (block != nullptr)
            block->reserved = next->number;
        SetSelectedPaper(sheet, next->number);
    } else {
        // No paper is left to show, so the edits get a newly built block and the selection becomes
        // 0.
        block = BuildSettingBlock(sheet->definitions, kCategoryCustomPaper, kScratch);
        SetSelectedPaper(sheet, 0);
    }
    InstallScratch(sheet, block);
    RefreshDialog(dialog, sheet, kDelete);
    return 1;
}

LRESULT SelectPaper(HWND dialog, SheetContext* sheet)
{
    HWND list = GetDlgItem(dialog, kList);
    if (SendMessageW(list, LB_GETCOUNT, 0, 0) <= 0)
        return 1;
    const LRESULT data = SendMessageW(list, LB_GETITEMDATA, SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
    // Also covers a list without a current row: LB_GETCURSEL then gives LB_ERR, and the data of
    // that index is LB_ERR too.
    if (data == LB_ERR)
        return 1;
    SetSelectedPaper(sheet, static_cast<ULONG_PTR>(data));
    SettingBlock* copy = EditedCopy(sheet, static_cast<UINT>(data));
    if (copy == nullptr)
        return 1;
    // The edits work on a clone, so typing does not alter the listed paper until Modify is
    // pressed.
    SettingBlock* block = CloneSettingBlock(copy);
    if (block == nullptr)
        return 1;
    block->reserved = copy->number;
    block->flags &= ~kSettingBlockChanged;
    InstallScratch(sheet, block);
    // The installed scratch is the current block; clearing the mark here too keeps Add and Modify
    // disabled until the user edits something.
    if (SettingBlock* current = sheet->table->CurrentBlock())
        current->flags &= ~kSettingBlockChanged;
    RefreshDialog(dialog, sheet, kList);
    return 1;
}

// Restores the highlight from the selected number after CmnListBoxProc has handled the refresh.
// LB_SETCURSEL sends no LBN_SELCHANGE, so SelectPaper does not run and the scratch survives; the
// linked controls are therefore refreshed explicitly.
LRESULT RefreshList(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, SheetContext* sheet)
{
    const LRESULT result = CmnListBoxProc(dialog, message, wParam, lParam);
    HWND list = GetDlgItem(dialog, kList);
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (static_cast<ULONG_PTR>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)) ==
            SelectedPaper(sheet))
            SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
    CmnRefreshLinkedControls(sheet, kList, dialog);
    return result;
}

// Add needs a changed scratch, an unused name and room below the limit, but ignores the read-only
// flag because AddPaper clears it. Modify needs a change, a name and a writable paper. Delete
// needs no change, only a writable scratch and at least one edited copy.
void RefreshButton(HWND dialog, SheetContext* sheet, int id)
{
    SettingBlock* scratch = Scratch(sheet);
    const bool changed = scratch != nullptr && (scratch->flags & kSettingBlockChanged) != 0;
    const bool readOnly = scratch != nullptr && (scratch->flags & kSettingBlockReadOnly) != 0;
    const WCHAR* name = PaperName(sheet->table->CurrentBlock());
    bool enabled = false;
    if (id == kAdd)
        enabled = changed && name[0] != 0 && !NameInUse(sheet, name) &&
                  EditedCopyCount(sheet) < GetPrinterInfoInt(sheet->printerInfos, PrinterInfoId::CustomPaperLimit);
    else if (id == kModify)
        enabled = changed && !readOnly && name[0] != 0;
    else
        enabled = scratch != nullptr && !readOnly && EditedCopyCount(sheet) > 0;
    EnableWindow(GetDlgItem(dialog, id), enabled ? TRUE : FALSE);
}

}  // namespace

INT ValidateCustomPaperName(HWND dialog, SheetContext* sheet, INT which, INT checkName)
{
    // These are control ids; 1406 here is the width edit, not the string kDeleteCaption.
    const INT widthEdit = which == 1 ? 1406 : 1388;
    const INT lengthEdit = which == 1 ? 1408 : 1390;
    const ResourceData* widthRecord = sheet->resources != nullptr ? sheet->resources->Find(widthEdit) : nullptr;
    const ResourceData* lengthRecord = sheet->resources != nullptr ? sheet->resources->Find(lengthEdit) : nullptr;
    // Without both records there is no setting to read the size from, and the checks are skipped.
    if (widthRecord == nullptr || lengthRecord == nullptr)
        return 0;
    if (checkName != 0 && NameInUse(sheet, PaperName(Scratch(sheet)))) {
        ShowCustomPaperMessage(dialog, sheet, kNameUsedMessage);
        return kNameEdit;
    }
    // The values come from the settings behind the edits, not from the text in them.
    const auto w = static_cast<INT>(CurrentDword(sheet, FirstSetting(widthRecord)));
    const auto l = static_cast<INT>(CurrentDword(sheet, FirstSetting(lengthRecord)));
    // Indexed by the field numbers of the limit record, hence seven entries with some unused. The
    // range checks run only when all four limits can be read, and a size equal to a limit passes.
    INT limits[7] = {};
    if (GetCustomSizeLimit(sheet, 1, &limits[1]) && GetCustomSizeLimit(sheet, 2, &limits[2]) &&
        GetCustomSizeLimit(sheet, 5, &limits[5]) && GetCustomSizeLimit(sheet, 6, &limits[6])) {
        if (w < limits[5] || w > limits[1]) {
            ShowCustomPaperMessage(dialog, sheet, kWidthRangeMessage);
            return widthEdit;
        }
        if (l < limits[6] || l > limits[2]) {
            ShowCustomPaperMessage(dialog, sheet, kLengthRangeMessage);
            return lengthEdit;
        }
    }
    // Applies only to printers whose WidthAboveLength is 0. There 2970 by 2100 is refused with the
    // focus on the width, while a square size passes.
    if (GetPrinterInfoInt(sheet->printerInfos, PrinterInfoId::WidthAboveLength) == 0 && w > l) {
        ShowCustomPaperMessage(dialog, sheet, kWidthAboveLengthMessage);
        return widthEdit;
    }
    return 0;
}

LRESULT CALLBACK CustomPaperDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    SheetContext* sheet = CmnGetSheetContext(dialog);
    if (sheet == nullptr || sheet->table == nullptr)
        return 0;
    if (message == SheetMsg::InitPage) {
        SettingGroup* group = Papers(sheet);
        // Chosen from the group as it stands before CopyUserTableForEdit starts the edit; an empty
        // group gives 0.
        SetSelectedPaper(sheet, group != nullptr && group->count > 0 ? group->blocks[0]->number : 0);
        return CopyUserTableForEdit(sheet, kCategoryCustomPaper, kScratch);
    }
    if (message == SheetMsg::PageCommand) {
        const INT button = LOWORD(wParam);
        // The edits are settled before the dialog closes. The button is the result: 1 or 8 keeps
        // them, another value drops them.
        EndUserTableEdit(sheet, kCategoryCustomPaper, kScratch, button);
        EndDialog(dialog, button);
        return 1;
    }
    const UINT id = CmnGetControlId(dialog, message, wParam, lParam);
    if (message == SheetMsg::RefreshControl) {
        if (id == kList)
            return RefreshList(dialog, message, wParam, lParam, sheet);
        if (id == kAdd || id == kModify || id == kDelete)
            RefreshButton(dialog, sheet, static_cast<int>(id));
        return 0;
    }
    if (message != WM_COMMAND)
        return id == kList ? CmnListBoxProc(dialog, message, wParam, lParam) : 0;
    // Other notifications of these four controls are answered with 1 and no action; commands of
    // other controls return 0.
    switch (id) {
    case kList: return HIWORD(wParam) == LBN_SELCHANGE ? SelectPaper(dialog, sheet) : 1;
    case kAdd: return HIWORD(wParam) == BN_CLICKED ? AddPaper(dialog, sheet) : 1;
    case kModify: return HIWORD(wParam) == BN_CLICKED ? ModifyPaper(dialog, sheet) : 1;
    case kDelete: return HIWORD(wParam) == BN_CLICKED ? DeletePaper(dialog, sheet) : 1;
    default: return 0;
    }
}
