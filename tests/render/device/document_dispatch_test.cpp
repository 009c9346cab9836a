// Document and page dispatch: which surfaces the four entries treat as the
// driver's, the job id of DrvStartDoc, the raster page start, and the image
// plug-in of colour jobs as an application's printer DC loads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "host/testing.h"
#include "render/device/ddi_bodies.h"
#include "render/device/pdev.h"
#include "tests/support/live_pdev_fixture.h"

namespace {

LPWSTR const kDocName = const_cast<LPWSTR>(u"Dispatch");

class DocumentDispatchTest : public VectorPdevTest {
protected:
    void TearDown() override
    {
        Close();
        host::ClearFaults();
        LivePdevTest::TearDown();
    }

    // A SURFOBJ as GDI hands it: the device surface, or an engine bitmap (no dhsurf).
    SURFOBJ SurfaceOf(PDEV* pdev, bool deviceSurface)
    {
        SURFOBJ so = {};
        so.dhsurf = deviceSurface ? reinterpret_cast<DHSURF>(pdev) : nullptr;
        so.dhpdev = reinterpret_cast<DHPDEV>(pdev);
        return so;
    }
    using LivePdevTest::Set;   // the holder's; this one is the PDEV's
    static void Set(PDEV* pdev, SettingId id, INT value)
    {
        SetPdevSetting(pdev, id, value);
        ASSERT_EQ(value, GetPdevSetting(pdev, id)) << "setting " << static_cast<UINT>(id);
    }
    static int StartDocument(HDC hdc)
    {
        DOCINFOW doc = {};
        doc.cbSize = sizeof(doc);
        doc.lpszDocName = u"Dispatch";
        return StartDocW(hdc, &doc);
    }
};

struct SurfaceCase {
    bool deviceSurface;
    INT raster;
    INT colour;
    bool reached;   // the call is the driver's: it gets to the path's body
};
constexpr SurfaceCase kSurfaceCases[] = {
    {true, 0, 0, true},   {true, 0, 1, true},   {true, 1, 0, true},   {true, 1, 1, true},
    {false, 0, 0, false}, {false, 0, 1, false}, {false, 1, 0, false},
    {false, 1, 1, true},  // the band bitmap of a colour raster job is the surface GDI holds
};

// A call that reaches a path body records the job id (StartDoc) or, with the job's
// output failed, answers FALSE; a call for someone else's bitmap answers TRUE untouched.
TEST_F(DocumentDispatchTest, OnlyTheDriversSurfacesReachThePaths)
{
    PDEV* pdev = EnablePdev();
    ASSERT_NE(nullptr, pdev);
    for (size_t i = 0; i < std::size(kSurfaceCases); ++i) {
        const SurfaceCase& row = kSurfaceCases[i];
        SCOPED_TRACE(i);
        Set(pdev, SettingId::RasterMode, row.raster);
        Set(pdev, SettingId::ColorMode, row.colour);
        SURFOBJ so = SurfaceOf(pdev, row.deviceSurface);
        pdev->jobId = 0;
        pdev->nupCellsPlaced = 0;
        DoStartDoc(&so, kDocName, 77);
        EXPECT_EQ(row.reached ? 77u : 0u, pdev->jobId);
        SetJobFlag(pdev, JobFlag::WriteFailed);
        EXPECT_EQ(row.reached ? FALSE : TRUE, DoStartPage(&so));
        EXPECT_EQ(row.reached ? FALSE : TRUE, DoSendPage(&so));
        EXPECT_EQ(row.reached ? FALSE : TRUE, DoEndDoc(&so, 0));
        EXPECT_EQ(0u, pdev->nupCellsPlaced);
        ClearJobFlag(pdev, JobFlag::WriteFailed);
    }
}

TEST_F(DocumentDispatchTest, JobIdZeroKeepsTheDocumentsId)
{
    PDEV* pdev = EnablePdev();
    ASSERT_NE(nullptr, pdev);
    SURFOBJ so = SurfaceOf(pdev, true);
    ASSERT_TRUE(DoStartDoc(&so, kDocName, 42));
    EXPECT_EQ(42u, pdev->jobId);
    ASSERT_TRUE(DoEndDoc(&so, 0));
    ASSERT_TRUE(DoStartDoc(&so, kDocName, 0));   // a restarted document comes with 0
    EXPECT_EQ(42u, pdev->jobId);
    ASSERT_TRUE(DoEndDoc(&so, 0));
    SURFOBJ engineBitmap = SurfaceOf(pdev, false);
    EXPECT_TRUE(DoStartDoc(&engineBitmap, kDocName, 9));
    EXPECT_EQ(42u, pdev->jobId);

    // An application's document: the spooler's job id reaches the DC's PDEV.
    HDC hdc = CreatePrinterDc();
    ASSERT_NE(nullptr, hdc);
    const int job = StartDocument(hdc);
    ASSERT_GT(job, 0);
    PDEV* dcPdev = PdevOfDc(hdc);
    ASSERT_NE(nullptr, dcPdev);
    EXPECT_EQ(static_cast<DWORD>(job), dcPdev->jobId);
    EXPECT_EQ(static_cast<DWORD>(job), host::PrintJobs().back().id);
    EXPECT_GT(EndDoc(hdc), 0);
    EXPECT_TRUE(DeleteDC(hdc));
}

TEST_F(DocumentDispatchTest, RasterPageStartCountsThePageUnlessOutputFailed)
{
    PDEV* pdev = EnablePdev();
    ASSERT_NE(nullptr, pdev);
    Set(pdev, SettingId::RasterMode, 1);
    SURFOBJ so = SurfaceOf(pdev, true);
    pdev->nupCellsPlaced = 3;
    pdev->flow.bandIndex = 5;
    pdev->flow.pageByte = 0xCC;
    pdev->flow.frameExtent = SIZEL{0, 0};
    EXPECT_TRUE(DoStartPage(&so));
    EXPECT_EQ(4u, pdev->nupCellsPlaced);
    EXPECT_EQ(0u, pdev->flow.bandIndex);
    // Without a frame the blits' page-trimmed clip would drop every blit of the page.
    EXPECT_EQ(pdev->geometry.physicalPageWidth, pdev->flow.frameExtent.cx);
    EXPECT_EQ(pdev->geometry.physicalPageHeight, pdev->flow.frameExtent.cy);
    EXPECT_GT(pdev->flow.frameExtent.cx, 0);
    EXPECT_GT(pdev->flow.frameExtent.cy, 0);
    EXPECT_EQ(static_cast<BYTE>(GetPdevSetting(pdev, SettingId::RasterPageByte) & 0xFF), pdev->flow.pageByte);

    SetJobFlag(pdev, JobFlag::WriteFailed);   // a WritePrinter of this job failed
    pdev->flow.bandIndex = 5;
    EXPECT_FALSE(DoStartPage(&so));
    EXPECT_EQ(4u, pdev->nupCellsPlaced);
    EXPECT_EQ(5u, pdev->flow.bandIndex);
    ClearJobFlag(pdev, JobFlag::WriteFailed);

    pdev->signature2 = 0;   // a PDEV whose tags are gone is refused
    EXPECT_FALSE(DoStartPage(&so));
    EXPECT_FALSE(DoStartDoc(&so, kDocName, 1));
    pdev->signature2 = kPdevSignature;
}

// The plug-in is looked for only by colour jobs that ask for image processing; a
// missing file or procedure leaves the job printing without it.
TEST_F(DocumentDispatchTest, ImagePluginIsOptionalForColourJobs)
{
    const std::u16string pluginPath = driverFolder_ + u"RUVIMGPX.DLL";
    struct PluginCase {
        const char* name;
        INT colour;
        INT imageProcessing;
        bool dataOnlyFile;   // a file without code: loads, but has no procedure
        bool requested;
    };
    const PluginCase cases[] = {
        {"colour, processing off", 1, 0, false, false},
        {"monochrome (grey), processing on", 0, 1, false, false},
        {"colour, processing on, no file", 1, 1, false, true},
        {"colour, processing on, no procedure", 1, 1, true, true},
    };
    for (const PluginCase& row : cases) {
        SCOPED_TRACE(row.name);
        DeleteFileW(pluginPath.c_str());
        if (row.dataOnlyFile) {
            ASSERT_TRUE(CopyFileW((driverFolder_ + u"ZBN36WST.DLL").c_str(),
                                  pluginPath.c_str(), FALSE));
        }
        Set(SettingId::ColorMode, row.colour);
        Set(SettingId::Color, row.colour != 0 ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME);   // as the pages write both
        Set(SettingId::ImageProcessing, row.imageProcessing);
        HDC hdc = CreatePrinterDc();
        ASSERT_NE(nullptr, hdc);
        host::ClearModuleLoadRequests();
        ASSERT_GT(StartDocument(hdc), 0);
        bool requested = false;
        for (const std::u16string& request : host::ModuleLoadRequests())
            requested = requested || request.find(u"RUVIMGPX.DLL") != std::u16string::npos;
        EXPECT_EQ(row.requested, requested);
        PDEV* pdev = PdevOfDc(hdc);
        ASSERT_NE(nullptr, pdev);
        EXPECT_EQ(nullptr, pdev->imageModule);
        EXPECT_EQ(nullptr, pdev->imageProc);
        EXPECT_EQ(nullptr, GetModuleHandleW(pluginPath.c_str()));   // unloaded again
        EXPECT_GT(StartPage(hdc), 0);
        EXPECT_GT(EndPage(hdc), 0);
        EXPECT_GT(EndDoc(hdc), 0);
        EXPECT_FALSE(host::PrintJobs().back().bytes.empty());
        EXPECT_TRUE(DeleteDC(hdc));
    }
}

}  // namespace
