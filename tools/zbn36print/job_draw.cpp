// The drawing commands as GDI calls. Pens and brushes are made when a command sets them
// and deleted once deselected, as a careful application does; the DC keeps one of each.
#include "tools/zbn36print/job_draw.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// In the order of the job-file enums.
constexpr int kPenStyles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_NULL};
constexpr int kHatches[] = {HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL, HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS};
constexpr int kFillModes[] = {ALTERNATE, WINDING};
constexpr int kRop2s[] = {R2_COPYPEN, R2_XORPEN, R2_MASKPEN, R2_MERGEPEN, R2_NOTCOPYPEN};

// Floor division for a positive divisor.
int64_t FloorDivide(int64_t value, int64_t divisor)
{
    // C++ division rounds toward 0, so a negative value with a remainder comes out one too high:
    // -7 / 2 is -3, and -3 * 2 > -7 brings it down to -4. For 7 / 2 the 3 stays.
    const int64_t quotient = value / divisor;
    return quotient * divisor > value ? quotient - 1 : quotient;
}

// The page's pen, brush and font: what it made is deleted once the DC has let it go.
class PageObjects {
public:
    explicit PageObjects(HDC hdc) : hdc_(hdc) {}
    // Stock objects go back into the DC first, because a pen, brush or font must not be deleted
    // while it is still selected. The destructor runs on both ways out of DrawJobPage, after the
    // last command or after a failed one.
    ~PageObjects()
    {
        SelectObject(hdc_, GetStockObject(BLACK_PEN));
        SelectObject(hdc_, GetStockObject(WHITE_BRUSH));
        SelectObject(hdc_, GetStockObject(DEVICE_DEFAULT_FONT));
        Delete(&pen_);
        Delete(&brush_);
        Delete(&font_);
    }
    PageObjects(const PageObjects&) = delete;
    PageObjects& operator=(const PageObjects&) = delete;

    // Selects `object` (made here when `made`); FALSE when it is NULL or the DC refuses it.
    enum Slot { kPen, kBrush, kFont };
    // Takes over a made object whatever the outcome: on success it is kept for its slot, on
    // failure it is deleted here, so callers must not delete it. Stock objects are passed with
    // `made` false and are not stored.
    BOOL Select(HGDIOBJ object, bool made, Slot slot)
    {
        HGDIOBJ& current = slot == kPen ? pen_ : slot == kBrush ? brush_ : font_;
        const HGDIOBJ previous = object != nullptr ? SelectObject(hdc_, object) : nullptr;
        if (previous == nullptr || previous == HGDI_ERROR) {
            if (made && object != nullptr)
                DeleteObject(object);
            return FALSE;
        }
        // The old object is out of the DC by now, since the new one has taken its place, and can
        // be deleted. A stock object leaves the slot NULL, so nothing is deleted for it later.
        Delete(&current);
        current = made ? object : nullptr;
        return TRUE;
    }

private:
    static void Delete(HGDIOBJ* object)
    {
        if (*object != nullptr)
            DeleteObject(*object);
        *object = nullptr;
    }

    HDC hdc_;
    HGDIOBJ pen_ = nullptr;     // made by this page, selected
    HGDIOBJ brush_ = nullptr;
    HGDIOBJ font_ = nullptr;
};

// Carries out one page's commands. It only borrows what it points to, so the objects, the mapping
// and the error must outlive it. A NULL `warnings` turns a declined text, image or pattern blit
// into a failure of the page.
struct PageRun {
    HDC hdc;
    const SheetMapping& mapping;
    PageObjects& objects;
    JobMessage* error;
    std::vector<JobMessage>* warnings;

    BOOL Fail(const DrawCommand& command, const char* call)
    {
        error->line = command.line;
        error->text = std::string(call) + " failed (last error " + std::to_string(GetLastError()) + ")";
        return FALSE;
    }

    std::vector<POINT> Points(const DrawCommand& command) const
    {
        std::vector<POINT> points;
        points.reserve(command.points.size());
        for (const POINT& point : command.points)
            points.push_back(SheetToDevice(mapping, point));
        return points;
    }

    // (left, top, right, bottom) of a box command.
    RECT Box(const DrawCommand& command) const
    {
        // Uses the first two points only, so roundrect's third pair, a size, is not moved like a
        // position. The corners are not sorted: Image relies on the sign of the width and height.
        const POINT corner = SheetToDevice(mapping, command.points[0]);
        const POINT opposite = SheetToDevice(mapping, command.points[1]);
        return RECT{corner.x, corner.y, opposite.x, opposite.y};
    }

