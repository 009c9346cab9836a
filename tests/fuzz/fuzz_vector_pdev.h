// A live vector PDEV of the installed package for the drawing fuzz targets, with one job
// open on it: made at start, made again every so many inputs or when a call left it unusable.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/testing.h"
#include "render/device/ddi_bodies.h"
#include "render/device/pdev.h"
#include "render/output/output_state.h"
#include "tests/fuzz/fuzz_printer.h"

constexpr LONG kFuzzSurfaceSize = 4000;
constexpr unsigned kFuzzMaxClipRects = 12;

// The input read as bytes and little-endian shorts; zeros once it is used up.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    int16_t Short()
    {
        const uint16_t low = Byte();
        return static_cast<int16_t>(low | static_cast<uint16_t>(Byte()) << 8);
    }
    bool Empty() const { return at_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

struct FuzzPdev {
    HANDLE printer = nullptr;
    DHPDEV dhpdev = nullptr;
    SURFOBJ surface = {};
    const char16_t* documentName = u"fuzz";
};

inline FuzzPdev g_fuzzPdev;

inline void EndFuzzJob()
{
    EndDocPrinter(g_fuzzPdev.printer);
    host::ClearPrintJobs();
}

inline bool StartFuzzJob()
{
    DOC_INFO_1W doc{const_cast<LPWSTR>(g_fuzzPdev.documentName), nullptr, nullptr};
    return StartDocPrinterW(g_fuzzPdev.printer, 1, reinterpret_cast<LPBYTE>(&doc)) != 0;
}

inline void DisableFuzzPdev()
{
    if (g_fuzzPdev.dhpdev != nullptr) {
        EndFuzzJob();
        DoDisablePDEV(g_fuzzPdev.dhpdev);
    }
    g_fuzzPdev.dhpdev = nullptr;
    g_fuzzPdev.surface.dhpdev = nullptr;
}

inline void EnableFuzzPdev()
{
    HDEV const hdev = reinterpret_cast<HDEV>(0x5100);
    GDIINFO caps = {};
    DEVINFO devInfo = {};
    HSURF patterns[4] = {};
    g_fuzzPdev.dhpdev = DoEnablePDEV(nullptr, nullptr, 4, patterns, sizeof(caps), reinterpret_cast<ULONG*>(&caps),
                                     sizeof(devInfo), &devInfo, hdev, const_cast<LPWSTR>(kFuzzPrinterName),
                                     g_fuzzPdev.printer);
    PDEV* pdev = PdevFromHandle(g_fuzzPdev.dhpdev);
    if (pdev == nullptr)
        return;
    pdev->flow.rowBytes = 3 * 1024;
    pdev->flow.frameExtent = SIZEL{kFuzzSurfaceSize, kFuzzSurfaceSize};
    if (!AllocOutputBuffers(pdev) || !StartFuzzJob()) {
        DoDisablePDEV(g_fuzzPdev.dhpdev);
        g_fuzzPdev.dhpdev = nullptr;
        return;
    }
    SURFOBJ& so = g_fuzzPdev.surface;
    so.dhpdev = g_fuzzPdev.dhpdev;
    so.dhsurf = reinterpret_cast<DHSURF>(g_fuzzPdev.dhpdev);
    so.iType = STYPE_DEVICE;
    so.sizlBitmap = SIZEL{kFuzzSurfaceSize, kFuzzSurfaceSize};
}

// The PDEV for the next input: made again every `remakeEvery` inputs, when it is gone, and
// when its job failed once (a failed job writes nothing more). NULL when none can be made.
inline PDEV* NextFuzzPdev(unsigned remakeEvery)
{
    static unsigned inputs = 0;
    if (++inputs % remakeEvery == 0 || g_fuzzPdev.dhpdev == nullptr) {
        DisableFuzzPdev();
        EnableFuzzPdev();
    }
    PDEV* pdev = PdevFromHandle(g_fuzzPdev.dhpdev);
    if (pdev != nullptr && (HasJobFlag(pdev, JobFlag::WriteFailed) || pdev->spool.base == nullptr)) {
        DisableFuzzPdev();
        EnableFuzzPdev();
        pdev = PdevFromHandle(g_fuzzPdev.dhpdev);
    }
    return pdev;
}

// The installed printer and its PDEV; a data module is all the PDEV reopens of the
// rendering library.
inline void StartFuzzPdev(const char16_t* documentName)
{
    g_fuzzPdev.documentName = documentName;
    g_fuzzPdev.printer = InstallFuzzPrinter(ZBN36_RENDER_RESOURCES);
    EnableFuzzPdev();
    std::atexit(DisableFuzzPdev);
}

// No clip, or GDI's clip of a drawing over a region of rectangles.
inline CLIPOBJ* MakeFuzzClip(FuzzInput& in, uint8_t kind)
{
    if (kind % 3 == 0)
        return nullptr;
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    const unsigned rects = kind % 3 == 1 ? 1 : 2 + in.Byte() % (kFuzzMaxClipRects - 1);
    for (unsigned i = 0; i < rects; ++i) {
        const LONG left = in.Short() % kFuzzSurfaceSize;
        const LONG top = in.Short() % kFuzzSurfaceSize;
        HRGN part = CreateRectRgn(left, top, left + 1 + in.Byte() * 8, top + 1 + in.Byte() * 8);
        CombineRgn(region, region, part, RGN_OR);
        DeleteObject(part);
    }
    const LONG left = in.Short() % kFuzzSurfaceSize;
    const LONG top = in.Short() % kFuzzSurfaceSize;
    CLIPOBJ* clip = host::CreateClipForTest(region, RECTL{left, top, left + 1 + in.Byte() * 16, top + 1 + in.Byte() * 16});
    DeleteObject(region);
    return clip;
}
