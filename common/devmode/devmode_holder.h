// The working DEVMODE of an entry point: always built from the definitions'
// defaults in this driver's layout, then a base DEVMODE and the caller's merged
// in value by value, each checked against its definition before it is taken.
#pragma once
#include <windows.h>
#include <winspool.h>

#include "common/devmode/private_devmode.h"

class DefinitionView;
class PaperInfo;

// The base DEVMODE merged under the caller's.
enum class DevmodeSource : UINT {
    Defaults = 0,         // nothing beyond the defaults
    GlobalDevmode = 1,    // the printer's global default DEVMODE (GetPrinterW level 8)
    PrinterDevmode = 2,   // pDevMode of the caller's PRINTER_INFO_2W
};

// Printer-data names written at printer initialisation (nothing reads them back).
constexpr const WCHAR* kDevmodeSizeValue = u"DevmodeSize";
constexpr const WCHAR* kDriverDefaultDevmodeValue = u"DriverDefaultDevmode";

// A source's DEVMODE when its private block passes the full check, else the built
// defaults. TRUE when copied or built into the buffer; *needed set in every case.
BOOL GetSourceDevmode(HANDLE printer, PRINTER_INFO_2W* printerInfo, DevmodeSource source, DEVMODEW* buffer,
                      DWORD bufferSize, DWORD* needed);
// Writes "DevmodeSize" (REG_DWORD) and "DriverDefaultDevmode" (REG_BINARY); write failures are ignored.
void StoreDefaultDevmode(HANDLE printer, PRINTER_INFO_2W* printerInfo);

class DevmodeHolder {
public:
    DevmodeHolder() = default;
    ~DevmodeHolder() { Free(); }
    DevmodeHolder(const DevmodeHolder&) = delete;
    DevmodeHolder& operator=(const DevmodeHolder&) = delete;

    // FALSE only for a NULL printer handle. Defaults, then the source, then the
    // caller's DEVMODE when its private block passes the full check (else it is
    // ignored entirely). Allocation failures leave no DEVMODE and no accessor.
    BOOL Init(HANDLE printer, PRINTER_INFO_2W* printerInfo, const DEVMODEW* devmode, DevmodeSource source);
    // The rendering library's form: the base is always the printer's DEVMODE.
    BOOL Init(HANDLE printer, PRINTER_INFO_2W* printerInfo, const DEVMODEW* devmode)
    {
        return Init(printer, printerInfo, devmode, DevmodeSource::PrinterDevmode);
    }
    // An independent byte copy with its own view and accessor; nothing for a holder without a DEVMODE.
    void Clone(const DevmodeHolder& other);
    void Free();

    INT SetString(INT id, const WCHAR* text);
    INT SetString(SettingId id, const WCHAR* text) { return SetString(static_cast<INT>(id), text); }
    INT SetInt(INT id, INT value);
    INT SetInt(SettingId id, INT value) { return SetInt(static_cast<INT>(id), value); }

    // Public fields, then (same driver-name hash only) the private values and the fix-up hook.
    void Merge(HANDLE printer, PRINTER_INFO_2W* printerInfo, DevmodeAccessor* incoming);
    void MergePublicFields(HANDLE printer, PRINTER_INFO_2W* printerInfo, DevmodeAccessor* incoming);
    // Takes the incoming value of one id when it passes its definition's checks.
    void MergeValue(INT id, DevmodeAccessor* incoming);
    void MergeValue(SettingId id, DevmodeAccessor* incoming) { MergeValue(static_cast<INT>(id), incoming); }

    // Writes the working DEVMODE in the reference's layout and size: 1 written;
    // 0 no reference or destination too small (nothing written); -1 the reference's
    // dmDriverExtra is below 26 (public part written, dmDriverExtra 0).
    // The result never claims more dmDriverExtra than the reference has.
    INT FitDevmode(DEVMODEW* destination, DWORD destinationSize, const DEVMODEW* reference);

    DevmodeAccessor* accessor = nullptr;   // over `devmode`; owned (new)
    DEVMODEW* devmode = nullptr;           // owned (MemAlloc, zero-filled)
    DefinitionView* view = nullptr;        // owned (new)
    HANDLE printer = nullptr;              // not owned

private:
    // The printer's papers for the paper fields of a merge: made on first need, kept
    // while Init runs (its merges share one), dropped after a merge outside Init. The
    // custom papers are read only for a lookup they can decide.
    PaperInfo& Papers(HANDLE printer, PRINTER_INFO_2W* printerInfo);
    void DropPapers();

    PaperInfo* papers_ = nullptr;   // owned (new)
    bool initializing_ = false;
};
