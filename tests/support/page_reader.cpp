// The page reader's entry: splits the stream into PJL, PCL and HP-GL/2 by the
// universal exit and the context switches, keeps the job's default paper from the PJL
// header and turns every ejected page into a bitmap.
#include "tests/support/page_reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "tests/support/page_reader_state.h"

namespace page_reader {

namespace {

// Reports beyond this number are only counted, which bounds the list for a stream that is
// unreadable throughout.
constexpr size_t kMaxUnknown = 1000;
const std::string kUniversalExit = "\x1b%-12345X";

// Logical page offsets of the public page sizes: a quarter inch across portrait and a
// fifth across landscape for inch sizes, 71 and 59 dots of 300 dpi for metric ones.
constexpr double kInchLeft = 0.25, kInchLeftLandscape = 0.2;
constexpr double kMetricLeft = 71.0 / 300, kMetricLeftLandscape = 59.0 / 300;
// Letter is 215.9 by 279.4 mm, so a header that says 216 by 279 is off by 0.1 and 0.4 and still
// finds its row.
constexpr double kSnapMm = 1.3;   // the header's whole millimetres round a size up

struct PaperRow {
    int code;
    double width;   // portrait, in the row's unit
    double height;
    bool metric;
};
constexpr PaperRow kPaperRows[] = {
    {1, 7.25, 10.5, false},  // Executive
    {2, 8.5, 11, false},     // Letter
    {3, 8.5, 14, false},     // Legal
    {6, 11, 17, false},      // Ledger
    {24, 105, 148, true},    // A6
    {25, 148, 210, true},    // A5
    {26, 210, 297, true},    // A4
    {27, 297, 420, true},    // A3
    {45, 182, 257, true},    // JIS B5
    {46, 257, 364, true},    // JIS B4
    {71, 100, 148, true},    // Hagaki
    {72, 148, 200, true},    // Oufuku-Hagaki
    {80, 3.875, 7.5, false}, // Monarch
    {81, 4.125, 9.5, false}, // Commercial 10
    {90, 110, 220, true},    // DL
    {91, 162, 229, true},    // C5
    {100, 176, 250, true},   // B5 envelope
};

// Metric rows are divided by the millimetres per inch, so a PaperSize is in inches whichever unit
// its row uses: A4's 210 becomes about 8.27.
PaperSize FromRow(const PaperRow& row)
{
    PaperSize paper;
    paper.code = row.code;
    const double unit = row.metric ? 1 / kMmPerInch : 1;
    paper.width = row.width * unit;
    paper.height = row.height * unit;
    paper.leftPortrait = row.metric ? kMetricLeft : kInchLeft;
    paper.leftLandscape = row.metric ? kMetricLeftLandscape : kInchLeftLandscape;
    return paper;
}

// A size in millimetres: the public size it rounds from, or a custom one.
PaperSize PaperFromMm(double widthMm, double heightMm)
{
    // The first row within the tolerance wins, and each row is tried upright before it is tried
    // turned. 297 by 210 thus becomes A4 with width and height exchanged, while code and left
    // offsets stay those of the row.
    for (const PaperRow& row : kPaperRows) {
        const double unit = row.metric ? 1 : kMmPerInch;
        const double w = row.width * unit, h = row.height * unit;
        if (std::fabs(w - widthMm) <= kSnapMm && std::fabs(h - heightMm) <= kSnapMm)
            return FromRow(row);
        if (std::fabs(h - widthMm) <= kSnapMm && std::fabs(w - heightMm) <= kSnapMm) {
            PaperSize turned = FromRow(row);
            std::swap(turned.width, turned.height);
            return turned;
        }
    }
    PaperSize paper;
    // A code no row of the table has, so FindPaperCode doesn't find a custom size by it.
    paper.code = 101;
    paper.width = widthMm / kMmPerInch;
    paper.height = heightMm / kMmPerInch;
    paper.leftPortrait = kMetricLeft;
    paper.leftLandscape = kMetricLeftLandscape;
    return paper;
}

bool StartsWith(const std::string& text, size_t at, const std::string& prefix)
{
    // Close to the end of the text compare sees a shorter piece, which is unequal to the prefix.
    // The position must not lie beyond the end, or compare throws.
    return text.compare(at, prefix.size(), prefix) == 0;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text)
{
    size_t from = 0, to = text.size();
    while (from < to && std::isspace(static_cast<unsigned char>(text[from])))
        ++from;
    while (to > from && std::isspace(static_cast<unsigned char>(text[to - 1])))
        --to;
    return text.substr(from, to - from);
}

// The value of "@PJL SET NAME=value", empty when the line sets something else.
bool PjlSetValue(const std::string& upper, const std::string& name, std::string* value)
{
    const std::string prefix = "@PJL SET " + name;
    if (upper.compare(0, prefix.size(), prefix) != 0)
        return false;
    const size_t equals = upper.find('=', prefix.size());
    // Only blanks may stand between the name and the equals sign, so a longer name that merely
    // begins with this one is refused. The value is written only when the result is true.
    if (equals == std::string::npos || Trim(upper.substr(prefix.size(), equals - prefix.size())) != "")
        return false;
    *value = Trim(upper.substr(equals + 1));
    return true;
}

struct JobDimensions {
    double width = 0;   // millimetres, 0 until given
    double height = 0;
};

// The printer's own paper-dimension lines of the job header, in millimetres or inches.
void TakeDimensionLine(Reader& r, JobDimensions* dims, const std::string& upper)
{
    struct Row {
        const char* name;
        double toMm;
        bool width;
    };
    static constexpr Row kRows[] = {
        {"QELXDIMENSIONMILLIMETER", 1, true},
        {"QELYDIMENSIONMILLIMETER", 1, false},
        {"QELXDIMENSIONINCH", kMmPerInch, true},
        {"QELYDIMENSIONINCH", kMmPerInch, false},
    };
    std::string value;
    for (const Row& row : kRows) {
        if (!PjlSetValue(upper, row.name, &value))
            continue;
        const double number = std::atof(value.c_str()) * row.toMm;
        // atof gives 0 for text that is no number, so such a line, like a zero or negative size,
        // leaves the dimensions as they were.
        if (number <= 0)
            return;
        (row.width ? dims->width : dims->height) = number;
        // The paper is worked out once both sides are known, in whichever order the lines come. An
        // X of 8.5 inches and a Y of 11 give 215.9 and 279.4 mm, which is Letter. A later line for
        // one side works it out again with the other side kept.
        if (dims->width > 0 && dims->height > 0)
            r.jobPaper = PaperFromMm(dims->width, dims->height);
        return;
    }
}

// Bytes of binary data a PJL line announces with DATA=H<hex count>.
size_t PjlDataLength(const std::string& upper)
{
    const size_t at = upper.find("DATA=H");
    if (at == std::string::npos)
        return 0;
    size_t length = 0;
    // Reads hex digits up to the first other character, so "DATA=H1F" gives 31. The limit of 12
    // digits keeps the sum within 48 bits, and adding it to a stream position can't overflow a
    // 64-bit size.
    for (size_t i = at + 6, digits = 0; i < upper.size() && digits < 12; ++i, ++digits) {
        const char c = upper[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0)
            break;
        length = length * 16 + static_cast<size_t>(digit);
    }
    return length;
}

void EnterLanguage(Reader& r, size_t offset, const std::string& line, const std::string& upper)
{
    const size_t equals = upper.find('=');
    const std::string language = equals == std::string::npos ? "" : Trim(upper.substr(equals + 1));
    if (language == "PCL") {
        PclReset(r);
        r.mode = Mode::Pcl;
        return;
    }
    Report(r, offset, line, "a language the reader does not read; skipped to the next UEL");
    // The position is left on the exit sequence itself and the mode stays PJL, so the next ReadPjl
    // call consumes it. Without another one the rest of the stream is skipped.
    const size_t next = r.data->find(kUniversalExit, r.pos);
    r.pos = next == std::string::npos ? r.data->size() : next;
}

void ReadPjl(Reader& r, JobDimensions* dims)
{
    const std::string& data = *r.data;
    // The exit sequence is just stepped over here, as the reader is already in PJL mode.
    if (StartsWith(data, r.pos, kUniversalExit)) {
        r.pos += kUniversalExit.size();
        return;
    }
    const unsigned char c = static_cast<unsigned char>(data[r.pos]);
    if (c == '\r' || c == '\n' || c == ' ' || c == '\t' || c == 0) {
        ++r.pos;
        return;
    }
    if (!StartsWith(data, r.pos, "@PJL")) {
        Report(r, r.pos, Printable(data.substr(r.pos, 8)), "data outside PJL; read as PCL");
        PclReset(r);
        r.mode = Mode::Pcl;
        return;
    }
    const size_t offset = r.pos;
    // A line runs to the line feed, or to the end of the stream when the last one has none. A
    // carriage return before the line feed is not kept.
    size_t end = data.find('\n', r.pos);
    if (end == std::string::npos)
        end = data.size();
    std::string line = data.substr(r.pos, end - r.pos);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    r.pos = std::min(data.size(), end + 1);
    r.result.pjl.push_back(line);
    // Names are compared in upper case, while the result keeps the line as it was sent.
    const std::string upper = Upper(line);
    if (upper.compare(0, 19, "@PJL ENTER LANGUAGE") == 0) {
        EnterLanguage(r, offset, line, upper);
        return;
    }
    TakeDimensionLine(r, dims, upper);
    // Binary data starts right after its line and is skipped, as it could contain anything, even
    // text that looks like PJL. A length beyond the end of the stream stops at the end.
    r.pos = std::min(data.size(), r.pos + PjlDataLength(upper));
}

// Takes the shape from the current PCL state and allocates no pixels. An odd orientation exchanges
// the sides: Letter at 300 dpi is 2550 by 3300 pixels with orientation 0 and 3300 by 2550 with
// orientation 1.
PrintedPage BlankPage(const Reader& r)
{
    PrintedPage page;
    page.orientation = r.pcl.orientation;
    const bool turned = (page.orientation & 1) != 0;
    page.widthInches = turned ? r.pcl.paper.height : r.pcl.paper.width;
    page.heightInches = turned ? r.pcl.paper.width : r.pcl.paper.height;
    const double dpi = r.options->dpi;
    page.bitmap.dpi = dpi;
    // A size no page has gives an empty bitmap (and a report when drawn on).
    const auto pixels = [dpi](double inches) {
        // The range is checked before rounding, so the conversion to int can't overflow; a value
        // that is not a number fails both comparisons and gives 0.
        const double n = inches * dpi;
        return n > 0 && n < 1.0e6 ? static_cast<int>(std::lround(n)) : 0;
    };
    page.bitmap.width = pixels(page.widthInches);
    page.bitmap.height = pixels(page.heightInches);
    return page;
}

}  // namespace

void Report(Reader& r, size_t offset, const std::string& command, const std::string& why)
{
    if (r.result.unknown.size() >= kMaxUnknown) {
        ++r.unknownDropped;
        return;
    }
    r.result.unknown.push_back("@" + std::to_string(offset) + " " + command + ": " + why);
}

// Makes bytes fit for a report line: the bytes 1B 45 0A come out as "ESCE\x0A".
std::string Printable(const std::string& bytes)
{
    std::string text;
    for (unsigned char c : bytes) {
        if (c == 0x1B) {
            text += "ESC";
        } else if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02X", c);
            text += hex;
        }
    }
    return text;
}

