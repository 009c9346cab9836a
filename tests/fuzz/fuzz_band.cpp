// Random drawing calls into a monochrome raster page of a live PDEV of the installed package
// (RasterMode 1, a 1-bit band behind its device surface): blits with every ROP4, sources of
// every format, masks, solid and pattern brushes, copies to and from the band, paints and
// strokes, through the driver's band blitters and the engine; then the band is encoded as
// the page's raster. Nothing a call makes may be left behind. Input: a header of 4 bytes,
// then calls.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/database/setting_ids.h"
#include "host/testing.h"
#include "render/device/pdev.h"
#include "render/device/surfaces.h"
#include "render/graphics/band_blit.h"
#include "render/graphics/graphics_bodies.h"
#include "render/output/device_brush.h"
#include "render/output/output_bodies.h"
#include "render/output/spool_writer.h"
#include "tests/fuzz/fuzz_vector_pdev.h"

namespace {
constexpr unsigned kRemakeEvery = 500;
constexpr size_t kHeaderBytes = 4;
constexpr unsigned kMaxCalls = 8;
constexpr LONG kBandWidth = 520;   // not a multiple of 32: the rows have padding
constexpr LONG kBandHeight = 96;

// The band: an engine bitmap over a buffer of whole DWORD rows, as the PDEV's surfaces make it.
struct Band {
    std::vector<BYTE> bits;
    HBITMAP bitmap = nullptr;
    SURFOBJ* so = nullptr;
    SURFOBJ device = {};
    PDEV* pdev = nullptr;
};
Band g_band;
XLATEOBJ* g_xlate = nullptr;

LONG Stride() { return (kBandWidth + 31) / 32 * 4; }

void MakeBand()
{
    g_band.bits.assign(static_cast<size_t>(Stride()) * kBandHeight, 0);
    g_band.bitmap = EngCreateBitmap(SIZEL{kBandWidth, kBandHeight}, Stride(), BMF_1BPP, BMF_TOPDOWN,
                                    g_band.bits.data());
    g_band.so = EngLockSurface(reinterpret_cast<HSURF>(g_band.bitmap));
    ULONG colors[2] = {0x000000, 0xFFFFFF};
    g_xlate = host::CreateXlateForTest(EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0),
                                       EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0));
}

// The PDEV's raster page state over the band; redone for every PDEV the run makes.
void AttachBand(PDEV* pdev)
{
    if (g_band.pdev == pdev)
        return;
    g_band.pdev = pdev;
    SetPdevSetting(pdev, SettingId::RasterMode, 1);
    SetPdevSetting(pdev, SettingId::ColorMode, static_cast<INT>(ColorMode::Mono));
    PdevSurfaces& s = pdev->surfaces;
    s.bitsPerPixel = 1;
    s.bandWidth = kBandWidth;
    s.bandHeight = kBandHeight;
    s.bandStride = Stride();
    s.bandCount = 1;
    s.area = SIZEL{kBandWidth, kBandHeight};
    s.cell = s.area;
    s.bandOrigin = POINTL{0, 0};
    s.bandSurfObj = g_band.so;
    g_band.so->dhpdev = reinterpret_cast<DHPDEV>(pdev);
    pdev->flow.frameExtent = s.area;
    SURFOBJ& device = g_band.device;
    device = SURFOBJ{};
    device.dhpdev = reinterpret_cast<DHPDEV>(pdev);
    device.dhsurf = reinterpret_cast<DHSURF>(pdev);
    device.iType = STYPE_DEVICE;
    device.iBitmapFormat = BMF_24BPP;
    device.sizlBitmap = s.area;
}

// The band belongs to this run, not to the PDEV: the surface teardown GDI runs before the
// PDEV's frees only what the drawing made (the cached dither brush). Called while the PDEV lives.
void DetachBand()
{
    if (g_band.pdev != nullptr) {
        g_band.pdev->surfaces.bandSurfObj = nullptr;
        g_band.pdev->surfaces.bandBuffer = nullptr;
        RasterDisableSurface(g_band.pdev);
    }
    g_band.pdev = nullptr;
}

LONG Position(FuzzInput& in, LONG extent)
{
    const int16_t raw = in.Short();
    if ((raw & 15) == 0)
        return raw * 64;   // far off the band
    return raw % (extent + 40);
}

RECTL MakeRect(FuzzInput& in)
{
    RECTL rect{Position(in, kBandWidth), Position(in, kBandHeight), 0, 0};
    rect.right = rect.left + static_cast<int8_t>(in.Byte()) * 3;
    rect.bottom = rect.top + static_cast<int8_t>(in.Byte());
    return rect;
}

