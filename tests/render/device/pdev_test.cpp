// PDEV life cycle on a printer of the installed package: the set-up's setting
// fix-ups, printer tuning, the long-paper rule, the divisor rule and clean failure.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/database/definition_views.h"
#include "common/database/driver_data.h"
#include "common/devmode/devmode_holder.h"
#include "common/paper/paper_info.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "host/testing.h"
#include "render/device/ddi_bodies.h"
#include "render/device/pdev.h"
#include "tests/support/driver_fixture.h"

namespace {

// A made-up handle: the tests only pass it on, and MissingArgumentsOrDriverFail expects a null one
// to be refused.
HDEV const kHdev = reinterpret_cast<HDEV>(0x5100);

// One setting and its value. The fix-up table uses the same type for what goes into the DEVMODE
// and for what must be read back from the PDEV.
struct Row {
    SettingId id;
    INT value;
};

// Gives the tests two kinds of PDEV. Enable runs the whole set-up, and its result is released with
// DoDisablePDEV. BarePdev fills in by hand only what ReadPrinterTuning and
// LimitResolutionForLongPaper are tested with, and its result is released with FreePdev.
class PdevTest : public PackageDriverTest {
protected:
    // The printer's default DEVMODE with the rows written through an accessor.
    std::vector<BYTE> Devmode(const std::vector<Row>& rows)
    {
        DWORD needed = 0;
        // The first call has no buffer and only reports the size; the second one, with a buffer of
        // that size, writes the DEVMODE.
        BuildDefaultDevmode(printer_, info_, nullptr, 0, &needed);
        std::vector<BYTE> bytes(needed);
        auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
        EXPECT_TRUE(BuildDefaultDevmode(printer_, info_, dm, needed, &needed));
        DefinitionView view(printer_, info_);
        // The accessor writes through dm into the vector's own memory, so the returned bytes
        // already hold the rows. The vector must not be resized while dm and the accessor are in
        // use.
        DevmodeAccessor accessor(&view, dm);
        for (const Row& row : rows)
            accessor.SetInt(static_cast<INT>(row.id), row.value);
        return bytes;
    }

    // Runs DoEnablePDEV with fresh output buffers. A null devmode means that the caller passes no
    // DEVMODE at all. The result is null when the set-up fails, which the allocation tests use as
    // their signal.
    PDEV* Enable(std::vector<BYTE>* devmode)
    {
        caps_.assign(sizeof(GDIINFO), 0);
        devInfo_.assign(sizeof(DEVINFO), 0);
        auto* dm = devmode != nullptr ? reinterpret_cast<DEVMODEW*>(devmode->data()) : nullptr;
        // The four entries start as non-null marks, so the check after the call can tell that the
        // set-up itself has cleared each of them.
        HSURF patterns[4] = {reinterpret_cast<HSURF>(1), reinterpret_cast<HSURF>(2), reinterpret_cast<HSURF>(3),
                             reinterpret_cast<HSURF>(4)};
        DHPDEV dhpdev = DoEnablePDEV(dm, nullptr, 4, patterns, static_cast<ULONG>(caps_.size()),
                                     reinterpret_cast<ULONG*>(caps_.data()), static_cast<ULONG>(devInfo_.size()),
                                     reinterpret_cast<DEVINFO*>(devInfo_.data()), kHdev,
                                     const_cast<LPWSTR>(kPrinterName), printer_);
        // The patterns are checked only after a successful set-up; a failed one promises nothing
        // about them here.
        if (dhpdev != nullptr) {
            for (HSURF pattern : patterns)
                EXPECT_EQ(nullptr, pattern);
        }
        return PdevFromHandle(dhpdev);
    }

