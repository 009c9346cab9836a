// The watermark preview control's window procedure and its message family: each setter stores its
// value and repaints when wParam is non-zero.
#include "ui/controls/watermark_preview.h"

#include "common/services/memory.h"
#include "ui/controls/preview_controls.h"

namespace {

// Runs the preview window from creation to destruction and turns its private messages into changes
// of one stored state. WM_CREATE allocates that state as a movable block and keeps the handle in
// window slot 0; WM_DESTROY releases it. A message of the family locks the block, goes through
// ApplySetter and unlocks it before replying. The setters do not draw: they invalidate the window,
// and a later WM_PAINT has PaintWatermarkPreview draw it.
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kGrey = 0x808080;
constexpr WORD kGreyCode = 50;

void DropPalette(WatermarkPreviewState* state)
{
    if (state->palette != nullptr)
        DeleteObject(state->palette);
    // The null marks the palette as gone, so a colour change followed by Destroy does not delete
    // the same object twice.
    state->palette = nullptr;
}

void SetText(WatermarkPreviewState* state, const WCHAR* text)
{
    // Clearing the whole buffer supplies the terminator: the loop below copies at most 63
    // characters and writes no zero itself.
    MemSet(state->text, 0, sizeof(state->text));
    // The match is on the whole string: "!" alone leaves the text empty, while "!A" is stored as
    // it stands.
    if (text == nullptr || (text[0] == u'!' && text[1] == 0))
        return;
    for (int i = 0; i < kWatermarkTextChars - 1 && text[i] != 0; ++i)
        state->text[i] = text[i];
}

void StoreColour(WatermarkPreviewState* state, COLORREF colour)
{
    // The cached palette goes with the old colour, so this test must come before the new colour is
    // stored. Setting the same colour again keeps the palette.
    if (state->palette != nullptr && colour != state->colour)
        DropPalette(state);
    state->colour = colour;
}

// One member of the family on a locked state; true when the message was one.
bool ApplySetter(HWND window, WatermarkPreviewState* state, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    *result = 0;
    switch (message) {
    case WatermarkPreviewMsg::SetPageSize:
        state->pageWidth = LOWORD(lParam);
        state->pageHeight = HIWORD(lParam);
        break;
    case WatermarkPreviewMsg::SetPosition:
        // The cast restores the sign that LOWORD drops: a word of 0xFFF6 is stored as -10, not
        // 65526.
        state->positionX = static_cast<SHORT>(LOWORD(lParam));
        state->positionY = static_cast<SHORT>(HIWORD(lParam));
        break;
    case WatermarkPreviewMsg::SetLogFont:
        // A missing font leaves the stored one.
        if (lParam != 0)
            MemCopy(&state->font, sizeof(state->font), reinterpret_cast<const LOGFONTW*>(lParam), sizeof(LOGFONTW));
        break;
    case WatermarkPreviewMsg::SetAngle:
        state->angle = LOWORD(lParam);
        break;
    case WatermarkPreviewMsg::SetFontSize:
        state->fontSize = LOWORD(lParam);
        break;
    case WatermarkPreviewMsg::SetColourCode: {
        const WORD code = LOWORD(lParam);
        const COLORREF colour = code == 0 ? kWhite : code == kGreyCode ? kGrey : 0;
        if (colour != state->colour)
            DropPalette(state);
        state->colour = colour;
        break;
    }
    case WatermarkPreviewMsg::SetColour:
        StoreColour(state, static_cast<COLORREF>(lParam));
        break;
    case WatermarkPreviewMsg::RealizePalette:
        *result = RealizeWatermarkPalette(window, state);
        break;
    case WatermarkPreviewMsg::SetText:
        SetText(state, reinterpret_cast<const WCHAR*>(lParam));
        break;
    case WatermarkPreviewMsg::SetStyle:
        state->placement = LOWORD(lParam);
        break;
    case WatermarkPreviewMsg::SetStyleWords1:
        state->clipMarginX = static_cast<SHORT>(LOWORD(lParam));
        state->clipMarginY = static_cast<SHORT>(HIWORD(lParam));
        break;
    case WatermarkPreviewMsg::SetStyleWords2:
        state->placeMarginX = static_cast<SHORT>(LOWORD(lParam));
        state->placeMarginY = static_cast<SHORT>(HIWORD(lParam));
        break;
    case WatermarkPreviewMsg::SetStyle2:
        state->frameKind = LOWORD(lParam);
        break;
    case WatermarkPreviewMsg::SetResourceModule:
        // Here wParam is the value as well as the repaint flag, so a null module is stored without
        // a repaint.
        state->module = reinterpret_cast<HMODULE>(wParam);
        break;
    default:
        return false;
    }
    if (wParam != 0)
        InvalidateRect(window, nullptr, TRUE);
    return true;
}

LRESULT Create(HWND window)
{
    // GHND asks for movable, zeroed memory, so a new control starts with no palette, no module and
    // an empty text.
    HGLOBAL handle = MemAlloc(GHND, sizeof(WatermarkPreviewState));
    // A control without its state would show nothing it is told: it is not created.
    if (handle == nullptr)
        return -1;
    // The window class must reserve at least a pointer's worth of extra window bytes for this
    // slot.
    SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(handle));
    return 0;
}

void Destroy(HWND window)
{
    auto handle = reinterpret_cast<HGLOBAL>(GetWindowLongPtrW(window, 0));
    if (handle == nullptr)
        return;
    auto* state = static_cast<WatermarkPreviewState*>(MemLock(handle));
    if (state != nullptr) {
        DropPalette(state);
        MemUnlock(handle);
    }
    MemFree(handle);
    // With the slot cleared, a family message that still arrives finds no state and gets 0 instead
    // of using the freed handle.
    SetWindowLongPtrW(window, 0, 0);
}

}  // namespace

LRESULT CALLBACK WatermarkPreviewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return Create(window);
    case WM_DESTROY:
        Destroy(window);
        return 0;
    // Keeps DefWindowProcW from filling the window with the class brush before the paint.
    case WM_ERASEBKGND:
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(window, &paint);
        if (dc != nullptr)
            PaintWatermarkPreview(window, dc);
        // EndPaint is paired with BeginPaint even when no DC was obtained.
        EndPaint(window, &paint);
        return 0;
    }
    default:
        break;
    }
    auto handle = reinterpret_cast<HGLOBAL>(GetWindowLongPtrW(window, 0));
    // This list must agree with the cases of ApplySetter: a message added only there would go to
    // DefWindowProcW. The range covers 0x1107 to 0x110F without gaps; the later codes are tested
    // singly because numbers such as 0x1126 between them are not in the family.
    const bool family = (message >= WatermarkPreviewMsg::SetPageSize && message <= WatermarkPreviewMsg::SetText) ||
                        message == WatermarkPreviewMsg::SetStyle || message == WatermarkPreviewMsg::SetStyleWords1 ||
                        message == WatermarkPreviewMsg::SetStyleWords2 || message == WatermarkPreviewMsg::SetStyle2 ||
                        message == WatermarkPreviewMsg::SetResourceModule;
    if (!family)
        return DefWindowProcW(window, message, wParam, lParam);
    auto* state = handle != nullptr ? static_cast<WatermarkPreviewState*>(MemLock(handle)) : nullptr;
    if (state == nullptr)
        return 0;
    LRESULT result = 0;
    ApplySetter(window, state, message, wParam, lParam, &result);
    MemUnlock(handle);
    return result;
}
