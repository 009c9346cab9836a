// The class table behind RegisterClassW and CreateWindowExW.
#include "host/user32/classes.h"

#include "host/base/fault_site.h"
#include "host/base/reset_registry.h"
#include "host/user32/window_table.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace host::internal {
namespace {

// Keeps all window classes in one locked list: host classes come from RegisterSystemClass during
// static initialisation, module classes from RegisterClassW. A module class may share its name
// with a host class, and FindWindowClass then prefers the module's. Lookups copy the entry out, so
// callers hold neither the lock nor a pointer into a vector that may reallocate. A reset drops the
// module classes and restarts their atoms from this value.
constexpr ATOM kFirstModuleAtom = 0xC000;

struct ClassTable {
    std::mutex lock;
    std::vector<WindowClass> classes;  // guarded by lock
    // Also used under lock. It goes up by one for each class registered, giving 0xC000, then
    // 0xC001, and the atom of a removed class is not given out again before a reset.
    ATOM nextAtom = kFirstModuleAtom;
};

ClassTable& Classes()
{
    static ClassTable* table = new ClassTable;  // used by static initialisers of other files
    return *table;
}

bool Matches(const WindowClass& wc, LPCWSTR nameOrAtom)
{
    // Must come first: an atom travels in the low word of the pointer, and EqualNoCase would read
    // it as an address.
    if (IS_INTRESOURCE(nameOrAtom)) {
        return wc.atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(nameOrAtom));
    }
    return EqualNoCase(wc.name, nameOrAtom);
}

void ForgetModuleClasses()
{
    ClassTable& table = Classes();
    std::lock_guard lock(table.lock);
    // Host classes stay because their registration runs once, in static initialisers such as
    // Button's. With every module class gone, restarting the atoms cannot give two of them the
    // same one.
    std::erase_if(table.classes, [](const WindowClass& wc) { return !wc.system; });
    table.nextAtom = kFirstModuleAtom;
}
const bool g_resetRegistered = RegisterReset(&ForgetModuleClasses);

}  // namespace

// Returns true in every case, so that a static constant can be initialised with the call. It does
// not look for an existing class of the same name.
bool RegisterSystemClass(const char16_t* name, ATOM atom, WNDPROC proc, int cbWndExtra)
{
    ClassTable& table = Classes();
    std::lock_guard lock(table.lock);
    WindowClass wc;
    wc.name = name;
    wc.atom = atom;
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.proc = proc;
    wc.cbWndExtra = cbWndExtra;
    wc.system = true;
    table.classes.push_back(std::move(wc));
    return true;
}

bool FindWindowClass(LPCWSTR nameOrAtom, WindowClass* found)
{
    if (nameOrAtom == nullptr) {
        return false;
    }
    ClassTable& table = Classes();
    std::lock_guard lock(table.lock);
    const WindowClass* best = nullptr;
    for (const WindowClass& wc : table.classes) {
        // A match replaces the best so far only while that is a host class. If the host's "Button"
        // comes first and a module's "button" later, the module's wins; once a module class is
        // found, nothing displaces it.
        if (Matches(wc, nameOrAtom) && (best == nullptr || best->system)) {
            best = &wc;
        }
    }
    if (best == nullptr) {
        return false;
    }
    *found = *best;
    return true;
}

}  // namespace host::internal

using host::internal::WindowClass;

