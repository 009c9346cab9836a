// WriteSpool against the copy it stands for: pieces of 1, 16 and 64 bytes written into
// the PDEV's 4096-byte spool block (a live PDEV of the package's printer with a spooler
// job open on its handle) side by side with memcpy of the same pieces into a 4096-byte
// block. Each size's runs come in turn, so the ratios are read from one run: WriteSpool
// with each full block handed to the spooler, and with the block emptied in place.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/bench_printer.h"
#include "host/testing.h"

#include "render/device/pdev.h"
#include "render/output/spool_writer.h"

namespace {

constexpr const char16_t* kBenchSpoolPrinter = u"Bench Spool Printer";
constexpr size_t kJobBytesBeforeRestart = size_t{256} << 10;   // the spooler keeps every byte in memory
constexpr DWORD kLongestPiece = 64;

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

void FillPiece(BYTE (&data)[kLongestPiece])
{
    for (DWORD i = 0; i < kLongestPiece; ++i)
        data[i] = static_cast<BYTE>('A' + i % 26);
}

// The spooler's job is ended and a new one opened now and then, outside the timing.
void RestartJobWhenLarge(benchmark::State& state, PDEV* pdev, size_t* sinceRestart)
{
    if (*sinceRestart < kJobBytesBeforeRestart)
        return;
    state.PauseTiming();
    EndDocPrinter(pdev->printer);
    host::ClearPrintJobs();
    OpenJob(pdev);
    *sinceRestart = 0;
    state.ResumeTiming();
}

// Pieces of state.range(0) bytes each.
void BM_WriteSpool(benchmark::State& state)
{
    SpoolBench* bench = Bench();
    if (bench == nullptr) {
        state.SkipWithError("no live PDEV");
        return;
    }
    PDEV* pdev = bench->pdev;
    const DWORD length = static_cast<DWORD>(state.range(0));
    BYTE data[kLongestPiece];
    FillPiece(data);
    size_t sinceRestart = 0;
    for (auto _ : state) {
        DWORD accepted = 0;
        if (!WriteSpool(pdev, data, length, &accepted)) {
            state.SkipWithError("WriteSpool failed");
            break;
        }
        sinceRestart += length;
        RestartJobWhenLarge(state, pdev, &sinceRestart);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
}

// The same, with the block emptied by the bench when the next piece would not fit, as
// the memcpy below does: WriteSpool's own work without the spooler's copy of each block.
void BM_WriteSpoolBlockOnly(benchmark::State& state)
{
    SpoolBench* bench = Bench();
    if (bench == nullptr) {
        state.SkipWithError("no live PDEV");
        return;
    }
    PDEV* pdev = bench->pdev;
    const DWORD length = static_cast<DWORD>(state.range(0));
    BYTE data[kLongestPiece];
    FillPiece(data);
    for (auto _ : state) {
        if (kSpoolBlockBytes - pdev->spool.fill <= length) {
            pdev->spool.fill = 0;
            pdev->spool.cursor = pdev->spool.base;
        }
        DWORD accepted = 0;
        if (!WriteSpool(pdev, data, length, &accepted)) {
            state.SkipWithError("WriteSpool failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
}

// The same pieces copied into a 4096-byte block, started again when the next piece
// would not fit.
void BM_MemcpyIntoBlock(benchmark::State& state)
{
    const DWORD length = static_cast<DWORD>(state.range(0));
    BYTE data[kLongestPiece];
    FillPiece(data);
    static BYTE block[kSpoolBlockBytes];
    DWORD fill = 0;
    for (auto _ : state) {
        if (kSpoolBlockBytes - fill < length)
            fill = 0;
        std::memcpy(block + fill, data, length);
        fill += length;
        benchmark::DoNotOptimize(fill);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
}

// Lengths 1 to N in turn, as the command writers make them.
void BM_WriteSpoolSmallWrites(benchmark::State& state)
{
    SpoolBench* bench = Bench();
    if (bench == nullptr) {
        state.SkipWithError("no live PDEV");
        return;
    }
    PDEV* pdev = bench->pdev;
    const DWORD longest = static_cast<DWORD>(state.range(0));
    BYTE data[kLongestPiece];
    FillPiece(data);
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
        RestartJobWhenLarge(state, pdev, &sinceRestart);
    }
    state.SetBytesProcessed(total);
}

BENCHMARK(BM_MemcpyIntoBlock)->Arg(1);
BENCHMARK(BM_WriteSpool)->Arg(1);
BENCHMARK(BM_WriteSpoolBlockOnly)->Arg(1);
BENCHMARK(BM_MemcpyIntoBlock)->Arg(16);
BENCHMARK(BM_WriteSpool)->Arg(16);
BENCHMARK(BM_WriteSpoolBlockOnly)->Arg(16);
BENCHMARK(BM_MemcpyIntoBlock)->Arg(64);
BENCHMARK(BM_WriteSpool)->Arg(64);
BENCHMARK(BM_WriteSpoolBlockOnly)->Arg(64);
BENCHMARK(BM_WriteSpoolSmallWrites)->Arg(1)->Arg(16)->Arg(64);

}  // namespace
