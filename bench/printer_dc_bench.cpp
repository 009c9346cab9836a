// What an application pays for a printer DC of the package's model: CreateDCW (library
// load, PDEV, surface) to DeleteDC. Built when the rendering library's path is defined.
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

void BM_CreateDcToDeleteDc(benchmark::State& state)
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
    }
}
BENCHMARK(BM_CreateDcToDeleteDc);

}  // namespace
#endif
