// DialogBoxIndirectParamW through its template, its dialog procedure and the
// test's script, as a driver's UI library runs a modal dialog.
#include "host/testing.h"
#include "tests/host/user32/dialog_template_builder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using testing_support::DialogTemplateBuilder;

// Runs modal dialogs from in-memory templates with nobody there to answer them: a queued script
// plays the user, while RecordingProc logs the messages it gets and ends the dialog on a button
// click. The log and the flag that makes WM_INITDIALOG end the dialog are globals shared by the
// procedure and the tests, so the fixture clears them and resets the host before each test. A
// script has to be queued before the call that opens its dialog, since that call returns only when
// the dialog is over. The tests then compare the return value, the message log and the host's list
// of runs.
struct Message {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Message> g_messages;
bool g_endInInitDialog = false;

// Ends the dialog with the id of the button that sends WM_COMMAND.
INT_PTR CALLBACK RecordingProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    g_messages.push_back({hDlg, msg, wParam, lParam});
    // No control in these templates has the id 42, so a result of 42 can only come from this
    // branch.
    if (msg == WM_INITDIALOG && g_endInInitDialog) {
        EndDialog(hDlg, 42);
    }
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        // The low word of wParam is the control's id, so a click on Cancel makes the dialog call
        // return IDCANCEL.
        EndDialog(hDlg, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

std::vector<UINT> MessageCodes()
{
    std::vector<UINT> codes;
    for (const Message& m : g_messages) {
        codes.push_back(m.msg);
    }
    return codes;
}

// The builder owns the bytes that Template() points into, so callers keep it in a named variable
// until the dialog call has returned. In the classic form the count before control 101's three
// creation bytes is 5, because it includes its own two; the extended form stores 3.
DialogTemplateBuilder FiveControls(bool extended)
{
    DialogTemplateBuilder b(extended, DS_SETFONT | 0x80C80000 /* WS_POPUP | WS_CAPTION | WS_SYSMENU */, u"Options");
    b.Item(IDOK, 0x80, u"OK")
        .Item(IDCANCEL, 0x80, u"Cancel")
        .Item(100, 0x81, u"")
        .Item(101, 0x82, u"Label", 3)  // odd creation data: the next item must still start on a DWORD
        .Item(102, u"SysListView32", u"");
    return b;
}

// lParam carries the address of the caller's vector. Returning TRUE keeps the enumeration going;
// FALSE would stop it after the first control.
BOOL CALLBACK CollectIds(HWND hwnd, LPARAM lParam)
{
    reinterpret_cast<std::vector<int>*>(lParam)->push_back(GetDlgCtrlID(hwnd));
    return TRUE;
}

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::ResetHost();
        g_messages.clear();
        g_endInInitDialog = false;
    }
};

TEST_F(DialogsTest, ScriptClicksOkAndTheRunIsRecorded)
{
    for (bool extended : {true, false}) {
        SCOPED_TRACE(extended ? "DLGTEMPLATEEX" : "DLGTEMPLATE");
        // Both formats go through one test body, so the first pass's runs and messages must be
        // dropped or the exact comparisons below would see both passes.
        host::ClearDialogRuns();
        g_messages.clear();
        const DialogTemplateBuilder tmpl = FiveControls(extended);
        HWND seenDialog = nullptr;
        HWND okButton = nullptr;
        std::vector<int> enumerated;
        // The script runs inside the DialogBoxIndirectParamW call below, while the locals it
        // captures by reference are still alive. It saves the handles so that they can be tested
        // once the dialog is gone.
        host::ScriptNextDialog([&](HWND dlg) {
            seenDialog = dlg;
            okButton = GetDlgItem(dlg, IDOK);
            EXPECT_EQ(dlg, GetParent(GetDlgItem(dlg, 100)));
            EXPECT_EQ(100, GetDlgCtrlID(GetDlgItem(dlg, 100)));
            EnumChildWindows(dlg, CollectIds, reinterpret_cast<LPARAM>(&enumerated));
            SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(okButton));
        });

        const INT_PTR result = DialogBoxIndirectParamW(nullptr, tmpl.Template(), nullptr, RecordingProc, 0x1234);

        EXPECT_EQ(IDOK, result);
        // Depth first: the list view's own header (id 0) follows it.
        EXPECT_EQ((std::vector<int>{IDOK, IDCANCEL, 100, 101, 102, 0}), enumerated);
        EXPECT_EQ((std::vector<UINT>{WM_INITDIALOG, WM_COMMAND, WM_DESTROY}), MessageCodes());
        ASSERT_FALSE(g_messages.empty());
        EXPECT_EQ(seenDialog, g_messages[0].hwnd);
        EXPECT_EQ(reinterpret_cast<WPARAM>(okButton), g_messages[0].wParam);  // the first control
        EXPECT_EQ(0x1234, g_messages[0].lParam);
        EXPECT_FALSE(IsWindow(seenDialog));
        EXPECT_FALSE(IsWindow(okButton));
        const auto runs = host::DialogRuns();
        ASSERT_EQ(1u, runs.size());
        // This template came from memory and not from a module's resource, so the run has no id to
        // give and reports 0. Its control list holds the template's five items, without the header
        // that the list view made for itself.
        EXPECT_EQ(0, runs[0].templateId);
        EXPECT_EQ((std::vector<int>{IDOK, IDCANCEL, 100, 101, 102}), runs[0].controlIds);
        EXPECT_EQ(IDOK, runs[0].result);
    }
}

