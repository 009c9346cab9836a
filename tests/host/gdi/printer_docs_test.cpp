// Documents on a printer DC against the installed driver pair: the order of DDI calls GDI makes,
// the spooler job they open and close, refused out-of-order calls, aborts, cancels and EngCheckAbort.
#include "host/testing.h"
#include "tests/support/host_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Prints documents on a printer DC and compares what the caller gets back with two records: the
// DDI calls and the spooler's job list. SetUp opens the DC and then clears the call record, so a
// test sees only the calls its own documents cause; TearDown deletes the DC and checks that no GDI
// object is left. A job finishes as ended or as aborted. A cancel through SetJobW is first seen by
// EngCheckAbort, and the next EndPage turns it into an abort.
constexpr const char16_t* kDriverName = u"ZBN36 Colour Laser";
constexpr const char16_t* kPrinterName = u"Office Colour";

class PrinterDocsTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        driverFolder_ = InstallPackagePrinter(kDriverName, kPrinterName, true);
        // Taken before the DC is made, so deleting the DC in TearDown must bring the count back to
        // this number.
        liveBefore_ = host::LiveGdiObjects();
        hdc_ = CreateDCW(nullptr, kPrinterName, nullptr, nullptr);
        ASSERT_NE(nullptr, hdc_) << GetLastError();
        host::ClearDdiCalls();
    }
    void TearDown() override
    {
        // Null when the test deleted the DC itself, or when CreateDCW failed in SetUp, after which
        // googletest still runs TearDown.
        if (hdc_ != nullptr)
            DeleteDC(hdc_);
        EXPECT_EQ(liveBefore_, host::LiveGdiObjects());
        HostTest::TearDown();
    }

    // The DDI calls to the rendering library since the last clear; the UI library's events are left out.
    static std::vector<std::string> RenderCalls()
    {
        // Filters a copy, so the host's record keeps the UI library's events. Tests that need both
        // libraries silent read host::DdiCalls directly.
        std::vector<std::string> calls = host::DdiCalls();
        std::erase_if(calls, [](const std::string& call) { return call.starts_with("DrvDocumentEvent"); });
        return calls;
    }

    static bool Contains(const std::vector<std::u16string>& list, const std::u16string& item)
    {
        return std::find(list.begin(), list.end(), item) != list.end();
    }

    // Gives back StartDocW's result: the job id, above 0, or SP_ERROR. A null output leaves the
    // destination to the printer.
    int Start(LPCWSTR name = u"Quarterly report", LPCWSTR output = nullptr)
    {
        DOCINFOW info{sizeof(DOCINFOW), name, output, nullptr, 0};
        return StartDocW(hdc_, &info);
    }

    // EngCheckAbort as the driver asks it, on the DC's device surface.
    BOOL CheckAbort() const
    {
        // EngCheckAbort wants a SURFOBJ while the DC offers only a handle, so the surface is
        // locked for the call and unlocked after it. The handle is fetched each time because
        // ResetDCW replaces the surface. EXPECT is used since ASSERT cannot return from a function
        // with a result.
        SURFOBJ* so = EngLockSurface(host::DeviceSurfaceOf(hdc_));
        EXPECT_NE(nullptr, so);
        const BOOL aborted = EngCheckAbort(so);
        EngUnlockSurface(so);
        return aborted;
    }

    std::u16string driverFolder_;
    size_t liveBefore_ = 0;
    HDC hdc_ = nullptr;
};

