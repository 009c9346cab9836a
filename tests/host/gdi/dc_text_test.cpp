// Text on a printer DC over the stand-in driver: the font mapper's choices between the driver's
// device fonts and the Fonts folder's TrueType faces, metrics against FreeType's own values,
// the STROBJ/FONTOBJ DrvTextOut receives (positions, alignment, lpDx, ETO flags) and the listing
// EnumFontFamiliesExW gives.
#include "tests/support/standin_printer.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

using ddi_standin::Call;
using ddi_standin::DeviceFont;

const std::vector<DeviceFont> kDeviceFonts = {
    {u"Courier", ANSI_CHARSET, FIXED_PITCH | FF_MODERN, FW_NORMAL, false, 600, 600},
    {u"Univers", ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, FW_NORMAL, false, 550, 250},
    {u"Symbol", SYMBOL_CHARSET, VARIABLE_PITCH | FF_DECORATIVE, FW_NORMAL, false, 500, 500},
};

std::string Box(const RECTL& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Copies one char per UTF-16 unit, so it suits ASCII text alone; the names and strings passed to
// it here are ASCII.
std::string Utf8(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

LOGFONTW Font(const char16_t* face, LONG height, BYTE charset = DEFAULT_CHARSET, BYTE pitchAndFamily = 0,
              LONG weight = FW_NORMAL)
{
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = charset;
    lf.lfPitchAndFamily = pitchAndFamily;
    // Stops one short of LF_FACESIZE; as the structure starts zeroed, even a cut name of 31
    // characters keeps its terminator.
    for (size_t i = 0; face[i] != 0 && i + 1 < LF_FACESIZE; ++i)
        lf.lfFaceName[i] = face[i];
    return lf;
}

class DcTextTest : public StandInPrinterTest {
protected:
    void SetUp() override
    {
        StandInPrinterTest::SetUp();
        ddi_standin::Config config;
        // Without this hook the engine would draw the text and LastText would find nothing.
        config.hooks |= HOOK_TEXTOUT;
        config.deviceFonts = kDeviceFonts;
        ASSERT_NE(nullptr, CreateDc(config));
    }
    void TearDown() override
    {
        // Selecting the stock font hands back the last font a test made, which can then be
        // deleted. This has to happen while the DC still exists, so before the base class tears it
        // down; hdc_ is null if creation failed.
        if (hdc_ != nullptr)
            DeleteObject(SelectObject(hdc_, GetStockObject(DEVICE_DEFAULT_FONT)));
        StandInPrinterTest::TearDown();
    }

    // Selects a font made of lf (the previous one deleted).
    void Use(const LOGFONTW& lf)
    {
        HFONT font = CreateFontIndirectW(&lf);
        ASSERT_NE(nullptr, font);
        HGDIOBJ previous = SelectObject(hdc_, font);
        ASSERT_NE(nullptr, previous);
        // The old font is deleted after the new one has taken its place, because a selected font
        // cannot be deleted. The first time round it is the DC's stock font, which DeleteObject
        // leaves alone.
        DeleteObject(previous);
    }

    std::u16string Face()
    {
        WCHAR name[LF_FACESIZE] = {};
        EXPECT_GT(GetTextFaceW(hdc_, LF_FACESIZE, name), 0);
        return name;
    }

    // The last DrvTextOut of the call log.
    Call LastText()
    {
        const std::vector<Call> calls = Calls();
        // Searches from the end, so a test may draw several texts in a row without clearing the
        // log.
        for (auto at = calls.rbegin(); at != calls.rend(); ++at)
            if (at->name == "DrvTextOut")
                return *at;
        ADD_FAILURE() << "no DrvTextOut";
        // An empty Call lets the test run on after the recorded failure; checks on its glyphs
        // should therefore assert their count before indexing.
        return Call{};
    }
};

struct MappingCase {
    const char* name;
    const char16_t* face;
    BYTE charset;
    BYTE pitchAndFamily;
    BYTE outPrecision;
    const char16_t* chosen;
    bool device;
};

// Many rows set one criterion against another, and the chosen face shows which weighs more. Asking
// for Symbol in the ANSI charset gives Courier, so charset beats face name; asking for Courier
// with TrueType precision gives DejaVu Sans Mono, so precision beats it too.
const MappingCase kMappings[] = {
    {"a device face by name", u"Courier", ANSI_CHARSET, 0, 0, u"Courier", true},
    {"face names match ignoring case", u"UNIVERS", DEFAULT_CHARSET, 0, 0, u"Univers", true},
    {"Arial is Liberation Sans", u"Arial", ANSI_CHARSET, 0, 0, u"Liberation Sans", false},
    {"Times New Roman is Liberation Serif", u"Times New Roman", ANSI_CHARSET, 0, 0, u"Liberation Serif", false},
    {"Courier New is Liberation Mono", u"Courier New", ANSI_CHARSET, 0, 0, u"Liberation Mono", false},
    {"a TrueType face by its own name", u"DejaVu Serif", ANSI_CHARSET, 0, 0, u"DejaVu Serif", false},
    {"pitch and family alone: the device font wins a tie", u"", ANSI_CHARSET, FIXED_PITCH | FF_MODERN, 0, u"Courier",
     true},
    {"charset outweighs the face", u"Symbol", ANSI_CHARSET, 0, 0, u"Courier", true},
    {"the symbol charset finds the symbol face", u"Nothing", SYMBOL_CHARSET, 0, 0, u"Symbol", true},
    {"an unknown face by charset, family and pitch", u"Nothing", GREEK_CHARSET, VARIABLE_PITCH | FF_ROMAN, 0,
     u"DejaVu Serif", false},
    {"a charset nobody has: the face decides", u"Univers", THAI_CHARSET, 0, 0, u"Univers", true},
    {"the Shift-JIS charset finds the collection's CJK face", u"Univers", SHIFTJIS_CHARSET, 0, 0,
     u"WenQuanYi Zen Hei", false},
    {"a collection member by its own name", u"WenQuanYi Zen Hei Sharp", DEFAULT_CHARSET, 0, 0,
     u"WenQuanYi Zen Hei Sharp", false},
    {"device precision outweighs the face", u"Courier New", ANSI_CHARSET, 0, OUT_DEVICE_PRECIS, u"Courier", true},
    {"TrueType precision outweighs the face", u"Courier", ANSI_CHARSET, FIXED_PITCH | FF_MODERN, OUT_TT_PRECIS,
     u"DejaVu Sans Mono", false},
};

TEST_F(DcTextTest, TheMapperChoosesByCharsetPrecisionFaceFamilyAndPitch)
{
    for (const MappingCase& c : kMappings) {
        SCOPED_TRACE(c.name);
        LOGFONTW lf = Font(c.face, -100, c.charset, c.pitchAndFamily);
        lf.lfOutPrecision = c.outPrecision;
        Use(lf);
        EXPECT_EQ(Utf8(c.chosen), Utf8(Face()));
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(hdc_, &tm));
        // The two checks together require exactly one of the device and TrueType bits, so a face
        // cannot pass as both.
        EXPECT_EQ(c.device, (tm.tmPitchAndFamily & TMPF_DEVICE) != 0);
        EXPECT_EQ(!c.device, (tm.tmPitchAndFamily & TMPF_TRUETYPE) != 0);
    }
}

TEST_F(DcTextTest, WeightAndSlantPickTheFacesOfAFamilyOrSimulateThem)
{
    Use(Font(u"Liberation Sans", -100, ANSI_CHARSET, 0, FW_BOLD));
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(hdc_, &tm));
    EXPECT_EQ(FW_BOLD, tm.tmWeight) << "the family's bold face";
    ASSERT_TRUE(TextOutW(hdc_, 0, 0, u"B", 1));
    // The whole value is compared, so a simulation bit added to the real bold face would fail
    // here.
    EXPECT_EQ(static_cast<FLONG>(FO_TYPE_TRUETYPE), LastText().fontType) << "nothing simulated";

    // The driver's only Courier is upright and of normal weight, so both bold and italic have to
    // be simulated; the metrics below still report them as if the face had them.
    LOGFONTW courier = Font(u"Courier", -100, ANSI_CHARSET, 0, FW_BOLD);
    courier.lfItalic = 1;
    Use(courier);
    ASSERT_TRUE(TextOutW(hdc_, 0, 0, u"B", 1));
    EXPECT_EQ(static_cast<FLONG>(FO_TYPE_DEVICE | FO_SIM_BOLD | FO_SIM_ITALIC), LastText().fontType);
    ASSERT_TRUE(GetTextMetricsW(hdc_, &tm));
    EXPECT_EQ(FW_BOLD, tm.tmWeight);
    EXPECT_EQ(1, tm.tmItalic);
}

