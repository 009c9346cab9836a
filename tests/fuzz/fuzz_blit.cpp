// Bitmaps, ROPs, rectangles and clips from the input go through the blit bodies
// (DrvBitBlt, DrvCopyBits, DrvStretchBlt, DrvStretchBltROP) on a live vector PDEV of the
// installed package, including the engine's read-back of the device surface. Nothing a
// call makes may be left behind. Input: a header of 8 bytes, rectangles, then pixels.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/database/setting_ids.h"
#include "host/testing.h"
#include "render/device/pdev.h"
#include "render/graphics/graphics_bodies.h"
#include "render/output/spool_writer.h"
#include "tests/fuzz/fuzz_vector_pdev.h"

namespace {
constexpr unsigned kRemakeEvery = 500;
constexpr size_t kHeaderBytes = 8;
constexpr LONG kSurfaceSize = kFuzzSurfaceSize;


// The colour translations GDI hands over with a source: none, direct colour with the
// first and third byte swapped, or a palette of 256 entries. Made once, kept for the run.
XLATEOBJ* g_xlates[3];

void MakeXlates()
{
    ULONG colors[256];
    for (ULONG i = 0; i < 256; ++i)
        colors[i] = i * 0x010203u & 0xFFFFFF;
    HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    HPALETTE rgb = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    HPALETTE indexed = EngCreatePalette(PAL_INDEXED, 256, colors, 0, 0, 0);
    g_xlates[1] = host::CreateXlateForTest(bgr, rgb);
    g_xlates[2] = host::CreateXlateForTest(indexed, rgb);
}

LONG Position(FuzzInput& in)
{
    const int16_t raw = in.Short();
    if ((raw & 7) == 0)
        return raw * 256;   // far off the surface
    return raw % (kSurfaceSize + 200);
}

RECTL MakeRect(FuzzInput& in)
{
    RECTL rect{Position(in), Position(in), 0, 0};
    rect.right = rect.left + static_cast<int8_t>(in.Byte()) * 4;
    rect.bottom = rect.top + static_cast<int8_t>(in.Byte()) * 4;
    return rect;
}

// An engine bitmap of a random format and size, its bits from the input.
HSURF MakeBitmap(FuzzInput& in, ULONG format)
{
    const SIZEL size{1 + in.Byte() % 64, 1 + in.Byte() % 64};
    HSURF bitmap = reinterpret_cast<HSURF>(EngCreateBitmap(size, 0, format, (in.Byte() & 1) != 0 ? BMF_TOPDOWN : 0,
                                                           nullptr));
    if (bitmap == nullptr)
        return nullptr;
    SURFOBJ* pso = EngLockSurface(bitmap);
    if (pso != nullptr && pso->pvBits != nullptr) {
        auto* bits = static_cast<BYTE*>(pso->pvBits);
        for (ULONG i = 0; i < pso->cjBits; ++i)
            bits[i] = in.Byte();
    }
    if (pso != nullptr)
        EngUnlockSurface(pso);
    return bitmap;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzPdev(u"fuzz blits");
    MakeXlates();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ULONG kFormats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};
    if (g_fuzzPdev.printer == nullptr || size < kHeaderBytes)
        return 0;
    PDEV* pdev = NextFuzzPdev(kRemakeEvery);
    if (pdev == nullptr)
        return 0;
    FuzzInput in(data, size);
    const uint8_t call = in.Byte();
    const uint8_t clipKind = in.Byte();
    const ULONG format = kFormats[in.Byte() % 6];
    const ROP4 rop4 = static_cast<ROP4>(in.Short()) & 0xFFFF;
    const uint8_t flags = in.Byte();
    // Mono, colour or grey.
    SetPdevSetting(pdev, SettingId::ColorMode,
                   (flags & 1) != 0 ? 0 : (call & 0x80) != 0 ? static_cast<INT>(ColorMode::Gray) : 1);
    XLATEOBJ* pxlo = g_xlates[(call >> 5) % 3];
    SetPdevSetting(pdev, SettingId::ScaleByDriver, (flags & 2) != 0 ? 1 : 0);
    pdev->scalePermille = (flags & 4) != 0 ? 1 + in.Byte() * 8 : 1000;
    RECTL dest = MakeRect(in);
    RECTL src = MakeRect(in);
    POINTL srcPoint{Position(in), Position(in)};
    POINTL origin{Position(in), Position(in)};
    CLIPOBJ* clip = MakeFuzzClip(in, clipKind);
    HSURF bitmap = MakeBitmap(in, format);
    HSURF maskBitmap = (flags & 8) != 0 ? MakeBitmap(in, BMF_1BPP) : nullptr;
    SURFOBJ* source = bitmap != nullptr ? EngLockSurface(bitmap) : nullptr;
    SURFOBJ* mask = maskBitmap != nullptr ? EngLockSurface(maskBitmap) : nullptr;
    BRUSHOBJ brush{static_cast<ULONG>(in.Byte()) * 0x010101u, nullptr, 0};
    BRUSHOBJ* pbo = (flags & 16) != 0 ? &brush : nullptr;
    const size_t objects = host::LiveGdiObjects();
    // A monochrome job halftones against the PDEV's matrix; a PDEV made without one borrows
    // this one for the call.
    static BYTE levels[16 * 16];
    const bool borrowed = pdev->matrix == nullptr;
    if (borrowed) {
        for (size_t i = 0; i < sizeof(levels); ++i)
            levels[i] = static_cast<BYTE>(1 + (i * 97) % 255);
        pdev->matrix = levels;
        pdev->matrixWidth = 16;
        pdev->matrixHeight = 16;
    }

    switch (call % 5) {
    case 0:
        DoBitBlt(&g_fuzzPdev.surface, (flags & 32) != 0 ? source : nullptr, mask, clip, pxlo, &dest, &srcPoint, &origin, pbo,
                 &origin, rop4);
        break;
    case 1:
        if (source != nullptr)
            DoCopyBits(&g_fuzzPdev.surface, source, clip, pxlo, &dest, &srcPoint);
        break;
    case 2:
        // The engine reads the page back into a bitmap of its own.
        if (source != nullptr)
            DoCopyBits(source, &g_fuzzPdev.surface, (flags & 32) != 0 ? clip : nullptr, nullptr, &dest, &srcPoint);
        break;
    case 3:
        if (source != nullptr)
            DoStretchBlt(&g_fuzzPdev.surface, source, mask, clip, pxlo, nullptr, &origin, &dest, &src, &origin,
                         (flags & 64) != 0 ? HALFTONE : COLORONCOLOR);
        break;
    default:
        if (source != nullptr)
            DoStretchBltROP(&g_fuzzPdev.surface, source, mask, clip, nullptr, nullptr, &origin, &dest, &src, &origin,
                            COLORONCOLOR, pbo, rop4);
        break;
    }
    if (borrowed) {
        pdev->matrix = nullptr;
        pdev->matrixWidth = 0;
        pdev->matrixHeight = 0;
    }
    if (host::LiveGdiObjects() != objects)
        __builtin_trap();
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
    if (host::PrintJobs().size() > 0 && host::PrintJobs().back().bytes.size() > (size_t{16} << 20)) {
        EndFuzzJob();
        StartFuzzJob();
    }
    return 0;
}