    // A PDEV with only the printer, the definitions, the papers and a default holder.
    PDEV* BarePdev()
    {
        // Zeroed memory leaves each field not set below at null or 0, so FreePdev meets no stray
        // pointers. The two tags are not set, so this PDEV must go to FreePdev and not through its
        // handle.
        auto* pdev = static_cast<PDEV*>(MemAlloc(GMEM_ZEROINIT, sizeof(PDEV)));
        pdev->printer = printer_;
        // The printer record comes first because the views, the papers and the holder are all
        // built from it.
        pdev->printerInfo2 = QueryPrinterInfo2(printer_);
        pdev->definitions = new DefinitionView(printer_, pdev->printerInfo2);
        pdev->papers = new PaperInfo(printer_, pdev->printerInfo2);
        pdev->holder = new DevmodeHolder();
        pdev->holder->Init(printer_, pdev->printerInfo2, nullptr);
        // This is the holder's own DEVMODE, not a second copy, so it is valid only as long as the
        // holder and must be set after Init.
        pdev->devmode = pdev->holder->devmode;
        return pdev;
    }

    void PlantDword(const char16_t* name, DWORD value)
    {
        std::vector<BYTE> data(sizeof(DWORD));
        std::memcpy(data.data(), &value, sizeof(value));
        // ASSERT_TRUE only leaves this helper, and only works in a void function. The calling test
        // runs on after a failure here, though it is marked as failed.
        ASSERT_TRUE(host::SetPrinterDataForTest(kPrinterName, name, REG_DWORD, data));
    }

    // Deleting needs an administrator's handle.
    void ResetPrinterData()
    {
        PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE admin = nullptr;
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName), &admin, &defaults));
        // Results are ignored because a test plants only some of these names and the others are
        // not there to delete. A new test value must be added to this list, or it stays behind for
        // the next row.
        for (const char16_t* name : {u"Banding", u"Division", u"DefaultFont", u"FallDownType", u"Speed", u"CharRotate"})
            DeletePrinterDataW(admin, const_cast<LPWSTR>(name));
        ClosePrinter(admin);
    }

    std::vector<BYTE> caps_;
    std::vector<BYTE> devInfo_;
};

TEST_F(PdevTest, EnabledPdevCarriesBothTagsAndItsStartValues)
{
    PDEV* pdev = Enable(nullptr);
    ASSERT_NE(nullptr, pdev);
    EXPECT_EQ(kPdevSignature, pdev->signature1);
    EXPECT_EQ(kPdevSignature, pdev->signature2);
    EXPECT_EQ(printer_, pdev->printer);
    EXPECT_EQ(kFullScalePermille, pdev->scalePermille);
    EXPECT_EQ(kNoSelectedFont, pdev->selectedFontId);
    EXPECT_EQ(kFirstBrushNumber, pdev->nextBrush);
    EXPECT_EQ(1u, pdev->jobWordOne);
    ASSERT_NE(nullptr, pdev->softFontMask);
    EXPECT_EQ(0u, pdev->jobFlags);
    EXPECT_EQ(pdev->holder->devmode, pdev->devmode);
    // dmYResolution is a signed short, so it is cast to the WORD type of dpi before the
    // comparison.
    EXPECT_EQ(pdev->dpi, static_cast<WORD>(pdev->devmode->dmYResolution));
    EXPECT_EQ(512, pdev->output.lineCap);
    // Two neighbours at the end of row 7: index 254 holds the all-ones start value while index 255
    // is still 0. A fill that runs over the whole row would fail here.
    EXPECT_EQ(0xFFFFFFFFu, pdev->output.penColors[7][254]);
    EXPECT_EQ(0u, pdev->output.penColors[7][255]);
    EXPECT_STREQ(reinterpret_cast<const char*>(u"Office Colour"), reinterpret_cast<const char*>(pdev->printerName));
    DoDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
}

// The path must be worked out from the setting at each call and not kept from the set-up: one PDEV
// is switched to raster and back, and the answer has to follow both times. A null PDEV counts as
// vector.
TEST_F(PdevTest, OutputPathFollowsRasterModeAtEveryCall)
{
    PDEV* pdev = Enable(nullptr);
    ASSERT_NE(nullptr, pdev);
    EXPECT_EQ(OutputPath::Vector, GetOutputPath(pdev));
    ASSERT_NE(0, SetPdevSetting(pdev, SettingId::RasterMode, 1));
    EXPECT_EQ(OutputPath::Raster, GetOutputPath(pdev));
    SetPdevSetting(pdev, SettingId::RasterMode, 0);
    EXPECT_EQ(OutputPath::Vector, GetOutputPath(pdev));
    EXPECT_EQ(OutputPath::Vector, GetOutputPath(nullptr));
    DoDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
}