    BOOL Pen(const DrawCommand& command);
    BOOL Brush(const DrawCommand& command);
    BOOL Shape(const DrawCommand& command);
    BOOL Path(const DrawCommand& command);
    BOOL Clip(const DrawCommand& command);
    BOOL FillWith(const DrawCommand& command);
    BOOL Font(const DrawCommand& command);
    BOOL Background(const DrawCommand& command);
    BOOL Text(const DrawCommand& command);
    BOOL Image(const DrawCommand& command);
    BOOL PatternBlit(const DrawCommand& command);
    BOOL Warn(const DrawCommand& command, const char* call, const char* what);
    BOOL Draw(const DrawCommand& command);
};

// A cosmetic pen for width 0 and for the null pen; a geometric one otherwise, which keeps
// its dashes at any width (CreatePen would draw a wide dashed pen solid).
BOOL PageRun::Pen(const DrawCommand& command)
{
    const int style = kPenStyles[command.style];
    HGDIOBJ pen = nullptr;
    if (command.width == 0 || style == PS_NULL) {
        pen = CreatePen(style, 0, command.colour);
    } else {
        const LOGBRUSH brush = {BS_SOLID, command.colour, 0};
        pen = ExtCreatePen(static_cast<DWORD>(PS_GEOMETRIC | style), static_cast<DWORD>(PenPixels(mapping, command.width)),
                           &brush, 0, nullptr);
    }
    if (pen == nullptr)
        return Fail(command, command.width == 0 || style == PS_NULL ? "CreatePen" : "ExtCreatePen");
    return objects.Select(pen, true, PageObjects::kPen) ? TRUE : Fail(command, "SelectObject");
}

// Each branch makes or fetches a brush and hands it to Select, which replaces the page's earlier
// one. The parser leaves the style at 0, Solid, for a plain colour, and that case leaves the
// switch for the code below it.
BOOL PageRun::Brush(const DrawCommand& command)
{
    switch (static_cast<JobBrushStyle>(command.style)) {
    case JobBrushStyle::Null:
        return objects.Select(GetStockObject(NULL_BRUSH), false, PageObjects::kBrush) ? TRUE : Fail(command, "SelectObject");
    case JobBrushStyle::Hatch: {
        HBRUSH brush = CreateHatchBrush(kHatches[static_cast<int>(command.hatch)], command.colour);
        if (brush == nullptr)
            return Fail(command, "CreateHatchBrush");
        return objects.Select(brush, true, PageObjects::kBrush) ? TRUE : Fail(command, "SelectObject");
    }
    case JobBrushStyle::Pattern: {
        // The pattern bytes must already be filled in: the parser stores only the file name.
        // DIB_RGB_COLORS says that the colour table holds RGB values and not palette indexes.
        HBRUSH brush = CreateDIBPatternBrushPt(command.pattern.data(), DIB_RGB_COLORS);
        if (brush == nullptr)
            return Fail(command, "CreateDIBPatternBrushPt");
        return objects.Select(brush, true, PageObjects::kBrush) ? TRUE : Fail(command, "SelectObject");
    }
    case JobBrushStyle::Solid: break;
    }
    HBRUSH brush = CreateSolidBrush(command.colour);
    if (brush == nullptr)
        return Fail(command, "CreateSolidBrush");
    return objects.Select(brush, true, PageObjects::kBrush) ? TRUE : Fail(command, "SelectObject");
}

// The first switch takes the commands whose points form a list; the second takes those given as a
// box, which needs two points. The parser has checked the counts, so the indexes here are not
// tested again.
BOOL PageRun::Shape(const DrawCommand& command)
{
    std::vector<POINT> points = Points(command);
    const int count = static_cast<int>(points.size());
    switch (command.op) {
    case DrawOp::Line:
        if (!MoveToEx(hdc, points[0].x, points[0].y, nullptr))
            return Fail(command, "MoveToEx");
        return LineTo(hdc, points[1].x, points[1].y) ? TRUE : Fail(command, "LineTo");
    case DrawOp::Polyline: return Polyline(hdc, points.data(), count) ? TRUE : Fail(command, "Polyline");
    case DrawOp::Polygon: return Polygon(hdc, points.data(), count) ? TRUE : Fail(command, "Polygon");
    case DrawOp::PolyBezier:
        return PolyBezier(hdc, points.data(), static_cast<DWORD>(count)) ? TRUE : Fail(command, "PolyBezier");
    default: break;
    }
    const RECT box = Box(command);
    switch (command.op) {
    case DrawOp::Rect:
        return Rectangle(hdc, box.left, box.top, box.right, box.bottom) ? TRUE : Fail(command, "Rectangle");
    case DrawOp::Ellipse:
        return Ellipse(hdc, box.left, box.top, box.right, box.bottom) ? TRUE : Fail(command, "Ellipse");
    case DrawOp::RoundRect: {
        // The corner is a size and not a position, so it is scaled without taking off the margin.
        // A corner of 254 at 600 dpi is 600 pixels whatever the offset.
        const int width = static_cast<int>(TenthsToPixels(command.points[2].x, mapping.dpiX));
        const int height = static_cast<int>(TenthsToPixels(command.points[2].y, mapping.dpiY));
        return RoundRect(hdc, box.left, box.top, box.right, box.bottom, width, height) ? TRUE
                                                                                       : Fail(command, "RoundRect");
    }
    default: return Fail(command, "drawing");
    }
}

