// The engine's drawing on a device surface, as Windows does it: the touched rectangle is read
// back through the driver's DrvCopyBits into a bitmap of the device's format (the read-back's
// target taken from the bitmap's own origin, its source bounded by the surface's size), drawn
// there by the bitmap blits, and written back through DrvCopyBits with the call's clip.
#include "host/gdi/engine_blits.h"

#include "host/base/reset_registry.h"
#include "host/gdi/gdi_objects.h"
#include "host/testing.h"

#include <algorithm>
#include <atomic>

namespace {

// A round trip's own DrvCopyBits may hand the engine a device surface again: that one is left
// to the record, so the engine never calls itself without end.
thread_local int g_roundTrips = 0;
std::atomic<bool> g_readBack{true};

void ResetReadBack() { g_readBack = true; }
const bool g_resetRegistered = host::internal::RegisterReset(&ResetReadBack);

struct TripGuard {
    TripGuard() { ++g_roundTrips; }
    ~TripGuard() { --g_roundTrips; }
    TripGuard(const TripGuard&) = delete;
    TripGuard& operator=(const TripGuard&) = delete;
};

}  // namespace

namespace host {

__attribute__((visibility("default"))) void SetDeviceReadBack(bool on)
{
    g_readBack = on;
}

}  // namespace host

namespace host::internal {

BlitResult BlitThroughDevice(SURFOBJ* device, const RECTL& touched, CLIPOBJ* pco, const DeviceDraw& draw)
{
    DeviceSurfaceFacts facts;
    if (!g_readBack || g_roundTrips > 0 || !DeviceSurfaceFactsOf(device, &facts) || (facts.hooks & HOOK_COPYBITS) == 0)
        return BlitResult::NotMine;
    const PFN_DrvCopyBits copyBits = DeviceCopyBitsOf(facts.hdev);
    if (copyBits == nullptr)
        return BlitResult::NotMine;
    RECTL bounds{std::max(std::min(touched.left, touched.right), LONG{0}),
                 std::max(std::min(touched.top, touched.bottom), LONG{0}),
                 std::min(std::max(touched.left, touched.right), facts.size.cx),
                 std::min(std::max(touched.top, touched.bottom), facts.size.cy)};
    if (pco != nullptr && pco->iDComplexity != DC_TRIVIAL) {
        bounds.left = std::max(bounds.left, pco->rclBounds.left);
        bounds.top = std::max(bounds.top, pco->rclBounds.top);
        bounds.right = std::min(bounds.right, pco->rclBounds.right);
        bounds.bottom = std::min(bounds.bottom, pco->rclBounds.bottom);
    }
    if (bounds.left >= bounds.right || bounds.top >= bounds.bottom)
        return BlitResult::Drawn;
    const ULONG format = FormatBits(facts.format) != 0 ? facts.format : BMF_24BPP;
    const SIZEL size{bounds.right - bounds.left, bounds.bottom - bounds.top};
    const auto bitmap = reinterpret_cast<HSURF>(EngCreateBitmap(size, 0, format, BMF_TOPDOWN, nullptr));
    SURFOBJ* copy = bitmap != nullptr ? SurfaceObjectOf(bitmap) : nullptr;
    if (copy == nullptr)
        return BlitResult::Failed;
    TripGuard guard;
    RECTL whole{0, 0, size.cx, size.cy};
    POINTL from{bounds.left, bounds.top};
    BlitResult result = BlitResult::Failed;
    LogDdiCall("DrvCopyBits");
    if (copyBits(copy, device, nullptr, nullptr, &whole, &from)) {
        result = draw(copy, bounds.left, bounds.top);
        POINTL origin{0, 0};
        if (result == BlitResult::Drawn) {
            LogDdiCall("DrvCopyBits");
            if (!copyBits(device, copy, pco, nullptr, &bounds, &origin))
                result = BlitResult::Failed;
        }
    }
    EngDeleteSurface(bitmap);
    return result;
}

}  // namespace host::internal
