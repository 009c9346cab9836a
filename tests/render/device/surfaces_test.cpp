// Surfaces and banding on a PDEV filled by hand over the installed package's
// settings: the band-count loop, the band walk, the band buffer's bounds and
// the vector surface size. Band bitmaps are the engine's, over the PDEV's buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/services/memory.h"
#include "host/testing.h"
#include "render/device/ddi_bodies.h"
#include "render/device/pdev.h"
#include "render/device/surfaces.h"
#include "tests/support/driver_fixture.h"

namespace {

class SurfacesTest : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        InstallPackage();
        pdev_ = static_cast<PDEV*>(MemAlloc(GMEM_ZEROINIT, sizeof(PDEV)));
        ASSERT_NE(pdev_, nullptr);
        pdev_->signature1 = kPdevSignature;
        pdev_->signature2 = kPdevSignature;
        pdev_->printer = printer_;
        pdev_->dpi = 600;
        pdev_->scalePermille = kFullScalePermille;
        pdev_->holder = new DevmodeHolder;
        ASSERT_TRUE(pdev_->holder->Init(printer_, info_, nullptr));
        pdev_->devmode = pdev_->holder->devmode;
        ASSERT_NE(pdev_->devmode, nullptr);
        Set(SettingId::RasterMode, 1);
    }
    void TearDown() override
    {
        if (pdev_ != nullptr) {
            UnlockBand();
            RasterDisableSurface(pdev_);
            delete pdev_->holder;
            MemFree(pdev_);
        }
        host::ClearFaults();
        DriverTest::TearDown();
    }

    void Set(SettingId id, INT value)
    {
        SetPdevSetting(pdev_, id, value);
        ASSERT_EQ(GetPdevSetting(pdev_, id), value) << "setting " << static_cast<UINT>(id);
    }
    // Page of w x h pixels, no N-up.
    void Page(LONG w, LONG h, bool landscape)
    {
        PdevGeometry& g = pdev_->geometry;
        g.surfaceWidth = g.sheetWidth = w;
        g.surfaceHeight = g.sheetHeight = h;
        g.landscape = landscape;
        g.layoutFlags = 0;
        pdev_->surfaces.area = SIZEL{w, h};
        pdev_->surfaces.cell = SIZEL{w, h};
    }
    // The band bitmap over the PDEV's buffer, as RasterEnableSurface makes it.
    void LockBand()
    {
        PdevSurfaces& s = pdev_->surfaces;
        const ULONG format = s.bitsPerPixel == 24 ? BMF_24BPP : BMF_1BPP;
        s.bandBitmap = reinterpret_cast<HSURF>(
            EngCreateBitmap(SIZEL{s.bandWidth, s.bandHeight}, s.bandStride, format, BMF_TOPDOWN, s.bandBuffer));
        ASSERT_NE(s.bandBitmap, nullptr);
        s.bandSurfObj = EngLockSurface(s.bandBitmap);
        ASSERT_NE(s.bandSurfObj, nullptr);
        s.bandSurfObj->dhpdev = reinterpret_cast<DHPDEV>(pdev_);
    }
    void UnlockBand()
    {
        PdevSurfaces& s = pdev_->surfaces;
        if (s.bandSurfObj != nullptr)
            EngUnlockSurface(s.bandSurfObj);
        if (s.bandBitmap != nullptr)
            EngDeleteSurface(s.bandBitmap);
        s.bandSurfObj = nullptr;
        s.bandBitmap = nullptr;
    }

    PDEV* pdev_ = nullptr;
};

TEST(BandStride, RowsAreWholeDwords)
{
    struct Case { LONG width; DWORD bpp; LONG stride; };
    constexpr Case kCases[] = {
        {0, 1, 0},      {1, 1, 4},       {31, 1, 4},   {32, 1, 4},    {33, 1, 8},
        {4961, 1, 624}, {1, 24, 4},      {3, 24, 12},  {5, 24, 16},   {4960, 24, 14880},
        {-8, 1, 0},     {0x7FFFFFFF, 24, 0},   // does not fit a LONG
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(BandStride(kCases[i].width, kCases[i].bpp), kCases[i].stride);
    }
}

