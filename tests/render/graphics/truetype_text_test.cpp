// TrueType strings downloaded as PCL soft fonts, through DrvTextOut's body on a page of a
// live vector job, with fonts built in the test from the table layouts. The soft-font
// commands of the stream are read back with the tests' soft-font parser: headers
// (descriptors, segments, the GT segment's font file, checksums) and characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/database/setting_ids.h"
#include "host/gdi/text_objects.h"
#include "host/testing.h"
#include "render/device/pdev.h"
#include "render/graphics/graphics_bodies.h"
#include "render/graphics/text_output.h"
#include "render/output/soft_fonts.h"
#include "render/output/truetype_file.h"
#include "tests/support/live_pdev_fixture.h"
#include "tests/support/page_reader_soft_font_format.h"
#include "tests/support/truetype_builder.h"

namespace {

using namespace truetype_builder;

// One PCL command of the soft-font family: ESC)s#W and ESC(s#W with their data, ESC*c#D/E/F.
struct FontCommand {
    std::string kind;   // ")sW", "(sW", "*cD", "*cE", "*cF"
    long value = 0;
    // Filled for W commands only, where value is the byte count; the D, E and F commands leave it
    // empty.
    Bytes data;
};

// Scans for an escape byte followed by one of the three families, then splits a combined sequence
// into separate entries, so ESC*c1d2F gives "*cD" with 1 and "*cF" with 2. The final letter is
// stored in upper case either way. Other (s and )s commands come out too, under their own kind,
// and OfKind filters them.
std::vector<FontCommand> FontCommands(const std::string& stream)
{
    std::vector<FontCommand> out;
    for (size_t i = 0; i + 3 < stream.size(); ++i) {
        if (stream[i] != '\x1b')
            continue;
        const std::string family = stream.substr(i + 1, 2);
        if (family != ")s" && family != "(s" && family != "*c")
            continue;
        size_t at = i + 3;
        // combined values: digits, then a lower-case letter continues, an upper-case one ends
        while (at < stream.size()) {
            size_t end = at;
            while (end < stream.size() && (isdigit(static_cast<unsigned char>(stream[end])) || stream[end] == '.'))
                ++end;
            // Without digits, or without a letter before the stream ends, the sequence stops here.
            // Parts already split off stay in the result.
            if (end == at || end >= stream.size())
                break;
            // stol stops at a decimal point, so 10.5 is kept as 10. The W, D, E and F commands
            // these tests look at carry whole numbers.
            const long value = std::stol(stream.substr(at, end - at));
            const char letter = stream[end];
            const char upper = static_cast<char>(toupper(static_cast<unsigned char>(letter)));
            FontCommand c{family + upper, value, {}};
            at = end + 1;
            if (upper == 'W') {
                // The copy is clamped to the end of the stream, so a count larger than what was
                // sent gives a shorter data block; the header and character parsers then see the
                // shortfall.
                c.data.assign(stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(std::min(stream.size(), at + value)));
                at += static_cast<size_t>(value);
            }
            // Other *c commands are passed over. A lower-case letter means more values of the same
            // sequence follow, so parsing goes on; an upper-case one closes it.
            if (family == "*c" && upper != 'D' && upper != 'E' && upper != 'F') {
                if (isupper(static_cast<unsigned char>(letter)))
                    break;
                continue;
            }
            out.push_back(c);
            if (isupper(static_cast<unsigned char>(letter)))
                break;
        }
        // Resumes right behind the command and its data (the loop adds the 1 back). Binary font
        // data may contain escape bytes, and scanning through it would report commands that were
        // never sent.
        i = at - 1;
    }
    return out;
}

// Keeps stream order, which the tests rely on when they look at the first header or join character
// blocks.
std::vector<FontCommand> OfKind(const std::vector<FontCommand>& all, const std::string& kind)
{
    std::vector<FontCommand> out;
    for (const FontCommand& c : all)
        if (c.kind == kind)
            out.push_back(c);
    return out;
}

// Glyphs 0 notdef, 1 'A', 2 'B', 3 'C' (a composite of 1 and 2), 4 'D' (empty); cvt, fpgm
// and prep of lengths that need padding.
FontLayout BasicFont(bool longLoca = false)
{
    FontLayout layout;
    // In C the second component carries flag 0x0008, which in TrueType says that a scale follows
    // it, so whoever walks the components has to step over a record of a different length than the
    // first.
    layout.glyphs = {SimpleGlyph(5), SimpleGlyph(101), SimpleGlyph(202), CompositeGlyph({{1}, {2, 0x0008}}), {}};
    layout.longLoca = longLoca;
    // Consecutive codes map to consecutive glyphs from 1: 'A' to 1, 'B' to 2, 'C' to 3 and 'D' to
    // the empty glyph 4.
    layout.cmap = UnicodeCmap('A', 'D', 1);
    layout.cvt = {0, 1};
    layout.fpgm = {1, 2, 3, 4, 5};
    layout.prep = {9, 8, 7};
    return layout;
}

// Owns the font and string objects its helpers make and drives one print job at a time. A test
// calls OpenPage first, makes a font and a string on it, and passes both to Drawn, which returns
// only the bytes that call added. OpenPage may be called again within a test, which starts a new
// job.
class TrueTypeTextTest : public LivePdevTest {
protected:
    void TearDown() override
    {
        // Strings go before fonts, because each string was created with a font object.
        for (STROBJ* s : strings_)
            host::DeleteStringObject(s);
        for (FONTOBJ* f : fonts_)
            host::DeleteFontObject(f);
        if (hdc_ != nullptr && pageOpen_)
            EndPage(hdc_);
        pageOpen_ = false;
        // Some tests switch to code page 932; putting 1252 back keeps that from reaching the next
        // test.
        host::SetAnsiCodePage(1252);
        LivePdevTest::TearDown();
    }
    // A page of a vector job with dmTTOption `option` (4: outlines, 2: bitmaps).
    void OpenPage(short option, const std::vector<SettingRow>& rows = {})
    {
        // Tests call OpenPage inside loops, so whatever the previous round left open is closed and
        // its recorded jobs are dropped before the new one starts.
        Close();
        host::ClearPrintJobs();
        // Each job gets these two settings at 0; the rows of the caller are appended behind them.
        std::vector<SettingRow> all = {{SettingId::RasterMode, 0}, {SettingId::FontSubstitution, 0}};
        all.insert(all.end(), rows.begin(), rows.end());
        ASSERT_NE(nullptr, OpenDcWith(all));
        DOCINFOW doc{};
        doc.cbSize = sizeof(doc);
        doc.lpszDocName = u"soft fonts";
        ASSERT_GT(StartDocW(hdc_, &doc), 0);
        documentOpen_ = true;
        // Zeroed before the page starts, so the printable area's offset does not enter into the
        // positions of the page.
        pdev_->geometry.printableOffset = POINTL{0, 0};
        ASSERT_GT(StartPage(hdc_), 0);
        pageOpen_ = true;
        // Written straight into the live devmode once the page is open, so it applies to the
        // strings drawn from here on.
        pdev_->devmode->dmTTOption = option;
    }
    FONTOBJ* Font(std::shared_ptr<host::FontSource> source, ULONG uniq, FLONG extra = 0, ULONG ttUniq = 0)
    {
        host::FontRequest request;
        request.fo.iUniq = uniq;
        // Without a ttUniq of its own a font counts as its own file, so two fonts share a file
        // identity only where a test asks for it.
        request.fo.iTTUniq = ttUniq != 0 ? ttUniq : uniq;
        request.fo.flFontType = FO_TYPE_TRUETYPE | extra;
        // At 2048 units to the em, a scale of 0.02 gives about 41 device pixels, close to the
        // 40-pixel step that String puts between characters.
        request.xform = XFORML{0.02f, 0.0f, 0.0f, 0.02f, 0.0f, 0.0f};
        request.source = std::move(source);
        fonts_.push_back(host::CreateFontObject(request));
        return fonts_.back();
    }
    // A TrueType font backed by file bytes built in the test. The glyph count is given separately
    // from the file, so a test can announce more glyphs than the file holds.
    FONTOBJ* Built(const Bytes& file, ULONG glyphs, ULONG uniq, std::u16string face = u"Test Sans", BYTE charset = 0)
    {
        return Font(std::make_shared<BuiltFontSource>(face, file, glyphs, charset), uniq);
    }
    // Characters stand 40 pixels apart from x = 300 on the line y = 400; "ABC" lies at 300, 340
    // and 380 with a background from 300 to 420. A character without an entry in handles uses its
    // own code as the glyph handle, which the SO_GLYPHINDEX_TEXTOUT strings replace with real
    // indices.
    STROBJ* String(const std::u16string& chars, FONTOBJ* font, FLONG accel = SO_HORIZONTAL,
                   std::vector<HGLYPH> handles = {})
    {
        host::StringRequest request;
        request.text = chars;
        for (size_t i = 0; i < chars.size(); ++i)
            request.glyphs.push_back(GLYPHPOS{i < handles.size() ? handles[i] : chars[i], nullptr,
                                              POINTL{300 + 40 * static_cast<LONG>(i), 400}});
        request.flAccel = accel;
        request.rclBkGround = RECTL{300, 350, 300 + 40 * static_cast<LONG>(chars.size()), 410};
        request.glyphMode = FO_GLYPHBITS;
        strings_.push_back(host::CreateStringObject(request, font));
        return strings_.back();
    }
    // Bytes of the job and bytes still pending are joined, so moving data from one to the other
    // does not look like new output.
    std::string Sent() { return JobBytes() + Pending(); }
    // Returns what the call added, by stripping the longest common start of the stream before and
    // after. If nothing was sent the result is empty. A zeroed brush has solid colour 0, black,
    // and 0x0D0D is R2_COPYPEN for both foreground and background.
    std::string Drawn(STROBJ* str, FONTOBJ* font, BOOL expected = TRUE)
    {
        const std::string before = Sent();
        BRUSHOBJ black{};
        EXPECT_EQ(expected, DoTextOut(pso_, str, font, nullptr, nullptr, nullptr, &black, nullptr, nullptr, 0x0D0D));
        const std::string after = Sent();
        size_t same = 0;
        while (same < before.size() && same < after.size() && before[same] == after[same])
            ++same;
        return after.substr(same);
    }
    // The string through the soft-font route alone.
    BOOL SoftFontOnly(STROBJ* str, FONTOBJ* font)
    {
        BRUSHOBJ black{};
        // Bypasses DoTextOut, so a FALSE shows that this route declined the string, which Drawn
        // alone would hide behind the bitmap fallback.
        return TextOutTrueType(pso_, str, font, nullptr, nullptr, nullptr, &black, nullptr, nullptr, 0x0D0D, nullptr);
    }

