// The device-font directory as the font-substitution page reads it: the package's module on
// both kinds of system, damaged directories refused, and the screen-font answers of its warnings.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/database/driver_file_table.h"
#include "common/database/setting_ids.h"
#include "host/testing.h"
#include "tests/support/driver_fixture.h"
#include "tests/support/res_builder.h"
#include "tests/ui/features/device_font_directory.h"
#include "ui/features/resident_fonts.h"

namespace {

// Frees the table when the scope ends, also after a failed ASSERT. A refused directory leaves the
// pointer null and the destructor still passes it on, so FreeResidentFontTable has to accept null.
// Don't copy an Owned: both copies would free the same table.
struct Owned {
    explicit Owned(ResidentFontTable* t) : table(t) {}
    ~Owned() { FreeResidentFontTable(table); }
    ResidentFontTable* table;
};

using Font = DirectoryFont;

std::vector<BYTE> Directory(const std::vector<Font>& fonts)
{
    return DeviceFontDirectory(fonts);
}

// Overwrites a header field in place: the record count is at byte 0 and the data size at byte 4.
void SetDword(std::vector<BYTE>& bytes, size_t at, DWORD value)
{
    std::memcpy(bytes.data() + at, &value, sizeof(value));
}
// The records start behind the 8-byte header, and the name offset is the first field of a record.
// The offset written counts from the end of the header, not from the start of the bytes.
void SetOffset(std::vector<BYTE>& bytes, size_t record, ULONGLONG offset)
{
    std::memcpy(bytes.data() + 8 + record * kDeviceFontRecordBytes, &offset, sizeof(offset));
}

// A null table gives an empty list, so a comparison fails with a message instead of reading
// through null.
std::vector<std::u16string> Names(const ResidentFontTable* table)
{
    std::vector<std::u16string> names;
    for (UINT i = 0; table != nullptr && i < table->count; ++i)
        names.push_back(table->records[i].name);
    return names;
}

TEST(ResidentFontDirectory, DamagedDirectoriesAreRefused)
{
    host::SetAnsiCodePage(1252);
    const std::vector<BYTE> good = Directory({{u"Courier"}, {u"Univers"}});
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        bool loads;
    };
    // Each case damages its own copy of the good directory, so one defect can't hide another.
    auto changed = [&](auto change) {
        std::vector<BYTE> bytes = good;
        change(bytes);
        return bytes;
    };
    // The data size must be exactly the byte count less the 8 header bytes; one more or one less
    // is refused. The two 72-byte records fill offsets 0 to 143, so a name at 8 lies inside them
    // and 145 is odd. The count 0x038E38E4 times 72 is 4294967328, which is 32 in 32 bits and
    // would pass a size check done in that width. The unended name loses its last two bytes and
    // has its data size corrected, so that only the missing terminator is left to refuse.
    const Case cases[] = {
        {"whole", good, true},
        {"empty directory", Directory({}), true},
        {"header cut short", std::vector<BYTE>(good.begin(), good.begin() + 7), false},
        {"data size one more than the bytes", changed([](auto& b) { SetDword(b, 4, static_cast<DWORD>(b.size() - 7)); }), false},
        {"data size one less than the bytes", changed([](auto& b) { SetDword(b, 4, static_cast<DWORD>(b.size() - 9)); }), false},
        {"count past the data", changed([](auto& b) { SetDword(b, 0, 3); }), false},
        {"count times 72 wraps 32 bits", changed([](auto& b) { SetDword(b, 0, 0x038E38E4); }), false},
        {"name inside the records", changed([](auto& b) { SetOffset(b, 1, 8); }), false},
        {"name odd", changed([](auto& b) { SetOffset(b, 0, 145); }), false},
        {"name at the data's end", changed([](auto& b) { SetOffset(b, 1, b.size() - 8); }), false},
        {"name far past the data", changed([](auto& b) { SetOffset(b, 0, 1ull << 40); }), false},
        {"last name never ends", changed([](auto& b) { b.resize(b.size() - 2); SetDword(b, 4, static_cast<DWORD>(b.size() - 8)); }), false},
        {"last name ends at the data's end", good, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Owned fonts(ReadResidentFontDirectory(c.bytes.data(), static_cast<DWORD>(c.bytes.size())));
        EXPECT_EQ(c.loads, fonts.table != nullptr);
    }
    // Null bytes are refused even with a size that would cover the header.
    EXPECT_EQ(nullptr, ReadResidentFontDirectory(nullptr, 8));
}

TEST(ResidentFontDirectory, DoubleByteRecordsOnlyOnACodePage932System)
{
    // Single-byte and double-byte records alternate, so leaving out the latter must close the
    // gaps: Univers is at index 1 on code page 1252 and at index 2 on 932.
    const std::vector<BYTE> bytes = Directory({{u"Courier"}, {u"Mincho", 932}, {u"Univers"}, {u"Gothic", 932}});
    host::SetAnsiCodePage(1252);
    {
        Owned fonts(ReadResidentFontDirectory(bytes.data(), static_cast<DWORD>(bytes.size())));
        ASSERT_NE(nullptr, fonts.table);
        EXPECT_EQ((std::vector<std::u16string>{u"Courier", u"Univers"}), Names(fonts.table));
        EXPECT_EQ(1, FindOfferedResidentFont(fonts.table, u"Univers"));
        EXPECT_EQ(-1, FindOfferedResidentFont(fonts.table, u"Mincho"));
        EXPECT_EQ(nullptr, fonts.table->records[1].slot24);
    }
    // The code page is consulted when the directory is read, so the same bytes must be read again
    // to get the other table.
    host::SetAnsiCodePage(932);
    Owned fonts(ReadResidentFontDirectory(bytes.data(), static_cast<DWORD>(bytes.size())));
    ASSERT_NE(nullptr, fonts.table);
    EXPECT_EQ((std::vector<std::u16string>{u"Courier", u"Mincho", u"Univers", u"Gothic"}), Names(fonts.table));
    EXPECT_EQ(2, FindOfferedResidentFont(fonts.table, u"Univers"));
    host::SetAnsiCodePage(1252);
}

TEST(ResidentFontDirectory, QueriesAnswerOnlyForOfferedFonts)
{
    host::SetAnsiCodePage(1252);
    std::vector<BYTE> bytes = Directory({{u"Hidden", 1252, kResidentVariablePitch},
                                         {u"Fixed"},
                                         {u"Proportional", 1252, kResidentOfferedForSubstitution | kResidentVariablePitch},
                                         {u"Kanji", 1252, kResidentOfferedForSubstitution}});
    // Kanji, record 3, gets the double-byte sub id after the directory is built. Its code page
    // stays 1252, so the record is kept on this system, and mode 2 answers 1 for it.
    const WORD subId = kResidentDoubleByteSubId;
    std::memcpy(bytes.data() + 8 + 3 * kDeviceFontRecordBytes + offsetof(ResidentFontRecord, encodingSubId), &subId, 2);
    Owned fonts(ReadResidentFontDirectory(bytes.data(), static_cast<DWORD>(bytes.size())));
    ASSERT_NE(nullptr, fonts.table);
    // Mode 1 asks for variable pitch and mode 2 for a double-byte font; mode 3 answers 0. Hidden
    // has variable pitch but is not offered, so it answers 0 in mode 1 as well.
    const struct {
        const char16_t* name;
        INT mode;
        INT answer;
    } rows[] = {
        {u"Hidden", 1, 0},       {u"Fixed", 1, 0}, {u"Proportional", 1, 1}, {u"Proportional", 2, 0},
        {u"Kanji", 2, 1},        {u"Kanji", 3, 0}, {u"Missing", 1, 0},      {u"fixed", 2, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name, row.name + std::char_traits<char16_t>::length(row.name)));
        EXPECT_EQ(row.answer, QueryResidentFont(nullptr, fonts.table, row.name, row.mode));
    }
    EXPECT_EQ(-1, FindOfferedResidentFont(fonts.table, u"Hidden"));
    // A null table, as a failed load leaves it, answers 0.
    EXPECT_EQ(0, QueryResidentFont(nullptr, nullptr, u"Fixed", 1));
}

