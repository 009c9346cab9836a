// Popup menus: built with AppendMenuW, tracked headlessly. TrackPopupMenu answers the item the
// test chose (host::ChoosePopupMenuItem) by WM_COMMAND to the owner, or nothing when dismissed.
#include "host/base/reset_registry.h"
#include "host/testing.h"

#include <map>
#include <mutex>

namespace {

// Keeps menus in a map from an integer key to their items, with the key itself serving as the
// HMENU. A test sets its choice first; the tracking call then copies the items for later
// inspection, matches the choice against them and uses it up. g_lock guards the map, the key
// counter, the choice and the copied items.
struct Menu {
    std::vector<host::PopupMenuItem> items;
};

std::mutex g_lock;
std::map<UINT_PTR, Menu> g_menus;
// Starts at 1 so that a null HMENU never names a menu. Keys only count up, so a destroyed menu's
// handle is not given to the next one.
UINT_PTR g_next = 1;
UINT g_choice = 0;
std::vector<host::PopupMenuItem> g_lastTracked;

// Leaves g_menus and g_next alone, so handles made before a reset still resolve.
void ResetMenus()
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_choice = 0;
    g_lastTracked.clear();
}
const bool g_resetRegistered = host::internal::RegisterReset(&ResetMenus);

UINT_PTR Key(HMENU menu) { return reinterpret_cast<UINT_PTR>(menu); }

}  // namespace

namespace host {
__attribute__((visibility("default"))) void ChoosePopupMenuItem(UINT id)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_choice = id;
}
__attribute__((visibility("default"))) std::vector<PopupMenuItem> LastTrackedPopupMenu()
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_lastTracked;
}
__attribute__((visibility("default"))) size_t LiveMenus()
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_menus.size();
}
}  // namespace host

WINHOSTAPI HMENU WINAPI CreatePopupMenu(void)
{
    std::lock_guard<std::mutex> hold(g_lock);
    const UINT_PTR key = g_next++;
    g_menus[key] = Menu{};
    return reinterpret_cast<HMENU>(key);
}

WINHOSTAPI BOOL WINAPI DestroyMenu(HMENU hMenu)
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_menus.erase(Key(hMenu)) == 0) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    return TRUE;
}

WINHOSTAPI BOOL WINAPI AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem)
{
    std::lock_guard<std::mutex> hold(g_lock);
    auto found = g_menus.find(Key(hMenu));
    if (found == g_menus.end()) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    host::PopupMenuItem item;
    item.flags = uFlags;
    // A separator gets id 0 and no text, whatever the caller passed.
    item.id = (uFlags & MF_SEPARATOR) != 0 ? 0 : static_cast<UINT>(uIDNewItem);
    if ((uFlags & MF_SEPARATOR) == 0 && lpNewItem != nullptr)
        item.text = lpNewItem;
    found->second.items.push_back(item);
    return TRUE;
}

// Without TPM_RETURNCMD the choice goes to the owner as WM_COMMAND and the answer is TRUE;
// with it the answer is the chosen id (0 when dismissed).
WINHOSTAPI BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int, int, int, HWND hWnd, const RECT*)
{
    UINT choice = 0;
    {
        // This scope ends before SendMessageW because the mutex is not recursive: a WM_COMMAND
        // handler that calls a menu function would deadlock if it were still held.
        std::lock_guard<std::mutex> hold(g_lock);
        auto found = g_menus.find(Key(hMenu));
        if (found == g_menus.end()) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
        g_lastTracked = found->second.items;
        for (const host::PopupMenuItem& item : found->second.items) {
            // A g_choice of 0 means dismissed. Choosing id 7 while item 7 is greyed, disabled or
            // absent also leaves choice at 0.
            if (g_choice != 0 && item.id == g_choice && (item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) == 0)
                choice = item.id;
        }
        // A choice serves one tracking call; the next counts as dismissed unless the test chooses
        // again. An invalid handle returns earlier and keeps the choice.
        g_choice = 0;
    }
    if ((uFlags & TPM_RETURNCMD) != 0)
        return static_cast<BOOL>(choice);
    if (choice != 0 && (uFlags & TPM_NONOTIFY) == 0)
        SendMessageW(hWnd, WM_COMMAND, choice, 0);
    return TRUE;
}
