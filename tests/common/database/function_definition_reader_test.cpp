// The FunctionDefinition reader driven callback by callback: the record
// layouts it fills and the rules for damaged or unusual input.
#include <gtest/gtest.h>

#include <strsafe.h>

#include <cstring>
#include <fstream>
#include <string_view>
#include <string>
#include <vector>

#include "common/database/driver_data.h"
#include "common/database/function_definition_reader.h"
#include "common/services/arena.h"
#include "common/services/memory.h"
#include "tests/support/host_fixture.h"
#include "tests/support/sax_feeder.h"

namespace {

using Attributes = std::vector<std::pair<std::u16string, std::u16string>>;

// Gives each test a zeroed DriverData for the reader to fill and frees it afterwards. Pointers
// taken from node_ are valid only until TearDown.
class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override { node_ = static_cast<DriverData*>(MemAlloc(GMEM_ZEROINIT, sizeof(DriverData))); }
    void TearDown() override { FreeDriverData(node_); }

    // Runs a whole document: root start, body, root end.
    template <typename Body>
    void Parse(Body body)
    {
        // The reader lives only as long as this call, so whatever a test checks after Parse must
        // already belong to the node.
        FunctionDefinitionReader reader(node_);
        // A failed ASSERT returns from Parse but not from the calling test, which then goes on
        // with whatever the node holds. Callers therefore need their own count or null checks
        // before they index.
        ASSERT_EQ(S_OK, reader.startDocument());
        Start(reader, u"FunctionDefinition");
        body(reader);
        End(reader, u"FunctionDefinition");
        ASSERT_EQ(S_OK, reader.endDocument());
        EXPECT_EQ(0, reader.Depth());
    }

    // Searches linearly and returns the first match, so it does not depend on the reader having
    // sorted the records. The result points into the node's own array.
    FunctionData* Function(INT id)
    {
        // functionCount is the declared count, so the walk also passes declared records that were
        // never filled; those have id 0.
        for (INT i = 0; i < node_->functionCount; ++i)
            if (node_->functions[i].id == id)
                return &node_->functions[i];
        return nullptr;
    }

    DriverData* node_ = nullptr;
};

// Sends one complete FunctionData element. The nameid is fixed at 500 and the DataClass at 0, so a
// test varies only the id, type, value and size; piece is handed to Leaf to split the value's
// text.
void Definition(ISAXContentHandler& r, int id, const std::u16string& type, const std::u16string& value,
                const std::u16string& dataSize = u"", size_t piece = 0)
{
    Start(r, u"FunctionData", {{u"id", Number(id)}, {u"nameid", u"500"}});
    Leaf(r, u"DataClass", u"0");
    // An empty size sends no DataSize element at all, which is not the same input as an element
    // with empty text.
    if (!dataSize.empty())
        Leaf(r, u"DataSize", dataSize);
    Leaf(r, u"Value", value, {{u"type", type}}, piece);
    End(r, u"FunctionData");
}

}  // namespace

