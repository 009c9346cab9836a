// Memory DCs: a selected bitmap that the engine draws into, with its own blits and, through the
// DC's engine device, the lines, shapes and text of any DC.
#pragma once
#include <windows.h>
#include <winddi.h>

#include <memory>
#include <mutex>
#include <optional>

namespace host::internal {

struct ImageSurface;
struct PrinterDc;

// The engine's device of a memory DC: a DC without a driver (every call the engine's own) whose
// surface is the selected bitmap; it holds the DC's pens, brushes, fonts, attributes and clip.
std::shared_ptr<PrinterDc> MakeBitmapDevice();
// Points the device at a bitmap's pixels (NULL: none).
void SetBitmapDeviceImage(PrinterDc& device, std::shared_ptr<ImageSurface> image);

struct MemoryDc {
    MemoryDc();
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
    ~MemoryDc();  // gives back its selection and deletes its own first bitmap

    std::shared_ptr<PrinterDc> drawing;  // its lock is the DC's lock
    HGDIOBJ ownBitmap = nullptr;  // the 1-by-1 monochrome bitmap it was made with
    HGDIOBJ bitmap = nullptr;     // selected
};

// The selected bitmap's pixels; NULL for a bitmap deleted behind the DC's back.
std::shared_ptr<ImageSurface> MemoryImage(const MemoryDc& dc);
// SelectObject of a bitmap into a memory DC (not selected elsewhere); the previous one.
HGDIOBJ SelectIntoMemory(MemoryDc& dc, HGDIOBJ object);

// A blit into a memory DC's bitmap, drawn by the engine: `dest` may run backwards (mirroring),
// `source` is well ordered inside `image` (NULL: no source), ROP4 with the low byte where the
// mask is 1.
struct MemoryBlit {
    RECTL dest{};
    std::shared_ptr<const ImageSurface> image;
    RECTL source{};
    std::shared_ptr<const ImageSurface> mask;
    POINTL maskAt{};
    ROP4 rop4 = 0xCCCC;
    // From another memory DC: its background colour (colour onto monochrome: that colour is
    // white, the rest black) and whether its bitmap is a monochrome device bitmap (its 0 bits
    // take this DC's text colour, its 1 bits the background colour).
    std::optional<COLORREF> sourceBackground;
    bool monochromeDeviceSource = false;
};
BOOL DrawIntoMemory(MemoryDc& dc, const MemoryBlit& blit);

}  // namespace host::internal
