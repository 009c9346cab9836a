// The table of pens, brushes and regions: one handle table a family under one lock. Handles are
// never given out again, so a deleted object's handle stays wrong; the stock objects are made
// with the tables and take their first slots.
#include "host/gdi/gdi_object_table.h"

#include "host/base/handle_table.h"

#include <memory>
#include <mutex>
#include <optional>

namespace {

using host::internal::BitmapObject;
using host::internal::BrushObject;
using host::internal::FontObject;
using host::internal::HandleTable;
using host::internal::ObjectKind;
using host::internal::PaletteObject;
using host::internal::PenObject;
using host::internal::Region;

// One tag per family tells the handles apart. The values must stay distinct, since Visit and
// KindOf find an object's family by trying each table in turn.
constexpr ULONG_PTR kPenTag = 0x4E000000;     // 'N'
constexpr ULONG_PTR kBrushTag = 0x42000000;   // 'B'
constexpr ULONG_PTR kRegionTag = 0x52000000;  // 'R'
constexpr ULONG_PTR kFontTag = 0x46000000;    // 'F'
constexpr ULONG_PTR kBitmapTag = 0x4D000000;  // 'M'
constexpr ULONG_PTR kPaletteTag = 0x4C000000; // 'L'

// A table entry: the object with the bookkeeping that decides whether it may be deleted.
template <typename Object>
struct Held {
    Object object;
    // Set only by the Tables constructor; such an entry cannot be deleted, and as a palette it
    // cannot be changed.
    bool stock = false;
    int selections = 0;  // DCs that have it selected
};

// The six families and the stock handles behind a single mutex. Nothing in here takes the lock
// itself: callers hold it around Visit and the table calls.
struct Tables {
    std::mutex lock;
    HandleTable<HGDIOBJ, Held<PenObject>, kPenTag> pens;
    HandleTable<HGDIOBJ, Held<BrushObject>, kBrushTag> brushes;
    HandleTable<HGDIOBJ, Held<Region>, kRegionTag> regions;
    HandleTable<HGDIOBJ, Held<FontObject>, kFontTag> fonts;
    HandleTable<HGDIOBJ, Held<BitmapObject>, kBitmapTag> bitmaps;
    HandleTable<HGDIOBJ, Held<PaletteObject>, kPaletteTag> palettes;
    // Indexed by the GetStockObject constants; indices the constructor does not fill stay null.
    HGDIOBJ stock[DEFAULT_PALETTE + 1] = {};

    // visit(held) for the object of a handle, whatever its family; false for a wrong handle.
    template <typename Visitor>
    bool Visit(HGDIOBJ handle, Visitor visit)
    {
        // The visitor must accept the entry of whichever family matches, so callers pass generic
        // lambdas. The search stops at the first match, so it runs at most once.
        if (auto* pen = pens.Find(handle)) {
            visit(*pen);
            return true;
        }
        if (auto* brush = brushes.Find(handle)) {
            visit(*brush);
            return true;
        }
        if (auto* region = regions.Find(handle)) {
            visit(*region);
            return true;
        }
        if (auto* font = fonts.Find(handle)) {
            visit(*font);
            return true;
        }
        if (auto* bitmap = bitmaps.Find(handle)) {
            visit(*bitmap);
            return true;
        }
        if (auto* palette = palettes.Find(handle)) {
            visit(*palette);
            return true;
        }
        return false;
    }

    // Runs inside the initialisation of the static in Objects, before another thread can reach the
    // tables, and so needs no lock.
    Tables()
    {
        const struct {
            int index;
            COLORREF color;
            UINT style;
        } stockBrushes[] = {{WHITE_BRUSH, RGB(255, 255, 255), BS_SOLID}, {LTGRAY_BRUSH, RGB(192, 192, 192), BS_SOLID},
                            {GRAY_BRUSH, RGB(128, 128, 128), BS_SOLID},  {DKGRAY_BRUSH, RGB(64, 64, 64), BS_SOLID},
                            {BLACK_BRUSH, RGB(0, 0, 0), BS_SOLID},        {NULL_BRUSH, 0, BS_NULL}};
        for (const auto& b : stockBrushes) {
            BrushObject brush;
            brush.style = b.style;
            brush.color = b.color;
            // Each stock brush has a realisation cache of its own; copies of the brush share it
            // through the pointer.
            brush.realizations = std::make_shared<host::internal::RealizationCache>();
            // The braces set the object, the stock flag and a selection count of 0.
            stock[b.index] = brushes.Add(Held<BrushObject>{std::move(brush), true, 0});
        }
        const struct {
            int index;
            COLORREF color;
            DWORD style;
        } stockPens[] = {{WHITE_PEN, RGB(255, 255, 255), PS_SOLID}, {BLACK_PEN, 0, PS_SOLID}, {NULL_PEN, 0, PS_NULL}};
        for (const auto& p : stockPens) {
            PenObject pen;
            pen.style = p.style;
            // Only the colour is set here; the pen keeps the defaults of PenObject, a solid brush
            // and a width of 1.
            pen.brush.lbColor = p.color;
            stock[p.index] = pens.Add(Held<PenObject>{std::move(pen), true, 0});
        }
        // Both stock fonts ask for the device's default font (an empty face, height 0).
        for (int index : {SYSTEM_FONT, DEVICE_DEFAULT_FONT})
            stock[index] = fonts.Add(Held<FontObject>{FontObject{}, true, 0});
        // The default palette: the twenty static colours of a display.
        static const COLORREF kStatic[20] = {
            RGB(0, 0, 0),       RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0),   RGB(0, 0, 128),
            RGB(128, 0, 128),   RGB(0, 128, 128),   RGB(192, 192, 192), RGB(192, 220, 192), RGB(166, 202, 240),
            RGB(255, 251, 240), RGB(160, 160, 164), RGB(128, 128, 128), RGB(255, 0, 0),     RGB(0, 255, 0),
            RGB(255, 255, 0),   RGB(0, 0, 255),     RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(255, 255, 255)};
        PaletteObject standard;
        for (COLORREF c : kStatic)
            standard.entries.push_back(PALETTEENTRY{GetRValue(c), GetGValue(c), GetBValue(c), 0});
        // Marked as stock like the others, which is what makes SetPaletteOf refuse to overwrite
        // it.
        stock[DEFAULT_PALETTE] = palettes.Add(Held<PaletteObject>{std::move(standard), true, 0});
    }
};

