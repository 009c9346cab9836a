// Memory DCs: a selected bitmap that the engine draws into with its own blits, and the
// attributes those blits read (brush, stretch mode).
#pragma once
#include <windows.h>
#include <winddi.h>

#include <memory>
#include <mutex>

namespace host::internal {

struct ImageSurface;

struct MemoryDc {
    MemoryDc() = default;
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
    ~MemoryDc();  // gives back its selections and deletes its own first bitmap

    std::recursive_mutex lock;
    HGDIOBJ ownBitmap = nullptr;  // the 1-by-1 monochrome bitmap it was made with
    HGDIOBJ bitmap = nullptr;     // selected
    HGDIOBJ brush = nullptr;
    COLORREF bkColor = RGB(255, 255, 255);
    int stretchMode = BLACKONWHITE;
};

// The selected bitmap's pixels; NULL for a bitmap deleted behind the DC's back.
std::shared_ptr<ImageSurface> MemoryImage(const MemoryDc& dc);
// SelectObject on a memory DC: a bitmap (not selected elsewhere) or a brush; the previous one.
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
};
BOOL DrawIntoMemory(MemoryDc& dc, const MemoryBlit& blit);

}  // namespace host::internal
