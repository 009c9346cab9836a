// DocumentPropertiesW and PrinterPropertiesW as GDI and winspool serve them: conversions through
// the UI library's DrvConvertDevMode, the dialogs through its sheet functions in the common
// property-sheet UI.
#include <compstui.h>
#include <winddiui.h>
#include <winspool.h>

#include "host/compstui/property_sheet.h"
#include "host/winspool/driver_table.h"
#include "host/winspool/printer_table.h"

namespace {

// These two are modes for the last argument of DrvConvertDevMode and must not be mixed with the
// DM_ bits of fMode.
constexpr DWORD kConvert = 0x01;
constexpr DWORD kDriverDefault = 0x04;
// The same value as IDOK, so a call without a dialog reports success just as an accepted dialog
// does.
constexpr LONG kOk = 1;

using ConvertProc = BOOL(WINAPI*)(LPWSTR, DEVMODEW*, DEVMODEW*, LONG*, DWORD);

// Owns one LoadLibraryW reference. The three entry points lie in that module, so the object must
// outlive every call through them, including a whole dialog run.
struct UiLibrary {
    HMODULE module = nullptr;
    ConvertProc convert = nullptr;
    PFNPROPSHEETUI documentSheets = nullptr;
    PFNPROPSHEETUI deviceSheets = nullptr;
    ~UiLibrary()
    {
        if (module != nullptr)
            FreeLibrary(module);
    }
};

// True means only that the library loaded. Each entry point may still be null, and callers test
// the one they are about to use.
bool LoadUi(const host::PrinterSetup& printer, UiLibrary* ui)
{
    const auto driver = host::internal::FindPrinterDriver(printer.driverName.c_str());
    if (!driver || driver->configFile.empty())
        return false;
    ui->module = LoadLibraryW(driver->configFile.c_str());
    if (ui->module == nullptr)
        return false;
    ui->convert = reinterpret_cast<ConvertProc>(GetProcAddress(ui->module, "DrvConvertDevMode"));
    ui->documentSheets = reinterpret_cast<PFNPROPSHEETUI>(GetProcAddress(ui->module, "DrvDocumentPropertySheets"));
    ui->deviceSheets = reinterpret_cast<PFNPROPSHEETUI>(GetProcAddress(ui->module, "DrvDevicePropertySheets"));
    return true;
}

bool OpenEntry(HANDLE hPrinter, host::internal::PrinterHandle* entry)
{
    // A handle can be known and still have no printer behind it. Both exported functions
    // dereference entry.printer without a further test, so that case has to end here.
    if (!host::internal::LookupPrinterHandle(hPrinter, entry) || entry->printer == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return true;
}

// The preferences of the printer: the caller's output holds its input (or the default) until
// the user's OK replaces it.
LONG Prompt(HWND hWnd, HANDLE hPrinter, std::u16string& name, DEVMODEW* pDevModeOutput, DEVMODEW* pDevModeInput,
            DWORD fMode, UiLibrary& ui, LONG needed)
{
    // Tested here and not in LoadUi, so conversions without a dialog work with a library that has
    // no document sheets.
    if (ui.documentSheets == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return -1;
    }
    DOCUMENTPROPERTYHEADER header = {};
    header.cbSize = sizeof(header);
    header.hPrinter = hPrinter;
    header.pszPrinterName = name.data();
    // The mode bits decide what the sheets see: a buffer passed without its bit is hidden from
    // them as null.
    header.pdmIn = (fMode & DM_IN_BUFFER) != 0 ? pDevModeInput : nullptr;
    header.pdmOut = (fMode & DM_OUT_BUFFER) != 0 ? pDevModeOutput : nullptr;
    header.cbOut = static_cast<DWORD>(needed);
    header.fMode = fMode;
    DWORD result = CPSUI_CANCEL;
    const LONG ended = host::internal::RunPropertySheet(hWnd, ui.documentSheets, reinterpret_cast<LPARAM>(&header),
                                                        name + u" Printing Preferences", &result);
    if (ended < 0)
        return -1;
    // Any ending other than IDOK that is not negative counts as a cancel; failures have already
    // returned -1.
    return ended == IDOK ? IDOK : IDCANCEL;
}

}  // namespace

WINHOSTAPI LONG WINAPI DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pDevModeOutput,
                                           DEVMODEW* pDevModeInput, DWORD fMode)
{
    host::internal::PrinterHandle entry;
    if (!OpenEntry(hPrinter, &entry))
        return -1;
    UiLibrary ui;
    if (!LoadUi(entry.printer->setup, &ui) || ui.convert == nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return -1;
    }
    std::u16string name = pDeviceName != nullptr ? pDeviceName : entry.printer->setup.name;
    LONG needed = 0;
    // With no output buffer this call only asks for the size. Its BOOL is ignored because `needed`
    // carries the answer and is checked next.
    ui.convert(name.data(), nullptr, nullptr, &needed, kDriverDefault);
    if (needed <= 0)
        return -1;
    // Nothing is to be written or shown here. Mode 0 is the size query and returns `needed`;
    // DM_IN_BUFFER alone returns 1 and converts nothing.
    if ((fMode & DM_OUT_BUFFER) == 0 && (fMode & DM_IN_PROMPT) == 0)
        return fMode == 0 ? needed : kOk;
    if ((fMode & DM_OUT_BUFFER) != 0) {
        if (pDevModeOutput == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
        // The driver may write to the size it is given, so each call gets a fresh copy. The
        // caller's buffer is taken to hold `needed` bytes, the number a mode 0 call returns.
        LONG size = needed;
        if (!ui.convert(name.data(), nullptr, pDevModeOutput, &size, kDriverDefault))
            return -1;
        // The defaults are already in the output, so DM_IN_BUFFER with a null input simply leaves
        // them there.
        if ((fMode & DM_IN_BUFFER) != 0 && pDevModeInput != nullptr) {
            size = needed;
            if (!ui.convert(name.data(), pDevModeInput, pDevModeOutput, &size, kConvert))
                return -1;
        }
    }
    // Comes last so that the output is filled before the dialog opens. Mode 14 (in, prompt and
    // out) writes the defaults, converts the input over them, then prompts.
    if ((fMode & DM_IN_PROMPT) != 0)
        return Prompt(hWnd, hPrinter, name, pDevModeOutput, pDevModeInput, fMode, ui, needed);
    return kOk;
}

WINHOSTAPI BOOL WINAPI PrinterPropertiesW(HWND hWnd, HANDLE hPrinter)
{
    host::internal::PrinterHandle entry;
    if (!OpenEntry(hPrinter, &entry))
        return FALSE;
    UiLibrary ui;
    if (!LoadUi(entry.printer->setup, &ui) || ui.deviceSheets == nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    std::u16string name = entry.printer->setup.name;
    DEVICEPROPERTYHEADER header = {};
    header.cbSize = sizeof(header);
    // A handle without administer rights still opens the sheets, but the driver is told through
    // this flag that the user may not change settings.
    header.Flags = host::internal::HandleMayAdminister(entry) ? 0 : DPS_NOPERMISSION;
    header.hPrinter = hPrinter;
    header.pszPrinterName = name.data();
    DWORD result = CPSUI_CANCEL;
    const LONG ended = host::internal::RunPropertySheet(hWnd, ui.deviceSheets, reinterpret_cast<LPARAM>(&header),
                                                        name + u" Properties", &result);
    // A cancelled dialog is also TRUE; only a sheet that failed to run gives FALSE.
    return ended < 0 ? FALSE : TRUE;
}
