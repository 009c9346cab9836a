// Bitmaps an application draws from or into: an engine bitmap surface with the palette its pixel
// values are in. DIBs are laid out as the application wrote them (bottom-up for a positive
// height), so a DIB section's bits are the surface's own.
#pragma once
#include <windows.h>
#include <winddi.h>

#include <memory>

#include "host/gdi/engine_colors.h"

namespace host::internal {

struct ImageSurface {
    ImageSurface() = default;
    ImageSurface(const ImageSurface&) = delete;
    ImageSurface& operator=(const ImageSurface&) = delete;
    ~ImageSurface();  // deletes the surface

    HSURF surface = nullptr;
    SURFOBJ* so = nullptr;
    PaletteDesc palette;
    LONG width = 0;
    LONG height = 0;
    bool bottomUp = false;  // a DIB's source coordinates count from its lower-left corner
};

// What a DIB header says, checked: the engine format, the stride, the palette of its pixels.
struct DibShape {
    LONG width = 0;
    LONG height = 0;        // rows, positive
    bool bottomUp = true;
    ULONG format = 0;       // BMF_*
    ULONG stride = 0;       // bytes of one row
    PaletteDesc palette;
};
// false (with ERROR_INVALID_PARAMETER) for a DIB the host does not take: planes other than 1, a
// depth other than 1, 4, 8, 16, 24 or 32, BI_BITFIELDS other than at 16 or 32 bits, another
// compression, DIB_PAL_COLORS without `palette`, or a size past the engine's limit. With
// DIB_PAL_COLORS the colour table is WORD indexes into `palette` (an index past it is black).
bool ReadDibShape(const BITMAPINFO* bmi, UINT usage, DibShape* shape,
                  const std::vector<COLORREF>* palette = nullptr);

// An empty image of the shape (zeroed rows); NULL when the engine refuses it.
std::shared_ptr<ImageSurface> MakeImageSurface(const DibShape& shape);
// An image of the shape's rows copied from `bits`, as they lie in memory.
std::shared_ptr<ImageSurface> ImageFromDib(const DibShape& shape, const void* bits);
// A copy of the image's pixels at the time of the call.
std::shared_ptr<ImageSurface> CopyImage(const ImageSurface& image);
// A 24-bit image (blue, green, red) of width by height, top-down.
std::shared_ptr<ImageSurface> MakeRgbImage(LONG width, LONG height);

}  // namespace host::internal
