// CreatePalette, GetPaletteEntries, SelectPalette and RealizePalette. The host's displays
// are true colour (no RC_PALETTE): a palette is kept for its entries and its DC's
// selection, and realising it maps nothing into a system palette.
#include <windows.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "host/base/fault_site.h"
#include "host/base/handle_table.h"
#include "host/gdi/palettes.h"

namespace {

constexpr ULONG_PTR kPaletteTag = 0x50000000;  // 'P'
constexpr WORD kPaletteVersion = 0x300;

struct Palettes {
    std::mutex lock;
    host::internal::HandleTable<HGDIOBJ, std::vector<PALETTEENTRY>, kPaletteTag> table;
    std::map<HDC, HPALETTE> selected;  // a DC without an entry has the default palette
};

Palettes& State()
{
    static Palettes palettes;
    return palettes;
}

// The palette every DC starts with (black and white here); made once, never deleted.
HPALETTE DefaultPalette(Palettes& p)
{
    static HPALETTE made = static_cast<HPALETTE>(
        p.table.Add({PALETTEENTRY{0, 0, 0, 0}, PALETTEENTRY{255, 255, 255, 0}}));
    return made;
}

}  // namespace

namespace host::internal {

bool DeletePaletteObject(HGDIOBJ handle)
{
    Palettes& p = State();
    std::lock_guard guard(p.lock);
    if (p.table.Find(handle) == nullptr)
        return false;
    if (handle == DefaultPalette(p))
        return true;  // as a stock object: stays
    for (auto at = p.selected.begin(); at != p.selected.end();) {
        at = at->second == handle ? p.selected.erase(at) : std::next(at);
    }
    p.table.Remove(handle);
    return true;
}

bool IsPaletteHandle(HGDIOBJ handle)
{
    Palettes& p = State();
    std::lock_guard guard(p.lock);
    return p.table.Find(handle) != nullptr;
}

}  // namespace host::internal

// A palette of plpal's entries; NULL with ERROR_INVALID_PARAMETER for a version other than
// 0x300 or no entries.
WINHOSTAPI HPALETTE WINAPI CreatePalette(const LOGPALETTE* plpal)
{
    HOST_FAULT_SITE("CreatePalette");
    if (plpal == nullptr || plpal->palVersion != kPaletteVersion || plpal->palNumEntries == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<PALETTEENTRY> entries(plpal->palPalEntry, plpal->palPalEntry + plpal->palNumEntries);
    Palettes& p = State();
    std::lock_guard guard(p.lock);
    return static_cast<HPALETTE>(p.table.Add(std::move(entries)));
}

// Copies entries iStart.. (at most nEntries, as many as the palette has); with pPalEntries
// NULL the palette's count. 0 for a wrong handle.
WINHOSTAPI UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT nEntries, LPPALETTEENTRY pPalEntries)
{
    HOST_FAULT_SITE("GetPaletteEntries");
    Palettes& p = State();
    std::lock_guard guard(p.lock);
    const std::vector<PALETTEENTRY>* entries = p.table.Find(hpal);
    if (entries == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (pPalEntries == nullptr)
        return static_cast<UINT>(entries->size());
    if (iStart >= entries->size())
        return 0;
    const UINT count = std::min<UINT>(nEntries, static_cast<UINT>(entries->size()) - iStart);
    std::copy_n(entries->begin() + iStart, count, pPalEntries);
    return count;
}

// The DC's previous palette (the default palette the first time); NULL for a wrong
// palette or DC.
WINHOSTAPI HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd)
{
    HOST_FAULT_SITE("SelectPalette");
    (void)bForceBkgd;  // no system palette to give way in
    Palettes& p = State();
    std::lock_guard guard(p.lock);
    HPALETTE fallback = DefaultPalette(p);
    if (hdc == nullptr || hPal == nullptr || p.table.Find(hPal) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto at = p.selected.find(hdc);
    HPALETTE previous = at != p.selected.end() ? at->second : fallback;
    if (hPal == fallback)
        p.selected.erase(hdc);
    else
        p.selected[hdc] = hPal;
    return previous;
}

// Entries mapped into the system palette: none on a true-colour display.
WINHOSTAPI UINT WINAPI RealizePalette(HDC hdc)
{
    HOST_FAULT_SITE("RealizePalette");
    if (hdc == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return GDI_ERROR;
    }
    return 0;
}
