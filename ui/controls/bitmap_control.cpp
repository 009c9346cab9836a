// The picture control's window procedure, layout, painting and push-button input.
#include "ui/controls/bitmap_control.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/services/memory.h"
#include "ui/controls/control_painting.h"
#include "ui/controls/dib_resource.h"

namespace {

// Implements a child window that shows a bitmap resource with an optional caption, frame and
// button look, and that can act as a push button. BitmapCtlWndProc keeps one BitmapControlState
// per window in a global memory block and passes each locked state to Dispatch.
// LayoutBitmapControl turns style, client size, picture size and caption into rectangles stored in
// the state; painting and hit testing just read them, so a layout has to come first. Input changes
// the state flags, invalidates the control and reports a click to the parent through WM_COMMAND.
// Painting composes everything in a memory bitmap and copies it to the window once.
constexpr int kCaptionChars = 63;
constexpr DWORD kEmbossRop = 0xB8074A;   // the brush where the source is black
constexpr DWORD kInvertRop = 0x990066;   // destination XNOR source
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr LPARAM kNotifyCode = 2;
constexpr UINT kSpaceKey = 0x20;
constexpr int kWindowFrameColour = 6;

// The space kept free along each client edge: 0 for a plain control, 1 with a frame, 2 with the
// button look, 3 with both.
int Margin(DWORD style)
{
    return ((style & BitmapCtlStyle::ButtonLook) != 0 ? 2 : 0) + ((style & BitmapCtlStyle::Frame) != 0 ? 1 : 0);
}

RECT Grown(const RECT& r, int by)
{
    return RECT{r.left - by, r.top - by, r.right + by, r.bottom + by};
}

// One axis of the caption: mode 0 none, 1 before the picture, 2 centred on it, 3 after it.
// A picture placed at the start (placement 1) or the end (3) makes room for a caption there.
void PlaceCaption(DWORD mode, DWORD placement, LONG extent, LONG margin, LONG size, LONG* pictureStart,
                  LONG* pictureEnd, LONG* start, LONG* end)
{
    // One pixel separates caption and picture. With margin 2, extent 10 and a picture at 2..18,
    // mode 1 with placement 1 moves the picture to 13..29 and puts the caption at 2..12.
    switch (mode) {
    case 1:
        if (placement == 1) {
            *pictureStart += extent + 1;
            *pictureEnd += extent + 1;
            *start = margin;
        } else {
            *start = *pictureStart - extent - 1;
        }
        break;
    // For a picture at 10..50 and an extent of 20 the caption starts at (50 - 20 - 10) / 2 + 10 =
    // 20 and ends at 40.
    case 2:
        *start = (*pictureEnd - extent - *pictureStart) / 2 + *pictureStart;
        break;
    case 3:
        // With size 50, margin 2, extent 10 and a picture at 30..48 the caption takes 38..48 and
        // the picture moves back to 19..37.
        if (placement == 3) {
            *start = size - margin - extent;
            *pictureStart -= extent + 1;
            *pictureEnd -= extent + 1;
        } else {
            *start = *pictureEnd + 1;
        }
        break;
    default:
        *start = *end = 0;
        // Returns early so that the extent is not added and the caption stays empty on this axis.
        return;
    }
    *end = *start + extent;
}

// The part of `r` within `bounds`; empty when they do not meet.
RECT Cut(const RECT& r, const RECT& bounds)
{
    RECT c{std::max(r.left, bounds.left), std::max(r.top, bounds.top), std::min(r.right, bounds.right),
           std::min(r.bottom, bounds.bottom)};
    return c.left < c.right && c.top < c.bottom ? c : RECT{};
}

// The words are read unsigned: while the mouse is captured, a point left of the window at -1
// arrives as 65535 and so falls outside. The right and bottom edges do not belong to the
// rectangle.
bool Inside(const RECT& r, LPARAM lParam)
{
    const LONG x = LOWORD(lParam);
    const LONG y = HIWORD(lParam);
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The picture's size from its header; 2 x 2 without a picture.
SIZE PictureSize(const BitmapControlState* state)
{
    DibResource dib;
    if (state->picture != nullptr && ReadDibResource(LockResource(state->picture), state->pictureBytes, &dib))
        return SIZE{dib.width, dib.height};
    return SIZE{2, 2};
}

// The window text (at most 63 characters) and its extent in the parent's font.
SIZE CaptionExtent(HWND window, HDC dc, WCHAR* text, int* length)
{
    *length = GetWindowTextW(window, text, kCaptionChars + 1);
    SIZE extent{0, 0};
    // Without a device context the text is still read, but its extent counts as 0 x 0.
    if (dc == nullptr)
        return extent;
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(GetParent(window), WM_GETFONT, 0, 0));
    HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
    if (*length > 0)
        GetTextExtentPoint32W(dc, text, *length, &extent);
    if (old != nullptr)
        SelectObject(dc, old);
    return extent;
}

// lParam carries kNotifyCode where a standard control passes its window handle, so the parent
// cannot take the sender's window from it.
void Notify(HWND window)
{
    SendMessageW(GetParent(window), WM_COMMAND, static_cast<WPARAM>(GetWindowLongPtrW(window, GWLP_ID)), kNotifyCode);
}

// Clears the handles and the byte count, so it may run again on an empty state, as SetPicture does
// for the first picture.
void FreePicture(BitmapControlState* state)
{
    if (state->palette != nullptr)
        DeleteObject(state->palette);
    if (state->picture != nullptr)
        FreeResource(state->picture);
    state->palette = nullptr;
    state->picture = nullptr;
    state->pictureBytes = 0;
}

void SetPicture(HWND window, BitmapControlState* state, HMODULE module, ULONG_PTR id)
{
    FreePicture(state);
    state->module = module;
    state->pictureId = id;
    state->picture = LoadBitmapResource(module, id, &state->pictureBytes);
    if (state->picture != nullptr)
        state->palette = CreateAdjustedPalette(state);
    LayoutBitmapControl(window, state);
    InvalidateBitmapControl(window, state);
}

// --- painting helpers ---------------------------------------------------------------

void Line(HDC dc, COLORREF colour, std::initializer_list<POINT> points)
{
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    // At least one point is required. LineTo leaves out its end pixel, which is why the callers'
    // last points lie one pixel beyond the line they want.
    const POINT* p = points.begin();
    MoveToEx(dc, p->x, p->y, nullptr);
    for (++p; p != points.end(); ++p)
        LineTo(dc, p->x, p->y);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void PaintButtonFace(HDC dc, const BitmapControlState* state, bool pushed)
{
    static const WORD kChecker[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, kChecker);
    HBRUSH brush = pattern != nullptr ? CreatePatternBrush(pattern) : nullptr;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF frame = GetSysColor(kWindowFrameColour);
    // A monochrome pattern brush takes the text colour for its 0 bits and the background colour
    // for its 1 bits. Unchecked, both are the face colour and the area is plain; checked, face and
    // highlight mix.
    SetTextColor(dc, face);
    SetBkColor(dc, state->checkState != 0 ? highlight : face);
    const RECT& r = state->face;
    if (brush != nullptr) {
        HGDIOBJ old = SelectObject(dc, brush);
        PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
        SelectObject(dc, old);
        DeleteObject(brush);
    }
    // The brush does not own the bitmap it was made from, so the bitmap is deleted separately.
    if (pattern != nullptr)
        DeleteObject(pattern);
    // R and B are exclusive, so the last pixels lie at R - 1 and B - 1. Where two lines share a
    // corner pixel, the later one decides its colour: (R - 1, T) ends up in the bottom and right
    // edge's colour.
    const LONG L = r.left, T = r.top, R = r.right, B = r.bottom;
    const bool framed = (state->style & BitmapCtlStyle::Frame) != 0;
    if (framed && pushed) {
        Line(dc, shadow, {{R - 1, T}, {L, T}, {L, B - 1}});
    } else if (framed) {
        Line(dc, highlight, {{R - 1, T}, {L, T}, {L, B - 1}});
        Line(dc, shadow, {{L, B - 1}, {R - 1, B - 1}, {R - 1, T - 1}});
        Line(dc, shadow, {{L + 1, B - 2}, {R - 2, B - 2}, {R - 2, T}});
    } else if (pushed) {
        Line(dc, shadow, {{R - 1, T}, {L, T}, {L, B - 1}});
        Line(dc, highlight, {{L, B - 1}, {R - 1, B - 1}, {R - 1, T - 1}});
        Line(dc, frame, {{R - 2, T + 1}, {L + 1, T + 1}, {L + 1, B - 2}});
        Line(dc, face, {{L + 1, B - 2}, {R - 2, B - 2}, {R - 2, T}});
    } else {
        Line(dc, face, {{R - 1, T}, {L, T}, {L, B - 1}});
        Line(dc, frame, {{L, B - 1}, {R - 1, B - 1}, {R - 1, T - 1}});
        Line(dc, highlight, {{R - 2, T + 1}, {L + 1, T + 1}, {L + 1, B - 2}});
        Line(dc, shadow, {{L + 1, B - 2}, {R - 2, B - 2}, {R - 2, T}});
    }
}

// A 32-bit top-down bitmap of w x h and its pixels (blue, green, red, unused).
HBITMAP NewScreenBitmap(HDC dc, LONG w, LONG h, DWORD** pixels)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // The negative height puts the top row first, and 32-bit rows have no padding, so pixel (x, y)
    // is at index y * w + x.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    *pixels = static_cast<DWORD*>(bits);
    // The pixels belong to the bitmap and are gone once it is deleted; on failure they are set to
    // null.
    return bitmap;
}

// The picture as drawn from: the device bitmap, its monochrome mask (1 where the colour
// copy counts as background) and the colour copy with magenta turned white.
struct PictureImages {
    // The destructor deletes all three, so none may still be selected into a device context when
    // the struct goes out of scope; Blit deselects its source before it returns.
    HBITMAP picture = nullptr;
    HBITMAP mask = nullptr;
    HBITMAP colour = nullptr;
    bool monochrome = false;
    ~PictureImages()
    {
        for (HBITMAP b : {picture, mask, colour})
            if (b != nullptr)
                DeleteObject(b);
    }
};

// Can return false with some of the images already made; the destructor of PictureImages frees
// those.
bool MakePictureImages(HDC dc, const BitmapControlState* state, PictureImages* images)
{
    DibResource dib;
    if (!ReadDibResource(LockResource(state->picture), state->pictureBytes, &dib))
        return false;
    std::vector<RGBQUAD> colours;
    if (state->palette != nullptr && dib.colourCount != 0) {
        std::vector<PALETTEENTRY> entries(dib.colourCount);
        const UINT got = GetPaletteEntries(state->palette, 0, dib.colourCount, entries.data());
        // Starts from the picture's own colours, so entries the palette does not deliver keep a
        // valid value.
        colours.assign(dib.colours, dib.colours + dib.colourCount);
        for (UINT i = 0; i < got; ++i)
            colours[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    }
    BITMAPINFO* info = NewDibInfo(dib, colours.empty() ? nullptr : colours.data());
    if (info == nullptr)
        return false;
    const LONG w = dib.width, h = dib.height;
    DWORD* pixels = nullptr;
    images->picture = NewScreenBitmap(dc, w, h, &pixels);
    if (images->picture != nullptr && pixels != nullptr) {
        // Lets GDI convert the picture's own colour depth to 32 bits, so the loop below handles a
        // single pixel format.
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, images->picture);
        SetDIBitsToDevice(memory, 0, 0, w, h, 0, 0, 0, h, dib.bits, info, DIB_RGB_COLORS);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    delete[] reinterpret_cast<BYTE*>(info);
    if (pixels == nullptr)
        return false;
    // A 1-bit picture serves as its own mask, so the mask and the colour copy stay null.
    images->monochrome = dib.header.biBitCount == 1;
    if (images->monochrome)
        return true;
    // The masks are made from the pixels themselves: magenta is background, and for a
    // locked control every white pixel too.
    const bool locked = state->locked != 0;
    // CreateBitmap expects mask rows padded to 16 bits: a width of 16 takes 2 bytes, a width of 17
    // takes 4.
    const LONG maskStride = (w + 15) / 16 * 2;
    std::vector<BYTE> maskBits(static_cast<size_t>(maskStride) * h, 0);
    DWORD* copy = nullptr;
    images->colour = NewScreenBitmap(dc, w, h, &copy);
    if (copy == nullptr)
        return false;
    for (LONG y = 0; y < h; ++y) {
        for (LONG x = 0; x < w; ++x) {
            // Drops the unused top byte, which would otherwise upset the comparisons with magenta
            // and white.
            DWORD p = pixels[y * w + x] & 0xFFFFFF;
            const bool magenta = p == 0xFF00FF;
            if (magenta)
                p = 0xFFFFFF;
            // White in the colour copy leaves the target unchanged under the SRCAND in
            // DrawPicture.
            copy[y * w + x] = p;
            // The leftmost pixel is the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1 of the
            // row.
            if (magenta || (locked && p == 0xFFFFFF))
                maskBits[y * maskStride + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
        }
    }
    images->mask = CreateBitmap(w, h, 1, 1, maskBits.data());
    return images->mask != nullptr;
}

// Copies pixels one to one, never scaled, starting at (sx, sy) in the source. The brush matters
// just for raster operations that use one; it is deselected here, so the caller can delete it
// afterwards.
void Blit(HDC target, const RECT& at, HBITMAP source, LONG sx, LONG sy, DWORD rop, HBRUSH brush = nullptr)
{
    HDC memory = CreateCompatibleDC(target);
    HGDIOBJ old = SelectObject(memory, source);
    HGDIOBJ oldBrush = brush != nullptr ? SelectObject(target, brush) : nullptr;
    BitBlt(target, at.left, at.top, at.right - at.left, at.bottom - at.top, memory, sx, sy, rop);
    if (oldBrush != nullptr)
        SelectObject(target, oldBrush);
    SelectObject(memory, old);
    DeleteDC(memory);
}

void DrawPicture(HDC dc, const BitmapControlState* state, const PictureImages& images, bool pushed)
{
    // When the 1-bit mask is copied to a colour target, 0 bits become the text colour and 1 bits
    // the background colour. The raster operations below rely on these being black and white.
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    const RECT at{state->pictureX, state->pictureY, state->pictureX + state->pictureWidth,
                  state->pictureY + state->pictureHeight};
    // One pixel to the right and down, with the far edges unchanged, so the moved picture loses
    // its last column and row instead of leaving its area.
    const RECT shifted{at.left + 1, at.top + 1, at.right, at.bottom};
    HBITMAP mono = images.monochrome ? images.picture : images.mask;
    if (state->locked != 0) {
        HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT));
        HBRUSH grey = CreateSolidBrush(GetSysColor(COLOR_GRAYTEXT));
        // The highlight goes down first and the grey over it, which leaves a light rim at the
        // lower right and gives the embossed look of a disabled control.
        Blit(dc, shifted, mono, state->sourceX, state->sourceY, kEmbossRop, highlight);
        Blit(dc, at, mono, state->sourceX, state->sourceY, kEmbossRop, grey);
        DeleteObject(highlight);
        DeleteObject(grey);
        return;
    }
    const RECT& place = pushed && (state->style & BitmapCtlStyle::PushButton) != 0 ? shifted : at;
    if (!images.monochrome && (state->style & BitmapCtlStyle::Opaque) == 0) {
        // MERGEPAINT turns the target white where the mask is 0 and keeps it elsewhere; SRCAND
        // then puts the picture's colours on the white part. The background seen through magenta
        // pixels thus survives.
        Blit(dc, place, images.mask, state->sourceX, state->sourceY, MERGEPAINT);
        Blit(dc, place, images.colour, state->sourceX, state->sourceY, SRCAND);
    } else {
        // Monochrome and opaque pictures cover their whole rectangle, magenta included.
        Blit(dc, place, images.picture, state->sourceX, state->sourceY, SRCCOPY);
    }
}

// Position and clip come from the last LayoutBitmapControl; the text and the parent's font are
// fetched anew.
void DrawCaption(HDC dc, HWND window, const BitmapControlState* state)
{
    WCHAR text[kCaptionChars + 1] = {};
    const int length = GetWindowTextW(window, text, kCaptionChars + 1);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(GetParent(window), WM_GETFONT, 0, 0));
    HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
    HRGN clip = CreateRectRgn(state->captionClip.left, state->captionClip.top, state->captionClip.right,
                              state->captionClip.bottom);
    // The device context keeps its own copy of the region, so the region can be deleted while the
    // context lives on.
    SelectClipRgn(dc, clip);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, OPAQUE);
    TextOutW(dc, state->captionX, state->captionY, text, length);
    SelectClipRgn(dc, nullptr);
    if (clip != nullptr)
        DeleteObject(clip);
    if (old != nullptr)
        SelectObject(dc, old);
}

