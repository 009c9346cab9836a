// The watermark preview control: the paper in proportion with a text watermark laid on it as it
// prints (face, size, angle, colour, position, placement, frame). Fed by WatermarkPreviewMsg;
// wParam of each is the repaint flag.
#pragma once
#include <windows.h>

#include <vector>

namespace WatermarkPreviewMsg {
constexpr UINT SetPageSize = 0x1107;      // low word width, high word height, points
constexpr UINT SetPosition = 0x1108;      // low word x, high word y, points
constexpr UINT SetLogFont = 0x1109;       // LOGFONTW*
constexpr UINT SetAngle = 0x110A;         // degrees
constexpr UINT SetFontSize = 0x110B;      // points
constexpr UINT SetColourCode = 0x110C;    // 0 white, 50 grey, others black
constexpr UINT SetColour = 0x110D;        // COLORREF
constexpr UINT RealizePalette = 0x110E;   // result: the colour
constexpr UINT SetText = 0x110F;          // wide string; "!" empties the text
constexpr UINT SetStyle = 0x1123;         // placement code
constexpr UINT SetStyleWords1 = 0x1124;   // clip margins
constexpr UINT SetStyleWords2 = 0x1125;   // placement margins
constexpr UINT SetStyle2 = 0x1127;        // frame kind
constexpr UINT SetResourceModule = 0x1131;  // wParam the module (and the repaint flag)
}  // namespace WatermarkPreviewMsg

constexpr int kWatermarkTextChars = 64;
constexpr WORD kTiledPlacement = 7;
constexpr WORD kLargeFontPoints = 222;
// Pictures of the dialog resource module: tint textures and the paper's edge and shadow.
constexpr UINT kRowTexture = 485;
constexpr UINT kColumnTexture = 486;
constexpr UINT kEdgeAcross = 487;
constexpr UINT kEdgeDown = 488;
constexpr int kTintEntry = 253;

enum class WatermarkFrame : WORD { None = 0, Circle = 1, Single = 2, Double = 3 };

// One per control window (slot 0 holds its movable handle).
struct WatermarkPreviewState {
    WORD pageWidth;
    WORD pageHeight;
    SHORT positionX;
    SHORT positionY;
    WORD fontSize;
    WORD angle;
    COLORREF colour;
    HPALETTE palette;
    LOGFONTW font;
    WCHAR text[kWatermarkTextChars];
    WORD placement;
    SHORT clipMarginX;
    SHORT clipMarginY;
    SHORT placeMarginX;
    SHORT placeMarginY;
    WORD frameKind;
    HMODULE module;
};

// --- Geometry (integer, as the preview computes it) ---

// The paper scaled into the control: p points per 100 pixels. ok is false, and nothing is drawn,
// without a page size or when the control or the scale is too small to divide by.
struct PreviewPaper {
    bool ok;
    SHORT p;
    INT pw, ph, left, top;
};
PreviewPaper ScalePreviewPaper(INT clientWidth, INT clientHeight, SHORT pageWidth, SHORT pageHeight);
// The font's height at the paper's scale, rounded; at least 1.
SHORT PreviewFontHeight(WORD fontSize, SHORT p);

struct Vector2 {
    INT x, y;
};
// The turned text of extent (w, h): quadrant 1..4, |sin| and |cos| x 10000, bounding box, the
// reference point's offset inside it, the advance D and the rise U.
struct TextRotation {
    INT quadrant, s, c, bw, bh, ox, oy;
    Vector2 d, u;
};
TextRotation RotateText(WORD angle, INT w, INT h);
// The angle brought into 0..90 for the frame's thickness and band choice.
INT ReducedAngle(WORD angle);

struct FrameMetrics {
    WatermarkFrame kind;   // the kind in force (none when tiled)
    INT diag, fw, fh, w2, h2;
    INT boxW, boxH;        // the box that is placed
    INT singleW, singleH;  // the single rectangle's box (FB)
    INT thickness;         // of the rectangle bands
};
FrameMetrics MeasureFrame(const WatermarkPreviewState& state, const TextRotation& turn, INT w, INT h);

struct WatermarkLayout {
    PreviewPaper paper;
    INT w, h;              // the text's extent (placement 7: one space wider)
    TextRotation turn;
    FrameMetrics frame;
    RECT clip;
    INT boxX, boxY;        // the placed box's top-left corner
    POINT reference;       // the text's reference point (bottom-left of the unturned text)
    std::vector<POINT> tiles;  // placement 7: the copies' reference points that touch the paper
};
// The whole plan from the state, the paper, and the measured text (and the width of a space).
WatermarkLayout LayoutWatermark(const WatermarkPreviewState& state, const PreviewPaper& paper, INT w, INT h,
                                INT spaceWidth);

INT IntegerSquareRoot(LONGLONG value);

// RealizePalette: realises the cached palette in the window's DC (repainting when entries changed);
// the stored colour.
LRESULT RealizeWatermarkPalette(HWND window, WatermarkPreviewState* state);
// Paints the whole control on the DC; FALSE, painting nothing, when the window has no state.
BOOL PaintWatermarkPreview(HWND window, HDC dc);
