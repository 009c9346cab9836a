// DrvPrinterEvent's body and NotifyDrvInstToPrinter's: the per-printer defaults and the
// printer-event hooks, and the installer's duplex choice carried into the stored DEVMODEs.
#include <winddiui.h>

#include "common/database/definition_views.h"
#include "common/database/driver_data.h"
#include "common/database/driver_file_table.h"
#include "common/database/hook_registry.h"
#include "common/database/printer_info_ids.h"
#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/services/memory.h"
#include "common/services/owners.h"
#include "common/services/printer_queries.h"
#include "common/stores/devopt_store.h"
#include "ui/entry/convert_devmode.h"
#include "ui/entry/entry_bodies.h"
#include "ui/entry/printer_events.h"

namespace {

// Handles two spooler-side moments in a printer's life. For a printer event it opens the printer
// by name, on initialization runs the definition hooks and then stores the default DEVMODE, and
// for each event passes the details to the registered hooks. For the installer's notification it
// works on a handle the caller already holds: it checks that the printer can duplex, reads the
// choice from an ini file, and writes it into the global DEVMODE and then the current user's.
// Printer information lives in owners that free it on each return path.
struct ClosePrinterOnExit {
    HANDLE printer;
    ~ClosePrinterOnExit() { ClosePrinter(printer); }
};

// GetPrinterW of this level in MemAlloc memory, or an empty owner.
MemOwner<BYTE> PrinterLevel(HANDLE printer, DWORD level)
{
    // The first call has no buffer and is expected to fail; it serves to learn the size. The
    // level's pointers lead into this same block, so it must stay alive while they are used.
    DWORD needed = 0;
    GetPrinterW(printer, level, nullptr, 0, &needed);
    if (needed == 0)
        return MemOwner<BYTE>();
    MemOwner<BYTE> info = MemAllocOwned<BYTE>(GMEM_ZEROINIT, needed);
    if (!info || !GetPrinterW(printer, level, info.Get(), needed, &needed))
        return MemOwner<BYTE>();
    return info;
}

// An installed duplex unit decides first. If the store yields nothing, unit stays 0 and the answer
// rests on whether duplex is standard for the model.
BOOL DuplexPrintingAvailable(HANDLE printer, PRINTER_INFO_2W* printerInfo)
{
    DevOptStore store(printer, printerInfo);
    INT unit = 0;
    DWORD size = sizeof(unit);
    store.Get(static_cast<INT>(SettingId::OptionDuplexUnit), &unit, &size);
    if (unit == 1)
        return TRUE;
    PrinterInfoView infos(printer, printerInfo);
    return GetPrinterInfoInt(&infos, PrinterInfoId::DuplexStandard) != 0;
}

}  // namespace

HRESULT DoPrinterEvent(LPWSTR pPrinterName, INT DriverEvent, DWORD Flags, LPARAM lParam)
{
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW full{nullptr, nullptr, PRINTER_ALL_ACCESS};
    // Just these two events ask for full access. Others open with the default rights, because a
    // user without administer rights would be refused PRINTER_ALL_ACCESS and the hooks would not
    // run.
    const bool administer = DriverEvent == PRINTER_EVENT_INITIALIZE || DriverEvent == PRINTER_EVENT_DELETE;
    if (!OpenPrinterW(pPrinterName, &printer, administer ? &full : nullptr))
        return E_FAIL;
    ClosePrinterOnExit closer{printer};
    MemOwner<PRINTER_INFO_2W> printerInfo(GetPrinterInfo2(printer));
    if (!printerInfo)
        return E_FAIL;
    if (DriverEvent == PRINTER_EVENT_INITIALIZE) {
        RunDefinitionHooks(printer, printerInfo.Get());
        StoreDefaultDevmode(printer, printerInfo.Get());
    }
    for (UINT i = 0; i < GetHookSlot(HookSlot::PrinterEvent).count; ++i)
        if (auto hook = GetHook<HookSlot::PrinterEvent>(i))
            hook(DriverEvent, printer, printerInfo.Get(), Flags, lParam);
    return S_OK;
}

DWORD DoNotifyDrvInstToPrinter(HANDLE printer)
{
    MemOwner<PRINTER_INFO_2W> printerInfo(GetPrinterInfo2(printer));
    if (!printerInfo)
        return kNotifyFailed;
    if (!DuplexPrintingAvailable(printer, printerInfo.Get()))
        return kNotifyNothingDone;
    WCHAR ini[MAX_PATH] = {};
    // The ini section is the printer's name. No file path, no section or no key all end as 0.
    const INT value = DriverFileTable(printer, printerInfo.Get()).GetUserFilePath(ini) != 0
                          ? static_cast<INT>(GetPrivateProfileIntW(printerInfo.Get()->pPrinterName,
                                                                   u"DrvInst_DuplexPrinting", 0, ini))
                          : 0;
    // An unknown or missing choice leaves the stored DEVMODEs as they are.
    const INT duplex = InstallerDuplexToDmDuplex(value);
    if (duplex == 0)
        return kNotifyNothingDone;
    MemOwner<BYTE> global = PrinterLevel(printer, 8);
    auto* level8 = reinterpret_cast<PRINTER_INFO_8W*>(global.Get());
    if (level8 == nullptr || level8->pDevMode == nullptr)
        return kNotifyFailed;
    // Read before the global write, so this buffer holds the user's settings as they were. The
    // user's part is optional: without a per-user DEVMODE, the global write alone counts as done.
    MemOwner<BYTE> user = PrinterLevel(printer, 9);
    level8->pDevMode->dmDuplex = static_cast<short>(duplex);
    if (!SetPrinterW(printer, 8, global.Get(), 0))
        return kNotifyFailed;
    auto* level9 = reinterpret_cast<PRINTER_INFO_9W*>(user.Get());
    if (level9 != nullptr && level9->pDevMode != nullptr) {
        level9->pDevMode->dmDuplex = static_cast<short>(duplex);
        SetPrinterW(printer, 9, user.Get(), 0);
    }
    return kNotifyDone;
}
