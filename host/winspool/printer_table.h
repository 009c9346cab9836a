// The spooler's printers and the handles open on them, shared by the spooler's
// files. A handle holds its printer, so DeletePrinter leaves open handles working.
#pragma once
#include <winspool.h>

#include "host/testing.h"

#include <memory>

namespace host::internal {

struct Printer {
    const PrinterSetup setup;  // as host::AddPrinter gave it
};

// The printer of that name (case-insensitive), or nullptr.
std::shared_ptr<const Printer> FindPrinter(LPCWSTR name);
// The printer of that name moves to another driver; its data and DEVMODEs stay. Handles
// open on it keep the setup they were opened with. False when there is no such printer.
bool SwitchPrinterDriver(LPCWSTR name, const std::u16string& driverName);

// What an open handle refers to: a printer, or the local print server (printer null).
struct PrinterHandle {
    std::shared_ptr<const Printer> printer;
    ACCESS_MASK access = 0;   // specific rights as granted (generic ones mapped)
};

// PRINTER_ACCESS_ADMINISTER (or the limited management right) was granted at the open.
bool HandleMayAdminister(const PrinterHandle& entry);

HANDLE OpenPrinterHandle(PrinterHandle entry);
// False for a handle that is not open.
bool LookupPrinterHandle(HANDLE handle, PrinterHandle* entry);
// True for an open handle of a printer (not the server), without copying its entry.
bool IsPrinterHandle(HANDLE handle);
bool ClosePrinterHandle(HANDLE handle);

// The spooler's install step: the driver's UI library initialises the printer, when it can.
void RaisePrinterInitialize(const std::u16string& printerName, const std::u16string& driverName);

}  // namespace host::internal
