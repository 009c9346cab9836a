// SaveDC and RestoreDC on a printer or memory DC: a stack of the drawing attributes, each level
// holding its pen, brush, font and palette selected so that none is deleted under it.
#include "host/base/fault_site.h"
#include "host/gdi/dc_drawing.h"
#include "host/gdi/gdi_object_table.h"

namespace host::internal {
namespace {

// Select (hold) or Deselect (let go) each object the level has selected.
void EachSelection(const SavedDrawingState& level, void (*apply)(HGDIOBJ))
{
    for (HGDIOBJ object : {level.pen, level.brush, level.font, static_cast<HGDIOBJ>(level.palette)})
        if (object != nullptr)
            apply(object);
}

void HoldSelections(const SavedDrawingState& level) { EachSelection(level, Select); }
void ReleaseSelections(const SavedDrawingState& level) { EachSelection(level, Deselect); }

SavedDrawingState Snapshot(const DrawingState& state)
{
    return SavedDrawingState{state.pen,      state.brush,  state.font,   state.textColor, state.textAlign,
                             state.position, state.rop2,   state.fillMode, state.bkMode,  state.bkColor,
                             state.stretchMode, state.clip, state.palette};
}

// The level's attributes become the DC's; its selections pass to the DC.
void Apply(DrawingState& state, SavedDrawingState level)
{
    Deselect(state.pen);
    Deselect(state.brush);
    Deselect(state.font);
    if (state.palette != nullptr)
        Deselect(state.palette);
    state.pen = level.pen;
    state.brush = level.brush;
    state.font = level.font;
    state.palette = level.palette;
    state.textColor = level.textColor;
    state.textAlign = level.textAlign;
    state.position = level.position;
    state.rop2 = level.rop2;
    state.fillMode = level.fillMode;
    state.bkMode = level.bkMode;
    state.bkColor = level.bkColor;
    state.stretchMode = level.stretchMode;
    state.clip = std::move(level.clip);
}

}  // namespace

void DropSavedStates(DrawingState& state)
{
    for (const SavedDrawingState& level : state.saved)
        ReleaseSelections(level);
    state.saved.clear();
}

}  // namespace host::internal

WINHOSTAPI int WINAPI SaveDC(HDC hdc)
{
    HOST_FAULT_SITE("SaveDC");
    host::internal::DrawingDc locked = host::internal::LockDrawingDc(hdc);
    if (!locked)
        return 0;
    host::internal::DrawingState& state = *locked.state;
    state.saved.push_back(host::internal::Snapshot(state));
    host::internal::HoldSelections(state.saved.back());
    return static_cast<int>(state.saved.size());
}

WINHOSTAPI BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC)
{
    HOST_FAULT_SITE("RestoreDC");
    host::internal::DrawingDc locked = host::internal::LockDrawingDc(hdc);
    if (!locked)
        return FALSE;
    host::internal::DrawingState& state = *locked.state;
    const long long depth = static_cast<long long>(state.saved.size());
    const long long level = nSavedDC < 0 ? depth + nSavedDC + 1 : nSavedDC;
    if (nSavedDC == 0 || level < 1 || level > depth) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The levels above the one restored are dropped with it.
    while (static_cast<long long>(state.saved.size()) > level) {
        host::internal::ReleaseSelections(state.saved.back());
        state.saved.pop_back();
    }
    host::internal::SavedDrawingState restored = std::move(state.saved.back());
    state.saved.pop_back();
    host::internal::Apply(state, std::move(restored));
    return TRUE;
}
