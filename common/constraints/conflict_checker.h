// The constraint engine: a document-setting change is tried on a snapshot of the
// working block, the driver's conflict rules are evaluated on it, and the proposed
// dependent changes are shown for the user to accept or refuse together.
// The id of the setting being checked is the checker's own (not the shared rules'),
// so two sheets of one process can check at the same time.
#pragma once
#include <windows.h>
#include <winspool.h>

struct DriverData;
struct ConditionEvaluator;
struct SheetContext;

// The conflict dialog and its change list.
constexpr WORD kConflictDialogId = 10032;
constexpr int kConflictListControlId = 1427;
constexpr UINT kConflictCaptionStringId = 1837;     // joined to the changed setting's name
constexpr UINT kConflictSettingHeadingId = 1838;    // column headings 1838..1840
constexpr UINT kConflictCurrentHeadingId = 1839;
constexpr UINT kConflictProposedHeadingId = 1840;

// The number the snapshot block carries while a check runs.
constexpr UINT kSnapshotBlock = 3;

constexpr UINT kConflictRuleCount = 58;    // ConflictRule ids 0..57
constexpr UINT kConflictActionCount = 35;  // ConflictAction ids 0..34

// A bitset of rule or action ids (both fit in 64 bits).
struct ConflictBits {
    DWORD words[2];

    void Set(UINT id) { if (id < 64) words[id >> 5] |= 1u << (id & 31); }
    bool Test(UINT id) const { return id < 64 && (words[id >> 5] & (1u << (id & 31))) != 0; }
    bool Any() const { return (words[0] | words[1]) != 0; }
    void Clear() { words[0] = words[1] = 0; }
};
static_assert(sizeof(ConflictBits) == 8, "two 32-bit words");

enum class ChangeKind : UINT {
    Confirm = 1,     // listed in the dialog; kept only when the user accepts
    Dependent = 2,   // follows the confirmed ones
    Forced = 3,      // applied even when the user's change is refused
};

struct SettingChange {
    UINT id;              // SettingId
    UINT kind;            // ChangeKind
    DWORD current;        // the snapshot's value when the change was proposed
    DWORD proposed;
};
static_assert(sizeof(SettingChange) == 16, "setting change record");

// A growable array of changes in MemAlloc memory.
struct SettingChangeArray {
    SettingChange* items = nullptr;
    UINT count = 0;
    UINT capacity = 0;

    SettingChangeArray() = default;
    ~SettingChangeArray();
    SettingChangeArray(const SettingChangeArray&) = delete;
    SettingChangeArray& operator=(const SettingChangeArray&) = delete;
    // FALSE when memory runs out (the array is unchanged).
    BOOL Append(const SettingChange& change);
    void Empty() { count = 0; }
};

// The changes one check proposes; attached to the sheet while the check runs.
struct SettingChangeList {
public:
    explicit SettingChangeList(UINT changingId) : changingId_(changingId) {}

    // 1; a change for a setting already listed replaces its kind and values.
    // 0 only when memory runs out.
    INT Add(const SettingChange& change);
    // TRUE when something was copied: output emptied, then every change of
    // `kind` (0 = all) appended in list order.
    BOOL Collect(SettingChangeArray* output, UINT kind) const;

    UINT ChangingId() const { return changingId_; }
    UINT Count() const { return changes_.count; }
    const SettingChange* At(UINT index) const { return index < changes_.count ? &changes_.items[index] : nullptr; }

private:
    UINT changingId_;
    SettingChangeArray changes_;
};

// Handler of a rule or action id: 0 ends the pass that called it, 1 goes on.
// The id being checked is ChangingSettingId(sheet); proposals go to sheet->changes.
typedef UINT (*ConflictHandler)(ConflictBits* ruleBits, ConflictBits* actionBits, ConditionEvaluator* evaluator,
                                SheetContext* sheet);
struct ConflictHandlerEntry {
    UINT id;
    ConflictHandler handler;   // NULL: the id has no handler
};
// The model's handlers (constraint_rules.cpp, constraint_actions.cpp): one entry per id, ascending.
extern const ConflictHandlerEntry g_conflictRuleTable[kConflictRuleCount];
extern const ConflictHandlerEntry g_conflictActionTable[kConflictActionCount];
// The handler of the last entry with the id, or NULL.
ConflictHandler FindConflictHandler(const ConflictHandlerEntry* table, UINT count, UINT id);

class ConflictChecker {
public:
    // Binds to the driver's node and reads its rules once per node.
    ConflictChecker(HANDLE printer, PRINTER_INFO_2W* printerInfo);

    // 1: the change may stand (accepted as it is, the caller sets the value; or
    // accepted in the dialog, the working block then already holds it). 0: refused,
    // also while the rules cannot be read for want of memory (each check tries again).
    INT CheckSettingChange(HWND pageWindow, UINT settingId, DWORD newValue, SheetContext* sheet);
    // FALSE while reading the rules failed part-way (nothing of them kept).
    BOOL Complete() const { return complete_; }
    void Reset();

    // The setting being checked; 0 outside a check. Rule handlers and the
    // "changing id" expressions read it with ChangingSettingId(sheet).
    UINT ChangingId() const { return changingId_; }

    DriverData* node = nullptr;
    ConflictBits ruleBits = {};
    ConflictBits actionBits = {};
    // The handler tables; tests may point them at their own.
    const ConflictHandlerEntry* ruleTable = g_conflictRuleTable;
    UINT ruleTableCount = kConflictRuleCount;
    const ConflictHandlerEntry* actionTable = g_conflictActionTable;
    UINT actionTableCount = kConflictActionCount;

private:
    friend struct CheckScope;
    BOOL ReadRules();

    UINT changingId_ = 0;
    BOOL complete_ = TRUE;
};

// The id of the setting the sheet's checker is checking; 0 outside a check or without a checker.
UINT ChangingSettingId(const SheetContext* sheet);

// The property-page framework the check runs: the dialog procedure of dialog 10032 (its record
// {48, 10032, the sheet} as the parameter) and the callback that shows every control of the
// page again afterwards (lParam the sheet). The UI library registers its own at attach; until a
// dialog procedure is registered no user can be asked, so a change that needs consent is refused.
struct ConflictDialogProcs {
    DLGPROC dialog;
    WNDENUMPROC refresh;
};
void RegisterConflictDialog(const ConflictDialogProcs& procedures);
ConflictDialogProcs RegisteredConflictDialog();
