// The pixels a path covers when the engine fills or strokes it itself: cairo with antialiasing
// off finds them (pixel centres on the integer grid, as GDI samples), and the ternary combiner
// then applies the call's MIX through them.
#pragma once
#include <windows.h>
#include <winddi.h>

#include "host/gdi/gdi_objects.h"

namespace host::internal {

// A 1-bit engine bitmap the size of `box` (target pixels) whose set bits are the covered pixels.
class Coverage {
public:
    Coverage() = default;
    ~Coverage();
    Coverage(const Coverage&) = delete;
    Coverage& operator=(const Coverage&) = delete;

    // Clears to `box`; false when the bitmap cannot be made. An empty box covers nothing.
    bool Reset(const RECTL& box);
    const RECTL& Box() const { return box_; }
    bool Empty() const { return surface_ == nullptr; }
    SURFOBJ* Surface() const { return so_; }  // NULL when empty
    void Set(LONG x, LONG y);   // target pixels inside the box

private:
    void Release();
    RECTL box_{};
    HSURF surface_ = nullptr;
    SURFOBJ* so_ = nullptr;
};

// A fill of every figure (closed), FP_WINDINGMODE or FP_ALTERNATEMODE, inside `limit`.
bool FillCoverage(PATHOBJ* ppo, FLONG options, const RECTL& limit, Coverage* out);
// A stroke: a geometric pen's width, joins, caps and style in device units; a cosmetic pen one
// pixel across its major axis, each line's last pixel left out, its style advancing by the
// device's steps for each pixel along that axis.
bool StrokeCoverage(PATHOBJ* ppo, const LINEATTRS& line, const StyleSteps& steps, const RECTL& limit,
                    Coverage* out);
// The target pixels of text: each glyph's bits at its position (from the font where the
// string carries none).
bool GlyphCoverage(STROBJ* pstro, FONTOBJ* pfo, const RECTL& limit, Coverage* out);

}  // namespace host::internal
