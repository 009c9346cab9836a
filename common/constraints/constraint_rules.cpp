// What each conflict rule means for this model: the actions it asks for, given the
// setting being changed (c) and the snapshot. Most rules are rows of one step table;
// the few that test papers or nest their choices are functions. Every handler gives 1.
#include <iterator>

#include "common/constraints/condition_evaluator.h"
#include "common/constraints/conflict_checker.h"
#include "common/constraints/sheet_context.h"
#include "common/database/definition_views.h"
#include "common/database/function_definition.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"

namespace {

constexpr UINT kPaperSize = 8;
constexpr UINT kDefaultSource = 13;
constexpr UINT kLayoutSelection = 66;
constexpr UINT kOutputPaperSize = 86;
constexpr UINT kOutputPaperOn = 88;
constexpr UINT kManualDuplex = 117;
constexpr UINT kFinishingFlags = 235;
constexpr UINT kCoverPage = 237;
constexpr UINT kCoverSource = 238;
constexpr UINT kRuleFlagNoPaperAction = 33;   // flag rules: no handler, read by rules 1 and 41
constexpr UINT kRuleFlagNonStandard = 40;
constexpr INT kInfoFinisher = 24;
constexpr INT kInfoBookletFinisher = 48;

static_assert(kPaperSize == static_cast<UINT>(SettingId::PaperSize) &&
              kOutputPaperOn == static_cast<UINT>(SettingId::OutputPaperOn) &&
              kFinishingFlags == static_cast<UINT>(SettingId::FinishingFlags) &&
              kCoverSource == static_cast<UINT>(SettingId::CoverSource));

// The id being checked: the running check's list carries it from the rule pass on,
// the sheet's checker before that. Never a process-wide value.
UINT CheckedSettingId(SheetContext* sheet)
{
    if (sheet != nullptr && sheet->changes != nullptr)
        return sheet->changes->ChangingId();
    return ChangingSettingId(sheet);
}

INT Value(SheetContext* sheet, UINT id)
{
    SettingBlock* block = sheet != nullptr && sheet->table != nullptr ? sheet->table->CurrentBlock() : nullptr;
    return block != nullptr ? static_cast<INT>(GetSettingDword(block, static_cast<INT>(id))) : 0;
}

BOOL InfoInt(SheetContext* sheet, INT id, INT* value)
{
    SupportData* info = sheet != nullptr && sheet->printerInfos != nullptr ? sheet->printerInfos->Find(id) : nullptr;
    if (info == nullptr || info->type != 4 || info->valueCount > 1)
        return FALSE;
    *value = info->value.number;
    return TRUE;
}

// A booklet finisher is fitted and the layout is booklet.
BOOL BookletFinisher(SheetContext* sheet)
{
    INT finisher = 0;
    INT booklet = 0;
    return InfoInt(sheet, kInfoFinisher, &finisher) && finisher != 0 && InfoInt(sheet, kInfoBookletFinisher, &booklet) &&
           booklet == 1 && Value(sheet, kLayoutSelection) == 1;
}

BOOL IsStandardPaper(INT paper)
{
    return paper != 256 && paper != 263 && paper != 264 && paper != 278 && paper < 356 && !(paper >= 617 && paper <= 655);
}

enum Member : BYTE { kAny, kNotIn, kIn };

enum Test : BYTE {
    kNoTest,
    kLow,           // low word of 235 not 0 (staples)
    kHigh,          // high word of 235 not 0 (punch)
    kIsSet,         // setting not 0
    kIsClear,       // setting 0
    kValueIs,
    kValueNot,
    kBitClear,      // (setting & value) == 0
    kLayoutNot,     // not (c = 66 and 66 holds value)
    kBooklet,       // BookletFinisher
    kNotBooklet,
};

// One "when ...: a n" of a rule. ids ends at the first 0 (no setting is 0).
struct RuleStep {
    UINT rule;
    Member member;
    UINT ids[4];
    Test test;
    UINT setting;
    INT value;
    UINT action;
    bool last;   // "nothing more": the rule ends when this step applies
};

constexpr UINT PP0 = kPaperSize, PP1 = kOutputPaperSize, PP2 = kOutputPaperOn;

// Rows of one rule run in order.
constexpr RuleStep kRuleSteps[] = {
    {2, kNotIn, {PP0, PP1, PP2}, kNoTest, 0, 0, 1, false},
    {2, kNotIn, {145}, kNoTest, 0, 0, 31, false},
    {3, kNotIn, {PP0, PP1, PP2}, kNoTest, 0, 0, 1, false},
    {3, kNotIn, {16}, kNoTest, 0, 0, 6, false},
    {4, kNotIn, {PP0, PP1, PP2}, kNoTest, 0, 0, 1, false},
    {4, kNotIn, {202}, kNoTest, 0, 0, 7, false},
    {5, kNotIn, {PP0, PP1, PP2}, kNoTest, 0, 0, 1, false},
    {5, kIn, {PP0, PP1, PP2}, kNoTest, 0, 0, 8, false},
    {6, kNotIn, {13}, kNoTest, 0, 0, 3, false},
    {6, kNotIn, {145}, kNoTest, 0, 0, 5, false},
    // With manual duplex the tray goes to the manual slot; the final a 6 is the same either way.
    {7, kNotIn, {13}, kIsSet, kManualDuplex, 0, 25, false},
    {7, kNotIn, {13}, kIsClear, kManualDuplex, 0, 4, false},
    {7, kNotIn, {16}, kNoTest, 0, 0, 6, false},
    {8, kNotIn, {13}, kNoTest, 0, 0, 4, false},
    {8, kNotIn, {202}, kNoTest, 0, 0, 7, false},
    {9, kNotIn, {13}, kNoTest, 0, 0, 4, false},
    {9, kAny, {}, kLayoutNot, 0, 1, 8, false},
    {10, kNotIn, {145}, kNoTest, 0, 0, 5, false},
    {10, kNotIn, {16}, kNoTest, 0, 0, 6, false},
    {11, kNotIn, {145}, kNoTest, 0, 0, 5, false},
    {11, kNotIn, {202}, kNoTest, 0, 0, 7, false},
    {12, kNotIn, {145}, kNoTest, 0, 0, 5, false},
    {12, kAny, {}, kLayoutNot, 0, 1, 8, false},
    {16, kNotIn, {PP0, PP1, PP2}, kBooklet, 0, 0, 21, false},
    {16, kNotIn, {PP0, PP1, PP2}, kNotBooklet, 0, 0, 1, false},
    {16, kNotIn, {289}, kLow, 0, 0, 13, false},
    {16, kNotIn, {288, 290}, kHigh, 0, 0, 19, false},
    {17, kNotIn, {145}, kNoTest, 0, 0, 5, false},
    {17, kNotIn, {289}, kLow, 0, 0, 13, false},
    {17, kNotIn, {288, 290}, kHigh, 0, 0, 14, false},
    {18, kNotIn, {261}, kNoTest, 0, 0, 12, false},
    {18, kNotIn, {289}, kLow, 0, 0, 13, false},
    {18, kNotIn, {13, 288, 289, 290}, kNoTest, 0, 0, 13, false},
    {18, kNotIn, {13, 288, 289, 290}, kNoTest, 0, 0, 14, false},
    {19, kNotIn, {202}, kValueNot, 202, 18, 15, false},
    {19, kNotIn, {289}, kLow, 0, 0, 13, false},
    {19, kNotIn, {288, 290}, kHigh, 0, 0, 14, false},
    {20, kNotIn, {261}, kNoTest, 0, 0, 12, false},
    {20, kNotIn, {202}, kNoTest, 0, 0, 7, false},
    {21, kNotIn, {PP0, PP1, PP2}, kNoTest, 0, 0, 16, false},
    {21, kNotIn, {289}, kLow, 0, 0, 13, false},
    {21, kNotIn, {288, 290}, kHigh, 0, 0, 14, false},
    {22, kAny, {}, kLayoutNot, 0, 1, 8, false},
    {22, kNotIn, {289}, kLow, 0, 0, 13, false},
    {22, kNotIn, {288, 290}, kHigh, 0, 0, 14, false},
    {23, kNotIn, {PP0, PP1, PP2}, kNoTest, 0, 0, 1, false},
    {23, kNotIn, {202}, kNoTest, 0, 0, 11, false},
    {24, kNotIn, {PP0, PP1, PP2}, kNoTest, 0, 0, 1, false},
    {24, kAny, {}, kLayoutNot, 0, 2, 8, false},
    {26, kAny, {}, kLayoutNot, 0, 2, 8, false},
    {26, kNotIn, {289}, kLow, 0, 0, 13, false},
    {26, kNotIn, {288, 290}, kHigh, 0, 0, 19, false},
    {27, kNotIn, {289}, kValueNot, 289, 0, 13, true},
    {27, kAny, {}, kBitClear, kFinishingFlags, 0x1000, 14, true},
    {27, kAny, {}, kValueNot, 289, 0, 13, true},
    {27, kAny, {}, kNoTest, 0, 0, 14, false},
    {28, kIn, {7}, kValueIs, kLayoutSelection, 1, 13, false},
    {28, kNotIn, {7}, kValueIs, kLayoutSelection, 1, 20, false},
    {28, kAny, {}, kValueNot, kLayoutSelection, 1, 14, false},
    {29, kAny, {}, kNoTest, 0, 0, 19, false},   // rules 29, 30 and 31 share these rows
    {32, kIn, {16}, kNoTest, 0, 0, 14, true},
    {32, kNotIn, {289}, kNoTest, 0, 0, 13, false},
    {32, kNotIn, {288, 290}, kNoTest, 0, 0, 14, false},
    {34, kNotIn, {13}, kNoTest, 0, 0, 4, false},
    {34, kNotIn, {289}, kNoTest, 0, 0, 13, false},
    {35, kNotIn, {13}, kNoTest, 0, 0, 4, false},
    {35, kNotIn, {288, 290}, kNoTest, 0, 0, 19, false},
    {36, kIn, {145}, kLow, 0, 0, 13, false},
    {36, kIn, {145}, kHigh, 0, 0, 19, false},
    {36, kNotIn, {145}, kNoTest, 0, 0, 5, false},
    {37, kNotIn, {331}, kNoTest, 0, 0, 22, false},
    {37, kNotIn, {329}, kNoTest, 0, 0, 23, false},
    {39, kAny, {}, kIsSet, kManualDuplex, 0, 26, false},
    {42, kNotIn, {PP0, PP1, PP2}, kNoTest, 0, 0, 1, false},
    {42, kNotIn, {239, kCoverPage}, kNoTest, 0, 0, 32, false},
    {43, kNotIn, {kCoverSource, kCoverPage}, kNoTest, 0, 0, 27, false},
    {43, kNotIn, {239, kCoverPage}, kNoTest, 0, 0, 30, false},
    {44, kNotIn, {kCoverSource, kCoverPage}, kIsSet, kManualDuplex, 0, 29, false},
    {44, kNotIn, {kCoverSource, kCoverPage}, kIsClear, kManualDuplex, 0, 28, false},
    {44, kNotIn, {16}, kNoTest, 0, 0, 6, false},
    {45, kNotIn, {kCoverSource, kCoverPage}, kNoTest, 0, 0, 28, false},
    {45, kNotIn, {202}, kNoTest, 0, 0, 7, false},
    {46, kNotIn, {kCoverSource, kCoverPage}, kNoTest, 0, 0, 28, false},
    {46, kAny, {}, kLayoutNot, 0, 1, 8, false},
    {47, kNotIn, {239, kCoverPage}, kNoTest, 0, 0, 30, false},
    {47, kNotIn, {16}, kNoTest, 0, 0, 6, false},
    {48, kNotIn, {239, kCoverPage}, kNoTest, 0, 0, 30, false},
    {48, kNotIn, {202}, kNoTest, 0, 0, 7, false},
    {49, kNotIn, {239, kCoverPage}, kNoTest, 0, 0, 30, false},
    {49, kAny, {}, kLayoutNot, 0, 1, 8, false},
    {50, kNotIn, {239, kCoverPage}, kNoTest, 0, 0, 30, false},
    {50, kNotIn, {289}, kLow, 0, 0, 13, false},
    {50, kNotIn, {288, 290}, kHigh, 0, 0, 14, false},
    {52, kNotIn, {kCoverSource, kCoverPage}, kNoTest, 0, 0, 28, false},
    {52, kNotIn, {289}, kNoTest, 0, 0, 13, false},
    {53, kNotIn, {kCoverSource, kCoverPage}, kNoTest, 0, 0, 28, false},
    {53, kNotIn, {288, 290}, kNoTest, 0, 0, 19, false},
    {54, kNotIn, {239, kCoverPage}, kNoTest, 0, 0, 30, true},
    {54, kAny, {}, kLow, 0, 0, 13, false},
    {54, kAny, {}, kHigh, 0, 0, 19, false},
    {56, kNotIn, {204}, kNoTest, 0, 0, 33, false},
    {56, kNotIn, {151}, kNoTest, 0, 0, 34, false},
};

bool Contains(const UINT (&ids)[4], UINT c)
{
    for (UINT id : ids)
        if (id != 0 && id == c)
            return true;
    return false;
}

bool StepApplies(const RuleStep& step, UINT c, SheetContext* sheet)
{
    if ((step.member == kNotIn && Contains(step.ids, c)) || (step.member == kIn && !Contains(step.ids, c)))
        return false;
    INT flags = Value(sheet, kFinishingFlags);
    switch (step.test) {
    case kNoTest: return true;
    case kLow: return (flags & 0xFFFF) != 0;
    case kHigh: return (static_cast<DWORD>(flags) >> 16) != 0;
    case kIsSet: return Value(sheet, step.setting) != 0;
    case kIsClear: return Value(sheet, step.setting) == 0;
    case kValueIs: return Value(sheet, step.setting) == step.value;
    case kValueNot: return Value(sheet, step.setting) != step.value;
    case kBitClear: return (Value(sheet, step.setting) & step.value) == 0;
    case kLayoutNot: return !(c == kLayoutSelection && Value(sheet, kLayoutSelection) == step.value);
    case kBooklet: return BookletFinisher(sheet) != FALSE;
    case kNotBooklet: return BookletFinisher(sheet) == FALSE;
    }
    return false;
}

UINT RunSteps(UINT rule, ConflictBits* actionBits, SheetContext* sheet)
{
    UINT c = CheckedSettingId(sheet);
    for (const RuleStep& step : kRuleSteps) {
        if (step.rule != rule || !StepApplies(step, c, sheet))
            continue;
        actionBits->Set(step.action);
        if (step.last)
            break;
    }
    return 1;
}

template <UINT Rule>
UINT StepRule(ConflictBits*, ConflictBits* actionBits, ConditionEvaluator*, SheetContext* sheet)
{
    return RunSteps(Rule, actionBits, sheet);
}

// The paper rules 1 and 41 test: the output paper when it is the one being switched on or changed.
INT PaperOfChange(UINT c, SheetContext* sheet)
{
    if (c == kOutputPaperSize || (c == kOutputPaperOn && Value(sheet, kOutputPaperOn) != 0))
        return Value(sheet, kOutputPaperSize);
    return Value(sheet, kPaperSize);
}

bool IsPaperSetting(UINT c)
{
    return c == kPaperSize || c == kOutputPaperSize || c == kOutputPaperOn;
}

// Paper against tray (rule 1) and against cover tray (rule 41).
struct PaperRule {
    UINT rule;
    UINT stopAt[2];         // changes of these end the rule after a 1
    UINT standardAction;    // standard paper, rule 40 not fired
    UINT otherAction;
};
constexpr PaperRule kPaperRules[] = {
    {1, {kDefaultSource, kDefaultSource}, 4, 3},
    {41, {kCoverPage, kCoverSource}, 29, 27},
};

template <UINT Rule>
UINT PaperTrayRule(ConflictBits* ruleBits, ConflictBits* actionBits, ConditionEvaluator*, SheetContext* sheet)
{
    const PaperRule* rule = nullptr;
    for (const PaperRule& row : kPaperRules)
        if (row.rule == Rule)
            rule = &row;
    UINT c = CheckedSettingId(sheet);
    if (!IsPaperSetting(c) && !ruleBits->Test(kRuleFlagNoPaperAction))
        actionBits->Set(1);
    if (c == rule->stopAt[0] || c == rule->stopAt[1])
        return 1;
    bool standard = IsStandardPaper(PaperOfChange(c, sheet)) && !ruleBits->Test(kRuleFlagNonStandard);
    actionBits->Set(standard ? rule->standardAction : rule->otherAction);
    return 1;
}

// Manual duplex against duplex and against a layout other than normal or N-up.
UINT ManualDuplexLayoutRule(ConflictBits*, ConflictBits* actionBits, ConditionEvaluator*, SheetContext* sheet)
{
    if (Value(sheet, kManualDuplex) == 0)
        return 1;
    UINT c = CheckedSettingId(sheet);
    if (c != 16)
        actionBits->Set(6);
    INT layout = Value(sheet, kLayoutSelection);
    if (!(c == kLayoutSelection && (layout == 0 || (layout >= 3 && layout <= 8))))
        actionBits->Set(24);
    return 1;
}

}  // namespace

