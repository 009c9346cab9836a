// The window table. Every call takes the table's lock and lets go before it returns,
// so window procedures never run under it.
#include "host/user32/window_table.h"

#include "host/base/handle_table.h"
#include "host/base/reset_registry.h"

#include <algorithm>
#include <mutex>

namespace host::internal {
namespace {

// Keeps the window records in one handle table behind one mutex. Callers get copies or lists of
// handles, or pass a callback that runs on the record under the lock. Parent and child refer to
// each other by handle, so adding or removing a record has to update the parent's list as well.
constexpr ULONG_PTR kWindowTag = 0x57000000;  // 'W': keeps HWNDs apart from other handle families

constexpr char16_t kDesktopClass[] = u"#32769";

std::mutex g_windowLock;
HandleTable<HWND, Window, kWindowTag> g_windows;  // a destroyed HWND stays wrong
HWND g_focus = nullptr;                          // guarded by g_windowLock

// Takes no lock: the caller must already hold g_windowLock and drop the pointer before releasing
// it.
Window* Find(HWND hwnd)
{
    return g_windows.Find(hwnd);
}

void RemoveLocked(HWND hwnd)
{
    Window* window = Find(hwnd);
    if (window == nullptr) {
        return;
    }
    if (Window* parent = Find(window->parent); parent != nullptr && (window->style & WS_CHILD) != 0) {
        std::erase(parent->children, hwnd);
    }
    // Iterates over a copy because each recursive call erases that child from this window's own
    // list.
    const std::vector<HWND> children = window->children;
    for (HWND child : children) {
        RemoveLocked(child);
    }
    g_windows.Remove(hwnd);
}

// Windows a test left open do not reach the next test.
void ResetWindows()
{
    std::vector<std::shared_ptr<void>> states;  // released after the lock
    std::lock_guard lock(g_windowLock);
    // Handles are gathered first so that the table is not changed while ForEach walks it.
    std::vector<HWND> all;
    g_windows.ForEach([&](HWND hwnd, const Window& window) {
        if (window.className != kDesktopClass) {  // the desktop lives as long as the process
            all.push_back(hwnd);
            states.push_back(window.state);
        }
    });
    for (HWND hwnd : all) {
        g_windows.Remove(hwnd);
    }
    g_focus = nullptr;
}
const bool g_resetRegistered = RegisterReset(&ResetWindows);

}  // namespace

HWND CreateWindowRecord(Window window)
{
    std::lock_guard lock(g_windowLock);
    // Style and parent are read before the record is moved into the table.
    const bool isChild = (window.style & WS_CHILD) != 0;
    const HWND parent = window.parent;
    const HWND hwnd = g_windows.Add(std::move(window));
    if (hwnd == nullptr) {
        return nullptr;
    }
    if (Window* owner = Find(parent); isChild && owner != nullptr) {
        owner->children.push_back(hwnd);
    }
    return hwnd;
}

void RemoveWindowRecord(HWND hwnd)
{
    // Declared before the guard, so it is destroyed after the unlock. If this is the last
    // reference, the state's destructor can call back into the table without deadlocking.
    std::shared_ptr<void> state;
    std::lock_guard lock(g_windowLock);
    Window* window = Find(hwnd);
    if (window == nullptr) {
        return;
    }
    state = window->state;
    if (Window* parent = Find(window->parent); parent != nullptr && (window->style & WS_CHILD) != 0) {
        std::erase(parent->children, hwnd);
    }
    // Children still listed stay in the table, with their link to the removed parent cleared.
    for (HWND child : window->children) {
        if (Window* orphan = Find(child)) {
            orphan->parent = nullptr;
        }
    }
    g_windows.Remove(hwnd);
}

void DestroyWindowRecord(HWND hwnd)
{
    std::lock_guard lock(g_windowLock);
    RemoveLocked(hwnd);
}

bool IsLiveWindow(HWND hwnd)
{
    std::lock_guard lock(g_windowLock);
    return Find(hwnd) != nullptr;
}

// The copy shares the state pointer but owns its strings and child list, so it outlives the window
// and misses later changes.
bool CopyWindowRecord(HWND hwnd, Window* window)
{
    std::lock_guard lock(g_windowLock);
    const Window* found = Find(hwnd);
    if (found == nullptr) {
        return false;
    }
    *window = *found;
    return true;
}

// The plain function pointer and context let the header's template pass any callable while the
// lock and table stay private here.
bool ChangeWindowRecordImpl(HWND hwnd, void (*apply)(Window&, void*), void* context)
{
    std::lock_guard lock(g_windowLock);
    Window* found = Find(hwnd);
    if (found == nullptr) {
        return false;
    }
    apply(*found, context);
    return true;
}

void SetStateOf(HWND hwnd, std::shared_ptr<void> state)
{
    std::shared_ptr<void> previous;  // released after the lock
    std::lock_guard lock(g_windowLock);
    if (Window* found = Find(hwnd)) {
        previous = std::move(found->state);
        found->state = std::move(state);
    }
}

HWND FocusWindow()
{
    std::lock_guard lock(g_windowLock);
    // Removing a record leaves g_focus as it was, so a stale handle is filtered out here and reads
    // as no focus.
    return Find(g_focus) != nullptr ? g_focus : nullptr;
}

void SetFocusWindow(HWND hwnd)
{
    std::lock_guard lock(g_windowLock);
    g_focus = hwnd;
}

bool IsWithin(HWND hwnd, HWND ancestor)
{
    std::lock_guard lock(g_windowLock);
    for (const Window* window = Find(hwnd); window != nullptr; window = Find(window->parent)) {
        // Compared before the style test, so a top-level ancestor matches. For a button in a
        // popup, the button and then the popup are compared, giving true; from the popup to its
        // owner the walk stops at the popup, giving false.
        if (hwnd == ancestor) {
            return true;
        }
        if ((window->style & WS_CHILD) == 0) {
            return false;
        }
        hwnd = window->parent;
    }
    return false;
}

// Includes the desktop record, which EnumChildWindows skips. Handles may die once the lock is
// released.
std::vector<HWND> TopLevelWindows()
{
    std::lock_guard lock(g_windowLock);
    std::vector<HWND> windows;
    g_windows.ForEach([&](HWND hwnd, const Window& window) {
        if ((window.style & WS_CHILD) == 0) {
            windows.push_back(hwnd);
        }
    });
    return windows;
}

std::vector<HWND> OwnedWindows(HWND owner)
{
    std::lock_guard lock(g_windowLock);
    std::vector<HWND> windows;
    g_windows.ForEach([&](HWND hwnd, const Window& window) {
        // A child's parent field can equal owner too, so the style test keeps children out.
        if ((window.style & WS_CHILD) == 0 && window.parent == owner) {
            windows.push_back(hwnd);
        }
    });
    return windows;
}

}  // namespace host::internal
