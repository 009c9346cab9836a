// Colours between palettes, as the engine translates them: every palette kind decodes a colour
// to RGB (0x00BBGGRR) and encodes RGB back; an indexed palette takes its nearest entry.
#pragma once
#include <windows.h>
#include <winddi.h>

#include <memory>
#include <vector>

namespace host::internal {

struct PaletteDesc {
    ULONG mode = PAL_RGB;        // PAL_*
    std::vector<ULONG> colors;   // PAL_INDEXED: RGB of each index
    FLONG masks[3] = {};         // PAL_BITFIELDS: red, green, blue
};

// The palette behind an engine palette handle; false for a wrong handle (engine_palettes.cpp).
bool PaletteDescOf(HPALETTE hpal, PaletteDesc* desc);
// A device's palette: its DEVINFO's hpalDefault, or plain RGB without one.
PaletteDesc DevicePalette(HPALETTE hpalDefault);

COLORREF DecodeColor(const PaletteDesc& palette, ULONG color);
ULONG EncodeColor(const PaletteDesc& palette, COLORREF rgb);

// An XLATEOBJ from one palette to another; XO_TABLE (pulXlate) for an indexed source.
struct EngineXlate {
    XLATEOBJ xo{};
    PaletteDesc source;
    PaletteDesc target;
    std::vector<ULONG> table;
    // A colour source onto a monochrome target as GDI blits it: this colour gives 1, all others 0.
    bool toMonochrome = false;
    COLORREF monochromeBackground = 0;
};
struct XlateDeleter {
    void operator()(EngineXlate* xlate) const;
};
using OwnedXlate = std::unique_ptr<EngineXlate, XlateDeleter>;
OwnedXlate MakeXlate(const PaletteDesc& source, const PaletteDesc& target);
// Colour to monochrome: the source's pixels of `background` become 1 (white), the others 0.
OwnedXlate MakeMonochromeXlate(const PaletteDesc& source, const PaletteDesc& target, COLORREF background);
EngineXlate* XlateOf(XLATEOBJ* pxlo);

// GDI's world-to-device transform for a printer DC: MM_TEXT without a world transform.
XFORMOBJ* IdentityXform();
struct EngineXform {
    XFORMOBJ xo{};
    XFORML m{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
};
struct XformDeleter {
    void operator()(EngineXform* xform) const;
};
using OwnedXform = std::unique_ptr<EngineXform, XformDeleter>;
OwnedXform MakeXform(const XFORML& matrix);  // for tests that hand a driver other transforms

}  // namespace host::internal
