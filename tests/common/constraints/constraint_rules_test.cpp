// Conflict rules on a sheet over the installed package: postfix and expression
// evaluation, the custom-size limits, bounded recursion on cyclic files, damaged
// files, and one table row per rule handler and per action handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/constraints/condition_evaluator.h"
#include "common/constraints/conflict_checker.h"
#include "common/constraints/error_check_reader.h"
#include "common/constraints/sheet_context.h"
#include "common/database/definition_views.h"
#include "common/database/driver_data.h"
#include "common/database/driver_file_table.h"
#include "common/database/function_definition.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "common/services/memory.h"
#include "common/stores/devopt_store.h"
#include "tests/support/driver_fixture.h"

namespace {

struct Set {
    SettingId id;
    DWORD value;
};

// Evaluates rules and calls handlers directly on a sheet without a checker. The tests supply by
// hand what a check would: the rule bits, the action bits and the change list.
class ConstraintRulesTest : public DriverTest {
protected:
    // The views read the installed package, so it comes first. The working block must be selected
    // before a test starts, because Apply, Value and the evaluation all go through the table's
    // current block.
    void SetUp() override
    {
        DriverTest::SetUp();
        InstallPackage();
        view_ = std::make_unique<DefinitionView>(printer_, info_);
        infos_ = std::make_unique<PrinterInfoView>(printer_, info_);
        table_ = std::make_unique<SettingTable>(view_.get());
        SettingBlock* block = BuildSettingBlock(view_.get(), kCategoryDocument, kWorkingBlock);
        ASSERT_NE(nullptr, block);
        ASSERT_EQ(1, table_->AddBlock(block, nullptr, 0));
        ASSERT_EQ(1, table_->Select(kCategoryDocument, kWorkingBlock));
        // Starts with no checker and no change list. Tests that need one attach a local object and
        // must detach it before that object goes out of scope.
        sheet_ = SheetContext{};
        sheet_.printer = printer_;
        sheet_.printerInfo = info_;
        sheet_.definitions = view_.get();
        sheet_.printerInfos = infos_.get();
        sheet_.table = table_.get();
    }
    void TearDown() override
    {
        // The node's rules are freed here until the node's release frees them itself.
        for (DriverData* node = g_driverDataList; node != nullptr; node = node->next) {
            // The pointer is cleared along with the delete, so the release in the base TearDown
            // cannot meet a stale one.
            delete node->conditions;
            node->conditions = nullptr;
        }
        table_.reset();
        DriverTest::TearDown();
    }

    // Writes to the current block and stops at the first value that is refused. The assertion ends
    // this helper and not the calling test, which goes on with the settings written so far and
    // reports the failure.
    void Apply(const std::vector<Set>& sets)
    {
        for (const Set& set : sets)
            ASSERT_NE(0, SetSettingDword(table_->CurrentBlock(), set.id, set.value))
                << "setting " << static_cast<UINT>(set.id);
    }
    DWORD Value(SettingId id) { return GetSettingDword(table_->CurrentBlock(), id); }
    // Changes the printer information record in place, so the new value stays for later rows of
    // the same test. The type is set along with the number, so the value is read back as an Int
    // whatever the package had there.
    void SetInfo(PrinterInfoId id, INT value)
    {
        SupportData* info = infos_->Find(id);
        ASSERT_NE(nullptr, info);
        info->type = static_cast<UINT>(SettingType::Int);
        info->value.number = value;
    }
    // Rules read from the text, owned by the test.
    std::unique_ptr<ConditionEvaluator> ReadRules(const std::string& xml)
    {
        std::u16string path = WriteDriverFile(u"RULES.XML", xml);
        // A zeroed node that belongs to no list. The reader hangs the parsed rules on it, and the
        // returned unique_ptr takes them over, so the fixture's clean-up of the driver data nodes
        // does not see them. If the reader built no rules the result is null, which callers assert
        // against.
        DriverData bare{};
        ErrorCheckReader reader(&bare);
        ParseXmlFile(path.c_str(), &reader);
        return std::unique_ptr<ConditionEvaluator>(bare.conditions);
    }

    std::unique_ptr<DefinitionView> view_;
    std::unique_ptr<PrinterInfoView> infos_;
    // Declared after view_, on which it is built, so it is also destroyed before it.
    std::unique_ptr<SettingTable> table_;
    SheetContext sheet_{};
};

// Builds the record for a comparison of one setting. Setting(SettingId::PaperSize, kCompareEqual,
// 9) is the same test that the rule texts write as 2,8,1,9: kind, setting id, comparison, value.
ExpressionData Setting(SettingId id, UINT op, INT value)
{
    return ExpressionData{kExpressionSetting, 0, static_cast<UINT>(id), 0, {}, op, value};
}
// Builds a comparison on a computed value with one argument. What the argument means depends on
// the kind: a bit number for the support kinds, an information id for printer information. Kinds
// that take none are given 0.
ExpressionData Function(UINT kind, UINT argument, UINT op, INT value)
{
    return ExpressionData{kind, 0, 0, 1, {argument, 0, 0, 0, 0}, op, value};
}
// An operator has no comparison of its own; it works on the results before it. Evaluated by itself
// it counts as false, as the "operator as operand" row shows.
ExpressionData Operator(UINT op)
{
    return ExpressionData{kExpressionOperator, op, 0, 0, {}, 0, 0};
}

TEST_F(ConstraintRulesTest, IfBlocksArePostfixWithExactlyOneValueLeft)
{
    ConditionEvaluator rules;
    // The positions the rows refer to: 0 is true and 1 is false on the default paper 9, 2 is And,
    // 3 is Or, 4 is the operator that gives false, and 5 is an empty record. Changing the order
    // here changes the meaning of the rows.
    for (const ExpressionData& e : {Setting(SettingId::PaperSize, kCompareEqual, 9),
                                    Setting(SettingId::PaperSize, kCompareEqual, 5), Operator(kOperatorAnd),
                                    Operator(kOperatorOr), Operator(kOperatorFalse), ExpressionData{}})
        *rules.expressions.Append() = e;
    struct Row {
        std::vector<UINT> ifBlock;
        BOOL expected;
    };
    // Traced: 0,1,3 puts true and false on the stack and Or leaves one true. 0,0,2,1,3 gives true
    // from And, then adds false, and Or yields true. 0,0 leaves two values and is false although
    // both are true; a lone 2 finds no operands; 0,99 is false because position 99 does not exist,
    // even though position 0 is true.
    const Row rows[] = {
        {{0}, TRUE},         {{1}, FALSE},          {{0, 1, 2}, FALSE},   {{0, 1, 3}, TRUE},
        {{0, 0, 2}, TRUE},   {{0, 0}, FALSE},       {{2}, FALSE},         {{0, 0, 4}, FALSE},
        {{0, 99}, FALSE},    {{}, FALSE},           {{5}, FALSE},         {{0, 0, 2, 1, 3}, TRUE},
        {{0xFFFFFFFF}, FALSE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.ifBlock));
        // A copy, because PositionList takes a pointer to items that can be changed. It lives
        // until the end of the row, so the list stays valid during the evaluation.
        std::vector<UINT> items = row.ifBlock;
        ConditionData condition{};
        // An empty block is passed as count 0 with a null pointer, and the row for it expects
        // false, not a condition that holds because nothing speaks against it.
        condition.ifBlock = PositionList{static_cast<UINT>(items.size()), items.empty() ? nullptr : items.data()};
        EXPECT_EQ(row.expected, condition.EvaluateIf(&rules, &sheet_));
    }
}

