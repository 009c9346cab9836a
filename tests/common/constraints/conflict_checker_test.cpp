// The constraint engine on the installed package with a rules file of the test's
// own and handlers of the test's own: each change runs from inside a page dialog,
// the conflict dialog's answer is scripted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/constraints/conflict_checker.h"
#include "common/constraints/sheet_context.h"
#include "common/database/definition_views.h"
#include "common/database/driver_data.h"
#include "common/database/driver_file_table.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_table.h"
#include "common/services/system_wrappers.h"
#include "tests/host/user32/dialog_template_builder.h"
#include "tests/support/driver_fixture.h"

namespace {

// Gate: any change but Copies (12). Then, in file order: Duplex 2 on paper 20 ->
// rule 5; LayoutSelection 3 -> rule 6; DefaultSource 4 -> rule 7; PrintMode 9 -> rule 8.
constexpr char kRules[] = R"(<?xml version="1.0"?>
<ErrorCheckDefinition>
  <ConflictData id="1" type="2"><ConditionDataList>0</ConditionDataList></ConflictData>
  <ConflictData id="2" type="1"><ConditionDataList>1,2,3,4</ConditionDataList></ConflictData>
  <ConflictData id="3" type="0"><ConditionDataList>10</ConditionDataList></ConflictData>
  <ConditionData><IfBlock>0</IfBlock><ThenBlock>5</ThenBlock></ConditionData>
  <ConditionData><IfBlock>1,2,6</IfBlock><ThenBlock>6</ThenBlock></ConditionData>
  <ConditionData><IfBlock>3</IfBlock><ThenBlock>7</ThenBlock></ConditionData>
  <ConditionData><IfBlock>4</IfBlock><ThenBlock>8</ThenBlock></ConditionData>
  <ConditionData><IfBlock>5</IfBlock><ThenBlock>9</ThenBlock></ConditionData>
  <ConditionData><ErrCode>1</ErrCode></ConditionData>
  <ConditionData><ErrCode>5</ErrCode></ConditionData>
  <ConditionData><ErrCode>6</ErrCode></ConditionData>
  <ConditionData><ErrCode>7</ErrCode></ConditionData>
  <ConditionData><ErrCode>8</ErrCode></ConditionData>
  <ConditionData><ErrCode>9</ErrCode></ConditionData>
  <ExpressionData>9,0,0,0,0,0,0,2,12</ExpressionData>
  <ExpressionData>2,16,1,2</ExpressionData>
  <ExpressionData>2,8,1,20</ExpressionData>
  <ExpressionData>2,66,1,3</ExpressionData>
  <ExpressionData>2,13,1,4</ExpressionData>
  <ExpressionData>2,204,1,9</ExpressionData>
  <ExpressionData>1,1</ExpressionData>
</ErrorCheckDefinition>
)";

// Borrowed pointer to the fixture's sheet_, through which the handlers below reach the table and
// the proposal list. SetUp sets it once the sheet is filled in, and TearDown clears it before the
// table is deleted.
SheetContext* g_sheet = nullptr;
// Ids of the action handlers in the order they ran. SetUp empties it, and a test compares the
// whole vector, so an action that runs twice or out of turn shows up as well as a missing one.
std::vector<UINT> g_actionsRun;

constexpr UINT Id(SettingId id) { return static_cast<UINT>(id); }

// Reads the block that is current at the moment of the call. Inside a handler that is whatever
// block the checker has selected, so the result must not be kept across a check.
DWORD Value(SettingId id)
{
    return GetSettingDword(g_sheet->table->CurrentBlock(), id);
}
// Records the setting's present value beside the proposed one, which is what the conflict dialog
// later prints as its second column. It needs g_sheet->changes, so it can be called from a handler
// during a check but not after it, when the list is detached.
void Propose(SettingId id, ChangeKind kind, DWORD proposed)
{
    g_sheet->changes->Add(SettingChange{Id(id), static_cast<UINT>(kind), Value(id), proposed});
}

