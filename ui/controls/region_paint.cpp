// The region control's painting: the background picture, then the printer picture with its
// magenta parts left out and the sunken border composed off-screen and copied in one blit; the
// focus, the selected area's darkening and the pressed area's frame go straight onto the window.
#include "common/services/memory.h"
#include "ui/controls/control_painting.h"
#include "ui/controls/dib_resource.h"
#include "ui/controls/region_control.h"

#include <algorithm>
#include <vector>

namespace {

// Red and blue are both full here, so the value is magenta whether it is read as a COLORREF (blue
// in the high byte) or as plain RGB.
constexpr COLORREF kMagenta = 0xFF00FF;

// Fills dc from its top left corner with the background bitmap, which LoadImageW stretches to the
// client size so a plain BitBlt is enough. False means the bitmap did not load and nothing was
// drawn; PaintRegionControl then stops.
bool DrawBackground(HDC dc, HMODULE module, int width, int height)
{
    auto background = static_cast<HBITMAP>(
        LoadImageW(module, MAKEINTRESOURCEW(kRegionBackgroundPicture), IMAGE_BITMAP, width, height, LR_DEFAULTCOLOR));
    if (background == nullptr)
        return false;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(source, background);
    BitBlt(dc, 0, 0, width, height, source, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(source, previous);
    DeleteDC(source);
    DeleteObject(background);
    return true;
}

// The printer picture over the composed image: its opaque pixels, magenta left out.
void DrawPicture(HDC image, const RegionControlState* state, int width, int height)
{
    const void* data = state->picture != nullptr ? LockResource(state->picture) : nullptr;
    DibResource dib{};
    if (data == nullptr || !ReadDibResource(data, state->pictureBytes, &dib))
        return;
    std::vector<RGBQUAD> colours;
    // The colours come from the palette that was built from this picture, with its entries in the
    // same order, so pixel indexes still fit. Without a palette or colour table, null is passed on
    // to CreatePictureBitmap.
    if (state->palette != nullptr && dib.colourCount != 0) {
        std::vector<PALETTEENTRY> entries(dib.colourCount);
        const UINT got = GetPaletteEntries(state->palette, 0, dib.colourCount, entries.data());
        for (UINT i = 0; i < got; ++i)
            colours.push_back(RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0});
        // GetPaletteEntries may return fewer entries than asked; the rest become black so that
        // every index up to colourCount has a colour.
        colours.resize(dib.colourCount, RGBQUAD{0, 0, 0, 0});
    }
    HBITMAP picture = CreatePictureBitmap(image, dib, colours.empty() ? nullptr : colours.data());
    const int bw = static_cast<int>(dib.width);
    const int bh = static_cast<int>(dib.height);
    // Each bitmap is made only if the one before it exists, so testing copy below covers all
    // three.
    HBITMAP mask = picture != nullptr ? CreateBitmap(bw, bh, 1, 1, nullptr) : nullptr;
    HBITMAP copy = mask != nullptr ? CreateCompatibleBitmap(image, bw, bh) : nullptr;
    HDC pictureDc = CreateCompatibleDC(image);
    HDC maskDc = CreateCompatibleDC(image);
    HDC copyDc = CreateCompatibleDC(image);
    if (copy != nullptr && pictureDc != nullptr && maskDc != nullptr && copyDc != nullptr) {
        HGDIOBJ oldPicture = SelectObject(pictureDc, picture);
        HGDIOBJ oldMask = SelectObject(maskDc, mask);
        HGDIOBJ oldCopy = SelectObject(copyDc, copy);
        SetBkColor(pictureDc, kMagenta);   // magenta pixels become 1 in the mask
        BitBlt(maskDc, 0, 0, bw, bh, pictureDc, 0, 0, SRCCOPY);
        BitBlt(copyDc, 0, 0, bw, bh, pictureDc, 0, 0, SRCCOPY);
        SetBkColor(copyDc, RGB(255, 255, 255));
        SetTextColor(copyDc, RGB(0, 0, 0));
        // Expanding the mask to colour gives white for 1 and black for 0. OR with white turns
        // magenta white, and OR with black leaves the other pixels as they are.
        BitBlt(copyDc, 0, 0, bw, bh, maskDc, 0, 0, SRCPAINT);   // magenta turns white
        // Unscaled pictures are cropped to the client, others stretched to it. For a picture 300
        // wide in a client 200 wide, unscaled copies the first 200 columns 1:1, while scaled
        // squeezes all 300 into 200.
        const bool unscaled = (state->style & kRegionStyleUnscaled) != 0;
        const int dw = unscaled ? std::min(bw, width) : width;
        const int dh = unscaled ? std::min(bh, height) : height;
        const int sw = unscaled ? dw : bw;
        const int sh = unscaled ? dh : bh;
        // MERGEPAINT ORs the inverted mask into the image: opaque places (0) become white, magenta
        // places (1) keep the background. The SRCAND that follows puts the picture's colours on
        // the white and leaves the background under the copy's white, so the two blits must stay
        // in this order.
        StretchBlt(image, 0, 0, dw, dh, maskDc, 0, 0, sw, sh, MERGEPAINT);
        StretchBlt(image, 0, 0, dw, dh, copyDc, 0, 0, sw, sh, SRCAND);
        SelectObject(pictureDc, oldPicture);
        SelectObject(maskDc, oldMask);
        SelectObject(copyDc, oldCopy);
    }
    for (HDC made : {pictureDc, maskDc, copyDc}) {
        if (made != nullptr)
            DeleteDC(made);
    }
    for (HBITMAP made : {picture, mask, copy}) {
        if (made != nullptr)
            DeleteObject(made);
    }
}

// Darkens the area with a checkered brush. R2_MASKPEN ANDs brush and window, so pixels under black
// brush dots turn black and those under white dots keep their colour.
void DrawSelection(HDC dc, HRGN area)
{
    // One WORD per row, although a row has only 8 pixels, because CreateBitmap expects
    // word-aligned rows.
    static const WORD kChecker[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, kChecker);
    HBRUSH brush = pattern != nullptr ? CreatePatternBrush(pattern) : nullptr;
    if (brush != nullptr) {
        SelectClipRgn(dc, area);
        HGDIOBJ previous = SelectObject(dc, brush);
        const int mix = SetROP2(dc, R2_MASKPEN);
        PaintRgn(dc, area);
        SetROP2(dc, mix);
        SelectObject(dc, previous);
        // A null region removes the clip altogether, so the next drawing is not confined to this
        // area.
        SelectClipRgn(dc, nullptr);
        DeleteObject(brush);
    }
    if (pattern != nullptr)
        DeleteObject(pattern);
}

// Draws a black frame two pixels thick along the area's edge. The brush is a stock object and
// needs no deletion.
void DrawPressed(HDC dc, HRGN area)
{
    SelectClipRgn(dc, area);
    FrameRgn(dc, area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 2, 2);
    SelectClipRgn(dc, nullptr);
}

// Turns a 1-based index into a handle: 3 gives regions[2], while 0 or an index past regionCount
// gives null. A stored handle can be null too, as setup leaves a gap for an area without a usable
// record, so callers test the result.
HRGN AreaOf(const RegionControlState* state, INT index)
{
    return index >= 1 && index <= state->regionCount ? state->regions[index - 1] : nullptr;
}

}  // namespace

