// The drawn examples printed at 300, 600 and 1200 dpi and read back by the page reader,
// against the drawing the job asked for rendered here straight from its commands: every
// mark on the page is one the job drew (within two reader pixels), and every solid mark
// the job drew is on the page. Marks are compared as ink, not by colour: the driver's
// palette writers are still least forms, so every mark prints in the black of pen 1.
// The page set-up is a least form too: it sends no margins, so the picture frame's corner
// (the printable area's) sits at the PCL default place, the logical page's left edge at the
// default top margin; the expected drawing is moved there from the printable corner.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/host_fixture.h"
#include "tests/support/page_reader.h"
#include "tests/tools/program_run.h"
#include "tools/zbn36print/job_devmode.h"
#include "tools/zbn36print/job_draw.h"
#include "tools/zbn36print/job_file.h"
#include "tools/zbn36print/job_print.h"

namespace {

constexpr double kReaderDpi = 200;
constexpr int kTolerance = 2;               // reader pixels either way
constexpr uint32_t kDontCare = 0xFF000000;  // in the required picture: may or may not be marked
// Where the least page set-up leaves the frame's corner on A4 (metric) portrait, inches.
// The frame's corner as the sheet set-up places it on A4: the logical page's left offset
// (71 dots) and the printable offset of the page (50 dots) across, the top margin of one
// line at 6 lines per inch down.
constexpr double kFrameLeftInches = (71.0 + 50.0) / 300;
constexpr double kFrameTopInches = 1.0 / 6;

uint32_t Rgb(COLORREF colour) { return GetRValue(colour) << 16 | GetGValue(colour) << 8 | GetBValue(colour); }

// The job's drawing on a sheet of `widthMm` x `heightMm` at the reader's resolution, as GDI
// and the printer draw it at the mapping's resolution: sheet positions snapped to device
// pixels first.
// `required` paints what must show: dashed pens and pens thinner than two reader pixels
// (the printer's dashes and hair lines are its own) and hatch fills become kDontCare;
// otherwise they are painted solid in their colour (what may show).
class ExpectedPage {
public:
    ExpectedPage(double widthMm, double heightMm, const SheetMapping& mapping, bool required)
        : mapping_(mapping), printDpi_(mapping.dpiX), required_(required)
    {
        width_ = static_cast<int>(std::lround(widthMm / 25.4 * kReaderDpi));
        height_ = static_cast<int>(std::lround(heightMm / 25.4 * kReaderDpi));
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
        cr_ = cairo_create(surface_);
        cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
        cairo_set_source_rgb(cr_, 1, 1, 1);
        cairo_paint(cr_);
    }
    ~ExpectedPage()
    {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    ExpectedPage(const ExpectedPage&) = delete;
    ExpectedPage& operator=(const ExpectedPage&) = delete;

    void Draw(const JobPage& page)
    {
        for (const DrawCommand& command : page.commands)
            Command(command);
    }

    // 0x00RRGGBB, or kDontCare.
    std::vector<uint32_t> Pixels()
    {
        cairo_surface_flush(surface_);
        const unsigned char* data = cairo_image_surface_get_data(surface_);
        const int stride = cairo_image_surface_get_stride(surface_);
        std::vector<uint32_t> pixels(static_cast<size_t>(width_) * height_);
        for (int y = 0; y < height_; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
            for (int x = 0; x < width_; ++x) {
                const uint32_t argb = row[x];
                pixels[static_cast<size_t>(y) * width_ + x] = (argb >> 24) == 0xFF ? (argb & 0xFFFFFF) : kDontCare;
            }
        }
        return pixels;
    }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    // A sheet position in 0.1 mm: its device pixel at the print resolution, then the reader's
    // pixel with the device's origin at the frame's corner.
    double AtX(LONG tenths) const
    {
        const LONG device = SheetToDevice(mapping_, POINT{tenths, 0}).x;
        return (static_cast<double>(device) / printDpi_ + kFrameLeftInches) * kReaderDpi;
    }
    double AtY(LONG tenths) const
    {
        const LONG device = SheetToDevice(mapping_, POINT{0, tenths}).y;
        return (static_cast<double>(device) / printDpi_ + kFrameTopInches) * kReaderDpi;
    }
    double Length(LONG tenths) const { return AtX(tenths) - AtX(0); }
    double DevicePixel() const { return kReaderDpi / printDpi_; }

    void Paint(uint32_t rgb, bool dontCare)
    {
        if (dontCare && required_)
            cairo_set_source_rgba(cr_, 0, 0, 0, 0);   // clear: kDontCare
        else
            cairo_set_source_rgb(cr_, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
        cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    }

    // The outline of a box as GDI draws it: through its first pixel and its last (right and bottom less one).
    void BoxPath(const DrawCommand& command)
    {
        const double one = DevicePixel();
        const double x0 = AtX(command.points[0].x), y0 = AtY(command.points[0].y);
        const double x1 = AtX(command.points[1].x) - one, y1 = AtY(command.points[1].y) - one;
        switch (command.op) {
        case DrawOp::Ellipse: EllipsePath(x0, y0, x1, y1); break;
        case DrawOp::RoundRect: {
            const double rx = std::min(Length(command.points[2].x) / 2, (x1 - x0) / 2);
            const double ry = std::min(Length(command.points[2].y) / 2, (y1 - y0) / 2);
            cairo_new_sub_path(cr_);
            Corner(x1 - rx, y0 + ry, rx, ry, -M_PI / 2, 0);
            Corner(x1 - rx, y1 - ry, rx, ry, 0, M_PI / 2);
            Corner(x0 + rx, y1 - ry, rx, ry, M_PI / 2, M_PI);
            Corner(x0 + rx, y0 + ry, rx, ry, M_PI, 3 * M_PI / 2);
            cairo_close_path(cr_);
            break;
        }
        default: cairo_rectangle(cr_, x0, y0, x1 - x0, y1 - y0); break;
        }
    }
    void EllipsePath(double x0, double y0, double x1, double y1)
    {
        cairo_save(cr_);
        cairo_translate(cr_, (x0 + x1) / 2, (y0 + y1) / 2);
        cairo_scale(cr_, std::max((x1 - x0) / 2, 0.01), std::max((y1 - y0) / 2, 0.01));
        cairo_new_sub_path(cr_);
        cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
        cairo_close_path(cr_);
        cairo_restore(cr_);
    }
    void Corner(double cx, double cy, double rx, double ry, double from, double to)
    {
        cairo_save(cr_);
        cairo_translate(cr_, cx, cy);
        cairo_scale(cr_, std::max(rx, 0.01), std::max(ry, 0.01));
        cairo_arc(cr_, 0, 0, 1, from, to);
        cairo_restore(cr_);
    }

    void FigurePath(const DrawCommand& command)
    {
        switch (command.op) {
        case DrawOp::Line:
        case DrawOp::Polyline:
        case DrawOp::Polygon:
            cairo_move_to(cr_, AtX(command.points[0].x), AtY(command.points[0].y));
            for (size_t i = 1; i < command.points.size(); ++i)
                cairo_line_to(cr_, AtX(command.points[i].x), AtY(command.points[i].y));
            if (command.op == DrawOp::Polygon)
                cairo_close_path(cr_);
            break;
        case DrawOp::PolyBezier:
            cairo_move_to(cr_, AtX(command.points[0].x), AtY(command.points[0].y));
            for (size_t i = 1; i + 2 < command.points.size(); i += 3)
                cairo_curve_to(cr_, AtX(command.points[i].x), AtY(command.points[i].y), AtX(command.points[i + 1].x),
                               AtY(command.points[i + 1].y), AtX(command.points[i + 2].x), AtY(command.points[i + 2].y));
            break;
        default: BoxPath(command); break;
        }
    }

    bool Closed(DrawOp op) const { return op != DrawOp::Line && op != DrawOp::Polyline && op != DrawOp::PolyBezier; }

    void Fill()
    {
        if (brush_ == JobBrushStyle::Null)
            return;
        cairo_set_fill_rule(cr_, winding_ ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        Paint(brushColour_, brush_ == JobBrushStyle::Hatch);
        cairo_fill_preserve(cr_);
    }
    void Stroke()
    {
        if (penStyle_ == JobPenStyle::Null)
            return;
        double width = penWidth_ == 0 ? DevicePixel() : std::max(Length(penWidth_), DevicePixel());
        if (!required_)
            width = std::max(width, 1.0);   // what may show: a hair line lights whole reader pixels
        cairo_set_line_width(cr_, width);
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
        Paint(penColour_, penStyle_ != JobPenStyle::Solid || width < 2);
        cairo_stroke_preserve(cr_);
    }
    void Draw(bool fill, bool stroke)
    {
        if (fill)
            Fill();
        if (stroke)
            Stroke();
        cairo_new_path(cr_);
    }

    void Clip()
    {
        cairo_reset_clip(cr_);
        for (const DrawCommand& clip : clips_) {
            cairo_new_path(cr_);
            const double x0 = AtX(clip.points[0].x), y0 = AtY(clip.points[0].y);
            const double x1 = AtX(clip.points[1].x), y1 = AtY(clip.points[1].y);
            if (clip.op == DrawOp::ClipRect)
                cairo_rectangle(cr_, x0, y0, x1 - x0, y1 - y0);
            else
                EllipsePath(x0, y0, x1, y1);
            cairo_clip(cr_);
        }
    }

    void Command(const DrawCommand& command)
    {
        switch (command.op) {
        case DrawOp::Pen:
            penStyle_ = static_cast<JobPenStyle>(command.style);
            penWidth_ = command.width;
            penColour_ = Rgb(command.colour);
            return;
        case DrawOp::Brush:
            brush_ = static_cast<JobBrushStyle>(command.style);
            brushColour_ = Rgb(command.colour);
            return;
        case DrawOp::FillMode: winding_ = command.style == static_cast<BYTE>(JobFillMode::Winding); return;
        case DrawOp::Rop2: return;   // the examples draw with copypen
        case DrawOp::BeginPath:
            inPath_ = true;
            cairo_new_path(cr_);
            return;
        case DrawOp::EndPath:
            inPath_ = false;
            path_ = cairo_copy_path(cr_);
            cairo_new_path(cr_);
            return;
        case DrawOp::StrokePath:
        case DrawOp::FillPath:
        case DrawOp::StrokeAndFillPath:
            cairo_new_path(cr_);
            cairo_append_path(cr_, path_);
            cairo_path_destroy(path_);
            path_ = nullptr;
            Draw(command.op != DrawOp::StrokePath, command.op != DrawOp::FillPath);
            return;
        case DrawOp::ClipRect:
        case DrawOp::ClipEllipse:
            clips_.push_back(command);
            Clip();
            return;
        case DrawOp::ClipNone:
            clips_.clear();
            Clip();
            return;
        case DrawOp::FillRect: {
            const double x0 = AtX(command.points[0].x), y0 = AtY(command.points[0].y);
            cairo_rectangle(cr_, x0, y0, AtX(command.points[1].x) - x0, AtY(command.points[1].y) - y0);
            Paint(Rgb(command.colour), false);
            cairo_fill(cr_);
            return;
        }
        default: break;
        }
        FigurePath(command);
        if (!inPath_)
            Draw(Closed(command.op), true);
    }

    SheetMapping mapping_;
    int printDpi_;
    bool required_;
    int width_ = 0;
    int height_ = 0;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    JobPenStyle penStyle_ = JobPenStyle::Solid;
    INT penWidth_ = 0;
    uint32_t penColour_ = 0;
    JobBrushStyle brush_ = JobBrushStyle::Solid;
    uint32_t brushColour_ = 0xFFFFFF;
    bool winding_ = false;
    bool inPath_ = false;
    cairo_path_t* path_ = nullptr;
    std::vector<DrawCommand> clips_;
};

struct Mismatch {
    size_t count = 0;
    std::string first;   // where the first few are, in mm from the sheet's corner
};

void Note(Mismatch* mismatch, int x, int y, uint32_t colour)
{
    if (mismatch->count++ < 5) {
        char text[80];
        std::snprintf(text, sizeof(text), " (%.1f, %.1f) mm #%06X;", x * 25.4 / kReaderDpi, y * 25.4 / kReaderDpi,
                      colour);
        mismatch->first += text;
    }
}

bool IsMark(uint32_t pixel) { return pixel != page_reader::kWhite && pixel != kDontCare; }

// Marks of `found` without a mark of `wanted` within kTolerance pixels.
Mismatch Unexplained(const std::vector<uint32_t>& found, const std::vector<uint32_t>& wanted, int width, int height)
{
    Mismatch mismatch;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = found[static_cast<size_t>(y) * width + x];
            if (!IsMark(pixel) || IsMark(wanted[static_cast<size_t>(y) * width + x]))
                continue;
            bool explained = false;
            for (int dy = -kTolerance; dy <= kTolerance && !explained; ++dy)
                for (int dx = -kTolerance; dx <= kTolerance && !explained; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    explained = nx >= 0 && ny >= 0 && nx < width && ny < height &&
                                IsMark(wanted[static_cast<size_t>(ny) * width + nx]);
                }
            if (!explained)
                Note(&mismatch, x, y, pixel);
        }
    return mismatch;
}

class DrawnPageReaderTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        JobMessage error;
        ASSERT_TRUE(InstallToolPrinter({ZBN36_PACKAGE_SOURCE_DIR, ZBN36_PACKAGE_BUILD_DIR, ZBN36_RENDER_LIBRARY,
                                        ZBN36_UI_LIBRARY},
                                       &error))
            << error.text;
    }

