// The window calls on a running dialog's windows: text messages, lookups,
// enumeration, and what each call does with a window that is not there.
#include "host/testing.h"
#include "tests/host/user32/dialog_template_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using testing_support::DialogTemplateBuilder;

// Answers WM_GETTEXT itself only for the marker wParam 0xD1A, to show the procedure comes first
// (a dialog procedure's answer goes through DWLP_MSGRESULT).
INT_PTR CALLBACK TitleProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM)
{
    // The marker is larger than any buffer size this file passes, so ordinary WM_GETTEXT calls
    // never match it and fall through to the default handling.
    if (msg == WM_GETTEXT && wParam == 0xD1A) {
        // The BOOL a dialog procedure returns only says whether it handled the message. The 7
        // reaches the SendMessageW caller because it is stored here before TRUE is returned.
        SetWindowLongPtrW(dlg, DWLP_MSGRESULT, 7);
        return TRUE;
    }
    // FALSE leaves the message to the default handling, which is what copies the caption when the
    // marker is absent.
    return FALSE;
}

// Runs `inside` while a dialog with controls 10, 11, 12 is open.
void WithDialog(const std::function<void(HWND)>& inside)
{
    DialogTemplateBuilder tmpl(true, 0x80C80000, u"Title");
    tmpl.Item(10, 0x82, u"Paper").Item(11, 0x85, u"").Item(12, 0x80, u"Apply");
    // The script has to be registered before the dialog opens, because DialogBoxIndirectParamW is
    // modal and returns only after the dialog is over. Capturing `inside` by reference is fine for
    // the same reason: it outlives the call below.
    host::ScriptNextDialog([&](HWND dlg) { inside(dlg); });
    DialogBoxIndirectParamW(nullptr, tmpl.Template(), nullptr, TitleProc, 0);
}

class WindowsTest : public ::testing::Test {
protected:
    // Runs before each test, so windows and scripts are not carried over from the one before.
    void SetUp() override { host::ResetHost(); }
};

// For a nonzero size the expected count is min(cchMax - 1, 11), because the NUL takes one unit of
// the size. With cchMax 4 that is 3 units, "A4 ", and the NUL goes into buffer[3].
TEST_F(WindowsTest, GetTextFollowsTheBufferSize)
{
    const struct Case {
        WPARAM cchMax;
        LRESULT copied;
        std::u16string text;  // what lands in the buffer before the NUL
    } cases[] = {
        {0, 0, u""},       // nothing written, not even the NUL
        {1, 0, u""},
        {4, 3, u"A4 "},
        {10, 9, u"A4 Portra"},
        {11, 10, u"A4 Portrai"},  // room for the text but not its NUL: one unit less
        {12, 11, u"A4 Portrait"},
        {64, 11, u"A4 Portrait"},
    };
    WithDialog([&](HWND dlg) {
        HWND label = GetDlgItem(dlg, 10);
        ASSERT_NE(nullptr, label);
        // Replaces the template's five-unit "Paper" with eleven units, so the table can cut the
        // text at several lengths.
        EXPECT_EQ(TRUE, SendMessageW(label, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"A4 Portrait")));
        EXPECT_EQ(11, SendMessageW(label, WM_GETTEXTLENGTH, 0, 0));
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(i);
            WCHAR buffer[80];
            // A known fill shows which units the call wrote. A zeroed buffer would hide a missing
            // NUL.
            std::fill(std::begin(buffer), std::end(buffer), static_cast<WCHAR>(0xCCCC));
            EXPECT_EQ(cases[i].copied,
                      SendMessageW(label, WM_GETTEXT, cases[i].cchMax, reinterpret_cast<LPARAM>(buffer)));
            if (cases[i].cchMax == 0) {
                EXPECT_EQ(0xCCCC, buffer[0]);
                continue;
            }
            EXPECT_EQ(cases[i].text, std::u16string(buffer, cases[i].copied));
            EXPECT_EQ(u'\0', buffer[cases[i].copied]);
            // The unit after the NUL must keep its fill, even when cchMax is 64 and there is
            // plenty of room: the rest of the buffer is not padded. The highest index read is 12,
            // well inside the 80 units.
            EXPECT_EQ(0xCCCC, buffer[cases[i].copied + 1]);
        }
    });
}

