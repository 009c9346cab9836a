// Window classes: the host's own (registered at start, never removed) and those
// a module registers (forgotten at a host reset).
#pragma once
#include <winuser.h>

#include <string>

#include "host/kernel32/sandbox.h"  // EqualNoCase

namespace host::internal {

struct WindowClass {
    std::u16string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    bool system = false;
};

// Call from a static initialiser of the control's file.
bool RegisterSystemClass(const char16_t* name, ATOM atom, WNDPROC proc, int cbWndExtra);
// By name (ignoring case) or atom (MAKEINTATOM); a module's class wins over the host's.
bool FindWindowClass(LPCWSTR nameOrAtom, WindowClass* found);

}  // namespace host::internal
