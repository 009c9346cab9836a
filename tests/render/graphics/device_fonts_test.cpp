// GDI's font queries answered from the package's font module on a live vector PDEV, the
// glyph sets of the double-byte faces, substitution of TrueType faces, and the integer
// helpers of the text output.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "common/database/setting_ids.h"
#include "host/gdi/text_objects.h"
#include "host/testing.h"
#include "render/device/font_resources.h"
#include "render/device/pdev.h"
#include "render/device/render_module.h"
#include "render/graphics/graphics_bodies.h"
#include "render/graphics/text_output.h"
#include "tests/support/cell_font_source.h"
#include "tests/support/live_pdev_fixture.h"

namespace {

// The name is stored as a byte offset from the start of the metrics block, so the pointer is
// stepped in bytes before it is read as zero-terminated UTF-16.
std::u16string FaceOf(const IFIMETRICS* ifi)
{
    return reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFaceName);
}

// Open must run before anything that uses pdev_. Font objects collected in fonts_ belong to the
// fixture, so tests need not delete them.
class DeviceFontsTest : public LivePdevTest {
protected:
    void TearDown() override
    {
        for (FONTOBJ* f : fonts_)
            host::DeleteFontObject(f);
        LivePdevTest::TearDown();
    }
    // RasterMode 0 is appended after the caller's rows. The PDEV pointer itself serves as the
    // DHPDEV handle. The check is an EXPECT because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    DHPDEV Open(std::vector<SettingRow> rows = {})
    {
        rows.push_back({SettingId::RasterMode, 0});
        EXPECT_NE(nullptr, OpenDcWith(rows));
        return reinterpret_cast<DHPDEV>(pdev_);
    }
    // Makes an unrotated realisation in which `scale` is device pixels per design unit: at 0.1 a
    // width of 600 units covers 60 pixels. iUniq follows the number of fonts held, so fonts made
    // here in one test get 1, 2 and so on and stay distinct.
    FONTOBJ* Font(ULONG face, FLONG type, float scale = 0.1f, std::shared_ptr<host::FontSource> source = nullptr)
    {
        host::FontRequest request;
        request.fo.iUniq = static_cast<ULONG>(fonts_.size() + 1);
        request.fo.iFace = face;
        request.fo.flFontType = type;
        request.xform = XFORML{scale, 0.0f, 0.0f, scale, 0.0f, 0.0f};
        request.source = std::move(source);
        fonts_.push_back(host::CreateFontObject(request));
        return fonts_.back();
    }
    std::vector<FONTOBJ*> fonts_;
};

TEST_F(DeviceFontsTest, QueryFontAnswersEachFaceOnce)
{
    // The code page is set before the PDEV opens because the font table follows it: 1252 gives the
    // 9 faces checked here, 932 gives 12 in the double-byte test.
    host::SetAnsiCodePage(1252);
    DHPDEV dhpdev = Open();
    ASSERT_EQ(9u, pdev_->fontCount);
    const char16_t* faces[] = {u"Courier", u"Courier Bold", u"CG Times", u"CG Times Bold", u"CG Times Italic",
                               u"Univers", u"Univers Bold", u"Letter Gothic", u"Line Printer"};
    // Face numbers start at 1 while the arrays start at 0, so face 3 is faces[2] and
    // fontRecords[2].
    for (ULONG face = 1; face <= 9; ++face) {
        SCOPED_TRACE(face);
        // Starts at 99 so that the 0 expected below can only have been written by the query.
        ULONG_PTR id = 99;
        const IFIMETRICS* ifi = DoQueryFont(dhpdev, 0, face, &id);
        ASSERT_NE(nullptr, ifi);
        EXPECT_EQ(0u, id);
        EXPECT_EQ(faces[face - 1], FaceOf(ifi));
        if (face != 9) {
            EXPECT_EQ(1000, ifi->fwdUnitsPerEm) << "no size class";
        }
    }
    // The line printer face has size class 0x800: at 600 dpi 258 units, the design values divided by 3.
    const IFIMETRICS* line = DoQueryFont(dhpdev, 0, 9, nullptr);
    EXPECT_EQ(258, line->fwdUnitsPerEm);
    EXPECT_EQ(750 / 3, line->fwdWinAscender);
    EXPECT_EQ(static_cast<ULONG>(FM_INFO_TECH_BITMAP | FM_INFO_INTEGER_WIDTH), line->flInfo);
    const IFIMETRICS again = *DoQueryFont(dhpdev, 0, 9, nullptr);
    EXPECT_EQ(0, std::memcmp(&again, line, sizeof(IFIMETRICS))) << "a second query scales again";
    // 0 and 10 lie just outside the valid numbers 1 to 9; these and a null device handle yield no
    // metrics.
    EXPECT_EQ(nullptr, DoQueryFont(dhpdev, 0, 0, nullptr));
    EXPECT_EQ(nullptr, DoQueryFont(dhpdev, 0, 10, nullptr));
    EXPECT_EQ(nullptr, DoQueryFont(nullptr, 0, 1, nullptr));
}