// The Fonts folder's Liberation Sans read by FreeType directly.
struct FreeTypeFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // Failures are recorded without stopping, since a constructor cannot use a fatal assertion;
    // callers check that face is not null before using it.
    explicit FreeTypeFace(const std::string& path, long index = 0)
    {
        EXPECT_EQ(0, FT_Init_FreeType(&library));
        EXPECT_EQ(0, FT_New_Face(library, path.c_str(), index, &face));
    }
    ~FreeTypeFace()
    {
        // The face goes first: closing the library frees the faces still open in it, and releasing
        // one afterwards would touch freed memory.
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
};

TEST_F(DcTextTest, TrueTypeMetricsAndExtentsAreFreeTypesAtTheDeviceSize)
{
    // Turns the Windows path into the host's own, which FreeType can open.
    const std::string path = host::LinuxPathOf(u"C:\\Windows\\Fonts\\LiberationSans-Regular.ttf");
    FreeTypeFace ft(path);
    ASSERT_NE(nullptr, ft.face);
    // The table belongs to the face, so it is not freed here and is valid only as long as ft is.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft.face, FT_SFNT_OS2));
    ASSERT_NE(nullptr, os2);
    for (LONG em : {50L, 100L, 333L}) {
        SCOPED_TRACE(em);
        Use(Font(u"Arial", -em, ANSI_CHARSET));
        // Converts font units to pixels: with 2048 units to the em, an ascent of 1854 at an em of
        // 100 is 90.5 and rounds to 91.
        const double scale = static_cast<double>(em) / ft.face->units_per_EM;
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(hdc_, &tm));
        EXPECT_EQ(std::lround(os2->usWinAscent * scale), tm.tmAscent);
        EXPECT_EQ(std::lround(os2->usWinDescent * scale), tm.tmDescent);
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
        // A negative lfHeight asks for the em, so the part of the cell beyond it is the internal
        // leading.
        EXPECT_EQ(tm.tmHeight - em, tm.tmInternalLeading);
        EXPECT_EQ(std::lround(os2->xAvgCharWidth * scale), tm.tmAveCharWidth);
        EXPECT_EQ(600, tm.tmDigitizedAspectY);
        // Despite its name, TMPF_FIXED_PITCH means variable pitch when set.
        EXPECT_EQ(static_cast<BYTE>(FF_SWISS | TMPF_FIXED_PITCH | TMPF_VECTOR | TMPF_TRUETYPE), tm.tmPitchAndFamily);

        ASSERT_EQ(0, FT_Set_Pixel_Sizes(ft.face, static_cast<FT_UInt>(em), static_cast<FT_UInt>(em)));
        LONG width = 0;
        for (char c : std::string("Hello, World")) {
            ASSERT_EQ(0, FT_Load_Char(ft.face, static_cast<FT_ULong>(c), FT_LOAD_DEFAULT));
            // Advances are in 26.6 fixed point, and adding 32 before the shift rounds to the
            // nearest pixel: 4640 is 72.5 and becomes 73. Each glyph is rounded before it is
            // added, as rounding just the total could give another width.
            width += static_cast<LONG>((ft.face->glyph->advance.x + 32) >> 6);
        }
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32W(hdc_, u"Hello, World", 12, &size));
        EXPECT_EQ(width, size.cx);
        EXPECT_EQ(tm.tmHeight, size.cy);
    }
    // Heights at the ends of LONG stay whole: the em is held to FreeType's largest size.
    for (LONG extreme : {std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()}) {
        SCOPED_TRACE(extreme);
        // The smallest LONG has no positive counterpart, so taking its absolute value as a LONG
        // would overflow.
        Use(Font(u"Arial", extreme, ANSI_CHARSET));
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(hdc_, &tm));
        // With the em held at 0x7FFF, ascent plus descent is somewhat larger than the em but less
        // than twice it; a wrapped value would fall outside these bounds.
        EXPECT_GT(tm.tmHeight, 0x7FFF);
        EXPECT_LT(tm.tmHeight, 0x7FFF * 2);
    }
    // A positive height is the cell's: ascent plus descent.
    Use(Font(u"Arial", 115, ANSI_CHARSET));
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(hdc_, &tm));
    // Ascent and descent are rounded separately from a whole em, so their sum may miss the
    // requested cell by a pixel.
    EXPECT_NEAR(115, tm.tmHeight, 1);
}

