// Monochrome images of the vector path on a live PDEV: a source bitmap halftoned against the
// threshold matrix into 1-bit raster, clip piece by clip piece, through DrvBitBlt and
// DrvCopyBits; brushes as HP-GL/2 fills or, when their pattern is large, as raster.
// Most cases plant a small threshold matrix so that every printed bit can be worked out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/database/setting_ids.h"
#include "host/testing.h"
#include "render/device/ddi_doors.h"
#include "render/device/pdev.h"
#include "render/graphics/image_senders.h"
#include "tests/render/graphics/drawing_objects.h"
#include "tests/support/adaptive_decoder.h"
#include "tests/support/page_reader.h"
#include "tests/support/live_pdev_fixture.h"
#include "tests/support/stream_splitter.h"

namespace {

class MonoImagesTest : public VectorPdevTest {
protected:
    void SetUp() override
    {
        VectorPdevTest::SetUp();
        if (HasFatalFailure())
            return;
        // The PDEV set-up reads a writable ColorMode 0 as grey: the monochrome branch is that of
        // models whose colour mode is fixed. GrayAsBlack makes the set-up take the halftone
        // matrix as it does for them; the colour mode is put back to monochrome after.
        Set(SettingId::GrayAsBlack, 1);
        OpenDocument();
        if (HasFatalFailure())
            return;
        pdev_->flow.frameExtent = pso_->sizlBitmap;
        SetPdev(SettingId::ColorMode, static_cast<INT>(ColorMode::Mono));
        ASSERT_EQ(static_cast<INT>(ColorMode::Mono), GetPdevSetting(pdev_, SettingId::ColorMode));
        ASSERT_NE(nullptr, pdev_->matrix);
        host::ClearEngineCalls();
    }
    void TearDown() override
    {
        RestoreMatrix();
        for (SURFOBJ* pso : locked_)
            EngUnlockSurface(pso);
        for (HSURF bitmap : bitmaps_)
            EngDeleteSurface(bitmap);
        host::ClearEngineCalls();
        LivePdevTest::TearDown();
    }

    // A threshold matrix of the test's own in place of the PDEV's, for the test's length.
    void PlantMatrix(DWORD width, DWORD height, std::vector<BYTE> levels)
    {
        if (!planted_) {
            saved_ = {pdev_->matrix, pdev_->matrixWidth, pdev_->matrixHeight};
            planted_ = true;
        }
        matrix_ = std::move(levels);
        pdev_->matrix = matrix_.data();
        pdev_->matrixWidth = width;
        pdev_->matrixHeight = height;
    }
    void RestoreMatrix()
    {
        if (!planted_ || pdev_ == nullptr)
            return;
        pdev_->matrix = saved_.matrix;
        pdev_->matrixWidth = saved_.width;
        pdev_->matrixHeight = saved_.height;
        planted_ = false;
    }

    // A top-down engine bitmap with these bytes row by row.
    SURFOBJ* Bitmap(LONG cx, LONG cy, ULONG format, const std::vector<BYTE>& rows = {})
    {
        HSURF bitmap = reinterpret_cast<HSURF>(EngCreateBitmap({cx, cy}, 0, format, BMF_TOPDOWN, nullptr));
        EXPECT_NE(nullptr, bitmap);
        bitmaps_.push_back(bitmap);
        SURFOBJ* pso = EngLockSurface(bitmap);
        locked_.push_back(pso);
        if (!rows.empty()) {
            const size_t rowBytes = rows.size() / static_cast<size_t>(cy);
            for (LONG y = 0; y < cy; ++y)
                std::memcpy(static_cast<BYTE*>(pso->pvScan0) + y * pso->lDelta, rows.data() + y * rowBytes,
                            rowBytes);
        }
        return pso;
    }
    // A 24-bit bitmap of one grey per pixel.
    SURFOBJ* GreyBitmap(LONG cx, LONG cy, const std::vector<BYTE>& greys)
    {
        std::vector<BYTE> rows;
        for (BYTE g : greys)
            rows.insert(rows.end(), {g, g, g});
        return Bitmap(cx, cy, BMF_24BPP, rows);
    }

    std::string Sent() { return JobBytes() + Pending(); }
    // The bytes a call adds; its first command may take back the last language switch, so
    // what it adds starts where the streams first differ.
    template <typename Call>
    std::string Added(Call call)
    {
        const std::string before = Sent();
        call();
        const std::string after = Sent();
        size_t same = 0;
        while (same < before.size() && same < after.size() && before[same] == after[same])
            ++same;
        return after.substr(same);
    }

