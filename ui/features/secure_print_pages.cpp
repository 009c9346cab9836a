// The secure-print controls of the document sheet: the held-job radio group, the settings
// button, the controls that depend on the mode, the job-name and PIN dialog 10017, the
// print-time job-name prompt 10018 and its required edit, and the settings dialog.
#include <cstring>

#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "common/services/memory.h"
#include "common/services/resources.h"
#include "common/stores/devopt_store.h"
#include "ui/controls/handler_common.h"
#include "ui/controls/page_framework.h"
#include "ui/controls/type_handlers.h"
#include "ui/features/page_handlers.h"
#include "ui/features/secure_print.h"

namespace {

using S = SettingId;

// The ids 1074 to 1077 have to stay consecutive: SetUpModeGroup disables the held-job buttons by
// counting from kSecurePin to kSecurePassword, so a button outside that run would stay enabled.
constexpr UINT kNormalPrint = 1073;
constexpr UINT kSecurePin = 1074;
constexpr UINT kSecureCard = 1075;
constexpr UINT kStoredJob = 1076;
constexpr UINT kSecurePassword = 1077;
constexpr UINT kModeGroup[] = {kNormalPrint, kStoredJob, kSecurePin, kSecurePassword, kSecureCard};
constexpr UINT kJobNameEdit = 1289;
constexpr UINT kPinEdit = 1292;
constexpr UINT kPinDialog = 10017;
constexpr UINT kRequiredTextChars = 9;

constexpr UINT kCaptionSecure = 1406;
constexpr UINT kCaptionCopies = 1441;
constexpr UINT kTextNoJobName = 1663;
constexpr UINT kTextPinLength = 1664;
constexpr UINT kTextCopiesReset = 1771;

// Ties one radio button to the three settings it stands for. ClickMode reads the rows forwards;
// CheckCurrentMode holds the reverse mapping in its own branches, so a new row needs a branch
// there too.
struct ModeRow {
    UINT control;
    INT jobType;
    INT keepJob;
    INT secureMode;
};
// Normal print has to stay first, because ClickMode starts from row 0 when no control matches. The
// PIN and stored-job rows differ only in keepJob; their secureMode of 0 leads to the built-in
// dialog, while 1 and 2 lead to the plug-in's.
constexpr ModeRow kModeRows[] = {
    {kNormalPrint, 0, 0, 0}, {kSecurePin, 2, 0, 0}, {kSecureCard, 2, 0, 2},
    {kStoredJob, 2, 1, 0},   {kSecurePassword, 2, 0, 1},
};

// Guards the group against its own nested messages during a click.
BOOL g_modeClickRunning = FALSE;

INT Value(SheetContext* sheet, S id)
{
    return static_cast<INT>(CurrentDword(sheet, static_cast<INT>(id)));
}

void Store(SheetContext* sheet, S id, INT value)
{
    sheet->table->SetCurrentDword(static_cast<INT>(id), static_cast<DWORD>(value));
}

// The result of Get is ignored, so value starts at 0: a read that writes nothing counts as an
// option that is not set.
INT Option(SheetContext* sheet, S id)
{
    INT value = 0;
    DWORD size = sizeof(value);
    DevOptStore(sheet->printer, sheet->printerInfo).Get(static_cast<INT>(id), &value, &size);
    return value;
}

// The three values describe one radio button together, so they are written as a set; changing one
// alone could make CheckCurrentMode pick another button.
void StoreMode(SheetContext* sheet, INT jobType, INT keepJob, INT secureMode)
{
    Store(sheet, S::JobType, jobType);
    Store(sheet, S::KeepJob, keepJob);
    Store(sheet, S::SecureMode, secureMode);
}

// Both buffers start empty, so a string that does not load gives a blank text instead of stray
// memory.
void Warn(SheetContext* sheet, HWND owner, UINT textId, UINT captionId)
{
    WCHAR text[256] = {};
    WCHAR caption[128] = {};
    LoadStringInUserLanguage(sheet->stringModule, textId, text, 256);
    LoadStringInUserLanguage(sheet->stringModule, captionId, caption, 128);
    MessageBoxW(owner, text, caption, MB_ICONEXCLAMATION);
}

// A control that is not on the page is skipped, so callers can pass the whole group without
// checking which buttons exist.
void Enable(HWND page, UINT id, BOOL on)
{
    if (HWND control = GetDlgItem(page, static_cast<int>(id)))
        EnableWindow(control, on);
}

// Visibility is separate from the enabled state: a button shown here can still be greyed by the
// option rules in SetUpModeGroup.
void Show(HWND page, UINT id, BOOL on)
{
    if (HWND control = GetDlgItem(page, static_cast<int>(id)))
        ShowWindow(control, on ? SW_SHOW : SW_HIDE);
}

// The group's set-up, once per page.
void SetUpModeGroup(SheetContext* sheet, HWND page)
{
    // Held jobs are available when either the storage option or the printer's standard storage
    // says so. With neither, normal print is the one button left enabled, and the settings are
    // reset to match it.
    const INT storage = Option(sheet, S::OptionStorage);
    const BOOL standard = GetPrinterInfoInt(sheet->printerInfos, PrinterInfoId::JobStorageStandard) != 0;
    if (storage == 0 && !standard) {
        Enable(page, kNormalPrint, TRUE);
        for (UINT id = kSecurePin; id <= kSecurePassword; ++id)
            Enable(page, id, FALSE);
        StoreMode(sheet, 0, 0, 0);
    } else {
        // A value of 1 or 2 forces one kind and doubles as the SecureMode number. With 2, for
        // example, only the card button is enabled and the settings become job type 2, keep 0,
        // mode 2.
        const INT secure = Option(sheet, S::OptionSecurePrint);
        if (secure == 1 || secure == 2) {
            const UINT only = secure == 1 ? kSecurePassword : kSecureCard;
            for (UINT id : kModeGroup)
                Enable(page, id, id == only);
            StoreMode(sheet, 2, 0, secure);
            Store(sheet, S::SpoolAllUi, 0);
        } else if (secure == 0) {
            for (UINT id : kModeGroup)
                Enable(page, id, TRUE);
            if (Option(sheet, S::OptionCardReader) == 0) {
                Enable(page, kSecureCard, FALSE);
                // The card button has just been disabled, so a current choice of the card kind
                // goes back to normal print, but only while SpoolAll is 0. The other kinds keep
                // their settings.
                if (Value(sheet, S::JobType) == 2 && Value(sheet, S::KeepJob) == 0 &&
                    Value(sheet, S::SecureMode) == 2 && Value(sheet, S::SpoolAll) == 0)
                    StoreMode(sheet, 0, 0, 0);
            }
        }
    }
    // A kind whose plug-in cannot be loaded is not offered.
    Show(page, kSecurePassword, CryptoPluginLoads(sheet->printer));
    Show(page, kSecureCard, CardPluginLoads(sheet->printer));
}

// Derives the button from the settings. KeepJob is tested before SecureMode, so job type 2 with
// KeepJob 1 shows as a stored job whatever the mode. A job type other than 0 or 2 leaves the
// buttons as they are.
void CheckCurrentMode(SheetContext* sheet, HWND page)
{
    const INT jobType = Value(sheet, S::JobType);
    UINT id = 0;
    if (jobType == 0) {
        id = kNormalPrint;
    } else if (jobType == 2) {
        const INT mode = Value(sheet, S::SecureMode);
        id = Value(sheet, S::KeepJob) != 0 ? kStoredJob
             : mode == 1                   ? kSecurePassword
             : mode == 2                   ? kSecureCard
                                           : kSecurePin;
    }
    if (id != 0)
        CheckRadioInList(page, sizeof(kModeGroup) / sizeof(kModeGroup[0]), kModeGroup, id);
}

void SendRefresh(HWND page, SheetContext* sheet, UINT id)
{
    SendMessageW(page, SheetMsg::RefreshControl, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(sheet));
}

// Stores the clicked kind, lets its dialog confirm or undo it, then brings the button and the
// spool setting in line with the outcome. The message box and dialogs run message loops, so a
// click arriving meanwhile is dropped by the flag.
LRESULT ClickMode(SheetContext* sheet, HWND page, UINT id)
{
    if (g_modeClickRunning)
        return 0;
    g_modeClickRunning = TRUE;
    // The PIN, stored-job and password kinds are held to one copy: 3 copies become 1, with a
    // notice. The card kind keeps its count.
    if ((id == kSecurePin || id == kStoredJob || id == kSecurePassword) && Value(sheet, S::Copies) > 1) {
        Store(sheet, S::Copies, 1);
        Warn(sheet, page, kTextCopiesReset, kCaptionCopies);
    }
    const ModeRow* row = &kModeRows[0];
    for (const ModeRow& candidate : kModeRows) {
        if (candidate.control == id)
            row = &candidate;
    }
    // This must come before the dialog: ShowSecurePrintSettings chooses the dialog from the stored
    // SecureMode, and a cancel may then overwrite these values through FallBack.
    StoreMode(sheet, row->jobType, row->keepJob, row->secureMode);
    if (id != kNormalPrint) {
        ShowSecurePrintSettings(sheet, page, FALSE);
        // The dialog may have fallen back to normal print, so the checked button is worked out
        // again from the settings, not from the clicked id.
        SendRefresh(page, sheet, kNormalPrint);
    }
    // SecureMode is read again here because row may no longer hold after a cancelled dialog. A
    // password or card job clears the shown value; otherwise it follows SpoolAll.
    Store(sheet, S::SpoolAllUi, Value(sheet, S::SecureMode) != 0 ? 0 : Value(sheet, S::SpoolAll));
    // Each path past the set flag has to reach this line. The flag is global, so an early return
    // above would leave the radio group ignoring clicks.
    g_modeClickRunning = FALSE;
    return 1;
}

// The settings as they were, for the fallback after a cancelled dialog.
void FallBack(SheetContext* sheet, HWND page, bool present)
{
    // A cancel keeps the chosen kind if it was confirmed before, or if the device option forces
    // secure printing, where normal print is not a permitted choice.
    if (present || Option(sheet, S::OptionSecurePrint) != 0)
        return;
    StoreMode(sheet, 0, 0, 0);
    // The refresh that follows in both callers disables the settings button once normal print is
    // checked, so the focus is moved first and does not stay on a disabled control.
    if (HWND normal = GetDlgItem(page, static_cast<int>(kNormalPrint)))
        SetFocus(normal);
}

void RefreshPage(SheetContext* sheet, HWND page)
{
    EnumChildWindows(page, RefreshChildProc, reinterpret_cast<LPARAM>(sheet));
}

// The plug-in dialog of the password and ID-card kinds.
void ShowPluginSettings(SheetContext* sheet, HWND page, BOOL fromButton, INT mode)
{
    CryptoPlugin plugin;
    if (!LoadCryptoPlugin(sheet->printer, &plugin))
        return RefreshPage(sheet, page);
    // All four entry points are checked once here, which is why the calls further down have no
    // null tests.
    if (plugin.DispCryptoUIEx == nullptr || plugin.GetDefaultSetting == nullptr || plugin.EncryptPassword == nullptr ||
        plugin.DecryptPassword == nullptr) {
        FreeCryptoPlugin(&plugin);
        return RefreshPage(sheet, page);
    }
    // Password and card each have their own bit, so confirming one kind does not count as
    // confirming the other.
    const DWORD bit = mode == 2 ? kSecureDefaultsCard : kSecureDefaultsPassword;
    const DWORD applied = CurrentDword(sheet, static_cast<INT>(S::SecureDefaultsApplied));
    const bool present = (applied & bit) != 0;
    SecureSettingsRecord record = {};
    bool ready = true;
    if (present) {
        UINT stored = 0;
        const BYTE* sealed = GetSettingBinary(CurrentBlock(sheet), static_cast<INT>(S::EncryptedPassword), &stored);
        // The length is a setting apart from the bytes, so it is limited to the stored size and to
        // the buffer. With 100 bytes stored, a length of 5000 is cut to at most 100, and -1, which
        // turns into a huge unsigned value, is cut the same way.
        DWORD length = static_cast<DWORD>(Value(sheet, S::EncryptedPasswordLength));
        length = length > stored ? stored : length;
        length = length > kEncryptedPasswordMaxBytes ? kEncryptedPasswordMaxBytes : length;
        char plain[kEncryptedPasswordMaxBytes + 1] = {};
        DWORD room = kEncryptedPasswordMaxBytes;
        // One byte is kept for the terminating NUL. If decryption fails or the text is too long,
        // the password stays empty from the record's initialisation and the dialog opens without
        // one.
        if (sealed != nullptr && plugin.DecryptPassword(sealed, length, plain, &room) == 1 &&
            room + 1 <= sizeof(record.password))
            std::memcpy(record.password, plain, room);
        record.password[sizeof(record.password) - 1] = 0;
        WipeSecret(plain, sizeof(plain));
        record.param1 = static_cast<DWORD>(Value(sheet, S::SecureParam1));
        record.param2 = static_cast<DWORD>(Value(sheet, S::SecureParam2));
        record.askPassword = static_cast<DWORD>(Value(sheet, S::AskPassword));
        record.keepingTime = static_cast<DWORD>(Value(sheet, S::KeepingTime));
    } else {
        ready = plugin.GetDefaultSetting(&record, mode == 2 ? 3 : 1) != 0;
    }
    // The settings button opens the dialog even for a confirmed kind; a radio click opens it only
    // the first time. If the plug-in gives no defaults, no dialog is shown.
    if (ready && (fromButton || !present)) {
        const DWORD flags = mode == 2 ? 10
                            : GetPrinterInfoInt(sheet->printerInfos, PrinterInfoId::CryptoDialogStyle) != 0 ? 0
                                                                                                             : 4;
        // The dialog edits the record in place. Nothing reaches the settings until encryption has
        // also succeeded, so a failed encryption is handled like a cancel.
        bool confirmed = plugin.DispCryptoUIEx(page, &record, flags) != 0;
        if (confirmed) {
            record.password[sizeof(record.password) - 1] = 0;
            BYTE sealed[kEncryptedPasswordMaxBytes] = {};
            DWORD sealedLength = sizeof(sealed);
            confirmed = plugin.EncryptPassword(record.password, static_cast<DWORD>(strlen(record.password)), sealed,
                                               &sealedLength) != 0 &&
                        sealedLength <= sizeof(sealed);
            std::memset(record.password, 0, sizeof(record.password));
            if (confirmed) {
                Store(sheet, S::SecureParam1, static_cast<INT>(record.param1));
                Store(sheet, S::SecureParam2, static_cast<INT>(record.param2));
                Store(sheet, S::AskPassword, static_cast<INT>(record.askPassword));
                Store(sheet, S::KeepingTime, static_cast<INT>(record.keepingTime));
                sheet->table->SetCurrentBinary(static_cast<INT>(S::EncryptedPassword), sealed, sealedLength);
                Store(sheet, S::EncryptedPasswordLength, static_cast<INT>(sealedLength));
                // OR-ing the bit in keeps the mark of the other kind.
                Store(sheet, S::SecureDefaultsApplied, static_cast<INT>(applied | bit));
            }
            WipeSecret(sealed, sizeof(sealed));
        }
        if (!confirmed)
            FallBack(sheet, page, present);
    }
    // Needed even when no dialog was shown, because the record may already hold the decrypted
    // password.
    WipeSecret(&record, sizeof(record));
    RefreshPage(sheet, page);
    FreeCryptoPlugin(&plugin);
}

// The built-in job-name and PIN dialog over a copy of the current block.
void ShowPinSettings(SheetContext* sheet, HWND page, BOOL fromButton)
{
    const bool present = Value(sheet, S::JobPinConfirmed) != 0;
    if (!fromButton && present)
        return RefreshPage(sheet, page);
    SettingTable* table = sheet->table;
    SettingBlock* working = CurrentBlock(sheet);
    // The copy will sit in the table beside the original, so it needs a number of its own from 100
    // to 999. A result of -1, also used when there is no current block, means no copy is made.
    const INT free = working != nullptr ? table->FindFreeNumber(working->category, 100, 999) : -1;
    SettingBlock* copy = free >= 0 ? CloneSettingBlock(working) : nullptr;
    if (copy == nullptr)
        return RefreshPage(sheet, page);
    const UINT number = working->number;
    copy->number = static_cast<UINT>(free);
    table->PushSelection();
    // Until AddBlock returns 1 the copy belongs to this function and is freed here; afterwards it
    // is taken out with RemoveBlock. The pushed selection is popped on both paths.
    if (table->AddBlock(copy, nullptr, 0) != 1) {
        MemFree(copy);
        table->PopSelection();
        return RefreshPage(sheet, page);
    }
    // The dialog's controls work on the current block, so selecting the copy keeps the original
    // untouched until OK.
    table->SelectBlock(copy);
    const INT_PTR result =
        RunSubDialog(sheet->uiModule, sheet->dialogModule, kPinDialog, page, PropPageDlgProc, TRUE);
    table->PopSelection();
    if (result == 1) {
        // The original goes first, so its number is free for the copy; that number was saved
        // earlier because working must not be read after this. The copy is then selected again,
        // since the popped selection pointed at the removed block, and the confirmation mark lands
        // in it.
        table->RemoveBlock(working);
        copy->number = number;
        table->SelectBlock(copy);
        Store(sheet, S::JobPinConfirmed, 1);
    } else {
        table->RemoveBlock(copy);
        FallBack(sheet, page, present);
    }
    RefreshPage(sheet, page);
}

}  // namespace

