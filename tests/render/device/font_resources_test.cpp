// The font module as the rendering library loads it: the package's generated
// module on both kinds of system, and damaged modules built here.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/database/driver_file_table.h"
#include "common/database/setting_ids.h"
#include "render/device/font_resources.h"
#include "tests/support/driver_fixture.h"
#include "tests/support/res_builder.h"

namespace {

// Frees the table when the scope ends, including when a failed ASSERT returns early. It also
// passes on the null of a failed load, which FreeFontResources has to accept. Keep one Owned per
// table, since a copy would free it a second time.
struct Owned {
    explicit Owned(DeviceFontTable* t) : table(t) {}
    ~Owned() { FreeFontResources(table); }
    DeviceFontTable* table;
};

class FontModule : public DriverTest {
protected:
    // Installs the package and asks the driver file table for its font module. The path is copied
    // into the returned string while the local file table still exists. EXPECT is used because
    // gtest's ASSERT macros cannot be used in a function that returns a value.
    std::u16string PackageFontModule()
    {
        InstallPackage();
        DriverFileTable files(printer_, info_);
        const WCHAR* path = files.FindFile(static_cast<UINT>(FileKind::FontModule));
        EXPECT_NE(nullptr, path);
        return path != nullptr ? path : u"";
    }
    // Builds a resource module from the entries and writes it as FONTS.DLL in the driver folder.
    // The name is fixed, so each call replaces the previous module. The tests call InstallPackage
    // before using it.
    std::u16string WriteModule(const std::vector<ResEntry>& entries)
    {
        std::vector<BYTE> bytes = BuildRes(entries);
        std::u16string path = driverFolder_ + u"FONTS.DLL";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the loader opens the file.
        std::ofstream(host::LinuxPathOf(path), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
};

// Turns a null name into visible text, because building a string from a null pointer is undefined.
std::u16string Face(const DeviceFontRecord& record)
{
    return record.faceName != nullptr ? record.faceName : u"<null>";
}

// A table resource of one record whose name and characters follow it.
struct TableLayout {
    DWORD count = 1;
    // Offsets count from the start of the area, after the 8-byte header. The record fills bytes 0
    // to 71, so the name can start at 72.
    ULONGLONG faceOffset = 72;
    // "Abc" with its terminator takes 8 bytes from 72, which puts the characters at 80.
    ULONGLONG charOffset = 80;
    DWORD charCount = 1;
    // Must match the id under which the tests store the metrics resource, which is 5.
    WORD metricsId = 5;
    WORD codePage = 1252;
    int sizeDelta = 0;      // added to the stored byte size
    bool endName = true;
};

// Lays out an 8-byte header (record count, then byte size) followed by the area: 72 bytes of
// record, 8 of name and 6 for one character, 86 in all. The directive's values are stored
// unchecked, so a test can make one of them disagree with the real layout.
std::vector<BYTE> Table(const TableLayout& directive)
{
    std::vector<BYTE> area(86, 0);
    DeviceFontRecord record = {};
    record.faceOffset = directive.faceOffset;
    record.metricsId = directive.metricsId;
    record.codePage = directive.codePage;
    record.charTableOffset = directive.charOffset;
    record.charCount = directive.charCount;
    std::memcpy(area.data(), &record, sizeof(record));
    const char16_t name[] = u"Abc";
    // 8 bytes include the terminator; 6 bytes are the three letters alone.
    std::memcpy(area.data() + 72, name, directive.endName ? 8 : 6);
    if (!directive.endName)
        std::memcpy(area.data() + 78, u"dddd", 8);   // runs to the end of the area
    const DeviceFontChar ch = {0x41, 600, 700};
    std::memcpy(area.data() + 80, &ch, sizeof(ch));
    // Cutting the area at 80 removes the character just written and leaves "Abcd" filling the last
    // 8 bytes with no terminator. A reader that does not stop at the area's end would run on past
    // it.
    if (!directive.endName)
        area.resize(80);
    std::vector<BYTE> bytes(8 + area.size());
    // Only the stored size changes, not the bytes that follow. A delta of -1 wraps in unsigned
    // arithmetic and gives 85 for an area of 86.
    DWORD size = static_cast<DWORD>(area.size()) + directive.sizeDelta;
    std::memcpy(bytes.data(), &directive.count, 4);
    std::memcpy(bytes.data() + 4, &size, 4);
    std::memcpy(bytes.data() + 8, area.data(), area.size());
    return bytes;
}

// Builds a zeroed metrics block with only the tested fields filled in. By default it holds the
// fixed part, the IFIMETRICS and 12 spare bytes, enough for one 6-byte kerning pair and a zero
// pair that ends the list.
std::vector<BYTE> Metrics(DWORD ifiOffset = sizeof(DeviceFontMetrics), DWORD kerning = 0, DWORD kernOffset = 0,
                          size_t size = sizeof(DeviceFontMetrics) + kIfiMetricsSize + 12)
{
    std::vector<BYTE> block(size, 0);
    // Fields are written by byte offset instead of through a DeviceFontMetrics, so the block may
    // be shorter than that structure, as the "metrics short" case needs.
    std::memcpy(block.data() + 12, &ifiOffset, 4);
    std::memcpy(block.data() + 16, &kerning, 4);
    std::memcpy(block.data() + 20, &kernOffset, 4);
    WORD width = 600;
    // The single-byte widths start at offset 80 with two bytes each, so the width of 'A' (65) lies
    // at 210.
    std::memcpy(block.data() + 80 + 2 * 'A', &width, 2);
    // The pair is written only where it fits. Whether the list ends depends on what follows:
    // placed 12 bytes before the block's end it is followed by six zero bytes, placed 6 bytes
    // before the end by nothing.
    if (kerning != 0 && kernOffset + 6 <= size)
        std::memset(block.data() + kernOffset, 1, std::min<size_t>(6, size - kernOffset));  // one pair, end follows
    return block;
}

}  // namespace

TEST_F(FontModule, PackageTablesWithoutDoubleByteFontsOnAnAnsiSystem)
{
    // The code page must be set before the load, because it decides which records are kept: 9
    // here, against 12 under code page 932.
    host::SetAnsiCodePage(1252);
    std::u16string path = PackageFontModule();
    Owned fonts(LoadFontResources(printer_, path.c_str()));
    ASSERT_NE(nullptr, fonts.table);
    const DeviceFontTable& t = *fonts.table;
    const std::u16string expected[] = {u"Courier", u"Courier Bold", u"CG Times", u"CG Times Bold",
                                       u"CG Times Italic", u"Univers", u"Univers Bold", u"Letter Gothic",
                                       u"Line Printer"};
    // Stops the test on a wrong count, since the loop uses the table's count to index the expected
    // names.
    ASSERT_EQ(std::size(expected), size_t{t.count});
    for (UINT i = 0; i < t.count; ++i) {
        SCOPED_TRACE(i);
        const DeviceFontRecord& r = t.records[i];
        EXPECT_EQ(expected[i], Face(r));
        EXPECT_NE(932, r.codePage);
        ASSERT_NE(nullptr, r.metrics);
        EXPECT_EQ(sizeof(DeviceFontMetrics), r.metrics->ifiOffset);
        EXPECT_EQ(0u, r.unused24);
        EXPECT_EQ(nullptr, r.chars);
        EXPECT_EQ(0u, r.linkedIndex);
    }
    EXPECT_EQ(600, t.records[0].metrics->singleByteWidths['A']);
    EXPECT_EQ(722, t.records[2].metrics->singleByteWidths['A']);
    EXPECT_NE(0u, t.records[2].metrics->hasKerningPairs);
    // Tests this one bit only; other flags in the record may be set.
    EXPECT_EQ(0x4000u, t.records[8].fontFlags & 0x4000);
    // Four bytes, so that the terminator after "19U" is compared too.
    EXPECT_EQ(0, std::memcmp(t.records[0].symbolSet, "19U", 4));
    EXPECT_EQ(4099u, t.records[0].typeface);

    ASSERT_EQ(4u, t.count2);
    EXPECT_EQ(u"Letter Gothic", Face(t.records2[3]));
    // Records of the second table come back without metrics, unlike those of the first.
    EXPECT_EQ(nullptr, t.records2[0].metrics);
}

TEST_F(FontModule, PackageDoubleByteFontsOnACodePage932System)
{
    host::SetAnsiCodePage(932);
    std::u16string path = PackageFontModule();
    Owned fonts(LoadFontResources(printer_, path.c_str()));
    ASSERT_NE(nullptr, fonts.table);
    const DeviceFontTable& t = *fonts.table;
    ASSERT_EQ(12u, t.count);
    const DeviceFontRecord& mincho = t.records[9];
    EXPECT_EQ(u"Mincho", Face(mincho));
    EXPECT_EQ(932, mincho.codePage);
    EXPECT_EQ(6, mincho.encodingId);
    // Checked with ASSERT because the next line uses the link as an index into the loaded records.
    ASSERT_EQ(10u, mincho.linkedIndex);
    EXPECT_EQ(u"@Mincho", Face(t.records[mincho.linkedIndex]));
    ASSERT_EQ(4u, mincho.charCount);
    ASSERT_NE(nullptr, mincho.chars);
    EXPECT_EQ(0x8140, mincho.chars[0].code);
    EXPECT_EQ(0x88A0, mincho.chars[3].code);
    // Widths lie in rows of 189, one row per lead byte from 0x81 and one column per trail byte
    // from 0x40. For 0x889F the row is 0x88 - 0x81 = 7 and the column 0x9F - 0x40 = 0x5F, giving
    // index 1418.
    EXPECT_EQ(1000, mincho.metrics->doubleByteWidths[7 * 189 + 0x5F]);   // 0x889F
    EXPECT_EQ(500, mincho.metrics->singleByteWidths['A']);
}

// Each module holds a single record, so when that record is bad nothing usable is left and the
// load must return null. BadRecordsAreSkippedNotFollowed covers a bad record among good ones.
TEST_F(FontModule, DamagedTablesLoadNothing)
{
    InstallPackage();
    struct Case { const char* what; TableLayout table; std::vector<BYTE> metrics; bool loads; };
    // Starts from the valid layout and applies one change, so a rejected case points to the field
    // it altered.
    auto directive = [](auto change) { TableLayout s; change(s); return s; };
    // Some values catch arithmetic done in 32 bits: 0x40000000 records of 72 bytes wrap to 0, and
    // 0xFFFFFFFF characters of 6 bytes placed at 80 wrap to an end of 74, inside the area. The
    // unended name also sets charCount to 0, so that its cut-off characters cannot be the reason
    // for the refusal. The last case names metrics that do not exist, yet loads, because a 932
    // record is dropped on a 1252 system before its metrics matter.
    const std::vector<Case> cases = {
        {"valid", {}, Metrics(), true},
        {"byte size one short", directive([](TableLayout& s) { s.sizeDelta = -1; }), Metrics(), false},
        {"count past the area", directive([](TableLayout& s) { s.count = 2; }), Metrics(), false},
        {"count overflows", directive([](TableLayout& s) { s.count = 0x40000000; }), Metrics(), false},
        {"face inside the records", directive([](TableLayout& s) { s.faceOffset = 8; }), Metrics(), false},
        {"face odd", directive([](TableLayout& s) { s.faceOffset = 73; }), Metrics(), false},
        {"face past the area", directive([](TableLayout& s) { s.faceOffset = 1ull << 40; }), Metrics(), false},
        {"face never ends", directive([](TableLayout& s) { s.endName = false; s.charCount = 0; }), Metrics(), false},
        {"chars run past the area", directive([](TableLayout& s) { s.charCount = 2; }), Metrics(), false},
        {"chars count huge", directive([](TableLayout& s) { s.charCount = 0xFFFFFFFF; }), Metrics(), false},
        {"no chars, any offset", directive([](TableLayout& s) { s.charCount = 0; s.charOffset = 0xFFFF; }), Metrics(), true},
        {"metrics missing", directive([](TableLayout& s) { s.metricsId = 6; }), Metrics(), false},
        {"metrics short", {}, Metrics(sizeof(DeviceFontMetrics), 0, 0, sizeof(DeviceFontMetrics) - 1), false},
        {"IFIMETRICS past the block", {}, Metrics(sizeof(DeviceFontMetrics) + 16), false},
        {"kerning never ends", {}, Metrics(sizeof(DeviceFontMetrics), 1, sizeof(DeviceFontMetrics) + kIfiMetricsSize + 6), false},
        {"kerning ends", {}, Metrics(sizeof(DeviceFontMetrics), 1, sizeof(DeviceFontMetrics) + kIfiMetricsSize), true},
        {"double-byte record dropped", directive([](TableLayout& s) { s.codePage = 932; s.metricsId = 6; }), Metrics(), true},
    };
    host::SetAnsiCodePage(1252);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::u16string path = WriteModule({{kFontTableType, kFontTableId, 0, Table(c.table)},
                                           {kFontMetricsType, 5, 0, c.metrics}});
        Owned fonts(LoadFontResources(printer_, path.c_str()));
        ASSERT_EQ(c.loads, fonts.table != nullptr);
        // The dropped double-byte record gives a table that loads without a record 0, so the count
        // is tested before indexing.
        if (fonts.table != nullptr && fonts.table->count == 1) {
            EXPECT_EQ(u"Abc", Face(fonts.table->records[0]));
            // A record without characters must have a null pointer, whatever offset was stored for
            // it.
            EXPECT_EQ(c.table.charCount != 0, fonts.table->records[0].chars != nullptr);
        }
    }
}

// A module without the second table loads with count2 at 0, but one that is present and damaged
// makes the whole load fail, even though the first table is valid.
TEST_F(FontModule, SecondTableIsOptionalButChecked)
{
    InstallPackage();
    TableLayout noMetrics;
    noMetrics.metricsId = 0;
    TableLayout damaged = noMetrics;
    // The stored size becomes 88 while the area holds 86 bytes. The "header only" case goes
    // further, with 3 bytes where the header alone needs 8.
    damaged.sizeDelta = 2;
    struct Case { const char* what; std::vector<ResEntry> extra; bool loads; UINT count2; };
    const std::vector<Case> cases = {
        {"absent", {}, true, 0},
        {"present", {{kSecondFontTableType, kSecondFontTableId, 0, Table(noMetrics)}}, true, 1},
        {"size mismatch", {{kSecondFontTableType, kSecondFontTableId, 0, Table(damaged)}}, false, 0},
        {"header only", {{kSecondFontTableType, kSecondFontTableId, 0, {1, 0, 0}}}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ResEntry> entries = {{kFontTableType, kFontTableId, 0, Table({})}, {kFontMetricsType, 5, 0, Metrics()}};
        entries.insert(entries.end(), c.extra.begin(), c.extra.end());
        std::u16string path = WriteModule(entries);
        Owned fonts(LoadFontResources(printer_, path.c_str()));
        ASSERT_EQ(c.loads, fonts.table != nullptr);
        if (fonts.table != nullptr) {
            EXPECT_EQ(c.count2, fonts.table->count2);
            if (c.count2 != 0) {
                EXPECT_EQ(u"Abc", Face(fonts.table->records2[0]));
                EXPECT_EQ(nullptr, fonts.table->records2[0].metrics);
            }
        }
    }
}

TEST_F(FontModule, MissingModuleOrTable)
{
    InstallPackage();
    EXPECT_EQ(nullptr, LoadFontResources(printer_, (driverFolder_ + u"NONE.DLL").c_str()));
    EXPECT_EQ(nullptr, LoadFontResources(printer_, nullptr));
    // Metrics alone are not enough: without the font table there is nothing to load.
    std::u16string path = WriteModule({{kFontMetricsType, 5, 0, Metrics()}});
    EXPECT_EQ(nullptr, LoadFontResources(printer_, path.c_str()));
    FreeFontResources(nullptr);
}

TEST_F(FontModule, AllocationFailureFreesEverything)
{
    host::SetAnsiCodePage(1252);
    std::u16string path = PackageFontModule();
    // Makes the first, second, third and fourth GlobalAlloc of a load fail in turn. Each must end
    // in a null table, not a partly filled one.
    for (int nth = 1; nth <= 4; ++nth) {
        SCOPED_TRACE(nth);
        host::InjectFailure("GlobalAlloc", nth);
        Owned fonts(LoadFontResources(printer_, path.c_str()));
        // Cleared straight after the load, so no injected failure remains for the next pass.
        host::ClearFaults();
        EXPECT_EQ(nullptr, fonts.table);
    }
}

// A record whose name leaves the area, or whose metrics block is damaged, is skipped;
// the others load, their links renumbered.
TEST_F(FontModule, BadRecordsAreSkippedNotFollowed)
{
    InstallPackage();
    host::SetAnsiCodePage(1252);
    // badFace and badMetrics go into the middle record only; the count is what should remain after
    // loading.
    struct Case { const char* what; ULONGLONG badFace; WORD badMetrics; UINT count; };
    const Case cases[] = {
        {"name past the area", 1ull << 40, 5, 2},
        {"metrics missing", 72 * 3, 9, 2},
        {"all good", 72 * 3, 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Three records take 216 bytes, and the one name they share follows at that offset, making
        // an area of 224. Metrics id 9 is not in the module, so it stands for a missing block.
        std::vector<BYTE> area(72 * 3 + 8, 0);
        for (int i = 0; i < 3; ++i) {
            DeviceFontRecord record = {};
            record.faceOffset = i == 1 ? c.badFace : 72 * 3;
            record.metricsId = i == 1 ? c.badMetrics : 5;
            record.codePage = 1252;
            // The first record links to the last, across the one that may be skipped, so a skip
            // has to change the link.
            record.linkedIndex = i == 0 ? 2 : 0;
            std::memcpy(area.data() + 72 * i, &record, sizeof(record));
        }
        std::memcpy(area.data() + 72 * 3, u"Abc", 8);
        std::vector<BYTE> table(8 + area.size());
        const DWORD count = 3, size = static_cast<DWORD>(area.size());
        std::memcpy(table.data(), &count, 4);
        std::memcpy(table.data() + 4, &size, 4);
        std::memcpy(table.data() + 8, area.data(), area.size());
        std::u16string path = WriteModule({{kFontTableType, kFontTableId, 0, table}, {kFontMetricsType, 5, 0, Metrics()}});
        Owned fonts(LoadFontResources(printer_, path.c_str()));
        ASSERT_NE(nullptr, fonts.table);
        ASSERT_EQ(c.count, fonts.table->count);
        // The last record always ends at count - 1. With the middle one skipped it moves from
        // index 2 to 1 and the link must follow; with all three kept the link stays 2.
        EXPECT_EQ(c.count - 1, fonts.table->records[0].linkedIndex) << "the link follows its record";
        for (UINT i = 0; i < fonts.table->count; ++i)
            EXPECT_NE(nullptr, fonts.table->records[i].metrics);
    }
}
