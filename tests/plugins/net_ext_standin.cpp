// A stand-in of the network-extension plug-in. Asked to read a printer's options, it writes
// what "the printer reports" into the printer's section of ZBN36NET.INI in the system folder
// and names that file: "Installed" (the printer data "StandInInstalled" when a test set it, else
// 0x1A3: three trays, duplex unit, job storage), the plug-in's own key, and three keys to list.
// Each read is counted in the printer data "StandInReads". Variant NET_STANDIN_NOT_SERVING
// serves no printer.
#include <windows.h>
#include <winspool.h>

#include <string>

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr DWORD kReported = 0x1A3;

std::u16string Wide(const char* text)
{
    WCHAR wide[260] = {};
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 260);
    return wide;
}

std::u16string IniPath()
{
    WCHAR system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    return std::u16string(system) + u"\\ZBN36NET.INI";
}

std::u16string Decimal(DWORD value)
{
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

INT Report(const char* printerName)
{
    const std::u16string name = Wide(printerName);
    PRINTER_DEFAULTSW full{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &printer, &full))
        return 0;
    DWORD installed = kReported;
    DWORD reads = 0;
    DWORD needed = 0;
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"StandInInstalled"), nullptr, reinterpret_cast<LPBYTE>(&installed),
                        sizeof(installed), &needed) != ERROR_SUCCESS)
        installed = kReported;
    GetPrinterDataW(printer, const_cast<LPWSTR>(u"StandInReads"), nullptr, reinterpret_cast<LPBYTE>(&reads),
                    sizeof(reads), &needed);
    ++reads;
    SetPrinterDataW(printer, const_cast<LPWSTR>(u"StandInReads"), REG_DWORD, reinterpret_cast<LPBYTE>(&reads),
                    sizeof(reads));
    ClosePrinter(printer);
    const std::u16string ini = IniPath();
    WritePrivateProfileStringW(name.c_str(), nullptr, nullptr, ini.c_str());
    const std::u16string pairs[][2] = {
        {u"Installed", Decimal(installed)},
        {u"QEL Network Extension", u"2.1"},
        {u"Serial number", u"ZB36-0042"},
        {u"Memory", u"512 MB"},
        {u"Fonts", u"Courier,Times,Helvetica"},
    };
    for (const auto& pair : pairs)
        if (!WritePrivateProfileStringW(name.c_str(), pair[0].c_str(), pair[1].c_str(), ini.c_str()))
            return 0;
    return 1;
}

}  // namespace

STANDIN_EXPORT INT NetExtIsSupported(const char*)
{
#ifdef NET_STANDIN_NOT_SERVING
    return 0;
#else
    return 1;
#endif
}

STANDIN_EXPORT INT NetExtIsSupported2(const char*)
{
    return 1;
}

STANDIN_EXPORT INT NetExtReadOptions(const char* printerName, HWND, INT, INT)
{
    return Report(printerName);
}

STANDIN_EXPORT INT NetExtReadOptionsEx(const char* printerName, HWND, INT, INT, UINT flags)
{
    return flags == 0xA00000 ? Report(printerName) : 0;
}

STANDIN_EXPORT INT NetExtGetIniPath(const char*, char* buffer, UINT capacity)
{
    const std::u16string ini = IniPath();
    return WideCharToMultiByte(CP_ACP, 0, ini.c_str(), -1, buffer, static_cast<int>(capacity), nullptr, nullptr) != 0;
}
