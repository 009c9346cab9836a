// The page framework through its dialog procedure: which handlers get which framework
// messages, how a handled change refreshes the controls that show it and marks the page
// changed, the lock rule, the visibility rules, and the dialog runners' results.
#include <gtest/gtest.h>

#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <vector>

#include "common/database/definition_views.h"
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "host/testing.h"
#include "tests/host/user32/dialog_template_builder.h"
#include "tests/support/control_handler_fixture.h"
#include "ui/controls/page_framework.h"

namespace {

struct Call {
    UINT id;       // the control the handler was called for
    UINT message;
    WPARAM wParam;
    bool operator==(const Call&) const = default;
};
std::vector<Call> g_calls;
std::vector<std::pair<INT, DWORD>> g_changes;   // what the next WM_COMMAND handler sets
LRESULT g_commandResult = 0;
std::vector<std::pair<WPARAM, HWND>> g_sheetChanges;   // PSM_CHANGED at the page's parent

LRESULT CALLBACK Recording(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    const UINT id = CmnGetControlId(dialog, message, wParam, lParam);
    g_calls.push_back({id, message, wParam});
    if (message == WM_COMMAND) {
        SheetContext* sheet = CmnGetSheetContext(dialog);
        for (auto [setting, value] : g_changes)
            sheet->table->SetCurrentDword(setting, value);
        g_changes.clear();
        return g_commandResult;
    }
    return message == SheetMsg::InitPage ? 7 : 0;
}

INT_PTR CALLBACK SheetFrame(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == PSM_CHANGED)
        g_sheetChanges.emplace_back(wParam, reinterpret_cast<HWND>(lParam));
    return FALSE;
}

constexpr INT kShared = 12;      // shown by 201 and 202
constexpr INT kOther = 13;       // shown by 203 and 204
constexpr INT kQuiet = 14;       // DataMode bit 2: shown by 205, no page change
constexpr UINT kPageId = 100;

class PageFramework : public HandlerTest {
protected:
    void SetUp() override
    {
        HandlerTest::SetUp();
        Plant({{kShared, u"int", u"1", 4, 0, 0, 0, 100}, {kOther, u"int", u"1", 4, 0, 0, 0, 100},
               {kQuiet, u"int", u"1", 4, 4, 0, 0, 100}},
              {{201, 99, {kShared}}, {202, 99, {kShared}}, {203, 99, {kOther}}, {204, 99, {kOther}, {}, 8},
               {205, 99, {kQuiet}}, {static_cast<INT>(kPageId), 0, {}}});
        for (INT id : {201, 202, 203, 204, 205, static_cast<INT>(kPageId)})
            sheet_.resources->Find(id)->handler = Recording;
        SetDependents(kShared, {201, 202});
        SetDependents(kOther, {203, 204});
        SetDependents(kQuiet, {205});
        g_calls.clear();
        g_changes.clear();
        g_sheetChanges.clear();
        g_commandResult = 0;
    }
    void TearDown() override
    {
        if (page_window_ != nullptr)
            DestroyWindow(page_window_);
        if (frame_ != nullptr)
            DestroyWindow(frame_);
        HandlerTest::TearDown();
    }

