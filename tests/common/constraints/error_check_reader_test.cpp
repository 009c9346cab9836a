// The conflict-rules reader driven by hand (exact callbacks) and on the package's
// own rules file: records, range rules, position shifts and damaged documents.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/constraints/condition_evaluator.h"
#include "common/constraints/error_check_reader.h"
#include "common/database/driver_data.h"
#include "common/database/driver_file_table.h"
#include "common/database/setting_ids.h"
#include "common/services/memory.h"
#include "tests/support/driver_fixture.h"
#include "tests/support/sax_feeder.h"

namespace {

// A reader over a bare node; the evaluator it hands over is the test's to delete.
struct ReaderRun {
    // Value-initialised so that conditions starts out null; endDocument fails on a node that
    // already has rules.
    DriverData node{};
    // Declared after node because it takes the node's address. It is also destroyed after the
    // destructor body has deleted the evaluator, so the reader must give up ownership when it
    // hands the evaluator over.
    ErrorCheckReader reader{&node};

    ReaderRun() { EXPECT_EQ(S_OK, reader.startDocument()); }
    // Deleting null does nothing, so a run that stops before Finish needs no special case.
    ~ReaderRun() { delete node.conditions; }
    // Ends the document, which is the step that places the evaluator in the node. The returned
    // pointer is borrowed and dies with the run.
    ConditionEvaluator* Finish()
    {
        EXPECT_EQ(S_OK, reader.endDocument());
        return node.conditions;
    }
};

// Each text becomes its own ExpressionData element under the root, so the order of the texts sets
// the positions of the stored records.
ConditionEvaluator* ReadExpressions(ReaderRun& run, std::initializer_list<std::u16string> texts)
{
    Start(run.reader, u"ErrorCheckDefinition");
    for (const std::u16string& text : texts)
        Leaf(run.reader, u"ExpressionData", text, {}, 3);   // split text pieces must join
    End(run.reader, u"ErrorCheckDefinition");
    return run.Finish();
}

// A text of a known kind with a bad field still takes up a slot, as an all-zero record, so the
// positions of later expressions do not change.
TEST(ErrorCheckReaderTest, ExpressionTextsGiveRecordsOrZeros)
{
    struct Row {
        const char16_t* text;
        ExpressionData expected;
    };
    // The pieces mean different things by kind. In "2,8,1,9" they are kind, setting id, CompareOp
    // and value. In "4,1,5,6,7,8,9,1,0" they are kind, argument count 1, five argument places,
    // CompareOp 1 and value 0; only the argument 5 is within the count and survives.
    const Row rows[] = {
        {u"1,1", {1, 1, 0, 0, {}, 0, 0}},
        {u"1,3", {1, 3, 0, 0, {}, 0, 0}},                       // an operator that gives false
        {u"1,4", {}},                                            // operator out of range
        {u"2,8,1,9", {2, 0, 8, 0, {}, 1, 9}},
        {u"2,8", {}},                                            // reads as 2,8,0,0: CompareOp 0
        {u"2,-1,1,0", {}},                                       // negative setting id
        {u"2,204,6,-3", {2, 0, 204, 0, {}, 6, -3}},
        {u"2,8,7,1", {}},
        {u"4,1,5,6,7,8,9,1,0", {4, 0, 0, 1, {5, 0, 0, 0, 0}, 1, 0}},   // arguments past the count are 0
        {u"7,5,1,2,3,4,5,2,-7", {7, 0, 0, 5, {1, 2, 3, 4, 5}, 2, -7}},
        {u"5,6,1,2,3,4,5,1,0", {}},                              // six arguments
        {u"9,0,,0,0,0,0,0,,2,12", {9, 0, 0, 0, {}, 2, 12}},      // empty pieces are skipped
        {u"9,0,0,0,0,0,0,0,12", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text, row.text + std::char_traits<char16_t>::length(row.text)));
        // A fresh run per row keeps the record under test at position 0.
        ReaderRun run;
        ConditionEvaluator* rules = ReadExpressions(run, {row.text});
        ASSERT_NE(nullptr, rules);
        ASSERT_EQ(1u, rules->expressions.count);
        // Comparing all the bytes also proves that a rejected text leaves none of its already
        // parsed fields behind.
        EXPECT_EQ(0, std::memcmp(&row.expected, rules->expressions.At(0), sizeof(ExpressionData)));
    }
}

