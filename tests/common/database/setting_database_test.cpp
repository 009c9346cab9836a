// The installed package's setting database through a printer handle, and
// damaged FunctionDefinition files that must leave the feature absent.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "common/database/definition_views.h"
#include "common/database/driver_data.h"
#include "common/database/setting_ids.h"
#include "tests/support/driver_fixture.h"

namespace {

// Reads a driver's setting database through views built on a printer handle and its printer info,
// and checks what those views return. One fixture installs the real package and expects known
// definitions, record counts and a single parse per file. The other writes small definition files
// of its own and expects damaged ones to give empty views. Parsed data outlives the views, so a
// test that needs a fresh read must set the fixture up again or call FreeAllDriverData first.
INT Id(SettingId id)
{
    return static_cast<INT>(id);
}

class PackageDatabase : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        InstallPackage();
    }
};

}  // namespace

TEST_F(PackageDatabase, DefinitionsByIdWithTheirDefaults)
{
    DefinitionView definitions(printer_, info_);
    ASSERT_GT(definitions.Count(), 200);
    struct Row { SettingId id; SettingType type; INT defaultValue; };
    const Row rows[] = {
        {SettingId::PaperSize, SettingType::Short, 9},
        {SettingId::RasterMode, SettingType::Int, 0},
        {SettingId::ColorMode, SettingType::Int, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Id(row.id));
        FunctionData* definition = definitions.Find(Id(row.id));
        ASSERT_NE(nullptr, definition);
        EXPECT_EQ(static_cast<UINT>(row.type), definition->type);
        // The default comes back as an INT whether the setting is stored as Short or Int, so one
        // comparison serves all rows.
        EXPECT_EQ(row.defaultValue, definitions.GetDefault(Id(row.id)));
    }
    FunctionData* paper = definitions.Find(Id(SettingId::PaperSize));
    // Asserted, not just expected, because list[0] is read next and an empty list has no element
    // there.
    ASSERT_EQ(21u, paper->listCount);
    EXPECT_EQ(9, paper->list[0]);
    EXPECT_EQ(1001u, paper->dataSet);

    PrinterInfoView printerInfo(printer_, info_);
    ASSERT_NE(nullptr, printerInfo.Find(PrinterInfoId::PaperDpi));
    EXPECT_EQ(300, printerInfo.Find(PrinterInfoId::PaperDpi)->value.number);

    // Every control record of the file is read: its count attribute holds them all.
    std::ifstream file(std::string(ZBN36_PACKAGE_SOURCE_DIR) + "/ZBN36FD.XML");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    int records = 0;
    // The search resumes one character past each hit, so no record is counted twice. If the file
    // could not be opened, text is empty and the check against 247 fails.
    for (size_t at = text.find("<ResourceData id="); at != std::string::npos; at = text.find("<ResourceData id=", at + 1))
        ++records;
    ResourceView resources(printer_, info_);
    EXPECT_EQ(247, records);
    EXPECT_EQ(records, resources.Count());
    EXPECT_NE(nullptr, resources.Find(20173));   // the last one

    FixedDataView modes = FixedDataView::ForSet(printer_, info_, 7);
    ASSERT_NE(nullptr, modes.Selected());
    const BYTE* record = modes.Find(-2);
    ASSERT_NE(nullptr, record);
    INT code;
    // The record is raw bytes, so the INT at offset 4 is copied out and no alignment of the record
    // is assumed.
    std::memcpy(&code, record + 4, 4);
    EXPECT_EQ(4, code);
}

TEST_F(PackageDatabase, ParsedOncePerDriverAndProcess)
{
    // Each pass builds and destroys four views, so the two threads make 160 in all and compete for
    // the first parse.
    auto views = [&] {
        for (int i = 0; i < 20; ++i) {
            DefinitionView definitions(printer_, info_);
            PrinterInfoView printerInfo(printer_, info_);
            ResourceView resources(printer_, info_);
            FixedDataView fixed(printer_, info_);
            EXPECT_NE(nullptr, definitions.Find(Id(SettingId::ColorMode)));
        }
    };
    std::thread one(views), two(views);
    one.join();
    two.join();
    // A count of 2 would mean that both threads parsed, or that the data went away with the views
    // that used it.
    EXPECT_EQ(1, host::XmlParseCount(u"ZBN36FD.XML"));
    EXPECT_EQ(1, host::XmlParseCount(u"ZBN36.XML"));
}

namespace {

class DamagedDefinitions : public DriverTest {
protected:
    void Install(const std::string& definitionFile, bool write = true)
    {
        WriteDriverFile(u"LIST.XML",
                        "<FileList><DriverName>ZBN36 Colour Laser</DriverName><Files>"
                        "<File kind=\"4\" location=\"1\">FD.XML</File></Files></FileList>");
        // The list above is written in any case, so write = false leaves it naming an FD.XML that
        // does not exist.
        if (write)
            WriteDriverFile(u"FD.XML", definitionFile);
        AddDriverAndPrinter(u"LIST.XML");
    }
};

const char kOneSetting[] =
    "<FunctionData id=\"187\"><DataClass>0</DataClass><Value type=\"int\">8</Value></FunctionData>";

// Builds balanced empty elements: Nested(2) gives two opening tags followed by two closing ones,
// and Nested(0) an empty string.
std::string Nested(int levels)
{
    std::string open, close;
    for (int i = 0; i < levels; ++i) {
        open += "<Deep>";
        close = "</Deep>" + close;
    }
    return open + close;
}

}  // namespace

