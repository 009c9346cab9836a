// ConfigDeviceOptionExp's body: the USB option reader asks the printer what is installed and
// leaves the "Installed" bits in the per-user INI; they become the tray, storage and duplex
// device options.
#include "common/database/definition_views.h"
#include "common/database/driver_data.h"
#include "common/database/driver_file_table.h"
#include "common/database/file_list.h"
#include "common/database/printer_info_ids.h"
#include "common/database/setting_ids.h"
#include "common/services/owners.h"
#include "common/services/printer_queries.h"
#include "common/stores/devopt_store.h"
#include "ui/entry/entry_bodies.h"
#include "ui/features/job_info_plugin.h"

namespace {

using ReadPrinterOptionProc = BOOL (*)(const char* printerName);

constexpr int kReaderNameBytes = 64;   // 63 characters and the terminator

// The package's reader, else the system folder's.
HMODULE LoadOptionReader(HANDLE printer, PRINTER_INFO_2W* printerInfo)
{
    if (const WCHAR* path = DriverFileTable(printer, printerInfo).FindFile(static_cast<UINT>(FileKind::UsbOptionModule)))
        if (HMODULE module = LoadModule(path))
            return module;
    WCHAR system[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length + 14 > MAX_PATH)
        return nullptr;
    lstrcpynW(system + length, u"\\qarvimod.dll", MAX_PATH - length);
    return LoadModule(system);
}

// Bits 0 to 3: each set bit, counted from bit 0 while they run on, adds a tray to the first.
INT TraysOf(UINT installed)
{
    INT trays = 1;
    for (UINT bit = 0; bit < 4 && (installed & (1u << bit)) != 0; ++bit)
        ++trays;
    return trays;
}

void SetOption(DevOptStore* store, SettingId id, INT value)
{
    store->Set(static_cast<INT>(id), &value, sizeof(value));
}

}  // namespace

BOOL DoConfigDeviceOptionExp(HANDLE printer)
{
    MemOwner<PRINTER_INFO_2W> printerInfo(GetPrinterInfo2(printer));
    if (!printerInfo)
        return FALSE;
    // Installation runs after the package's files were placed: read them as they are now.
    RefreshDriverData(printer, printerInfo.Get());
    PrinterInfoView infos(printer, printerInfo.Get());
    ModuleOwner reader(LoadOptionReader(printer, printerInfo.Get()));
    if (!reader)
        return FALSE;
    char name[kReaderNameBytes];
    ToAnsiText(printerInfo.Get()->pPrinterName, name, kReaderNameBytes);
    auto first = reinterpret_cast<ReadPrinterOptionProc>(GetProcAddress(reader.Get(), "ReadPrinterOptionUSB"));
    if (first == nullptr || !first(name))
        return FALSE;
    BOOL result = FALSE;
    if (auto second = reinterpret_cast<ReadPrinterOptionProc>(GetProcAddress(reader.Get(), "ReadPrinterOptionUSB2")))
        result = second(name) ? TRUE : FALSE;
    DevOptStore store(printer, printerInfo.Get());
    WCHAR ini[MAX_PATH] = {};
    const UINT installed = DriverFileTable(printer, printerInfo.Get()).GetUserFilePath(ini) != 0
                               ? GetPrivateProfileIntW(printerInfo.Get()->pPrinterName, u"Installed", 0, ini)
                               : 0;
    SetOption(&store, SettingId::OptionTrays, TraysOf(installed));
    const bool storage = (installed & 0x180u) != 0 || GetPrinterInfoInt(&infos, PrinterInfoId::JobStorageStandard) != 0;
    SetOption(&store, SettingId::OptionStorage, storage ? 1 : 0);
    const bool duplex = (installed & 0x20u) != 0 || GetPrinterInfoInt(&infos, PrinterInfoId::DuplexStandard) != 0;
    SetOption(&store, SettingId::OptionDuplexUnit, duplex ? 1 : 0);
    if (!duplex)
        result = TRUE;
    return result;
}