    std::vector<FONTOBJ*> fonts_;
    std::vector<STROBJ*> strings_;
    bool pageOpen_ = false;
};

// A parse failure is reported with the parser's reason but does not stop the test; the caller then
// compares whatever fields were filled.
soft_font::Header Header(const FontCommand& c)
{
    soft_font::Header h;
    std::string why;
    EXPECT_TRUE(soft_font::ParseHeader(c.data.data(), c.data.size(), &h, &why)) << why;
    return h;
}

// Works on one block at a time. A bitmap character split over several commands has to be joined by
// the caller.
soft_font::CharacterBlock Character(const FontCommand& c)
{
    soft_font::CharacterBlock b;
    std::string why;
    EXPECT_TRUE(soft_font::ParseCharacter(c.data.data(), c.data.size(), &b, &why)) << why;
    return b;
}

// Draws three characters and checks the whole download: the one header with its descriptor, the
// global tables inside it, then every character block in the order sent.
TEST_F(TrueTypeTextTest, OutlineFontHeaderAndCharacters)
{
    // The font's glyph offsets are stored halved in 16 bits in one round and as plain 32-bit
    // values in the other; what is downloaded must be the same.
    for (bool longLoca : {false, true}) {
        SCOPED_TRACE(longLoca ? "long loca" : "short loca");
        OpenPage(4);
        const FontLayout layout = BasicFont(longLoca);
        FONTOBJ* font = Built(MakeFont(layout), 5, 7);
        const std::string bytes = Drawn(String(u"ABC", font), font);
        const std::vector<FontCommand> all = FontCommands(bytes);
        const std::vector<FontCommand> headers = OfKind(all, ")sW");
        ASSERT_EQ(1u, headers.size());
        const soft_font::Header h = Header(headers[0]);
        EXPECT_EQ(72, h.descriptorSize);
        EXPECT_EQ(15, h.format);
        EXPECT_EQ(2, h.fontType);
        EXPECT_EQ(1, h.spacing);
        EXPECT_EQ(0, h.typeface);
        EXPECT_EQ(0xFFFF, h.lastCode);
        EXPECT_EQ("Test Sans", h.name);
        EXPECT_EQ(2048, h.scaleFactor);
        // -200 plus half of the thickness of 100 is -150, compared as its 16-bit pattern 0xFF6A so
        // that the signedness of the field does not matter.
        EXPECT_EQ(static_cast<uint16_t>(100 / 2 - 200), static_cast<uint16_t>(h.underlinePosition));
        EXPECT_EQ(100, h.underlineThickness);
        EXPECT_EQ(1, h.scalingTechnology);
        EXPECT_FALSE(h.wideSizes);
        EXPECT_TRUE(h.checksumOk);
        ASSERT_NE(nullptr, h.Find("CE"));
        EXPECT_EQ((Bytes{0x00, 0x00, 0x00, 0x02, 0x1F, 0x00, 0x0F, 0x03}), h.Find("CE")->data);
        ASSERT_NE(nullptr, h.Find("GT"));
        // The other 94 bytes are the 72-byte descriptor, the CE segment (4 bytes of tag and size
        // plus 8 of data), the GT segment's own tag and size (4), the closing segment (4) and the
        // last two bytes with the checksum: 72 + 12 + 4 + 4 + 2.
        EXPECT_EQ(headers[0].data.size(), h.Find("GT")->data.size() + 94);

        // The GT segment: gdir, then the global tables in the font's order, padded to 4.
        const Bytes& gt = h.Find("GT")->data;
        soft_font::Sfnt sfnt;
        std::string why;
        ASSERT_TRUE(soft_font::ParseSfnt(gt.data(), gt.size(), &sfnt, &why)) << why;
        std::vector<std::string> tags;
        for (const soft_font::SfntTable& t : sfnt.tables)
            tags.push_back(t.tag);
        // No glyf, loca or cmap: outlines travel one by one as characters, and the character codes
        // are assigned by the download commands.
        EXPECT_EQ((std::vector<std::string>{"gdir", "cvt ", "fpgm", "head", "hhea", "hmtx", "maxp", "prep"}), tags);
        EXPECT_EQ(8, sfnt.numTables);
        // The sfnt search fields follow from 8 tables of 16 bytes: 8 is a power of two, so the
        // range is the full 128, the selector is 3 and nothing is left for the shift.
        EXPECT_EQ(128, sfnt.searchRange);
        EXPECT_EQ(3, sfnt.entrySelector);
        EXPECT_EQ(0, sfnt.rangeShift);
        // The gdir entry is a placeholder: its offset, length and checksum are expected to be
        // zero, tested here as one sum.
        EXPECT_EQ(0u, sfnt.tables[0].offset + sfnt.tables[0].length + sfnt.tables[0].checksum);
        // Compares each table with its source. Tables that are not part of the segment are
        // skipped, since the list of tags above has already fixed which ones must be there.
        for (const Table& t : FontTables(layout)) {
            const soft_font::SfntTable* found = sfnt.Find(t.tag.c_str());
            if (found == nullptr)
                continue;
            SCOPED_TRACE(t.tag);
            EXPECT_EQ(0u, found->offset % 4);
            EXPECT_EQ(TableChecksum(t.data), found->checksum);
            // The recorded length is the real one, without padding: cvt stays 2 bytes although the
            // next table starts on a multiple of 4.
            EXPECT_EQ(t.data, Bytes(gt.begin() + found->offset, gt.begin() + found->offset + found->length));
        }

        // Characters: A and B, then the composite C and its components under 65535.
        std::vector<std::pair<long, int>> sent;   // code, glyph id
        // A character block does not name its code; it belongs to the last *c#E before it, so the
        // value is carried along while walking the commands in order.
        long code = -1;
        for (const FontCommand& c : all) {
            if (c.kind == "*cE")
                code = c.value;
            if (c.kind != "(sW")
                continue;
            const soft_font::CharacterBlock b = Character(c);
            EXPECT_EQ(15, b.format);
            EXPECT_TRUE(b.checksumOk);
            EXPECT_EQ(layout.glyphs[static_cast<size_t>(b.glyphId)], b.glyf);
            // Ten bytes surround the outline: the character header with data size and glyph id in
            // front, and the closing bytes with the checksum behind.
            EXPECT_EQ(b.glyf.size() + 10, static_cast<size_t>(c.value));
            sent.emplace_back(code, b.glyphId);
        }
        // Glyphs 1 and 2 are sent again although A and B already brought them: the composite finds
        // its parts by glyph id among the blocks under 65535.
        EXPECT_EQ((std::vector<std::pair<long, int>>{{'A', 1}, {'B', 2}, {'C', 3}, {65535, 1}, {65535, 2}}), sent);
        // FI selects a font by its id in HP-GL/2; the first face of a job gets id 0, the same
        // number the header carries as its typeface.
        EXPECT_NE(std::string::npos, bytes.find("FI0;"));
    }
}

// A glyph with no outline is not downloaded: its character goes to glyph bitmaps, and a
// later string tries the download again.
TEST_F(TrueTypeTextTest, EmptyGlyphFallsBackAndIsTriedAgain)
{
    OpenPage(4);
    FONTOBJ* font = Built(MakeFont(BasicFont()), 5, 7);
    // Both rounds use the same font object in the same job, so the second one fails if the glyph
    // was marked as downloaded in the first.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::string bytes = Drawn(String(u"D", font), font);
        const std::vector<FontCommand> codes = OfKind(FontCommands(bytes), "*cE");
        ASSERT_EQ(1u, codes.size());
        EXPECT_EQ('D', codes[0].value);
        EXPECT_TRUE(OfKind(FontCommands(bytes), "(sW").empty());
        EXPECT_NE(std::string::npos, bytes.find("\x1b*r")) << "the glyph bitmap";
    }
}

