// The engine's surfaces: device surfaces and bitmaps, their SURFOBJ, hooks and banding mark.
// A bitmap is bottom-up unless BMF_TOPDOWN: pvScan0 then points at the last row and lDelta is negative.
#include "host/base/fault_site.h"
#include "host/base/handle_table.h"
#include "host/gdi/engine_blits.h"
#include "host/gdi/gdi_objects.h"
#include "host/testing.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <memory>
#include <mutex>
#include <optional>

namespace {

// Keeps the engine's surfaces in one handle table and hands the driver the address of the SURFOBJ
// inside each record. A create call fills a Surface, then AddSurface registers it, stamps the
// handle and copies the finished SURFOBJ into made. Later calls find the record by handle or by
// the SURFOBJ's address. Pixel work takes its geometry from made, so a driver that overwrites
// fields of so does not move the engine's writes. g_surfaceLock guards the table and its records,
// while the pointers handed out outlive the lock and end with EngDeleteSurface.
constexpr ULONG_PTR kSurfaceTag = 0x53000000;  // 'S': keeps surfaces apart from other handle families
// The check is strictly greater, so a bitmap of exactly 2 GiB passes, and cjBits, a ULONG, can
// still hold that size.
constexpr ULONGLONG kMaxBitmapBytes = 1ull << 31;  // the engine refuses bitmaps it could not address with a LONG stride

struct Surface {
    SURFOBJ so{};            // what the driver sees (and may write)
    SURFOBJ made{};          // the shape the engine made, which bounds its own work
    HSURF handle = nullptr;  // the engine's own copy: a driver writing so.hsurf changes nothing here
    // Zero until EngAssociateSurface sets it; a second association replaces the value and does not
    // merge it.
    FLONG hooks = 0;
    bool banding = false;
    // Raised by EngLockSurface and lowered by EngUnlockSurface, which stops at zero.
    LONG locks = 0;
    // Goes away with the record, so pvBits and pvScan0 of an engine-allocated bitmap end with it.
    // Memory passed in by the caller is not freed here.
    std::unique_ptr<BYTE[]> ownBits;  // engine-allocated bits; NULL for the caller's or a device surface
};

// Recursive, so a thread that already holds it can enter another function here that takes it
// again.
std::recursive_mutex g_surfaceLock;
// Each surface on the heap: the driver keeps its SURFOBJ's address.
host::internal::HandleTable<HSURF, std::unique_ptr<Surface>, kSurfaceTag> g_surfaces;
// Read and raised only in AddSurface, whose callers hold g_surfaceLock; the first surface gets 1.
ULONG g_nextUniq = 1;

Surface* FindSurface(HSURF hsurf)
{
    std::unique_ptr<Surface>* surface = g_surfaces.Find(hsurf);
    return surface != nullptr ? surface->get() : nullptr;
}

// pso is only compared with the addresses of live records and not read, so an unknown pointer
// gives null. A copy of a SURFOBJ is not found either, since its address differs.
Surface* FindSurfaceObject(const SURFOBJ* pso)
{
    if (pso == nullptr)
        return nullptr;
    std::unique_ptr<Surface>* surface =
        g_surfaces.FindIf([pso](const std::unique_ptr<Surface>& candidate) { return &candidate->so == pso; });
    return surface != nullptr ? surface->get() : nullptr;
}

// The caller must hold g_surfaceLock, and every other field of so must be filled before the call,
// because made is copied here.
HSURF AddSurface(std::unique_ptr<Surface> surface)
{
    // Taken before the move: moving the unique_ptr leaves the Surface itself in place, so the
    // reference still holds after Add.
    Surface& added = *surface;
    const HSURF handle = g_surfaces.Add(std::move(surface));
    if (handle == nullptr)
        return nullptr;
    added.handle = handle;
    added.so.hsurf = handle;
    added.so.iUniq = g_nextUniq++;
    // Copied last, so made includes the handle and iUniq. What EngAssociateSurface writes later
    // reaches so alone.
    added.made = added.so;
    return handle;
}

}  // namespace

namespace host::internal {

// Zero doubles as the validity test: the create calls and EngEraseSurface refuse a format that
// yields it.
ULONG FormatBits(ULONG iFormat)
{
    switch (iFormat) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
    }
}

