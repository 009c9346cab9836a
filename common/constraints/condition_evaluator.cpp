// Evaluation of the conflict records on the check's snapshot (the sheet table's
// current block). Conditions recurse through Then/Else lists that may name any
// condition, so the walk carries a depth and a budget; past either, no match.
#include "common/constraints/condition_evaluator.h"
#include "common/constraints/conflict_checker.h"

#include <cstring>

#include "common/constraints/sheet_context.h"
#include "common/database/definition_views.h"
#include "common/database/function_definition.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "common/paper/paper_info.h"
#include "common/services/memory.h"

namespace {

constexpr INT kCustomSizeLimitSet = 18;
// Each position pushes at most one entry, so a block of 128 positions cannot overrun a stack of
// 128.
constexpr UINT kStackEntries = 128;   // an IfBlock holds at most this many positions

constexpr UINT kInitialRoom = 200;

// The id being checked: the running check's list carries it from the rule pass on,
// the sheet's checker before that. Never a process-wide value.
UINT CheckedSettingId(SheetContext* sheet)
{
    if (sheet != nullptr && sheet->changes != nullptr)
        return sheet->changes->ChangingId();
    return ChangingSettingId(sheet);
}

// CheckSettingChange selects its snapshot before any rule is evaluated, so during a check the
// current block is the snapshot with the new value already in it.
SettingBlock* Snapshot(SheetContext* sheet)
{
    return sheet != nullptr && sheet->table != nullptr ? sheet->table->CurrentBlock() : nullptr;
}

// A missing block reads as 0, the same as a stored 0. The cast makes later comparisons signed: a
// stored 0xFFFFFFFF compares as -1.
INT Value(SheetContext* sheet, SettingId id)
{
    SettingBlock* block = Snapshot(sheet);
    return block != nullptr ? static_cast<INT>(GetSettingDword(block, id)) : 0;
}

// Gives the setting's id rather than its value, so callers can read the value and also look up
// that setting's default.
SettingId PaperInUse(SheetContext* sheet)
{
    return Value(sheet, SettingId::OutputPaperOn) != 0 ? SettingId::OutputPaperSize : SettingId::PaperSize;
}

BOOL Compare(INT x, UINT op, INT value)
{
    switch (op) {
    case kCompareEqual: return x == value;
    case kCompareNotEqual: return x != value;
    case kCompareLessEqual: return x <= value;
    case kCompareLess: return x < value;
    case kCompareGreaterEqual: return x >= value;
    case kCompareGreater: return x > value;
    default: return FALSE;
    }
}

// Resetting pointer and count makes a second call on the same list harmless.
void FreeList(PositionList& list)
{
    if (list.items != nullptr)
        MemFree(list.items);
    list.items = nullptr;
    list.count = 0;
}

// The first record with the id wins when the table holds duplicates. The pointer is good only
// until the table grows or is freed.
const SupportBits* FindSupport(const RuleArray<SupportBits>& table, INT id)
{
    for (UINT i = 0; i < table.count; ++i)
        if (table.records[i].id == id)
            return &table.records[i];
    return nullptr;
}

// The index counts INTs, so index 3 reads bytes 12 to 15. Copying the bytes avoids relying on the
// record's alignment.
INT ReadField(const BYTE* record, int index)
{
    INT value;
    std::memcpy(&value, record + index * sizeof(INT), sizeof(value));
    return value;
}

// With the unit flag a value one unit outside a limit counts as on it (inch sizes round).
INT Tolerate(INT v, INT minimum, INT maximum)
{
    // With limits 100 to 200, 99 becomes 100 and 201 becomes 200, while 98 is left as it is and
    // fails the range test later.
    if (v == minimum - 1)
        return minimum;
    if (v == maximum + 1)
        return maximum;
    return v;
}

}  // namespace