// The caller owns the returned palette. Its entries keep the order of the colour table, which
// DrawPicture relies on when it reads them back.
HPALETTE CreateDibPalette(const RegionControlState* state)
{
    const void* data = state->picture != nullptr ? LockResource(state->picture) : nullptr;
    DibResource dib{};
    if (data == nullptr || !ReadDibResource(data, state->pictureBytes, &dib) || dib.colourCount == 0)
        return nullptr;
    // LOGPALETTE already contains one entry, so the buffer has room for one more than is used.
    std::vector<BYTE> bytes(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * dib.colourCount);
    auto* logical = reinterpret_cast<LOGPALETTE*>(bytes.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<WORD>(dib.colourCount);
    for (UINT i = 0; i < dib.colourCount; ++i)
        logical->palPalEntry[i] = PALETTEENTRY{dib.colours[i].rgbRed, dib.colours[i].rgbGreen, dib.colours[i].rgbBlue, 0};
    return CreatePalette(logical);
}

LRESULT RealizeRegionPalette(HWND window, RegionControlState* state)
{
    return RealizeControlPalette(window, state->palette);
}

// Draws the background on the window first, copies it into a memory bitmap, and adds border and
// picture there before copying back. The overlays come last because that copy would cover them.
void PaintRegionControl(HDC dc, HWND window, RegionControlState* state)
{
    RECT client{};
    GetClientRect(window, &client);
    const int width = client.right;
    const int height = client.bottom;
    if (!DrawBackground(dc, state->module, width, height))
        return;
    HDC image = CreateCompatibleDC(dc);
    // Made from dc, not image: a new memory DC holds a monochrome bitmap, and a bitmap compatible
    // with it would be monochrome as well.
    HBITMAP bitmap = image != nullptr ? CreateCompatibleBitmap(dc, width, height) : nullptr;
    if (bitmap != nullptr) {
        HGDIOBJ previousBitmap = SelectObject(image, bitmap);
        BitBlt(image, 0, 0, width, height, dc, 0, 0, SRCCOPY);
        SetBkMode(image, OPAQUE);
        HPALETTE previousPalette = state->palette != nullptr ? SelectPalette(image, state->palette, FALSE) : nullptr;
        if (state->palette != nullptr)
            RealizePalette(image);
        // The border precedes the picture, so opaque picture pixels win where the two overlap.
        DrawSunkenBorder(image, width, height);
        DrawPicture(image, state, width, height);
        if (previousPalette != nullptr)
            SelectPalette(image, previousPalette, FALSE);
        HPALETTE windowPalette = state->palette != nullptr ? SelectPalette(dc, state->palette, FALSE) : nullptr;
        if (state->palette != nullptr)
            RealizePalette(dc);
        // In a client 100 wide, image column 98 lands on 99 and column 99 is clipped; window row 0
        // and column 0 keep the plain background.
        BitBlt(dc, 1, 1, width, height, image, 0, 0, SRCCOPY);   // lands one pixel right and below
        if (windowPalette != nullptr)
            SelectPalette(dc, windowPalette, FALSE);
        SelectObject(image, previousBitmap);
        DeleteObject(bitmap);
    }
    if (image != nullptr)
        DeleteDC(image);
    if (state->regionCount < 1)
        return;
    if ((state->style & kRegionStyleNoFocus) == 0 && state->focused != 0) {
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        RECT focus{2, 2, width - 2, height - 2};
        DrawFocusRect(dc, &focus);
    }
    if (HRGN selected = AreaOf(state, state->selected))
        DrawSelection(dc, selected);
    // The frame follows hot, not pressed, and is drawn after the selection so its lines stay solid
    // over the dots.
    if (HRGN hot = AreaOf(state, state->hot))
        DrawPressed(dc, hot);
}