// SecureMode has to be stored before the call, as it alone picks the dialog. A fromButton of TRUE
// opens the dialog even when the kind is already confirmed.
void ShowSecurePrintSettings(SheetContext* sheet, HWND page, BOOL fromButton)
{
    if (sheet == nullptr || sheet->table == nullptr)
        return;
    const INT mode = Value(sheet, S::SecureMode);
    if (mode != 0)
        ShowPluginSettings(sheet, page, fromButton, mode);
    else
        ShowPinSettings(sheet, page, fromButton);
}

LRESULT CALLBACK SecurePrintModeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    SheetContext* sheet = CmnGetSheetContext(dialog);
    const UINT id = CmnGetControlId(dialog, message, wParam, lParam);
    if (sheet == nullptr || sheet->table == nullptr)
        return 0;
    if (message == SheetMsg::InitControl || message == SheetMsg::RefreshControl) {
        // Each button of the group can receive the init message, so the set-up is tied to the
        // normal-print id to run once. It precedes the check below because it may change the mode.
        if (message == SheetMsg::InitControl && id == kNormalPrint)
            SetUpModeGroup(sheet, dialog);
        CheckCurrentMode(sheet, dialog);
        return 1;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
        return ClickMode(sheet, dialog, LOWORD(wParam));
    return CmnRadioButtonProc(dialog, message, wParam, lParam);
}