// One record is queried again and again with a new resolution and size class. Each answer must
// start from the design values, not from the previous result: after the row giving 1700,
// resolution 0 gives the unscaled 1000.
TEST_F(DeviceFontsTest, ScalingNeverDividesByZero)
{
    DHPDEV dhpdev = Open();
    const struct {
        SHORT resolution;
        DWORD sizeClass;
        FWORD unitsPerEm;
    } rows[] = {{1200, 0x100, 1041}, {1200, 0x400, 1700}, {0, 0x800, 1000}, {600, 0x8, 70}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sizeClass);
        // Written straight into the open PDEV, so the query has to read the resolution and the
        // size class at each call, not once at open.
        pdev_->devmode->dmYResolution = row.resolution;
        pdev_->fontRecords[0].outputFlags = row.sizeClass;
        const IFIMETRICS* ifi = DoQueryFont(dhpdev, 0, 1, nullptr);
        ASSERT_NE(nullptr, ifi);
        EXPECT_EQ(row.unitsPerEm, ifi->fwdUnitsPerEm);
    }
}

TEST_F(DeviceFontsTest, KerningPairsAndSingleByteGlyphSets)
{
    DHPDEV dhpdev = Open();
    // The pointer is shared by the whole process, so it is filled only when empty. The set covers
    // codes 0 to 255, the 256 glyphs expected below.
    if (g_defaultGlyphSet.load() == nullptr)   // DrvEnableDriver's, in the library the test links
        g_defaultGlyphSet.store(EngComputeGlyphSet(0, 0, 256));
    // Face 3 is CG Times, whose first pair pulls V 80 design units towards A. Courier, face 1, has
    // no pairs and must answer null, not an empty list.
    const auto* pairs = static_cast<const FD_KERNINGPAIR*>(DoQueryFontTree(dhpdev, 0, 3, QFT_KERNPAIRS, nullptr));
    ASSERT_NE(nullptr, pairs);
    EXPECT_EQ(u'A', pairs[0].wcFirst);
    EXPECT_EQ(u'V', pairs[0].wcSecond);
    EXPECT_EQ(-80, pairs[0].fwdKern);
    EXPECT_EQ(nullptr, DoQueryFontTree(dhpdev, 0, 1, QFT_KERNPAIRS, nullptr));
    const auto* set = static_cast<FD_GLYPHSET*>(DoQueryFontTree(dhpdev, 0, 1, QFT_GLYPHSET, nullptr));
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(256u, set->cGlyphsSupported) << "the default glyph set";
    EXPECT_EQ(nullptr, DoQueryFontTree(dhpdev, 0, 1, QFT_LIGATURES, nullptr));
}

