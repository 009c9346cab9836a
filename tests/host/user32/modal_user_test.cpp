// Dialogs from templates as the UI library opens them: template units mapped to
// pixels through the dialog font, the focus WM_INITDIALOG asks for, and the modal
// loop where posted messages run before the scripted user acts.
#include "tests/host/user32/dialog_template_builder.h"
#include "host/testing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_support::DialogTemplateBuilder;

// Opens one preferences dialog from a template in memory, modeless to measure it and modal to let
// a scripted user act on it. Preferences builds the template; PreferencesProc fills the controls,
// logs notifications and turns the choices into the dialog's result. A modal test registers its
// script before DialogBoxIndirectParamW, which runs it from inside the call. The order of the
// entries in g_log is part of what is checked, so an added notification or message changes the
// expected lists.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr int kCopies = 200;
constexpr int kDuplex = 201;
constexpr int kPaper = 202;
constexpr int kLabel = 203;

std::vector<std::u16string> g_log;

void Log(const std::u16string& line)
{
    g_log.push_back(line);
}

// A small preferences dialog: fills its paper list, ends with what the user chose.
INT_PTR CALLBACK PreferencesProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        SendDlgItemMessageW(dlg, kPaper, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"A4"));
        SendDlgItemMessageW(dlg, kPaper, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Letter"));
        // Selecting by message sends no CBN_SELCHANGE, so filling the list leaves no "paper
        // changed" in the log.
        SendDlgItemMessageW(dlg, kPaper, CB_SETCURSEL, 0, 0);
        SetDlgItemInt(dlg, kCopies, 1, FALSE);
        SetWindowLongPtrW(dlg, DWLP_USER, lParam);
        PostMessageW(dlg, WM_USER + 9, 0, 0);  // work left for the loop
        return TRUE;  // the focus goes to the first tab stop
    case WM_USER + 9:
        Log(u"posted");
        return TRUE;
    case WM_COMMAND:
        // A button click carries notification code 0 (BN_CLICKED), so it matches neither of the
        // first two tests and is told apart by its id.
        if (HIWORD(wParam) == CBN_SELCHANGE) {
            Log(u"paper changed");
        } else if (HIWORD(wParam) == EN_CHANGE && LOWORD(wParam) == kCopies) {
            Log(u"copies changed");
        } else if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            // The result packs both choices as copies times ten plus the paper's index: 3 copies
            // on Letter, index 1, give 3 * 10 + 1 = 31. With at least one copy and a paper
            // selected it is 10 or more, so it cannot be mistaken for IDCANCEL, which is 2.
            EndDialog(dlg, LOWORD(wParam) == IDOK ? GetDlgItemInt(dlg, kCopies, nullptr, FALSE) * 10 +
                                                        SendDlgItemMessageW(dlg, kPaper, CB_GETCURSEL, 0, 0)
                                                  : IDCANCEL);
        }
        return TRUE;
    default:
        return FALSE;
    }
}

// Positions and sizes are dialog units. The order of the calls is the tab order: the label stands
// right before the edit so that its mnemonic leads there, and the edit is the first control with
// WS_TABSTOP, which is where the initial focus is expected.
DialogTemplateBuilder Preferences(DWORD dialogStyle, WORD pointSize = 8)
{
    DialogTemplateBuilder b(true, dialogStyle, u"Preferences", pointSize);
    b.Control(kLabel, u"Static", u"&Copies:", WS_CHILD | WS_VISIBLE, 7, 9, 40, 8)
        .Control(kCopies, u"Edit", u"", kChild | ES_NUMBER, 50, 7, 40, 14)
        .Control(kDuplex, u"Button", u"&Duplex", kChild | BS_AUTOCHECKBOX, 7, 28, 60, 10)
        .Control(kPaper, u"ComboBox", u"", kChild | CBS_DROPDOWNLIST, 7, 44, 80, 60)
        .Control(IDOK, u"Button", u"OK", kChild | BS_DEFPUSHBUTTON, 7, 80, 50, 14)
        .Control(IDCANCEL, u"Button", u"Cancel", kChild, 60, 80, 50, 14);
    return b;
}

class ModalUserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::ResetHost();
        g_log.clear();
    }
};