    struct SavedMatrix {
        ThresholdMatrix* matrix;
        DWORD width;
        DWORD height;
    };
    SavedMatrix saved_{};
    bool planted_ = false;
    std::vector<BYTE> matrix_;
    std::vector<HSURF> bitmaps_;
    std::vector<SURFOBJ*> locked_;
};

// The rows of every raster graphic in the bytes, `rowBytes` wide.
std::vector<adaptive::Row> RasterRows(const std::string& bytes, size_t rowBytes)
{
    const adaptive::StreamRows decoded = adaptive::DecodeRasterStream(bytes, rowBytes);
    EXPECT_EQ("", decoded.error);
    return decoded.rows;
}

// The matrix of most cases: one row of four levels, anchored at page x = 0 (mod 4).
const std::vector<BYTE> kLevels = {129, 128, 1, 255};

std::string Esc(const std::string& rest)
{
    return "\x1b" + rest;
}
// A raster block of records, as bytes.
std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

// The commands of the bytes as the splitter shows them (a combined escape as its parts).
std::vector<std::string> CommandTexts(const std::string& bytes)
{
    std::vector<std::string> texts;
    for (const StreamCommand& command : SplitStream(bytes))
        texts.push_back(command.text);
    return texts;
}
bool HasCommand(const std::string& bytes, const std::string& command)
{
    const std::vector<std::string> texts = CommandTexts(bytes);
    return std::find(texts.begin(), texts.end(), command) != texts.end();
}

// --- whole streams

// Row 0: four greys of 0x80, two whites, two blacks; row 1: four greys, four blacks. On page
// x 100..107 the greys meet the levels 129 128 1 255: 1 0 0 1.
const std::vector<BYTE> kSmallImage = {0x80, 0x80, 0x80, 0x80, 0xFF, 0xFF, 0, 0, 0x80, 0x80, 0x80, 0x80, 0, 0, 0, 0};

TEST_F(MonoImagesTest, ASmallImageGoesOutAsOneHalftonedRasterThroughBitBltAndCopyBits)
{
    PlantMatrix(4, 1, kLevels);
    SURFOBJ* source = GreyBitmap(8, 2, kSmallImage);
    RECTL target{100, 200, 108, 202};
    POINTL origin{0, 0};
    const std::string blit = Added([&] {
        EXPECT_TRUE(DrvBitBlt(pso_, source, nullptr, nullptr, nullptr, &target, &origin, nullptr, nullptr, nullptr,
                              0xCCCC));
    });
    // 2 x 8 pixels at 600 dpi: 24 x 96 tenths of a decipoint.
    EXPECT_STREAM("\x1b%0BMC1,204\x1b%0A" + Esc("*v1T") + Esc("*p100x200Y") + Esc("*t2.4v9.6H") + Esc("&a0P") +
                      Esc("*r2t8s3A") + Esc("*b5M") + Esc("*b8W") + Bytes({0, 0, 1, 0x93, 0, 0, 1, 0x9F}) +
                      Esc("*rC"),
                  blit);
    // The engine's copy of the same bits two pixels on: the matrix stays with the page, so the
    // greys meet the levels 1 255 129 128 (0 1 1 0). What is in force is not sent again.
    RECTL moved{102, 300, 110, 302};
    const std::string copy = Added([&] { EXPECT_TRUE(DrvCopyBits(pso_, source, nullptr, nullptr, &moved, &origin)); });
    EXPECT_STREAM(Esc("*p102x300Y") + Esc("*r3A") + Esc("*b5M") + Esc("*b8W") + Bytes({0, 0, 1, 0x63, 0, 0, 1, 0x6F}) +
                      Esc("*rC"),
                  copy);
}

// --- grey levels against the matrix

struct GreyRow {
    const char* name;
    BYTE blue, green, red;   // the 24-bit pixel as stored
    BYTE bits;               // four pixels on page x 100..103, high nibble
};

constexpr GreyRow kGreys[] = {
    {"grey 128 is black only above 128", 0x80, 0x80, 0x80, 0x90},
    {"white never prints", 0xFF, 0xFF, 0xFF, 0x00},
    {"black always prints", 0, 0, 0, 0xF0},
    {"green is grey 150", 0, 0xFF, 0, 0x10},
    {"near white is grey 254", 0xFE, 0xFE, 0xFE, 0x10},
    {"without an XLATEOBJ the low byte is red: grey 77 * 255 >> 8 = 76", 0xFF, 0, 0, 0xD0},
};

TEST_F(MonoImagesTest, EachPixelIsBlackWhereItsGreyIsBelowTheLevelAtItsPagePosition)
{
    PlantMatrix(4, 1, kLevels);
    for (const GreyRow& row : kGreys) {
        SCOPED_TRACE(row.name);
        SURFOBJ* source = Bitmap(4, 1, BMF_24BPP, std::vector<BYTE>{row.blue, row.green, row.red, row.blue,
                                                                    row.green, row.red, row.blue, row.green,
                                                                    row.red, row.blue, row.green, row.red});
        RECTL target{100, 10, 104, 11};
        POINTL origin{0, 0};
        const std::string added = Added([&] {
            EXPECT_TRUE(DrvCopyBits(pso_, source, nullptr, nullptr, &target, &origin));
        });
        const std::vector<adaptive::Row> rows = RasterRows(added, 1);
        ASSERT_EQ(1u, rows.size());
        EXPECT_EQ(row.bits, rows[0][0]);
    }
}

// Where a level is 0, a black that starts a run still prints; inside the run it is grey 0.
TEST_F(MonoImagesTest, ABlackThatStartsARunPrintsWhateverTheLevel)
{
    PlantMatrix(4, 1, {0, 0, 0, 0});
    SURFOBJ* source = GreyBitmap(4, 1, {0, 0, 0xFF, 0});
    RECTL target{100, 10, 104, 11};
    POINTL origin{0, 0};
    const std::string added = Added([&] { EXPECT_TRUE(DrvCopyBits(pso_, source, nullptr, nullptr, &target, &origin)); });
    const std::vector<adaptive::Row> rows = RasterRows(added, 1);
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(0x90, rows[0][0]);
}

TEST_F(MonoImagesTest, AnIndexedSourceGoesThroughItsXlateobj)
{
    PlantMatrix(4, 1, kLevels);
    ULONG colors[2] = {0xFFFFFF, 0x808080};
    HPALETTE indexed = EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0);
    HPALETTE rgb = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    XLATEOBJ* pxlo = host::CreateXlateForTest(indexed, rgb);
    ASSERT_NE(nullptr, pxlo);
    // 0 1 1 0 1 1 1 1: white, grey, grey, white, then four greys (1 0 0 1 against the levels).
    SURFOBJ* source = Bitmap(8, 1, BMF_1BPP, std::vector<BYTE>{0x6F, 0, 0, 0});
    RECTL target{100, 10, 108, 11};
    POINTL origin{0, 0};
    const std::string added = Added([&] {
        EXPECT_TRUE(DrvCopyBits(pso_, source, nullptr, pxlo, &target, &origin));
    });
    host::DeleteXlateForTest(pxlo);
    EngDeletePalette(indexed);
    EngDeletePalette(rgb);
    const std::vector<adaptive::Row> rows = RasterRows(added, 1);
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(0x09, rows[0][0]);
}

