// The raster path on the library's own PDEV: pages drawn into the band buffer band by band
// as GDI's band walk would, sent through the band output, and read back with the reference
// decoder; the raster job framing, N-up on the band buffer and the colour plug-in.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/testing.h"
#include "render/device/surfaces.h"
#include "render/output/color_plugin.h"
#include "render/output/imposition.h"
#include "render/output/output_bodies.h"
#include "render/output/raster_output.h"
#include "tests/support/adaptive_decoder.h"
#include "tests/support/live_pdev_fixture.h"
#include "tests/support/stream_splitter.h"

namespace {

using adaptive::DecodeRasterStream;
using adaptive::Row;
using adaptive::StreamRows;

// The test's page: noise in stretches, blank stretches, and row 5 of every 16 a copy of row 4.
bool Ink(LONG x, LONG y)
{
    if ((y / 64) % 3 == 1)
        return false;
    const LONG row = y % 16 == 5 ? y - 1 : y;
    const uint32_t h = static_cast<uint32_t>(x / 3) * 2654435761u ^ static_cast<uint32_t>(row) * 40503u;
    return ((h >> 13) & 7) == 0 || x == row % 997;
}

bool BitOf(const Row& row, LONG x)
{
    return static_cast<size_t>(x >> 3) < row.size() && (row[x >> 3] & (0x80 >> (x & 7))) != 0;
}

// Colour bands: each plane of a row keeps its own seed, as the printer's planes do, and
// the records of a block run through the planes in turn.
std::vector<Row> DecodePlanes(const std::string& stream, size_t planeBytes, std::string* error)
{
    std::vector<Row> rows;
    adaptive::Decoder planes[3] = {adaptive::Decoder(planeBytes), adaptive::Decoder(planeBytes),
                                   adaptive::Decoder(planeBytes)};
    size_t next = 0;
    auto emit = [&](const Row& row) {
        planes[next % 3].Emit(row);
        rows.push_back(row);
        ++next;
    };
    for (size_t p = 0; p + 3 < stream.size(); ++p) {
        if (stream[p] != 0x1B || stream[p + 1] != '*' || (stream[p + 2] != 'r' && stream[p + 2] != 'b'))
            continue;
        const char group = stream[p + 2];
        size_t q = p + 3;
        long value = 0;
        for (;;) {
            value = 0;
            if (q < stream.size() && stream[q] == '-')
                ++q;
            while (q < stream.size() && stream[q] >= '0' && stream[q] <= '9')
                value = value * 10 + (stream[q++] - '0');
            if (q >= stream.size())
                return rows;
            const char letter = stream[q++];
            if (group == 'r' && letter == 'A') {
                for (adaptive::Decoder& d : planes)
                    d.StartGraphic();
                next = 0;
            }
            if (letter >= 'A' && letter <= 'Z')
                break;
        }
        if (group != 'b' || stream[q - 1] != 'W')
            continue;
        const auto* data = reinterpret_cast<const uint8_t*>(stream.data() + q);
        const size_t n = static_cast<size_t>(value);
        for (size_t i = 0; i + 3 <= n;) {
            const int type = data[i];
            const size_t count = static_cast<size_t>(data[i + 1]) << 8 | data[i + 2];
            i += 3;
            if (type == 4 || type == 5) {
                for (size_t k = 0; k < count; ++k)
                    emit(type == 4 ? Row(planeBytes, 0) : planes[next % 3].seed);
                continue;
            }
            adaptive::Decoder& d = planes[next % 3];
            const size_t before = d.rows.size();
            if (!d.Method(type, data + i, count) || d.rows.size() != before + 1) {
                *error = d.error.empty() ? "record" : d.error;
                return rows;
            }
            rows.push_back(d.rows.back());
            ++next;
            i += count;
        }
        p = q + n - 1;
    }
    return rows;
}

class RasterOutputTest : public LivePdevTest {
protected:
    void TearDown() override
    {
        if (pdev_ != nullptr) {
            FreeOutputBuffers(pdev_);
            ReleaseColorDll(pdev_);
            RasterDisableSurface(pdev_);
        }
        LivePdevTest::TearDown();
    }

