// Pages on the stand-in driver's banding bitmap: GDI walks the bands (no DrvSendPage then) or
// sends an unbanded page at DrvSendPage, and text the driver leaves to the engine is drawn where
// FreeType puts its glyphs, with the opaque box and the underline bar.
#include "host/testing.h"
#include "tests/support/standin_printer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr LONG kWidth = 240;
constexpr LONG kHeight = 80;
constexpr LONG kEm = 40;
constexpr const char* kSansFile = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

using Mask = std::vector<bool>;

// The string as FreeType draws it: each glyph's mono bitmap at the pen, the pen moved by the
// hinted advance rounded to a pixel.
Mask FreeTypeText(const std::u16string& text, LONG x, LONG baseline)
{
    Mask mask(static_cast<size_t>(kWidth * kHeight), false);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    EXPECT_EQ(0, FT_Init_FreeType(&library));
    EXPECT_EQ(0, FT_New_Face(library, kSansFile, 0, &face));
    if (face == nullptr)
        return mask;
    FT_Set_Pixel_Sizes(face, kEm, kEm);
    LONG pen = x;
    for (char16_t c : text) {
        const FT_UInt glyph = FT_Get_Char_Index(face, c);
        FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO);
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        const LONG left = pen + face->glyph->bitmap_left;
        const LONG top = baseline - face->glyph->bitmap_top;
        for (LONG row = 0; row < static_cast<LONG>(bitmap.rows); ++row)
            for (LONG column = 0; column < static_cast<LONG>(bitmap.width); ++column) {
                const BYTE byte = bitmap.buffer[row * bitmap.pitch + column / 8];
                const LONG px = left + column;
                const LONG py = top + row;
                if ((byte & (0x80 >> (column % 8))) != 0 && px >= 0 && py >= 0 && px < kWidth && py < kHeight)
                    mask[static_cast<size_t>(py * kWidth + px)] = true;
            }
        FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT);
        pen += static_cast<LONG>((face->glyph->advance.x + 32) >> 6);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return mask;
}

class BandedPageTest : public StandInPrinterTest {
protected:
    // A DC whose surface is one band bitmap covering the page (or `bandHeight` of it).
    void Open(LONG bandHeight = kHeight)
    {
        ddi_standin::Config config;
        config.width = kWidth;
        config.height = kHeight;
        config.bandHeight = bandHeight;
        ASSERT_NE(nullptr, CreateDc(config));
        DOCINFOW doc{sizeof(DOCINFOW), u"text", nullptr, nullptr, 0};
        ASSERT_GT(StartDocW(hdc_, &doc), 0);
        ASSERT_GT(StartPage(hdc_), 0);
    }
    // Ends the page on a white band and gives the band's pixels.
    std::vector<ULONG> EndOnWhite()
    {
        SURFOBJ* so = EngLockSurface(host::DeviceSurfaceOf(hdc_));
        EXPECT_NE(nullptr, so);
        RECTL all{0, 0, kWidth, kHeight};
        EXPECT_TRUE(EngEraseSurface(so, &all, 0xFFFFFF));
        EXPECT_GT(EndPage(hdc_), 0);
        std::vector<ULONG> pixels;
        for (LONG y = 0; y < kHeight; ++y) {
            const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + y * so->lDelta;
            for (LONG x = 0; x < kWidth; ++x)
                pixels.push_back(row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16));
        }
        EngUnlockSurface(so);
        EndDoc(hdc_);
        return pixels;
    }
    HFONT Sans(bool underline = false)
    {
        HFONT font = CreateFontW(-kEm, 0, 0, 0, FW_NORMAL, FALSE, underline, FALSE, ANSI_CHARSET, OUT_TT_PRECIS, 0,
                                 0, 0, u"Arial");
        fonts_.push_back(font);
        return font;
    }
    void TearDown() override
    {
        if (hdc_ != nullptr)
            SelectObject(hdc_, GetStockObject(SYSTEM_FONT));
        for (HFONT font : fonts_)
            DeleteObject(font);
        StandInPrinterTest::TearDown();
    }
    std::vector<HFONT> fonts_;
};

TEST_F(BandedPageTest, TheEngineDrawsTheGlyphsWhereFreeTypePutsThem)
{
    Open();
    SelectObject(hdc_, Sans());
    SetTextAlign(hdc_, TA_BASELINE | TA_LEFT);
    SetBkMode(hdc_, TRANSPARENT);
    const std::u16string text = u"Ragwy&Qj";
    ASSERT_TRUE(TextOutW(hdc_, 12, 55, text.data(), static_cast<int>(text.size())));
    const std::vector<ULONG> pixels = EndOnWhite();
    const Mask expected = FreeTypeText(text, 12, 55);
    int ink = 0;
    int wrong = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        ink += expected[i];
        EXPECT_TRUE(pixels[i] == 0 || pixels[i] == 0xFFFFFF) << "black text on white: " << i;
        wrong += (pixels[i] == 0) != expected[i];
    }
    EXPECT_GT(ink, 300);
    EXPECT_EQ(0, wrong) << "of " << ink << " ink pixels";
}