// Double-byte faces: format 16 with u32 segment sizes, and the 90-byte bitmap header.
TEST_F(TrueTypeTextTest, DoubleByteHeaders)
{
    // Set before the page and font are made, since the double-byte handling depends on the code
    // page as well as on charset 128.
    host::SetAnsiCodePage(932);
    FontLayout layout = BasicFont();
    layout.cmap = UnicodeCmap(0x3042, 0x3042, 1);
    const Bytes file = MakeFont(layout);
    // Outlines are expected as format 16, bitmaps as format 20. The size is only checked for the
    // bitmap header; the 0 in the outline row is not used, as that header grows with the font's
    // tables.
    const struct {
        short option;
        int format, descriptor;
        size_t size;
    } rows[] = {{4, 16, 72, 0}, {2, 20, 72, 90}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.format);
        OpenPage(row.option);
        FONTOBJ* font = Built(file, 5, 9, u"Test Sans", 128);
        const std::string bytes = Drawn(String(u"\u3042", font), font);
        const std::vector<FontCommand> all = FontCommands(bytes);
        const std::vector<FontCommand> headers = OfKind(all, ")sW");
        ASSERT_EQ(1u, headers.size());
        const soft_font::Header h = Header(headers[0]);
        EXPECT_EQ(row.format, h.format);
        EXPECT_EQ(row.descriptor, h.descriptorSize);
        EXPECT_EQ(3, h.fontType);
        EXPECT_EQ(128, h.serifStyle);
        EXPECT_EQ(0xFFFF, h.lastCode);
        EXPECT_TRUE(h.checksumOk);
        if (row.format == 16) {
            EXPECT_TRUE(h.wideSizes);
            ASSERT_NE(nullptr, h.Find("GT"));
            // Six more than the 94 of format 15: each of the three segments, CE, GT and the
            // closing one, has a size field of 4 bytes instead of 2.
            EXPECT_EQ(headers[0].data.size(), h.Find("GT")->data.size() + 100);
        } else {
            EXPECT_EQ(row.size, headers[0].data.size());
            EXPECT_EQ(600, h.xResolution);
            EXPECT_EQ(600, h.yResolution);
        }
        // the character's code is its Shift-JIS pair
        const std::vector<FontCommand> codes = OfKind(all, "*cE");
        // U+3042 is 0x82A0 in code page 932. The same pair is used as the download code and as the
        // two bytes of the label text further down, so the printer finds the character it was
        // sent.
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(0x82A0, codes[0].value);
        EXPECT_NE(std::string::npos, bytes.find("LM1;"));
        EXPECT_NE(std::string::npos, bytes.find(std::string("\x82\xA0", 2)));
    }
}

