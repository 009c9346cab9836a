// What each conflict rule means for this model: the actions it asks for, given the
// setting being changed (c) and the snapshot. Most rules are rows of one step table;
// the few that test papers or nest their choices are functions. Every handler gives 1.
#include <array>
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

// Translates conflict rules into action bits. A handler finds out which setting is being changed,
// reads other values from the sheet table's current block and sets bits in actionBits; it proposes
// nothing itself and clears no bit, so several rules may ask for the same action. StepRule runs
// the rows of kRuleSteps for one rule, while PaperTrayRule and ManualDuplexLayoutRule are written
// out. Rules 1 and 41 also look at the bits of rules 33 and 40, so ruleBits must be complete
// before the handlers are called.
constexpr UINT kRuleFlagNoPaperAction = 33;   // flag rules: no handler, read by rules 1 and 41
// When this rule has fired, rules 1 and 41 treat the paper as non-standard whatever its number.
constexpr UINT kRuleFlagNonStandard = 40;

// The id being checked: the running check's list carries it from the rule pass on,
// the sheet's checker before that. Never a process-wide value.
SettingId CheckedSettingId(SheetContext* sheet)
{
    // The list is asked first because it holds the id it was made with; the checker is the
    // fallback while no list is attached. Outside a check the result is 0, which matches no
    // setting.
    if (sheet != nullptr && sheet->changes != nullptr)
        return static_cast<SettingId>(sheet->changes->ChangingId());
    return static_cast<SettingId>(ChangingSettingId(sheet));
}

// Without a snapshot each setting reads as 0, so kIsClear holds while kIsSet, kLow and kHigh do
// not.
INT Value(SheetContext* sheet, SettingId id)
{
    SettingBlock* block = sheet != nullptr && sheet->table != nullptr ? sheet->table->CurrentBlock() : nullptr;
    return block != nullptr ? static_cast<INT>(GetSettingDword(block, id)) : 0;
}

INT Info(SheetContext* sheet, PrinterInfoId id)
{
    return GetPrinterInfoInt(sheet != nullptr ? sheet->printerInfos : nullptr, id);
}

// A booklet finisher is fitted and the layout is booklet.
BOOL BookletFinisher(SheetContext* sheet)
{
    // The first two tests are the same as ok in FinishingAction; the layout test is extra here.
    // Rule 16 uses the result to choose between action 21, the next paper in the list, and action
    // 1, the default paper.
    return Info(sheet, PrinterInfoId::ControllerVariant) != 0 && Info(sheet, PrinterInfoId::EngineVariant) == 1 &&
           Value(sheet, SettingId::LayoutSelection) == 1;
}

BOOL IsStandardPaper(INT paper)
{
    // Paper 255 is standard, 256 is not, 257 is again, and from 356 up none is. A paper of 0
    // counts as standard too.
    return paper != 256 && paper != 263 && paper != 264 && paper != 278 && paper < 356 && !(paper >= 617 && paper <= 655);
}

// How the changed setting is compared with the ids of a step. kNotIn keeps a rule from answering a
// change by changing the same setting: rule 3 asks for action 6, which sets Duplex, unless Duplex
// is what the user is changing. kAny ignores the ids.
enum Member : BYTE { kAny, kNotIn, kIn };

// The second condition of a step, read from the snapshot, which already holds the user's new value
// for the setting being changed.
enum Test : BYTE {
    kNoTest,
    kLow,           // low word of FinishingFlags not 0 (staples)
    kHigh,          // high word of FinishingFlags not 0 (punch)
    kIsSet,         // setting not 0
    kIsClear,       // setting 0
    kValueIs,
    kValueNot,
    kBitClear,      // (setting & value) == 0
    kLayoutNot,     // not (c is LayoutSelection and it holds value)
    kBooklet,       // BookletFinisher
    kNotBooklet,
};