// --- input ----------------------------------------------------------------------------

bool TakesInput(const BitmapControlState* state)
{
    return (state->style & BitmapCtlStyle::PushButton) != 0 && state->locked == 0;
}

void ButtonDown(HWND window, BitmapControlState* state, LPARAM lParam)
{
    if (!TakesInput(state) || !Inside(state->hit, lParam))
        return;
    // The flags are set before the focus moves, because the focus change repaints at once and has
    // to find the button pressed.
    state->focused = state->down = state->inside = 1;
    if (GetFocus() == window)
        InvalidateBitmapControl(window, state);
    else
        SetFocus(window);
    // The capture brings the moves and the release here even when the pointer has left the window.
    SetCapture(window);
}

void MouseMove(HWND window, BitmapControlState* state, LPARAM lParam)
{
    if (!TakesInput(state) || state->down == 0 || state->focused == 0)
        return;
    const DWORD inside = Inside(state->hit, lParam) ? 1 : 0;
    // Repaints just when the pointer crosses the edge of the hit area, not on every move.
    if (inside != state->inside) {
        state->inside = inside;
        InvalidateBitmapControl(window, state);
    }
}

void ButtonUp(HWND window, BitmapControlState* state, LPARAM lParam)
{
    if (state->locked != 0 || ((state->style & BitmapCtlStyle::PushButton) == 0 && state->focused == 0))
        return;
    ReleaseCapture();
    // A click counts if the button went down here, the focus stayed and the release lies in the
    // hit area. The parent is told before the flags are cleared, so it can still set the check
    // state ahead of the repaint.
    if (Inside(state->hit, lParam) && state->focused != 0 && state->down != 0)
        Notify(window);
    // Clearing this one flag is enough for the repaint to show the button raised, since the
    // pressed look needs both inside and down.
    state->inside = 0;
    InvalidateBitmapControl(window, state);
    state->down = 0;
}

