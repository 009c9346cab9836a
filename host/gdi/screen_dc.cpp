// The screen DC's selections, resolution and face mapping.
#include "host/gdi/screen_dc.h"

#include <utility>
#include <vector>

#include "host/gdi/font_files.h"
#include "host/gdi/font_mapping.h"
#include "host/gdi/gdi_object_table.h"

namespace host::internal {

// Keeps one pen, one brush and one font selected for the screen DC, beginning with stock objects,
// and answers capability and font face queries. Each handle in a slot has one Select outstanding,
// made by the constructor or SelectScreenObject and given back when the slot is replaced or the DC
// is destroyed.
ScreenDc::ScreenDc()
    : pen(StockObjectOf(BLACK_PEN)), brush(StockObjectOf(WHITE_BRUSH)), font(StockObjectOf(SYSTEM_FONT))
{
    Select(pen);
    Select(brush);
    Select(font);
}

ScreenDc::~ScreenDc()
{
    Deselect(pen);
    Deselect(brush);
    Deselect(font);
}

HGDIOBJ SelectScreenObject(ScreenDc& dc, HGDIOBJ h)
{
    const std::optional<ObjectKind> kind = KindOf(h);
    HGDIOBJ* slot = nullptr;
    if (kind == ObjectKind::Pen)
        slot = &dc.pen;
    else if (kind == ObjectKind::Brush)
        slot = &dc.brush;
    else if (kind == ObjectKind::Font)
        slot = &dc.font;
    if (slot == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::lock_guard guard(dc.lock);
    // Selecting the new object before releasing the old one means that reselecting the slot's own
    // handle never leaves it unselected in between.
    Select(h);
    Deselect(*slot);
    return std::exchange(*slot, h);
}

int ScreenDeviceCaps(int index)
{
    switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    case LOGPIXELSX:
    case LOGPIXELSY: return kScreenDpi;
    default: return 0;
    }
}

std::optional<std::u16string> ScreenFaceOf(ScreenDc& dc)
{
    HGDIOBJ selected;
    {
        // Just the handle is read under the lock, so the font lookup and matching don't hold up a
        // selection.
        std::lock_guard guard(dc.lock);
        selected = dc.font;
    }
    const std::optional<FontObject> font = FontObjectOf(selected);
    if (!font)
        return std::nullopt;
    const std::vector<FontCandidate> candidates = InstalledFontCandidates();
    if (candidates.empty())
        return std::nullopt;
    return candidates[ChooseFont(font->lf, candidates, u"Arial").index].metrics.family;
}

}  // namespace host::internal