// The changed settings a step is tested against; it ends at the first SettingId{} (no setting is 0).
using StepIds = std::array<SettingId, 4>;
// OutputPaperOn belongs here because switching it changes which paper is in use. The unused fourth
// slot stays SettingId{}.
constexpr StepIds kPaperIds = {SettingId::PaperSize, SettingId::OutputPaperSize, SettingId::OutputPaperOn};
constexpr StepIds kPresetPunchIds = {SettingId::FinishingPreset, SettingId::FinishingPresetValue2};
// CoverPage is in both cover lists, so a change of CoverPage itself is answered with neither a
// cover weight nor a cover tray by the kNotIn steps that use them.
constexpr StepIds kCoverWeightIds = {SettingId::CoverMediaWeight, SettingId::CoverPage};
constexpr StepIds kCoverTrayIds = {SettingId::CoverSource, SettingId::CoverPage};
// Fills all four slots. A fifth id would need a larger StepIds.
constexpr StepIds kTrayFinishingIds = {SettingId::DefaultSource, SettingId::FinishingPreset,
                                       SettingId::FinishingPresetValue1, SettingId::FinishingPresetValue2};

// One "when ...: a n" of a rule.
struct RuleStep {
    // A step applies when both its member test and its value test hold. Steps of a rule are not
    // alternatives: each one that applies adds its action, unless an earlier one had last set.
    UINT rule;
    Member member;
    StepIds ids;
    Test test;
    SettingId setting;   // SettingId{} for tests without one
    INT value;
    // Set as a bit and not called from here, so the order of a rule's steps does not decide the
    // order in which actions run.
    UINT action;
    bool last;   // "nothing more": the rule ends when this step applies
};