TEST_F(DcTextTest, DeviceFontMetricsAndWidthsComeFromTheDriver)
{
    Use(Font(u"Univers", -100, ANSI_CHARSET));
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(hdc_, &tm));
    EXPECT_EQ(80, tm.tmAscent);
    EXPECT_EQ(20, tm.tmDescent);
    // Univers is declared 550 wide in thousandths of an em, which at an em of 100 is 55 pixels;
    // its narrow glyphs, at 250, are 25.
    EXPECT_EQ(55, tm.tmAveCharWidth);
    EXPECT_EQ(static_cast<BYTE>(FF_SWISS | TMPF_FIXED_PITCH | TMPF_DEVICE), tm.tmPitchAndFamily);
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32W(hdc_, u"lime", 4, &size));
    EXPECT_EQ(25 + 25 + 55 + 55, size.cx) << "DrvQueryAdvanceWidths: 'l' and 'i' are narrow";
}

TEST_F(DcTextTest, WidthsFallBackToQueryFontDataWhenAdvanceWidthsDecline)
{
    // Driver options are passed when the DC is created, so the one SetUp made is replaced.
    DeleteDC(hdc_);
    ddi_standin::Config config;
    config.hooks |= HOOK_TEXTOUT;
    config.deviceFonts = kDeviceFonts;
    config.advanceWidths = false;
    // The driver then does not give its number of fonts up front; finding Univers by name shows
    // that they were still counted and listed.
    config.fontsCountedLater = true;
    ASSERT_NE(nullptr, CreateDc(config));
    Use(Font(u"Univers", -100, ANSI_CHARSET));
    EXPECT_EQ("Univers", Utf8(Face())) << "cFonts -1: counted by DrvQueryFont(iFace 0)";
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32W(hdc_, u"li", 2, &size));
    // Two narrow glyphs of 25 pixels, the same widths as by the direct route.
    EXPECT_EQ(50, size.cx);
}

// One text placement: what is asked for, then the glyph origins and placement flags the driver
// should see. An empty dx stands for no lpDx array, and charInc is 0 where the glyphs have no
// common horizontal step.
struct PlacementCase {
    const char* name;
    UINT align;
    LONG escapement;
    std::vector<INT> dx;
    std::vector<POINTL> positions;
    FLONG accel;
    ULONG charInc;
};

