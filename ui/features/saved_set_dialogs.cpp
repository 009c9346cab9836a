// Saving the settings as a set (dialog 10052) and importing, exporting and deleting sets
// (buttons 20009, 20010, 20011).
#include <commdlg.h>

#include <string>

#include "common/constraints/sheet_context.h"
#include "common/devmode/secrets_at_rest.h"
#include "common/devmode/setting_table.h"
#include "common/services/memory.h"
#include "common/stores/setting_store.h"
#include "ui/controls/handler_common.h"
#include "ui/features/page_handlers.h"
#include "ui/features/saved_sets.h"

namespace {

// Carries out four operations on the sheet's document blocks: saving the current settings as a new
// set, importing one from a file, exporting the selected one and deleting it. Saving, importing
// and deleting change the table in memory first and then write the sets with SaveSetsToFile; if
// that write fails the user is told, but the change in memory stays. Export writes a copy to the
// chosen file and leaves the table alone. A block made here belongs to this code until AddBlock
// answers 1, so each failing path before that must free it.
constexpr int kSetNameEditId = 20109;
constexpr int kNameReadChars = 64;   // 63 characters and the NUL
constexpr INT_PTR kEndedWithChange = 8;
// Pairs of label and pattern, each ended by a NUL. The literal's own terminator supplies the
// second NUL that closes the list.
constexpr WCHAR kSetFileFilter[] = u"Driver Setting Files(*.xmd)\0*.xmd\0All Files (*.*)\0*.*\0";
constexpr int kQuestionChars = 65;
constexpr int kCaptionChars = 33;

OPENFILENAMEW SetFileRequest(HWND owner, WCHAR* path, DWORD flags)
{
    return FileDialogRequest(owner, path, kSetFileFilter, flags, u"xmd");
}

// The block of the number the set selector of the dialog shows, or NULL.
SettingBlock* SelectedSet(HWND dialog, SheetContext* sheet, LRESULT* data)
{
    HWND combo = GetDlgItem(dialog, kSetSelectorId);
    const LRESULT index = combo != nullptr ? SendMessageW(combo, CB_GETCURSEL, 0, 0) : -1;
    // CB_GETCURSEL answers -1 when nothing is selected, and a missing selector is treated alike.
    // The output is then not written, so callers set it to 0 beforehand.
    if (index < 0)
        return nullptr;
    *data = SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    // The item data is the set's number, so the lookup does not depend on the order of the list.
    return sheet->table->GetBlock(kCategoryDocument, static_cast<INT>(*data), kBlockByNumber, 0);
}

// The first of name, name(1), name(2) ... that no set and no built-in item has; every candidate
// is cut so that it holds at most 31 characters, as the set will store it.
bool UniqueSetName(SheetContext* sheet, const WCHAR* stored, WCHAR* out)
{
    // Candidate 0 is the bare name. The range gives one candidate more than there are set numbers.
    for (int k = 0; k <= kLastSavedSetNumber - kFirstSavedSetNumber + 1; ++k) {
        const std::string digits = k > 0 ? "(" + std::to_string(k) + ")" : "";
        WCHAR suffix[16] = {};
        const int suffixChars = static_cast<int>(digits.size());
        for (int i = 0; i < suffixChars; ++i)
            suffix[i] = static_cast<WCHAR>(digits[static_cast<size_t>(i)]);
        // The count includes the NUL. With the limit of 31 and the suffix \"(1)\", 29 is passed,
        // so 28 characters of the name stay and the whole comes to 31. A shorter name is kept
        // whole.
        lstrcpynW(out, stored, kSavedSetNameChars - suffixChars + 1);
        const int kept = lstrlenW(out);
        lstrcpynW(out + kept, suffix, kSettingBlockNameChars - kept);
        if (!IsSetNameTaken(sheet, out))
            return true;
    }
    return false;
}

LRESULT SaveCurrentSettings(HWND dialog, SheetContext* sheet)
{
    WCHAR name[kNameReadChars] = {};
    // The buffer is larger than the permitted length on purpose of the check below: a name of 40
    // characters arrives whole and is reported as too long, where a tighter buffer would silently
    // cut it.
    SendDlgItemMessageW(dialog, kSetNameEditId, WM_GETTEXT, kNameReadChars, reinterpret_cast<LPARAM>(name));
    const int length = lstrlenW(name);
    if (length == 0) {
        ShowSetMessage(dialog, sheet, kStringNameMissing);
        return 0;
    }
    if (length > kSavedSetNameChars) {
        ShowSetMessage(dialog, sheet, kStringNameTooLong);
        return 0;
    }
    SettingBlock* current = CurrentBlock(sheet);
    if (current == nullptr)
        return 0;
    // Name, number and limit are all checked before anything is cloned, so a refusal has nothing
    // to undo and the dialog stays open for another try.
    if (IsSetNameTaken(sheet, name)) {
        ShowSetMessage(dialog, sheet, kStringNameUsed);
        return 0;
    }
    const INT number = sheet->table->FindFreeNumber(kCategoryDocument, kFirstSavedSetNumber, kLastSavedSetNumber);
    // Two separate limits share one message: the number of user sets allowed, and the range of
    // numbers, where a negative result means none is free.
    if (CountUserSets(sheet) >= SavedSetLimit(sheet) || number < 0) {
        ShowSetMessage(dialog, sheet, kStringTooManySets);
        return 0;
    }
    SettingBlock* set = CloneSettingBlock(current);
    if (set == nullptr)
        return 0;
    // Source and target are the same block. Name, number and flags are set only afterwards, so
    // nothing the round trip does to the block can undo them.
    RoundTripThroughDevmode(sheet, set, set);
    SetSettingBlockName(set, name);
    set->number = static_cast<UINT>(number);
    set->flags = (set->flags & ~kSettingBlockChanged) | kSavedSetFlag;
    set->reserved = 0;
    // The set carries its own number as the selection, so it names itself when its settings are
    // used.
    SetSettingDword(set, SettingId::SavedSetSelection, static_cast<DWORD>(number));
    if (sheet->table->AddBlock(set, nullptr, 0) != 1) {
        MemFree(set);
        return 0;
    }
    if (!SaveSetsToFile(sheet))
        ShowSetMessage(dialog, sheet, kStringFileFailed);
    // Reached only once the table holds the set. The current settings now equal it, so they select
    // it and no longer count as changed.
    SetSettingDword(current, SettingId::SavedSetSelection, static_cast<DWORD>(number));
    current->flags &= ~kSettingBlockChanged;
    current->reserved = static_cast<UINT>(number);
    EndDialog(dialog, kEndedWithChange);
    return 1;
}

LRESULT ImportSet(HWND dialog, SheetContext* sheet)
{
    // Asked before the file dialog opens, so the user does not pick a file that could not be taken
    // in anyway.
    if (CountUserSets(sheet) >= SavedSetLimit(sheet)) {
        ShowSetMessage(dialog, sheet, kStringTooManySets);
        return 0;
    }
    WCHAR path[kStorePathChars] = {};
    OPENFILENAMEW request = SetFileRequest(dialog, path, OFN_FILEMUSTEXIST);
    // A cancelled dialog ends here with 1 and no message; nothing has been changed.
    if (!GetOpenFileNameW(&request))
        return 1;
    SettingBlock* stored = nullptr;
    {
        SettingStore file(sheet->definitions, path);
        // Only the first document block of the file is imported, whatever else it holds. The inner
        // scope ends the store before the sheet is touched.
        if (file.CountBlocks(kCategoryDocument, nullptr, 0) != 0)
            stored = file.ReadBlock(kCategoryDocument, 0, kStoreByPosition);
    }
    const INT number = sheet->table->FindFreeNumber(kCategoryDocument, kFirstSavedSetNumber, kLastSavedSetNumber);
    WCHAR name[kSettingBlockNameChars] = {};
    // The order of the tests matters: the name is read from stored, so the null test must come
    // first. It also decides the message, as a null block means the file failed and the other two
    // cases mean there is no room.
    if (stored == nullptr || number < 0 || !UniqueSetName(sheet, stored->name, name)) {
        const UINT message = stored == nullptr ? kStringFileFailed : kStringTooManySets;
        MemFree(stored);
        ShowSetMessage(dialog, sheet, message);
        return 0;
    }
    // A file from anywhere reaches the table only as the printer's DEVMODE holds it.
    SettingBlock* set = BuildSettingBlock(sheet->definitions, kCategoryDocument, 0);
    if (set == nullptr) {
        MemFree(stored);
        return 0;
    }
    RoundTripThroughDevmode(sheet, stored, set);
    MemFree(stored);
    // The number and name found earlier are given after the round trip, so those in the file never
    // reach the table.
    set->number = static_cast<UINT>(number);
    SetSettingBlockName(set, name);
    set->flags |= kSavedSetFlag;
    SetSettingDword(set, SettingId::SavedSetSelection, static_cast<DWORD>(number));
    if (sheet->table->AddBlock(set, nullptr, 0) != 1) {
        MemFree(set);
        return 0;
    }
    if (!SaveSetsToFile(sheet))
        ShowSetMessage(dialog, sheet, kStringFileFailed);
    // The refresh lets the dialog's controls take account of the new set.
    RefreshSheetControls(dialog, sheet);
    return 1;
}

LRESULT ExportSet(HWND dialog, SheetContext* sheet)
{
    WCHAR path[kStorePathChars] = {};
    OPENFILENAMEW request = SetFileRequest(dialog, path, OFN_OVERWRITEPROMPT);
    if (!GetSaveFileNameW(&request))
        return 1;
    LRESULT data = 0;
    SettingBlock* block = SelectedSet(dialog, sheet, &data);
    // Works on a copy, because the name, the secrets and the flags are changed below and the
    // sheet's own block must keep them.
    SettingBlock* copy = CloneSettingBlock(block);
    if (copy == nullptr)
        return 1;
    // The default set and number 0 take the text shown in the selector as their name in the file.
    if (data == kDefaultSetNumber || data == 0) {
        WCHAR text[kSettingBlockNameChars + 1] = {};
        GetDlgItemTextW(dialog, kSetSelectorId, text, kSettingBlockNameChars + 1);
        SetSettingBlockName(copy, text);
    }
    // The file is a set at rest: the job's secrets stay out of it.
    ClearSecretsAtRest(copy);
    copy->flags &= ~kSettingBlockChanged;
    BOOL saved = FALSE;
    {
        SettingStore file(sheet->definitions, path);
        file.WriteBlock(copy, kStoreAddIfAbsent);
        // The outcome of Save alone decides whether a failure is reported. The message waits until
        // the store has gone out of scope and the copy is freed.
        saved = file.Save();
    }
    MemFree(copy);
    if (!saved)
        ShowSetMessage(dialog, sheet, kStringFileFailed);
    return 1;
}

LRESULT DeleteSet(HWND dialog, SheetContext* sheet)
{
    WCHAR question[kQuestionChars] = {};
    WCHAR caption[kCaptionChars] = {};
    LoadSheetString(sheet, kStringDeleteQuestion, question, kQuestionChars);
    LoadSheetString(sheet, kStringDeleteCaption, caption, kCaptionChars);
    // Anything but Yes leaves the sets untouched. The selection is looked up only after the
    // answer.
    if (MessageBoxW(dialog, question, caption, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return 1;
    LRESULT data = 0;
    SettingBlock* block = SelectedSet(dialog, sheet, &data);
    // Only the user's own sets can go, whatever the button's state.
    if (block == nullptr || (block->flags & kSavedSetFlag) == 0 || data == kDefaultSetNumber || data == 0)
        return 1;
    // The block is not freed here and must not be used after this call. The file is written next,
    // so that it no longer holds the set.
    sheet->table->RemoveBlock(block);
    if (!SaveSetsToFile(sheet))
        ShowSetMessage(dialog, sheet, kStringFileFailed);
    RefreshSheetControls(dialog, sheet);
    return 1;
}

// Joins the message test to the lookup: a message other than a command gives NULL, which the
// button procedures turn into 0.
SheetContext* CommandSheet(HWND dialog, UINT message)
{
    return message == WM_COMMAND ? CmnGetSheetContext(dialog) : nullptr;
}

}  // namespace

LRESULT CALLBACK SaveSetDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    SheetContext* sheet = CmnGetSheetContext(dialog);
    if (message != SheetMsg::PageCommand || sheet == nullptr || sheet->table == nullptr)
        return 0;
    const WORD button = LOWORD(wParam);
    // A refused save returns 0 without ending the dialog, so the user can correct the name. Other
    // buttons close it with their own id as the result.
    if (button == IDOK)
        return SaveCurrentSettings(dialog, sheet);
    EndDialog(dialog, button);
    return 1;
}

LRESULT CALLBACK ImportSetBtnProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    SheetContext* sheet = CommandSheet(dialog, message);
    // A sheet without a table is answered with 0 before the operation starts, since ImportSet uses
    // the table without testing it.
    return sheet != nullptr && sheet->table != nullptr ? ImportSet(dialog, sheet) : 0;
}

LRESULT CALLBACK ExportSetBtnProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    SheetContext* sheet = CommandSheet(dialog, message);
    return sheet != nullptr && sheet->table != nullptr ? ExportSet(dialog, sheet) : 0;
}

LRESULT CALLBACK DeleteSetBtnProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    SheetContext* sheet = CommandSheet(dialog, message);
    return sheet != nullptr && sheet->table != nullptr ? DeleteSet(dialog, sheet) : 0;
}