// Rows of one rule run in order.
constexpr RuleStep kRuleSteps[] = {
    {2, kNotIn, kPaperIds, kNoTest, {}, 0, 1, false},
    {2, kNotIn, {SettingId::MediaWeight}, kNoTest, {}, 0, 31, false},
    {3, kNotIn, kPaperIds, kNoTest, {}, 0, 1, false},
    {3, kNotIn, {SettingId::Duplex}, kNoTest, {}, 0, 6, false},
    {4, kNotIn, kPaperIds, kNoTest, {}, 0, 1, false},
    {4, kNotIn, {SettingId::OutputBin}, kNoTest, {}, 0, 7, false},
    {5, kNotIn, kPaperIds, kNoTest, {}, 0, 1, false},
    {5, kIn, kPaperIds, kNoTest, {}, 0, 8, false},
    {6, kNotIn, {SettingId::DefaultSource}, kNoTest, {}, 0, 3, false},
    {6, kNotIn, {SettingId::MediaWeight}, kNoTest, {}, 0, 5, false},
    // With manual duplex the tray goes to the manual slot; the final a 6 is the same either way.
    {7, kNotIn, {SettingId::DefaultSource}, kIsSet, SettingId::ManualDuplex, 0, 25, false},
    {7, kNotIn, {SettingId::DefaultSource}, kIsClear, SettingId::ManualDuplex, 0, 4, false},
    {7, kNotIn, {SettingId::Duplex}, kNoTest, {}, 0, 6, false},
    {8, kNotIn, {SettingId::DefaultSource}, kNoTest, {}, 0, 4, false},
    {8, kNotIn, {SettingId::OutputBin}, kNoTest, {}, 0, 7, false},
    {9, kNotIn, {SettingId::DefaultSource}, kNoTest, {}, 0, 4, false},
    {9, kAny, {}, kLayoutNot, {}, 1, 8, false},
    {10, kNotIn, {SettingId::MediaWeight}, kNoTest, {}, 0, 5, false},
    {10, kNotIn, {SettingId::Duplex}, kNoTest, {}, 0, 6, false},
    {11, kNotIn, {SettingId::MediaWeight}, kNoTest, {}, 0, 5, false},
    {11, kNotIn, {SettingId::OutputBin}, kNoTest, {}, 0, 7, false},
    {12, kNotIn, {SettingId::MediaWeight}, kNoTest, {}, 0, 5, false},
    {12, kAny, {}, kLayoutNot, {}, 1, 8, false},
    {16, kNotIn, kPaperIds, kBooklet, {}, 0, 21, false},
    {16, kNotIn, kPaperIds, kNotBooklet, {}, 0, 1, false},
    {16, kNotIn, {SettingId::FinishingPresetValue1}, kLow, {}, 0, 13, false},
    {16, kNotIn, kPresetPunchIds, kHigh, {}, 0, 19, false},
    {17, kNotIn, {SettingId::MediaWeight}, kNoTest, {}, 0, 5, false},
    {17, kNotIn, {SettingId::FinishingPresetValue1}, kLow, {}, 0, 13, false},
    {17, kNotIn, kPresetPunchIds, kHigh, {}, 0, 14, false},
    {18, kNotIn, {SettingId::LongEdgeFeed}, kNoTest, {}, 0, 12, false},
    {18, kNotIn, {SettingId::FinishingPresetValue1}, kLow, {}, 0, 13, false},
    {18, kNotIn, kTrayFinishingIds, kNoTest, {}, 0, 13, false},
    {18, kNotIn, kTrayFinishingIds, kNoTest, {}, 0, 14, false},
    {19, kNotIn, {SettingId::OutputBin}, kValueNot, SettingId::OutputBin, 18, 15, false},
    {19, kNotIn, {SettingId::FinishingPresetValue1}, kLow, {}, 0, 13, false},
    {19, kNotIn, kPresetPunchIds, kHigh, {}, 0, 14, false},
    {20, kNotIn, {SettingId::LongEdgeFeed}, kNoTest, {}, 0, 12, false},
    {20, kNotIn, {SettingId::OutputBin}, kNoTest, {}, 0, 7, false},
    {21, kNotIn, kPaperIds, kNoTest, {}, 0, 16, false},
    {21, kNotIn, {SettingId::FinishingPresetValue1}, kLow, {}, 0, 13, false},
    {21, kNotIn, kPresetPunchIds, kHigh, {}, 0, 14, false},
    {22, kAny, {}, kLayoutNot, {}, 1, 8, false},
    {22, kNotIn, {SettingId::FinishingPresetValue1}, kLow, {}, 0, 13, false},
    {22, kNotIn, kPresetPunchIds, kHigh, {}, 0, 14, false},
    {23, kNotIn, kPaperIds, kNoTest, {}, 0, 1, false},
    {23, kNotIn, {SettingId::OutputBin}, kNoTest, {}, 0, 11, false},
    {24, kNotIn, kPaperIds, kNoTest, {}, 0, 1, false},
    {24, kAny, {}, kLayoutNot, {}, 2, 8, false},
    {26, kAny, {}, kLayoutNot, {}, 2, 8, false},
    {26, kNotIn, {SettingId::FinishingPresetValue1}, kLow, {}, 0, 13, false},
    {26, kNotIn, kPresetPunchIds, kHigh, {}, 0, 19, false},
    {27, kNotIn, {SettingId::FinishingPresetValue1}, kValueNot, SettingId::FinishingPresetValue1, 0, 13, true},
    {27, kAny, {}, kBitClear, SettingId::FinishingFlags, 0x1000, 14, true},
    {27, kAny, {}, kValueNot, SettingId::FinishingPresetValue1, 0, 13, true},
    {27, kAny, {}, kNoTest, {}, 0, 14, false},
    {28, kIn, {SettingId::Orientation}, kValueIs, SettingId::LayoutSelection, 1, 13, false},
    {28, kNotIn, {SettingId::Orientation}, kValueIs, SettingId::LayoutSelection, 1, 20, false},
    {28, kAny, {}, kValueNot, SettingId::LayoutSelection, 1, 14, false},
    {29, kAny, {}, kNoTest, {}, 0, 19, false},   // rules 29, 30 and 31 share these rows
    {32, kIn, {SettingId::Duplex}, kNoTest, {}, 0, 14, true},
    {32, kNotIn, {SettingId::FinishingPresetValue1}, kNoTest, {}, 0, 13, false},
    {32, kNotIn, kPresetPunchIds, kNoTest, {}, 0, 14, false},
    {34, kNotIn, {SettingId::DefaultSource}, kNoTest, {}, 0, 4, false},
    {34, kNotIn, {SettingId::FinishingPresetValue1}, kNoTest, {}, 0, 13, false},
    {35, kNotIn, {SettingId::DefaultSource}, kNoTest, {}, 0, 4, false},
    {35, kNotIn, kPresetPunchIds, kNoTest, {}, 0, 19, false},
    {36, kIn, {SettingId::MediaWeight}, kLow, {}, 0, 13, false},
    {36, kIn, {SettingId::MediaWeight}, kHigh, {}, 0, 19, false},
    {36, kNotIn, {SettingId::MediaWeight}, kNoTest, {}, 0, 5, false},
    {37, kNotIn, {SettingId::OfficeMode}, kNoTest, {}, 0, 22, false},
    {37, kNotIn, {SettingId::ImageProcessing}, kNoTest, {}, 0, 23, false},
    {39, kAny, {}, kIsSet, SettingId::ManualDuplex, 0, 26, false},
    {42, kNotIn, kPaperIds, kNoTest, {}, 0, 1, false},
    {42, kNotIn, kCoverWeightIds, kNoTest, {}, 0, 32, false},
    {43, kNotIn, kCoverTrayIds, kNoTest, {}, 0, 27, false},
    {43, kNotIn, kCoverWeightIds, kNoTest, {}, 0, 30, false},
    {44, kNotIn, kCoverTrayIds, kIsSet, SettingId::ManualDuplex, 0, 29, false},
    {44, kNotIn, kCoverTrayIds, kIsClear, SettingId::ManualDuplex, 0, 28, false},
    {44, kNotIn, {SettingId::Duplex}, kNoTest, {}, 0, 6, false},
    {45, kNotIn, kCoverTrayIds, kNoTest, {}, 0, 28, false},
    {45, kNotIn, {SettingId::OutputBin}, kNoTest, {}, 0, 7, false},
    {46, kNotIn, kCoverTrayIds, kNoTest, {}, 0, 28, false},
    {46, kAny, {}, kLayoutNot, {}, 1, 8, false},
    {47, kNotIn, kCoverWeightIds, kNoTest, {}, 0, 30, false},
    {47, kNotIn, {SettingId::Duplex}, kNoTest, {}, 0, 6, false},
    {48, kNotIn, kCoverWeightIds, kNoTest, {}, 0, 30, false},
    {48, kNotIn, {SettingId::OutputBin}, kNoTest, {}, 0, 7, false},
    {49, kNotIn, kCoverWeightIds, kNoTest, {}, 0, 30, false},
    {49, kAny, {}, kLayoutNot, {}, 1, 8, false},
    {50, kNotIn, kCoverWeightIds, kNoTest, {}, 0, 30, false},
    {50, kNotIn, {SettingId::FinishingPresetValue1}, kLow, {}, 0, 13, false},
    {50, kNotIn, kPresetPunchIds, kHigh, {}, 0, 14, false},
    {52, kNotIn, kCoverTrayIds, kNoTest, {}, 0, 28, false},
    {52, kNotIn, {SettingId::FinishingPresetValue1}, kNoTest, {}, 0, 13, false},
    {53, kNotIn, kCoverTrayIds, kNoTest, {}, 0, 28, false},
    {53, kNotIn, kPresetPunchIds, kNoTest, {}, 0, 19, false},
    {54, kNotIn, kCoverWeightIds, kNoTest, {}, 0, 30, true},
    {54, kAny, {}, kLow, {}, 0, 13, false},
    {54, kAny, {}, kHigh, {}, 0, 19, false},
    {56, kNotIn, {SettingId::PrintMode}, kNoTest, {}, 0, 33, false},
    {56, kNotIn, {SettingId::TonerSave}, kNoTest, {}, 0, 34, false},
};

