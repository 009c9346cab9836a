// The first half of the PJL job header on a live PDEV of the installed package, as the
// spooler receives it: a normal A4 job, the job types with their PINs, continuous paper,
// the clear part of a secure job, tray lines, and outside texts that try to open a line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/database/definition_views.h"
#include "common/database/function_definition.h"
#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/paper/paper_info.h"
#include "common/services/memory.h"
#include "host/testing.h"
#include "render/device/ddi_bodies.h"
#include "render/device/pdev.h"
#include "render/device/render_module.h"
#include "render/output/job_header.h"
#include "render/output/job_info_lines.h"
#include "render/output/spool_writer.h"
#include "tests/support/live_pdev_fixture.h"
#include "tests/support/stream_splitter.h"

namespace {

// Defined ahead of the other string constants because they are built from it. Objects in one
// source file are initialised in the order of their definition, so moving this one down would join
// an unbuilt string.
const std::string kUel = "\x1b%-12345X";

// The first lines of the print half of the header; the first half ends before them.
const char* const kPrintHalfStarts[] = {"@PJL SET QTY=", "@PJL SET COPIES=", "@PJL SET QELRESOLUTION=",
                                        "@PJL SET LPARM:PCL QELPRINTMARGIN="};

// Finds the earliest line that starts with one of the markers and returns the text before it.
// Several markers are needed because the leading ones can be missing: a continuous job with one
// copy has neither QTY nor COPIES. Without any marker the whole stream comes back.
std::string FirstHalf(const std::string& stream)
{
    size_t cut = stream.size();
    for (const char* start : kPrintHalfStarts) {
        for (size_t at = stream.find(start); at != std::string::npos; at = stream.find(start, at + 1)) {
            // A marker counts only at the start of a line. The same words inside a quoted job name
            // are passed over, and the search goes on one byte further.
            if (at == 0 || stream[at - 1] == '\n') {
                cut = std::min(cut, at);
                // Later hits of the same marker lie further back and cannot lower the cut.
                break;
            }
        }
    }
    return stream.substr(0, cut);
}

// Splits text so that a piece keeps its line feed and the pieces joined give the text back. A last
// line without a line feed is still returned; empty text gives no lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

// Gives a test a PDEV set up for a portrait A4 job from tray 3, and the Header helper to run just
// the job header as a spooler job. Tests change the PDEV and call Header again as often as they
// like.
class JobHeaderTest : public LivePdevTest {
protected:
    void SetUp() override
    {
        LivePdevTest::SetUp();
        // A fatal assertion in the base class only returns from the base's own SetUp, so it has to
        // be asked for here before pdev_ is used.
        if (HasFatalFailure())
            return;
        ASSERT_NE(nullptr, EnablePdev(nullptr));
        // WriteJobHeader is called directly, without the document start that a real device context
        // goes through, so the buffers have to exist beforehand.
        ASSERT_TRUE(AllocOutputBuffers(pdev_));
        DEVMODEW* dm = pdev_->devmode;
        dm->dmFields |= DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_DEFAULTSOURCE;
        dm->dmOrientation = DMORIENT_PORTRAIT;
        dm->dmPaperSize = 9;
        // DEVMODE sides are in tenths of a millimetre: 2100 by 2970 shows up in the header as 210
        // and 297.
        dm->dmPaperWidth = 2100;
        dm->dmPaperLength = 2970;
        // Source 259 is written as INTRAY3 in the expected lines.
        dm->dmDefaultSource = 259;
        dm->dmDuplex = DMDUP_SIMPLEX;
        SetPdev(SettingId::MediaWeight, 3);
        // Drops jobs from the set-up, so the last job the host lists is one that Header made.
        host::ClearPrintJobs();
    }
    void TearDown() override
    {
        // Does nothing unless UseInstalledVersionBlock loaded the library. The global handle is
        // put back before the library is freed, so it does not point at an unloaded module in
        // between, and the base class is torn down last.
        if (versionModule_ != nullptr) {
            g_renderModule = savedRenderModule_;
            FreeLibrary(versionModule_);
        }
        LivePdevTest::TearDown();
    }

    void SetPin(const char16_t* pin)
    {
        // The stored size is in bytes and includes the terminator: a PIN of "12" is 3 characters,
        // or 6 bytes. An empty PIN still stores its terminator.
        const size_t bytes = (std::char_traits<char16_t>::length(pin) + 1) * sizeof(WCHAR);
        ASSERT_NE(0, pdev_->holder->accessor->Set(static_cast<INT>(SettingId::JobPin), pin,
                                                  static_cast<UINT>(bytes), SettingType::String));
    }
    // The rendering library's own version block, from the installed library.
    void UseInstalledVersionBlock()
    {
        versionModule_ = LoadLibraryW(pdev_->driverPath);
        // Checked before g_renderModule is touched. If the load fails the global keeps its value,
        // and TearDown sees a null handle and leaves it alone.
        ASSERT_NE(nullptr, versionModule_);
        // Saved first, because the next statement overwrites the only copy of the old handle.
        savedRenderModule_ = g_renderModule;
        g_renderModule = versionModule_;
    }

    // One job with the header alone; its bytes.
    std::string Header(BOOL* result = nullptr)
    {
        // The RAW data type passes the bytes to the job unchanged. The casts are there because the
        // structure takes non-const strings.
        DOC_INFO_1W doc = {const_cast<LPWSTR>(u"header"), nullptr, const_cast<LPWSTR>(u"RAW")};
        EXPECT_NE(0u, StartDocPrinterW(pdev_->printer, 1, reinterpret_cast<LPBYTE>(&doc)));
        const BOOL written = WriteJobHeader(pdev_);
        if (result != nullptr)
            *result = written;
        // Bytes may still wait in the output buffer after the header returns. Without the flush
        // before the job ends they would be missing from the stream compared.
        FlushSpool(pdev_);
        EndDocPrinter(pdev_->printer);
        const std::vector<host::PrintJob> jobs = host::PrintJobs();
        // No recorded job gives an empty string, which the failure tests expect when nothing was
        // sent.
        if (jobs.empty())
            return {};
        // The last job is the one just written, so repeated calls in one test do not mix their
        // streams.
        return std::string(jobs.back().bytes.begin(), jobs.back().bytes.end());
    }
    std::string HeaderFirstHalf() { return FirstHalf(Header()); }