    // A page (created as the property sheet creates it) or a dialog with controls 201-205 and 300
    // (no record), inside a frame that records PSM_CHANGED.
    HWND Open(bool asPage, LONG_PTR pageHandle)
    {
        testing_support::DialogTemplateBuilder frame(true, WS_POPUP, u"Sheet");
        frame_ = CreateDialogIndirectParamW(nullptr, frame.Template(), nullptr, SheetFrame, 0);
        testing_support::DialogTemplateBuilder page(true, WS_CHILD, u"Page");
        for (DWORD id : {201u, 202u, 203u, 204u, 205u, 300u})
            page.Item(id, 0x80, u"B");
        record_ = MakeDialogRecord(kPageId, &sheet_);
        record_.pageHandle = pageHandle;
        PROPSHEETPAGEW psp = {};
        psp.dwSize = sizeof(psp);
        psp.lParam = reinterpret_cast<LPARAM>(&record_);
        const LPARAM parameter = asPage ? reinterpret_cast<LPARAM>(&psp) : reinterpret_cast<LPARAM>(&record_);
        page_window_ = CreateDialogIndirectParamW(nullptr, page.Template(), frame_, PropPageDlgProc, parameter);
        EXPECT_NE(nullptr, page_window_);
        return page_window_;
    }
    std::vector<Call> CallsOf(UINT message)
    {
        std::vector<Call> calls;
        std::copy_if(g_calls.begin(), g_calls.end(), std::back_inserter(calls),
                     [&](const Call& c) { return c.message == message; });
        return calls;
    }
    void Click(UINT id) { SendMessageW(page_window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    static bool Shown(HWND control) { return (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0; }

    HWND frame_ = nullptr;
    HWND page_window_ = nullptr;
    PageRecord record_{};
};

// A page gets InitPage and only InitControl at creation and is filled when activated; any other
// dialog gets InitControl and RefreshControl per control at once.
TEST_F(PageFramework, PageAndDialogInitialisation)
{
    for (bool asPage : {true, false}) {
        SCOPED_TRACE(asPage ? "page" : "dialog");
        g_calls.clear();
        Open(asPage, asPage ? 0x101 : 0);
        EXPECT_EQ(CmnGetSheetContext(page_window_), &sheet_);
        const std::vector<Call> pageInit = CallsOf(SheetMsg::InitPage);
        ASSERT_EQ(1u, pageInit.size());
        EXPECT_EQ(MAKEWPARAM(0, kPageId), pageInit[0].wParam);
        std::vector<Call> expected;
        for (UINT id : {201u, 202u, 203u, 204u, 205u})
            expected.push_back({id, SheetMsg::InitControl, id});
        EXPECT_EQ(expected, CallsOf(SheetMsg::InitControl));
        EXPECT_EQ(asPage ? 0u : 5u, CallsOf(SheetMsg::RefreshControl).size());
        g_calls.clear();
        SendMessageW(page_window_, WM_CHILDACTIVATE, 0, 0);
        EXPECT_EQ(5u, CallsOf(SheetMsg::RefreshControl).size());
        DestroyWindow(page_window_);
        DestroyWindow(frame_);
        page_window_ = frame_ = nullptr;
    }
}

// After a handled change every control of each changed setting is reloaded, with the handled
// control in the high word; the sheet hears of it unless only quiet settings changed, and
// never from a dialog that is no sheet page. Changes of a handler that answered 0 wait.
TEST_F(PageFramework, ChangesRefreshDependantsAndMarkThePage)
{
    const struct {
        const char* what;
        LONG_PTR pageHandle;
        std::vector<std::pair<INT, DWORD>> changes;
        std::vector<UINT> refreshed;
        size_t sheetChanges;
    } rows[] = {
        {"two settings of two controls each", 0x101, {{kShared, 5}, {kOther, 6}}, {201, 202, 203, 204}, 1},
        {"a quiet setting alone", 0x101, {{kQuiet, 5}}, {205}, 0},
        {"quiet and other", 0x101, {{kQuiet, 6}, {kShared, 7}}, {205, 201, 202}, 1},
        {"a dialog that is no page", 0, {{kShared, 8}}, {201, 202}, 0},
        {"nothing changed", 0x101, {}, {}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Open(true, row.pageHandle);
        g_calls.clear();
        g_sheetChanges.clear();
        g_changes = row.changes;
        g_commandResult = 1;
        Click(201);
        std::vector<Call> expected;
        for (UINT id : row.refreshed)
            expected.push_back({id, SheetMsg::RefreshControl, MAKEWPARAM(id, 201)});
        EXPECT_EQ(expected, CallsOf(SheetMsg::RefreshControl));
        ASSERT_EQ(row.sheetChanges, g_sheetChanges.size());
        if (row.sheetChanges != 0) {
            EXPECT_EQ(reinterpret_cast<WPARAM>(page_window_), g_sheetChanges[0].first);
        }
        EXPECT_EQ(0, sheet_.table->changeCount);
        DestroyWindow(page_window_);
        DestroyWindow(frame_);
        page_window_ = frame_ = nullptr;
    }

    Open(true, 0x101);
    g_calls.clear();
    g_changes = {{kShared, 21}};
    g_commandResult = 0;
    Click(202);
    EXPECT_TRUE(CallsOf(SheetMsg::RefreshControl).empty());
    EXPECT_EQ(1, sheet_.table->changeCount);
    g_commandResult = 1;
    Click(203);
    EXPECT_EQ((std::vector<Call>{{201, SheetMsg::RefreshControl, MAKEWPARAM(201, 203)},
                                 {202, SheetMsg::RefreshControl, MAKEWPARAM(202, 203)}}),
              CallsOf(SheetMsg::RefreshControl));
    // A control without a record is not handled.
    g_calls.clear();
    Click(300);
    EXPECT_TRUE(g_calls.empty());
}

// On a locked sheet only controls whose record has bit 3 stay enabled after a refresh.
TEST_F(PageFramework, LockedSheetDisablesAllButTheMarkedControls)
{
    sheet_.locked = 1;
    Open(false, 0);
    for (int id : {201, 202, 203, 205})
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page_window_, id))) << id;
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page_window_, 204)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page_window_, 300)));   // no record: left alone
}

