// A failure injected at each host call of a job in turn (every call of a site that can
// fail, counted from CreateDCW to DeleteDC): each run must give exactly the bytes of the
// run without a fault, or tell the application that it failed. A job that silently prints
// something else is the fault this sweep looks for.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "common/devmode/devmode_holder.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "host/testing.h"
#include "tests/support/host_fixture.h"
#include "tests/support/stream_splitter.h"
#include "tools/zbn36print/job_devmode.h"
#include "tools/zbn36print/job_file.h"
#include "tools/zbn36print/job_print.h"

namespace {

constexpr const char16_t* kDriverFolder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

struct SweepJob {
    const char* name;   // the test's name
    const char* text;   // a job file: its settings, escapes (sent before the first page) and pages
};

void PrintTo(const SweepJob& job, std::ostream* out)
{
    *out << job.name;
}

// The package's colour-data files go with every colour job (ColorMatching 1).
const SweepJob kSweepJobs[] = {
    {"PlainPage", "escape DocumentName ansi \"Plain\"\npages 1\n"},
    {"SecureThroughTheCryptoPlugIn",
     "setting SecureMode = 1\nsetting KeepingTime = 5\nescape DocumentName ansi \"Secure\"\n"
     "escape CryptoPluginPath text \"C:\\\\Windows\\\\System32\\\\spool\\\\drivers\\\\x64\\\\3\\\\ZBN36CRY.DLL\"\n"
     "pages 1\n"},
    {"ColourMatchingIniPreset", "setting ColorMatching = 3\nsetting CcmPresetId = 1\npages 1\n"},
    {"PassThroughBeforeTheFirstPage",
     "escape DocumentName ansi \"Pass\"\nescape PASSTHROUGH hex 0300 414243\npages 1\n"},
    {"FourUpFramedCells", "setting NupColumns = 2\nsetting NupRows = 2\nsetting NupBorder = 1\npages 5\n"},
};

// What the application saw of one run: the first call that failed (empty: none) and the bytes
// the spooler took.
struct Outcome {
    std::string failedCall;
    std::vector<BYTE> bytes;
    size_t liveObjects = 0;   // host GDI objects left after DeleteDC
};

// The job as an application prints it, ending at the first call that fails.
Outcome PrintOnce(const JobFile& job, const DEVMODEW* devmode)
{
    host::ClearPrintJobs();
    Outcome outcome;
    HDC hdc = CreateDCW(nullptr, kToolPrinterName, nullptr, devmode);
    if (hdc == nullptr) {
        outcome.failedCall = "CreateDCW";
        return outcome;
    }
    auto fails = [&outcome](bool failed, const std::string& call) {
        if (failed && outcome.failedCall.empty())
            outcome.failedCall = call;
        return !outcome.failedCall.empty();
    };
    DOCINFOW doc = {};
    doc.cbSize = sizeof(doc);
    doc.lpszDocName = u"sweep";
    bool stopped = fails(StartDocW(hdc, &doc) <= 0, "StartDocW");
    for (const JobEscape& escape : job.escapes) {
        if (stopped)
            break;
        const auto* input = escape.payload.empty() ? nullptr : reinterpret_cast<LPCSTR>(escape.payload.data());
        stopped = fails(ExtEscape(hdc, static_cast<int>(escape.code), static_cast<int>(escape.payload.size()), input,
                                  0, nullptr) <= 0,
                        "ExtEscape " + escape.name);
    }
    for (int page = 1; page <= job.pages && !stopped; ++page)
        stopped = fails(StartPage(hdc) <= 0, "StartPage") || fails(EndPage(hdc) <= 0, "EndPage");
    if (stopped)
        AbortDoc(hdc);
    else
        fails(EndDoc(hdc) <= 0, "EndDoc");
    fails(!DeleteDC(hdc), "DeleteDC");
    const std::vector<host::PrintJob> jobs = host::PrintJobs();
    if (!jobs.empty())
        outcome.bytes = jobs.back().bytes;
    outcome.liveObjects = host::LiveGdiObjects();
    return outcome;
}

// Where two streams part, as readable text of each.
std::string Difference(const std::vector<BYTE>& expected, const std::vector<BYTE>& actual)
{
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    auto from = [at](const std::vector<BYTE>& bytes) {
        const size_t end = std::min(bytes.size(), at + 160);
        return VisibleBytes(std::string(bytes.begin() + std::min(at, bytes.size()), bytes.begin() + end));
    };
    return "from byte " + std::to_string(at) + "\n  expected: " + from(expected) + "\n  printed:  " + from(actual);
}

class FaultSweepTest : public HostTest, public testing::WithParamInterface<SweepJob> {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        JobMessage error;
        ASSERT_TRUE(InstallToolPrinter({ZBN36_PACKAGE_SOURCE_DIR, ZBN36_PACKAGE_BUILD_DIR, ZBN36_RENDER_LIBRARY,
                                        ZBN36_UI_LIBRARY},
                                       &error))
            << error.text;
        const std::u16string folder = kDriverFolder;
        PlaceFile(std::string(ZBN36_PLUGIN_DIR) + "/crypto_standin.so", folder + u"ZBN36CRY.DLL");
        ASSERT_TRUE(WritePrivateProfileStringW(u"ZBN36", u"CryptoDll", u"ZBN36CRY.DLL",
                                               (folder + u"ZBN36.INI").c_str()));
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kToolPrinterName), &printer_, nullptr));
        info_ = QueryPrinterInfo2(printer_);
        ASSERT_NE(nullptr, info_);
    }
    void TearDown() override
    {
        host::ClearFaults();
        holder_.Free();
        if (info_ != nullptr)
            MemFree(info_);
        if (printer_ != nullptr)
            ClosePrinter(printer_);
        HostTest::TearDown();
    }

    // The job's DEVMODE, as the application builds it before it prints.
    void BuildDevmode(const JobFile& job)
    {
        holder_.Free();
        ASSERT_TRUE(holder_.Init(printer_, info_, nullptr));
        JobMessage error;
        ASSERT_TRUE(ApplyJobSettings(job, &holder_, &error)) << error.line << ": " << error.text;
    }

    HANDLE printer_ = nullptr;
    PRINTER_INFO_2W* info_ = nullptr;
    DevmodeHolder holder_;
};