// --- clip pieces

// 12 x 1 source: columns 0..3 black, 4..7 grey 128, 8..11 white.
const std::vector<BYTE> kBands = {0, 0, 0, 0, 0x80, 0x80, 0x80, 0x80, 0xFF, 0xFF, 0xFF, 0xFF};

TEST_F(MonoImagesTest, EachClipRectangleIsAnImageOfItsOwnPartOfTheSource)
{
    PlantMatrix(4, 1, kLevels);
    SURFOBJ* source = GreyBitmap(12, 1, kBands);
    RECTL target{200, 50, 212, 51};
    // Three pieces: columns 0..1, 4..7 and 10..11 of the target.
    TestClip clip({{200, 0, 202, 100}, {204, 0, 208, 100}, {210, 0, 212, 100}}, target);
    ASSERT_EQ(DC_COMPLEX, clip.get()->iDComplexity);
    POINTL origin{0, 0};
    const std::string added = Added([&] {
        EXPECT_TRUE(DrvBitBlt(pso_, source, nullptr, clip, nullptr, &target, &origin, nullptr, nullptr, nullptr,
                              0xCCCC));
    });
    // Each piece: its cursor, the sizes that changed, a raster of its own part of the source:
    // black, grey against the levels at 204..207 (1 0 0 1), white (a row of no bytes).
    EXPECT_STREAM("\x1b%0BMC1,204\x1b%0A" + Esc("*v1T") + Esc("*p200x50Y") + Esc("*t1.2v2.4H") + Esc("&a0P") +
                      Esc("*r1t2s3A") + Esc("*b5M") + Esc("*b4W") + Bytes({0, 0, 1, 0xC0}) + Esc("*rC") +
                      Esc("*p204x50Y") + Esc("*t4.8H") + Esc("*r4s3A") + Esc("*b5M") + Esc("*b4W") +
                      Bytes({0, 0, 1, 0x90}) + Esc("*rC") +
                      Esc("*p210x50Y") + Esc("*t2.4H") + Esc("*r2s3A") + Esc("*b5M") + Esc("*b3W") +
                      Bytes({0, 0, 0}) + Esc("*rC"),
                  added);
}

