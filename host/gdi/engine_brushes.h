// The engine's brush objects. A drawing call's BRUSHOBJ carries a solid device colour or, for a
// hatch, stays unrealised until the driver asks: then GDI calls its DrvRealizeBrush once and keeps
// the realisation with the logical brush, so the next call with that brush arrives realised.
#pragma once
#include <windows.h>
#include <winddi.h>

#include <memory>
#include <mutex>
#include <vector>

#include "host/gdi/engine_colors.h"

namespace host::internal {

// The realisations of one logical brush, per device surface and colours.
class RealizationCache {
public:
    struct Key {
        HDEV hdev;
        HSURF surface;
        ULONG foreground;
        ULONG background;
        bool operator==(const Key&) const = default;
    };
    PVOID Find(const Key& key) const;
    PVOID Keep(const Key& key, std::unique_ptr<BYTE[]> block);

private:
    mutable std::mutex lock_;
    std::vector<std::pair<Key, std::unique_ptr<BYTE[]>>> entries_;
};

struct BrushRequest {
    bool solid = true;
    ULONG deviceColor = 0;       // solid: the colour in the device's palette
    COLORREF rgb = 0;            // the application's colour (the hatch's lines)
    ULONG hatch = 0;             // HS_* of a hatch
    COLORREF background = 0;     // the DC's background colour, for a hatch's gaps
    PaletteDesc devicePalette;
    std::shared_ptr<RealizationCache> cache;  // NULL: realisations live as long as the BRUSHOBJ
    HDEV hdev = nullptr;
    SURFOBJ* target = nullptr;
    PFN_DrvRealizeBrush realize = nullptr;
};

struct EngineBrush {
    BRUSHOBJ bo{};
    BrushRequest request;
    std::vector<std::unique_ptr<BYTE[]>> blocks;  // BRUSHOBJ_pvAllocRbrush memory not yet kept
    bool realizing = false;
};
struct BrushDeleter {
    void operator()(EngineBrush* brush) const;
};
using OwnedBrush = std::unique_ptr<EngineBrush, BrushDeleter>;
OwnedBrush MakeBrush(BrushRequest request);
EngineBrush* BrushOf(BRUSHOBJ* pbo);

}  // namespace host::internal
