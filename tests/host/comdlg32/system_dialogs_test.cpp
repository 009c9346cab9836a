// The system's own dialogs and helpers the pages call: colour and font choice by
// script, HTML Help from the system folder, message boxes, input contexts, MulDiv
// and broadcast messages.
#include "host/testing.h"

#include <commdlg.h>
#include <htmlhelp.h>
#include <imm.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// The reset before each test matters because the tests count recorded calls from zero and rely on
// no answer or script being left queued.
class SystemDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { host::ResetHost(); }
};

TEST_F(SystemDialogsTest, ChooseColorRunsTheScript)
{
    COLORREF custom[16] = {};
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof(cc);
    cc.rgbResult = RGB(1, 2, 3);
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    COLORREF seen = 0;
    // The script runs inside the next ChooseColorW call and works on the dialog's record: it notes
    // the starting colour, then puts the user's pick in its place. It captures by reference, so
    // seen must still be alive when the dialog is called.
    host::ScriptNextChooseColor([&](CHOOSECOLORW& choice) {
        seen = choice.rgbResult;
        choice.rgbResult = RGB(200, 0, 0);
        return TRUE;
    });
    EXPECT_TRUE(ChooseColorW(&cc));
    EXPECT_EQ(RGB(1, 2, 3), seen);
    EXPECT_EQ(RGB(200, 0, 0), cc.rgbResult);

    cc.Flags = 0;  // without CC_RGBINIT the dialog starts from black
    host::ScriptNextChooseColor([&](CHOOSECOLORW& choice) { seen = choice.rgbResult; return FALSE; });
    EXPECT_FALSE(ChooseColorW(&cc));
    // The record still holds RGB(200, 0, 0) from the first call, so a 0 here shows that the old
    // result was not used as the starting colour.
    EXPECT_EQ(0u, seen);
    EXPECT_EQ(0u, CommDlgExtendedError());
    EXPECT_FALSE(ChooseColorW(&cc));  // no script: the user cancels

    cc.lStructSize = 10;
    EXPECT_FALSE(ChooseColorW(&cc));
    EXPECT_EQ(static_cast<DWORD>(CDERR_STRUCTSIZE), CommDlgExtendedError());
}

TEST_F(SystemDialogsTest, ChooseFontRunsTheScript)
{
    LOGFONTW font{};
    // A negative height is the character height in pixels. The script leaves iPointSize alone, so
    // the size checked below is worked out from this value: 16 * 72 / 96 = 12 points.
    font.lfHeight = -16;
    CHOOSEFONTW cf{};
    cf.lStructSize = sizeof(cf);
    cf.lpLogFont = &font;
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_TTONLY;
    host::ScriptNextChooseFont([](CHOOSEFONTW& choice) {
        choice.lpLogFont->lfWeight = FW_BOLD;
        choice.nFontType = SCREEN_FONTTYPE;
        return TRUE;
    });
    EXPECT_TRUE(ChooseFontW(&cf));
    EXPECT_EQ(FW_BOLD, font.lfWeight);
    EXPECT_EQ(120, cf.iPointSize);  // 16 pixels at 96 dpi: 12 points, in tenths
    // The flags still ask for initialisation from the LOGFONT, which a null pointer can't provide.
    cf.lpLogFont = nullptr;
    EXPECT_FALSE(ChooseFontW(&cf));
    EXPECT_EQ(static_cast<DWORD>(CDERR_INITIALIZATION), CommDlgExtendedError());
}

