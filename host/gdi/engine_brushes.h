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

// A pattern brush's bitmap as GDI keeps it: rows from the top at whole-DWORD strides, the
// colours of an indexed bitmap's entries (0x00BBGGRR), and the surface the driver is shown.
struct PatternBitmap {
    LONG width = 0;
    LONG height = 0;
    ULONG format = BMF_1BPP;     // BMF_1BPP, BMF_4BPP, BMF_8BPP or BMF_24BPP (bytes blue, green, red)
    LONG stride = 0;
    std::vector<BYTE> bits;
    std::vector<ULONG> colors;
    bool monochrome = false;     // a 1-bit device bitmap: 0 is the text colour, 1 the background
    SURFOBJ so{};
};
// The bitmap of a packed DIB; NULL for a format the brushes do not take.
std::shared_ptr<PatternBitmap> MakePatternBitmap(const BITMAPINFOHEADER& header, const RGBQUAD* colors,
                                                 const BYTE* rows);
// A device bitmap of CreateBitmap (1 or 24 bits, rows from the top at whole-WORD strides);
// NULL for another format.
std::shared_ptr<PatternBitmap> MakeDeviceBitmap(LONG width, LONG height, UINT bitsPerPel, const void* rows);
// The palette a pattern's pixels are in.
PaletteDesc PatternPalette(const PatternBitmap& pattern);

// What GDI knows of the device's dithering: its DEVINFO caps and dither size, and DrvDitherColor.
struct DitherDevice {
    FLONG caps = 0;
    USHORT cxDither = 0;
    USHORT cyDither = 0;
    ULONG ditherFormat = BMF_24BPP;
    DHPDEV dhpdev = nullptr;
    PFN_DrvDitherColor dither = nullptr;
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
    std::shared_ptr<const PatternBitmap> pattern;   // a pattern brush's bitmap
    DitherDevice device;
};

struct EngineBrush {
    BRUSHOBJ bo{};
    BrushRequest request;
    std::vector<std::unique_ptr<BYTE[]>> blocks;  // BRUSHOBJ_pvAllocRbrush memory not yet kept
    bool realizing = false;
    std::vector<ULONG> ditherBits;   // DrvDitherColor's pattern, shown to DrvRealizeBrush
    SURFOBJ ditherSurface{};
};
struct BrushDeleter {
    void operator()(EngineBrush* brush) const;
};
using OwnedBrush = std::unique_ptr<EngineBrush, BrushDeleter>;
OwnedBrush MakeBrush(BrushRequest request);
EngineBrush* BrushOf(BRUSHOBJ* pbo);

// A hatch or pattern brush as the engine's own blits read it: each pixel's colour in the
// device's palette, row by row from the top, and for a hatch its lines (1), the mask a ROP4 with
// a transparent background uses. false for a brush the engine did not make or a solid one.
struct BrushPattern {
    LONG width = 0;
    LONG height = 0;
    std::vector<ULONG> colors;
    std::vector<BYTE> lines;  // a hatch's; empty for a pattern
};
bool BrushPatternOf(BRUSHOBJ* pbo, BrushPattern* pattern);

}  // namespace host::internal