// Growing moves the records to a new allocation, so a pointer from an earlier Append or At must
// not be used after another Append.
template <typename Record>
Record* RuleArray<Record>::Append()
{
    if (count >= kMaxRuleRecords)
        return nullptr;
    if (count == room) {
        // Room runs 200, 400, 800 and so on up to 51200; the next doubling, 102400, is cut to
        // 65535.
        UINT newRoom = room == 0 ? kInitialRoom : room * 2;
        if (newRoom > kMaxRuleRecords)
            newRoom = kMaxRuleRecords;
        // The old array is still in place if this allocation fails, so the records stored so far
        // stay usable.
        auto* grown = static_cast<Record*>(MemAlloc(GMEM_ZEROINIT, static_cast<SIZE_T>(newRoom) * sizeof(Record)));
        if (grown == nullptr)
            return nullptr;
        if (records != nullptr) {
            // The byte copy carries the position list pointers over to the new array. Only the old
            // array is freed, not the lists, because the copied records now own them.
            std::memcpy(grown, records, static_cast<size_t>(count) * sizeof(Record));
            MemFree(records);
        }
        records = grown;
        room = newRoom;
    }
    Record* record = &records[count++];
    std::memset(record, 0, sizeof(Record));
    return record;
}

// Frees the array alone. Lists owned by its records must be released first, or their pointers are
// lost.
template <typename Record>
void RuleArray<Record>::Free()
{
    if (records != nullptr)
        MemFree(records);
    records = nullptr;
    count = 0;
    room = 0;
}

// The bodies of Append and Free are visible only in this source file, so each record type used
// elsewhere needs its instantiation here.
template struct RuleArray<ConflictData>;
template struct RuleArray<ConditionData>;
template struct RuleArray<ExpressionData>;
template struct RuleArray<SupportBits>;

ConditionEvaluator::~ConditionEvaluator()
{
    Clear();
}

// The position lists go first because the arrays hold the only pointers to them. Afterwards
// everything is empty, so the destructor may follow an explicit Clear.
void ConditionEvaluator::Clear()
{
    for (UINT i = 0; i < conflicts.count; ++i)
        FreeList(conflicts.records[i].conditions);
    for (UINT i = 0; i < conditions.count; ++i) {
        FreeList(conditions.records[i].ifBlock);
        FreeList(conditions.records[i].thenBlock);
        FreeList(conditions.records[i].elseBlock);
    }
    conflicts.Free();
    conditions.Free();
    expressions.Free();
    sizeSupports.Free();
    typeSupports.Free();
}

// Runs the conditions in file order and gathers their rule ids in ruleBits. A stop skips the
// conditions left in this conflict but keeps the bits already set. Positions outside the condition
// array are skipped.
INT ConflictData::Evaluate(ConflictBits* ruleBits, ConditionEvaluator* rules, SheetContext* sheet) const
{
    if (ruleBits == nullptr || rules == nullptr)
        return kConditionGoOn;
    UINT budget = kConditionBudget;
    for (UINT i = 0; i < conditions.count; ++i) {
        const ConditionData* condition = rules->conditions.At(conditions.items[i]);
        if (condition != nullptr &&
            condition->EvaluateNested(ruleBits, rules, sheet, 0, &budget) == kConditionStop)
            return kConditionStop;
    }
    return kConditionGoOn;
}

INT ConditionData::Evaluate(ConflictBits* ruleBits, ConditionEvaluator* rules, SheetContext* sheet) const
{
    UINT budget = kConditionBudget;
    return EvaluateNested(ruleBits, rules, sheet, 0, &budget);
}

