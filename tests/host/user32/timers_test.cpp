// Window timers fired by hand: what SetTimer keeps, which timer ticks first as time passes,
// the procedure or WM_TIMER a tick reaches, and timers whose window is gone.
#include "host/testing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives window timers without a clock: host::FireTimer ticks one timer and host::RunTimers moves
// a simulated time on to whichever is due next. RecordTick, ThreeTicks and TimerWindowProc write
// each tick to this shared vector, and its order is what the tests compare. SetUp empties it and
// resets the host, so ids and times start afresh.
std::vector<std::string> g_ticks;

VOID CALLBACK RecordTick(HWND, UINT message, UINT_PTR id, DWORD time)
{
    // WM_TIMER is 275, so timer 2 ticking at 20 ms is recorded as "275:2@20".
    g_ticks.push_back(std::to_string(message) + ":" + std::to_string(id) + "@" + std::to_string(time));
}

// Kills itself at its third tick.
VOID CALLBACK ThreeTicks(HWND window, UINT, UINT_PTR id, DWORD)
{
    g_ticks.push_back("three");
    // The count is the size of the shared vector, so this works only while no other timer records
    // ticks in the same test.
    if (g_ticks.size() == 3)
        KillTimer(window, id);
}

LRESULT CALLBACK TimerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER)
        g_ticks.push_back("WM_TIMER " + std::to_string(wParam));
    return DefWindowProcW(window, message, wParam, lParam);
}

class Timers : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::ResetHost();
        g_ticks.clear();
        WNDCLASSW type = {};
        type.lpfnWndProc = TimerWindowProc;
        type.lpszClassName = u"TimerTestWindow";
        RegisterClassW(&type);
        window_ = CreateWindowExW(0, u"TimerTestWindow", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, window_);
    }
    void TearDown() override
    {
        // A test may have destroyed the window itself.
        if (IsWindow(window_))
            DestroyWindow(window_);
        host::ResetHost();
    }
    HWND window_ = nullptr;
};

TEST_F(Timers, SetReplacesAndKillRemoves)
{
    EXPECT_EQ(1u, SetTimer(window_, 1, 10, RecordTick));
    EXPECT_EQ(7u, SetTimer(window_, 7, 0, nullptr));           // below the minimum: 10 ms
    EXPECT_EQ(1u, SetTimer(window_, 1, 30, RecordTick));       // the same id replaces the timer
    const std::vector<host::TimerRecord> timers = host::LiveTimers();
    // Two, not three, because id 1 was set twice. It still comes first in the list although its
    // last SetTimer came after that of id 7.
    ASSERT_EQ(2u, timers.size());
    EXPECT_EQ(1u, timers[0].id);
    EXPECT_EQ(30u, timers[0].elapse);
    EXPECT_EQ(7u, timers[1].id);
    EXPECT_EQ(static_cast<UINT>(USER_TIMER_MINIMUM), timers[1].elapse);
    EXPECT_EQ(nullptr, timers[1].procedure);
    EXPECT_TRUE(KillTimer(window_, 1));
    EXPECT_FALSE(KillTimer(window_, 1));
    EXPECT_FALSE(KillTimer(window_, 2));
    ASSERT_EQ(1u, host::LiveTimers().size());

    // Preset so that the error read below must come from the calls that follow.
    SetLastError(0xDEADBEEF);
    HWND gone = CreateWindowExW(0, u"TimerTestWindow", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    EXPECT_EQ(0u, SetTimer(gone, 1, 10, RecordTick));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
}

TEST_F(Timers, ATickCallsTheProcedureOrSendsWmTimer)
{
    SetTimer(window_, 3, 10, RecordTick);
    SetTimer(window_, 4, 10, nullptr);
    EXPECT_TRUE(host::FireTimer(window_, 3));
    EXPECT_TRUE(host::FireTimer(window_, 4));
    EXPECT_FALSE(host::FireTimer(window_, 5));
    // FireTimer does not move the time, so the tick is stamped 0. Timer 4 has no procedure and
    // goes to the window instead.
    EXPECT_EQ((std::vector<std::string>{std::to_string(WM_TIMER) + ":3@0", "WM_TIMER 4"}), g_ticks);
}

// Time passes to the timer due first; equal times go in the order the timers were set.
TEST_F(Timers, RunTimersFiresInTheOrderTheyFallDue)
{
    SetTimer(window_, 1, 30, RecordTick);
    SetTimer(window_, 2, 20, RecordTick);
    EXPECT_EQ(5, host::RunTimers(5));
    const std::string t = std::to_string(WM_TIMER) + ":";
    // Timer 2 is due at 20, 40 and 60, timer 1 at 30 and 60. At 60 both are due and timer 1 goes
    // first, having been set first.
    EXPECT_EQ((std::vector<std::string>{t + "2@20", t + "1@30", t + "2@40", t + "1@60", t + "2@60"}), g_ticks);
}

TEST_F(Timers, RunTimersStopsWhenNoTimerIsLeft)
{
    SetTimer(window_, 9, 10, ThreeTicks);
    // The limit of 100 is not reached: the third tick kills the timer from inside its own
    // procedure.
    EXPECT_EQ(3, host::RunTimers(100));
    EXPECT_TRUE(host::LiveTimers().empty());
    EXPECT_EQ(0, host::RunTimers(100));
}

TEST_F(Timers, AWindowThatIsGoneTakesItsTimers)
{
    SetTimer(window_, 1, 10, RecordTick);
    DestroyWindow(window_);
    // No KillTimer was called; destroying the window removed the timer.
    EXPECT_TRUE(host::LiveTimers().empty());
    EXPECT_FALSE(host::FireTimer(window_, 1));
    EXPECT_EQ(0, host::RunTimers(10));
    EXPECT_TRUE(g_ticks.empty());
}

}  // namespace