// The double-byte faces' glyph sets come from this library's resources, one for the whole process.
TEST_F(DeviceFontsTest, DoubleByteGlyphSetsFromTheResources)
{
    host::SetAnsiCodePage(932);
    DHPDEV dhpdev = Open();
    ASSERT_EQ(12u, pdev_->fontCount);
    const struct {
        WORD encoding;
        WORD subId;
        ULONG glyphs;
        ULONG runs;
    } rows[] = {
        {6, 12, 7484, 4247},    // Shift-JIS
        {9, 0, 13588, 3804},    // Big5 from glibc's table (the device's has 13584 in 3806 runs)
        {0, 0, 21886, 139},     // GB 2312 (code page 936), by the face's character set
        {10, 13, 17141, 3387},  // Hangeul
    };
    // Rewriting record 9, which is face 10, lets one PDEV stand in for four encodings, so the
    // loader must choose by the record's present contents.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.encoding);
        pdev_->fontRecords[9].encodingId = row.encoding;
        pdev_->fontRecords[9].encodingSubId = row.subId;
        DeviceFontRecord& record = pdev_->fontRecords[9];
        // The IFIMETRICS block sits ifiOffset bytes into the record's metrics. Its character set
        // decides only when the encoding id is 0: 134 is GB2312_CHARSET, 128 is SHIFTJIS_CHARSET.
        reinterpret_cast<IFIMETRICS*>(reinterpret_cast<BYTE*>(record.metrics) + record.metrics->ifiOffset)
            ->jWinCharSet = row.encoding == 0 ? 134 : 128;
        // Sized before the threads start, so the vector never reallocates and each thread writes
        // only its own slot without a lock.
        std::vector<FD_GLYPHSET*> seen(4);
        std::vector<std::thread> threads;
        // `t` is captured by value because the loop changes it; the rest is captured by reference,
        // which holds because the threads are joined within the same pass.
        for (size_t t = 0; t < seen.size(); ++t)
            threads.emplace_back([&, t] { seen[t] = LoadResourceGlyphSet(pdev_, 10); });
        for (std::thread& thread : threads)
            thread.join();
        ASSERT_NE(nullptr, seen[0]);
        for (FD_GLYPHSET* set : seen)
            EXPECT_EQ(seen[0], set) << "one glyph set for every caller";
        EXPECT_EQ(row.glyphs, seen[0]->cGlyphsSupported);
        EXPECT_EQ(row.runs, seen[0]->cRuns);
        // GDI's own query must hand out the very pointer the loader returned, not a copy.
        EXPECT_EQ(seen[0], DoQueryFontTree(dhpdev, 0, 10, QFT_GLYPHSET, nullptr));
    }
    // Only the encoding id goes back to Shift-JIS; the sub id of 13 and character set 128 remain
    // from the last row.
    pdev_->fontRecords[9].encodingId = 6;
    const FD_GLYPHSET* sjis = LoadResourceGlyphSet(pdev_, 10);
    // U+3000 (ideographic space) is 0x8140; U+2170 (small roman one) is one of the codes written twice
    bool space = false;
    bool roman = false;
    // A run covers cGlyphs consecutive characters from wcLow, and phg[i] is the handle of wcLow +
    // i, here the two-byte printer code. A character found in no run leaves its flag false.
    for (ULONG r = 0; r < sjis->cRuns; ++r) {
        const WCRUN& run = sjis->awcrun[r];
        for (USHORT i = 0; i < run.cGlyphs; ++i) {
            if (run.wcLow + i == 0x3000)
                space = run.phg[i] == 0x8140;
            // Code page 932 also encodes this character as 0xEEEF; the table has to settle on
            // 0xFA40.
            if (run.wcLow + i == 0x2170)
                roman = run.phg[i] == 0xFA40;
        }
    }
    EXPECT_TRUE(space);
    EXPECT_TRUE(roman);
}

