// The table of the 256 ternary raster operations: each through BitBlt on a printer DC of the
// vector path (a memory DC's source, a solid brush, a page already drawn), recorded as printed
// by the printer or left to the engine; and the engine's own drawing of the same calls on a
// memory DC at 75 dpi, checked against the operation's truth table; and the printed page, decoded
// at 75 dpi, against that drawing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/database/setting_ids.h"
#include "host/testing.h"
#include "tests/support/page_reader.h"
#include "tests/support/printer_dc_fixture.h"

namespace {

constexpr int kEngineDpi = 75;
constexpr int kCell = 12;          // one brush's square, in 75-dpi pixels
constexpr int kBlockWidth = 2 * kCell + 4;   // a black-brush and a white-brush square, a gap
constexpr int kBlockHeight = kCell + 4;
constexpr int kColumns = 16;
constexpr int kMargin = 40;        // from the page's corner, 75-dpi pixels
constexpr COLORREF kBrushes[2] = {RGB(0, 0, 0), RGB(255, 255, 255)};

// Where ROP r's block starts, in 75-dpi pixels.
POINT BlockAt(int rop)
{
    return POINT{kMargin + (rop % kColumns) * kBlockWidth, kMargin + (rop / kColumns) * kBlockHeight};
}

// One scene, drawn at `scale` device pixels per 75-dpi pixel: the page's destination is white on
// the left of each square and black on the right; the source is white above and black below; the
// brush is black in the first square and white in the second.
struct Scene {
    int scale;
    HDC source = nullptr;   // a memory DC holding the source square
    HBITMAP sourceBitmap = nullptr;
    HGDIOBJ sourceFirst = nullptr;

