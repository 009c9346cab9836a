// The per-call cost every DEVMODE entry point pays: a working DEVMODE built from
// the installed package's defaults with a caller's DEVMODE merged in.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_printer.h"
#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/services/printer_queries.h"
#include "host/testing.h"

namespace {

struct BenchPrinter {
    HANDLE printer = nullptr;
    PRINTER_INFO_2W* info = nullptr;
    std::vector<BYTE> callerDevmode;    // public fields changed
    std::vector<BYTE> privateDevmode;   // and a private setting, so every private value is merged
};

// Installs the package once into the process's sandbox (shared with the other benchmarks).
const BenchPrinter& Printer()
{
    static BenchPrinter bench = [] {
        BenchPrinter b;
        InstallBenchPrinter(u"Bench Printer", "");   // the settings core only: no rendering library
        OpenPrinterW(const_cast<LPWSTR>(u"Bench Printer"), &b.printer, nullptr);
        b.info = QueryPrinterInfo2(b.printer);
        DWORD needed = 0;
        BuildDefaultDevmode(b.printer, b.info, nullptr, 0, &needed);
        b.callerDevmode.assign(needed, 0);
        BuildDefaultDevmode(b.printer, b.info, reinterpret_cast<DEVMODEW*>(b.callerDevmode.data()), needed, &needed);
        auto* devmode = reinterpret_cast<DEVMODEW*>(b.callerDevmode.data());
        devmode->dmCopies = 3;
        devmode->dmPaperSize = DMPAPER_A5;
        b.privateDevmode = b.callerDevmode;
        DefinitionView view(b.printer, b.info);
        DevmodeAccessor(&view, reinterpret_cast<DEVMODEW*>(b.privateDevmode.data()))
            .SetInt(static_cast<INT>(SettingId::NupBorder), 1);
        return b;
    }();
    return bench;
}

}  // namespace

static void RunInit(benchmark::State& state, const std::vector<BYTE>& callerDevmode)
{
    const BenchPrinter& bench = Printer();
    auto* caller = reinterpret_cast<const DEVMODEW*>(callerDevmode.data());
    for (auto _ : state) {
        DevmodeHolder holder;
        holder.Init(bench.printer, bench.info, caller, DevmodeSource::PrinterDevmode);
        benchmark::DoNotOptimize(holder.devmode);
    }
}

static void BM_DevmodeHolderInitWithCallerDevmode(benchmark::State& state)
{
    RunInit(state, Printer().callerDevmode);
}
BENCHMARK(BM_DevmodeHolderInitWithCallerDevmode)->Unit(benchmark::kMicrosecond);

static void BM_DevmodeHolderInitWithCallerPrivateSettings(benchmark::State& state)
{
    RunInit(state, Printer().privateDevmode);
}
BENCHMARK(BM_DevmodeHolderInitWithCallerPrivateSettings)->Unit(benchmark::kMicrosecond);