// One definition per type keyword, checking both the stored type and the converted default. The
// type attribute is recognised by its leading letters, so an unknown word such as "number" still
// yields a usable record.
TEST_F(ReaderTest, DefaultsByTypeKeyword)
{
    Parse([](ISAXContentHandler& r) {
        Start(r, u"FunctionInfo", {{u"count", u"8"}});
        Definition(r, 8, u"int", u"9");
        Definition(r, 65, u"bool", u"true");
        Definition(r, 66, u"bool", u"True");         // case matters
        Definition(r, 67, u"short", u"70000");       // low 16 bits
        Definition(r, 68, u"ushort", u"-2");
        Definition(r, 69, u"string", u"Letterhead");
        Definition(r, 70, u"number", u"12");         // any other first letter: Short
        Definition(r, 71, u"byte", u"AAEC", u"8");   // b, not bo: Binary
        End(r, u"FunctionInfo");
    });
    ASSERT_EQ(8, node_->functionCount);
    struct Row { INT id; SettingType type; INT number; };
    // The whole INT is compared, so the upper half counts too: 70000 - 65536 = 4464 for the short,
    // and -2 as ushort must read 65534 (0xFFFE), not a sign-extended -2. String and binary
    // defaults use other members of defaultValue and are checked separately below.
    const Row rows[] = {{8, SettingType::Int, 9},      {65, SettingType::Bool, 1},    {66, SettingType::Bool, 0},
                        {67, SettingType::Short, 4464}, {68, SettingType::UShort, 0xFFFE}, {70, SettingType::Short, 12}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        FunctionData* f = Function(row.id);
        ASSERT_NE(nullptr, f);
        EXPECT_EQ(static_cast<UINT>(row.type), f->type);
        EXPECT_EQ(row.number, f->defaultValue.number);
        EXPECT_EQ(500u, f->nameId);
    }
    EXPECT_EQ(std::u16string(u"Letterhead"), Function(69)->defaultValue.text);
    // Four text characters yield three bytes; DataSize 8 sets the length, and the remaining five
    // bytes must be zero.
    const BYTE expected[8] = {0, 1, 2, 0, 0, 0, 0, 0};
    ASSERT_NE(nullptr, Function(71)->defaultValue.bytes);
    EXPECT_EQ(0, std::memcmp(expected, Function(71)->defaultValue.bytes, 8));
    // Strictly ascending ids also rule out duplicates. The ids were sent in this order already;
    // sorting of unordered input is covered by the test that sends 20 before 10.
    for (INT i = 1; i < node_->functionCount; ++i)
        EXPECT_LT(node_->functions[i - 1].id, node_->functions[i].id);
}

// Ten combinations of split size and element order must give the same bytes. Eight characters form
// two groups of four, so a piece of 5 breaks inside the second group and the decoder has to carry
// its partial group from one characters callback to the next.
TEST_F(ReaderTest, BinaryDefaultsSizeAndSplitText)
{
    // DataSize before or after the Value, text delivered whole or split inside a group.
    for (size_t piece : {0u, 1u, 2u, 3u, 5u}) {
        for (bool sizeFirst : {true, false}) {
            SCOPED_TRACE(testing::Message() << "piece " << piece << (sizeFirst ? " size first" : " size last"));
            // The fixture's own hooks are called by hand to give each combination a new node.
            // Without them the previous node would leak, or its result could hide a failure in
            // this one. The fixture's final TearDown frees the last node.
            TearDown();
            SetUp();
            Parse([&](ISAXContentHandler& r) {
                Start(r, u"FunctionInfo", {{u"count", u"1"}});
                Start(r, u"FunctionData", {{u"id", u"90"}});
                if (sizeFirst)
                    Leaf(r, u"DataSize", u"8");
                Leaf(r, u"Value", u"AAECAwQF", {{u"type", u"binary"}}, piece);
                // Here the Value has already ended when its size becomes known, so the reader
                // cannot count on having the final length while it decodes.
                if (!sizeFirst)
                    Leaf(r, u"DataSize", u"8");
                Leaf(r, u"DataClass", u"3");
                End(r, u"FunctionData");
                End(r, u"FunctionInfo");
            });
            FunctionData* f = Function(90);
            ASSERT_NE(nullptr, f);
            // Six decoded bytes, then two zero bytes up to the DataSize of 8.
            const BYTE expected[8] = {0, 1, 2, 3, 4, 5, 0, 0};
            ASSERT_NE(nullptr, f->defaultValue.bytes);
            EXPECT_EQ(0, std::memcmp(expected, f->defaultValue.bytes, 8));
            EXPECT_EQ(3u, f->dataClass);   // the binary text did not swallow it
        }
    }
}

