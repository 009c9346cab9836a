// The constraint engine's check of one document-setting change. The snapshot
// (number 3) is selected by pointer, never by number, so a caller's own block 3
// is never edited; every exit path clears the changing id and detaches the list.
#include "common/constraints/conflict_checker.h"

#include "common/constraints/condition_evaluator.h"
#include "common/constraints/error_check_reader.h"
#include "common/constraints/sheet_context.h"
#include "common/database/driver_data.h"
#include "common/database/driver_file_table.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_table.h"
#include "common/services/driver_lock.h"
#include "common/services/memory.h"
#include "common/services/resources.h"

#include <new>

SettingChangeArray::~SettingChangeArray()
{
    if (items != nullptr) {
        MemFree(items);
    }
}

// Capacity goes 8, 16, 32 and so on. If growing fails, the items and count stay as they were.
BOOL SettingChangeArray::Append(const SettingChange& change)
{
    if (count == capacity) {
        const UINT grown = capacity == 0 ? 8 : capacity * 2;
        auto* bigger = static_cast<SettingChange*>(MemAlloc(GMEM_ZEROINIT, sizeof(SettingChange) * grown));
        if (bigger == nullptr) {
            return FALSE;
        }
        for (UINT i = 0; i < count; ++i) {
            bigger[i] = items[i];
        }
        if (items != nullptr) {
            MemFree(items);
        }
        items = bigger;
        capacity = grown;
    }
    items[count++] = change;
    return TRUE;
}

// Keeps one entry per id, at the place of its first proposal. A Forced proposal followed by a
// Confirm one for the same id leaves a single Confirm entry. The result is 0 only when memory runs
// out.
INT SettingChangeList::Add(const SettingChange& change)
{
    for (UINT i = 0; i < changes_.count; ++i) {
        if (changes_.items[i].id == change.id) {
            changes_.items[i] = change;   // the later proposal wins, kind included
            return 1;
        }
    }
    return changes_.Append(change) ? 1 : 0;
}

// Kind 0 takes every entry. FALSE can mean that nothing matched as well as that memory ran out,
// and in the second case the output holds the entries copied before the failure.
BOOL SettingChangeList::Collect(SettingChangeArray* output, UINT kind) const
{
    if (output == nullptr) {
        return FALSE;
    }
    output->Empty();
    for (UINT i = 0; i < changes_.count; ++i) {
        if ((kind == 0 || changes_.items[i].kind == kind) && !output->Append(changes_.items[i])) {
            return FALSE;
        }
    }
    return output->count != 0;
}

ConflictChecker::ConflictChecker(HANDLE printer, PRINTER_INFO_2W* printerInfo)
{
    ruleBits.Clear();
    actionBits.Clear();
    // Has to come before the node is fetched, because Reset sets node back to null.
    Reset();
    HRESULT read = S_OK;
    node = GetDriverData(printer, printerInfo, &read);
    complete_ = node != nullptr ? ReadRules() : !ReadFailedPartWay(read);
}

// Under the lock, so two sheets opening together read the file once. FALSE when
// the read failed part-way.
BOOL ConflictChecker::ReadRules()
{
    HRESULT result = S_OK;
    EnterDriverLock();
    // Tested inside the lock, so a sheet that waited finds the rules the first one loaded. With
    // rules already present, or no rules file for the model, result stays S_OK.
    if (node->conditions == nullptr) {
        const WCHAR* path = DriverFileTable(node).FindFile(static_cast<UINT>(FileKind::ErrorCheckDefinition));
        if (path != nullptr) {
            auto* reader = new (std::nothrow) ErrorCheckReader(node);
            result = reader != nullptr ? ReadDefinitionFile(node, StampSlot::ErrorCheckDefinition, path, reader)
                                       : E_OUTOFMEMORY;
            delete reader;
        }
    }
    LeaveDriverLock();
    return !ReadFailedPartWay(result);
}

// Only forgets the node; nothing is released here.
void ConflictChecker::Reset()
{
    node = nullptr;
    complete_ = TRUE;
    ruleBits.Clear();
    actionBits.Clear();
}

UINT ChangingSettingId(const SheetContext* sheet)
{
    return sheet != nullptr && sheet->checker != nullptr ? sheet->checker->ChangingId() : 0;
}

namespace {
// Set at process attach, before any sheet runs a check.
ConflictDialogProcs g_conflictDialog = {nullptr, nullptr};
}  // namespace

void RegisterConflictDialog(const ConflictDialogProcs& procedures)
{
    g_conflictDialog = procedures;
}

ConflictDialogProcs RegisteredConflictDialog()
{
    // Returned as a copy; both procedures are null until something is registered.
    return g_conflictDialog;
}

