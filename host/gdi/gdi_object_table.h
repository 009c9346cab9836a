// The application's GDI objects (pens, brushes, fonts, regions, bitmaps) in one table of checked handles, each
// family under its own tag. A DC names its selections by handle; a selected pen or brush cannot
// be deleted, and stock objects are never deleted.
#pragma once
#include <windows.h>

#include <memory>
#include <optional>
#include <vector>

#include "host/gdi/engine_brushes.h"
#include "host/gdi/region.h"

namespace host::internal {

struct PenObject {
    DWORD style = PS_SOLID;  // PS_STYLE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK bits
    bool geometric = false;
    bool extended = false;   // made by ExtCreatePen
    LONG width = 1;          // pixels; a cosmetic pen is one pixel
    LOGBRUSH brush{BS_SOLID, 0, 0};
    std::shared_ptr<RealizationCache> realizations;  // a hatched geometric pen's
};

struct BrushObject {
    UINT style = BS_SOLID;   // BS_SOLID, BS_NULL, BS_HATCHED or BS_DIBPATTERNPT
    COLORREF color = 0;
    ULONG hatch = 0;
    std::shared_ptr<RealizationCache> realizations;
    std::shared_ptr<const PatternBitmap> pattern;   // BS_DIBPATTERNPT
};

// A logical font as the application made it; it is mapped to a real one when a DC uses it.
struct FontObject {
    LOGFONTW lf{};
};

struct ImageSurface;  // image_surfaces.h

// A bitmap: CreateBitmap's device-dependent one of 1 or 24 bits per pixel keeps the pattern a
// brush made of it shows the driver; every bitmap has the pixels a memory DC draws in and from
// (a DIB section's are the application's bits).
struct BitmapObject {
    std::shared_ptr<const PatternBitmap> pattern;  // NULL for a DIB section
    std::shared_ptr<ImageSurface> image;
    bool section = false;  // CreateDIBSection's: its bits are the application's
};

// A logical palette (CreatePalette): its entries as the application gave them.
struct PaletteObject {
    std::vector<PALETTEENTRY> entries;
};

enum class ObjectKind { Pen, Brush, Font, Region, Bitmap, Palette };

HGDIOBJ AddPen(PenObject pen);        // NULL with ERROR_NOT_ENOUGH_MEMORY when the table is full
HGDIOBJ AddBrush(BrushObject brush);
HGDIOBJ AddRegion(Region region);
HGDIOBJ AddFont(FontObject font);
HGDIOBJ AddBitmap(BitmapObject bitmap);
HGDIOBJ AddPalette(PaletteObject palette);
std::optional<PaletteObject> PaletteOf(HGDIOBJ handle);
bool SetPaletteOf(HGDIOBJ handle, PaletteObject palette);
std::optional<ObjectKind> KindOf(HGDIOBJ handle);
std::optional<PenObject> PenOf(HGDIOBJ handle);
std::optional<BrushObject> BrushObjectOf(HGDIOBJ handle);
std::optional<Region> RegionOf(HGDIOBJ handle);
std::optional<FontObject> FontObjectOf(HGDIOBJ handle);
std::optional<BitmapObject> BitmapOf(HGDIOBJ handle);
bool SetRegionOf(HGDIOBJ handle, Region region);
HGDIOBJ StockObjectOf(int index);     // NULL for an index not served
// A DC takes and gives back a selection; both ignore a wrong handle.
void Select(HGDIOBJ handle);
void Deselect(HGDIOBJ handle);
bool IsSelected(HGDIOBJ handle);      // some DC has it selected
// FALSE for a wrong handle or a selected object; a stock object stays (TRUE).
bool DeleteGdiObject(HGDIOBJ handle);
size_t LiveApplicationObjectCount();  // not counting stock objects
// GetObjectW of a pen (LOGPEN), brush (LOGBRUSH), bitmap (BITMAP or DIBSECTION) or palette (its
// entry count), bitmaps.cpp.
int GetObjectInfo(HANDLE h, int c, LPVOID pv);

}  // namespace host::internal
