// The least of the property-page framework that the conflict check runs: the
// shared dialog procedure for dialog 10032, its change-list handler and the
// refresh callback. The page framework replaces all three; until then the list
// shows its rows as the control's text, one tab-separated line per row.
#include "common/constraints/conflict_checker.h"

#include "common/constraints/sheet_context.h"
#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/database/function_definition.h"
#include "common/database/setting_ids.h"
#include "common/services/codecs.h"
#include "common/services/resources.h"
#include "common/services/system_wrappers.h"

#include <strsafe.h>

namespace {

constexpr size_t kListTextChars = 4096;
constexpr int kNameChars = 128;

// A string of the driver's string module; the numeric id when it has none.
void LoadDriverString(HMODULE strings, UINT id, WCHAR* out, int capacity)
{
    if (strings == nullptr || LoadStringInUserLanguage(strings, id, out, capacity) == 0) {
        IntToText(static_cast<INT>(id), out);
    }
}

void SettingDisplayName(SheetContext* sheet, HMODULE strings, UINT settingId, WCHAR* out, int capacity)
{
    FunctionData* definition = sheet->definitions != nullptr ? sheet->definitions->Find(static_cast<INT>(settingId)) : nullptr;
    if (definition != nullptr && definition->nameId != 0) {
        LoadDriverString(strings, definition->nameId, out, capacity);
    } else {
        IntToText(static_cast<INT>(settingId), out);
    }
}

void AppendCell(WCHAR* text, const WCHAR* cell, const WCHAR* separator)
{
    StringCchCatW(text, kListTextChars, cell);
    StringCchCatW(text, kListTextChars, separator);
}

// List control 1427: the confirm changes of the running check, headed by strings
// 1838-1840; the caption is the changed setting's name in string 1837. Changes nothing.
void ConflictChangeListProc(HWND dialog, HWND list, SheetContext* sheet)
{
    if (sheet->changes == nullptr) {
        return;
    }
    HMODULE strings = nullptr;
    if (const WCHAR* path = DriverFileTable(sheet->printer, sheet->printerInfo).FindFile(static_cast<UINT>(FileKind::StringModule))) {
        strings = LoadModule(path);
    }
    WCHAR name[kNameChars];
    WCHAR format[kNameChars];
    WCHAR caption[2 * kNameChars];
    SettingDisplayName(sheet, strings, sheet->changes->ChangingId(), name, kNameChars);
    LoadDriverString(strings, kConflictCaptionStringId, format, kNameChars);
    if (FAILED(StringCchPrintfW(caption, 2 * kNameChars, format, name))) {
        StringCchCopyW(caption, 2 * kNameChars, name);
    }
    SendMessageW(dialog, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(caption));

    static thread_local WCHAR text[kListTextChars];
    text[0] = u'\0';
    const UINT headings[] = {kConflictSettingHeadingId, kConflictCurrentHeadingId, kConflictProposedHeadingId};
    for (size_t i = 0; i < 3; ++i) {
        LoadDriverString(strings, headings[i], name, kNameChars);
        AppendCell(text, name, i == 2 ? u"\r\n" : u"\t");
    }
    SettingChangeArray rows;
    sheet->changes->Collect(&rows, static_cast<UINT>(ChangeKind::Confirm));
    for (UINT i = 0; i < rows.count; ++i) {
        WCHAR number[12];
        SettingDisplayName(sheet, strings, rows.items[i].id, name, kNameChars);
        AppendCell(text, name, u"\t");
        IntToText(static_cast<INT>(rows.items[i].current), number);
        AppendCell(text, number, u"\t");
        IntToText(static_cast<INT>(rows.items[i].proposed), number);
        AppendCell(text, number, u"\r\n");
    }
    SendMessageW(list, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    if (strings != nullptr) {
        FreeModule(strings);
    }
}

}  // namespace

INT_PTR CALLBACK PropPageDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        const auto* record = reinterpret_cast<const PageRecord*>(lParam);
        if (record == nullptr || record->size != sizeof(PageRecord) || record->owner == nullptr) {
            return TRUE;
        }
        if (record->dialogId == kConflictDialogId) {
            if (HWND list = GetDlgItem(dialog, kConflictListControlId)) {
                ConflictChangeListProc(dialog, list, record->owner);
            }
        }
        return TRUE;
    }
    if (message == WM_COMMAND) {
        const WORD command = LOWORD(wParam);
        if (command == IDOK || command == IDCANCEL) {
            EndDialog(dialog, command);
            return TRUE;
        }
    }
    return FALSE;
}

// Asks the page (whose framework routes it to the control's handler) to show the
// control's current value again.
BOOL CALLBACK RefreshChildProc(HWND child, LPARAM lParam)
{
    if (lParam == 0) {
        return FALSE;
    }
    const int id = GetDlgCtrlID(child);
    if (id != 0) {
        SendMessageW(GetParent(child), SheetMsg::RefreshControl, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(child));
    }
    return TRUE;
}