const ConflictHandlerEntry g_conflictRuleTable[kConflictRuleCount] = {
    {0, nullptr},
    {1, PaperTrayRule<1>},
    {2, StepRule<2>},
    {3, StepRule<3>},
    {4, StepRule<4>},
    {5, StepRule<5>},
    {6, StepRule<6>},
    {7, StepRule<7>},
    {8, StepRule<8>},
    {9, StepRule<9>},
    {10, StepRule<10>},
    {11, StepRule<11>},
    {12, StepRule<12>},
    {13, nullptr},
    {14, nullptr},
    {15, nullptr},
    {16, StepRule<16>},
    {17, StepRule<17>},
    {18, StepRule<18>},
    {19, StepRule<19>},
    {20, StepRule<20>},
    {21, StepRule<21>},
    {22, StepRule<22>},
    {23, StepRule<23>},
    {24, StepRule<24>},
    {25, nullptr},
    {26, StepRule<26>},
    {27, StepRule<27>},
    {28, StepRule<28>},
    {29, StepRule<29>},
    {30, StepRule<29>},
    {31, StepRule<29>},
    {32, StepRule<32>},
    {33, nullptr},
    {34, StepRule<34>},
    {35, StepRule<35>},
    {36, StepRule<36>},
    {37, StepRule<37>},
    {38, ManualDuplexLayoutRule},
    {39, StepRule<39>},
    {40, nullptr},
    {41, PaperTrayRule<41>},
    {42, StepRule<42>},
    {43, StepRule<43>},
    {44, StepRule<44>},
    {45, StepRule<45>},
    {46, StepRule<46>},
    {47, StepRule<47>},
    {48, StepRule<48>},
    {49, StepRule<49>},
    {50, StepRule<50>},
    {51, nullptr},
    {52, StepRule<52>},
    {53, StepRule<53>},
    {54, StepRule<54>},
    {55, nullptr},
    {56, StepRule<56>},
    {57, nullptr},
};
