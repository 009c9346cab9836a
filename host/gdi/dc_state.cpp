// A printer or memory DC's drawing attributes (SelectObject, SetROP2, SetPolyFillMode, SetBkMode,
// SetBkColor) and the hand-over of each drawing call: drawn at once, or journaled for the bands.
#include "host/base/fault_site.h"
#include "host/gdi/dc_drawing.h"
#include "host/gdi/dc_table.h"
#include "host/gdi/gdi_objects.h"
#include "host/gdi/memory_dc.h"
#include "host/gdi/printer_dc.h"
#include "host/gdi/screen_dc.h"
#include "host/testing.h"

#include <utility>

namespace host::internal {

// A new DC holds three stock objects. Each is selected here, so that the Deselect made when it is
// replaced, or in the destructor, has a matching Select.
DrawingState::DrawingState()
    : pen(StockObjectOf(BLACK_PEN)), brush(StockObjectOf(WHITE_BRUSH)), font(StockObjectOf(DEVICE_DEFAULT_FONT))
{
    Select(pen);
    Select(brush);
    Select(font);
}

DrawingState::~DrawingState()
{
    // Saved levels hold their objects separately from the DC's current selections, so both sets
    // have to be let go.
    DropSavedStates(*this);
    Deselect(pen);
    Deselect(brush);
    Deselect(font);
    Deselect(palette);
}

// The entry to a DC's state for the drawing calls: finds the printer DC, or the drawing side of a
// memory DC, and returns it locked. On an unknown handle the result tests false and the error is
// already set, so callers just return their failure value.
DrawingDc LockDrawingDc(HDC hdc)
{
    DrawingDc locked;
    locked.dc = PrinterDcOf(hdc);
    if (locked.dc == nullptr)
        if (std::shared_ptr<MemoryDc> memory = MemoryDcOf(hdc))
            locked.dc = memory->drawing;  // the engine draws into its bitmap
    if (locked.dc == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return locked;
    }
    // The result keeps both the lock and a shared reference, so the DC outlives a DeleteDC during
    // the call. The state pointer leads into that DC and is good only as long as the result lives.
    locked.lock = std::unique_lock(locked.dc->lock);
    locked.state = &locked.dc->draw;
    return locked;
}

// Puts the attributes, clip, path and saved levels back to defaults under one lock. The font
// becomes SYSTEM_FONT here, whereas a new state starts with DEVICE_DEFAULT_FONT.
void RestoreDefaultAttributes(HDC hdc)
{
    DrawingDc locked = LockDrawingDc(hdc);
    if (!locked)
        return;
    DrawingState& state = *locked.state;
    DropSavedStates(state);
    const HGDIOBJ defaults[] = {StockObjectOf(BLACK_PEN), StockObjectOf(WHITE_BRUSH), StockObjectOf(SYSTEM_FONT)};
    HGDIOBJ* slots[] = {&state.pen, &state.brush, &state.font};
    for (size_t i = 0; i < 3; ++i) {
        // Selected before the old one is let go, so an object that is already the default is held
        // throughout.
        Select(defaults[i]);
        Deselect(*slots[i]);
        *slots[i] = defaults[i];
    }
    state.textColor = RGB(0, 0, 0);
    state.textAlign = TA_TOP | TA_LEFT;
    state.position = POINT{0, 0};
    state.rop2 = R2_COPYPEN;
    state.fillMode = ALTERNATE;
    state.bkMode = OPAQUE;
    state.bkColor = RGB(255, 255, 255);
    state.stretchMode = BLACKONWHITE;
    state.clip.reset();
    state.bracket = PathBracket::None;
    state.path = PathShape{};
    state.pathAtPosition = false;
    Deselect(state.palette);
    state.palette = nullptr;
}

// Copies the attributes the operation needs out of the DC. A journaled operation is drawn later,
// after the application may have changed the colours or selected another pen, and must still look
// as it did at the call.
DrawOp MakeDrawOp(const DrawingState& state, DrawKind kind, PathShape shape, FLONG hints)
{
    DrawOp op;
    op.kind = kind;
    op.shape = std::move(shape);
    op.hints = hints;
    op.pen = PenOf(state.pen).value_or(PenObject{});
    op.brush = BrushObjectOf(state.brush).value_or(BrushObject{});
    if (op.brush.pattern != nullptr && op.brush.pattern->monochrome)
        op.brush.color = state.textColor;  // a monochrome pattern's 0 bits
    op.rop2 = state.rop2;
    op.fillMode = state.fillMode;
    op.bkMode = state.bkMode;
    op.bkColor = state.bkColor;
    op.stretchMode = state.stretchMode;
    op.clip = state.clip;
    return op;
}

// Sends an operation one of two ways: on a banding surface it is queued for the page, on any other
// it is executed at once. The caller holds the DC's lock.
BOOL Submit(PrinterDc& dc, DrawOp op)
{
    if (!dc.enabled) {
        SetLastError(ERROR_INVALID_HANDLE);  // a DC whose last reset lost its device
        return FALSE;
    }
    if (host::IsBandingSurface(dc.pdev.surface)) {
        // The page is drawn band by band at EndPage; drawing outside a page has no band to reach.
        if (dc.doc.phase == DocPhase::Page)
            dc.draw.journal.push_back(std::move(op));
        // Outside a page the operation is dropped, yet the call still succeeds.
        return TRUE;
    }
    SURFOBJ* so = SurfaceObjectOf(dc.pdev.surface);
    return so != nullptr ? Execute(dc, op, so, POINTL{0, 0}) : FALSE;
}

// Draws the queued operations in call order, so later ones cover earlier ones. The journal is left
// unchanged, which lets the same page be played again for another band with its own origin;
// ClearJournal empties it.
void PlayJournal(PrinterDc& dc, SURFOBJ* so, POINTL origin)
{
    for (const DrawOp& op : dc.draw.journal)
        Execute(dc, op, so, origin);
}

void ClearJournal(PrinterDc& dc)
{
    dc.draw.journal.clear();
}

}  // namespace host::internal