    // A printer DC's PDEV on the raster path over these settings and its band bitmap; colour
    // 0 gives the 1-bit band, which the PDEV set-up would make grey.
    SURFOBJ* Open(const std::vector<SettingRow>& rows, bool colour, DWORD bands = 0)
    {
        Set(SettingId::RasterMode, 1);
        for (const SettingRow& row : rows)
            Set(row.id, row.value);
        if (OpenDc() == nullptr)
            return nullptr;
        // The band surface is made again here, with the band count and colour mode asked for.
        EngUnlockSurface(pso_);
        pso_ = nullptr;
        if (!colour)
            SetPdev(SettingId::ColorMode, 0);
        RasterDisableSurface(pdev_);
        pdev_->surfaces.printerBandCount = bands;
        if (RasterEnableSurface(reinterpret_cast<DHPDEV>(pdev_)) == nullptr) {
            ADD_FAILURE() << "no band surface";
            return nullptr;
        }
        return pdev_->surfaces.bandSurfObj;
    }
    // A document around `body`, in a spooler job of its own: its whole stream.
    std::string Document(const std::function<void(SURFOBJ*)>& body)
    {
        SURFOBJ* so = pdev_->surfaces.bandSurfObj;
        return Capture([&](PDEV*) {
            EXPECT_TRUE(RasterStartDoc(so, nullptr));
            body(so);
            EXPECT_TRUE(RasterEndDoc(so));
        });
    }
    // One page through the band walk; each band filled from the page by `fill`.
    void BandedPage(SURFOBJ* so, const std::function<void(POINTL)>& fill)
    {
        pdev_->flow.bandIndex = 0;
        POINTL origin{};
        ASSERT_TRUE(RasterStartBanding(pdev_, so, &origin));
        for (int band = 0; !(origin.x == -1 && origin.y == -1); ++band) {
            ASSERT_LT(band, 64);
            fill(origin);
            ASSERT_TRUE(RasterNextBand(pdev_, so, &origin));
        }
    }
    void FillMono(POINTL origin, const std::function<bool(LONG, LONG)>& ink)
    {
        const PdevSurfaces& s = pdev_->surfaces;
        for (LONG y = 0; y < s.bandHeight; ++y) {
            BYTE* row = s.bandBuffer + static_cast<size_t>(y) * s.bandStride;
            std::memset(row, 0, s.bandStride);
            for (LONG x = 0; x < s.bandWidth; ++x) {
                const LONG px = origin.x + x, py = origin.y + y;
                if (px < s.area.cx && py < s.area.cy && ink(px, py))
                    row[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
            }
        }
    }
    LONG Units8(LONG v) const { return (v + 7) / 8 * 8; }
};

struct WalkRow {
    const char* name;
    bool landscape;
    INT mirrorPortrait;
    INT mirrorLandscape;
    INT negative;
    DWORD bands;
};

// Printer rows against the page: the walk, the transposition and the mirrors, across bands
// whose seeds and pending rows carry over. Blank stretches and duplicates are in the page.
TEST_F(RasterOutputTest, MonochromeBandsDecodeToThePage)
{
    const WalkRow rows[] = {
        {"portrait, 3 bands", false, 0, 0, 0, 3},
        {"portrait mirrored top to bottom", false, 1, 0, 0, 3},
        {"portrait mirrored left to right", false, 0, 1, 0, 2},
        {"landscape, 3 bands", true, 0, 0, 0, 3},
        {"landscape from the far end", true, 0, 1, 0, 2},
        {"negative image", false, 0, 0, 1, 1},
    };
    for (const WalkRow& row : rows) {
        SCOPED_TRACE(row.name);
        Close();
        holder_.Free();
        ASSERT_TRUE(holder_.Init(printer_, info_, nullptr));
        holder_.devmode->dmOrientation = row.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        SURFOBJ* so = Open({{SettingId::PrintQuality, 300}}, false, row.bands);
        ASSERT_NE(nullptr, so);
        SetPdev({{SettingId::MirrorPortrait, row.mirrorPortrait},
                 {SettingId::MirrorLandscape, row.mirrorLandscape},
                 {SettingId::NegativeImage, row.negative}});
        const SIZEL area = pdev_->surfaces.area;
        const std::string stream = Document([&](SURFOBJ* s) {
            BandedPage(s, [&](POINTL origin) { FillMono(origin, Ink); });
        });
        const LONG printerWidth = row.landscape ? area.cy : area.cx;
        const LONG printerRows = Units8(row.landscape ? area.cx : area.cy);
        const StreamRows decoded = DecodeRasterStream(stream, static_cast<size_t>((printerWidth + 7) / 8));
        ASSERT_TRUE(decoded.error.empty()) << decoded.error;
        ASSERT_EQ(1u, decoded.graphics);
        ASSERT_EQ(static_cast<size_t>(printerRows), decoded.rows.size());
        size_t wrong = 0;
        for (LONG r = 0; r < printerRows; ++r) {
            for (LONG c = 0; c < printerWidth; ++c) {
                LONG x = c, y = r;   // the page pixel behind printer pixel (c, r)
                if (row.landscape) {
                    x = row.mirrorLandscape ? printerRows - 1 - r : r;
                    y = row.mirrorPortrait ? c : area.cy - 1 - c;
                } else {
                    y = row.mirrorPortrait ? printerRows - 1 - r : r;
                    x = row.mirrorLandscape ? area.cx - 1 - c : c;
                }
                const bool onPage = x < area.cx && y < area.cy;
                const bool expected = (onPage && Ink(x, y)) != (row.negative != 0 && onPage);
                if (BitOf(decoded.rows[static_cast<size_t>(r)], c) != expected && ++wrong < 4)
                    ADD_FAILURE() << "printer pixel " << c << "," << r;
            }
        }
        EXPECT_EQ(0u, wrong);
    }
}

// A blank page: the page start, one empty-row record for the whole page, the page end.
TEST_F(RasterOutputTest, BlankBandSendsFramingAndEmptyRowsOnly)
{
    SURFOBJ* so = Open({}, false);
    ASSERT_NE(nullptr, so);
    const std::string stream = Document([&](SURFOBJ* s) {
        BandedPage(s, [&](POINTL origin) { FillMono(origin, [](LONG, LONG) { return false; }); });
    });
    const size_t start = stream.find("\x1b&u600D");
    ASSERT_NE(std::string::npos, start);
    const LONG rows = Units8(pdev_->surfaces.area.cy);
    const POINTL o = pdev_->flow.pageOrigin;
    const std::string expected = "\x1b&u600D\x1b*t600R\x1b*p" + std::to_string(o.x) + "x" + std::to_string(o.y) +
                                 "Y\x1b*r1A\x1b*b5m3W\x04" + std::string(1, static_cast<char>(rows >> 8)) +
                                 std::string(1, static_cast<char>(rows & 0xFF)) + "\x1b*r0C\x1b*v0O\x0c\x1b" "E";
    EXPECT_STREAM(expected, stream.substr(start, expected.size()));
    EXPECT_NE(std::string::npos, stream.find("\x1b%-12345X@PJL EOJ NAME = \"End \"\n\x1b%-12345X"));
}

// Two equal rows: a row record and a duplicate record; rows after them are empty.
TEST_F(RasterOutputTest, EqualRowsGiveOneRowAndADuplicateRecord)
{
    SURFOBJ* so = Open({}, false);
    ASSERT_NE(nullptr, so);
    const std::string stream = Document([&](SURFOBJ* s) {
        BandedPage(s, [&](POINTL origin) {
            FillMono(origin, [](LONG x, LONG y) { return (y == 8 || y == 9) && x < 16; });
        });
    });
    const size_t row = stream.find(std::string("\x00\x00\x02\xFF\xFF", 5));
    ASSERT_NE(std::string::npos, row) << "row 8 unencoded";
    EXPECT_EQ(std::string::npos, stream.find(std::string("\x00\x00\x02\xFF\xFF", 5), row + 1));
    EXPECT_NE(std::string::npos, stream.find(std::string("\x05\x00\x01", 3), row)) << "row 9 a duplicate";
    const StreamRows decoded = DecodeRasterStream(stream, static_cast<size_t>((pdev_->surfaces.area.cx + 7) / 8));
    ASSERT_GT(decoded.rows.size(), 10u);
    EXPECT_EQ(decoded.rows[8], decoded.rows[9]);
    EXPECT_EQ(0xFF, decoded.rows[9][1]);
}

// Pages of a 2 x 2 sheet drawn into cell 0 and sent unbanded: page k prints in cell k - 1;
// three pages leave the last cell empty on the sheet the document's end sends.
TEST_F(RasterOutputTest, NupPagesPrintInTheirCells)
{
    for (UINT pages : {4u, 3u}) {
        SCOPED_TRACE(testing::Message() << pages << " pages");
        Close();
        holder_.Free();
        ASSERT_TRUE(holder_.Init(printer_, info_, nullptr));
        SURFOBJ* so = Open({{SettingId::NupColumns, 2}, {SettingId::NupRows, 2}, {SettingId::PrintQuality, 300},
                            {SettingId::NupBorder, 0}},
                           false);
        ASSERT_NE(nullptr, so);
        ASSERT_FALSE(HasJobFlag(pdev_, JobFlag::Banding));
        const SIZEL cell = pdev_->surfaces.cell;
        const std::string stream = Document([&](SURFOBJ* s) {
            for (UINT page = 1; page <= pages; ++page) {
                pdev_->nupCellsPlaced += 1;   // the raster DrvStartPage
                pdev_->flow.bandIndex = 0;
                // Page k: k bars of 2 rows across cell 0, 8 rows apart.
                LONG x0 = 0, y0 = 0;
                GetNupCellOrigin(*pdev_, 0, &x0, &y0);
                const PdevSurfaces& b = pdev_->surfaces;
                for (UINT bar = 0; bar < page; ++bar) {
                    for (LONG y = 40 + 8 * static_cast<LONG>(bar); y < 42 + 8 * static_cast<LONG>(bar); ++y) {
                        BYTE* rowBits = b.bandBuffer + static_cast<size_t>(y0 + y) * b.bandStride;
                        for (LONG x = x0 + 20; x < x0 + cell.cx - 20; ++x)
                            rowBits[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
                    }
                }
                EXPECT_TRUE(RasterSendPage(s));
            }
        });
        const PdevSurfaces& b = pdev_->surfaces;
        const StreamRows decoded = DecodeRasterStream(stream, static_cast<size_t>((b.bandWidth + 7) / 8));
        ASSERT_TRUE(decoded.error.empty()) << decoded.error;
        ASSERT_EQ(1u, decoded.graphics) << "one sheet";
        for (UINT c = 0; c < 4; ++c) {
            LONG x0 = 0, y0 = 0;
            GetNupCellOrigin(*pdev_, c, &x0, &y0);
            UINT bars = 0;
            for (LONG y = 40; y < cell.cy - 1 && static_cast<size_t>(y0 + y) < decoded.rows.size(); y += 8)
                bars += BitOf(decoded.rows[static_cast<size_t>(y0 + y)], x0 + cell.cx / 2) ? 1 : 0;
            EXPECT_EQ(c < pages ? c + 1 : 0, bars) << "cell " << c;
        }
    }
}

struct RectRow {
    RECTL rect;
};

// Cell edges off the byte grid: exactly the rectangle's pixels change, on both sides.
TEST_F(RasterOutputTest, CellMovesAndClearsAreExactToThePixel)
{
    SURFOBJ* so = Open({{SettingId::PrintQuality, 300}}, false);
    ASSERT_NE(nullptr, so);
    PdevSurfaces& s = pdev_->surfaces;
    auto bit = [&](LONG x, LONG y) { return (s.bandBuffer[y * s.bandStride + (x >> 3)] & (0x80 >> (x & 7))) != 0; };
    const RectRow rects[] = {{{13, 2, 25, 5}}, {{0, 0, 12, 1}}, {{7, 3, 9, 4}}, {{16, 1, 40, 3}}, {{5, 5, 5, 9}}};
    for (const RectRow& row : rects) {
        const RECTL r = row.rect;
        SCOPED_TRACE(testing::Message() << r.left << "," << r.top << " - " << r.right << "," << r.bottom);
        std::memset(s.bandBuffer, 0xFF, static_cast<size_t>(s.bandStride) * 16);
        EXPECT_TRUE(ClearBandRect(pdev_, r));
        for (LONG y = 0; y < 16; ++y)
            for (LONG x = 0; x < 64; ++x)
                ASSERT_EQ(!(x >= r.left && x < r.right && y >= r.top && y < r.bottom), bit(x, y)) << x << "," << y;
    }
    // A 13 x 5 cell from (3, 1) to (21, 9): the pattern arrives whole, the source is clear.
    std::memset(s.bandBuffer, 0, static_cast<size_t>(s.bandStride) * 32);
    auto pattern = [](LONG x, LONG y) { return (x * 7 + y * 3) % 5 < 2; };
    for (LONG y = 0; y < 5; ++y)
        for (LONG x = 0; x < 13; ++x)
            if (pattern(x, y))
                s.bandBuffer[(1 + y) * s.bandStride + ((3 + x) >> 3)] |= static_cast<BYTE>(0x80 >> ((3 + x) & 7));
    const SIZEL keep = s.cell;
    s.cell = SIZEL{13, 5};
    MoveNupCell(pdev_, POINTL{21, 9}, POINTL{3, 1});
    s.cell = keep;
    for (LONG y = 0; y < 32; ++y) {
        for (LONG x = 0; x < 64; ++x) {
            const bool inTarget = x >= 21 && x < 34 && y >= 9 && y < 14;
            EXPECT_EQ(inTarget && pattern(x - 21, y - 9), bit(x, y)) << x << "," << y;
        }
    }
}

struct FrameRow {
    WORD dpi;
    INT border;
    std::vector<DWORD> pixelRuns;   // on, off, on, ... of one period, vertical lines
    std::vector<DWORD> byteRuns;    // the same in bytes, horizontal lines
};

std::vector<DWORD> Runs(const std::vector<bool>& line, size_t period)
{
    std::vector<DWORD> runs;
    for (size_t i = 0; i < period; ++i) {
        if (i == 0 || line[i] != line[i - 1])
            runs.push_back(0);
        ++runs.back();
    }
    return runs;
}

// Frame dashes: A = d/10, B = d/21, C = d/6 rounded to whole bytes, in pixels down a
// vertical line and in bytes along a horizontal one.
TEST_F(RasterOutputTest, FramePatternsFollowTheResolution)
{
    const FrameRow rows[] = {
        {300, 2, {48, 32}, {6, 4}},
        {300, 3, {16, 32}, {2, 4}},
        {300, 4, {48, 32, 16, 32}, {6, 4, 2, 4}},
        {300, 5, {48, 32, 16, 32, 16, 32}, {6, 4, 2, 4, 2, 4}},
        {600, 2, {104, 64}, {13, 8}},
        {600, 3, {32, 64}, {4, 8}},
        {600, 4, {104, 64, 32, 64}, {13, 8, 4, 8}},
        {600, 5, {104, 64, 32, 64, 32, 64}, {13, 8, 4, 8, 4, 8}},
        {1200, 2, {200, 120}, {25, 15}},
        {1200, 3, {56, 120}, {7, 15}},
        {1200, 4, {200, 120, 56, 120}, {25, 15, 7, 15}},
        {1200, 5, {200, 120, 56, 120, 56, 120}, {25, 15, 7, 15, 7, 15}},
        {600, 1, {}, {}},   // solid
    };
    SURFOBJ* so = Open({}, false);
    ASSERT_NE(nullptr, so);
    for (const FrameRow& row : rows) {
        SCOPED_TRACE(testing::Message() << row.dpi << " dpi, border " << row.border);
        pdev_->dpi = row.dpi;
        SetPdev(SettingId::NupBorder, row.border);
        DWORD pixelPeriod = 0, bytePeriod = 0;
        for (DWORD p : row.pixelRuns)
            pixelPeriod += p;
        for (DWORD p : row.byteRuns)
            bytePeriod += p;
        const size_t length = row.pixelRuns.empty() ? 512 : 2 * pixelPeriod;
        // Vertical: one pixel of bit 0 down 8-row groups.
        std::vector<bool> vertical;
        for (size_t pos = 0; pos < length; pos += 8) {
            std::vector<BYTE> rows8(8 * 4, 0);
            DrawNupFrameVertical(pdev_, rows8.data() + 1, 4, static_cast<DWORD>(pos), 0);
            for (size_t i = 0; i < 8; ++i) {
                vertical.push_back(rows8[i * 4 + 1] == 0x80);
                for (size_t b = 0; b < 4; ++b)
                    ASSERT_TRUE(b == 1 || rows8[i * 4 + b] == 0);
            }
        }
        std::vector<BYTE> line(row.byteRuns.empty() ? 64 : 2 * bytePeriod, 0);
        DrawNupFrameHorizontal(pdev_, line.data(), static_cast<DWORD>(line.size()));
        std::vector<bool> horizontal;
        for (BYTE b : line)
            horizontal.push_back(b == 0xFF);
        if (row.pixelRuns.empty()) {
            EXPECT_EQ(std::vector<bool>(vertical.size(), true), vertical);
            EXPECT_EQ(std::vector<bool>(horizontal.size(), true), horizontal);
            continue;
        }
        EXPECT_EQ(row.pixelRuns, Runs(vertical, pixelPeriod));
        EXPECT_EQ(row.byteRuns, Runs(horizontal, bytePeriod));
        EXPECT_TRUE(std::equal(vertical.begin(), vertical.begin() + pixelPeriod, vertical.begin() + pixelPeriod));
        EXPECT_TRUE(std::equal(horizontal.begin(), horizontal.begin() + bytePeriod, horizontal.begin() + bytePeriod));
    }
}

// Frame lines of a 2 x 2 sheet in the printed rows, monochrome and in every colour plane:
// the cell edges across and down.
TEST_F(RasterOutputTest, NupFramesLieOnTheCellEdges)
{
    for (bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "colour" : "monochrome");
        Close();
        holder_.Free();
        ASSERT_TRUE(holder_.Init(printer_, info_, nullptr));
        SURFOBJ* so = Open({{SettingId::NupColumns, 2}, {SettingId::NupRows, 2}, {SettingId::PrintQuality, 300},
                            {SettingId::NupBorder, 1}},
                           colour);
        ASSERT_NE(nullptr, so);
        const std::string stream = Document([&](SURFOBJ* s) {
            for (UINT page = 1; page <= 4; ++page) {
                pdev_->nupCellsPlaced += 1;
                pdev_->flow.bandIndex = 0;
                EXPECT_TRUE(RasterSendPage(s));
            }
        });
        const PdevSurfaces& b = pdev_->surfaces;
        std::vector<Row> rows;
        if (colour) {
            std::string error;
            const std::vector<Row> planes = DecodePlanes(stream, static_cast<size_t>((b.bandWidth + 7) / 8), &error);
            ASSERT_TRUE(error.empty()) << error;
            for (size_t i = 0; i + 2 < planes.size(); i += 3) {
                Row all = planes[i];
                for (size_t k = 0; k < all.size(); ++k)
                    all[k] = static_cast<uint8_t>(planes[i][k] & planes[i + 1][k] & planes[i + 2][k]);
                rows.push_back(all);
            }
        } else {
            const StreamRows decoded = DecodeRasterStream(stream, static_cast<size_t>((b.bandWidth + 7) / 8));
            ASSERT_TRUE(decoded.error.empty()) << decoded.error;
            rows = decoded.rows;
        }
        const SIZEL cell = b.cell;
        ASSERT_GE(rows.size(), static_cast<size_t>(2 * cell.cy));
        // Solid lines: down column 0, cell.cx and the last; across rows 0..7 and the group
        // holding row cell.cy; nothing inside a cell.
        for (LONG x : {LONG{0}, cell.cx, 2 * cell.cx - 1})
            for (LONG y : {LONG{10}, cell.cy + 20, 2 * cell.cy - 20})
                EXPECT_TRUE(BitOf(rows[static_cast<size_t>(y)], x)) << x << "," << y;
        EXPECT_TRUE(BitOf(rows[3], cell.cx / 2));
        EXPECT_TRUE(BitOf(rows[static_cast<size_t>(cell.cy)], cell.cx / 2));
        EXPECT_FALSE(BitOf(rows[static_cast<size_t>(cell.cy / 2)], cell.cx / 2));
        EXPECT_FALSE(BitOf(rows[static_cast<size_t>(cell.cy / 2)], cell.cx / 2 + 1));
    }
}

// A full-width row at 1200 dpi (wider than a fixed staging buffer takes whole): every
// row of noise is staged and sent intact.
TEST_F(RasterOutputTest, WideRowsAt1200DpiFit)
{
    SURFOBJ* so = Open({{SettingId::PrintMode, -4}, {SettingId::PrintQuality, 1200}}, false, 8);
    ASSERT_NE(nullptr, so);
    ASSERT_EQ(1200, pdev_->dpi);
    const SIZEL area = pdev_->surfaces.area;
    ASSERT_GT((area.cx + 7) / 8, 1100);
    auto noise = [](LONG x, LONG y) {
        return y >= 100 && y < 140 && ((static_cast<uint32_t>(x) * 2246822519u ^ static_cast<uint32_t>(y) * 3266489917u) >> 7) & 1;
    };
    const std::string stream = Document([&](SURFOBJ* s) { BandedPage(s, [&](POINTL o) { FillMono(o, noise); }); });
    const StreamRows decoded = DecodeRasterStream(stream, static_cast<size_t>((area.cx + 7) / 8));
    ASSERT_TRUE(decoded.error.empty()) << decoded.error;
    ASSERT_GT(decoded.rows.size(), 140u);
    for (LONG y = 99; y < 141; ++y)
        for (LONG x = 0; x < area.cx; x += 7)
            ASSERT_EQ(noise(x, y), BitOf(decoded.rows[static_cast<size_t>(y)], x)) << x << "," << y;
}

struct ResolutionRow {
    bool printQuality;
    SHORT yResolution;
    WORD modeFlags;
    const char* pjl;
    const char* pcl;
};

// RESOLUTION and the page's units: dmYResolution only with DM_PRINTQUALITY, else 600.
TEST_F(RasterOutputTest, ResolutionFollowsThePrintQualityField)
{
    const ResolutionRow rows[] = {
        {true, 300, 0, "RESOLUTION=300\n", "\x1b&u300D\x1b*t300R"},
        {true, 600, 0, "RESOLUTION=600\n", "\x1b&u600D\x1b*t600R"},
        {true, 1200, 0, "RESOLUTION=1200\n", "\x1b&u1200D\x1b*t1200R"},
        {true, 1200, 1, "RESOLUTION=V1200\n", "\x1b&u1200D\x1b*t1200R"},
        {false, 300, 0, "RESOLUTION=600\n", "\x1b&u600D\x1b*t600R"},
        {false, 1200, 1, "RESOLUTION=600\n", "\x1b&u600D\x1b*t600R"},
    };
    ASSERT_NE(nullptr, Open({}, false));
    for (const ResolutionRow& row : rows) {
        SCOPED_TRACE(testing::Message() << row.printQuality << " " << row.yResolution << " " << row.modeFlags);
        DEVMODEW* dm = pdev_->devmode;
        dm->dmFields = row.printQuality ? (dm->dmFields | DM_PRINTQUALITY) : (dm->dmFields & ~DM_PRINTQUALITY);
        dm->dmYResolution = row.yResolution;
        dm->dmDuplex = DMDUP_SIMPLEX;
        pdev_->modeFlags = row.modeFlags;
        const std::string header = Capture([](PDEV* p) { WriteRasterJobHeader(p); });
        EXPECT_NE(std::string::npos, header.find(std::string("@PJL SET ") + row.pjl)) << header;
        const std::string page = Capture([](PDEV* p) { WriteRasterPageStart(p); });
        EXPECT_EQ(0u, page.find(row.pcl)) << page;
    }
}

// Colour pages are turned by the printer: a paper fed turned (type flag bit 1) prints reverse
// portrait, and a landscape page takes the rotated landscape only when its paper is not turned.
TEST_F(RasterOutputTest, ColourOrientationFollowsTheTurnedFeed)
{
    struct Row {
        bool landscape;
        bool turnedFeed;
        INT rotate90;
        const char* orientation;
    };
    const Row rows[] = {
        {false, false, 0, "\x1b&l0O"}, {false, true, 0, "\x1b&l2O"}, {true, false, 1, "\x1b&l1O"},
        {true, true, 1, "\x1b&l3O"},   {true, false, 0, "\x1b&l3O"},
    };
    ASSERT_NE(nullptr, Open({}, true));
    const WORD typeFlag = pdev_->geometry.page.paperTypeFlag;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.landscape << " " << row.turnedFeed << " " << row.rotate90);
        pdev_->geometry.landscape = row.landscape ? 1 : 0;
        pdev_->geometry.page.paperTypeFlag = static_cast<WORD>(row.turnedFeed ? (typeFlag | 2) : (typeFlag & ~2));
        pdev_->rotate90 = row.rotate90;
        const std::string setup = Capture([](PDEV* p) { WriteRasterJobSetup(p); });
        EXPECT_NE(std::string::npos, setup.find(row.orientation)) << setup;
    }
}

