// The printer DC end to end against the installed rendering library: CreateDCW's DDI order,
// GetDeviceCaps from the driver's GDIINFO, ResetDCW's order, the library kept after the
// last DC, and nothing left behind.
#include "host/testing.h"
#include "tests/support/host_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Takes a printer DC through creation, capability queries, reset and deletion on an installed
// driver, and judges it by the host's record of DDI calls, the loaded module and the count of live
// GDI objects. SetUp installs the package first and only then takes the count and clears the
// record, so neither includes the installation. The rendering library stays loaded between DCs, so
// the calls a CreateDCW leaves in the record depend on whether an earlier DC already enabled it.
// Tests that watch one part of a DC's life clear the record just before it.
constexpr const char16_t* kDriverName = u"ZBN36 Colour Laser";
constexpr const char16_t* kPrinterName = u"Office Colour";

class PrinterDcTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        driverFolder_ = InstallPackagePrinter(kDriverName, kPrinterName, false);
        liveBefore_ = host::LiveGdiObjects();
        host::ClearDdiCalls();
    }

    // A public DEVMODE without a private block: the driver fills in the rest from its defaults.
    static DEVMODEW Devmode(short paper, short orientation)
    {
        DEVMODEW dm{};
        // Copies 13 characters without the terminator; the zeroed structure supplies it, as
        // dmDeviceName holds 32.
        memcpy(dm.dmDeviceName, kPrinterName, std::char_traits<char16_t>::length(kPrinterName) * sizeof(WCHAR));
        dm.dmSpecVersion = DM_SPECVERSION;
        dm.dmSize = sizeof(DEVMODEW);
        // Only members flagged here count as given, so a test that sets another member must add
        // its flag, as the dmScale test does.
        dm.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
        dm.dmPaperSize = paper;
        dm.dmOrientation = orientation;
        return dm;
    }

    // Ends in a separator: the tests append file names to it directly.
    std::u16string driverFolder_;
    size_t liveBefore_ = 0;
};

TEST_F(PrinterDcTest, CreateAndDeleteCallTheDriverInGdiOrder)
{
    HDC hdc = CreateDCW(nullptr, kPrinterName, nullptr, nullptr);
    ASSERT_NE(nullptr, hdc) << GetLastError();
    EXPECT_NE(nullptr, host::DeviceSurfaceOf(hdc));
    EXPECT_NE(0u, host::SurfaceHooks(host::DeviceSurfaceOf(hdc)));
    ASSERT_TRUE(DeleteDC(hdc));
    // The record is not cleared between creation and deletion, so one list covers both. The
    // surface goes before the PDEV it belongs to, and DrvDisableDriver must not appear yet.
    std::vector<std::string> expected = {"DrvEnableDriver",  "DrvEnablePDEV",     "DrvCompletePDEV",
                                         "DrvEnableSurface", "DrvDisableSurface", "DrvDisablePDEV"};
    EXPECT_EQ(expected, host::DdiCalls());
    EXPECT_EQ(liveBefore_, host::LiveGdiObjects());
    // The library outlives its last DC; it is disabled only when let go.
    EXPECT_EQ(1u, host::ReleaseUnusedDriverLibraries());
    // The record still holds the six earlier calls, so the expected list is extended, not
    // replaced.
    expected.push_back("DrvDisableDriver");
    EXPECT_EQ(expected, host::DdiCalls());
    EXPECT_EQ(0u, host::ReleaseUnusedDriverLibraries());
}