// Covers the source of the left-hand value for each kind. With OutputPaperOn set, a test on
// PaperSize sees OutputPaperSize: paper 5 with output paper 9 compares as 9. A test on
// OutputPaperSize itself reads that setting directly.
TEST_F(ConstraintRulesTest, ExpressionKindsReadTheSnapshotTheSupportsAndTheCheck)
{
    ConditionEvaluator rules;
    *rules.sizeSupports.Append() = SupportBits{9, 0x5};     // A4: bits 0 and 2
    *rules.sizeSupports.Append() = SupportBits{27, 0x2};    // DL: bit 1
    *rules.typeSupports.Append() = SupportBits{3, 0x8};     // plain: bit 3
    *rules.typeSupports.Append() = SupportBits{7, 0x10};    // heavy: bit 4
    struct Row {
        const char* name;
        std::vector<Set> sets;
        ExpressionData expression;
        BOOL expected;
    };
    // Support bits traced: paper 9 has 0x5, so bit 2 reads 1 and bit 1 reads 0. Paper 70 has no
    // record and falls back to the default paper 9, whose bit 0 is 1; media weight 99 likewise
    // falls back to 3, whose bit 3 is set. Custom paper starts at 256 for the user size and at 356
    // for the others, so 355 is not custom.
    const Row rows[] = {
        {"paper read from 8", {{SettingId::PaperSize, 9}}, Setting(SettingId::PaperSize, kCompareEqual, 9), TRUE},
        {"output paper read while 88 is set",
         {{SettingId::OutputPaperOn, 1}, {SettingId::OutputPaperSize, 9}, {SettingId::PaperSize, 5}},
         Setting(SettingId::PaperSize, kCompareEqual, 9), TRUE},
        {"other settings read as they are", {{SettingId::OutputPaperOn, 1}, {SettingId::OutputPaperSize, 9}},
         Setting(SettingId::OutputPaperSize, kCompareNotEqual, 9), FALSE},
        {"missing setting reads 0", {}, Setting(static_cast<SettingId>(9999), kCompareEqual, 0), TRUE},
        {"x on the left of <=", {{SettingId::Copies, 3}}, Setting(SettingId::Copies, kCompareLessEqual, 2), FALSE},
        {"x on the left of <", {{SettingId::Copies, 2}}, Setting(SettingId::Copies, kCompareLess, 3), TRUE},
        {"x on the left of >=", {{SettingId::Copies, 3}}, Setting(SettingId::Copies, kCompareGreaterEqual, 3), TRUE},
        {"x on the left of >", {{SettingId::Copies, 3}}, Setting(SettingId::Copies, kCompareGreater, 3), FALSE},
        {"signed comparison", {{SettingId::PrintMode, static_cast<DWORD>(-4)}},
         Setting(SettingId::PrintMode, kCompareLess, -3), TRUE},
        {"compare code 7 is false", {{SettingId::Copies, 3}}, Setting(SettingId::Copies, 7, 3), FALSE},
        {"user size is custom", {{SettingId::PaperSize, 256}}, Function(kExpressionCustomPaper, 0, kCompareEqual, 1),
         TRUE},
        {"355 is not custom", {{SettingId::PaperSize, 355}}, Function(kExpressionCustomPaper, 0, kCompareEqual, 1),
         FALSE},
        {"356 is custom", {{SettingId::PaperSize, 356}}, Function(kExpressionCustomPaper, 0, kCompareEqual, 1), TRUE},
        {"custom output paper", {{SettingId::OutputPaperOn, 1}, {SettingId::OutputPaperSize, 400}},
         Function(kExpressionCustomPaper, 0, kCompareEqual, 1), TRUE},
        {"paper bit", {{SettingId::PaperSize, 9}}, Function(kExpressionPaperSupport, 2, kCompareEqual, 1), TRUE},
        {"paper bit clear", {{SettingId::PaperSize, 9}}, Function(kExpressionPaperSupport, 1, kCompareEqual, 0), TRUE},
        {"output paper's bit", {{SettingId::OutputPaperOn, 1}, {SettingId::OutputPaperSize, 27}},
         Function(kExpressionPaperSupport, 1, kCompareEqual, 1), TRUE},
        {"no record: the default paper's", {{SettingId::PaperSize, 70}},
         Function(kExpressionPaperSupport, 0, kCompareEqual, 1), TRUE},
        {"bit 25 is 0", {{SettingId::PaperSize, 9}}, Function(kExpressionPaperSupport, 25, kCompareEqual, 0), TRUE},
        {"media bit", {{SettingId::MediaWeight, 7}}, Function(kExpressionMediaSupport, 4, kCompareEqual, 1), TRUE},
        {"media default's bit", {{SettingId::MediaWeight, 99}}, Function(kExpressionMediaSupport, 3, kCompareEqual, 1),
         TRUE},
        {"cover media bit", {{SettingId::CoverMediaWeight, 7}, {SettingId::MediaWeight, 3}},
         Function(kExpressionCoverMediaSupport, 4, kCompareEqual, 1), TRUE},
        {"printer information as Int", {},
         Function(kExpressionPrinterInfo, static_cast<UINT>(PrinterInfoId::ContinuousGapDivisor), kCompareEqual, 600),
         TRUE},
        {"missing printer information is 0", {}, Function(kExpressionPrinterInfo, 9999, kCompareEqual, 0), TRUE},
        {"standard paper within limits", {{SettingId::PaperSize, 9}},
         Function(kExpressionCustomSizeLimits, 0, kCompareEqual, 1), TRUE},
        {"changing id", {}, Function(kExpressionChangingId, 0, kCompareEqual, static_cast<INT>(SettingId::MediaWeight)),
         TRUE},
        {"invalid record", {}, ExpressionData{}, FALSE},
        {"operator as operand", {}, Operator(kOperatorAnd), FALSE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SettingBlock* fresh = BuildSettingBlock(view_.get(), kCategoryDocument, kWorkingBlock);
        ASSERT_NE(nullptr, fresh);
        // Puts the defaults back by overwriting the bytes of the block the table already holds.
        // The table's pointer and selection stay as they are, and the fresh block can be freed at
        // once.
        std::memcpy(table_->CurrentBlock(), fresh, fresh->totalSize);
        MemFree(fresh);
        Apply(row.sets);
        // Gives the check's changing setting, which the "changing id" row compares with
        // MediaWeight. The list is new for the row and is detached again before it goes out of
        // scope.
        SettingChangeList list(static_cast<UINT>(SettingId::MediaWeight));
        sheet_.changes = &list;
        EXPECT_EQ(row.expected, row.expression.Evaluate(&rules, &sheet_));
        sheet_.changes = nullptr;
    }
}

// The same size is tried around the limits in both units. Unit 0 is held to the exact limit, while
// unit 1 is given one step of tolerance at either end.
TEST_F(ConstraintRulesTest, CustomSizesAreCheckedAgainstTheTrayLimits)
{
    // Fixed-data set 18, tray 1: width 1050..2160, length 1480..3556.
    SettingBlock* custom = BuildSettingBlock(view_.get(), kCategoryCustomPaper, 357);
    ASSERT_NE(nullptr, custom);
    // One below the minimum width of 1050. The record passes for tray 1 because its unit is 1,
    // which tolerates that one step; with unit 0 the same width would be outside.
    SetSettingDword(custom, static_cast<INT>(SettingId::CustomPaperRecWidth), 1049);
    SetSettingDword(custom, static_cast<INT>(SettingId::CustomPaperRecLength), 2000);
    SetSettingDword(custom, static_cast<INT>(SettingId::CustomPaperRecUnit), 1);
    ASSERT_EQ(1, table_->AddBlock(custom, nullptr, 0));
    // Makes the document block current again after the custom paper block has been added, since
    // the rows write their settings to the current block.
    ASSERT_EQ(1, table_->Select(kCategoryDocument, kWorkingBlock));
    struct Row {
        const char* name;
        std::vector<Set> sets;
        BOOL expected;
    };
    // Traced for tray 1: width 1049 fails in unit 0 and passes in unit 1, 1048 fails there too,
    // and length 3557 passes against a maximum of 3556 in unit 1. The limits go by tray: source 4
    // takes 800 x 1300, source 2 has no limits and takes 1 x 1, and record 357 passes at source 1
    // but not at 259. Paper 358 has no record and therefore fails.
    const Row rows[] = {
        {"standard paper", {{SettingId::PaperSize, 9}, {SettingId::DefaultSource, 1}}, TRUE},
        {"inside",
         {{SettingId::PaperSize, 256}, {SettingId::DefaultSource, 1}, {SettingId::UserPaperWidth, 1500},
          {SettingId::UserPaperLength, 2000}, {SettingId::UserPaperUnit, 0}}, TRUE},
        {"one below the minimum in millimetres",
         {{SettingId::PaperSize, 256}, {SettingId::DefaultSource, 1}, {SettingId::UserPaperWidth, 1049},
          {SettingId::UserPaperLength, 2000}, {SettingId::UserPaperUnit, 0}}, FALSE},
        {"one below the minimum in inches",
         {{SettingId::PaperSize, 256}, {SettingId::DefaultSource, 1}, {SettingId::UserPaperWidth, 1049},
          {SettingId::UserPaperLength, 2000}, {SettingId::UserPaperUnit, 1}}, TRUE},
        {"one above the maximum in inches",
         {{SettingId::PaperSize, 256}, {SettingId::DefaultSource, 1}, {SettingId::UserPaperWidth, 1500},
          {SettingId::UserPaperLength, 3557}, {SettingId::UserPaperUnit, 1}}, TRUE},
        {"two below in inches",
         {{SettingId::PaperSize, 256}, {SettingId::DefaultSource, 1}, {SettingId::UserPaperWidth, 1048},
          {SettingId::UserPaperLength, 2000}, {SettingId::UserPaperUnit, 1}}, FALSE},
        {"manual feed has other limits",
         {{SettingId::PaperSize, 256}, {SettingId::DefaultSource, 4}, {SettingId::UserPaperWidth, 800},
          {SettingId::UserPaperLength, 1300}, {SettingId::UserPaperUnit, 0}}, TRUE},
        {"tray without limits",
         {{SettingId::PaperSize, 256}, {SettingId::DefaultSource, 2}, {SettingId::UserPaperWidth, 1},
          {SettingId::UserPaperLength, 1}, {SettingId::UserPaperUnit, 0}}, TRUE},
        {"custom record, unit flag", {{SettingId::PaperSize, 357}, {SettingId::DefaultSource, 1}}, TRUE},
        {"custom record, outside", {{SettingId::PaperSize, 357}, {SettingId::DefaultSource, 259}}, FALSE},
        {"custom paper without record", {{SettingId::PaperSize, 358}, {SettingId::DefaultSource, 1}}, FALSE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The block is not reset between rows, so values carry over. That is why the rows with
        // paper 256 set width, length and unit themselves; the last ones take their size from the
        // custom paper record, or have none.
        Apply(row.sets);
        EXPECT_EQ(row.expected, CustomSizeWithinLimits(&sheet_));
    }
}

// Conditions refer to one another by position in the file, counted from 0. A condition with a code
// ends a branch; one with an If block goes on to the conditions named in its Then or Else block.
TEST_F(ConstraintRulesTest, ConditionsFireReturnAndChooseTheirBlocks)
{
    std::unique_ptr<ConditionEvaluator> rules = ReadRules(R"(<ErrorCheckDefinition>
  <ConflictData type="1"><ConditionDataList>0,9,1,2</ConditionDataList></ConflictData>
  <ConflictData type="1"><ConditionDataList>3,4</ConditionDataList></ConflictData>
  <ConditionData><ErrCode>12</ErrCode><RtnCode>2</RtnCode></ConditionData>
  <ConditionData><IfBlock>0</IfBlock><ThenBlock>5</ThenBlock><ElseBlock>6</ElseBlock></ConditionData>
  <ConditionData><IfBlock>1</IfBlock><ThenBlock>5</ThenBlock><ElseBlock>6</ElseBlock></ConditionData>
  <ConditionData><RtnCode>2</RtnCode></ConditionData>
  <ConditionData><ErrCode>20</ErrCode></ConditionData>
  <ConditionData><ErrCode>7</ErrCode></ConditionData>
  <ConditionData><ErrCode>8</ErrCode></ConditionData>
  <ExpressionData>2,8,1,9</ExpressionData>
  <ExpressionData>2,8,2,9</ExpressionData>
</ErrorCheckDefinition>)");
    ASSERT_NE(nullptr, rules);
    // Paper 9 makes expression 0 true and expression 1, which compares for not equal, false.
    // Conflict 0 then runs condition 0 for code 12, skips position 9, goes from condition 1
    // through Then to 5 for code 7, and from condition 2 through Else to 6 for code 8.
    Apply({{SettingId::PaperSize, 9}});
    ConflictBits bits{};
    // ErrCode wins over RtnCode; a missing position is skipped; If true -> Then, false -> Else.
    EXPECT_EQ(1, rules->conflicts.At(0)->Evaluate(&bits, rules.get(), &sheet_));
    EXPECT_TRUE(bits.Test(12));
    EXPECT_TRUE(bits.Test(7));
    EXPECT_TRUE(bits.Test(8));
    // Code 20 belongs to condition 4, which conflict 0 does not list.
    EXPECT_FALSE(bits.Test(20));
    // Evaluate adds to the bits it is given, so those of the first conflict have to go before the
    // second is judged.
    bits.Clear();
    // A 2 ends the conflict: condition 4 is not reached.
    EXPECT_EQ(2, rules->conflicts.At(1)->Evaluate(&bits, rules.get(), &sheet_));
    EXPECT_FALSE(bits.Any());
}

// Builds a row of `length` conditions in which each leads to the next and the last one fires code
// 9. Chain(3) gives condition 0 leading to 1, 1 leading to 2, and 2 with the code. They share
// expression 0, which holds for paper 9.
std::string Chain(int length)
{
    std::string xml = "<ErrorCheckDefinition><ConflictData type=\"1\"><ConditionDataList>0</ConditionDataList>"
                      "</ConflictData>";
    // Runs length - 1 times, because the condition with the code, added after the loop, completes
    // the count. Its position is then length - 1, the number the last Then block names.
    for (int i = 0; i + 1 < length; ++i)
        xml += "<ConditionData><IfBlock>0</IfBlock><ThenBlock>" + std::to_string(i + 1) + "</ThenBlock></ConditionData>";
    xml += "<ConditionData><ErrCode>9</ErrCode></ConditionData><ExpressionData>2,8,1,9</ExpressionData>"
           "</ErrorCheckDefinition>";
    return xml;
}

// A rules file can make conditions refer to themselves, so the evaluation has to end by its own
// bound. Reaching that bound counts as no match, not as an error.
TEST_F(ConstraintRulesTest, CyclesAndDeepChainsEndAndDoNotMatchPastTheBound)
{
    Apply({{SettingId::PaperSize, 9}});
    struct Row {
        const char* name;
        std::string xml;
        bool fires;
    };
    // In the fan-out row condition 0 calls 1 three times and 1 calls 0 four times, so two levels
    // multiply the calls by twelve. A depth limit without a limit on the work would take very long
    // to get through it. The two chains mark the edge: kMaxConditionDepth conditions in a row
    // still fire, one more does not.
    const Row rows[] = {
        {"self cycle", R"(<ErrorCheckDefinition><ConflictData type="1"><ConditionDataList>0</ConditionDataList>
            </ConflictData><ConditionData><IfBlock>0</IfBlock><ThenBlock>0</ThenBlock></ConditionData>
            <ExpressionData>2,8,1,9</ExpressionData></ErrorCheckDefinition>)", false},
        {"two-way cycle with fan-out", R"(<ErrorCheckDefinition><ConflictData type="1"><ConditionDataList>0,0,1
            </ConditionDataList></ConflictData>
            <ConditionData><IfBlock>0</IfBlock><ThenBlock>1,1,1</ThenBlock></ConditionData>
            <ConditionData><IfBlock>0</IfBlock><ElseBlock>2</ElseBlock><ThenBlock>0,0,0,0</ThenBlock></ConditionData>
            <ConditionData><ErrCode>5</ErrCode></ConditionData>
            <ExpressionData>2,8,1,9</ExpressionData></ErrorCheckDefinition>)", false},
        {"chain inside the bound", Chain(static_cast<int>(kMaxConditionDepth)), true},
        {"chain one past the bound", Chain(static_cast<int>(kMaxConditionDepth) + 1), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<ConditionEvaluator> rules = ReadRules(row.xml);
        ASSERT_NE(nullptr, rules);
        ConflictBits bits{};
        // The result stays 1 even where the bound cut a branch off, so the remaining conditions of
        // a conflict are still looked at; 2 is the result that would end it.
        EXPECT_EQ(1, rules->conflicts.At(0)->Evaluate(&bits, rules.get(), &sheet_));
        EXPECT_EQ(row.fires, bits.Test(9) != FALSE);
        // Code 5 hangs on the Else block of the fan-out row. Its If is true, so giving up on Then
        // must not lead to Else.
        EXPECT_FALSE(bits.Test(5));
    }
}

// Whatever a damaged file leaves behind, the check must let the change through, fire nothing and
// leave the block as it was.
TEST_F(ConstraintRulesTest, DamagedRuleFilesLeaveTheCheckerWithoutRules)
{
    DriverFileTable files(printer_, info_);
    // Asked of the driver's own file table, so the rows replace the very file that the checker
    // will open.
    std::u16string path = files.FindFile(static_cast<UINT>(FileKind::ErrorCheckDefinition));
    std::string whole;
    {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        DWORD size = GetFileSize(file, nullptr);
        whole.resize(size);
        DWORD read = 0;
        ASSERT_TRUE(ReadFile(file, whole.data(), size, &read, nullptr));
        // The handle shares reading but not writing or deletion, so it must be closed before the
        // rows replace or delete the file.
        CloseHandle(file);
    }
    // Well-formed XML with unusable numbers: ids and codes beyond 32 bits, positions that are
    // negative or far past the end, and expressions with more values than a record holds.
    std::string absurd = "<ErrorCheckDefinition><ConflictData id=\"99999999999\" type=\"1\"><ConditionDataList>"
                         "4294967295,2147483647,-1</ConditionDataList></ConflictData><ConditionData><ErrCode>"
                         "99999999999</ErrCode><IfBlock>4294967295,0,0,0</IfBlock><ThenBlock>-5,0</ThenBlock>"
                         "</ConditionData><ExpressionData>4,99999,1,1,1,1,1,1,1</ExpressionData>"
                         "<ExpressionData>2,8,1,9,9,9,9,9,9,9,9,9,9</ExpressionData></ErrorCheckDefinition>";
    struct Row {
        const char* name;
        const std::string* content;   // NULL: the file is missing
    };
    const std::string truncated = whole.substr(0, whole.size() / 2);
    // Swaps the opening tag and keeps the rest of the file, including the old closing tag, so the
    // root is unknown and the tags do not match either.
    const std::string wrongRoot = "<FunctionDefinition>" + whole.substr(whole.find("<ConflictData")) ;
    const std::string notXml = "\x01\x02 rules?";
    const Row rows[] = {
        {"missing", nullptr}, {"truncated", &truncated}, {"wrong root", &wrongRoot}, {"not XML", &notXml},
        {"absurd numbers", &absurd},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rules are loaded once into a driver data node. Without dropping the nodes, the next
        // checker would go on with the rules of the row before and not see the changed file.
        FreeAllDriverData();
        if (row.content == nullptr)
            DeleteFileW(path.c_str());
        else
            WriteDriverFile(u"ZBN36EC.XML", *row.content);
        ConflictChecker checker(printer_, info_);
        ASSERT_NE(nullptr, checker.node);
        ConditionEvaluator* rules = checker.node->conditions;
        // Either outcome is allowed: no rules object, or one holding the part that could be read.
        // What counts is that the part kept sets no bit, which is tested for each conflict with
        // bits of its own.
        if (rules != nullptr) {
            // Whatever was kept fires nothing.
            for (UINT i = 0; i < rules->conflicts.count; ++i) {
                ConflictBits bits{};
                rules->conflicts.At(i)->Evaluate(&bits, rules, &sheet_);
                EXPECT_FALSE(bits.Any());
            }
        }
        // A full copy of the block, so the comparison below covers every byte and not just Duplex.
        // The check accepts the change without writing it, so even Duplex must be unchanged.
        SettingBlock* before = CloneSettingBlock(table_->CurrentBlock());
        sheet_.checker = &checker;
        EXPECT_EQ(1, checker.CheckSettingChange(nullptr, static_cast<UINT>(SettingId::Duplex), 2, &sheet_));
        // The checker is local to the row, so the sheet must let go of it before the next one is
        // made.
        sheet_.checker = nullptr;
        EXPECT_EQ(0, std::memcmp(before, table_->CurrentBlock(), before->totalSize));
        EXPECT_EQ(0u, checker.ChangingId());
        MemFree(before);
        // Done here because FreeAllDriverData at the start of the next row would drop the node
        // without its rules. Setting the pointer to null keeps TearDown from deleting them a
        // second time.
        delete checker.node->conditions;
        checker.node->conditions = nullptr;
    }
}

// ---- rule handlers ---------------------------------------------------------

struct RuleRow {
    UINT rule;
    // The setting the user is changing. The handlers choose by it: the same rule asks for
    // different actions depending on which side of the conflict is being changed.
    SettingId changing;
    std::vector<Set> sets;
    std::vector<UINT> alsoFired;   // flag rules 33 and 40
    // Compared as a set of bits, so the order within a row has no meaning.
    std::vector<UINT> actions;
};

// The conditions are bypassed: a row sets the rule bits by hand and calls the handler, which tests
// just the step from rule, changed setting and block values to actions. Rule 9 with
// LayoutSelection 1 asks for action 4, and with 2 for 4 and 8. Rule 41 on Duplex asks for 1 and
// 29, but with flag 40 also fired for 1 and 27.
TEST_F(ConstraintRulesTest, EachRuleRequestsItsActions)
{
    // Snapshot defaults: paper 9, tray 7, duplex 1, layout 0, ManualDuplex off, FinishingFlags 0, OutputBin 0.
    const RuleRow rows[] = {
        {1, SettingId::Duplex, {}, {}, {1, 4}},
        {1, SettingId::OutputPaperOn, {{SettingId::OutputPaperOn, 1}, {SettingId::OutputPaperSize, 300}}, {}, {4}},
        {1, SettingId::OutputPaperOn, {{SettingId::OutputPaperOn, 1}, {SettingId::OutputPaperSize, 256}}, {}, {3}},
        {1, SettingId::PaperSize, {}, {40}, {3}},
        {1, SettingId::DefaultSource, {}, {33}, {}},
        {2, SettingId::PaperSize, {}, {}, {31}},
        {2, SettingId::MediaWeight, {}, {}, {1}},
        {3, SettingId::Duplex, {}, {}, {1}},
        {4, SettingId::OutputBin, {}, {}, {1}},
        {5, SettingId::OutputPaperSize, {}, {}, {8}},
        {5, SettingId::LayoutSelection, {}, {}, {1}},
        {6, SettingId::DefaultSource, {}, {}, {5}},
        {7, SettingId::LayoutSelection, {{SettingId::ManualDuplex, 1}}, {}, {25, 6}},
        {7, SettingId::LayoutSelection, {}, {}, {4, 6}},
        {7, SettingId::Duplex, {}, {}, {4}},
        {8, SettingId::OutputBin, {}, {}, {4}},
        {9, SettingId::LayoutSelection, {{SettingId::LayoutSelection, 1}}, {}, {4}},
        {9, SettingId::LayoutSelection, {{SettingId::LayoutSelection, 2}}, {}, {4, 8}},
        {10, SettingId::Duplex, {}, {}, {5}},
        {11, SettingId::MediaWeight, {}, {}, {7}},
        {12, SettingId::DefaultSource, {}, {}, {5, 8}},
        {16, SettingId::LayoutSelection, {{SettingId::LayoutSelection, 1}, {SettingId::FinishingFlags, 0x10010}}, {},
         {1, 13, 19}},
        {17, SettingId::FinishingPresetValue1, {{SettingId::FinishingFlags, 0x10}}, {}, {5}},
        {17, SettingId::DefaultSource, {{SettingId::FinishingFlags, 0x10000}}, {}, {5, 14}},
        {18, SettingId::DefaultSource, {{SettingId::FinishingFlags, 0x10}}, {}, {12, 13}},
        {18, SettingId::Orientation, {}, {}, {12, 13, 14}},
        {19, SettingId::Orientation, {{SettingId::OutputBin, 18}}, {}, {}},
        {19, SettingId::Orientation, {{SettingId::OutputBin, 0}, {SettingId::FinishingFlags, 0x10}}, {}, {15, 13}},
        {20, SettingId::LongEdgeFeed, {}, {}, {7}},
        {21, SettingId::Copies, {}, {}, {16}},
        {22, SettingId::LayoutSelection, {{SettingId::LayoutSelection, 1}, {SettingId::FinishingFlags, 0x10000}}, {},
         {14}},
        {23, SettingId::OutputBin, {}, {}, {1}},
        {24, SettingId::LayoutSelection, {{SettingId::LayoutSelection, 2}}, {}, {1}},
        {24, SettingId::LayoutSelection, {{SettingId::LayoutSelection, 1}}, {}, {1, 8}},
        {26, SettingId::Duplex, {{SettingId::FinishingFlags, 0x10000}}, {}, {8, 19}},
        {27, SettingId::Orientation, {{SettingId::FinishingPresetValue1, 1}}, {}, {13}},
        {27, SettingId::FinishingPresetValue1,
         {{SettingId::FinishingPresetValue1, 1}, {SettingId::FinishingFlags, 0x1000}}, {}, {13}},
        {27, SettingId::FinishingPresetValue1, {{SettingId::FinishingFlags, 0x10}}, {}, {14}},
        {28, SettingId::Orientation, {{SettingId::LayoutSelection, 1}}, {}, {13}},
        {28, SettingId::Duplex, {{SettingId::LayoutSelection, 1}}, {}, {20}},
        {28, SettingId::Duplex, {}, {}, {14}},
        {29, SettingId::Orientation, {}, {}, {19}},
        {30, SettingId::Orientation, {}, {}, {19}},
        {31, SettingId::Orientation, {}, {}, {19}},
        {32, SettingId::Duplex, {}, {}, {14}},
        {32, SettingId::FinishingPresetValue2, {}, {}, {13}},
        {34, SettingId::DefaultSource, {}, {}, {13}},
        {35, SettingId::FinishingPresetValue2, {}, {}, {4}},
        {35, SettingId::Duplex, {}, {}, {4, 19}},
        {36, SettingId::MediaWeight, {{SettingId::FinishingFlags, 0x10010}}, {}, {13, 19}},
        {36, SettingId::Duplex, {}, {}, {5}},
        {37, SettingId::OfficeMode, {}, {}, {23}},
        {38, SettingId::Duplex, {{SettingId::ManualDuplex, 1}}, {}, {24}},
        {38, SettingId::LayoutSelection, {{SettingId::ManualDuplex, 1}, {SettingId::LayoutSelection, 3}}, {}, {6}},
        {38, SettingId::LayoutSelection, {}, {}, {}},
        {39, SettingId::Copies, {{SettingId::ManualDuplex, 1}}, {}, {26}},
        {39, SettingId::Copies, {}, {}, {}},
        {41, SettingId::CoverSource, {}, {}, {1}},
        {41, SettingId::Duplex, {}, {}, {1, 29}},
        {41, SettingId::Duplex, {}, {40}, {1, 27}},
        {42, SettingId::CoverPage, {}, {}, {1}},
        {43, SettingId::CoverSource, {}, {}, {30}},
        {44, SettingId::Duplex, {{SettingId::ManualDuplex, 1}}, {}, {29}},
        {44, SettingId::LayoutSelection, {}, {}, {28, 6}},
        {45, SettingId::OutputBin, {}, {}, {28}},
        {46, SettingId::LayoutSelection, {{SettingId::LayoutSelection, 1}}, {}, {28}},
        {47, SettingId::CoverMediaWeight, {}, {}, {6}},
        {48, SettingId::CoverPage, {}, {}, {7}},
        {49, SettingId::CoverMediaWeight, {}, {}, {8}},
        {50, SettingId::Duplex, {{SettingId::FinishingFlags, 0x10}}, {}, {30, 13}},
        {52, SettingId::CoverSource, {}, {}, {13}},
        {53, SettingId::FinishingPreset, {}, {}, {28}},
        {54, SettingId::Duplex, {{SettingId::FinishingFlags, 0x10010}}, {}, {30}},
        {54, SettingId::CoverPage, {{SettingId::FinishingFlags, 0x10010}}, {}, {13, 19}},
        {56, SettingId::PrintMode, {}, {}, {34}},
    };
    for (const RuleRow& row : rows) {
        SCOPED_TRACE("rule " + std::to_string(row.rule) + " changing " +
                     std::to_string(static_cast<UINT>(row.changing)));
        SettingBlock* fresh = BuildSettingBlock(view_.get(), kCategoryDocument, kWorkingBlock);
        // Goes back to the defaults, so a row needs to name just the settings that differ. Rule
        // 16, for instance, asks for 13 and 19 because its row sets both 0x10 and 0x10000 in
        // FinishingFlags; values left over from an earlier row would change such results.
        std::memcpy(table_->CurrentBlock(), fresh, fresh->totalSize);
        MemFree(fresh);
        Apply(row.sets);
        ConflictHandler handler = FindConflictHandler(g_conflictRuleTable, kConflictRuleCount, row.rule);
        ASSERT_NE(nullptr, handler);
        ConflictBits rules{};
        // The handler reads its own rule from the bits as well as the flags, so the rule is set
        // even though the handler was looked up by it.
        rules.Set(row.rule);
        for (UINT flag : row.alsoFired)
            rules.Set(flag);
        ConflictBits actions{};
        // The handlers take the changing setting from this list. The sheet has no checker here
        // that could supply it.
        SettingChangeList list(static_cast<UINT>(row.changing));
        sheet_.changes = &list;
        // The handlers get no evaluator: they work from the bits and the sheet alone. The result
        // is 1 also where nothing is requested, as for rule 38 without manual duplex.
        EXPECT_EQ(1u, handler(&rules, &actions, nullptr, &sheet_));
        sheet_.changes = nullptr;
        ConflictBits expected{};
        for (UINT action : row.actions)
            expected.Set(action);
        // Comparing whole words also catches an action requested beyond the expected ones.
        EXPECT_EQ(expected.words[0], actions.words[0]);
        EXPECT_EQ(expected.words[1], actions.words[1]);
    }
}

// Entry n must carry id n, because the tests below index the action table directly, as in
// g_conflictActionTable[14]. An entry inserted or left out would shift the handlers after it.
TEST_F(ConstraintRulesTest, TheTablesHoldOneEntryPerIdAndOnlyTheModelsHandlers)
{
    // Ids that keep their place in the table with a null handler. Giving one of them a handler, or
    // removing another's, has to be matched here, since the test compares in both directions.
    const UINT noRuleHandler[] = {0, 13, 14, 15, 25, 33, 40, 51, 55, 57};
    const UINT noActionHandler[] = {0, 2, 9, 10, 17, 18};
    for (UINT id = 0; id < kConflictRuleCount; ++id) {
        EXPECT_EQ(id, g_conflictRuleTable[id].id);
        bool none = std::find(std::begin(noRuleHandler), std::end(noRuleHandler), id) != std::end(noRuleHandler);
        EXPECT_EQ(none, g_conflictRuleTable[id].handler == nullptr) << "rule " << id;
    }
    for (UINT id = 0; id < kConflictActionCount; ++id) {
        EXPECT_EQ(id, g_conflictActionTable[id].id);
        bool none = std::find(std::begin(noActionHandler), std::end(noActionHandler), id) != std::end(noActionHandler);
        EXPECT_EQ(none, g_conflictActionTable[id].handler == nullptr) << "action " << id;
    }
    // Shared handlers are one function.
    for (std::vector<UINT> group : {std::vector<UINT>{1, 16, 21}, {3, 4, 25}, {11, 15}, {27, 28, 29}})
        for (UINT id : group)
            EXPECT_EQ(g_conflictActionTable[group[0]].handler, g_conflictActionTable[id].handler) << id;
    // Rules 29 and 31 share a function, which fits the rows above: both ask for action 19 when the
    // orientation changes.
    EXPECT_EQ(g_conflictRuleTable[29].handler, g_conflictRuleTable[31].handler);
}

// ---- action handlers -------------------------------------------------------

struct Proposal {
    SettingId id;
    // The change kind as a number. In the rows below, 1 marks the change the action is about and 2
    // the values that go along with it, such as width and length beside a paper size.
    UINT kind;
    // Signed so that a row can write -2; it is cast to DWORD for the comparison with the stored
    // proposal.
    INT proposed;
};

struct ActionRow {
    const char* name;
    // The first id is the handler that runs. Further ids are set as bits beside it, for handlers
    // that serve several actions and look at the bits to see which were requested.
    std::vector<UINT> actions;
    std::vector<Set> sets;
    std::vector<Proposal> expected;
    // 1 unless a row says otherwise. The rows with 0 are the manual tray actions, which refuse
    // when manual duplex is off.
    UINT result = 1;
};

// Examples of how the values arise: "staples off" turns flags 0x12345 into 0x10000, dropping the
// low bits and keeping bit 16, while "punch off" turns 0x7F0010 into 0x780010, dropping 0x70000
// and keeping the staple bit 0x10. "next paper" goes from 70 to 13 and, from the end of the list,
// back to 9. Where the package has no fitting option, as for media 0, nothing is proposed.
TEST_F(ConstraintRulesTest, EachActionProposesAllowedValues)
{
    // Package papers: A4 (9) 2100 x 2970 is the default; B5 (13) 1820 x 2570; You 4 (91) last in the list.
    const ActionRow rows[] = {
        {"paper default", {1}, {{SettingId::PaperSize, 1}},
         {{SettingId::PaperSize, 1, 9}, {SettingId::PaperWidth, 2, 2100}, {SettingId::PaperLength, 2, 2970}}},
        {"output paper default", {16, 1}, {{SettingId::OutputPaperOn, 1}, {SettingId::OutputPaperSize, 1}},
         {{SettingId::OutputPaperSize, 1, 9}, {SettingId::OutputPaperWidth, 2, 2100},
          {SettingId::OutputPaperLength, 2, 2970}}},
        {"next paper", {21}, {{SettingId::PaperSize, 70}},
         {{SettingId::PaperSize, 1, 13}, {SettingId::PaperWidth, 2, 1820}, {SettingId::PaperLength, 2, 2570}}},
        {"after the last paper the list starts again", {21}, {{SettingId::PaperSize, 278}},
         {{SettingId::PaperSize, 1, 9}, {SettingId::PaperWidth, 2, 2100}, {SettingId::PaperLength, 2, 2970}}},
        {"a paper the table lacks is not offered", {16}, {}, {}},
        {"tray with manual duplex", {4}, {{SettingId::ManualDuplex, 1}},
         {{SettingId::DefaultSource, 1, 4}, {SettingId::MediaWeight, 2, 3}}},
        {"tray without manual duplex", {4, 3}, {}, {{SettingId::DefaultSource, 1, 7}, {SettingId::MediaWeight, 2, 3}}},
        {"manual tray", {25}, {{SettingId::ManualDuplex, 1}},
         {{SettingId::DefaultSource, 1, 1}, {SettingId::MediaWeight, 2, 3}}},
        {"manual tray needs manual duplex", {25}, {}, {}, 0},
        {"manual feed", {3}, {}, {{SettingId::DefaultSource, 1, 4}}},
        {"media default", {5}, {{SettingId::MediaWeight, 7}}, {{SettingId::MediaWeight, 1, 3}}},
        {"simplex", {6}, {{SettingId::Duplex, 2}}, {{SettingId::Duplex, 1, 1}}},
        {"bin without variant", {7}, {}, {{SettingId::OutputBin, 1, 1}}},
        {"layout normal", {8}, {{SettingId::Duplex, 2}, {SettingId::LayoutSelection, 3}, {SettingId::PagesPerSheet, 4}},
         {{SettingId::LayoutSelection, 1, 0}, {SettingId::PagesPerSheet, 2, 1}, {SettingId::NupColumns, 2, 1},
          {SettingId::NupRows, 2, 1}, {SettingId::Duplex, 2, 1}}},
        {"layout normal, simplex kept", {8}, {{SettingId::LayoutSelection, 1}},
         {{SettingId::LayoutSelection, 1, 0}, {SettingId::PagesPerSheet, 2, 1}, {SettingId::NupColumns, 2, 1},
          {SettingId::NupRows, 2, 1}}},
        {"upper bin", {11}, {{SettingId::OutputBin, 18}}, {{SettingId::OutputBin, 1, 0}}},
        {"finisher bin", {15, 11}, {}, {{SettingId::OutputBin, 1, 18}}},
        {"long-edge feed toggles", {12}, {}, {{SettingId::LongEdgeFeed, 1, 1}}},
        {"staples off", {13}, {{SettingId::FinishingFlags, 0x12345}, {SettingId::FinishingPresetValue1, 2}},
         {{SettingId::FinishingFlags, 1, 0x10000}, {SettingId::FinishingPresetValue1, 2, 0}}},
        {"punch off", {19}, {{SettingId::FinishingFlags, 0x7F0010}, {SettingId::FinishingPresetValue2, 2}},
         {{SettingId::FinishingFlags, 1, 0x780010}, {SettingId::FinishingPresetValue2, 2, 0}}},
        {"orientation turns", {20}, {}, {{SettingId::Orientation, 1, 2}}},
        {"office mode off", {22}, {{SettingId::OfficeMode, 1}}, {{SettingId::OfficeMode, 1, 0}}},
        {"image processing off", {23}, {{SettingId::ImageProcessing, 1}}, {{SettingId::ImageProcessing, 1, 0}}},
        {"layout with manual duplex", {24}, {{SettingId::ManualDuplex, 1}, {SettingId::LayoutSelection, 1}},
         {{SettingId::LayoutSelection, 1, 0}, {SettingId::PagesPerSheet, 2, 1}, {SettingId::NupColumns, 2, 1},
          {SettingId::NupRows, 2, 1}}},
        {"layout without manual duplex", {24}, {{SettingId::LayoutSelection, 1}}, {}},
        {"one copy", {26}, {{SettingId::ManualDuplex, 1}, {SettingId::Copies, 3}}, {{SettingId::Copies, 1, 1}}},
        {"cover tray", {28}, {{SettingId::CoverMediaWeight, 7}},
         {{SettingId::CoverSource, 1, 4}, {SettingId::CoverMediaWeight, 2, 3}}},
        {"cover manual tray", {29}, {{SettingId::ManualDuplex, 1}},
         {{SettingId::CoverSource, 1, 1}, {SettingId::CoverMediaWeight, 2, 3}}},
        {"cover manual tray needs manual duplex", {29, 30}, {}, {}, 0},
        {"cover feed", {27}, {}, {{SettingId::CoverSource, 1, 4}}},
        {"cover media default", {30}, {{SettingId::CoverMediaWeight, 7}}, {{SettingId::CoverMediaWeight, 1, 3}}},
        {"media 0 is no option of the package", {31, 32}, {{SettingId::MediaWeight, 7}}, {}},
        {"print mode", {33}, {}, {{SettingId::PrintMode, 1, -2}}},
        {"toner save off", {34}, {{SettingId::TonerSave, 2}}, {{SettingId::TonerSave, 1, 0}}},
    };
    for (const ActionRow& row : rows) {
        SCOPED_TRACE(row.name);
        SettingBlock* fresh = BuildSettingBlock(view_.get(), kCategoryDocument, kWorkingBlock);
        std::memcpy(table_->CurrentBlock(), fresh, fresh->totalSize);
        MemFree(fresh);
        Apply(row.sets);
        ConflictBits actions{};
        // The bits are set before a handler runs, so a shared handler sees the complete request:
        // for 16 and 1 together it proposes the output paper.
        for (UINT action : row.actions)
            actions.Set(action);
        SettingChangeList list(1);
        sheet_.changes = &list;
        UINT result = 1;
        for (UINT action : row.actions) {   // as the pass runs them: ascending, at most once each
            ConflictHandler handler = FindConflictHandler(g_conflictActionTable, kConflictActionCount, action);
            ASSERT_NE(nullptr, handler);
            // The later ids are looked up to make sure they have a handler, but not run. Running a
            // shared handler once per id would repeat its proposals.
            if (action != row.actions[0])
                continue;
            result = handler(nullptr, &actions, nullptr, &sheet_);
        }
        sheet_.changes = nullptr;
        EXPECT_EQ(row.result, result);
        // Stops the row on a wrong count, since the loop below uses the list's index for the
        // expected rows as well.
        ASSERT_EQ(row.expected.size(), list.Count());
        for (UINT i = 0; i < list.Count(); ++i) {
            SCOPED_TRACE(i);
            const SettingChange* change = list.At(i);
            EXPECT_EQ(static_cast<UINT>(row.expected[i].id), change->id);
            EXPECT_EQ(row.expected[i].kind, change->kind);
            EXPECT_EQ(static_cast<DWORD>(row.expected[i].proposed), change->proposed);
            // The proposal must carry the value still in the block. This holds because a handler
            // proposes and does not write; the block is unchanged after it has run.
            EXPECT_EQ(Value(static_cast<SettingId>(change->id)), change->current);
        }
    }
}

// Shows that two handlers look beyond the sheet's block: action 33 takes its value from printer
// information, and action 7 chooses the bin by the model variant in the device options.
TEST_F(ConstraintRulesTest, PrinterInformationAndDeviceOptionsChooseProposals)
{
    SettingChangeList list(1);
    sheet_.changes = &list;
    ConflictBits actions{};
    actions.Set(33);
    // With 5 the proposal is -3; with the package's own value the table test above expects -2.
    SetInfo(PrinterInfoId::PrintModeShift, 5);
    g_conflictActionTable[33].handler(nullptr, &actions, nullptr, &sheet_);
    ASSERT_EQ(1u, list.Count());
    EXPECT_EQ(static_cast<DWORD>(-3), list.At(0)->proposed);

    DevOptStore options(printer_, info_);
    struct Row {
        DWORD variant;
        DWORD bin;
        DWORD proposed;
    };
    // Bin 0 becomes 1 for variant 0 and 17 for variant 0x8000. The last row starts from bin 17
    // with variant 1 and goes back to 0.
    for (const Row& row : {Row{0, 0, 1}, Row{0x8000, 0, 17}, Row{1, 17, 0}}) {
        SCOPED_TRACE(row.variant);
        ASSERT_TRUE(options.Set(static_cast<INT>(SettingId::OptionModelVariant), &row.variant, sizeof(row.variant)));
        Apply({{SettingId::OutputBin, row.bin}});
        // A list for each row, so that the count of one covers this row's proposal alone. It
        // replaces the outer list on the sheet until the end of the test.
        SettingChangeList bins(1);
        sheet_.changes = &bins;
        g_conflictActionTable[7].handler(nullptr, &actions, nullptr, &sheet_);
        ASSERT_EQ(1u, bins.Count());
        EXPECT_EQ(row.proposed, bins.At(0)->proposed);
    }
    sheet_.changes = nullptr;
}

// Action 14 picks a staple position from the paper's feed direction, the orientation, pages per
// sheet and the staple choice, and proposes the matching flag together with a preset. The flag and
// preset pairs in the rows are 0x100 with 1, 0x20 with 2, and 0x10 or 0x400 with 4.
TEST_F(ConstraintRulesTest, FinishingFollowsTheSheetOrientation)
{
    // A4 (9) and B5 (13) have the long-edge type bit 0x20 in the package, Legal (5) has not.
    struct Row {
        const char* name;
        std::vector<Set> sets;
        // Sets both variant records below to 1 or to 0. With staple 2 on portrait long-edge paper
        // this decides between 0x100 and 0x400.
        bool finisherOk;
        std::vector<Proposal> expected;
    };
    // Traced: on Legal in portrait with staple 1, flags 0x100010 become 0x100020 and the preset
    // goes from 4 to 2. In landscape with staple 2, 0x100000 becomes 0x200400, so the high part
    // changes along with the low one. Two pages per sheet turn that landscape sheet to portrait,
    // and the same staple choice gives 0x100 with preset 1. Without a staple choice on Legal the
    // flags are left alone and just the preset moves, from 1 to 4.
    const Row rows[] = {
        {"portrait, staple 1: high A then E2",
         {{SettingId::PaperSize, 5}, {SettingId::Orientation, 1}, {SettingId::PagesPerSheet, 1},
          {SettingId::FinishingFlags, 0x100010}, {SettingId::FinishingPreset, 4},
          {SettingId::FinishingPresetValue1, 1}}, false,
         {{SettingId::FinishingFlags, 1, 0x100020}, {SettingId::FinishingPreset, 2, 2}}},
        {"landscape, preset above 3: nothing",
         {{SettingId::PaperSize, 5}, {SettingId::Orientation, 2}, {SettingId::PagesPerSheet, 1},
          {SettingId::FinishingPreset, 4}, {SettingId::FinishingPresetValue1, 1}}, false, {}},
        {"landscape, no staple choice: only the preset",
         {{SettingId::PaperSize, 5}, {SettingId::Orientation, 2}, {SettingId::PagesPerSheet, 1},
          {SettingId::FinishingPreset, 1}, {SettingId::FinishingPresetValue1, 0},
          {SettingId::FinishingFlags, 0x10}}, false, {{SettingId::FinishingPreset, 2, 4}}},
        {"landscape, staple 2: E4b then high B",
         {{SettingId::PaperSize, 5}, {SettingId::Orientation, 2}, {SettingId::PagesPerSheet, 1},
          {SettingId::FinishingPreset, 0}, {SettingId::FinishingPresetValue1, 2},
          {SettingId::FinishingFlags, 0x100000}}, false,
         {{SettingId::FinishingFlags, 1, 0x200400}, {SettingId::FinishingPreset, 2, 4}}},
        {"N-up 2 turns a landscape sheet to portrait",
         {{SettingId::PaperSize, 5}, {SettingId::Orientation, 2}, {SettingId::PagesPerSheet, 2},
          {SettingId::FinishingPreset, 0}, {SettingId::FinishingPresetValue1, 2},
          {SettingId::FinishingFlags,
           0}}, false, {{SettingId::FinishingFlags, 1, 0x100}, {SettingId::FinishingPreset, 2, 1}}},
        {"long-edge paper, no staple, no finisher: E4b",
         {{SettingId::PaperSize, 9}, {SettingId::Orientation, 1}, {SettingId::PagesPerSheet, 1},
          {SettingId::FinishingPresetValue1, 0}}, false,
         {{SettingId::FinishingFlags, 1, 0x400}, {SettingId::FinishingPreset, 2, 4}}},
        {"long-edge paper, staple 2, finisher: E1",
         {{SettingId::PaperSize, 9}, {SettingId::Orientation, 1}, {SettingId::PagesPerSheet, 1},
          {SettingId::FinishingPresetValue1, 2}}, true,
         {{SettingId::FinishingFlags, 1, 0x100}, {SettingId::FinishingPreset, 2, 1}}},
        {"long-edge paper, staple 1, portrait, finisher",
         {{SettingId::PaperSize, 9}, {SettingId::Orientation, 1}, {SettingId::PagesPerSheet, 1},
          {SettingId::FinishingPresetValue1, 1},
          {SettingId::FinishingFlags,
           0x300040}}, true, {{SettingId::FinishingFlags, 1, 0x200010}, {SettingId::FinishingPreset, 2, 4}}},
        {"long-edge paper, staple 1, landscape",
         {{SettingId::PaperSize, 9}, {SettingId::Orientation, 2}, {SettingId::PagesPerSheet, 1},
          {SettingId::FinishingPresetValue1, 1}, {SettingId::FinishingFlags, 0x40}}, true,
         {{SettingId::FinishingFlags, 1, 0x20}, {SettingId::FinishingPreset, 2, 2}}},
        {"B5 portrait, staple 2: E4b",
         {{SettingId::PaperSize, 13}, {SettingId::Orientation, 1}, {SettingId::PagesPerSheet, 1},
          {SettingId::FinishingPresetValue1, 2}}, false,
         {{SettingId::FinishingFlags, 1, 0x400}, {SettingId::FinishingPreset, 2, 4}}},
        {"B5 landscape, staple 1: E2",
         {{SettingId::PaperSize, 13}, {SettingId::Orientation, 2}, {SettingId::PagesPerSheet, 1},
          {SettingId::FinishingPresetValue1, 1}}, false,
         {{SettingId::FinishingFlags, 1, 0x20}, {SettingId::FinishingPreset, 2, 2}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SettingBlock* fresh = BuildSettingBlock(view_.get(), kCategoryDocument, kWorkingBlock);
        std::memcpy(table_->CurrentBlock(), fresh, fresh->totalSize);
        MemFree(fresh);
        Apply(row.sets);
        // Written for both outcomes, because printer information is not part of the settings block
        // and a 1 from an earlier row would otherwise remain.
        SetInfo(PrinterInfoId::ControllerVariant, row.finisherOk ? 1 : 0);
        SetInfo(PrinterInfoId::EngineVariant, row.finisherOk ? 1 : 0);
        ConflictBits actions{};
        actions.Set(14);
        SettingChangeList list(1);
        sheet_.changes = &list;
        // The result is 1 even if there is nothing to propose, as in the row whose preset is
        // already above 3.
        EXPECT_EQ(1u, g_conflictActionTable[14].handler(nullptr, &actions, nullptr, &sheet_));
        sheet_.changes = nullptr;
        // An empty expectation is a real case here, so the count is what proves that no proposal
        // was made.
        ASSERT_EQ(row.expected.size(), list.Count());
        for (UINT i = 0; i < list.Count(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(static_cast<UINT>(row.expected[i].id), list.At(i)->id);
            EXPECT_EQ(row.expected[i].kind, list.At(i)->kind);
            EXPECT_EQ(static_cast<DWORD>(row.expected[i].proposed), list.At(i)->proposed);
        }
    }
}

}  // namespace
