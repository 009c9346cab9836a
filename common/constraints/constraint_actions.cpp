// What each conflict action proposes: SettingChange rows for the running check.
// Every proposal passes its setting's definition first (range, option list, and
// never paper 0): a value the definition does not allow is not offered.
#include <iterator>

#include "common/constraints/condition_evaluator.h"
#include "common/constraints/sheet_context.h"
#include "common/database/definition_views.h"
#include "common/database/function_definition.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "common/paper/paper_info.h"
#include "common/stores/devopt_store.h"

namespace {

// Turns the action ids the rules asked for into rows on sheet->changes. A handler reads current
// values from the sheet table's current block, works out a new value and hands it to Propose,
// which drops what the setting's definition refuses. Simple actions are rows of kProposals; paper,
// tray, bin and finishing have their own functions. Where several ids share a function, it looks
// at actionBits and not at the id it was called for, so each call of one pass proposes the same
// thing. A handler returns 1 to go on; TrayChange can return 0, which ends the pass.
constexpr UINT kConfirm = static_cast<UINT>(ChangeKind::Confirm);
constexpr UINT kDependent = static_cast<UINT>(ChangeKind::Dependent);
constexpr UINT kRangeOffOption = 0x20;   // DataOption bit: the option list is not a limit

// Null without a sheet or a table. Value then reads 0, which a caller cannot tell from a stored 0.
SettingBlock* Snapshot(SheetContext* sheet)
{
    return sheet != nullptr && sheet->table != nullptr ? sheet->table->CurrentBlock() : nullptr;
}

INT Value(SheetContext* sheet, SettingId id)
{
    SettingBlock* block = Snapshot(sheet);
    return block != nullptr ? static_cast<INT>(GetSettingDword(block, id)) : 0;
}

INT Default(SheetContext* sheet, SettingId id)
{
    return sheet != nullptr && sheet->definitions != nullptr ? sheet->definitions->GetDefault(id) : 0;
}

INT Info(SheetContext* sheet, PrinterInfoId id)
{
    return GetPrinterInfoInt(sheet != nullptr ? sheet->printerInfos : nullptr, id);
}

// These are the two settings whose value is a paper number. OutputPaperOn is left out because it
// is a switch, for which 0 is a proper value; the function of this name in the rules includes it.
BOOL IsPaperSetting(SettingId id)
{
    return id == SettingId::PaperSize || id == SettingId::OutputPaperSize;
}

// The rule the DEVMODE merge applies to an incoming value, plus: no paper is 0 or below.
BOOL IsProposalAllowed(SheetContext* sheet, SettingId id, INT value)
{
    FunctionData* definition =
        sheet != nullptr && sheet->definitions != nullptr ? sheet->definitions->Find(id) : nullptr;
    // A setting without a definition cannot be checked, so nothing is proposed for it.
    if (definition == nullptr)
        return FALSE;
    if (IsPaperSetting(id) && value <= 0)
        return FALSE;
    // The range counts only when both bounds are non-zero. With 1 to 99 a value of 100 is refused
    // here; with 0 to 99 this test is skipped and the option list below decides alone.
    if (definition->lower != 0 && definition->upper != 0 && (value < definition->lower || value > definition->upper))
        return FALSE;
    // A list limits the value unless bit 0x20 of dataOption is set. An empty list is no limit
    // either, so the value then passes on the range test alone.
    if (definition->listCount > 0 && definition->list != nullptr && (definition->dataOption & kRangeOffOption) == 0) {
        for (UINT i = 0; i < definition->listCount; ++i)
            if (definition->list[i] == value)
                return TRUE;
        return FALSE;
    }
    return TRUE;
}

// Adds {id, kind, current, value} when the definition allows the value.
BOOL Propose(SheetContext* sheet, SettingId id, UINT kind, INT value)
{
    if (sheet == nullptr || sheet->changes == nullptr || !IsProposalAllowed(sheet, id, value))
        return FALSE;
    // The current value is read here, when the row is made, so the row keeps the old and the new
    // value side by side for the dialog.
    SettingChange change = {static_cast<UINT>(id), kind, static_cast<DWORD>(Value(sheet, id)),
                            static_cast<DWORD>(value)};
    // Add replaces a row already listed for the same setting, so the later proposal decides both
    // value and kind. Actions 6 and 8 can both propose Duplex 1, the first as confirm and the
    // second as dependent; whichever runs last sets the kind.
    sheet->changes->Add(change);
    return TRUE;
}

enum Source : BYTE {
    kFixed,          // a
    kDefault,        // the setting's default
    kMaskOff,        // the value with the bits of a cleared
    kSwap,           // b when the value is a, else c
    kInfoChoice,     // b when printer information a (a PrinterInfoId) is a non-zero Int, else c
};
// A guard decides whether a row runs at all, while its Source only works out the value. A row that
// is held back does not stop the rows after it.
enum Guard : BYTE {
    kAlways,
    kIfManualDuplex,   // only while ManualDuplex is set
    kIfDiffers,        // only when the value is not already the proposal
};

// One row proposes one setting. What a, b and c mean depends on source: a may be a value, a bit
// mask or a PrinterInfoId, so change source and operands together.
struct Proposal {
    UINT action;
    Guard guard;
    SettingId setting;
    UINT kind;
    Source source;
    INT a;
    INT b;
    INT c;
};

// Rows of one action are proposed in order.
constexpr Proposal kProposals[] = {
    {5, kAlways, SettingId::MediaWeight, kConfirm, kDefault, 0, 0, 0},
    {6, kAlways, SettingId::Duplex, kConfirm, kFixed, 1, 0, 0},
    {8, kAlways, SettingId::LayoutSelection, kConfirm, kFixed, 0, 0, 0},
    {8, kAlways, SettingId::PagesPerSheet, kDependent, kFixed, 1, 0, 0},
    {8, kAlways, SettingId::NupColumns, kDependent, kFixed, 1, 0, 0},
    {8, kAlways, SettingId::NupRows, kDependent, kFixed, 1, 0, 0},
    {8, kIfDiffers, SettingId::Duplex, kDependent, kFixed, 1, 0, 0},
    {12, kAlways, SettingId::LongEdgeFeed, kConfirm, kSwap, 0, 1, 0},
    {13, kAlways, SettingId::FinishingFlags, kConfirm, kMaskOff, 0xFFFF, 0, 0},
    {13, kAlways, SettingId::FinishingPresetValue1, kDependent, kFixed, 0, 0, 0},
    {19, kAlways, SettingId::FinishingFlags, kConfirm, kMaskOff, 0x70000, 0, 0},
    {19, kAlways, SettingId::FinishingPresetValue2, kDependent, kFixed, 0, 0, 0},
    {20, kAlways, SettingId::Orientation, kConfirm, kSwap, 1, 2, 1},
    {22, kAlways, SettingId::OfficeMode, kConfirm, kFixed, 0, 0, 0},
    {23, kAlways, SettingId::ImageProcessing, kConfirm, kFixed, 0, 0, 0},
    {24, kIfManualDuplex, SettingId::LayoutSelection, kConfirm, kFixed, 0, 0, 0},
    {24, kIfManualDuplex, SettingId::PagesPerSheet, kDependent, kFixed, 1, 0, 0},
    {24, kIfManualDuplex, SettingId::NupColumns, kDependent, kFixed, 1, 0, 0},
    {24, kIfManualDuplex, SettingId::NupRows, kDependent, kFixed, 1, 0, 0},
    {26, kIfManualDuplex, SettingId::Copies, kConfirm, kFixed, 1, 0, 0},
    {30, kAlways, SettingId::CoverMediaWeight, kConfirm, kDefault, 0, 0, 0},
    {31, kAlways, SettingId::MediaWeight, kConfirm, kFixed, 0, 0, 0},
    {32, kAlways, SettingId::CoverMediaWeight, kConfirm, kFixed, 0, 0, 0},
    {33, kAlways, SettingId::PrintMode, kConfirm, kInfoChoice, static_cast<INT>(PrinterInfoId::PrintModeShift), -3, -2},
    {34, kAlways, SettingId::TonerSave, kConfirm, kFixed, 0, 0, 0},
};

INT ProposedValue(const Proposal& row, SheetContext* sheet)
{
    INT value = Value(sheet, row.setting);
    switch (row.source) {
    case kFixed: return row.a;
    case kDefault: return Default(sheet, row.setting);
    // Clears bits and leaves the others as they are. With a = 0xFFFF, flags 0x100110 become
    // 0x100000: the low word goes and the high word stays.
    case kMaskOff: return static_cast<INT>(static_cast<DWORD>(value) & ~static_cast<DWORD>(row.a));
    // For action 20 (1, 2, 1) a value of 1 gives 2 and any other value gives 1. For action 12 (0,
    // 1, 0) a 0 gives 1 and the rest give 0.
    case kSwap: return value == row.a ? row.b : row.c;
    case kInfoChoice: return Info(sheet, static_cast<PrinterInfoId>(row.a)) != 0 ? row.b : row.c;
    }
    return 0;
}

// The action id is a template argument because a ConflictHandler is not told which id it was
// called for. Each instantiation runs just the rows with its own id.
template <UINT Action>
UINT ProposalAction(ConflictBits*, ConflictBits*, ConditionEvaluator*, SheetContext* sheet)
{
    // The whole table is scanned, so rows of one action need not be neighbours, but their order in
    // the table is the order they are proposed in.
    for (const Proposal& row : kProposals) {
        if (row.action != Action)
            continue;
        if (row.guard == kIfManualDuplex && Value(sheet, SettingId::ManualDuplex) == 0)
            continue;
        INT value = ProposedValue(row, sheet);
        // Used by the Duplex row of action 8: when Duplex is already 1, no row is added that would
        // change nothing.
        if (row.guard == kIfDiffers && Value(sheet, row.setting) == value)
            continue;
        // The result is not looked at: a row its definition refuses is left out while the other
        // rows of the action are still offered. PaperAction, by contrast, offers its three
        // together or not at all.
        Propose(sheet, row.setting, row.kind, value);
    }
    return 1;
}

// Actions 1, 16, 21: a new paper with its size as dependents.
UINT PaperAction(ConflictBits*, ConflictBits* actionBits, ConditionEvaluator*, SheetContext* sheet)
{
    // Needed before sheet->printer is used below. Handlers that only go through Value, Default and
    // Propose can do without this test.
    if (sheet == nullptr)
        return 1;
    // While an output paper is in use, the change goes to the output paper and its width and
    // length, and the three ids must be switched together.
    bool output = Value(sheet, SettingId::OutputPaperOn) != 0;
    SettingId paperId = output ? SettingId::OutputPaperSize : SettingId::PaperSize;
    SettingId widthId = output ? SettingId::OutputPaperWidth : SettingId::PaperWidth;
    SettingId lengthId = output ? SettingId::OutputPaperLength : SettingId::PaperLength;
    INT paper = 0;
    // The bits are tested in the order 1, 21, 16, and the first one set wins. If one rule asks for
    // 1 and another for 16, the default paper is proposed and paper 8 is not.
    if (actionBits->Test(1)) {
        paper = Default(sheet, paperId);
    } else if (actionBits->Test(21)) {
        // The option after the current one; after the last (or for a value not listed)
        // the list starts again, so the proposal is always an option.
        FunctionData* definition = sheet->definitions != nullptr ? sheet->definitions->Find(paperId)
                                                                 : nullptr;
        // With no definition or an empty list paper stays 0, and the tests below then end the
        // action without a proposal.
        if (definition != nullptr && definition->list != nullptr && definition->listCount > 0) {
            // With options 9, 8, 11 and a current 8, next becomes 2 and gives 11. With a current
            // 11 it becomes 3, past the end, so option 0, which is 9, is taken. A value not listed
            // leaves next at 0 and also gives 9.
            INT current = Value(sheet, paperId);
            UINT next = 0;
            for (UINT i = 0; i < definition->listCount; ++i)
                if (definition->list[i] == current)
                    next = i + 1;
            paper = definition->list[next < definition->listCount ? next : 0];
        }
    } else if (actionBits->Test(16)) {
        paper = 8;   // DMPAPER_A3, the same numbering as dmPaperSize and the form list
    }
    // A paper goes with its size: all three are offered, or none (a paper the
    // table lacks, such as 0, would carry the default paper's size).
    PaperInfo papers(sheet->printer, sheet->printerInfo);
    Paper record = {};
    // All three values are tested before the first Propose, because Propose cannot take back a row
    // already added. The record must be filled by GetForBlock before its width and length are
    // tested.
    if (papers.Find(paper) == nullptr || !papers.GetForBlock(&record, paper, Snapshot(sheet)) ||
        !IsProposalAllowed(sheet, paperId, paper) || !IsProposalAllowed(sheet, widthId, record.width) ||
        !IsProposalAllowed(sheet, lengthId, record.length))
        return 1;
    // The paper is the one row the user is asked about; width and length follow as dependents.
    Propose(sheet, paperId, kConfirm, paper);
    Propose(sheet, widthId, kDependent, record.width);
    Propose(sheet, lengthId, kDependent, record.length);
    return 1;
}

// Actions 3, 4, 25 (main tray) and 27, 28, 29 (cover tray).
struct TrayAction {
    UINT plainAction;       // tray 4, no dependent
    UINT weightAction;      // tray by manual duplex, weight default as dependent
    UINT manualAction;      // tray 1 while manual duplex is set, else the pass ends
    SettingId tray;
    SettingId weight;
    INT duplexTray;         // weightAction's tray with manual duplex
    INT simplexTray;        // and without it
};
// The row index, not an action id, is the template argument of TrayChange: 0 for the main tray, 1
// for the cover tray. Reordering the rows would swap the two.
constexpr TrayAction kTrayActions[] = {
    {3, 4, 25, SettingId::DefaultSource, SettingId::MediaWeight, 4, 7},
    {27, 28, 29, SettingId::CoverSource, SettingId::CoverMediaWeight, 4, 4},
};

// The three action ids of a row share one instantiation, and the bits are tested in the order
// weight, manual, plain. With actions 3 and 4 both set, the result is that of 4, the one that also
// resets the weight.
template <UINT Row>
UINT TrayChange(ConflictBits*, ConflictBits* actionBits, ConditionEvaluator*, SheetContext* sheet)
{
    const TrayAction& row = kTrayActions[Row];
    bool manualDuplex = Value(sheet, SettingId::ManualDuplex) != 0;
    if (actionBits->Test(row.weightAction)) {
        // For the main tray this gives 4 with manual duplex and 7 without; the cover row gives 4
        // either way.
        Propose(sheet, row.tray, kConfirm, manualDuplex ? row.duplexTray : row.simplexTray);
        Propose(sheet, row.weight, kDependent, Default(sheet, row.weight));
    } else if (actionBits->Test(row.manualAction)) {
        // Returning 0 ends the whole action pass, so actions not yet called propose nothing. Rows
        // added before this point stay in the list.
        if (!manualDuplex)
            return 0;
        Propose(sheet, row.tray, kConfirm, 1);
        Propose(sheet, row.weight, kDependent, Default(sheet, row.weight));
    } else if (actionBits->Test(row.plainAction)) {
        Propose(sheet, row.tray, kConfirm, 4);
    }
    return 1;
}

// Action 7: the bin that the fitted model variant has.
UINT OutputBinAction(ConflictBits*, ConflictBits*, ConditionEvaluator*, SheetContext* sheet)
{
    if (sheet == nullptr)
        return 1;
    DevOptStore options(sheet->printer, sheet->printerInfo);
    // Starts at 0, so if Get writes nothing, the variant counts as 0 and bin 1 is proposed.
    INT variant = 0;
    DWORD size = sizeof(variant);
    options.Get(static_cast<INT>(SettingId::OptionModelVariant), &variant, &size);
    // With a non-zero variant the proposal moves away from the current bin: 17 gives 0, and any
    // other bin gives 17.
    INT bin = variant == 0 ? 1 : (Value(sheet, SettingId::OutputBin) == 17 ? 0 : 17);
    Propose(sheet, SettingId::OutputBin, kConfirm, bin);
    return 1;
}

// Actions 11 and 15.
UINT FinisherBinAction(ConflictBits*, ConflictBits* actionBits, ConditionEvaluator*, SheetContext* sheet)
{
    // Both ids run this function; when bits 11 and 15 are both set, 15 wins and bin 18 is
    // proposed.
    Propose(sheet, SettingId::OutputBin, kConfirm, actionBits->Test(15) ? 18 : 0);
    return 1;
}

// Action 14: staple position and preset that fit the sheet's orientation.
struct FinishingState {
    // A working copy of the flags and preset. The branches edit it freely; the snapshot is not
    // touched, and the two bools tell FinishingAction which of the values to propose at the end.
    DWORD flags;
    INT preset;
    bool flagsEdited;
    bool presetSet;
};

struct FinishingEdit {
    INT preset;
    DWORD clear;
    DWORD set;
};
// Each clear mask is 0x17F0 without the bit that set adds, so after an edit exactly one bit of
// 0x17F0 is on. With kE1, flags 0x100020 become 0x100100. A new edit must keep that pattern, or
// two positions could be on together.
constexpr FinishingEdit kE1 = {1, 0x16F0, 0x100};
constexpr FinishingEdit kE2 = {2, 0x17D0, 0x20};
constexpr FinishingEdit kE4a = {4, 0x17E0, 0x10};
constexpr FinishingEdit kE4b = {4, 0x13F0, 0x400};

void Apply(FinishingState& state, const FinishingEdit& edit)
{
    state.preset = edit.preset;
    state.presetSet = true;
    state.flags = (state.flags & ~edit.clear) | edit.set;
    state.flagsEdited = true;
}

// High A keeps punch position 1, high B position 2.
void ApplyHigh(FinishingState& state, bool a)
{
    // Without a bit of 0x700000 there is no punch to move, and none is added.
    if ((state.flags & 0x700000) == 0)
        return;
    // Leaves one of the three punch bits: with a true, 0x200000 becomes 0x100000. The low word is
    // not touched, so Apply and ApplyHigh may run in either order.
    state.flags = (state.flags & ~(a ? 0x600000u : 0x500000u)) | (a ? 0x100000u : 0x200000u);
    state.flagsEdited = true;
}

void SetPreset(FinishingState& state, INT preset)
{
    state.preset = preset;
    state.presetSet = true;
}

// Picks a branch by paper type and by how the page lies, edits a FinishingState there and proposes
// what was edited. The staple choice comes from FinishingPresetValue1: 1 and 2 select the edits,
// while other values mostly leave the staple bits alone.
UINT FinishingAction(ConflictBits*, ConflictBits*, ConditionEvaluator*, SheetContext* sheet)
{
    if (sheet == nullptr)
        return 1;
    FinishingState state = {static_cast<DWORD>(Value(sheet, SettingId::FinishingFlags)),
                            Value(sheet, SettingId::FinishingPreset), false, false};
    INT staple = Value(sheet, SettingId::FinishingPresetValue1);
    INT paper = Value(sheet, SettingId::PaperSize);
    PaperInfo papers(sheet->printer, sheet->printerInfo);
    // A paper missing from the table is judged by the default paper. If that is missing too,
    // wideType is false.
    const Paper* record = papers.Find(paper);
    if (record == nullptr)
        record = papers.Find(papers.DefaultPaper());
    bool wideType = record != nullptr && (record->paperTypeFlag & 0x20) != 0;
    INT orientation = Value(sheet, SettingId::Orientation);
    INT pages = Value(sheet, SettingId::PagesPerSheet);
    // With 2, 6 or 8 pages per sheet the orientation is read the other way round: orientation 1
    // with 2 pages counts as not portrait, and orientation 2 with 2 pages as portrait.
    bool turnedNup = pages == 2 || pages == 6 || pages == 8;
    bool portrait = (orientation == 1 && !turnedNup) || (orientation == 2 && turnedNup);
    bool ok = Info(sheet, PrinterInfoId::ControllerVariant) != 0 && Info(sheet, PrinterInfoId::EngineVariant) == 1;

    if (!wideType && portrait) {
        ApplyHigh(state, true);
        // Presets that already suit the staple choice are kept: 2 and 3 for staple 1, and 1 for
        // staple 2. The flags then keep their staple bits as well.
        if (staple == 1 && state.preset != 2 && state.preset != 3)
            Apply(state, kE2);
        else if (staple == 2 && state.preset != 1)
            Apply(state, kE1);
    } else if (!wideType) {
        // A preset above 3 already suits this direction, so neither staple nor punch is changed.
        // Otherwise preset 4 is proposed even without a staple, and the punch side follows the
        // staple: position 1 for staple 1, position 2 for staple 2.
        if (state.preset <= 3) {
            SetPreset(state, 4);
            if (staple == 1) {
                Apply(state, kE4a);
                ApplyHigh(state, true);
            } else if (staple == 2) {
                Apply(state, kE4b);
                ApplyHigh(state, false);
            }
        }
    } else if (paper != 13) {
        // No bit of 0xF0 is on and the staple is not 1. When ok holds, nothing is edited unless a
        // bit of 0x700 is on or the staple is 2.
        if ((state.flags & 0xF0) == 0 && staple != 1) {
            if (!ok)
                Apply(state, kE4b);
            else if ((state.flags & 0x700) != 0 || staple == 2)
                Apply(state, kE1);
        } else {
            // Preset 2 with bit 0x20 is the general result; preset 4 with bit 0x10 needs both
            // portrait and ok. Flags 0x100020 in the second case become 0x100010, and the punch
            // step below makes them 0x200010.
            SetPreset(state, 2);
            state.flags &= ~0x17F0u;
            state.flagsEdited = true;
            if (!portrait || !ok) {
                state.flags |= 0x20;
            } else {
                SetPreset(state, 4);
                state.flags |= 0x10;
            }
        }
        // Must come after the preset is final, since the preset picks the punch position: below 4
        // gives position 1, otherwise position 2.
        if ((state.flags & 0x700000) != 0) {
            state.flags = (state.flags & ~0x700000u) | (state.preset < 4 ? 0x100000u : 0x200000u);
            state.flagsEdited = true;
        }
    } else if (!portrait) {
        ApplyHigh(state, true);
        if (staple == 1)
            Apply(state, kE2);
        else if (staple == 2)
            Apply(state, kE1);
    } else {
        SetPreset(state, 4);
        ApplyHigh(state, false);
        if (staple == 1)
            Apply(state, kE4a);
        else if (staple == 2)
            Apply(state, kE4b);
    }
    // Flags are what the user confirms and the preset follows. When just the preset was set, it is
    // proposed alone as a dependent; when neither was edited, no row is added.
    if (state.flagsEdited)
        Propose(sheet, SettingId::FinishingFlags, kConfirm, static_cast<INT>(state.flags));
    if (state.presetSet)
        Propose(sheet, SettingId::FinishingPreset, kDependent, state.preset);
    return 1;
}

}  // namespace

