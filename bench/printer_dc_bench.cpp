// What an application pays for a printer DC of the package's model: CreateDCW (PDEV,
// surface) to DeleteDC, warm (GDI keeps the library and its setting database between
// DCs) beside cold (the library loaded, enabled and its files read for every DC).
// Built when the rendering library's path is defined.
#include <benchmark/benchmark.h>

#include "bench/bench_printer.h"
#include "host/testing.h"

#ifdef ZBN36_RENDER_LIBRARY
namespace {

constexpr const char16_t* kBenchDcPrinter = u"Bench DC Printer";

void InstallOnce()
{
    static const bool installed = [] {
        InstallBenchPrinter(kBenchDcPrinter, ZBN36_RENDER_LIBRARY);
        return true;
    }();
    (void)installed;
}

void CreateDcToDeleteDc(benchmark::State& state, bool cold)
{
    InstallOnce();
    for (auto _ : state) {
        HDC hdc = CreateDCW(nullptr, kBenchDcPrinter, nullptr, nullptr);
        if (hdc == nullptr) {
            state.SkipWithError("CreateDCW failed");
            break;
        }
        benchmark::DoNotOptimize(GetDeviceCaps(hdc, HORZRES));
        DeleteDC(hdc);
        if (cold)
            host::ReleaseUnusedDriverLibraries();
    }
}

void BM_CreateDcToDeleteDc(benchmark::State& state)
{
    CreateDcToDeleteDc(state, false);
}
BENCHMARK(BM_CreateDcToDeleteDc)->Unit(benchmark::kMicrosecond);

void BM_CreateDcToDeleteDcCold(benchmark::State& state)
{
    CreateDcToDeleteDc(state, true);
}
BENCHMARK(BM_CreateDcToDeleteDcCold)->Unit(benchmark::kMicrosecond);

}  // namespace
#endif
