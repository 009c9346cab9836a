// Least bodies of the feature hooks not built yet; ui/README.md lists them.
#include "ui/features/feature_hooks.h"

#include <type_traits>

#include "common/database/hook_registry.h"

// Defines document-event and printer-event hooks that ignore their arguments, touch no state and
// return a constant 1 or TRUE. Each definition follows an assertion that its signature is the type
// of its slot, so a change to the slot's type stops the build here.
static_assert(std::is_same_v<decltype(&JobInfoWatermarkDocHook), HookType<HookSlot::DocumentEvent>>);
INT JobInfoWatermarkDocHook(HANDLE, PRINTER_INFO_2W*, HDC, INT, DocumentHookState*, ULONG, PVOID, ULONG, PVOID)
{
    return 1;
}

static_assert(std::is_same_v<decltype(&PageStampDocHook), HookType<HookSlot::DocumentEvent>>);
INT PageStampDocHook(HANDLE, PRINTER_INFO_2W*, HDC, INT, DocumentHookState*, ULONG, PVOID, ULONG, PVOID)
{
    return 1;
}

// The printer-event type takes the event before the printer handle, while the document-event type
// above has it after the device context.
static_assert(std::is_same_v<decltype(&CreateUserDataFilesHook), HookType<HookSlot::PrinterEvent>>);
BOOL CreateUserDataFilesHook(INT, HANDLE, PRINTER_INFO_2W*, DWORD, LPARAM)
{
    return TRUE;
}

static_assert(std::is_same_v<decltype(&CopyDefaultFontTableHook), HookType<HookSlot::PrinterEvent>>);
BOOL CopyDefaultFontTableHook(INT, HANDLE, PRINTER_INFO_2W*, DWORD, LPARAM)
{
    return TRUE;
}

static_assert(std::is_same_v<decltype(&CopyDefaultCustomPapersHook), HookType<HookSlot::PrinterEvent>>);
BOOL CopyDefaultCustomPapersHook(INT, HANDLE, PRINTER_INFO_2W*, DWORD, LPARAM)
{
    return TRUE;
}

static_assert(std::is_same_v<decltype(&ApplyInstalledOptionsHook), HookType<HookSlot::PrinterEvent>>);
BOOL ApplyInstalledOptionsHook(INT, HANDLE, PRINTER_INFO_2W*, DWORD, LPARAM)
{
    return TRUE;
}