TEST_F(MonoImagesTest, ARectangleClipCutsTheImageAndMovesTheSourcePoint)
{
    PlantMatrix(4, 1, kLevels);
    SURFOBJ* source = GreyBitmap(12, 1, kBands);
    RECTL target{200, 50, 212, 51};
    TestClip clip({{204, 0, 300, 100}}, target);
    ASSERT_EQ(DC_RECT, clip.get()->iDComplexity);
    POINTL origin{0, 0};
    const std::string added = Added([&] {
        EXPECT_TRUE(DrvBitBlt(pso_, source, nullptr, clip, nullptr, &target, &origin, nullptr, nullptr, nullptr,
                              0xCCCC));
    });
    EXPECT_NE(std::string::npos, added.find(Esc("*p204x50Y"))) << VisibleBytes(added);
    EXPECT_NE(std::string::npos, added.find(Esc("*r1t8s3A"))) << VisibleBytes(added);
    const std::vector<adaptive::Row> rows = RasterRows(added, 1);
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(0x90, rows[0][0]);   // grey then white: the source moved by the cut
    // A source point beside the bitmap draws only where the bitmap lies (ASan watches).
    RECTL wide{300, 50, 340, 51};
    POINTL beside{-4, 0};
    const std::string cut = Added([&] {
        EXPECT_TRUE(DrvBitBlt(pso_, source, nullptr, nullptr, nullptr, &wide, &beside, nullptr, nullptr, nullptr,
                              0xCCCC));
    });
    EXPECT_NE(std::string::npos, cut.find(Esc("*p304x50Y"))) << VisibleBytes(cut);
    EXPECT_NE(std::string::npos, cut.find(Esc("*r12s3A"))) << VisibleBytes(cut);
}

// --- ROPs, patterns and brushes

struct RopCase {
    const char* name;
    ROP4 rop4;
    ULONG brush;          // solid colour; kNone for no brush, kPattern for an 8 x 8 pattern brush
    std::string prefix;   // what comes before the cursor
};

constexpr ULONG kNone = 0xFFFFFFFE;
constexpr ULONG kPattern = 0xFFFFFFFF;

// A grey as user pattern of its level over the planted 4 x 1 matrix: one row of 8 bits at
// 600 dpi. Green is grey 150 (0001 0001), black grey 0 (all set).
std::string GreyPattern(int level, int bits)
{
    return Esc("*c" + std::to_string(level) + "G") + Esc("*c13W") +
           Bytes({0x14, 0, 1, 0, 0, 1, 0, 8, 2, 0x58, 2, 0x58, bits});
}

TEST_F(MonoImagesTest, TheRopSetsTheMergeControlAndTheBrushThePattern)
{
    PlantMatrix(4, 1, kLevels);
    const RopCase cases[] = {
        {"SRCCOPY", 0xCCCC, kNone, "\x1b%0BMC1,204\x1b%0A" + Esc("*v1T")},
        {"SRCAND", 0x8888, kNone, "\x1b%0BMC1,136\x1b%0A" + Esc("*v1T")},
        {"SRCPAINT", 0xEEEE, kNone, "\x1b%0BMC1,238\x1b%0A" + Esc("*v1T")},
        {"NOTSRCCOPY", 0x3333, kNone, "\x1b%0BMC1,51\x1b%0A" + Esc("*v1T")},
        {"MERGECOPY with green", 0xC0C0, 0x00FF00, "\x1b%0BMC1,192\x1b%0A" + GreyPattern(150, 0x11) + Esc("*v4T")},
        {"source through a black brush", 0xB8B8, 0, "\x1b%0BMC1,184\x1b%0A" + GreyPattern(0, 0xFF) + Esc("*v4T")},
    };
    SURFOBJ* source = GreyBitmap(8, 2, kSmallImage);
    for (const RopCase& row : cases) {
        SCOPED_TRACE(row.name);
        ResetGraphicsState(pdev_);
        RECTL target{100, 200, 108, 202};
        POINTL origin{0, 0};
        BRUSHOBJ brush = SolidBrush(row.brush);
        const std::string added = Added([&] {
            EXPECT_TRUE(DrvBitBlt(pso_, source, nullptr, nullptr, nullptr, &target, &origin, nullptr,
                                  row.brush == kNone ? nullptr : &brush, &origin, row.rop4));
        });
        const size_t cursor = added.find(Esc("*p"));
        ASSERT_NE(std::string::npos, cursor) << VisibleBytes(added);
        EXPECT_STREAM(row.prefix, added.substr(0, cursor));
    }
}