// The sheet's notifications: OK marks the sheet changed and reports the page's result; help goes
// to the driver's help file with the page's or control's help id.
TEST_F(PageFramework, SheetNotificationsAndHelp)
{
    struct Reported {
        LPARAM page;
        LPARAM result;
    };
    static std::vector<Reported> reported;
    reported.clear();
    sheet_.comPropSheetProc = [](HANDLE, UINT function, LPARAM page, LPARAM result) -> LONG_PTR {
        if (function == CPSFUNC_SET_RESULT)
            reported.push_back({page, result});
        return 0;
    };
    lstrcpynW(sheet_.helpFile, u"C:\\Help\\zbn36.chm", kHelpPathChars);
    sheet_.resources->Find(kPageId)->helpId = 555;
    sheet_.resources->Find(203)->helpId = 777;
    Open(true, 0x101);
    const struct {
        UINT code;
        bool reports;
    } rows[] = {{PSN_KILLACTIVE, false}, {PSN_RESET, false}, {PSN_APPLY, true}};
    for (const auto& row : rows) {
        PSHNOTIFY notify = {{frame_, 0, row.code}, 0};
        SetWindowLongPtrW(page_window_, DWLP_MSGRESULT, 99);
        SendMessageW(page_window_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
        EXPECT_EQ(0, GetWindowLongPtrW(page_window_, DWLP_MSGRESULT)) << row.code;
        EXPECT_EQ(row.reports ? 1u : 0u, reported.size()) << row.code;
    }
    EXPECT_EQ(1u, sheet_.changed);
    EXPECT_EQ(0x101, reported[0].page);
    EXPECT_EQ(CPSUI_OK, reported[0].result);

    PSHNOTIFY help = {{frame_, 0, PSN_HELP}, 0};
    SendMessageW(page_window_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&help));
    HELPINFO info = {sizeof(HELPINFO), HELPINFO_WINDOW, 203, nullptr, 0, {0, 0}};
    SendMessageW(page_window_, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    info.iCtrlId = 202;   // no help id: nothing
    SendMessageW(page_window_, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    const std::vector<host::HtmlHelpCall> calls = host::HtmlHelpCalls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(frame_, calls[0].caller);
    EXPECT_EQ(u"C:\\Help\\zbn36.chm", calls[0].file);
    EXPECT_EQ(0x000Fu, calls[0].command);
    EXPECT_EQ(555u, calls[0].data);
    EXPECT_EQ(GetDesktopWindow(), calls[1].caller);
    EXPECT_EQ(u"C:\\Help\\zbn36.chm>popup", calls[1].file);
    EXPECT_EQ(777u, calls[1].data);
}

// A visibility rule shows, hides, enables or disables the control by whether the setting's value
// is listed; the last rule on a property wins; a locked sheet applies none.
TEST_F(PageFramework, VisibilityRules)
{
    HWND control = Control(400, u"Button");
    const ResourceData* record = sheet_.resources->Find(201);
    const struct {
        const char* what;
        std::vector<INT> rule;   // setting, action, n, values
        DWORD value;
        bool visible;
        bool enabled;
    } rows[] = {
        {"show if listed, listed", {0, 0, 2, 4, 5}, 5, true, true},
        {"show if listed, not listed", {0, 0, 2, 4, 5}, 6, false, true},
        {"hide if listed, listed", {kShared, 1, 1, 5}, 5, false, true},
        {"hide if listed, empty list", {kShared, 1, 0}, 5, true, true},
        {"enable if listed, not listed", {0, 2, 1, 9}, 5, true, false},
        {"disable if listed, listed", {0, 3, 1, 5}, 5, true, false},
        {"disable if listed, not listed", {0, 3, 1, 9}, 5, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ShowWindow(control, SW_SHOW);
        EnableWindow(control, TRUE);
        SetValue(kShared, row.value);
        std::vector<BYTE> bytes(sizeof(UINT) * 2 + sizeof(INT) * row.rule.size());
        auto* option = reinterpret_cast<ControlOption*>(bytes.data());
        option->type = static_cast<UINT>(ControlOptionType::VisibilityRule);
        option->count = static_cast<UINT>(row.rule.size());
        std::copy(row.rule.begin(), row.rule.end(), option->values);
        CmnApplyControlRule(control, option, record, &sheet_);
        EXPECT_EQ(row.visible, Shown(control));
        EXPECT_EQ(row.enabled, IsWindowEnabled(control) != FALSE);
        sheet_.locked = 1;
        ShowWindow(control, SW_SHOW);
        CmnApplyControlRule(control, option, record, &sheet_);
        EXPECT_TRUE(Shown(control));
        sheet_.locked = 0;
    }
}

// The option walk: every option in order, then the end marker, then nothing; an option whose
// inner count claims more than the record holds is passed over.
TEST_F(PageFramework, OptionWalk)
{
    HandlerTest::TearDown();
    HandlerTest::SetUp();
    Plant({{kShared, u"int", u"1"}},
          {{301, 2, {kShared}, {{1, 5}, {2, 9, 1}, {5, 2, 203, 204}, {20, 3}}}, {302, 2, {kShared}}});
    const ResourceData* record = sheet_.resources->Find(301);
    std::vector<UINT> types;
    for (const ControlOption* option = CmnNextControlOption(record, nullptr); option != nullptr;
         option = CmnNextControlOption(record, option))
        types.push_back(option->type);
    EXPECT_EQ((std::vector<UINT>{1, 5, 20, 0}), types);   // the ValueList claims 9 values of 1
    const ResourceData* bare = sheet_.resources->Find(302);
    const ControlOption* end = CmnNextControlOption(bare, nullptr);
    ASSERT_NE(nullptr, end);
    EXPECT_EQ(0u, end->type);
    EXPECT_EQ(0u, end->count);
    EXPECT_EQ(nullptr, CmnNextControlOption(bare, end));
    EXPECT_EQ(nullptr, CmnNextControlOption(nullptr, nullptr));
    EXPECT_EQ(nullptr, CmnNextControlOption(bare, record->options[0]));   // not its option
    EXPECT_EQ(nullptr, CmnFindValueListOption(record, nullptr));
}

// WM_MEASUREITEM answers the font's height + 1 only for owner-drawn fixed-height lists.
TEST_F(PageFramework, ItemHeightOfOwnerDrawnLists)
{
    Open(false, 0);
    const struct {
        const char16_t* className;
        DWORD style;
        INT_PTR result;
    } rows[] = {
        {u"ComboBox", 0x10, 1}, {u"ComboBox", 0, 0}, {u"ListBox", 0x10, 1}, {u"SysHeader32", 0x2000, 1},
        {u"SysListView32", 0x400, 1}, {u"SysListView32", 0x10, 0}, {u"Button", 0x10, 0},
    };
    int id = 500;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.className, row.className + std::char_traits<char16_t>::length(row.className)));
        CreateWindowExW(0, row.className, u"", WS_CHILD | row.style, 0, 0, 50, 50, page_window_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        LOGFONTW font = {};
        font.lfHeight = -13;
        HFONT handle = CreateFontIndirectW(&font);
        SendMessageW(GetDlgItem(page_window_, id), WM_SETFONT, reinterpret_cast<WPARAM>(handle), 0);
        MEASUREITEMSTRUCT measure = {};
        measure.CtlID = static_cast<UINT>(id);
        SendMessageW(page_window_, WM_MEASUREITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&measure));
        EXPECT_EQ(row.result != 0 ? 14u : 0u, measure.itemHeight);
        ++id;
    }
}