// One handler serves four rules and looks at the rule bits instead of being told which rule it
// runs for. If rules 5 and 6 both fired, either call would set actions 8 and 9; setting a bit
// twice changes nothing.
UINT RequestFor(ConflictBits* rules, ConflictBits* actions, ConditionEvaluator*, SheetContext*)
{
    // The loop stops at 7 so that rule 8 has a handler and still requests no action, the case of
    // the "rule without actions" row.
    for (UINT rule = 5; rule <= 7; ++rule) {
        if (rules->Test(rule)) {
            actions->Set(rule + 3);   // rules 5, 6, 7 -> actions 8, 9, 10; rule 8 requests nothing
        }
    }
    return 1;
}
// Makes two proposals for Duplex so that the replacement shows. Were the first one to stand,
// accepting would leave Duplex at 3 and there would be nothing to confirm; the "user accepts" row
// expects 1, with PagesPerSheet at 2.
UINT ProposeDuplexOff(ConflictBits*, ConflictBits*, ConditionEvaluator*, SheetContext*)
{
    g_actionsRun.push_back(8);
    Propose(SettingId::Duplex, ChangeKind::Dependent, 3);
    Propose(SettingId::PagesPerSheet, ChangeKind::Dependent, 2);
    Propose(SettingId::Duplex, ChangeKind::Confirm, 1);   // the later proposal for Duplex wins, kind included
    return 1;
}
// Proposes a dependent change without one to confirm. The check then opens no dialog and refuses,
// and PagesPerSheet keeps its 1 instead of taking the 4.
UINT ProposeOnlyDependent(ConflictBits*, ConflictBits*, ConditionEvaluator*, SheetContext*)
{
    g_actionsRun.push_back(9);
    Propose(SettingId::PagesPerSheet, ChangeKind::Dependent, 4);
    return 1;
}
// Pairs a forced change with a dependent one to tell them apart on refusal: the test expects
// Copies to go from 5 to 1 although the check returns 0, while PagesPerSheet stays at 1.
UINT ProposeForced(ConflictBits*, ConflictBits*, ConditionEvaluator*, SheetContext*)
{
    g_actionsRun.push_back(10);
    Propose(SettingId::Copies, ChangeKind::Forced, 1);
    Propose(SettingId::PagesPerSheet, ChangeKind::Dependent, 9);
    return 1;
}

const ConflictHandlerEntry kRuleTable[] = {{5, RequestFor}, {6, RequestFor}, {7, RequestFor}, {8, RequestFor}};
// The ids must match the bits that RequestFor sets, which are the rule number plus 3, and the
// numbers the handlers push to g_actionsRun.
const ConflictHandlerEntry kActionTable[] = {{8, ProposeDuplexOff}, {9, ProposeOnlyDependent}, {10, ProposeForced}};