TEST_F(PdevTest, SettingFixupsOfTheSetup)
{
    // The last three fields describe a booklet's page turn and page order. They are compared only
    // for rows whose layout is a booklet; the zeros in the other rows are fillers.
    struct FixupRow {
        const char* name;
        std::vector<Row> in;
        std::vector<Row> expected;
        DWORD rotate90;
        WORD order0;
        WORD order1;
    };
    // Each expected list names only the settings that the fix-up decides. A booklet's pages per
    // sheet are columns times rows: 2 x 2 = 4 for the double one, 1 x 2 = 2 for the single one. A
    // poster forces N-up back to 1 x 1 although the row asks for 2 x 2.
    const FixupRow rows[] = {
        {"mono becomes grey", {{SettingId::ColorMode, 0}}, {{SettingId::ColorMode, 8}}, 0, 0, 0},
        {"colour stays", {{SettingId::ColorMode, 1}}, {{SettingId::ColorMode, 1}}, 0, 0, 0},
        {"proof of one copy", {{SettingId::JobType, 1}, {SettingId::Copies, 1}}, {{SettingId::JobType, 0}}, 0, 0, 0},
        {"proof of two copies", {{SettingId::JobType, 1}, {SettingId::Copies, 2}}, {{SettingId::JobType, 1}}, 0, 0,
         0},
        {"poster",
         {{SettingId::LayoutKind, 2}, {SettingId::NupColumns, 2}, {SettingId::NupRows, 2}},
         {{SettingId::OutputPaperOn, 1},
          {SettingId::OutputPaperSize, 9},
          {SettingId::ScaleByDriver, 1},
          {SettingId::NupColumns, 1},
          {SettingId::NupRows, 1}},
         0, 0, 0},
        {"booklet double",
         {{SettingId::LayoutKind, 1}, {SettingId::BookletDouble, 1}},
         {{SettingId::Duplex, 2},
          {SettingId::PagesPerSheet, 4},
          {SettingId::NupColumns, 2},
          {SettingId::NupRows, 2},
          {SettingId::NupBorder, 0}},
         0, 1, 1},
        {"booklet single reversed",
         {{SettingId::LayoutKind, 1}, {SettingId::BookletReversed, 1}},
         {{SettingId::Duplex, 2}, {SettingId::PagesPerSheet, 2}, {SettingId::NupColumns, 1}, {SettingId::NupRows, 2}},
         1, 1, 2},
    };
    for (const FixupRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a newly built default DEVMODE, so no setting carries over from the
        // row before.
        std::vector<BYTE> devmode = Devmode(row.in);
        PDEV* pdev = Enable(&devmode);
        ASSERT_NE(nullptr, pdev);
        for (const Row& want : row.expected)
            EXPECT_EQ(want.value, GetPdevSetting(pdev, want.id)) << static_cast<UINT>(want.id);
        // The layout is read from the PDEV after the set-up, not from the row's input.
        if (GetPdevSetting(pdev, SettingId::LayoutKind) == 1) {
            EXPECT_EQ(row.rotate90, pdev->rotate90);
            EXPECT_EQ(0u, pdev->rotate180);
            EXPECT_EQ(row.order0, pdev->bookletOrder[0]);
            EXPECT_EQ(row.order1, pdev->bookletOrder[1]);
        }
        DoDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
    }
}

