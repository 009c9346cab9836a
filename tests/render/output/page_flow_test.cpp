// The vector page flow as an application drives it through a printer DC of the
// installed package: where sheets are cut (plain, N-up, continuous paper), what
// reaches WritePrinter and when, and how a cancel or a failed write ends the job.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/database/driver_data.h"
#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "host/testing.h"
#include "render/device/ddi_bodies.h"
#include "render/device/pdev.h"
#include "render/device/private_escape.h"
#include "render/output/output_bodies.h"
#include "render/output/page_flow.h"
#include "render/output/spool_writer.h"
#include "tests/plugins/crypto_standin.h"
#include "tests/support/live_pdev_fixture.h"
#include "tests/support/stream_splitter.h"

namespace {

const std::string kUel = "\x1b%-12345X";
const std::string kHeader = kUel + "@PJL ENTER LANGUAGE=PCL\n" + "\x1b" "E";
const std::string kEject = "\x0c";
// The job's end: the input window back to the sheet's frame (as "IW0,0,w,h"), the printer
// reset and the print summary of a plain simplex job of these pages and cells on paper 9.
std::string Trailer(const std::string& frameWindow, int pages, int cells = 1, int paper = 9)
{
    const std::string p = "@PJL COMMENT PREPRINTINFO : ";
    return "\x1b%0B" + frameWindow + "\x1b%0A\x1b" "E" + kUel + "@PJL RDYMSG DISPLAY = \"\"\n" + p + "QTY=1\n" + p +
           "COPIES=1\n" + p + "RENDERMODE=COLOR\n" + p + "PAPERSIZE=" + std::to_string(paper) + "\n" + p +
           "PRINTPAGES=" + std::to_string(pages) + "\n" + p + "PRINTLAYOUT=NORMAL\n" + p + "DUPLEX=SIMPLEX\n" + p +
           "MULTIPAGE=" + std::to_string(cells) + "\n" + p + "SPREADPAGE=1\n" + p + "OFFICEMODE=OFF\n" + p +
           "TONERSAVEMODE=OFF\n" + "@PJL EOJ NAME = \"End \"\n" + kUel;
}
const std::string kA4Window = "IW0,0,4760,6816";
const std::string kTrailer = Trailer(kA4Window, 1);   // one A4 page
// PCL direction 0, HP-GL/2 rotation 0, back in PCL.
const std::string kRotationReset = "\x1b&a0P" "\x1b%0B" "RO0" "\x1b%0A";
// A sheet's set-up by the general set-up on the automatic source (7): on the first sheet
// the source and the transparency resets; on every sheet the media, text parsing and label
// direction, the orientation (with the page size on the first sheet), margins and text
// length, the picture frame (its size as sent, in decipoints), the frame's corner (the
// printable offset, and the N-up frame's margin) and the HP-GL/2 frame. The print direction,
// rotation and scale go out while not in force.
struct SheetForm {
    std::string orientation;
    std::string pageSize;
    std::string margins;
    std::string frame;
    std::string corner;
    int direction;
};
std::string SheetSetup(const SheetForm& f, bool first)
{
    std::string s = first ? "\x1b&l7H\x1b*v1O\x1b*v1N" : "";
    s += "\x1b&n1Wd\x1b&c0T\x1b&t0P\x1b%0BDI;\x1b%0A";
    s += "\x1b&l" + f.orientation + "o" + (first ? f.pageSize + "a" : "") + f.margins;
    s += "\x1b*c" + f.frame + "\x1b*p" + f.corner + "\x1b*c0T";
    const std::string d = std::to_string(f.direction);
    if (first || f.direction != 0)
        s += "\x1b&a" + d + "P\x1b%0BRO" + d;
    else
        s += "\x1b%0B";
    return s + "IP0,0,1016,1016;" + (first ? "SC0,600,0,600;" : "") + "\x1b%0A";
}
// A further cell's frame anchor: the cell's corner and the HP-GL/2 frame.
std::string CellAnchor(const char* corner)
{
    return std::string("\x1b*p") + corner + "Y\x1b*c0T\x1b%0BIP0,0,1016,1016;\x1b%0A";
}

class PageFlowTest : public VectorPdevTest {
public:
    using LivePdevTest::Set;   // the case tables set their rows through it
    void ContinuousPaper(short orientation, INT length)
    {
        Set(SettingId::PaperSize, kContinuousPaperId);
        Set(SettingId::PaperLength, length);
        Set(SettingId::Orientation, orientation);
        holder_.devmode->dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_ORIENTATION;
    }

protected:
    void SetUp() override
    {
        VectorPdevTest::SetUp();
        if (HasFatalFailure())
            return;
        host::ClearPrintJobs();
    }
    void TearDown() override
    {
        host::CancelPrintJobs(false);
        host::ClearFaults();
        LivePdevTest::TearDown();
    }