// A GT segment too large for format 15's u16 size is never sent with a cut size: the
// single-byte face goes to glyph bitmaps, the double-byte one keeps its u32 form.
TEST_F(TrueTypeTextTest, LargeGlobalTablesNeedWideSizes)
{
    // 70000 bytes of hmtx alone exceed 65535, the largest size a 16-bit field can hold.
    FontLayout layout = BasicFont();
    layout.hmtx = Bytes(70000, 7);
    // Each delta takes its code to glyph 1 (0x41 + 1 - 0x41), so both rows draw the same glyph of
    // the same file and differ only in how the face is encoded.
    layout.cmap = Cmap({{3, 1, CmapFormat4({Segment{'A', 'A', 1 - 'A', {}}, Segment{0x3042, 0x3042, 1 - 0x3042, {}}})}});
    const Bytes file = MakeFont(layout);
    const struct {
        const char* name;
        UINT ansi;
        BYTE charset;
        std::u16string text;
        bool header;
    } rows[] = {{"single-byte", 1252, 0, u"A", false}, {"double-byte", 932, 128, u"\u3042", true}};
    ULONG uniq = 80;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        host::SetAnsiCodePage(row.ansi);
        OpenPage(4);
        FONTOBJ* font = Built(file, 5, ++uniq, u"Test Sans", row.charset);
        const std::string bytes = Drawn(String(row.text, font), font);
        const std::vector<FontCommand> headers = OfKind(FontCommands(bytes), ")sW");
        EXPECT_EQ(row.header ? 1u : 0u, headers.size());
        // Exactly one of the two routes is taken: raster commands appear when there is no header
        // and are absent when there is one.
        EXPECT_EQ(!row.header, bytes.find("\x1b*r") != std::string::npos) << "glyph bitmaps";
        if (headers.empty())
            continue;
        const soft_font::Header h = Header(headers[0]);
        EXPECT_TRUE(h.wideSizes);
        EXPECT_TRUE(h.checksumOk);
        ASSERT_NE(nullptr, h.Find("GT"));
        EXPECT_GT(h.Find("GT")->data.size(), 0xFFFFu);
    }
}