    HMODULE versionModule_ = nullptr;
    HMODULE savedRenderModule_ = nullptr;
};

// The product name and version come from the version block of the rendering library. A test that
// compares this text through the bare fixture must call UseInstalledVersionBlock first.
const std::string kIdentification =
    "@PJL COMMENT OS Version   : Windows NT 10.0 Build 19045 \n"
    "@PJL COMMENT Product Name : ZBN36 Colour Laser\n"
    "@PJL COMMENT Device Name  : Office Colour\n"
    "@PJL COMMENT Version      : 1.0.0.0\n"
    "@PJL COMMENT Build Date   : 2012/07/06 (Fri) 17:49:01\n";
// Eight lines, for the manual source and trays 1 to 7. The short map leaves out manual feed and
// trays 2 and 4.
const std::string kFullSourceMap =
    "@PJL SET MEDIASRCMANUAL=2\n"
    "@PJL SET MEDIASRCINTRAY1=4\n"
    "@PJL SET MEDIASRCINTRAY2=1\n"
    "@PJL SET MEDIASRCINTRAY3=5\n"
    "@PJL SET MEDIASRCINTRAY4=6\n"
    "@PJL SET MEDIASRCINTRAY5=20\n"
    "@PJL SET MEDIASRCINTRAY6=21\n"
    "@PJL SET MEDIASRCINTRAY7=22\n";
// The first half of a portrait A4 job named "Quarterly report" from tray 3.
const std::string kQuarterlyReportA4TrayThree = kUel +
                                                "@PJL JOB NAME = \"Quarterly report\"\n"
                                                "@PJL RDYMSG DISPLAY = \"\"\n" +
                                                kIdentification +
                                                "@PJL SET QELPAPERSIZECHECK=ENABLE\n"
                                                "@PJL SET QELCUPAPERSIZECHECK=ENABLE\n"
                                                "@PJL SET MANUALFEED=OFF\n"
                                                "@PJL SET QELXDIMENSIONMILLIMETER=210\n"
                                                "@PJL SET QELYDIMENSIONMILLIMETER=297\n"
                                                "@PJL SET INTRAY3SIZE=A4\n"
                                                "@PJL SET QELMEDIAINTRAY3=MEDIUM\n" +
                                                kFullSourceMap;

TEST_F(JobHeaderTest, NormalA4JobFromTrayThree)
{
    // Without the installed library's block the product and version comments would not match the
    // expected text.
    UseInstalledVersionBlock();
    PlantPayload(EscapeSlot::DocumentName, "Quarterly report");
    BOOL result = FALSE;
    const std::string stream = Header(&result);
    EXPECT_TRUE(result);
    // The print half is cut off here, so a change in copies or resolution lines does not disturb
    // this comparison.
    EXPECT_STREAM(kQuarterlyReportA4TrayThree, FirstHalf(stream));
}

// The short source map, no paper-size check of custom papers on the controller variant,
// and a landscape page of a paper the table lacks (row 0) with its sides exchanged.
TEST_F(JobHeaderTest, ShortSourceMapControllerVariantAndUnknownPaper)
{
    // Value 1 selects the five-line source map that ends the expected text.
    PlantInfo(PrinterInfoId::MediaSourceMap, 1);
    PlantInfo(PrinterInfoId::ControllerVariant, 1);
    // With no tray bits set, no INTRAYnSIZE line may appear between the dimensions and the media
    // line.
    PlantInfo(PrinterInfoId::TrayBits, 0);
    pdev_->devmode->dmOrientation = DMORIENT_LANDSCAPE;
    pdev_->devmode->dmPaperSize = 70;   // A6 in tray 3: one of the A5/A6 switches
    // The landscape page exchanges the sides: 1050 by 1480 goes out as X 148 and Y 105.
    pdev_->devmode->dmPaperWidth = 1050;
    pdev_->devmode->dmPaperLength = 1480;
    const std::string half = HeaderFirstHalf();
    // The identification comments before this point depend on the version block, which this test
    // does not load, so the comparison begins at the size check.
    const std::string after = half.substr(half.find("@PJL SET QELPAPERSIZECHECK"));
    EXPECT_STREAM("@PJL SET QELPAPERSIZECHECK=ENABLE\n"
                  "@PJL SET QELA5A6INTRAY3=A5A6\n"
                  "@PJL SET MANUALFEED=OFF\n"
                  "@PJL SET QELXDIMENSIONMILLIMETER=148\n"
                  "@PJL SET QELYDIMENSIONMILLIMETER=105\n"
                  "@PJL SET QELMEDIAINTRAY3=MEDIUM\n"
                  "@PJL SET MEDIASRCINTRAY1=4\n"
                  "@PJL SET MEDIASRCINTRAY3=5\n"
                  "@PJL SET MEDIASRCINTRAY5=20\n"
                  "@PJL SET MEDIASRCINTRAY6=21\n"
                  "@PJL SET MEDIASRCINTRAY7=22\n",
                  after);
    PlantInfo(PrinterInfoId::MediaSourceMap, 2);   // any other value: no map
    pdev_->devmode->dmPaperSize = 31;   // in the package, not in the header table: row 0 (A4)
    // This bit asks for the size of the tray the job feeds from, which makes the name chosen for
    // the unknown paper visible.
    PlantInfo(PrinterInfoId::TrayBits, 32768);
    const std::string unknown = HeaderFirstHalf();
    EXPECT_NE(std::string::npos, unknown.find("@PJL SET INTRAY3SIZE=A4\n"));
    EXPECT_EQ(std::string::npos, unknown.find("MEDIASRC"));
}

// One job type with its PIN, storage and name sources, and the exact text from the exit sequence
// up to RDYMSG.
struct JobTypeCase {
    const char* name;
    INT jobType;
    INT keepJob;
    const char16_t* pin;
    // Continuous paper turns even a normal job into one with a QELPROOF line.
    bool continuous;
    INT storageOption;   // device option 0x10003
    INT storageInfo;     // printer information 30
    INT spoolAll;
    const char* storedJobName;   // nullptr: none
    const char* documentName;    // nullptr: none
    const char* lines;           // after the access-control bytes and before RDYMSG
};
// The PIN is read as a number and padded to four digits, so "12" becomes 0012 and "9x1" becomes
// 0009. PERMANENT is ON for a kept job, ONCE for one that is not, and OFF for a normal job on
// continuous paper. Jobs with a PIN line take the stored name and leave it empty if there is none,
// while the others take the document name. QELSPOOL needs the spool setting together with either
// kind of storage. Without a document name only the exit sequence is left.
const JobTypeCase kJobTypeCases[] = {
    {"proof kept", 1, 1, u"12", false, 0, 0, 0, "held", "doc",
     "\x1b%-12345X@PJL QELPROOF PASSWORD=0012 PERMANENT=ON\n@PJL JOB NAME = \"held\"\n"},
    {"proof once", 1, 0, u"1234", false, 0, 0, 0, "held", "doc",
     "\x1b%-12345X@PJL QELPROOF PASSWORD=1234 PERMANENT=ONCE\n@PJL JOB NAME = \"held\"\n"},
    {"secure once", 2, 0, u"7", false, 0, 0, 0, "held", "doc",
     "\x1b%-12345X@PJL QELSECURE PASSWORD=0007 PERMANENT=ONCE\n@PJL JOB NAME = \"held\"\n"},
    {"secure kept, no stored name", 2, 1, u"0420", false, 0, 0, 0, nullptr, "doc",
     "\x1b%-12345X@PJL QELSECURE PASSWORD=0420 PERMANENT=ON\n@PJL JOB NAME = \"\"\n"},
    {"PIN read as a number up to its first non-digit", 1, 0, u"9x1", false, 0, 0, 0, "held", "doc",
     "\x1b%-12345X@PJL QELPROOF PASSWORD=0009 PERMANENT=ONCE\n@PJL JOB NAME = \"held\"\n"},
    {"continuous normal", 0, 0, u"5", true, 0, 0, 0, "held", "doc",
     "\x1b%-12345X@PJL QELPROOF PASSWORD=0005 PERMANENT=OFF\n@PJL JOB NAME = \"held\"\n"},
    {"continuous secure kept", 2, 1, u"5", true, 0, 0, 0, "held", "doc",
     "\x1b%-12345X@PJL QELSECURE PASSWORD=0005 PERMANENT=ON\n@PJL JOB NAME = \"held\"\n"},
    {"continuous proof once", 1, 0, u"5", true, 0, 0, 0, "held", "doc",
     "\x1b%-12345X@PJL QELPROOF PASSWORD=0005 PERMANENT=ONCE\n@PJL JOB NAME = \"held\"\n"},
    {"spool all, storage option", 0, 0, u"", false, 1, 0, 1, "held", "doc",
     "\x1b%-12345X@PJL QELSPOOL MODE=ALL\n@PJL JOB NAME = \"doc\"\n"},
    {"spool all, standard storage", 0, 0, u"", false, 0, 1, 1, nullptr, "doc",
     "\x1b%-12345X@PJL QELSPOOL MODE=ALL\n@PJL JOB NAME = \"doc\"\n"},
    {"spool all without storage", 0, 0, u"", false, 0, 0, 1, nullptr, "doc",
     "\x1b%-12345X@PJL JOB NAME = \"doc\"\n"},
    {"storage without spool all", 0, 0, u"", false, 1, 1, 0, nullptr, "doc",
     "\x1b%-12345X@PJL JOB NAME = \"doc\"\n"},
    {"no document name", 1, 1, u"12", false, 1, 1, 1, "held", nullptr, "\x1b%-12345X"},
};

TEST_F(JobHeaderTest, JobTypeLinesCarryThePinAndTheStoredJobName)
{
    // Command bytes go out unchanged, a zero byte included.
    const std::string access = std::string("\x1b%-12345X@PJL SET USERAUTH=\"u\"\r\n") + std::string(1, '\0') + "x";
    for (const JobTypeCase& c : kJobTypeCases) {
        SCOPED_TRACE(c.name);
        SetPdev(SettingId::JobType, c.jobType);
        SetPdev(SettingId::KeepJob, c.keepJob);
        SetPin(c.pin);
        // The paper type is planted again for each row, because a continuous row would otherwise
        // leave A4 marked for the next one.
        PlantPaperType(9, c.continuous ? 0x10 : 0x20);
        const DWORD option = static_cast<DWORD>(c.storageOption);
        // 65539 is 0x10003, the storage option. Registry data is raw bytes, so the DWORD is handed
        // over as its four bytes.
        ASSERT_TRUE(host::SetPrinterDataForTest(kPrinterName, u"DevOpt65539", REG_DWORD,
                                                std::vector<BYTE>(reinterpret_cast<const BYTE*>(&option),
                                                                  reinterpret_cast<const BYTE*>(&option) + 4)));
        PlantInfo(PrinterInfoId::JobStorageStandard, c.storageInfo);
        SetPdev(SettingId::SpoolAll, c.spoolAll);
        // Both names are cleared before planting. A null in the row has to mean that the payload
        // is absent, not that the previous row's text is still there.
        ClearPayload(EscapeSlot::SecureJobName);
        ClearPayload(EscapeSlot::DocumentName);
        if (c.storedJobName != nullptr)
            PlantPayload(EscapeSlot::SecureJobName, c.storedJobName);
        if (c.documentName != nullptr)
            PlantPayload(EscapeSlot::DocumentName, c.documentName);
        // The last argument leaves out the terminator. The text holds a zero byte of its own, so
        // only the payload length can tell where it ends.
        PlantPayload(EscapeSlot::AccessControlCommand, access, false);
        const std::string stream = Header();
        // The access bytes go in front of the first exit sequence, and they too are missing when
        // there is no document name.
        const std::string expected = (c.documentName != nullptr ? access : std::string()) + c.lines;
        // Cutting at RDYMSG also proves that nothing extra stands between the job name and the
        // display line.
        EXPECT_STREAM(expected, stream.substr(0, stream.find("@PJL RDYMSG")));
    }
}

TEST_F(JobHeaderTest, ContinuousPaperOfFiveJoinedPages)
{
    PlantPaperType(9, 0x10);
    PlantPayload(EscapeSlot::DocumentName, "roll");
    pdev_->devmode->dmDefaultSource = 4;
    // Tenths of a millimetre: 1000 lies between the limits 508 and 1270, which gives the five
    // connected pages.
    pdev_->devmode->dmPaperLength = 1000;   // five pages per length
    SetPdev(SettingId::SuperLongPrint, 1);
    SetPdev(SettingId::SuperLongMode, 2);
    SetPdev(SettingId::SuperLongStart, 1500);
    SetPdev(SettingId::SuperLongCut, 20);
    SetPdev(SettingId::PageEndMargin, 100);
    SetPdev(SettingId::ContinuousLength, 1000);
    // The setting reads the other way round from its line: 0 is written as QELPAGECUT=ON.
    SetPdev(SettingId::PageCut, 0);
    SetPdev(SettingId::PageCutEvery, 1);
    const std::string continuous =
        "@PJL SET QELSUPERLONGPRINT=RIP\n"
        "@PJL SET QELSUPERLONGMODE=ADJUSTABLE\n"
        "@PJL SET QELSUPERLONGPRINTSTARTPOSITION=307\n"
        "@PJL SET QELSUPERLONGCUTPOSITION=20\n"
        "@PJL SET QELPAGEENDWHITEMARGIN=100\n"
        "@PJL SET QELSUPERLONGNUMCONNECTEDPAGE=5\n"
        "@PJL SET QELPAGECUT=ON\n"
        "@PJL SET QELPAGECUTEVERYNPAGES=1\n";
    // gap = (100 x 508 + 600) x 5 / 6000 = 42; Y = 500 + (4 x 42 + 9) / 10 = 517 mm = 20.4 inch;
    // Y dots = 1000 x 3 x 5 / 10 + 4 x 50.
    auto expected = [&](bool divisor) {
        // The parameter switches a single line, the Y dimension in inches. X is 2100 tenths of a
        // millimetre: 210 / 25.4 is 8.27, written as 8.3, and at 300 dots per inch that gives
        // 2480.
        return kUel + "@PJL QELPROOF PASSWORD=0000 PERMANENT=OFF\n@PJL JOB NAME = \"\"\n" +
               "@PJL RDYMSG DISPLAY = \"\"\n" + continuous +
               "@PJL SET QELPAPERSIZECHECK=DISABLE\n"
               "@PJL SET QELCUPAPERSIZECHECK=DISABLE\n"
               "@PJL SET MANUALFEED=OFF\n"
               "@PJL SET QELUNITOFMEASURE=INCH\n"
               "@PJL SET QELXDIMENSIONINCH=8.3\n" +
               (divisor ? "@PJL SET QELYDIMENSIONINCH=20.4\n" : "") +
               "@PJL SET QELXDIMENSIONDPI=2480\n"
               "@PJL SET QELYDIMENSIONDPI=1700\n"
               "@PJL SET INTRAY1SIZE=CONTINUOUSFORM\n"
               "@PJL SET INTRAY1SIZE=A4\n"
               "@PJL SET QELMEDIAINTRAY1=MEDIUM\n" +
               kFullSourceMap;
    };
    const std::string half = HeaderFirstHalf();
    // The identification comments sit in the middle of the half. The two positions let the test
    // join the text before them to the text after them, so no version block is needed.
    const size_t comments = half.find("@PJL COMMENT OS");
    const size_t check = half.find("@PJL SET QELPAPERSIZECHECK");
    ASSERT_NE(std::string::npos, comments);
    EXPECT_STREAM(expected(true), half.substr(0, comments) + half.substr(check));
    // Without the divisor the length in inches is left out; nothing divides by 0.
    PlantInfo(PrinterInfoId::ContinuousGapDivisor, 0);
    const std::string undivided = HeaderFirstHalf();
    EXPECT_STREAM(expected(false), undivided.substr(0, undivided.find("@PJL COMMENT OS")) +
                                       undivided.substr(undivided.find("@PJL SET QELPAPERSIZECHECK")));
}

// Connected pages by the feed length (0.1 mm), at the boundaries of each count.
TEST_F(JobHeaderTest, ConnectedPagesFollowTheFeedLength)
{
    PlantPaperType(9, 0x10);
    // Lengths on both sides of each limit. The limits 508, 1270 and 2540 are 2, 5 and 10 inches in
    // tenths of a millimetre: 507 joins 20 pages, 508 already 5, 1270 two, and 2540 stands alone.
    // The landscape row would give 5 if its 600 length were used; 2 shows that the 2100 width was.
    const struct {
        short length;
        short orientation;
        const char* pages;
    } rows[] = {{507, DMORIENT_PORTRAIT, "20"}, {508, DMORIENT_PORTRAIT, "5"}, {1269, DMORIENT_PORTRAIT, "5"},
                {1270, DMORIENT_PORTRAIT, "2"}, {2539, DMORIENT_PORTRAIT, "2"}, {2540, DMORIENT_PORTRAIT, "1"},
                {600, DMORIENT_LANDSCAPE, "2"}};   // landscape feeds the 2100 side
    for (const auto& row : rows) {
        SCOPED_TRACE(row.length);
        pdev_->devmode->dmPaperLength = row.length;
        pdev_->devmode->dmOrientation = row.orientation;
        const std::string half = HeaderFirstHalf();
        // The closing line feed is part of the search, so a count of 2 cannot be satisfied by 20.
        EXPECT_NE(std::string::npos,
                  half.find(std::string("@PJL SET QELSUPERLONGNUMCONNECTEDPAGE=") + row.pages + "\n"));
    }
}

// The clear part of a secure job holds UEL, the job name, for ID-card jobs the device and
// version comments, and the job-information lines that name the computer, user or time.
TEST_F(JobHeaderTest, SecureJobFillsTheClearHeaderInstead)
{
    UseInstalledVersionBlock();
    // Five lines in, three kept: the port and the document name must not reach the clear part. The
    // keys are found inside the line, after the `@PJL SET` prefix.
    const std::string jobInfo =
        "@PJL SET ComputerName=\"PC1\"\r\n@PJL SET PortName=\"LPT1:\"\r\n@PJL SET UserName=\"alice\"\r\n"
        "@PJL SET ReceptionTime=\"2024\"\r\n@PJL SET DocumentName=\"x\"\r\n";
    // Planted once for both rounds, so writing a header must leave the payloads in place for the
    // next one.
    PlantPayload(EscapeSlot::DocumentName, "Payroll");
    PlantPayload(EscapeSlot::JobInfoCommand, jobInfo, false);
    PlantPayload(EscapeSlot::AccessControlCommand, "ACCESS", false);
    const std::string kept =
        "@PJL SET ComputerName=\"PC1\"\r\n@PJL SET UserName=\"alice\"\r\n@PJL SET ReceptionTime=\"2024\"\r\n";
    // Mode 1 and mode 2 (the ID card) differ only in the device and version comments of the clear
    // part.
    for (INT mode : {1, 2}) {
        SCOPED_TRACE(mode);
        SetPdev(SettingId::SecureMode, mode);
        pdev_->secureJob.passThrough = 1;   // the stand-in stream: what would be encrypted, in clear
        const std::string half = HeaderFirstHalf();
        // Built from the stored length; the buffer is treated as bytes and not as a terminated
        // string.
        const std::string clear(reinterpret_cast<const char*>(pdev_->secureJob.clearHeader),
                                pdev_->secureJob.clearHeaderLength);
        const std::string comments = mode == 2 ? "@PJL COMMENT Device Name  : Office Colour\n"
                                                 "@PJL COMMENT Version      : 1.0.0.0\n"
                                               : "";
        EXPECT_STREAM(kUel + "@PJL JOB NAME = \"Payroll\"\n" + comments + kept, clear);
        // The stream itself starts with the job information: no UEL, job name or access bytes.
        EXPECT_STREAM(jobInfo + "@PJL RDYMSG DISPLAY = \"\"\n", half.substr(0, half.find("@PJL COMMENT OS")));
    }
}

// The clear header is cut at its size; a longer job-information text never runs past it.
TEST_F(JobHeaderTest, ClearHeaderStaysWithinItsBuffer)
{
    SetPdev(SettingId::SecureMode, 1);
    pdev_->secureJob.passThrough = 1;
    std::string jobInfo;
    // Each of the 40 lines is 82 bytes long, 3280 in all, to give the copy more than the clear
    // header can take.
    for (int i = 0; i < 40; ++i)
        jobInfo += "@PJL SET UserName=\"" + std::string(60, 'u') + "\"\r\n";
    jobInfo += "UserName=" + std::string(2000, 'v') + "\r\n";   // one line longer than 1023
    PlantPayload(EscapeSlot::JobInfoCommand, jobInfo, false);
    PlantPayload(EscapeSlot::DocumentName, std::string(600, 'n'));
    HeaderFirstHalf();
    const DWORD length = pdev_->secureJob.clearHeaderLength;
    // The recorded length is what a later sender would rely on, so it must stay within the
    // buffer's size.
    EXPECT_LE(length, kClearHeaderBytes);
    const std::string clear(reinterpret_cast<const char*>(pdev_->secureJob.clearHeader), length);
    // The name is written first and cut to 512 of its 600 characters. It must survive whole, with
    // its closing quote, even when the lines after it run out of room.
    const std::string name = kUel + "@PJL JOB NAME = \"" + std::string(512, 'n') + "\"\n";
    EXPECT_STREAM(name, clear.substr(0, name.size()));
    EXPECT_EQ("\r\n", clear.substr(clear.size() - 2));   // whole lines only
}

// The buffer is given up once sent, so the header makes another for a later document; when
// none can be had the header fails rather than leave the job unnamed and not kept.
TEST_F(JobHeaderTest, ClearHeaderWithoutItsBufferIsMadeOrFailsTheHeader)
{
    PlantPayload(EscapeSlot::DocumentName, "Payroll");
    for (const bool allocationFails : {false, true}) {
        SCOPED_TRACE(allocationFails ? "no memory for it" : "made again");
        // The flag stays set after a failed round and would make the following header fail
        // whatever the allocation did.
        ClearJobFlag(pdev_, JobFlag::WriteFailed);
        SetPdev(SettingId::SecureMode, 1);
        pdev_->secureJob.passThrough = 1;
        // Freeing, clearing the pointer and zeroing the length belong together. A pointer left
        // behind would look like a usable buffer to the header and could be freed a second time.
        MemFree(pdev_->secureJob.clearHeader);
        pdev_->secureJob.clearHeader = nullptr;
        pdev_->secureJob.clearHeaderLength = 0;
        if (allocationFails)
            host::InjectFailure("GlobalAlloc", 1);
        BOOL result = FALSE;
        const std::string stream = Header(&result);
        // The fault is withdrawn before the checks, so it cannot strike an allocation made by
        // anything other than the header.
        host::ClearFaults();
        EXPECT_EQ(!allocationFails, result != FALSE);
        EXPECT_EQ(allocationFails, HasJobFlag(pdev_, JobFlag::WriteFailed));
        // A header that cannot keep its clear part must send nothing at all: the stream is empty,
        // without even an exit sequence, and pointer and length stay at null and 0.
        if (allocationFails) {
            EXPECT_EQ(nullptr, pdev_->secureJob.clearHeader);
            EXPECT_EQ(0u, pdev_->secureJob.clearHeaderLength);
            EXPECT_EQ("", stream);
        } else {
            // Fatal, because the next statement builds a string from this pointer.
            ASSERT_NE(nullptr, pdev_->secureJob.clearHeader);
            EXPECT_STREAM(kUel + "@PJL JOB NAME = \"Payroll\"\n",
                          std::string(reinterpret_cast<const char*>(pdev_->secureJob.clearHeader),
                                      pdev_->secureJob.clearHeaderLength));
        }
    }
}

// A library without a version block names no product and version; one whose block cannot
// be read fails the header (both places that name them: the identification and an ID-card
// job's clear header).
TEST_F(JobHeaderTest, UnreadableVersionBlockFailsTheHeader)
{
    // A missing version block is acceptable and leaves the values empty, while a failing version
    // call is an error. The last row uses secure mode 2, where the clear header needs the version
    // before the identification lines do.
    const struct {
        const char* name;
        const char* failing;   // the call made to fail; NULL: none
        bool withoutBlock;     // the library's module is one without a version resource
        INT secureMode;
        bool written;
    } rows[] = {
        {"block read", nullptr, false, 0, true},
        {"no block", nullptr, true, 0, true},
        {"size not read", "GetFileVersionInfoSizeW", false, 0, false},
        {"block not read", "GetFileVersionInfoW", false, 0, false},
        {"clear header, size not read", "GetFileVersionInfoSizeW", false, 2, false},
    };
    UseInstalledVersionBlock();
    // A package file that carries no version resource is placed under a library name, so that it
    // can be loaded as a module like any other.
    PlaceFile(std::string(ZBN36_PACKAGE_BUILD_DIR) + "/ZBN36WST.res", driverFolder_ + u"NOVER.DLL");
    HMODULE withoutBlock = LoadLibraryW((driverFolder_ + u"NOVER.DLL").c_str());
    ASSERT_NE(nullptr, withoutBlock);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ClearJobFlag(pdev_, JobFlag::WriteFailed);
        SetPdev(SettingId::SecureMode, row.secureMode);
        // Clear pass-through goes with the secure row only; the normal rows run without it.
        pdev_->secureJob.passThrough = row.secureMode != 0 ? 1 : 0;
        g_renderModule = row.withoutBlock ? withoutBlock : versionModule_;
        if (row.failing != nullptr)
            host::InjectFailure(row.failing, 1);
        BOOL result = FALSE;
        const std::string stream = Header(&result);
        host::ClearFaults();
        EXPECT_EQ(row.written, result != FALSE);
        // Failed rows must leave the job empty. There are no comments to look for in them, so the
        // loop goes straight to the next row.
        if (!row.written) {
            EXPECT_EQ("", stream);
            continue;
        }
        // The labels are written even without a block, and only the text after the colon is empty.
        const std::string product = row.withoutBlock ? "" : "ZBN36 Colour Laser";
        const std::string version = row.withoutBlock ? "" : "1.0.0.0";
        EXPECT_NE(std::string::npos, stream.find("@PJL COMMENT Product Name : " + product + "\n"));
        EXPECT_NE(std::string::npos, stream.find("@PJL COMMENT Version      : " + version + "\n"));
    }
    // The last row may have left another module in place, so the global is pointed back before
    // withoutBlock is freed. The loop has no fatal assertions, so control does reach this
    // clean-up.
    g_renderModule = versionModule_;
    FreeLibrary(withoutBlock);
}