    // The printer's DEVMODE on the vector path.
    void FreshDevmode()
    {
        holder_.Free();
        ASSERT_TRUE(holder_.Init(printer_, info_, nullptr));
        Set(SettingId::RasterMode, 0);
    }

    static int StartDocument(HDC hdc)
    {
        DOCINFOW doc = {};
        doc.cbSize = sizeof(doc);
        doc.lpszDocName = u"Page flow";
        return StartDocW(hdc, &doc);
    }
    static DWORD Size(const std::string& bytes) { return static_cast<DWORD>(bytes.size()); }
    // The PASSTHROUGH escape with these bytes; its answer.
    static int PassThrough(HDC hdc, const std::string& bytes)
    {
        std::string input(sizeof(WORD), '\0');
        const WORD count = static_cast<WORD>(bytes.size());
        std::memcpy(input.data(), &count, sizeof(count));
        input += bytes;
        return ExtEscape(hdc, PASSTHROUGH, static_cast<int>(input.size()), input.data(), 0, nullptr);
    }
    // The same straight to the driver's escape body, past GDI and the UI library's document event.
    static int PassThroughToDriver(HDC hdc, const std::string& bytes)
    {
        std::string input(sizeof(WORD), '\0');
        const WORD count = static_cast<WORD>(bytes.size());
        std::memcpy(input.data(), &count, sizeof(count));
        input += bytes;
        SURFOBJ* so = EngLockSurface(host::DeviceSurfaceOf(hdc));
        const ULONG answer = DoEscape(so, PASSTHROUGH, static_cast<ULONG>(input.size()), input.data(), 0, nullptr);
        EngUnlockSurface(so);
        return static_cast<int>(answer);
    }
};

TEST(ContinuousPagesPerCut, FeedLengthBands)
{
    struct Case {
        LONG feedLength;   // 0.1 mm
        DWORD pages;
    };
    constexpr Case kCases[] = {
        {INT32_MIN, 20}, {-1, 20}, {0, 20},   {507, 20}, {508, 5},       {1269, 5},
        {1270, 2},      {1500, 2}, {2539, 2}, {2540, 1}, {INT32_MAX, 1},
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kCases[i].pages, ContinuousPagesPerCut(kCases[i].feedLength));
    }
}

// One job as the spooler got it: the job header (whatever its writer sends), then the rest.
struct Received {
    std::string header;
    std::string rest;
    std::vector<DWORD> writes;
};

// The header is the part of the first write before `firstAfterHeader`.
Received Receive(const std::string& firstAfterHeader)
{
    Received job;
    std::vector<host::PrintJob> jobs = host::PrintJobs();
    if (jobs.empty() || jobs.back().writes.empty())
        return job;
    const std::string bytes(jobs.back().bytes.begin(), jobs.back().bytes.end());
    job.writes = jobs.back().writes;
    const size_t headerSize = job.writes[0] >= firstAfterHeader.size() ? job.writes[0] - firstAfterHeader.size() : 0;
    job.header = bytes.substr(0, headerSize);
    job.rest = bytes.substr(headerSize);
    return job;
}

std::vector<DWORD> WriteSizes(const std::string& header, const std::vector<std::string>& writes)
{
    std::vector<DWORD> sizes;
    for (const std::string& write : writes)
        sizes.push_back(static_cast<DWORD>((sizes.empty() ? header.size() : 0) + write.size()));
    return sizes;
}