TEST_F(MonoImagesTest, ASrcInvertAfterASrcAndStaysASrcInvertOnMonochromeJobs)
{
    PlantMatrix(4, 1, kLevels);
    SURFOBJ* source = GreyBitmap(8, 2, kSmallImage);
    RECTL target{100, 200, 108, 202};
    POINTL origin{0, 0};
    DrvBitBlt(pso_, source, nullptr, nullptr, nullptr, &target, &origin, nullptr, nullptr, nullptr, 0x8888);
    const std::string added = Added([&] {
        EXPECT_TRUE(DrvBitBlt(pso_, source, nullptr, nullptr, nullptr, &target, &origin, nullptr, nullptr, nullptr,
                              0x6666));
    });
    EXPECT_EQ(0u, added.find("\x1b%0BMC1,102")) << VisibleBytes(added);
}

TEST_F(MonoImagesTest, APatternBrushBehindAnImageIsDownloadedAndSelected)
{
    SURFOBJ* source = GreyBitmap(8, 2, kSmallImage);
    std::vector<BYTE> record = PatternBrushRecord(8, 8, false, pso_);
    BRUSHOBJ brush = PatternBrush(record);
    RECTL target{100, 200, 108, 202};
    POINTL origin{0, 0};
    const std::string added = Added([&] {
        EXPECT_TRUE(DrvBitBlt(pso_, source, nullptr, nullptr, nullptr, &target, &origin, nullptr, &brush, &origin,
                              0xB8B8));
    });
    const size_t pattern = added.find(Esc("*c256G"));
    const size_t select = added.find(Esc("*v4T"));
    ASSERT_NE(std::string::npos, pattern) << VisibleBytes(added);
    EXPECT_LT(pattern, select);
    EXPECT_LT(select, added.find(Esc("*p100x200Y")));
}

struct BrushCase {
    const char* name;
    ULONG solid;       // used without a pattern
    LONG pattern;      // side of a pattern brush, 0 for none
    LONG speed;
    const char* fill;  // the HP-GL/2 fill type, or "" for a raster
};

constexpr BrushCase kBrushes[] = {
    {"black", 0, 0, 1, "FT10,100"},
    {"white", 0xFFFFFF, 0, 1, "FT10,0"},
    {"green as its grey", 0x00FF00, 0, 1, "FT22,150"},
    {"100 x 100 pattern: 30000 bytes", 0, 100, 1, "FT22,256"},
    {"120 x 120 pattern: 43200 bytes", 0, 120, 1, ""},
    {"120 x 120 pattern without speed", 0, 120, 0, "FT22,256"},
};

TEST_F(MonoImagesTest, BrushesFillAsShadingsGreyPatternsOrLargePatternsAsRaster)
{
    PlantMatrix(4, 1, kLevels);
    for (const BrushCase& row : kBrushes) {
        SCOPED_TRACE(row.name);
        ResetGraphicsState(pdev_);
        pdev_->speed = row.speed;
        std::vector<BYTE> record = PatternBrushRecord(row.pattern, row.pattern, false, pso_);
        BRUSHOBJ brush = row.pattern != 0 ? PatternBrush(record) : SolidBrush(row.solid);
        RECTL target{400, 400, 420, 410};
        POINTL origin{0, 0};
        const std::string added = Added([&] {
            EXPECT_TRUE(DrvBitBlt(pso_, nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr, &brush,
                                  &origin, 0xF0F0));
        });
        if (std::string(row.fill).empty()) {
            // PATCOPY in its source form; the all-black pattern over the 20 x 10 rectangle.
            EXPECT_EQ(0u, added.find("\x1b%0BMC1,204\x1b%0A" + Esc("*v1T") + Esc("*p400x400Y")))
                << VisibleBytes(added);
            const std::vector<adaptive::Row> rows = RasterRows(added, 3);
            ASSERT_EQ(10u, rows.size());
            for (const adaptive::Row& bits : rows)
                EXPECT_EQ((adaptive::Row{0xFF, 0xFF, 0xF0}), bits);
        } else {
            EXPECT_NE(std::string::npos, added.find("MC1,240")) << VisibleBytes(added);
            EXPECT_NE(std::string::npos, added.find(row.fill)) << VisibleBytes(added);
            EXPECT_EQ(std::string::npos, added.find(Esc("*r"))) << VisibleBytes(added);
            // The lower-left corner, then the rectangle's size upwards.
            EXPECT_NE(std::string::npos, added.find("RR20,10")) << VisibleBytes(added);
        }
    }
    pdev_->speed = 1;
}