struct JobInfoCase {
    const char* name;
    std::string text;
    // Lets a row offer fewer bytes than the text holds: a length of 12 ends exactly after the
    // first line of two.
    DWORD length;        // given to the copy; the text's size when 0
    DWORD outSize;
    // Tells whether there was input to read, not whether something was copied: "one byte short"
    // returns TRUE with an empty result.
    BOOL result;
    std::string copied;
};

TEST(CopyJobInfoLines, KeepsWholeNamedLinesWithinBothBuffers)
{
    // 9 + 1100 = 1109 characters, beyond the 1023 at which a line is cut. The shortened line still
    // gets its CR LF.
    const std::string longLine = "UserName=" + std::string(1100, 'v');
    // Room is counted with the terminator. The line "UserName=a" with CR LF is 12 bytes, so it
    // fits into 13 but not into 12, and two of them need 25, which is why a size of 20 keeps just
    // the first. A line that does not fit is left out whole. An ending without CR LF is dropped,
    // and a lone LF stays inside its line.
    const JobInfoCase cases[] = {
        {"empty", "", 0, 64, FALSE, ""},
        {"one byte", "U", 0, 64, FALSE, ""},
        {"kept keys only", "UserName=a\r\nPortName=b\r\nComputerName=c\r\nReceptionTime=d\r\n", 0, 128, TRUE,
         "UserName=a\r\nComputerName=c\r\nReceptionTime=d\r\n"},
        {"last line without CR LF", "UserName=a\r\nComputerName=c", 0, 64, TRUE, "UserName=a\r\n"},
        {"LF alone ends no line", "UserName=a\nComputerName=c\r\n", 0, 64, TRUE, "UserName=a\nComputerName=c\r\n"},
        {"cut at 1023", longLine + "\r\n", 0, 2048, TRUE, longLine.substr(0, 1023) + "\r\n"},
        {"read within the length", "UserName=a\r\nUserName=b\r\n", 12, 64, TRUE, "UserName=a\r\n"},
        {"stops at a zero byte", std::string("UserName=a\r\n\0UserName=b\r\n", 25), 0, 64, TRUE, "UserName=a\r\n"},
        {"exactly fits", "UserName=a\r\n", 0, 13, TRUE, "UserName=a\r\n"},
        {"one byte short", "UserName=a\r\n", 0, 12, TRUE, ""},
        {"second line does not fit", "UserName=a\r\nUserName=b\r\n", 0, 20, TRUE, "UserName=a\r\n"},
    };
    for (const JobInfoCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Larger than the biggest outSize of 2048, so every row has bytes behind its limit that
        // can be watched.
        char out[2100];
        std::memset(out, 0xCC, sizeof(out));
        const DWORD length = c.length != 0 ? c.length : static_cast<DWORD>(c.text.size());
        EXPECT_EQ(c.result, CopyJobInfoLines(c.text.data(), length, out, c.outSize));
        // Reads up to the terminator, so even the rows that return FALSE must have written one.
        // Otherwise the 0xCC filling would show up here.
        EXPECT_EQ(c.copied, std::string(out));
        // The filling behind outSize must be untouched. This catches a terminator or line end
        // written one byte too far.
        for (size_t i = c.outSize; i < sizeof(out); ++i)
            ASSERT_EQ(static_cast<char>(0xCC), out[i]) << i;
    }
    // A null output buffer is refused with FALSE although there is a whole line to copy.
    EXPECT_FALSE(CopyJobInfoLines("UserName=a\r\n", 12, nullptr, 64));
}