TEST_F(DamagedDefinitions, FeatureAbsentWithoutCrash)
{
    const std::string valid = std::string("<FunctionDefinition><FunctionInfo count=\"1\">") + kOneSetting +
                              "</FunctionInfo></FunctionDefinition>";
    struct Case { const char* name; std::string file; bool write; INT expectedCount; };
    // An expected count of 0 means the whole section is dropped, even where a good record stands
    // in it. The truncated text is the first 84 of 169 characters and ends inside the closing
    // DataClass tag, so its record is never completed.
    const Case cases[] = {
        {"missing file", "", false, 0},
        {"truncated", valid.substr(0, valid.size() / 2), true, 0},
        {"wrong root", "<PaperSizeDefintion><Paper id=\"9\"/></PaperSizeDefintion>", true, 0},
        {"negative count", std::string("<FunctionDefinition><FunctionInfo count=\"-5\">") + kOneSetting +
                               "</FunctionInfo></FunctionDefinition>", true, 0},
        {"absurd count", std::string("<FunctionDefinition><FunctionInfo count=\"2147483647\">") + kOneSetting +
                             "</FunctionInfo></FunctionDefinition>", true, 0},
        {"100 nesting levels", std::string("<FunctionDefinition><FunctionInfo count=\"1\">") + Nested(100) +
                                   kOneSetting + "</FunctionInfo></FunctionDefinition>", true, 1},
        {"huge attribute", std::string("<FunctionDefinition><FunctionInfo count=\"1\" x=\"") +
                               std::string(1 << 20, 'a') + "\">" + kOneSetting + "</FunctionInfo></FunctionDefinition>",
         true, 1},
        {"huge list count", std::string("<FunctionDefinition><FunctionInfo count=\"1\"><FunctionData id=\"8\">"
                                        "<ConstantList><DataList count=\"100000\"><Value>1</Value></DataList>"
                                        "</ConstantList></FunctionData></FunctionInfo></FunctionDefinition>"),
         true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh host within one test. Tearing down first keeps the calls paired:
        // the first pass undoes the framework's SetUp, and the framework's TearDown undoes the
        // last pass.
        TearDown();
        SetUp();
        Install(c.file, c.write);
        DefinitionView definitions(printer_, info_);
        EXPECT_EQ(c.expectedCount, definitions.Count());
        PrinterInfoView printerInfo(printer_, info_);
        // No case contains printer info or fixed data, so these lookups must come back empty even
        // where a function setting was read.
        EXPECT_EQ(nullptr, printerInfo.Find(PrinterInfoId::PaperDpi));
        FixedDataView fixed(printer_, info_);
        EXPECT_FALSE(fixed.SelectSet(7));
        // Only the huge list count case defines id 8; the others that expect 1 hold id 187. The
        // list claiming 100000 values but holding one is dropped whole, not kept with a single
        // entry.
        if (c.expectedCount == 1 && definitions.Find(8) != nullptr) {
            EXPECT_EQ(0u, definitions.Find(8)->listCount);
            EXPECT_EQ(nullptr, definitions.Find(8)->list);
        }
    }
}

TEST_F(DamagedDefinitions, UnreadableFileIsTriedAgainReadableOnceOnly)
{
    // The elements are never closed, so this file cannot be parsed. Nothing is kept from a failed
    // read, and the second view therefore parses again.
    Install("<FunctionDefinition><FunctionInfo count=\"1\">", true);
    DefinitionView first(printer_, info_);
    DefinitionView second(printer_, info_);
    EXPECT_EQ(0, second.Count());
    EXPECT_EQ(2, host::XmlParseCount(u"FD.XML"));

    WriteDriverFile(u"FD.XML", "<FunctionDefinition><PrinterInfo count=\"0\"/></FunctionDefinition>");
    DefinitionView third(printer_, info_);
    FixedDataView fourth(printer_, info_);
    DefinitionView fifth(printer_, info_);
    EXPECT_EQ(3, host::XmlParseCount(u"FD.XML"));   // read once, though it has no sections
    EXPECT_EQ(nullptr, fifth.Find(8));
}

TEST_F(DamagedDefinitions, SplitTextReadsTheSame)
{
    Install("<FunctionDefinition><FunctionInfo count=\"2\">"
            "<FunctionData id=\"69\"><DataSize>6</DataSize><Value type=\"binary\">AAECAwQF</Value>"
            "<DataClass>2</DataClass></FunctionData>"
            "<FunctionData id=\"70\"><Value type=\"string\">Confidential</Value><DataSize>32</DataSize></FunctionData>"
            "</FunctionInfo></FunctionDefinition>");
    // The base64 text stands for the bytes 0 to 5 in two groups of four characters. None of these
    // piece sizes is a multiple of four, so a group is cut each time: 5 gives AAECA and then wQF.
    for (int piece : {1, 2, 3, 5}) {
        SCOPED_TRACE(piece);
        // Without this, the later piece sizes would be answered from the first parse.
        FreeAllDriverData();
        host::SplitXmlText(piece);
        DefinitionView definitions(printer_, info_);
        FunctionData* binary = definitions.Find(69);
        ASSERT_NE(nullptr, binary);
        const BYTE expected[6] = {0, 1, 2, 3, 4, 5};
        ASSERT_NE(nullptr, binary->defaultValue.bytes);
        EXPECT_EQ(0, std::memcmp(expected, binary->defaultValue.bytes, 6));
        EXPECT_EQ(2u, binary->dataClass);
        EXPECT_EQ(std::u16string(u"Confidential"), definitions.Find(70)->defaultValue.text);
        EXPECT_EQ(32u, definitions.Find(70)->dataSize);
    }
    host::SplitXmlText(0);
}
