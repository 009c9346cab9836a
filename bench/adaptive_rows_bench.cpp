// Adaptive-compression coding of 600 dpi colour A4 rows (4960 pixels, 14880 bytes a row)
// by AddAdaptiveRow on a live PDEV of the package's printer, side by side with a plain
// memcpy of the same bytes (the limit). Two bands of 64 rows: photo-like (smooth
// gradients with grain) and text-like (white with black strokes). Counters: the bytes
// sent per raw byte ("out/raw") and the rows coded.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench/bench_printer.h"
#include "host/testing.h"

#include "render/device/pdev.h"
#include "render/output/adaptive_rows.h"
#include "render/output/output_state.h"
#include "render/output/pcl_writers.h"
#include "render/output/spool_writer.h"

namespace {

constexpr const char16_t* kBenchRowsPrinter = u"Bench Rows Printer";
constexpr DWORD kPixels = 4960;
constexpr DWORD kRowBytes = 3 * kPixels;
constexpr DWORD kBandRows = 64;
constexpr size_t kJobBytesBeforeRestart = size_t{8} << 20;

struct RowsBench {
    HDC hdc = nullptr;
    SURFOBJ* pso = nullptr;
    PDEV* pdev = nullptr;
};

bool OpenJob(PDEV* pdev)
{
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"rows bench"), nullptr, nullptr};
    return StartDocPrinterW(pdev->printer, 1, reinterpret_cast<LPBYTE>(&doc)) != 0;
}

RowsBench* Bench()
{
    static RowsBench* bench = []() -> RowsBench* {
        InstallBenchPrinter(kBenchRowsPrinter, ZBN36_RENDER_LIBRARY);
        auto* made = new RowsBench;
        made->hdc = CreateDCW(nullptr, kBenchRowsPrinter, nullptr, nullptr);
        made->pso = made->hdc != nullptr ? EngLockSurface(host::DeviceSurfaceOf(made->hdc)) : nullptr;
        made->pdev = PdevFromSurface(made->pso);
        if (made->pdev == nullptr)
            return nullptr;
        made->pdev->flow.rowBytes = 3 * 7016;   // the longer side of A4 at 600 dpi
        if (!AllocOutputBuffers(made->pdev) || !OpenJob(made->pdev))
            return nullptr;
        SetPdevSetting(made->pdev, SettingId::ColorMode, 1);
        return made;
    }();
    return bench;
}

using Band = std::vector<std::vector<BYTE>>;

Band PhotoBand()
{
    std::mt19937 random(7);
    Band band(kBandRows, std::vector<BYTE>(kRowBytes));
    for (DWORD y = 0; y < kBandRows; ++y) {
        for (DWORD x = 0; x < kPixels; ++x) {
            const int grain = static_cast<int>(random() % 9) - 4;
            band[y][3 * x] = static_cast<BYTE>((x / 20 + y + grain) & 0xFF);
            band[y][3 * x + 1] = static_cast<BYTE>((x / 31 + 2 * y + grain) & 0xFF);
            band[y][3 * x + 2] = static_cast<BYTE>((200 - x / 40 + grain) & 0xFF);
        }
    }
    return band;
}

// Lines of "glyphs": strokes 4 pixels wide in black on white, with blank rows between lines.
Band TextBand()
{
    std::mt19937 random(11);
    Band band(kBandRows, std::vector<BYTE>(kRowBytes, 0xFF));
    for (DWORD y = 0; y < kBandRows; ++y) {
        if (y % 32 >= 24)
            continue;   // the space between lines
        for (DWORD x = 100; x + 40 < kPixels - 100; x += 40) {
            if (random() % 3 == 0)
                continue;
            const DWORD from = x + random() % 8;
            for (DWORD k = 0; k < 4; ++k)
                std::memset(&band[y][3 * (from + k)], 0, 3);
        }
    }
    return band;
}

const Band& BandOf(int kind)
{
    static const Band photo = PhotoBand();
    static const Band text = TextBand();
    return kind == 0 ? photo : text;
}

size_t JobBytes()
{
    const std::vector<host::PrintJob> jobs = host::PrintJobs();
    return jobs.empty() ? 0 : jobs.back().bytes.size();
}

void CodeBand(PDEV* pdev, const Band& band, std::vector<BYTE>& seed)
{
    BeginRasterImage(pdev, kBandRows, kPixels, 1, 24);
    std::memset(seed.data(), 0, seed.size());
    for (const std::vector<BYTE>& row : band)
        AddAdaptiveRow(row.data(), kRowBytes, seed.data(), pdev, 24);
    EndRasterImage(pdev);
}

// state.range(0): 0 photo-like, 1 text-like.
void BM_AdaptiveRows(benchmark::State& state)
{
    RowsBench* bench = Bench();
    if (bench == nullptr) {
        state.SkipWithError("no live PDEV");
        return;
    }
    PDEV* pdev = bench->pdev;
    const Band& band = BandOf(static_cast<int>(state.range(0)));
    std::vector<BYTE> seed(kRowBytes, 0);
    // The output size of one band, outside the timing.
    EndDocPrinter(pdev->printer);
    host::ClearPrintJobs();
    OpenJob(pdev);
    CodeBand(pdev, band, seed);
    FlushSpool(pdev);
    const double outPerRaw = static_cast<double>(JobBytes()) / (static_cast<double>(kRowBytes) * kBandRows);
    size_t sinceRestart = 0;
    for (auto _ : state) {
        CodeBand(pdev, band, seed);
        sinceRestart += static_cast<size_t>(outPerRaw * kRowBytes * kBandRows) + 64;
        if (sinceRestart > kJobBytesBeforeRestart) {
            state.PauseTiming();
            FlushSpool(pdev);
            EndDocPrinter(pdev->printer);
            host::ClearPrintJobs();
            OpenJob(pdev);
            sinceRestart = 0;
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRowBytes * kBandRows);
    state.counters["out/raw"] = outPerRaw;
    state.counters["rows"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBandRows,
                                                benchmark::Counter::kIsRate);
}

// The same band's bytes copied row by row into one row buffer.
void BM_MemcpyRows(benchmark::State& state)
{
    const Band& band = BandOf(static_cast<int>(state.range(0)));
    std::vector<BYTE> out(kRowBytes);
    for (auto _ : state) {
        for (const std::vector<BYTE>& row : band) {
            std::memcpy(out.data(), row.data(), kRowBytes);
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kRowBytes * kBandRows);
    state.counters["out/raw"] = 1.0;
}

BENCHMARK(BM_MemcpyRows)->Arg(0)->ArgName("photo");
BENCHMARK(BM_AdaptiveRows)->Arg(0)->ArgName("photo");
BENCHMARK(BM_MemcpyRows)->Arg(1)->ArgName("text");
BENCHMARK(BM_AdaptiveRows)->Arg(1)->ArgName("text");

}  // namespace
