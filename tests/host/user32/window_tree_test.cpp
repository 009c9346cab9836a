// Windows of a module's own class: registration, creation and destruction with
// their messages, the walks over the tree, the window data slots, subclassing,
// posted messages and focus.
#include "host/testing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Message parameters are not kept. The struct has no equality operator, so tests copy the entries
// into pairs, or into bare message numbers, before comparing.
struct Seen {
    HWND hwnd;
    UINT msg;
};
// A window procedure is a plain function with no access to the fixture, so the record and the
// switches below are globals that SetUp resets.
std::vector<Seen> g_seen;
// The three switches act on each window created while they are set, so a test that sets one must
// clear it before creating windows that should succeed.
bool g_refuseNcCreate = false;
bool g_failCreate = false;
bool g_closeInCreate = false;

// Records the messages of a life: creation, destruction, focus, posted ones.
LRESULT CALLBACK RecordingWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Unlisted messages still reach DefWindowProcW but are not recorded, which lets tests compare
    // exact sequences. Recording comes before the refusals below, so a refused message is in the
    // record too.
    switch (msg) {
    case WM_NCCREATE:
    case WM_CREATE:
    case WM_DESTROY:
    case WM_NCDESTROY:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_USER + 1:
    case WM_USER + 2:
        g_seen.push_back({hwnd, msg});
        break;
    default:
        break;
    }
    if (msg == WM_NCCREATE && g_refuseNcCreate) {
        return FALSE;
    }
    if (msg == WM_CREATE && g_failCreate) {
        return -1;
    }
    if (msg == WM_CREATE && g_closeInCreate) {
        // The window is already gone when this call returns, so the procedure answers directly
        // instead of passing WM_CREATE on with a dead handle.
        SendMessageW(hwnd, WM_CLOSE, 0, 0);  // DefWindowProcW destroys it
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

constexpr char16_t kClass[] = u"RecordingWindow";

class WindowTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The same class is registered for each test, and a second registration of a live name
        // fails, so the host has to be reset first. Clearing the record afterwards also drops
        // whatever the reset may have sent.
        host::ResetHost();
        g_seen.clear();
        g_refuseNcCreate = g_failCreate = g_closeInCreate = false;
        WNDCLASSW wc{};
        wc.style = 0x4003;
        wc.lpfnWndProc = RecordingWndProc;
        // Room for two 8-byte values, at offsets 0 and 8. WindowDataSlots depends on this size.
        wc.cbWndExtra = 16;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // A system colour is given as its index plus one, so that index 0 is not mistaken for a
        // null brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = kClass;
        ASSERT_NE(0, RegisterClassW(&wc));
    }

    static HWND Make(HWND parent, int id, int x = 0, int y = 0, int cx = 100, int cy = 50)
    {
        // A parent makes the window a child, and the menu argument then carries its control id.
        // Without a parent it is a popup, where that argument would be a menu handle, so those
        // callers pass 0.
        return CreateWindowExW(0, kClass, u"w", (parent != nullptr ? WS_CHILD : WS_POPUP) | WS_VISIBLE, x, y, cx, cy, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
};

TEST_F(WindowTreeTest, ClassesAreRegisteredOnceAndKeptWhileInUse)
{
    WNDCLASSW again{};
    again.lpfnWndProc = RecordingWndProc;
    again.lpszClassName = u"recordingwindow";  // names ignore case
    // Clearing the error first proves that the code read below comes from this registration.
    SetLastError(0);
    EXPECT_EQ(0, RegisterClassW(&again));
    EXPECT_EQ(static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS), GetLastError());

    WNDCLASSW info{};
    ASSERT_TRUE(GetClassInfoW(nullptr, kClass, &info));
    EXPECT_EQ(16, info.cbWndExtra);
    EXPECT_EQ(0x4003u, info.style);
    EXPECT_TRUE(GetClassInfoW(nullptr, u"button", &info));  // the host's own classes are there from the start

    HWND w = Make(nullptr, 0);
    WCHAR name[32] = {};
    // The returned length leaves out the terminator: "RecordingWindow" has 15 characters.
    EXPECT_EQ(15, GetClassNameW(w, name, 32));
    EXPECT_EQ(std::u16string(kClass), name);
    // The class is held by window w. The same call succeeds once w is destroyed.
    EXPECT_FALSE(UnregisterClassW(kClass, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS), GetLastError());
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClassW(kClass, nullptr));
    EXPECT_FALSE(GetClassInfoW(nullptr, kClass, &info));
    EXPECT_FALSE(UnregisterClassW(u"Button", nullptr));  // the host's classes stay
    EXPECT_EQ(nullptr, CreateWindowExW(0, kClass, u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS), GetLastError());
}

