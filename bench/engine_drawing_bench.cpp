// The host engine drawing what a driver punts into a 600 dpi A4 colour band (a quarter page,
// 24 bits): one filled Bezier circle across the band, and 1 000 cosmetic lines.
#include <benchmark/benchmark.h>

#include <cmath>

#include "host/testing.h"

namespace {

// The full 4960-pixel width of the page by a quarter of its height: 7016 / 4 = 1754.
constexpr LONG kBandWidth = 4960;
constexpr LONG kBandHeight = 1754;

struct Band {
    HSURF handle = nullptr;
    SURFOBJ* so = nullptr;
};

// Passing no pixel memory makes the engine allocate it. The surface pointer stays null when the
// bitmap could not be created.
Band MakeBand()
{
    Band band;
    band.handle =
        reinterpret_cast<HSURF>(EngCreateBitmap({kBandWidth, kBandHeight}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
    band.so = band.handle != nullptr ? EngLockSurface(band.handle) : nullptr;
    return band;
}

// The lock is released before the surface it refers to is deleted.
void FreeBand(const Band& band)
{
    EngUnlockSurface(band.so);
    EngDeleteSurface(band.handle);
}

POINTFIX Fix(double x, double y)
{
    return POINTFIX{static_cast<FIX>(std::lround(x * 16)), static_cast<FIX>(std::lround(y * 16))};
}

void BM_EngineFillsACircleOnABand(benchmark::State& state)
{
    host::ResetHost();
    const Band band = MakeBand();
    // Distance of a Bezier control point from its arc's end, as a fraction of the radius, at which
    // four cubic curves closely follow a circle.
    constexpr double k = 0.5522847498;
    const double cx = kBandWidth / 2.0;
    const double cy = kBandHeight / 2.0;
    // 877 - 10 = 867, which keeps the circle 10 pixels clear of the band's top and bottom.
    const double r = kBandHeight / 2.0 - 10;
    PATHOBJ* path = EngCreatePath();
    PATHOBJ_bMoveTo(path, Fix(cx + r, cy));
    // Each row holds two control points and an end point. An arc starts where the previous one
    // ended, and the last returns to (cx + r, cy), where the path began.
    const double quarter[4][6] = {
        {cx + r, cy + k * r, cx + k * r, cy + r, cx, cy + r}, {cx - k * r, cy + r, cx - r, cy + k * r, cx - r, cy},
        {cx - r, cy - k * r, cx - k * r, cy - r, cx, cy - r}, {cx + k * r, cy - r, cx + r, cy - k * r, cx + r, cy}};
    for (const auto& q : quarter) {
        POINTFIX points[3] = {Fix(q[0], q[1]), Fix(q[2], q[3]), Fix(q[4], q[5])};
        PATHOBJ_bPolyBezierTo(path, points, 3);
    }
    PATHOBJ_bCloseFigure(path);
    BRUSHOBJ brush{};
    brush.iSolidColor = 0x3366CC;
    for (auto _ : state) {
        // Stands inside the timed loop, so its cost is part of the result.
        host::ClearEngineCalls();
        benchmark::DoNotOptimize(EngFillPath(band.so, path, nullptr, &brush, nullptr, 0x0D0D, FP_WINDINGMODE));
    }
    // Counts the circle's area in pixels, about 2.36 million per fill, so the rate reads as pixels
    // per second.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(M_PI * r * r));
    EngDeletePath(path);
    FreeBand(band);
    host::ResetHost();
}
BENCHMARK(BM_EngineFillsACircleOnABand)->Unit(benchmark::kMillisecond);

void BM_EngineStrokesCosmeticLinesOnABand(benchmark::State& state)
{
    host::ResetHost();
    const Band band = MakeBand();
    PATHOBJ* path = EngCreatePath();
    PATHOBJ_bMoveTo(path, Fix(10, 10));
    for (int i = 1; i <= 1000; ++i) {
        // The remainders scatter the points yet keep x within 10 to 4949 and y within 10 to 1743.
        // Point 1 is (4947, 1241), point 2 is (4944, 738).
        POINTFIX to = Fix(10 + (i * 4937) % (kBandWidth - 20), 10 + (i * 1231) % (kBandHeight - 20));
        PATHOBJ_bPolyLineTo(path, &to, 1);
    }
    BRUSHOBJ brush{};
    brush.iSolidColor = 0;
    LINEATTRS line{};
    line.elWidth.l = 1;
    for (auto _ : state) {
        host::ClearEngineCalls();
        // All 1000 segments form one connected path, stroked by a single call.
        benchmark::DoNotOptimize(EngStrokePath(band.so, path, nullptr, nullptr, &brush, nullptr, &line, 0x0D0D));
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    EngDeletePath(path);
    FreeBand(band);
    host::ResetHost();
}
BENCHMARK(BM_EngineStrokesCosmeticLinesOnABand)->Unit(benchmark::kMillisecond);

}  // namespace
