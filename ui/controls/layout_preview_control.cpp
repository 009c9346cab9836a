// The layout preview control's window procedure: its state block, its setters, the paint
// dispatch and the hidden test menu (Ctrl+Shift+click).
#include <iterator>

#include "common/services/memory.h"
#include "ui/controls/layout_preview.h"
#include "ui/controls/preview_controls.h"

namespace {

// The block's handle sits in the window's extra bytes at offset 0, so the window class must
// reserve at least a LONG_PTR there. The slot reads null until CreateState fills it and again
// after DestroyState, and callers test for that.
HGLOBAL StateHandle(HWND window)
{
    return reinterpret_cast<HGLOBAL>(GetWindowLongPtrW(window, 0));
}

// The state locked for one message; empty without a block.
class LockedState {
public:
    // The lock lasts as long as the object, so keep one in the narrowest scope that needs the
    // state. A missing handle or a failed lock leaves get() null, which callers must check.
    explicit LockedState(HWND window) : handle_(StateHandle(window))
    {
        if (handle_ != nullptr)
            state_ = static_cast<LayoutPreviewState*>(MemLock(handle_));
    }
    // Unlocks exactly when the constructor's lock succeeded, which keeps the lock count balanced.
    ~LockedState()
    {
        if (state_ != nullptr)
            MemUnlock(handle_);
    }
    // A copy would unlock the same handle a second time.
    LockedState(const LockedState&) = delete;
    LockedState& operator=(const LockedState&) = delete;
    LayoutPreviewState* get() const { return state_; }

private:
    HGLOBAL handle_;
    LayoutPreviewState* state_ = nullptr;
};

// Lo and Hi return signed halves: 0x00640032 gives 50 and 100, while a half of 0xFFFF gives -1.
SHORT Lo(LPARAM value) { return static_cast<SHORT>(value & 0xFFFF); }
SHORT Hi(LPARAM value) { return static_cast<SHORT>((value >> 16) & 0xFFFF); }

// Stores what a setter carries; FALSE for a code that is none of them.
BOOL StoreSetting(LayoutPreviewState* s, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto w16 = static_cast<WORD>(wParam);
    switch (message) {
    case LayoutPreviewMsg::SetPageArea: s->PageWidth = Lo(lParam); s->PageHeight = Hi(lParam); break;
    case LayoutPreviewMsg::SetOrientation: s->Orientation = static_cast<WORD>(lParam); break;
    case LayoutPreviewMsg::SetBorder: s->FrameFlag = static_cast<WORD>(lParam); break;
    case LayoutPreviewMsg::SetPaperSize: s->PaperWidth = Lo(lParam); s->PaperHeight = Hi(lParam); break;
    // The low word is either a page count or a grid word, which FindNupGeometry tells apart by its
    // size; the high word is the page order.
    case LayoutPreviewMsg::SetNup:
        s->NupGrid = static_cast<WORD>(Lo(lParam));
        s->PageOrder = static_cast<WORD>(Hi(lParam));
        break;
    case LayoutPreviewMsg::SetPaperKind: s->PaperKind = w16; break;
    case LayoutPreviewMsg::SetDuplex: s->Duplex = w16; break;
    case LayoutPreviewMsg::SetBinding:
        s->BindingEdge = w16;
        s->BindingMargin = static_cast<WORD>(lParam);
        break;
    case LayoutPreviewMsg::SetOutputPaperSize: s->OutputWidth = Lo(lParam); s->OutputHeight = Hi(lParam); break;
    case LayoutPreviewMsg::SetLayoutSelection:
        s->LayoutMode = w16;
        s->LayoutExtra = static_cast<DWORD>(lParam);
        break;
    case LayoutPreviewMsg::SetFinishing:
        // The shift puts the low word of wParam in the upper half: 3 is stored as 0x00030000.
        s->FinishingHigh = static_cast<DWORD>(wParam) << 16;
        s->FinishingLow = static_cast<WORD>(lParam);
        break;
    case LayoutPreviewMsg::SetPoster:
        s->PosterTiles = w16;
        s->PosterColumns = static_cast<WORD>(Lo(lParam));
        s->PosterRows = static_cast<WORD>(Hi(lParam));
        break;
    case LayoutPreviewMsg::SetPosterGuideMarks: s->PosterGuideMarks = static_cast<DWORD>(wParam); break;
    case LayoutPreviewMsg::SetPosterOverlap: s->PosterOverlap = static_cast<DWORD>(wParam); break;
    case LayoutPreviewMsg::SetPosterOverlapWidth: s->PosterOverlapWidth = w16; break;
    case LayoutPreviewMsg::SetPosterSheetOrientation: s->PosterSheetOrientation = w16; break;
    case LayoutPreviewMsg::SetBookletReversed: s->BookletReversed = w16; break;
    case LayoutPreviewMsg::SetBookletDouble: s->BookletDouble = w16; break;
    // The handle is just kept here, and DestroyState does not release it, so the module must stay
    // loaded while the control can paint.
    case LayoutPreviewMsg::SetResourceModule: s->ResourceModule = reinterpret_cast<HMODULE>(wParam); break;
    case LayoutPreviewMsg::SetColorMode: s->ColorMode = static_cast<DWORD>(wParam & 0xFFFF); break;
    case LayoutPreviewMsg::SetBookletSubsetSheets: s->BookletSubsetSheets = static_cast<DWORD>(lParam); break;
    // The window procedure ignores this result, so a code inside the preview range without a case
    // here changes nothing and is still answered with 0.
    default: return FALSE;
    }
    return TRUE;
}

// Accepts the span between the two named codes, both included, minus the excluded values below,
// which go on to DefWindowProcW. A new message outside the span needs these bounds widened before
// its case in StoreSetting can be reached.
BOOL IsPreviewMessage(UINT message)
{
    if (message < LayoutPreviewMsg::SetPageArea || message > LayoutPreviewMsg::SetBookletSubsetSheets)
        return FALSE;
    return !(message >= 0x1123 && message <= 0x1125) && message != 0x1127;
}

// The test menu's items, grouped; a group ends with a separator.
struct TestMenuItem {
    UINT id;
    LPCWSTR text;
};
// Groups shorter than six are filled up with zeroed items, and OpenTestMenu skips those by their
// null text. The ids in a group run without gaps because ApplyTestCommand subtracts the group's
// first id to get an index or a value.
constexpr TestMenuItem kTestMenu[][6] = {
    {{60, u"1-UP"}, {61, u"2-UP"}, {62, u"4-UP"}, {63, u"6-UP"}, {64, u"9-UP"}, {65, u"16-UP"}},
    {{66, u"1x2"}, {67, u"4x2"}, {68, u"2x4"}, {69, u"3x4"}, {70, u"4x3"}, {71, u"5x5"}},
    {{10, u"N-UP DEFAULT"}, {11, u"N-UP LRLR"}, {12, u"N-UP LLRR"}, {13, u"N-UP RLRL"}, {14, u"N-UP RRLL"}},
    {{20, u"Border"}},
    {{30, u"Duplex None"}, {31, u"Duplex Vert."}, {32, u"Duplex Hori."}},
    {{40, u"Bainding none"}, {41, u"Bainding Left"}, {42, u"Bainding Top"}, {43, u"Bainding Right"},
     {44, u"Bainding Bottom"}},
};

void OpenTestMenu(HWND window, LPARAM lParam)
{
    POINT point = {static_cast<LONG>(lParam & 0xFFFF), static_cast<LONG>((lParam >> 16) & 0xFFFF)};
    // The click arrives in client coordinates, but TrackPopupMenu expects screen coordinates.
    ClientToScreen(window, &point);
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr)
        return;
    for (size_t group = 0; group < std::size(kTestMenu); ++group) {
        if (group != 0)
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        for (const TestMenuItem& item : kTestMenu[group]) {
            if (item.text != nullptr)
                AppendMenuW(menu, MF_STRING, item.id, item.text);
        }
    }
    // Without TPM_RETURNCMD the choice comes back to the window as WM_COMMAND, where
    // ApplyTestCommand handles it. No state lock is held while the menu is open.
    TrackPopupMenu(menu, 0, point.x, point.y, 0, window, nullptr);
    DestroyMenu(menu);
}