// A Value without a type attribute takes the type of the one before it. That memory must not reach
// elements such as DataMode, whose text is a plain number, and a new type attribute must replace
// it.
TEST_F(ReaderTest, BinaryTypeNeverLeaksIntoLaterTexts)
{
    Parse([](ISAXContentHandler& r) {
        Start(r, u"FunctionInfo", {{u"count", u"1"}});
        Start(r, u"FunctionData", {{u"id", u"91"}});
        Start(r, u"ConstantList");
        Start(r, u"DataList", {{u"count", u"2"}});
        Leaf(r, u"Value", u"QUJD", {{u"type", u"binary"}});
        Leaf(r, u"Value", u"5");     // inherits the binary type
        End(r, u"DataList");
        End(r, u"ConstantList");
        Leaf(r, u"DataMode", u"4");
        // Outside the DataList a Value sets the default instead of a list entry: the enclosing
        // element decides where the number goes.
        Leaf(r, u"Value", u"7", {{u"type", u"int"}});
        End(r, u"FunctionData");
        End(r, u"FunctionInfo");
    });
    FunctionData* f = Function(91);
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(4u, f->dataMode);
    EXPECT_EQ(7, f->defaultValue.number);
    ASSERT_EQ(2u, f->listCount);
    // Binary text supplies no number for an integer list, so the entry keeps its zero although the
    // list was sized for two.
    EXPECT_EQ(0, f->list[0]);
}

// The count attributes alone fix the array sizes. Fewer elements than declared leave zeroed
// entries behind, and code that walks these arrays has to expect them.
TEST_F(ReaderTest, CountsSizeTheArraysAndUnfilledPartsStayZero)
{
    Parse([](ISAXContentHandler& r) {
        Start(r, u"FunctionInfo", {{u"count", u"3"}});
        Definition(r, 20, u"int", u"1");
        Definition(r, 10, u"int", u"2");
        End(r, u"FunctionInfo");
        // Lists declared longer than given, in later arena blocks (0xCC-filled).
        Start(r, u"ResourceInfo", {{u"count", u"400"}});
        // 400 resources with three small lists each are meant to outgrow the first arena block;
        // the assertion on first.next below confirms that they do.
        for (int i = 1; i <= 400; ++i) {
            Start(r, u"ResourceData", {{u"id", Number(1000 + i)}});
            Start(r, u"FunctionID", {{u"count", u"4"}});
            Leaf(r, u"Value", u"8");
            End(r, u"FunctionID");
            Start(r, u"ControlOptions", {{u"count", u"3"}});
            Start(r, u"ControlOption", {{u"type", u"2"}, {u"count", u"3"}});
            Leaf(r, u"Value", u"5");
            End(r, u"ControlOption");
            End(r, u"ControlOptions");
            End(r, u"ResourceData");
        }
        End(r, u"ResourceInfo");
    });
    // The count is the declared 3, not the two definitions sent. After sorting the ids read 0, 10,
    // 20.
    ASSERT_EQ(3, node_->functionCount);
    EXPECT_EQ(0, node_->functions[0].id);   // the unfilled record sorts first
    EXPECT_EQ(0u, node_->functions[0].type);
    EXPECT_EQ(10, node_->functions[1].id);

    ASSERT_EQ(400, node_->resourceCount);
    // Guards the point of the loop below: in a block filled with 0xCC, an entry the reader forgot
    // to clear would show up as a large negative number or a non-null pointer.
    ASSERT_NE(nullptr, node_->arena->first.next);   // the lists spilled into later blocks
    for (INT i = 0; i < node_->resourceCount; ++i) {
        SCOPED_TRACE(i);
        const ResourceData& res = node_->resources[i];
        ASSERT_EQ(4u, res.settingCount);
        EXPECT_EQ(8, res.settings[0]);
        EXPECT_EQ(0, res.settings[3]);
        ASSERT_EQ(3u, res.optionCount);
        ASSERT_NE(nullptr, res.options[0]);
        EXPECT_EQ(2u, res.options[0]->type);
        EXPECT_EQ(5, res.options[0]->values[0]);
        EXPECT_EQ(0, res.options[0]->values[2]);
        // A declared option that was not sent is a null pointer, not an empty record, so users of
        // options must test each entry before following it.
        EXPECT_EQ(nullptr, res.options[1]);
        EXPECT_EQ(nullptr, res.options[2]);
    }
}