// --- sizes and the 1200-dpi mode

TEST_F(MonoImagesTest, At1200DpiEverySecondColumnOfAPortraitPageIsDropped)
{
    PlantMatrix(4, 1, kLevels);
    const SHORT resolution = pdev_->devmode->dmYResolution;
    const WORD flags = pdev_->modeFlags;
    pdev_->devmode->dmYResolution = 1200;
    pdev_->modeFlags |= 1;
    SURFOBJ* source = GreyBitmap(101, 1, std::vector<BYTE>(101, 0));
    POINTL origin{0, 0};
    struct {
        LONG left;
        const char* cursor;
        const char* size;
    } cases[] = {{10, "*p10X", "*r51S"}, {11, "*p12X", "*r50S"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.left);
        RECTL target{row.left, 20, row.left + 101, 21};
        const std::string added = Added([&] {
            EXPECT_TRUE(DrvCopyBits(pso_, source, nullptr, nullptr, &target, &origin));
        });
        EXPECT_TRUE(HasCommand(added, Esc(row.cursor))) << VisibleBytes(added);
        EXPECT_TRUE(HasCommand(added, Esc(row.size))) << VisibleBytes(added);
    }
    // On a landscape page every second row goes instead.
    const BOOL landscape = pdev_->geometry.landscape;
    pdev_->geometry.landscape = TRUE;
    SURFOBJ* column = GreyBitmap(1, 101, std::vector<BYTE>(101, 0));
    RECTL tall{20, 11, 21, 112};
    const std::string added = Added([&] { EXPECT_TRUE(DrvCopyBits(pso_, column, nullptr, nullptr, &tall, &origin)); });
    EXPECT_TRUE(HasCommand(added, Esc("*p12Y"))) << VisibleBytes(added);
    EXPECT_TRUE(HasCommand(added, Esc("*r50T"))) << VisibleBytes(added);
    pdev_->geometry.landscape = landscape;
    pdev_->devmode->dmYResolution = resolution;
    pdev_->modeFlags = flags;
}

TEST_F(MonoImagesTest, AnImageOfNoTenthsSendsItsCursorAndPatternButNoRaster)
{
    PlantMatrix(4, 1, kLevels);
    SetPdev(SettingId::ScaleByDriver, 1);
    pdev_->scalePermille = 50;
    SURFOBJ* source = GreyBitmap(1, 1, {0});
    RECTL target{10, 10, 11, 11};
    POINTL origin{0, 0};
    const std::string added = Added([&] {
        EXPECT_TRUE(MonoBltPerClip(pso_, source, nullptr, nullptr, nullptr, &target, &origin, nullptr, nullptr,
                                   nullptr, 0xCC));
    });
    EXPECT_NE(std::string::npos, added.find(Esc("*v1T"))) << VisibleBytes(added);
    EXPECT_NE(std::string::npos, added.find(Esc("*p"))) << VisibleBytes(added);
    EXPECT_EQ(std::string::npos, added.find(Esc("*r"))) << VisibleBytes(added);
    pdev_->scalePermille = 1000;
}

// --- failures

TEST_F(MonoImagesTest, AnUnsupportedSourceFormatFailsBeforeAnyCommand)
{
    SURFOBJ* real = GreyBitmap(4, 1, {0, 0, 0, 0});
    SURFOBJ copy = *real;
    copy.iBitmapFormat = BMF_8RLE;
    RECTL target{10, 10, 14, 11};
    POINTL origin{0, 0};
    const std::string added = Added([&] {
        EXPECT_FALSE(MonoBltPerClip(pso_, &copy, nullptr, nullptr, nullptr, &target, &origin, nullptr, nullptr,
                                    nullptr, 0xCC));
    });
    EXPECT_EQ("", added);
}

TEST_F(MonoImagesTest, AComplexityOtherThanTrivialRectOrComplexFails)
{
    SURFOBJ* source = GreyBitmap(4, 1, {0, 0, 0, 0});
    CLIPOBJ* clip = EngCreateClip();
    ASSERT_NE(nullptr, clip);
    clip->iDComplexity = 7;
    RECTL target{10, 10, 14, 11};
    POINTL origin{0, 0};
    EXPECT_FALSE(MonoBltPerClip(pso_, source, nullptr, clip, nullptr, &target, &origin, nullptr, nullptr, nullptr,
                                0xCC));
    EngDeleteClip(clip);
}

