// EngCreatePalette / EngDeletePalette: the engine's palettes as checked handles.
// An indexed palette keeps a copy of the caller's colours; the other modes keep only their masks.
#include "host/base/fault_site.h"
#include "host/base/handle_table.h"
#include "host/gdi/engine_colors.h"
#include "host/gdi/gdi_objects.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

constexpr ULONG_PTR kPaletteTag = 0x50000000;  // 'P'
constexpr ULONG kMaxIndexedColors = 65536;

// Which fields hold data depends on mode: colors stays empty except for PAL_INDEXED, and masks
// stay zero except for PAL_BITFIELDS.
struct Palette {
    ULONG mode = 0;
    std::vector<ULONG> colors;  // PAL_INDEXED
    FLONG masks[3] = {};        // PAL_BITFIELDS
};

std::mutex g_paletteLock;
// Guarded by g_paletteLock, which each function here takes before it touches the table.
host::internal::HandleTable<HPALETTE, std::unique_ptr<Palette>, kPaletteTag> g_palettes;

}  // namespace

namespace host::internal {

size_t LivePaletteCount()
{
    std::lock_guard lock(g_paletteLock);
    return g_palettes.LiveCount();
}

// Copies everything out under the lock, so the description stays usable after the palette is
// deleted. An unknown handle leaves desc untouched.
bool PaletteDescOf(HPALETTE hpal, PaletteDesc* desc)
{
    std::lock_guard lock(g_paletteLock);
    const std::unique_ptr<Palette>* found = g_palettes.Find(hpal);
    if (found == nullptr)
        return false;
    const Palette* palette = found->get();
    desc->mode = palette->mode;
    desc->colors = palette->colors;
    std::copy(std::begin(palette->masks), std::end(palette->masks), desc->masks);
    return true;
}

}  // namespace host::internal

WINHOSTAPI HPALETTE APIENTRY EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen,
                                              FLONG flBlue)
{
    HOST_FAULT_SITE("EngCreatePalette");
    // Built in full before the lock is taken; an early return frees it through the unique_ptr.
    auto palette = std::make_unique<Palette>();
    palette->mode = iMode;
    switch (iMode) {
    case PAL_INDEXED:
        // Accepts 1 to 65536 entries, both ends included.
        if (cColors == 0 || cColors > kMaxIndexedColors) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // Without colours the entries start black, as the engine zero-fills them.
        palette->colors.assign(cColors, 0);
        // The caller's array must hold at least cColors entries, since the count is the only bound
        // on the copy.
        if (pulColors != nullptr)
            palette->colors.assign(pulColors, pulColors + cColors);
        break;
    case PAL_BITFIELDS:
        // One nonzero mask is enough: red 0xF800 with green and blue 0 passes, three zeros fail.
        if ((flRed | flGreen | flBlue) == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        palette->masks[0] = flRed;
        palette->masks[1] = flGreen;
        palette->masks[2] = flBlue;
        break;
    case PAL_RGB:
    case PAL_BGR:
    case PAL_CMYK:
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Comes after the argument checks, so a bad argument still reports ERROR_INVALID_PARAMETER,
    // and before Add, so there is no handle to take back.
    if (host::internal::FailureDue("EngCreatePalette")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard lock(g_paletteLock);
    HPALETTE handle = g_palettes.Add(std::move(palette));
    if (handle == nullptr)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handle;
}

WINHOSTAPI BOOL APIENTRY EngDeletePalette(HPALETTE hpal)
{
    HOST_FAULT_SITE("EngDeletePalette");
    // Must be declared before the guard: locals are destroyed in reverse order, so the mutex is
    // released first and the palette freed after it.
    std::optional<std::unique_ptr<Palette>> released;  // freed outside the lock
    std::lock_guard lock(g_paletteLock);
    released = g_palettes.Remove(hpal);
    if (!released.has_value()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