// defaultResult matters only when a queued script returns without ending the dialog: the second
// row passes 77 yet gets IDCANCEL from its click, while the third gets the 77.
struct EndCase {
    const char* name;
    bool queueScript;
    bool scriptEnds;          // the script clicks Cancel
    INT_PTR defaultResult;
    bool endInInitDialog;
    INT_PTR expected;
    std::vector<UINT> messages;
};

TEST_F(DialogsTest, HowTheDialogEnds)
{
    const EndCase cases[] = {
        {"no script: the user closes it", false, false, 0, false, IDCANCEL, {WM_INITDIALOG, WM_DESTROY}},
        {"script ends it", true, true, 77, false, IDCANCEL, {WM_INITDIALOG, WM_COMMAND, WM_DESTROY}},
        {"script leaves it: its default", true, false, 77, false, 77, {WM_INITDIALOG, WM_DESTROY}},
        {"ended in WM_INITDIALOG: script not run", true, true, 77, true, 42, {WM_INITDIALOG, WM_DESTROY}},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_messages.clear();
        host::ClearDialogRuns();
        g_endInInitDialog = c.endInInitDialog;
        if (c.queueScript) {
            const bool ends = c.scriptEnds;
            host::ScriptNextDialog(
                [ends](HWND dlg) {
                    if (ends) {
                        SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                    }
                },
                c.defaultResult);
        }
        const DialogTemplateBuilder tmpl = FiveControls(true);
        EXPECT_EQ(c.expected, DialogBoxIndirectParamW(nullptr, tmpl.Template(), nullptr, RecordingProc, 0));
        EXPECT_EQ(c.messages, MessageCodes());
        const auto runs = host::DialogRuns();
        ASSERT_EQ(1u, runs.size());
        EXPECT_EQ(c.expected, runs[0].result);
    }
}

TEST_F(DialogsTest, QueuedScriptsGoToDialogsInOpeningOrder)
{
    std::vector<int> order;
    // Both scripts are queued before a dialog opens. The outer dialog takes this one, which opens
    // the inner dialog; that takes the second script and returns 5, and only then does the outer
    // end with 6.
    host::ScriptNextDialog([&](HWND dlg) {
        order.push_back(1);
        // A nested dialog opened by the first one takes the second script.
        const DialogTemplateBuilder inner = FiveControls(true);
        EXPECT_EQ(5, DialogBoxIndirectParamW(nullptr, inner.Template(), dlg, RecordingProc, 0));
        EndDialog(dlg, 6);
    });
    host::ScriptNextDialog([&](HWND dlg) {
        order.push_back(2);
        // For a popup window GetParent gives the owner, here the outer dialog that was passed to
        // the nested call.
        EXPECT_NE(nullptr, GetParent(dlg));
        EndDialog(dlg, 5);
    });
    const DialogTemplateBuilder outer = FiveControls(true);
    EXPECT_EQ(6, DialogBoxIndirectParamW(nullptr, outer.Template(), nullptr, RecordingProc, 0));
    EXPECT_EQ((std::vector<int>{1, 2}), order);
    // Both scripts are used up by now, so this third dialog closes with IDCANCEL.
    EXPECT_EQ(IDCANCEL, DialogBoxIndirectParamW(nullptr, outer.Template(), nullptr, RecordingProc, 0));
    EXPECT_EQ(3u, host::DialogRuns().size());
}

TEST_F(DialogsTest, ResetForgetsQueuedScriptsAndRuns)
{
    host::ScriptNextDialog([](HWND dlg) { EndDialog(dlg, IDOK); });
    const DialogTemplateBuilder tmpl = FiveControls(true);
    EXPECT_EQ(IDOK, DialogBoxIndirectParamW(nullptr, tmpl.Template(), nullptr, RecordingProc, 0));
    host::ScriptNextDialog([](HWND dlg) { EndDialog(dlg, IDOK); });
    host::ResetHost();
    EXPECT_TRUE(host::DialogRuns().empty());
    // IDCANCEL instead of IDOK shows that the reset dropped the second script.
    EXPECT_EQ(IDCANCEL, DialogBoxIndirectParamW(nullptr, tmpl.Template(), nullptr, RecordingProc, 0));
}

TEST_F(DialogsTest, RefusedArgumentsAndTemplates)
{
    std::vector<BYTE> badVersion = FiveControls(true).Bytes();
    badVersion[0] = 2;  // dlgVer 2 with the 0xFFFF signature
    const DialogTemplateBuilder tmpl = FiveControls(true);
    struct Case {
        const char* name;
        const DLGTEMPLATE* tmpl;
        HWND owner;
        DWORD error;
    } cases[] = {
        {"no template", nullptr, nullptr, ERROR_INVALID_PARAMETER},
        {"unknown dialog version", reinterpret_cast<const DLGTEMPLATE*>(badVersion.data()), nullptr,
         ERROR_INVALID_PARAMETER},
        {"owner is not a window", tmpl.Template(), reinterpret_cast<HWND>(0x57001234), ERROR_INVALID_WINDOW_HANDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A dialog opened by mistake would take this script and return IDOK, failing the check for
        // -1. The reset at the end of the loop drops the unused script so that it cannot reach a
        // later case.
        host::ScriptNextDialog([](HWND dlg) { EndDialog(dlg, IDOK); });
        SetLastError(0xDEADBEEF);
        EXPECT_EQ(-1, DialogBoxIndirectParamW(nullptr, c.tmpl, c.owner, RecordingProc, 0));
        EXPECT_EQ(c.error, GetLastError());
        host::ResetHost();
    }
    // The host's reset does not touch this file's own log, so finding it empty covers all three
    // cases.
    EXPECT_TRUE(g_messages.empty());
    EXPECT_TRUE(host::DialogRuns().empty());
}

}  // namespace
