// The drawing commands of a job file's pages, as parsed: one record per line, in the
// sheet's own measure (0.1 mm from the top-left corner of the sheet as printed). They
// become the application's GDI calls when the page is printed (job_draw).
#pragma once
#include <windows.h>

#include <string>
#include <vector>

enum class DrawOp : BYTE {
    Pen,
    Brush,
    FillMode,
    Rop2,
    Line,
    Polyline,
    Polygon,
    PolyBezier,
    Rect,
    RoundRect,
    Ellipse,
    FillRect,
    BeginPath,
    EndPath,
    StrokePath,
    FillPath,
    StrokeAndFillPath,
    ClipRect,
    ClipEllipse,
    ClipNone,
    Font,
    TextColour,
    BkMode,
    Text,
    Image,
    PatBlt,
};

enum class JobPenStyle : BYTE { Solid, Dash, Dot, DashDot, Null };
enum class JobBrushStyle : BYTE { Solid, Null, Hatch, Pattern };
// In the order of the HS_* codes.
enum class JobHatch : BYTE { Horizontal, Vertical, FDiagonal, BDiagonal, Cross, DiagCross };
enum class JobFillMode : BYTE { Alternate, Winding };
enum class JobRop2 : BYTE { CopyPen, XorPen, MaskPen, MergePen, NotCopyPen };
enum class JobBkMode : BYTE { Opaque, Transparent };
// Font flags.
constexpr BYTE kFontBold = 1;
constexpr BYTE kFontItalic = 2;
constexpr BYTE kFontUnderline = 4;

struct DrawCommand {
    int line = 0;
    DrawOp op = DrawOp::Line;
    // Pen: JobPenStyle; Brush: JobBrushStyle; FillMode: JobFillMode; Rop2: JobRop2; BkMode:
    // JobBkMode; Font: kFont* flags.
    BYTE style = 0;
    JobHatch hatch = JobHatch::Horizontal;   // a hatched brush's lines
    INT width = 0;                           // pen width in 0.1 mm; 0: cosmetic, one pixel
    COLORREF colour = 0;                     // pen, brush, fillrect, textcolor and bkmode colour
    std::string text;                        // font: the face; text: the string (UTF-8)
    INT size = 0;                            // font: points
    INT angle = 0;                           // font: tenths of a degree, counterclockwise
    // In 0.1 mm. Text: its top-left corner. Line and the point lists: their points; boxes (rect, roundrect, ellipse,
    // fillrect, clip rect, clip ellipse, image and patblt): (left, top), (right, bottom); roundrect then
    // (corner width, corner height) as a third pair.
    std::vector<POINT> points;
    // A pattern brush's or an image's BMP file, as written, and its packed DIB, read after parsing (job_patterns).
    std::string patternFile;
    std::vector<BYTE> pattern;
    DWORD rop = 0;                           // image and patblt: the ternary raster operation (SRCCOPY, ...)
};

struct JobPage {
    int line = 0;                        // the page line
    std::vector<DrawCommand> commands;   // in file order
};

// Sheet positions and lengths are whole 0.1 mm within these bounds (10 m either way).
constexpr LONG kMaxSheetTenths = 100000;
constexpr INT kMaxPenWidth = 1000;   // 100 mm
constexpr INT kMaxFontPoints = 1000;
constexpr INT kMaxFontAngle = 3600;  // either way
