// Logical palettes: CreatePalette, a DC's selection of one, and what a true-colour display makes
// of them (nothing to realise, colours shown as they are). DIB_PAL_COLORS tables read through
// the DC's palette (PaletteColorsOf).
#include "host/base/fault_site.h"
#include "host/gdi/dc_drawing.h"
#include "host/gdi/gdi_object_table.h"
#include "host/gdi/image_surfaces.h"
#include "host/gdi/printer_dc.h"

#include <algorithm>
#include <utility>

using namespace host::internal;

namespace host::internal {

std::vector<COLORREF> PaletteColorsOf(HDC hdc)
{
    if (hdc == nullptr)
        return {};
    HGDIOBJ selected = StockObjectOf(DEFAULT_PALETTE);
    // A DC that cannot be locked, or has no palette of its own, falls back to the stock palette.
    // `locked` ends with this statement, before the entries are read.
    if (DrawingDc locked = LockDrawingDc(hdc); locked && locked.state->palette != nullptr)
        selected = locked.state->palette;
    std::vector<COLORREF> colors;
    if (std::optional<PaletteObject> palette = PaletteOf(selected))
        for (const PALETTEENTRY& e : palette->entries)
            colors.push_back(RGB(e.peRed, e.peGreen, e.peBlue));
    return colors;
}

}  // namespace host::internal

WINHOSTAPI HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal)
{
    HOST_FAULT_SITE("CreatePalette");
    if (plpal == nullptr || plpal->palVersion != 0x300 || plpal->palNumEntries == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    PaletteObject palette;
    // palPalEntry is declared with one element but runs on for palNumEntries, so the caller's
    // memory must hold that many.
    palette.entries.assign(plpal->palPalEntry, plpal->palPalEntry + plpal->palNumEntries);
    return static_cast<HPALETTE>(AddPalette(std::move(palette)));
}

// The third argument, the background flag, is ignored. The palette is checked before the DC, so a
// bad palette gives ERROR_INVALID_HANDLE whatever the DC.
WINHOSTAPI HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL)
{
    HOST_FAULT_SITE("SelectPalette");
    if (!PaletteOf(hPal)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    DrawingDc locked = LockDrawingDc(hdc);
    if (!locked)
        return nullptr;
    const auto standard = static_cast<HPALETTE>(StockObjectOf(DEFAULT_PALETTE));
    HPALETTE& slot = locked.state->palette;
    // A null slot stands for the stock palette. The caller gets the real stock handle instead, so
    // null is left to mean failure and the result can be passed back to restore the selection.
    HPALETTE previous = slot != nullptr ? slot : standard;
    HPALETTE next = hPal == standard ? nullptr : hPal;
    // The new palette is taken before the old is released, so selecting the current one again does
    // not drop it in between. Selecting the stock palette passes null here.
    Select(next);
    Deselect(slot);
    slot = next;
    return previous;
}

WINHOSTAPI UINT WINAPI RealizePalette(HDC hdc)
{
    HOST_FAULT_SITE("RealizePalette");
    DrawingDc locked = LockDrawingDc(hdc);
    // 0 is a success: no entries had to be mapped. GDI_ERROR means the DC could not be locked.
    return locked ? 0 : GDI_ERROR;
}

WINHOSTAPI UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, PALETTEENTRY* pPalEntries)
{
    HOST_FAULT_SITE("GetPaletteEntries");
    const std::optional<PaletteObject> palette = PaletteOf(hpal);
    if (!palette) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const auto count = static_cast<UINT>(palette->entries.size());
    if (pPalEntries == nullptr)
        return count;  // the palette's size
    if (iStart >= count)
        return 0;
    // iStart is below count here, so the subtraction cannot wrap: with 16 entries, start 10 and 20
    // asked for, 6 are copied. Adding iStart and cEntries instead could overflow.
    const UINT copied = std::min(cEntries, count - iStart);
    std::copy_n(palette->entries.begin() + iStart, copied, pPalEntries);
    return copied;
}

WINHOSTAPI UINT WINAPI SetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, const PALETTEENTRY* pPalEntries)
{
    HOST_FAULT_SITE("SetPaletteEntries");
    // The entries are changed in a local copy and take effect when SetPaletteOf stores it; if that
    // fails the call reports 0.
    std::optional<PaletteObject> palette = PaletteOf(hpal);
    if (!palette || pPalEntries == nullptr) {
        SetLastError(palette ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    const auto count = static_cast<UINT>(palette->entries.size());
    if (iStart >= count)
        return 0;
    // Entries past the end are dropped, so this call does not enlarge the palette.
    const UINT copied = std::min(cEntries, count - iStart);
    std::copy_n(pPalEntries, copied, palette->entries.begin() + iStart);
    return SetPaletteOf(hpal, std::move(*palette)) ? copied : 0;
}

WINHOSTAPI UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT, UINT, PALETTEENTRY*)
{
    HOST_FAULT_SITE("GetSystemPaletteEntries");
    DrawingDc locked = LockDrawingDc(hdc);
    // The error is set only for a DC that was locked but has no palette hardware.
    if (locked && (locked.dc->pdev.gdiInfo.flRaster & RC_PALETTE) == 0)
        SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

WINHOSTAPI COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color)
{
    HOST_FAULT_SITE("GetNearestColor");
    DrawingDc locked = LockDrawingDc(hdc);
    if (!locked)
        return CLR_INVALID;
    const PaletteDesc palette = SurfacePalette(*locked.dc);
    // Without a bitmap the colour is returned as given, less its high byte.
    if (locked.dc->bitmap == nullptr)
        return color & 0xFFFFFF;
    // Encoding to a pixel value and decoding it again gives the colour the bitmap can really hold;
    // on an indexed bitmap that is one of its table's colours.
    return DecodeColor(palette, EncodeColor(palette, color & 0xFFFFFF));
}
