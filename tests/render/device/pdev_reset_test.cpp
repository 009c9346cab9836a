// DrvResetPDEV's bodies on two PDEVs as GDI hands them (the new one enabled first): inside a
// document the job goes on in the new PDEV on both paths (job id, counters, flags, every
// escape payload and the copy count; the crypto state and owned buffers moved, so each is
// freed once), the raster band buffer is handed over only for the same band, and before a
// document only the always-carried values go. Through the host's ResetDCW between pages the
// pages print as they would without the reset.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/database/setting_ids.h"
#include "common/services/memory.h"
#include "common/services/system_wrappers.h"
#include "host/testing.h"
#include "render/device/ddi_bodies.h"
#include "render/device/pdev.h"
#include "render/output/color_plugin.h"
#include "render/output/spool_writer.h"
#include "tests/support/live_pdev_fixture.h"
#include "tests/support/page_reader.h"

namespace {

void CryptoSentinel() {}

// A small 24-bit engine bitmap standing for the old PDEV's band.
class EngineBand {
public:
    EngineBand() : bits_(4 * 8 * 3, 0xFF)
    {
        bitmap_ = EngCreateBitmap(SIZEL{8, 4}, 24, BMF_24BPP, BMF_TOPDOWN, bits_.data());
        so_ = EngLockSurface(reinterpret_cast<HSURF>(bitmap_));
    }
    ~EngineBand()
    {
        EngUnlockSurface(so_);
        EngDeleteSurface(reinterpret_cast<HSURF>(bitmap_));
    }
    EngineBand(const EngineBand&) = delete;
    EngineBand& operator=(const EngineBand&) = delete;
    SURFOBJ* so() const { return so_; }

private:
    std::vector<BYTE> bits_;
    HBITMAP bitmap_ = nullptr;
    SURFOBJ* so_ = nullptr;
};

class PdevResetTest : public LivePdevTest {
protected:
    void TearDown() override
    {
        for (PDEV* pdev : {old_, new_})
            if (pdev != nullptr)
                DoDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
        old_ = new_ = nullptr;
        LivePdevTest::TearDown();
    }
    // Two library PDEVs over the holder's DEVMODE; `change` edits the new one's copy.
    void MakePair(void (*change)(PDEV*) = nullptr)
    {
        old_ = PdevFromHandle(EnableLibraryPdev(holder_.devmode, kPrinterName, printer_));
        new_ = PdevFromHandle(EnableLibraryPdev(holder_.devmode, kPrinterName, printer_));
        ASSERT_NE(nullptr, old_);
        ASSERT_NE(nullptr, new_);
        // The new PDEV's working DEVMODE as the application's new one made it.
        if (change != nullptr)
            change(new_);
    }
    static void Plant(EscapeBuffer& buffer, const std::string& bytes)
    {
        if (buffer.data != nullptr)
            MemFree(buffer.data);
        buffer.data = static_cast<BYTE*>(MemAlloc(0, bytes.size()));
        std::memcpy(buffer.data, bytes.data(), bytes.size());
        buffer.size = static_cast<DWORD>(bytes.size());
    }
    static std::string Bytes(const EscapeBuffer& buffer)
    {
        return buffer.data == nullptr ? std::string() : std::string(reinterpret_cast<char*>(buffer.data), buffer.size);
    }
    // The old PDEV in a document with every payload, the substitution table, the document
    // name, the copy count and a secure job's crypto state.
    void FillOldJob()
    {
        old_->jobFlags |= static_cast<DWORD>(JobFlag::DocStarted) | static_cast<DWORD>(JobFlag::HeaderSent);
        old_->jobId = 77;
        old_->pageCounter = 3;
        old_->copies = 4;
        old_->userPaperNumber = 9;
        old_->stampPages = 2;
        old_->documentValue = 5;
        old_->jobInfoWatermark = 1;
        for (UINT i = 0; i < kEscapeSlotCount; ++i)
            Plant(old_->escapes[i], "payload " + std::to_string(i));
        old_->substitutions =
            static_cast<FontSubstitutionEntry*>(MemAlloc(GMEM_ZEROINIT, 2 * sizeof(FontSubstitutionEntry)));
        old_->substitutionCount = 2;
        old_->documentName = static_cast<WCHAR*>(MemAlloc(GMEM_ZEROINIT, 16));
        std::memcpy(old_->documentName, u"doc", 8);
        ASSERT_NE(0, SetPdevSetting(old_, SettingId::SecureMode, 1));
        old_->secureJob.module = LoadModule(old_->driverPath);
        ASSERT_NE(nullptr, old_->secureJob.module);
        old_->secureJob.context = 0x1234;
        old_->secureJob.procs.CreateEncryption = reinterpret_cast<decltype(CryptoProcs::CreateEncryption)>(
            reinterpret_cast<void*>(&CryptoSentinel));
        old_->secureJob.streamOn = 1;
    }

