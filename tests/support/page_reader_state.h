// The page reader's inner state, shared by its files: the canvas (cairo masks and the
// PCL print model), the palettes, the PCL page state and the HP-GL/2 graphics state.
// Lengths are inches unless a name says otherwise; plu is the HP-GL/2 plotter unit.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/adaptive_decoder.h"
#include "tests/support/page_reader.h"

namespace page_reader {

constexpr double kPluPerInch = 1016.0;
constexpr double kMmPerInch = 25.4;
constexpr int kDefaultRop = 252;   // texture OR source

// A number of the stream as an int: rounded, held to the int range, 0 for NaN.
inline int ToInt(double value)
{
    if (!(value == value))
        return 0;
    return static_cast<int>(std::lround(std::clamp(value, -2.0e9, 2.0e9)));
}

struct Point {
    double x = 0;
    double y = 0;
};

// x' = xx x + xy y + x0, y' = yx x + yy y + y0.
struct Affine {
    double xx = 1, xy = 0, yx = 0, yy = 1, x0 = 0, y0 = 0;

    Point Apply(Point p) const { return {xx * p.x + xy * p.y + x0, yx * p.x + yy * p.y + y0}; }
    Point Linear(Point p) const { return {xx * p.x + xy * p.y, yx * p.x + yy * p.y}; }
};
// `then` applied after `first`.
Affine Compose(const Affine& first, const Affine& then);

// --- canvas: page_reader_canvas.cpp

struct Rect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;   // pixels, x0 <= x1 and y0 <= y1
};
Rect Intersect(const Rect& a, const Rect& b);

// One figure of an outline; drawn[i] says whether the edge into points[i] is drawn
// when the outline is stroked (pen-down); the closing edge of a closed figure is drawn.
struct Figure {
    std::vector<Point> points;
    std::vector<bool> drawn;
    bool closed = false;
};
using Outline = std::vector<Figure>;

enum class Cap { Butt, Square, Triangle, Round };
enum class Join { Miter, MiterBevel, Triangle, Round, Bevel, None };

struct StrokeStyle {
    double width = 1;   // pixels
    Cap cap = Cap::Butt;
    Join join = Join::Miter;
    double miterLimit = 5;
    std::vector<double> dashes;   // pixels, on first; empty: solid
    double dashOffset = 0;
};

// A downloaded PCL user pattern (ESC*c#W), 1 bit a pixel, rows padded to bytes.
struct UserPattern {
    int width = 0;
    int height = 0;
    double dpi = 300;
    std::vector<uint8_t> bits;
    bool Bit(int x, int y) const
    {
        const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
        const size_t at = static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) / 8;
        return at < bits.size() && ((bits[at] >> (7 - x % 8)) & 1) != 0;
    }
};

// How the pixels an object covers change: the texture colour through the logical
// operation with the destination (the object itself is the black source). With a
// pattern, its set bits take the colour and its clear bits white, tiled from the
// page's corner; `patternScale` is pattern pixels per canvas pixel.
struct Paint {
    uint32_t colour = kBlack;
    bool whiteTransparent = false;
    int rop = kDefaultRop;
    const UserPattern* pattern = nullptr;
    double patternScale = 1;
};

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    cairo_surface_t* mask = nullptr;
    cairo_t* cr = nullptr;
};

bool CanvasOpen(Canvas* canvas, int width, int height);
void CanvasFree(Canvas* canvas);
// Each draws one object; false (nothing drawn) for coordinates beyond the reader's range.
bool FillOutline(Canvas& canvas, const Outline& outline, bool winding, const Rect& clip, const Paint& paint);
bool StrokeOutline(Canvas& canvas, const Outline& outline, const StrokeStyle& style, const Rect& clip,
                   const Paint& paint);
// Parallel lines through `anchor`, one every `step`, along `direction`, stroked with
// `style` inside the outline.
bool HatchOutline(Canvas& canvas, const Outline& outline, bool winding, Point anchor, Point direction, Point step,
                  const StrokeStyle& style, const Rect& clip, const Paint& paint);