// The dialog the check runs, as the test's own framework: the list control gets the confirmed
// proposals of its record's sheet as "setting\tcurrent\tproposed\r\n" lines; OK and Cancel end it.
INT_PTR CALLBACK ProposalDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // For WM_INITDIALOG, lParam is the value given to the call that created the dialog; here it
    // has to be a PageRecord.
    if (message == WM_INITDIALOG) {
        const auto* record = reinterpret_cast<const PageRecord*>(lParam);
        // The size and dialog id are checked before the owner is followed. On a mismatch the list
        // control stays unfilled, so the comparison of its text in the test fails instead of the
        // procedure crashing.
        if (record == nullptr || record->size != sizeof(PageRecord) || record->dialogId != kConflictDialogId ||
            record->owner == nullptr || record->owner->changes == nullptr)
            return TRUE;
        SettingChangeArray rows;
        record->owner->changes->Collect(&rows, static_cast<UINT>(ChangeKind::Confirm));
        std::u16string text;
        for (UINT i = 0; i < rows.count; ++i) {
            for (UINT value : {rows.items[i].id, rows.items[i].current, rows.items[i].proposed}) {
                const std::string number = std::to_string(value);
                text += std::u16string(number.begin(), number.end());
                text += u'\t';
            }
            // Each value was followed by a tab, so the last tab of the row becomes the carriage
            // return: "16\t2\t1\t" turns into "16\t2\t1\r\n". The text cannot be empty here,
            // because three values have just been added.
            text.back() = u'\r';
            text += u'\n';
        }
        SetWindowTextW(GetDlgItem(dialog, kConflictListControlId), text.c_str());
        return TRUE;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        // The button id becomes the dialog's result, which is how the checker learns whether the
        // user accepted.
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// The refresh after a check: each page control asked to show its value again.
BOOL CALLBACK RefreshPageChild(HWND child, LPARAM lParam)
{
    // The message goes to the parent, with the control id in wParam, because the page procedure
    // does the refreshing. lParam is passed on unchanged.
    SendMessageW(GetParent(child), SheetMsg::RefreshControl, static_cast<WPARAM>(GetDlgCtrlID(child)), lParam);
    // TRUE keeps the enumeration going. FALSE would end it after the first control, and the count
    // of two refreshes would not be reached.
    return TRUE;
}

int g_refreshes = 0;
INT_PTR CALLBACK PageProc(HWND, UINT message, WPARAM, LPARAM)
{
    if (message == SheetMsg::RefreshControl) {
        ++g_refreshes;
    }
    return FALSE;
}

struct Snapshot {
    std::vector<UINT> numbers;   // of category 0
    UINT currentNumber;
};

class ConflictCheckerTest : public DriverTest {
protected:
    // The order matters: the rules path must be replaced before the checker is built, since its
    // construction is what loads the rules into the node, and the sheet is filled in last from
    // objects that already exist.
    void SetUp() override
    {
        DriverTest::SetUp();
        InstallPackage();
        // The model's rules file is replaced by the test's own before the checker reads it.
        const std::u16string rules = WriteDriverFile(u"TESTEC.XML", kRules);
        DriverData* node = GetDriverData(printer_, info_);
        ASSERT_NE(nullptr, node);
        // With TestRules() false the loop body never runs, so the package's own rules file stays
        // in the list.
        for (UINT i = 0; TestRules() && i < node->fileList.fileCount; ++i) {
            if (node->fileList.files[i].kind == static_cast<UINT>(FileKind::ErrorCheckDefinition)) {
                lstrcpynW(node->fileList.files[i].path, rules.c_str(), 260);
            }
        }
        definitions_ = new DefinitionView(printer_, info_);
        infos_ = new PrinterInfoView(printer_, info_);
        checker_ = new ConflictChecker(printer_, info_);
        ASSERT_NE(nullptr, node->conditions);
        if (TestRules()) {
            checker_->ruleTable = kRuleTable;
            checker_->ruleTableCount = static_cast<UINT>(std::size(kRuleTable));
            checker_->actionTable = kActionTable;
            checker_->actionTableCount = static_cast<UINT>(std::size(kActionTable));
        }
        // The table is built on definitions_, so the view has to outlive it; TearDown deletes them
        // in that order.
        table_ = new SettingTable(definitions_);
        SettingBlock* working = BuildSettingBlock(definitions_, kCategoryDocument, kWorkingBlock);
        ASSERT_NE(nullptr, working);
        ASSERT_EQ(1, table_->AddBlock(working, nullptr, 0));
        ASSERT_EQ(1, table_->AddBlock(CloneSettingBlock(working), nullptr, 0));
        // The clone carries the same number as the working block, so it is fetched by position 1
        // and then renumbered. A lookup by number could not tell the two apart.
        table_->GetBlock(0, 1, kBlockByPosition, 0)->number = kCommittedBlock;
        ASSERT_EQ(1, table_->Select(kCategoryDocument, kWorkingBlock));
        // Starting values under which none of the test's rules 5 to 8 fires: Duplex is not 2,
        // paper not 20, layout not 3, source not 4 and print mode not 9. A row therefore brings
        // about its own conflict.
        const std::pair<SettingId, DWORD> defaults[] = {
            {SettingId::PaperSize, 9}, {SettingId::Copies, 5}, {SettingId::DefaultSource, 7}, {SettingId::Duplex, 1},
            {SettingId::LayoutSelection, 0}, {SettingId::PagesPerSheet, 1}, {SettingId::PrintMode, 0},
        };
        for (auto [id, value] : defaults) {
            ASSERT_NE(kSettingRefused, SetSettingDword(working, id, value)) << Id(id);
        }
        dialogModule_ = LoadModule(DriverFileTable(printer_, info_).FindFile(static_cast<UINT>(FileKind::DialogModule)));
        ASSERT_NE(nullptr, dialogModule_);
        sheet_ = SheetContext{};
        sheet_.printer = printer_;
        sheet_.printerInfo = info_;
        sheet_.dialogModule = dialogModule_;
        sheet_.definitions = definitions_;
        sheet_.printerInfos = infos_;
        sheet_.checker = checker_;
        sheet_.table = table_;
        g_sheet = &sheet_;
        // The registration outlives a single test, so it is renewed here. Otherwise the null
        // callbacks set by the test without a dialog would carry over to the next one.
        RegisterConflictDialog({ProposalDialogProc, RefreshPageChild});
        g_actionsRun.clear();
        g_refreshes = 0;
    }
    // Asked by SetUp, not by the constructor, so the override of a derived fixture takes effect.
    virtual bool TestRules() const { return true; }

    // Tests also call this between rows, followed by SetUp, so it must release everything that
    // SetUp creates. The objects go before the views they were built on.
    void TearDown() override
    {
        g_sheet = nullptr;
        delete table_;
        delete checker_;
        delete infos_;
        delete definitions_;
        FreeModule(dialogModule_);
        DriverTest::TearDown();
    }

    // Runs the check from inside a page dialog with two controls, as a control handler would.
    // `answer` plays the user in the conflict dialog, when one opens.
    INT CheckFromPage(SettingId id, DWORD value, host::DialogScript answer = nullptr)
    {
        testing_support::DialogTemplateBuilder page(false, 0, u"Page");
        page.Item(1001, 0x80, u"A").Item(1002, 0x81, u"B");
        // A value the check does not return in these tests, so a page script that did not run is
        // not mistaken for a refusal.
        INT result = -1;
        // Scripts are taken in the order the dialogs open: this one for the page, the one queued
        // below for the conflict dialog. Capturing locals by reference works because
        // DialogBoxIndirectParamW is modal and returns after the page has ended.
        host::ScriptNextDialog([&](HWND pageWindow) {
            result = checker_->CheckSettingChange(pageWindow, Id(id), value, &sheet_);
            // Closes the page once the check is over; without it the modal loop would keep
            // running.
            EndDialog(pageWindow, IDOK);
        });
        if (answer) {
            host::ScriptNextDialog(answer);
        }
        DialogBoxIndirectParamW(nullptr, page.Template(), nullptr, PageProc, 0);
        return result;
    }

    // Looks the block up by number each time, because an accepted conflict puts another block in
    // its place and a pointer kept from before would no longer be the working block.
    SettingBlock* Working() { return table_->GetBlock(0, kWorkingBlock, kBlockByNumber, 0); }

    DefinitionView* definitions_ = nullptr;
    PrinterInfoView* infos_ = nullptr;
    ConflictChecker* checker_ = nullptr;
    SettingTable* table_ = nullptr;
    HMODULE dialogModule_ = nullptr;
    SheetContext sheet_{};
};

enum class Answer { None, Ok, Cancel };

struct ChangeCase {
    const char* name;
    std::vector<std::pair<SettingId, DWORD>> preset;   // on the working block before the check
    SettingId id;
    DWORD value;
    Answer answer;
    // 1 when the change may go ahead, 0 when it is refused.
    INT result;
    std::vector<std::pair<SettingId, DWORD>> expected;   // working block afterwards
    std::vector<UINT> actions;
    bool dialog;
    bool refreshed;
};

}  // namespace