// A horizontal unit is baseX / 4 pixels and a vertical one baseY / 8. With the 8-point font the
// edit at (50, 7) lands at 50 * 6 / 4 = 75 and 7 * 13 / 8 = 11.375, rounded to 11.
TEST_F(ModalUserTest, TemplateUnitsMapThroughTheDialogFont)
{
    const struct {
        const char* name;
        DWORD style;
        WORD points;
        int baseX, baseY;  // pixels per 4 and 8 units
    } cases[] = {
        {"8-point font", DS_SETFONT | WS_POPUP, 8, 6, 13},
        {"9-point font", DS_SETFONT | WS_POPUP, 9, 7, 14},
        {"12-point font", DS_SETFONT | WS_POPUP, 12, 9, 19},
        {"no font: the system font", WS_POPUP, 8, 8, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DialogTemplateBuilder tmpl = Preferences(c.style, c.points);
        HWND dlg = CreateDialogIndirectParamW(nullptr, tmpl.Template(), nullptr, PreferencesProc, 0);
        ASSERT_NE(nullptr, dlg);
        const int bx = c.baseX;
        const int by = c.baseY;
        RECT client{};
        GetClientRect(dlg, &client);
        // The template's size is the client area's, not the outer window's. At 8 points the height
        // is 100 * 13 / 8 = 162.5, which MulDiv rounds to 163 where integer division would give
        // 162.
        EXPECT_EQ(MulDiv(200, bx, 4), client.right);  // sizes are scaled as sizes, rounded
        EXPECT_EQ(MulDiv(100, by, 8), client.bottom);
        RECT edit{};
        GetWindowRect(GetDlgItem(dlg, kCopies), &edit);
        POINT corner{edit.left, edit.top};
        ScreenToClient(dlg, &corner);
        EXPECT_EQ(MulDiv(50, bx, 4), corner.x);
        EXPECT_EQ(MulDiv(7, by, 8), corner.y);
        RECT units{7, 80, 57, 94};  // MapDialogRect maps each edge
        MapDialogRect(dlg, &units);
        RECT ok{};
        GetWindowRect(GetDlgItem(dlg, IDOK), &ok);
        // Only left and top are converted; right and bottom stay in screen coordinates and are not
        // compared.
        ScreenToClient(dlg, reinterpret_cast<POINT*>(&ok));
        EXPECT_EQ(units.left, ok.left);
        EXPECT_EQ(units.top, ok.top);
        // A control that was given no font answers WM_GETFONT with 0, meaning the system font.
        EXPECT_EQ((c.style & DS_SETFONT) != 0, SendMessageW(GetDlgItem(dlg, kCopies), WM_GETFONT, 0, 0) != 0);
        EXPECT_EQ(GetDlgItem(dlg, kCopies), GetFocus());  // WM_INITDIALOG answered TRUE: the first tab stop
        DestroyWindow(dlg);
    }
}

TEST_F(ModalUserTest, TheScriptedUserActsAfterThePostedWork)
{
    HWND owner = CreateDialogIndirectParamW(nullptr, Preferences(WS_POPUP | WS_VISIBLE).Template(), nullptr, PreferencesProc, 0);
    // The owner runs the same procedure, so its own WM_USER + 9 is still queued. It is run and its
    // log dropped here, or "posted" would appear twice below.
    host::RunPostedMessages();
    g_log.clear();
    bool ownerDisabled = false;
    host::ScriptNextDialog([&](HWND dlg) {
        // The owner is disabled only while the dialog runs, so this has to be sampled inside the
        // script.
        ownerDisabled = !IsWindowEnabled(owner);
        Log(u"user");
        EXPECT_EQ(dlg, GetParent(GetDlgItem(dlg, kCopies)));
        EXPECT_EQ(GetDlgItem(dlg, kDuplex), host::FindControlByText(dlg, u"duplex"));  // '&' and case ignored
        EXPECT_EQ(GetDlgItem(dlg, kPaper), host::FindControl(dlg, kPaper));
        EXPECT_TRUE(host::UserType(host::FindControl(dlg, kCopies), u"3"));
        EXPECT_TRUE(host::UserCheck(host::FindControl(dlg, kDuplex), BST_CHECKED));
        EXPECT_TRUE(host::UserSelectText(host::FindControl(dlg, kPaper), u"Letter"));
        EXPECT_TRUE(host::UserPressOk(dlg));
    });
    const DialogTemplateBuilder tmpl = Preferences(DS_SETFONT | WS_POPUP | WS_VISIBLE);
    EXPECT_EQ(31, DialogBoxIndirectParamW(nullptr, tmpl.Template(), owner, PreferencesProc, 0));
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner));  // given back when the dialog ends
    // SetDlgItemInt in WM_INITDIALOG changes the edit too, as on Windows.
    EXPECT_EQ((std::vector<std::u16string>{u"copies changed", u"posted", u"user", u"copies changed", u"paper changed"}), g_log);
    DestroyWindow(owner);
}

TEST_F(ModalUserTest, CancelAndWhatTheUserCannotReach)
{
    host::ScriptNextDialog([](HWND dlg) {
        EnableWindow(GetDlgItem(dlg, kDuplex), FALSE);
        EXPECT_FALSE(host::UserCheck(GetDlgItem(dlg, kDuplex), BST_CHECKED));
        ShowWindow(GetDlgItem(dlg, kPaper), SW_HIDE);
        EXPECT_FALSE(host::UserSelect(GetDlgItem(dlg, kPaper), 1));
        EXPECT_FALSE(host::UserClick(nullptr));
        EXPECT_EQ(nullptr, host::FindControlByText(dlg, u"Nothing"));
        EXPECT_TRUE(host::UserPressCancel(dlg));
    });
    const DialogTemplateBuilder tmpl = Preferences(DS_SETFONT | WS_POPUP | WS_VISIBLE);
    EXPECT_EQ(IDCANCEL, DialogBoxIndirectParamW(nullptr, tmpl.Template(), nullptr, PreferencesProc, 0));
    // The refused selection left no "paper changed", and Cancel reads neither control.
    EXPECT_EQ((std::vector<std::u16string>{u"copies changed", u"posted"}), g_log);
}

}  // namespace