// Support records are sent as 44, 3, 12, 36 and must come back sorted by id, with their values
// still attached to the right record. The resource part checks that each scalar element lands in
// its own field.
TEST_F(ReaderTest, PrinterInformationAndControls)
{
    Parse([](ISAXContentHandler& r) {
        Start(r, u"PrinterInfo", {{u"count", u"4"}});
        Start(r, u"SupportData", {{u"id", u"44"}});
        Leaf(r, u"Value", u"600", {{u"type", u"int"}});
        End(r, u"SupportData");
        Start(r, u"SupportData", {{u"id", u"3"}});
        Leaf(r, u"Value", u"true", {{u"type", u"bool"}});
        End(r, u"SupportData");
        Start(r, u"SupportData", {{u"id", u"12"}});
        Leaf(r, u"Value", u"ZBN36", {{u"type", u"string"}});
        Leaf(r, u"DataSize", u"16");
        End(r, u"SupportData");
        Start(r, u"SupportData", {{u"id", u"36"}});
        // The count on the first Value turns the record into an array of three. The next two
        // Values carry no attributes, so they keep the int type and fill the following places.
        Leaf(r, u"Value", u"1", {{u"type", u"int"}, {u"count", u"3"}});
        Leaf(r, u"Value", u"4");
        Leaf(r, u"Value", u"9");
        End(r, u"SupportData");
        End(r, u"PrinterInfo");
        Start(r, u"ResourceInfo", {{u"count", u"1"}});
        Start(r, u"ResourceData", {{u"id", u"1042"}});
        Leaf(r, u"ControlTypeID", u"3");
        Leaf(r, u"StringID", u"2001");
        Leaf(r, u"HelpID", u"77");
        Leaf(r, u"Attribute", u"5");
        Start(r, u"FunctionID");   // no count: room for one setting
        Leaf(r, u"Value", u"187");
        End(r, u"FunctionID");
        Start(r, u"ControlOptions", {{u"count", u"1"}});
        Start(r, u"ControlOption", {{u"type", u"4"}, {u"count", u"2"}});
        Leaf(r, u"Value", u"11");   // no type: the option's number
        Leaf(r, u"Value", u"12");
        End(r, u"ControlOption");
        End(r, u"ControlOptions");
        End(r, u"ResourceData");
        End(r, u"ResourceInfo");
    });
    ASSERT_EQ(4, node_->supportCount);
    const SupportData* s = node_->supports;
    EXPECT_EQ(3, s[0].id);
    EXPECT_EQ(4u, s[0].type);
    EXPECT_EQ(1, s[0].value.number);
    EXPECT_EQ(12, s[1].id);
    EXPECT_EQ(5u, s[1].type);
    EXPECT_EQ(std::u16string(u"ZBN36"), s[1].value.text);
    EXPECT_EQ(16u, s[1].dataSize);
    EXPECT_EQ(36, s[2].id);
    // A record with a counted Value is read through value.numbers, one with a plain Value through
    // value.number; reading the wrong one misinterprets the data.
    ASSERT_EQ(3u, s[2].valueCount);
    EXPECT_EQ(1, s[2].value.numbers[0]);
    EXPECT_EQ(4, s[2].value.numbers[1]);
    EXPECT_EQ(9, s[2].value.numbers[2]);
    EXPECT_EQ(600, s[3].value.number);

    const ResourceData& res = node_->resources[0];
    EXPECT_EQ(1042, res.id);
    EXPECT_EQ(3u, res.controlTypeId);
    EXPECT_EQ(2001u, res.stringId);
    EXPECT_EQ(77u, res.helpId);
    EXPECT_EQ(5u, res.attribute);
    ASSERT_EQ(1u, res.settingCount);
    EXPECT_EQ(187, res.settings[0]);
    ASSERT_EQ(1u, res.optionCount);
    EXPECT_EQ(12, res.options[0]->values[1]);
}