TEST_F(WindowTreeTest, CreationAnswers)
{
    // Each row sets the creation switches and lists the messages expected by the time creation
    // returns. A window that refuses WM_NCCREATE never sees WM_CREATE, yet still gets both
    // destruction messages.
    const struct {
        const char* name;
        bool refuseNcCreate, failCreate, closeInCreate;
        bool made;
        std::vector<UINT> messages;
    } cases[] = {
        {"made", false, false, false, true, {WM_NCCREATE, WM_CREATE}},
        {"WM_NCCREATE refuses", true, false, false, false, {WM_NCCREATE, WM_DESTROY, WM_NCDESTROY}},
        {"WM_CREATE refuses", false, true, false, false, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
        {"destroyed during its creation", false, false, true, false, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Also discards the messages from destroying the previous row's window.
        g_seen.clear();
        g_refuseNcCreate = c.refuseNcCreate;
        g_failCreate = c.failCreate;
        g_closeInCreate = c.closeInCreate;
        HWND w = Make(nullptr, 0);
        // In the last row WM_CREATE was answered with 0, which means success, but the handle must
        // still be null because the window no longer exists.
        EXPECT_EQ(c.made, w != nullptr);
        std::vector<UINT> messages;
        for (const Seen& s : g_seen) {
            messages.push_back(s.msg);
        }
        EXPECT_EQ(c.messages, messages);
        DestroyWindow(w);
    }
}

TEST_F(WindowTreeTest, DestructionWalksTheTree)
{
    HWND top = Make(nullptr, 0);
    HWND a = Make(top, 1);
    HWND a1 = Make(a, 11);
    HWND b = Make(top, 2);
    HWND owned = Make(nullptr, 0);
    SetWindowLongPtrW(owned, GWLP_HWNDPARENT, 0);  // read-only here: the owner is given at creation
    // WS_POPUP with a parent argument makes top the owner, not the parent. Make cannot build this,
    // since it turns a window with a parent into a child.
    HWND popup = CreateWindowExW(0, kClass, u"p", WS_POPUP, 0, 0, 10, 10, top, nullptr, nullptr, nullptr);
    g_seen.clear();
    EXPECT_TRUE(DestroyWindow(top));
    const std::vector<std::pair<HWND, UINT>> expected = {
        {popup, WM_DESTROY}, {popup, WM_NCDESTROY},                                           // owned windows first
        {top, WM_DESTROY},   {a, WM_DESTROY},     {a1, WM_DESTROY},   {b, WM_DESTROY},        // down the tree
        {a1, WM_NCDESTROY},  {a, WM_NCDESTROY},   {b, WM_NCDESTROY},  {top, WM_NCDESTROY}};  // and up again
    std::vector<std::pair<HWND, UINT>> seen;
    for (const Seen& s : g_seen) {
        seen.emplace_back(s.hwnd, s.msg);
    }
    EXPECT_EQ(expected, seen);
    for (HWND gone : {top, a, a1, b, popup}) {
        EXPECT_FALSE(IsWindow(gone));
    }
    // This window was created without an owner, so destroying top must leave it alone.
    EXPECT_TRUE(IsWindow(owned));
}

TEST_F(WindowTreeTest, WalksAndPlaces)
{
    HWND top = Make(nullptr, 0, 100, 200, 300, 200);
    HWND a = Make(top, 1, 10, 20, 100, 50);
    HWND a1 = Make(a, 11, 5, 6, 20, 10);
    HWND b = Make(top, 2, 150, 20, 100, 50);
    std::vector<HWND> order;
    // The callback is a plain function pointer, so the lambda captures nothing and receives the
    // vector through the LPARAM. Returning TRUE keeps the walk going.
    EnumChildWindows(
        top, [](HWND hwnd, LPARAM l) -> BOOL { reinterpret_cast<std::vector<HWND>*>(l)->push_back(hwnd); return TRUE; },
        reinterpret_cast<LPARAM>(&order));
    EXPECT_EQ((std::vector<HWND>{a, a1, b}), order);  // depth first
    EXPECT_EQ(a, GetWindow(top, GW_CHILD));
    EXPECT_EQ(b, GetWindow(a, GW_HWNDNEXT));
    EXPECT_EQ(a, GetWindow(b, GW_HWNDPREV));
    EXPECT_EQ(nullptr, GetWindow(b, GW_HWNDNEXT));
    EXPECT_TRUE(IsChild(top, a1));
    EXPECT_FALSE(IsChild(b, a1));
    EXPECT_EQ(nullptr, GetDlgItem(top, 11));  // only direct children
    EXPECT_EQ(a, GetDlgItem(top, 1));

    RECT r{};
    ASSERT_TRUE(GetWindowRect(a1, &r));
    // Child positions are relative to the parent and add up along the chain: 100 + 10 + 5 = 115
    // across and 200 + 20 + 6 = 226 down.
    EXPECT_EQ(115, r.left);
    EXPECT_EQ(226, r.top);
    ASSERT_TRUE(GetClientRect(a1, &r));
    EXPECT_EQ(20, r.right);
    POINT p{1, 2};
    // The result packs the applied offset, x in the low word and y in the high word. a1 is at
    // 115,226 and b at 100 + 150 = 250, 200 + 20 = 220 on the screen, so the offset is -135,6 and
    // the point 1,2 becomes -134,8.
    EXPECT_EQ(MAKELONG(static_cast<WORD>(-135), static_cast<WORD>(6)), MapWindowPoints(a1, b, &p, 1));
    EXPECT_EQ(-134, p.x);
    EXPECT_EQ(8, p.y);
    ClientToScreen(b, &p);
    EXPECT_EQ(-134 + 250, p.x);
    MoveWindow(a, 0, 0, 10, 10, FALSE);
    GetWindowRect(a1, &r);
    // Moving a to 0,0 carries a1 along with its own offset unchanged: 100 + 0 + 5.
    EXPECT_EQ(105, r.left);
    SetWindowPos(a, nullptr, 0, 0, 40, 40, SWP_NOMOVE | SWP_NOZORDER | SWP_HIDEWINDOW);
    EXPECT_FALSE(IsWindowVisible(a1));  // hidden with its parent
    // Hiding a parent does not touch the child's own style bit; visibility is worked out from the
    // window together with its ancestors.
    EXPECT_TRUE(GetWindowLongW(a1, GWL_STYLE) & WS_VISIBLE);
}

TEST_F(WindowTreeTest, WindowDataSlots)
{
    HWND w = Make(nullptr, 0);
    HWND c = Make(w, 0);
    // An 8-byte value at offset 8 exactly fills the 16 extra bytes, while one at offset 9 would
    // run a byte past them and must be refused.
    const struct {
        const char* name;
        int index;
        LONG_PTR value;
        bool served;
    } slots[] = {
        {"user data", GWLP_USERDATA, 0x1122334455667788, true},
        {"id", GWLP_ID, 42, true},
        {"extra 0", 0, 0x0102030405060708, true},
        {"extra 8", 8, -5, true},
        {"extra past the end", 9, 1, false},
        {"negative unknown", -99, 1, false},
    };
    for (const auto& s : slots) {
        SCOPED_TRACE(s.name);
        SetLastError(0);
        // The call returns the previous value, which is 0 for each slot here, the id included,
        // because c was made with id 0. Failure also returns 0, so the last error, cleared above,
        // is what tells the two apart.
        EXPECT_EQ(0, SetWindowLongPtrW(c, s.index, s.value));
        EXPECT_EQ(s.served ? s.value : 0, GetWindowLongPtrW(c, s.index));
        EXPECT_EQ(s.served ? 0u : static_cast<DWORD>(ERROR_INVALID_INDEX), GetLastError());
    }
    // The id row above wrote 42, and the control id must read from that same slot.
    EXPECT_EQ(42, GetDlgCtrlID(c));
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(w), GetWindowLongPtrW(c, GWLP_HWNDPARENT));
    // The first four bytes of 0x0102030405060708 in little-endian order are its low half.
    EXPECT_EQ(0x05060708, GetWindowLongW(c, 0));  // a LONG slot reads 4 bytes
    const LONG style = GetWindowLongW(c, GWL_STYLE);
    // Setting the style returns the old one, and the new WS_DISABLED bit takes effect at once.
    EXPECT_EQ(style, SetWindowLongW(c, GWL_STYLE, style | WS_DISABLED));
    EXPECT_FALSE(IsWindowEnabled(c));
    EXPECT_EQ(0, GetWindowLongPtrW(nullptr, GWLP_USERDATA));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
}

// Two subclassed windows: each keeps its own previous procedure.
LRESULT CALLBACK OtherProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // 300 can be told apart from the 0 that DefWindowProcW gives for this message.
    if (msg == WM_USER + 3) {
        return 300;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The previous procedure is looked up per window, so one function can subclass windows whose
    // procedures differ. User data must hold it before a message arrives.
    const auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_USER + 3) {
        // Adding 1 to the previous answer shows that both procedures ran.
        return 1 + CallWindowProcW(previous, hwnd, msg, wParam, lParam);
    }
    return CallWindowProcW(previous, hwnd, msg, wParam, lParam);
}

