// BRUSHOBJ services: realisation memory, the one DrvRealizeBrush per brush, and the standard
// hatch patterns GDI hands a driver that gave none of its own (8 x 8, 1 bpp, top-down; index 0
// is the hatch's line colour, the mask has 1 where the lines are).
#include "host/gdi/engine_brushes.h"

#include "host/base/fault_site.h"
#include "host/gdi/gdi_objects.h"

#include <new>
#include <unordered_set>

namespace {

using host::internal::EngineBrush;

std::mutex g_brushLock;
std::unordered_set<const EngineBrush*> g_brushes;  // guarded by g_brushLock

constexpr int kHatchSize = 8;
constexpr LONG kHatchStride = 4;  // whole DWORD rows

// A row's bits, most significant first: 0 draws the hatch line.
BYTE HatchRow(ULONG hatch, int y)
{
    const BYTE down = static_cast<BYTE>(0x80 >> y);  // the line from the top left down to the right
    const BYTE up = static_cast<BYTE>(0x01 << y);    // the line from the bottom left up to the right
    switch (hatch) {
    case HS_HORIZONTAL: return y == 0 ? 0x00 : 0xFF;
    case HS_VERTICAL: return 0x7F;
    case HS_FDIAGONAL: return static_cast<BYTE>(~down);
    case HS_BDIAGONAL: return static_cast<BYTE>(~up);
    case HS_CROSS: return y == 0 ? 0x00 : 0x7F;
    default: return static_cast<BYTE>(~(down | up));  // HS_DIAGCROSS
    }
}

struct HatchSurface {
    BYTE bits[kHatchSize * kHatchStride] = {};
    SURFOBJ so{};
};

// GDI's own hatch bitmaps, made once and kept for the process.
struct HatchSurfaces {
    HatchSurface pattern[HS_DDI_MAX];
    HatchSurface mask[HS_DDI_MAX];
    HatchSurfaces()
    {
        for (ULONG h = 0; h < HS_DDI_MAX; ++h) {
            for (int y = 0; y < kHatchSize; ++y) {
                pattern[h].bits[y * kHatchStride] = HatchRow(h, y);
                mask[h].bits[y * kHatchStride] = static_cast<BYTE>(~HatchRow(h, y));
            }
            Describe(&pattern[h], 0x48000000 | h);
            Describe(&mask[h], 0x48000100 | h);
        }
    }
    static void Describe(HatchSurface* surface, ULONG uniq)
    {
        SURFOBJ& so = surface->so;
        so.sizlBitmap = SIZEL{kHatchSize, kHatchSize};
        so.cjBits = sizeof(surface->bits);
        so.pvBits = surface->bits;
        so.pvScan0 = surface->bits;
        so.lDelta = kHatchStride;
        so.iUniq = uniq;
        so.iBitmapFormat = BMF_1BPP;
        so.iType = STYPE_BITMAP;
        so.fjBitmap = BMF_TOPDOWN;
    }
};

const HatchSurfaces& Hatches()
{
    static const HatchSurfaces hatches;
    return hatches;
}

// The realisation the driver made: the block it put in pvRbrush, else the last it allocated.
std::unique_ptr<BYTE[]> TakeRealization(EngineBrush* brush)
{
    for (auto it = brush->blocks.begin(); it != brush->blocks.end(); ++it) {
        if (it->get() == brush->bo.pvRbrush) {
            std::unique_ptr<BYTE[]> block = std::move(*it);
            brush->blocks.erase(it);
            return block;
        }
    }
    std::unique_ptr<BYTE[]> block = std::move(brush->blocks.back());
    brush->blocks.pop_back();
    return block;
}

}  // namespace