INT ConditionData::EvaluateNested(ConflictBits* ruleBits, ConditionEvaluator* rules, SheetContext* sheet, UINT depth,
                                  UINT* budget) const
{
    if (ruleBits == nullptr || rules == nullptr || budget == nullptr)
        return kConditionGoOn;
    // Past the bound (a cycle, or a hostile file) the condition simply does not match.
    if (depth >= kMaxConditionDepth || *budget == 0)
        return kConditionGoOn;
    // Siblings and descendants draw on the same counter, so a condition reached by two paths is
    // paid for twice.
    --*budget;
    // An error code makes the record a leaf: it reports its rule and goes on, and any return code
    // or blocks it also carries are not looked at.
    if (errCode != 0) {
        ruleBits->Set(errCode);
        return kConditionGoOn;
    }
    // A return code of 2 travels up through every level and ends the whole conflict; 1 only ends
    // this condition.
    if (rtnCode != 0)
        return static_cast<INT>(rtnCode);
    // An If that cannot be evaluated counts as false and so takes the Else list. An empty list
    // simply goes on.
    const PositionList& block = EvaluateIf(rules, sheet) ? thenBlock : elseBlock;
    for (UINT i = 0; i < block.count; ++i) {
        const ConditionData* next = rules->conditions.At(block.items[i]);
        if (next != nullptr && next->EvaluateNested(ruleBits, rules, sheet, depth + 1, budget) == kConditionStop)
            return kConditionStop;
    }
    return kConditionGoOn;
}

// Operands push their truth value and operators replace the top two with one result. For A B OR C
// AND with A false, B and C true: A OR B leaves true, then true AND C leaves true.
BOOL ConditionData::EvaluateIf(ConditionEvaluator* rules, SheetContext* sheet) const
{
    if (rules == nullptr || ifBlock.count == 0 || ifBlock.count > kStackEntries)
        return FALSE;
    BOOL stack[kStackEntries];
    UINT depth = 0;
    for (UINT i = 0; i < ifBlock.count; ++i) {
        // A position outside the expression array makes the whole If false instead of being
        // skipped, since the operators after it would pair the wrong operands.
        const ExpressionData* expression = rules->expressions.At(ifBlock.items[i]);
        if (expression == nullptr)
            return FALSE;
        // An operator record with kOperatorNone goes to the other branch and is pushed as a false
        // operand. kOperatorFalse stays here, takes two operands and leaves false.
        if (expression->kind == kExpressionOperator && expression->op != kOperatorNone) {
            if (depth < 2)
                return FALSE;
            BOOL b = stack[--depth];
            BOOL a = stack[--depth];
            BOOL result = FALSE;
            if (expression->op == kOperatorAnd)
                result = a && b;
            else if (expression->op == kOperatorOr)
                result = a || b;
            stack[depth++] = result;
        } else {
            stack[depth++] = expression->Evaluate(rules, sheet);
        }
    }
    // A well-formed block leaves exactly one value. Two operands without an operator leave two,
    // and the If is false.
    return depth == 1 ? stack[0] : FALSE;
}

// Each kind yields a number for the left side of the comparison. Yes/no kinds give 1 or 0, so a
// rule can also ask for the negative: custom paper equal to 0 holds for a standard paper.
BOOL ExpressionData::Evaluate(ConditionEvaluator* rules, SheetContext* sheet) const
{
    INT x = 0;
    switch (kind) {
    case kExpressionSetting: {
        auto id = static_cast<SettingId>(settingId);
        // A rule written on PaperSize tests OutputPaperSize instead while OutputPaperOn is set.
        if (id == SettingId::PaperSize)
            id = PaperInUse(sheet);
        x = Value(sheet, id);
        break;
    }
    case kExpressionCustomPaper: x = IsCustomPaper(sheet) ? 1 : 0; break;
    case kExpressionPaperSupport:
        x = static_cast<INT>(SupportBitTest(static_cast<INT>(arguments[0]), PaperInUse(sheet), rules, sheet));
        break;
    case kExpressionMediaSupport:
        x = static_cast<INT>(SupportBitTest(static_cast<INT>(arguments[0]), SettingId::MediaWeight, rules, sheet));
        break;
    case kExpressionCoverMediaSupport:
        x = static_cast<INT>(SupportBitTest(static_cast<INT>(arguments[0]), SettingId::CoverMediaWeight, rules, sheet));
        break;
    case kExpressionPrinterInfo:
        x = GetPrinterInfoInt(sheet != nullptr ? sheet->printerInfos : nullptr,
                              static_cast<PrinterInfoId>(arguments[0]));
        break;
    case kExpressionCustomSizeLimits: x = CustomSizeWithinLimits(sheet) ? 1 : 0; break;
    case kExpressionChangingId: x = static_cast<INT>(CheckedSettingId(sheet)); break;
    default: return FALSE;
    }
    return Compare(x, compareOp, value);
}

