// Display texts of setting values and the page lists of both sheets.
#include <gtest/gtest.h>

#include <fstream>

#include "common/database/constant_view.h"
#include "common/database/driver_data.h"
#include "tests/support/driver_fixture.h"
#include "tests/support/res_builder.h"

namespace {

// Fixture that writes a small driver package by hand: a file list pointing at GI.XML and CD.XML,
// and a string module built in memory. A lookup then runs from set and record id to a string id,
// and from there to a text in the loaded module. The base set-up comes first because the files go
// into its driver folder, and the module is freed before the base tears down.
class ConstantTexts : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        WriteDriverFile(u"LIST.XML",
                        "<FileList><DriverName>ZBN36 Colour Laser</DriverName><Files>"
                        "<File kind=\"1\" location=\"1\">GI.XML</File>"
                        "<File kind=\"2\" location=\"1\">CD.XML</File></Files></FileList>");
        // Twelve tabs, 10001 to 10012, are two more than the ten-slot arrays of the page test, so
        // the limit shows.
        std::string tabs;
        for (int i = 1; i <= 12; ++i)
            tabs += "<Tab>" + std::to_string(10000 + i) + "</Tab>";
        // The 40-character version is longer than the field that receives it, and the 0 between
        // 20001 and 20003 marks an early end of the property list.
        WriteDriverFile(u"GI.XML",
                        "<GenericInfo><ProjectInfo><SDBVersion>1.02.0003</SDBVersion>"
                        "<PJFVersion>" + std::string(40, 'v') + "</PJFVersion></ProjectInfo>"
                        "<GUIInfo><PrintingPreference id=\"1\" numOfData=\"12\">" + tabs + "</PrintingPreference>"
                        "<PrinterProperty><Tab>20001</Tab><Tab>0</Tab><Tab>20003</Tab></PrinterProperty>"
                        "</GUIInfo></GenericInfo>");
        // Record 9 stands before record 1, so a lookup may not count on ascending ids. The string
        // ids 16 to 18 have to match the block built further down.
        WriteDriverFile(u"CD.XML",
                        "<ConstantDataSetList count=\"2\">"
                        "<ConstantDataSet id=\"1001\" count=\"2\">"
                        "<ConstantData id=\"9\"><StringID>16</StringID><BitmapID>221</BitmapID></ConstantData>"
                        "<ConstantData id=\"1\"><StringID>17</StringID></ConstantData></ConstantDataSet>"
                        "<ConstantDataSet id=\"1005\" count=\"1\">"
                        "<ConstantData id=\"15\"><StringID>18</StringID></ConstantData></ConstantDataSet>"
                        "</ConstantDataSetList>");
        AddDriverAndPrinter(u"LIST.XML");
        // Resource type 6 is a string table, and block n holds the ids (n - 1) * 16 onwards. Block
        // 2 therefore starts at 16, giving A4 = 16, Letter = 17 and Auto select = 18.
        std::vector<BYTE> strings = BuildRes({{6, 2, 0x0409, StringBlock({u"A4", u"Letter", u"Auto select"})}});
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before LoadLibraryW opens the file.
        std::ofstream(host::LinuxPathOf(driverFolder_ + u"STR.DLL"), std::ios::binary)
            .write(reinterpret_cast<const char*>(strings.data()), static_cast<std::streamsize>(strings.size()));
        strings_ = LoadLibraryW((driverFolder_ + u"STR.DLL").c_str());
        ASSERT_NE(nullptr, strings_);
    }
    void TearDown() override
    {
        FreeLibrary(strings_);
        DriverTest::TearDown();
    }
    HMODULE strings_ = nullptr;
};

}  // namespace