TEST_F(PdevTest, CallersDevmodeIsNeverWritten)
{
    for (short orientation : {DMORIENT_PORTRAIT, DMORIENT_LANDSCAPE}) {
        SCOPED_TRACE(orientation);
        std::vector<BYTE> devmode = Devmode({{SettingId::PaperSize, 82}, {SettingId::Orientation, orientation},
                                             {SettingId::ColorMode, 0}, {SettingId::LayoutKind, 1}});
        // A full copy of the bytes, so the comparison covers the public fields and the driver's
        // private settings alike.
        const std::vector<BYTE> before = devmode;
        PDEV* pdev = Enable(&devmode);
        EXPECT_EQ(before, devmode);
        // The working copy of paper 82 must have its orientation swapped: portrait in gives
        // landscape, and landscape in gives portrait. This shows that the set-up did change a
        // DEVMODE, but its own and not the caller's.
        if (pdev != nullptr && pdev->devmode->dmPaperSize == 82) {
            EXPECT_EQ(orientation == DMORIENT_PORTRAIT ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT,
                      pdev->devmode->dmOrientation);
        }
        // The pointer may be null here, which DoDisablePDEV accepts.
        DoDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
    }
}

TEST_F(PdevTest, ZeroDivisorsFallBackToTheirDefaults)
{
    std::vector<BYTE> devmode = Devmode({});
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    dm->dmScale = 0;
    // DM_SCALE marks dmScale as filled in. Without the flag the 0 would count as a field not given
    // and would not stand for a bad divisor.
    dm->dmFields |= DM_SCALE;
    PDEV* pdev = Enable(&devmode);
    ASSERT_NE(nullptr, pdev);
    // Zero values written straight into the working copy, as a DEVMODE that passed the merge could hold them.
    for (SettingId id : {SettingId::Scale, SettingId::NupRows, SettingId::NupColumns, SettingId::ScalePercent,
                         SettingId::PosterRows, SettingId::PosterColumns}) {
        SCOPED_TRACE(static_cast<UINT>(id));
        // Written through the holder's accessor and not through SetPdevSetting, so the 0 is in the
        // DEVMODE when the rule runs.
        pdev->holder->accessor->SetInt(static_cast<INT>(id), 0);
        EXPECT_TRUE(SanitizeDivisorSetting(pdev, id));
        EXPECT_EQ(pdev->definitions->GetDefault(static_cast<INT>(id)), GetPdevSetting(pdev, id));
        // The line above only shows that the default was stored. This one makes sure that the
        // default is itself usable as a divisor.
        EXPECT_NE(0, GetPdevSetting(pdev, id));
    }
    // dmScale is a percentage, so 100 means full size.
    EXPECT_EQ(100, pdev->devmode->dmScale);
    EXPECT_NE(0u, pdev->scalePermille);
    DoDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
}

TEST_F(PdevTest, EveryFailedAllocationLeavesNothingBehind)
{
    // Run under LSan: each failing run must free all it took.
    std::vector<BYTE> devmode = Devmode({});
    const std::vector<BYTE> before = devmode;
    int failures = 0;
    // Each round makes a later allocation fail. The first round that still gives a PDEV ends the
    // loop, as the set-up got through in spite of the planted failure; 400 is only a stop against
    // an endless loop.
    for (int nth = 1; nth < 400; ++nth) {
        SCOPED_TRACE(nth);
        host::InjectFailure("GlobalAlloc", nth);
        PDEV* pdev = Enable(&devmode);
        // Cleared before anything else runs, so that a failure not yet used up cannot hit the
        // comparison or the clean-up.
        host::ClearFaults();
        EXPECT_EQ(before, devmode);
        if (pdev != nullptr) {
            DoDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
            break;
        }
        ++failures;
    }
    // Guards the test itself: if the injection never took effect, the first round would succeed
    // and the loop would prove nothing.
    EXPECT_GT(failures, 3);
}