// The state one check holds from the snapshot on: released the same way on every
// exit (the changing id back to 0, the list detached from the sheet and freed).
struct CheckScope {
    ConflictChecker* checker;
    SheetContext* sheet;
    // Still null when a check ends before the handlers run; then only the changing id has to be
    // cleared.
    SettingChangeList* list = nullptr;

    CheckScope(ConflictChecker* owner, SheetContext* context, UINT id) : checker(owner), sheet(context)
    {
        // Set before the rules run, because expressions on the changing id read it from the
        // checker while no list is attached to the sheet.
        checker->changingId_ = id;
    }
    ~CheckScope()
    {
        if (list != nullptr) {
            // The sheet's pointer is cleared before the delete so that it never refers to a freed
            // list, and only if it still points to this one.
            if (sheet->changes == list) {
                sheet->changes = nullptr;
            }
            delete list;
        }
        checker->changingId_ = 0;
    }
    CheckScope(const CheckScope&) = delete;
    CheckScope& operator=(const CheckScope&) = delete;
};

ConflictHandler FindConflictHandler(const ConflictHandlerEntry* table, UINT count, UINT id)
{
    ConflictHandler found = nullptr;
    // A null table or an unknown id gives null, which RunHandlers skips.
    for (UINT i = 0; table != nullptr && i < count; ++i) {
        if (table[i].id == id) {
            found = table[i].handler;   // the last entry with the id wins
        }
    }
    return found;
}

namespace {

// Runs each set id's handler in ascending order until one gives 0.
void RunHandlers(const ConflictHandlerEntry* table, UINT tableCount, UINT idCount, const ConflictBits& which,
                 ConflictBits* ruleBits, ConflictBits* actionBits, ConditionEvaluator* rules, SheetContext* sheet)
{
    for (UINT id = 0; id < idCount; ++id) {
        // The set tested here is the same object the handlers can modify, so bits are read live.
        // If handler 5 sets bit 9 in it, 9 still runs in this pass; setting bit 3 comes too late.
        if (!which.Test(id)) {
            continue;
        }
        ConflictHandler handler = FindConflictHandler(table, tableCount, id);
        if (handler != nullptr && handler(ruleBits, actionBits, rules, sheet) == 0) {
            return;
        }
    }
}

// Gate conflicts decide whether the acted-on ones are looked at; their own rules are dropped.
bool EvaluateRules(ConditionEvaluator* rules, ConflictBits* ruleBits, SheetContext* sheet)
{
    UINT gates = 0;
    for (UINT i = 0; i < rules->conflicts.count; ++i) {
        const ConflictData& conflict = rules->conflicts.records[i];
        if (conflict.type == kConflictGate) {
            ++gates;
            // The return value is not needed: a stop ends only this conflict, and the remaining
            // gates are still evaluated.
            conflict.Evaluate(ruleBits, rules, sheet);
        }
    }
    // With two gates and no bit set by either, the acted conflicts are skipped. With no gates at
    // all they are always evaluated.
    if (gates != 0 && !ruleBits->Any()) {
        return false;
    }
    // Without this, rules reported by a gate would reach the handlers as if an acted conflict had
    // raised them.
    ruleBits->Clear();
    for (UINT i = 0; i < rules->conflicts.count; ++i) {
        const ConflictData& conflict = rules->conflicts.records[i];
        if (conflict.type == kConflictActed) {
            conflict.Evaluate(ruleBits, rules, sheet);
        }
    }
    return ruleBits->Any();
}

// Drops the snapshot and makes the block that was current before the check current again.
void RestoreWorkingBlock(SettingTable* table, SettingBlock* snapshot, SettingBlock* working)
{
    table->RemoveBlock(snapshot);
    table->SelectBlock(working);
}

}  // namespace