// Makes no range check: x and y must lie inside the bitmap, and bpp must be a nonzero result of
// FormatBits.
ULONG ReadPixel(const SURFOBJ& so, ULONG bpp, LONG x, LONG y)
{
    // lDelta is signed, so rows of a bottom-up bitmap lie at falling addresses: with lDelta -32,
    // row 2 starts 64 bytes before pvScan0. The widening keeps the product from overflowing a
    // LONG.
    const BYTE* row = static_cast<const BYTE*>(so.pvScan0) + static_cast<LONG_PTR>(y) * so.lDelta;
    const size_t bit = static_cast<size_t>(x) * bpp;
    const BYTE* at = row + bit / 8;
    switch (bpp) {
    // The leftmost pixel is the top bit. For x = 10 the byte is 1 and the shift is 7 - 2 = 5.
    case 1: return (*at >> (7 - bit % 8)) & 1;
    case 4: return (bit % 8) == 0 ? *at >> 4 : *at & 0x0F;
    // Whole-byte formats assemble the value lowest byte first: the bytes 11 22 33 (hex) at 24 bpp
    // read as 0x332211.
    default: {
        ULONG color = 0;
        for (ULONG i = 0; i < bpp / 8; ++i)
            color |= static_cast<ULONG>(at[i]) << (8 * i);
        return color;
    }
    }
}

// Mirrors ReadPixel, with the same demands on x, y and bpp. Bits of color above the pixel's depth
// are dropped, and at 1 and 4 bpp the neighbours in the shared byte are kept.
void WritePixel(const SURFOBJ& so, ULONG bpp, LONG x, LONG y, ULONG color)
{
    BYTE* row = static_cast<BYTE*>(so.pvScan0) + static_cast<LONG_PTR>(y) * so.lDelta;
    const size_t bit = static_cast<size_t>(x) * bpp;
    BYTE* at = row + bit / 8;
    switch (bpp) {
    case 1: {
        // For x = 10 the mask is 0x80 >> 2 = 0x20, the same bit that ReadPixel tests.
        const BYTE mask = static_cast<BYTE>(0x80u >> (bit % 8));
        *at = static_cast<BYTE>((color & 1) ? (*at | mask) : (*at & ~mask));
        break;
    }
    case 4: {
        const int shift = (bit % 8) == 0 ? 4 : 0;  // the high nibble is the left pixel
        *at = static_cast<BYTE>((*at & ~(0x0F << shift)) | ((color & 0x0F) << shift));
        break;
    }
    default:
        for (ULONG i = 0; i < bpp / 8; ++i)
            at[i] = static_cast<BYTE>(color >> (8 * i));  // little-endian, as the engine stores words
        break;
    }
}

// Gives the caller a copy of made to use after the lock is released. The copy holds pointers to
// the bits and does not keep them alive. On false, *made is untouched.
bool BitmapShapeOf(const SURFOBJ* pso, SURFOBJ* made)
{
    std::lock_guard lock(g_surfaceLock);
    const Surface* surface = FindSurfaceObject(pso);
    if (surface == nullptr || surface->made.iType != STYPE_BITMAP || surface->made.pvScan0 == nullptr ||
        FormatBits(surface->made.iBitmapFormat) == 0)
        return false;
    *made = surface->made;
    return true;
}

bool DeviceSurfaceFactsOf(const SURFOBJ* pso, DeviceSurfaceFacts* facts)
{
    std::lock_guard lock(g_surfaceLock);
    const Surface* surface = FindSurfaceObject(pso);
    if (surface == nullptr || surface->made.iType != STYPE_DEVICE)
        return false;
    // Read from so because the association comes after made was copied; made still has the value
    // from creation.
    facts->hdev = surface->so.hdev;
    facts->hooks = surface->hooks;
    facts->size = surface->made.sizlBitmap;
    facts->format = surface->made.iBitmapFormat;
    return true;
}

// The pointer is returned after the lock is released and without raising locks, so the caller must
// see to it that the surface is not deleted meanwhile.
SURFOBJ* SurfaceObjectOf(HSURF hsurf)
{
    std::lock_guard lock(g_surfaceLock);
    Surface* surface = FindSurface(hsurf);
    return surface != nullptr ? &surface->so : nullptr;
}

bool IsLiveSurface(HSURF hsurf)
{
    return SurfaceObjectOf(hsurf) != nullptr;
}

size_t LiveSurfaceCount()
{
    std::lock_guard lock(g_surfaceLock);
    return g_surfaces.LiveCount();
}

}  // namespace host::internal