// Courier at an em of 100: each glyph 60 pixels, ascent 80, descent 20; drawn at (100, 200).
const PlacementCase kPlacements[] = {
    {"top left", TA_TOP | TA_LEFT, 0, {}, {{100, 280}, {160, 280}, {220, 280}},
     SO_HORIZONTAL | SO_FLAG_DEFAULT_PLACEMENT, 60},
    {"baseline right", TA_BASELINE | TA_RIGHT, 0, {}, {{-80, 200}, {-20, 200}, {40, 200}},
     SO_HORIZONTAL | SO_FLAG_DEFAULT_PLACEMENT, 60},
    {"bottom centre", TA_BOTTOM | TA_CENTER, 0, {}, {{10, 180}, {70, 180}, {130, 180}},
     SO_HORIZONTAL | SO_FLAG_DEFAULT_PLACEMENT, 60},
    {"lpDx", TA_TOP | TA_LEFT, 0, {10, 20, 30}, {{100, 280}, {110, 280}, {130, 280}}, SO_HORIZONTAL, 0},
    {"equal lpDx keeps a character increment", TA_TOP | TA_LEFT, 0, {70, 70, 70},
     {{100, 280}, {170, 280}, {240, 280}}, SO_HORIZONTAL, 70},
    {"turned 90 degrees: the text runs up", TA_TOP | TA_LEFT, 900, {}, {{180, 200}, {180, 140}, {180, 80}},
     SO_FLAG_DEFAULT_PLACEMENT, 0},
};

// Origins lie on the baseline, so top alignment adds the ascent: 200 + 80 = 280. Bottom alignment
// takes off the descent: 200 - 20 = 180. Three glyphs are 180 wide, so right alignment starts at
// 100 - 180 = -80 and centring at 100 - 90 = 10. Turned by 90 degrees, the ascent goes to x
// instead, 100 + 80 = 180, and y falls by 60 per glyph.
TEST_F(DcTextTest, GlyphPositionsFollowAlignmentAdvancesAndEscapement)
{
    for (const PlacementCase& c : kPlacements) {
        SCOPED_TRACE(c.name);
        LOGFONTW lf = Font(u"Courier", -100, ANSI_CHARSET);
        lf.lfEscapement = c.escapement;
        Use(lf);
        SetTextAlign(hdc_, c.align);
        ClearCalls();
        // A null lpDx leaves the advances to the font, which is a different case from an array
        // holding the same widths.
        ASSERT_TRUE(ExtTextOutW(hdc_, 100, 200, 0, nullptr, u"abc", 3, c.dx.empty() ? nullptr : c.dx.data()));
        const Call call = LastText();
        ASSERT_EQ(3u, call.glyphs.size());
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(c.positions[i].x, call.glyphs[i].ptl.x) << i;
            EXPECT_EQ(c.positions[i].y, call.glyphs[i].ptl.y) << i;
            EXPECT_EQ(static_cast<HGLYPH>(u"abc"[i]) + ddi_standin::kGlyphBase, call.glyphs[i].hg);
        }
        EXPECT_EQ(c.accel, call.accel);
        EXPECT_EQ(c.charInc, call.charInc);
        EXPECT_EQ("abc", Utf8(call.text));
    }
}

TEST_F(DcTextTest, TheDeviceFontObjectNamesTheDriversFaceAndScale)
{
    Use(Font(u"Courier", -100, ANSI_CHARSET));
    SetTextColor(hdc_, RGB(255, 0, 0));
    ASSERT_TRUE(TextOutW(hdc_, 10, 20, u"Hi", 2));
    const Call call = LastText();
    // The driver's faces count from 1 and Courier is its first; TrueType text carries 0 here, as a
    // later test checks.
    EXPECT_EQ(1u, call.iFace);
    EXPECT_NE(0u, call.iUniq);
    EXPECT_EQ(0u, call.iTTUniq);
    EXPECT_EQ("Courier", Utf8(call.ifiFamily));
    EXPECT_FLOAT_EQ(0.1f, call.fontXform.eM11) << "1000 units to an em of 100 pixels";
    EXPECT_FLOAT_EQ(0.1f, call.fontXform.eM22);
    // A COLORREF keeps red in its low byte, so pure red reads 0x0000FF.
    EXPECT_EQ(0x0000FFu, call.brushColor);
    EXPECT_EQ(1252u, call.codePage);
    EXPECT_EQ(0u, call.glyphBits) << "the driver's own glyphs have no engine bits";
    // Two glyphs of 60 pixels take x from 10 to 130, and ascent plus descent take y from 20 to
    // 120.
    EXPECT_EQ("10,20,130,120", Box(call.bkGround));
    EXPECT_EQ(static_cast<ULONG>(R2_COPYPEN | R2_COPYPEN << 8), call.mix);
}

// Both spaces run y down and points are row vectors: a quarter turn counter-clockwise sends the
// notional baseline (1, 0) up the page, to (0, -scale), as the glyph positions run.
TEST_F(DcTextTest, AFontTurnedUpThePageTurnsItsTransformTheSameWay)
{
    LOGFONTW lf = Font(u"Courier", -100, ANSI_CHARSET);
    // Escapement is in tenths of a degree, so 900 is a quarter turn.
    lf.lfEscapement = 900;
    Use(lf);
    ASSERT_TRUE(TextOutW(hdc_, 500, 500, u"ab", 2));
    const Call call = LastText();
    const XFORML& m = call.fontXform;
    // Compared with a tolerance because the cosine of a quarter turn may come out as a tiny number
    // instead of zero, which a relative float comparison would reject.
    EXPECT_NEAR(0.0f, m.eM11, 1e-6);
    EXPECT_FLOAT_EQ(-0.1f, m.eM12) << "baseline (1, 0) goes to (eM11, eM12)";
    EXPECT_FLOAT_EQ(0.1f, m.eM21) << "down the glyph (0, 1) goes to (eM21, eM22), to the right";
    EXPECT_NEAR(0.0f, m.eM22, 1e-6);
    ASSERT_EQ(2u, call.glyphs.size());
    EXPECT_EQ(call.glyphs[0].ptl.x, call.glyphs[1].ptl.x);
    EXPECT_GT(call.glyphs[0].ptl.y, call.glyphs[1].ptl.y) << "the second glyph stands above the first";
}