HSURF MakeBitmap(FuzzInput& in, ULONG format)
{
    const SIZEL size{1 + in.Byte() % 80, 1 + in.Byte() % 48};
    HSURF bitmap = reinterpret_cast<HSURF>(
        EngCreateBitmap(size, 0, format, (in.Byte() & 1) != 0 ? BMF_TOPDOWN : 0, nullptr));
    if (bitmap == nullptr)
        return nullptr;
    if (SURFOBJ* pso = EngLockSurface(bitmap)) {
        auto* bits = static_cast<BYTE*>(pso->pvBits);
        for (ULONG i = 0; bits != nullptr && i < pso->cjBits; ++i)
            bits[i] = in.Byte();
        EngUnlockSurface(pso);
    }
    return bitmap;
}

// A realised 1-bit pattern brush of up to 16 x 16 pixels with a two-colour table and, now
// and then, a mask; or a hatch.
std::vector<BYTE> MakePatternRecord(FuzzInput& in, SURFOBJ* stand)
{
    const LONG width = 1 + in.Byte() % 16, height = 1 + in.Byte() % 16;
    const bool mask = (in.Byte() & 1) != 0;
    const DWORD stride = 4;
    const DWORD bits = stride * static_cast<DWORD>(height);
    std::vector<BYTE> record(sizeof(DeviceBrush) + bits + 8 + (mask ? bits : 0));
    auto* brush = reinterpret_cast<DeviceBrush*>(record.data());
    brush->pattern = stand;
    brush->mask = mask ? stand : nullptr;
    const BYTE hatch = in.Byte();
    brush->iHatch = hatch < 32 ? hatch % HS_DDI_MAX : 6 + hatch;
    brush->patternNumber = 256;
    brush->rowStride = stride;
    brush->width = width;
    brush->height = height;
    brush->format = BMF_1BPP;
    brush->bitmapFlags = BMF_TOPDOWN;
    brush->maskStride = mask ? stride : 0;
    brush->paletteCount = 2;
    brush->paletteOffset = static_cast<DWORD>(sizeof(DeviceBrush) + bits);
    brush->ditherOffset = brush->paletteOffset + 8;
    brush->maskOffset = brush->ditherOffset;
    for (DWORD i = 0; i < bits; ++i)
        record[sizeof(DeviceBrush) + i] = in.Byte();
    const DWORD palette[2] = {0x000000, in.Byte() * 0x010101u};
    std::memcpy(record.data() + brush->paletteOffset, palette, sizeof(palette));
    for (DWORD i = 0; mask && i < bits; ++i)
        record[brush->maskOffset + i] = in.Byte();
    return record;
}

PATHOBJ* MakePath(FuzzInput& in)
{
    PATHOBJ* path = EngCreatePath();
    const unsigned points = 2 + in.Byte() % 12;
    PATHOBJ_bMoveTo(path, POINTFIX{Position(in, kBandWidth) * 16, Position(in, kBandHeight) * 16});
    for (unsigned i = 1; i < points; ++i) {
        POINTFIX to{Position(in, kBandWidth) * 16 + in.Byte() % 16, Position(in, kBandHeight) * 16};
        PATHOBJ_bPolyLineTo(path, &to, 1);
    }
    if ((in.Byte() & 1) != 0)
        PATHOBJ_bCloseFigure(path);
    return path;
}