uint32_t ApplyRop3(uint32_t destination, uint32_t source, uint32_t texture, int rop);

// --- palettes: page_reader_palette.cpp

enum class PaletteKind { Simple, Configured, Hpgl2 };

struct Palette {
    PaletteKind kind = PaletteKind::Simple;
    int encoding = 0;       // pixel encoding of ESC*v#W: 0 by plane, 1 indexed by pixel, 3 direct by pixel
    int bitsPerIndex = 1;
    std::vector<uint32_t> colours;
    bool cmy = false;                            // components are cyan, magenta, yellow
    std::array<double, 3> white{255, 255, 255};  // component references of ESC*v#a/b/c
    std::array<double, 3> black{0, 0, 0};
};

struct PaletteStore {
    std::map<int, Palette> saved;   // by palette id, the active one included
    std::vector<Palette> stack;
    int activeId = 0;
    Palette active;
};

Palette BlackAndWhitePalette();
Palette SimpleColourPalette(int mode, bool* known);
Palette Hpgl2DefaultPalette(size_t size);
uint32_t DefaultHpgl2PenColour(size_t pen);
// The palette of ESC*v#W data; false for data the reader does not model.
bool ConfiguredPalette(const unsigned char* data, size_t length, Palette* palette, std::string* why);
uint32_t ComponentsToColour(const Palette& palette, const std::array<double, 3>& components);
uint32_t GreyOf(uint32_t colour);

// --- page sizes: page_reader.cpp

struct PaperSize {
    int code = 0;   // PCL page-size code, 0 for none
    double width = 0;
    double height = 0;
    double leftPortrait = 0;    // logical page offsets
    double leftLandscape = 0;
};

// --- PCL state

struct PclState {
    int orientation = 0;
    PaperSize paper;
    double unitsPerInch = 300;
    double vmi = 1.0 / 6;
    double hmi = 0.1;
    double topMargin = 0.5;
    double registrationLeft = 0;
    double registrationTop = 0;
    Point cursor;   // from the logical page's top-left corner, in the orientation
    int printDirection = 0;
    Point frameAnchor;   // the picture frame's top-left, like the cursor
    double frameWidth = 0;
    double frameHeight = 0;
    double plotWidth = 0;    // 0: the frame's
    double plotHeight = 0;
    std::array<double, 3> components{0, 0, 0};
    int paletteControlId = 0;
    int foreground = 0;
    uint32_t foregroundColour = kBlack;   // ESC*v#S takes the palette entry's colour then
    bool monochrome = false;
    bool sourceTransparent = true;   // ESC*v#N
    // user patterns
    int patternId = 0;               // ESC*c#G
    std::map<int, UserPattern> patterns;
    // raster graphics
    double rasterResolution = 75;    // ESC*t#R
    int rasterWidth = 0;             // ESC*r#S pixels; 0: to the logical page's edge
    int rasterHeight = 0;            // ESC*r#T rows
    double destinationWidth = 0;     // ESC*t#H decipoints; scaled raster (ESC*r2A, 3A) only
    double destinationHeight = 0;    // ESC*t#V
    double pixelWidth = 0;           // inches of one raster pixel as drawn: 1 / resolution unless scaled
    double pixelHeight = 0;
    int compression = 0;             // ESC*b#M
    bool pixelPackBits = false;      // ESC/b5M
    bool rasterActive = false;
    Point rasterOrigin;              // inches on the logical page
    adaptive::Decoder rasterRows;
    size_t rowsDrawn = 0;
    // soft fonts
    int fontId = 0;                  // ESC*c#D
    int characterCode = 0;           // ESC*c#E
    int primaryFontId = -1;          // the downloaded font text prints in (ESC(#X); -1 a resident one
    double fontPoints = 12;          // ESC(s#V
    int textParsing = 0;             // ESC&t#P
};

// --- HP-GL/2 state

enum class Scaling { Off, Anisotropic, Isotropic, PointFactor };

struct LineType {
    bool solid = true;
    int type = 0;
    double length = 4;   // percent of the P1-P2 diagonal (mode 0) or millimetres (mode 1)
    int mode = 0;
};