// Record size follows structid in four-byte units: 3 gives 12 bytes, 1 gives 4. The id takes
// offset 0, the int offset 4 and the short offset 8. The next int would have to start at offset
// 12, the end of the record, so it is dropped.
TEST_F(ReaderTest, FixedRecordsAlignAndSort)
{
    Parse([](ISAXContentHandler& r) {
        Start(r, u"FixedDataSetList", {{u"count", u"2"}});
        Start(r, u"FixedDataSet", {{u"id", u"7"}, {u"count", u"12"}, {u"structid", u"3"}});
        // Sent from 12 down to 1, so the ascending order checked below can only come from sorting
        // whole records by their leading id.
        for (int i = 12; i >= 1; --i) {
            Start(r, u"FixedData", {{u"id", Number(i)}});
            Leaf(r, u"Value", Number(i * 100), {{u"type", u"int"}});
            Leaf(r, u"Value", u"-3", {{u"type", u"short"}});
            Leaf(r, u"Value", u"99", {{u"type", u"int"}});   // does not fit: skipped
            End(r, u"FixedData");
        }
        End(r, u"FixedDataSet");
        Start(r, u"FixedDataSet", {{u"id", u"2"}, {u"count", u"1"}, {u"structid", u"1"}});
        Start(r, u"FixedData", {{u"id", u"5"}});
        Leaf(r, u"Value", u"text", {{u"type", u"string"}});   // an 8-byte pointer does not fit 4 bytes
        End(r, u"FixedData");
        End(r, u"FixedDataSet");
        End(r, u"FixedDataSetList");
    });
    ASSERT_EQ(2, node_->fixedSetCount);
    const FixedDataSet& small = node_->fixedSets[0];
    const FixedDataSet& set = node_->fixedSets[1];
    EXPECT_EQ(2, small.id);
    EXPECT_EQ(4u, small.recordSize);
    INT id = 0;
    // Records are raw bytes laid out by offset, so fields are copied out instead of being read
    // through a cast pointer.
    std::memcpy(&id, small.records, 4);
    EXPECT_EQ(5, id);
    ASSERT_EQ(7, set.id);
    ASSERT_EQ(12u, set.recordSize);
    for (UINT i = 0; i < set.recordCount; ++i) {
        SCOPED_TRACE(i);
        const BYTE* record = set.records + i * 12;
        INT recordId, number;
        SHORT shortValue;
        std::memcpy(&recordId, record, 4);
        std::memcpy(&number, record + 4, 4);
        std::memcpy(&shortValue, record + 8, 2);
        EXPECT_EQ(static_cast<INT>(i + 1), recordId);
        EXPECT_EQ(recordId * 100, number);
        EXPECT_EQ(-3, shortValue);
        // Byte 10 follows the two-byte short. Zero here shows that the skipped Value 99 was not
        // partly written into the padding.
        EXPECT_EQ(0, record[10]);
    }
}