TEST_F(SurfacesTest, BandCountLoop)
{
    struct Case {
        DWORD banding;
        bool landscape, colour, nup, watermark;
        int failedAllocations;
        DWORD bands;
        LONG bandWidth, bandHeight;
        bool buffer;
    };
    constexpr Case kCases[] = {
        {3, false, true, false, false, 0, 4, 4800, 1600, true},   // "Banding" 3: quarter height
        {3, true, true, false, false, 0, 4, 1600, 4800, true},    // landscape: the width is divided
        {3, false, true, false, false, 2, 6, 4800, 1072, true},   // two refusals: 6 bands (1600 / 6 up to 8)
        {0, false, false, false, false, 100, 8, 4800, 800, false},  // never more than 8
        {3, false, true, false, true, 0, 1, 4800, 6400, true},    // watermark: one band
        {3, false, true, false, true, 1, 1, 4800, 6400, false},   // ... and no retry
        {3, false, true, true, false, 1, 1, 4800, 6400, false},   // N-up: one band, no retry
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = kCases[i];
        RasterDisableSurface(pdev_);
        Page(c.landscape ? 6400 : 4800, c.landscape ? 4800 : 6400, c.landscape);
        pdev_->surfaces.printerBandCount = c.banding;
        pdev_->surfaces.bitsPerPixel = c.colour ? 24 : 1;
        host::ClearFaults();
        for (int n = 1; n <= c.failedAllocations; ++n)
            host::InjectFailure("GlobalAlloc", n);
        EXPECT_EQ(ChooseBandBuffer(pdev_, c.nup, c.watermark) != FALSE, c.buffer);
        const PdevSurfaces& s = pdev_->surfaces;
        EXPECT_EQ(s.bandCount, c.bands);
        EXPECT_EQ(s.bandWidth, c.bandWidth);
        EXPECT_EQ(s.bandHeight, c.bandHeight);
        EXPECT_EQ(s.bandBuffer != nullptr, c.buffer);
        if (c.buffer) {
            EXPECT_EQ(s.bandBufferBytes, static_cast<ULONGLONG>(s.bandStride) * s.bandHeight);
        }
    }
}

TEST_F(SurfacesTest, SmallPageStopsAtTheMinimumBand)
{
    Page(100, 40, false);
    pdev_->surfaces.bitsPerPixel = 1;
    for (int n = 1; n <= 8; ++n)
        host::InjectFailure("GlobalAlloc", n);
    EXPECT_FALSE(ChooseBandBuffer(pdev_, FALSE, FALSE));
    // 40 rows: 1 band of 40, 2 of 24, 3 of 16, 4 of 16, 5 of 8 (below 9): stop.
    EXPECT_EQ(pdev_->surfaces.bandCount, 5u);
    EXPECT_LT(pdev_->surfaces.bandHeight, kMinBandHeight);
}

TEST_F(SurfacesTest, KeptBandBufferIsReusedAndNotFreed)
{
    Page(800, 800, false);
    pdev_->surfaces.bitsPerPixel = 24;
    const ULONGLONG bytes = 3ull * 800 * 800;
    auto* kept = static_cast<BYTE*>(MemAlloc(0, bytes));
    ASSERT_NE(kept, nullptr);
    pdev_->surfaces.bandBuffer = kept;
    pdev_->surfaces.bandBufferBytes = bytes;
    pdev_->surfaces.bandBufferBitsPerPixel = 24;   // as the reset hands it over
    pdev_->jobFlags |= static_cast<DWORD>(JobFlag::KeepBandBuffer);
    ASSERT_TRUE(ChooseBandBuffer(pdev_, FALSE, FALSE));
    EXPECT_EQ(pdev_->surfaces.bandBuffer, kept);
    EXPECT_FALSE(HasJobFlag(pdev_, JobFlag::KeepBandBuffer));   // used once

    // Handed on again: the teardown leaves it to the next PDEV.
    pdev_->jobFlags |= static_cast<DWORD>(JobFlag::KeepBandBuffer);
    RasterDisableSurface(pdev_);
    EXPECT_EQ(pdev_->surfaces.bandBuffer, nullptr);
    std::memset(kept, 0, bytes);   // still ours (ASan: not freed)
    MemFree(kept);
    EXPECT_EQ(pdev_->surfaces.brushScratchPattern, -1);
}