// One combination of tray bits and paper source, with the tray size lines expected from it.
struct TraySizeCase {
    INT trayBits;
    short source;
    const char* lines;
};
// Bits 1, 32 and 64 name a fixed tray (2, 1 and 4) whatever the source is. Bit 32768 names the
// tray of the source instead: source 1 is tray 2, 257 is tray 1, 260 is tray 5 and 262 is tray 7.
const TraySizeCase kTraySizeCases[] = {
    {0, 259, ""},
    {1, 259, "@PJL SET INTRAY2SIZE=A4\n"},
    {32, 259, "@PJL SET INTRAY1SIZE=A4\n"},
    {64, 1, "@PJL SET INTRAY4SIZE=A4\n"},
    {32768, 1, "@PJL SET INTRAY2SIZE=A4\n"},
    {32768, 260, "@PJL SET INTRAY5SIZE=A4\n"},
    {32768, 262, "@PJL SET INTRAY7SIZE=A4\n"},
    {32768, 257, "@PJL SET INTRAY1SIZE=A4\n"},
    {32768, 7, ""},       // automatic has no tray
    {32768, 514, ""},     // a media-named source is fed from the automatic source
};

TEST_F(JobHeaderTest, TraySizeLinesFollowTheTrayBitsAndTheSource)
{
    for (size_t i = 0; i < std::size(kTraySizeCases); ++i) {
        SCOPED_TRACE(i);
        const TraySizeCase& c = kTraySizeCases[i];
        PlantInfo(PrinterInfoId::TrayBits, c.trayBits);
        pdev_->devmode->dmDefaultSource = c.source;
        const std::string half = HeaderFirstHalf();
        std::string sizes;
        for (const std::string& line : Lines(half)) {
            // Accepts only lines that begin with this prefix. The media and source map lines also
            // contain INTRAY, but after other words.
            if (line.rfind("@PJL SET INTRAY", 0) == 0)
                sizes += line;
        }
        // The collected lines are compared as a whole, so an extra tray size fails just like a
        // missing one.
        EXPECT_EQ(c.lines, sizes);
    }
}