// Tries the value on a clone of the current block and returns 1 to accept or 0 to refuse. An
// accepted change that raised no action leaves the working block current without the new value;
// one the user confirmed leaves the snapshot in its place, with the new value and all proposals.
INT ConflictChecker::CheckSettingChange(HWND pageWindow, UINT settingId, DWORD newValue, SheetContext* sheet)
{
    SettingTable* table = sheet != nullptr ? sheet->table : nullptr;
    // Device options and user records are not checked.
    if (table == nullptr || table->CurrentGroup() == nullptr || table->CurrentGroup()->category != kCategoryDocument) {
        return 1;
    }
    // A load that failed part-way is tried again on the next check; until it succeeds the change
    // is refused, because the rules are not all known.
    if (!complete_) {
        complete_ = node != nullptr && ReadRules();
        if (!complete_) {
            return 0;
        }
    }
    // No rules for the model means nothing can conflict, so the change is accepted.
    ConditionEvaluator* rules = node != nullptr ? node->conditions : nullptr;
    if (rules == nullptr) {
        return 1;
    }
    // Id 0 stands for no change in progress, so it cannot be checked.
    if (settingId == 0) {
        return 0;
    }
    SettingBlock* working = table->CurrentBlock();
    if (working == nullptr) {
        return 0;
    }
    // Saved now because the working block is already removed when the snapshot takes over its
    // number.
    const UINT workingNumber = working->number;
    SettingBlock* snapshot = CloneSettingBlock(working);
    if (snapshot == nullptr) {
        return 0;
    }
    snapshot->number = kSnapshotBlock;
    if (!table->AddBlock(snapshot, nullptr, 0)) {
        // The table did not take the clone, so it is freed here. Once added, it leaves through
        // RemoveBlock instead.
        MemFree(snapshot);
        return 0;
    }
    // SetCurrentDword writes to the current block, so the snapshot must be selected first or the
    // trial value would land in the working block.
    table->SelectBlock(snapshot);

    CheckScope scope(this, sheet, settingId);
    // Written before the evaluation so that the rules see the settings as if the change had been
    // made.
    table->SetCurrentDword(static_cast<INT>(settingId), newValue);
    ruleBits.Clear();
    actionBits.Clear();
    if (!EvaluateRules(rules, &ruleBits, sheet)) {
        RestoreWorkingBlock(table, snapshot, working);
        return 1;
    }

    // The scope owns the list from here, so every later return detaches and frees it.
    scope.list = new (std::nothrow) SettingChangeList(settingId);
    if (scope.list == nullptr) {
        RestoreWorkingBlock(table, snapshot, working);
        return 0;
    }
    // Attached before any handler runs; from now on the rules take the changing id from this list.
    sheet->changes = scope.list;
    RunHandlers(ruleTable, ruleTableCount, kConflictRuleCount, ruleBits, &ruleBits, &actionBits, rules, sheet);
    // Rules fired, but none of their handlers asked for an action, so the change is accepted.
    if (!actionBits.Any()) {
        RestoreWorkingBlock(table, snapshot, working);
        return 1;
    }
    RunHandlers(actionTable, actionTableCount, kConflictActionCount, actionBits, &ruleBits, &actionBits, rules, sheet);

    SettingChangeArray proposed;
    scope.list->Collect(&proposed, 0);
    UINT confirmCount = 0;
    for (UINT i = 0; i < proposed.count; ++i) {
        // Forced and Confirm proposals alike go into the snapshot, so it holds the complete
        // outcome before the user is asked.
        table->SetCurrentDword(static_cast<INT>(proposed.items[i].id), proposed.items[i].proposed);
        if (proposed.items[i].kind == static_cast<UINT>(ChangeKind::Confirm)) {
            ++confirmCount;
        }
    }

    // Stays 0 unless the user agrees. With two Forced proposals and no Confirm, no dialog opens,
    // the change is refused and both forced values are written to the working block.
    INT result = 0;
    if (confirmCount != 0) {
        PageRecord record = {};
        record.size = sizeof(PageRecord);
        record.dialogId = kConflictDialogId;
        record.owner = sheet;
        // Modal to the page; no lock is held while the user answers.
        const ConflictDialogProcs procedures = RegisteredConflictDialog();
        if (procedures.dialog != nullptr) {
            const INT_PTR answer = DialogBoxFromResource(sheet->uiModule, sheet->dialogModule, kConflictDialogId,
                                                         pageWindow, procedures.dialog, reinterpret_cast<LPARAM>(&record));
            // Anything other than IDOK refuses, including the -1 of a dialog that could not be
            // created.
            result = answer == IDOK ? 1 : 0;
        }
    }
    if (result == 1) {
        // The snapshot replaces the working block under its old number, so lookups by number find
        // the confirmed settings.
        table->RemoveBlock(working);
        snapshot->number = workingNumber;
        table->SelectBlock(snapshot);
    } else {
        RestoreWorkingBlock(table, snapshot, working);
        // The working block is current again, so forced values are written there even though the
        // change was refused; Confirm proposals are dropped with the snapshot.
        for (UINT i = 0; i < proposed.count; ++i) {
            if (proposed.items[i].kind == static_cast<UINT>(ChangeKind::Forced)) {
                table->SetCurrentDword(static_cast<INT>(proposed.items[i].id), proposed.items[i].proposed);
            }
        }
    }
    // A NULL page would enumerate every top-level dialog instead.
    const WNDENUMPROC refresh = RegisteredConflictDialog().refresh;
    // Runs after either answer, since a refused change may still have forced values to show. The
    // list and changing id are still set at this point, because the scope ends only on return.
    if (pageWindow != nullptr && refresh != nullptr) {
        EnumChildWindows(pageWindow, refresh, reinterpret_cast<LPARAM>(sheet));
    }
    return result;
}