// Papers 256, 263 and 264 take the DEVMODE size inside their record's area: the raster starts
// half the area they give up further right, on the monochrome page and on each colour band.
TEST_F(RasterOutputTest, CustomPapersStartHalfTheirLostAreaRight)
{
    auto cursorX = [](const std::string& stream) {
        const size_t at = stream.find("\x1b*p");
        return at == std::string::npos ? -1L : std::strtol(stream.c_str() + at + 3, nullptr, 10);
    };
    struct Row {
        SHORT paper;
        long shift;   // at 600 dpi, for 120 dots (1/300 inch) of area given up
    };
    const Row rows[] = {{256, 120}, {263, 120}, {264, 120}, {9, 0}, {257, 0}};
    ASSERT_NE(nullptr, Open({}, false));
    DEVMODEW* dm = pdev_->devmode;
    dm->dmFields |= DM_PRINTQUALITY;
    dm->dmYResolution = 600;
    dm->dmDuplex = DMDUP_SIMPLEX;
    for (bool band : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << (band ? "colour band " : "page ") << row.paper);
            dm->dmPaperSize = row.paper;
            auto start = [&](PDEV* p) { band ? WriteColorRasterStart(p) : WriteRasterPageStart(p); };
            pdev_->geometry.customAreaDifference = POINTL{0, 0};
            const long plain = cursorX(Capture(start));
            pdev_->geometry.customAreaDifference = POINTL{120, 40};
            EXPECT_EQ(plain + row.shift, cursorX(Capture(start)));
        }
    }
}