// A row the staging buffer cannot take closes the raster graphic; the image then fails
// instead of answering TRUE for a picture cut short.
TEST_F(MonoImagesTest, AnImageWhoseRowsCannotGoOutClosesTheRasterAndFails)
{
    PlantMatrix(4, 1, kLevels);
    // Row 0 white (no bytes), row 1 black: 8 bytes and two record headers.
    std::vector<BYTE> greys(128, 0xFF);
    greys.resize(192, 0);
    SURFOBJ* source = GreyBitmap(64, 3, std::vector<BYTE>(greys.begin(), greys.end()));
    const DWORD capacity = pdev_->staging.capacity;
    pdev_->staging.capacity = 12;
    RECTL target{0, 0, 64, 3};
    POINTL origin{0, 0};
    const std::string added = Added([&] {
        EXPECT_FALSE(DrvCopyBits(pso_, source, nullptr, nullptr, &target, &origin));
    });
    pdev_->staging.capacity = capacity;
    const std::vector<std::string> texts = CommandTexts(added);
    const auto start = std::find(texts.begin(), texts.end(), Esc("*r3A"));
    ASSERT_NE(texts.end(), start) << VisibleBytes(added);
    EXPECT_NE(texts.end(), std::find(start, texts.end(), Esc("*rC"))) << VisibleBytes(added);
    EXPECT_FALSE(HasJobFlag(pdev_, JobFlag::WriteFailed));
}

// A write failure while the rows go out, or with the image's last block, fails the image.
TEST_F(MonoImagesTest, AnImageWhoseRowsFailToBeWrittenFails)
{
    ASSERT_GT(StartPage(hdc_), 0);   // the job header has gone out: writes reach the spooler
    SetPdev(SettingId::ColorMode, static_cast<INT>(ColorMode::Mono));
    for (const LONG height : {40, 400}) {
        SCOPED_TRACE(height);
        // Rows of black and white noise, 200 bytes each.
        std::vector<BYTE> greys(1600 * static_cast<size_t>(height));
        uint32_t state = 12345;
        for (BYTE& grey : greys) {
            state = state * 1103515245u + 12345u;
            grey = (state >> 16 & 1) != 0 ? 0 : 0xFF;
        }
        SURFOBJ* source = GreyBitmap(1600, height, greys);
        ASSERT_TRUE(FlushSpool(pdev_));
        host::InjectFailure("WritePrinter", 1);
        RECTL target{0, 0, 1600, height};
        POINTL origin{0, 0};
        EXPECT_FALSE(DrvCopyBits(pso_, source, nullptr, nullptr, &target, &origin));
        EXPECT_TRUE(HasJobFlag(pdev_, JobFlag::WriteFailed));
        ClearJobFlag(pdev_, JobFlag::WriteFailed);
        pdev_->spool.fill = 0;
        pdev_->spool.cursor = pdev_->spool.base;
        pdev_->staging.fill = 0;
        pdev_->staging.cursor = pdev_->staging.base;
        pdev_->output.pendingRowRecord = 0;
    }
}

// --- on the page

// A 16 x 16 ordered-dither matrix of the levels 1..255, as a model's pattern gives one.
std::vector<BYTE> OrderedLevels()
{
    std::vector<BYTE> levels(256);
    for (unsigned y = 0; y < 16; ++y)
        for (unsigned x = 0; x < 16; ++x) {
            unsigned rank = 0;
            for (unsigned bit = 0; bit < 4; ++bit) {
                const unsigned xb = (x >> bit) & 1;
                const unsigned yb = (y >> bit) & 1;
                rank |= ((xb ^ yb) << (2 * (3 - bit) + 1)) | (yb << (2 * (3 - bit)));
            }
            levels[y * 16 + x] = static_cast<BYTE>(rank * 255 / 256 + 1);
        }
    return levels;
}