struct Hpgl2State {
    Point p1;
    Point p2;
    Scaling scaling = Scaling::Off;
    std::array<double, 4> scale{0, 0, 0, 0};   // xmin, xmax (or factor), ymin, ymax (or factor)
    double isoLeft = 50;
    double isoBottom = 50;
    int rotation = 0;
    Point pen;   // plu
    bool penDown = false;
    bool relative = false;
    bool windowSet = false;
    Point windowLow;   // plu
    Point windowHigh;
    bool polygonMode = false;
    Outline polygon;   // pixels
    std::vector<Point> stroke;   // the pen-down run not drawn yet, pixels
    double residue = 0;          // pixels of the line pattern used up
    int selectedPen = -1;   // none: nothing is drawn
    double penWidth = 0.35;            // every pen's width, in the width unit
    std::map<int, double> penWidthOf;  // pens given their own width since
    int widthUnit = 0;   // 0 millimetres, 1 percent of the P1-P2 diagonal
    LineType lineType;
    LineType savedLineType;
    std::array<std::vector<double>, 8> userLineTypes;
    Cap cap = Cap::Butt;
    Join join = Join::Miter;
    double miterLimit = 5;
    int fillType = 1;
    double fillOption = 0;   // FT11, FT21 and FT22: the pattern they name
    std::array<double, 2> hatchSpacing{0, 0};   // for FT3 and FT4, current units; 0: default
    std::array<double, 2> hatchAngle{0, 0};
    bool hatchSpacingInPlu[2] = {true, true};
    double shading = 100;
    int screenType = 0;
    double screenLevel = 100;
    bool transparent = true;
    int rop = kDefaultRop;
    Point anchorCorner;   // plu
    std::array<double, 3> rangeLow{0, 0, 0};
    std::array<double, 3> rangeHigh{255, 255, 255};
    char labelTerminator = 0x03;
    double labelRun = 1;
    double labelRise = 0;
    int labelMode = 0;
    int labelOrigin = 1;
    int symbolSet = 0;
    int typeface = 0;
    int labelFontId = -1;    // FI: the soft font labels are drawn in; -1 none
    double labelPoints = 12; // SD kind 4: the height of a scalable font
};

// --- soft fonts: page_reader_soft_fonts.cpp

struct SoftFontStore;   // the fonts downloaded, by id
struct SoftFontStoreDeleter {
    void operator()(SoftFontStore* store) const;
};

// --- the reader

enum class Mode { Pjl, Pcl, Hpgl2 };

struct Reader {
    const ReaderOptions* options = nullptr;
    const std::string* data = nullptr;
    size_t pos = 0;
    ReadResult result;
    size_t unknownDropped = 0;
    Mode mode = Mode::Pcl;
    size_t commandOffset = 0;   // of the HP-GL/2 command being run

    PaperSize jobPaper;   // the default page size of the job
    PclState pcl;
    Hpgl2State gl;
    PaletteStore palettes;
    std::unique_ptr<SoftFontStore, SoftFontStoreDeleter> softFonts;

    bool marked = false;
    std::vector<PrintedText> texts;   // of the page being built
    bool canvasOpen = false;
    Canvas canvas;
    int pageOrientation = 0;
    double pageWidth = 0;    // as seen upright
    double pageHeight = 0;
};

void Report(Reader& r, size_t offset, const std::string& command, const std::string& why);
std::string Printable(const std::string& bytes);

// page_reader.cpp: the page and the logical page.
bool EnsureCanvas(Reader& r);
void MarkPage(Reader& r);
void EndPageIfMarked(Reader& r);
void EjectPage(Reader& r);
double LogicalLeft(const Reader& r);
double LogicalTop(const Reader& r);
double LogicalWidth(const Reader& r);
double LogicalLength(const Reader& r);
bool FindPaperCode(int code, PaperSize* paper);

// page_reader_pcl.cpp
void PclReset(Reader& r);
void PclDefaultPage(Reader& r);   // margins, cursor and picture frame of a new page size
void ReadPclEscape(Reader& r);    // at the ESC; returns past the sequence
void ReadPclControl(Reader& r);   // at a byte other than ESC

