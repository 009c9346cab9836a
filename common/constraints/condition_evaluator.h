// The conflict rules of a model as records (conflicts, If/Then/Else conditions,
// postfix expressions, paper and media support bits) and their evaluation on a
// check's snapshot block. Nesting and work per conflict are bounded, so a rules file
// whose conditions name each other ends: what lies past the bound does not match.
#pragma once
#include <windows.h>

#include "common/constraints/conflict_checker.h"
#include "common/database/setting_ids.h"

struct SheetContext;

constexpr UINT kSupportBitCount = 25;
constexpr UINT kExpressionArguments = 5;
// Condition nesting allowed below one ConflictData; a shipped tree is far shallower.
constexpr UINT kMaxConditionDepth = 64;
// Condition evaluations allowed for one ConflictData, so a cycle with fan-out ends too.
constexpr UINT kConditionBudget = 4096;
// Records of one kind kept from a file; any past it are not stored.
constexpr UINT kMaxRuleRecords = 65535;

enum ConflictType : UINT {
    kConflictIgnored = 0,
    kConflictActed = 1,    // evaluated when a gate fired (or there are no gates)
    kConflictGate = 2,     // evaluated first; decides whether type 1 is looked at
    kConflictUnused = 3,
};

enum ExpressionKind : UINT {
    kExpressionInvalid = 0,
    kExpressionOperator = 1,
    kExpressionSetting = 2,
    kExpressionCustomPaper = 3,
    kExpressionPaperSupport = 4,
    kExpressionMediaSupport = 5,
    kExpressionCoverMediaSupport = 6,
    kExpressionPrinterInfo = 7,
    kExpressionCustomSizeLimits = 8,
    kExpressionChangingId = 9,
};

enum ExpressionOperator : UINT { kOperatorNone = 0, kOperatorAnd = 1, kOperatorOr = 2, kOperatorFalse = 3 };

// x on the left: kCompareLessEqual means x <= value; other codes are false.
enum CompareOp : UINT {
    kCompareEqual = 1,
    kCompareNotEqual = 2,
    kCompareLessEqual = 3,
    kCompareLess = 4,
    kCompareGreaterEqual = 5,
    kCompareGreater = 6,
};

// Return codes of a condition.
constexpr INT kConditionGoOn = 1;
constexpr INT kConditionStop = 2;

// A comma list of record positions (0-based, per kind, file order).
struct PositionList {
    UINT count;
    UINT* items;   // MemAlloc; NULL when empty
};

struct ExpressionData {
    UINT kind;                                 // ExpressionKind; 0 for an invalid record
    UINT op;                                   // kind 1: ExpressionOperator
    UINT settingId;                            // kind 2
    UINT argumentCount;                        // kinds 3..9: 0..5
    UINT arguments[kExpressionArguments];      // the first argumentCount filled, the rest 0
    UINT compareOp;                            // kinds 2..9: CompareOp
    INT value;                                 // kinds 2..9: right-hand side

    // Truth of one operand; invalid, operator and unknown kinds are false.
    // The id being changed comes from the running check (its list, else the sheet's checker).
    BOOL Evaluate(ConditionEvaluator* rules, SheetContext* sheet) const;
};

struct ConditionData {
    UINT errCode;          // ConflictRule id 1..57, 0 none
    UINT rtnCode;          // 1 go on, 2 stop, 0 none
    PositionList ifBlock;      // expression positions, postfix
    PositionList thenBlock;    // condition positions
    PositionList elseBlock;    // condition positions

    // 1 or 2, with a fresh depth and budget: nested past kMaxConditionDepth, or
    // after kConditionBudget evaluations, a condition does not match (1, no bit).
    INT Evaluate(ConflictBits* ruleBits, ConditionEvaluator* rules, SheetContext* sheet) const;
    // The same walk inside a running one: `depth` conditions above, the shared budget.
    INT EvaluateNested(ConflictBits* ruleBits, ConditionEvaluator* rules, SheetContext* sheet, UINT depth,
                       UINT* budget) const;
    BOOL EvaluateIf(ConditionEvaluator* rules, SheetContext* sheet) const;
};

struct ConflictData {
    INT id;                  // above 0, else 0
    UINT type;               // ConflictType
    PositionList conditions;

    // 1, or 2 when a condition stopped it; one budget for all its conditions.
    INT Evaluate(ConflictBits* ruleBits, ConditionEvaluator* rules, SheetContext* sheet) const;
};

struct SupportBits {
    INT id;          // a paper or media value; 0 for values of 0 or below
    DWORD bits;      // bit i from character 24 - i of the text
};

// A growable record array; room starts at 200 and doubles, never past kMaxRuleRecords.
template <typename Record>
struct RuleArray {
    UINT count = 0;
    UINT room = 0;
    Record* records = nullptr;   // MemAlloc

    // The appended record, zeroed; NULL when full or out of memory.
    Record* Append();
    const Record* At(UINT position) const { return position < count ? &records[position] : nullptr; }
    void Free();
};

struct ConditionEvaluator {
    ConditionEvaluator() = default;
    ~ConditionEvaluator();
    ConditionEvaluator(const ConditionEvaluator&) = delete;
    ConditionEvaluator& operator=(const ConditionEvaluator&) = delete;

    // All five arrays emptied and freed.
    void Clear();

    RuleArray<ConflictData> conflicts;
    RuleArray<ConditionData> conditions;
    RuleArray<ExpressionData> expressions;
    RuleArray<SupportBits> sizeSupports;   // SizeSupportData: paper values
    RuleArray<SupportBits> typeSupports;   // TypeSupportData: media values
};

// Release with the driver's node (both libraries).
void DeleteConditionEvaluator(ConditionEvaluator* conditions);

// The paper in use: OutputPaperSize while OutputPaperOn is set, else PaperSize; 0 without a current block.
INT CurrentPaper(SheetContext* sheet);
// 256, or 356 and above.
BOOL IsCustomPaper(SheetContext* sheet);
// The bit of the support record of the setting's value (or its default): the paper table for the
// paper settings, the media table for the weights; 0 when none.
DWORD SupportBitTest(INT bit, SettingId settingId, ConditionEvaluator* rules, SheetContext* sheet);
// TRUE for a standard paper or a custom size inside the limits of fixed-data set 18.
BOOL CustomSizeWithinLimits(SheetContext* sheet);