// Bitmap characters: class 2 rows for what compresses, plain rows when the compressed rows
// would not fit the work buffer, and blocks of at most 32767 bytes with continuations.
TEST_F(TrueTypeTextTest, BitmapCharactersReadBack)
{
    // Compressed rows hold a repeat byte and then runs, white first. Pairs of pixels take 302
    // bytes for 0xCC (an empty white run leads) and 301 for 0x33; 600 alternating rows make 180900
    // bytes, more than five blocks can hold, so six. Alternating pixels would need about 360900
    // bytes and go out plain instead: 75 bytes by 600 rows is 45000, two blocks. The small case is
    // 70 bytes compressed against 8 plain.
    const struct {
        const char* name;
        LONG cell, height;
        std::vector<BYTE> rows;
        int characterClass;
        size_t blocks;
    } rows[] = {
        {"solid", 10, 12, {0xFF}, 2, 1},
        {"pairs of pixels, large", 600, 600, {0xCC, 0x33}, 2, 6},
        {"alternating pixels, large", 600, 600, {0xAA, 0x55}, 1, 2},
        {"alternating pixels, small", 16, 4, {0xAA, 0x55}, 1, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OpenPage(2);
        auto source = std::make_shared<BuiltFontSource>(u"Test Sans", MakeFont(BasicFont()), 5, 0, row.cell,
                                                        row.height, row.rows);
        FONTOBJ* font = Font(source, 11);
        const std::string bytes = Drawn(String(u"A", font), font);
        const std::vector<FontCommand> all = FontCommands(bytes);
        const std::vector<FontCommand> headers = OfKind(all, ")sW");
        ASSERT_EQ(1u, headers.size());
        const soft_font::Header h = Header(headers[0]);
        EXPECT_EQ(20, h.format);
        EXPECT_EQ(68, h.descriptorSize);
        EXPECT_EQ(0x00FF, h.lastCode);
        EXPECT_EQ(600, h.xResolution);
        // Computed in 64 bits and split over two fields, the low byte in heightExtended and the
        // rest in height: a total of 1000 is read back as 3 and 232.
        const LONGLONG height = static_cast<LONGLONG>(pdev_->text.fontSize) * 600 * 4 / 72;
        EXPECT_EQ(height >> 8, h.height);
        EXPECT_EQ(height & 0xFF, h.heightExtended);
        const std::vector<FontCommand> blocks = OfKind(all, "(sW");
        ASSERT_EQ(row.blocks, blocks.size());
        Bytes data;
        soft_font::CharacterBlock first;
        // Every block except the last must be filled to 32767 bytes. Only the first one describes
        // the character; the rest are marked as continuations and add bitmap bytes, which have to
        // be joined before unpacking because a row may be cut between blocks.
        for (size_t i = 0; i < blocks.size(); ++i) {
            const soft_font::CharacterBlock b = Character(blocks[i]);
            EXPECT_LE(blocks[i].value, 32767);
            EXPECT_EQ(i == 0 ? 0 : 1, b.continuation);
            if (i + 1 < blocks.size()) {
                EXPECT_EQ(32767, blocks[i].value);
            }
            if (i == 0)
                first = b;
            data.insert(data.end(), b.bitmapData.begin(), b.bitmapData.end());
        }
        EXPECT_EQ(row.characterClass, first.characterClass);
        EXPECT_EQ(1, first.left);
        EXPECT_EQ(row.height, first.top);
        EXPECT_EQ(row.cell, first.width);
        EXPECT_EQ(row.height, first.height);
        Bytes unpacked;
        std::string why;
        ASSERT_TRUE(soft_font::UnpackBitmap(first.characterClass, first.width, first.height, data, &unpacked, &why))
            << why;
        host::GlyphImage image;
        source->GlyphBits(0, &image);
        const size_t rowBytes = static_cast<size_t>(row.cell + 7) / 8;
        // Clears the padding bits in the last byte of each row of the expected image. For 10
        // pixels a row has 2 bytes and the mask is 0xFF00 >> 2, whose low byte 0xC0 keeps two
        // bits; for 600 pixels the shift is 8 and the mask 0xFF keeps all.
        for (size_t i = rowBytes - 1; i < image.bits.size(); i += rowBytes)   // no ink past the width
            image.bits[i] &= static_cast<BYTE>(0xFF00 >> (row.cell - 8 * (rowBytes - 1)));
        EXPECT_EQ(image.bits, unpacked);
    }
}

// Calls PackGlyphBitmap directly and compares its bytes, which the read-back test cannot do, since
// different encodings unpack to the same image.
TEST_F(TrueTypeTextTest, RunLengthsAndRepeatCounts)
{
    OpenPage(2);
    // Each record is a repeat count for the row, then run lengths that alternate from white. A run
    // above 255 is continued behind an empty run of the other colour: 700 is 255 + 255 + 190. A
    // count covers itself plus its repeats, so 254 stands for 255 rows and 44 for the remaining
    // 45.
    const struct {
        const char* name;
        LONG width, height;
        BYTE row;
        bool halved;
        Bytes expected;
    } rows[] = {
        // a 700-pixel black run: 255, 0, 255, 0, 190; 300 equal rows: 254 repeats, then 44
        {"long runs", 700, 300, 0xFF, false, {254, 0, 255, 0, 255, 0, 190, 44, 0, 255, 0, 255, 0, 190}},
        {"white then black", 8, 1, 0x0F, false, {0, 4, 4}},
        // every second pixel and row left out at 1200 dpi in its 600-dpi mode: 0xF0 gives 2 of 4
        {"halved", 8, 3, 0xF0, true, {1, 0, 2, 2}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ULONG rowBytes = static_cast<ULONG>(row.width + 7) / 8;
        // The fill covers the GLYPHBITS header too; only the size is then set properly, so the
        // other header fields hold the pattern.
        std::vector<BYTE> storage(sizeof(GLYPHBITS) + rowBytes * row.height, row.row);
        auto* bits = reinterpret_cast<GLYPHBITS*>(storage.data());
        bits->sizlBitmap = SIZEL{row.width, row.height};
        pdev_->devmode->dmYResolution = row.halved ? 1200 : 600;
        pdev_->modeFlags = row.halved ? 1 : 0;
        // Room for one byte per pixel and 64 more, so none of these rows is pushed to plain output
        // for lack of space.
        Bytes buffer(64 + rowBytes * 8 * row.height, 0xEE);
        ULONG used = 0;
        EXPECT_EQ(2, PackGlyphBitmap(pdev_, bits, buffer.data(), static_cast<ULONG>(buffer.size()), &used));
        EXPECT_EQ(row.expected, Bytes(buffer.begin(), buffer.begin() + used));
    }
    // A buffer too small even for plain rows: nothing written past it, no class.
    std::vector<BYTE> storage(sizeof(GLYPHBITS) + 2 * 4, 0xAA);
    auto* bits = reinterpret_cast<GLYPHBITS*>(storage.data());
    bits->sizlBitmap = SIZEL{16, 4};
    // The last table row left the halved mode switched on, so both values are put back before the
    // next call.
    pdev_->devmode->dmYResolution = 600;
    pdev_->modeFlags = 0;
    // The bitmap needs 2 bytes by 4 rows, 8 in all, and the call is told of 7. The buffer is
    // really larger, so a write past the limit would show as a changed guard byte instead of
    // damaging memory.
    Bytes buffer(12, 0xEE);
    ULONG used = 0;
    EXPECT_EQ(0, PackGlyphBitmap(pdev_, bits, buffer.data(), 7, &used));
    EXPECT_EQ(0xEE, buffer[7]);
}

// The 33rd face of a job evicts the least-used one (the first of equal counts): its id is
// deleted on the printer, the new header takes it, and the font is selected from scratch.
TEST_F(TrueTypeTextTest, ThirtyThirdFaceEvictsTheLeastUsed)
{
    // After the loop below, face 0 counts two uses and the other 31 one each, so the victim is the
    // first of those: face 1, with iUniq 101 and id 1.
    OpenPage(2);
    const Bytes file = MakeFont(BasicFont());
    std::vector<FONTOBJ*> faces;
    for (ULONG i = 0; i < 33; ++i)
        faces.push_back(Built(file, 5, 100 + i));
    for (ULONG i = 0; i < 32; ++i)
        Drawn(String(u"A", faces[i]), faces[i]);
    Drawn(String(u"A", faces[0]), faces[0]);   // the first face is used twice
    // One bit per soft-font id; all 32 set means the pool is full.
    EXPECT_EQ(0xFFFFFFFFu, *pdev_->softFontMask);
    const std::string bytes = Drawn(String(u"A", faces[32]), faces[32]);
    // *c1D names font id 1 and *c2F deletes it. The header is then looked for only behind this
    // point, as the id must be free on the printer before it is defined again.
    const size_t deleted = bytes.find("\x1b*c1D\x1b*c2F");
    ASSERT_NE(std::string::npos, deleted);
    const std::vector<FontCommand> headers = OfKind(FontCommands(bytes.substr(deleted)), ")sW");
    ASSERT_EQ(1u, headers.size());
    EXPECT_EQ(1, Header(headers[0]).typeface);
    EXPECT_NE(std::string::npos, bytes.find("LM0;", deleted));
    EXPECT_NE(std::string::npos, bytes.find("FI1;", deleted));
    // The id was released and taken again within the one call, so the mask ends up full as before.
    EXPECT_EQ(0xFFFFFFFFu, *pdev_->softFontMask);
    ULONG records = 0;
    // The driver's own list must agree with the printer: still 32 records, ids within the pool,
    // and the evicted face gone.
    for (const DownloadedFont* f = pdev_->output.downloadedFonts; f != nullptr; f = f->next) {
        ++records;
        EXPECT_LT(f->softFontId, 32u);
        EXPECT_NE(101u, f->fontUniq);
    }
    EXPECT_EQ(32u, records);
}

// A full pool whose matched outline record lost its font file still hands out an id of the pool.
TEST_F(TrueTypeTextTest, FullPoolNeverGivesIdThirtyTwo)
{
    OpenPage(4);
    const Bytes file = MakeFont(BasicFont());
    // Fills the pool with 32 outline fonts, each under its own iUniq and, by default, the same
    // iTTUniq.
    for (ULONG i = 0; i < 32; ++i) {
        FONTOBJ* f = Built(file, 5, 200 + i);
        Drawn(String(u"A", f), f);
    }
    ASSERT_EQ(0xFFFFFFFFu, *pdev_->softFontMask);
    // the same file uniqueness as the first record, but the engine gives no file for it now
    auto fileless = std::make_shared<BuiltFontSource>(u"Test Sans", Bytes{}, 5);
    // A new iUniq with the iTTUniq of the first record: the font can only be matched through its
    // file identity, and its source has no bytes to offer.
    host::FontRequest request;
    request.fo.iUniq = 999;
    request.fo.iTTUniq = 200;
    request.fo.flFontType = FO_TYPE_TRUETYPE;
    request.source = fileless;
    fonts_.push_back(host::CreateFontObject(request));
    // The lookup is called outside a string here, so the outline or bitmap choice is set by hand.
    // It has to return null rather than a record whose file can no longer be read.
    pdev_->text.outlineDownload = TRUE;
    EXPECT_EQ(nullptr, FindDownloadedFont(pdev_, fonts_.back()));
    pdev_->text.outlineDownload = FALSE;
    // With all 32 bits taken, an id has to be reclaimed. Id 32 would have no bit in the mask,
    // which is why the result is checked against the pool's limit.
    DownloadedFont* made = NewDownloadedFont(pdev_, Built(file, 5, 1000), nullptr);
    ASSERT_NE(nullptr, made);
    EXPECT_LT(made->softFontId, 32u);
    EXPECT_EQ(0xFFFFFFFFu, *pdev_->softFontMask);
}

// Glyph index strings in a bitmap font: code = index + 32, folded into 0xE0..0xFF above 255;
// a code that comes back with another glyph is downloaded again for it.
TEST_F(TrueTypeTextTest, GlyphIndexCodesAndTheGlyphMap)
{
    OpenPage(4);   // glyph index strings download bitmaps even where outlines are asked for
    // 400 glyphs are announced so that indices 300 and 332 count as valid, although the file
    // itself defines five.
    FONTOBJ* font = Built(MakeFont(BasicFont()), 400, 31);
    // 5 + 32 is 37. 300 + 32 is 332, above 255, so its low five bits (12) are placed in the top
    // range: 0xE0 + 12 = 0xEC. 332 + 32 is 364, whose low five bits are 12 as well. The two glyphs
    // share a code, and the last row must download 300 again because 332 replaced it.
    const struct {
        HGLYPH glyph;
        long code;
        bool download;
    } rows[] = {{5, 37, true}, {5, 37, false}, {300, 0xEC, true}, {332, 0xEC, true}, {300, 0xEC, true}};
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        // The text "x" has no influence on the codes; the handle given here is the glyph index.
        const std::string bytes = Drawn(String(u"x", font, SO_HORIZONTAL | SO_GLYPHINDEX_TEXTOUT, {rows[i].glyph}), font);
        const std::vector<FontCommand> all = FontCommands(bytes);
        EXPECT_EQ(i == 0 ? 1u : 0u, OfKind(all, ")sW").size());
        if (i == 0) {
            EXPECT_EQ(20, Header(OfKind(all, ")sW")[0]).format);
        }
        const std::vector<FontCommand> codes = OfKind(all, "*cE");
        ASSERT_EQ(rows[i].download ? 1u : 0u, codes.size());
        if (rows[i].download) {
            EXPECT_EQ(rows[i].code, codes[0].value);
        }
        // The code is printed in every round, also in the one where nothing is downloaded.
        EXPECT_NE(std::string::npos, bytes.find(static_cast<char>(rows[i].code)));
    }
}

// A face used on two pages is downloaded once; its glyphs too.
TEST_F(TrueTypeTextTest, FaceReusedAcrossPagesIsDownloadedOnce)
{
    OpenPage(4);
    FONTOBJ* font = Built(MakeFont(BasicFont()), 5, 21);
    const std::string first = Drawn(String(u"AB", font), font);
    EXPECT_EQ(1u, OfKind(FontCommands(first), ")sW").size());
    // Ends the page but not the job. pageOpen_ stays true, so TearDown closes the second page.
    ASSERT_GT(EndPage(hdc_), 0);
    ASSERT_GT(StartPage(hdc_), 0);
    // The same two glyphs in the other order, so the check does not depend on repeating the first
    // string.
    const std::string second = Drawn(String(u"BA", font), font);
    EXPECT_TRUE(OfKind(FontCommands(second), ")sW").empty());
    EXPECT_TRUE(OfKind(FontCommands(second), "(sW").empty());
    EXPECT_NE(std::string::npos, second.find("B"));
}

// Corrupt fonts: the string never crashes and goes to glyph bitmaps.
TEST_F(TrueTypeTextTest, CorruptFontsFallBackToBitmaps)
{
    // Finds a table's entry in the font directory starting at the given offset, 0 for a plain file
    // or a member's offset in a collection. The table count is the big-endian word at 4, and
    // entries of 16 bytes start at 12 with their tag. If the tag is missing, entry is left as it
    // was.
    auto tableAt = [](const Bytes& file, ULONG directory, const char* tag, size_t* entry) {
        const unsigned n = static_cast<unsigned>(file[directory + 4] << 8 | file[directory + 5]);
        for (unsigned i = 0; i < n; ++i) {
            const size_t e = directory + 12 + 16 * i;
            if (std::memcmp(&file[e], tag, 4) == 0) {
                *entry = e;
                return true;
            }
        }
        return false;
    };
    // Reads the big-endian table offset at byte 8 of the entry; the table's length follows at byte
    // 12.
    auto offsetOf = [](const Bytes& file, size_t entry) {
        return static_cast<size_t>(file[entry + 8]) << 24 | static_cast<size_t>(file[entry + 9]) << 16 |
               static_cast<size_t>(file[entry + 10]) << 8 | file[entry + 11];
    };
    // Each row builds its damaged file only when its turn comes. fallback tells whether the damage
    // rules out the soft font, or only costs something the string can do without.
    const struct {
        const char* name;
        std::function<Bytes()> make;
        std::u16string face;
        bool fallback;
    } rows[] = {
        {"truncated loca",
         [&] {
             Bytes f = MakeFont(BasicFont());
             size_t e = 0;
             tableAt(f, 0, "loca", &e);
             Set32(f, e + 12, 2);   // one entry: glyph 1 has no end
             return f;
         },
         u"Test Sans", true},
        {"glyph id beyond numGlyphs",
         [&] {
             FontLayout s = BasicFont();
             // 'A' is mapped to glyph 50 in a font of five glyphs.
             s.cmap = UnicodeCmap('A', 'A', 50);
             return MakeFont(s);
         },
         u"Test Sans", true},
        {"loca offsets beyond glyf",
         [&] {
             FontLayout s = BasicFont(true);
             Bytes f = MakeFont(s);
             size_t e = 0;
             tableAt(f, 0, "loca", &e);
             // Long offsets take 4 bytes, so byte 8 is entry 2, the end of glyph 1. Its start
             // stays valid and only the end lies outside.
             Set32(f, offsetOf(f, e) + 8, 0x7FFFFFF0);
             return f;
         },
         u"Test Sans", true},
        {"cyclic composite",
         [&] {
             FontLayout s = BasicFont();
             // Glyph 1 refers to 2 and 2 back to 1, so following components without a limit would
             // not end.
             s.glyphs[1] = CompositeGlyph({{2}});
             s.glyphs[2] = CompositeGlyph({{1}});
             return MakeFont(s);
         },
         u"Test Sans", true},
        {"self-referencing composite",
         [&] {
             FontLayout s = BasicFont();
             s.glyphs[1] = CompositeGlyph({{1}});
             return MakeFont(s);
         },
         u"Test Sans", true},
        {"composites nested deeper than followed",
         [&] {
             FontLayout s = BasicFont();
             // A chain without a cycle: glyphs 1 to 12 each refer to the next and only 13 has an
             // outline. It is well formed, but too deep to be followed.
             s.glyphs.resize(14);
             for (uint16_t g = 1; g < 13; ++g)
                 s.glyphs[g] = CompositeGlyph({{static_cast<uint16_t>(g + 1)}});
             s.glyphs[13] = SimpleGlyph(7);
             return MakeFont(s);
         },
         u"Test Sans", true},
        {"component option bytes past the glyph",
         [&] {
             FontLayout s = BasicFont();
             // Flag 0x0080 announces a two-by-two matrix behind the component. With the last 6
             // bytes cut off, the glyph ends before the matrix does.
             s.glyphs[1] = CompositeGlyph({{2, 0x0080}});
             s.glyphs[1].resize(s.glyphs[1].size() - 6);
             return MakeFont(s);
         },
         u"Test Sans", true},
        {"bad cmap offset",
         [&] {
             Bytes f = MakeFont(BasicFont());
             size_t e = 0;
             tableAt(f, 0, "cmap", &e);
             // The cmap header takes 4 bytes and the first encoding record holds its subtable
             // offset at byte 4, hence 8.
             Set32(f, offsetOf(f, e) + 8, 0x00FFFFF0);
             return f;
         },
         u"Test Sans", true},
        {"glyphIdArray beyond the subtable",
         [&] {
             FontLayout s = BasicFont();
             s.cmap = Cmap({{3, 1, CmapFormat4({Segment{'A', 'A', 0, {}}})}});
             Bytes f = MakeFont(s);
             size_t e = 0;
             tableAt(f, 0, "cmap", &e);
             // idRangeOffset of the first segment pointing far past the table
             Set16(f, offsetOf(f, e) + 12 + 16 + 3 * 4, 0x7FF0);
             return f;
         },
         u"Test Sans", true},
        {"table directory beyond the file",
         [&] {
             Bytes f = MakeFont(BasicFont());
             Set16(f, 4, 0x0FFF);
             return f;
         },
         u"Test Sans", true},
        {"bad collection offsets",
         [&] {
             Bytes f = Collection({BasicFont(), BasicFont()});
             // Member offsets start at 12, so this is the second one. "Nobody" does not match the
             // first member, which makes the search go on to the bad offset.
             Set32(f, 16, 0x7FFFFFF0);
             return f;
         },
         u"Nobody", true},
        {"collection count beyond the file",
         [&] {
             Bytes f = Collection({BasicFont()});
             // The member count sits at byte 8. At 4 bytes per offset this value gives a table
             // size that wraps to 0 in 32 bits, so a plain 32-bit size check would let it pass.
             Set32(f, 8, 0x40000000);
             return f;
         },
         u"Test Sans", true},
        {"name record beyond its table",
         [&] {
             Bytes f = Collection({BasicFont(), BasicFont()});
             ULONG directory = static_cast<ULONG>(f[12] << 24 | f[13] << 16 | f[14] << 8 | f[15]);
             size_t e = 0;
             tableAt(f, directory, "name", &e);
             // Behind the 6-byte name header, the first record keeps its string offset at byte 10.
             // The damage affects only a name, and the string is still expected as a soft font.
             Set16(f, offsetOf(f, e) + 6 + 10, 0x7000);
             return f;
         },
         u"Other", false},
        {"huge mort count",
         [&] {
             FontLayout s = BasicFont();
             // One real pair, but a count of 65535. Only the vertical substitute is at stake, so
             // the string must still go out as a soft font.
             s.mort = Mort({{1, 2}}, 0xFFFF);
             s.cmap = UnicodeCmap(0x3042, 0x3042, 1);
             return MakeFont(s);
         },
         u"@Test Sans", false},
        {"GSUB offsets beyond the table",
         [&] {
             FontLayout s = BasicFont();
             s.gsub = Gsub({{1, 2}});
             // Byte 8 of GSUB is the offset of the lookup list. As with mort, losing the
             // substitutes does not send the string to bitmaps.
             Set16(s.gsub, 8, 0xFFF0);
             s.cmap = UnicodeCmap(0x3042, 0x3042, 1);
             return MakeFont(s);
         },
         u"@Test Sans", false},
    };
    ULONG uniq = 500;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The leading @ marks a vertical face; those rows run in code page 932 with a Japanese
        // charset and character, the others in 1252 with "A".
        const bool vertical = row.face[0] == u'@';
        host::SetAnsiCodePage(vertical ? 932 : 1252);
        OpenPage(4);
        FONTOBJ* font = Built(row.make(), 5, ++uniq, row.face, vertical ? 128 : 0);
        STROBJ* str = String(vertical ? u"\u3042" : u"A", font);
        // The route is tried alone first, to see whether it declines, and then through DoTextOut,
        // which must succeed in every row, by bitmaps where the first call returned FALSE.
        EXPECT_EQ(row.fallback ? FALSE : TRUE, SoftFontOnly(str, font));
        const std::string bytes = Drawn(str, font);
        EXPECT_EQ(row.fallback, bytes.find("\x1b*r") != std::string::npos) << "glyph bitmaps";
    }
}