LRESULT CALLBACK SecurePrintSettingsBtnProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    ControlCall call;
    if (!LoadControlCall(dialog, message, wParam, lParam, &call))
        return 0;
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        ShowSecurePrintSettings(call.sheet, dialog, TRUE);
        return 1;
    }
    if (message == SheetMsg::RefreshControl) {
        HWND normal = GetDlgItem(dialog, static_cast<int>(kNormalPrint));
        // The state comes from the radio button itself, not the settings, so the group has to be
        // up to date first. On a dialog without that button the settings button stays enabled.
        const bool normalChecked = normal != nullptr && SendMessageW(normal, BM_GETCHECK, 0, 0) == BST_CHECKED;
        if (call.control != nullptr)
            EnableWindow(call.control, !normalChecked);
        return 1;
    }
    return CmnButtonProc(dialog, message, wParam, lParam);
}

LRESULT CALLBACK SecurePrintDependentProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    ControlCall call;
    if (!LoadControlCall(dialog, message, wParam, lParam, &call))
        return 0;
    // The type's own handler runs first, so that its refresh cannot undo the enabling below.
    const LRESULT result = CallControlTypeHandler(dialog, message, wParam, lParam, call.sheet, call.record);
    // Disabled for PIN, stored and password jobs: type 2 with mode 0 or 1. Enabled for normal
    // print and for the card kind, type 2 with mode 2.
    if (message == SheetMsg::RefreshControl && call.control != nullptr)
        EnableWindow(call.control, !(Value(call.sheet, S::JobType) == 2 && Value(call.sheet, S::SecureMode) != 2));
    return result;
}

