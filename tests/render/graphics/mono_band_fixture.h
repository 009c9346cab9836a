// A live raster PDEV drawing into a 1-bit band behind a 24-bit device surface, as a model
// whose monochrome keeps 1-bit bands has it (the package turns monochrome into grey), and
// engine bitmaps over bits a test owns.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <winddi.h>

#include <memory>
#include <vector>

#include "common/database/setting_ids.h"
#include "host/testing.h"
#include "render/device/pdev.h"
#include "tests/support/live_pdev_fixture.h"

// An engine bitmap over bits the test owns.
class EngineBitmap {
public:
    EngineBitmap(ULONG format, LONG width, LONG height)
    {
        const LONG bits = format == BMF_1BPP ? 1 : format == BMF_8BPP ? 8 : 24;
        stride_ = (width * bits + 31) / 32 * 4;
        bytes_.assign(static_cast<size_t>(stride_) * height, 0);
        bitmap_ = EngCreateBitmap(SIZEL{width, height}, stride_, format, BMF_TOPDOWN, bytes_.data());
        so_ = bitmap_ != nullptr ? EngLockSurface(reinterpret_cast<HSURF>(bitmap_)) : nullptr;
    }
    ~EngineBitmap()
    {
        if (so_ != nullptr)
            EngUnlockSurface(so_);
        if (bitmap_ != nullptr)
            EngDeleteSurface(reinterpret_cast<HSURF>(bitmap_));
    }
    EngineBitmap(const EngineBitmap&) = delete;
    EngineBitmap& operator=(const EngineBitmap&) = delete;

    SURFOBJ* so() const { return so_; }
    BYTE* Row(LONG y) { return bytes_.data() + static_cast<size_t>(y) * stride_; }

private:
    std::vector<BYTE> bytes_;
    LONG stride_ = 0;
    HBITMAP bitmap_ = nullptr;
    SURFOBJ* so_ = nullptr;
};

inline BYTE* BandRow(SURFOBJ* band, LONG y)
{
    return static_cast<BYTE*>(band->pvScan0) + static_cast<LONG_PTR>(y) * band->lDelta;
}

class MonoBandTest : public LivePdevTest {
protected:
    void SetUp() override
    {
        LivePdevTest::SetUp();
        if (HasFatalFailure())
            return;
        Set(SettingId::RasterMode, 1);
        ASSERT_NE(nullptr, OpenDc());
        // The package turns monochrome into grey (24-bit bands); a model that keeps it
        // draws into a 1-bit band behind a device surface, as here.
        SetPdev(SettingId::ColorMode, static_cast<INT>(ColorMode::Mono));
        bandBitmap_ = std::make_unique<EngineBitmap>(BMF_1BPP, kBandWidth, kBandHeight);
        band_ = bandBitmap_->so();
        ASSERT_NE(nullptr, band_);
        band_->dhpdev = reinterpret_cast<DHPDEV>(pdev_);
        ownBand_ = pdev_->surfaces.bandSurfObj;
        pdev_->surfaces.bandSurfObj = band_;
        front_ = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev_), SIZEL{kBandWidth, kBandHeight}, BMF_24BPP);
        // The page set-up's printable frame, which the blits' page-trimmed clip reads.
        pdev_->flow.frameExtent = SIZEL{kBandWidth, kBandHeight};
        ASSERT_NE(nullptr, front_);
        ASSERT_TRUE(EngAssociateSurface(front_, pdev_->hdev, kRasterSurfaceHooks));
        frontSo_ = EngLockSurface(front_);
        ASSERT_NE(nullptr, frontSo_);
        ASSERT_NE(nullptr, band_);
        ASSERT_EQ(static_cast<ULONG>(BMF_1BPP), band_->iBitmapFormat);
        ASSERT_NE(nullptr, pdev_->matrix);
        pdev_->surfaces.bandOrigin = POINTL{0, 0};
        // Black and white source pixels as GDI translates a 1-bit bitmap for the device.
        ULONG colors[2] = {0x000000, 0xFFFFFF};
        indexed_ = EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0);
        rgb_ = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
        xlate_ = host::CreateXlateForTest(indexed_, rgb_);
        ASSERT_NE(nullptr, xlate_);
    }
    void TearDown() override
    {
        if (xlate_ != nullptr)
            host::DeleteXlateForTest(xlate_);
        for (HPALETTE palette : {indexed_, rgb_})
            if (palette != nullptr)
                EngDeletePalette(palette);
        host::ClearEngineCalls();
        if (pdev_ != nullptr && band_ != nullptr)
            pdev_->surfaces.bandSurfObj = ownBand_;
        if (frontSo_ != nullptr)
            EngUnlockSurface(frontSo_);
        if (front_ != nullptr)
            EngDeleteSurface(front_);
        bandBitmap_.reset();
        LivePdevTest::TearDown();
    }

    // The first `rows` rows of the band's first two bytes.
    void PlantBand(const std::vector<BYTE>& bytes)
    {
        for (size_t i = 0; i < bytes.size(); ++i)
            BandRow(band_, static_cast<LONG>(i / 2))[i % 2] = bytes[i];
    }
    std::vector<BYTE> BandBytes(size_t count)
    {
        std::vector<BYTE> bytes(count);
        for (size_t i = 0; i < count; ++i)
            bytes[i] = BandRow(band_, static_cast<LONG>(i / 2))[i % 2];
        return bytes;
    }

    static constexpr LONG kBandWidth = 256;
    static constexpr LONG kBandHeight = 128;
    std::unique_ptr<EngineBitmap> bandBitmap_;
    SURFOBJ* band_ = nullptr;
    SURFOBJ* ownBand_ = nullptr;
    HSURF front_ = nullptr;
    SURFOBJ* frontSo_ = nullptr;
    HPALETTE indexed_ = nullptr;
    HPALETTE rgb_ = nullptr;
    XLATEOBJ* xlate_ = nullptr;
};