TEST_F(WindowTreeTest, SubclassingKeepsEachWindowsProcedure)
{
    HWND plain = Make(nullptr, 0);
    HWND other = Make(nullptr, 0);
    SetWindowLongPtrW(other, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OtherProc));
    EXPECT_EQ(0, SendMessageW(plain, WM_USER + 3, 0, 0));
    EXPECT_EQ(300, SendMessageW(other, WM_USER + 3, 0, 0));
    for (HWND w : {plain, other}) {
        const LONG_PTR previous = SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc));
        // The procedure just replaced is stored straight away, before the test sends the window
        // another message.
        SetWindowLongPtrW(w, GWLP_USERDATA, previous);
    }
    EXPECT_EQ(1, SendMessageW(plain, WM_USER + 3, 0, 0));
    // 300 from OtherProc plus 1, whereas plain gives 0 + 1. A previous procedure kept per class
    // would give both windows the same answer.
    EXPECT_EQ(301, SendMessageW(other, WM_USER + 3, 0, 0));
    EXPECT_EQ(0, CallWindowProcW(nullptr, plain, WM_USER + 3, 0, 0));
}

TEST_F(WindowTreeTest, PostedMessagesWaitForTheLoop)
{
    HWND a = Make(nullptr, 0);
    HWND b = Make(nullptr, 0);
    EXPECT_TRUE(PostMessageW(a, WM_USER + 1, 0, 0));
    EXPECT_TRUE(PostMessageW(b, WM_USER + 2, 0, 0));
    EXPECT_TRUE(PostMessageW(a, WM_USER + 2, 0, 0));
    // A handle that is no window is refused when posting, and nothing joins the queue, as the
    // count of 2 below confirms.
    EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(0x57001234), WM_USER, 0, 0));
    g_seen.clear();
    MSG msg{};
    // PM_NOREMOVE leaves the message queued, so the next peek can still find it.
    EXPECT_TRUE(PeekMessageW(&msg, b, 0, 0, PM_NOREMOVE));  // a filter by window
    EXPECT_EQ(static_cast<UINT>(WM_USER + 2), msg.message);
    // The queue holds a's first message, then b's, then a's second. The range skips the first, so
    // b's is taken out.
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));  // by range: b's comes first
    EXPECT_EQ(b, msg.hwnd);
    DispatchMessageW(&msg);
    DestroyWindow(b);
    // Two messages remain, both for a, and they run in the order they were posted. Dispatching b's
    // message and destroying b reached its procedure directly, ahead of them.
    EXPECT_EQ(2, host::RunPostedMessages());
    const std::vector<std::pair<HWND, UINT>> expected = {
        {b, WM_USER + 2}, {b, WM_DESTROY}, {b, WM_NCDESTROY}, {a, WM_USER + 1}, {a, WM_USER + 2}};
    std::vector<std::pair<HWND, UINT>> seen;
    for (const Seen& s : g_seen) {
        seen.emplace_back(s.hwnd, s.msg);
    }
    EXPECT_EQ(expected, seen);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