INT CurrentPaper(SheetContext* sheet)
{
    return Value(sheet, PaperInUse(sheet));
}

BOOL IsCustomPaper(SheetContext* sheet)
{
    if (Snapshot(sheet) == nullptr)
        return FALSE;
    INT paper = CurrentPaper(sheet);
    return paper == kUserSizePaper || paper >= kFirstCustomPaper;
}

DWORD SupportBitTest(INT bit, SettingId settingId, ConditionEvaluator* rules, SheetContext* sheet)
{
    if (rules == nullptr)
        return 0;
    const RuleArray<SupportBits>* table = nullptr;
    if (settingId == SettingId::PaperSize || settingId == SettingId::OutputPaperSize)
        table = &rules->sizeSupports;
    else if (settingId == SettingId::MediaWeight || settingId == SettingId::CoverMediaWeight)
        table = &rules->typeSupports;
    else
        return 0;
    const SupportBits* record = FindSupport(*table, Value(sheet, settingId));
    // The default is tried only when the current value has no record at all; a record whose bit is
    // clear answers 0 at once.
    if (record == nullptr && sheet != nullptr && sheet->definitions != nullptr)
        record = FindSupport(*table, sheet->definitions->GetDefault(settingId));
    if (record == nullptr || bit < 0 || bit >= static_cast<INT>(kSupportBitCount))
        return 0;
    // With bits 5 (binary 101), bit 2 gives 1 and bit 1 gives 0.
    return (record->bits >> bit) & 1u;
}

BOOL CustomSizeWithinLimits(SheetContext* sheet)
{
    // Getting past this test proves that the sheet and its table exist, which the direct uses of
    // sheet below depend on.
    if (!IsCustomPaper(sheet))
        return TRUE;
    INT paper = CurrentPaper(sheet);
    INT a = 0;
    INT b = 0;
    INT unitFlag = 0;
    if (paper == kUserSizePaper) {
        a = Value(sheet, SettingId::UserPaperWidth);
        b = Value(sheet, SettingId::UserPaperLength);
        unitFlag = Value(sheet, SettingId::UserPaperUnit);
    } else {
        // If the record is not found, both sizes stay 0 and are still held against the limits.
        SettingBlock* record = sheet->table->GetBlock(kCategoryCustomPaper, paper, kBlockByNumber, 0);
        if (record != nullptr) {
            a = static_cast<INT>(GetSettingDword(record, SettingId::CustomPaperRecWidth));
            b = static_cast<INT>(GetSettingDword(record, SettingId::CustomPaperRecLength));
            unitFlag = static_cast<INT>(GetSettingDword(record, SettingId::CustomPaperRecUnit));
        }
    }
    FixedDataView limits = FixedDataView::ForSet(sheet->printer, sheet->printerInfo, kCustomSizeLimitSet);
    // The limits are looked up by the selected paper source, so the same size can pass for one
    // source and fail for another.
    const BYTE* limit = limits.Find(Value(sheet, SettingId::DefaultSource));
    // Without a row for the source, or with records too short to hold fields 0 to 4, there is
    // nothing to compare with and the size is accepted.
    if (limit == nullptr || limits.Selected() == nullptr || limits.Selected()->recordSize < 5 * sizeof(INT))
        return TRUE;
    // Both maximums are stored before both minimums; field 0 is not read here.
    INT maxA = ReadField(limit, 1);
    INT maxB = ReadField(limit, 2);
    INT minA = ReadField(limit, 3);
    INT minB = ReadField(limit, 4);
    if (unitFlag != 0) {
        a = Tolerate(a, minA, maxA);
        b = Tolerate(b, minB, maxB);
    }
    // Both ends are inclusive, and each side is held to its own limits without trying the sheet
    // rotated.
    return minA <= a && a <= maxA && minB <= b && b <= maxB;
}

void DeleteConditionEvaluator(ConditionEvaluator* conditions)
{
    delete conditions;
}