struct SheetCase {
    const char* name;
    std::function<void(PageFlowTest*)> setup;
    std::vector<size_t> writesAfterPage;   // WritePrinter calls made once each EndPage returned
    std::vector<std::string> writes;       // each WritePrinter call, the first after the job header
};

// Each sheet goes out at the EndPage that fills it (or at EndDoc), in one flush;
// pages still waiting for their sheet send nothing.
TEST_F(PageFlowTest, SheetsAreEjectedAndFlushedWhenFull)
{
    const std::string e = kEject;
    const std::string r = kRotationReset;
    const std::string t3 = Trailer(kA4Window, 3);
    // A4's printable area; a 2-up sheet turned, its cell's frame; a 1500 length of
    // continuous paper upright, and turned (portrait codes with the page turned by 270),
    // its first page at the length's corner.
    const SheetForm plain{"0", "26", "6d1e68F", "5713.2x8179.2Y", "100x0Y", 0};
    const SheetForm nup{"1", "26", "6d1e68F", "3976.8x5692.8Y", "108x8Y", 0};
    const SheetForm roll{"0", "102", "6d0e66F", "5713.2x4010.4Y", "0x0Y", 0};
    const SheetForm turnedRoll{"0", "102", "6d0e66F", "5713.2x4010.4Y", "0x0Y", 270};
    const std::string a1 = SheetSetup(plain, true), a = SheetSetup(plain, false);
    // 2-up: the first cell at the printable offset and the N-up frame, the second half a sheet on.
    const std::string n1 = SheetSetup(nup, true), n = SheetSetup(nup, false);
    const std::string n2 = "\x1b*c3976.8x5692.8Y" + CellAnchor("3421x8") + CellAnchor("3421x8");
    // The next page of a continuous length: one sheet height on; turned, the frame size only.
    const std::string c2 = "\x1b*c5713.2x4010.4Y" + CellAnchor("0x3342"), l2 = "\x1b*c5713.2x4010.4Y";
    const std::string c1 = SheetSetup(roll, true), c = SheetSetup(roll, false);
    const std::string l1 = SheetSetup(turnedRoll, true), l = SheetSetup(turnedRoll, false);
    const SheetCase cases[] = {
        {"three plain pages", [](PageFlowTest*) {}, {1, 2, 3}, {a1 + e, a + e, a + e, t3}},
        {"2-up, three pages: the first SendPage sends nothing, EndDoc ejects the second sheet",
         [](PageFlowTest* test) {
             test->Set(SettingId::NupColumns, 1);
             test->Set(SettingId::NupRows, 2);
         },
         {0, 1, 1}, {n1 + n2 + e, n + e + Trailer("IW0,0,3313,4744", 3, 2)}},
        {"continuous 1500 portrait, five pages: cut after every second, EndDoc cuts the fifth",
         [](PageFlowTest* test) { test->ContinuousPaper(DMORIENT_PORTRAIT, 1500); }, {0, 1, 1, 2, 2},
         // EndDoc's rotation reset is in force
         {c1 + c2 + e, c + c2 + e, c + e + Trailer("IW0,0,4760,3342", 5, 1, kContinuousPaperId)}},
        {"continuous landscape, three pages: the reset at every page end, sent after each turned set-up",
         [](PageFlowTest* test) { test->ContinuousPaper(DMORIENT_LANDSCAPE, 1500); }, {0, 1, 1},
         {l1 + r + l2 + e, l + r + e + Trailer("IW0,0,3342,4760", 3, 1, kContinuousPaperId)}},
    };
    for (const SheetCase& row : cases) {
        SCOPED_TRACE(row.name);
        FreshDevmode();
        row.setup(this);
        host::ClearPrintJobs();
        HDC hdc = CreatePrinterDc();
        ASSERT_NE(nullptr, hdc);
        ASSERT_GT(StartDocument(hdc), 0);
        for (size_t page = 0; page < row.writesAfterPage.size(); ++page) {
            SCOPED_TRACE(page + 1);
            ASSERT_GT(StartPage(hdc), 0);
            ASSERT_GT(EndPage(hdc), 0);
            EXPECT_EQ(row.writesAfterPage[page], JobWrites().size());
        }
        ASSERT_GT(EndDoc(hdc), 0);
        const Received job = Receive(row.writes.front());
        EXPECT_EQ(0u, job.header.rfind(kUel, 0)) << VisibleBytes(job.header);
        std::string rest;
        for (const std::string& write : row.writes)
            rest += write;
        EXPECT_STREAM(rest, job.rest);
        EXPECT_EQ(WriteSizes(job.header, row.writes), job.writes);
        EXPECT_TRUE(DeleteDC(hdc));
    }
}