// One job per test, so that the sweeps run side by side.
TEST_P(FaultSweepTest, EveryFailedCallFailsTheJobOrChangesNoByte)
{
    JobFile job;
    JobMessage error;
    ASSERT_TRUE(ParseJobFile(GetParam().text, &job, &error)) << error.line << ": " << error.text;
    BuildDevmode(job);
    ASSERT_FALSE(HasFatalFailure());
    const Outcome clean = PrintOnce(job, holder_.devmode);
    ASSERT_EQ("", clean.failedCall);
    const std::string uel = "\x1b%-12345X";
    ASSERT_EQ(uel, std::string(clean.bytes.begin(), clean.bytes.begin() + std::min(clean.bytes.size(), uel.size())))
        << "every job's stream opens with the UEL";
    int calls = 0;
    for (int n = 1;; ++n) {
        host::InjectFailure("*", n);
        const Outcome run = PrintOnce(job, holder_.devmode);
        const bool pastTheJob = host::PendingFailures() > 0;
        const std::vector<std::string> failed = host::FailedSites();
        host::ClearFaults();
        if (pastTheJob)
            break;
        calls = n;
        const std::string site = "call " + std::to_string(n) + " of the job (" +
                                 (failed.empty() ? std::string("?") : failed.front()) + ") failed";
        EXPECT_EQ(clean.liveObjects, run.liveObjects) << site << ": a DC or PDEV outlived DeleteDC";
        if (run.failedCall.empty() && run.bytes != clean.bytes)
            ADD_FAILURE() << site << ", and the job printed other bytes " << Difference(clean.bytes, run.bytes);
    }
    EXPECT_GT(calls, 0);
    RecordProperty("calls", calls);
}

INSTANTIATE_TEST_SUITE_P(Jobs, FaultSweepTest, testing::ValuesIn(kSweepJobs),
                         [](const testing::TestParamInfo<SweepJob>& info) { return std::string(info.param.name); });

}  // namespace