// page_reader_raster.cpp: raster graphics and user patterns.
struct PclCommandView {
    int value = 0;
    bool hasValue = false;
    const unsigned char* bytes = nullptr;
    size_t byteCount = 0;
    size_t offset = 0;
    std::string text;
};
void RasterStart(Reader& r, const PclCommandView& c);
void RasterTransfer(Reader& r, const PclCommandView& c);
void RasterEnd(Reader& r);
void RasterYOffset(Reader& r, const PclCommandView& c);
void PatternDownload(Reader& r, const PclCommandView& c);
// The pattern of FT22 with this id, or NULL.
const UserPattern* FindUserPattern(const Reader& r, int id);

// page_reader_soft_fonts.cpp: ESC)s#W, ESC(s#W, ESC*c#F; the current id and code are in pcl.
void SoftFontHeader(Reader& r, const PclCommandView& c);
void SoftFontCharacter(Reader& r, const PclCommandView& c);
void SoftFontControl(Reader& r, const PclCommandView& c);
void DeleteTemporarySoftFonts(Reader& r);   // a printer reset
// Draws a label's character codes in the FI font at the pen and moves the pen past them;
// false when no downloaded font is selected (the label is recorded only).
bool DrawSoftFontLabel(Reader& r, const std::vector<int>& codes);
// At printable PCL bytes: draws the run in the primary soft font at the cursor and moves it on;
// false (nothing read) when the primary font is not a downloaded one.
bool ReadSoftFontText(Reader& r);
// ESC(s#T: the downloaded font with that typeface number, else a resident font.
void SelectSoftFontByTypeface(Reader& r, int typeface);

// page_reader_hpgl2.cpp
void Hpgl2FrameChanged(Reader& r); // P1, P2, window, polygon and pen after a frame change
void Hpgl2Enter(Reader& r, int how);
void Hpgl2Leave(Reader& r);
// Reads HP-GL/2 commands up to the next ESC (or the end), drawing as it goes.
void ReadHpgl2(Reader& r);
Point Hpgl2PenInView(const Reader& r);

// HP-GL/2 internals shared by its three files.
struct Hpgl2Command {
    std::string name;
    std::vector<double> args;
    size_t offset = 0;
    size_t Count() const { return args.size(); }
    double Arg(size_t i, double fallback = 0) const { return i < args.size() ? args[i] : fallback; }
};

struct Transforms {
    Affine userToPlu;   // identity while scaling is off
    Affine pluToUser;
    Affine pluToPixel;
};
Transforms CurrentTransforms(const Reader& r);
Affine Invert(const Affine& a);
double PixelsPerPlu(const Transforms& t);
double DiagonalPlu(const Hpgl2State& gl);   // P1 to P2

// page_reader_hpgl2_paint.cpp: strokes, moves, the polygon buffer, fills and edges.
void FlushStroke(Reader& r);
// In polygon mode the move goes into the buffer, otherwise a pen-down move extends the
// pending stroke, which is drawn when the pen lifts or another command comes.
void MovePen(Reader& r, const Transforms& t, Point plu, bool down);
void PolygonClose(Reader& r, const Transforms& t, bool leave);
void FillShape(Reader& r, const Transforms& t, const Outline& outline, bool winding, const Hpgl2Command& c);
// Fills with the pen's colour inside the frame and window (labels' glyphs).
void FillWithPen(Reader& r, const Transforms& t, const Outline& outline);
void EdgeShape(Reader& r, const Transforms& t, const Outline& outline);
// page_reader_hpgl2_draw.cpp: the drawing commands.
void RunPolylineEncoded(Reader& r, size_t offset);
void RunRectangle(Reader& r, const Hpgl2Command& c, bool relative, bool fill);
void RunCircle(Reader& r, const Hpgl2Command& c);
void RunWedge(Reader& r, const Hpgl2Command& c, bool fill);
void RunArc(Reader& r, const Hpgl2Command& c, bool relative);
void RunBezier(Reader& r, const Hpgl2Command& c, bool relative);

}  // namespace page_reader