TEST_F(PageFlowTest, DocumentWithoutPagesWritesNothing)
{
    HDC hdc = CreatePrinterDc();
    ASSERT_NE(nullptr, hdc);
    ASSERT_GT(StartDocument(hdc), 0);
    EXPECT_GT(EndDoc(hdc), 0);
    ASSERT_EQ(1u, host::PrintJobs().size());
    EXPECT_TRUE(host::PrintJobs().back().bytes.empty());
    EXPECT_TRUE(JobWrites().empty());
    EXPECT_TRUE(DeleteDC(hdc));
}

// Bytes go to the spooler in whole blocks as the buffer fills, and the rest at the
// page's and the job's end.
TEST_F(PageFlowTest, FullBlocksReachWritePrinterAsTheyFill)
{
    constexpr WORD kPayload = 10000;
    std::vector<char> escape(sizeof(WORD) + kPayload);
    std::memcpy(escape.data(), &kPayload, sizeof(WORD));
    for (WORD i = 0; i < kPayload; ++i)
        escape[sizeof(WORD) + i] = static_cast<char>('a' + i % 26);
    const std::string payload(escape.begin() + sizeof(WORD), escape.end());

    HDC hdc = CreatePrinterDc();
    ASSERT_NE(nullptr, hdc);
    ASSERT_GT(StartDocument(hdc), 0);
    ASSERT_GT(StartPage(hdc), 0);
    ASSERT_GT(ExtEscape(hdc, PASSTHROUGH, static_cast<int>(escape.size()), escape.data(), 0, nullptr), 0);
    const std::vector<DWORD> duringPage = JobWrites();
    ASSERT_GT(EndPage(hdc), 0);
    const std::vector<DWORD> afterPage = JobWrites();
    ASSERT_GT(EndDoc(hdc), 0);

    const Received job = Receive("");
    const std::string bytes = job.header + job.rest;
    ASSERT_GT(bytes.size(), payload.size() + kEject.size() + kTrailer.size());
    const size_t headerSize = bytes.size() - payload.size() - kEject.size() - kTrailer.size();
    EXPECT_EQ(0u, bytes.rfind(kUel, 0));
    EXPECT_STREAM(payload + kEject + kTrailer, bytes.substr(headerSize));
    const DWORD page = static_cast<DWORD>(headerSize + payload.size() + kEject.size());
    const std::vector<DWORD> blocks((headerSize + payload.size()) / kSpoolBlockBytes, kSpoolBlockBytes);
    EXPECT_EQ(blocks, duringPage);
    std::vector<DWORD> expected = blocks;
    expected.push_back(page - static_cast<DWORD>(blocks.size()) * kSpoolBlockBytes);
    EXPECT_EQ(expected, afterPage);
    expected.push_back(Size(kTrailer));
    EXPECT_EQ(expected, job.writes);
    EXPECT_TRUE(DeleteDC(hdc));
}