// Unlike a bad field, an unknown kind or an empty text stores nothing. Here the fourth text ends
// up at position 1 instead of 3, which matters because IfBlock refers to expressions by position.
TEST(ErrorCheckReaderTest, UnknownExpressionKindIsNotStoredSoLaterPositionsMoveUp)
{
    ReaderRun run;
    ConditionEvaluator* rules = ReadExpressions(run, {u"2,16,1,1", u"11,1", u"", u"2,66,1,3"});
    ASSERT_NE(nullptr, rules);
    ASSERT_EQ(2u, rules->expressions.count);
    EXPECT_EQ(66u, rules->expressions.At(1)->settingId);
}

// Out-of-range numbers are stored as 0 while the record itself stays, so all five conflicts and
// conditions keep their positions.
TEST(ErrorCheckReaderTest, ConflictAndConditionFieldsKeepOnlyTheirRanges)
{
    ReaderRun run;
    ErrorCheckReader& r = run.reader;
    Start(r, u"ErrorCheckDefinition");
    struct ConflictRow {
        const char16_t* id;
        const char16_t* type;
        INT keptId;
        UINT keptType;
    };
    // Types 1 to 3 are kept; 4 and -1 become 0. A negative or non-numeric id also becomes 0.
    const ConflictRow conflicts[] = {
        {u"7", u"2", 7, 2}, {u"0", u"3", 0, 3}, {u"-4", u"4", 0, 0}, {u"x", u"-1", 0, 0}, {u"12", u"1", 12, 1},
    };
    for (const ConflictRow& row : conflicts) {
        Start(r, u"ConflictData", {{u"id", row.id}, {u"type", row.type}});
        // Empty pieces are skipped, leaving positions 3 and 1 in text order. No condition has been
        // read yet, so the positions are stored without being looked up.
        Leaf(r, u"ConditionDataList", u",3,,1,");
        End(r, u"ConflictData");
    }
    struct ConditionRow {
        const char16_t* errCode;
        const char16_t* rtnCode;
        UINT keptErr;
        UINT keptRtn;
    };
    // 57 is the highest ErrCode kept and 2 the highest RtnCode; 58 and 3 become 0.
    const ConditionRow conditions[] = {
        {u"1", u"1", 1, 1}, {u"57", u"2", 57, 2}, {u"58", u"3", 0, 0}, {u"0", u"0", 0, 0}, {u"-1", u"abc", 0, 0},
    };
    for (const ConditionRow& row : conditions) {
        Start(r, u"ConditionData");
        Leaf(r, u"ErrCode", row.errCode);
        Leaf(r, u"RtnCode", row.rtnCode);
        Leaf(r, u"IfBlock", u"0,1,2");
        Leaf(r, u"ThenBlock", u"4");
        Leaf(r, u"ElseBlock", u"");
        End(r, u"ConditionData");
    }
    End(r, u"ErrorCheckDefinition");
    ConditionEvaluator* rules = run.Finish();
    ASSERT_NE(nullptr, rules);
    ASSERT_EQ(5u, rules->conflicts.count);
    // One index serves both tables, so conflicts and conditions must have the same number of rows.
    for (UINT i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const ConflictData* conflict = rules->conflicts.At(i);
        EXPECT_EQ(conflicts[i].keptId, conflict->id);
        EXPECT_EQ(conflicts[i].keptType, conflict->type);
        ASSERT_EQ(2u, conflict->conditions.count);
        EXPECT_EQ(3u, conflict->conditions.items[0]);
        EXPECT_EQ(1u, conflict->conditions.items[1]);
        const ConditionData* condition = rules->conditions.At(i);
        EXPECT_EQ(conditions[i].keptErr, condition->errCode);
        EXPECT_EQ(conditions[i].keptRtn, condition->rtnCode);
        EXPECT_EQ(3u, condition->ifBlock.count);
        EXPECT_EQ(1u, condition->thenBlock.count);
        EXPECT_EQ(0u, condition->elseBlock.count);
        EXPECT_EQ(nullptr, condition->elseBlock.items);
    }
}

