// The raster path's page cost: a 600 dpi colour A4 page walked band by band through the
// band output (colour conversion by the package's colour module, adaptive compression of
// the three planes, the spool writer), side by side in one run with a memcpy of the same
// page's 24-bit bitmap, the cost of reading the page once. Bytes per page are counters.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_printer.h"
#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "host/testing.h"
#include "render/device/pdev.h"
#include "render/device/surfaces.h"
#include "render/output/output_bodies.h"
#include "render/output/spool_writer.h"

namespace {

constexpr const char16_t* kBenchRasterPrinter = u"Bench Raster Printer";

struct RasterBench {
    HDC hdc = nullptr;
    PDEV* pdev = nullptr;
    SURFOBJ* band = nullptr;
};

bool OpenJob(PDEV* pdev)
{
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"raster bench"), nullptr, nullptr};
    return StartDocPrinterW(pdev->printer, 1, reinterpret_cast<LPBYTE>(&doc)) != 0;
}

// One colour raster DC at 600 dpi on A4 for the process, inside a document.
RasterBench* Bench()
{
    static RasterBench* bench = []() -> RasterBench* {
        InstallBenchPrinter(kBenchRasterPrinter, ZBN36_RENDER_LIBRARY);
        HANDLE printer = nullptr;
        if (!OpenPrinterW(const_cast<LPWSTR>(kBenchRasterPrinter), &printer, nullptr))
            return nullptr;
        DWORD needed = 0;
        GetPrinterW(printer, 2, nullptr, 0, &needed);
        std::vector<BYTE> info(needed);
        if (needed == 0 || !GetPrinterW(printer, 2, info.data(), needed, &needed))
            return nullptr;
        static DevmodeHolder holder;
        if (!holder.Init(printer, reinterpret_cast<PRINTER_INFO_2W*>(info.data()), nullptr))
            return nullptr;
        holder.SetInt(static_cast<INT>(SettingId::RasterMode), 1);
        holder.SetInt(static_cast<INT>(SettingId::ColorMode), 1);
        holder.SetInt(static_cast<INT>(SettingId::PaperSize), DMPAPER_A4);
        holder.SetInt(static_cast<INT>(SettingId::PrintQuality), 600);
        auto* made = new RasterBench;
        made->hdc = CreateDCW(nullptr, kBenchRasterPrinter, nullptr, holder.devmode);
        SURFOBJ* pso = made->hdc != nullptr ? EngLockSurface(host::DeviceSurfaceOf(made->hdc)) : nullptr;
        made->pdev = PdevFromSurface(pso);
        if (made->pdev == nullptr || made->pdev->surfaces.bandSurfObj == nullptr)
            return nullptr;
        made->band = made->pdev->surfaces.bandSurfObj;
        if (!OpenJob(made->pdev) || !RasterStartDoc(made->band, nullptr))
            return nullptr;
        return made;
    }();
    return bench;
}

// A photo-like page: smooth colour across most of it, white margins and a band of text-like
// black strokes; a band is filled from its place on the page.
void FillBand(const PdevSurfaces& s, POINTL origin)
{
    for (LONG y = 0; y < s.bandHeight; ++y) {
        BYTE* row = s.bandBuffer + static_cast<size_t>(y) * s.bandStride;
        const LONG py = origin.y + y;
        for (LONG x = 0; x < s.bandWidth; ++x) {
            BYTE* p = row + 3 * static_cast<size_t>(x);
            const LONG px = origin.x + x;
            if (py < 300 || px < 200 || px >= s.area.cx - 200) {
                p[0] = p[1] = p[2] = 0xFF;
            } else if (py > 5000 && py < 6000) {
                const bool stroke = (px / 3) % 17 < 2 || (py / 4) % 23 < 2;
                p[0] = p[1] = p[2] = stroke ? 0 : 0xFF;
            } else {
                p[0] = static_cast<BYTE>(px * 255 / s.area.cx);
                p[1] = static_cast<BYTE>(py * 255 / s.area.cy);
                p[2] = static_cast<BYTE>(128 + ((px / 256 + py / 256) & 1) * 100);
            }
        }
    }
}

void BM_RasterColourPage(benchmark::State& state)
{
    RasterBench* bench = Bench();
    if (bench == nullptr) {
        state.SkipWithError("no colour raster PDEV");
        return;
    }
    PDEV* pdev = bench->pdev;
    size_t bytes = 0;
    for (auto _ : state) {
        const size_t before = host::PrintJobs().empty() ? 0 : host::PrintJobs().back().bytes.size();
        pdev->flow.bandIndex = 0;
        POINTL origin{};
        RasterStartBanding(pdev, bench->band, &origin);
        while (!(origin.x == -1 && origin.y == -1)) {
            state.PauseTiming();
            FillBand(pdev->surfaces, origin);
            state.ResumeTiming();
            if (!RasterNextBand(pdev, bench->band, &origin)) {
                state.SkipWithError("band output failed");
                return;
            }
        }
        state.PauseTiming();
        const std::vector<host::PrintJob> jobs = host::PrintJobs();
        bytes = jobs.empty() ? 0 : jobs.back().bytes.size() - before;
        EndDocPrinter(pdev->printer);   // the spooler keeps every byte: a job per page
        host::ClearPrintJobs();
        OpenJob(pdev);
        state.ResumeTiming();
    }
    const PdevSurfaces& s = pdev->surfaces;
    state.counters["bytes_per_page"] = static_cast<double>(bytes);
    state.counters["bands"] = static_cast<double>(s.bandCount);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 3 * s.area.cx * s.area.cy);
}
BENCHMARK(BM_RasterColourPage)->Unit(benchmark::kMillisecond);

// The read-once limit: the page's 24-bit bitmap copied once.
void BM_MemcpyColourPage(benchmark::State& state)
{
    RasterBench* bench = Bench();
    if (bench == nullptr) {
        state.SkipWithError("no colour raster PDEV");
        return;
    }
    const PdevSurfaces& s = bench->pdev->surfaces;
    const size_t pageBytes = static_cast<size_t>(BandStride(s.area.cx, 24)) * static_cast<size_t>(s.area.cy);
    std::vector<BYTE> from(pageBytes, 0x80), to(pageBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), pageBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.counters["bytes_per_page"] = static_cast<double>(pageBytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pageBytes));
}
BENCHMARK(BM_MemcpyColourPage)->Unit(benchmark::kMillisecond);

}  // namespace
