// A stand-in of the USB option reader. What "the printer reports" is the printer data
// "StandInInstalled" (REG_DWORD) the test sets; ReadPrinterOptionUSB writes it as "Installed"
// into the printer's section of the INI named by the printer data "StandInUserIni" (REG_SZ)
// (nothing when either is missing: the printer reported nothing), and records the printer
// name it was given as "StandInAskedFor". Variants: without ReadPrinterOptionUSB, with it
// failing, and with ReadPrinterOptionUSB2 failing.
#include <windows.h>
#include <winspool.h>

#include <string>

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::u16string Wide(const char* text)
{
    WCHAR wide[260] = {};
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 260);
    return wide;
}

[[maybe_unused]] bool ReportOptions(const char* printerName)
{
    std::u16string name = Wide(printerName);
    PRINTER_DEFAULTSW full{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, &full))
        return false;
    DWORD installed = 0;
    DWORD needed = 0;
    WCHAR ini[MAX_PATH] = {};
    const bool known =
        GetPrinterDataW(printer, const_cast<LPWSTR>(u"StandInInstalled"), nullptr, reinterpret_cast<LPBYTE>(&installed),
                        sizeof(installed), &needed) == ERROR_SUCCESS &&
        GetPrinterDataW(printer, const_cast<LPWSTR>(u"StandInUserIni"), nullptr, reinterpret_cast<LPBYTE>(ini),
                        sizeof(ini) - sizeof(WCHAR), &needed) == ERROR_SUCCESS;
    SetPrinterDataW(printer, const_cast<LPWSTR>(u"StandInAskedFor"), REG_SZ, reinterpret_cast<LPBYTE>(name.data()),
                    static_cast<DWORD>((name.size() + 1) * sizeof(WCHAR)));
    ClosePrinter(printer);
    if (!known)
        return true;
    const std::string digits = std::to_string(installed);
    const std::u16string value(digits.begin(), digits.end());
    return WritePrivateProfileStringW(name.c_str(), u"Installed", value.c_str(), ini) != FALSE;
}

}  // namespace

#ifndef USB_STANDIN_WITHOUT_FIRST
STANDIN_EXPORT BOOL ReadPrinterOptionUSB(const char* printerName)
{
#ifdef USB_STANDIN_FIRST_FAILS
    (void)printerName;
    return FALSE;
#else
    return ReportOptions(printerName) ? TRUE : FALSE;
#endif
}
#endif

STANDIN_EXPORT BOOL ReadPrinterOptionUSB2(const char*)
{
#ifdef USB_STANDIN_SECOND_FAILS
    return FALSE;
#else
    return TRUE;
#endif
}