// A failed allocation while the setting database is first read fails the PDEV; a PDEV
// that is made has the whole database, and the next PDEV reads what the failure left.
TEST_F(PdevTest, AFirstReadThatRunsOutOfMemoryFailsThePdev)
{
    std::vector<BYTE> devmode = Devmode({});
    // Four figures that show how much of the database a PDEV sees. The last one is a yes or no,
    // stored as 1 or 0.
    const auto sizes = [](const PDEV* pdev) {
        return std::vector<long long>{pdev->definitions->Count(), pdev->printerInfoView->Count(),
                                      pdev->papers->StandardCount(), pdev->fixedSet12->Selected() != nullptr};
    };
    // The database outlives a PDEV, so it is dropped first; the reference figures then come from a
    // complete, undisturbed read.
    FreeAllDriverData();
    PDEV* whole = Enable(&devmode);
    ASSERT_NE(nullptr, whole);
    const std::vector<long long> reference = sizes(whole);
    DoDisablePDEV(reinterpret_cast<DHPDEV>(whole));
    int failures = 0;
    // Unlike the test before, this loop does not stop at the first PDEV that is made. It goes on
    // until the planted failure lies beyond all allocations of the set-up, and a PDEV made on the
    // way must have the full figures.
    for (int nth = 1; nth < 5000; ++nth) {
        SCOPED_TRACE(nth);
        FreeAllDriverData();
        host::InjectFailure("GlobalAlloc", nth);
        PDEV* pdev = Enable(&devmode);
        // If the set-up used up the failure, this allocation succeeds. If not, the probe takes it:
        // with 40 allocations in the set-up and nth = 41, the probe is the 41st and gets null, so
        // each allocation has had its turn and this is the last round.
        HGLOBAL probe = GlobalAlloc(GMEM_FIXED, 1);   // NULL: the failure was still to come
        host::ClearFaults();
        if (probe != nullptr)
            GlobalFree(probe);
        if (pdev != nullptr) {
            EXPECT_EQ(reference, sizes(pdev));
            DoDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
        } else {
            ++failures;
        }
        // No FreeAllDriverData before this call: it must work with whatever the disturbed round
        // left in the cache, and still reach the full figures.
        PDEV* next = Enable(&devmode);
        ASSERT_NE(nullptr, next);
        EXPECT_EQ(reference, sizes(next));
        DoDisablePDEV(reinterpret_cast<DHPDEV>(next));
        if (probe == nullptr)
            break;
    }
    EXPECT_GT(failures, 10);
}

TEST_F(PdevTest, MissingArgumentsOrDriverFail)
{
    caps_.assign(sizeof(GDIINFO), 0);
    devInfo_.assign(sizeof(DEVINFO), 0);
    // The three calls leave out the HDEV, the printer name and the printer handle in turn.
    // DEVMODE, patterns and output buffers are absent in all of them.
    EXPECT_EQ(nullptr, DoEnablePDEV(nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr,
                                    const_cast<LPWSTR>(kPrinterName), printer_));
    EXPECT_EQ(nullptr, DoEnablePDEV(nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, kHdev, nullptr, printer_));
    EXPECT_EQ(nullptr, DoEnablePDEV(nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, kHdev,
                                    const_cast<LPWSTR>(kPrinterName), nullptr));
}

TEST_F(PdevTest, CompleteAndDisableIgnoreABrokenTag)
{
    PDEV* pdev = Enable(nullptr);
    ASSERT_NE(nullptr, pdev);
    DoCompletePDEV(reinterpret_cast<DHPDEV>(pdev), reinterpret_cast<HDEV>(0x77));
    EXPECT_EQ(reinterpret_cast<HDEV>(0x77), pdev->hdev);
    // Only the second tag is damaged, so a check of the first tag alone would let the next two
    // calls through.
    pdev->signature2 = 0x12345678;
    DoCompletePDEV(reinterpret_cast<DHPDEV>(pdev), reinterpret_cast<HDEV>(0x99));
    DoDisablePDEV(reinterpret_cast<DHPDEV>(pdev));   // ignored: still allocated
    // Still the value from the first DoCompletePDEV: 0x99 was not stored. Reading the field is
    // valid only because the DoDisablePDEV above freed nothing.
    EXPECT_EQ(reinterpret_cast<HDEV>(0x77), pdev->hdev);
    EXPECT_EQ(nullptr, PdevFromHandle(reinterpret_cast<DHPDEV>(pdev)));
    // With the tag restored the PDEV is recognised again, so the next call really frees it.
    pdev->signature2 = kPdevSignature;
    DoDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
    DoCompletePDEV(nullptr, kHdev);
    DoDisablePDEV(nullptr);
}