// Bytes for the printer (PASSTHROUGH) that come before the first page wait for the job
// header and follow it, in the order received; a document without pages sends none.
TEST_F(PageFlowTest, PassThroughBeforeTheFirstPageFollowsTheJobHeader)
{
    auto print = [this](const std::vector<std::string>& before, const std::string& onPage, int pages) {
        HDC hdc = CreatePrinterDc();
        EXPECT_NE(nullptr, hdc);
        EXPECT_GT(StartDocument(hdc), 0);
        for (const std::string& bytes : before)
            EXPECT_EQ(1, PassThrough(hdc, bytes));
        for (int page = 0; page < pages; ++page) {
            EXPECT_GT(StartPage(hdc), 0);
            if (!onPage.empty()) {
                EXPECT_EQ(1, PassThrough(hdc, onPage));
            }
            EXPECT_GT(EndPage(hdc), 0);
        }
        EXPECT_GT(EndDoc(hdc), 0);
        EXPECT_TRUE(DeleteDC(hdc));
        return JobBytes();
    };
    const std::string plain = print({}, "", 1);
    ASSERT_GT(plain.size(), kEject.size() + kTrailer.size());
    // Held bytes follow the job header, ahead of the sheet's set-up (its paper source first);
    // bytes sent on the page follow the set-up.
    const size_t header = plain.find("\x1b&l7H");
    const size_t page = plain.size() - kEject.size() - kTrailer.size();
    ASSERT_LT(header, page);
    EXPECT_STREAM(plain.substr(0, header) + "ABCDE" + plain.substr(header, page - header) + "xyz" + plain.substr(page),
                  print({"ABC", "DE"}, "xyz", 1));
    EXPECT_EQ(0u, plain.rfind(kUel, 0));
    EXPECT_STREAM("", print({"ABC"}, "", 0));
}