// The leftmost digit is bit 24 and the last is bit 0, so a 1 followed by 24 zeros gives 0x1000000.
// A text of the wrong length or with another digit gives bits 0, but its record is still added.
TEST(ErrorCheckReaderTest, SupportTextsNeedExactlyTwentyFiveBinaryDigits)
{
    struct Row {
        const char16_t* section;
        const char16_t* id;
        std::u16string text;
        INT keptId;
        DWORD bits;
    };
    const Row rows[] = {
        {u"SizeSupportData", u"9", std::u16string(24, u'0') + u"1", 9, 0x1},
        {u"SizeSupportData", u"27", u"1" + std::u16string(24, u'0'), 27, 0x1000000},
        {u"TypeSupportData", u"3", u"1010101010101010101010101", 3, 0x1555555},
        {u"TypeSupportData", u"5", std::u16string(24, u'1'), 5, 0},          // 24 characters
        {u"SizeSupportData", u"1", std::u16string(26, u'1'), 1, 0},          // 26 characters
        {u"SizeSupportData", u"-8", std::u16string(24, u'1') + u"2", 0, 0},  // not binary, id below 1
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.id, row.id + std::char_traits<char16_t>::length(row.id)));
        ReaderRun run;
        Start(run.reader, u"ErrorCheckDefinition");
        Start(run.reader, row.section);
        Leaf(run.reader, u"SupData", row.text, {{u"id", row.id}}, 7);
        End(run.reader, row.section);
        Leaf(run.reader, u"SupData", std::u16string(25, u'1'), {{u"id", u"99"}});   // outside a section: dropped
        End(run.reader, u"ErrorCheckDefinition");
        ConditionEvaluator* rules = run.Finish();
        ASSERT_NE(nullptr, rules);
        // The first letter is enough to tell SizeSupportData from TypeSupportData.
        bool size = row.section[0] == u'S';
        const RuleArray<SupportBits>& kept = size ? rules->sizeSupports : rules->typeSupports;
        const RuleArray<SupportBits>& other = size ? rules->typeSupports : rules->sizeSupports;
        ASSERT_EQ(1u, kept.count);
        // Together with the count of 1 above, this shows that the stray id 99 entry reached
        // neither array.
        EXPECT_EQ(0u, other.count);
        EXPECT_EQ(row.keptId, kept.At(0)->id);
        EXPECT_EQ(row.bits, kept.At(0)->bits);
    }
}

TEST(ErrorCheckReaderTest, DocumentRulesForTheNode)
{
    {   // another root: read, but no rules
        ReaderRun run;
        Start(run.reader, u"FunctionDefinition");
        Start(run.reader, u"ConflictData", {{u"type", u"1"}});
        End(run.reader, u"ConflictData");
        Leaf(run.reader, u"ExpressionData", u"2,8,1,9");
        End(run.reader, u"FunctionDefinition");
        ConditionEvaluator* rules = run.Finish();
        ASSERT_NE(nullptr, rules);
        EXPECT_EQ(0u, rules->conflicts.count);
        EXPECT_EQ(0u, rules->expressions.count);
    }
    {   // a node that already has rules keeps them
        // Lives on the stack, so neither the reader nor the test may delete it.
        ConditionEvaluator existing;
        DriverData node{};
        node.conditions = &existing;
        ErrorCheckReader reader(&node);
        EXPECT_EQ(S_OK, reader.startDocument());
        EXPECT_EQ(E_FAIL, reader.endDocument());
        EXPECT_EQ(&existing, node.conditions);
        EXPECT_NE(nullptr, reader.Evaluator());   // destroyed by the reader
    }
    {   // no node: the parse does not start
        ErrorCheckReader reader(nullptr);
        EXPECT_EQ(E_FAIL, reader.startDocument());
        EXPECT_EQ(E_FAIL, reader.endDocument());
    }
    {   // a parse that stopped early hands nothing over and leaks nothing
        DriverData node{};
        // Allocated on the heap so that it can be destroyed in mid-document, while ConditionData
        // is still open and its IfBlock already holds positions, and the node can be checked
        // afterwards.
        auto* reader = new ErrorCheckReader(&node);
        reader->startDocument();
        Start(*reader, u"ErrorCheckDefinition");
        Start(*reader, u"ConditionData");
        Leaf(*reader, u"IfBlock", u"1,2,3");
        delete reader;
        EXPECT_EQ(nullptr, node.conditions);
    }
}