TEST_F(ConstantTexts, TextsOfValues)
{
    ConstantView view(printer_, info_, strings_, nullptr, 1001);
    EXPECT_EQ(std::u16string(u"A4"), view.GetText(1001, 9));
    EXPECT_EQ(std::u16string(u"Letter"), view.GetText(1001, 1));
    // The view was opened on set 1001, yet a text from another set is found, because the call
    // names its own set.
    EXPECT_EQ(std::u16string(u"Auto select"), view.GetText(1005, 15));
    const WCHAR* none = view.GetText(1001, 70);   // no record: an empty text, not NULL
    // Fatal on purpose: the next line dereferences the pointer.
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(0, none[0]);
    ASSERT_NE(nullptr, view.Find(1001, 9));
    EXPECT_EQ(221u, view.Find(1001, 9)->bitmapId);
    EXPECT_FALSE(view.SelectSet(0));
    // Set 0 is not replaced by the selected set 1001, where a record 9 does exist.
    EXPECT_EQ(nullptr, view.Find(0, 9));
    EXPECT_FALSE(view.SelectSet(4242));

    ConstantView again(printer_, info_, strings_, nullptr, 1005);
    // A second view on another set reuses the parsed data, so the count stays at one.
    EXPECT_EQ(1, host::XmlParseCount(u"CD.XML"));
    // Without a string module the result is NULL, unlike the empty text for a missing record.
    // Callers have to handle both.
    EXPECT_EQ(nullptr, ConstantView(printer_, info_, nullptr, nullptr, 1001).GetText(1001, 9));
    // No setting database but a string module: nothing to hand out, nothing written.
    EXPECT_EQ(nullptr, ConstantView(printer_, nullptr, strings_, nullptr, 1001).GetText(1001, 9));
}

TEST_F(ConstantTexts, PageLists)
{
    WORD pages[10] = {};
    // A null array asks for the count alone, and that count is already limited to ten.
    EXPECT_EQ(10u, GetPreferencePages(printer_, info_, nullptr));
    EXPECT_EQ(10u, GetPreferencePages(printer_, info_, pages));
    EXPECT_EQ(10001, pages[0]);
    EXPECT_EQ(10010, pages[9]);   // the first ten of twelve
    WORD property[10] = {};
    // Reading stops at the 0, so 20003 is not counted although it follows.
    EXPECT_EQ(1u, GetPropertyPages(printer_, info_, property));   // a 0 ends the list
    EXPECT_EQ(20001, property[0]);
    EXPECT_EQ(1, host::XmlParseCount(u"GI.XML"));
    DriverData* node = GetDriverData(printer_, info_);
    EXPECT_EQ(std::u16string(u"1.02.0003"), node->genericInfo.sdbVersion);
    // 40 characters are cut to 31. Building the string also relies on the cut text still being
    // terminated.
    EXPECT_EQ(31u, std::u16string(node->genericInfo.pjfVersion).size());
    EXPECT_EQ(0u, GetPreferencePages(printer_, nullptr, pages));
}

namespace {
class PackageConstants : public DriverTest {};
}

TEST_F(PackageConstants, PagesAndTextsOfTheInstalledPackage)
{
    InstallPackage();
    WORD pages[10] = {};
    // Six pages fill indexes 0 to 5, so pages[5] is the last one.
    EXPECT_EQ(6u, GetPreferencePages(printer_, info_, pages));
    EXPECT_EQ(10001, pages[0]);
    EXPECT_EQ(20014, pages[5]);
    EXPECT_EQ(1u, GetPropertyPages(printer_, info_, nullptr));

    HMODULE strings = LoadLibraryW((driverFolder_ + u"ZBN36WST.DLL").c_str());
    ASSERT_NE(nullptr, strings);
    struct Row { LANGID language; UINT value; const char16_t* text; };
    const Row rows[] = {{0x0409, 9, u"A4"}, {0x0409, 256, u"Custom size"}, {0x0407, 256, u"Benutzerdefiniert"},
                        {0x0807, 4, u"Mehrzweckzufuhr"}};
    ConstantView view(printer_, info_, strings, nullptr, 1001);
    // One view serves every row while the user language changes, so a text must be chosen at the
    // time of the call and not when the view is built.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        host::SetUserUiLanguage(row.language);
        // Value 4 is looked up in set 1005, the other rows in set 1001.
        UINT set = row.value == 4 ? 1005 : 1001;
        ASSERT_NE(nullptr, view.GetText(set, row.value));
        EXPECT_EQ(std::u16string(row.text), view.GetText(set, row.value));
    }
    FreeLibrary(strings);
}