LRESULT Dispatch(HWND window, BitmapControlState* state, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        // The layout reads the style from the state, so it has to be stored first.
        state->style = reinterpret_cast<const CREATESTRUCTW*>(lParam)->style;
        LayoutBitmapControl(window, state);
        return 0;
    case WM_PAINT: {
        // Picks up style bits changed since the last paint; the rectangles stay those of the last
        // layout.
        state->style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (dc != nullptr)
            PaintBitmapControl(dc, window, state);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_SETFOCUS:
        if (TakesInput(state)) {
            state->focused = 1;
            RECT area;
            GetClientRect(window, &area);
            // The area is invalidated in the parent's coordinates because what lies behind the
            // control is the parent's to draw.
            MapWindowPoints(window, GetParent(window), reinterpret_cast<POINT*>(&area), 2);
            InvalidateRect(GetParent(window), &area, FALSE);
            UpdateWindow(GetParent(window));
        }
        return 0;
    case WM_KILLFOCUS:
        if (TakesInput(state)) {
            state->focused = 0;
            if ((state->style & BitmapCtlStyle::FocusRect) != 0)
                InvalidateBitmapControl(window, state);
        }
        // A button released after the focus has gone therefore does not notify the parent.
        state->down = state->inside = 0;
        return 0;
    case WM_KEYUP:
        if (TakesInput(state) && wParam == kSpaceKey) {
            // The parent is told first, so a check state it sets in answer is already in place for
            // the repaint.
            Notify(window);
            InvalidateBitmapControl(window, state);
        }
        return 0;
    case WM_LBUTTONDOWN:
        ButtonDown(window, state, lParam);
        return 0;
    case WM_MOUSEMOVE:
        MouseMove(window, state, lParam);
        return 0;
    case WM_LBUTTONUP:
        ButtonUp(window, state, lParam);
        return 0;
    case WM_QUERYNEWPALETTE:
        return RealizeControlPalette(window, state->palette);
    case BitmapCtlMsg::SetPicture:
        SetPicture(window, state, reinterpret_cast<HMODULE>(wParam), static_cast<ULONG_PTR>(lParam));
        return 0;
    case BitmapCtlMsg::GetPictureId:
        return static_cast<LRESULT>(state->pictureId);
    case BitmapCtlMsg::SetState:
        state->checkState = static_cast<DWORD>(wParam);
        // A zero lParam changes the state silently, so a sender can set several values and repaint
        // once.
        if (lParam != 0)
            InvalidateBitmapControl(window, state);
        return 0;
    case BitmapCtlMsg::GetState:
        return state->checkState;
    case BitmapCtlMsg::Probe:
        return 1;
    case BitmapCtlMsg::SetLocked:
        state->locked = static_cast<DWORD>(wParam);
        if (lParam != 0)
            InvalidateBitmapControl(window, state);
        return 0;
    case BitmapCtlMsg::SetColourAdjust:
        if (lParam != 0) {
            // The request is copied, so the sender's structure need not outlive the call.
            // SetPicture builds the palette from it, so send it before the picture it is meant
            // for.
            MemCopy(&state->colourAdjust, sizeof(state->colourAdjust), reinterpret_cast<const void*>(lParam),
                    sizeof(ColourAdjustmentRequest));
            InvalidateBitmapControl(window, state);
        }
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

// A control with the button look paints its own background and invalidates itself. Others start
// from what is already on the screen, so the parent has to redraw the area behind them first, or
// the old picture would remain underneath. Either way the update runs at once, so set the state
// before calling.
void InvalidateBitmapControl(HWND window, const BitmapControlState* state)
{
    if ((state->style & BitmapCtlStyle::ButtonLook) != 0) {
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
        return;
    }
    HWND parent = GetParent(window);
    RECT area;
    GetClientRect(window, &area);
    MapWindowPoints(window, parent, reinterpret_cast<POINT*>(&area), 2);
    InvalidateRect(parent, &area, TRUE);
    UpdateWindow(parent);
}

// Recomputes every rectangle in the state from the style, the client size, the picture and the
// window text. Call it after changing one of these; it does not repaint.
void LayoutBitmapControl(HWND window, BitmapControlState* state)
{
    RECT client;
    GetClientRect(window, &client);
    const LONG W = client.right, H = client.bottom;
    const DWORD style = state->style;
    const LONG m = Margin(style);
    const SIZE picture = PictureSize(state);
    const LONG pw = picture.cx, ph = picture.cy;
    RECT p{};
    switch (style & BitmapCtlStyle::PictureVertical) {
    case 0: p.top = m, p.bottom = H - m; break;
    case 1: p.top = m, p.bottom = m + ph; break;
    // A picture taller than the window gets a negative top here: H = 40 and ph = 60 give -10..50.
    // The cut further down deals with that.
    case 2: p.top = (H - ph) / 2, p.bottom = p.top + ph; break;
    default: p.bottom = H - m, p.top = p.bottom - ph; break;
    }
    switch (style & BitmapCtlStyle::PictureHorizontal) {
    case 0: p.left = m, p.right = W - m; break;
    case 4: p.left = m, p.right = m + pw; break;
    case 8: p.left = (W - pw) / 2, p.right = p.left + pw; break;
    default: p.right = W - m, p.left = p.right - pw; break;
    }
    WCHAR text[kCaptionChars + 1] = {};
    int length = 0;
    HDC dc = GetDC(window);
    const SIZE t = CaptionExtent(window, dc, text, &length);
    if (dc != nullptr)
        ReleaseDC(window, dc);
    RECT c{};
    // Must run after the picture is placed and before it is cut, because PlaceCaption may move the
    // picture to make room.
    PlaceCaption((style & BitmapCtlStyle::CaptionVertical) >> 4, style & BitmapCtlStyle::PictureVertical, t.cy, m, H,
                 &p.top, &p.bottom, &c.top, &c.bottom);
    PlaceCaption((style & BitmapCtlStyle::CaptionHorizontal) >> 6, (style & BitmapCtlStyle::PictureHorizontal) >> 2, t.cx,
                 m, W, &p.left, &p.right, &c.left, &c.right);
    // Cut to the inner client area; a placed picture keeps its pixels in place.
    const bool placed = (style & (BitmapCtlStyle::PictureVertical | BitmapCtlStyle::PictureHorizontal)) != 0;
    state->sourceX = state->sourceY = 0;
    // Continuing the example with m = 2: the top moves from -10 to 2 and sourceY becomes 12, so
    // picture row 12 shows at y = 2 and the middle of the picture stays in the middle.
    if (p.top < m) {
        if (placed)
            state->sourceY = m - p.top;
        p.top = m;
    }
    if (p.left < m) {
        if (placed)
            state->sourceX += m - p.left;
        p.left = m;
    }
    // Cutting at the right or bottom needs no source offset, since drawing starts from the upper
    // left.
    if (p.right > W - m)
        p.right = W - m;
    if (p.bottom > H - m)
        p.bottom = H - m;
    state->pictureX = p.left;
    state->pictureY = p.top;
    state->pictureHeight = p.bottom - p.top;
    state->pictureWidth = p.right - p.left;
    // All three follow the cut picture rectangle. With the button look alone and a filling picture
    // (m = 2) the face covers the whole client area; with a frame as well (m = 3) the frame lies
    // one pixel outside the face.
    state->face = Grown(p, 2);
    state->frame = Grown(p, m);
    state->focus = Grown(p, -1);
    state->captionX = c.left;
    state->captionY = c.top;
    const RECT inner{m, m, W - m, H - m};
    state->captionClip = Cut(c, inner);
    // Clicks count on the picture alone, not on the caption or the button edge.
    state->hit = p;
}

void PaintBitmapControl(HDC dc, HWND window, BitmapControlState* state)
{
    RECT client;
    GetClientRect(window, &client);
    const LONG W = client.right, H = client.bottom;
    if (W <= 0 || H <= 0)
        return;
    DWORD* pixels = nullptr;
    HBITMAP image = NewScreenBitmap(dc, W, H, &pixels);
    HDC memory = image != nullptr ? CreateCompatibleDC(dc) : nullptr;
    if (memory == nullptr) {
        if (image != nullptr)
            DeleteObject(image);
        return;
    }
    HGDIOBJ oldImage = SelectObject(memory, image);
    // Starts from the pixels already in the window, so the parent's background shows through
    // wherever nothing is drawn.
    BitBlt(memory, 0, 0, W, H, dc, 0, 0, SRCCOPY);
    SetBkMode(memory, OPAQUE);
    // A checked control looks pressed without the mouse; otherwise the button must be held with
    // the pointer over it.
    const bool pushed = state->checkState != 0 || (state->inside != 0 && state->down != 0);
    if ((state->style & BitmapCtlStyle::ButtonLook) != 0)
        PaintButtonFace(memory, state, pushed);
    if ((state->style & BitmapCtlStyle::Frame) != 0) {
        HBRUSH frame = CreateSolidBrush(GetSysColor(kWindowFrameColour));
        FrameRect(memory, &state->frame, frame);
        DeleteObject(frame);
    }
    HPALETTE oldMemoryPalette = nullptr;
    if (state->picture != nullptr) {
        if (state->palette != nullptr) {
            oldMemoryPalette = SelectPalette(memory, state->palette, FALSE);
            RealizePalette(memory);
        }
        // This scope frees the images before the memory device context is deleted. When they
        // cannot be made, the focus rectangle, the caption and the inversion are left out too.
        PictureImages images;
        if (MakePictureImages(memory, state, &images)) {
            DrawPicture(memory, state, images, pushed);
            if ((state->style & BitmapCtlStyle::FocusRect) != 0 && state->locked == 0 && state->focused != 0)
                DrawFocusRect(memory, &state->focus);
            if ((state->style & BitmapCtlStyle::CaptionVertical) != 0)
                DrawCaption(memory, window, state);
            if ((state->style & BitmapCtlStyle::Invert) != 0 && state->checkState != 0) {
                const RECT at{state->pictureX, state->pictureY, state->pictureX + state->pictureWidth,
                              state->pictureY + state->pictureHeight};
                // Inverts what lies under the black parts of the mask and keeps what lies under
                // the white ones. The mask still maps to black and white because DrawPicture set
                // those colours in this device context.
                Blit(memory, at, images.monochrome ? images.picture : images.mask, state->sourceX, state->sourceY,
                     kInvertRop);
            }
        }
    }
    HPALETTE oldPalette = nullptr;
    if (state->palette != nullptr) {
        // The window's own context needs the palette as well, or a palette display would map the
        // finished image to other colours.
        oldPalette = SelectPalette(dc, state->palette, FALSE);
        RealizePalette(dc);
    }
    BitBlt(dc, 0, 0, W, H, memory, 0, 0, SRCCOPY);
    if (oldPalette != nullptr)
        SelectPalette(dc, oldPalette, FALSE);
    // Putting the old palettes back leaves the control's palette unselected, so FreePicture can
    // delete it later.
    if (oldMemoryPalette != nullptr)
        SelectPalette(memory, oldMemoryPalette, FALSE);
    // A bitmap still selected into a device context cannot be deleted, hence deselect, delete the
    // context, then the bitmap.
    SelectObject(memory, oldImage);
    DeleteDC(memory);
    DeleteObject(image);
}

// The block's handle sits in the window's extra bytes at offset 0, so the window class must
// reserve room for a pointer there. The state is locked for one message at a time; nested
// messages, such as a paint sent from an update, take their own lock on the same block.
LRESULT CALLBACK BitmapCtlWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        HGLOBAL block = static_cast<HGLOBAL>(MemAlloc(GHND, sizeof(BitmapControlState)));
        // Returning 0 here makes the creation of the window fail.
        if (block == nullptr)
            return 0;
        SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(block));
        return DefWindowProcW(window, message, wParam, lParam);
    }
    auto block = reinterpret_cast<HGLOBAL>(GetWindowLongPtrW(window, 0));
    auto* state = block != nullptr ? static_cast<BitmapControlState*>(MemLock(block)) : nullptr;
    // Windows sends some messages before WM_NCCREATE, and others may follow the release of the
    // block; they get the default handling.
    if (state == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    // The last message a window receives, so the state is still there for everything sent during
    // destruction. The picture goes first because its handles are stored in the block.
    if (message == WM_NCDESTROY) {
        FreePicture(state);
        MemUnlock(block);
        MemFree(block);
        SetWindowLongPtrW(window, 0, 0);
        return DefWindowProcW(window, message, wParam, lParam);
    }
    const LRESULT result = Dispatch(window, state, message, wParam, lParam);
    MemUnlock(block);
    return result;
}