// GDI keeps the rendering library after the last DC: the next DC finds it enabled. It goes
// (disabled, then unloaded) only unused, when let go, when its driver is deleted or
// upgraded, or at a reset of the host.
TEST_F(PrinterDcTest, TheLibraryStaysLoadedUntilItsDriverChanges)
{
    const std::u16string driverPath = driverFolder_ + u"ZBN36WRM.DLL";
    // Used in two ways: as a release of its own, and after the driver's deletion to put back the
    // printer that the next round opens.
    const auto reinstall = [] { InstallPackagePrinter(kDriverName, kPrinterName, false); };
    // Each way must unload the idle library. The deletion row spells the driver's name in a
    // different case from kDriverName and still expects it to be found.
    const struct {
        const char* name;
        std::function<void()> release;
    } ways[] = {
        {"let go", [] { host::ReleaseUnusedDriverLibraries(); }},
        {"driver deleted", [&] { EXPECT_TRUE(host::DeletePrinterDriver(u"zbn36 colour LASER")); reinstall(); }},
        {"driver replaced", [&] {
             // Name and library path are those already installed, so the replacement itself, not a
             // new path, has to make the loaded library go.
             host::DriverSetup driver;
             driver.name = kDriverName;
             driver.driverPath = driverPath;
             driver.dataFile = driverFolder_ + u"ZBN36.XML";
             host::AddPrinterDriver(driver);
         }},
        {"package installed again", reinstall},
        {"host reset", [] { host::ResetHost(); }},
    };
    // Every round begins with CreateDCW on the same printer, so a row has to leave it installed.
    // The host reset installs nothing afterwards and stands last.
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // This DC only gets the library loaded and enabled, so that the second one can be measured
        // warm.
        HDC first = CreateDCW(nullptr, kPrinterName, nullptr, nullptr);
        ASSERT_NE(nullptr, first);
        ASSERT_TRUE(DeleteDC(first));
        const HMODULE kept = GetModuleHandleW(driverPath.c_str());
        ASSERT_NE(nullptr, kept);
        host::ClearDdiCalls();
        HDC hdc = CreateDCW(nullptr, kPrinterName, nullptr, nullptr);
        ASSERT_NE(nullptr, hdc);
        // DrvEnableDriver is absent because the library is still enabled from the first DC.
        const std::vector<std::string> warm = {"DrvEnablePDEV", "DrvCompletePDEV", "DrvEnableSurface"};
        EXPECT_EQ(warm, host::DdiCalls());
        // A DC in use keeps the library through every way of letting it go.
        EXPECT_EQ(0u, host::ReleaseUnusedDriverLibraries());
        ASSERT_TRUE(DeleteDC(hdc));
        // The same module handle as before shows that the library was kept.
        EXPECT_EQ(kept, GetModuleHandleW(driverPath.c_str()));
        host::ClearDdiCalls();
        way.release();
        // Read after the release, so even the host reset must leave the record readable. Only the
        // disable is counted, which lets a way cause other DDI calls as well.
        const std::vector<std::string> calls = host::DdiCalls();
        EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "DrvDisableDriver"));
        EXPECT_EQ(nullptr, GetModuleHandleW(driverPath.c_str()));
        EXPECT_EQ(liveBefore_, host::LiveGdiObjects());
    }
    EXPECT_FALSE(host::DeletePrinterDriver(u"No Such Driver"));
}