LRESULT CALLBACK JobPasswordDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    SheetContext* sheet = CmnGetSheetContext(dialog);
    if (message != SheetMsg::PageCommand || sheet == nullptr)
        return 0;
    const UINT button = LOWORD(wParam);
    if (button == IDOK) {
        SettingBlock* block = CurrentBlock(sheet);
        const WCHAR* name = block != nullptr ? GetSettingString(block, static_cast<INT>(S::JobName)) : nullptr;
        // An empty name is accepted when AskJobName is set, because the user is then asked at
        // print time.
        if (Value(sheet, S::AskJobName) == 0 && name != nullptr && name[0] == 0) {
            Warn(sheet, dialog, kTextNoJobName, kCaptionSecure);
            SetFocus(GetDlgItem(dialog, static_cast<int>(kJobNameEdit)));
            return 1;
        }
        const WCHAR* pin = block != nullptr ? GetSettingString(block, static_cast<INT>(S::JobPin)) : nullptr;
        // The PIN must have exactly four characters: "123" keeps the dialog open with the focus on
        // the edit, "1234" passes.
        if (pin != nullptr && lstrlenW(pin) != 4) {
            Warn(sheet, dialog, kTextPinLength, kCaptionSecure);
            SetFocus(GetDlgItem(dialog, static_cast<int>(kPinEdit)));
            return 1;
        }
    }
    // The button id becomes the dialog's result. ShowPinSettings compares it with 1, the value of
    // IDOK, so any other button counts as a cancel.
    EndDialog(dialog, static_cast<INT_PTR>(button));
    return 1;
}

