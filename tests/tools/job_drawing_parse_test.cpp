// zbn36print: the page and drawing lines of a job file into the pages' command records,
// and every bad form naming its line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/zbn36print/job_file.h"

namespace {

// An expected coordinate pair in tenths of a millimetre, as a job file writes it. Being a plain
// aggregate, it lets the tables spell a list of points as nested braces, such as {{10, 20}, {30,
// 40}}.
struct Pt {
    LONG x;
    LONG y;
};

// One drawing line and the record it must become. Fields that a command does not use are given as
// 0 or an empty list, and the test compares them too, so a stray width or colour left in a record
// fails.
struct DrawCase {
    const char* text;   // one line after "page"
    DrawOp op;
    // One byte serves four enums, and op tells which applies: pen style, brush style, fill mode or
    // rop2 mode. Shapes and clips leave it at 0.
    BYTE style;
    // Pen width in tenths of a millimetre, 0 for the other commands.
    INT width;
    // In COLORREF order with red in the lowest byte, so the text #FF8000 is expected as 0x0080FF.
    DWORD colour;
    // Points in the order written, without sorting the corners of a box. The third pair of a
    // roundrect is its corner width and height, not a position.
    std::vector<Pt> points;
};

// These overloads narrow an enum to the byte that a record stores, so that rows with different
// enums fit one table. One overload per enum, rather than a template, keeps a bare number from
// compiling here.
constexpr BYTE S(JobPenStyle style) { return static_cast<BYTE>(style); }
constexpr BYTE S(JobBrushStyle style) { return static_cast<BYTE>(style); }
constexpr BYTE S(JobFillMode mode) { return static_cast<BYTE>(mode); }
constexpr BYTE S(JobRop2 rop) { return static_cast<BYTE>(rop); }

// The rows include the edges of what is accepted: pen widths 0 and 1000, coordinates of 100000
// either way, 0x10 read as 16, lower-case colour digits, and polybezier with 4 and 7 points, the
// two smallest counts of the form 3n+1. A # directly before six hexadecimal digits gives a colour
// in these lines, while a # and a space start a comment, so "#FF0000 # red" yields one colour and
// nothing after it.
const DrawCase kDrawCases[] = {
    {"pen 0 #000000", DrawOp::Pen, S(JobPenStyle::Solid), 0, 0x000000, {}},
    {"pen 5 #FF8000 dash", DrawOp::Pen, S(JobPenStyle::Dash), 5, 0x0080FF, {}},   // RGB(255, 128, 0)
    {"pen 1000 #0000ff dot  # widest", DrawOp::Pen, S(JobPenStyle::Dot), 1000, 0xFF0000, {}},
    {"pen 3 #123456 dashdot", DrawOp::Pen, S(JobPenStyle::DashDot), 3, 0x563412, {}},
    {"pen 0 #abcdef null", DrawOp::Pen, S(JobPenStyle::Null), 0, 0xEFCDAB, {}},
    {"brush #00FF00", DrawOp::Brush, S(JobBrushStyle::Solid), 0, 0x00FF00, {}},
    {"brush null", DrawOp::Brush, S(JobBrushStyle::Null), 0, 0, {}},
    {"brush hatch diagcross #FF0000 # red", DrawOp::Brush, S(JobBrushStyle::Hatch), 0, 0x0000FF, {}},
    {"fillmode alternate", DrawOp::FillMode, S(JobFillMode::Alternate), 0, 0, {}},
    {"fillmode winding", DrawOp::FillMode, S(JobFillMode::Winding), 0, 0, {}},
    {"rop2 copypen", DrawOp::Rop2, S(JobRop2::CopyPen), 0, 0, {}},
    {"rop2 xorpen", DrawOp::Rop2, S(JobRop2::XorPen), 0, 0, {}},
    {"rop2 maskpen", DrawOp::Rop2, S(JobRop2::MaskPen), 0, 0, {}},
    {"rop2 mergepen", DrawOp::Rop2, S(JobRop2::MergePen), 0, 0, {}},
    {"rop2 notcopypen", DrawOp::Rop2, S(JobRop2::NotCopyPen), 0, 0, {}},
    {"line 100 200 -300 0x10", DrawOp::Line, 0, 0, 0, {{100, 200}, {-300, 16}}},
    {"line -100000 100000 100000 -100000", DrawOp::Line, 0, 0, 0, {{-100000, 100000}, {100000, -100000}}},
    {"polyline 0 0 10 10", DrawOp::Polyline, 0, 0, 0, {{0, 0}, {10, 10}}},
    {"polygon 0 0 10 0 10 10", DrawOp::Polygon, 0, 0, 0, {{0, 0}, {10, 0}, {10, 10}}},
    {"polybezier 0 0 1 1 2 2 3 3", DrawOp::PolyBezier, 0, 0, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
    {"polybezier 0 0 1 1 2 2 3 3 4 4 5 5 6 6", DrawOp::PolyBezier, 0, 0, 0,
     {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}},
    {"rect 10 20 30 40", DrawOp::Rect, 0, 0, 0, {{10, 20}, {30, 40}}},
    {"rect 30 40 10 20", DrawOp::Rect, 0, 0, 0, {{30, 40}, {10, 20}}},   // kept as written: GDI orders it
    {"roundrect 10 20 30 40 5 0", DrawOp::RoundRect, 0, 0, 0, {{10, 20}, {30, 40}, {5, 0}}},
    {"ellipse 10 20 30 40", DrawOp::Ellipse, 0, 0, 0, {{10, 20}, {30, 40}}},
    {"fillrect 10 20 30 40 #FFFFFF", DrawOp::FillRect, 0, 0, 0xFFFFFF, {{10, 20}, {30, 40}}},
    {"clip rect 1 2 3 4", DrawOp::ClipRect, 0, 0, 0, {{1, 2}, {3, 4}}},
    {"clip ellipse 1 2 3 4", DrawOp::ClipEllipse, 0, 0, 0, {{1, 2}, {3, 4}}},
    {"clip none", DrawOp::ClipNone, 0, 0, 0, {}},
};

// Parses each row as the sole command of a one-page job and compares the record field by field, so
// the rows do not influence one another.
TEST(JobDrawingParser, DrawingLines)
{
    for (const DrawCase& row : kDrawCases) {
        SCOPED_TRACE(row.text);
        JobFile job;
        JobMessage error;
        ASSERT_TRUE(ParseJobFile(std::string("page\n") + row.text, &job, &error)) << error.text;
        ASSERT_EQ(1u, job.drawnPages.size());
        ASSERT_EQ(1u, job.drawnPages[0].commands.size());
        const DrawCommand& command = job.drawnPages[0].commands[0];
        EXPECT_EQ(2, command.line);
        EXPECT_EQ(row.op, command.op);
        EXPECT_EQ(row.style, command.style);
        EXPECT_EQ(row.width, command.width);
        EXPECT_EQ(row.colour, command.colour);
        // Fatal, because the loop below indexes command.points by the expected count and would run
        // past the end of a shorter list.
        ASSERT_EQ(row.points.size(), command.points.size());
        for (size_t i = 0; i < row.points.size(); ++i) {
            EXPECT_EQ(row.points[i].x, command.points[i].x) << i;
            EXPECT_EQ(row.points[i].y, command.points[i].y) << i;
        }
    }
}

// The counterpart of DrawCase for font, textcolor, bkmode and text, whose records also carry a
// string, a size and an angle. As there, unused fields are expected to be zero or empty.
struct TextCase {
    const char* text;   // one line after "page"
    DrawOp op;
    BYTE style;         // font flags or JobBkMode
    DWORD colour;
    std::string words;  // the face or the text
    // Font size in whole points, 0 for commands other than font.
    INT size;
    // Tenths of a degree, so 900 is a quarter turn; 0 when a font line gives no angle.
    INT angle;
    std::vector<Pt> points;
};

// S has no overload for JobBkMode, so its two values are cast once here for the rows below.
constexpr BYTE kOpaque = static_cast<BYTE>(JobBkMode::Opaque);
constexpr BYTE kTransparent = static_cast<BYTE>(JobBkMode::Transparent);

// The font rows reach the limits: sizes 1 and 1000, an angle of -3600, and a face of 31
// characters, the longest that fits a LOGFONT together with its terminator. The options after the
// size may come in a different order, as "angle -3600 bold" shows. An empty text is accepted,
// although an empty face is refused in kBadDrawCases.
const TextCase kTextCases[] = {
    {"font \"Arial\" 12", DrawOp::Font, 0, 0, "Arial", 12, 0, {}},
    {"font \"CG Times\" 1000 bold italic underline", DrawOp::Font, kFontBold | kFontItalic | kFontUnderline, 0,
     "CG Times", 1000, 0, {}},
    {"font \"Courier\" 1 angle -3600 bold", DrawOp::Font, kFontBold, 0, "Courier", 1, -3600, {}},
    {"font \"Univers\" 10 angle 900", DrawOp::Font, 0, 0, "Univers", 10, 900, {}},
    {"font \"1234567890123456789012345678901\" 9", DrawOp::Font, 0, 0, "1234567890123456789012345678901", 9, 0, {}},
    {"textcolor #FF0000 # red", DrawOp::TextColour, 0, 0x0000FF, "", 0, 0, {}},
    {"bkmode opaque #FFFF00", DrawOp::BkMode, kOpaque, 0x00FFFF, "", 0, 0, {}},
    {"bkmode transparent", DrawOp::BkMode, kTransparent, 0, "", 0, 0, {}},
    {"text 100 -200 \"Hello \\\"world\\\"\"", DrawOp::Text, 0, 0, "Hello \"world\"", 0, 0, {{100, -200}}},
    {"text 0 0 \"\"", DrawOp::Text, 0, 0, "", 0, 0, {{0, 0}}},
};

// Runs the text rows the way DrawingLines runs its own, one command on one page, with the string,
// size and angle compared in place of the line number and width.
TEST(JobDrawingParser, TextLines)
{
    for (const TextCase& row : kTextCases) {
        SCOPED_TRACE(row.text);
        JobFile job;
        JobMessage error;
        ASSERT_TRUE(ParseJobFile(std::string("page\n") + row.text, &job, &error)) << error.text;
        ASSERT_EQ(1u, job.drawnPages[0].commands.size());
        const DrawCommand& command = job.drawnPages[0].commands[0];
        EXPECT_EQ(row.op, command.op);
        EXPECT_EQ(row.style, command.style);
        EXPECT_EQ(row.colour, command.colour);
        // The same field holds the face of a font and the words of a text, without the surrounding
        // quotes and with \" turned into a plain quote.
        EXPECT_EQ(row.words, command.text);
        EXPECT_EQ(row.size, command.size);
        EXPECT_EQ(row.angle, command.angle);
        ASSERT_EQ(row.points.size(), command.points.size());
        for (size_t i = 0; i < row.points.size(); ++i) {
            EXPECT_EQ(row.points[i].x, command.points[i].x);
            EXPECT_EQ(row.points[i].y, command.points[i].y);
        }
    }
}

TEST(JobDrawingParser, HatchStylesFollowTheirCodes)
{
    // The order is part of the test: the index of a name is the expected JobHatch value, so
    // horizontal is 0 and diagcross is 5. It is also the order of the Windows HS_ constants, so a
    // name moved in this list would no longer match its code.
    const char* names[] = {"horizontal", "vertical", "fdiagonal", "bdiagonal", "cross", "diagcross"};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(names[i]);
        JobFile job;
        JobMessage error;
        ASSERT_TRUE(ParseJobFile(std::string("page\nbrush hatch ") + names[i] + " #010203", &job, &error)) << error.text;
        EXPECT_EQ(static_cast<JobHatch>(i), job.drawnPages[0].commands[0].hatch);
        // The three bytes differ so that a wrong byte order shows: #010203 has red 1, green 2 and
        // blue 3, which makes 0x030201.
        EXPECT_EQ(0x030201u, job.drawnPages[0].commands[0].colour);
    }
}

// Pages keep their lines and their commands in order; a path bracket holds its figures;
// settings, escapes and comments go on around them.
TEST(JobDrawingParser, PagesKeepTheirCommandsInOrder)
{
    const char* text =
        "document \"Drawn\"\n"
        "page   # first\n"
        "pen 2 #000000 # black\n"
        "beginpath\n"
        "line 0 0 10 10\n"
        "ellipse 0 0 10 10\n"
        "endpath\n"
        "brush #FFFFFF\n"
        "strokeandfillpath\n"
        "setting Copies = 2\n"
        "\n"
        "page\n"
        "page\n"
        "clip none\n";
    JobFile job;
    JobMessage error;
    ASSERT_TRUE(ParseJobFile(text, &job, &error)) << error.line << ": " << error.text;
    // The page count comes from the three page lines. pagesLine stays 0 because no pages command
    // was given.
    EXPECT_EQ(3, job.pages);
    EXPECT_EQ(0, job.pagesLine);
    ASSERT_EQ(3u, job.drawnPages.size());
    EXPECT_EQ(2, job.drawnPages[0].line);
    EXPECT_EQ(12, job.drawnPages[1].line);
    EXPECT_EQ(13, job.drawnPages[2].line);
    // The path bracket is kept flat: beginpath, its figures and endpath are ordinary commands in
    // the page's list, in the order in which they are to be drawn.
    const std::vector<DrawOp> first = {DrawOp::Pen,     DrawOp::BeginPath, DrawOp::Line,
                                       DrawOp::Ellipse, DrawOp::EndPath,   DrawOp::Brush,
                                       DrawOp::StrokeAndFillPath};
    ASSERT_EQ(first.size(), job.drawnPages[0].commands.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i], job.drawnPages[0].commands[i].op) << i;
        EXPECT_EQ(static_cast<int>(i) + 3, job.drawnPages[0].commands[i].line) << i;
    }
    // A page line followed directly by another page line is a valid blank page and still counts.
    EXPECT_TRUE(job.drawnPages[1].commands.empty());
    ASSERT_EQ(1u, job.drawnPages[2].commands.size());
    // The setting went to the job's own list and not into the first page, whose seven commands
    // were counted above.
    ASSERT_EQ(1u, job.settings.size());

    // Uses the same job object again. Had the second parse added to the old contents,
    // drawnPages[0] would still be the first page of seven commands. The text also shows that one
    // page may hold two paths, as long as each is drawn before the next begins.
    ASSERT_TRUE(ParseJobFile("page\nbeginpath\nrect 0 0 1 1\nendpath\nfillpath\nbeginpath\nroundrect 0 0 1 1 1 1\n"
                             "polygon 0 0 1 1\npolyline 0 0 1 1\npolybezier 0 0 1 1 2 2 3 3\nendpath\nstrokepath",
                             &job, &error))
        << error.line << ": " << error.text;
    // Two brackets with one and four figures: beginpath, rect, endpath and fillpath make 4, and
    // beginpath, four figures, endpath and strokepath make 7.
    EXPECT_EQ(11u, job.drawnPages[0].commands.size());
}

