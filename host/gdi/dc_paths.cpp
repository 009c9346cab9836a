// Path brackets: BeginPath ... EndPath records the figures of the lines and shapes drawn between
// them; StrokePath, FillPath and StrokeAndFillPath draw the path once and discard it. Filling
// closes every open figure first.
#include "host/base/fault_site.h"
#include "host/gdi/dc_drawing.h"
#include "host/gdi/printer_dc.h"
#include "host/gdi/shape_paths.h"

using namespace host::internal;

namespace {

// Draws and discards a closed path; FALSE (ERROR_CAN_NOT_COMPLETE) without one.
BOOL DrawPath(HDC hdc, DrawKind kind)
{
    DrawingDc locked = LockDrawingDc(hdc);
    if (!locked)
        return FALSE;
    DrawingState& state = *locked.state;
    if (state.bracket != PathBracket::Closed) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return FALSE;
    }
    PathShape shape = std::move(state.path);
    state.path = PathShape{};
    state.bracket = PathBracket::None;
    if (kind != DrawKind::Stroke)
        shape.CloseAll();
    return Submit(*locked.dc, MakeDrawOp(state, kind, std::move(shape)));
}

}  // namespace

WINHOSTAPI BOOL WINAPI BeginPath(HDC hdc)
{
    HOST_FAULT_SITE("BeginPath");
    DrawingDc locked = LockDrawingDc(hdc);
    if (!locked)
        return FALSE;
    DrawingState& state = *locked.state;
    POINTFIX at{};
    ToFix(state.position.x, state.position.y, &at);
    state.path = PathShape{};  // a path not yet drawn is discarded
    state.path.MoveTo(at);
    state.pathAtPosition = true;
    state.bracket = PathBracket::Open;
    return TRUE;
}

WINHOSTAPI BOOL WINAPI EndPath(HDC hdc)
{
    HOST_FAULT_SITE("EndPath");
    DrawingDc locked = LockDrawingDc(hdc);
    if (!locked)
        return FALSE;
    if (locked.state->bracket != PathBracket::Open) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return FALSE;
    }
    locked.state->bracket = PathBracket::Closed;
    return TRUE;
}

WINHOSTAPI BOOL WINAPI StrokePath(HDC hdc)
{
    HOST_FAULT_SITE("StrokePath");
    return DrawPath(hdc, DrawKind::Stroke);
}

WINHOSTAPI BOOL WINAPI FillPath(HDC hdc)
{
    HOST_FAULT_SITE("FillPath");
    return DrawPath(hdc, DrawKind::Fill);
}

WINHOSTAPI BOOL WINAPI StrokeAndFillPath(HDC hdc)
{
    HOST_FAULT_SITE("StrokeAndFillPath");
    return DrawPath(hdc, DrawKind::StrokeAndFill);
}