// The caller's paper is written only when the code is found.
bool FindPaperCode(int code, PaperSize* paper)
{
    for (const PaperRow& row : kPaperRows) {
        if (row.code == code) {
            *paper = FromRow(row);
            return true;
        }
    }
    return false;
}

double LogicalLeft(const Reader& r)
{
    // An offset of zero or more in the options overrides the paper's own; a negative one means
    // that the paper and orientation decide. The registration shift is added in both cases.
    if (r.options->logicalLeftInches >= 0)
        return r.options->logicalLeftInches + r.pcl.registrationLeft;
    const bool turned = (r.pcl.orientation & 1) != 0;
    return (turned ? r.pcl.paper.leftLandscape : r.pcl.paper.leftPortrait) + r.pcl.registrationLeft;
}

double LogicalTop(const Reader& r)
{
    return r.options->logicalTopInches + r.pcl.registrationTop;
}

double LogicalWidth(const Reader& r)
{
    const bool turned = (r.pcl.orientation & 1) != 0;
    const double across = turned ? r.pcl.paper.height : r.pcl.paper.width;
    // The registration moves the logical page without narrowing it, so it is taken out again
    // before the offset is subtracted from both sides. Portrait Letter with its own offset gives
    // 8.5 - 2 * 0.25 = 8 inches, landscape 11 - 2 * 0.2 = 10.6.
    return across - 2 * (LogicalLeft(r) - r.pcl.registrationLeft);
}