// The 200 entries must exceed kMaxPositionEntries for the cut to show; raising that limit past 200
// means lengthening this text.
TEST(ErrorCheckReaderTest, ListsAreCutAtTheirRoom)
{
    std::u16string many;
    for (int i = 0; i < 200; ++i)
        many += u"1,";
    PositionList list{};
    ASSERT_TRUE(ParsePositionList(many.c_str(), &list));
    EXPECT_EQ(kMaxPositionEntries, list.count);
    // The caller owns the parsed array and releases it with MemFree. An empty list succeeds with
    // null items, so it has nothing to release.
    MemFree(list.items);
    PositionList empty{};
    ASSERT_TRUE(ParsePositionList(u",,,", &empty));
    EXPECT_EQ(0u, empty.count);
    EXPECT_EQ(nullptr, empty.items);
}

class PackageRulesTest : public DriverTest {};

TEST_F(PackageRulesTest, ThePackageFileReadsWholeAndEveryPositionNamesARecord)
{
    InstallPackage();
    DriverData* node = GetDriverData(printer_, info_);
    ASSERT_NE(nullptr, node);
    DriverFileTable files(printer_, info_);
    const WCHAR* path = files.FindFile(static_cast<UINT>(FileKind::ErrorCheckDefinition));
    ASSERT_NE(nullptr, path);
    // A separate empty node lets the reader hand over its rules whatever the installed node
    // already holds.
    DriverData bare{};
    ErrorCheckReader reader(&bare);
    ParseXmlFile(path, &reader);
    ConditionEvaluator* rules = bare.conditions;
    // The handover happens in endDocument, so a non-null pointer also shows that the parse reached
    // the end of the file.
    ASSERT_NE(nullptr, rules);
    // These totals are tied to the package's rules file and must change with it. The expression
    // total also reveals a dropped unknown kind, which would shift later positions.
    EXPECT_EQ(50u, rules->conflicts.count);
    EXPECT_EQ(106u, rules->conditions.count);
    EXPECT_EQ(115u, rules->expressions.count);
    EXPECT_EQ(20u, rules->sizeSupports.count);
    EXPECT_EQ(21u, rules->typeSupports.count);
    UINT gates = 0;
    // Indexed by errCode, so kConflictRuleCount must be greater than the highest code the reader
    // keeps. Entry 0 collects conditions without a valid code.
    bool fired[kConflictRuleCount] = {};
    for (UINT i = 0; i < rules->conflicts.count; ++i) {
        const ConflictData* conflict = rules->conflicts.At(i);
        gates += conflict->type == kConflictGate ? 1 : 0;
        for (UINT k = 0; k < conflict->conditions.count; ++k)
            EXPECT_NE(nullptr, rules->conditions.At(conflict->conditions.items[k]));
    }
    // Kinds 1 to 9 index directly. Entry 0 is needed because the check for kind 0 does not stop
    // the loop.
    bool kinds[10] = {};
    for (UINT i = 0; i < rules->conditions.count; ++i) {
        const ConditionData* condition = rules->conditions.At(i);
        // Marks a rule as soon as a condition names it; no condition is evaluated here.
        fired[condition->errCode] = true;
        // ThenBlock and ElseBlock hold positions of other conditions, whereas IfBlock holds
        // positions of expressions.
        for (const PositionList* list : {&condition->thenBlock, &condition->elseBlock})
            for (UINT k = 0; k < list->count; ++k)
                EXPECT_NE(nullptr, rules->conditions.At(list->items[k]));
        for (UINT k = 0; k < condition->ifBlock.count; ++k) {
            const ExpressionData* expression = rules->expressions.At(condition->ifBlock.items[k]);
            // Has to stop the test, since the record is dereferenced next.
            ASSERT_NE(nullptr, expression);
            EXPECT_NE(0u, expression->kind) << "an invalid expression in the package";
            kinds[expression->kind] = true;
        }
    }
    EXPECT_EQ(1u, gates);
    for (UINT kind = 1; kind <= 9; ++kind)
        EXPECT_TRUE(kinds[kind]) << "expression kind " << kind;
    // Every rule the handlers know, and the two flag rules, can fire.
    for (UINT rule = 1; rule <= 56; ++rule) {
        // A rule with no handler, other than 33 and 40, may be absent from the package without
        // failing the test.
        bool handled = FindConflictHandler(g_conflictRuleTable, kConflictRuleCount, rule) != nullptr;
        if (handled || rule == 33 || rule == 40) {
            EXPECT_TRUE(fired[rule]) << "rule " << rule;
        }
    }
    // The reader gave up the evaluator at the end of the parse, and a bare node has no other owner
    // to free it.
    delete bare.conditions;
}

}  // namespace