TEST_F(DeviceFontsTest, GlyphMetricsAndExtents)
{
    DHPDEV dhpdev = Open();
    FONTOBJ* courier = Font(1, FO_TYPE_DEVICE);
    GLYPHDATA data{};
    ASSERT_EQ(0, DoQueryFontData(dhpdev, courier, QFD_GLYPHANDBITMAP, 'A', &data, nullptr, 0));
    // fxD counts sixteenths of a pixel: 600 units * 0.1 = 60 pixels, stored as 960.
    EXPECT_EQ(60 * 16, data.fxD) << "600 units at 0.1 pixel";
    // ptqD carries the same 960 in its upper 32 bits. The cast comes first because shifting a
    // 32-bit int by 32 is undefined.
    EXPECT_EQ(static_cast<LONGLONG>(960) << 32, data.ptqD.x);
    EXPECT_EQ(0, DoQueryFontData(dhpdev, courier, QFD_GLYPHANDBITMAP, 'A', nullptr, nullptr, 0));
    // Without a buffer the call returns the size needed, 124 bytes, the sizeof(dm) passed below.
    // One byte less is refused with -1.
    EXPECT_EQ(124, DoQueryFontData(dhpdev, courier, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0));
    FD_DEVICEMETRICS dm{};
    EXPECT_EQ(-1, DoQueryFontData(dhpdev, courier, QFD_MAXEXTENTS, 0, nullptr, &dm, 123)) << "short buffer";
    EXPECT_EQ(124, DoQueryFontData(dhpdev, courier, QFD_MAXEXTENTS, 0, nullptr, &dm, sizeof(dm)));
    // These extents are whole pixels, unlike the sixteenths in GLYPHDATA.
    EXPECT_EQ(60u, dm.cxMax);
    EXPECT_EQ(60, dm.lD);
    EXPECT_FLOAT_EQ(1.0f, dm.pteBase.x);
    EXPECT_EQ(-1, DoQueryFontData(dhpdev, courier, QFD_GLYPHANDOUTLINE, 'A', &data, nullptr, 0));
    FONTOBJ* foreign = Font(42, FO_TYPE_DEVICE);
    EXPECT_EQ(-1, DoQueryFontData(dhpdev, foreign, QFD_GLYPHANDBITMAP, 'A', &data, nullptr, 0));
}

TEST_F(DeviceFontsTest, AdvanceWidthsOfDeviceAndSubstitutedFaces)
{
    DHPDEV dhpdev = Open({{SettingId::FontSubstitution, 1}});
    FONTOBJ* times = Font(3, FO_TYPE_DEVICE);
    HGLYPH glyphs[] = {'A', ' ', 'W'};
    USHORT widths[3] = {};
    ASSERT_TRUE(DoQueryAdvanceWidths(dhpdev, times, QAW_GETWIDTHS, glyphs, widths, 3));
    // Widths are rounded to whole pixels before conversion to sixteenths: 722 * 0.1 = 72.2 becomes
    // 72, then 1152, not 1155.
    EXPECT_EQ(72 * 16, widths[0]);   // 722 units
    EXPECT_EQ(25 * 16, widths[1]);
    EXPECT_EQ(94 * 16, widths[2]);
    EXPECT_TRUE(DoQueryAdvanceWidths(dhpdev, times, QAW_GETWIDTHS, glyphs, widths, 0));
    EXPECT_FALSE(DoQueryAdvanceWidths(dhpdev, times, 2, glyphs, widths, 3));
    // A TrueType face: measured in its substitute, or not at all.
    auto arial = std::make_shared<testsupport::CellFontSource>(u"Arial", 40, 50);
    FONTOBJ* trueType = Font(1, FO_TYPE_TRUETYPE, 0.1f, arial);
    // The substitution setting is on, but no table entry names Arial yet, so the call fails.
    EXPECT_FALSE(DoQueryAdvanceWidths(dhpdev, trueType, QAW_GETWIDTHS, glyphs, widths, 3));
    FontSubstitutionEntry entry{};
    // 12 bytes are the five letters of Arial and the terminator, two bytes each.
    std::memcpy(entry.face, u"Arial", 12);
    // Entry values count records from 0, so 5 is face number 6.
    entry.value = 5;   // Univers
    pdev_->substitutions = static_cast<FontSubstitutionEntry*>(MemAlloc(GMEM_ZEROINIT, sizeof(entry)));
    *pdev_->substitutions = entry;
    pdev_->substitutionCount = 1;
    ASSERT_TRUE(DoQueryAdvanceWidths(dhpdev, trueType, QAW_GETWIDTHS, glyphs, widths, 3));
    // 66.7 pixels becomes 67, which shows rounding to nearest, not truncation.
    EXPECT_EQ(67 * 16, widths[0]);   // Univers 'A' 667 units
}