// These calls work on the one path the DC holds. The drawing calls use it up, which is why the
// parser demands a new beginpath before each further one. The default stands for
// strokeandfillpath, so Draw must send only the five path commands here.
BOOL PageRun::Path(const DrawCommand& command)
{
    switch (command.op) {
    case DrawOp::BeginPath: return BeginPath(hdc) ? TRUE : Fail(command, "BeginPath");
    case DrawOp::EndPath: return EndPath(hdc) ? TRUE : Fail(command, "EndPath");
    case DrawOp::StrokePath: return StrokePath(hdc) ? TRUE : Fail(command, "StrokePath");
    case DrawOp::FillPath: return FillPath(hdc) ? TRUE : Fail(command, "FillPath");
    default: return StrokeAndFillPath(hdc) ? TRUE : Fail(command, "StrokeAndFillPath");
    }
}

// Each clip intersects the current one; an empty result is a clip too (nothing draws).
BOOL PageRun::Clip(const DrawCommand& command)
{
    if (command.op == DrawOp::ClipNone)
        return SelectClipRgn(hdc, nullptr) != ERROR ? TRUE : Fail(command, "SelectClipRgn");
    const RECT box = Box(command);
    if (command.op == DrawOp::ClipRect)
        return IntersectClipRect(hdc, box.left, box.top, box.right, box.bottom) != ERROR
                   ? TRUE
                   : Fail(command, "IntersectClipRect");
    HRGN region = CreateEllipticRgn(box.left, box.top, box.right, box.bottom);
    if (region == nullptr)
        return Fail(command, "CreateEllipticRgn");
    // The DC keeps its own copy of the region, so the region is deleted right after, whether the
    // call worked or not.
    const int result = ExtSelectClipRgn(hdc, region, RGN_AND);
    DeleteObject(region);
    return result != ERROR ? TRUE : Fail(command, "ExtSelectClipRgn");
}

// Uses a brush of its own that is not selected, so the page's current brush and PageObjects are
// untouched. FillRect leaves out the right and bottom edges of the box.
BOOL PageRun::FillWith(const DrawCommand& command)
{
    HBRUSH brush = CreateSolidBrush(command.colour);
    if (brush == nullptr)
        return Fail(command, "CreateSolidBrush");
    const RECT box = Box(command);
    const int filled = FillRect(hdc, &box, brush);
    DeleteObject(brush);
    return filled != 0 ? TRUE : Fail(command, "FillRect");
}

// The size in points is the em height at the DC's resolution (a negative lfHeight).
BOOL PageRun::Font(const DrawCommand& command)
{
    LOGFONTW lf{};
    // A point is 1/72 inch: 12 points at 600 dpi give 12 * 600 / 72 = 100, so lfHeight is -100. A
    // positive height would mean the cell height, internal leading included, and print smaller
    // letters.
    lf.lfHeight = -static_cast<LONG>(std::lround(command.size * static_cast<double>(mapping.dpiY) / 72.0));
    lf.lfEscapement = command.angle;
    lf.lfOrientation = command.angle;
    lf.lfWeight = (command.style & kFontBold) != 0 ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (command.style & kFontItalic) != 0 ? 1 : 0;
    lf.lfUnderline = (command.style & kFontUnderline) != 0 ? 1 : 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::u16string face;
    Utf8ToUtf16(command.text, &face, false);
    // lfFaceName has room for 32 units and lf starts zeroed, so at most 31 are copied and the
    // terminating zero remains.
    face.resize(std::min<size_t>(face.size(), LF_FACESIZE - 1));
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    if (font == nullptr)
        return Fail(command, "CreateFontIndirectW");
    return objects.Select(font, true, PageObjects::kFont) ? TRUE : Fail(command, "SelectObject");
}