double LogicalLength(const Reader& r)
{
    const bool turned = (r.pcl.orientation & 1) != 0;
    // The full page height in the current orientation; unlike the width, nothing is taken off for
    // the top offset.
    return turned ? r.pcl.paper.width : r.pcl.paper.height;
}

// Opens the canvas on first use and must succeed before anything is drawn. After a failure
// canvasOpen stays false, so each further attempt tries again and reports again.
bool EnsureCanvas(Reader& r)
{
    if (r.canvasOpen)
        return true;
    const PrintedPage shape = BlankPage(r);
    if (!CanvasOpen(&r.canvas, shape.bitmap.width, shape.bitmap.height)) {
        Report(r, r.pos, "page", "a page of " + std::to_string(shape.bitmap.width) + " x " +
                                     std::to_string(shape.bitmap.height) + " pixels is not drawn");
        return false;
    }
    r.canvasOpen = true;
    // The shape is kept from the moment the canvas opens, so a change of paper or orientation
    // before the eject can't make the page disagree with its pixels.
    r.pageOrientation = shape.orientation;
    r.pageWidth = shape.widthInches;
    r.pageHeight = shape.heightInches;
    return true;
}

void MarkPage(Reader& r)
{
    // Independent of the canvas: a page can be marked with no canvas open, and EjectPage then
    // delivers it white.
    r.marked = true;
}