// A job that must be refused, with the exact error. Here text is the whole file, unlike in
// DrawCase, so that a row can also show faults before the first page line or across several lines.
struct BadDrawCase {
    const char* text;
    // Counted from 1 and not always the line where the fault was noticed: an unclosed path is
    // found at the next page or at the end, but names its beginpath.
    int line;
    // Compared as a whole, so rewording a message in the parser means changing it here too.
    const char* message;
};
const BadDrawCase kBadDrawCases[] = {
    {"line 0 0 1 1", 1, "line before the first page line"},
    {"pages 2\npage", 2, "page lines and pages do not go together (pages on line 1)"},
    {"page\npages 2", 2, "pages and page lines do not go together (page on line 1)"},
    {"page 2", 1, "page takes nothing after it"},
    {"Page", 1, "unknown command \"Page\" (document, pages, setting, option, escape, ticket, answer, page or a drawing command)"},
    {"page\nlines 0 0 1 1", 2, "unknown command \"lines\" (document, pages, setting, option, escape, ticket, answer, page or a drawing command)"},
    {"page\npen", 2, "pen needs WIDTH COLOUR [solid|dash|dot|dashdot|null]"},
    {"page\npen 1", 2, "pen needs WIDTH COLOUR [solid|dash|dot|dashdot|null]"},
    {"page\npen 1 #000000 solid 2", 2, "pen needs WIDTH COLOUR [solid|dash|dot|dashdot|null]"},
    {"page\npen -1 #000000", 2, "bad pen width \"-1\" (0.1 mm from 0 to 1000; 0: one pixel)"},
    {"page\npen 1001 #000000", 2, "bad pen width \"1001\" (0.1 mm from 0 to 1000; 0: one pixel)"},
    {"page\npen 1 #00000", 2, "bad colour \"#00000\" of pen (#RRGGBB)"},
    {"page\npen 1 #0000000", 2, "bad colour \"#0000000\" of pen (#RRGGBB)"},
    {"page\npen 1 #00000g", 2, "bad colour \"#00000g\" of pen (#RRGGBB)"},
    {"page\npen 1 000000", 2, "bad colour \"000000\" of pen (#RRGGBB)"},
    {"page\npen 1 # 000000", 2, "pen needs WIDTH COLOUR [solid|dash|dot|dashdot|null]"},   // '# ' is a comment
    {"page\npen 1 #000000 Dash", 2, "unknown pen style \"Dash\" (solid, dash, dot, dashdot or null)"},
    {"page\npen 1 #000000 dashdotdot", 2, "unknown pen style \"dashdotdot\" (solid, dash, dot, dashdot or null)"},
    {"page\nbrush", 2, "brush needs COLOUR, null, hatch STYLE COLOUR or pattern \"FILE.bmp\""},
    {"page\nbrush #000000 #000000", 2, "brush needs COLOUR, null, hatch STYLE COLOUR or pattern \"FILE.bmp\""},
    {"page\nbrush hatch #000000", 2, "brush needs COLOUR, null, hatch STYLE COLOUR or pattern \"FILE.bmp\""},
    {"page\nbrush hatch dots #000000", 2,
     "unknown hatch \"dots\" (horizontal, vertical, fdiagonal, bdiagonal, cross or diagcross)"},
    {"page\nbrush hatch cross red", 2, "bad colour \"red\" of brush (#RRGGBB)"},
    {"page\nbrush \"#000000\"", 2, "bad colour \"#000000\" of brush (#RRGGBB)"},   // a text is no colour
    {"page\nfillmode", 2, "fillmode needs alternate or winding"},
    {"page\nfillmode even", 2, "fillmode needs alternate or winding"},
    {"page\nrop2 xor", 2, "rop2 needs copypen, xorpen, maskpen, mergepen or notcopypen"},
    {"page\nline 0 0 1", 2, "line needs X1 Y1 X2 Y2"},
    {"page\nline 0 0 1 1 2", 2, "line needs X1 Y1 X2 Y2"},
    {"page\nline 0 0 1 1.5", 2, "bad coordinate \"1.5\" of line (whole 0.1 mm from -100000 to 100000)"},
    {"page\nline 0 0 100001 1", 2, "bad coordinate \"100001\" of line (whole 0.1 mm from -100000 to 100000)"},
    {"page\nline 0 -100001 1 1", 2, "bad coordinate \"-100001\" of line (whole 0.1 mm from -100000 to 100000)"},
    {"page\nline 0 0 = 1", 2, "bad coordinate \"=\" of line (whole 0.1 mm from -100000 to 100000)"},
    {"page\npolyline 0 0", 2, "polyline needs X Y X Y ... (at least 2 points)"},
    {"page\npolyline 0 0 1 1 2", 2, "polyline needs X Y X Y ... (at least 2 points)"},
    {"page\npolygon", 2, "polygon needs X Y X Y ... (at least 2 points)"},
    {"page\npolybezier 0 0 1 1 2 2", 2, "polybezier needs X Y X Y ... (3n+1 points, at least 4)"},
    {"page\npolybezier 0 0 1 1 2 2 3 3 4 4", 2, "polybezier needs X Y X Y ... (3n+1 points, at least 4)"},
    {"page\nrect 0 0 1", 2, "rect needs L T R B"},
    {"page\nroundrect 0 0 1 1 1", 2, "roundrect needs L T R B W H"},
    {"page\nroundrect 0 0 1 1 -1 1", 2, "bad corner size \"-1\" of roundrect (whole 0.1 mm from 0 to 100000)"},
    {"page\nellipse 0 0 1 1 1", 2, "ellipse needs L T R B"},
    {"page\nfillrect 0 0 1 1", 2, "fillrect needs L T R B COLOUR"},
    {"page\nfillrect 0 0 1 1 #GGGGGG", 2, "bad colour \"#GGGGGG\" of fillrect (#RRGGBB)"},
    {"page\nclip", 2, "clip needs rect L T R B, ellipse L T R B or none"},
    {"page\nclip none 1", 2, "clip needs rect L T R B, ellipse L T R B or none"},
    {"page\nclip circle 0 0 1 1", 2, "clip needs rect L T R B, ellipse L T R B or none"},
    {"page\nclip rect 0 0 1", 2, "clip needs rect L T R B, ellipse L T R B or none"},
    {"page\nclip rect 0 0 1 x", 2, "bad coordinate \"x\" of clip (whole 0.1 mm from -100000 to 100000)"},
    {"page\nbeginpath 1", 2, "beginpath takes nothing after it"},
    {"page\nendpath", 2, "endpath without beginpath"},
    {"page\nstrokepath", 2, "strokepath needs a path: beginpath ... endpath before it"},
    {"page\nbeginpath\nline 0 0 1 1\nendpath\nfillpath\nfillpath", 6,
     "fillpath needs a path: beginpath ... endpath before it"},   // drawing a path uses it up
    {"page\nbeginpath\nbeginpath", 3,
     "beginpath inside the path begun on line 2 (only line, polyline, polygon, polybezier, rect, roundrect and ellipse "
     "add to a path; endpath closes it)"},
    {"page\nbeginpath\nfillrect 0 0 1 1 #000000", 3,
     "fillrect inside the path begun on line 2 (only line, polyline, polygon, polybezier, rect, roundrect and ellipse "
     "add to a path; endpath closes it)"},
    {"page\nbeginpath\npen 0 #000000", 3,
     "pen inside the path begun on line 2 (only line, polyline, polygon, polybezier, rect, roundrect and ellipse add "
     "to a path; endpath closes it)"},
    {"page\nbeginpath\nstrokepath", 3,
     "strokepath inside the path begun on line 2 (only line, polyline, polygon, polybezier, rect, roundrect and "
     "ellipse add to a path; endpath closes it)"},
    {"page\nbeginpath\nline 0 0 1 1\n\n", 2, "beginpath without endpath"},   // at the end of the file
    {"page\nbeginpath\nline 0 0 1 1\npage", 2, "beginpath without endpath"},
    {"page\nbeginpath\nendpath\npage", 3,
     "the path ended here is never drawn (strokepath, fillpath or strokeandfillpath)"},
    {"page\nbeginpath\nendpath\nbeginpath", 3,
     "the path ended here is never drawn (strokepath, fillpath or strokeandfillpath)"},
    {"page\nbeginpath\nendpath", 3, "the path ended here is never drawn (strokepath, fillpath or strokeandfillpath)"},
    {"page\nfont Arial 12", 2, "font needs \"FACE\" SIZE [bold] [italic] [underline] [angle TENTHS_OF_DEGREE]"},
    {"page\nfont \"\" 12", 2, "font needs \"FACE\" SIZE [bold] [italic] [underline] [angle TENTHS_OF_DEGREE]"},
    {"page\nfont \"Arial\"", 2, "font needs \"FACE\" SIZE [bold] [italic] [underline] [angle TENTHS_OF_DEGREE]"},
    {"page\nfont \"12345678901234567890123456789012\" 9", 2,
     "font face \"12345678901234567890123456789012\" is longer than 31 characters"},
    {"page\nfont \"Arial\" 0", 2, "bad font size \"0\" (whole points from 1 to 1000)"},
    {"page\nfont \"Arial\" 1001", 2, "bad font size \"1001\" (whole points from 1 to 1000)"},
    {"page\nfont \"Arial\" 10.5", 2, "bad font size \"10.5\" (whole points from 1 to 1000)"},
    {"page\nfont \"Arial\" 12 heavy", 2,
     "font needs \"FACE\" SIZE [bold] [italic] [underline] [angle TENTHS_OF_DEGREE]"},
    {"page\nfont \"Arial\" 12 angle", 2,
     "font needs \"FACE\" SIZE [bold] [italic] [underline] [angle TENTHS_OF_DEGREE]"},
    {"page\nfont \"Arial\" 12 angle 3601", 2, "bad font angle \"3601\" (tenths of a degree from -3600 to 3600)"},
    {"page\ntextcolor", 2, "textcolor needs COLOUR"},
    {"page\ntextcolor red", 2, "bad colour \"red\" of textcolor (#RRGGBB)"},
    {"page\nbkmode opaque", 2, "bkmode needs opaque COLOUR or transparent"},
    {"page\nbkmode transparent #FFFFFF", 2, "bkmode needs opaque COLOUR or transparent"},
    {"page\nbkmode clear", 2, "bkmode needs opaque COLOUR or transparent"},
    {"page\ntext 0 0 hello", 2, "text needs X Y \"TEXT\""},
    {"page\ntext 0 \"hello\"", 2, "text needs X Y \"TEXT\""},
    {"page\ntext 0 x \"hello\"", 2, "bad coordinate \"x\" of text (whole 0.1 mm from -100000 to 100000)"},
    {"page\nbeginpath\ntext 0 0 \"a\"", 3,
     "text inside the path begun on line 2 (only line, polyline, polygon, polybezier, rect, roundrect and ellipse add "
     "to a path; endpath closes it)"},
    {"page\nimage 0 0 1 1", 2, "image needs L T R B \"FILE.bmp\" [ROP]"},
    {"page\nimage 0 0 1 1 photo.bmp", 2, "image needs L T R B \"FILE.bmp\" [ROP]"},
    {"page\nimage 0 0 1 1 \"a.bmp\" srcand 2", 2, "image needs L T R B \"FILE.bmp\" [ROP]"},
    {"page\nimage 0 0 1 1 \"a.bmp\" copy", 2,
     "unknown raster operation \"copy\" of image (srccopy, srcpaint, srcand, srcinvert, srcerase, notsrccopy, "
     "notsrcerase, mergecopy, mergepaint, patcopy, patpaint, patinvert, dstinvert, blackness, whiteness or a ROP3 "
     "code 0x00 to 0xFF)"},
    {"page\npatblt 0 0 1 1", 2, "patblt needs L T R B ROP"},
    {"page\npatblt 0 0 1 1 0x100", 2,
     "unknown raster operation \"0x100\" of patblt (srccopy, srcpaint, srcand, srcinvert, srcerase, notsrccopy, "
     "notsrcerase, mergecopy, mergepaint, patcopy, patpaint, patinvert, dstinvert, blackness, whiteness or a ROP3 "
     "code 0x00 to 0xFF)"},
    {"page\nbeginpath\npatblt 0 0 1 1 patcopy", 3,
     "patblt inside the path begun on line 2 (only line, polyline, polygon, polybezier, rect, roundrect and ellipse "
     "add to a path; endpath closes it)"},
};