namespace host {

// Zero stands both for an unknown handle and for a surface without hooks.
__attribute__((visibility("default"))) FLONG SurfaceHooks(HSURF hsurf)
{
    std::lock_guard lock(g_surfaceLock);
    const Surface* surface = FindSurface(hsurf);
    return surface != nullptr ? surface->hooks : 0;
}

__attribute__((visibility("default"))) bool IsBandingSurface(HSURF hsurf)
{
    std::lock_guard lock(g_surfaceLock);
    const Surface* surface = FindSurface(hsurf);
    return surface != nullptr && surface->banding;
}

}  // namespace host

// Leaves pvScan0 null, since the engine holds no bits for the surface; BitmapShapeOf and
// EngEraseSurface therefore turn it down.
WINHOSTAPI HSURF APIENTRY EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat)
{
    HOST_FAULT_SITE("EngCreateDeviceSurface");
    // Asked before the arguments are checked, so a due failure is reported even for a bad size.
    // EngCreateBitmap checks its arguments first.
    if (host::internal::FailureDue("EngCreateDeviceSurface")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (sizl.cx <= 0 || sizl.cy <= 0 || host::internal::FormatBits(iFormatCompat) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto surface = std::make_unique<Surface>();
    surface->so.dhsurf = dhsurf;
    surface->so.sizlBitmap = sizl;
    surface->so.iBitmapFormat = iFormatCompat;
    surface->so.iType = STYPE_DEVICE;
    std::lock_guard lock(g_surfaceLock);
    HSURF handle = AddSurface(std::move(surface));
    if (handle == nullptr)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handle;
}

// lWidth is the caller's row length in bytes and counts only together with pvBits; without pvBits
// the stride is computed and lWidth is ignored.
WINHOSTAPI HBITMAP APIENTRY EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits)
{
    HOST_FAULT_SITE("EngCreateBitmap");
    const ULONG bpp = host::internal::FormatBits(iFormat);
    if (sizl.cx <= 0 || sizl.cy <= 0 || bpp == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Rows of whole DWORDs, in 64 bits: a wide 1-bpp band must not wrap.
    const ULONGLONG rowBytes = (static_cast<ULONGLONG>(sizl.cx) * bpp + 31) / 32 * 4;
    // Ten pixels at 24 bpp are 240 bits, and (240 + 31) / 32 * 4 gives 32 bytes.
    ULONGLONG stride = rowBytes;
    if (pvBits != nullptr) {
        // The caller's rows need only hold their pixels, without DWORD padding: the same ten
        // pixels at 24 bpp need 30 bytes.
        if (lWidth <= 0 || static_cast<ULONGLONG>(lWidth) < (static_cast<ULONGLONG>(sizl.cx) * bpp + 7) / 8) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        stride = static_cast<ULONGLONG>(lWidth);
    }
    // The largest computed stride is 2^33 - 4 bytes and the largest height 2^31 - 1, whose product
    // still fits in 64 bits, so the limit is tested on the true size.
    const ULONGLONG totalBytes = stride * static_cast<ULONGLONG>(sizl.cy);
    if (totalBytes > kMaxBitmapBytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (host::internal::FailureDue("EngCreateBitmap")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto surface = std::make_unique<Surface>();
    BYTE* bits = static_cast<BYTE*>(pvBits);
    if (bits == nullptr) {
        // The nothrow form turns a failed allocation into null, which is reported as an ordinary
        // error code.
        surface->ownBits.reset(new (std::nothrow) BYTE[totalBytes]);
        if (surface->ownBits == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        bits = surface->ownBits.get();
        // With BMF_NOZEROINIT the new bits are indeterminate until drawn on. The caller's own bits
        // are never cleared.
        if ((fl & BMF_NOZEROINIT) == 0)
            memset(bits, 0, totalBytes);
    }
    SURFOBJ& so = surface->so;
    so.sizlBitmap = sizl;
    so.cjBits = static_cast<ULONG>(totalBytes);
    so.pvBits = bits;
    const bool topDown = (fl & BMF_TOPDOWN) != 0;
    // With a stride of 32 and 4 rows, a bottom-up bitmap gets pvScan0 = bits + 96 and lDelta =
    // -32, so row 3 lands exactly on bits.
    so.pvScan0 = topDown ? bits : bits + (static_cast<ULONGLONG>(sizl.cy) - 1) * stride;
    so.lDelta = topDown ? static_cast<LONG>(stride) : -static_cast<LONG>(stride);
    so.iBitmapFormat = iFormat;
    so.iType = STYPE_BITMAP;
    // Only these flags are kept. BMF_USERMEM survives only if the caller set it and also passed
    // pvBits; it is not added here.
    so.fjBitmap = static_cast<USHORT>(fl & (BMF_TOPDOWN | BMF_NOZEROINIT | BMF_DONTCACHE | (pvBits ? BMF_USERMEM : 0)));
    std::lock_guard lock(g_surfaceLock);
    HSURF handle = AddSurface(std::move(surface));
    if (handle == nullptr)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return reinterpret_cast<HBITMAP>(handle);
}

WINHOSTAPI BOOL APIENTRY EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks)
{
    HOST_FAULT_SITE("EngAssociateSurface");
    DHPDEV dhpdev = nullptr;
    // The device is looked up before g_surfaceLock is taken, so this lock is not held across that
    // call.
    if (!host::internal::DevicePdevOf(hdev, &dhpdev)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(g_surfaceLock);
    Surface* surface = FindSurface(hsurf);
    if (surface == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    surface->so.hdev = hdev;
    surface->so.dhpdev = dhpdev;
    surface->hooks = flHooks;
    return TRUE;
}

WINHOSTAPI BOOL APIENTRY EngMarkBandingSurface(HSURF hsurf)
{
    HOST_FAULT_SITE("EngMarkBandingSurface");
    std::lock_guard lock(g_surfaceLock);
    Surface* surface = FindSurface(hsurf);
    if (surface == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    surface->banding = true;
    return TRUE;
}

// Repeated locks return the same address, that of the record's own SURFOBJ, and each adds one to
// the count.
WINHOSTAPI SURFOBJ* APIENTRY EngLockSurface(HSURF hsurf)
{
    HOST_FAULT_SITE("EngLockSurface");
    std::lock_guard lock(g_surfaceLock);
    Surface* surface = FindSurface(hsurf);
    if (surface == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ++surface->locks;
    return &surface->so;
}

// An unknown pointer, null included, is ignored, and a surplus unlock leaves the count at zero.
WINHOSTAPI VOID APIENTRY EngUnlockSurface(SURFOBJ* pso)
{
    HOST_FAULT_SITE("EngUnlockSurface");
    std::lock_guard lock(g_surfaceLock);
    Surface* surface = FindSurfaceObject(pso);
    if (surface != nullptr && surface->locks > 0)
        --surface->locks;
}

WINHOSTAPI BOOL APIENTRY EngDeleteSurface(HSURF hsurf)
{
    HOST_FAULT_SITE("EngDeleteSurface");
    // Must be declared before the guard: locals are destroyed in reverse order, so the mutex is
    // released first and the surface with its bits is freed after it.
    std::optional<std::unique_ptr<Surface>> released;  // freed outside the lock
    std::lock_guard lock(g_surfaceLock);
    released = g_surfaces.Remove(hsurf);
    if (!released.has_value()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// iColor is a raw pixel value in the bitmap's own format; no palette is applied. The lock is held
// through the fill, so EngDeleteSurface on another thread cannot free the record midway.
WINHOSTAPI BOOL APIENTRY EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor)
{
    HOST_FAULT_SITE("EngEraseSurface");
    std::lock_guard lock(g_surfaceLock);
    Surface* surface = FindSurfaceObject(pso);
    if (surface == nullptr || prcl == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (host::internal::FailureDue("EngEraseSurface")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    const SURFOBJ& so = surface->made;
    const ULONG bpp = host::internal::FormatBits(so.iBitmapFormat);
    if (so.iType != STYPE_BITMAP || so.pvScan0 == nullptr || bpp == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;  // a device surface has no bits the engine could fill
    }
    // The handle's bitmap geometry, not the SURFOBJ's fields, bounds the fill.
    const LONG left = std::max<LONG>(prcl->left, 0);
    // right and bottom are exclusive. On a 10 by 4 bitmap, a rectangle from (-5, 0) to (20, 4) is
    // cut to columns 0 to 9 and rows 0 to 3. An empty or inverted rectangle fills nothing and
    // still returns TRUE.
    const LONG top = std::max<LONG>(prcl->top, 0);
    const LONG right = std::min<LONG>(prcl->right, so.sizlBitmap.cx);
    const LONG bottom = std::min<LONG>(prcl->bottom, so.sizlBitmap.cy);
    for (LONG y = top; y < bottom; ++y)
        for (LONG x = left; x < right; ++x)
            host::internal::WritePixel(so, bpp, x, y, iColor);
    return TRUE;
}