TEST_F(SystemDialogsTest, HtmlHelpIsAModuleOfTheSystemFolder)
{
    WCHAR path[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    ASSERT_GT(length, 0u);
    const std::u16string full = std::u16string(path) + u"\\hhctrl.ocx";
    HMODULE module = LoadLibraryW(full.c_str());
    ASSERT_NE(nullptr, module);
    // The detour through void (*)() keeps compilers from warning about a cast between unrelated
    // function types.
    auto help = reinterpret_cast<PFN_HtmlHelpW>(reinterpret_cast<void (*)()>(GetProcAddress(module, "HtmlHelpW")));
    ASSERT_NE(nullptr, help);
    // Null is the expected answer although the call is recorded. It has to come before
    // FreeLibrary, after which the function pointer is no longer valid.
    EXPECT_EQ(nullptr, help(nullptr, u"C:\\Help\\driver.chm", HH_HELP_CONTEXT, 1234));
    const auto calls = host::HtmlHelpCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(u"C:\\Help\\driver.chm", calls[0].file);
    EXPECT_EQ(static_cast<UINT>(HH_HELP_CONTEXT), calls[0].command);
    EXPECT_EQ(1234u, calls[0].data);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(SystemDialogsTest, MessageBoxesAnswerAsQueued)
{
    // One answer serves one box: the first takes IDNO, and the second falls back to its own
    // default.
    host::AnswerNextMessageBox(IDNO);
    EXPECT_EQ(IDNO, MessageBoxW(nullptr, u"Replace?", u"Driver", MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(IDYES, MessageBoxW(nullptr, u"Again?", nullptr, MB_YESNO));  // none queued: the first button
    EXPECT_EQ(IDOK, MessageBoxW(nullptr, u"Done", u"Driver", MB_OK));
    const auto boxes = host::MessageBoxes();
    ASSERT_EQ(3u, boxes.size());
    EXPECT_EQ(u"Replace?", boxes[0].text);
    // The second box was given a null caption, which is recorded as "Error".
    EXPECT_EQ(u"Error", boxes[1].caption);
}

TEST_F(SystemDialogsTest, InputContextsPerWindow)
{
    HWND a = CreateWindowExW(0, u"Edit", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND b = CreateWindowExW(0, u"Edit", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    const HIMC initial = host::InputContextOf(a);
    ASSERT_NE(nullptr, initial);
    // ImmAssociateContext returns the context it replaces: the initial one here, and null when the
    // initial one is put back below.
    EXPECT_EQ(initial, ImmAssociateContext(a, nullptr));
    EXPECT_EQ(nullptr, host::InputContextOf(a));
    // Both windows begin with the same context, and taking it from one leaves the other's in
    // place.
    EXPECT_EQ(initial, host::InputContextOf(b));
    EXPECT_EQ(nullptr, ImmAssociateContext(a, initial));
    EXPECT_EQ(nullptr, ImmAssociateContext(reinterpret_cast<HWND>(0x57001234), nullptr));
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST_F(SystemDialogsTest, MulDivRoundsHalfAwayFromZero)
{
    // 8 * 96 / 72 is 10.67 and gives 11; 5 / 2 is 2.5 and gives 3, or -3 with either sign
    // negative. A zero denominator and a result beyond 32 bits both give -1. 0x7FFFFFFF * 2 / 2
    // still fits, because the product is formed in 64 bits.
    const struct {
        int number, numerator, denominator, result;
    } cases[] = {
        {8, 96, 72, 11}, {-8, 96, 72, -11}, {5, 1, 2, 3}, {-5, 1, 2, -3}, {5, -1, 2, -3},
        {7, 1, 0, -1},  {0x7FFFFFFF, 2, 1, -1}, {0x7FFFFFFF, 2, 2, 0x7FFFFFFF}, {100, 13, 8, 163},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(c.result, MulDiv(c.number, c.numerator, c.denominator));
    }
}

// Global because a window procedure is a plain function and can't capture a local list.
std::vector<HWND> g_heard;
// Messages go on to DefWindowProcW, without which the creation messages would not be answered
// properly and CreateWindowExW could fail.
LRESULT CALLBACK HearDevModeChange(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_DEVMODECHANGE) {
        g_heard.push_back(hwnd);
        EXPECT_EQ(std::u16string(u"Printer"), reinterpret_cast<LPCWSTR>(lParam));
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(SystemDialogsTest, BroadcastsReachEachTopLevelWindow)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = HearDevModeChange;
    wc.lpszClassName = u"Listener";
    ASSERT_NE(0, RegisterClassW(&wc));
    HWND a = CreateWindowExW(0, u"Listener", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowExW(0, u"Listener", u"", WS_CHILD, 0, 0, 1, 1, a, nullptr, nullptr, nullptr);
    HWND b = CreateWindowExW(0, u"Listener", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    g_heard.clear();
    // SendMessageW returns after the window procedures have run, so the list is complete at the
    // check and the string stays valid while they read it. The comparison also fixes the order, a
    // before b.
    SendMessageW(HWND_BROADCAST, WM_DEVMODECHANGE, 0, reinterpret_cast<LPARAM>(u"Printer"));
    EXPECT_EQ((std::vector<HWND>{a, b}), g_heard);  // not the child
    (void)child;
}

}  // namespace