BOOL PageRun::Background(const DrawCommand& command)
{
    const bool opaque = static_cast<JobBkMode>(command.style) == JobBkMode::Opaque;
    if (opaque && SetBkColor(hdc, command.colour) == CLR_INVALID)
        return Fail(command, "SetBkColor");
    return SetBkMode(hdc, opaque ? OPAQUE : TRANSPARENT) != 0 ? TRUE : Fail(command, "SetBkMode");
}

BOOL PageRun::Text(const DrawCommand& command)
{
    std::u16string text;
    Utf8ToUtf16(command.text, &text, false);
    const POINT at = SheetToDevice(mapping, command.points[0]);
    if (TextOutW(hdc, at.x, at.y, text.c_str(), static_cast<int>(text.size())))
        return TRUE;
    if (warnings == nullptr)
        return Fail(command, "TextOutW");
    warnings->push_back({command.line, "TextOutW failed (last error " + std::to_string(GetLastError()) +
                                           "): the driver did not print this text"});
    return TRUE;
}

// A call the driver declined: a warning where the run takes them, else the page fails.
BOOL PageRun::Warn(const DrawCommand& command, const char* call, const char* what)
{
    if (warnings == nullptr)
        return Fail(command, call);
    warnings->push_back({command.line, std::string(call) + " failed (last error " + std::to_string(GetLastError()) +
                                           "): the driver did not print this " + what});
    return TRUE;
}

// The whole picture stretched into the box; a box given right to left or bottom to top mirrors it.
BOOL PageRun::Image(const DrawCommand& command)
{
    const auto* info = reinterpret_cast<const BITMAPINFO*>(command.pattern.data());
    const BITMAPINFOHEADER& header = info->bmiHeader;
    // A packed DIB is the header, the colour table and the pixels in one block. The table is
    // measured by biClrUsed, so whatever fills `pattern` has to give the real number of entries
    // there: a 40-byte header with 256 entries puts the pixels at 40 + 1024 = 1064.
    const BYTE* bits = command.pattern.data() + header.biSize + header.biClrUsed * sizeof(RGBQUAD);
    // A negative biHeight marks a top-down bitmap; the source height passed to StretchDIBits is
    // the plain row count, so -200 becomes 200.
    const LONG height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    const RECT box = Box(command);
    if (StretchDIBits(hdc, box.left, box.top, box.right - box.left, box.bottom - box.top, 0, 0, header.biWidth, height,
                      bits, info, DIB_RGB_COLORS, command.rop) != 0)
        return TRUE;
    return Warn(command, "StretchDIBits", "image");
}

BOOL PageRun::PatternBlit(const DrawCommand& command)
{
    const RECT box = Box(command);
    if (PatBlt(hdc, box.left, box.top, box.right - box.left, box.bottom - box.top, command.rop))
        return TRUE;
    return Warn(command, "PatBlt", "pattern blit");
}

// Sends each command to the method that knows its operands. A new DrawOp needs a case here;
// without one it ends in the failure below the switch.
BOOL PageRun::Draw(const DrawCommand& command)
{
    switch (command.op) {
    case DrawOp::Pen: return Pen(command);
    case DrawOp::Brush: return Brush(command);
    case DrawOp::FillMode:
        return SetPolyFillMode(hdc, kFillModes[command.style]) != 0 ? TRUE : Fail(command, "SetPolyFillMode");
    case DrawOp::Rop2: return SetROP2(hdc, kRop2s[command.style]) != 0 ? TRUE : Fail(command, "SetROP2");
    case DrawOp::Line:
    case DrawOp::Polyline:
    case DrawOp::Polygon:
    case DrawOp::PolyBezier:
    case DrawOp::Rect:
    case DrawOp::RoundRect:
    case DrawOp::Ellipse: return Shape(command);
    case DrawOp::FillRect: return FillWith(command);
    case DrawOp::BeginPath:
    case DrawOp::EndPath:
    case DrawOp::StrokePath:
    case DrawOp::FillPath:
    case DrawOp::StrokeAndFillPath: return Path(command);
    case DrawOp::ClipRect:
    case DrawOp::ClipEllipse:
    case DrawOp::ClipNone: return Clip(command);
    case DrawOp::Font: return Font(command);
    case DrawOp::TextColour:
        return SetTextColor(hdc, command.colour) != CLR_INVALID ? TRUE : Fail(command, "SetTextColor");
    case DrawOp::BkMode: return Background(command);
    case DrawOp::Text: return Text(command);
    case DrawOp::Image: return Image(command);
    case DrawOp::PatBlt: return PatternBlit(command);
    }
    return Fail(command, "drawing");
}