TEST_F(WindowsTest, DialogTextGoesThroughItsProcedureFirst)
{
    WithDialog([](HWND dlg) {
        WCHAR buffer[32] = {};
        // The size claimed here is far beyond the 32 units of the buffer. That does no harm only
        // because TitleProc answers before anything is copied.
        EXPECT_EQ(7, SendMessageW(dlg, WM_GETTEXT, 0xD1A, reinterpret_cast<LPARAM>(buffer)));
        EXPECT_EQ(5, SendMessageW(dlg, WM_GETTEXT, std::size(buffer), reinterpret_cast<LPARAM>(buffer)));
        EXPECT_EQ(std::u16string(u"Title"), buffer);
        EXPECT_EQ(0, SendMessageW(GetDlgItem(dlg, 12), WM_USER + 5, 1, 2));  // a control has no procedure here
    });
}

TEST_F(WindowsTest, LookupsAndEnumeration)
{
    WithDialog([](HWND dlg) {
        SetLastError(0xDEADBEEF);
        EXPECT_EQ(nullptr, GetDlgItem(dlg, 99));
        EXPECT_EQ(static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND), GetLastError());
        // The dialog is a top-level window without a control id, so 0 is the right answer here and
        // not a failure.
        EXPECT_EQ(0, GetDlgCtrlID(dlg));
        // WithDialog passes a null owner, so the dialog has neither parent nor owner to report.
        EXPECT_EQ(nullptr, GetParent(dlg));
        EXPECT_EQ(dlg, GetParent(GetDlgItem(dlg, 11)));

        std::vector<HWND> seen;
        // The lambda captures nothing, so it can convert to a plain callback pointer. Its list
        // travels through lParam instead.
        auto stopAtSecond = [](HWND hwnd, LPARAM lParam) -> BOOL {
            auto* list = reinterpret_cast<std::vector<HWND>*>(lParam);
            list->push_back(hwnd);
            // The handle is stored before the test, so the list has size 1 after control 10 (go
            // on) and size 2 after control 11 (stop). Control 12 is never visited.
            return list->size() < 2;
        };
        EnumChildWindows(dlg, stopAtSecond, reinterpret_cast<LPARAM>(&seen));
        EXPECT_EQ((std::vector<HWND>{GetDlgItem(dlg, 10), GetDlgItem(dlg, 11)}), seen);

        std::vector<HWND> topLevel;
        auto collect = [](HWND hwnd, LPARAM lParam) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
            return TRUE;
        };
        EnumChildWindows(nullptr, collect, reinterpret_cast<LPARAM>(&topLevel));
        EXPECT_EQ(std::vector<HWND>{dlg}, topLevel);

        // The refused call comes first, while the dialog is still open. Ending the real dialog is
        // the last step because the checks above need its windows.
        EXPECT_FALSE(EndDialog(GetDlgItem(dlg, 12), IDOK));  // a control is not a dialog
        EXPECT_TRUE(EndDialog(dlg, IDOK));
    });
}

TEST_F(WindowsTest, WindowsThatAreNotThere)
{
    HWND gone = nullptr;
    // The handle was valid inside the callback and is stale once WithDialog returns, since the
    // dialog and its controls are gone by then.
    WithDialog([&](HWND dlg) { gone = GetDlgItem(dlg, 10); });
    const HWND wrongHandles[] = {nullptr, gone, reinterpret_cast<HWND>(0x12345), reinterpret_cast<HWND>(0x57FFFFFF)};
    auto never = [](HWND, LPARAM) -> BOOL { ADD_FAILURE() << "called"; return TRUE; };
    // Each API has its own failure value (0, nullptr or FALSE). The wrappers turn it into one
    // bool, so a single loop can check them all against every handle.
    const struct {
        const char* api;
        std::function<bool(HWND)> failed;
    } apis[] = {
        {"SendMessageW", [](HWND h) { return SendMessageW(h, WM_GETTEXTLENGTH, 0, 0) == 0; }},
        {"GetDlgItem", [](HWND h) { return GetDlgItem(h, 10) == nullptr; }},
        {"GetDlgCtrlID", [](HWND h) { return GetDlgCtrlID(h) == 0; }},
        {"GetParent", [](HWND h) { return GetParent(h) == nullptr; }},
        {"EndDialog", [](HWND h) { return EndDialog(h, IDOK) == FALSE; }},
    };
    for (size_t i = 0; i < std::size(wrongHandles); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(IsWindow(wrongHandles[i]));
        if (wrongHandles[i] != nullptr) {  // NULL means "the top-level windows" to EnumChildWindows
            // Planted anew before each call, so an error left by the previous one cannot satisfy
            // the check.
            SetLastError(0xDEADBEEF);
            EXPECT_FALSE(EnumChildWindows(wrongHandles[i], never, 0));
            EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
        }
        for (const auto& api : apis) {
            SCOPED_TRACE(api.api);
            SetLastError(0xDEADBEEF);
            EXPECT_TRUE(api.failed(wrongHandles[i]));
            EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
        }
    }
}

}  // namespace