// A secure mode that encrypts cannot be honoured on this path: the job fails at its first
// band and nothing reaches the spooler, the PIN least of all.
TEST_F(RasterOutputTest, EncryptingSecureModeFailsTheRasterJob)
{
    SURFOBJ* so = Open({{SettingId::JobType, 2}}, false);
    ASSERT_NE(nullptr, so);
    SetPdev(SettingId::SecureMode, 1);
    ASSERT_TRUE(RasterStartDoc(so, nullptr));
    EXPECT_EQ(0u, pdev_->secureJob.streamOn);
    POINTL origin{};
    ASSERT_TRUE(RasterStartBanding(pdev_, so, &origin));
    EXPECT_FALSE(RasterNextBand(pdev_, so, &origin));
    EXPECT_TRUE(HasJobFlag(pdev_, JobFlag::WriteFailed));
    EXPECT_EQ(0u, pdev_->spool.fill) << "not a byte of the header, the PIN least of all";
    EXPECT_FALSE(RasterEndDoc(so));
    const std::vector<host::PrintJob> jobs = host::PrintJobs();
    for (const host::PrintJob& job : jobs)
        EXPECT_TRUE(job.bytes.empty());
}

// The package's colour module converts rows into cyan, magenta and yellow planes; solid
// colours give whole planes whatever the dither.
TEST_F(RasterOutputTest, ColourRowsBecomeThreePlanes)
{
    SURFOBJ* so = Open({}, true);
    ASSERT_NE(nullptr, so);
    ASSERT_EQ(static_cast<ULONG>(BMF_24BPP), so->iBitmapFormat);
    const PdevSurfaces& s = pdev_->surfaces;
    const size_t n = static_cast<size_t>((s.bandWidth + 7) / 8);
    // Rows 0-7 white, 8-15 black, 16-23 red, 24-31 blue, as the driver's RGB palette stores
    // them (bytes red, green, blue).
    const BYTE colours[4][3] = {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}, {0, 0, 255}};
    const BYTE expected[4][3] = {{0, 0, 0}, {0xFF, 0xFF, 0xFF}, {0, 0xFF, 0xFF}, {0xFF, 0xFF, 0}};   // C, M, Y
    const std::string stream = Document([&](SURFOBJ* surface) {
        BandedPage(surface, [&](POINTL origin) {
            for (LONG y = 0; y < s.bandHeight; ++y) {
                const LONG page = origin.y + y;
                const BYTE* c = colours[page < 32 ? page / 8 : 0];
                BYTE* row = s.bandBuffer + static_cast<size_t>(y) * s.bandStride;
                for (LONG x = 0; x < s.bandWidth; ++x)
                    std::memcpy(row + 3 * x, c, 3);
            }
        });
        // The band's last row converts; a row past the band is refused, not read.
        EXPECT_TRUE(ConvertColorBandRow(surface, static_cast<DWORD>(s.bandHeight - 1)));
        EXPECT_FALSE(ConvertColorBandRow(surface, static_cast<DWORD>(s.bandHeight)));
        pdev_->staging.fill = 0;
        pdev_->staging.cursor = pdev_->staging.base;
        pdev_->output.pendingRowRecord = 0;
    });
    std::string error;
    const std::vector<Row> planes = DecodePlanes(stream, n, &error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_GE(planes.size(), 3u * 32);
    for (size_t row = 0; row < 32; ++row) {
        for (size_t plane = 0; plane < 3; ++plane) {
            const Row& bits = planes[3 * row + plane];
            for (size_t b = 0; b + 1 < n; b += 97)
                ASSERT_EQ(expected[row / 8][plane], bits[b]) << "row " << row << " plane " << plane << " byte " << b;
        }
    }
    EXPECT_NE(std::string::npos, stream.find("\x1b*r-3U"));
}