bool Contains(const StepIds& ids, SettingId c)
{
    // Empty slots are skipped by the first test. Without it an id of 0, as found outside a check,
    // would match the padding of a short list.
    for (SettingId id : ids)
        if (id != SettingId{} && id == c)
            return true;
    return false;
}

bool StepApplies(const RuleStep& step, SettingId c, SheetContext* sheet)
{
    // Membership is settled before the value test, and kAny passes straight through. An empty list
    // with kNotIn would let the step apply to every change, and with kIn to none.
    if ((step.member == kNotIn && Contains(step.ids, c)) || (step.member == kIn && !Contains(step.ids, c)))
        return false;
    INT flags = Value(sheet, SettingId::FinishingFlags);
    switch (step.test) {
    case kNoTest: return true;
    // Flags 0x100110 pass both this test and the next: the low word is 0x110 and the high word
    // 0x10. Flags 0x100000 pass just the next one.
    case kLow: return (flags & 0xFFFF) != 0;
    // The cast makes the shift bring in zeros even when the top bit is set.
    case kHigh: return (static_cast<DWORD>(flags) >> 16) != 0;
    case kIsSet: return Value(sheet, step.setting) != 0;
    case kIsClear: return Value(sheet, step.setting) == 0;
    case kValueIs: return Value(sheet, step.setting) == step.value;
    case kValueNot: return Value(sheet, step.setting) != step.value;
    // Rule 27 uses this with 0x1000, so its step applies while that bit of FinishingFlags is off.
    case kBitClear: return (Value(sheet, step.setting) & step.value) == 0;
    // False in one case: the user is choosing exactly this layout. For rule 9 (value 1), choosing
    // layout 1 does not ask for action 8, but choosing layout 2 does, and so does changing the
    // paper while the layout is 1.
    case kLayoutNot:
        return !(c == SettingId::LayoutSelection && Value(sheet, SettingId::LayoutSelection) == step.value);
    case kBooklet: return BookletFinisher(sheet) != FALSE;
    case kNotBooklet: return BookletFinisher(sheet) == FALSE;
    }
    // Each Test value returns above; a value outside the enum makes the step not apply.
    return false;
}

