// Bytes per second through WriteSpool for the small writes the command writers make
// (1 to N bytes), on a live PDEV of the package's printer with a spooler job open on its
// handle.
#include <benchmark/benchmark.h>

#include "bench/bench_printer.h"
#include "host/testing.h"

#include "render/device/pdev.h"
#include "render/output/spool_writer.h"

namespace {

constexpr const char16_t* kBenchSpoolPrinter = u"Bench Spool Printer";
constexpr size_t kJobBytesBeforeRestart = size_t{8} << 20;   // the spooler keeps every byte in memory

struct SpoolBench {
    HDC hdc = nullptr;
    SURFOBJ* pso = nullptr;
    PDEV* pdev = nullptr;
};

bool OpenJob(PDEV* pdev)
{
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"spool bench"), nullptr, nullptr};
    return StartDocPrinterW(pdev->printer, 1, reinterpret_cast<LPBYTE>(&doc)) != 0;
}

// One DC for the process; its PDEV stays alive until exit, as an application's would.
SpoolBench* Bench()
{
    static SpoolBench* bench = []() -> SpoolBench* {
        InstallBenchPrinter(kBenchSpoolPrinter, ZBN36_RENDER_LIBRARY);
        auto* made = new SpoolBench;
        made->hdc = CreateDCW(nullptr, kBenchSpoolPrinter, nullptr, nullptr);
        made->pso = made->hdc != nullptr ? EngLockSurface(host::DeviceSurfaceOf(made->hdc)) : nullptr;
        made->pdev = PdevFromSurface(made->pso);
        if (made->pdev == nullptr)
            return nullptr;
        made->pdev->flow.rowBytes = 3 * 4961;   // A4 at 600 dpi
        if (!AllocOutputBuffers(made->pdev) || !OpenJob(made->pdev))
            return nullptr;
        return made;
    }();
    return bench;
}

void BM_WriteSpoolSmallWrites(benchmark::State& state)
{
    SpoolBench* bench = Bench();
    if (bench == nullptr) {
        state.SkipWithError("no live PDEV");
        return;
    }
    PDEV* pdev = bench->pdev;
    const DWORD longest = static_cast<DWORD>(state.range(0));
    BYTE data[64];
    for (DWORD i = 0; i < sizeof(data); ++i)
        data[i] = static_cast<BYTE>('A' + i % 26);
    DWORD length = 1;
    size_t sinceRestart = 0;
    int64_t total = 0;
    for (auto _ : state) {
        DWORD accepted = 0;
        if (!WriteSpool(pdev, data, length, &accepted)) {
            state.SkipWithError("WriteSpool failed");
            break;
        }
        total += length;
        sinceRestart += length;
        length = length % longest + 1;
        if (sinceRestart >= kJobBytesBeforeRestart) {
            state.PauseTiming();
            EndDocPrinter(pdev->printer);
            host::ClearPrintJobs();
            OpenJob(pdev);
            sinceRestart = 0;
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(total);
}
BENCHMARK(BM_WriteSpoolSmallWrites)->Arg(1)->Arg(16)->Arg(64);

}  // namespace