// The plug-in is taken from the driver directory only: copies on the current drive's root
// or in the system folder are never loaded, and a module lacking ExtractBlackPlane is refused.
TEST_F(RasterOutputTest, ColourPluginComesFromTheDriverDirectoryOnly)
{
    SURFOBJ* so = Open({}, true);
    ASSERT_NE(nullptr, so);
    EXPECT_TRUE(LoadColorDll(pdev_));
    for (BYTE* p : {reinterpret_cast<BYTE*>(pdev_->colorProcs[0]), reinterpret_cast<BYTE*>(pdev_->colorProcs[3])})
        EXPECT_NE(nullptr, p);
    EXPECT_NE(nullptr, pdev_->colorParams);
    ReleaseColorDll(pdev_);

    const std::string module = std::string(ZBN36_PACKAGE_BUILD_DIR) + "/QELCOLOR.DLL.so";
    const std::filesystem::path installed = host::LinuxPathOf(driverFolder_ + u"QELCOLOR.DLL");
    std::filesystem::remove(installed);
    PlaceFile(module, u"C:\\SPOOL\\DRIVERS\\W32X86\\1\\QELCOLOR.DLL");
    PlaceFile(module, u"C:\\Windows\\System32\\QELCOLOR.DLL");
    PlaceFile(module, u"C:\\QELCOLOR.DLL");
    EXPECT_FALSE(LoadColorDll(pdev_));
    EXPECT_EQ(nullptr, pdev_->colorModule);
    ReleaseColorDll(pdev_);
    EXPECT_FALSE(RasterStartDoc(so, nullptr));

    PlaceFile(std::string(ZBN36_PLUGIN_DIR) + "/colour_no_black.so", driverFolder_ + u"QELCOLOR.DLL");
    EXPECT_FALSE(LoadColorDll(pdev_));
    EXPECT_EQ(nullptr, pdev_->colorProcs[3]);
    ReleaseColorDll(pdev_);
    EXPECT_FALSE(RasterStartDoc(so, nullptr));
}

}  // namespace