// Held bytes that cannot be held fail their escape, and the job; held bytes that cannot be
// sent after the header fail the first page. Nothing after the failure reaches the spooler.
TEST_F(PageFlowTest, HeldPassThroughThatFailsFailsTheJob)
{
    const struct {
        const char* name;
        const char* failing;   // made to fail once: at the escape, or else at the first page
        bool atEscape;
    } rows[] = {
        {"no room to hold it", "GlobalAlloc", true},
        {"not handed over", "WritePrinter", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        HDC hdc = CreatePrinterDc();
        ASSERT_NE(nullptr, hdc);
        ASSERT_GT(StartDocument(hdc), 0);
        // The allocation failure is meant for the driver's copy, not the UI library's event.
        if (row.atEscape)
            host::InjectFailure(row.failing, 1);
        EXPECT_EQ(row.atEscape ? 0 : 1, row.atEscape ? PassThroughToDriver(hdc, std::string(5000, 'p'))
                                                     : PassThrough(hdc, std::string(5000, 'p')));   // more than a block
        if (!row.atEscape)
            host::InjectFailure(row.failing, 1);
        EXPECT_LE(StartPage(hdc), 0);
        host::ClearFaults();
        EXPECT_LE(EndDoc(hdc), 0);
        EXPECT_EQ(std::string::npos, JobBytes().find("ppp"));
        EXPECT_TRUE(DeleteDC(hdc));
    }
}

// A cancel resets the printer and still ends and counts the sheet; the page fails. The
// spooler refuses a cancelled job's bytes, so they are read from the DC's spool buffer.
TEST_F(PageFlowTest, CancelResetsThePrinterAndEndsTheSheet)
{
    PDEV* pdev = OpenDc();
    ASSERT_NE(nullptr, pdev);
    ASSERT_GT(StartDocument(hdc_), 0);
    ASSERT_GT(StartPage(hdc_), 0);
    const std::string before(pdev->spool.base, pdev->spool.base + pdev->spool.fill);
    host::CancelPrintJobs(true);
    EXPECT_FALSE(VectorSendPage(pso_));
    EXPECT_STREAM(before + "\x1b" "E" + kEject, std::string(pdev->spool.base, pdev->spool.base + pdev->spool.fill));
    EXPECT_EQ(1u, pdev->flow.sheetCount);
    EXPECT_EQ(1u, pdev->flow.facesSent);
    EXPECT_LE(EndPage(hdc_), 0);   // GDI's own DrvSendPage of the page fails the same way
    EXPECT_TRUE(host::PrintJobs().back().bytes.empty());
    EXPECT_TRUE(host::PrintJobs().back().aborted);
    Close();   // DeleteDC succeeds
}

// A secure job's blocks stay with the driver until the job ends: no page end flushes.
TEST_F(PageFlowTest, SecureJobFlushesOnlyAtItsEnd)
{
    const std::string ini = host::LinuxPathOf(driverFolder_ + u"ZBN36.INI");
    std::ifstream in(ini, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const size_t at = text.find(";CryptoDll=");
    ASSERT_NE(std::string::npos, at);
    text.erase(at, 1);
    std::filesystem::remove(ini);   // replaced, not written over: it is a link to the package's own
    std::ofstream(ini, std::ios::binary) << text;
    const std::u16string plugin = driverFolder_ + u"ZBN36CRY.DLL";
    PlaceFile(std::string(ZBN36_PLUGIN_DIR) + "/crypto_standin.so", plugin);
    Set(SettingId::SecureMode, 1);

    HDC hdc = CreatePrinterDc();
    ASSERT_NE(nullptr, hdc);
    ASSERT_GT(StartDocument(hdc), 0);
    const std::u16string path = plugin + u'\0';
    ASSERT_GT(ExtEscape(hdc, static_cast<int>(PrivateEscape::CryptoPluginPath),
                        static_cast<int>(path.size() * sizeof(char16_t)), reinterpret_cast<const char*>(path.data()),
                        0, nullptr),
              0);
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        ASSERT_GT(StartPage(hdc), 0);
        ASSERT_GT(EndPage(hdc), 0);
        EXPECT_TRUE(JobWrites().empty());
    }
    ASSERT_GT(EndDoc(hdc), 0);
    const std::string bytes = JobBytes();
    EXPECT_FALSE(JobWrites().empty());
    EXPECT_NE(std::string::npos, bytes.find(crypto_standin::kStartBytes)) << VisibleBytes(bytes);
    EXPECT_NE(std::string::npos, bytes.find(crypto_standin::kEndBytes)) << VisibleBytes(bytes);
    EXPECT_EQ(std::string::npos, bytes.find(kEject + kEject));   // the pages went out encrypted
    EXPECT_TRUE(DeleteDC(hdc));
}

// The write that fails fails its page, and nothing more reaches the spooler.
TEST_F(PageFlowTest, FailedWriteFailsThatCallAndEveryLaterOne)
{
    HDC hdc = CreatePrinterDc();
    ASSERT_NE(nullptr, hdc);
    ASSERT_GT(StartDocument(hdc), 0);
    ASSERT_GT(StartPage(hdc), 0);
    ASSERT_GT(EndPage(hdc), 0);
    host::InjectFailure("WritePrinter", 1);
    ASSERT_GT(StartPage(hdc), 0);   // this page's bytes are only buffered
    EXPECT_LE(EndPage(hdc), 0);
    EXPECT_LE(StartPage(hdc), 0);
    EXPECT_LE(EndDoc(hdc), 0);
    const Received job = Receive(kEject);
    EXPECT_STREAM(kEject, job.rest);
    EXPECT_EQ(WriteSizes(job.header, {kEject}), job.writes);
    EXPECT_TRUE(host::PrintJobs().back().aborted);
    EXPECT_TRUE(DeleteDC(hdc));
}

// --- the document state, on a PDEV of this library (not a DC's) over the package's settings

class VectorFlowTest : public VectorPdevTest {
protected:
    // The PDEV and its device surface as GDI hands it to the page calls.
    void Enable()
    {
        ASSERT_NE(nullptr, EnablePdev());
        so_ = SURFOBJ{};
        so_.dhsurf = reinterpret_cast<DHSURF>(pdev_);
        so_.dhpdev = reinterpret_cast<DHPDEV>(pdev_);
    }

    SURFOBJ so_ = {};
};

// Every ejected sheet derives its extents again from the cell: a 2-up sheet on portrait A4
// lays its cells landscape, and the image-shift extent is the physical page as they lie.
TEST_F(VectorFlowTest, SendPageDerivesTheSheetExtentsAgain)
{
    ASSERT_NE(nullptr, OpenDcWith({{SettingId::RasterMode, 0}, {SettingId::NupColumns, 1}, {SettingId::NupRows, 2}}));
    StartDocument();
    const SIZEL sheet = pdev_->geometry.nupSheetExtent;
    ASSERT_GT(sheet.cx, sheet.cy) << "landscape 2-up sheet";
    for (int page = 0; page < 2; ++page) {
        ASSERT_TRUE(VectorStartPage(pso_));
        pdev_->geometry.nupSheetExtent = SIZEL{0, 0};
        pdev_->imposition.shiftExtent = SIZEL{0, 0};
        ASSERT_TRUE(VectorSendPage(pso_));
    }
    EXPECT_EQ(sheet.cx, pdev_->geometry.nupSheetExtent.cx);
    EXPECT_EQ(sheet.cy, pdev_->geometry.nupSheetExtent.cy);
    EXPECT_EQ(pdev_->geometry.physicalPageWidth, pdev_->imposition.shiftExtent.cx);
    EXPECT_EQ(pdev_->geometry.physicalPageHeight, pdev_->imposition.shiftExtent.cy);
}

// A new document empties the counters and the text caches and converts the image shift
// (0.1 mm) to pixels, truncated toward zero; a poster has none.
TEST_F(VectorFlowTest, NewDocumentStartsFromItsSettings)
{
    struct Case {
        INT layout;
        INT shiftX;
        INT shiftY;
        INT secure;
        LONG pixelsX;   // at 600 dpi
        LONG pixelsY;
        BOOL pclText;
    };
    constexpr Case kCases[] = {
        {0, 0, 0, 0, 0, 0, TRUE},
        {0, -5, 127, 0, -11, 300, FALSE},    // -11.8 truncates to -11, not -12
        {0, 200, -200, 1, 472, -472, FALSE},
        {2, 100, 100, 0, 0, 0, FALSE},       // poster
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& row = kCases[i];
        SCOPED_TRACE(i);
        ASSERT_TRUE(holder_.Init(printer_, info_, nullptr));
        Set(SettingId::RasterMode, 0);
        Set(SettingId::LayoutKind, row.layout);
        Set(SettingId::ImageShiftX, row.shiftX);
        Set(SettingId::ImageShiftY, row.shiftY);
        Set(SettingId::SecureMode, row.secure);
        Enable();
        ASSERT_EQ(600, pdev_->dpi);
        PageFlow& flow = pdev_->flow;
        flow.sheetCount = flow.cellsOnSheet = flow.logicalPageCount = flow.facesSent = flow.continuousCount = 9;
        flow.pclTextAllowed = !row.pclText;
        pdev_->textCaches = TextCaches{7, 7, TRUE, 7, {7, 7}, 7, 7, {7, 7}, {}};
        *pdev_->softFontMask = 0xFFFFFFFF;
        pdev_->documentValue = 7;
        pdev_->stampPages = 7;
        ASSERT_TRUE(VectorStartDoc(&so_, const_cast<LPWSTR>(u"state")));
        EXPECT_TRUE(HasJobFlag(pdev_, JobFlag::DocStarted));
        EXPECT_EQ(row.pixelsX, pdev_->imageShiftX);
        EXPECT_EQ(row.pixelsY, pdev_->imageShiftY);
        EXPECT_EQ(row.pclText, flow.pclTextAllowed);
        EXPECT_EQ(static_cast<DWORD>(row.secure != 0), pdev_->secureJob.startPending);
        EXPECT_EQ(static_cast<DWORD>(row.secure != 0), pdev_->secureJob.streamOn);
        for (DWORD counter : {flow.sheetCount, flow.cellsOnSheet, flow.logicalPageCount, flow.facesSent,
                              flow.continuousCount})
            EXPECT_EQ(0u, counter);
        const TextCaches& caches = pdev_->textCaches;
        EXPECT_EQ(0u, caches.selectedFont);
        EXPECT_EQ(-1, caches.printDirection);
        EXPECT_FALSE(caches.fontDefinitionValid);
        EXPECT_EQ(4095u, caches.labelTerminator);
        EXPECT_EQ(0, caches.scalableFont[0]);
        EXPECT_EQ(-1, caches.textParsing);   // printer info 24 is off in the package
        EXPECT_EQ(0, caches.textPath);
        EXPECT_EQ(0, caches.labelDirection[1]);
        EXPECT_EQ(0u, *pdev_->softFontMask);
        EXPECT_EQ(0u, pdev_->documentValue);
        EXPECT_EQ(1u, pdev_->stampPages);
        EXPECT_NE(nullptr, pdev_->spool.base);
        EXPECT_TRUE(VectorEndDoc(&so_));   // no page: nothing to write
        EXPECT_EQ(nullptr, pdev_->spool.base);
        EXPECT_FALSE(HasJobFlag(pdev_, JobFlag::DocStarted));
        Close();
    }
}

// A document restarted by a PDEV reset keeps its counters; only one that is not inside
// an N-up sheet makes every cached writer send again.
TEST_F(VectorFlowTest, RestartedDocumentKeepsItsCounters)
{
    for (DWORD openCells : {0u, 1u}) {
        SCOPED_TRACE(openCells);
        Enable();
        SetJobFlag(pdev_, JobFlag::Restarted);
        SetJobFlag(pdev_, JobFlag::HeaderSent);
        PageFlow& flow = pdev_->flow;
        flow.sheetCount = 3;
        flow.logicalPageCount = 5;
        flow.cellsOnSheet = openCells;
        flow.pageRotation = 270;
        flow.baseRotation = 180;
        pdev_->documentValue = 7;
        ASSERT_TRUE(VectorStartDoc(&so_, const_cast<LPWSTR>(u"restart")));
        EXPECT_EQ(3u, flow.sheetCount);
        EXPECT_EQ(5u, flow.logicalPageCount);
        EXPECT_EQ(7u, pdev_->documentValue);
        EXPECT_EQ(openCells == 0 ? TRUE : FALSE, flow.resendAll);
        EXPECT_EQ(openCells == 0 ? 0u : 90u, flow.totalRotation);   // (270 + 180) - 360 on the open sheet
        ClearJobFlag(pdev_, JobFlag::HeaderSent);   // nothing of this test's job reaches a spooler
        EXPECT_TRUE(VectorEndDoc(&so_));
        EXPECT_FALSE(HasJobFlag(pdev_, JobFlag::Restarted));
        Close();
    }
}

// On a booklet the image shift turns with the sheet at the first page.
TEST_F(VectorFlowTest, BookletTurnsTheImageShiftWithTheSheet)
{
    struct Case {
        bool swap;
        short orientation;
        LONG x;
        LONG y;
    };
    // ImageShiftX 10, ImageShiftY -20 are (23, -47) pixels at 600 dpi.
    constexpr Case kCases[] = {
        {true, DMORIENT_PORTRAIT, -47, -23},
        {false, DMORIENT_LANDSCAPE, 47, 23},
        {true, DMORIENT_LANDSCAPE, 23, -47},
        {false, DMORIENT_PORTRAIT, 23, -47},
    };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& row = kCases[i];
        SCOPED_TRACE(i);
        ASSERT_TRUE(holder_.Init(printer_, info_, nullptr));
        Set(SettingId::RasterMode, 0);
        Set(SettingId::LayoutKind, 1);
        Set(SettingId::ImageShiftSwap, row.swap ? 1 : 0);
        Set(SettingId::ImageShiftX, 10);
        Set(SettingId::ImageShiftY, -20);
        Set(SettingId::Orientation, row.orientation);
        holder_.devmode->dmFields |= DM_ORIENTATION;
        Enable();
        ASSERT_EQ(row.orientation, pdev_->devmode->dmOrientation);
        ASSERT_TRUE(VectorStartDoc(&so_, const_cast<LPWSTR>(u"booklet")));
        ASSERT_EQ(23, pdev_->imageShiftX);
        ASSERT_TRUE(VectorStartPage(&so_));
        EXPECT_EQ(row.x, pdev_->imageShiftX);
        EXPECT_EQ(row.y, pdev_->imageShiftY);
        EXPECT_TRUE(HasJobFlag(pdev_, JobFlag::HeaderSent));
        EXPECT_FALSE(HasJobFlag(pdev_, JobFlag::PaperChanged)) << "the first sheet's set-up sent the page size";
        EXPECT_EQ(1u, pdev_->flow.logicalPageCount);
        FreeOutputBuffers(pdev_);   // the job never reaches a spooler
        Close();
    }
}

}  // namespace