// A collection's member is the one with the face name as a whole family name, in any of
// its languages: not one whose family is a prefix of it.
TEST_F(TrueTypeTextTest, CollectionMemberByWholeFamilyName)
{
    // Each member has a different outline for glyph 1, so the downloaded character tells which one
    // was chosen. The longer name comes first in the file: a search that accepts a prefix would
    // pick "Test Sans" when asked for "Test", and likewise with the local names.
    FontLayout longer = BasicFont();
    longer.family = u"Test Sans";
    longer.localFamily = u"\u6587\u6CC9";
    longer.glyphs[1] = SimpleGlyph(111);
    FontLayout shorter = BasicFont();
    shorter.family = u"Test";
    shorter.localFamily = u"\u6587";
    shorter.glyphs[1] = SimpleGlyph(222);
    FontLayout last = BasicFont();
    last.family = u"Test Sharp";
    last.glyphs[1] = SimpleGlyph(333);
    const Bytes file = Collection({longer, shorter, last});
    const struct {
        std::u16string face;
        Bytes glyph;
    } rows[] = {{u"Test Sans", SimpleGlyph(111)}, {u"Test", SimpleGlyph(222)}, {u"\u6587", SimpleGlyph(222)},
                {u"Test Sharp", SimpleGlyph(333)}};
    ULONG uniq = 40;
    for (const auto& row : rows) {
        OpenPage(4);
        FONTOBJ* font = Built(file, 5, ++uniq, row.face);
        const std::vector<FontCommand> chars = OfKind(FontCommands(Drawn(String(u"A", font), font)), "(sW");
        ASSERT_EQ(1u, chars.size());
        EXPECT_EQ(row.glyph, Character(chars[0]).glyf);
    }
}

