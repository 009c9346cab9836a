// The paper size list of the paper page: the standard papers, the user-defined size with its
// width and length, and the printer's custom papers; and the user-defined size dialog.
#include "ui/features/page_handlers.h"

#include "common/constraints/conflict_checker.h"
#include "common/database/constant_view.h"
#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "common/services/codecs.h"
#include "common/services/memory.h"
#include "ui/controls/handler_common.h"
#include "ui/controls/type_handlers.h"
#include "ui/features/custom_paper.h"

namespace {

// Runs a paper size combo box whose items carry their paper code as item data. A refresh rebuilds
// the list and selects the item that matches the bound setting; a pick of DMPAPER_USER goes to
// ChooseUserSize, and other picks go to the common combo procedure. ChooseUserSize works between
// BeginTrialCopy and EndTrialCopy, which make a clone the table's current block, so that changes
// to that block are kept or dropped as a whole.
constexpr int kItemChars = 64;
constexpr UINT kUserSizeDialog = 10028;
constexpr INT_PTR kDialogOk = 1;
constexpr INT_PTR kDialogClose = 8;

// Appends within a buffer of kItemChars characters (longer texts are cut).
void AppendItem(WCHAR* text, const WCHAR* tail)
{
    int length = 0;
    while (length < kItemChars - 1 && text[length] != 0)
        ++length;
    // The index stops at 63, which leaves room for the terminator; a null tail appends nothing.
    // With 60 characters already there, a tail of 5 adds its first 3.
    for (; length < kItemChars - 1 && tail != nullptr && *tail != 0; ++length, ++tail)
        text[length] = *tail;
    text[length] = 0;
}

// " width x lengthunit" of the user-defined size, by the display rule of its edits.
void AppendUserSize(const ControlCall& call, const FunctionData* widthDefinition, const FunctionData* lengthDefinition,
                    WCHAR* text)
{
    const BOOL inches = CurrentBlock(call.sheet) != nullptr &&
                        CurrentDword(call.sheet, static_cast<INT>(SettingId::UserPaperUnit)) != 0;
    WCHAR number[kFixedPointChars];
    AppendItem(text, u" ");
    FormatDisplayLength(number, static_cast<INT>(CurrentDword(call.sheet, widthDefinition->id)), inches,
                        widthDefinition);
    AppendItem(text, number);
    AppendItem(text, u" x ");
    FormatDisplayLength(number, static_cast<INT>(CurrentDword(call.sheet, lengthDefinition->id)), inches,
                        lengthDefinition);
    AppendItem(text, number);
    AppendItem(text, inches ? u"in" : u"mm");
}

void AddItem(HWND combo, const WCHAR* text, LPARAM data)
{
    // A sorted list may insert anywhere, so the data goes to the index that CB_ADDSTRING returns;
    // a negative result means that nothing was added.
    const LRESULT item = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (item >= 0)
        SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(item), data);
}

