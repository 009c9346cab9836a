// The overlay dialogs of the printing preferences: the document's overlay slots (10022, with
// the test print) and the printer's overlay definitions (10023, over a table edit).
#include <commctrl.h>

#include <string>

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
#include "ui/features/overlays.h"
#include "ui/features/page_handlers.h"

namespace {

// Number of the block that holds the definition being edited in dialog 10023. Add and Update clone
// it into the edited copies, so until then a change to it leaves the listed definitions alone.
constexpr UINT kScratch = 1001;
constexpr INT kHighestDefinition = 999;   // 1000 and 1001 are the table edits' scratch numbers
// Flag of a definition that a document slot holds. AddToSlots and RunDefinitions set it,
// RemoveFromSlots clears it, and DeleteDefinition asks the user before it removes a block that has
// it.
constexpr UINT kInUse = 0x40;
constexpr int kMessageChars = 256;
constexpr int kTextChars = 128;
constexpr UINT kFormsChars = 127;

// Dialog 10022.
constexpr int kSlotList = 1332;
constexpr int kAddToSlots = 1333;
constexpr int kRemoveFromSlots = 1334;
constexpr int kDefinitionList = 1336;
constexpr int kDefinitionsButton = 1337;
constexpr int kTestPrint = 1338;
// Dialog 10023.
constexpr int kEditList = 1340;
constexpr int kAdd = 1341;
constexpr int kDelete = 1342;
constexpr int kUpdate = 1343;
constexpr int kNameEdit = 1345;
constexpr int kFormsEdit = 1347;
constexpr int kSelectionCombo = 1349;
constexpr int kRangeEdit = 1351;

// Messages: {caption, text}.
struct Message {
    UINT caption;
    UINT text;
};
constexpr Message kSlotsFull = {1406, 1758};
constexpr Message kTestPrinted = {1768, 1767};
constexpr Message kNameEmpty = {1745, 1746};
constexpr Message kNameMark = {1745, 1747};
constexpr Message kFormsEmpty = {1748, 1749};
constexpr Message kFormsCharacter = {1748, 1750};
constexpr Message kFormTooLarge = {1748, 1751};
constexpr Message kTooManyForms = {1748, 1752};
constexpr Message kNoForm = {1748, 1753};
constexpr Message kRangeEmpty = {1754, 1757};
constexpr Message kRangeInvalid = {1754, 1755};
constexpr Message kPageTooLarge = {1754, 1756};
constexpr Message kRangeTooLong = {1754, 1762};
constexpr Message kDefinitionLimit = {1406, 1759};
constexpr Message kKeepChanges = {1406, 1501};
constexpr Message kDeleteInUse = {1406, 1760};

const INT kName = static_cast<INT>(SettingId::OverlayRecName);
const INT kForms = static_cast<INT>(SettingId::OverlayRecForms);
const INT kSelection = static_cast<INT>(SettingId::OverlayRecPageSelection);
const INT kRange = static_cast<INT>(SettingId::OverlayRecPageRange);
const INT kDisplay = static_cast<INT>(SettingId::OverlayRecDisplay);

// The buffers start out empty, so without a string module the box still appears, with no text, and
// its answer still reaches the caller.
int ShowMessage(HWND dialog, SheetContext* sheet, Message message, UINT type)
{
    WCHAR text[kMessageChars] = {};
    WCHAR caption[kMessageChars] = {};
    if (sheet->stringModule != nullptr) {
        LoadStringInUserLanguage(sheet->stringModule, message.text, text, kMessageChars);
        LoadStringInUserLanguage(sheet->stringModule, message.caption, caption, kMessageChars);
    }
    return MessageBoxW(dialog, text, caption, type);
}

// A refusal: its message, then the focus on the control to mend.
BOOL Refuse(HWND dialog, SheetContext* sheet, Message message, int focus)
{
    ShowMessage(dialog, sheet, message, MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(dialog, focus));
    return FALSE;
}

bool HasRecord(SheetContext* sheet, UINT id)
{
    return sheet->resources != nullptr && sheet->resources->Find(static_cast<INT>(id)) != nullptr;
}

// The answer is never null: a missing block or string gives an empty text, so callers can look at
// the first character without a test.
const WCHAR* Text(SettingBlock* block, INT id)
{
    const WCHAR* text = block != nullptr ? GetSettingString(block, id) : nullptr;
    return text != nullptr ? text : u"";
}

int SelectedRow(HWND list)
{
    return static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

int RowCount(HWND list)
{
    return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
}

// The number a row stands for; -1 when the row cannot be read.
LPARAM RowNumber(HWND list, int row)
{
    LVITEMW item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (row < 0 || !SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
        return -1;
    return item.lParam;
}

// Selecting a row that was not selected raises LVN_ITEMCHANGED before this call returns; in dialog
// 10023 that runs OnEditListNotify in the middle of the caller's work.
void SelectRow(HWND list, int row)
{
    LVITEMW item = {};
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// Rows are found by the number they stand for, not by position, so a refilled list gets the right
// row back. When no row has the number, the selection is left alone.
void SelectRowOf(HWND list, LPARAM number)
{
    for (int row = 0, count = RowCount(list); row < count; ++row)
        if (RowNumber(list, row) == number) {
            SelectRow(list, row);
            return;
        }
}

// The id fills the low word and the high word stays 0, so RefreshSlotControl does not take the
// request for one that the slot list made itself.
void RefreshControl(HWND dialog, SheetContext* sheet, int id)
{
    SendMessageW(dialog, SheetMsg::RefreshControl, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(sheet));
}

void RefreshDialog(HWND dialog, SheetContext* sheet)
{
    EnumChildWindows(dialog, RefreshChildProc, reinterpret_cast<LPARAM>(sheet));
}

void Enable(HWND dialog, int id, bool enabled)
{
    EnableWindow(GetDlgItem(dialog, id), enabled ? TRUE : FALSE);
}

INT PrinterInfo(SheetContext* sheet, PrinterInfoId id)
{
    return GetPrinterInfoInt(sheet->printerInfos, id, 0);
}

// 0 means that no definition is selected, whether the slot is missing or DeleteDefinition has
// found no neighbour to select.
ULONG_PTR SelectedOverlay(SheetContext* sheet)
{
    const ContextSlot* slot = FindContextSlot(sheet->slots, static_cast<UINT>(SheetSlotId::SelectedOverlay));
    return slot != nullptr ? slot->value : 0;
}

// The number is kept with the sheet and not only in the list control, so RunDefinitions can still
// read it after the button's procedure has returned.
void SetSelectedOverlay(SheetContext* sheet, ULONG_PTR number)
{
    AddContextSlot(&sheet->slots, static_cast<UINT>(SheetSlotId::SelectedOverlay), nullptr);
    SetSheetSlot(sheet, SheetSlotId::SelectedOverlay, number);
}

// The slot settings are reached by adding to the first id, so they must be numbered without gaps:
// index 2 is OverlaySlot1 + 2.
INT SlotSetting(UINT index)
{
    return static_cast<INT>(SettingId::OverlaySlot1) + static_cast<INT>(index);
}

SettingBlock* Definition(SheetContext* sheet, DWORD number)
{
    return sheet->table->GetBlock(kCategoryOverlay, static_cast<INT>(number), kBlockByNumber, 0);
}

// --- dialog 10022: the document's slots

void FillSlotList(HWND dialog, SheetContext* sheet)
{
    HWND list = GetDlgItem(dialog, kSlotList);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    const UINT n = UsableOverlaySlots(sheet);
    // Slots that are 0 or name a missing definition give no row, so a row's position can differ
    // from its slot's index. Each row therefore carries the definition's number as lParam.
    for (UINT i = 0; i < n; ++i) {
        const DWORD number = CurrentDword(sheet, SlotSetting(i));
        SettingBlock* block = number != 0 ? Definition(sheet, number) : nullptr;
        if (block == nullptr)
            continue;
        WCHAR text[kTextChars];
        lstrcpynW(text, Text(block, kName), kTextChars);
        LVITEMW item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        // The list view puts an item whose index is past the end at the end: with slots 5, 0, 7
        // the last one asks for row 2 and gets row 1. The second column is therefore written to
        // the returned row.
        item.iItem = static_cast<int>(i);
        item.pszText = text;
        item.lParam = static_cast<LPARAM>(number);
        const LRESULT row = SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        if (row < 0)
            continue;
        lstrcpynW(text, Text(block, kDisplay), kTextChars);
        LVITEMW cell = {};
        cell.iSubItem = 1;
        cell.pszText = text;
        SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
    }
    // RemoveFromSlots stores -1 as a DWORD when no row remains. The cast to INT makes it -1 again,
    // also where LPARAM is 64 bits wide, and no row matches it.
    const auto chosen = static_cast<INT>(CurrentDword(sheet, static_cast<INT>(SettingId::OverlayListSelection)));
    SelectRowOf(list, static_cast<LPARAM>(chosen));
}

// The definition chosen in the list of all definitions; -1 for none.
LPARAM SelectedDefinition(HWND dialog)
{
    HWND list = GetDlgItem(dialog, kDefinitionList);
    return RowNumber(list, SelectedRow(list));
}

// The Add button is disabled for a definition that this finds, which keeps one definition from
// being put into two slots.
bool InSlotList(HWND dialog, LPARAM number)
{
    HWND list = GetDlgItem(dialog, kSlotList);
    for (int row = 0, count = RowCount(list); row < count; ++row)
        if (RowNumber(list, row) == number)
            return true;
    return false;
}

// Puts the chosen definition into the first slot that holds 0 and marks the definition as in use.
// No chosen row reads as -1 and ends the method at once, as does a full list after its message.
LRESULT AddToSlots(HWND dialog, SheetContext* sheet)
{
    const LPARAM number = SelectedDefinition(dialog);
    if (number <= 0)
        return 0;
    if (RowCount(GetDlgItem(dialog, kSlotList)) >= PrinterInfo(sheet, PrinterInfoId::OverlaySlotCount)) {
        ShowMessage(dialog, sheet, kSlotsFull, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    const UINT n = UsableOverlaySlots(sheet);
    for (UINT i = 0; i < n; ++i) {
        if (CurrentDword(sheet, SlotSetting(i)) != 0)
            continue;
        sheet->table->SetCurrentDword(SlotSetting(i), static_cast<DWORD>(number));
        if (SettingBlock* block = Definition(sheet, static_cast<DWORD>(number)))
            block->flags |= kInUse;
        break;
    }
    // The new row changes what the Add button may do, so the list is refilled before the button
    // looks at it.
    RefreshControl(dialog, sheet, kSlotList);
    RefreshControl(dialog, sheet, kAddToSlots);
    return 0;
}

// Closes the gap in the slots: with 5, 7, 9 and 7 chosen, the second slot takes 9 and the third
// becomes 0, giving 5, 9, 0. A neighbouring row is then stored as the list's selection.
LRESULT RemoveFromSlots(HWND dialog, SheetContext* sheet)
{
    HWND list = GetDlgItem(dialog, kSlotList);
    const int row = SelectedRow(list);
    const LPARAM number = RowNumber(list, row);
    if (number <= 0)
        return 0;
    const UINT n = UsableOverlaySlots(sheet);
    bool found = false;
    for (UINT i = 0; i < n; ++i) {
        if (!found && CurrentDword(sheet, SlotSetting(i)) == static_cast<DWORD>(number))
            found = true;
        // From the found slot on, each slot takes its successor's value, and the last takes 0.
        // Going upwards matters, since each successor must be read before it is overwritten.
        if (found)
            sheet->table->SetCurrentDword(SlotSetting(i), i + 1 < n ? CurrentDword(sheet, SlotSetting(i + 1)) : 0);
    }
    if (SettingBlock* block = Definition(sheet, static_cast<DWORD>(number)))
        block->flags &= ~kInUse;
    // The neighbour is read before the refresh, which refills the list. The row below is
    // preferred, then the one above; for the only row RowNumber gives -1, and nothing will be
    // selected.
    const LPARAM next = row + 1 < RowCount(list) ? RowNumber(list, row + 1) : RowNumber(list, row - 1);
    sheet->table->SetCurrentDword(static_cast<INT>(SettingId::OverlayListSelection), static_cast<DWORD>(next));
    RefreshDialog(dialog, sheet);
    return 0;
}

// Marks the definitions held by slots before the button's procedure handles the click, because
// DeleteDefinition relies on the mark to ask first. The work after a click is done only when that
// procedure answers other than 0.
LRESULT RunDefinitions(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, SheetContext* sheet)
{
    const bool clicked = message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED;
    if (clicked) {
        const UINT n = UsableOverlaySlots(sheet);
        for (UINT i = 0; i < n; ++i)
            if (SettingBlock* block = Definition(sheet, CurrentDword(sheet, SlotSetting(i))))
                block->flags |= kInUse;
    }
    const LRESULT result = CmnButtonProc(dialog, message, wParam, lParam);
    if (clicked && result != 0) {
        // Definitions may have been deleted that slots still name, so the slots are compacted
        // before the refresh reads them. The selection left by dialog 10023 is stored as the
        // setting its InitPage starts from.
        CompactOverlaySlots(sheet);
        sheet->table->SetCurrentDword(static_cast<INT>(SettingId::OverlayEditSelection),
                                      static_cast<DWORD>(SelectedOverlay(sheet)));
        CmnRefreshLinkedControls(sheet, kDefinitionsButton, dialog);
        RefreshDialog(dialog, sheet);
    }
    return result;
}

// The common button procedure sees every notification, but only a click prints. The message
// appears only when a definition is chosen and OverlayTestPrint reports success.
LRESULT TestPrint(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, SheetContext* sheet)
{
    CmnButtonProc(dialog, message, wParam, lParam);
    if (HIWORD(wParam) != BN_CLICKED)
        return 0;
    const LPARAM number = SelectedDefinition(dialog);
    if (number > 0 && OverlayTestPrint(sheet, static_cast<UINT>(number)))
        ShowMessage(dialog, sheet, kTestPrinted, MB_OK | MB_ICONINFORMATION);
    return 0;
}

LRESULT RefreshSlotControl(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, SheetContext* sheet, UINT id)
{
    HWND definitions = GetDlgItem(dialog, kDefinitionList);
    const int chosen = SelectedRow(definitions);
    switch (id) {
    case kSlotList:
        // A high word naming the slot list marks a refresh that the list itself caused; refilling
        // it then would delete the rows the user is working in.
        if (HIWORD(wParam) != kSlotList)
            FillSlotList(dialog, sheet);
        return 1;
    case kAddToSlots:
        // The common procedure runs first, so the enabled state set afterwards is the one that
        // remains. The other buttons here keep the same order.
        CmnButtonProc(dialog, message, wParam, lParam);
        Enable(dialog, id,
               chosen >= 0 && !InSlotList(dialog, RowNumber(definitions, chosen)) &&
                   RowCount(GetDlgItem(dialog, kSlotList)) <= PrinterInfo(sheet, PrinterInfoId::OverlaySlotCount));
        return 1;
    case kRemoveFromSlots:
        CmnButtonProc(dialog, message, wParam, lParam);
        Enable(dialog, id, SelectedRow(GetDlgItem(dialog, kSlotList)) >= 0);
        return 1;
    case kDefinitionList: return CmnListViewProc(dialog, message, wParam, lParam);
    case kDefinitionsButton: return CmnButtonProc(dialog, message, wParam, lParam);
    case kTestPrint:
        CmnButtonProc(dialog, message, wParam, lParam);
        Enable(dialog, id, chosen >= 0);
        return 1;
    default: return 0;
    }
}

// --- dialog 10023: the definitions

SettingGroup* Definitions(SheetContext* sheet)
{
    return sheet->table->FindGroup(kCategoryOverlay);
}

SettingBlock* Scratch(SheetContext* sheet)
{
    return sheet->table->GetBlock(kCategoryOverlay, static_cast<INT>(kScratch), kBlockByNumber, 0);
}

// Finds a definition among the edited copies of dialog 10023, whereas Definition looks in the
// table by number for the slots of dialog 10022.
SettingBlock* EditedCopy(SheetContext* sheet, ULONG_PTR number)
{
    return FindEditedCopy(sheet, kCategoryOverlay, static_cast<UINT>(number));
}

// The number after the largest of the definitions; below 1000 or the lowest free one.
INT NewDefinitionNumber(SheetContext* sheet)
{
    UINT largest = 0;
    // The scratch is passed over, as its 1001 would otherwise be the largest number. With 1, 2 and
    // 7 the answer is 8; once 999 is taken, a free number from 1 to 999 is looked for instead.
    if (SettingGroup* group = Definitions(sheet))
        for (INT i = 0; i < group->count; ++i)
            if (group->blocks[i]->number != kScratch && group->blocks[i]->number > largest)
                largest = group->blocks[i]->number;
    if (largest < static_cast<UINT>(kHighestDefinition))
        return static_cast<INT>(largest) + 1;
    return sheet->table->FindFreeNumber(kCategoryOverlay, 1, kHighestDefinition);
}

// Replaces the scratch by `block` (numbered as the scratch, flags 4 and 8) and selects it.
void InstallScratch(SheetContext* sheet, SettingBlock* block)
{
    // A newly loaded scratch counts as unedited, so the Update button stays disabled and OK does
    // not ask about changes until something is edited.
    if (block != nullptr)
        block->flags &= ~kSettingBlockChanged;
    InstallEditScratch(sheet, kCategoryOverlay, kScratch, block);
}

// The scratch loaded from the edited copy of `number`.
void LoadScratch(SheetContext* sheet, ULONG_PTR number)
{
    SettingBlock* copy = EditedCopy(sheet, number);
    SettingBlock* block = copy != nullptr ? CloneSettingBlock(copy) : nullptr;
    // The reserved field remembers which definition the scratch was loaded from; OnEditListNotify
    // compares it with a selected row to tell whether a reload is needed.
    if (block != nullptr)
        block->reserved = copy->number;
    InstallScratch(sheet, block);
}

// Form numbers: digits separated by " " and ","; one to three numbers of at most 32767.
BOOL CheckForms(HWND dialog, SheetContext* sheet, const WCHAR* text, std::u16string* normal)
{
    if (text[0] == 0)
        return Refuse(dialog, sheet, kFormsEmpty, kFormsEdit);
    int count = 0;
    // Rebuilds the text in one form while checking it: "007, 12" becomes "7,12", since runs of
    // separators collapse to one comma and leading zeros vanish. The result is appended, so the
    // caller must pass an empty string.
    for (UINT i = 0; text[i] != 0 && i < kFormsChars;) {
        if (text[i] == u' ' || text[i] == u',') {
            ++i;
            continue;
        }
        if (text[i] < u'0' || text[i] > u'9')
            return Refuse(dialog, sheet, kFormsCharacter, kFormsEdit);
        INT value = 0;
        for (; i < kFormsChars && text[i] >= u'0' && text[i] <= u'9'; ++i) {
            value = value * 10 + (text[i] - u'0');
            // The limit is tested after each digit, so the value can never grow far enough to
            // overflow, however many digits follow.
            if (value > kHighestFormNumber)
                return Refuse(dialog, sheet, kFormTooLarge, kFormsEdit);
        }
        if (++count > 3)
            return Refuse(dialog, sheet, kTooManyForms, kFormsEdit);
        if (!normal->empty())
            normal->push_back(u',');
        for (char c : std::to_string(value))
            normal->push_back(static_cast<char16_t>(c));
    }
    // A text made of separators alone, such as " , ", passes the loop without a number and is
    // refused here.
    if (count == 0)
        return Refuse(dialog, sheet, kNoForm, kFormsEdit);
    return TRUE;
}

// Checks a copy of the text, which FormatPageRangeText may rewrite; the caller stores that copy
// when the answer is TRUE. Each kind of failure has its own message, and all of them send the
// focus to the range edit.
BOOL CheckRange(HWND dialog, SheetContext* sheet, const WCHAR* text, WCHAR normal[kPageRangeChars])
{
    lstrcpynW(normal, text, kPageRangeChars);
    if (normal[0] == 0)
        return Refuse(dialog, sheet, kRangeEmpty, kRangeEdit);
    switch (FormatPageRangeText(normal, kPageRangeChars)) {
    case kPageRangeValid: return TRUE;
    case kPageRangeTooLarge: return Refuse(dialog, sheet, kPageTooLarge, kRangeEdit);
    case kPageRangeTooLong: return Refuse(dialog, sheet, kRangeTooLong, kRangeEdit);
    default: return Refuse(dialog, sheet, kRangeInvalid, kRangeEdit);
    }
}

// Clears `flags` of a copy of the scratch numbered `number` after `UpdateOverlayDisplayText`.
SettingBlock* CopyOfScratch(SheetContext* sheet, SettingBlock* scratch, UINT number, UINT flags)
{
    // The scratch is fetched again after the display text is updated, because the update may have
    // replaced the block the pointer referred to.
    UpdateOverlayDisplayText(sheet, scratch);
    scratch = Scratch(sheet);
    SettingBlock* copy = scratch != nullptr ? CloneSettingBlock(scratch) : nullptr;
    if (copy == nullptr)
        return nullptr;
    // With its content now cloned, the scratch no longer counts as changed, which disables Update
    // until the next edit. The copy's flags are cleared separately, by the caller's mask.
    scratch->flags &= ~kSettingBlockChanged;
    copy->number = number;
    copy->reserved = 0;
    copy->flags &= ~flags;
    return copy;
}

// A dialog procedure hands over its result through DWLP_MSGRESULT and returns TRUE to make it
// count; the add and update buttons use 1 for done and 2 for a refused definition.
LRESULT Answer(HWND dialog, LONG_PTR result)
{
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, result);
    return 1;
}

// Turns the scratch into a new definition: validate, take a number, clone, add, select. False
// means that the user has been shown a refusal; a failed clone or insertion gives true without a
// message and changes no selection.
bool AddDefinition(HWND dialog, SheetContext* sheet)
{
    // Moving the focus to the button makes an edit field lose it, with its notifications, before
    // the scratch is read.
    SetFocus(GetDlgItem(dialog, kAdd));
    SettingBlock* scratch = Scratch(sheet);
    if (!ValidateOverlayRecord(&scratch, sheet, dialog, TRUE))
        return false;
    const INT number = NewDefinitionNumber(sheet);
    if (number <= 0) {
        Refuse(dialog, sheet, kDefinitionLimit, kAdd);
        return false;
    }
    // The scratch may come from a definition that a slot holds, but the new one is in no slot yet,
    // so the in-use mark is cleared as well. UpdateDefinition leaves that mark in place.
    SettingBlock* copy =
        CopyOfScratch(sheet, scratch, static_cast<UINT>(number), kSettingBlockChanged | kTableEditUnedited | kInUse);
    // The table owns the copy only when AddBlock answers 1; otherwise it still belongs to this
    // method and is freed here.
    if (copy == nullptr || sheet->table->AddBlock(copy, nullptr, 0) != 1) {
        MemFree(copy);
        return true;
    }
    // The scratch is tied to the new number, and that number selected, before the refresh. When
    // the refreshed list then selects the new row, OnEditListNotify finds both equal and neither
    // reloads the scratch nor starts another refresh.
    if (SettingBlock* current = Scratch(sheet))
        current->reserved = static_cast<UINT>(number);
    SetSelectedOverlay(sheet, static_cast<ULONG_PTR>(number));
    RefreshDialog(dialog, sheet);
    return true;
}

// Replaces the selected definition by a clone of the scratch under the same number, so slots that
// name it stay valid. It answers false only when validation has refused the scratch.
bool UpdateDefinition(HWND dialog, SheetContext* sheet)
{
    SetFocus(GetDlgItem(dialog, kUpdate));
    SettingBlock* scratch = Scratch(sheet);
    if (!ValidateOverlayRecord(&scratch, sheet, dialog, FALSE))
        return false;
    SettingBlock* old = EditedCopy(sheet, SelectedOverlay(sheet));
    if (old == nullptr)
        return true;
    SettingBlock* copy = CopyOfScratch(sheet, scratch, old->number, kSettingBlockChanged | kTableEditUnedited);
    if (copy == nullptr || sheet->table->AddBlock(copy, old, 1) != 1) {
        MemFree(copy);
        return true;
    }
    // The old block goes only after its replacement is in the table, so a failed insertion leaves
    // the definition as it was.
    sheet->table->RemoveBlock(old);
    RefreshDialog(dialog, sheet);
    return true;
}

// Removes the selected definition, after a question if a slot holds it, and moves the selection to
// a neighbour. The slots themselves are not touched here; RunDefinitions compacts them later.
void DeleteDefinition(HWND dialog, SheetContext* sheet)
{
    const ULONG_PTR number = SelectedOverlay(sheet);
    SettingBlock* copy = EditedCopy(sheet, number);
    if (copy == nullptr)
        return;
    if ((copy->flags & kInUse) != 0 &&
        ShowMessage(dialog, sheet, kDeleteInUse, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    // The neighbour is found while the deleted row is still in the list: the row below, or the one
    // above for the last row. Deleting the third of three rows selects the second.
    HWND list = GetDlgItem(dialog, kEditList);
    const int row = SelectedRow(list);
    LPARAM neighbour = row >= 0 && row + 1 < RowCount(list) ? RowNumber(list, row + 1) : -1;
    if (neighbour <= 0 && row > 0)
        neighbour = RowNumber(list, row - 1);
    sheet->table->RemoveBlock(copy);
    SettingBlock* next = neighbour > 0 ? EditedCopy(sheet, static_cast<ULONG_PTR>(neighbour)) : nullptr;
    // Selection and scratch are set together before the refresh, so the list's notification finds
    // them in agreement. With no definition left, the selection becomes 0 and the scratch is built
    // anew from the definitions' defaults.
    if (next != nullptr) {
        SetSelectedOverlay(sheet, next->number);
        LoadScratch(sheet, next->number);
    } else {
        SetSelectedOverlay(sheet, 0);
        InstallScratch(sheet, BuildSettingBlock(sheet->definitions, kCategoryOverlay, kScratch));
    }
    RefreshDialog(dialog, sheet);
}

// 0 for every notification: a dialog procedure's TRUE would answer DWLP_MSGRESULT, which the
// add and update buttons set, and refuse LVN_ITEMCHANGING.
LRESULT OnEditListNotify(HWND dialog, SheetContext* sheet, const NMHDR* header)
{
    HWND list = GetDlgItem(dialog, kEditList);
    // A click beside the rows reports item -1 and would leave the list without a selection; the
    // last row is selected instead. With four rows, item -1 selects row 3.
    if (header->code == static_cast<UINT>(NM_CLICK) || header->code == static_cast<UINT>(NM_DBLCLK)) {
        const int count = RowCount(list);
        const int row = reinterpret_cast<const NMITEMACTIVATE*>(header)->iItem;
        if (count > 0)
            SelectRow(list, row >= 0 && row < count ? row : count - 1);
        return 0;
    }
    // Only the row that gains the selection is of interest; the notification for the row that
    // loses it ends here.
    if (header->code != static_cast<UINT>(LVN_ITEMCHANGED) ||
        (reinterpret_cast<const NMLISTVIEW*>(header)->uNewState & LVIS_SELECTED) == 0)
        return 0;
    const LPARAM number = RowNumber(list, reinterpret_cast<const NMLISTVIEW*>(header)->iItem);
    if (number <= 0)
        return 0;
    // Selecting the row whose edit is pending keeps the edit.
    SettingBlock* scratch = Scratch(sheet);
    if (scratch != nullptr && scratch->reserved == static_cast<UINT>(number) &&
        SelectedOverlay(sheet) == static_cast<ULONG_PTR>(number))
        return 0;
    // The new number and its scratch must be in place before the controls are refreshed, because
    // the refresh selects the row of SelectedOverlay and the edits show the scratch.
    SetSelectedOverlay(sheet, static_cast<ULONG_PTR>(number));
    LoadScratch(sheet, static_cast<ULONG_PTR>(number));
    CmnRefreshLinkedControls(sheet, kEditList, dialog);
    RefreshDialog(dialog, sheet);
    return 0;
}

// Refreshes one control of dialog 10023 from the scratch, the selection and the number of edited
// copies. InitControl uses it too, for all controls but the list.
LRESULT RefreshDefinitionControl(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, SheetContext* sheet, UINT id)
{
    SettingBlock* scratch = Scratch(sheet);
    const bool chosen = SelectedRow(GetDlgItem(dialog, kEditList)) >= 0;
    switch (id) {
    case kEditList: {
        const LRESULT result = CmnListViewProc(dialog, message, wParam, lParam);
        // After the common procedure has handled the list, the row of the selected overlay is
        // selected again by its number.
        SelectRowOf(GetDlgItem(dialog, kEditList), static_cast<LPARAM>(SelectedOverlay(sheet)));
        return result;
    }
    case kAdd:
        if (scratch != nullptr)
            Enable(dialog, id,
                   CountEditedCopies(sheet, kCategoryOverlay) < PrinterInfo(sheet, PrinterInfoId::OverlayLimit));
        return 1;
    case kDelete: Enable(dialog, id, chosen); return 1;
    case kUpdate:
        // Update needs both a row to replace and a scratch that has been edited since it was
        // loaded, added or updated.
        Enable(dialog, id, chosen && scratch != nullptr && (scratch->flags & kSettingBlockChanged) != 0);
        return 1;
    case kNameEdit:
    case kFormsEdit:
    case kRangeEdit: return CmnEditProc(dialog, message, wParam, lParam);
    case kSelectionCombo: return CmnComboBoxProc(dialog, message, wParam, lParam);
    default: return 0;
    }
}

LRESULT EditCommand(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, SheetContext* sheet, UINT id);

// The buttons follow the edits: a changed definition can be added or updated.
LRESULT DefinitionCommand(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, SheetContext* sheet, UINT id)
{
    // The command runs first, since the buttons are then set from the scratch it may have changed.
    const LRESULT result = EditCommand(dialog, message, wParam, lParam, sheet, id);
    if (id == kNameEdit || id == kFormsEdit || id == kSelectionCombo || id == kRangeEdit)
        for (int button : {kAdd, kUpdate, kDelete})
            RefreshControl(dialog, sheet, button);
    return result;
}

// Add and Update answer through DWLP_MSGRESULT, the other controls directly. The page selection
// and the page range are kept in step here: each changes the other when the two no longer fit.
LRESULT EditCommand(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, SheetContext* sheet, UINT id)
{
    const bool clicked = HIWORD(wParam) == BN_CLICKED;
    switch (id) {
    case kAdd: return clicked ? Answer(dialog, AddDefinition(dialog, sheet) ? 1 : 2) : 0;
    case kUpdate: return clicked ? Answer(dialog, UpdateDefinition(dialog, sheet) ? 1 : 2) : 0;
    case kDelete:
        if (clicked)
            DeleteDefinition(dialog, sheet);
        return 1;
    case kNameEdit:
    case kFormsEdit: return CmnEditProc(dialog, message, wParam, lParam);
    case kSelectionCombo: {
        const LRESULT result = CmnComboBoxProc(dialog, message, wParam, lParam);
        SettingBlock* scratch = Scratch(sheet);
        // A range has no meaning under another page selection, so it is emptied. The edit then
        // reports a change with length 0, which the range branch ignores, so the selection is not
        // switched back.
        if (scratch != nullptr && GetSettingDword(scratch, kSelection) != kPageSelectionRange &&
            Text(scratch, kRange)[0] != 0) {
            sheet->table->SetCurrentString(kRange, u"");
            RefreshControl(dialog, sheet, kRangeEdit);
        }
        return result;
    }
    case kRangeEdit: {
        const LRESULT result = CmnEditProc(dialog, message, wParam, lParam);
        SettingBlock* scratch = Scratch(sheet);
        // Typing a range switches the page selection to it. An empty text does not, and once the
        // selection is a range, further typing leaves the combo box alone.
        if (HIWORD(wParam) == EN_CHANGE && scratch != nullptr &&
            GetWindowTextLengthW(GetDlgItem(dialog, kRangeEdit)) > 0 &&
            GetSettingDword(scratch, kSelection) != kPageSelectionRange) {
            sheet->table->SetCurrentDword(kSelection, kPageSelectionRange);
            RefreshControl(dialog, sheet, kSelectionCombo);
        }
        return result;
    }
    default: return 0;
    }
}

// OK keeps the definitions (after the pending edit when the user wants it); Cancel and Close
// drop every edit of the dialog.
LRESULT CloseDefinitions(HWND dialog, SheetContext* sheet, INT button)
{
    SettingBlock* scratch = Scratch(sheet);
    const bool keep = button == IDOK;
    // The question comes only with OK and an edited scratch. If the user answers yes and the
    // update is refused, the dialog stays open on the control to mend; a no goes on to close
    // without updating.
    if (keep && scratch != nullptr && (scratch->flags & kSettingBlockChanged) != 0 &&
        ShowMessage(dialog, sheet, kKeepChanges, MB_YESNO | MB_ICONEXCLAMATION) == IDYES &&
        !UpdateDefinition(dialog, sheet))
        return 1;
    // The table edit is ended before the dialog closes. Any button other than OK takes the
    // IDCANCEL path.
    EndUserTableEdit(sheet, kCategoryOverlay, kScratch, keep ? 8 : IDCANCEL);
    EndDialog(dialog, button);
    return 1;
}

}  // namespace

// Checks name, forms, page range and, for a new definition, the limit, stopping at the first
// refusal. Forms and range are written back in their normal form, so even a record refused later
// may have been changed. The caller's pointer is updated and must be used instead of any older
// one.
BOOL ValidateOverlayRecord(SettingBlock** definition, SheetContext* sheet, HWND dialog, BOOL isNew)
{
    if (definition == nullptr || *definition == nullptr)
        return FALSE;
    const WCHAR* name = Text(*definition, kName);
    if (name[0] == 0)
        return Refuse(dialog, sheet, kNameEmpty, kNameEdit);
    for (const WCHAR* c = name; *c != 0; ++c)
        if (*c == u'!')
            return Refuse(dialog, sheet, kNameMark, kNameEdit);
    std::u16string forms;
    if (!CheckForms(dialog, sheet, Text(*definition, kForms), &forms))
        return FALSE;
    // Storing a string may replace the current block, so the pointer is fetched again before the
    // record is read further.
    sheet->table->SetCurrentString(kForms, forms.c_str());
    *definition = sheet->table->CurrentBlock();
    // The range is checked only when the page selection uses it; for any other selection its text
    // is left as it is.
    if (GetSettingDword(*definition, kSelection) == kPageSelectionRange) {
        WCHAR range[kPageRangeChars];
        if (!CheckRange(dialog, sheet, Text(*definition, kRange), range))
            return FALSE;
        sheet->table->SetCurrentString(kRange, range);
        *definition = sheet->table->CurrentBlock();
    }
    // Updating replaces an existing definition and adds none, so the limit applies only to a new
    // one.
    if (isNew && CountEditedCopies(sheet, kCategoryOverlay) >= PrinterInfo(sheet, PrinterInfoId::OverlayLimit)) {
        Refuse(dialog, sheet, kDefinitionLimit, kAdd);
        return FALSE;
    }
    return TRUE;
}

// The button's own action comes first, and the slots are compacted after a click, so they take
// account of what that action did to the definitions.
LRESULT CALLBACK OverlayCompactBtnProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CmnButtonProc(dialog, message, wParam, lParam);
    SheetContext* sheet = CmnGetSheetContext(dialog);
    if (sheet != nullptr && message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
        CompactOverlaySlots(sheet);
    return result;
}

// Serves dialog 10022. Messages for a control without a record are answered with 0. The two lists
// go to the common list procedure, and the buttons to the methods above.
LRESULT CALLBACK OverlayDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    SheetContext* sheet = CmnGetSheetContext(dialog);
    const UINT id = CmnGetControlId(dialog, message, wParam, lParam);
    if (sheet == nullptr || sheet->table == nullptr || !HasRecord(sheet, id))
        return 0;
    switch (message) {
    case SheetMsg::InitPage: return 1;
    case SheetMsg::PageCommand: EndDialog(dialog, LOWORD(wParam)); return 1;
    case SheetMsg::InitControl:
        return id == kSlotList || id == kDefinitionList ? CmnListViewProc(dialog, message, wParam, lParam) : 0;
    case WM_NOTIFY: {
        if (id != kSlotList && id != kDefinitionList)
            return 0;
        const LRESULT result = CmnListViewProc(dialog, message, wParam, lParam);
        // The buttons follow the lists' selections.
        for (int button : {kAddToSlots, kRemoveFromSlots, kTestPrint})
            RefreshControl(dialog, sheet, button);
        return result;
    }
    case SheetMsg::RefreshControl: return RefreshSlotControl(dialog, message, wParam, lParam, sheet, id);
    case WM_COMMAND:
        switch (id) {
        case kAddToSlots: return HIWORD(wParam) == BN_CLICKED ? AddToSlots(dialog, sheet) : 0;
        case kRemoveFromSlots: return HIWORD(wParam) == BN_CLICKED ? RemoveFromSlots(dialog, sheet) : 0;
        case kDefinitionsButton: return RunDefinitions(dialog, message, wParam, lParam, sheet);
        case kTestPrint: return TestPrint(dialog, message, wParam, lParam, sheet);
        default: return 0;
        }
    default: return 0;
    }
}

// Serves dialog 10023. InitPage starts the table edit that the other messages work on, and
// PageCommand ends it through CloseDefinitions, so the edited copies and the scratch are there
// only in between.
LRESULT CALLBACK OverlayDefinitionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    SheetContext* sheet = CmnGetSheetContext(dialog);
    const UINT id = CmnGetControlId(dialog, message, wParam, lParam);
    if (sheet == nullptr || sheet->table == nullptr || !HasRecord(sheet, id))
        return 0;
    switch (message) {
    case SheetMsg::InitPage:
        // The selection is taken from the setting that RunDefinitions stores. The copies must be
        // made next, because EditedCopy looks for the selected number among them.
        SetSelectedOverlay(sheet, CurrentDword(sheet, static_cast<INT>(SettingId::OverlayEditSelection)));
        CopyUserTableForEdit(sheet, kCategoryOverlay, kScratch);
        // The edits show the chosen definition; without one, the first (or the defaults).
        if (EditedCopy(sheet, SelectedOverlay(sheet)) != nullptr)
            LoadScratch(sheet, SelectedOverlay(sheet));
        else if (SettingBlock* scratch = Scratch(sheet))
            SetSelectedOverlay(sheet, scratch->reserved);
        return 1;
    case SheetMsg::PageCommand: return CloseDefinitions(dialog, sheet, LOWORD(wParam));
    case SheetMsg::InitControl:
        if (id == kEditList)
            return CmnListViewProc(dialog, message, wParam, lParam);
        return RefreshDefinitionControl(dialog, message, wParam, lParam, sheet, id);
    case SheetMsg::RefreshControl: return RefreshDefinitionControl(dialog, message, wParam, lParam, sheet, id);
    case WM_NOTIFY:
        // Only the definition list is of interest, and the notification is read through lParam, so
        // 0 is turned away before the cast.
        if (id != kEditList || lParam == 0)
            return 0;
        return OnEditListNotify(dialog, sheet, reinterpret_cast<const NMHDR*>(lParam));
    case WM_COMMAND: return DefinitionCommand(dialog, message, wParam, lParam, sheet, id);
    default: return 0;
    }
}