void EjectPage(Reader& r)
{
    PrintedPage page = BlankPage(r);
    // An open canvas hands over its pixels and the shape it was opened with. Otherwise the page
    // has the shape of the current state and is filled with white, so an ejected blank page still
    // counts as a page.
    if (r.canvasOpen) {
        page.orientation = r.pageOrientation;
        page.widthInches = r.pageWidth;
        page.heightInches = r.pageHeight;
        page.bitmap.width = r.canvas.width;
        page.bitmap.height = r.canvas.height;
        // Size and pixels are taken before CanvasFree, which gives up the canvas.
        page.bitmap.rgb = std::move(r.canvas.pixels);
        CanvasFree(&r.canvas);
        r.canvasOpen = false;
    } else {
        page.bitmap.rgb.assign(static_cast<size_t>(page.bitmap.width) * static_cast<size_t>(page.bitmap.height),
                               kWhite);
    }
    page.marked = r.marked;
    page.texts = std::move(r.texts);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly; otherwise texts
    // could turn up again on the next page.
    r.texts.clear();
    r.marked = false;
    r.result.pages.push_back(std::move(page));
    // Only the vertical position goes back to the top margin; the horizontal one is kept.
    r.pcl.cursor.y = r.pcl.topMargin;
}

void EndPageIfMarked(Reader& r)
{
    // An unmarked page is not ejected, so calling this twice in a row adds no blank page.
    if (r.marked)
        EjectPage(r);
}

