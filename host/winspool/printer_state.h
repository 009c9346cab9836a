// What the spooler keeps for a printer besides its setup: printer data and the DEVMODEs
// set through SetPrinterW, one file per printer below the sandbox root, read afresh on every use.
#pragma once
#include <winspool.h>

#include "host/testing.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace host::internal {

struct PrinterState {
    std::vector<PrinterDataValue> values;           // in the order first set
    std::optional<std::vector<BYTE>> globalDevmode;  // set by level 8; else the setup's DEVMODE
    std::optional<std::vector<BYTE>> userDevmode;    // set by level 2 or 9
};

// The printer's state as stored in the current sandbox (empty when none was stored).
PrinterState ReadPrinterState(const std::u16string& printerName);
// Reads, lets `change` alter the state, writes it back (under one lock). False when
// `change` returns false (nothing written) or the file cannot be written.
template <typename Change>
bool UpdatePrinterState(const std::u16string& printerName, Change change);
// Forgets everything kept for the printer (DeletePrinter).
void RemovePrinterState(const std::u16string& printerName);

// The value of that name (case-insensitive, as registry names are), or nullptr.
PrinterDataValue* FindValue(PrinterState& state, LPCWSTR name);

// Implementation pieces of UpdatePrinterState.
std::mutex& PrinterStateLock();
PrinterState ReadPrinterStateLocked(const std::u16string& printerName);
bool WritePrinterStateLocked(const std::u16string& printerName, const PrinterState& state);

template <typename Change>
bool UpdatePrinterState(const std::u16string& printerName, Change change)
{
    std::lock_guard lock(PrinterStateLock());
    PrinterState state = ReadPrinterStateLocked(printerName);
    return change(state) && WritePrinterStateLocked(printerName, state);
}

}  // namespace host::internal
