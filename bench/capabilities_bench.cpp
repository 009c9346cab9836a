// What an application and the spooler ask the UI library most: the paper names (a count query,
// then the fill, through DeviceCapabilitiesW) and the driver's default DEVMODE.
#include <benchmark/benchmark.h>

#include <windows.h>
#include <winddiui.h>
#include <winspool.h>

#include <vector>

#include "bench/bench_printer.h"

namespace {

constexpr const char16_t* kPrinter = u"Capability Bench Printer";

using ConvertProc = BOOL(WINAPI*)(LPWSTR, DEVMODEW*, DEVMODEW*, LONG*, DWORD);

// The printer once per process; the UI library stays loaded while the benchmarks run.
ConvertProc Installed()
{
    static ConvertProc convert = [] {
        InstallBenchPrinter(kPrinter, "", ZBN36_UI_LIBRARY);
        HMODULE ui = LoadLibraryW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\ZBN36WUI.DLL");
        return ui != nullptr ? reinterpret_cast<ConvertProc>(GetProcAddress(ui, "DrvConvertDevMode")) : nullptr;
    }();
    return convert;
}

}  // namespace

static void BM_PaperNamesCount(benchmark::State& state)
{
    Installed();
    for (auto _ : state)
        benchmark::DoNotOptimize(DeviceCapabilitiesW(kPrinter, nullptr, DC_PAPERNAMES, nullptr, nullptr));
}
BENCHMARK(BM_PaperNamesCount);

static void BM_PaperNamesFill(benchmark::State& state)
{
    Installed();
    const int count = DeviceCapabilitiesW(kPrinter, nullptr, DC_PAPERNAMES, nullptr, nullptr);
    std::vector<WCHAR> names(count > 0 ? static_cast<size_t>(count) * 64 : 64);
    for (auto _ : state)
        benchmark::DoNotOptimize(DeviceCapabilitiesW(kPrinter, nullptr, DC_PAPERNAMES, names.data(), nullptr));
}
BENCHMARK(BM_PaperNamesFill);

static void BM_ConvertDriverDefault(benchmark::State& state)
{
    ConvertProc convert = Installed();
    if (convert == nullptr) {
        state.SkipWithError("no UI library");
        return;
    }
    LONG needed = 0;
    convert(const_cast<LPWSTR>(kPrinter), nullptr, nullptr, &needed, CDM_DRIVER_DEFAULT);
    std::vector<BYTE> out(needed > 0 ? static_cast<size_t>(needed) : 1);
    for (auto _ : state) {
        LONG size = needed;
        benchmark::DoNotOptimize(convert(const_cast<LPWSTR>(kPrinter), nullptr,
                                         reinterpret_cast<DEVMODEW*>(out.data()), &size, CDM_DRIVER_DEFAULT));
    }
}
BENCHMARK(BM_ConvertDriverDefault);
