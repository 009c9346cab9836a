// Page and drawing lines. Each command has one form (its operands) in one table; a path
// bracket takes the commands that add figures, and is drawn once after its endpath.
#include "tools/zbn36print/job_drawing_parse.h"

#include <iterator>
#include <string>

namespace {

// The shapes of operand lists. Read picks the reading method by this value, so commands with the
// same operands share one: line, rect and ellipse are all TwoPoints.
enum class Form : BYTE {
    Pen,        // WIDTH COLOUR [STYLE]
    Brush,      // COLOUR | null | hatch STYLE COLOUR | pattern "FILE.bmp"
    Keyword,    // one word of the command's list
    TwoPoints,  // X1 Y1 X2 Y2, or a box's L T R B
    PointList,  // X Y pairs, at least two
    BoxCorner,  // L T R B W H
    BoxColour,  // L T R B COLOUR
    Bare,       // nothing
    Clip,       // rect L T R B | ellipse L T R B | none
    Font,       // "FACE" SIZE [bold] [italic] [underline] [angle TENTHS]
    Colour,     // COLOUR
    BkMode,     // opaque COLOUR | transparent
    Text,       // X Y "TEXT"
    Image,      // L T R B "FILE.bmp" [ROP]
    PatBlt,     // L T R B ROP
};

// One row ties a command's word to its operation, its operands and the usage text. The usage
// strings are shown to the user as they stand and have to be kept in step with the reading methods
// by hand.
struct CommandForm {
    const char* name;
    DrawOp op;
    Form form;
    const char* usage;   // the message "NAME needs USAGE" ("NAME takes USAGE" for a bare command)
    bool addsToPath;     // allowed between beginpath and endpath
};

// Clip has one row for three operations; its ClipRect is only a start value that Clip() replaces
// once the first operand is known. `addsToPath` is true only for the figure commands, and
// CheckPathBracket refuses the rest inside a path, endpath apart.
constexpr CommandForm kCommands[] = {
    {"pen", DrawOp::Pen, Form::Pen, "WIDTH COLOUR [solid|dash|dot|dashdot|null]", false},
    {"brush", DrawOp::Brush, Form::Brush, "COLOUR, null, hatch STYLE COLOUR or pattern \"FILE.bmp\"", false},
    {"fillmode", DrawOp::FillMode, Form::Keyword, "alternate or winding", false},
    {"rop2", DrawOp::Rop2, Form::Keyword, "copypen, xorpen, maskpen, mergepen or notcopypen", false},
    {"line", DrawOp::Line, Form::TwoPoints, "X1 Y1 X2 Y2", true},
    {"polyline", DrawOp::Polyline, Form::PointList, "X Y X Y ... (at least 2 points)", true},
    {"polygon", DrawOp::Polygon, Form::PointList, "X Y X Y ... (at least 2 points)", true},
    {"polybezier", DrawOp::PolyBezier, Form::PointList, "X Y X Y ... (3n+1 points, at least 4)", true},
    {"rect", DrawOp::Rect, Form::TwoPoints, "L T R B", true},
    {"roundrect", DrawOp::RoundRect, Form::BoxCorner, "L T R B W H", true},
    {"ellipse", DrawOp::Ellipse, Form::TwoPoints, "L T R B", true},
    {"fillrect", DrawOp::FillRect, Form::BoxColour, "L T R B COLOUR", false},
    {"beginpath", DrawOp::BeginPath, Form::Bare, "nothing after it", false},
    {"endpath", DrawOp::EndPath, Form::Bare, "nothing after it", false},
    {"strokepath", DrawOp::StrokePath, Form::Bare, "nothing after it", false},
    {"fillpath", DrawOp::FillPath, Form::Bare, "nothing after it", false},
    {"strokeandfillpath", DrawOp::StrokeAndFillPath, Form::Bare, "nothing after it", false},
    {"clip", DrawOp::ClipRect, Form::Clip, "rect L T R B, ellipse L T R B or none", false},
    {"font", DrawOp::Font, Form::Font, "\"FACE\" SIZE [bold] [italic] [underline] [angle TENTHS_OF_DEGREE]", false},
    {"textcolor", DrawOp::TextColour, Form::Colour, "COLOUR", false},
    {"bkmode", DrawOp::BkMode, Form::BkMode, "opaque COLOUR or transparent", false},
    {"text", DrawOp::Text, Form::Text, "X Y \"TEXT\"", false},
    {"image", DrawOp::Image, Form::Image, "L T R B \"FILE.bmp\" [ROP]", false},
    {"patblt", DrawOp::PatBlt, Form::PatBlt, "L T R B ROP", false},
};

// The raster operations by name; any other ROP3 is written as two hex digits (0x00 to 0xFF).
struct RopName {
    const char* name;
    DWORD rop;
};
constexpr RopName kRops[] = {
    {"srccopy", SRCCOPY},     {"srcpaint", SRCPAINT},       {"srcand", SRCAND},       {"srcinvert", SRCINVERT},
    {"srcerase", SRCERASE},   {"notsrccopy", NOTSRCCOPY},   {"notsrcerase", NOTSRCERASE}, {"mergecopy", MERGECOPY},
    {"mergepaint", MERGEPAINT}, {"patcopy", PATCOPY},       {"patpaint", PATPAINT},   {"patinvert", PATINVERT},
    {"dstinvert", DSTINVERT}, {"blackness", BLACKNESS},     {"whiteness", WHITENESS},
};
// Shown when a raster operation is not recognised; a name added to kRops has to be added here too.
constexpr const char* kRopUsage =
    "srccopy, srcpaint, srcand, srcinvert, srcerase, notsrccopy, notsrcerase, mergecopy, mergepaint, patcopy, "
    "patpaint, patinvert, dstinvert, blackness, whiteness or a ROP3 code 0x00 to 0xFF";

// Keyword lists, each in the order of its enum.
constexpr const char* kPenStyles[] = {"solid", "dash", "dot", "dashdot", "null"};
constexpr const char* kHatches[] = {"horizontal", "vertical", "fdiagonal", "bdiagonal", "cross", "diagcross"};
constexpr const char* kFillModes[] = {"alternate", "winding"};
constexpr const char* kRop2s[] = {"copypen", "xorpen", "maskpen", "mergepen", "notcopypen"};
// The asserts catch a list and an enum of different length, not of different order. The index
// found in a list is stored as the enum's value and later picks a GDI constant, so a swapped pair
// would draw the wrong thing.
static_assert(std::size(kPenStyles) == static_cast<size_t>(JobPenStyle::Null) + 1);
static_assert(std::size(kHatches) == static_cast<size_t>(JobHatch::DiagCross) + 1);
static_assert(std::size(kFillModes) == static_cast<size_t>(JobFillMode::Winding) + 1);
static_assert(std::size(kRop2s) == static_cast<size_t>(JobRop2::NotCopyPen) + 1);

const CommandForm* FindCommand(std::string_view word)
{
    for (const CommandForm& form : kCommands)
        if (word == form.name)
            return &form;
    return nullptr;
}

// Quoted text is a token of another kind, so "null" in quotes is not taken for the keyword, nor
// "10" for a number.
bool IsWord(const Token& token) { return token.kind == TokenKind::Word; }

// The index of `token` in `list`; false when it is none of them.
template <size_t N>
bool FindKeyword(const Token& token, const char* const (&list)[N], BYTE* index)
{
    for (size_t i = 0; i < N; ++i) {
        if (IsWord(token) && token.text == list[i]) {
            *index = static_cast<BYTE>(i);
            return true;
        }
    }
    return false;
}

// Reads the operands of one command into its record.
class OperandReader {
public:
    OperandReader(const std::vector<Token>& tokens, const CommandForm& form, DrawCommand* command, LineParse* parse)
        : tokens_(tokens), form_(form), command_(command), parse_(parse)
    {
    }

