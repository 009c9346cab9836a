// PCL 5 for the page reader: escape syntax (combined parameters, binary data after
// W), the page and cursor commands, the picture frame, palettes and colour, and the
// switches to HP-GL/2; raster rows and user patterns go to page_reader_raster.cpp, soft fonts
// to page_reader_soft_fonts.cpp. Text, rules and macros are named in the unknown list.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "tests/support/page_reader_state.h"

namespace page_reader {

namespace {

constexpr double kDecipointsPerInch = 720;

struct PclCommand {
    char param = 0;
    char group = 0;
    char letter = 0;   // upper case
    double value = 0;
    bool hasValue = false;
    bool signedValue = false;   // written with + or -: relative
    const unsigned char* bytes = nullptr;
    size_t byteCount = 0;
    size_t offset = 0;
    std::string text;
};

using PclHandler = void (*)(Reader&, const PclCommand&);

struct PclRow {
    char param;
    char group;   // 0: none
    char letter;
    PclHandler handler;
};

int IntValue(const PclCommand& c)
{
    return ToInt(c.value);
}

// --- positions in the print direction

Point FromOrientation(const Reader& r, Point p)
{
    const double w = LogicalWidth(r), l = LogicalLength(r);
    switch (r.pcl.printDirection) {
    case 90: return {l - p.y, p.x};
    case 180: return {w - p.x, l - p.y};
    case 270: return {p.y, w - p.x};
    default: return p;
    }
}

Point ToOrientation(const Reader& r, Point d)
{
    const double w = LogicalWidth(r), l = LogicalLength(r);
    switch (r.pcl.printDirection) {
    case 90: return {d.y, l - d.x};
    case 180: return {w - d.x, l - d.y};
    case 270: return {w - d.y, d.x};
    default: return d;
    }
}

void MoveCursor(Reader& r, const PclCommand& c, bool across, double inches, bool fromTopMargin)
{
    Point d = FromOrientation(r, r.pcl.cursor);
    double& coordinate = across ? d.x : d.y;
    if (c.signedValue)
        coordinate += inches;
    else
        coordinate = inches + (fromTopMargin ? r.pcl.topMargin : 0);
    r.pcl.cursor = ToOrientation(r, d);
}

// --- handlers

void Accept(Reader&, const PclCommand&) {}

void NotRendered(Reader& r, const PclCommand& c)
{
    Report(r, c.offset, c.text, "not rendered by the reader yet");
    MarkPage(r);
}

void NotModelled(Reader& r, const PclCommand& c)
{
    Report(r, c.offset, c.text, "not modelled by the reader");
}

void FrameChanged(Reader& r)
{
    Hpgl2FrameChanged(r);
}

void PageSize(Reader& r, const PclCommand& c)
{
    PaperSize paper;
    // 101 (custom) and 102 (the continuous roll) take the size the job header named.
    if ((IntValue(c) == 101 || IntValue(c) == 102) && r.jobPaper.width > 0) {
        paper = r.jobPaper;
    } else if (!FindPaperCode(IntValue(c), &paper)) {
        Report(r, c.offset, c.text, "page size code the reader does not know; size kept");
        return;
    }
    EndPageIfMarked(r);
    r.pcl.paper = paper;
    PclDefaultPage(r);
}

void Orientation(Reader& r, const PclCommand& c)
{
    const int o = IntValue(c);
    if (o < 0 || o > 3)
        return;
    EndPageIfMarked(r);
    r.pcl.orientation = o;
    PclDefaultPage(r);
}

void PaperSource(Reader& r, const PclCommand& c)
{
    if (IntValue(c) == 0)
        EjectPage(r);
    else
        EndPageIfMarked(r);
}

void EndsMarkedPage(Reader& r, const PclCommand&)
{
    EndPageIfMarked(r);
}

void TopMargin(Reader& r, const PclCommand& c)
{
    const double margin = c.value * r.pcl.vmi;
    if (margin >= 0 && margin < LogicalLength(r))
        r.pcl.topMargin = margin;
}

void LinesPerInch(Reader& r, const PclCommand& c)
{
    if (c.value > 0)
        r.pcl.vmi = 1 / c.value;
}

void VerticalMotionIndex(Reader& r, const PclCommand& c)
{
    if (c.value >= 0)
        r.pcl.vmi = c.value / 48;
}

void HorizontalMotionIndex(Reader& r, const PclCommand& c)
{
    if (c.value >= 0)
        r.pcl.hmi = c.value / 120;
}

void LeftRegistration(Reader& r, const PclCommand& c)
{
    r.pcl.registrationLeft = c.value / kDecipointsPerInch;
}

void TopRegistration(Reader& r, const PclCommand& c)
{
    r.pcl.registrationTop = c.value / kDecipointsPerInch;
}

void PrintDirection(Reader& r, const PclCommand& c)
{
    const int d = IntValue(c);
    if (d == 0 || d == 90 || d == 180 || d == 270)
        r.pcl.printDirection = d;
}

void UnitOfMeasure(Reader& r, const PclCommand& c)
{
    if (c.value > 0)
        r.pcl.unitsPerInch = c.value;
}

void CursorUnitsX(Reader& r, const PclCommand& c)
{
    MoveCursor(r, c, true, c.value / r.pcl.unitsPerInch, false);
}

void CursorUnitsY(Reader& r, const PclCommand& c)
{
    MoveCursor(r, c, false, c.value / r.pcl.unitsPerInch, true);
}

void CursorDecipointsX(Reader& r, const PclCommand& c)
{
    MoveCursor(r, c, true, c.value / kDecipointsPerInch, false);
}

void CursorDecipointsY(Reader& r, const PclCommand& c)
{
    MoveCursor(r, c, false, c.value / kDecipointsPerInch, true);
}

void CursorColumns(Reader& r, const PclCommand& c)
{
    MoveCursor(r, c, true, c.value * r.pcl.hmi, false);
}

void CursorRows(Reader& r, const PclCommand& c)
{
    MoveCursor(r, c, false, c.value * r.pcl.vmi, true);
}

void FrameWidth(Reader& r, const PclCommand& c)
{
    r.pcl.frameWidth = c.value > 0 ? c.value / kDecipointsPerInch : LogicalWidth(r);
    FrameChanged(r);
}

void FrameHeight(Reader& r, const PclCommand& c)
{
    r.pcl.frameHeight = c.value > 0 ? c.value / kDecipointsPerInch : std::max(0.0, LogicalLength(r) - 1);
    FrameChanged(r);
}

void FrameAnchor(Reader& r, const PclCommand& c)
{
    if (IntValue(c) != 0)
        return;
    r.pcl.frameAnchor = r.pcl.cursor;
    FrameChanged(r);
}

void PlotWidth(Reader& r, const PclCommand& c)
{
    r.pcl.plotWidth = std::max(0.0, c.value);
    FrameChanged(r);
}

void PlotHeight(Reader& r, const PclCommand& c)
{
    r.pcl.plotHeight = std::max(0.0, c.value);
    FrameChanged(r);
}

void EnterHpgl2(Reader& r, const PclCommand& c)
{
    if (r.mode != Mode::Hpgl2)
        Hpgl2Enter(r, IntValue(c));
}

void EnterPcl(Reader& r, const PclCommand& c)
{
    if (r.mode != Mode::Hpgl2)
        return;
    Hpgl2Leave(r);
    if ((IntValue(c) & 1) != 0) {
        const Point view = Hpgl2PenInView(r);
        r.pcl.cursor = {view.x - LogicalLeft(r), view.y - LogicalTop(r)};
    }
}

void UniversalExit(Reader& r, const PclCommand& c)
{
    if (IntValue(c) != -12345) {
        Report(r, c.offset, c.text, "not a universal exit");
        return;
    }
    if (r.mode == Mode::Hpgl2)
        Hpgl2Leave(r);
    EndPageIfMarked(r);
    PclReset(r);
    r.mode = Mode::Pjl;
}

void MonochromeMode(Reader& r, const PclCommand& c)
{
    r.pcl.monochrome = IntValue(c) == 1;
}

// --- colour

void ReplaceActivePalette(Reader& r, const Palette& palette)
{
    r.palettes.active = palette;
}

void SimpleColour(Reader& r, const PclCommand& c)
{
    bool known = false;
    const Palette palette = SimpleColourPalette(IntValue(c), &known);
    if (!known) {
        NotModelled(r, c);
        return;
    }
    ReplaceActivePalette(r, palette);
}

void ConfigureImageData(Reader& r, const PclCommand& c)
{
    Palette palette;
    std::string why;
    if (!ConfiguredPalette(c.bytes, c.byteCount, &palette, &why)) {
        Report(r, c.offset, c.text, why);
        return;
    }
    ReplaceActivePalette(r, palette);
}

void ColourComponent(Reader& r, const PclCommand& c)
{
    r.pcl.components[static_cast<size_t>(c.letter - 'A')] = c.value;
}

// A simple colour palette keeps its colours, as PCL has it.
void AssignColourIndex(Reader& r, const PclCommand& c)
{
    Palette& active = r.palettes.active;
    const int index = IntValue(c);
    if (active.kind != PaletteKind::Simple && index >= 0 && static_cast<size_t>(index) < active.colours.size())
        active.colours[static_cast<size_t>(index)] = ComponentsToColour(active, r.pcl.components);
    r.pcl.components = {0, 0, 0};
}

void ForegroundColour(Reader& r, const PclCommand& c)
{
    r.pcl.foreground = IntValue(c);
    const Palette& active = r.palettes.active;
    if (r.pcl.foreground >= 0 && static_cast<size_t>(r.pcl.foreground) < active.colours.size())
        r.pcl.foregroundColour = active.colours[static_cast<size_t>(r.pcl.foreground)];
}

void SelectPalette(Reader& r, const PclCommand& c)
{
    PaletteStore& store = r.palettes;
    const int id = IntValue(c);
    const auto found = store.saved.find(id);
    if (id == store.activeId || found == store.saved.end())
        return;
    store.saved[store.activeId] = store.active;
    store.active = found->second;
    store.activeId = id;
}

void PaletteControlId(Reader& r, const PclCommand& c)
{
    r.pcl.paletteControlId = IntValue(c);
}

void PaletteControl(Reader& r, const PclCommand& c)
{
    PaletteStore& store = r.palettes;
    const int id = r.pcl.paletteControlId;
    switch (IntValue(c)) {
    case 0:
        store.saved.clear();
        store.active = BlackAndWhitePalette();
        store.activeId = 0;
        break;
    case 1: store.stack.clear(); break;
    case 2:
        store.saved.erase(id);
        if (id == store.activeId)
            store.active = BlackAndWhitePalette();
        break;
    case 6:
        if (id == store.activeId)
            break;
        store.saved[id] = store.active;
        break;
    default: break;
    }
}

void PushPalette(Reader& r, const PclCommand& c)
{
    PaletteStore& store = r.palettes;
    if (IntValue(c) == 0) {
        store.stack.push_back(store.active);
    } else if (IntValue(c) == 1 && !store.stack.empty()) {
        store.active = store.stack.back();
        store.stack.pop_back();
    }
}

// --- raster and patterns (page_reader_raster.cpp)

PclCommandView View(const PclCommand& c)
{
    PclCommandView v;
    v.value = IntValue(c);
    v.hasValue = c.hasValue;
    v.bytes = c.bytes;
    v.byteCount = c.byteCount;
    v.offset = c.offset;
    v.text = c.text;
    return v;
}

void StartRaster(Reader& r, const PclCommand& c)
{
    RasterStart(r, View(c));
}

void RasterRow(Reader& r, const PclCommand& c)
{
    RasterTransfer(r, View(c));
}

void RasterPlane(Reader& r, const PclCommand& c)
{
    Report(r, c.offset, c.text, "raster planes are not drawn by the reader");
    MarkPage(r);
}

void EndRaster(Reader& r, const PclCommand&)
{
    RasterEnd(r);
}

void YOffset(Reader& r, const PclCommand& c)
{
    RasterYOffset(r, View(c));
}

void RasterResolution(Reader& r, const PclCommand& c)
{
    if (c.value > 0 && !r.pcl.rasterActive)
        r.pcl.rasterResolution = c.value;
}

void RasterWidth(Reader& r, const PclCommand& c)
{
    if (!r.pcl.rasterActive)
        r.pcl.rasterWidth = std::max(0, IntValue(c));
}

void RasterHeight(Reader& r, const PclCommand& c)
{
    if (!r.pcl.rasterActive)
        r.pcl.rasterHeight = std::max(0, IntValue(c));
}

void DestinationWidth(Reader& r, const PclCommand& c)
{
    if (!r.pcl.rasterActive)
        r.pcl.destinationWidth = std::max(0.0, c.value);
}

void DestinationHeight(Reader& r, const PclCommand& c)
{
    if (!r.pcl.rasterActive)
        r.pcl.destinationHeight = std::max(0.0, c.value);
}

void Compression(Reader& r, const PclCommand& c)
{
    r.pcl.compression = IntValue(c);
    r.pcl.pixelPackBits = c.param == '/' && r.pcl.compression == 5;
    if (r.pcl.compression < 0 || r.pcl.compression > 5 || r.pcl.compression == 4)
        Report(r, c.offset, c.text, "compression method the reader does not decode");
}

void SourceTransparency(Reader& r, const PclCommand& c)
{
    r.pcl.sourceTransparent = IntValue(c) == 0;
}

void PatternId(Reader& r, const PclCommand& c)
{
    r.pcl.patternId = IntValue(c);
}

void DownloadPattern(Reader& r, const PclCommand& c)
{
    PatternDownload(r, View(c));
}

void PatternControl(Reader& r, const PclCommand& c)
{
    switch (IntValue(c)) {
    case 0:
    case 1: r.pcl.patterns.clear(); break;
    case 2: r.pcl.patterns.erase(r.pcl.patternId); break;
    default: break;
    }
}

void DownloadFontHeader(Reader& r, const PclCommand& c)
{
    SoftFontHeader(r, View(c));
}

void DownloadCharacter(Reader& r, const PclCommand& c)
{
    SoftFontCharacter(r, View(c));
}

void FontId(Reader& r, const PclCommand& c)
{
    r.pcl.fontId = IntValue(c);
}

void CharacterCode(Reader& r, const PclCommand& c)
{
    r.pcl.characterCode = IntValue(c);
}

void FontControl(Reader& r, const PclCommand& c)
{
    SoftFontControl(r, View(c));
}

void TextParsing(Reader& r, const PclCommand& c)
{
    r.pcl.textParsing = IntValue(c);
}

void PrimaryFontById(Reader& r, const PclCommand& c)
{
    r.pcl.primaryFontId = IntValue(c);
}

void PrimaryHeight(Reader& r, const PclCommand& c)
{
    r.pcl.fontPoints = c.value;
}

void PrimaryTypeface(Reader& r, const PclCommand& c)
{
    SelectSoftFontByTypeface(r, IntValue(c));
}

constexpr PclRow kPclRows[] = {
    // page control
    {'&', 'l', 'A', PageSize},
    {'&', 'l', 'O', Orientation},
    {'&', 'l', 'H', PaperSource},
    {'&', 'l', 'S', EndsMarkedPage},
    {'&', 'l', 'E', TopMargin},
    {'&', 'l', 'F', Accept},   // text length: no effect on drawings
    {'&', 'l', 'D', LinesPerInch},
    {'&', 'l', 'C', VerticalMotionIndex},
    {'&', 'l', 'L', Accept},   // perforation skip
    {'&', 'l', 'X', Accept},   // copies
    {'&', 'l', 'G', Accept},   // output bin
    {'&', 'l', 'M', Accept},   // media type
    {'&', 'l', 'T', Accept},   // job separation
    {'&', 'l', 'U', LeftRegistration},
    {'&', 'l', 'Z', TopRegistration},
    {'/', 'l', 'O', Accept},   // the printer's own feed-orientation command
    {'&', 'a', 'G', EndsMarkedPage},
    {'&', 'a', 'P', PrintDirection},
    {'&', 'a', 'L', Accept},   // text margins
    {'&', 'a', 'M', Accept},
    {'&', 'u', 'D', UnitOfMeasure},
    {'&', 'k', 'H', HorizontalMotionIndex},
    {'&', 'k', 'G', Accept},   // line termination
    {'&', 's', 'C', Accept},   // end-of-line wrap
    {'&', 'n', 'W', Accept},   // media name
    {'&', 't', 'P', TextParsing},
    {'&', 'c', 'T', Accept},   // text path direction
    // cursor
    {'*', 'p', 'X', CursorUnitsX},
    {'*', 'p', 'Y', CursorUnitsY},
    {'&', 'a', 'H', CursorDecipointsX},
    {'&', 'a', 'V', CursorDecipointsY},
    {'&', 'a', 'C', CursorColumns},
    {'&', 'a', 'R', CursorRows},
    // picture frame and language switches
    {'*', 'c', 'X', FrameWidth},
    {'*', 'c', 'Y', FrameHeight},
    {'*', 'c', 'T', FrameAnchor},
    {'*', 'c', 'K', PlotWidth},
    {'*', 'c', 'L', PlotHeight},
    {'%', 0, 'B', EnterHpgl2},
    {'%', 0, 'A', EnterPcl},
    {'%', 0, 'X', UniversalExit},
    // colour and the print model
    {'&', 'b', 'M', MonochromeMode},
    {'*', 'r', 'U', SimpleColour},
    {'*', 'v', 'W', ConfigureImageData},
    {'*', 'v', 'A', ColourComponent},
    {'*', 'v', 'B', ColourComponent},
    {'*', 'v', 'C', ColourComponent},
    {'*', 'v', 'I', AssignColourIndex},
    {'*', 'v', 'S', ForegroundColour},
    {'*', 'v', 'N', SourceTransparency},
    {'*', 'v', 'O', Accept},   // pattern transparency
    {'*', 'v', 'T', Accept},   // current pattern
    {'*', 'c', 'G', PatternId},
    {'*', 'c', 'Q', PatternControl},
    {'*', 'c', 'W', DownloadPattern},
    {'*', 'l', 'O', Accept},   // logical operation of PCL objects
    {'*', 'l', 'R', Accept},   // pixel placement of PCL objects
    {'&', 'p', 'S', SelectPalette},
    {'&', 'p', 'I', PaletteControlId},
    {'&', 'p', 'C', PaletteControl},
    {'*', 'p', 'P', PushPalette},
    {'*', 't', 'J', Accept},   // render algorithm
    {'*', 't', 'I', Accept},   // gamma
    {'*', 'o', 'W', Accept},   // driver configuration
    {'*', 'r', 'F', Accept},   // raster presentation
    // raster graphics
    {'*', 't', 'R', RasterResolution},
    {'/', 't', 'R', RasterResolution},   // the printer's own resolution command above 600 dpi
    {'*', 'r', 'S', RasterWidth},
    {'*', 'r', 'T', RasterHeight},
    {'*', 't', 'H', DestinationWidth},   // destination size: scaled raster only
    {'*', 't', 'V', DestinationHeight},
    {'*', 'b', 'M', Compression},
    {'/', 'b', 'M', Compression},   // the printer's own pixel form of method 5
    {'*', 'b', 'Y', YOffset},
    {'*', 'r', 'A', StartRaster},
    {'*', 'b', 'W', RasterRow},
    {'*', 'b', 'V', RasterPlane},
    {'*', 'r', 'B', EndRaster},
    {'*', 'r', 'C', EndRaster},
    // soft fonts, drawn when labels use them
    {'(', 's', 'W', DownloadCharacter},
    {')', 's', 'W', DownloadFontHeader},
    {'*', 'c', 'D', FontId},
    {'*', 'c', 'E', CharacterCode},
    {'*', 'c', 'F', FontControl},
    {'(', 0, 'X', PrimaryFontById},
    {'(', 's', 'V', PrimaryHeight},
    {'(', 's', 'T', PrimaryTypeface},
    // rules and macros
    {'*', 'c', 'A', Accept},
    {'*', 'c', 'B', Accept},
    {'*', 'c', 'H', Accept},
    {'*', 'c', 'V', Accept},
    {'*', 'c', 'P', NotRendered},
    {'&', 'f', 'X', NotRendered},
    {'&', 'f', 'Y', Accept},
};

// Commands whose value counts the binary bytes after them.
bool CarriesData(const PclCommand& c)
{
    static constexpr struct {
        char param, group, letter;
    } kData[] = {
        {'*', 'b', 'W'}, {'*', 'b', 'V'}, {'*', 'v', 'W'}, {'*', 'c', 'W'}, {'(', 's', 'W'}, {')', 's', 'W'},
        {'(', 'f', 'W'}, {'*', 'o', 'W'}, {'&', 'n', 'W'}, {'&', 'p', 'X'}, {'*', 'm', 'W'}, {'*', 'l', 'W'},
        {'*', 'i', 'W'}, {'&', 'b', 'W'},
    };
    for (const auto& d : kData) {
        if (d.param == c.param && d.group == c.group && d.letter == c.letter)
            return true;
    }
    return false;
}

// Font selection: ESC(#X, ESC(<symbol set>, ESC(s...: state for labels.
bool IsFontSelection(const PclCommand& c)
{
    return (c.param == '(' || c.param == ')') && (c.group == 0 || c.group == 's') && c.letter != 'W';
}

void Dispatch(Reader& r, const PclCommand& c)
{
    if (r.mode == Mode::Hpgl2 && !(c.param == '%' && c.group == 0)) {
        Report(r, c.offset, c.text, "PCL command inside HP-GL/2; ignored");
        return;
    }
    for (const PclRow& row : kPclRows) {
        if (row.param == c.param && row.group == c.group && row.letter == c.letter) {
            row.handler(r, c);
            return;
        }
    }
    if (IsFontSelection(c))
        return;
    Report(r, c.offset, c.text, "unknown PCL command");
}

std::string NumberText(const std::string& data, size_t from, size_t to)
{
    return data.substr(from, to - from);
}

// A value: optional sign, digits, optional fraction. Moves *p past it.
void ReadValue(const std::string& data, size_t* p, PclCommand* c)
{
    size_t i = *p;
    double sign = 1;
    if (i < data.size() && (data[i] == '+' || data[i] == '-')) {
        c->signedValue = true;
        sign = data[i] == '-' ? -1 : 1;
        ++i;
    }
    double whole = 0;
    bool digits = false;
    while (i < data.size() && data[i] >= '0' && data[i] <= '9') {
        whole = whole * 10 + (data[i] - '0');
        digits = true;
        ++i;
    }
    if (i < data.size() && data[i] == '.') {
        ++i;
        double place = 0.1;
        while (i < data.size() && data[i] >= '0' && data[i] <= '9') {
            whole += (data[i] - '0') * place;
            place /= 10;
            digits = true;
            ++i;
        }
    }
    c->hasValue = digits;
    c->value = sign * whole;
    *p = i;
}

void TwoCharacterEscape(Reader& r, size_t offset, char c)
{
    if (c == 'E') {
        if (r.mode == Mode::Hpgl2)
            Hpgl2Leave(r);
        EndPageIfMarked(r);
        PclReset(r);
        r.mode = Mode::Pcl;
        return;
    }
    if (r.mode == Mode::Hpgl2) {
        Report(r, offset, Printable(std::string("\x1b") + c), "PCL command inside HP-GL/2; ignored");
        return;
    }
    if (c == '9')   // clear horizontal margins
        return;
    if (c == '=') {
        Point d = FromOrientation(r, r.pcl.cursor);
        d.y += r.pcl.vmi / 2;
        r.pcl.cursor = ToOrientation(r, d);
        return;
    }
    Report(r, offset, Printable(std::string("\x1b") + c), "unknown PCL command");
}

}  // namespace

void PclDefaultPage(Reader& r)
{
    PclState& pcl = r.pcl;
    pcl.topMargin = 0.5;
    pcl.vmi = 1.0 / 6;
    pcl.printDirection = 0;
    pcl.cursor = {0, pcl.topMargin};
    pcl.frameAnchor = {0, 0.5};
    pcl.frameWidth = LogicalWidth(r);
    pcl.frameHeight = std::max(0.0, LogicalLength(r) - 1);
    pcl.plotWidth = 0;
    pcl.plotHeight = 0;
    Hpgl2FrameChanged(r);
}

void PclReset(Reader& r)
{
    DeleteTemporarySoftFonts(r);
    r.pcl = PclState{};
    r.pcl.paper = r.jobPaper;
    r.palettes = PaletteStore{};
    r.palettes.active = BlackAndWhitePalette();
    r.gl = Hpgl2State{};
    PclDefaultPage(r);
}

void ReadPclEscape(Reader& r)
{
    const std::string& data = *r.data;
    const size_t start = r.pos;
    size_t p = start + 1;
    if (p >= data.size()) {
        Report(r, start, "ESC", "stream ends inside an escape");
        r.pos = data.size();
        return;
    }
    const unsigned char first = static_cast<unsigned char>(data[p]);
    if (first >= 0x30 && first <= 0x7E) {
        r.pos = p + 1;
        TwoCharacterEscape(r, start, static_cast<char>(first));
        return;
    }
    if (first < 0x21 || first > 0x2F) {
        Report(r, start, Printable(data.substr(start, 2)), "not a PCL escape");
        r.pos = p;
        return;
    }
    PclCommand c;
    c.param = static_cast<char>(first);
    ++p;
    if (p < data.size() && data[p] >= 0x60 && data[p] <= 0x7E)
        c.group = data[p++];
    const std::string prefix = std::string("ESC") + c.param + (c.group != 0 ? std::string(1, c.group) : "");
    for (;;) {
        const size_t valueStart = p;
        c.signedValue = false;
        ReadValue(data, &p, &c);
        if (p >= data.size()) {
            Report(r, start, Printable(data.substr(start)), "stream ends inside an escape");
            r.pos = data.size();
            return;
        }
        const unsigned char t = static_cast<unsigned char>(data[p++]);
        const bool final = t >= 0x40 && t <= 0x5E;
        if (!final && !(t >= 0x60 && t <= 0x7E)) {
            Report(r, start, Printable(data.substr(start, p - start)), "malformed PCL escape");
            r.pos = p - 1;
            return;
        }
        c.letter = static_cast<char>(final ? t : t - 0x20);
        c.offset = start;
        c.text = prefix + NumberText(data, valueStart, p - 1) + c.letter;
        c.bytes = nullptr;
        c.byteCount = 0;
        if (CarriesData(c)) {
            const double left = static_cast<double>(data.size() - p);
            c.byteCount = c.value > 0 ? static_cast<size_t>(std::min(c.value, left)) : 0;
            c.bytes = reinterpret_cast<const unsigned char*>(data.data()) + p;
            p += c.byteCount;
        }
        r.pos = p;
        const Mode before = r.mode;
        Dispatch(r, c);
        if (final || r.mode != before)
            return;
    }
}

void ReadPclControl(Reader& r)
{
    const std::string& data = *r.data;
    const unsigned char b = static_cast<unsigned char>(data[r.pos]);
    if (r.pcl.textParsing == 21 && ReadSoftFontText(r))   // every byte pairs with the next
        return;
    switch (b) {
    case 0x0C: ++r.pos; EjectPage(r); return;
    case 0x0D: ++r.pos; r.pcl.cursor.x = 0; return;
    case 0x0A:
    case 0x20: {
        ++r.pos;
        Point d = FromOrientation(r, r.pcl.cursor);
        (b == 0x0A ? d.y : d.x) += b == 0x0A ? r.pcl.vmi : r.pcl.hmi;
        r.pcl.cursor = ToOrientation(r, d);
        return;
    }
    case 0x00:
    case 0x08:
    case 0x09:
    case 0x0E:
    case 0x0F: ++r.pos; return;
    default: break;
    }
    if (ReadSoftFontText(r))
        return;
    if (b < 0x20) {
        Report(r, r.pos, Printable(std::string(1, static_cast<char>(b))), "control code the reader does not model");
        ++r.pos;
        return;
    }
    // Printable bytes are text: one report for the run, which marks the page.
    const size_t start = r.pos;
    while (r.pos < data.size() && static_cast<unsigned char>(data[r.pos]) >= 0x21 && data[r.pos] != 0x7F)
        ++r.pos;
    if (r.pos == start)
        ++r.pos;
    // Recorded at the cursor (portrait pages: the cursor is taken along the sheet's edges).
    PrintedText text;
    text.text = data.substr(start, r.pos - start);
    text.xInches = LogicalLeft(r) + r.pcl.cursor.x;
    text.yInches = LogicalTop(r) + r.pcl.cursor.y;
    r.texts.push_back(std::move(text));
    Report(r, start, Printable(data.substr(start, std::min<size_t>(r.pos - start, 24))),
           "PCL text is not rendered by the reader yet");
    MarkPage(r);
}

}  // namespace page_reader