// Changes one field according to the id's range; an id outside the ranges leaves the state as it
// is.
void ApplyTestCommand(LayoutPreviewState* s, UINT id)
{
    constexpr WORD kCounts[] = {1, 2, 4, 6, 9, 16};
    // The high byte is the number of cells across and the low byte the number down: id 67, "4x2",
    // takes kGrids[1], 0x402.
    constexpr WORD kGrids[] = {0x102, 0x402, 0x204, 0x304, 0x403, 0x505};
    if (id >= 60 && id <= 65)
        s->NupGrid = kCounts[id - 60];
    else if (id >= 66 && id <= 71)
        s->NupGrid = kGrids[id - 66];
    else if (id >= 10 && id <= 14)
        s->PageOrder = static_cast<WORD>(id - 10);
    else if (id == 20)
        s->FrameFlag = s->FrameFlag == 0 ? 1 : 0;
    else if (id >= 30 && id <= 32)
        s->Duplex = static_cast<WORD>(id - 30);
    else if (id >= 40 && id <= 44)
        s->BindingEdge = static_cast<WORD>(id - 40);
}

// A control whose state cannot be made fails its creation, as Windows defines for WM_CREATE.
LRESULT CreateState(HWND window)
{
    // GHND asks for zeroed movable memory, so the control starts in layout mode 0 with no resource
    // module, and painting draws just the frame until SetResourceModule arrives.
    HGLOBAL handle = static_cast<HGLOBAL>(MemAlloc(GHND, sizeof(LayoutPreviewState)));
    if (handle == nullptr)
        return -1;
    SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(handle));
    return 0;
}