TEST_F(PdevTest, PrinterTuningKeepsOnlyValuesInRange)
{
    struct TuningRow {
        const char16_t* name;
        bool present;
        DWORD value;
        // A pointer to member, so one table can check different DWORD fields of the PDEV.
        DWORD PDEV::*field;
        DWORD expected;
    };
    // Division is kept from 0x10000 to 0x100000, both ends included. The values one step outside,
    // 0xFFFF and 0x100001, give 0x80000, the same as an absent entry. FallDownType is taken as it
    // is, or 0 when absent.
    const TuningRow rows[] = {
        {u"Division", false, 0, &PDEV::division, 0x80000},
        {u"Division", true, 0xFFFF, &PDEV::division, 0x80000},
        {u"Division", true, 0x10000, &PDEV::division, 0x10000},
        {u"Division", true, 0x100000, &PDEV::division, 0x100000},
        {u"Division", true, 0x100001, &PDEV::division, 0x80000},
        {u"FallDownType", true, 7, &PDEV::fallDownType, 7},
        {u"FallDownType", false, 0, &PDEV::fallDownType, 0},
    };
    for (const TuningRow& row : rows) {
        SCOPED_TRACE(std::string(row.name, row.name + std::char_traits<char16_t>::length(row.name)) + " " +
                     std::to_string(row.value));
        PDEV* pdev = BarePdev();
        if (row.present)
            PlantDword(row.name, row.value);
        // A filler that no row expects, so a field that ReadPrinterTuning fails to write shows up
        // even when the printer has no such value.
        pdev->*row.field = 0xCCCCCCCC;
        ReadPrinterTuning(pdev);
        EXPECT_EQ(row.expected, pdev->*row.field);
        FreePdev(pdev);
        ResetPrinterData();
    }
}

TEST_F(PdevTest, BandingAndSpeedBounds)
{
    struct SignedRow {
        const char16_t* name;
        bool present;
        LONG value;
        LONG expected;
    };
    // Banding is kept up to 31; 32 and -1 both become 0. Speed keeps 0 and -2, while 5 gives 1,
    // the same as an absent entry.
    const SignedRow rows[] = {
        {u"Banding", true, 31, 31}, {u"Banding", true, 32, 0}, {u"Banding", true, -1, 0}, {u"Banding", false, 0, 0},
        {u"Speed", true, 5, 1},     {u"Speed", true, -2, -2},  {u"Speed", true, 0, 0},    {u"Speed", false, 0, 1},
    };
    for (const SignedRow& row : rows) {
        SCOPED_TRACE(std::to_string(row.value) + (row.present ? "" : " absent"));
        PDEV* pdev = BarePdev();
        if (row.present)
            PlantDword(row.name, static_cast<DWORD>(row.value));
        // The planted DWORD carries the sign in its bits: -2 is stored as 0xFFFFFFFE and must come
        // back as -2 in speed.
        ReadPrinterTuning(pdev);
        if (row.name[0] == u'B')
            EXPECT_EQ(static_cast<DWORD>(row.expected), pdev->surfaces.printerBandCount);
        else
            EXPECT_EQ(row.expected, pdev->speed);
        // No row plants CharRotate, and BarePdev leaves the field at 0, so the -1 must have been
        // written by ReadPrinterTuning.
        EXPECT_EQ(-1, pdev->textRotation[2]);
        FreePdev(pdev);
        ResetPrinterData();
    }
}