// Both sets are compared as whole blocks of words, so a stray write into a neighbouring record
// shows up as well as a wrong value.
TEST_F(ReaderTest, FixedDataWritesStayInsideTheCurrentRecord)
{
    Parse([](ISAXContentHandler& r) {
        Start(r, u"FixedDataSetList", {{u"count", u"2"}});
        // A nested FixedData and its Values are ignored; the outer record and the next one stay intact.
        Start(r, u"FixedDataSet", {{u"id", u"1"}, {u"count", u"2"}, {u"structid", u"2"}});
        Start(r, u"FixedData", {{u"id", u"1"}});
        Start(r, u"FixedData", {{u"id", u"9"}});
        Leaf(r, u"Value", u"55", {{u"type", u"int"}});
        End(r, u"FixedData");
        // After the nested element closes, the outer record must still be current with its write
        // position at offset 4, giving the words 1, 6.
        Leaf(r, u"Value", u"6", {{u"type", u"int"}});
        End(r, u"FixedData");
        Start(r, u"FixedData", {{u"id", u"2"}});
        Leaf(r, u"Value", u"7", {{u"type", u"int"}});
        End(r, u"FixedData");
        End(r, u"FixedDataSet");
        // A Value outside any FixedData fills the first record: its FixedData has no room for the id.
        Start(r, u"FixedDataSet", {{u"id", u"2"}, {u"count", u"2"}, {u"structid", u"1"}});
        Leaf(r, u"Value", u"5", {{u"type", u"int"}});
        Start(r, u"FixedData", {{u"id", u"3"}});
        End(r, u"FixedData");
        End(r, u"FixedDataSet");
        End(r, u"FixedDataSetList");
    });
    ASSERT_EQ(2, node_->fixedSetCount);
    struct Case { INT setId; std::vector<INT> words; };
    // For set 2 the Value 5 fills record 0 and the FixedData id 3 is dropped, leaving 5, 0;
    // sorting then turns that into 0, 5.
    const Case cases[] = {
        {1, {1, 6, 2, 7}},
        {2, {0, 5}},   // sorted by the leading word; the second record stays zero
    };
    for (INT i = 0; i < 2; ++i) {
        const FixedDataSet& set = node_->fixedSets[i];
        const Case& c = cases[i];
        SCOPED_TRACE(c.setId);
        ASSERT_EQ(c.setId, set.id);
        // Checks the block size before the copy below: two records of 8 bytes make four words, two
        // of 4 bytes make two.
        ASSERT_EQ(c.words.size() * sizeof(INT), static_cast<size_t>(set.recordCount) * set.recordSize);
        std::vector<INT> words(c.words.size());
        std::memcpy(words.data(), set.records, words.size() * sizeof(INT));
        EXPECT_EQ(c.words, words);
    }
}

class DefinitionFileTest : public HostTest {};

// Found by fuzzing: the nested FixedData wrote its id past the set's one 4-byte record.
TEST_F(DefinitionFileTest, NestedFixedDataInAFullRecordIsIgnored)
{
    const char16_t* path = u"C:\\FD.XML";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the parser opens it.
    std::ofstream(host::LinuxPathOf(path), std::ios::binary)
        << "<FunctionDefinition><FixedDataSetList count=\"1\"><FixedDataSet id=\"7\" count=\"1\" structid=\"1\">"
           "<FixedData id=\"1\"><FixedData id=\"2\"/></FixedData></FixedDataSet></FixedDataSetList></FunctionDefinition>";
    auto* node = static_cast<DriverData*>(MemAlloc(GMEM_ZEROINIT, sizeof(DriverData)));
    FunctionDefinitionReader reader(node);
    ParseXmlFile(path, &reader);
    ASSERT_EQ(1, node->fixedSetCount);
    const FixedDataSet& set = node->fixedSets[0];
    EXPECT_EQ(7, set.id);
    ASSERT_EQ(1u, set.recordCount);
    INT id = 0;
    std::memcpy(&id, set.records, sizeof(id));
    // Id 1 belongs to the outer FixedData. A nested element that restarted the record would have
    // left 2 here.
    EXPECT_EQ(1, id);
    FreeDriverData(node);
}

TEST_F(ReaderTest, NoNodeRefusesAndEarlyStopLeavesTheNode)
{
    FunctionDefinitionReader orphan(nullptr);
    EXPECT_EQ(E_FAIL, orphan.startDocument());
    EXPECT_EQ(E_FAIL, orphan.endDocument());
    {
        // The inner scope destroys the reader before endDocument was called, while elements are
        // still open and a string default has been built.
        FunctionDefinitionReader reader(node_);
        ASSERT_EQ(S_OK, reader.startDocument());
        Start(reader, u"FunctionDefinition");
        Start(reader, u"FunctionInfo", {{u"count", u"2"}});
        Definition(reader, 8, u"string", u"abc");
        // The parse stops here; the reader frees what it built.
    }
    // The node looks as it did before startDocument: results that never reached endDocument must
    // not be visible in it.
    EXPECT_EQ(nullptr, node_->arena);
    EXPECT_EQ(nullptr, node_->functions);
    EXPECT_EQ(0, node_->functionCount);
}