// The name is required here without exception, as this is the last chance to enter it. The dialog
// ends with 1, the result PromptJobName waits for before it takes the name.
LRESULT CALLBACK JobNamePromptDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    SheetContext* sheet = CmnGetSheetContext(dialog);
    if (message != SheetMsg::PageCommand || sheet == nullptr || LOWORD(wParam) != IDOK)
        return 0;
    SettingBlock* block = CurrentBlock(sheet);
    const WCHAR* name = block != nullptr ? GetSettingString(block, static_cast<INT>(S::JobName)) : nullptr;
    if (name == nullptr || name[0] == 0)
        Warn(sheet, dialog, kTextNoJobName, kCaptionSecure);
    else
        EndDialog(dialog, 1);
    return 0;
}

LRESULT CALLBACK RequiredTextProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The common edit handler sees the message first; the OK button is then set from the text the
    // edit holds afterwards.
    const LRESULT result = CmnEditProc(dialog, message, wParam, lParam);
    const bool edited = message == WM_COMMAND && (HIWORD(wParam) == EN_CHANGE || HIWORD(wParam) == EN_KILLFOCUS);
    if (edited || message == SheetMsg::RefreshControl) {
        // A refresh of the setting reaches every dialog; only the one holding the edit acts.
        const UINT id = CmnGetControlId(dialog, message, wParam, lParam);
        WCHAR text[kRequiredTextChars + 1] = {};
        if (HWND edit = GetDlgItem(dialog, static_cast<int>(id))) {
            // The count includes the NUL, so at most 8 characters are read. That is enough, as
            // only the first one decides; a single space already enables OK.
            GetWindowTextW(edit, text, kRequiredTextChars);
            Enable(dialog, IDOK, text[0] != 0);
        }
    }
    return result;
}