    // The printer DC's resolution and printable offset for the job's settings, as the tool prints it.
    static SheetMapping MappingFor(const JobFile& job)
    {
        PrinterSession session;
        JobMessage error;
        SheetMapping mapping;
        EXPECT_TRUE(OpenToolPrinter(&session, &error) && ApplyJobSettings(job, &session.holder, &error)) << error.text;
        HDC hdc = CreateDCW(nullptr, kToolPrinterName, nullptr, session.holder.devmode);
        EXPECT_NE(nullptr, hdc);
        if (hdc != nullptr) {
            EXPECT_TRUE(QuerySheetMapping(hdc, &mapping));
            DeleteDC(hdc);
        }
        return mapping;
    }
};

TEST_F(DrawnPageReaderTest, DrawnExamplesPrintWhereTheJobPutTheirShapes)
{
    const struct {
        int printMode;
        int dpi;
    } resolutions[] = {{-1, 300}, {-2, 600}, {-4, 1200}};
    // clipped.job waits for the engine's raster drawing: strokes on its elliptic clip go there.
    for (const char* example : {"shapes", "hatches"}) {
        const std::string path = std::string(ZBN36_EXAMPLES_DIR) + "/" + example + ".job";
        const std::string text = ReadFile(path);
        JobFile job;
        JobMessage error;
        ASSERT_TRUE(ParseJobFile(text, &job, &error)) << example << ":" << error.line << ": " << error.text;
        for (const auto& resolution : resolutions) {
            SCOPED_TRACE(std::string(example) + " at " + std::to_string(resolution.dpi) + " dpi");
            // The mode's resolution in dmPrintQuality too, as the driver's pages write them.
            const std::string variantText = text + "\nsetting PrintMode = " + std::to_string(resolution.printMode) +
                                            "\nsetting dmPrintQuality = " + std::to_string(resolution.dpi) + "\n";
            JobFile variant;
            ASSERT_TRUE(ParseJobFile(variantText, &variant, &error)) << error.text;
            const SheetMapping mapping = MappingFor(variant);
            ASSERT_EQ(resolution.dpi, mapping.dpiX);
            const std::string variantPath = root_ + "/" + example + ".job";
            std::ofstream(variantPath, std::ios::binary) << variantText;
            const std::string stream = PrintJob(variantPath, root_ + "/drawn.prn");
            page_reader::ReaderOptions options;
            options.dpi = kReaderDpi;
            const page_reader::ReadResult read = page_reader::ReadPrinterStream(stream, options);
            EXPECT_TRUE(read.unknown.empty()) << page_reader::UnknownText(read);
            ASSERT_EQ(job.drawnPages.size(), read.pages.size());
            for (size_t i = 0; i < read.pages.size(); ++i) {
                const page_reader::PageBitmap& actual = read.pages[i].bitmap;
                ExpectedPage allowed(210, 297, mapping, false);
                ExpectedPage required(210, 297, mapping, true);
                ASSERT_EQ(allowed.Width(), actual.width);
                ASSERT_EQ(allowed.Height(), actual.height);
                allowed.Draw(job.drawnPages[i]);
                required.Draw(job.drawnPages[i]);
                const Mismatch extra = Unexplained(actual.rgb, allowed.Pixels(), actual.width, actual.height);
                EXPECT_EQ(0u, extra.count) << "marks the job did not draw:" << extra.first;
                const Mismatch missing = Unexplained(required.Pixels(), actual.rgb, actual.width, actual.height);
                EXPECT_EQ(0u, missing.count) << "drawn by the job, not on the page:" << missing.first;
            }
        }
    }
}

// The clipped example, whose stripes wait for the engine's raster drawing, still reads whole.
TEST_F(DrawnPageReaderTest, EveryDrawnExampleReadsWithoutUnknownCommands)
{
    for (const char* example : {"shapes", "clipped", "hatches", "patterns"}) {
        SCOPED_TRACE(example);
        const std::string stream =
            PrintJob(std::string(ZBN36_EXAMPLES_DIR) + "/" + example + ".job", root_ + "/drawn.prn");
        const page_reader::ReadResult read = page_reader::ReadPrinterStream(stream);
        EXPECT_TRUE(read.unknown.empty()) << page_reader::UnknownText(read);
        ASSERT_EQ(1u, read.pages.size());
        EXPECT_TRUE(read.pages[0].marked);
    }
}

}  // namespace