TEST(XmlHandlerBase, SharedRules)
{
    // Makes the reader's constructor and its inherited Text accessor available to the test.
    struct Probe : public FunctionDefinitionReader {
        using FunctionDefinitionReader::FunctionDefinitionReader;
        using FunctionDefinitionReader::Text;
    };
    DriverData* node = static_cast<DriverData*>(MemAlloc(GMEM_ZEROINIT, sizeof(DriverData)));
    Probe probe(node);
    // Starts non-null so that the null check below proves that a refused QueryInterface clears the
    // pointer.
    void* out = &probe;
    EXPECT_EQ(E_NOINTERFACE, probe.QueryInterface(IID_IDispatch, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(S_OK, probe.QueryInterface(IID_ISAXContentHandler, &out));
    // The returned count of 0 shows that references do not control the reader's lifetime; it
    // belongs to the scope that declares it.
    EXPECT_EQ(0u, probe.AddRef());

    ASSERT_EQ(S_OK, probe.startDocument());
    Start(probe, u"Unknown");
    Start(probe, u"FixedData");
    Text(probe, std::u16string(300, u'x'), 150);
    // The 300 characters arrive as two pieces of 150. The buffer keeps 255, so the second piece is
    // cut after 105 characters and the rest is dropped.
    EXPECT_EQ(255u, std::u16string(probe.Text()).size());
    End(probe, u"FixedData");
    End(probe, u"Unknown");
    for (int i = 0; i < 100; ++i)
        Start(probe, u"Value");
    // Depth stops at 32 however many elements open. The 100 end calls must still bring it to
    // exactly 0, not below.
    EXPECT_EQ(32, probe.Depth());
    for (int i = 0; i < 100; ++i)
        End(probe, u"Value");
    EXPECT_EQ(0, probe.Depth());
    // Attribute values keep 63 characters: a 70-digit id reads its first 63 digits' prefix.
    Start(probe, u"FunctionInfo", {{u"count", u"1" + std::u16string(69, u'0')}});
    End(probe, u"FunctionInfo");
    FreeDriverData(node);
}

namespace {

// Attributes handed out as counted slices of longer texts, as a SAX reader may.
class SliceAttributes : public FakeAttributes {
public:
    using Slice = std::pair<std::u16string_view, std::u16string_view>;
    // The base class gets an empty list because the three overrides below answer from slices_
    // instead. Slices are views, so the texts behind them must outlive this object.
    explicit SliceAttributes(std::vector<Slice> slices) : FakeAttributes({}), slices_(std::move(slices)) {}

    HRESULT STDMETHODCALLTYPE getLength(int* length) override
    {
        *length = static_cast<int>(slices_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE getLocalName(int index, const WCHAR** name, int* chars) override
    {
        return Get(slices_[index].first, name, chars);
    }
    HRESULT STDMETHODCALLTYPE getValue(int index, const WCHAR** value, int* chars) override
    {
        return Get(slices_[index].second, value, chars);
    }

private:
    // Hands out a pointer into the middle of a longer text, with no NUL at the end of the slice.
    // Only chars tells the reader where to stop.
    static HRESULT Get(std::u16string_view slice, const WCHAR** text, int* chars)
    {
        *text = slice.data();
        *chars = static_cast<int>(slice.size());
        return S_OK;
    }
    std::vector<Slice> slices_;
};

}  // namespace

// Element and attribute names match only whole and by their counted length; values are
// read within their count, never up to a NUL beyond it.
TEST_F(ReaderTest, NamesAndValuesAreCounted)
{
    // Both texts are built so that reading one character too many gives a different but plausible
    // name or number.
    const std::u16string_view names = u"FunctionInfoX idcount nameidd";
    const std::u16string_view digits = u"2999";
    FunctionDefinitionReader reader(node_);
    ASSERT_EQ(S_OK, reader.startDocument());
    Start(reader, u"FunctionDefinition");
    // Reading up to the NUL would give a count of 2999 instead of 2.
    SliceAttributes counts({{names.substr(16, 5), digits.substr(0, 1)}});   // count="2"
    const std::u16string_view section = names.substr(0, 12);
    ASSERT_EQ(S_OK, reader.startElement(u"", 0, section.data(), static_cast<int>(section.size()), section.data(),
                                        static_cast<int>(section.size()), &counts));
    // The two near misses come before the real id, with values 29 and 299. A prefix match or an
    // ignored length would pick one of them up instead of 99.
    SliceAttributes first({{names.substr(14, 1), digits.substr(0, 2)},      // "i": not "id"
                           {names.substr(14, 3), digits.substr(0, 3)},      // "idc": not "id"
                           {names.substr(14, 2), digits.substr(1, 2)},      // id="99"
                           {names.substr(22, 7), digits.substr(0, 1)}});    // "nameidd": not "nameid"
    const std::u16string_view data = u"FunctionData";
    ASSERT_EQ(S_OK, reader.startElement(u"", 0, data.data(), static_cast<int>(data.size()), data.data(),
                                        static_cast<int>(data.size()), &first));
    End(reader, u"FunctionData");
    Start(reader, u"FunctionDataX", {{u"id", u"5"}});   // not an element of the file
    End(reader, u"FunctionDataX");
    Start(reader, u"FunctionData", {{u"id", u"7"}, {u"nameid", u"12"}});
    End(reader, u"FunctionData");
    End(reader, u"FunctionInfo");
    End(reader, u"FunctionDefinition");
    ASSERT_EQ(S_OK, reader.endDocument());
    // FunctionDataX must not take up a record, so the two places go to 99 and 7, which are then
    // sorted.
    ASSERT_EQ(2, node_->functionCount);
    EXPECT_EQ(7, node_->functions[0].id);
    EXPECT_EQ(12u, node_->functions[0].nameId);
    EXPECT_EQ(99, node_->functions[1].id);
    // The value 2 of the near miss "nameidd" must not arrive here.
    EXPECT_EQ(0u, node_->functions[1].nameId);
}

// Attribute numbers are _wtoi's reading of the value's counted characters.
TEST(XmlHandlerBase, CountedNumbersReadAsWtoi)
{
    // Covers leading white space, signs, trailing text and both INT limits with their neighbours.
    // 1099511627776 is 2 to the power 40, so its low 32 bits are 0 and those of the next number
    // are 1, which separates wrapping from clamping.
    const std::u16string_view texts[] = {
        u"42", u"  -17", u"+5", u"\t\n\v\f\r 9", u"-", u"", u"12ab", u"2147483647", u"2147483648", u"-2147483648",
        u"-2147483649", u"99999999999999999999", u"-99999999999999999999", u"0x10", u"010", u" +-3", u"1 2",
        u"\u0663", u"1099511627776", u"1099511627777", u"-0",
    };
    for (std::u16string_view text : texts) {
        // Each text is tried at every length from 0 up. CountedNumber gets the full text with a
        // shorter count, so in "12ab" with count 1 the digit 2 lies right behind the end and must
        // not be read, while _wtoi gets a terminated copy.
        for (size_t count = 0; count <= text.size(); ++count) {
            std::u16string prefix(text.substr(0, count));
            SCOPED_TRACE(std::string(prefix.begin(), prefix.end()));
            EXPECT_EQ(_wtoi(prefix.c_str()), CountedNumber(text.data(), static_cast<int>(count)));
        }
    }
}
