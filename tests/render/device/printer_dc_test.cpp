// The rendering library as GDI drives it through the host's printer DC: the band walk of
// the raster path, DEVMODEs with zero divisors, and the page as an application sees it.
// The DEVMODE is built by the settings core linked into this test; the DC loads the installed DLL.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <vector>

#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/services/printer_queries.h"
#include "host/testing.h"
#include "tests/support/printer_dc_fixture.h"

namespace {

class PrinterDcDriveTest : public DevmodeDriverTest {
protected:
    void SetUp() override
    {
        DevmodeDriverTest::SetUp();
        if (HasFatalFailure())
            return;
        liveBefore_ = host::LiveGdiObjects();
    }

    size_t liveBefore_ = 0;
};

struct BandWalkCase {
    const char* name;
    short orientation;
    INT mirrorSetting;  // MirrorPortrait / MirrorLandscape value
    INT colour;         // ColorMode: 1 colour (24 bpp), 0 monochrome (1 bpp)
    DWORD banding;      // printer data "Banding": bands = banding + 1
    short customWidth;  // tenths of a millimetre of a custom paper; 0: the default paper
};
constexpr BandWalkCase kBandWalks[] = {
    {"portrait, 5 bands", DMORIENT_PORTRAIT, 0, 1, 4, 0},
    {"landscape, 5 bands", DMORIENT_LANDSCAPE, 0, 1, 4, 0},
    {"portrait mirrored", DMORIENT_PORTRAIT, 1, 1, 4, 0},
    {"landscape mirrored", DMORIENT_LANDSCAPE, 1, 1, 2, 0},
    {"monochrome, 1 bpp", DMORIENT_PORTRAIT, 0, 0, 6, 0},
    {"monochrome custom paper of odd width", DMORIENT_PORTRAIT, 0, 0, 3, 1005},
    {"one band", DMORIENT_PORTRAIT, 0, 1, 0, 0},
};

// The walk covers the page's length once: equal steps from one end, the last band cut
// short by the page's end, the far band first when mirrored.
TEST_F(PrinterDcDriveTest, BandWalkCoversThePageOnceInItsOrder)
{
    for (const BandWalkCase& row : kBandWalks) {
        SCOPED_TRACE(row.name);
        const DWORD banding = row.banding;
        ASSERT_TRUE(host::SetPrinterDataForTest(kPrinterName, u"Banding", REG_DWORD,
                                                std::vector<BYTE>(reinterpret_cast<const BYTE*>(&banding),
                                                                  reinterpret_cast<const BYTE*>(&banding) + 4)));
        Set(SettingId::RasterMode, 1);
        Set(SettingId::ColorMode, row.colour);
        Set(row.orientation == DMORIENT_LANDSCAPE ? SettingId::MirrorLandscape : SettingId::MirrorPortrait,
            row.mirrorSetting);
        holder_.devmode->dmFields |= DM_ORIENTATION;
        holder_.devmode->dmOrientation = row.orientation;
        if (row.customWidth != 0) {
            holder_.devmode->dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
            holder_.devmode->dmPaperSize = DMPAPER_USER;
            holder_.devmode->dmPaperWidth = row.customWidth;
            holder_.devmode->dmPaperLength = 1499;
        }
        HDC hdc = CreatePrinterDc();
        ASSERT_NE(nullptr, hdc);
        if (row.customWidth != 0) {
            EXPECT_NE(0, GetDeviceCaps(hdc, HORZRES) % 8);  // 1-bpp rows end inside a byte
        }
        HSURF surface = host::DeviceSurfaceOf(hdc);
        ASSERT_TRUE(host::IsBandingSurface(surface));
        const bool landscape = row.orientation == DMORIENT_LANDSCAPE;
        // GDI's surface is the band bitmap; the walk runs over the printable page.
        const LONG walk = GetDeviceCaps(hdc, landscape ? HORZRES : VERTRES);
        std::vector<LONG> along;
        const int bands = host::DriveBands(hdc, [&](SURFOBJ*, POINTL origin) {
            EXPECT_EQ(0, landscape ? origin.y : origin.x);  // bands run along one axis only
            along.push_back(landscape ? origin.x : origin.y);
        });
        ASSERT_EQ(static_cast<int>(row.banding + 1), bands);
        std::vector<LONG> sorted = along;
        std::sort(sorted.begin(), sorted.end());
        if (row.mirrorSetting != 0 && bands > 1)
            EXPECT_EQ(sorted.back(), along.front());  // the far band first
        else
            EXPECT_EQ(sorted, along);
        ASSERT_EQ(0, sorted.front()) << "page " << GetDeviceCaps(hdc, HORZRES) << "x" << GetDeviceCaps(hdc, VERTRES);
        if (bands > 1) {
            const LONG step = sorted[1] - sorted[0];
            EXPECT_EQ(0, step % 8);
            for (size_t i = 1; i < sorted.size(); ++i)
                EXPECT_EQ(step, sorted[i] - sorted[i - 1]) << i;
            EXPECT_LT(sorted.back(), walk);
            EXPECT_GE(sorted.back() + step, walk);  // the last band reaches the end, shortened when it passes it
        }
        EXPECT_TRUE(DeleteDC(hdc));
        EXPECT_EQ(liveBefore_, host::LiveGdiObjects());
    }
}

// Divisors the DEVMODE and its settings carry as 0 fall back to their defaults: the DC is
// made, its page is whole, and GDI's buffers were kept.
TEST_F(PrinterDcDriveTest, ZeroDivisorsInTheDevmodeGiveAWholePage)
{
    const struct {
        const char* name;
        SettingId id;
    } rows[] = {{"N-up rows", SettingId::NupRows}, {"N-up columns", SettingId::NupColumns},
                {"scale percent", SettingId::ScalePercent}};
    for (INT raster : {0, 1}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            SCOPED_TRACE(raster);
            DevmodeHolder holder;
            ASSERT_TRUE(holder.Init(printer_, info_, nullptr));
            ASSERT_NE(0, holder.SetInt(static_cast<INT>(SettingId::RasterMode), raster));
            holder.SetInt(static_cast<INT>(row.id), 0);  // the store may refuse it: the DEVMODE is then planted below
            holder.devmode->dmFields |= DM_SCALE;
            holder.devmode->dmScale = 0;
            host::ClearDdiCalls();
            HDC hdc = CreateDCW(nullptr, kPrinterName, nullptr, holder.devmode);
            ASSERT_NE(nullptr, hdc);
            EXPECT_GT(GetDeviceCaps(hdc, HORZRES), 0);
            EXPECT_GT(GetDeviceCaps(hdc, VERTRES), 0);
            EXPECT_GT(GetDeviceCaps(hdc, LOGPIXELSX), 0);
            for (const std::string& call : host::DdiCalls()) {
                EXPECT_NE("DrvEnablePDEV wrote past cjCaps or cjDevInfo", call);
                EXPECT_NE("DrvEnablePDEV changed its DEVMODE", call);
            }
            EXPECT_TRUE(DeleteDC(hdc));
        }
    }
    EXPECT_EQ(liveBefore_, host::LiveGdiObjects());
}