// Does the work for each StepRule. It scans the whole table in order, so rows need not be grouped
// by rule, but rows placed after one with last set can be cut off.
UINT RunSteps(UINT rule, ConflictBits* actionBits, SheetContext* sheet)
{
    // Read once, so all steps of the rule are judged against the same changed setting.
    SettingId c = CheckedSettingId(sheet);
    for (const RuleStep& step : kRuleSteps) {
        if (step.rule != rule || !StepApplies(step, c, sheet))
            continue;
        actionBits->Set(step.action);
        // Rule 27 shows the effect. When Orientation is changed and FinishingPresetValue1 is 2,
        // the first step sets 13 and ends. When FinishingPresetValue1 itself is changed to 2, the
        // first step is passed over; flags without 0x1000 then give 14, and flags with it reach
        // the third step and give 13.
        if (step.last)
            break;
    }
    return 1;
}

// The rule id is a template argument because a handler is not told which rule called it. Rules 30
// and 31 use the instantiation for 29 and need no rows of their own.
template <UINT Rule>
UINT StepRule(ConflictBits*, ConflictBits* actionBits, ConditionEvaluator*, SheetContext* sheet)
{
    return RunSteps(Rule, actionBits, sheet);
}

// The paper rules 1 and 41 test: the output paper when it is the one being switched on or changed.
INT PaperOfChange(SettingId c, SheetContext* sheet)
{
    // Switching the output paper off makes the main paper the one to test, so the switch's new
    // value matters and not just the fact that it changed.
    const bool outputPaperOn = Value(sheet, SettingId::OutputPaperOn) != 0;
    if (c == SettingId::OutputPaperSize || (c == SettingId::OutputPaperOn && outputPaperOn))
        return Value(sheet, SettingId::OutputPaperSize);
    // Also used for changes that are not about paper: when the tray is changed, the main paper is
    // tested even while an output paper is on.
    return Value(sheet, SettingId::PaperSize);
}