TEST_F(DeviceFontsTest, SubstitutionTable)
{
    Open();
    // The copied length leaves out the terminator; the zeroed entry supplies it.
    auto Entry = [](const char16_t* face, DWORD value) {
        FontSubstitutionEntry entry{};
        std::memcpy(entry.face, face, std::char_traits<char16_t>::length(face) * 2);
        entry.value = value;
        return entry;
    };
    const FontSubstitutionEntry table[] = {
        Entry(u"Gone", kNoSubstitution), Entry(u"Gone", 2), Entry(u"Arial", 5), Entry(u"Huge", 4000),
        Entry(u"Line", 8),
    };
    pdev_->substitutions = static_cast<FontSubstitutionEntry*>(MemAlloc(GMEM_ZEROINIT, sizeof(table)));
    std::memcpy(pdev_->substitutions, table, sizeof(table));
    pdev_->substitutionCount = static_cast<UINT>(std::size(table));
    struct Row {
        const char16_t* family;
        USHORT selection;
        FLONG simulations;
        INT result;
        DWORD index;
    };
    // The index returned is a face number counted from 1, one more than the entry's value: Arial's
    // 5 gives 6, and bold moves on to 7.
    const Row rows[] = {
        {u"Gone", 0, 0, 1, 3},                       // the entry of 0xFFFFFFFF is passed over
        {u"Arial", 0, 0, 1, 6},                      // Univers
        {u"Arial", FM_SEL_BOLD, 0, 1, 7},            // Univers Bold
        {u"Arial", FM_SEL_ITALIC, FO_SIM_ITALIC, -1, kNoDeviceFont},  // no italic Univers: none
        {u"Huge", 0, 0, -1, kNoDeviceFont},          // a value past the table
        {u"Nobody", 0, 0, -1, kNoDeviceFont},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.family, row.family + std::char_traits<char16_t>::length(row.family)));
        testsupport::CellFontSource source(row.family, 40, 50);
        IFIMETRICS ifi = *source.Metrics();
        // Copies all cjThis bytes because the face name lies at an offset within the block, which
        // a plain struct copy could lose. The selection can then be changed without touching the
        // source.
        std::vector<BYTE> block(reinterpret_cast<const BYTE*>(source.Metrics()),
                                reinterpret_cast<const BYTE*>(source.Metrics()) + source.Metrics()->cjThis);
        auto* copy = reinterpret_cast<IFIMETRICS*>(block.data());
        copy->fsSelection = row.selection;
        (void)ifi;
        FONTOBJ fo{};
        fo.flFontType = FO_TYPE_TRUETYPE | row.simulations;
        // The FONTOBJ carries only type and simulation flags, so the family name and selection
        // reach the search through currentIfi.
        pdev_->currentIfi = copy;
        DWORD index = 0;
        EXPECT_EQ(row.result, FindSubstituteDeviceFont(pdev_, &fo, &index, nullptr));
        EXPECT_EQ(row.index, index);
    }
    // The last block it pointed to died with its loop pass, so the pointer is cleared before
    // teardown.
    pdev_->currentIfi = nullptr;
}

