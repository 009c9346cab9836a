// The hooks of the feature code that the entry points run, by slot (common/database/hook_registry.h
// gives each slot's type).
#pragma once
#include <windows.h>
#include <winspool.h>

struct Arena;
struct FunctionData;
class DefinitionView;
class DevmodeAccessor;
class DevmodeHolder;
class DevOptStore;
struct SettingBlock;
struct SheetContext;
struct DocumentHookState;

// The model hooks of the settings core and the sheets (slots 0 to 5).
LONG_PTR AdjustDefinitionDefaults(HANDLE printer, PRINTER_INFO_2W* printerInfo, Arena* arena, FunctionData* record, INT count, FunctionData* first);
LONG_PTR FixupMergedDevmode(HANDLE printer, PRINTER_INFO_2W* printerInfo, DefinitionView* view, DevmodeAccessor* accessor);
LONG_PTR DevmodeToSettingBlock(HANDLE printer, PRINTER_INFO_2W* printerInfo, DevmodeHolder* source, SettingBlock* target);
LONG_PTR SettingBlockToDevmode(HANDLE printer, PRINTER_INFO_2W* printerInfo, SettingBlock* source, DevmodeHolder* target);
LONG_PTR DeviceOptionsToSettingBlock(HANDLE printer, PRINTER_INFO_2W* printerInfo, DevOptStore* source, SettingBlock* target);
LONG_PTR SettingBlockToDeviceOptions(HANDLE printer, PRINTER_INFO_2W* printerInfo, SettingBlock* source, DevOptStore* target);

// Sheet lifecycle hooks (slots 6 and 7): at sheet INIT and DESTROY.
LONG RegisterPreviewControlClasses(WORD reason, SheetContext* sheet);
LONG FontSubstitutionSheetHook(WORD reason, SheetContext* sheet);
LONG UserDataSheetHook(WORD reason, SheetContext* sheet);
LONG SavedSetsSheetHook(WORD reason, SheetContext* sheet);

// The device-capabilities hook (slot 8): leaves *answer as the body set it and lets the chain go on.
INT DeviceCapabilitiesHook(HANDLE printer, PRINTER_INFO_2W* printerInfo, WORD capability, PVOID output, DevmodeHolder* holder, DWORD result, DWORD* answer);

// Document-event hooks of the job services (slot 9); each returns 1 until built.
INT FontSubstitutionDocHook(HANDLE printer, PRINTER_INFO_2W* printerInfo, HDC hdc, INT event, DocumentHookState* state, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);
INT JobInfoWatermarkDocHook(HANDLE printer, PRINTER_INFO_2W* printerInfo, HDC hdc, INT event, DocumentHookState* state, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);
INT PageStampDocHook(HANDLE printer, PRINTER_INFO_2W* printerInfo, HDC hdc, INT event, DocumentHookState* state, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);
INT OverlayDocHook(HANDLE printer, PRINTER_INFO_2W* printerInfo, HDC hdc, INT event, DocumentHookState* state, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);
INT SecurePrintDocHook(HANDLE printer, PRINTER_INFO_2W* printerInfo, HDC hdc, INT event, DocumentHookState* state, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);

// Printer-event hooks (slot 10).
BOOL CreateUserDataFilesHook(INT event, HANDLE printer, PRINTER_INFO_2W* printerInfo, DWORD flags, LPARAM lParam);
BOOL CopyDefaultFontTableHook(INT event, HANDLE printer, PRINTER_INFO_2W* printerInfo, DWORD flags, LPARAM lParam);
BOOL CopyDefaultCustomPapersHook(INT event, HANDLE printer, PRINTER_INFO_2W* printerInfo, DWORD flags, LPARAM lParam);
BOOL ApplyInstalledOptionsHook(INT event, HANDLE printer, PRINTER_INFO_2W* printerInfo, DWORD flags, LPARAM lParam);
// Opens a store file to the printer's users (Authenticated Users, `access` without WRITE_DAC):
// TRUE when the file's DACL was replaced by one that holds the entry.
BOOL GrantEveryoneAccess(const WCHAR* path, DWORD access);
