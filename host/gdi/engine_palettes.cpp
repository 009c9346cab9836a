// EngCreatePalette / EngDeletePalette: the engine's palettes as checked handles.
// An indexed palette keeps a copy of the caller's colours; the other modes keep only their masks.
#include "host/base/fault_site.h"
#include "host/gdi/gdi_objects.h"

#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr ULONG_PTR kPaletteTag = 0x50000000;  // 'P'
constexpr ULONG_PTR kIndexMask = 0x00FFFFFF;
constexpr ULONG kMaxIndexedColors = 65536;

struct Palette {
    ULONG mode = 0;
    std::vector<ULONG> colors;  // PAL_INDEXED
    FLONG masks[3] = {};        // PAL_BITFIELDS
};

std::mutex g_paletteLock;
std::vector<std::unique_ptr<Palette>> g_palettes;  // a deleted palette leaves a null slot

Palette* FindPalette(HPALETTE hpal)
{
    const auto value = reinterpret_cast<ULONG_PTR>(hpal);
    if ((value & ~kIndexMask) != kPaletteTag || (value & kIndexMask) == 0 || (value & kIndexMask) > g_palettes.size())
        return nullptr;
    return g_palettes[(value & kIndexMask) - 1].get();
}

}  // namespace

namespace host::internal {

size_t LivePaletteCount()
{
    std::lock_guard lock(g_paletteLock);
    size_t live = 0;
    for (const std::unique_ptr<Palette>& palette : g_palettes)
        live += palette != nullptr ? 1 : 0;
    return live;
}

}  // namespace host::internal

WINHOSTAPI HPALETTE APIENTRY EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen,
                                              FLONG flBlue)
{
    HOST_FAULT_SITE("EngCreatePalette");
    auto palette = std::make_unique<Palette>();
    palette->mode = iMode;
    switch (iMode) {
    case PAL_INDEXED:
        if (cColors == 0 || cColors > kMaxIndexedColors) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // Without colours the entries start black, as the engine zero-fills them.
        palette->colors.assign(cColors, 0);
        if (pulColors != nullptr)
            palette->colors.assign(pulColors, pulColors + cColors);
        break;
    case PAL_BITFIELDS:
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
    if (host::internal::FailureDue("EngCreatePalette")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard lock(g_paletteLock);
    if (g_palettes.size() >= kIndexMask) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    g_palettes.push_back(std::move(palette));
    return reinterpret_cast<HPALETTE>(kPaletteTag | g_palettes.size());
}

WINHOSTAPI BOOL APIENTRY EngDeletePalette(HPALETTE hpal)
{
    HOST_FAULT_SITE("EngDeletePalette");
    std::unique_ptr<Palette> released;
    std::lock_guard lock(g_paletteLock);
    if (FindPalette(hpal) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    released = std::move(g_palettes[(reinterpret_cast<ULONG_PTR>(hpal) & kIndexMask) - 1]);
    return TRUE;
}
