// JobAccountingDlgProc: the dialogs 10040, 10042 and 10043 and their user-code controls;
// RunAccountingDialog: the prompt at print time.
#include "ui/features/job_accounting_dialog.h"

#include <cstring>
#include <iterator>

#include "common/database/definition_views.h"
#include "common/devmode/devmode_holder.h"
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "common/services/memory.h"
#include "ui/controls/page_framework.h"
#include "ui/entry/document_record.h"
#include "ui/features/account_code.h"
#include "ui/features/page_handlers.h"

namespace {

// The first three ids are enabled and disabled together in the refresh; 20146 is the field the
// print-time prompt reads instead.
constexpr int kUserCodeLabel = 20122;
constexpr int kUserCodeNote = 20123;
constexpr int kSettingsUserCode = 20145;
constexpr int kPromptUserCode = 20146;

// Null without a table, so the dialog procedure tests the block before it uses it.
SettingBlock* CurrentBlock(SheetContext* sheet)
{
    return sheet->table != nullptr ? sheet->table->CurrentBlock() : nullptr;
}

// The user code is set in the settings dialog only when it is not asked at print time.
bool CodeEditable(SettingBlock* block)
{
    // For example, account 5 with mode 1 can be edited, while mode 2, or account 0 in any mode,
    // cannot.
    return GetSettingDword(block, SettingId::AccountId) != 0 && GetSettingDword(block, SettingId::AccountMode) != 2;
}

// Decodes the stored user data into the block's AccountName entry, so that the controls can show
// it. Without such an entry, or with one of size 0, nothing is changed.
void ShowDecodedName(SettingBlock* block)
{
    SettingEntry* name = FindSettingEntry(block, static_cast<INT>(SettingId::AccountName));
    if (name == nullptr || name->size == 0)
        return;
    UINT size = 0;
    const BYTE* encoded = GetSettingBinary(block, static_cast<INT>(SettingId::AccountUserData), &size);
    WCHAR text[kAccountDecodeMaxChars + 1] = {};
    // The smaller of the entry's size and the local buffer, so the decoded text is held to both
    // limits.
    const UINT capacity = name->size < std::size(text) ? name->size : static_cast<UINT>(std::size(text));
    // Missing user data is passed with length 0, so the null pointer goes with no bytes to read.
    PackAccountText(text, capacity, reinterpret_cast<const char*>(encoded), encoded != nullptr ? size : 0);
    SetEntryString(block, name, text);
}

// Stores the control's encoded code; FALSE keeps the dialog open.
BOOL StoreUserCode(HWND dialog, SheetContext* sheet, UINT controlId)
{
    // Zeroed first, because a fixed number of bytes is stored: those the read does not fill go
    // into the setting as zeros. When the read fails, the old code stays.
    char field[kAccountFieldBufferBytes] = {};
    if (!ReadAccountField(dialog, sheet, field, controlId))
        return FALSE;
    sheet->table->SetCurrentBinary(static_cast<INT>(SettingId::AccountUserData), reinterpret_cast<const BYTE*>(field),
                                   kAccountUserDataBytes);
    return TRUE;
}

}  // namespace

