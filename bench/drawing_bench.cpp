// HP-GL/2 for drawing through the drawing bodies on a live vector PDEV of the package's
// printer: a page of 10 000 short stroked lines, and one filled polygon of 100 000 points.
// Reports the time and the bytes written per page or polygon.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/bench_printer.h"
#include "bench/vector_pdev_bench.h"
#include "host/testing.h"

#include "render/device/pdev.h"
#include "render/graphics/graphics_bodies.h"
#include "render/output/spool_writer.h"

namespace {

constexpr const char16_t* kBenchDrawingPrinter = u"Bench Drawing Printer";
// 32 << 20 is 33,554,432 bytes, compared with the written count after each page or polygon, so a
// job can run past it by one of them.
constexpr size_t kJobBytesBeforeRestart = size_t{32} << 20;   // the spooler keeps every byte in memory
constexpr int kLines = 10000;
constexpr int kPolygonPoints = 100000;

// Opened on the first call and shared by both benchmarks. A null result is kept too, so after a
// failed opening each benchmark skips instead of trying again.
VectorPdevBench* Bench()
{
    static VectorPdevBench* bench = OpenVectorPdevBench(kBenchDrawingPrinter, u"drawing bench");
    return bench;
}

// Called inside the timed loop, so the clock stops around the restart. The flush precedes
// EndDocPrinter so that buffered output still goes to the job it belongs to, and a new job must be
// open before drawing resumes.
void RestartJobWhenLong(benchmark::State& state, PDEV* pdev)
{
    if (WrittenBytes(pdev) < kJobBytesBeforeRestart)
        return;
    state.PauseTiming();
    FlushSpool(pdev);
    EndDocPrinter(pdev->printer);
    host::ClearPrintJobs();
    OpenBenchJob(Bench());
    state.ResumeTiming();
}

// Expects at least two points: the first is read unchecked and the rest form one polyline. The
// caller owns the path and releases it with EngDeletePath.
PATHOBJ* MakePath(const std::vector<POINTFIX>& points, bool closed)
{
    PATHOBJ* path = EngCreatePath();
    PATHOBJ_bMoveTo(path, points[0]);
    PATHOBJ_bPolyLineTo(path, const_cast<POINTFIX*>(points.data() + 1), static_cast<ULONG>(points.size() - 1));
    if (closed)
        PATHOBJ_bCloseFigure(path);
    return path;
}

void BM_PageOfShortLines(benchmark::State& state)
{
    VectorPdevBench* bench = Bench();
    if (bench == nullptr) {
        state.SkipWithError("no live vector PDEV");
        return;
    }
    // 100 rows of 100 lines of 20 x 5 pixels across an A4 page at 600 dpi.
    std::vector<PATHOBJ*> lines;
    for (int i = 0; i < kLines; ++i) {
        const LONG x = 100 + (i % 100) * 45;
        const LONG y = 100 + (i / 100) * 65;
        // Path coordinates are fixed point with four fraction bits, hence the factor 16: pixel
        // 2350 becomes 37600.
        lines.push_back(MakePath({{x * 16, y * 16}, {(x + 20) * 16, (y + 5) * 16}}, false));
    }
    BRUSHOBJ black{0, nullptr, 0};
    LINEATTRS line{};
    // With the other attributes zero this is a cosmetic line, whose width is read from the integer
    // member, in pixels.
    line.elWidth.l = 1;
    POINTL origin{0, 0};
    size_t bytes = 0;
    for (auto _ : state) {
        const size_t before = WrittenBytes(bench->pdev);
        for (PATHOBJ* path : lines) {
            if (!DoStrokePath(bench->pso, path, nullptr, nullptr, &black, &origin, &line, 0x0D0D)) {
                state.SkipWithError("a line was refused");
                break;
            }
        }
        // Read before the restart, so that ending one job and opening another cannot enter the
        // page's byte count.
        bytes = WrittenBytes(bench->pdev) - before;
        RestartJobWhenLong(state, bench->pdev);
    }
    state.counters["hpgl2_bytes_per_page"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * kLines);
    for (PATHOBJ* path : lines)
        EngDeletePath(path);
}
BENCHMARK(BM_PageOfShortLines)->Unit(benchmark::kMillisecond);

void BM_PolygonOf100000Points(benchmark::State& state)
{
    VectorPdevBench* bench = Bench();
    if (bench == nullptr) {
        state.SkipWithError("no live vector PDEV");
        return;
    }
    // A star of 100 000 points around the page centre, alternating between two radii.
    std::vector<POINTFIX> points;
    // Point 0 lies at radius 2000 and angle 0, so at pixel (4480, 3508), stored as (71680, 56128).
    // Point 1 drops to radius 1900, and so on. The angle only grows, so the outline never crosses
    // itself.
    for (int i = 0; i < kPolygonPoints; ++i) {
        const double angle = 2.0 * M_PI * i / kPolygonPoints;
        const double radius = (i % 2 == 0) ? 2000.0 : 1900.0;
        points.push_back(POINTFIX{static_cast<FIX>((2480 + radius * std::cos(angle)) * 16),
                                  static_cast<FIX>((3508 + radius * std::sin(angle)) * 16)});
    }
    // Built once outside the loop, so the timing covers only the fill.
    PATHOBJ* polygon = MakePath(points, true);
    BRUSHOBJ black{0, nullptr, 0};
    POINTL origin{0, 0};
    size_t bytes = 0;
    for (auto _ : state) {
        const size_t before = WrittenBytes(bench->pdev);
        if (!DoFillPath(bench->pso, polygon, nullptr, &black, &origin, 0x0D0D, FP_ALTERNATEMODE)) {
            state.SkipWithError("the polygon was refused");
            break;
        }
        bytes = WrittenBytes(bench->pdev) - before;
        RestartJobWhenLong(state, bench->pdev);
    }
    state.counters["hpgl2_bytes_per_polygon"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * kPolygonPoints);
    EngDeletePath(polygon);
}
BENCHMARK(BM_PolygonOf100000Points)->Unit(benchmark::kMillisecond);

}  // namespace