// A buffer handed over by a reset is taken only for a band of its size and pixel format;
// any other is freed and a buffer of the new band made.
TEST_F(SurfacesTest, KeptBandBufferOfAnotherBandIsReplaced)
{
    struct Case {
        const char* what;
        ULONGLONG keptBytes;
        DWORD keptBits;
    };
    const ULONGLONG bytes = 3ull * 800 * 800;
    const Case cases[] = {
        {"too small", bytes - 1, 24},
        {"made for 1-bit bands", bytes, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Page(800, 800, false);
        pdev_->surfaces.bitsPerPixel = 24;
        auto* kept = static_cast<BYTE*>(MemAlloc(0, c.keptBytes));
        ASSERT_NE(kept, nullptr);
        pdev_->surfaces.bandBuffer = kept;
        pdev_->surfaces.bandBufferBytes = c.keptBytes;
        pdev_->surfaces.bandBufferBitsPerPixel = c.keptBits;
        pdev_->jobFlags |= static_cast<DWORD>(JobFlag::KeepBandBuffer);
        ASSERT_TRUE(ChooseBandBuffer(pdev_, FALSE, FALSE));
        EXPECT_GE(pdev_->surfaces.bandBufferBytes, bytes / pdev_->surfaces.bandCount);
        std::memset(pdev_->surfaces.bandBuffer, 0, pdev_->surfaces.bandBufferBytes);   // ASan: all of it ours
        RasterDisableSurface(pdev_);   // frees the new buffer; the kept one was freed (LeakSanitizer)
    }
}

// The band walk: every row of the page is in exactly one reported band, in the
// order of the walk, and the last one is cut to the page.
TEST_F(SurfacesTest, BandWalkCoversThePageOnce)
{
    struct Case {
        bool landscape, mirrored;
        LONG width, height;
        DWORD banding;
        std::vector<LONG> origins;   // along the band axis
        LONG shortExtent;            // of the band cut by the page's end (8-pixel units)
    };
    const Case kCases[] = {
        {false, false, 96, 1000, 3, {0, 256, 512, 768}, 29},   // 1000 rows: 232 in the last band
        {false, true, 96, 1000, 3, {768, 512, 256, 0}, 29},    // upward; the first band is the short one
        {true, false, 1001, 48, 1, {0, 504}, 63},              // vertical bands, odd width
        {true, true, 1001, 48, 1, {504, 0}, 63},
        {false, false, 96, 1003, 0, {0}, 126},                 // one band, 1003 rows in 126 units
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = kCases[i];
        UnlockBand();
        RasterDisableSurface(pdev_);
        Page(c.width, c.height, c.landscape);
        Set(c.landscape ? SettingId::MirrorLandscape : SettingId::MirrorPortrait, c.mirrored ? 1 : 0);
        Set(c.landscape ? SettingId::MirrorPortrait : SettingId::MirrorLandscape, 0);
        pdev_->surfaces.printerBandCount = c.banding;
        pdev_->surfaces.bitsPerPixel = 1;
        ASSERT_TRUE(ChooseBandBuffer(pdev_, FALSE, FALSE));
        LockBand();
        const PdevSurfaces& s = pdev_->surfaces;
        const LONG length = c.landscape ? c.width : c.height;
        std::vector<int> covered(static_cast<size_t>(length), 0);
        std::vector<LONG> origins;

        const DWORD pages = pdev_->pageCounter;
        POINTL at{-5, -5};
        ASSERT_TRUE(RasterStartBanding(pdev_, s.bandSurfObj, &at));
        EXPECT_EQ(pdev_->pageCounter, pages + 1);
        std::vector<LONG> extents;
        for (int band = 0; band < 20 && at.x != -1; ++band) {
            const LONG along = c.landscape ? at.x : at.y;
            EXPECT_EQ(c.landscape ? at.y : at.x, 0);
            origins.push_back(along);
            extents.push_back(s.bandExtent);
            for (LONG p = along; p < along + 8 * s.bandExtent && p < length; ++p)
                ++covered[static_cast<size_t>(p)];
            ASSERT_TRUE(RasterNextBand(pdev_, s.bandSurfObj, &at));
        }
        EXPECT_EQ(at.x, -1);
        EXPECT_EQ(at.y, -1);
        EXPECT_EQ(origins, c.origins);
        ASSERT_FALSE(extents.empty());
        // The far band is the short one: last of a forward walk, first of a mirrored one.
        EXPECT_EQ(c.mirrored ? extents.front() : extents.back(), c.shortExtent);
        for (LONG p = 0; p < length; ++p)
            ASSERT_EQ(covered[static_cast<size_t>(p)], 1) << "row " << p;
        EXPECT_EQ(s.pageEnd, 1u);
        EXPECT_EQ(pdev_->devmode->dmYResolution, 600);
    }
}

TEST_F(SurfacesTest, FailedFlushAtPageEndFailsTheBand)
{
    Page(64, 64, false);
    pdev_->surfaces.bitsPerPixel = 1;
    ASSERT_TRUE(ChooseBandBuffer(pdev_, FALSE, FALSE));
    LockBand();
    POINTL at{};
    ASSERT_TRUE(RasterStartBanding(pdev_, pdev_->surfaces.bandSurfObj, &at));
    pdev_->printer = nullptr;   // nothing to write to
    EXPECT_FALSE(RasterNextBand(pdev_, pdev_->surfaces.bandSurfObj, &at));
    EXPECT_TRUE(HasJobFlag(pdev_, JobFlag::WriteFailed));
    // A failed job refuses the next band at once.
    EXPECT_FALSE(RasterNextBand(pdev_, pdev_->surfaces.bandSurfObj, &at));
    pdev_->printer = printer_;
}

// A 1-bpp band of odd width: the engine fills every pixel of every row inside
// the PDEV's buffer (ASan checks the bound).
TEST_F(SurfacesTest, OddWidthMonoBandStaysInsideItsBuffer)
{
    for (LONG width : {1, 7, 9, 33, 1001, 4961}) {
        SCOPED_TRACE(width);
        UnlockBand();
        RasterDisableSurface(pdev_);
        Page(width, 37, true);   // landscape: the width is divided into bands
        pdev_->surfaces.printerBandCount = 2;
        pdev_->surfaces.bitsPerPixel = 1;
        ASSERT_TRUE(ChooseBandBuffer(pdev_, FALSE, FALSE));
        const PdevSurfaces& s = pdev_->surfaces;
        EXPECT_EQ(s.bandStride % 4, 0);
        EXPECT_GE(8ll * s.bandStride, s.bandWidth);
        EXPECT_GE(s.bandBufferBytes, static_cast<ULONGLONG>(s.bandStride) * s.bandHeight);
        LockBand();
        RECTL all{0, 0, s.bandWidth, s.bandHeight};
        EXPECT_TRUE(EngEraseSurface(s.bandSurfObj, &all, 1));
        auto* lastRow = static_cast<BYTE*>(s.bandSurfObj->pvScan0) +
                        static_cast<LONGLONG>(s.bandHeight - 1) * s.bandSurfObj->lDelta;
        std::memset(lastRow, 0xFF, static_cast<size_t>((s.bandWidth + 7) / 8));
    }
}

TEST_F(SurfacesTest, VectorSurfaceSize)
{
    struct Case { bool nup, landscape, scaled; DWORD permille; INT columns, rows; SIZEL size; };
    constexpr Case kCases[] = {
        {false, false, false, 1000, 1, 1, {4800, 6600}},
        {true, false, false, 1000, 2, 1, {2400, 6600}},   // 2 across
        {true, true, false, 1000, 2, 1, {6600, 2400}},    // landscape: height / rows, width / columns
        {false, false, true, 500, 1, 1, {9601, 13201}},   // grown back by the driver's 50 %
        {false, false, true, 0, 1, 1, {4801, 6601}},      // an unset scale reads as 100 %
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = kCases[i];
        Page(4800, 6600, false);
        pdev_->geometry.landscape = c.landscape;
        pdev_->geometry.layoutFlags = c.nup ? kLayoutNup : 0;
        pdev_->scalePermille = c.permille;
        Set(SettingId::NupColumns, c.columns);
        Set(SettingId::NupRows, c.rows);
        Set(SettingId::ScaleByDriver, c.scaled ? 1 : 0);
        const SIZEL size = VectorSurfaceSize(pdev_);
        EXPECT_EQ(size.cx, c.size.cx);
        EXPECT_EQ(size.cy, c.size.cy);
    }
    // The driver's scale applies to the unscaled page, not to the GDI page scaled already:
    // a 2 x 2 poster's surface is the whole enlarged page at half size, not one sheet of it.
    Page(4760, 6816, false);
    pdev_->geometry.layoutFlags = 0;
    pdev_->geometry.physicalPageWidth = 9518;
    pdev_->geometry.physicalPageHeight = 13630;
    pdev_->scalePermille = 1999;
    Set(SettingId::ScaleByDriver, 1);
    const SIZEL poster = VectorSurfaceSize(pdev_);
    EXPECT_EQ(4762, poster.cx);
    EXPECT_EQ(6819, poster.cy);
}

TEST_F(SurfacesTest, EnableWithoutADeviceFailsCleanly)
{
    // No HDEV from GDI: the surfaces cannot be associated and nothing stays behind.
    Page(800, 800, false);
    pdev_->surfaces.printerBandCount = 1;
    EXPECT_EQ(VectorEnableSurface(reinterpret_cast<DHPDEV>(pdev_)), nullptr);
    EXPECT_EQ(RasterEnableSurface(reinterpret_cast<DHPDEV>(pdev_)), nullptr);
    EXPECT_EQ(pdev_->surfaces.bandBuffer, nullptr);
    EXPECT_EQ(pdev_->surfaces.bandSurfObj, nullptr);
    EXPECT_FALSE(HasJobFlag(pdev_, JobFlag::Banding));
    EXPECT_EQ(RasterEnableSurface(nullptr), nullptr);
    EXPECT_EQ(VectorEnableSurface(nullptr), nullptr);
}

}   // namespace