LRESULT CALLBACK JobAccountingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    SheetContext* sheet = CmnGetSheetContext(dialog);
    if (sheet == nullptr || sheet->resources == nullptr)
        return 0;
    const ResourceData* record = sheet->resources->Find(static_cast<INT>(CmnGetControlId(dialog, message, wParam, lParam)));
    if (record == nullptr)
        return 0;
    SettingBlock* block = CurrentBlock(sheet);
    if (message == SheetMsg::RefreshControl) {
        // The type handler goes first, so the enabling below has the last word on these controls.
        const LRESULT result = CallControlTypeHandler(dialog, message, wParam, lParam, sheet, record);
        const BOOL enabled = block != nullptr && CodeEditable(block);
        for (int id : {kUserCodeLabel, kUserCodeNote, kSettingsUserCode}) {
            if (HWND control = GetDlgItem(dialog, id))
                EnableWindow(control, enabled);
        }
        return result;
    }
    // Done before the type handler gets the message, so the decoded name is already in the block
    // by then.
    if (message == SheetMsg::InitPage && block != nullptr)
        ShowDecodedName(block);
    if (message == SheetMsg::PageCommand && LOWORD(wParam) == IDOK && block != nullptr) {
        // The command carries the dialog's id in the high word and the button in the low word.
        const UINT dialogId = HIWORD(wParam);
        // Returning 0 here skips the type handler, which is what holds the dialog open when the
        // code is not accepted.
        if (dialogId == kAccountingSettingsDialog && CodeEditable(block) &&
            !StoreUserCode(dialog, sheet, kSettingsUserCode))
            return 0;
        // CodeEditable would not do here: it is false in mode 2, the mode in which
        // RunAccountingDialog opens this prompt. A chosen account is enough.
        if (dialogId == kAccountAndCodePromptDialog && GetSettingDword(block, SettingId::AccountId) != 0 &&
            !StoreUserCode(dialog, sheet, kPromptUserCode))
            return 0;
    }
    return CallControlTypeHandler(dialog, message, wParam, lParam, sheet, record);
}

// The caller's account and code are written only on OK, and the code only in mode 2; in the other
// cases they keep their contents.
INT_PTR RunAccountingDialog(HANDLE printer, PRINTER_INFO_2W* printerInfo, HDC, DocumentHookState* state,
                            UINT* accountId, char* code, UINT codeSize)
{
    DocumentRecord* record = state != nullptr ? state->record : nullptr;
    if (accountId == nullptr || code == nullptr || codeSize == 0 || record == nullptr || record->holder == nullptr ||
        record->holder->accessor == nullptr)
        return IDCANCEL;
    // Mode 1 asks for the account and mode 2 for account and code. Any other mode returns IDCANCEL
    // without showing a dialog.
    const INT mode = record->holder->accessor->GetInt(SettingId::AccountMode);
    if (mode != 1 && mode != 2)
        return IDCANCEL;
    INT ids[] = {static_cast<INT>(SettingId::AccountId), static_cast<INT>(SettingId::AccountUserData),
                 static_cast<INT>(SettingId::AccountMode), static_cast<INT>(SettingId::AccountName)};
    // The dialog works on a block of its own with just these four settings, so what the user
    // enters reaches the caller only through the copies below.
    SettingBlock* block = BuildSettingBlockFromIds(record->definitions, static_cast<UINT>(std::size(ids)), ids);
    if (block == nullptr)
        return IDCANCEL;
    const INT_PTR result =
        RunStandaloneDialog(printer, printerInfo, GetActiveWindow(),
                            mode == 1 ? kAccountPromptDialog : kAccountAndCodePromptDialog, block);
    if (result == IDOK) {
        *accountId = GetSettingDword(block, SettingId::AccountId);
        if (mode == 2) {
            UINT size = 0;
            const BYTE* encoded = GetSettingBinary(block, static_cast<INT>(SettingId::AccountUserData), &size);
            // Each limit gives up one byte for the terminator; with codeSize 4 at most 3
            // characters are copied. A codeSize of 0 was turned away above, so the subtraction
            // cannot wrap.
            const UINT room = codeSize - 1 < kAccountCodeBytes - 1 ? codeSize - 1 : kAccountCodeBytes - 1;
            const size_t length =
                encoded != nullptr ? strnlen(reinterpret_cast<const char*>(encoded), size < room ? size : room) : 0;
            // The stored data need not end in a zero, so the search for its end is bounded by its
            // size and the room. Missing data gives length 0 and an empty code.
            if (length != 0)
                std::memcpy(code, encoded, length);
            code[length] = 0;
        }
    }
    // Freed after the copying, since the account and code are read from this block.
    MemFree(block);
    return result;
}