    explicit Scene(int s) : scale(s)
    {
        source = CreateCompatibleDC(nullptr);
        BITMAPINFOHEADER h{sizeof(BITMAPINFOHEADER), kCell * s, -kCell * s, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        sourceBitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&h), DIB_RGB_COLORS, &bits,
                                        nullptr, 0);
        sourceFirst = SelectObject(source, sourceBitmap);
        PatBlt(source, 0, 0, kCell * s, kCell * s / 2, WHITENESS);
        PatBlt(source, 0, kCell * s / 2, kCell * s, kCell * s / 2, BLACKNESS);
    }
    ~Scene()
    {
        SelectObject(source, sourceFirst);
        DeleteObject(sourceBitmap);
        DeleteDC(source);
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The page under ROP r's block; `offset` moves it from the 75-dpi place to the DC's.
    BOOL Destination(HDC hdc, int rop, POINT offset) const
    {
        const POINT at = BlockAt(rop);
        BOOL drawn = TRUE;
        for (int square = 0; square < 2; ++square) {
            const int x = (at.x + square * kCell) * scale - offset.x;
            const int y = at.y * scale - offset.y;
            drawn &= PatBlt(hdc, x, y, kCell * scale / 2, kCell * scale, WHITENESS);
            drawn &= PatBlt(hdc, x + kCell * scale / 2, y, kCell * scale / 2, kCell * scale, BLACKNESS);
        }
        return drawn;
    }
    // ROP r itself over its block: one BitBlt a square.
    BOOL Blit(HDC hdc, int rop, POINT offset) const
    {
        const POINT at = BlockAt(rop);
        BOOL drawn = TRUE;
        for (int square = 0; square < 2; ++square) {
            HBRUSH brush = CreateSolidBrush(kBrushes[square]);
            HGDIOBJ previous = SelectObject(hdc, brush);
            drawn &= BitBlt(hdc, (at.x + square * kCell) * scale - offset.x, at.y * scale - offset.y, kCell * scale,
                            kCell * scale, source, 0, 0, static_cast<DWORD>(rop) << 16);
            SelectObject(hdc, previous);
            DeleteObject(brush);
        }
        return drawn;
    }
};

// One operation's record: what the printer DC's call did, and the engine's own picture of it.
struct RopRecord {
    int rop = 0;
    bool answered = false;        // BitBlt on the printer DC returned TRUE
    bool engine = false;          // the engine drew (part of) it
    std::vector<COLORREF> expected;  // the block at 75 dpi, row by row, as the engine drew it
};

// The engine's drawing: all 256 blocks on one memory DC at 75 dpi.
class EnginePage {
public:
    EnginePage(int width, int height) : width_(width), height_(height)
    {
        dc_ = CreateCompatibleDC(nullptr);
        BITMAPINFOHEADER h{sizeof(BITMAPINFOHEADER), width, -height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        bitmap_ = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&h), DIB_RGB_COLORS,
                                   reinterpret_cast<void**>(&bits_), nullptr, 0);
        first_ = SelectObject(dc_, bitmap_);
        PatBlt(dc_, 0, 0, width, height, WHITENESS);
    }
    ~EnginePage()
    {
        SelectObject(dc_, first_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    EnginePage(const EnginePage&) = delete;
    EnginePage& operator=(const EnginePage&) = delete;

    HDC dc() const { return dc_; }
    COLORREF Pixel(int x, int y) const
    {
        const BYTE* at = bits_ + static_cast<size_t>(y) * Stride() + static_cast<size_t>(x) * 3;
        return RGB(at[2], at[1], at[0]);
    }
    std::vector<COLORREF> Block(int rop) const
    {
        std::vector<COLORREF> pixels;
        const POINT at = BlockAt(rop);
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < 2 * kCell; ++x)
                pixels.push_back(Pixel(at.x + x, at.y + y));
        return pixels;
    }

private:
    size_t Stride() const { return (static_cast<size_t>(width_) * 3 + 3) / 4 * 4; }
    int width_;
    int height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ first_ = nullptr;
    BYTE* bits_ = nullptr;
};

// The truth table: the result bit for brush P, source S and page D is the code's bit P S D.
COLORREF Truth(int rop, int x, int y)
{
    const int p = x >= kCell ? 1 : 0;
    const int s = y < kCell / 2 ? 1 : 0;
    const int d = (x % kCell) < kCell / 2 ? 1 : 0;
    return ((rop >> (p << 2 | s << 1 | d)) & 1) != 0 ? RGB(255, 255, 255) : RGB(0, 0, 0);
}

class RopTableTest : public DevmodeDriverTest {
protected:
    std::vector<RopRecord> Run()
    {
        std::vector<RopRecord> records(256);
        const int width = kMargin * 2 + kColumns * kBlockWidth;
        const int height = kMargin * 2 + (256 / kColumns) * kBlockHeight;
        EnginePage engine(width, height);
        const Scene engineScene(1);
        for (int rop = 0; rop < 256; ++rop) {
            EXPECT_TRUE(engineScene.Destination(engine.dc(), rop, POINT{0, 0}));
            EXPECT_TRUE(engineScene.Blit(engine.dc(), rop, POINT{0, 0}));
            records[rop].rop = rop;
            records[rop].expected = engine.Block(rop);
        }

        HDC hdc = CreatePrinterDc();
        EXPECT_NE(nullptr, hdc);
        if (hdc == nullptr)
            return records;
        const int dpi = GetDeviceCaps(hdc, LOGPIXELSX);
        const int scale = dpi / kEngineDpi;
        // The 75-dpi drawing is the sheet's; the DC's pixels start at the printable corner.
        const POINT offset{GetDeviceCaps(hdc, PHYSICALOFFSETX), GetDeviceCaps(hdc, PHYSICALOFFSETY)};
        const Scene printerScene(scale);
        DOCINFOW doc{sizeof(DOCINFOW), u"ROP table", nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(hdc, &doc), 0);
        EXPECT_GT(StartPage(hdc), 0);
        for (int rop = 0; rop < 256; ++rop) {
            printerScene.Destination(hdc, rop, offset);
            host::ClearEngineCalls();
            records[rop].answered = printerScene.Blit(hdc, rop, offset) != FALSE;
            for (const host::EngineCall& call : host::EngineCalls())
                records[rop].engine |= call.name.rfind("Eng", 0) == 0 && call.name != "EngCheckAbort";
        }
        EXPECT_GT(EndPage(hdc), 0);
        EXPECT_GT(EndDoc(hdc), 0);
        DeleteDC(hdc);
        const std::vector<host::PrintJob> jobs = host::PrintJobs();
        if (!jobs.empty())
            stream_.assign(jobs.back().bytes.begin(), jobs.back().bytes.end());
        return records;
    }
    std::string stream_;   // what the printer DC's job sent
};

// The decoded page's block of ROP r, moved by `shift`, as black and white (ink below mid-grey).
std::vector<COLORREF> PrintedBlock(const page_reader::PageBitmap& page, int rop, POINT shift)
{
    std::vector<COLORREF> pixels;
    const POINT at = BlockAt(rop);
    for (int y = 0; y < kCell; ++y) {
        for (int x = 0; x < 2 * kCell; ++x) {
            const int px = at.x + x + shift.x;
            const int py = at.y + y + shift.y;
            const uint32_t rgb = page.Inside(px, py) ? page.At(px, py) : 0xFFFFFF;
            const int grey = (30 * ((rgb >> 16) & 0xFF) + 59 * ((rgb >> 8) & 0xFF) + 11 * (rgb & 0xFF)) / 100;
            pixels.push_back(grey >= 128 ? RGB(255, 255, 255) : RGB(0, 0, 0));
        }
    }
    return pixels;
}

int Differing(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b)
{
    int differing = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        differing += a[i] != b[i];
    return differing;
}

TEST_F(RopTableTest, TheEnginesDrawingOfEachRopIsItsTruthTable)
{
    Set(SettingId::ColorMode, 1);
    const std::vector<RopRecord> records = Run();
    ASSERT_EQ(256u, records.size());
    int engine = 0;
    int answered = 0;
    for (const RopRecord& record : records) {
        SCOPED_TRACE("ROP3 " + std::to_string(record.rop));
        ASSERT_EQ(static_cast<size_t>(2 * kCell * kCell), record.expected.size());
        int wrong = 0;
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < 2 * kCell; ++x)
                wrong += record.expected[static_cast<size_t>(y) * 2 * kCell + x] != Truth(record.rop, x, y);
        EXPECT_EQ(0, wrong) << "pixels of the engine's block off the truth table";
        engine += record.engine ? 1 : 0;
        answered += record.answered ? 1 : 0;
    }
    // The printer's side is recorded for the comparison with the decoded page.
    RecordProperty("rops_to_the_engine", engine);
    RecordProperty("rops_answered", answered);
}

