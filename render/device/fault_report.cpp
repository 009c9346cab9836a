// The event-log report of a caught DDI fault: the module that holds the fault
// address is searched with PSAPI, falling back to this library itself.
#include <psapi.h>
#include <windows.h>

#include <algorithm>
#include <iterator>

#include "common/services/system_wrappers.h"
#include "render/device/ddi_guard.h"
#include "render/device/render_module.h"

namespace {

// DdiEntryInfoOf indexes these rows by the DdiEntry value, so they must stand in the enum's order.
constexpr DdiEntryInfo kEntryInfo[] = {
    {"DrvEnablePDEV", 1, 101},   {"DrvDisablePDEV", 3, 102},   {"DrvResetPDEV", 8, 103},
    {"DrvEnableSurface", 4, 104}, {"DrvDisableSurface", 5, 105}, {"DrvStartDoc", 36, 106},
    {"DrvEndDoc", 35, 107},      {"DrvStartPage", 34, 108},    {"DrvSendPage", 33, 109},
    {"DrvBitBlt", 19, 110},      {"DrvCopyBits", 20, 111},     {"DrvStretchBlt", 21, 112},
    {"DrvStretchBltROP", 70, 113}, {"DrvTextOut", 24, 114},    {"DrvStrokePath", 15, 115},
    {"DrvFillPath", 16, 116},    {"DrvStrokeAndFillPath", 17, 117}, {"DrvPaint", 18, 118},
    {"DrvEscape", 25, 119},      {"DrvRealizeBrush", 13, 120},
};
// Catches a missing or extra row, but not two swapped ones.
static_assert(std::size(kEntryInfo) == static_cast<size_t>(DdiEntry::Count));

constexpr int kReportChars = 387;
constexpr DWORD kModuleSlots = 1024;

using EnumProcessModulesProc = BOOL(WINAPI*)(HANDLE, HMODULE*, DWORD, LPDWORD);
using GetModuleInformationProc = BOOL(WINAPI*)(HANDLE, HMODULE, LPMODULEINFO, DWORD);

// The base and path of one module; ReportDriverFault writes no event when either is empty.
struct FaultModule {
    ULONG_PTR base;
    WCHAR path[MAX_PATH];
};

// Returns a pointer into the given path, not a copy, so it lives only as long as that buffer. A
// path without a backslash comes back whole.
LPCWSTR FileNameOf(LPCWSTR path)
{
    LPCWSTR name = path;
    for (LPCWSTR p = path; *p != 0; ++p)
        if (*p == u'\\')
            name = p + 1;
    return name;
}

// Replaces the module with the one whose image holds `address`, when PSAPI finds it.
void FindFaultModule(ULONG_PTR address, FaultModule& module)
{
    HMODULE psapi = LoadModule(u"PSAPI.DLL");
    if (psapi == nullptr)
        return;
    auto enumModules = reinterpret_cast<EnumProcessModulesProc>(GetProcAddress(psapi, "EnumProcessModules"));
    auto moduleInformation = reinterpret_cast<GetModuleInformationProc>(GetProcAddress(psapi, "GetModuleInformation"));
    // Owned by this call: two faults may be reported at once on different threads.
    HMODULE handles[kModuleSlots];
    DWORD needed = 0;
    if (enumModules != nullptr && enumModules(GetCurrentProcess(), handles, sizeof(handles), &needed)) {
        // The call gives the bytes needed for all modules, which can exceed the array. With 8-byte
        // handles, 8800 bytes mean 1100 modules, cut to the 1024 slots filled.
        DWORD count = std::min<DWORD>(needed / sizeof(HMODULE), kModuleSlots);
        for (DWORD i = 0; i < count && moduleInformation != nullptr; ++i) {
            MODULEINFO info{};
            if (!moduleInformation(GetCurrentProcess(), handles[i], &info, sizeof(info)))
                continue;
            auto base = reinterpret_cast<ULONG_PTR>(info.lpBaseOfDll);
            // Subtracting avoids overflow of base plus size. With base 0x10000 and size 0x5000,
            // 0x14FFF matches and 0x15000 does not.
            if (address >= base && address - base < info.SizeOfImage) {
                module.base = base;
                // Emptied first, so a failed name lookup cannot pair this library's path with
                // another module's base.
                module.path[0] = 0;
                GetModuleFileNameW(handles[i], module.path, MAX_PATH);
                break;
            }
        }
    }
    // Balances the LoadModule above; the loop's break also arrives here.
    FreeModule(psapi);
}

}  // namespace

const DdiEntryInfo& DdiEntryInfoOf(DdiEntry entry)
{
    return kEntryInfo[static_cast<size_t>(entry)];
}

void ReportDriverFault(WORD category, const EXCEPTION_RECORD* record, WORD faultId)
{
    // Starts as this library, which stays in the report when the search finds nothing.
    FaultModule module{reinterpret_cast<ULONG_PTR>(g_renderModule), {}};
    GetModuleFileNameW(g_renderModule, module.path, MAX_PATH);
    // The event source is named after this library's file, so it must be registered before
    // FindFaultModule can overwrite the path.
    HANDLE source = RegisterEventSourceW(nullptr, FileNameOf(module.path));
    if (source == nullptr)
        return;
    auto address = reinterpret_cast<ULONG_PTR>(record->ExceptionAddress);
    FindFaultModule(address, module);
    if (module.base != 0 && module.path[0] != 0) {
        WCHAR text[kReportChars];
        // The id is printed as a signed 16-bit number: 0xFFFF appears as -1.
        StringCchPrintfW(text, kReportChars,
                         u"CODE 0x%08X / DLL %s / BASEADDR 0x%016I64X / EXCEPTIONADDR 0x%016I64X /ID %d",
                         record->ExceptionCode, module.path, static_cast<ULONGLONG>(module.base),
                         static_cast<ULONGLONG>(address), static_cast<int>(static_cast<SHORT>(faultId)));
        LPCWSTR strings[] = {text};
        // The exception code doubles as the event identifier.
        ReportEventW(source, EVENTLOG_ERROR_TYPE, category, record->ExceptionCode, nullptr, 1, 0, strings, nullptr);
    }
    DeregisterEventSource(source);
}

void ReportGuardedFault(DdiEntry entry, const EXCEPTION_RECORD& record)
{
    const DdiEntryInfo& info = DdiEntryInfoOf(entry);
    // Traced first, so the failure leaves a trace even when no event source can be registered.
    TRACE_FAILURE(info.name);   // "<entry> Failed"
    ReportDriverFault(info.category, &record, info.faultId);
}