// A 128 x 128 picture (a grey ramp left to right, a black square and a white bar on it)
// printed at 600 dpi lands where the blit put it, beside a black square the brush path draws,
// and its halftone keeps the picture's tones: the mean grey of every 16 x 16 cell of the
// matrix's size is compared with the source's.
TEST_F(MonoImagesTest, AHalftonedPictureLandsWhereItWasPutAndLooksLikeItsSource)
{
    ASSERT_GT(StartPage(hdc_), 0);
    SetPdev(SettingId::ColorMode, static_cast<INT>(ColorMode::Mono));
    PlantMatrix(16, 16, OrderedLevels());
    constexpr LONG kSide = 128;
    std::vector<BYTE> greys(kSide * kSide);
    for (LONG y = 0; y < kSide; ++y) {
        for (LONG x = 0; x < kSide; ++x) {
            BYTE g = static_cast<BYTE>(x * 2);
            if (x >= 16 && x < 48 && y >= 16 && y < 48)
                g = 0;
            if (x >= 64 && y >= 80 && y < 96)
                g = 0xFF;
            greys[static_cast<size_t>(y * kSide + x)] = g;
        }
    }
    SURFOBJ* source = GreyBitmap(kSide, kSide, greys);
    const POINTL at{600, 900};
    RECTL target{at.x, at.y, at.x + kSide, at.y + kSide};
    POINTL origin{0, 0};
    ASSERT_TRUE(DrvBitBlt(pso_, source, nullptr, nullptr, nullptr, &target, &origin, nullptr, nullptr, nullptr,
                          0xCCCC));
    // The reference: 20 x 20 black at (400, 700), in HP-GL/2.
    RECTL mark{400, 700, 420, 720};
    BRUSHOBJ black = SolidBrush(0);
    ASSERT_TRUE(DrvBitBlt(pso_, nullptr, nullptr, nullptr, nullptr, &mark, nullptr, nullptr, &black, &origin, 0xF0F0));
    ASSERT_EQ(1, EndPage(hdc_));
    ASSERT_GT(EndDoc(hdc_), 0);
    documentOpen_ = false;
    page_reader::ReaderOptions options;
    options.dpi = 600;
    const page_reader::ReadResult read = page_reader::ReadPrinterStream(JobBytes(), options);
    ASSERT_EQ(1u, read.pages.size());
    const page_reader::PageBitmap& page = read.pages[0].bitmap;
    // The reference square's top-left corner on the sheet.
    int markX = -1, markY = -1;
    for (int y = 0; y < page.height && markY < 0; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.At(x, y) != page_reader::kWhite) {
                markX = x;
                markY = y;
                break;
            }
    ASSERT_GE(markX, 0) << page_reader::UnknownText(read);
    EXPECT_EQ(400u, page_reader::CountOtherThan(page, page_reader::kWhite, markX, markY, markX + 20, markY + 20));
    const int left = markX + (at.x - mark.left);
    const int top = markY + (at.y - mark.top);
    // Nothing around the picture, inside a 4-pixel frame round it.
    EXPECT_EQ(0u, page_reader::CountOtherThan(page, page_reader::kWhite, left - 4, top - 4, left + kSide + 4, top))
        << "above";
    EXPECT_EQ(0u, page_reader::CountOtherThan(page, page_reader::kWhite, left - 4, top + kSide, left + kSide + 4,
                                              top + kSide + 4))
        << "below";
    EXPECT_EQ(0u, page_reader::CountOtherThan(page, page_reader::kWhite, left - 4, top, left, top + kSide)) << "left";
    EXPECT_EQ(0u, page_reader::CountOtherThan(page, page_reader::kWhite, left + kSide, top, left + kSide + 4,
                                              top + kSide))
        << "right";
    // The black square is solid, the white bar empty.
    EXPECT_EQ(32u * 32u,
              page_reader::CountOtherThan(page, page_reader::kWhite, left + 16, top + 16, left + 48, top + 48));
    EXPECT_EQ(0u, page_reader::CountOtherThan(page, page_reader::kWhite, left + 64, top + 80, left + kSide, top + 96));
    // Cell by cell, the printed mean grey against the source's.
    constexpr LONG kCell = 16;
    double errorSum = 0;
    double squaredSum = 0;
    int cells = 0;
    for (LONG cy = 0; cy < kSide; cy += kCell) {
        for (LONG cx = 0; cx < kSide; cx += kCell) {
            double printed = 0;
            double wanted = 0;
            for (LONG y = cy; y < cy + kCell; ++y)
                for (LONG x = cx; x < cx + kCell; ++x) {
                    printed += page.At(left + x, top + y) == page_reader::kWhite ? 255.0 : 0.0;
                    wanted += greys[static_cast<size_t>(y * kSide + x)];
                }
            const double difference = (printed - wanted) / (kCell * kCell);
            errorSum += std::fabs(difference);
            squaredSum += difference * difference;
            ++cells;
        }
    }
    const double meanError = errorSum / cells / 255.0;
    const double psnr = 10.0 * std::log10(255.0 * 255.0 / std::max(squaredSum / cells, 1e-9));
    std::printf("halftoned picture: mean error %.4f of full scale, PSNR %.1f dB over %d cells\n", meanError, psnr,
                cells);
    EXPECT_LT(meanError, 0.03);
    // The reader draws the raster at its own resolution; the destination size is that size.
    for (const std::string& entry : read.unknown)
        EXPECT_NE(std::string::npos, entry.find("scaled raster is drawn unscaled")) << entry;
}

}  // namespace