void FillPaperList(const ControlCall& call, const FunctionData* widthDefinition, const FunctionData* lengthDefinition)
{
    SendMessageW(call.control, CB_RESETCONTENT, 0, 0);
    const FunctionData* definition = call.definition;
    ConstantView* constants = call.sheet->constants;
    if (constants != nullptr)
        constants->SelectSet(definition->dataSet);
    for (UINT i = 0; definition->list != nullptr && i < definition->listCount; ++i) {
        const INT value = definition->list[i];
        // The buffer must start empty because AppendItem looks for the terminator. A value without
        // a name still gets an item, so it can be selected.
        WCHAR text[kItemChars] = {};
        AppendItem(text, constants != nullptr ? constants->GetText(definition->dataSet, static_cast<UINT>(value))
                                              : nullptr);
        if (value == DMPAPER_USER)
            AppendUserSize(call, widthDefinition, lengthDefinition, text);
        AddItem(call.control, text, value);
    }
    if (SettingGroup* papers = call.sheet->table->FindGroup(kCategoryCustomPaper)) {
        for (INT i = 0; i < papers->count; ++i) {
            SettingBlock* record = papers->blocks[i];
            // Deleted records can remain in the group with this flag set, so they are skipped
            // here.
            if ((record->flags & kSettingBlockDeleted) != 0)
                continue;
            WCHAR text[kItemChars];
            FormatCustomPaperItem(record, text, kItemChars);
            AddItem(call.control, text, static_cast<LPARAM>(record->number));
        }
    }
    const DWORD current = CurrentDword(call.sheet, FirstSetting(call.record));
    const LRESULT count = SendMessageW(call.control, CB_GETCOUNT, 0, 0);
    LRESULT selected = -1;
    // The match is by item data, and the first one wins. If no item matches, selected stays -1,
    // which makes CB_SETCURSEL clear the selection.
    for (LRESULT item = 0; item < count && selected < 0; ++item)
        if (static_cast<DWORD>(SendMessageW(call.control, CB_GETITEMDATA, static_cast<WPARAM>(item), 0)) == current)
            selected = item;
    SendMessageW(call.control, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// The user-defined size dialog over a trial copy of the document block; the copy replaces the
// block only when the user confirms and the conflict check keeps paper 256.
LRESULT ChooseUserSize(const ControlCall& call)
{
    SettingTable* table = call.sheet->table;
    TrialCopy trial{};
    if (BeginTrialCopy(call.sheet, &trial)) {
        const INT bound = FirstSetting(call.record);
        // The copy is current by now, so the original block keeps its paper code if the user
        // cancels.
        table->SetCurrentDword(bound, DMPAPER_USER);
        const INT_PTR result = RunSubDialog(call.sheet->uiModule, call.sheet->dialogModule, kUserSizeDialog,
                                            call.dialog, PropPageDlgProc, TRUE);
        bool kept = false;
        if (result == kDialogOk || result == kDialogClose) {
            table->SetCurrentDword(static_cast<INT>(SettingId::PaperWidth), 1);
            table->SetCurrentDword(static_cast<INT>(SettingId::PaperWidth),
                                   CurrentDword(call.sheet, static_cast<INT>(SettingId::UserPaperWidth)));
            table->SetCurrentDword(static_cast<INT>(SettingId::PaperLength),
                                   CurrentDword(call.sheet, static_cast<INT>(SettingId::UserPaperLength)));
            // The check comes after the sizes are written, so it runs with the new width and
            // length in the current block; a result of 0 drops the trial.
            kept = CheckChange(call, DMPAPER_USER) != 0;
        }
        EndTrialCopy(call.sheet, trial, kept);
    }
    // The combo already shows the picked item, so it is refreshed even when the trial could not
    // start or was dropped.
    RefreshSelf(call);
    return 1;
}

}  // namespace

// Clones the current block into the same table and selects the clone. After false there is nothing
// to undo; after true the caller must call EndTrialCopy once, whatever the outcome.
bool BeginTrialCopy(SheetContext* sheet, TrialCopy* trial)
{
    SettingTable* table = sheet->table;
    SettingBlock* original = table != nullptr ? table->CurrentBlock() : nullptr;
    if (original == nullptr)
        return false;
    // Original and copy are in the table together, so the copy needs a number of its own, sought
    // from 100 to 999; a negative result means that none is free.
    const INT free = table->FindFreeNumber(original->category, 100, 999);
    SettingBlock* copy = free >= 0 ? CloneSettingBlock(original) : nullptr;
    if (copy == nullptr)
        return false;
    copy->number = static_cast<UINT>(free);
    table->PushSelection();
    if (table->AddBlock(copy, nullptr, 0) != 1) {
        // The table has not taken the block, so it is freed here and the saved selection is
        // restored.
        MemFree(copy);
        table->PopSelection();
        return false;
    }
    table->SelectBlock(copy);
    *trial = {original, copy, original->number};
    return true;
}

void EndTrialCopy(SheetContext* sheet, const TrialCopy& trial, bool keep)
{
    SettingTable* table = sheet->table;
    table->PopSelection();
    if (!keep) {
        table->RemoveBlock(trial.copy);
        return;
    }
    // The original goes first, so that the two blocks never share its number. With an original
    // numbered 1 and a copy numbered 100, block 1 is removed, then the copy becomes 1 and is
    // selected, since the restored selection dates from before the copy.
    table->RemoveBlock(trial.original);
    trial.copy->number = trial.number;
    table->SelectBlock(trial.copy);
}

LRESULT CALLBACK PaperSizeComboProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == SheetMsg::InitControl)
        return 0;
    if (message != SheetMsg::RefreshControl && !(message == WM_COMMAND && HIWORD(wParam) == CBN_SELCHANGE))
        return CmnComboBoxProc(dialog, message, wParam, lParam);
    ControlCall call;
    if (!LoadSettingCall(dialog, message, wParam, lParam, &call) || call.sheet->table == nullptr)
        return 0;
    const FunctionData* lengthDefinition = FindDefinition(call.sheet, static_cast<INT>(SettingId::UserPaperLength));
    const FunctionData* widthDefinition = FindDefinition(call.sheet, static_cast<INT>(SettingId::UserPaperWidth));
    // The user size text needs both definitions, so without them neither a refresh nor a pick is
    // handled.
    if (lengthDefinition == nullptr || widthDefinition == nullptr)
        return 0;
    if (message == SheetMsg::RefreshControl) {
        for (const ControlOption* option = CmnNextControlOption(call.record, nullptr); option != nullptr;
             option = CmnNextControlOption(call.record, option))
            ApplyRuleOption(call, option);
        FillPaperList(call, widthDefinition, lengthDefinition);
        return 1;
    }
    const LRESULT item = SendMessageW(call.control, CB_GETCURSEL, 0, 0);
    if (item >= 0 && SendMessageW(call.control, CB_GETITEMDATA, static_cast<WPARAM>(item), 0) == DMPAPER_USER)
        return ChooseUserSize(call);
    return CmnComboBoxProc(dialog, message, wParam, lParam);
}

LRESULT CALLBACK UserSizeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    SheetContext* sheet = CmnGetSheetContext(dialog);
    if (sheet == nullptr)
        return 0;
    if (message == SheetMsg::InitPage)
        return 1;
    if (message != SheetMsg::PageCommand)
        return 0;
    const INT_PTR button = LOWORD(wParam);
    if (button != kDialogOk) {
        // Button 8 ends with the same result as OK but without the name check; other buttons
        // return their own id.
        EndDialog(dialog, button == kDialogClose ? kDialogOk : button);
        return 1;
    }
    // A click takes the focus: an edit the user typed into and left by OK commits its text first.
    SetFocus(GetDlgItem(dialog, static_cast<int>(kDialogOk)));
    // A nonzero result is the id of the control to correct: it gets the focus and the dialog stays
    // open.
    if (const INT focus = ValidateCustomPaperName(dialog, sheet, 0, 0)) {
        SetFocus(GetDlgItem(dialog, focus));
        return 1;
    }
    EndDialog(dialog, kDialogOk);
    return 1;
}