// Covers the commands that carry a raster operation. An image without one gets SRCCOPY, and box
// corners stay as written, so "30 20 10 40" keeps its reversed x for the mirrored drawing.
TEST(JobDrawingParser, ImageAndPatternBlitLines)
{
    const struct {
        const char* text;
        DrawOp op;
        // Empty for patblt, which has no source picture.
        const char* file;
        // A name stands for the full Windows code, while a number is a ROP3 byte moved up 16 bits
        // with the low word left 0: 0xB8 becomes 0xB80000. The two forms of one operation
        // therefore differ as values: 0x5a gives 0x5A0000, which is not equal to PATINVERT.
        DWORD rop;
        std::vector<Pt> points;
    } cases[] = {
        {"image 10 20 30 40 \"photo.bmp\"", DrawOp::Image, "photo.bmp", SRCCOPY, {{10, 20}, {30, 40}}},
        {"image 30 20 10 40 \"logo.bmp\" srcand", DrawOp::Image, "logo.bmp", SRCAND, {{30, 20}, {10, 40}}},
        {"image 0 0 1 1 \"x.bmp\" srcinvert", DrawOp::Image, "x.bmp", SRCINVERT, {{0, 0}, {1, 1}}},
        {"image 0 0 1 1 \"x.bmp\" 0xB8", DrawOp::Image, "x.bmp", 0xB80000, {{0, 0}, {1, 1}}},
        {"patblt 1 2 3 4 patcopy", DrawOp::PatBlt, "", PATCOPY, {{1, 2}, {3, 4}}},
        {"patblt 1 2 3 4 dstinvert", DrawOp::PatBlt, "", DSTINVERT, {{1, 2}, {3, 4}}},
        {"patblt 1 2 3 4 0x5a # patinvert", DrawOp::PatBlt, "", 0x5A0000, {{1, 2}, {3, 4}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        JobFile job;
        JobMessage error;
        ASSERT_TRUE(ParseJobFile(std::string("page\n") + row.text, &job, &error)) << error.text;
        const DrawCommand& command = job.drawnPages[0].commands[0];
        EXPECT_EQ(row.op, command.op);
        EXPECT_EQ(row.file, command.patternFile);
        EXPECT_EQ(row.rop, command.rop);
        // Fatal for the same reason as in DrawingLines: the loop trusts this count.
        ASSERT_EQ(row.points.size(), command.points.size());
        for (size_t i = 0; i < row.points.size(); ++i) {
            EXPECT_EQ(row.points[i].x, command.points[i].x) << i;
            EXPECT_EQ(row.points[i].y, command.points[i].y) << i;
        }
    }
}

// Each row has one fault, and the parser must return FALSE with the line and the text of exactly
// that fault.
TEST(JobDrawingParser, BadDrawingLinesNameTheLineAndTheFault)
{
    for (const BadDrawCase& row : kBadDrawCases) {
        SCOPED_TRACE(row.text);
        JobFile job;
        // Starts with values that no row expects, so a parser that returned FALSE without filling
        // in both the line and the text would be caught.
        JobMessage error{-7, "planted"};
        EXPECT_FALSE(ParseJobFile(row.text, &job, &error));
        EXPECT_EQ(row.line, error.line);
        EXPECT_EQ(row.message, error.text);
    }
}

// Drawing lines between the settings of old job files leave their comments as they were.
TEST(JobDrawingParser, HashStillStartsCommentsElsewhere)
{
    JobFile job;
    JobMessage error;
    // In a setting or pages line a # starts a comment even when six hexadecimal digits follow it;
    // the reading as a colour belongs to drawing lines. Were it otherwise, "pages 2 #abcdef" would
    // have a second argument.
    ASSERT_TRUE(ParseJobFile("setting Copies = 2 #ff0000\npages 2 #abcdef\n", &job, &error)) << error.text;
    EXPECT_EQ(2, job.pages);
    // The pages command gives a count of 2 without creating drawn pages, so this list tells the
    // two kinds of job apart.
    EXPECT_TRUE(job.drawnPages.empty());
}

// Tests both sides of the limit: kMaxJobPages page lines are accepted, and one more is refused.
TEST(JobDrawingParser, PageCountIsBounded)
{
    std::string text;
    // With nothing but page lines in the text, the number of a page is also the number of its
    // line.
    for (int i = 0; i < kMaxJobPages; ++i)
        text += "page\n";
    JobFile job;
    JobMessage error;
    ASSERT_TRUE(ParseJobFile(text, &job, &error)) << error.text;
    EXPECT_EQ(kMaxJobPages, job.pages);
    EXPECT_FALSE(ParseJobFile(text + "page\n", &job, &error));
    EXPECT_EQ(kMaxJobPages + 1, error.line);
    // The message spells the limit as a number, so changing kMaxJobPages means changing this text
    // as well.
    EXPECT_EQ("more than 9999 pages", error.text);
}

}  // namespace
