// The region control's window procedure: its state block, the area messages, keyboard and mouse picks.
#include "ui/controls/region_control.h"

#include "common/services/memory.h"
#include "ui/controls/preview_controls.h"

namespace {

// Runs a control whose areas are picked by arrow key or mouse. Its state lives in a movable memory
// block whose handle sits in the window's extra bytes; RegionCtlWndProc locks it, passes it to
// Dispatch and unlocks it if the handle is still the same. WM_NCCREATE makes the block and
// WM_NCDESTROY frees it. The fields selected, pressed and hot count areas from 1, with 0 for none,
// while messages to and from the parent count from 0. User picks are reported through Notify,
// which may bring messages back before it returns.
struct LockedState {
    HGLOBAL handle = nullptr;
    RegionControlState* state = nullptr;
};

LockedState LockState(HWND window)
{
    LockedState locked;
    locked.handle = reinterpret_cast<HGLOBAL>(GetWindowLongPtrW(window, 0));
    if (locked.handle != nullptr)
        locked.state = static_cast<RegionControlState*>(MemLock(locked.handle));
    return locked;
}

void UnlockState(const LockedState& locked)
{
    if (locked.state != nullptr)
        MemUnlock(locked.handle);
}

void Repaint(HWND window)
{
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
}

// The parent gets notification code 0 and, in lParam, the area's index from 0 instead of the usual
// window handle, so it must tell this control by its id.
void Notify(HWND window, INT index)
{
    const WPARAM id = MAKEWPARAM(static_cast<WORD>(GetWindowLongPtrW(window, GWLP_ID)), 0);
    SendMessageW(GetParent(window), WM_COMMAND, id, static_cast<LPARAM>(static_cast<WORD>(index)));
}

// The mouse works only while the parent dialog has a child with the marker id; the keyboard does
// not depend on it.
bool MouseAllowed(HWND window)
{
    return GetDlgItem(GetParent(window), kRegionMouseMarkerId) != nullptr;
}

bool AreaContains(const RegionControlState* state, INT index, LPARAM lParam)
{
    if (index < 1 || index > state->regionCount || state->regions[index - 1] == nullptr)
        return false;
    return PtInRegion(state->regions[index - 1], LOWORD(lParam), HIWORD(lParam)) != FALSE;
}

// The control owns its region handles. Clearing each entry keeps a deleted handle from being used
// again while regionCount is still unchanged.
void DeleteRegions(RegionControlState* state)
{
    for (INT i = 0; i < state->regionCount; ++i) {
        if (state->regions[i] != nullptr)
            DeleteObject(state->regions[i]);
        state->regions[i] = nullptr;
    }
}

void ReleasePicture(RegionControlState* state)
{
    if (state->picture != nullptr)
        FreeResource(state->picture);
    state->picture = nullptr;
    state->pictureBytes = 0;
    if (state->palette != nullptr)
        DeleteObject(state->palette);
    state->palette = nullptr;
}

// An index past the areas names nothing.
INT Bounded(INT index, INT count)
{
    return index >= 1 && index <= count ? index : 0;
}

// Replaces the areas, moving the state into a block sized for them; 1, or 0 when refused.
LRESULT SetRegions(HWND window, LockedState* locked, WPARAM wParam, LPARAM lParam)
{
    const auto count = static_cast<INT>(static_cast<INT_PTR>(wParam));
    const auto* regions = reinterpret_cast<const HRGN*>(lParam);
    // The second test refuses counts that do not fit an INT. On any refusal the old areas stay and
    // the caller still owns its handles.
    if (count < 0 || static_cast<INT_PTR>(wParam) != count || (count > 0 && regions == nullptr))
        return 0;
    HGLOBAL grown = MemAlloc(GHND, RegionStateBytes(count));
    auto* state = grown != nullptr ? static_cast<RegionControlState*>(MemLock(grown)) : nullptr;
    if (state == nullptr) {
        if (grown != nullptr)
            MemFree(grown);
        return 0;
    }
    // The old areas go only once the new block is locked. They are deleted before the new handles
    // are stored, so the caller must not pass a handle the control already holds.
    DeleteRegions(locked->state);
    MemCopy(state, offsetof(RegionControlState, regions), locked->state, offsetof(RegionControlState, regions));
    state->regionCount = count;
    for (INT i = 0; i < count; ++i)
        state->regions[i] = regions[i];
    // A position past the new count is dropped: with area 4 selected, a change to 3 areas leaves
    // 0.
    state->selected = Bounded(state->selected, count);
    state->pressed = Bounded(state->pressed, count);
    state->hot = Bounded(state->hot, count);
    MemUnlock(locked->handle);
    MemFree(locked->handle);
    SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(grown));
    // Updating locked lets RegionCtlWndProc recognise the new block and unlock it; state pointers
    // taken earlier are dead from here on.
    locked->handle = grown;
    locked->state = state;
    return 1;
}