TEST_F(PrinterDocsTest, TwoPageDocumentCallsTheDriverInGdiOrder)
{
    // Drops the load requests made by CreateDCW in SetUp, so the count further down covers the
    // document alone.
    host::ClearModuleLoadRequests();
    const int job = Start(u"Quarterly report", u"C:\\out\\report.prn");
    ASSERT_GT(job, 0) << GetLastError();
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        ASSERT_GT(StartPage(hdc_), 0) << GetLastError();
        ASSERT_GT(EndPage(hdc_), 0) << GetLastError();
    }
    ASSERT_GT(EndDoc(hdc_), 0) << GetLastError();

    // EndPage reaches the driver as DrvSendPage, so two pages give two start and send pairs
    // between DrvStartDoc and DrvEndDoc.
    const std::vector<std::string> expected = {"DrvStartDoc",  "DrvStartPage", "DrvSendPage",
                                               "DrvStartPage", "DrvSendPage",  "DrvEndDoc"};
    EXPECT_EQ(expected, RenderCalls());
    const std::vector<host::PrintJob> jobs = host::PrintJobs();
    ASSERT_EQ(1u, jobs.size());
    // StartDocW returns the spooler's job id, which ties this job to the document.
    EXPECT_EQ(static_cast<DWORD>(job), jobs[0].id);
    EXPECT_EQ(kPrinterName, jobs[0].printerName);
    EXPECT_EQ(u"Quarterly report", jobs[0].documentName);
    EXPECT_EQ(u"C:\\out\\report.prn", jobs[0].outputFile);
    EXPECT_EQ(2u, jobs[0].pages);
    EXPECT_TRUE(jobs[0].ended);
    EXPECT_FALSE(jobs[0].aborted);
    // GDI loaded the printer's UI library (for its DrvDocumentEvent) at CreateDC; the document
    // asks for it no more.
    const std::vector<std::u16string> loads = host::ModuleLoadRequests();
    EXPECT_EQ(0, std::count(loads.begin(), loads.end(), driverFolder_ + u"ZBN36WUI.DLL"));

    // The DC takes a second document after the first ended.
    EXPECT_GT(Start(u"Second"), job);
    EXPECT_GT(EndDoc(hdc_), 0);
}

TEST_F(PrinterDocsTest, OutOfOrderCallsAreRefusedBeforeTheDriver)
{
    const auto start = [&] { return Start(); };
    const auto noInfo = [&] { return StartDocW(hdc_, nullptr); };
    const auto page = [&] { return StartPage(hdc_); };
    const auto endPage = [&] { return EndPage(hdc_); };
    const auto endDoc = [&] { return EndDoc(hdc_); };
    const auto abortDoc = [&] { return AbortDoc(hdc_); };
    const auto wrongDc = [&] { return StartPage(reinterpret_cast<HDC>(0x1234)); };
    // The steps share one DC and run in order, each from the state the accepted ones before it
    // left, so rows cannot be moved freely. A refused step must not change that state: EndPage
    // still succeeds after the refused StartPage and StartDocW inside the page.
    const struct {
        const char* call;
        std::function<int()> run;
        DWORD error;   // 0: accepted (> 0), and the driver is reached
    } steps[] = {
        {"StartPage before StartDoc", page, ERROR_INVALID_PARAMETER},
        {"EndPage before StartDoc", endPage, ERROR_INVALID_PARAMETER},
        {"EndDoc before StartDoc", endDoc, ERROR_INVALID_PARAMETER},
        {"AbortDoc before StartDoc", abortDoc, ERROR_INVALID_PARAMETER},
        {"StartDocW without DOCINFOW", noInfo, ERROR_INVALID_PARAMETER},
        {"StartPage on a wrong DC", wrongDc, ERROR_INVALID_HANDLE},
        {"StartDocW", start, 0},
        {"StartDocW again", start, ERROR_INVALID_PARAMETER},
        {"EndPage outside a page", endPage, ERROR_INVALID_PARAMETER},
        {"StartPage", page, 0},
        {"StartPage inside a page", page, ERROR_INVALID_PARAMETER},
        {"StartDocW inside a page", start, ERROR_INVALID_PARAMETER},
        {"EndPage", endPage, 0},
        {"EndDoc", endDoc, 0},
        {"EndDoc again", endDoc, ERROR_INVALID_PARAMETER},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.call);
        // Uses the unfiltered record, so a refused call may reach neither the rendering library
        // nor the UI library.
        const size_t callsBefore = host::DdiCalls().size();
        SetLastError(0xDEADBEEF);
        const int result = step.run();
        if (step.error == 0) {
            EXPECT_GT(result, 0);
            EXPECT_GT(host::DdiCalls().size(), callsBefore);
            continue;
        }
        EXPECT_EQ(SP_ERROR, result);
        EXPECT_EQ(step.error, GetLastError());
        EXPECT_EQ(callsBefore, host::DdiCalls().size());
    }
    // The refused StartDocW calls opened no further job, and the refused page calls added no page.
    ASSERT_EQ(1u, host::PrintJobs().size());
    EXPECT_EQ(1u, host::PrintJobs()[0].pages);
}