// The DC's first state, set again for every page: a page draws the same wherever it stands.
BOOL ResetPageState(HDC hdc, const JobPage& page, JobMessage* error)
{
    const char* failed = nullptr;
    // The chain stops at the first call that fails and keeps a name for the message. It runs
    // before this page's PageObjects exists, and the one of the page before has already taken its
    // own objects out of the DC.
    if (SelectObject(hdc, GetStockObject(BLACK_PEN)) == nullptr || SelectObject(hdc, GetStockObject(WHITE_BRUSH)) == nullptr ||
        SelectObject(hdc, GetStockObject(DEVICE_DEFAULT_FONT)) == nullptr)
        failed = "SelectObject";
    else if (SetPolyFillMode(hdc, ALTERNATE) == 0)
        failed = "SetPolyFillMode";
    else if (SetROP2(hdc, R2_COPYPEN) == 0)
        failed = "SetROP2";
    else if (SelectClipRgn(hdc, nullptr) == ERROR)
        failed = "SelectClipRgn";
    else if (SetTextColor(hdc, RGB(0, 0, 0)) == CLR_INVALID)
        failed = "SetTextColor";
    else if (SetBkColor(hdc, RGB(255, 255, 255)) == CLR_INVALID || SetBkMode(hdc, OPAQUE) == 0)
        failed = "SetBkMode";
    else if (SetTextAlign(hdc, TA_TOP | TA_LEFT) == GDI_ERROR)
        failed = "SetTextAlign";
    else if (SetStretchBltMode(hdc, COLORONCOLOR) == 0)
        failed = "SetStretchBltMode";
    if (failed == nullptr)
        return TRUE;
    error->line = page.line;
    error->text = std::string(failed) + " failed (last error " + std::to_string(GetLastError()) + ")";
    return FALSE;
}

}  // namespace

// The DC's origin is the corner of the printable area, not of the sheet, hence the offsets. The
// resolution is checked since a dpi of 0 would scale every position to the same point.
BOOL QuerySheetMapping(HDC hdc, SheetMapping* mapping)
{
    mapping->dpiX = GetDeviceCaps(hdc, LOGPIXELSX);
    mapping->dpiY = GetDeviceCaps(hdc, LOGPIXELSY);
    mapping->offsetX = GetDeviceCaps(hdc, PHYSICALOFFSETX);
    mapping->offsetY = GetDeviceCaps(hdc, PHYSICALOFFSETY);
    return mapping->dpiX > 0 && mapping->dpiY > 0;
}

// Computes tenths * dpi / 254, as an inch is 254 tenths of a millimetre, doubled so that a half
// can be added in whole numbers. At 601 dpi, 127 is 300.5 pixels and gives 152908 / 508 = 301;
// -127 gives -152400 / 508 = -300. The product is formed in 64 bits, since a long position at a
// high resolution may not fit in 32.
LONG TenthsToPixels(LONG tenths, int dpi)
{
    return static_cast<LONG>(FloorDivide(2 * static_cast<int64_t>(tenths) * dpi + 254, 508));
}

// With 600 dpi and an offset of 100, the position 254 becomes 600 - 100 = 500. Positions inside
// the unprintable margin come out negative, which GDI accepts and clips.
POINT SheetToDevice(const SheetMapping& mapping, POINT tenths)
{
    return POINT{TenthsToPixels(tenths.x, mapping.dpiX) - mapping.offsetX,
                 TenthsToPixels(tenths.y, mapping.dpiY) - mapping.offsetY};
}

// The horizontal resolution stands for both directions. At 72 dpi a width of 1 gives 398 / 508 = 0
// pixels, which is raised to 1 so that a thin pen keeps a real width.
int PenPixels(const SheetMapping& mapping, INT tenths)
{
    if (tenths <= 0)
        return 0;
    const LONG pixels = TenthsToPixels(tenths, mapping.dpiX);
    return pixels < 1 ? 1 : static_cast<int>(pixels);
}

// `objects` is declared before `run`, which refers to it, and cleans up the DC when the function
// returns. Commands run in file order, since a state command holds for those after it.
BOOL DrawJobPage(HDC hdc, const SheetMapping& mapping, const JobPage& page, JobMessage* error,
                 std::vector<JobMessage>* warnings)
{
    if (!ResetPageState(hdc, page, error))
        return FALSE;
    PageObjects objects(hdc);
    PageRun run{hdc, mapping, objects, error, warnings};
    for (const DrawCommand& command : page.commands)
        if (!run.Draw(command))
            return FALSE;
    return TRUE;
}