void DestroyState(HWND window)
{
    HGLOBAL handle = StateHandle(window);
    if (handle != nullptr) {
        // The slot is cleared before the block is freed, so messages that arrive later in the
        // window's destruction find no state.
        SetWindowLongPtrW(window, 0, 0);
        MemFree(handle);
    }
}

}  // namespace

// The setters store their value without repainting, so a sender can change several settings and
// then send Repaint once. The test menu's WM_COMMAND invalidates the window itself.
LRESULT CALLBACK LayoutPreviewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return CreateState(window);
    case WM_DESTROY:
        DestroyState(window);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint = {};
        HDC dc = BeginPaint(window, &paint);
        if (dc != nullptr)
            PaintLayoutPreview(window, dc);
        // EndPaint is called even when no DC was obtained, as each BeginPaint needs its partner.
        EndPaint(window, &paint);
        return 0;
    }
    case WM_LBUTTONDOWN:
        if ((wParam & (MK_CONTROL | MK_SHIFT)) == (MK_CONTROL | MK_SHIFT))
            OpenTestMenu(window, lParam);
        return 0;
    case WM_COMMAND: {
        LockedState state(window);
        if (state.get() != nullptr) {
            ApplyTestCommand(state.get(), LOWORD(wParam));
            InvalidateRect(window, nullptr, TRUE);
        }
        return 0;
    }
    default:
        break;
    }
    if (!IsPreviewMessage(message))
        return DefWindowProcW(window, message, wParam, lParam);
    // Repaint must be caught before the setters; with wParam 0 it does nothing.
    if (message == LayoutPreviewMsg::Repaint) {
        if (wParam != 0 && StateHandle(window) != nullptr)
            InvalidateRect(window, nullptr, TRUE);
        return 0;
    }
    LockedState state(window);
    if (state.get() != nullptr)
        StoreSetting(state.get(), message, wParam, lParam);
    return 0;
}

// Returns 1 once the background picture was loaded, even for a layout mode without a painter, and
// 0 without state, module or picture.
LONG PaintLayoutPreview(HWND window, HDC dc)
{
    LockedState locked(window);
    const LayoutPreviewState* state = locked.get();
    if (state == nullptr)
        return 0;
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HPEN highlight = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT client = {};
    GetClientRect(window, &client);
    // Moves the edges onto the last visible pixels: a 100 by 80 client area gives right 99 and
    // bottom 79.
    client.right -= 1;
    client.bottom -= 1;
    HGDIOBJ previous = SelectObject(dc, shadow);
    MoveToEx(dc, 0, client.bottom, nullptr);
    LineTo(dc, 0, 0);
    LineTo(dc, client.right, 0);
    // The pen position carries over, so the highlight continues from the top right corner where
    // the shadow line stopped.
    SelectObject(dc, highlight);
    LineTo(dc, client.right, client.bottom);
    LineTo(dc, 0, client.bottom);

    LONG painted = 0;
    HBITMAP background = LoadPreviewBitmap(state->ResourceModule, 494, client.right - client.left,
                                           client.bottom - client.top);
    if (background != nullptr) {
        HDC memory = CreateCompatibleDC(dc);
        if (memory != nullptr) {
            HGDIOBJ old = SelectObject(memory, background);
            BitBlt(dc, client.left, client.top, client.right - client.left, client.bottom - client.top, memory, 0, 0,
                   SRCCOPY);
            SelectObject(memory, old);
            DeleteDC(memory);
        }
        DeleteObject(background);
        painted = 1;
        RECT area = client;
        switch (state->LayoutMode) {
        case 0: PaintNupPreview(window, dc, state, &area); break;
        case 1: PaintBookletPreview(window, dc, state, &area); break;
        case 2: PaintPosterPreview(window, dc, state, &area); break;
        default: break;
        }
    }
    // The pens must be out of the DC before they can be deleted.
    SelectObject(dc, previous);
    DeleteObject(shadow);
    DeleteObject(highlight);
    return painted;
}