// Rows in kProposals have no effect until their action id has an entry here. The ids with a null
// handler are not asked for by any rule step.
const ConflictHandlerEntry g_conflictActionTable[kConflictActionCount] = {
    {0, nullptr},
    {1, PaperAction},
    {2, nullptr},
    {3, TrayChange<0>},
    {4, TrayChange<0>},
    {5, ProposalAction<5>},
    {6, ProposalAction<6>},
    {7, OutputBinAction},
    {8, ProposalAction<8>},
    {9, nullptr},
    {10, nullptr},
    {11, FinisherBinAction},
    {12, ProposalAction<12>},
    {13, ProposalAction<13>},
    {14, FinishingAction},
    {15, FinisherBinAction},
    {16, PaperAction},
    {17, nullptr},
    {18, nullptr},
    {19, ProposalAction<19>},
    {20, ProposalAction<20>},
    {21, PaperAction},
    {22, ProposalAction<22>},
    {23, ProposalAction<23>},
    {24, ProposalAction<24>},
    {25, TrayChange<0>},
    {26, ProposalAction<26>},
    {27, TrayChange<1>},
    {28, TrayChange<1>},
    {29, TrayChange<1>},
    {30, ProposalAction<30>},
    {31, ProposalAction<31>},
    {32, ProposalAction<32>},
    {33, ProposalAction<33>},
    {34, ProposalAction<34>},
};