// Never destroyed: a DC still alive at exit gives its selections back to it.
Tables& Objects()
{
    // The language makes this initialisation happen once even if several threads arrive together.
    static Tables* tables = new Tables;
    return *tables;
}

// Stores an application's object, neither stock nor selected. The caller holds the lock. A full
// table gives a null handle with the last error set.
template <typename Table, typename Object>
HGDIOBJ AddTo(Table& table, Object object)
{
    HGDIOBJ handle = table.Add(Held<Object>{std::move(object), false, 0});
    if (handle == nullptr)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handle;
}

// A copy of the object of a handle in one family; none for a handle of another or none.
template <typename Table>
auto CopyOf(Table Tables::*family, HGDIOBJ handle)
{
    Tables& t = Objects();
    // The copy is made while the lock is held, so the caller gets a consistent snapshot and can
    // use it unlocked. Members held by shared pointer still refer to the same data as the table's
    // object.
    std::lock_guard lock(t.lock);
    const auto* held = (t.*family).Find(handle);
    using Object = decltype(held->object);
    return held != nullptr ? std::optional<Object>(held->object) : std::nullopt;
}

}  // namespace

namespace host::internal {

HGDIOBJ AddPen(PenObject pen)
{
    Tables& t = Objects();
    std::lock_guard lock(t.lock);
    return AddTo(t.pens, std::move(pen));
}

HGDIOBJ AddBrush(BrushObject brush)
{
    Tables& t = Objects();
    std::lock_guard lock(t.lock);
    return AddTo(t.brushes, std::move(brush));
}

HGDIOBJ AddRegion(Region region)
{
    Tables& t = Objects();
    std::lock_guard lock(t.lock);
    return AddTo(t.regions, std::move(region));
}

HGDIOBJ AddFont(FontObject font)
{
    Tables& t = Objects();
    std::lock_guard lock(t.lock);
    return AddTo(t.fonts, std::move(font));
}

HGDIOBJ AddBitmap(BitmapObject bitmap)
{
    Tables& t = Objects();
    std::lock_guard lock(t.lock);
    return AddTo(t.bitmaps, std::move(bitmap));
}

HGDIOBJ AddPalette(PaletteObject palette)
{
    Tables& t = Objects();
    std::lock_guard lock(t.lock);
    return AddTo(t.palettes, std::move(palette));
}

std::optional<PaletteObject> PaletteOf(HGDIOBJ handle)
{
    return CopyOf(&Tables::palettes, handle);
}

// Replaces the entries behind a handle that stays the same, so a DC that names the palette by
// handle finds the new ones at its next lookup. Fails for a wrong handle and for the stock
// palette.
bool SetPaletteOf(HGDIOBJ handle, PaletteObject palette)
{
    Tables& t = Objects();
    std::lock_guard lock(t.lock);
    auto* held = t.palettes.Find(handle);
    if (held == nullptr || held->stock)
        return false;
    held->object = std::move(palette);
    return true;
}

// Tries the tables one after another under one lock, so the answer is taken from a single moment.
// It may be out of date once returned, if another thread deletes the object.
std::optional<ObjectKind> KindOf(HGDIOBJ handle)
{
    Tables& t = Objects();
    std::lock_guard lock(t.lock);
    if (t.pens.Find(handle) != nullptr)
        return ObjectKind::Pen;
    if (t.brushes.Find(handle) != nullptr)
        return ObjectKind::Brush;
    if (t.regions.Find(handle) != nullptr)
        return ObjectKind::Region;
    if (t.fonts.Find(handle) != nullptr)
        return ObjectKind::Font;
    if (t.bitmaps.Find(handle) != nullptr)
        return ObjectKind::Bitmap;
    if (t.palettes.Find(handle) != nullptr)
        return ObjectKind::Palette;
    return std::nullopt;
}

std::optional<PenObject> PenOf(HGDIOBJ handle)
{
    return CopyOf(&Tables::pens, handle);
}

// The copy shares the brush's realisation cache, so a realisation added through one copy is there
// for the next.
std::optional<BrushObject> BrushObjectOf(HGDIOBJ handle)
{
    return CopyOf(&Tables::brushes, handle);
}

std::optional<Region> RegionOf(HGDIOBJ handle)
{
    return CopyOf(&Tables::regions, handle);
}

std::optional<FontObject> FontObjectOf(HGDIOBJ handle)
{
    return CopyOf(&Tables::fonts, handle);
}

// The copy shares the image, so drawing through it changes the pixels of the bitmap itself.
std::optional<BitmapObject> BitmapOf(HGDIOBJ handle)
{
    return CopyOf(&Tables::bitmaps, handle);
}

// Has no stock test as SetPaletteOf does, because no stock object is a region.
bool SetRegionOf(HGDIOBJ handle, Region region)
{
    Tables& t = Objects();
    std::lock_guard lock(t.lock);
    auto* held = t.regions.Find(handle);
    if (held == nullptr)
        return false;
    held->object = std::move(region);
    return true;
}

HGDIOBJ StockObjectOf(int index)
{
    Tables& t = Objects();
    // Read without the lock: the array is written only by the constructor, which has finished once
    // Objects returns. An index in range but not filled, such as ANSI_VAR_FONT, also gives null.
    return index >= 0 && index <= DEFAULT_PALETTE ? t.stock[index] : nullptr;
}

// Counts rather than flags, since several DCs may hold one object: after two calls to Select it
// takes two to Deselect before it can be deleted. Stock objects are counted too.
void Select(HGDIOBJ handle)
{
    Tables& t = Objects();
    std::lock_guard lock(t.lock);
    t.Visit(handle, [](auto& held) { ++held.selections; });
}

void Deselect(HGDIOBJ handle)
{
    Tables& t = Objects();
    std::lock_guard lock(t.lock);
    // Stops at 0, so a surplus call cannot drive the count negative and upset later selections.
    t.Visit(handle, [](auto& held) { held.selections -= held.selections > 0 ? 1 : 0; });
}

bool IsSelected(HGDIOBJ handle)
{
    Tables& t = Objects();
    std::lock_guard lock(t.lock);
    bool selected = false;
    t.Visit(handle, [&](const auto& held) { selected = held.selections > 0; });
    return selected;
}

// Looks the object up, decides from its flags, and removes it, all under one lock, so no DC can
// select it between the test and the removal.
bool DeleteGdiObject(HGDIOBJ handle)
{
    // What is taken out dies after the lock is left: a brush's realisations go with it.
    std::optional<Held<PenObject>> pen;
    // These are declared ahead of the lock guard on purpose: locals are destroyed in reverse
    // order, so the mutex is released first and the removed object goes afterwards.
    std::optional<Held<BrushObject>> brush;
    std::optional<Held<Region>> region;
    std::optional<Held<FontObject>> font;
    std::optional<Held<BitmapObject>> bitmap;
    std::optional<Held<PaletteObject>> palette;
    Tables& t = Objects();
    std::lock_guard lock(t.lock);
    bool stock = false;
    bool selected = false;
    // The flags are copied out and the removal waits until Visit has returned, so no entry is
    // taken from a table while a reference to it is in use.
    if (!t.Visit(handle, [&](const auto& held) {
            stock = held.stock;
            selected = held.selections > 0;
        }))
        return false;
    // Tested before the selection count, so a stock object reports success even while a DC has it
    // selected.
    if (stock)
        return true;  // deleting a stock object is harmless and does nothing
    if (selected)
        return false;
    // The family is not known here, so each table is asked; only the one that owns the handle
    // gives up an entry.
    pen = t.pens.Remove(handle);
    brush = t.brushes.Remove(handle);
    region = t.regions.Remove(handle);
    font = t.fonts.Remove(handle);
    bitmap = t.bitmaps.Remove(handle);
    palette = t.palettes.Remove(handle);
    return true;
}

// Counts what the application has made and not yet deleted, whether or not it is selected.
size_t LiveApplicationObjectCount()
{
    Tables& t = Objects();
    std::lock_guard lock(t.lock);
    size_t live = 0;
    // Generic over the entry type, so one lambda serves the six tables and adds to the same total.
    auto count = [&](HGDIOBJ, const auto& held) { live += held.stock ? 0 : 1; };
    t.pens.ForEach(count);
    t.brushes.ForEach(count);
    t.regions.ForEach(count);
    t.fonts.ForEach(count);
    t.bitmaps.ForEach(count);
    t.palettes.ForEach(count);
    return live;
}

}  // namespace host::internal