class ResidentFontModule : public DriverTest {
protected:
    std::u16string PackageModule()
    {
        InstallPackage();
        const WCHAR* path = DriverFileTable(printer_, info_).FindFile(static_cast<UINT>(FileKind::FontModule));
        // An ASSERT can't be used in a function that returns a value. A missing path is reported
        // here and becomes an empty string, and the caller's check of the loaded table then stops
        // the test.
        EXPECT_NE(nullptr, path);
        return path != nullptr ? path : u"";
    }
};

// The same records, in the same order, as the rendering library's device-font table has them.
TEST_F(ResidentFontModule, PackageFontsOfferedForSubstitution)
{
    const std::u16string path = PackageModule();
    host::SetAnsiCodePage(1252);
    {
        Owned fonts(LoadResidentFontTable(printer_, path.c_str()));
        ASSERT_NE(nullptr, fonts.table);
        EXPECT_EQ((std::vector<std::u16string>{u"Courier", u"Courier Bold", u"CG Times", u"CG Times Bold",
                                               u"CG Times Italic", u"Univers", u"Univers Bold", u"Letter Gothic",
                                               u"Line Printer"}),
                  Names(fonts.table));
        std::vector<INT> offered;
        // The answers are indexes into the whole table, not into the offered fonts alone: Univers
        // is 5. Courier Bold is in the table at index 1 but is not offered, so it gives -1.
        for (const char16_t* name : {u"Courier", u"CG Times", u"Univers", u"Letter Gothic", u"Courier Bold"})
            offered.push_back(FindOfferedResidentFont(fonts.table, name));
        EXPECT_EQ((std::vector<INT>{0, 2, 5, 7, -1}), offered);
        EXPECT_EQ(1, QueryResidentFont(nullptr, fonts.table, u"Univers", 1));
        EXPECT_EQ(0, QueryResidentFont(nullptr, fonts.table, u"Courier", 1));
    }
    host::SetAnsiCodePage(932);
    Owned fonts(LoadResidentFontTable(printer_, path.c_str()));
    ASSERT_NE(nullptr, fonts.table);
    // Three records more than on code page 1252; Mincho at 9 comes right after the nine listed
    // above.
    EXPECT_EQ(12u, fonts.table->count);
    EXPECT_EQ(9, FindOfferedResidentFont(fonts.table, u"Mincho"));
    EXPECT_EQ(1, QueryResidentFont(nullptr, fonts.table, u"Gothic", 2));
    host::SetAnsiCodePage(1252);
}