TEST_F(RopTableTest, EachRopPrintsWhatTheEngineDraws)
{
    Set(SettingId::ColorMode, 1);
    const std::vector<RopRecord> records = Run();
    ASSERT_EQ(256u, records.size());
    page_reader::ReaderOptions options;
    options.dpi = kEngineDpi;
    const page_reader::ReadResult read = page_reader::ReadPrinterStream(stream_, options);
    EXPECT_TRUE(read.unknown.empty()) << page_reader::UnknownText(read);
    ASSERT_EQ(1u, read.pages.size());
    const page_reader::PageBitmap& page = read.pages[0].bitmap;
    // Where the sheet's drawing lands on the decoded page (the page set-up still leaves the logical
    // page's offset to the printer's default): the shift that fits four unlike blocks best.
    POINT shift{0, 0};
    int best = -1;
    for (int dy = -40; dy <= 40; ++dy) {
        for (int dx = -40; dx <= 40; ++dx) {
            int differing = 0;
            for (int rop : {0x00, 0x0F, 0x3C, 0xF0})
                differing += Differing(records[rop].expected, PrintedBlock(page, rop, POINT{dx, dy}));
            if (best < 0 || differing < best) {
                best = differing;
                shift = POINT{dx, dy};
            }
        }
    }
    std::printf("ROP table: the page's drawing is shifted %ld, %ld pixels at %d dpi\n", static_cast<long>(shift.x),
                static_cast<long>(shift.y), kEngineDpi);
    int answered = 0;
    int engine = 0;
    for (const RopRecord& record : records) {
        SCOPED_TRACE("ROP3 " + std::to_string(record.rop));
        EXPECT_TRUE(record.answered) << "each code prints or goes to the engine";
        answered += record.answered ? 1 : 0;
        engine += record.engine ? 1 : 0;
        // Solid black and white only: no halftoning or palette rounding, so no tolerance.
        EXPECT_EQ(0, Differing(record.expected, PrintedBlock(page, record.rop, shift)))
            << (record.engine ? "drawn by the engine" : "printed by the printer");
    }
    EXPECT_EQ(256, answered);
    EXPECT_GT(engine, 0);
    EXPECT_LT(engine, 256) << "the printer prints some itself";
    std::printf("ROP table: %d of 256 codes through the engine, the others printed by the printer\n", engine);
}

}  // namespace