// Unlike the function of this name among the actions, this one includes OutputPaperOn, because the
// question is whether the user is changing the paper and not whether a value is a paper number.
bool IsPaperSetting(SettingId c)
{
    return c == SettingId::PaperSize || c == SettingId::OutputPaperSize || c == SettingId::OutputPaperOn;
}

// Paper against tray (rule 1) and against cover tray (rule 41).
struct PaperRule {
    UINT rule;
    // Both slots must name a setting. Rule 1 has just one, so it is repeated; an empty slot would
    // equal the 0 read outside a check.
    SettingId stopAt[2];    // changes of these end the rule after a 1
    UINT standardAction;    // standard paper, rule 40 not fired
    UINT otherAction;
};
// PaperTrayRule uses the row it finds without a null test, so each rule id it is instantiated for
// must have a row here. Both 1 and 41 do.
constexpr PaperRule kPaperRules[] = {
    {1, {SettingId::DefaultSource, SettingId::DefaultSource}, 4, 3},
    {41, {SettingId::CoverPage, SettingId::CoverSource}, 29, 27},
};

template <UINT Rule>
UINT PaperTrayRule(ConflictBits* ruleBits, ConflictBits* actionBits, ConditionEvaluator*, SheetContext* sheet)
{
    const PaperRule* rule = nullptr;
    for (const PaperRule& row : kPaperRules)
        if (row.rule == Rule)
            rule = &row;
    SettingId c = CheckedSettingId(sheet);
    // The default paper is asked for unless the user is changing the paper or rule 33 has fired.
    if (!IsPaperSetting(c) && !ruleBits->Test(kRuleFlagNoPaperAction))
        actionBits->Set(1);
    // Stands after the paper step on purpose of order: a change of the tray may still ask for
    // another paper, but must not be answered by another tray. For rule 41, CoverPage and
    // CoverSource stop it in the same way.
    if (c == rule->stopAt[0] || c == rule->stopAt[1])
        return 1;
    // For rule 1, paper 9 asks for action 4, but for action 3 if rule 40 has fired; paper 256 asks
    // for 3 either way. Exactly one of the two actions is set.
    bool standard = IsStandardPaper(PaperOfChange(c, sheet)) && !ruleBits->Test(kRuleFlagNonStandard);
    actionBits->Set(standard ? rule->standardAction : rule->otherAction);
    return 1;
}

// Manual duplex against duplex and against a layout other than normal or N-up.
UINT ManualDuplexLayoutRule(ConflictBits*, ConflictBits* actionBits, ConditionEvaluator*, SheetContext* sheet)
{
    // Without manual duplex there is no conflict to settle, so no action is set. Action 24 tests
    // the same setting again in its own guard.
    if (Value(sheet, SettingId::ManualDuplex) == 0)
        return 1;
    SettingId c = CheckedSettingId(sheet);
    // When the user is changing Duplex itself, Duplex is left alone and the layout step below
    // still runs.
    if (c != SettingId::Duplex)
        actionBits->Set(6);
    INT layout = Value(sheet, SettingId::LayoutSelection);
    // Action 24 is held back just when the user is choosing layout 0 or one of 3 to 8. Choosing
    // layout 1 or 2 asks for it, and so does a change of another setting, even if the layout is
    // already 0.
    if (!(c == SettingId::LayoutSelection && (layout == 0 || (layout >= 3 && layout <= 8))))
        actionBits->Set(24);
    return 1;
}

}  // namespace

// New rows in kRuleSteps take effect once their rule id has a StepRule entry here. A null handler
// sets no actions, but the rule's bit can still be read by other handlers, as rules 1 and 41 do
// with 33 and 40.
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