// Vertical faces take their substitutes from GSUB when the font has both tables.
TEST_F(TrueTypeTextTest, VerticalSubstitutesPreferGsub)
{
    host::SetAnsiCodePage(932);
    FontLayout layout = BasicFont();
    layout.cmap = UnicodeCmap(0x3042, 0x3042, 1);
    // GSUB would turn glyph 1 into 2 and mort into 3, so the glyph id that arrives names the table
    // used; 1 means no substitution.
    const struct {
        const char* name;
        bool gsub, mort;
        int glyph;
    } rows[] = {{"both", true, true, 2}, {"mort only", false, true, 3}, {"neither", false, false, 1}};
    ULONG uniq = 60;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FontLayout s = layout;
        if (row.gsub)
            s.gsub = Gsub({{1, 2}});
        // The first pair has 1 as its substitute, not as its glyph, so the lookup has to compare
        // the left side and go on to the second pair.
        if (row.mort)
            s.mort = Mort({{4, 1}, {1, 3}}, 2);
        OpenPage(4);
        FONTOBJ* font = Built(MakeFont(s), 5, ++uniq, u"@Test Sans", 128);
        const std::string bytes = Drawn(String(u"\u3042", font), font);
        const std::vector<FontCommand> chars = OfKind(FontCommands(bytes), "(sW");
        // Not limited to one block: glyph 3 is a composite and its components follow it. The
        // character itself comes first.
        ASSERT_FALSE(chars.empty());
        EXPECT_EQ(row.glyph, Character(chars[0]).glyphId);
        EXPECT_NE(std::string::npos, bytes.find("LM3;"));
    }
}

