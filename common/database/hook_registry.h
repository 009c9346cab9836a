// The extension registries of the driver: thirteen hook slots and the two
// handler tables of the property pages. The UI library fills them once at
// process attach; the rendering library never does, so its slots stay empty.
#pragma once
#include <windows.h>
#include <winspool.h>

#include <initializer_list>
#include <utility>

struct Arena;
struct FunctionData;
class DefinitionView;
class DevmodeAccessor;
class DevmodeHolder;
class DevOptStore;
struct SettingBlock;
struct SheetContext;
struct DocumentHookState;
struct DRIVER_UPGRADE_INFO_2W;

enum class HookSlot : UINT {
    DefinitionDefaults = 0, DevmodeFixup = 1, DevmodeToSettings = 2, SettingsToDevmode = 3,
    DeviceOptionsToSettings = 4, SettingsToDeviceOptions = 5, DocumentSheetLifecycle = 6,
    DeviceSheetLifecycle = 7, DeviceCapabilities = 8, DocumentEvent = 9, PrinterEvent = 10,
    DriverEvent = 11, UpgradePrinter = 12,
    Count = 13
};

// The hook type of each slot. Slots 0 to 5 run only their first hook and ignore its result.
// HookSlot::DefinitionDefaults: once per definition; may change the record and allocate from the arena.
using DefinitionDefaultsHook = LONG_PTR (*)(HANDLE printer, PRINTER_INFO_2W* printerInfo, Arena* arena,
                                            FunctionData* record, INT count, FunctionData* first);
// HookSlot::DevmodeFixup: the model's rules applied to the merged working DEVMODE through its accessor.
using DevmodeFixupHook = LONG_PTR (*)(HANDLE printer, PRINTER_INFO_2W* printerInfo, DefinitionView* view,
                                      DevmodeAccessor* accessor);
// HookSlot::DevmodeToSettings and SettingsToDevmode: the document settings between DEVMODE and block.
using DevmodeToSettingsHook = LONG_PTR (*)(HANDLE printer, PRINTER_INFO_2W* printerInfo, DevmodeHolder* source,
                                           SettingBlock* target);
using SettingsToDevmodeHook = LONG_PTR (*)(HANDLE printer, PRINTER_INFO_2W* printerInfo, SettingBlock* source,
                                           DevmodeHolder* target);
// HookSlot::DeviceOptionsToSettings and SettingsToDeviceOptions: device options between store and block.
using DeviceOptionsToSettingsHook = LONG_PTR (*)(HANDLE printer, PRINTER_INFO_2W* printerInfo, DevOptStore* source,
                                                 SettingBlock* target);
using SettingsToDeviceOptionsHook = LONG_PTR (*)(HANDLE printer, PRINTER_INFO_2W* printerInfo, SettingBlock* source,
                                                 DevOptStore* target);
// HookSlot::DocumentSheetLifecycle and DeviceSheetLifecycle: every hook at sheet INIT and DESTROY
// (the PROPSHEETUI reason); the result is ignored.
using SheetLifecycleHook = LONG (*)(WORD reason, SheetContext* sheet);
// HookSlot::DeviceCapabilities: in order until one returns 0; *answer is the call's result.
// (The slot's one hook is named DeviceCapabilitiesHook, hence the Proc of its type.)
using DeviceCapabilitiesHookProc = INT (*)(HANDLE printer, PRINTER_INFO_2W* printerInfo, WORD capability, PVOID output,
                                       DevmodeHolder* holder, DWORD result, DWORD* answer);
// HookSlot::DocumentEvent: every hook in order; -1 (DOCUMENTEVENT_FAILURE) stops the chain.
using DocumentEventHook = INT (*)(HANDLE printer, PRINTER_INFO_2W* printerInfo, HDC hdc, INT event,
                                  DocumentHookState* state, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);
// HookSlot::PrinterEvent and DriverEvent: every hook; the results are ignored.
using PrinterEventHook = BOOL (*)(INT event, HANDLE printer, PRINTER_INFO_2W* printerInfo, DWORD flags, LPARAM lParam);
using DriverEventHook = BOOL (*)(DWORD driverEvent, DWORD level, LPBYTE driverInfo, LPARAM lParam);
// HookSlot::UpgradePrinter: in order; FALSE fails the upgrade.
using UpgradePrinterHook = BOOL (*)(HANDLE printer, PRINTER_INFO_2W* printerInfo, DRIVER_UPGRADE_INFO_2W* upgrade);