// The active window is the top-level window of the focus; without a focus there is none.
TEST_F(WindowTreeTest, TheActiveWindowIsTheFocusWindowsTopLevel)
{
    HWND top = Make(nullptr, 0);
    HWND child = Make(top, 1);
    HWND grandchild = Make(child, 2);
    EXPECT_EQ(nullptr, GetActiveWindow());
    SetFocus(grandchild);
    // The focus is two levels down, so the search has to climb past child to reach top.
    EXPECT_EQ(top, GetActiveWindow());
    SetFocus(top);
    EXPECT_EQ(top, GetActiveWindow());
    SetFocus(nullptr);
    EXPECT_EQ(nullptr, GetActiveWindow());
}

TEST_F(WindowTreeTest, FocusMovesWithItsMessages)
{
    HWND top = Make(nullptr, 0);
    HWND a = Make(top, 1);
    HWND b = Make(top, 2);
    g_seen.clear();
    // SetFocus returns the window that had the focus before, which is none at first and then a.
    EXPECT_EQ(nullptr, SetFocus(a));
    EXPECT_EQ(a, SetFocus(b));
    EXPECT_EQ(b, GetFocus());
    EnableWindow(b, FALSE);  // a disabled window loses the focus
    EXPECT_EQ(nullptr, GetFocus());
    // The old window hears of its loss before the new one hears of its gain. The last entry comes
    // from disabling b, with no window gaining the focus after it.
    const std::vector<std::pair<HWND, UINT>> expected = {
        {a, WM_SETFOCUS}, {a, WM_KILLFOCUS}, {b, WM_SETFOCUS}, {b, WM_KILLFOCUS}};
    std::vector<std::pair<HWND, UINT>> seen;
    for (const Seen& s : g_seen) {
        seen.emplace_back(s.hwnd, s.msg);
    }
    EXPECT_EQ(expected, seen);
    EXPECT_TRUE(EnableWindow(b, TRUE));  // it was disabled
    // ShowWindow returns whether the window was visible before, and b was, so the result must be
    // nonzero.
    EXPECT_FALSE(ShowWindow(b, SW_HIDE) == FALSE);
    EXPECT_FALSE(IsWindowVisible(b));
}

}  // namespace