ReadResult ReadPrinterStream(const std::string& stream, const ReaderOptions& options)
{
    Reader r;
    // The reader keeps pointers to both arguments, which is sound because it lives no longer than
    // this call.
    r.options = &options;
    r.data = &stream;
    r.jobPaper = PaperFromMm(options.paperWidthMm, options.paperHeightMm);
    JobDimensions dims;
    PclReset(r);
    // A stream that doesn't begin with the exit sequence is read as PCL from its first byte.
    r.mode = Mode::Pcl;
    while (r.pos < stream.size()) {
        const size_t before = r.pos;
        // PJL is tested first because ReadPjl handles the exit sequence itself. The escape byte is
        // tested before HP-GL/2, so an escape ends up in ReadPclEscape even in the middle of
        // plotter data.
        if (r.mode == Mode::Pjl)
            ReadPjl(r, &dims);
        else if (stream[r.pos] == 0x1B)
            ReadPclEscape(r);
        else if (r.mode == Mode::Hpgl2)
            ReadHpgl2(r);
        else
            ReadPclControl(r);
        if (r.pos == before)   // every reader step takes at least one byte
            ++r.pos;
    }
    // Done before the marked flag is looked at, so that whatever leaving the plotter context does
    // to the page is still taken into account.
    if (r.mode == Mode::Hpgl2)
        Hpgl2Leave(r);
    if (r.marked) {
        Report(r, stream.size(), "end of stream", "a drawn page was never ejected");
        EjectPage(r);
    }
    // Still open only when a canvas was made but the page never marked; it is dropped without
    // becoming a page.
    if (r.canvasOpen)
        CanvasFree(&r.canvas);
    // Added directly, since Report would drop the line: the list is already full whenever
    // something was left out. It can therefore hold one line more than the limit.
    if (r.unknownDropped > 0)
        r.result.unknown.push_back("... and " + std::to_string(r.unknownDropped) + " more");
    // The result is a member of a local, which a plain return would copy, with all its bitmaps;
    // hence the explicit move.
    return std::move(r.result);
}

std::string UnknownText(const ReadResult& result)
{
    std::string text;
    for (const std::string& line : result.unknown)
        text += line + "\n";
    return text;
}

size_t CountOtherThan(const PageBitmap& page, uint32_t colour, int x0, int y0, int x1, int y1)
{
    size_t count = 0;
    // The right and bottom edges are exclusive and the rectangle is clipped to the page: x from -5
    // to 10 on a page 8 pixels wide looks at columns 0 to 7. A rectangle wholly outside counts 0.
    for (int y = std::max(0, y0); y < std::min(page.height, y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(page.width, x1); ++x)
            count += page.At(x, y) != colour ? 1 : 0;
    }
    return count;
}

}  // namespace page_reader

namespace page_reader {

std::string TextAlong(const PrintedPage& page, double yInches, double tolerance)
{
    std::vector<const PrintedText*> line;
    for (const PrintedText& text : page.texts)
        if (std::fabs(text.yInches - yInches) <= tolerance)
            line.push_back(&text);
    // Sorted by position because a stream may send a line's pieces in another order; pieces at the
    // same x keep the order they were sent in. They are joined without a separator, so gaps
    // between them don't show.
    std::stable_sort(line.begin(), line.end(),
                     [](const PrintedText* a, const PrintedText* b) { return a->xInches < b->xInches; });
    std::string joined;
    for (const PrintedText* text : line)
        joined += text->text;
    return joined;
}

}  // namespace page_reader