// Tests the lookup on bare subtables, without a font around them.
TEST(CmapFormat4, Lookups)
{
    // The first segment works by delta ('A' is 65, minus 29 gives 36), the second through its
    // glyph array.
    const Bytes plain = CmapFormat4({Segment{0x20, 0x7E, -29, {}}, Segment{0x100, 0x102, 0, {40, 0, 42}}});
    // 3 - 0xF020 does not fit 16 bits and wraps to 4067. The sum wraps as well: 0xF041 + 4067 is
    // 65572, which leaves 36, the same as 3 + 0x21.
    const Bytes symbol = CmapFormat4({Segment{0xF020, 0xF0FF, static_cast<int16_t>(3 - 0xF020), {}}});
    // With symbolRule set, a code that is not found is also looked for with the 0xF000 area added
    // or removed; the last row shows that without it the byte code stays unmapped.
    const struct {
        const Bytes* table;
        WORD code;
        BOOL symbolRule;
        WORD glyph;
    } rows[] = {
        {&plain, 'A', FALSE, 'A' - 29},
        {&plain, 0x1F, FALSE, 0},
        {&plain, 0x100, FALSE, 40},
        {&plain, 0x101, FALSE, 0},   // a 0 in the glyphIdArray is no glyph
        {&plain, 0x102, FALSE, 42},
        {&plain, 0xFFFF, FALSE, 0},  // the end segment stops the search
        {&symbol, 0xF041, TRUE, 3 + 0x21},
        {&symbol, 0x41, TRUE, 3 + 0x21},   // a byte code meets a symbol-area cmap
        {&plain, 0xF041, TRUE, 'A' - 29},  // and a symbol-area code a byte cmap
        {&symbol, 0x41, FALSE, 0},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        const FontSpan span{rows[i].table->data(), static_cast<ULONG>(rows[i].table->size())};
        EXPECT_EQ(rows[i].glyph, LookupCmapFormat4(span, rows[i].code, rows[i].symbolRule));
    }
    // A subtable cut before its arrays answers nothing.
    EXPECT_EQ(0, LookupCmapFormat4(FontSpan{plain.data(), 20}, 'A', FALSE));
}

// Family names are compared whole; a NUL inside a record stops at the asked name's end
// (the names sit in buffers of their own length, so a read past one shows).
TEST(FamilyName, ComparedWhole)
{
    // A match needs equal length in both directions. The explicit lengths 9 and 5 keep the NUL
    // inside the record, and such a record does not equal "Test" even though it starts with it. A
    // leading @ in the asked name is ignored, as it marks the vertical variant of the same family.
    const struct {
        std::u16string family, asked;
        BOOL matches;
    } rows[] = {
        {u"Test Sans", u"Test Sans", TRUE},      {u"Test Sans", u"Test", FALSE},
        {u"Test", u"Test Sans", FALSE},          {std::u16string(u"Test\0Sans", 9), u"Test", FALSE},
        {std::u16string(u"Test\0", 5), u"Test", FALSE}, {u"Test Sans", u"@Test Sans", TRUE},
    };
    for (const auto& row : rows) {
        FontLayout layout = BasicFont();
        layout.family = row.family;
        const Bytes file = MakeFont(layout);
        // The last member is the directory's offset, 0 because the file is a single font and not a
        // collection. The face only points into file, which has to outlive it.
        const SfntFace face{file.data(), static_cast<ULONG>(file.size()), 0};
        const auto asked = std::make_unique<WCHAR[]>(row.asked.size() + 1);
        std::copy(row.asked.begin(), row.asked.end(), asked.get());
        asked[row.asked.size()] = 0;
        EXPECT_EQ(row.matches, FamilyNameMatches(face, asked.get()));
    }
}

}  // namespace