// A cover sheet: the main source's media line first, then the cover's; glossy media
// also names its enhanced type.
TEST_F(JobHeaderTest, CoverSheetWritesBothTraysMedia)
{
    SetPdev(SettingId::CoverPage, 1);
    // Source 1 is tray 2, so the cover's media line differs from the main one in both tray and
    // weight.
    SetPdev(SettingId::CoverSource, 1);
    SetPdev(SettingId::CoverMediaWeight, 5);
    SetPdev(SettingId::MediaWeight, 24);   // GLOSSY1, MEDIUM
    const std::string half = HeaderFirstHalf();
    // Starts at the first media line and runs to the end of the half. This fixes the order of main
    // source and cover, and shows that nothing follows but the source map.
    const std::string media = half.substr(half.find("@PJL SET QELMEDIAINTRAY"));
    EXPECT_STREAM("@PJL SET QELMEDIAINTRAY3=MEDIUM\n"
                  "@PJL SET QELENHANCEDMEDIATYPEINTRAY3=GLOSSY1\n"
                  "@PJL SET QELMEDIAINTRAY2=HEAVY\n" +
                      kFullSourceMap,
                  media);
}

// Image shift of the Japanese envelopes on the model variant.
TEST_F(JobHeaderTest, ImageShiftOnTheModelVariant)
{
    pdev_->devmode->dmPaperSize = 73;
    pdev_->devmode->dmPaperWidth = 1050;
    pdev_->devmode->dmPaperLength = 2350;
    // The same paper without the model variant must have no shift line, so the later match can
    // only come from the variant.
    EXPECT_EQ(std::string::npos, HeaderFirstHalf().find("QELXIMAGESHIFT"));
    PlantInfo(PrinterInfoId::ModelVariant, 1);
    const std::string half = HeaderFirstHalf();
    // Searched as one text across two lines, which also fixes the place of the shift directly
    // after the Y dimension.
    EXPECT_NE(std::string::npos, half.find("@PJL SET QELYDIMENSIONMILLIMETER=235\n@PJL SET QELXIMAGESHIFT=-13.00\n"));
}

