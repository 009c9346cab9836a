// Window timers without a clock: SetTimer keeps a record, and time moves only when a test fires
// ticks (host::FireTimer, host::RunTimers). The host's clock is the sum of the waits RunTimers made.
#include "host/base/fault_site.h"
#include "host/base/reset_registry.h"
#include "host/testing.h"
#include "host/user32/window_table.h"

#include <algorithm>
#include <mutex>

namespace {

// Keeps timers in a list against a simulated clock that starts at 0 and moves only in RunTimers.
// SetTimer and KillTimer edit the list; FireTimer and RunTimers pick a timer under the lock, set
// its next due time, copy its record and call Tick after unlocking. Timers of dead windows are
// dropped whenever the list is reported or fired.
struct Timer {
    host::TimerRecord record;
    ULONGLONG due;   // on the host's clock
};

struct Timers {
    std::recursive_mutex lock;
    std::vector<Timer> live;   // in the order they were set
    ULONGLONG clock = 0;
    UINT_PTR nextThreadId = 0x7FF0;   // ids of timers without a window
};

Timers& State()
{
    static Timers timers;
    return timers;
}

void ResetTimers()
{
    Timers& timers = State();
    std::lock_guard guard(timers.lock);
    timers.live.clear();
    timers.clock = 0;
    timers.nextThreadId = 0x7FF0;
}
const bool g_resetRegistered = host::internal::RegisterReset(&ResetTimers);

UINT BoundedElapse(UINT elapse)
{
    // An elapse of 0 becomes USER_TIMER_MINIMUM, so each tick of RunTimers moves a timer's due
    // time forward.
    return std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
}

std::vector<Timer>::iterator FindTimer(Timers& timers, HWND window, UINT_PTR id)
{
    // Window and id together are the key, so two windows may use the same id.
    return std::find_if(timers.live.begin(), timers.live.end(),
                        [&](const Timer& t) { return t.record.window == window && t.record.id == id; });
}

void DropDeadWindows(Timers& timers)
{
    // The caller holds the lock. Timers without a window have nothing to outlive and stay.
    std::erase_if(timers.live, [](const Timer& t) {
        return t.record.window != nullptr && !host::internal::IsLiveWindow(t.record.window);
    });
}

// The tick outside the lock: the procedure may set or kill timers.
void Tick(const host::TimerRecord& record, DWORD now)
{
    // A procedure takes the place of the WM_TIMER message; the window does not get both.
    if (record.procedure != nullptr)
        record.procedure(record.window, WM_TIMER, record.id, now);
    else if (record.window != nullptr)
        SendMessageW(record.window, WM_TIMER, record.id, 0);
}

}  // namespace

WINHOSTAPI UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc)
{
    HOST_FAULT_SITE("SetTimer");
    if (hWnd != nullptr && !host::internal::IsLiveWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    Timers& timers = State();
    std::lock_guard guard(timers.lock);
    UINT_PTR id = nIDEvent;
    // Without a window, the given id counts only if it names a live timer to replace; otherwise a
    // fresh id is handed out.
    if (hWnd == nullptr && (id == 0 || FindTimer(timers, nullptr, id) == timers.live.end()))
        id = ++timers.nextThreadId;
    const UINT elapse = BoundedElapse(uElapse);
    const Timer timer{host::TimerRecord{hWnd, id, elapse, lpTimerFunc}, timers.clock + elapse};
    auto found = FindTimer(timers, hWnd, id);
    // Replacing in place restarts the wait and keeps the timer's position in the list, which
    // settles ties in RunTimers.
    if (found != timers.live.end())
        *found = timer;
    else
        timers.live.push_back(timer);
    // A window timer with id 0 is stored under 0 but answers 1, since 0 would mean failure.
    return hWnd != nullptr ? (id != 0 ? id : 1) : id;
}

WINHOSTAPI BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent)
{
    HOST_FAULT_SITE("KillTimer");
    Timers& timers = State();
    std::lock_guard guard(timers.lock);
    auto found = FindTimer(timers, hWnd, uIDEvent);
    if (found == timers.live.end())
        return FALSE;
    timers.live.erase(found);
    return TRUE;
}

namespace host {

__attribute__((visibility("default"))) std::vector<TimerRecord> LiveTimers()
{
    Timers& timers = State();
    std::lock_guard guard(timers.lock);
    DropDeadWindows(timers);
    std::vector<TimerRecord> records;
    for (const Timer& timer : timers.live)
        records.push_back(timer.record);
    return records;
}

__attribute__((visibility("default"))) bool FireTimer(HWND window, UINT_PTR id)
{
    Timers& timers = State();
    TimerRecord record{};
    DWORD now = 0;
    {
        std::lock_guard guard(timers.lock);
        DropDeadWindows(timers);
        auto found = FindTimer(timers, window, id);
        if (found == timers.live.end())
            return false;
        // Firing by hand leaves the clock alone and starts a full new wait from it.
        found->due = timers.clock + found->record.elapse;
        record = found->record;
        now = static_cast<DWORD>(timers.clock);
    }
    Tick(record, now);
    return true;
}

__attribute__((visibility("default"))) int RunTimers(int maxTicks)
{
    Timers& timers = State();
    int ticks = 0;
    // Timers repeat until killed, so maxTicks is what ends the loop while one is live; zero or
    // less fires nothing.
    while (ticks < maxTicks) {
        TimerRecord record{};
        DWORD now = 0;
        {
            std::lock_guard guard(timers.lock);
            DropDeadWindows(timers);
            // Among equal due times, min_element gives the one earliest in the list.
            auto first = std::min_element(timers.live.begin(), timers.live.end(),
                                          [](const Timer& a, const Timer& b) { return a.due < b.due; });
            if (first == timers.live.end())
                break;
            // The clock jumps straight to the due time. From 0, timers of 100 and 250 tick at 100,
            // 200, 250 and 300.
            timers.clock = std::max(timers.clock, first->due);
            // Set before the tick, so a SetTimer or KillTimer made by the handler has the last
            // word.
            first->due = timers.clock + first->record.elapse;
            record = first->record;
            now = static_cast<DWORD>(timers.clock);
        }
        Tick(record, now);
        ++ticks;
    }
    return ticks;
}

}  // namespace host