namespace {

// The pattern example's fills show their patterns: the middle of each filled shape holds ink
// and paper (or the pattern's two colours), not one solid colour.
TEST_F(DrawnPageReaderTest, PatternFillsShowTheirPatterns)
{
    const std::string path = std::string(ZBN36_EXAMPLES_DIR) + "/patterns.job";
    JobFile job;
    JobMessage error;
    ASSERT_TRUE(ParseJobFile(ReadFile(path), &job, &error)) << error.text;
    const SheetMapping mapping = MappingFor(job);
    ASSERT_GT(mapping.dpiX, 0);
    const std::string stream = PrintJob(path, root_ + "/patterns.prn");
    page_reader::ReaderOptions options;
    options.dpi = kReaderDpi;
    const page_reader::ReadResult read = page_reader::ReadPrinterStream(stream, options);
    EXPECT_TRUE(read.unknown.empty()) << page_reader::UnknownText(read);
    ASSERT_EQ(1u, read.pages.size());
    const page_reader::PageBitmap& page = read.pages[0].bitmap;
    const struct {
        const char* fill;
        POINT centre;   // 0.1 mm on the sheet
    } kFills[] = {
        {"bricks, 1 bit", {550, 450}},   {"checks, 4 bits", {1450, 450}},    {"stripes, 8 bits", {550, 1150}},
        {"dots, 24 bits", {1450, 1150}}, {"hatch diagcross", {550, 1850}}, {"hatch cross", {1450, 1950}},
    };
    for (const auto& fill : kFills) {
        SCOPED_TRACE(fill.fill);
        const POINT device = SheetToDevice(mapping, fill.centre);
        const int cx = static_cast<int>((static_cast<double>(device.x) / mapping.dpiX + kFrameLeftInches) * kReaderDpi);
        const int cy = static_cast<int>((static_cast<double>(device.y) / mapping.dpiY + kFrameTopInches) * kReaderDpi);
        std::set<uint32_t> colours;
        for (int y = cy - 20; y <= cy + 20; ++y)
            for (int x = cx - 20; x <= cx + 20; ++x)
                if (page.Inside(x, y))
                    colours.insert(page.At(x, y));
        EXPECT_GE(colours.size(), 2u) << "a solid fill at (" << cx << ", " << cy << ")";
    }
}

}  // namespace