TEST_F(PdevTest, DefaultFontIsTerminatedWithinItsField)
{
    struct FontRow {
        const char* name;
        std::u16string text;
        bool withNul;
        std::u16string expected;
    };
    // The limit is 64 bytes, or 32 characters with the NUL. 32 characters without a NUL fill it,
    // so the last one gives way to the terminator and 31 remain. 31 characters and a NUL fit
    // exactly. 33 characters are 66 bytes, too many, and leave the font empty.
    const FontRow rows[] = {
        {"short", u"Arial", true, u"Arial"},
        {"64 bytes without NUL", std::u16string(32, u'F'), false, std::u16string(31, u'F')},
        {"62 bytes and NUL", std::u16string(31, u'G'), true, std::u16string(31, u'G')},
        {"66 bytes", std::u16string(33, u'H'), false, u""},
    };
    for (const FontRow& row : rows) {
        SCOPED_TRACE(row.name);
        PDEV* pdev = BarePdev();
        // Filled with non-zero bytes, so a missing terminator is not hidden by the zeroed memory
        // of BarePdev.
        std::memset(pdev->defaultFont, 0xCC, sizeof(pdev->defaultFont));
        // The vector is zero-filled and the copy below covers only the text, so the extra
        // character, where there is one, is the NUL.
        std::vector<BYTE> data((row.text.size() + (row.withNul ? 1 : 0)) * sizeof(char16_t), 0);
        std::memcpy(data.data(), row.text.data(), row.text.size() * sizeof(char16_t));
        ASSERT_TRUE(host::SetPrinterDataForTest(kPrinterName, u"DefaultFont", REG_SZ, data));
        ReadPrinterTuning(pdev);
        EXPECT_EQ(row.expected, std::u16string(pdev->defaultFont));
        // The stored length leaves the NUL out: "Arial" gives 5 x 2 = 10 bytes.
        EXPECT_EQ(row.expected.size() * sizeof(char16_t), pdev->defaultFontBytes);
        FreePdev(pdev);
        ResetPrinterData();
    }
}

TEST_F(PdevTest, LongPaperLowersOnlyA1200DpiMode)
{
    struct LongRow {
        const char* name;
        INT printMode;
        INT layout;
        INT tiles;
        INT expected;
    };
    // Mode -4 is 1200 dpi and -3 is 600 dpi. Only a poster at -4 is lowered. The A4 row also has 4
    // tiles, which must not count while the layout is not a poster.
    const LongRow rows[] = {
        {"600 dpi poster", -3, 2, 4, -3},
        {"1200 dpi normal A4", -4, 0, 4, -4},
        {"1200 dpi poster of 4", -4, 2, 4, -3},
        {"1200 dpi poster of 9", -4, 2, 9, -3},
    };
    for (const LongRow& row : rows) {
        SCOPED_TRACE(row.name);
        PDEV* pdev = BarePdev();
        SetPdevSetting(pdev, SettingId::PrintMode, row.printMode);
        SetPdevSetting(pdev, SettingId::LayoutKind, row.layout);
        SetPdevSetting(pdev, SettingId::PosterTiles, row.tiles);
        // Makes sure that the mode was stored. Otherwise a refused -4 could look like a mode
        // lowered by the rule.
        ASSERT_EQ(row.printMode, GetPdevSetting(pdev, SettingId::PrintMode));
        LimitResolutionForLongPaper(pdev);
        EXPECT_EQ(row.expected, GetPdevSetting(pdev, SettingId::PrintMode));
        FreePdev(pdev);
    }
}

TEST_F(PdevTest, ColourAdjustmentOffClearsBrightnessAndContrast)
{
    PDEV* pdev = BarePdev();
    SetPdevSetting(pdev, SettingId::ColorAdjustOn, 0);
    SetPdevSetting(pdev, SettingId::ColorBrightness, 5);
    SetPdevSetting(pdev, SettingId::ColorContrast, 5);
    // The same function also applies the colour rule: with adjustment off, the two values of 5
    // must be set to 0 in the DEVMODE, not just ignored later.
    LimitResolutionForLongPaper(pdev);
    EXPECT_EQ(0, GetPdevSetting(pdev, SettingId::ColorBrightness));
    EXPECT_EQ(0, GetPdevSetting(pdev, SettingId::ColorContrast));
    FreePdev(pdev);
}

}  // namespace