// A user-size paper is custom: millimetres of the DEVMODE sides.
TEST_F(JobHeaderTest, UserPaperGivesItsMillimetres)
{
    pdev_->devmode->dmPaperSize = 256;   // paper type 0x1: looked up as 263
    // 100.5 mm and 149.9 mm are not whole, so the expected 101 and 150 show that the sides are
    // rounded and not cut off.
    pdev_->devmode->dmPaperWidth = 1005;
    pdev_->devmode->dmPaperLength = 1499;
    const std::string half = HeaderFirstHalf();
    EXPECT_NE(std::string::npos, half.find("@PJL SET QELUNITOFMEASURE=MILLIMETER\n"
                                           "@PJL SET QELXDIMENSIONMILLIMETER=101\n"
                                           "@PJL SET QELYDIMENSIONMILLIMETER=150\n"));
    EXPECT_NE(std::string::npos, half.find("@PJL SET INTRAY3SIZE=CUSTOM\n"));
}

struct PaperRuleCase {
    const char* name;
    INT widePaperFeed;
    short paper;
    short width;
    short length;
    INT swapSetting;   // setting 266
    // Stored in pdev_->geometry.longEdge, where the header looks up whether the custom paper is a
    // wide one.
    DWORD widePaper;
    // Pieces of the header text. A piece may span several lines and then also proves that they
    // follow each other directly.
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

// The size check, dimensions, tray sizes and media of wide-format printers
// (PrinterInfoId::WidePaperFeed) and of custom papers, each row as the lines it must and must not hold.
TEST_F(JobHeaderTest, WideFormatAndCustomPaperRules)
{
    // With the wide paper feed, custom sides are exchanged when exactly one of the setting and the
    // wide paper mark is on. Setting 1 turns 1005 by 1499 into 150 by 101; with both on, 1499 by
    // 1005 stays 150 by 101; with the mark alone it becomes 101 by 150. Without the feed the
    // setting has no effect. The envelope fed across repeats its width, 105, as Y. In inches, 2159
    // / 254 gives 8.5.
    const PaperRuleCase cases[] = {
        {"envelope fed across", 1, 73, 1050, 2350, 0, 0,
         {"@PJL SET QELPAPERSIZECHECK=DISABLE\n@PJL SET MANUALFEED=OFF\n",
          "@PJL SET QELXDIMENSIONMILLIMETER=105\n@PJL SET QELYDIMENSIONMILLIMETER=105\n",
          "@PJL SET INTRAY1SIZE=CUSTOM\n@PJL SET INTRAY3SIZE=ENVELOPE1\n", "@PJL SET QELMEDIAINTRAY3=MEDIUM\n"},
         {"QELCUPAPERSIZECHECK"}},
        {"wide printer, plain paper", 1, 9, 2100, 2970, 0, 0,
         {"@PJL SET QELPAPERSIZECHECK=ENABLE\n@PJL SET MANUALFEED=OFF\n", "QELYDIMENSIONMILLIMETER=297\n"},
         {"QELCUPAPERSIZECHECK", "INTRAY1SIZE"}},
        {"wide envelope: media type only", 1, 72, 1200, 2350, 0, 0,
         {"@PJL SET QELMEDIATYPEINTRAY1=USERTYPE2\n"}, {"QELMEDIAINTRAY"}},
        {"custom paper, sides swapped by the setting", 1, 256, 1005, 1499, 1, 0,
         {"@PJL SET QELXDIMENSIONMILLIMETER=150\n@PJL SET QELYDIMENSIONMILLIMETER=101\n"}, {}},
        {"custom wide paper keeps its sides with the setting", 1, 256, 1499, 1005, 1, 1,
         {"@PJL SET QELXDIMENSIONMILLIMETER=150\n@PJL SET QELYDIMENSIONMILLIMETER=101\n"}, {}},
        {"custom wide paper swapped without the setting", 1, 256, 1499, 1005, 0, 1,
         {"@PJL SET QELXDIMENSIONMILLIMETER=101\n@PJL SET QELYDIMENSIONMILLIMETER=150\n"}, {}},
        {"no swap without the wide paper feed", 0, 256, 1005, 1499, 1, 0,
         {"@PJL SET QELXDIMENSIONMILLIMETER=101\n@PJL SET QELYDIMENSIONMILLIMETER=150\n"}, {}},
        {"custom paper in inches", 0, 275, 2159, 2794, 0, 0,
         {"@PJL SET QELUNITOFMEASURE=INCH\n@PJL SET QELXDIMENSIONINCH=8.5\n@PJL SET QELYDIMENSIONINCH=11.0\n"},
         {"MILLIMETER"}},
    };
    for (const PaperRuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlantInfo(PrinterInfoId::WidePaperFeed, c.widePaperFeed);
        SetPdev(SettingId::CustomFeedSwap, c.swapSetting);
        pdev_->geometry.longEdge = c.widePaper;
        pdev_->devmode->dmPaperSize = c.paper;
        pdev_->devmode->dmPaperWidth = c.width;
        pdev_->devmode->dmPaperLength = c.length;
        const std::string half = HeaderFirstHalf();
        for (const std::string& text : c.present)
            EXPECT_NE(std::string::npos, half.find(text)) << text;
        for (const std::string& text : c.absent)
            EXPECT_EQ(std::string::npos, half.find(text)) << text;
    }
}

// The paper-size check of the manual sources reads its own setting, and none with a media type.
TEST_F(JobHeaderTest, PaperSizeCheckOfManualAndTraySources)
{
    // Tray source 259 reads the tray setting for both lines, and source 4 reads the manual one for
    // the first. With paper 256 the second line of source 4 goes back to the tray setting, so tray
    // 0 and manual 1 give ENABLE, then DISABLE. A media type on a manual source disables both even
    // with both settings on.
    const struct {
        short source;
        short paper;
        INT trayCheck;     // setting 262
        INT manualCheck;   // setting 263
        INT mediaType;
        const char* lines;
    } rows[] = {
        {259, 9, 0, 1, 0, "@PJL SET QELPAPERSIZECHECK=DISABLE\n@PJL SET QELCUPAPERSIZECHECK=DISABLE\n"},
        {259, 256, 1, 0, 0, "@PJL SET QELPAPERSIZECHECK=ENABLE\n@PJL SET QELCUPAPERSIZECHECK=ENABLE\n"},
        {4, 256, 0, 1, 0, "@PJL SET QELPAPERSIZECHECK=ENABLE\n@PJL SET QELCUPAPERSIZECHECK=DISABLE\n"},
        {257, 9, 0, 1, 0, "@PJL SET QELPAPERSIZECHECK=ENABLE\n@PJL SET QELCUPAPERSIZECHECK=ENABLE\n"},
        {258, 256, 1, 1, 0, "@PJL SET QELPAPERSIZECHECK=ENABLE\n@PJL SET QELCUPAPERSIZECHECK=ENABLE\n"},
        {4, 9, 1, 1, 1, "@PJL SET QELPAPERSIZECHECK=DISABLE\n@PJL SET QELCUPAPERSIZECHECK=DISABLE\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.source);
        // Sources repeat in the table, so the paper is traced as well to identify the row.
        SCOPED_TRACE(row.paper);
        pdev_->devmode->dmDefaultSource = row.source;
        pdev_->devmode->dmPaperSize = row.paper;
        SetPdev(SettingId::PaperSizeCheck, row.trayCheck);
        SetPdev(SettingId::PaperSizeCheckManual, row.manualCheck);
        SetPdev(SettingId::MediaType, row.mediaType);
        const std::string half = HeaderFirstHalf();
        const size_t start = half.find("@PJL SET QELPAPERSIZECHECK");
        ASSERT_NE(std::string::npos, start);
        // Takes just the text between the first check line and MANUALFEED, so an unexpected third
        // line would show.
        EXPECT_STREAM(row.lines, half.substr(start, half.find("@PJL SET MANUALFEED") - start));
    }
}

// Outside texts that try to end their quoted value and add a PJL command stay on their line.
TEST_F(JobHeaderTest, OutsideTextsCannotOpenAPjlLine)
{
    // Holds the two characters needed to break out: a quote to close the value and a line feed to
    // start a new line.
    const std::string hostile = "x\"\n@PJL SET FOO=1";
    SURFOBJ surface = {};
    surface.dhpdev = reinterpret_cast<DHPDEV>(pdev_);
    // Sent through the driver's own escape and not planted, so the text takes the route an
    // application's text would. The length leaves out the terminator.
    ASSERT_EQ(1u, DoEscape(&surface, static_cast<ULONG>(PrivateEscape::DocumentName),
                           static_cast<ULONG>(hostile.size()), const_cast<char*>(hostile.data()), 0, nullptr));
    std::string half = HeaderFirstHalf();
    // The quote and the line feed each become one space, hence the two spaces before the planted
    // command.
    EXPECT_NE(std::string::npos, half.find("@PJL JOB NAME = \"x  @PJL SET FOO=1\"\n"));
    EXPECT_EQ(std::string::npos, half.find("\n@PJL SET FOO"));

    // The stored-job name of a proof job and the MAC address of a validation-code printer.
    SetPdev(SettingId::JobType, 1);
    // CR and LF turn into two spaces and the final quote into one, which is the space before the
    // closing quote in the expected line.
    PlantPayload(EscapeSlot::SecureJobName, "a\r\n@PJL SET BAR=2\"");
    PlantPayload(EscapeSlot::MacAddress, "00:11\"\r\n@PJL SET BAZ=3");
    PlantInfo(PrinterInfoId::ValidationCode, 1);
    // The network address line is expected with the validation code information and this country
    // set, so both are planted before the header is made again.
    host::SetUserCountry(81);
    half = HeaderFirstHalf();
    EXPECT_NE(std::string::npos, half.find("@PJL JOB NAME = \"a  @PJL SET BAR=2 \"\n"));
    EXPECT_NE(std::string::npos, half.find("@PJL QELAUXJOBINFO DATA=\"NetAddress=00:11   @PJL SET BAZ=3\"\r\n"));
    // Each planted command stays inside its quoted value: no line of its own, two quotes per line.
    for (const std::string& line : Lines(half)) {
        for (const char* planted : {"@PJL SET FOO", "@PJL SET BAR", "@PJL SET BAZ"}) {
            // Position 0 would mean that the planted text had become a command of its own.
            EXPECT_NE(0u, line.find(planted)) << line;
            if (line.find(planted) != std::string::npos) {
                // Exactly two quotes mean that the value was opened and closed once, with no
                // planted quote ending it early.
                EXPECT_EQ(2, std::count(line.begin(), line.end(), '"')) << line;
            }
        }
    }
}

// A document name is read within its payload, at most 512 bytes, without a terminator.
TEST_F(JobHeaderTest, DocumentNameIsReadWithinItsPayload)
{
    PlantPayload(EscapeSlot::DocumentName, std::string(700, 'd'));
    std::string half = HeaderFirstHalf();
    EXPECT_NE(std::string::npos, half.find("@PJL JOB NAME = \"" + std::string(512, 'd') + "\"\n"));
    // Three bytes with nothing after them. A reader that looked for a terminator would run past
    // the payload.
    PlantPayload(EscapeSlot::DocumentName, "abc", false);   // exactly three bytes, no zero
    half = HeaderFirstHalf();
    EXPECT_NE(std::string::npos, half.find("@PJL JOB NAME = \"abc\"\n"));
}

// A failed write shows as FALSE from the header.
TEST_F(JobHeaderTest, FailedWriteMakesTheHeaderFail)
{
    PlantPayload(EscapeSlot::DocumentName, std::string(5000, 'w'));   // more than one block
    // The name counts for at most 512 bytes in the header, so this second payload supplies the
    // bulk that forces a block out to the spooler.
    PlantPayload(EscapeSlot::JobInfoCommand, std::string(5000, 'j'), false);
    host::InjectFailure("WritePrinter", 1);
    // Starts as TRUE, so the FALSE below has to come from the header.
    BOOL result = TRUE;
    Header(&result);
    EXPECT_FALSE(result);
    // The flag outlives the call, which is how later output of the same job learns of the failure.
    EXPECT_TRUE(HasJobFlag(pdev_, JobFlag::WriteFailed));
}

}  // namespace

namespace {

// The same header as an application's printer DC produces it through the installed library:
// the document name sent by escape between StartDoc and the first page.
class JobHeaderDcTest : public DevmodeDriverTest {
protected:
    void SetUp() override
    {
        DevmodeDriverTest::SetUp();
        // Same guard as in the other fixture: a fatal failure in the base set-up does not stop
        // this function by itself.
        if (HasFatalFailure())
            return;
        host::ClearPrintJobs();
    }
};

TEST_F(JobHeaderDcTest, PrinterDcJobStartsWithTheHeader)
{
    DEVMODEW* dm = holder_.devmode;
    // The driver is told through these bits which members are meant; paper, source and orientation
    // all matter to the expected text.
    dm->dmFields |= DM_PAPERSIZE | DM_DEFAULTSOURCE | DM_ORIENTATION;
    dm->dmPaperSize = 9;
    dm->dmOrientation = DMORIENT_PORTRAIT;
    dm->dmDefaultSource = 259;
    // Three trays installed, so the UI library's merge keeps source 259.
    ASSERT_TRUE(host::SetPrinterDataForTest(kPrinterName, u"DevOpt65537", REG_DWORD, {3, 0, 0, 0}));
    HDC hdc = CreateDCW(nullptr, kPrinterName, nullptr, dm);
    ASSERT_NE(nullptr, hdc);
    DOCINFOW doc = {sizeof(DOCINFOW), u"Quarterly report", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &doc), 0);
    const std::string name = "Quarterly report";
    // Sent after StartDoc and before StartPage. The header carries the name, so the driver has to
    // know it before the first page brings the header out.
    EXPECT_GT(ExtEscape(hdc, static_cast<int>(PrivateEscape::DocumentName), static_cast<int>(name.size()),
                        name.data(), 0, nullptr),
              0);
    EXPECT_GT(StartPage(hdc), 0);
    EXPECT_GT(EndPage(hdc), 0);
    EXPECT_GT(EndDoc(hdc), 0);
    // The device context is closed before the jobs are read, so the stream is complete by then.
    EXPECT_TRUE(DeleteDC(hdc));
    const std::vector<host::PrintJob> jobs = host::PrintJobs();
    ASSERT_FALSE(jobs.empty());
    const std::string stream(jobs.back().bytes.begin(), jobs.back().bytes.end());
    // The same constant as in the direct test, so both routes must give identical bytes. The
    // version lines match without any help here, because the installed library itself is running.
    EXPECT_STREAM(kQuarterlyReportA4TrayThree, FirstHalf(stream));
}

}  // namespace