// Replaces the picture and its palette together. A null module just clears them, and the result is
// 1 even when the bitmap is not found.
LRESULT SetPicture(HWND window, RegionControlState* state, WPARAM wParam, LPARAM lParam)
{
    ReleasePicture(state);
    state->module = reinterpret_cast<HMODULE>(wParam);
    state->pictureId = static_cast<ULONG_PTR>(lParam);
    if (state->module != nullptr) {
        HRSRC found = FindResourceW(state->module, MAKEINTRESOURCEW(state->pictureId), RT_BITMAP);
        if (found != nullptr) {
            state->picture = LoadResource(state->module, found);
            state->pictureBytes = state->picture != nullptr ? SizeofResource(state->module, found) : 0;
        }
        if (state->picture != nullptr)
            state->palette = CreateDibPalette(state);
    }
    Repaint(window);
    return 1;
}

// wParam counts from 0: with 5 areas, 2 selects area 3, and 9 falls back to area 1. The parent is
// not notified.
LRESULT Select(HWND window, RegionControlState* state, WPARAM wParam)
{
    const INT_PTR wanted = static_cast<INT_PTR>(wParam) + 1;
    state->selected = wanted >= 1 && wanted <= state->regionCount ? static_cast<INT>(wanted) : 1;
    Repaint(window);
    return 1;
}

// Changes only the two lowest style bits, in the window and in the state's copy, which
// WM_KILLFOCUS reads. Zero bits leave both as they are; a wParam other than 1 is answered with
// 0xFFFFFFFF.
LRESULT SetStyle(HWND window, RegionControlState* state, WPARAM wParam, LPARAM lParam)
{
    if (wParam != 1)
        return static_cast<LRESULT>(static_cast<DWORD>(0xFFFFFFFF));
    const DWORD bits = static_cast<DWORD>(lParam) & 3;
    if (bits != 0) {
        const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
        SetWindowLongPtrW(window, GWL_STYLE, static_cast<LONG_PTR>((style & ~3u) | bits));
        state->style = (state->style & ~3u) | bits;
    }
    Repaint(window);
    return 1;
}

// Steps the selection with wrap-around: with 4 areas, left from 1 goes to 4 and right from 4 to 1.
// From no selection, left picks the last area and right the first. The state is written before
// Notify, because the parent's answer may move the block.
void KeyUp(HWND window, RegionControlState* state, WPARAM wParam)
{
    const INT count = state->regionCount;
    if (count < 1)
        return;
    const WORD key = LOWORD(wParam);
    INT selected = Bounded(state->selected, count);
    if (key == VK_LEFT || key == VK_UP)
        selected = selected <= 1 ? count : selected - 1;
    else if (key == VK_RIGHT || key == VK_DOWN)
        selected = selected >= count ? 1 : selected + 1;
    else
        return;
    state->selected = selected;
    Notify(window, selected - 1);
    Repaint(window);
}

void ButtonDown(HWND window, RegionControlState* state, LPARAM lParam)
{
    state->pressed = 0;
    // The loop does not stop at the first hit, so where areas overlap the highest index wins.
    for (INT index = 1; index <= state->regionCount; ++index) {
        if (!AreaContains(state, index, lParam))
            continue;
        state->pressed = index;
        state->hot = index;
    }
    if (state->pressed == 0)
        return;
    // Taking the focus repaints through WM_SETFOCUS, so only a control that already has it needs a
    // call here.
    if (state->focused != 0)
        Repaint(window);
    else
        SetFocus(window);
    // Capture brings the button release here even when the pointer has left the window.
    SetCapture(window);
}

void MouseMove(HWND window, RegionControlState* state, LPARAM lParam)
{
    if (state->pressed == 0)
        return;
    // During a press only the pressed area can be hot; moving onto another area gives 0, and
    // moving back lights the first again.
    const INT hot = AreaContains(state, state->pressed, lParam) ? state->pressed : 0;
    if (hot == state->hot)
        return;
    state->hot = hot;
    Repaint(window);
}