TEST_F(PrinterDocsTest, AbortDocAndDeleteDcThrowTheJobAway)
{
    ASSERT_GT(Start(), 0);
    ASSERT_GT(StartPage(hdc_), 0);
    ASSERT_GT(AbortDoc(hdc_), 0);
    // The open page is dropped without DrvSendPage, and the driver learns of the abort through
    // DrvEndDoc. The outer parentheses keep the macro from splitting the braced list at its
    // commas.
    EXPECT_EQ((std::vector<std::string>{"DrvStartDoc", "DrvStartPage", "DrvEndDoc"}), RenderCalls());
    SetLastError(0xDEADBEEF);
    EXPECT_EQ(SP_ERROR, EndDoc(hdc_));   // nothing open any more
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());

    // A DC deleted with its document open ends it as aborted before its surface goes.
    ASSERT_GT(Start(u"Left open"), 0);
    host::ClearDdiCalls();
    ASSERT_TRUE(DeleteDC(hdc_));
    // Keeps TearDown from deleting the DC a second time.
    hdc_ = nullptr;
    const std::vector<std::string> calls = RenderCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ("DrvEndDoc", calls.front());
    const std::vector<host::PrintJob> jobs = host::PrintJobs();
    // The job aborted first stays in the list, so both are checked.
    ASSERT_EQ(2u, jobs.size());
    for (const host::PrintJob& job : jobs) {
        SCOPED_TRACE(job.id);
        EXPECT_TRUE(job.aborted);
        EXPECT_FALSE(job.ended);
    }
}

TEST_F(PrinterDocsTest, RefusedStartDocReachesNeitherSpoolerNorDriver)
{
    const struct {
        const char* api;
        DWORD error;
    } failures[] = {{"StartDocW", ERROR_NOT_ENOUGH_MEMORY}, {"StartDocPrinterW", ERROR_NOT_ENOUGH_MEMORY}};
    for (const auto& row : failures) {
        SCOPED_TRACE(row.api);
        // No ClearFaults follows, neither between the rows nor before the last Start, so the test
        // relies on an injected failure being used up by the call it fails.
        host::InjectFailure(row.api);
        SetLastError(0xDEADBEEF);
        EXPECT_EQ(SP_ERROR, Start());
        EXPECT_EQ(row.error, GetLastError());
        // Holds for the StartDocPrinterW row too: the spooler has to accept the job before
        // DrvStartDoc is called.
        EXPECT_TRUE(RenderCalls().empty());
        EXPECT_TRUE(host::PrintJobs().empty());
    }
    EXPECT_GT(Start(), 0);   // the DC is still usable
    EXPECT_GT(EndDoc(hdc_), 0);
}

