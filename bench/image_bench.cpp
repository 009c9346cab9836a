// A full-page colour photo at 600 dpi through StretchDIBits on a printer DC of the package's
// printer (one page: StartPage, the picture, EndPage), beside a plain memcpy of the same pixels
// in the same run. Reports the time and the bytes the job took per page, and the pixel bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_printer.h"
#include "host/testing.h"

namespace {

constexpr const char16_t* kBenchImagePrinter = u"Bench Image Printer";

struct ImageBench {
    HDC hdc = nullptr;
    LONG width = 0;
    LONG height = 0;
    BITMAPINFOHEADER header{};
    std::vector<BYTE> pixels;
};

// A photo-like page: smooth gradients in each channel, so no row repeats the last.
void Paint(ImageBench* bench)
{
    const size_t stride = (static_cast<size_t>(bench->width) * 3 + 3) / 4 * 4;
    bench->pixels.assign(stride * bench->height, 0);
    for (LONG y = 0; y < bench->height; ++y) {
        BYTE* row = bench->pixels.data() + stride * y;
        for (LONG x = 0; x < bench->width; ++x) {
            row[3 * x] = static_cast<BYTE>(x * 255 / bench->width);
            row[3 * x + 1] = static_cast<BYTE>(y * 255 / bench->height);
            row[3 * x + 2] = static_cast<BYTE>((x + y) & 0xFF);
        }
    }
}

ImageBench* Bench()
{
    static ImageBench* bench = []() -> ImageBench* {
        InstallBenchPrinter(kBenchImagePrinter, ZBN36_RENDER_LIBRARY);
        auto* made = new ImageBench;
        made->hdc = CreateDCW(nullptr, kBenchImagePrinter, nullptr, nullptr);
        if (made->hdc == nullptr)
            return nullptr;
        // The printable page at the DC's resolution, as an application sizes a full-page photo.
        made->width = GetDeviceCaps(made->hdc, HORZRES);
        made->height = GetDeviceCaps(made->hdc, VERTRES);
        if (made->width <= 0 || made->height <= 0)
            return nullptr;
        made->header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), made->width, made->height, 1, 24, BI_RGB, 0, 0, 0,
                                        0, 0};
        Paint(made);
        DOCINFOW doc{sizeof(DOCINFOW), u"image bench", nullptr, nullptr, 0};
        if (StartDocW(made->hdc, &doc) <= 0)
            return nullptr;
        SetStretchBltMode(made->hdc, COLORONCOLOR);
        return made;
    }();
    return bench;
}

size_t JobBytes()
{
    const std::vector<host::PrintJob> jobs = host::PrintJobs();
    return jobs.empty() ? 0 : jobs.back().bytes.size();
}

void BM_FullPagePhotoThroughStretchDIBits(benchmark::State& state)
{
    ImageBench* bench = Bench();
    if (bench == nullptr) {
        state.SkipWithError("no printer DC of the package's printer");
        return;
    }
    const size_t before = JobBytes();
    int drawn = 0;
    for (auto _ : state) {
        StartPage(bench->hdc);
        drawn += StretchDIBits(bench->hdc, 0, 0, bench->width, bench->height, 0, 0, bench->width, bench->height,
                               bench->pixels.data(), reinterpret_cast<const BITMAPINFO*>(&bench->header),
                               DIB_RGB_COLORS, SRCCOPY) != 0;
        EndPage(bench->hdc);
    }
    const double pages = static_cast<double>(state.iterations());
    state.counters["job_bytes_per_page"] = static_cast<double>(JobBytes() - before) / pages;
    state.counters["pixel_bytes"] = static_cast<double>(bench->pixels.size());
    state.counters["pages_the_driver_took"] = drawn / pages;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bench->pixels.size()));
    host::ClearPrintJobs();
}
BENCHMARK(BM_FullPagePhotoThroughStretchDIBits)->Unit(benchmark::kMillisecond);

// The floor to hold it against: the same pixels copied once.
void BM_FullPagePhotoMemcpy(benchmark::State& state)
{
    ImageBench* bench = Bench();
    if (bench == nullptr) {
        state.SkipWithError("no printer DC of the package's printer");
        return;
    }
    std::vector<BYTE> copy(bench->pixels.size());
    for (auto _ : state) {
        memcpy(copy.data(), bench->pixels.data(), bench->pixels.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.counters["pixel_bytes"] = static_cast<double>(bench->pixels.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bench->pixels.size()));
}
BENCHMARK(BM_FullPagePhotoMemcpy)->Unit(benchmark::kMillisecond);

}  // namespace