TEST_F(BandedPageTest, AnOpaqueBoxAndAnUnderlineComeWithTheText)
{
    Open();
    SelectObject(hdc_, Sans(true));
    SetTextAlign(hdc_, TA_BASELINE | TA_LEFT);
    SetBkMode(hdc_, OPAQUE);
    SetBkColor(hdc_, RGB(0, 0, 255));
    const std::u16string text = u"Hi";
    ASSERT_TRUE(TextOutW(hdc_, 20, 50, text.data(), static_cast<int>(text.size())));
    const std::vector<ULONG> pixels = EndOnWhite();
    const Mask glyphs = FreeTypeText(text, 20, 50);
    int blue = 0;
    int black = 0;
    LONG underlineRow = -1;
    for (LONG y = 0; y < kHeight; ++y) {
        int rowBlack = 0;
        for (LONG x = 0; x < kWidth; ++x) {
            const size_t i = static_cast<size_t>(y * kWidth + x);
            const ULONG pixel = pixels[i];
            if (pixel == 0xFF0000)
                ++blue;  // RGB(0, 0, 255) as the stand-in's PAL_RGB device colour
            if (pixel == 0)
                ++black, ++rowBlack;
            if (glyphs[i]) {
                EXPECT_EQ(0u, pixel) << x << "," << y << ": the glyphs over the box";
            }
            if (pixel == 0xFF0000) {
                EXPECT_LT(x, 120) << "the box ends with the text";
                EXPECT_GE(x, 20);
            }
        }
        if (y > 50 && rowBlack > 30 && underlineRow < 0)
            underlineRow = y;
    }
    EXPECT_GT(blue, 500) << "the opaque box";
    EXPECT_GT(black, 100);
    EXPECT_GT(underlineRow, 50) << "an underline bar below the baseline";
    EXPECT_LT(underlineRow, 58);
}

// A cosmetic dash's style advances by the device's style steps per pixel of the line's major axis:
// PS_DASH's 6 on and 2 off style units at 1/4 unit a pixel along x, 1/2 along y.
TEST_F(BandedPageTest, CosmeticDashesFollowTheDevicesStyleSteps)
{
    ddi_standin::Config config;
    config.width = kWidth;
    config.height = kHeight;
    config.bandHeight = kHeight;
    config.xStyleStep = 1;
    config.yStyleStep = 2;
    config.denStyleStep = 4;
    config.hooks = 0;  // the engine strokes
    ASSERT_NE(nullptr, CreateDc(config));
    DOCINFOW doc{sizeof(DOCINFOW), u"dashes", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc_, &doc), 0);
    ASSERT_GT(StartPage(hdc_), 0);
    HPEN dash = CreatePen(PS_DASH, 0, RGB(0, 0, 0));
    HGDIOBJ previous = SelectObject(hdc_, dash);
    MoveToEx(hdc_, 0, 10, nullptr);
    ASSERT_TRUE(LineTo(hdc_, 200, 10));
    MoveToEx(hdc_, 220, 0, nullptr);
    ASSERT_TRUE(LineTo(hdc_, 220, 64));
    SelectObject(hdc_, previous);
    DeleteObject(dash);
    const std::vector<ULONG> pixels = EndOnWhite();
    auto inked = [&](LONG x, LONG y) { return pixels[static_cast<size_t>(y * kWidth + x)] == 0; };
    for (LONG x = 0; x < 200; ++x)
        EXPECT_EQ(x % 32 < 24, inked(x, 10)) << "x " << x;  // 24 pixels on, 8 off
    for (LONG y = 0; y < 64; ++y)
        EXPECT_EQ(y % 16 < 12, inked(220, y)) << "y " << y;  // 12 on, 4 off
}

// A banding surface is walked band by band and its page ends there; an unbanded one is sent at DrvSendPage.
TEST_F(BandedPageTest, BandedPagesEndInTheBandLoopAndUnbandedOnesAtSendPage)
{
    struct Row {
        LONG bandHeight;
        std::vector<std::string> calls;
    };
    const Row rows[] = {
        {0, {"DrvSendPage"}},
        {kHeight, {"DrvStartBanding", "DrvNextBand"}},
        {30, {"DrvStartBanding", "DrvNextBand", "DrvNextBand", "DrvNextBand"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bandHeight);
        Open(row.bandHeight);
        host::ClearDdiCalls();
        ASSERT_GT(EndPage(hdc_), 0);
        std::vector<std::string> calls = host::DdiCalls();
        std::erase_if(calls, [](const std::string& call) { return !call.starts_with("Drv") ||
                                                                  call.starts_with("DrvDocumentEvent"); });
        EXPECT_EQ(row.calls, calls);
        ASSERT_GT(EndDoc(hdc_), 0);
        DeleteDC(hdc_);
        hdc_ = nullptr;
    }
}

}  // namespace