// Every index GetDeviceCaps answers for a printer is the GDIINFO (or DEVINFO) field the
// documented mapping names; sizes come back in millimetres.
TEST_F(PrinterDcTest, DeviceCapsAnswerFromTheDriversGdiInfo)
{
    HDC hdc = CreateDCW(nullptr, kPrinterName, nullptr, nullptr);
    ASSERT_NE(nullptr, hdc);
    GDIINFO gdi{};
    DEVINFO dev{};
    // The expected values come from the DC's own GDIINFO and DEVINFO, so the table holds no fixed
    // paper size or resolution.
    ASSERT_TRUE(host::GdiInfoOf(hdc, &gdi));
    ASSERT_TRUE(host::DevInfoOf(hdc, &dev));
    // A positive GDIINFO size is in millimetres, a negative one in micrometres, rounded here to
    // the nearest millimetre: -209550 gives (209550 + 500) / 1000 = 210. Widening before the
    // negation keeps the lowest LONG from overflowing.
    auto mm = [](ULONG size) {
        const LONG v = static_cast<LONG>(size);
        return v >= 0 ? v : static_cast<LONG>((-static_cast<LONGLONG>(v) + 500) / 1000);
    };
    const struct {
        int index;
        LONG expected;
    } rows[] = {
        {TECHNOLOGY, static_cast<LONG>(gdi.ulTechnology)},  {HORZSIZE, mm(gdi.ulHorzSize)},
        {VERTSIZE, mm(gdi.ulVertSize)},                     {HORZRES, static_cast<LONG>(gdi.ulHorzRes)},
        {VERTRES, static_cast<LONG>(gdi.ulVertRes)},        {BITSPIXEL, static_cast<LONG>(gdi.cBitsPixel)},
        {PLANES, static_cast<LONG>(gdi.cPlanes)},           {NUMCOLORS, static_cast<LONG>(gdi.ulNumColors)},
        {RASTERCAPS, static_cast<LONG>(gdi.flRaster)},      {TEXTCAPS, static_cast<LONG>(gdi.flTextCaps)},
        {LOGPIXELSX, static_cast<LONG>(gdi.ulLogPixelsX)},  {LOGPIXELSY, static_cast<LONG>(gdi.ulLogPixelsY)},
        {PHYSICALWIDTH, gdi.szlPhysSize.cx},                {PHYSICALHEIGHT, gdi.szlPhysSize.cy},
        {PHYSICALOFFSETX, gdi.ptlPhysOffset.x},             {PHYSICALOFFSETY, gdi.ptlPhysOffset.y},
        {NUMFONTS, static_cast<LONG>(dev.cFonts)},          {1, 0},  // not an index
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(row.expected, GetDeviceCaps(hdc, row.index));
    }
    // The table only shows that two sources agree. These checks ask for plausible values: a raster
    // printer, a printable width above zero, and a left offset plus printable width that fits on
    // the sheet.
    EXPECT_EQ(DT_RASPRINTER, GetDeviceCaps(hdc, TECHNOLOGY));
    EXPECT_GT(GetDeviceCaps(hdc, HORZRES), 0);
    EXPECT_GE(GetDeviceCaps(hdc, PHYSICALWIDTH), GetDeviceCaps(hdc, HORZRES) + GetDeviceCaps(hdc, PHYSICALOFFSETX));
    ASSERT_TRUE(DeleteDC(hdc));
}

TEST_F(PrinterDcTest, TheDriverKeepsInsideItsBuffersAndLeavesTheDevmodeAlone)
{
    DEVMODEW dm = Devmode(DMPAPER_A4, DMORIENT_PORTRAIT);
    // Without the flag the zero scale below would not count as set.
    dm.dmFields |= DM_SCALE;
    dm.dmScale = 0;  // a divisor the driver must not trust
    // Copied after the last change to dm, so the comparison sees only what happens during
    // CreateDCW.
    const DEVMODEW before = dm;
    HDC hdc = CreateDCW(nullptr, kPrinterName, nullptr, &dm);
    ASSERT_NE(nullptr, hdc);
    EXPECT_EQ(0, memcmp(&before, &dm, sizeof(dm)));
    for (const std::string& call : host::DdiCalls()) {
        // Breaches are looked for as whole entries in the call record, so both texts must match
        // the host's wording exactly.
        EXPECT_NE("DrvEnablePDEV wrote past cjCaps or cjDevInfo", call);
        EXPECT_NE("DrvEnablePDEV changed its DEVMODE", call);
    }
    EXPECT_GT(GetDeviceCaps(hdc, HORZRES), 0);
    ASSERT_TRUE(DeleteDC(hdc));
}

TEST_F(PrinterDcTest, ResetEnablesTheNewPdevBeforeTheOldOneGoes)
{
    DEVMODEW portrait = Devmode(DMPAPER_A4, DMORIENT_PORTRAIT);
    HDC hdc = CreateDCW(nullptr, kPrinterName, nullptr, &portrait);
    ASSERT_NE(nullptr, hdc);
    const int portraitWidth = GetDeviceCaps(hdc, PHYSICALWIDTH);
    const int portraitHeight = GetDeviceCaps(hdc, PHYSICALHEIGHT);
    host::ClearDdiCalls();
    DEVMODEW dm = Devmode(DMPAPER_A4, DMORIENT_LANDSCAPE);
    // The handle stays the same while the PDEV beneath it is exchanged, so callers can go on using
    // theirs.
    ASSERT_EQ(hdc, ResetDCW(hdc, &dm));
    // DrvResetPDEV comes while both PDEVs exist, which lets the driver carry state from the old to
    // the new. The old surface and PDEV are gone before the new surface is enabled.
    const std::vector<std::string> expected = {"DrvEnablePDEV",     "DrvCompletePDEV", "DrvResetPDEV",
                                               "DrvDisableSurface", "DrvDisablePDEV",  "DrvEnableSurface"};
    EXPECT_EQ(expected, host::DdiCalls());
    // GetDeviceCaps now answers from the new PDEV's GDIINFO.
    GDIINFO gdi{};
    ASSERT_TRUE(host::GdiInfoOf(hdc, &gdi));
    EXPECT_EQ(gdi.szlPhysSize.cx, GetDeviceCaps(hdc, PHYSICALWIDTH));
    EXPECT_GT(portraitWidth + portraitHeight, 0);
    ASSERT_TRUE(DeleteDC(hdc));
    EXPECT_EQ(liveBefore_, host::LiveGdiObjects());
}