TEST_F(DcTextTest, TrueTypeTextCarriesTheFileItsGlyphIndicesAndBits)
{
    Use(Font(u"Arial", -60, ANSI_CHARSET));
    ASSERT_TRUE(TextOutW(hdc_, 10, 20, u"Ab", 2));
    const Call call = LastText();
    EXPECT_EQ(0u, call.iFace);
    EXPECT_NE(0u, call.iTTUniq);
    EXPECT_EQ(static_cast<FLONG>(FO_TYPE_TRUETYPE), call.fontType);
    // The driver sees the family of the file really used, not the Arial that was asked for.
    EXPECT_EQ("Liberation Sans", Utf8(call.ifiFamily));
    const std::string path = host::LinuxPathOf(u"C:\\Windows\\Fonts\\LiberationSans-Regular.ttf");
    FreeTypeFace ft(path);
    ASSERT_NE(nullptr, ft.face);
    FILE* file = fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, file);
    fseek(file, 0, SEEK_END);
    EXPECT_EQ(static_cast<ULONG>(ftell(file)), call.trueTypeBytes);
    fclose(file);
    ASSERT_EQ(2u, call.glyphs.size());
    // TrueType glyph handles are the file's own glyph indices, with no offset, so a driver can
    // look them up in the font it downloads.
    EXPECT_EQ(FT_Get_Char_Index(ft.face, 'A'), call.glyphs[0].hg);
    EXPECT_EQ(FT_Get_Char_Index(ft.face, 'b'), call.glyphs[1].hg);
    EXPECT_EQ(2u, call.glyphBits) << "no DrvGetGlyphMode: the engine gives glyph bits";
}

// A driver downloading TrueType fonts reads the whole file (a collection's too: it finds the
// member itself), every glyph handle of the face, and each glyph's bits at the DC's resolution.
TEST_F(DcTextTest, TrueTypeFontServicesGiveTheFileTheGlyphHandlesAndDeviceBits)
{
    // Two rows share one collection file with different members, so taking the first member
    // regardless would show up in the glyph checks below.
    struct Case {
        const char16_t* face;
        const char* file;
        long member;
        const char16_t* text;
        const char* tag;
    } cases[] = {
        {u"Liberation Sans", "LiberationSans-Regular.ttf", 0, u"H", "\x00\x01\x00\x00"},
        {u"DejaVu Serif", "DejaVuSerif.ttf", 0, u"H", "\x00\x01\x00\x00"},
        {u"WenQuanYi Zen Hei", "wqy-zenhei.ttc", 0, u"\u4E2D", "ttcf"},
        {u"WenQuanYi Zen Hei Mono", "wqy-zenhei.ttc", 1, u"\u6587", "ttcf"},
    };
    const LONG dpi = GetDeviceCaps(hdc_, LOGPIXELSY);
    // 12 points in device pixels, with 36 added to round to the nearest: at 600 dpi (7200 + 36) /
    // 72 gives 100.
    const LONG em = (12 * dpi + 36) / 72;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Use(Font(c.face, -em, DEFAULT_CHARSET));
        EXPECT_EQ(c.face, Face());
        ASSERT_TRUE(TextOutW(hdc_, 10, 20, reinterpret_cast<LPCWSTR>(c.text), 1));
        const Call call = LastText();
        // Widens the file name char by char, which is enough because the names are ASCII.
        const std::string path = host::LinuxPathOf(std::u16string(u"C:\\Windows\\Fonts\\") +
                                                   std::u16string(c.file, c.file + std::strlen(c.file)));
        FreeTypeFace ft(path, c.member);
        ASSERT_NE(nullptr, ft.face);
        EXPECT_EQ(std::filesystem::file_size(path), call.trueTypeBytes);
        // The length is given explicitly because some tags contain zero bytes, at which a plain C
        // string would end.
        EXPECT_EQ(std::string(c.tag, 4), call.trueTypeTag);
        EXPECT_EQ(static_cast<ULONG>(ft.face->num_glyphs), call.allGlyphs);
        EXPECT_TRUE(call.allGlyphsInOrder);
        ASSERT_EQ(1u, call.glyphs.size());
        EXPECT_EQ(FT_Get_Char_Index(ft.face, c.text[0]), call.glyphs[0].hg);
        // FreeType's own bitmap of the glyph at an em of the device pixels.
        ASSERT_EQ(0, FT_Set_Pixel_Sizes(ft.face, 0, static_cast<FT_UInt>(em)));
        // Rendered in monochrome, since a grey bitmap could differ in size and origin from one-bit
        // glyph bits.
        ASSERT_EQ(0, FT_Load_Glyph(ft.face, call.glyphs[0].hg, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO));
        EXPECT_EQ(static_cast<LONG>(ft.face->glyph->bitmap.width), call.firstBitsSize.cx);
        EXPECT_EQ(static_cast<LONG>(ft.face->glyph->bitmap.rows), call.firstBitsSize.cy);
        EXPECT_EQ(ft.face->glyph->bitmap_left, call.firstBitsOrigin.x);
        // FreeType measures the top upwards from the baseline while device y runs down, hence the
        // sign change.
        EXPECT_EQ(-ft.face->glyph->bitmap_top, call.firstBitsOrigin.y);
        // An independent lower limit: H and the two CJK characters are taller than half the em, so
        // bits made for a much lower resolution would fail.
        EXPECT_GT(call.firstBitsSize.cy, em / 2) << "bits at the DC's resolution";
    }
}

