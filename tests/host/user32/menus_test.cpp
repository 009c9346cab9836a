// Popup menus of the headless user: the items as appended, the test's choice delivered as
// WM_COMMAND (or returned with TPM_RETURNCMD), a dismissed menu, and dead handles.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "host/testing.h"
#include "tests/support/host_fixture.h"

namespace {

// Checks popup menus with a scripted user: a test names its choice with host::ChoosePopupMenuItem,
// the next TrackPopupMenu consumes it, and the outcome comes back as the return value or as a
// WM_COMMAND that OwnerProc stores in this vector. The vector is global because a window procedure
// cannot see the fixture, so SetUp empties it for each test.
std::vector<WPARAM> g_commands;

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND)
        g_commands.push_back(wParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

class Menus : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        WNDCLASSW owner = {};
        owner.lpfnWndProc = OwnerProc;
        owner.lpszClassName = u"MenuOwner";
        RegisterClassW(&owner);
        window_ = CreateWindowExW(0, u"MenuOwner", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, window_);
        g_commands.clear();
        menu_ = CreatePopupMenu();
        ASSERT_NE(nullptr, menu_);
        AppendMenuW(menu_, MF_STRING, 7, u"Seven");
        AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu_, MF_STRING | MF_GRAYED, 8, u"Eight");
    }
    void TearDown() override
    {
        // The menu is never attached to the window, so DestroyWindow would not free it.
        DestroyMenu(menu_);
        DestroyWindow(window_);
        UnregisterClassW(u"MenuOwner", nullptr);
        HostTest::TearDown();
    }
    HWND window_ = nullptr;
    HMENU menu_ = nullptr;
};

}  // namespace

TEST_F(Menus, TheChoiceReachesTheOwnerOnce)
{
    host::ChoosePopupMenuItem(7);
    EXPECT_TRUE(TrackPopupMenu(menu_, 0, 0, 0, 0, window_, nullptr));
    EXPECT_EQ(std::vector<WPARAM>{7}, g_commands);
    const std::vector<host::PopupMenuItem> items = host::LastTrackedPopupMenu();
    // The separator counts as an item, so "Eight" is at index 2.
    ASSERT_EQ(3u, items.size());
    EXPECT_EQ(u"Seven", items[0].text);
    EXPECT_EQ(static_cast<UINT>(MF_SEPARATOR), items[1].flags);
    // The choice is used once: the next menu is dismissed.
    EXPECT_TRUE(TrackPopupMenu(menu_, 0, 0, 0, 0, window_, nullptr));
    // Without TPM_RETURNCMD the result tells success, not that an item was chosen, so only the
    // unchanged count shows the dismissal.
    EXPECT_EQ(1u, g_commands.size());
}

TEST_F(Menus, ReturnCmdGrayedItemsAndDeadHandles)
{
    host::ChoosePopupMenuItem(7);
    // With TPM_RETURNCMD the result is the item's id and 0 stands for no choice.
    EXPECT_EQ(7, TrackPopupMenu(menu_, TPM_RETURNCMD, 0, 0, 0, window_, nullptr));
    host::ChoosePopupMenuItem(8);   // grayed: not chosen
    EXPECT_EQ(0, TrackPopupMenu(menu_, TPM_RETURNCMD, 0, 0, 0, window_, nullptr));
    EXPECT_TRUE(g_commands.empty());
    HMENU other = CreatePopupMenu();
    // Counted while `other` is still alive, so destroying it must lower the count by exactly one.
    const size_t live = host::LiveMenus();
    EXPECT_TRUE(DestroyMenu(other));
    EXPECT_EQ(live - 1, host::LiveMenus());
    EXPECT_FALSE(DestroyMenu(other));
    EXPECT_FALSE(AppendMenuW(other, MF_STRING, 1, u"x"));
    EXPECT_FALSE(TrackPopupMenu(other, 0, 0, 0, 0, window_, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE), GetLastError());
}