TEST_F(PrinterDcTest, WrongHandlesAndNamesFailAsGdiDoes)
{
    SetLastError(0xDEADBEEF);
    EXPECT_EQ(nullptr, CreateDCW(nullptr, u"No Such Printer", nullptr, nullptr));
    // Any error code will do here, as long as the failure sets one.
    EXPECT_NE(0xDEADBEEFu, GetLastError());
    const HDC wrong[] = {nullptr, reinterpret_cast<HDC>(0x44000999), reinterpret_cast<HDC>(0x12345678)};
    for (size_t i = 0; i < std::size(wrong); ++i) {
        SCOPED_TRACE(i);
        SetLastError(0xDEADBEEF);
        EXPECT_FALSE(DeleteDC(wrong[i]));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
        // For this call and ResetDCW only the result is checked; the last error was compared after
        // DeleteDC.
        EXPECT_EQ(0, GetDeviceCaps(wrong[i], HORZRES));
        DEVMODEW dm = Devmode(DMPAPER_A4, DMORIENT_PORTRAIT);
        EXPECT_EQ(nullptr, ResetDCW(wrong[i], &dm));
    }
    // A handle that was once valid must be refused just like the made-up ones above.
    HDC hdc = CreateDCW(nullptr, kPrinterName, nullptr, nullptr);
    ASSERT_NE(nullptr, hdc);
    ASSERT_TRUE(DeleteDC(hdc));
    SetLastError(0xDEADBEEF);
    EXPECT_FALSE(DeleteDC(hdc));  // a deleted DC stays wrong
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    EXPECT_EQ(liveBefore_, host::LiveGdiObjects());
}

// A failure at each engine service the driver needs undoes everything CreateDCW did.
TEST_F(PrinterDcTest, AFailedEnableLeavesNothingBehind)
{
    const char* failing[] = {"CreateDCW", "EngCreateDeviceSurface", "EngCreateBitmap", "EngCreatePalette",
                             "EngAllocMem", "LoadLibraryW", "OpenPrinterW"};
    for (const char* api : failing) {
        SCOPED_TRACE(api);
        // Disarms the previous row's fault, which may not have been reached, so that one service
        // at most fails per case.
        host::ClearFaults();
        host::ReleaseUnusedDriverLibraries();  // each case loads the library anew
        host::InjectFailure(api);
        HDC hdc = CreateDCW(nullptr, kPrinterName, nullptr, nullptr);
        // Both outcomes are accepted; what each row demands is that the live count returns to the
        // baseline.
        if (hdc != nullptr) {
            EXPECT_TRUE(DeleteDC(hdc));  // the driver did not need this service on its path
        }
        EXPECT_EQ(liveBefore_, host::LiveGdiObjects());
    }
    host::ClearFaults();
}

TEST_F(PrinterDcTest, AThousandCyclesLeaveNoHostObjectBehind)
{
    DEVMODEW landscape = Devmode(DMPAPER_A4, DMORIENT_LANDSCAPE);
    // The count is compared once at the end, where a leak of one object per cycle would show as
    // 1000. Each cycle includes a reset and so goes through two PDEVs.
    for (int i = 0; i < 1000; ++i) {
        HDC hdc = CreateDCW(nullptr, kPrinterName, nullptr, nullptr);
        ASSERT_NE(nullptr, hdc) << i;
        ASSERT_EQ(hdc, ResetDCW(hdc, &landscape)) << i;
        ASSERT_TRUE(DeleteDC(hdc)) << i;
    }
    EXPECT_EQ(liveBefore_, host::LiveGdiObjects());
}

}  // namespace