namespace host::internal {

PVOID RealizationCache::Find(const Key& key) const
{
    std::lock_guard lock(lock_);
    for (const auto& entry : entries_)
        if (entry.first == key)
            return entry.second.get();
    return nullptr;
}

PVOID RealizationCache::Keep(const Key& key, std::unique_ptr<BYTE[]> block)
{
    std::lock_guard lock(lock_);
    // A device that is gone never asks again: its realisations go with the next one kept.
    std::erase_if(entries_, [](const auto& entry) {
        DHPDEV unused = nullptr;
        return !DevicePdevOf(entry.first.hdev, &unused);
    });
    entries_.emplace_back(key, std::move(block));
    return entries_.back().second.get();
}

void BrushDeleter::operator()(EngineBrush* brush) const
{
    {
        std::lock_guard lock(g_brushLock);
        g_brushes.erase(brush);
    }
    delete brush;
}

OwnedBrush MakeBrush(BrushRequest request)
{
    OwnedBrush brush(new (std::nothrow) EngineBrush);
    if (brush == nullptr)
        return brush;
    brush->request = std::move(request);
    brush->bo.iSolidColor = brush->request.solid ? brush->request.deviceColor : 0xFFFFFFFF;
    if (!brush->request.solid && brush->request.cache != nullptr)
        brush->bo.pvRbrush = brush->request.cache->Find(RealizationCache::Key{
            brush->request.hdev, brush->request.target != nullptr ? brush->request.target->hsurf : nullptr,
            EncodeColor(brush->request.devicePalette, brush->request.rgb),
            EncodeColor(brush->request.devicePalette, brush->request.background)});
    std::lock_guard lock(g_brushLock);
    g_brushes.insert(brush.get());
    return brush;
}

EngineBrush* BrushOf(BRUSHOBJ* pbo)
{
    auto* brush = reinterpret_cast<EngineBrush*>(pbo);  // bo is the first member
    std::lock_guard lock(g_brushLock);
    return pbo != nullptr && g_brushes.count(brush) != 0 ? brush : nullptr;
}

}  // namespace host::internal

static_assert(offsetof(EngineBrush, bo) == 0, "a BRUSHOBJ* is its EngineBrush");

WINHOSTAPI PVOID APIENTRY BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj)
{
    HOST_FAULT_SITE("BRUSHOBJ_pvAllocRbrush");
    EngineBrush* brush = host::internal::BrushOf(pbo);
    if (brush == nullptr || host::internal::FailureDue("BRUSHOBJ_pvAllocRbrush"))
        return nullptr;
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[cj == 0 ? 1 : cj]);
    if (block == nullptr)
        return nullptr;
    // GDI's brush memory comes as it was left: never zeros, so a realisation that relies on them shows.
    for (ULONG i = 0; i < cj; ++i)
        block[i] = static_cast<BYTE>((0xA5 ^ (i * 0x3B)) | 0x01);
    brush->blocks.push_back(std::move(block));
    return brush->blocks.back().get();
}

WINHOSTAPI PVOID APIENTRY BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo)
{
    HOST_FAULT_SITE("BRUSHOBJ_pvGetRbrush");
    EngineBrush* brush = host::internal::BrushOf(pbo);
    if (brush == nullptr)
        return nullptr;
    if (pbo->pvRbrush != nullptr)
        return pbo->pvRbrush;
    const host::internal::BrushRequest& request = brush->request;
    if (request.solid || brush->realizing || request.realize == nullptr || request.hatch >= HS_DDI_MAX)
        return nullptr;
    const host::internal::RealizationCache::Key key{
        request.hdev, request.target != nullptr ? request.target->hsurf : nullptr,
        host::internal::EncodeColor(request.devicePalette, request.rgb),
        host::internal::EncodeColor(request.devicePalette, request.background)};
    host::internal::PaletteDesc hatchColors;
    hatchColors.mode = PAL_INDEXED;
    hatchColors.colors = {request.rgb & 0xFFFFFF, request.background & 0xFFFFFF};
    host::internal::OwnedXlate xlate = host::internal::MakeXlate(hatchColors, request.devicePalette);
    if (xlate == nullptr)
        return nullptr;
    // The realisation may keep the pattern and mask pointers: GDI's hatch surfaces live for the process.
    auto* pattern = const_cast<SURFOBJ*>(&Hatches().pattern[request.hatch].so);
    auto* mask = const_cast<SURFOBJ*>(&Hatches().mask[request.hatch].so);
    brush->realizing = true;
    host::internal::LogDdiCall("DrvRealizeBrush");
    const BOOL realized = request.realize(pbo, request.target, pattern, mask, &xlate->xo, request.hatch);
    brush->realizing = false;
    if (!realized || realized == static_cast<BOOL>(DDI_ERROR) || brush->blocks.empty()) {
        brush->blocks.clear();
        pbo->pvRbrush = nullptr;
        return nullptr;
    }
    std::unique_ptr<BYTE[]> block = TakeRealization(brush);
    brush->blocks.clear();
    if (request.cache != nullptr) {
        pbo->pvRbrush = request.cache->Keep(key, std::move(block));
    } else {
        pbo->pvRbrush = block.get();
        brush->blocks.push_back(std::move(block));
    }
    return pbo->pvRbrush;
}

WINHOSTAPI ULONG APIENTRY BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo)
{
    HOST_FAULT_SITE("BRUSHOBJ_ulGetBrushColor");
    const EngineBrush* brush = host::internal::BrushOf(pbo);
    if (brush == nullptr || !brush->request.solid)
        return 0xFFFFFFFF;
    return brush->request.rgb & 0xFFFFFF;
}