// Radio lists and class registration.
TEST_F(PageFramework, RadioListsAndControlClasses)
{
    const UINT ids[] = {601, 602, 603};
    for (UINT id : ids)
        Control(static_cast<INT>(id), u"Button", BS_RADIOBUTTON);
    CheckDlgButton(dialog_, 601, BST_CHECKED);
    EXPECT_FALSE(CheckRadioInList(dialog_, 0, ids, 601));
    EXPECT_FALSE(CheckRadioInList(dialog_, 3, ids, 605));
    EXPECT_EQ(static_cast<UINT>(BST_CHECKED), IsDlgButtonChecked(dialog_, 601));
    EXPECT_TRUE(CheckRadioInList(dialog_, 3, ids, 602));
    EXPECT_EQ(static_cast<UINT>(BST_CHECKED), IsDlgButtonChecked(dialog_, 602));
    EXPECT_EQ(static_cast<UINT>(BST_UNCHECKED), IsDlgButtonChecked(dialog_, 601));

    const auto first = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT { return DefWindowProcW(w, m, wp, lp); };
    const auto second = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT { return m == WM_USER ? 1 : DefWindowProcW(w, m, wp, lp); };
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(0x4000);
    EXPECT_TRUE(RegisterControlClass(u"TEST_CTL", first, instance, nullptr, nullptr));
    WNDCLASSW found = {};
    ASSERT_TRUE(GetClassInfoW(instance, u"TEST_CTL", &found));
    EXPECT_EQ(static_cast<UINT>(CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS), found.style);
    EXPECT_EQ(8, found.cbWndExtra);
    EXPECT_TRUE(RegisterControlClass(u"TEST_CTL", first, instance, nullptr, nullptr));
    EXPECT_TRUE(RegisterControlClass(u"TEST_CTL", second, instance, nullptr, nullptr));
    ASSERT_TRUE(GetClassInfoW(instance, u"TEST_CTL", &found));
    EXPECT_EQ(static_cast<WNDPROC>(second), found.lpfnWndProc);
    UnregisterClassW(u"TEST_CTL", instance);
}

}  // namespace