TEST_F(ResidentFontModule, NoModuleOrNoDirectory)
{
    InstallPackage();
    EXPECT_EQ(nullptr, LoadResidentFontTable(printer_, nullptr));
    EXPECT_EQ(nullptr, LoadResidentFontTable(printer_, (driverFolder_ + u"MISSING.DLL").c_str()));
    // The reader would accept this one-font directory by itself, so the null result below comes
    // from how the module holds it, not from damaged bytes.
    const std::vector<BYTE> res = BuildRes({{kDeviceFontDirectoryType, 2, 0, Directory({{u"Courier"}})}});
    const std::u16string path = driverFolder_ + u"FONTS.DLL";
    std::ofstream(host::LinuxPathOf(path), std::ios::binary)
        .write(reinterpret_cast<const char*>(res.data()), static_cast<std::streamsize>(res.size()));
    EXPECT_EQ(nullptr, LoadResidentFontTable(printer_, path.c_str()));
}

// The screen's fonts as the warnings ask about them: a face answers 1 only when all its fonts do.
TEST_F(ResidentFontModule, ScreenFontsOfAFace)
{
    InstallPackage();
    // The rows that answer 1 need their faces installed on the host. Mode 1 tells the proportional
    // Liberation Sans from the fixed-pitch Liberation Mono, mode 2 picks the face with double-byte
    // characters, and mode 3 answers 0 even for a face that exists.
    const struct {
        const char16_t* face;
        INT mode;
        INT answer;
    } rows[] = {
        {u"Liberation Sans", 1, 1}, {u"Liberation Mono", 1, 0}, {u"Liberation Sans", 2, 0},
        {u"WenQuanYi Zen Hei", 2, 1}, {u"No Such Face", 1, 0},  {u"Liberation Sans", 3, 0},
    };
    HWND window = CreateWindowExW(0, u"Static", u"", WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    // The answers must be the same with a window's DC and, for a null owner, the screen's.
    for (HWND owner : {window, static_cast<HWND>(nullptr)}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(testing::Message() << (owner != nullptr ? "window DC " : "screen DC ") << row.mode << " "
                                            << std::string(row.face, row.face + std::char_traits<char16_t>::length(row.face)));
            EXPECT_EQ(row.answer, EnumScreenFonts(owner, row.face, row.mode));
        }
    }
    DestroyWindow(window);
}

}  // namespace