TEST(TextHelpers, IntegerHypotRoundsUp)
{
    // Any fraction rounds up: 1,1 gives 1.41 and so 2. 65535,65535 has a sum of squares beyond 32
    // bits, and results too large for a LONG stop at 0x7FFFFFFF.
    const struct {
        LONG x, y, r;
    } rows[] = {{3, 4, 5}, {1, 1, 2}, {0, -7, 7}, {-9, 0, 9}, {65535, 65535, 92681},
                {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}, {-2147483647, 1, 0x7FFFFFFF}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.x);
        EXPECT_EQ(row.r, IntegerHypot(row.x, row.y));
    }
    // The expected values fit 189 cells per lead byte: 0x88 is row 7, so 7 * 189 + (0x9F - 0x40) =
    // 1418. Leads 0xA0 to 0xDF are skipped, making 0xE0 row 31 and 31 * 189 = 5859. 0xA0 is no
    // lead byte and gives 0.
    EXPECT_EQ(1418u, ShiftJisWidthIndex(0x889F));
    EXPECT_EQ(5859u, ShiftJisWidthIndex(0xE040));
    EXPECT_EQ(0u, ShiftJisWidthIndex(0xA0A0));
}

// TRUE means the face cannot be drawn. The two axes may differ in scale by a tenth, limit
// included: 1.1 passes and 1.101 does not. Only their ratio counts, so a million in both
// directions passes.
TEST_F(DeviceFontsTest, TransformsDeviceFontsCannotDraw)
{
    Open();
    const struct {
        const char* name;
        XFORML m;
        BOOL cannot;
    } rows[] = {
        {"upright", {1.0f, 0, 0, 1.0f, 0, 0}, FALSE},
        {"quarter turn", {0, -1.0f, 1.0f, 0, 0, 0}, FALSE},
        {"45 degrees", {0.7071f, -0.7071f, 0.7071f, 0.7071f, 0, 0}, TRUE},
        {"a tenth wider", {1.0f, 0, 0, 1.1f, 0, 0}, FALSE},
        {"more than a tenth", {1.0f, 0, 0, 1.101f, 0, 0}, TRUE},
        {"mirrored", {1.0f, 0, 0, -1.0f, 0, 0}, TRUE},
        {"huge", {1.0e6f, 0, 0, 1.0e6f, 0, 0}, FALSE},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        host::FontRequest request;
        request.fo.flFontType = FO_TYPE_DEVICE;
        request.xform = row.m;
        FONTOBJ* font = host::CreateFontObject(request);
        fonts_.push_back(font);
        EXPECT_EQ(row.cannot, CheckTextTransform(pdev_, font, nullptr));
    }
}

TEST_F(DeviceFontsTest, SymbolSetsOfCodePages)
{
    Open();
    const struct {
        DWORD codePage;
        UINT ansi;
        WORD symbolSet;
    } rows[] = {{0, 1252, 309}, {1250, 1252, 293}, {950, 1252, 629}, {1251, 1252, 306}, {1253, 1252, 309},
                {0, 1250, 293}, {437, 1252, 309}};
    // Code page 0 stands for the system's ANSI page, so the same 0 gives 309 under 1252 and 293
    // under 1250. Pages without an entry of their own, such as 437, fall back to 309. The numbers
    // are PCL symbol sets as number * 32 + letter - 64: 9E is 9 * 32 + 5 = 293, 19U is 629.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.codePage);
        host::SetAnsiCodePage(row.ansi);
        host::StringRequest request;
        request.codePage = row.codePage;
        STROBJ* str = host::CreateStringObject(request, nullptr);
        EXPECT_EQ(row.symbolSet, GetSymbolSetForString(str, pdev_));
        // The fixture collects fonts only, so each string is deleted here.
        host::DeleteStringObject(str);
    }
    // The code page outlives the test, so it is put back for those that follow.
    host::SetAnsiCodePage(1252);
}

}  // namespace
