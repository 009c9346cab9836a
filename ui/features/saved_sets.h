// Saved setting sets: named copies of the document settings kept in the printer's
// saved-sets store, plus set 4 (the printer's default document settings). The sheet
// hook loads them; the selector, the save dialog and the import, export and delete
// buttons change them.
#pragma once
#include <windows.h>
#include <commdlg.h>

#include "common/database/setting_ids.h"

struct SheetContext;
struct SettingBlock;

// Block flag of a user's saved set.
constexpr UINT kSavedSetFlag = 32;
// The printer defaults' set and the number range of sets made in a sheet.
constexpr UINT kDefaultSetNumber = 4;
constexpr INT kFirstSavedSetNumber = 2000;
constexpr INT kLastSavedSetNumber = 2999;
// Settings whose definition has this DataMode bit are never taken from a set nor compared.
constexpr UINT kDataModeNotInSets = 0x8;
// The paper settings a set whose SavedSetApplyPaper is 0 leaves as they are.
inline constexpr INT kSetPaperSettings[] = {
    static_cast<INT>(SettingId::PaperSize),     static_cast<INT>(SettingId::PaperWidth),
    static_cast<INT>(SettingId::PaperLength),   static_cast<INT>(SettingId::DefaultSource),
    static_cast<INT>(SettingId::MediaWeight),
};
// Names of sets hold at most 31 characters.
constexpr int kSavedSetNameChars = 31;

// Strings of the saved-set messages and the selector's built-in items.
constexpr UINT kStringDeleteCaption = 1406;
constexpr UINT kStringDeleteQuestion = 1440;
constexpr UINT kStringNameTooLong = 1958;
constexpr UINT kStringTooManySets = 1959;
constexpr UINT kStringNameUsed = 1960;
constexpr UINT kStringNameMissing = 1961;
constexpr UINT kStringDefaultSet = 2368;
constexpr UINT kStringCurrentSettings = 2369;
// Reported when printing, the clipboard or a file fails.
constexpr UINT kStringPrintFailed = 1962;
constexpr UINT kStringClipboardFailed = 1963;
constexpr UINT kStringFileFailed = 1964;

// The set selector, the page that only manages sets, and the buttons that act on the selection.
constexpr int kSetSelectorId = 114;
constexpr UINT kSetManagerDialogId = 10031;
constexpr int kDeleteSetButtonId = 20011;

// Writes the table's user sets into the saved-sets store; FALSE when the store could not be saved.
BOOL SaveSetsToFile(SheetContext* sheet);
// 1 when the blocks hold equal values (the set's number, excluded settings and, with skipPaper,
// the paper settings not compared), else 0.
INT CompareSetWithSettings(SheetContext* sheet, SettingBlock* a, SettingBlock* b, BOOL skipPaper);

// Internal to the saved-set handlers.
// The source's values as a DEVMODE of the printer holds them, written into the target: through
// the settings-to-DEVMODE hook, the DEVMODE's own checks and back; the job secrets (PIN, plain
// user code) a DEVMODE at rest never keeps are cleared.
void RoundTripThroughDevmode(SheetContext* sheet, SettingBlock* source, SettingBlock* target);
// The user sets of the table and the most the user may keep (0 without the printer information).
INT CountUserSets(SheetContext* sheet);
INT SavedSetLimit(SheetContext* sheet);
// Whether the name (compared as stored: cut to 31 characters) is a built-in item's or a user set's.
bool IsSetNameTaken(SheetContext* sheet, const WCHAR* name);
// A string of the sheet's string module, at most capacity - 1 characters; empty when absent.
void LoadSheetString(SheetContext* sheet, UINT id, WCHAR* text, int capacity);
// MessageBoxW with the string, no caption, MB_ICONEXCLAMATION.
void ShowSetMessage(HWND owner, SheetContext* sheet, UINT stringId);
// The request of a file dialog: the filter from index 1, a path of 260 characters (MAX_PATH).
OPENFILENAMEW FileDialogRequest(HWND owner, WCHAR* path, LPCWSTR filter, DWORD flags, LPCWSTR extension);
// RefreshChildProc over the property sheet's children, then the page's.
void RefreshSheetControls(HWND page, SheetContext* sheet);