TEST_F(PrinterDcDriveTest, ResetBetweenPathsLeavesNothingBehind)
{
    Set(SettingId::RasterMode, 1);
    HDC hdc = CreatePrinterDc();
    ASSERT_NE(nullptr, hdc);
    DevmodeHolder vector;
    ASSERT_TRUE(vector.Init(printer_, info_, nullptr));
    ASSERT_NE(0, vector.SetInt(static_cast<INT>(SettingId::RasterMode), 0));
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(hdc, ResetDCW(hdc, i % 2 == 0 ? vector.devmode : holder_.devmode)) << i;
        EXPECT_EQ(i % 2 != 0, host::IsBandingSurface(host::DeviceSurfaceOf(hdc))) << i;
    }
    EXPECT_TRUE(DeleteDC(hdc));
    EXPECT_EQ(liveBefore_, host::LiveGdiObjects());
}

// One page through the DC; the bytes the spooler took.
std::vector<BYTE> PrintOnePage(HDC hdc)
{
    DOCINFOW doc = {};
    doc.cbSize = sizeof(doc);
    doc.lpszDocName = u"Cache";
    EXPECT_GT(StartDocW(hdc, &doc), 0);
    EXPECT_GT(StartPage(hdc), 0);
    EXPECT_GT(EndPage(hdc), 0);
    EXPECT_GT(EndDoc(hdc), 0);
    return host::PrintJobs().empty() ? std::vector<BYTE>() : host::PrintJobs().back().bytes;
}

// The rendering library stays loaded after the DC, and with it the setting database it
// read: the next DC reads no file again and prints the same bytes. A definition file
// written since is read again (with the data file, for the new node) at the next DC.
// The UI library, loaded by GDI for each DC, reads its own copy once per load.
TEST_F(PrinterDcDriveTest, TheSettingDatabaseOutlivesTheDcUntilItsFileChanges)
{
    const char16_t* files[] = {u"ZBN36.XML", u"ZBN36FD.XML", u"ZBN36PS.XML"};
    const auto reads = [&] {
        std::vector<int> counts;
        for (const char16_t* file : files)
            counts.push_back(host::XmlParseCount(file));
        return counts;
    };
    host::ResetXmlParseCounts();
    HDC hdc = CreatePrinterDc();
    ASSERT_NE(nullptr, hdc);
    const std::vector<BYTE> cold = PrintOnePage(hdc);
    ASSERT_FALSE(cold.empty());
    ASSERT_TRUE(DeleteDC(hdc));
    EXPECT_EQ((std::vector<int>{2, 2, 2}), reads());

    host::ResetXmlParseCounts();
    hdc = CreatePrinterDc();
    ASSERT_NE(nullptr, hdc);
    EXPECT_EQ(cold, PrintOnePage(hdc));
    ASSERT_TRUE(DeleteDC(hdc));
    EXPECT_EQ((std::vector<int>{1, 1, 1}), reads());

    // The installed definitions written again, byte for byte: a new last-write time.
    const std::filesystem::path definitions = host::LinuxPathOf(driverFolder_ + u"ZBN36FD.XML");
    const std::filesystem::path copy = definitions.string() + ".copy";
    std::filesystem::copy_file(definitions, copy);
    std::filesystem::last_write_time(copy, std::filesystem::last_write_time(definitions) + std::chrono::seconds(3));
    std::filesystem::rename(copy, definitions);
    host::ResetXmlParseCounts();
    hdc = CreatePrinterDc();
    ASSERT_NE(nullptr, hdc);
    EXPECT_EQ(cold, PrintOnePage(hdc));
    ASSERT_TRUE(DeleteDC(hdc));
    EXPECT_EQ((std::vector<int>{2, 2, 2}), reads());
    host::ResetXmlParseCounts();
    hdc = CreatePrinterDc();
    ASSERT_NE(nullptr, hdc);
    ASSERT_TRUE(DeleteDC(hdc));
    EXPECT_EQ((std::vector<int>{1, 1, 1}), reads());
}

}  // namespace