void ButtonUp(HWND window, RegionControlState* state, LPARAM lParam)
{
    const bool repaint = state->hot != 0;
    // A pick needs the release inside the hot area, so dragging off it cancels.
    const INT picked = repaint && AreaContains(state, state->hot, lParam) ? state->hot : 0;
    if (picked != 0)
        state->selected = picked;
    state->pressed = 0;
    state->hot = 0;
    ReleaseCapture();
    // The parent may answer with new areas, which moves the state: it is not touched after this.
    if (picked != 0)
        Notify(window, picked - 1);
    if (repaint)
        Repaint(window);
}

LRESULT Paint(HWND window, RegionControlState* state)
{
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    if (dc != nullptr)
        PaintRegionControl(dc, window, state);
    EndPaint(window, &paint);
    return 0;
}

// Returning FALSE makes window creation fail. GHND zeroes the block, so the control starts without
// areas, picture or selection. The window class must reserve extra bytes for the handle.
LRESULT Create(HWND window, LPARAM lParam)
{
    HGLOBAL handle = MemAlloc(GHND, RegionStateBytes(0));
    if (handle == nullptr)
        return FALSE;
    SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(handle));
    return DefWindowProcW(window, WM_NCCREATE, 0, lParam);
}

void Destroy(HWND window, LockedState* locked)
{
    DeleteRegions(locked->state);
    ReleasePicture(locked->state);
    MemUnlock(locked->handle);
    MemFree(locked->handle);
    // With the slot cleared, RegionCtlWndProc no longer finds its handle there and does not unlock
    // the freed block.
    SetWindowLongPtrW(window, 0, 0);
    locked->state = nullptr;
}

LRESULT Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LockedState* locked)
{
    RegionControlState* state = locked->state;
    switch (message) {
    case WM_CREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        state->style = create != nullptr ? static_cast<DWORD>(create->style) : 0;
        return 0;
    }
    case WM_PAINT:
        return Paint(window, state);
    case WM_GETDLGCODE:
        // Without this the dialog would use the arrow keys to move the focus between controls.
        return DLGC_WANTARROWS;
    case WM_SETFOCUS:
        state->focused = 1;
        Repaint(window);
        return 0;
    case WM_KILLFOCUS:
        state->focused = 0;
        state->pressed = 0;
        state->hot = 0;
        if ((state->style & kRegionStyleNoFocus) == 0)
            Repaint(window);
        return 0;
    case WM_KEYUP:
        KeyUp(window, state, wParam);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        if (!MouseAllowed(window))
            return 0;
        if (message == WM_LBUTTONDOWN)
            ButtonDown(window, state, lParam);
        else if (message == WM_MOUSEMOVE)
            MouseMove(window, state, lParam);
        else
            ButtonUp(window, state, lParam);
        return 0;
    case WM_QUERYNEWPALETTE:
        return RealizeRegionPalette(window, state);
    case RegionCtlMsg::SetRegions:
        return SetRegions(window, locked, wParam, lParam);
    case RegionCtlMsg::SetPicture:
        return SetPicture(window, state, wParam, lParam);
    case RegionCtlMsg::SetUserValue:
        state->userValue = static_cast<DWORD>(lParam);
        return 1;
    case RegionCtlMsg::Select:
        return Select(window, state, wParam);
    case RegionCtlMsg::SetStyle:
        return SetStyle(window, state, wParam, lParam);
    case WM_NCDESTROY:
        Destroy(window, locked);
        return DefWindowProcW(window, message, wParam, lParam);
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

LRESULT CALLBACK RegionCtlWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
        return Create(window, lParam);
    LockedState locked = LockState(window);
    // Messages can arrive before WM_NCCREATE or after WM_NCDESTROY, when there is no block: the
    // control's own messages get 0, the rest default handling.
    if (locked.state == nullptr) {
        if (message >= RegionCtlMsg::SetRegions && message <= RegionCtlMsg::SetStyle)
            return 0;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    const LRESULT result = Dispatch(window, message, wParam, lParam, &locked);
    // A SetRegions sent while this message ran has moved the state and freed this block.
    if (reinterpret_cast<HGLOBAL>(GetWindowLongPtrW(window, 0)) == locked.handle)
        UnlockState(locked);
    return result;
}