TEST_F(DcTextTest, EtoFlagsReachDrvTextOut)
{
    Use(Font(u"Courier", -100, ANSI_CHARSET));
    SetBkColor(hdc_, RGB(0, 0, 255));
    // Ends at x 150, inside the text that runs from 100 to 280, so the box can be told apart from
    // the text's own and has something to clip.
    const RECT box{0, 0, 150, 300};

    ASSERT_TRUE(ExtTextOutW(hdc_, 100, 200, ETO_OPAQUE, &box, u"abc", 3, nullptr));
    Call call = LastText();
    ASSERT_TRUE(call.opaque.has_value());
    EXPECT_EQ("0,0,150,300", Box(*call.opaque)) << "ETO_OPAQUE paints its rectangle";
    EXPECT_EQ(0xFF0000u, call.opaqueColor);
    EXPECT_EQ(DC_TRIVIAL, call.dComplexity) << "ETO_OPAQUE alone does not clip";

    ASSERT_TRUE(ExtTextOutW(hdc_, 100, 200, ETO_CLIPPED, &box, u"abc", 3, nullptr));
    call = LastText();
    ASSERT_TRUE(call.opaque.has_value()) << "the OPAQUE background mode paints the text's box";
    // Three glyphs of 60 from x 100 and a cell of 100 from y 200; without ETO_OPAQUE the painted
    // box is the text's, not the caller's.
    EXPECT_EQ("100,200,280,300", Box(*call.opaque));
    EXPECT_EQ(DC_RECT, call.dComplexity);
    // The clip is the caller's rectangle cut down to the text's box: the right edge comes from the
    // former, the left and top from the latter.
    EXPECT_EQ("100,200,150,300", Box(call.clipBounds)) << "ETO_CLIPPED keeps the text inside the rectangle";

    // Transparent mode, and no ETO_OPAQUE, so no background rectangle is expected from here on.
    SetBkMode(hdc_, TRANSPARENT);
    const WCHAR indices[] = {7, 8};
    ASSERT_TRUE(ExtTextOutW(hdc_, 100, 200, ETO_GLYPH_INDEX, nullptr, indices, 2, nullptr));
    call = LastText();
    EXPECT_FALSE(call.opaque.has_value());
    ASSERT_EQ(2u, call.glyphs.size());
    EXPECT_EQ(7u, call.glyphs[0].hg) << "ETO_GLYPH_INDEX: the handles as given";
    EXPECT_NE(0u, call.accel & SO_GLYPHINDEX_TEXTOUT);

    LOGFONTW underlined = Font(u"Courier", -100, ANSI_CHARSET);
    underlined.lfUnderline = 1;
    Use(underlined);
    ASSERT_TRUE(TextOutW(hdc_, 100, 200, u"ab", 2));
    call = LastText();
    ASSERT_EQ(1u, call.extra.size());
    // The baseline is at 200 + 80 = 280, so the bar covers y from 290 to 295, and two glyphs of 60
    // take it from x 100 to 220.
    EXPECT_EQ("100,290,220,295", Box(call.extra[0])) << "the underline bar: 10 below the baseline, 5 thick";
}

TEST_F(DcTextTest, TextOutsideTheClipIsNotSentAndARefusalFailsTheCall)
{
    Use(Font(u"Courier", -100, ANSI_CHARSET));
    ASSERT_NE(ERROR, IntersectClipRect(hdc_, 0, 0, 50, 50));
    ClearCalls();
    // Text wholly outside the clip counts as drawn: the call succeeds and the driver is not
    // troubled.
    ASSERT_TRUE(TextOutW(hdc_, 500, 500, u"abc", 3));
    EXPECT_TRUE(Calls().empty());

    DeleteDC(hdc_);
    ddi_standin::Config config;
    config.hooks |= HOOK_TEXTOUT;
    config.deviceFonts = kDeviceFonts;
    config.textResult = FALSE;
    ASSERT_NE(nullptr, CreateDc(config));
    // The new DC starts with its default font and without the clip set above, so the text does
    // reach the driver, whose refusal is then returned.
    Use(Font(u"Courier", -100, ANSI_CHARSET));
    EXPECT_FALSE(TextOutW(hdc_, 10, 10, u"abc", 3)) << "the driver's FALSE is the call's";
}