// Registers a module's class; its name must be new among the module classes (a
// host class of that name is shadowed for the module's windows). The class's atom.
WINHOSTAPI ATOM WINAPI RegisterClassW(const WNDCLASSW* lpWndClass)
{
    HOST_FAULT_SITE("RegisterClassW");
    // An atom is refused as the name here, because the name is compared and copied as a string
    // below.
    if (lpWndClass == nullptr || lpWndClass->lpszClassName == nullptr || IS_INTRESOURCE(lpWndClass->lpszClassName) ||
        lpWndClass->lpfnWndProc == nullptr || lpWndClass->cbWndExtra < 0 || lpWndClass->cbClsExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& table = host::internal::Classes();
    // Held from the duplicate check through the push, so two threads cannot both register the same
    // name.
    std::lock_guard lock(table.lock);
    for (const WindowClass& wc : table.classes) {
        if (!wc.system && host::internal::EqualNoCase(wc.name, lpWndClass->lpszClassName)) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    }
    WindowClass wc;
    wc.name = lpWndClass->lpszClassName;
    wc.atom = table.nextAtom++;
    wc.style = lpWndClass->style;
    wc.proc = lpWndClass->lpfnWndProc;
    wc.cbClsExtra = lpWndClass->cbClsExtra;
    wc.cbWndExtra = lpWndClass->cbWndExtra;
    wc.instance = lpWndClass->hInstance;
    wc.icon = lpWndClass->hIcon;
    wc.cursor = lpWndClass->hCursor;
    wc.background = lpWndClass->hbrBackground;
    table.classes.push_back(wc);
    return wc.atom;
}

// Removes a module's class. A host class, or one unknown: FALSE with
// ERROR_CLASS_DOES_NOT_EXIST; one with live windows: FALSE with ERROR_CLASS_HAS_WINDOWS.
WINHOSTAPI BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE)
{
    HOST_FAULT_SITE("UnregisterClassW");
    WindowClass wc;
    // The lookup returns a host class only when no module class matches. A module that shadowed
    // "Button" therefore removes its own class, and the name then finds the host's again.
    if (!host::internal::FindWindowClass(lpClassName, &wc) || wc.system) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    bool inUse = false;
    // Walks the window tree with an explicit stack, from the top-level windows down through their
    // children, and stops at the first window whose class name matches. A handle whose record can
    // no longer be copied is skipped.
    std::vector<HWND> pending = host::internal::TopLevelWindows();
    while (!pending.empty() && !inUse) {
        HWND hwnd = pending.back();
        pending.pop_back();
        host::internal::Window window;
        if (host::internal::CopyWindowRecord(hwnd, &window)) {
            inUse = host::internal::EqualNoCase(window.className, wc.name);
            pending.insert(pending.end(), window.children.begin(), window.children.end());
        }
    }
    if (inUse) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    auto& table = host::internal::Classes();
    std::lock_guard lock(table.lock);
    // Matches by atom and not by name, so a host class with the same name stays in the table.
    std::erase_if(table.classes, [&](const WindowClass& c) { return !c.system && c.atom == wc.atom; });
    return TRUE;
}

// The class's data as RegisterClassW took it (lpszClassName points at the caller's
// name). Unknown: FALSE with ERROR_CLASS_DOES_NOT_EXIST.
WINHOSTAPI BOOL WINAPI GetClassInfoW(HINSTANCE, LPCWSTR lpClassName, LPWNDCLASSW lpWndClass)
{
    HOST_FAULT_SITE("GetClassInfoW");
    WindowClass wc;
    // The output pointer is tested first. A null class name makes the lookup fail, so it is
    // reported as a class that does not exist.
    if (lpWndClass == nullptr || !host::internal::FindWindowClass(lpClassName, &wc)) {
        SetLastError(lpWndClass == nullptr ? ERROR_INVALID_PARAMETER : ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *lpWndClass = WNDCLASSW{wc.style,  wc.proc,   wc.cbClsExtra,  wc.cbWndExtra, wc.instance,
                            wc.icon,   wc.cursor, wc.background, nullptr,       lpClassName};
    return TRUE;
}

// The window's class name, cut to nMaxCount - 1 characters; the count copied.
WINHOSTAPI int WINAPI GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount)
{
    HOST_FAULT_SITE("GetClassNameW");
    host::internal::Window window;
    if (!host::internal::CopyWindowRecord(hWnd, &window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (lpClassName == nullptr || nMaxCount <= 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // One place is kept for the terminator: "Button" with nMaxCount 4 copies "But" and returns 3,
    // and with 1 gives an empty string and 0. The check above keeps nMaxCount - 1 from going
    // negative and turning into a huge size_t.
    const size_t copied = std::min<size_t>(window.className.size(), static_cast<size_t>(nMaxCount - 1));
    std::copy_n(window.className.data(), copied, lpClassName);
    lpClassName[copied] = u'\0';
    return static_cast<int>(copied);
}

// The one arrow cursor the host has, for any name.
WINHOSTAPI HCURSOR WINAPI LoadCursorW(HINSTANCE, LPCWSTR)
{
    HOST_FAULT_SITE("LoadCursorW");
    // Only the address matters: it serves as a handle that is not null and is the same on each
    // call.
    static int arrow;
    return reinterpret_cast<HCURSOR>(&arrow);
}
