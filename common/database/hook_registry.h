// The extension registries of the driver: thirteen hook slots and the two
// handler tables of the property pages. The UI library fills them once at
// process attach; the rendering library never does, so its slots stay empty.
#pragma once
#include <windows.h>
#include <winspool.h>

struct Arena;
struct FunctionData;

enum class HookSlot : UINT {
    DefinitionDefaults = 0, DevmodeFixup = 1, DevmodeToSettings = 2, SettingsToDevmode = 3,
    DeviceOptionsToSettings = 4, SettingsToDeviceOptions = 5, DocumentSheetLifecycle = 6,
    DeviceSheetLifecycle = 7, DeviceCapabilities = 8, DocumentEvent = 9, PrinterEvent = 10,
    DriverEvent = 11, UpgradePrinter = 12,
    Count = 13
};

using HookFunction = void*;
struct HookSlotEntry {
    UINT count;
    HookFunction* hooks;
};

// The first hook of HookSlot::DefinitionDefaults; its result is ignored.
using DefinitionDefaultsHook = LONG_PTR (*)(HANDLE printer, PRINTER_INFO_2W* printerInfo, Arena* arena,
                                            FunctionData* record, INT count, FunctionData* first);

// A control handler has the dialog-procedure form; the window is the page
// that owns the control.
using ControlHandlerProc = LRESULT (CALLBACK*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
struct ControlHandlerEntry {
    UINT id;   // control id, or ControlTypeID in the type table
    ControlHandlerProc handler;
};

constexpr UINT kHookPoolSize = 128;
constexpr UINT kMaxControlHandlers = 512;
constexpr UINT kMaxControlTypeHandlers = 32;

const HookSlotEntry& GetHookSlot(HookSlot slot);
// Sets the slot to `count` hooks; 0 for a count of 0 or when the pool would reach 128.
BOOL RegisterHookSlot(HookSlot slot, UINT count, const HookFunction* hooks);
BOOL RegisterControlHandler(UINT controlId, ControlHandlerProc handler);
BOOL RegisterControlTypeHandler(UINT controlTypeId, ControlHandlerProc handler);

const ControlHandlerEntry* ControlHandlers(UINT* count);
const ControlHandlerEntry* ControlTypeHandlers(UINT* count);

// Empties every registry; for tests of the registries' users.
void ClearRegistries();