void OneCall(FuzzInput& in, PDEV* pdev)
{
    static const ULONG kFormats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};
    SURFOBJ* device = &g_band.device;
    const uint8_t call = in.Byte();
    const uint8_t flags = in.Byte();
    const ROP4 rop4 = static_cast<ROP4>(static_cast<uint16_t>(in.Short()));
    CLIPOBJ* clip = MakeFuzzClip(in, in.Byte());
    RECTL dest = MakeRect(in);
    POINTL from{Position(in, 80), Position(in, 48)};
    POINTL origin{Position(in, kBandWidth), Position(in, kBandHeight)};
    BRUSHOBJ solid{in.Byte() * 0x010101u, nullptr, 0};
    std::vector<BYTE> record;
    BRUSHOBJ pattern{0xFFFFFFFF, nullptr, 0};
    if ((flags & 1) != 0) {
        record = MakePatternRecord(in, g_band.so);
        pattern.pvRbrush = record.data();
    }
    BRUSHOBJ* pbo = (flags & 1) != 0 ? &pattern : (flags & 2) != 0 ? &solid : nullptr;
    SetPdevSetting(pdev, SettingId::RasterPatternScale, in.Byte() % 5);
    if ((flags & 4) != 0)
        SetJobFlag(pdev, JobFlag::Stamp);
    else
        ClearJobFlag(pdev, JobFlag::Stamp);
    pdev->division = 64 + in.Byte() * 64;
    HSURF bitmap = MakeBitmap(in, kFormats[in.Byte() % 6]);
    HSURF maskBitmap = (flags & 8) != 0 ? MakeBitmap(in, BMF_1BPP) : nullptr;
    SURFOBJ* source = bitmap != nullptr ? EngLockSurface(bitmap) : nullptr;
    SURFOBJ* mask = maskBitmap != nullptr ? EngLockSurface(maskBitmap) : nullptr;
    XLATEOBJ* xlate = (flags & 16) != 0 ? g_xlate : nullptr;
    switch (call % 6) {
    case 0:
        DoBitBlt(device, (flags & 32) != 0 ? source : nullptr, mask, clip, xlate, &dest, &from, &from, pbo, &origin,
                 rop4);
        break;
    case 1:
        if (source != nullptr)
            DoCopyBits(device, source, clip, xlate, &dest, &from);
        break;
    case 2:
        // The engine reads the band back into a bitmap of its own.
        if (source != nullptr)
            DoCopyBits(source, device, (flags & 32) != 0 ? clip : nullptr, nullptr, &dest, &from);
        break;
    case 3:
        DoPaint(device, clip, pbo != nullptr ? pbo : &solid, &origin, static_cast<MIX>(rop4));
        break;
    case 4: {
        PATHOBJ* path = MakePath(in);
        LINEATTRS line{};
        line.elWidth.l = 1;
        line.iJoin = JOIN_ROUND;
        line.iEndCap = ENDCAP_ROUND;
        DoStrokePath(device, path, clip, nullptr, pbo != nullptr ? pbo : &solid, &origin, &line,
                     static_cast<MIX>(rop4));
        EngDeletePath(path);
        break;
    }
    default:
        // The blitters straight, with a band origin anywhere on the page.
        pdev->surfaces.bandOrigin = POINTL{in.Short() & 0x7FF8, in.Short() & 0x7FF8};
        Blt1bpp(g_band.so, (flags & 32) != 0 ? source : nullptr, mask, xlate, &dest, &from, &from, pbo, &origin,
                RopCodeOfRop4(rop4));
        pdev->surfaces.bandOrigin = POINTL{0, 0};
        break;
    }
    ClearJobFlag(pdev, JobFlag::Stamp);
    if (source != nullptr)
        EngUnlockSurface(source);
    if (mask != nullptr)
        EngUnlockSurface(mask);
    if (bitmap != nullptr)
        EngDeleteSurface(bitmap);
    if (maskBitmap != nullptr)
        EngDeleteSurface(maskBitmap);
    if (clip != nullptr)
        host::DeleteClipForTest(clip);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzPdev(u"fuzz band");
    MakeBand();
    std::atexit(DetachBand);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_fuzzPdev.printer == nullptr || g_band.so == nullptr || size < kHeaderBytes)
        return 0;
    DetachBand();
    PDEV* pdev = NextFuzzPdev(kRemakeEvery);
    if (pdev == nullptr)
        return 0;
    AttachBand(pdev);
    // A monochrome page halftones against the PDEV's matrix; a PDEV made without one
    // borrows this one.
    static BYTE levels[12 * 10];
    const bool borrowed = pdev->matrix == nullptr;
    if (borrowed) {
        for (size_t i = 0; i < sizeof(levels); ++i)
            levels[i] = static_cast<BYTE>(1 + (i * 97) % 255);
        pdev->matrix = levels;
        pdev->matrixWidth = 12;
        pdev->matrixHeight = 10;
    }
    FuzzInput in(data, size);
    const unsigned calls = 1 + in.Byte() % kMaxCalls;
    const size_t objects = host::LiveGdiObjects();
    std::fill(g_band.bits.begin(), g_band.bits.end(), static_cast<BYTE>((in.Byte() & 1) != 0 ? 0xFF : 0));
    for (unsigned i = 0; i < calls && !in.Empty(); ++i)
        OneCall(in, pdev);
    // The page's band as the printer gets it.
    pdev->surfaces.bandBuffer = g_band.bits.data();
    pdev->surfaces.bandBufferBytes = g_band.bits.size();
    OutputBand(g_band.so);
    pdev->surfaces.bandBuffer = nullptr;
    pdev->surfaces.bandBufferBytes = 0;
    if (borrowed) {
        pdev->matrix = nullptr;
        pdev->matrixWidth = 0;
        pdev->matrixHeight = 0;
    }
    host::ClearEngineCalls();
    if (host::LiveGdiObjects() != objects)
        __builtin_trap();
    if (host::PrintJobs().size() > 0 && host::PrintJobs().back().bytes.size() > (size_t{16} << 20)) {
        EndFuzzJob();
        StartFuzzJob();
    }
    return 0;
}