TEST_F(PrinterDocsTest, CancelledJobIsSeenByEngCheckAbortAndEndsThePage)
{
    EXPECT_FALSE(CheckAbort());   // no document: nothing to abort
    const int job = Start();
    ASSERT_GT(job, 0);
    ASSERT_GT(StartPage(hdc_), 0);
    EXPECT_FALSE(CheckAbort());

    HANDLE queue = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName), &queue, nullptr));
    // Level 0 with no job data sends the command alone. The cancel must still be seen after the
    // queue handle is closed.
    ASSERT_TRUE(SetJobW(queue, static_cast<DWORD>(job), 0, nullptr, JOB_CONTROL_CANCEL));
    ClosePrinter(queue);
    EXPECT_TRUE(CheckAbort());
    SURFOBJ none{};
    EXPECT_FALSE(EngCheckAbort(&none));   // a surface of no DC
    EXPECT_FALSE(EngCheckAbort(nullptr));

    // The page cannot reach the spooler: GDI aborts the job after the driver sent its page.
    EXPECT_EQ(SP_ERROR, EndPage(hdc_));
    const std::vector<std::string> calls = RenderCalls();
    // Stops the test if there are fewer than two calls, since the index size() - 2 below would
    // then be out of range.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ("DrvEndDoc", calls.back());
    EXPECT_EQ("DrvSendPage", calls[calls.size() - 2]);
    ASSERT_EQ(1u, host::PrintJobs().size());
    EXPECT_TRUE(host::PrintJobs()[0].aborted);
    EXPECT_FALSE(CheckAbort());   // the document is over
    // The failed EndPage has already closed the document, so there is nothing left to end.
    EXPECT_EQ(SP_ERROR, EndDoc(hdc_));

    // The test switch cancels every open document, and ResetHost takes it back.
    ASSERT_GT(Start(), 0);
    // Names no job, unlike SetJobW, and can be taken back: the same open document then reads as
    // not cancelled.
    host::CancelPrintJobs(true);
    EXPECT_TRUE(CheckAbort());
    host::CancelPrintJobs(false);
    EXPECT_FALSE(CheckAbort());
    EXPECT_GT(AbortDoc(hdc_), 0);
    // Set while no document is open, so only ResetHost can clear it before the next Start. The DC
    // made before the reset must still accept a document.
    host::CancelPrintJobs(true);
    host::ResetHost();
    ASSERT_GT(Start(), 0);
    EXPECT_FALSE(CheckAbort());
    EXPECT_GT(AbortDoc(hdc_), 0);
}

TEST_F(PrinterDocsTest, ResetInsideADocumentStartsTheNewPdevsDocument)
{
    ASSERT_GT(Start(), 0);
    DEVMODEW dm{};
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmFields = DM_ORIENTATION;
    dm.dmOrientation = DMORIENT_LANDSCAPE;
    host::ClearDdiCalls();
    ASSERT_EQ(hdc_, ResetDCW(hdc_, &dm));
    const std::vector<std::string> calls = RenderCalls();
    ASSERT_FALSE(calls.empty());
    // The new PDEV has not heard of the open document, so it gets its own DrvStartDoc, after all
    // other rendering calls of the reset.
    EXPECT_EQ("DrvStartDoc", calls.back());
    // EngCheckAbort follows the document to the new surface.
    host::CancelPrintJobs(true);
    EXPECT_TRUE(CheckAbort());
    // Must be off before the page, because EndPage fails on a cancelled document.
    host::CancelPrintJobs(false);
    ASSERT_GT(StartPage(hdc_), 0);
    ASSERT_GT(EndPage(hdc_), 0);
    ASSERT_GT(EndDoc(hdc_), 0);
    // The page printed after the reset counts for the job opened before it. If the list were
    // empty, at(0) would throw.
    EXPECT_EQ(1u, host::PrintJobs().at(0).pages);
}

}  // namespace

namespace {

// GDI takes a reset only between pages: inside one it fails and the page goes on on its PDEV.
TEST_F(PrinterDocsTest, ResetInsideAPageFailsAndThePageGoesOn)
{
    ASSERT_GT(Start(), 0);
    ASSERT_GT(StartPage(hdc_), 0);
    DEVMODEW dm{};
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmFields = DM_ORIENTATION;
    dm.dmOrientation = DMORIENT_LANDSCAPE;
    // Compared after the refused reset: an unchanged handle shows that the page still has its
    // surface.
    const HSURF before = host::DeviceSurfaceOf(hdc_);
    host::ClearDdiCalls();
    SetLastError(0);
    EXPECT_EQ(nullptr, ResetDCW(hdc_, &dm));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    EXPECT_TRUE(host::DdiCalls().empty()) << "neither library hears of it";
    EXPECT_EQ(before, host::DeviceSurfaceOf(hdc_));
    ASSERT_GT(EndPage(hdc_), 0);
    // The same DEVMODE is accepted now, so the refusal above came from the open page and not from
    // the settings.
    ASSERT_EQ(hdc_, ResetDCW(hdc_, &dm)) << "between pages it is taken";
    ASSERT_GT(StartPage(hdc_), 0);
    ASSERT_GT(EndPage(hdc_), 0);
    ASSERT_GT(EndDoc(hdc_), 0);
    // The page before the reset and the one after it belong to the same job.
    EXPECT_EQ(2u, host::PrintJobs().at(0).pages);
}

}  // namespace