using host::internal::DrawingDc;
using host::internal::LockDrawingDc;

namespace {

// Swaps a DC's pen or brush selection, giving back the previous one.
HGDIOBJ Reselect(HGDIOBJ* slot, HGDIOBJ next)
{
    HGDIOBJ previous = *slot;
    // Select comes first, so that reselecting the current object never leaves it without a hold.
    host::internal::Select(next);
    host::internal::Deselect(previous);
    *slot = next;
    return previous;
}

}  // namespace

// Routes by the object's kind and then by the DC's kind: regions become the clip, screen DCs have
// their own selection, bitmaps go into memory DCs, and pens, brushes and fonts go into the drawing
// state.
WINHOSTAPI HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h)
{
    HOST_FAULT_SITE("SelectObject");
    const std::optional<host::internal::ObjectKind> kind = host::internal::KindOf(h);
    if (kind == host::internal::ObjectKind::Region) {
        const int type = SelectClipRgn(hdc, static_cast<HRGN>(h));
        // A region gives back its type instead of a previous object, so callers must not select
        // this result again.
        return type == ERROR ? HGDI_ERROR : reinterpret_cast<HGDIOBJ>(static_cast<ULONG_PTR>(type));
    }
    // Has to precede LockDrawingDc, which knows only printer and memory DCs and would refuse a
    // screen DC.
    if (std::shared_ptr<host::internal::ScreenDc> screen = host::internal::ScreenDcOf(hdc))
        return host::internal::SelectScreenObject(*screen, h);
    // A bitmap meant for any other DC falls through and is refused below.
    if (kind == host::internal::ObjectKind::Bitmap)
        if (std::shared_ptr<host::internal::MemoryDc> memory = host::internal::MemoryDcOf(hdc))
            return host::internal::SelectIntoMemory(*memory, h);
    DrawingDc locked = LockDrawingDc(hdc);
    if (!locked)
        return nullptr;
    // Only memory DCs hold bitmaps; palettes go in by SelectPalette.
    if (!kind || *kind == host::internal::ObjectKind::Bitmap || *kind == host::internal::ObjectKind::Palette) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    host::internal::DrawingState& state = *locked.state;
    switch (*kind) {
    case host::internal::ObjectKind::Pen: return Reselect(&state.pen, h);
    case host::internal::ObjectKind::Font: return Reselect(&state.font, h);
    // Regions, bitmaps and palettes have been dealt with above, so what is left goes to the brush
    // slot.
    default: return Reselect(&state.brush, h);
    }
}

WINHOSTAPI int WINAPI SetROP2(HDC hdc, int rop2)
{
    HOST_FAULT_SITE("SetROP2");
    DrawingDc locked = LockDrawingDc(hdc);
    if (!locked)
        return 0;
    if (rop2 < R2_BLACK || rop2 > R2_WHITE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return std::exchange(locked.state->rop2, rop2);
}

WINHOSTAPI int WINAPI SetPolyFillMode(HDC hdc, int mode)
{
    HOST_FAULT_SITE("SetPolyFillMode");
    DrawingDc locked = LockDrawingDc(hdc);
    if (!locked)
        return 0;
    if (mode != ALTERNATE && mode != WINDING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return std::exchange(locked.state->fillMode, mode);
}

WINHOSTAPI int WINAPI SetBkMode(HDC hdc, int mode)
{
    HOST_FAULT_SITE("SetBkMode");
    DrawingDc locked = LockDrawingDc(hdc);
    if (!locked)
        return 0;
    if (mode != TRANSPARENT && mode != OPAQUE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return std::exchange(locked.state->bkMode, mode);
}

WINHOSTAPI COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color)
{
    HOST_FAULT_SITE("SetBkColor");
    DrawingDc locked = LockDrawingDc(hdc);
    // Not 0 as in the mode setters, because 0 is a colour, black.
    if (!locked)
        return CLR_INVALID;
    // Keeps the three colour bytes and drops the high one: 0x02FF0000 is stored as 0x00FF0000.
    return std::exchange(locked.state->bkColor, color & 0xFFFFFF);
}