    BOOL Read();

private:
    BOOL Usage() { return parse_->Fail(std::string(form_.name) + " needs " + form_.usage); }
    // Token 0 is the command's own word, so operands count from the second token on. There must be
    // at least one token, or the subtraction would wrap round to a huge number.
    size_t Operands() const { return tokens_.size() - 1; }
    const Token& Operand(size_t i) const { return tokens_[i + 1]; }

    BOOL Number(size_t i, LONG low, const char* what, LONG* value);
    BOOL Colour(size_t i);
    BOOL Pairs(size_t first, size_t count, const char* what);
    BOOL Pen();
    BOOL Brush();
    BOOL Keyword();
    BOOL PointList();
    BOOL BoxCorner();
    BOOL Clip();
    BOOL Font();
    BOOL BkMode();
    BOOL Text();
    BOOL Rop(size_t i);
    BOOL Image();

    const std::vector<Token>& tokens_;
    const CommandForm& form_;
    DrawCommand* command_;
    LineParse* parse_;
};

// Accepts a whole number from `low` up to kMaxSheetTenths and leaves `value` alone on failure.
// Coordinates pass -100000 as `low` and corner sizes 0, so -5 is taken as a position and refused
// as a size.
BOOL OperandReader::Number(size_t i, LONG low, const char* what, LONG* value)
{
    int64_t number = 0;
    const Token& token = Operand(i);
    if (!IsWord(token) || !ParseNumber(token.text, low, kMaxSheetTenths, &number))
        return parse_->Fail("bad " + std::string(what) + " " + Quoted(token.text) + " of " + form_.name +
                            " (whole 0.1 mm from " + std::to_string(low) + " to " + std::to_string(kMaxSheetTenths) +
                            ")");
    *value = static_cast<LONG>(number);
    return TRUE;
}

// UTF-16 units of a UTF-8 text: one per lead byte, two for a four-byte form.
size_t Utf16Length(const std::string& text)
{
    size_t units = 0;
    // Bytes of the form 10xxxxxx continue a character and add nothing. The bytes C3 A9, one
    // accented letter, give 1 + 0 = 1; a four-byte character starts at F0 or above and gives 2,
    // for the surrogate pair it becomes.
    for (unsigned char c : text)
        units += (c & 0xC0) == 0x80 ? 0 : (c >= 0xF0 ? 2 : 1);
    return units;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

BOOL OperandReader::Colour(size_t i)
{
    const Token& token = Operand(i);
    const std::string& text = token.text;
    bool valid = IsWord(token) && text.size() == 7 && text[0] == '#';
    for (size_t k = 1; valid && k < 7; ++k)
        valid = IsHexDigit(text[k]);
    if (!valid)
        return parse_->Fail("bad colour " + Quoted(text) + " of " + form_.name + " (#RRGGBB)");
    // The digits were checked above, so stoul cannot throw. For #FF8000 the shifts give FF, FF80
    // and FF8000, and RGB keeps the low byte of each: red FF, green 80, blue 00.
    const DWORD rgb = static_cast<DWORD>(std::stoul(text.substr(1), nullptr, 16));
    command_->colour = RGB(rgb >> 16, rgb >> 8, rgb);
    return TRUE;
}

// `count` X Y pairs from operand `first`.
BOOL OperandReader::Pairs(size_t first, size_t count, const char* what)
{
    // Pair k stands at operands first + 2k and first + 2k + 1; clip, which starts at 1 with two
    // pairs, reads operands 1 to 4. Callers have checked that they exist. Points are appended, so
    // the order in the line is the order in the record.
    for (size_t k = 0; k < count; ++k) {
        POINT point = {};
        if (!Number(first + 2 * k, -kMaxSheetTenths, what, &point.x) ||
            !Number(first + 2 * k + 1, -kMaxSheetTenths, what, &point.y))
            return FALSE;
        command_->points.push_back(point);
    }
    return TRUE;
}

BOOL OperandReader::Pen()
{
    if (Operands() != 2 && Operands() != 3)
        return Usage();
    int64_t width = 0;
    if (!IsWord(Operand(0)) || !ParseNumber(Operand(0).text, 0, kMaxPenWidth, &width))
        return parse_->Fail("bad pen width " + Quoted(Operand(0).text) + " (0.1 mm from 0 to " +
                            std::to_string(kMaxPenWidth) + "; 0: one pixel)");
    command_->width = static_cast<INT>(width);
    if (!Colour(1))
        return FALSE;
    if (Operands() == 3 && !FindKeyword(Operand(2), kPenStyles, &command_->style))
        return parse_->Fail("unknown pen style " + Quoted(Operand(2).text) + " (solid, dash, dot, dashdot or null)");
    return TRUE;
}

// The word null is tested before a lone operand is read as a colour, which would refuse it. A
// plain colour leaves the style at 0, which is Solid; the other kinds set theirs.
BOOL OperandReader::Brush()
{
    if (Operands() == 1 && IsWord(Operand(0)) && Operand(0).text == "null") {
        command_->style = static_cast<BYTE>(JobBrushStyle::Null);
        return TRUE;
    }
    if (Operands() == 1)
        return Colour(0);
    if (Operands() == 2 && IsWord(Operand(0)) && Operand(0).text == "pattern") {
        if (Operand(1).kind != TokenKind::Text)
            return Usage();
        command_->style = static_cast<BYTE>(JobBrushStyle::Pattern);
        // Only the name is kept here; `pattern`, which the drawing code needs, stays empty until
        // the file is read.
        command_->patternFile = Operand(1).text;
        return TRUE;
    }
    if (Operands() != 3 || !IsWord(Operand(0)) || Operand(0).text != "hatch")
        return Usage();
    command_->style = static_cast<BYTE>(JobBrushStyle::Hatch);
    BYTE hatch = 0;
    if (!FindKeyword(Operand(1), kHatches, &hatch))
        return parse_->Fail("unknown hatch " + Quoted(Operand(1).text) +
                            " (horizontal, vertical, fdiagonal, bdiagonal, cross or diagcross)");
    command_->hatch = static_cast<JobHatch>(hatch);
    return Colour(2);
}

BOOL OperandReader::Keyword()
{
    const bool fill = form_.op == DrawOp::FillMode;
    if (Operands() != 1)
        return Usage();
    const bool found = fill ? FindKeyword(Operand(0), kFillModes, &command_->style)
                            : FindKeyword(Operand(0), kRop2s, &command_->style);
    return found ? TRUE : Usage();
}

BOOL OperandReader::PointList()
{
    const size_t points = Operands() / 2;
    const bool bezier = form_.op == DrawOp::PolyBezier;
    // A Bezier curve starts with one point and each segment adds three: 4 and 7 points pass, as 3
    // and 6 divide by 3; 5 leaves a remainder of 1 and is refused. A lone last coordinate makes
    // the operand count odd.
    if (Operands() % 2 != 0 || points < 2 || (bezier && (points < 4 || (points - 1) % 3 != 0)))
        return Usage();
    command_->points.reserve(points);
    return Pairs(0, points, "coordinate");
}

BOOL OperandReader::BoxCorner()
{
    POINT corner = {};
    // Read has already counted six operands. The corner size cannot be negative and becomes
    // points[2], where PageRun::Shape looks for it.
    if (!Pairs(0, 2, "coordinate") || !Number(4, 0, "corner size", &corner.x) || !Number(5, 0, "corner size", &corner.y))
        return FALSE;
    command_->points.push_back(corner);
    return TRUE;
}

BOOL OperandReader::Clip()
{
    const std::string kind = Operands() > 0 && IsWord(Operand(0)) ? Operand(0).text : std::string();
    if (kind == "none" && Operands() == 1) {
        command_->op = DrawOp::ClipNone;
        return TRUE;
    }
    if ((kind != "rect" && kind != "ellipse") || Operands() != 5)
        return Usage();
    command_->op = kind == "rect" ? DrawOp::ClipRect : DrawOp::ClipEllipse;
    return Pairs(1, 2, "coordinate");
}

BOOL OperandReader::Font()
{
    if (Operands() < 2 || Operand(0).kind != TokenKind::Text || Operand(0).text.empty())
        return Usage();
    // Counted in UTF-16 units, as the face is stored for GDI in a field of 32 units with its
    // terminating zero. Since a longer name is refused here, PageRun::Font does not have to cut
    // one short.
    if (Utf16Length(Operand(0).text) > 31)
        return parse_->Fail("font face " + Quoted(Operand(0).text) + " is longer than 31 characters");
    command_->text = Operand(0).text;
    int64_t size = 0;
    if (!IsWord(Operand(1)) || !ParseNumber(Operand(1).text, 1, kMaxFontPoints, &size))
        return parse_->Fail("bad font size " + Quoted(Operand(1).text) + " (whole points from 1 to " +
                            std::to_string(kMaxFontPoints) + ")");
    command_->size = static_cast<INT>(size);
    // The remaining words come in any order. Repeating a style word changes nothing, as its bit is
    // already set, and a second angle replaces the first.
    for (size_t i = 2; i < Operands(); ++i) {
        const Token& token = Operand(i);
        const std::string word = IsWord(token) ? token.text : std::string();
        if (word == "bold" || word == "italic" || word == "underline") {
            command_->style |= word == "bold" ? kFontBold : word == "italic" ? kFontItalic : kFontUnderline;
            continue;
        }
        int64_t angle = 0;
        if (word != "angle" || i + 1 >= Operands())
            return Usage();
        // Steps past the word angle, so the loop goes on after its value. In a line ending in
        // `bold angle 900` the word is operand 3 and i moves to 4; the test above made sure it is
        // there.
        const Token& value = Operand(++i);
        if (!IsWord(value) || !ParseNumber(value.text, -kMaxFontAngle, kMaxFontAngle, &angle))
            return parse_->Fail("bad font angle " + Quoted(value.text) + " (tenths of a degree from -" +
                                std::to_string(kMaxFontAngle) + " to " + std::to_string(kMaxFontAngle) + ")");
        command_->angle = static_cast<INT>(angle);
    }
    return TRUE;
}

BOOL OperandReader::BkMode()
{
    const std::string kind = Operands() > 0 && IsWord(Operand(0)) ? Operand(0).text : std::string();
    if (kind == "transparent" && Operands() == 1) {
        command_->style = static_cast<BYTE>(JobBkMode::Transparent);
        return TRUE;
    }
    if (kind != "opaque" || Operands() != 2)
        return Usage();
    command_->style = static_cast<BYTE>(JobBkMode::Opaque);
    return Colour(1);
}

BOOL OperandReader::Text()
{
    if (Operands() != 3 || Operand(2).kind != TokenKind::Text)
        return Usage();
    if (!Pairs(0, 1, "coordinate"))
        return FALSE;
    command_->text = Operand(2).text;
    return TRUE;
}

// A ROP3 code n stands in bits 16 to 23, as GDI takes it (the low word is GDI's own hint).
BOOL OperandReader::Rop(size_t i)
{
    const Token& token = Operand(i);
    for (const RopName& rop : kRops) {
        if (IsWord(token) && token.text == rop.name) {
            command_->rop = rop.rop;
            return TRUE;
        }
    }
    const std::string& text = token.text;
    // Takes exactly 0x and two digits: 0xF0 becomes 0x00F00000, while 0x5 and 0X5A are refused.
    // The checks also keep stoul from throwing.
    if (IsWord(token) && text.size() == 4 && text[0] == '0' && text[1] == 'x' && IsHexDigit(text[2]) &&
        IsHexDigit(text[3])) {
        command_->rop = static_cast<DWORD>(std::stoul(text.substr(2), nullptr, 16)) << 16;
        return TRUE;
    }
    return parse_->Fail("unknown raster operation " + Quoted(text) + " of " + form_.name + " (" + kRopUsage + ")");
}

BOOL OperandReader::Image()
{
    if ((Operands() != 5 && Operands() != 6) || Operand(4).kind != TokenKind::Text)
        return Usage();
    if (!Pairs(0, 2, "coordinate"))
        return FALSE;
    command_->patternFile = Operand(4).text;
    command_->rop = SRCCOPY;
    return Operands() == 6 ? Rop(5) : TRUE;
}

BOOL OperandReader::Read()
{
    // Forms with one fixed operand count and no method of their own are counted here, before an
    // operand is indexed, and so is BoxCorner; the other methods count for themselves.
    switch (form_.form) {
    case Form::Pen: return Pen();
    case Form::Brush: return Brush();
    case Form::Keyword: return Keyword();
    case Form::TwoPoints: return Operands() == 4 ? Pairs(0, 2, "coordinate") : Usage();
    case Form::PointList: return PointList();
    case Form::BoxCorner: return Operands() == 6 ? BoxCorner() : Usage();
    case Form::BoxColour: return Operands() == 5 ? (Pairs(0, 2, "coordinate") && Colour(4)) : Usage();
    case Form::Bare: return Operands() == 0 ? TRUE : parse_->Fail(std::string(form_.name) + " takes " + form_.usage);
    case Form::Clip: return Clip();
    case Form::Font: return Font();
    case Form::Colour: return Operands() == 1 ? Colour(0) : Usage();
    case Form::BkMode: return BkMode();
    case Form::Text: return Text();
    case Form::Image: return Image();
    case Form::PatBlt: return Operands() == 5 ? (Pairs(0, 2, "coordinate") && Rop(4)) : Usage();
    }
    return Usage();
}

std::string LineText(int line) { return "line " + std::to_string(line); }

// The path bracket around one command: what it may be, and where it leaves the bracket.
BOOL CheckPathBracket(const CommandForm& form, DrawingParse* state, LineParse* parse)
{
    const std::string name = form.name;
    const bool draws = form.op == DrawOp::StrokePath || form.op == DrawOp::FillPath ||
                       form.op == DrawOp::StrokeAndFillPath;
    // Two line numbers in `state` follow the path, and at most one of them is not 0: pathBegun
    // from beginpath to endpath, pathEnded from endpath to the command that draws the path. They
    // serve both as flags and as the places that messages name.
    if (state->pathBegun != 0) {
        if (form.op == DrawOp::EndPath) {
            state->pathEnded = parse->line;
            state->pathBegun = 0;
            return TRUE;
        }
        if (!form.addsToPath)
            return parse->Fail(name + " inside the path begun on " + LineText(state->pathBegun) +
                               " (only line, polyline, polygon, polybezier, rect, roundrect and ellipse add to a "
                               "path; endpath closes it)");
        return TRUE;
    }
    if (form.op == DrawOp::EndPath)
        return parse->Fail("endpath without beginpath");
    if (draws && state->pathEnded == 0)
        return parse->Fail(name + " needs a path: beginpath ... endpath before it");
    if (draws) {
        // GDI drops a path once it is drawn, so a second strokepath needs a new bracket.
        state->pathEnded = 0;
        return TRUE;
    }
    if (form.op == DrawOp::BeginPath) {
        // A new beginpath would discard a path still waiting to be drawn, so FinishDrawnPage
        // refuses it here. An open path cannot be the reason, as pathBegun is 0 at this point.
        if (!FinishDrawnPage(state, parse))
            return FALSE;
        state->pathBegun = parse->line;
    }
    // Other commands may stand between endpath and the command that draws the path, such as a pen
    // to stroke it with.
    return TRUE;
}

BOOL ParsePageLine(const std::vector<Token>& tokens, DrawingParse* state, LineParse* parse)
{
    JobFile* job = parse->job;
    if (tokens.size() != 1)
        return parse->Fail("page takes nothing after it");
    if (job->pagesLine != 0)
        return parse->Fail("page lines and pages do not go together (pages on " + LineText(job->pagesLine) + ")");
    if (job->drawnPages.size() >= static_cast<size_t>(kMaxJobPages))
        return parse->Fail("more than " + std::to_string(kMaxJobPages) + " pages");
    // The page before must have no path left open or undrawn. When this passes, both path fields
    // are 0, so the new page starts without a path and `state` needs no reset.
    if (!FinishDrawnPage(state, parse))
        return FALSE;
    JobPage page;
    page.line = parse->line;
    job->drawnPages.push_back(std::move(page));
    return TRUE;
}

}  // namespace

// `page` is not in the command table, as it opens a page instead of adding to one, so it is named
// separately.
bool IsDrawingCommand(std::string_view word) { return word == "page" || FindCommand(word) != nullptr; }

bool TakesColour(std::string_view word)
{
    // Answers by the word alone: brush counts although `brush null` and a pattern have no colour.
    // A command added with a colour operand belongs here too.
    return word == "pen" || word == "brush" || word == "fillrect" || word == "textcolor" || word == "bkmode";
}

BOOL ParseDrawingLine(const std::vector<Token>& tokens, DrawingParse* state, LineParse* parse)
{
    const std::string& name = tokens[0].text;
    if (name == "page")
        return ParsePageLine(tokens, state, parse);
    const CommandForm* form = FindCommand(name);
    if (form == nullptr)
        return parse->Fail("unknown command " + Quoted(name));
    if (parse->job->drawnPages.empty())
        return parse->Fail(name + " before the first page line");
    // The record is built apart and added only once the operands and the path bracket are both
    // accepted, so a refused line leaves no half-read command on the page.
    DrawCommand command;
    command.line = parse->line;
    command.op = form->op;
    OperandReader reader(tokens, *form, &command, parse);
    // The operands are read first, so a line with two faults is reported for its operands, and the
    // path state changes only for a line that reads well.
    if (!reader.Read() || !CheckPathBracket(*form, state, parse))
        return FALSE;
    parse->job->drawnPages.back().commands.push_back(std::move(command));
    return TRUE;
}

// Called before a new page or path is begun. The last page has no page line after it, so whoever
// reads the job has to call this once more at its end.
BOOL FinishDrawnPage(DrawingParse* state, LineParse* parse)
{
    // Named at the path's own line: that is where the fault is.
    if (state->pathBegun != 0) {
        parse->line = state->pathBegun;
        return parse->Fail("beginpath without endpath");
    }
    if (state->pathEnded != 0) {
        parse->line = state->pathEnded;
        return parse->Fail("the path ended here is never drawn (strokepath, fillpath or strokeandfillpath)");
    }
    return TRUE;
}