TEST_F(DcTextTest, ABandingSurfaceGetsTheTextInEachBandItCrosses)
{
    DeleteDC(hdc_);
    ddi_standin::Config config;
    config.hooks |= HOOK_TEXTOUT;
    config.deviceFonts = kDeviceFonts;
    // The text box from 250 to 350 straddles the edge at 300, so two bands have to draw it.
    config.bandHeight = 300;
    ASSERT_NE(nullptr, CreateDc(config));
    DOCINFOW doc{sizeof(DOCINFOW), u"bands", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc_, &doc), 0);
    ASSERT_GT(StartPage(hdc_), 0);
    Use(Font(u"Courier", -100, ANSI_CHARSET));
    SetBkMode(hdc_, TRANSPARENT);
    ASSERT_TRUE(TextOutW(hdc_, 100, 250, u"ab", 2));   // its box: 250 to 350, across the first band's edge
    EXPECT_TRUE(Calls().empty()) << "kept for the bands";
    // Ending the page plays the kept text back into the bands, which is why the log is read only
    // after this call.
    ASSERT_GT(EndPage(hdc_), 0);
    std::vector<Call> texts;
    for (const Call& call : Calls())
        if (call.name == "DrvTextOut")
            texts.push_back(call);
    ASSERT_EQ(2u, texts.size());
    EXPECT_EQ(0, texts[0].band.y);
    EXPECT_EQ(330, texts[0].glyphs[0].ptl.y);
    EXPECT_EQ(300, texts[1].band.y);
    // The baseline is at 250 + 80 = 330 on the page, and 330 - 300 = 30 in the second band. The
    // box moves likewise, from 250 to -50, and is not cut at the band's edge.
    EXPECT_EQ(30, texts[1].glyphs[0].ptl.y) << "page pixels moved to the band's";
    EXPECT_EQ("100,-50,220,50", Box(texts[1].bkGround));
    // An equal iUniq lets a driver recognise the font it has already dealt with in an earlier
    // band.
    EXPECT_EQ(texts[0].iUniq, texts[1].iUniq) << "one realisation for the page";
    EndDoc(hdc_);
}

using DcEngineTextTest = StandInPrinterTest;

// Uses the plain printer fixture, so no DC exists yet and the text hook is left out of the one
// made here. Both logs are checked: the engine's must hold the text and the driver's must not.
TEST_F(DcEngineTextTest, WithoutTheTextHookTheEngineDrawsIt)
{
    ddi_standin::Config config;
    config.deviceFonts = kDeviceFonts;
    ASSERT_NE(nullptr, CreateDc(config));
    host::ClearEngineCalls();
    ASSERT_TRUE(TextOutW(hdc_, 10, 10, u"xy", 2));
    const std::vector<host::EngineCall> calls = host::EngineCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ("EngTextOut", calls[0].name);
    EXPECT_EQ("xy", Utf8(calls[0].text));
    for (const Call& call : Calls())
        EXPECT_NE("DrvTextOut", call.name);
}

// Adds one line per enumerated font to the vector passed as context, in the form kind,
// face/style/charset, with "/dev" when the metrics mark a device font. The kind comes from the
// type argument and the mark from the metrics, so the two can be compared. Returning 0 at 1000
// entries ends a walk that would not stop by itself.
int CALLBACK Collect(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type, LPARAM context)
{
    // The enumeration passes the larger structure behind the LOGFONTW pointer, and the style name
    // is in that part.
    const auto* elf = reinterpret_cast<const ENUMLOGFONTEXW*>(lf);
    auto* seen = reinterpret_cast<std::vector<std::string>*>(context);
    seen->push_back(std::string(type == DEVICE_FONTTYPE ? "device " : type == TRUETYPE_FONTTYPE ? "truetype " : "? ") +
                    Utf8(lf->lfFaceName) + "/" + Utf8(elf->elfStyle) + "/" + std::to_string(lf->lfCharSet) +
                    ((tm->tmPitchAndFamily & TMPF_DEVICE) != 0 ? "/dev" : ""));
    return seen->size() < 1000 ? 1 : 0;
}

// Counts its calls in the int passed as context and returns 1, then 0, so a walk that ignores the
// 0 leaves a count above 2.
int CALLBACK StopAtSecond(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM context)
{
    return ++*reinterpret_cast<int*>(context) < 2 ? 1 : 0;
}

TEST_F(DcTextTest, EnumFontFamiliesListsDeviceFontsThenTrueTypeFamilies)
{
    std::vector<std::string> seen;
    LOGFONTW ansi = Font(u"", 0, ANSI_CHARSET);
    // The enumeration returns the callback's last answer, so 1 means that it ran to the end.
    EXPECT_EQ(1, EnumFontFamiliesExW(hdc_, &ansi, &Collect, reinterpret_cast<LPARAM>(&seen), 0));
    ASSERT_GE(seen.size(), 5u);
    EXPECT_EQ("device Courier/Courier/0/dev", seen[0]);
    EXPECT_EQ("device Univers/Univers/0/dev", seen[1]);
    EXPECT_EQ("truetype DejaVu Math TeX Gyre/Regular/0", seen[2]) << "Symbol has no ANSI charset";
    EXPECT_EQ(1, std::count(seen.begin(), seen.end(), "truetype Liberation Sans/Regular/0")) << "each family once";
    // With no face name a family appears once, through one style; its bold face is listed only
    // when the family is named, as below.
    EXPECT_EQ(0, std::count(seen.begin(), seen.end(), "truetype Liberation Sans/Bold/0"));

    seen.clear();
    LOGFONTW family = Font(u"Liberation Serif", 0, DEFAULT_CHARSET);
    // Naming a charset keeps each style to a single entry, where DEFAULT_CHARSET would list it for
    // each charset it supports.
    family.lfCharSet = ANSI_CHARSET;
    EnumFontFamiliesExW(hdc_, &family, &Collect, reinterpret_cast<LPARAM>(&seen), 0);
    EXPECT_EQ((std::vector<std::string>{"truetype Liberation Serif/Bold/0", "truetype Liberation Serif/Bold Italic/0",
                                        "truetype Liberation Serif/Italic/0", "truetype Liberation Serif/Regular/0"}),
              seen)
        << "a face names each of its styles";

    seen.clear();
    LOGFONTW symbol = Font(u"Symbol", 0, DEFAULT_CHARSET);
    EnumFontFamiliesExW(hdc_, &symbol, &Collect, reinterpret_cast<LPARAM>(&seen), 0);
    EXPECT_EQ((std::vector<std::string>{"device Symbol/Symbol/2/dev"}), seen);

    int calls = 0;
    LOGFONTW all = Font(u"", 0, DEFAULT_CHARSET);
    EXPECT_EQ(0, EnumFontFamiliesExW(hdc_, &all, &StopAtSecond, reinterpret_cast<LPARAM>(&calls), 0));
    EXPECT_EQ(2, calls) << "the callback's 0 ends the walk";
    // The callback would write through its null context, so the call has to return 0 before ever
    // reaching it.
    EXPECT_EQ(0, EnumFontFamiliesExW(hdc_, nullptr, &StopAtSecond, 0, 0));
}

