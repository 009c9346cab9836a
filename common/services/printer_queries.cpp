// GetPrinterW level 2 with the size protocol, and QUERYESCSUPPORT checks.
#include "common/services/printer_queries.h"

#include "common/services/memory.h"
#include "common/services/trace.h"

namespace {

// The strings that the structure points to lie in the same block, so one MemFree releases them all
// and no pointer from it may be kept longer. If the data outgrew needed since the size query, the
// second call fails and the result is NULL.
PRINTER_INFO_2W* FillInfo2(HANDLE printer, DWORD needed)
{
    auto* info = static_cast<PRINTER_INFO_2W*>(MemAlloc(GMEM_ZEROINIT, needed));
    if (info == nullptr)
        return nullptr;
    if (!GetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(info), needed, &needed)) {
        TRACE_FAILURE("GetPrinterW failed");
        MemFree(info);
        return nullptr;
    }
    return info;
}

}  // namespace

PRINTER_INFO_2W* QueryPrinterInfo2(HANDLE printer)
{
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    if (needed == 0)
        return nullptr;
    return FillInfo2(printer, needed);
}

// Only a handle opened here is closed again; the caller's own handle stays open.
PRINTER_INFO_2W* GetPrinterInfo2(HANDLE printer)
{
    HANDLE opened = nullptr;
    if (printer == nullptr) {
        if (!OpenPrinterW(nullptr, &opened, nullptr))
            return nullptr;
        printer = opened;
    }
    PRINTER_INFO_2W* info = nullptr;
    DWORD needed = 0;
    if (!GetPrinterW(printer, 2, nullptr, 0, &needed) && GetLastError() == ERROR_INSUFFICIENT_BUFFER)
        info = FillInfo2(printer, needed);
    if (opened != nullptr)
        ClosePrinter(opened);
    return info;
}

// QUERYESCSUPPORT takes the escape code itself as its input; zero or a negative result counts as
// unsupported.
BOOL IsEscapeSupported(HDC hdc, int escape)
{
    DWORD code = static_cast<DWORD>(escape);
    return ExtEscape(hdc, QUERYESCSUPPORT, sizeof(code), reinterpret_cast<LPCSTR>(&code), 0, nullptr) > 0;
}

BOOL QueryEscapeDword(HDC hdc, int escape, DWORD* output)
{
    // The && keeps the escape from being sent to a driver that does not report it, and output is
    // then left untouched.
    return IsEscapeSupported(hdc, escape) &&
           ExtEscape(hdc, escape, 0, nullptr, sizeof(DWORD), reinterpret_cast<LPSTR>(output)) > 0;
}