TEST_F(ConflictCheckerTest, ChangesAreAcceptedAmendedOrRefused)
{
    // The "user accepts" row, traced: paper is not setting 12, so the gate fires; Duplex 2 and
    // paper 20 fire rule 5, which requests action 8; its confirmed proposal opens the dialog, and
    // OK leaves paper 20, Duplex 1 and 2 pages per sheet. Where nothing fires, the check returns 1
    // but does not write the value: Copies stays 5 after asking for 40.
    const ChangeCase cases[] = {
        {"gate fires nothing", {}, SettingId::Copies, 40, Answer::None, 1, {{SettingId::Copies, 5}}, {}, false, false},
        {"rules fire nothing", {}, SettingId::Duplex, 2, Answer::None, 1,
         {{SettingId::Duplex, 1}, {SettingId::PaperSize, 9}}, {}, false, false},
        {"rule without actions", {}, SettingId::PrintMode, 9, Answer::None, 1, {{SettingId::PrintMode, 0}}, {}, false,
         false},
        {"user accepts", {{SettingId::Duplex, 2}}, SettingId::PaperSize, 20, Answer::Ok, 1,
         {{SettingId::PaperSize, 20}, {SettingId::Duplex, 1}, {SettingId::PagesPerSheet, 2}}, {8}, true, true},
        {"user cancels", {{SettingId::Duplex, 2}}, SettingId::PaperSize, 20, Answer::Cancel, 0,
         {{SettingId::PaperSize, 9}, {SettingId::Duplex, 2}, {SettingId::PagesPerSheet, 1}}, {8}, true, true},
        {"only dependents", {}, SettingId::LayoutSelection, 3, Answer::None, 0,
         {{SettingId::LayoutSelection, 0}, {SettingId::PagesPerSheet, 1}}, {9}, false, true},
        {"forced survives refusal", {}, SettingId::DefaultSource, 4, Answer::None, 0,
         {{SettingId::DefaultSource, 7}, {SettingId::Copies, 1}, {SettingId::PagesPerSheet, 1}}, {10}, false, true},
    };
    for (const ChangeCase& row : cases) {
        SCOPED_TRACE(row.name);
        // SetUp has already run for the first row, recognised by its address.
        if (&row != cases) {   // a fresh sheet per row
            TearDown();
            SetUp();
        }
        for (auto [id, value] : row.preset) {
            SetSettingDword(table_->CurrentBlock(), id, value);
        }
        SettingBlock* before = table_->CurrentBlock();
        std::u16string listText;
        UINT changingDuringDialog = 0;
        bool listAttached = false;
        host::DialogScript answer;
        if (row.answer != Answer::None) {
            answer = [&](HWND dialog) {
                // Read while the dialog is open, because the id and the list are withdrawn when
                // the check ends; the expectations further down find 0 and null.
                changingDuringDialog = ChangingSettingId(&sheet_);
                listAttached = sheet_.changes != nullptr;
                WCHAR text[1024] = {};
                SendMessageW(GetDlgItem(dialog, kConflictListControlId), WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
                listText = text;
                // Goes through the dialog procedure as a button click would, instead of ending the
                // dialog directly.
                SendMessageW(dialog, WM_COMMAND, row.answer == Answer::Ok ? IDOK : IDCANCEL, 0);
            };
        }
        host::ClearDialogRuns();
        EXPECT_EQ(row.result, CheckFromPage(row.id, row.value, answer));

        SettingBlock* working = Working();
        ASSERT_NE(nullptr, working);
        EXPECT_EQ(working, table_->CurrentBlock());
        EXPECT_EQ(nullptr, table_->GetBlock(0, kSnapshotBlock, kBlockByNumber, 0));
        // With no buffer the call yields the count: the working and the committed block, hence no
        // snapshot left over.
        EXPECT_EQ(2, table_->ListNumbers(0, nullptr, 0));
        EXPECT_EQ(row.result == 1 && row.dialog, working != before);   // accepted: the snapshot took its place
        for (auto [id, value] : row.expected) {
            EXPECT_EQ(value, GetSettingDword(working, id)) << "setting " << Id(id);
        }
        EXPECT_EQ(row.actions, g_actionsRun);
        EXPECT_EQ(row.refreshed ? 2 : 0, g_refreshes);   // one per page control
        EXPECT_EQ(nullptr, sheet_.changes);
        EXPECT_EQ(0u, ChangingSettingId(&sheet_));
        const auto runs = host::DialogRuns();
        ASSERT_EQ(row.dialog ? 2u : 1u, runs.size());   // the page, then the conflict dialog
        if (row.dialog) {
            // Entry 0 is the conflict dialog, although it opens from inside the page: the inner
            // dialog ends first.
            EXPECT_EQ(kConflictDialogId, runs[0].templateId);
            EXPECT_EQ(Id(row.id), changingDuringDialog);
            EXPECT_TRUE(listAttached);
            // Only the confirmed change reaches the dialog: Duplex from 2 to 1.
            EXPECT_EQ(u"16\t2\t1\r\n", listText);
        }
    }
}

// Without a framework to ask the user, a change that needs consent is refused and no dialog
// opens; changes that need none still pass.
TEST_F(ConflictCheckerTest, NoDialogToAskRefusesWhatNeedsConsent)
{
    RegisterConflictDialog({nullptr, nullptr});
    // With Duplex at 2, asking for paper 20 fires rule 5, whose action contains a proposal to
    // confirm.
    SetSettingDword(table_->CurrentBlock(), SettingId::Duplex, 2);
    host::ClearDialogRuns();
    EXPECT_EQ(0, CheckFromPage(SettingId::PaperSize, 20));
    EXPECT_EQ(9u, GetSettingDword(Working(), SettingId::PaperSize));
    EXPECT_EQ(2u, GetSettingDword(Working(), SettingId::Duplex));
    EXPECT_EQ(1u, host::DialogRuns().size());   // the page only
    EXPECT_EQ(0, g_refreshes);
    EXPECT_EQ(1, CheckFromPage(SettingId::Copies, 40));
}

TEST_F(ConflictCheckerTest, UncheckedChanges)
{
    // Device options are not checked; id 0 is refused; no current block is refused.
    table_->Select(kCategoryDeviceOption, 0);
    // Accepted without running a handler, although the same sheet has rules.
    EXPECT_EQ(1, CheckFromPage(SettingId::Duplex, 2));
    table_->Select(kCategoryDocument, kWorkingBlock);
    EXPECT_EQ(0, CheckFromPage(SettingId{}, 2));
    table_->Select(kCategoryDocument, 42);
    // There is no block 42, so the selection leaves the table without a current block.
    EXPECT_EQ(0, CheckFromPage(SettingId::Duplex, 2));
    EXPECT_TRUE(g_actionsRun.empty());
    EXPECT_EQ(0, g_refreshes);
    // A caller's own block numbered 3 is never taken for the snapshot.
    SettingBlock* own = CloneSettingBlock(Working());
    own->number = kSnapshotBlock;
    table_->AddBlock(own, nullptr, 0);
    // The selection of 42 has to be undone, or the check below would again find no current block.
    table_->Select(kCategoryDocument, kWorkingBlock);
    SetSettingDword(Working(), SettingId::Duplex, 2);
    EXPECT_EQ(1, CheckFromPage(SettingId::PaperSize, 20, [](HWND dialog) { EndDialog(dialog, IDOK); }));
    // Had the checker looked for its snapshot by number, it could have picked this block and
    // written paper 20 into it. It must keep 9 while the working block changes.
    EXPECT_EQ(9u, GetSettingDword(own, SettingId::PaperSize));
    EXPECT_EQ(20u, GetSettingDword(Working(), SettingId::PaperSize));
}

TEST_F(ConflictCheckerTest, NoRulesAcceptEverything)
{
    ConflictChecker empty(printer_, info_);
    empty.Reset();   // no node: nothing to check
    EXPECT_EQ(1, empty.CheckSettingChange(nullptr, Id(SettingId::PaperSize), 20, &sheet_));
    // Id 0 is accepted here but refused in the test above, so the absence of rules is decided
    // before the id is looked at.
    EXPECT_EQ(1, empty.CheckSettingChange(nullptr, 0, 20, &sheet_));
    EXPECT_EQ(2, table_->ListNumbers(0, nullptr, 0));
}

TEST_F(ConflictCheckerTest, FailuresRefuseAndLeaveTheWorkingBlock)
{
    struct FailureCase {
        const char* api;
        int nth;
    };
    // In both rows the first call fails: one stops the check before it has a copy to work on, the
    // other after the handlers have run. Either way the original block must still be in place,
    // unchanged.
    const FailureCase cases[] = {
        {"GlobalAlloc", 1},               // the snapshot
        {"DialogBoxIndirectParamW", 1},   // counts as declined
    };
    for (const FailureCase& row : cases) {
        SCOPED_TRACE(row.api);
        if (&row != cases) {
            TearDown();
            SetUp();
        }
        SettingBlock* before = Working();
        SetSettingDword(before, SettingId::Duplex, 2);
        host::ClearDialogRuns();
        // Set right before the check, so the allocations of the fixture do not use up the count.
        // For the same reason the check is called without a page dialog, whose own
        // DialogBoxIndirectParamW call would be the one to fail.
        host::InjectFailure(row.api, row.nth);
        EXPECT_EQ(0, checker_->CheckSettingChange(nullptr, Id(SettingId::PaperSize), 20, &sheet_));
        host::ClearFaults();
        EXPECT_EQ(before, table_->CurrentBlock());
        EXPECT_EQ(before, Working());
        EXPECT_EQ(9u, GetSettingDword(before, SettingId::PaperSize));
        EXPECT_EQ(2u, GetSettingDword(before, SettingId::Duplex));
        EXPECT_EQ(2, table_->ListNumbers(0, nullptr, 0));
        EXPECT_TRUE(host::DialogRuns().empty());
        EXPECT_EQ(nullptr, sheet_.changes);
        EXPECT_EQ(0u, ChangingSettingId(&sheet_));
    }
}

// The handlers read the id being checked from their own checker: a second sheet
// checking at the same time is not disturbed.
TEST_F(ConflictCheckerTest, ChangingIdBelongsToTheChecker)
{
    // Static because a lambda stored as a plain handler pointer cannot capture. It is reset below,
    // since statics keep their value when a test is repeated.
    static UINT seenInHandler;
    static const ConflictHandlerEntry kSpy[] = {{5, [](ConflictBits*, ConflictBits*, ConditionEvaluator*, SheetContext* sheet) -> UINT {
                                                     seenInHandler = ChangingSettingId(sheet);
                                                     return 1;
                                                 }}};
    seenInHandler = 0;
    ConflictChecker other(printer_, info_);
    // The copy shares the table and views with sheet_ and differs in its checker, so an id kept
    // per table would show up in both.
    SheetContext otherSheet = sheet_;
    otherSheet.checker = &other;
    checker_->ruleTable = kSpy;
    checker_->ruleTableCount = 1;
    SetSettingDword(Working(), SettingId::Duplex, 2);
    // rule without actions
    EXPECT_EQ(1, checker_->CheckSettingChange(nullptr, Id(SettingId::PaperSize), 20, &sheet_));
    // 8 is the id of PaperSize, the setting being checked.
    EXPECT_EQ(8u, seenInHandler);
    EXPECT_EQ(0u, ChangingSettingId(&otherSheet));
    EXPECT_EQ(0u, checker_->ChangingId());
}

// The package's own rules and handlers.
class PackageRulesCheckTest : public ConflictCheckerTest {
protected:
    // Leaves both the rules file and the handler tables as the package and the checker's
    // constructor provide them.
    bool TestRules() const override { return false; }
};

TEST_F(PackageRulesCheckTest, ChangesAgainstTheModelsRules)
{
    struct PackageCase {
        const char* name;
        std::vector<std::pair<SettingId, DWORD>> preset;
        SettingId id;
        DWORD value;
        Answer answer;
        INT result;
        std::vector<std::pair<SettingId, DWORD>> expected;
        bool dialog;
    };
    // Source 4 cannot go with duplex 2 under the model's rules. Accepting moves the source to 7
    // and applies the duplex; cancelling leaves source 4 and Duplex 1.
    const PackageCase cases[] = {
        {"copies pass the gate untouched", {}, SettingId::Copies, 3, Answer::None, 1,
         {{SettingId::Copies, 5}, {SettingId::DefaultSource, 7}}, false},
        {"duplex from manual feed, accepted", {{SettingId::DefaultSource, 4}}, SettingId::Duplex, 2, Answer::Ok, 1,
         {{SettingId::Duplex, 2}, {SettingId::DefaultSource, 7}}, true},
        {"duplex from manual feed, cancelled", {{SettingId::DefaultSource, 4}}, SettingId::Duplex, 2, Answer::Cancel, 0,
         {{SettingId::Duplex, 1}, {SettingId::DefaultSource, 4}}, true},
    };
    for (const PackageCase& row : cases) {
        SCOPED_TRACE(row.name);
        if (&row != cases) {
            TearDown();
            SetUp();
        }
        for (auto [id, value] : row.preset) {
            SetSettingDword(table_->CurrentBlock(), id, value);
        }
        std::u16string listText;
        host::DialogScript answer;
        if (row.answer != Answer::None) {
            answer = [&](HWND dialog) {
                WCHAR text[1024] = {};
                SendMessageW(GetDlgItem(dialog, kConflictListControlId), WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
                listText = text;
                SendMessageW(dialog, WM_COMMAND, row.answer == Answer::Ok ? IDOK : IDCANCEL, 0);
            };
        }
        host::ClearDialogRuns();
        EXPECT_EQ(row.result, CheckFromPage(row.id, row.value, answer));
        SettingBlock* working = Working();
        ASSERT_NE(nullptr, working);
        EXPECT_EQ(working, table_->CurrentBlock());
        EXPECT_EQ(nullptr, table_->GetBlock(0, kSnapshotBlock, kBlockByNumber, 0));
        for (auto [id, value] : row.expected) {
            EXPECT_EQ(value, GetSettingDword(working, id)) << "setting " << Id(id);
        }
        EXPECT_EQ(row.dialog ? 2u : 1u, host::DialogRuns().size());
        if (row.dialog) {
            // Looks for the end of a line that changes 4 to 7, which is the source. Other lines
            // may stand in the list, so the whole text is not compared.
            EXPECT_NE(std::u16string::npos, listText.find(u"\t4\t7\r\n")) << std::string(listText.begin(), listText.end());
        }
        EXPECT_EQ(nullptr, sheet_.changes);
        EXPECT_EQ(0u, ChangingSettingId(&sheet_));
    }
}