template <HookSlot Slot> struct HookSlotType;
template <> struct HookSlotType<HookSlot::DefinitionDefaults> { using Type = DefinitionDefaultsHook; };
template <> struct HookSlotType<HookSlot::DevmodeFixup> { using Type = DevmodeFixupHook; };
template <> struct HookSlotType<HookSlot::DevmodeToSettings> { using Type = DevmodeToSettingsHook; };
template <> struct HookSlotType<HookSlot::SettingsToDevmode> { using Type = SettingsToDevmodeHook; };
template <> struct HookSlotType<HookSlot::DeviceOptionsToSettings> { using Type = DeviceOptionsToSettingsHook; };
template <> struct HookSlotType<HookSlot::SettingsToDeviceOptions> { using Type = SettingsToDeviceOptionsHook; };
template <> struct HookSlotType<HookSlot::DocumentSheetLifecycle> { using Type = SheetLifecycleHook; };
template <> struct HookSlotType<HookSlot::DeviceSheetLifecycle> { using Type = SheetLifecycleHook; };
template <> struct HookSlotType<HookSlot::DeviceCapabilities> { using Type = DeviceCapabilitiesHookProc; };
template <> struct HookSlotType<HookSlot::DocumentEvent> { using Type = DocumentEventHook; };
template <> struct HookSlotType<HookSlot::PrinterEvent> { using Type = PrinterEventHook; };
template <> struct HookSlotType<HookSlot::DriverEvent> { using Type = DriverEventHook; };
template <> struct HookSlotType<HookSlot::UpgradePrinter> { using Type = UpgradePrinterHook; };
// The hook type of a slot: RegisterHookSlot and GetHook take and give only this type.
template <HookSlot Slot> using HookType = typename HookSlotType<Slot>::Type;

template <UINT... Slots>
constexpr bool EverySlotTyped(std::integer_sequence<UINT, Slots...>)
{
    return ((sizeof(HookType<static_cast<HookSlot>(Slots)>) != 0) && ...);
}
static_assert(EverySlotTyped(std::make_integer_sequence<UINT, static_cast<UINT>(HookSlot::Count)>{}),
              "every hook slot has its hook type");

// The pool stores every hook as this one type; only GetHook turns it back into its slot's type.
using HookFunction = void (*)();
struct HookSlotEntry {
    UINT count;
    HookFunction* hooks;
};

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

// The slot's count and its hooks in the pool (untyped: read them with GetHook).
const HookSlotEntry& GetHookSlot(HookSlot slot);

namespace hook_registry_detail {
// Stores `count` hooks for the slot; 0 for a count of 0 or when the pool would reach kHookPoolSize.
BOOL StoreHooks(HookSlot slot, UINT count, const HookFunction* hooks);
}  // namespace hook_registry_detail

// Sets the slot to `count` hooks, in order; each has the slot's HookType. FALSE (nothing stored,
// the slot as it was) for no hooks or when the pool would reach kHookPoolSize, so at most 127 are kept.
template <HookSlot Slot>
BOOL RegisterHookSlot(UINT count, const HookType<Slot>* hooks)
{
    if (hooks == nullptr || count == 0 || count >= kHookPoolSize)
        return FALSE;
    HookFunction stored[kHookPoolSize];
    for (UINT i = 0; i < count; ++i)
        stored[i] = reinterpret_cast<HookFunction>(hooks[i]);
    return hook_registry_detail::StoreHooks(Slot, count, stored);
}

template <HookSlot Slot>
BOOL RegisterHookSlot(std::initializer_list<HookType<Slot>> hooks)
{
    return RegisterHookSlot<Slot>(static_cast<UINT>(hooks.size()), hooks.begin());
}

// Hook `index` of the slot in the slot's type; NULL past its count.
template <HookSlot Slot>
HookType<Slot> GetHook(UINT index)
{
    const HookSlotEntry& entry = GetHookSlot(Slot);
    if (entry.hooks == nullptr || index >= entry.count)
        return nullptr;
    return reinterpret_cast<HookType<Slot>>(entry.hooks[index]);
}

BOOL RegisterControlHandler(UINT controlId, ControlHandlerProc handler);
BOOL RegisterControlTypeHandler(UINT controlTypeId, ControlHandlerProc handler);

const ControlHandlerEntry* ControlHandlers(UINT* count);
const ControlHandlerEntry* ControlTypeHandlers(UINT* count);

// Empties every registry; for tests of the registries' users.
void ClearRegistries();
