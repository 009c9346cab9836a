// A printer DC's drawing side: the attributes the application set, its path bracket, and each
// drawing call resolved into a DrawOp that becomes the driver's (or the engine's) DDI call. On a
// banding surface the page's DrawOps are kept and played once per band, as GDI journals them.
#pragma once
#include <windows.h>
#include <winddi.h>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "host/gdi/engine_paths.h"
#include "host/gdi/font_mapping.h"
#include "host/gdi/gdi_object_table.h"
#include "host/gdi/region.h"

namespace host::internal {

struct PrinterDc;

enum class DrawKind { Stroke, Fill, StrokeAndFill, PatBlt, Text, Image };

struct TextRun;  // dc_text.h
struct RealizedFontObject;
struct ImageSurface;  // image_surfaces.h

// One drawing call with everything it needs copied at the time of the call.
struct DrawOp {
    DrawKind kind = DrawKind::Stroke;
    PathShape shape;            // device FIX coordinates
    FLONG hints = 0;            // PO_ELLIPSE for Ellipse
    PenObject pen;
    BrushObject brush;
    int rop2 = R2_COPYPEN;
    int fillMode = ALTERNATE;
    int bkMode = OPAQUE;
    COLORREF bkColor = RGB(255, 255, 255);
    std::optional<Region> clip;  // none: the whole surface
    RECTL rect{};               // PatBlt: well ordered
    DWORD rop3 = 0;
    std::shared_ptr<const TextRun> text;  // Text
    // Image: the source's pixels as they were at the call, the source rectangle in them (well
    // ordered; `rect` is the target and mirrors where it runs backwards), a 1-bit mask whose
    // pixel maskAt meets the target's top-left, the ROP4 (low byte where the mask is 1).
    std::shared_ptr<const ImageSurface> image;
    std::shared_ptr<const ImageSurface> mask;
    RECTL source{};
    POINTL maskAt{};
    ROP4 rop4 = 0xCCCC;
    int stretchMode = BLACKONWHITE;
};

enum class PathBracket { None, Open, Closed };

// The attributes SaveDC keeps; its selections are held until the level is restored or dropped.
struct SavedDrawingState {
    HGDIOBJ pen;
    HGDIOBJ brush;
    HGDIOBJ font;
    COLORREF textColor;
    UINT textAlign;
    POINT position;
    int rop2;
    int fillMode;
    int bkMode;
    COLORREF bkColor;
    int stretchMode;
    std::optional<Region> clip;
    HPALETTE palette;
};

struct DrawingState {
    DrawingState();
    ~DrawingState();
    DrawingState(const DrawingState&) = delete;
    DrawingState& operator=(const DrawingState&) = delete;

    HGDIOBJ pen;                 // selected: the DC holds a selection of each
    HGDIOBJ brush;
    HGDIOBJ font;
    COLORREF textColor = RGB(0, 0, 0);
    UINT textAlign = TA_TOP | TA_LEFT;
    // The mapper's answers for this DC: the driver's device fonts of the PDEV they were read
    // from, and the selected font as last realised (for that font handle and PDEV).
    std::vector<FontCandidate> deviceFonts;
    DHPDEV deviceFontsPdev = nullptr;
    std::shared_ptr<const RealizedFont> realized;
    std::vector<std::weak_ptr<RealizedFontObject>> fontObjects;  // this PDEV's realisations
    HGDIOBJ realizedFont = nullptr;
    DHPDEV realizedPdev = nullptr;
    POINT position{0, 0};
    int rop2 = R2_COPYPEN;
    int fillMode = ALTERNATE;
    int bkMode = OPAQUE;
    COLORREF bkColor = RGB(255, 255, 255);
    int stretchMode = BLACKONWHITE;
    std::optional<Region> clip;
    PathBracket bracket = PathBracket::None;
    PathShape path;
    bool pathAtPosition = false;  // the path's open figure ends at `position`
    HPALETTE palette = nullptr;   // SelectPalette's; NULL: the default palette
    std::vector<DrawOp> journal;  // this page's drawing on a banding surface
    std::vector<SavedDrawingState> saved;  // SaveDC's levels, the latest last
};

// A DC for a drawing call, locked for it; no DC (ERROR_INVALID_HANDLE set) for a handle that is
// not a printer DC with a device.
struct DrawingDc {
    std::shared_ptr<PrinterDc> dc;
    std::unique_lock<std::recursive_mutex> lock;
    DrawingState* state = nullptr;
    explicit operator bool() const { return dc != nullptr; }
};
DrawingDc LockDrawingDc(HDC hdc);
// The colours of the DC's selected palette (the default palette's without one).
std::vector<COLORREF> PaletteColorsOf(HDC hdc);
// A window's DC handed out again (BeginPaint, GetDC): the stock pen, brush and font, the default
// colours, modes, position and alignment, no clip and no path, as each new window DC has them.
void RestoreDefaultAttributes(HDC hdc);
// Lets go of every SaveDC level of the state and their selections.
void DropSavedStates(DrawingState& state);

// The application's points as FIX; false (ERROR_INVALID_PARAMETER) when one lies beyond 27 bits.
bool ToFixPoints(const POINT* apt, size_t count, std::vector<POINTFIX>* fix);
// An open figure through the points (lines, or a start and Bezier triples): added to the path
// inside a bracket, else stroked (dc_lines.cpp).
BOOL DrawFigure(DrawingDc& locked, const std::vector<POINTFIX>& points, bool bezier);
// A closed shape: added to the path inside a bracket, else stroked and filled (dc_shapes.cpp).
BOOL DrawShape(DrawingDc& locked, PathShape shape, FLONG hints = 0);
// The DC's drawable area: the device surface, or for a banding surface the page it bands.
Region DeviceRegion(const PrinterDc& dc);

// A DrawOp of the DC's current attributes for a shape.
DrawOp MakeDrawOp(const DrawingState& state, DrawKind kind, PathShape shape, FLONG hints = 0);
// Draws now, or keeps the call for the bands of a banding surface; FALSE when a DDI call failed.
BOOL Submit(PrinterDc& dc, DrawOp op);
// Plays one DrawOp on a surface whose pixel (0, 0) is page pixel `origin` (ddi_drawing.cpp).
BOOL Execute(PrinterDc& dc, const DrawOp& op, SURFOBJ* so, POINTL origin);
BOOL ExecuteText(PrinterDc& dc, const DrawOp& op, const Region& clip, SURFOBJ* so, POINTL origin);  // ddi_text.cpp
BOOL ExecuteImage(PrinterDc& dc, const DrawOp& op, const Region& clip, SURFOBJ* so, POINTL origin);  // ddi_images.cpp
// The DrawOp's brush realised for the surface (ddi_drawing.cpp); NULL when memory ran out.
OwnedBrush BrushOfOp(PrinterDc& dc, SURFOBJ* so, const DrawOp& op);
// The page's journal on one band (printer_docs.cpp's band walk) and its end.
void PlayJournal(PrinterDc& dc, SURFOBJ* so, POINTL origin);
void ClearJournal(PrinterDc& dc);

}  // namespace host::internal