// The screen's and a window's DC list the Fonts folder's TrueType faces; EnumFontFamiliesW names
// each family (or each face of one family) once, in the charset the face is made for.
TEST_F(DcTextTest, ScreenAndWindowDcsListTheTrueTypeFaces)
{
    HWND window = CreateWindowExW(0, u"Static", u"", WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    HDC screen = GetDC(nullptr);
    HDC own = GetDC(window);
    for (HDC dc : {screen, own}) {
        SCOPED_TRACE(dc == screen ? "screen" : "window");
        std::vector<std::string> seen;
        LOGFONTW ansi = Font(u"", 0, ANSI_CHARSET);
        EXPECT_EQ(1, EnumFontFamiliesExW(dc, &ansi, &Collect, reinterpret_cast<LPARAM>(&seen), 0));
        EXPECT_EQ(1, std::count(seen.begin(), seen.end(), "truetype Liberation Sans/Regular/0"));
        // Neither DC has a printer driver behind it, so an entry starting with "device" would be
        // wrong.
        EXPECT_EQ(0, std::count_if(seen.begin(), seen.end(), [](const std::string& s) { return s.rfind("device", 0) == 0; }));

        seen.clear();
        // A null face name asks for one entry per family, and unlike the Ex call it takes no
        // charset to filter by.
        EXPECT_EQ(1, EnumFontFamiliesW(dc, nullptr, &Collect, reinterpret_cast<LPARAM>(&seen)));
        EXPECT_EQ(1, std::count(seen.begin(), seen.end(), "truetype Liberation Sans/Regular/0")) << "once, in its own charset";
        // The CJK face covers the Western and the Japanese code pages; it is made for the latter.
        EXPECT_EQ(1, std::count(seen.begin(), seen.end(), "truetype WenQuanYi Zen Hei/Regular/" +
                                                              std::to_string(SHIFTJIS_CHARSET)))
            << ::testing::PrintToString(seen);
        seen.clear();
        EnumFontFamiliesW(dc, u"Liberation Serif", &Collect, reinterpret_cast<LPARAM>(&seen));
        EXPECT_EQ((std::vector<std::string>{"truetype Liberation Serif/Bold/0", "truetype Liberation Serif/Bold Italic/0",
                                            "truetype Liberation Serif/Italic/0", "truetype Liberation Serif/Regular/0"}),
                  seen);
        int calls = 0;
        EXPECT_EQ(0, EnumFontFamiliesW(dc, nullptr, &StopAtSecond, reinterpret_cast<LPARAM>(&calls)));
        EXPECT_EQ(2, calls);
    }
    EXPECT_EQ(0, EnumFontFamiliesW(screen, nullptr, nullptr, 0));
    // The window's DC is released with its own window and before that window is destroyed; the
    // screen's goes with null.
    ReleaseDC(window, own);
    ReleaseDC(nullptr, screen);
    DestroyWindow(window);
}

TEST_F(DcTextTest, FontObjectsFollowTheRulesOfGdiObjects)
{
    HFONT font = CreateFontW(-50, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"Univers");
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(static_cast<DWORD>(OBJ_FONT), GetObjectType(font));
    HGDIOBJ previous = SelectObject(hdc_, font);
    EXPECT_EQ(GetStockObject(DEVICE_DEFAULT_FONT), previous) << "a new DC has the device's default font";
    EXPECT_FALSE(DeleteObject(font)) << "a selected font stays";
    EXPECT_EQ("Univers", Utf8(Face()));
    // With no buffer the answer is the length needed: seven letters of Univers and the terminator.
    EXPECT_EQ(8, GetTextFaceW(hdc_, 0, nullptr));
    WCHAR shortName[4] = {};
    // Four characters hold "Uni" and the terminator, and the returned count includes the
    // terminator.
    EXPECT_EQ(4, GetTextFaceW(hdc_, 4, shortName));
    EXPECT_EQ("Uni", Utf8(shortName));
    // Once the stock font is back the new one is free, so the same DeleteObject that failed above
    // now succeeds.
    SelectObject(hdc_, previous);
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_EQ(nullptr, CreateFontIndirectW(nullptr));
}

}  // namespace