    PDEV* old_ = nullptr;
    PDEV* new_ = nullptr;
};

bool IsCopied(EscapeSlot slot)
{
    return slot == EscapeSlot::SecureJobName || slot == EscapeSlot::StoreWideText || slot == EscapeSlot::StoreDataA ||
           slot == EscapeSlot::StoreDataB;
}

// Both paths carry the job: what is copied is in both PDEVs (in buffers of their own), what
// moves only in the new one. Disabling both PDEVs afterwards frees each buffer once.
TEST_F(PdevResetTest, InsideADocumentBothPathsCarryTheJob)
{
    struct Case {
        const char* path;
        BOOL (*reset)(DHPDEV, DHPDEV);
    };
    const Case cases[] = {{"vector", VectorResetPDEV}, {"raster", RasterResetPDEV}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        MakePair();
        FillOldJob();
        if (HasFatalFailure())
            return;
        const HMODULE module = old_->secureJob.module;
        FontSubstitutionEntry* table = old_->substitutions;
        WCHAR* name = old_->documentName;
        ASSERT_TRUE(c.reset(reinterpret_cast<DHPDEV>(old_), reinterpret_cast<DHPDEV>(new_)));

        EXPECT_EQ(77u, new_->jobId);
        EXPECT_EQ(3u, new_->pageCounter);
        EXPECT_EQ(4u, new_->copies);
        EXPECT_EQ(9, new_->userPaperNumber);
        for (JobFlag flag : {JobFlag::Restarted, JobFlag::DocStarted, JobFlag::HeaderSent})
            EXPECT_TRUE(HasJobFlag(new_, flag)) << static_cast<DWORD>(flag);
        for (UINT i = 0; i < kEscapeSlotCount; ++i) {
            const auto slot = static_cast<EscapeSlot>(i);
            SCOPED_TRACE(i);
            EXPECT_EQ("payload " + std::to_string(i), Bytes(new_->escapes[i]));
            if (IsCopied(slot)) {
                EXPECT_EQ(Bytes(new_->escapes[i]), Bytes(old_->escapes[i]));
                EXPECT_NE(new_->escapes[i].data, old_->escapes[i].data);
            } else {
                EXPECT_EQ(nullptr, old_->escapes[i].data);
            }
        }
        EXPECT_EQ(table, new_->substitutions);
        EXPECT_EQ(2u, new_->substitutionCount);
        EXPECT_EQ(nullptr, old_->substitutions);
        EXPECT_EQ(name, new_->documentName);
        EXPECT_EQ(nullptr, old_->documentName);
        // The crypto plug-in moved: the old PDEV's end neither frees the module nor ends the stream.
        EXPECT_EQ(module, new_->secureJob.module);
        EXPECT_EQ(0x1234u, new_->secureJob.context);
        EXPECT_NE(nullptr, reinterpret_cast<void*>(new_->secureJob.procs.CreateEncryption));
        EXPECT_EQ(nullptr, old_->secureJob.module);
        EXPECT_EQ(0u, old_->secureJob.context);
        EXPECT_EQ(nullptr, reinterpret_cast<void*>(old_->secureJob.procs.CreateEncryption));
        for (PDEV*& pdev : {std::ref(old_), std::ref(new_)}) {
            DoDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
            pdev = nullptr;
        }
    }
}

// A reset before the document carries the helper program and nothing of a job.
TEST_F(PdevResetTest, BeforeADocumentOnlyTheAlwaysCarriedValuesGo)
{
    for (BOOL (*reset)(DHPDEV, DHPDEV) : {VectorResetPDEV, RasterResetPDEV}) {
        MakePair();
        old_->jobId = 77;
        old_->copies = 4;
        Plant(old_->escapes[0], "kept");
        ASSERT_NE(0, SetPdevSetting(old_, SettingId::HelperProgram, 1));
        ASSERT_NE(0, SetPdevSetting(new_, SettingId::HelperProgram, 0));
        ASSERT_TRUE(reset(reinterpret_cast<DHPDEV>(old_), reinterpret_cast<DHPDEV>(new_)));
        EXPECT_EQ(1, GetPdevSetting(new_, SettingId::HelperProgram));
        EXPECT_EQ(0u, new_->jobId);
        EXPECT_NE(4u, new_->copies);
        EXPECT_EQ("kept", Bytes(old_->escapes[0]));
        EXPECT_EQ(nullptr, new_->escapes[0].data);
        EXPECT_FALSE(HasJobFlag(new_, JobFlag::Restarted));
        for (PDEV*& pdev : {std::ref(old_), std::ref(new_)}) {
            DoDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
            pdev = nullptr;
        }
    }
    // Two handles of which one is no PDEV: FALSE, nothing touched.
    MakePair();
    EXPECT_FALSE(VectorResetPDEV(reinterpret_cast<DHPDEV>(old_), nullptr));
    EXPECT_FALSE(RasterResetPDEV(nullptr, reinterpret_cast<DHPDEV>(new_)));
}

// The raster band buffer of a pending N-up sheet goes to the new PDEV only when the new page
// takes the same band; otherwise the old PDEV sends its band and keeps the buffer.
TEST_F(PdevResetTest, RasterBandBufferIsHandedOverOnlyForTheSameBand)
{
    struct Case {
        const char* what;
        void (*change)(PDEV*);
        bool handedOver;
    };
    const Case cases[] = {
        {"everything equal", nullptr, true},
        {"another quality",
         [](PDEV* p) { p->devmode->dmPrintQuality = static_cast<short>(p->devmode->dmPrintQuality - 1); }, false},
        {"another orientation",
         [](PDEV* p) {
             p->devmode->dmOrientation =
                 p->devmode->dmOrientation == DMORIENT_PORTRAIT ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
         },
         false},
        // Another pixel format of the same band: the buffer would be read with the wrong stride.
        {"another colour mode",
         [](PDEV* p) {
             SetPdevSetting(p, SettingId::ColorMode, GetPdevSetting(p, SettingId::ColorMode) != 0 ? 0 : 1);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakePair(c.change);
        old_->jobFlags |= static_cast<DWORD>(JobFlag::DocStarted);
        old_->nupCellsPlaced = 1;
        old_->geometry.layoutFlags = kLayoutNup;
        old_->surfaces.bitsPerPixel = 24;
        old_->surfaces.bandBuffer = static_cast<BYTE*>(MemAlloc(0, 64));
        old_->surfaces.bandBufferBytes = 64;
        BYTE* buffer = old_->surfaces.bandBuffer;
        EngineBand band;
        band.so()->dhpdev = reinterpret_cast<DHPDEV>(old_);
        old_->surfaces.bandSurfObj = band.so();
        ASSERT_TRUE(RasterResetPDEV(reinterpret_cast<DHPDEV>(old_), reinterpret_cast<DHPDEV>(new_)));
        EXPECT_EQ(c.handedOver, new_->surfaces.bandBuffer == buffer);
        EXPECT_EQ(c.handedOver, HasJobFlag(old_, JobFlag::KeepBandBuffer));
        EXPECT_EQ(c.handedOver, HasJobFlag(new_, JobFlag::KeepBandBuffer));
        if (c.handedOver) {
            EXPECT_EQ(64u, new_->surfaces.bandBufferBytes);
            EXPECT_EQ(24u, new_->surfaces.bandBufferBitsPerPixel);
            EXPECT_EQ(1u, new_->nupCellsPlaced);
            // GDI disables the old surface first: it leaves the buffer to the new PDEV.
            old_->surfaces.bandSurfObj = nullptr;
            RasterDisableSurface(old_);
            std::memset(buffer, 0, 64);
            ClearJobFlag(new_, JobFlag::KeepBandBuffer);   // as the new surface takes it
            RasterDisableSurface(new_);
        } else {
            EXPECT_EQ(1u, new_->pageCounter) << "the old band went out as a page";
            old_->surfaces.bandSurfObj = nullptr;
            RasterDisableSurface(old_);
        }
        for (PDEV*& pdev : {std::ref(old_), std::ref(new_)}) {
            DoDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
            pdev = nullptr;
        }
    }
}

// A colour raster document that never reaches DrvEndDoc still gives its dither module back:
// at a reset inside the document (the new PDEV loads its own) and when the PDEV is disabled.
TEST_F(PdevResetTest, ColourModuleIsFreedWithoutEndDoc)
{
    for (bool reset : {true, false}) {
        SCOPED_TRACE(reset ? "reset" : "disable");
        MakePair();
        old_->jobFlags |= static_cast<DWORD>(JobFlag::DocStarted);
        ASSERT_TRUE(LoadColorDll(old_));
        ASSERT_NE(nullptr, GetModuleHandleW(kColorPluginName));
        if (reset) {
            ASSERT_TRUE(RasterResetPDEV(reinterpret_cast<DHPDEV>(old_), reinterpret_cast<DHPDEV>(new_)));
            EXPECT_EQ(nullptr, old_->colorModule);
            EXPECT_EQ(nullptr, old_->colorParams);
            EXPECT_EQ(nullptr, old_->colorProcs[kMakeDDBitmap]);
        } else {
            DoDisablePDEV(reinterpret_cast<DHPDEV>(old_));
            old_ = nullptr;
        }
        EXPECT_EQ(nullptr, GetModuleHandleW(kColorPluginName)) << "the module is still loaded";
        for (PDEV*& pdev : {std::ref(old_), std::ref(new_)}) {
            if (pdev != nullptr)
                DoDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
            pdev = nullptr;
        }
    }
}

// A pending vector N-up sheet goes on in the new PDEV when the page set-up allows; a new
// print quality closes it on the old stream first (and the new header sends the resolution).
TEST_F(PdevResetTest, PendingVectorSheetIsCarriedOrClosed)
{
    struct Case {
        const char* what;
        void (*change)(PDEV*);
        bool carried;
    };
    const Case cases[] = {
        {"everything equal", nullptr, true},
        {"another quality",
         [](PDEV* p) { p->devmode->dmPrintQuality = static_cast<short>(p->devmode->dmPrintQuality - 1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakePair(c.change);
        old_->jobFlags |= static_cast<DWORD>(JobFlag::DocStarted) | static_cast<DWORD>(JobFlag::HeaderSent);
        old_->flow.cellsOnSheet = 1;
        old_->geometry.layoutFlags = kLayoutNup;
        old_->flow.rowBytes = 300;
        ASSERT_TRUE(AllocOutputBuffers(old_));
        DOC_INFO_1W doc = {const_cast<LPWSTR>(u"sheet"), nullptr, nullptr};
        ASSERT_NE(0u, StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc)));
        ASSERT_TRUE(VectorResetPDEV(reinterpret_cast<DHPDEV>(old_), reinterpret_cast<DHPDEV>(new_)));
        ASSERT_TRUE(EndDocPrinter(printer_));
        EXPECT_EQ(c.carried ? 1u : 0u, new_->flow.cellsOnSheet);
        EXPECT_EQ(c.carried ? 0u : 1u, new_->flow.sheetCount);
        EXPECT_EQ(!c.carried, HasJobFlag(new_, JobFlag::ResolutionChanged));
        // The closed sheet's form feed went to the old PDEV's stream.
        EXPECT_EQ(!c.carried, JobBytes().find('\x0c') != std::string::npos);
        for (PDEV*& pdev : {std::ref(old_), std::ref(new_)}) {
            DoDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
            pdev = nullptr;
        }
    }
}

// The angle a carried N-up sheet gets when the orientation changes: unturned sheets turn by
// the old order code (a booklet by its double and reversed settings), a turned one goes back.
TEST_F(PdevResetTest, CarriedSheetAngleFollowsTheOrientationChange)
{
    struct Case {
        const char* what;
        bool flip;           // the new DEVMODE has the other orientation
        bool oldRotated;
        INT orderCode;
        INT booklet;         // LayoutKind 1, with BookletDouble set
        DWORD angle;
        bool rotated;
    };
    const Case cases[] = {
        {"same orientation keeps the angle", false, true, 1, 0, 90, true},
        {"turned back", true, true, 1, 0, 0, false},
        {"order 1, to landscape", true, false, 1, 0, 90, true},
        {"order 4, to landscape", true, false, 4, 0, 270, true},
        {"booklet from portrait, double", true, false, 1, 1, 270, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakePair();
        if (c.booklet != 0 && (SetPdevSetting(old_, SettingId::LayoutKind, 1) == 0 ||
                               SetPdevSetting(old_, SettingId::BookletDouble, 1) == 0)) {
            ADD_FAILURE() << "booklet settings refused";
            continue;
        }
        if (c.flip)
            new_->devmode->dmOrientation =
                old_->devmode->dmOrientation == DMORIENT_PORTRAIT ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        old_->jobFlags |= static_cast<DWORD>(JobFlag::DocStarted);
        if (c.oldRotated)
            SetJobFlag(old_, JobFlag::Rotated);
        old_->flow.cellsOnSheet = 1;
        old_->flow.pageRotation = 90;
        old_->geometry.layoutFlags = kLayoutNup;
        old_->imposition.documentOrderCode = c.orderCode;
        ASSERT_EQ(DMORIENT_PORTRAIT, old_->devmode->dmOrientation) << "the printer's default page";
        ASSERT_TRUE(VectorResetPDEV(reinterpret_cast<DHPDEV>(old_), reinterpret_cast<DHPDEV>(new_)));
        EXPECT_EQ(1u, new_->flow.cellsOnSheet);
        EXPECT_EQ(c.angle, new_->flow.pageRotation);
        EXPECT_EQ(c.rotated, HasJobFlag(new_, JobFlag::Rotated));
        for (PDEV*& pdev : {std::ref(old_), std::ref(new_)}) {
            DoDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
            pdev = nullptr;
        }
    }
}

// --- through the host: ResetDCW between the pages of a printer DC

class ResetThroughGdiTest : public LivePdevTest {
protected:
    // Two pages with a filled rectangle each; with `reset` the DC is reset (same DEVMODE)
    // between them. The spooler's jobs, and the PDEV state after the reset.
    std::vector<host::PrintJob> PrintTwoPages(bool reset, DWORD* jobIdAfter = nullptr, DWORD* copiesAfter = nullptr)
    {
        const size_t before = host::PrintJobs().size();
        HDC hdc = CreatePrinterDc();
        EXPECT_NE(nullptr, hdc);
        if (hdc == nullptr)
            return {};
        DOCINFOW doc{};
        doc.cbSize = sizeof(doc);
        doc.lpszDocName = u"reset";
        EXPECT_GT(StartDocW(hdc, &doc), 0);
        DWORD copies = 3;
        ExtEscape(hdc, SETCOPYCOUNT, sizeof(copies), reinterpret_cast<LPCSTR>(&copies), 0, nullptr);
        HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(hdc, black);
        EXPECT_GT(StartPage(hdc), 0);
        Rectangle(hdc, 100, 100, 400, 300);
        EXPECT_GT(EndPage(hdc), 0);
        if (reset) {
            EXPECT_EQ(hdc, ResetDCW(hdc, holder_.devmode));
            SelectObject(hdc, black);
            if (PDEV* pdev = PdevOfDc(hdc)) {
                if (jobIdAfter != nullptr)
                    *jobIdAfter = pdev->jobId;
                if (copiesAfter != nullptr)
                    *copiesAfter = pdev->copies;
            }
        }
        EXPECT_GT(StartPage(hdc), 0);
        Rectangle(hdc, 300, 500, 700, 600);
        EXPECT_GT(EndPage(hdc), 0);
        EXPECT_GT(EndDoc(hdc), 0);
        SelectObject(hdc, old);
        DeleteObject(black);
        EXPECT_TRUE(DeleteDC(hdc));
        const std::vector<host::PrintJob> jobs = host::PrintJobs();
        return std::vector<host::PrintJob>(jobs.begin() + static_cast<std::ptrdiff_t>(before), jobs.end());
    }
};

// The vector job reset between its pages is still one spooler job, its PDEV keeps the job id
// and the copy count, and both pages print as they do without the reset.
TEST_F(ResetThroughGdiTest, VectorPagesPrintAsWithoutTheReset)
{
    Set(SettingId::RasterMode, 0);
    const std::vector<host::PrintJob> plain = PrintTwoPages(false);
    DWORD jobId = 0, copies = 0;
    const std::vector<host::PrintJob> reset = PrintTwoPages(true, &jobId, &copies);
    ASSERT_EQ(1u, plain.size());
    ASSERT_EQ(1u, reset.size());
    EXPECT_NE(0u, jobId);
    EXPECT_EQ(3u, copies);
    const page_reader::ReadResult a = page_reader::ReadPrinterStream(std::string(plain[0].bytes.begin(), plain[0].bytes.end()));
    const page_reader::ReadResult b = page_reader::ReadPrinterStream(std::string(reset[0].bytes.begin(), reset[0].bytes.end()));
    ASSERT_EQ(2u, a.pages.size());
    ASSERT_EQ(a.pages.size(), b.pages.size());
    for (size_t i = 0; i < a.pages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(a.pages[i].marked);
        EXPECT_EQ(a.pages[i].bitmap.rgb, b.pages[i].bitmap.rgb);
    }
}

}  // namespace
