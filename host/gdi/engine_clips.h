// The engine's clip objects: GDI's CLIPOBJ of a drawing call over the DC's clip region, and the
// writable ones EngCreateClip hands a driver, whose region is whatever rclBounds says.
#pragma once
#include <windows.h>
#include <winddi.h>

#include <memory>
#include <vector>

#include "host/gdi/region.h"

namespace host::internal {

struct EngineClip {
    CLIPOBJ co{};
    Region region;            // GDI's clip: the whole region
    bool driverOwned = false; // made by EngCreateClip for the driver
    std::vector<RECTL> pending;  // the enumeration under way
    size_t next = 0;
    bool started = false;
};

struct ClipDeleter {
    void operator()(EngineClip* clip) const;
};
using OwnedClip = std::unique_ptr<EngineClip, ClipDeleter>;

// GDI's clip for a drawing whose pixels lie in drawBounds: DC_TRIVIAL when the region holds all
// of them, DC_RECT when the part that meets them is one rectangle (then rclBounds), else DC_COMPLEX.
// NULL when nothing of the drawing is visible, or out of memory.
OwnedClip MakeClip(const Region& region, const RECTL& drawBounds);
EngineClip* ClipOf(CLIPOBJ* pco);
size_t LiveDriverClipCount();

}  // namespace host::internal
