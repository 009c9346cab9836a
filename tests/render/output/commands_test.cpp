// The command primitives and the driver's formatter: the formatter's conversions and cuts,
// the fixed-point and decimal helpers, the bounded escape appender, and, on a live PDEV,
// escape combining and the take-back of a language switch followed by the switch back.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "render/output/commands.h"
#include "tests/support/live_pdev_fixture.h"
#include "tests/support/stream_splitter.h"

namespace {

// Checks two layers by table: functions that put text into a caller's memory, and primitives that
// send printer commands through the PDEV's spool buffer. The memory tables fill their target with
// 0xCC first, so a byte stored outside the promised range shows up. The stream tables open a
// document per row, run the row's calls, compare what Stream() returns and close again. Calls
// within a row share the open escape, the current language and the last bytes in the buffer, so
// their order is part of the case.
struct FormatCase {
    const char* name;
    std::function<int(char*, DWORD)> format;
    const char* expected;
};

// Each row wraps its call in a lambda because the arguments differ in number and type. Width
// digits do not build up a number: in %12d the 2 replaces the 1, so 5 prints as 05. The width also
// outlives its conversion, which is why %3d,%d gives 001,002, and a minus sign is not counted in
// it. The last three rows ignore n and pass a small size of their own, while the whole 64-byte
// buffer is still watched.
const FormatCase kFormatCases[] = {
    {"zero-padded pair", [](char* o, DWORD n) { return FormatText(o, n, "KeepingTime=%02d:%02d", 1, 30); },
     "KeepingTime=01:30"},
    {"width 4", [](char* o, DWORD n) { return FormatText(o, n, "%4d", 12); }, "0012"},
    {"each digit replaces the width", [](char* o, DWORD n) { return FormatText(o, n, "%12d", 5); }, "05"},
    {"width kept for the call", [](char* o, DWORD n) { return FormatText(o, n, "%3d,%d", 1, 2); }, "001,002"},
    {"negative", [](char* o, DWORD n) { return FormatText(o, n, "%d", -5); }, "-5"},
    {"negative with a width: the sign comes first", [](char* o, DWORD n) { return FormatText(o, n, "%4d", -12); },
     "-0012"},
    {"INT_MIN", [](char* o, DWORD n) { return FormatText(o, n, "%d", INT_MIN); }, "-2147483648"},
    {"long", [](char* o, DWORD n) { return FormatText(o, n, "%l", -70000); }, "-70000"},
    {"unsigned", [](char* o, DWORD n) { return FormatText(o, n, "%u", 4294967295u); }, "4294967295"},
    {"hex 0", [](char* o, DWORD n) { return FormatText(o, n, "%x", 0u); }, "00"},
    {"hex 5", [](char* o, DWORD n) { return FormatText(o, n, "%x", 5u); }, "05"},
    {"hex upper", [](char* o, DWORD n) { return FormatText(o, n, "%X", 0x1A3u); }, "1A3"},
    {"hex all bits", [](char* o, DWORD n) { return FormatText(o, n, "%x", 0xFFFFFFFFu); }, "FFFFFFFF"},
    {"bool true", [](char* o, DWORD n) { return FormatText(o, n, "%b", 2); }, "true"},
    {"bool false", [](char* o, DWORD n) { return FormatText(o, n, "%b", 0); }, "false"},
    {"char low byte", [](char* o, DWORD n) { return FormatText(o, n, "[%c]", 0x141); }, "[A]"},
    {"string", [](char* o, DWORD n) { return FormatText(o, n, "<%s>", "IN;"); }, "<IN;>"},
    {"NULL string writes nothing", [](char* o, DWORD n) { return FormatText(o, n, "<%s>", nullptr); }, "<>"},
    {"two percent signs", [](char* o, DWORD n) { return FormatText(o, n, "100%%"); }, "100%"},
    {"trailing percent", [](char* o, DWORD n) { return FormatText(o, n, "100%"); }, "100"},
    {"other letter", [](char* o, DWORD n) { return FormatText(o, n, "\x1b%-12345X"); }, "\x1b-12345X"},
    {"empty", [](char* o, DWORD n) { return FormatText(o, n, ""); }, ""},
    {"cut at size - 1", [](char* o, DWORD n) { return FormatText(o, 4, "abcdef"); }, "abc"},
    {"conversion cut", [](char* o, DWORD n) { return FormatText(o, 4, "%d", -12345); }, "-12"},
    {"size 1", [](char* o, DWORD n) { return FormatText(o, 1, "abc"); }, ""},
};

// Every conversion, the cut and the terminator; no byte past the terminator is touched.
TEST(Formatter, ConversionsAndCuts)
{
    for (const FormatCase& row : kFormatCases) {
        SCOPED_TRACE(row.name);
        char out[64];
        std::memset(out, 0xCC, sizeof(out));
        const int length = row.format(out, sizeof(out));
        // The result is the length actually stored, without the terminator, not the length the
        // full text would need: abcdef cut to size 4 returns 3.
        EXPECT_EQ(static_cast<int>(std::strlen(row.expected)), length);
        EXPECT_STREQ(row.expected, out);
        // Starts one past the terminator, which the string comparison has already covered. For the
        // row cut to abc, bytes 4 to 63 must still hold 0xCC.
        for (size_t i = std::strlen(row.expected) + 1; i < sizeof(out); ++i)
            ASSERT_EQ(static_cast<char>(0xCC), out[i]) << i;
    }
    // Size 0 leaves no room even for a terminator, so a single byte is enough to show that nothing
    // is stored.
    char untouched = static_cast<char>(0xCC);
    EXPECT_EQ(0, FormatText(&untouched, 0, "abc"));
    EXPECT_EQ(static_cast<char>(0xCC), untouched);
}

// %f takes an integer in 1/256 units, rounds to three decimals and drops trailing zeros, together
// with the point when nothing follows it. 0x1A is 26 / 256 = 0.1016 and prints 0.102; 0x300 is
// exactly 3 and prints without a point. INT_MIN is in the table because its magnitude does not fit
// an int.
TEST(Formatter, FixedPointToThousandths)
{
    const struct {
        int value;
        const char* expected;
    } rows[] = {
        {0x180, "1.5"},  {0x40, "0.25"},      {0x1A, "0.102"},    {1, "0.004"},
        {0xFF, "0.996"}, {0x300, "3"},        {-0x80, "-0.5"},    {0, "0"},
        {-1, "-0.004"},  {INT_MIN, "-8388608"}, {INT_MAX, "8388607.996"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        char out[32];
        std::memset(out, 0xCC, sizeof(out));
        EXPECT_EQ(static_cast<int>(std::strlen(row.expected)), FormatText(out, sizeof(out), "%f", row.value));
        EXPECT_STREQ(row.expected, out);
    }
}

// Both helpers take a count of tenths, but they differ at the edges. FormatOneDecimal holds its
// value between 0.0 and 9999.9, so -127 becomes 0.0; FormatTenths keeps sign and size and gives
// -12.7. For -5 the sign must survive although the whole part is zero.
TEST(Formatter, OneDecimalAndTenths)
{
    const struct {
        int value;
        const char* oneDecimal;
        const char* tenths;
    } rows[] = {
        {12345, "1234.5", "1234.5"}, {85, "8.5", "8.5"}, {5, "0.5", "0.5"},         {0, "0.0", "0.0"},
        {110, "11.0", "11.0"},       {127, "12.7", "12.7"}, {50, "5.0", "5.0"},     {99999, "9999.9", "9999.9"},
        {123456, "9999.9", "12345.6"},   // beyond the one-decimal range: held at its largest value
        {-127, "0.0", "-12.7"},          {-5, "0.0", "-0.5"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        char out[16];
        std::memset(out, 0xCC, sizeof(out));
        FormatOneDecimal(out, row.value);
        EXPECT_STREQ(row.oneDecimal, out);
        // FormatOneDecimal is given no buffer size, so the bytes after its terminator are the
        // evidence of how far it writes. This has to run before FormatTenths reuses the same
        // buffer.
        for (size_t i = std::strlen(out) + 1; i < sizeof(out); ++i)
            ASSERT_EQ(static_cast<char>(0xCC), out[i]) << i;
        EXPECT_TRUE(FormatTenths(row.value, out));
        EXPECT_STREQ(row.tenths, out);
    }
    // The longest result: twelve characters and the terminator, thirteen of the sixteen bytes.
    char widest[16];
    FormatTenths(INT_MIN, widest);
    EXPECT_STREQ("-214748364.8", widest);
}

// Appends within the capacity only; a refused append leaves buffer and cursor as they were.
TEST(AppendEscape, AppendsWithinCapacity)
{
    // A successful append returns the number of bytes added and a refused one -1. The final flag
    // turns the letter into upper case, which closes the escape, so the caller must pass it in
    // lower case. No terminator is stored: with 5 bytes in use, 1200W fits a capacity of 10
    // exactly and is refused whole at 9. In the last row the fill already exceeds the capacity,
    // where an unsigned 4 - 5 would wrap to a huge free space.
    const struct {
        const char* name;
        DWORD capacity;
        DWORD fill;
        const char* prefix;
        WORD value;
        char letter;
        BOOL final;
        int expected;
        const char* bytes;
    } rows[] = {
        {"prefix, open", 16, 0, "\x1b*b", 5, 'm', FALSE, 5, "\x1b*b5m"},
        {"no prefix, final", 16, 0, nullptr, 1200, 'w', TRUE, 5, "1200W"},
        {"zero", 16, 0, nullptr, 0, 'a', FALSE, 2, "0a"},
        {"largest value", 16, 0, "\x1b*b", 65535, 'w', TRUE, 9, "\x1b*b65535W"},
        {"exactly full", 10, 5, nullptr, 1200, 'w', TRUE, 5, "1200W"},
        {"one byte short", 9, 5, nullptr, 1200, 'w', TRUE, -1, ""},
        {"upper-case letter", 16, 0, "\x1b*b", 5, 'A', FALSE, -1, ""},
        {"not a letter", 16, 0, "\x1b*b", 5, '0', TRUE, -1, ""},
        {"fill past capacity", 4, 5, nullptr, 1, 'a', FALSE, -1, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Larger than the greatest capacity in the table, so that an append running past its limit
        // would land in bytes the loop below inspects.
        BYTE memory[32];
        std::memset(memory, 0xCC, sizeof(memory));
        OutputBuffer buffer{memory, memory + row.fill, row.fill, row.capacity};
        EXPECT_EQ(row.expected, AppendEscape(&buffer, row.prefix, row.value, row.letter, row.final));
        // A refusal counts as zero bytes added, so the same checks then demand an unmoved fill and
        // cursor.
        const DWORD added = row.expected > 0 ? static_cast<DWORD>(row.expected) : 0;
        EXPECT_EQ(row.fill + added, buffer.fill);
        EXPECT_EQ(memory + row.fill + added, buffer.cursor);
        EXPECT_EQ(std::string(row.bytes), std::string(reinterpret_cast<char*>(memory) + row.fill, added));
        for (size_t i = row.fill + added; i < sizeof(memory); ++i)
            ASSERT_EQ(0xCC, memory[i]) << i;
    }
    EXPECT_EQ(-1, AppendEscape(nullptr, nullptr, 1, 'a', FALSE));
}

// The two appends of the raster block header, one after the other.
TEST(AppendEscape, SuccessiveAppendsJoin)
{
    // The second append has no prefix and relies on the first: the lower-case m leaves the escape
    // open, and the advanced cursor joins 1200W to it. Ten of the sixteen bytes are used.
    BYTE memory[16] = {};
    OutputBuffer buffer{memory, memory, 0, sizeof(memory)};
    EXPECT_EQ(5, AppendEscape(&buffer, "\x1b*b", 5, 'm', FALSE));
    EXPECT_EQ(5, AppendEscape(&buffer, nullptr, 1200, 'w', TRUE));
    EXPECT_STREAM("\x1b*b5m1200W", std::string(reinterpret_cast<char*>(memory), buffer.fill));
}

class CommandsTest : public LivePdevTest {};

// The expected bytes are a std::string, not a literal pointer, because one row builds its text at
// run time from a filler block.
struct StreamCase {
    const char* name;
    std::function<void(PDEV*)> write;
    std::string expected;
};

// Escape combining and PJL lines as they reach the printer.
TEST_F(CommandsTest, EscapesCombineWhileOpen)
{
    const StreamCase rows[] = {
        {"open then final joins",
         [](PDEV* p) {
             // FALSE leaves the letter in lower case and the escape open, so the next call with
             // the same prefix adds just its value and letter.
             WritePclEscape(p, "\x1b*c", 'a', "100", FALSE);
             WritePclEscape(p, "\x1b*c", 'b', "200", TRUE);
         },
         "\x1b*c100a200B"},
        {"same prefix after a closed escape repeats it",
         [](PDEV* p) {
             WritePclEscape(p, "\x1b*c", 'a', "100", TRUE);
             WritePclEscape(p, "\x1b*c", 'b', "200", TRUE);
         },
         "\x1b*c100A\x1b*c200B"},
        {"another prefix starts a new escape",
         [](PDEV* p) {
             // The open *c escape cannot be continued by a &l call, so the full new prefix goes
             // out; the third call then joins the second one.
             WritePclEscape(p, "\x1b*c", 'a', "100", FALSE);
             WritePclEscape(p, "\x1b&l", 'x', "2", FALSE);
             WritePclEscape(p, "\x1b&l", 's', "1", TRUE);
         },
         "\x1b*c100a\x1b&l2x1S"},
        {"no letter, no value", [](PDEV* p) { WritePclEscape(p, "\x1b" "E", 0, nullptr, TRUE); }, "\x1b" "E"},
        {"PJL line parts in order",
         [](PDEV* p) {
             // The value is the last argument but is written between the two texts: 3 comes before
             // the line feed. A null part is skipped.
             WritePjlLine(p, "@PJL SET COPIES=", "\n", "3");
             WritePjlLine(p, "@PJL SET DUPLEX=", "ON\n", nullptr);
             WritePjlLine(p, nullptr, nullptr, "x");
         },
         "@PJL SET COPIES=3\n@PJL SET DUPLEX=ON\nx"},
    };
    for (const StreamCase& row : rows) {
        SCOPED_TRACE(row.name);
        OpenDocument();
        row.write(pdev_);
        EXPECT_STREAM(row.expected, Stream());
        Close();
    }
}

// A switch followed by the switch back leaves nothing, but only while both are the
// primitives' own last bytes in the spool buffer.
TEST_F(CommandsTest, SwitchTakenBackOnlyRightAfterItself)
{
    // One language switch is four bytes, so 4092 bytes and a switch fill a block of 4096 exactly.
    const std::string filler = Pattern(4092);
    const StreamCase rows[] = {
        {"first HP-GL/2 switch", [](PDEV* p) { SetHpgl2Mode(p, TRUE); }, "\x1b%0B"},
        {"pair vanishes",
         [](PDEV* p) {
             SetHpgl2Mode(p, TRUE);
             SetHpgl2Mode(p, FALSE);
         },
         ""},
        {"pair after HP-GL/2 text",
         [](PDEV* p) {
             // Hpgl2Printf enters HP-GL/2 by itself, hence the leading switch. The later pair
             // cancels, and IN; follows the first text directly.
             Hpgl2Printf(p, "PW%f;", 0x40);
             SetHpgl2Mode(p, FALSE);
             SetHpgl2Mode(p, TRUE);
             Hpgl2Printf(p, "IN;");
         },
         "\x1b%0BPW0.25;IN;"},
        {"same context twice writes once",
         [](PDEV* p) {
             SetHpgl2Mode(p, TRUE);
             SetHpgl2Mode(p, TRUE);
         },
         "\x1b%0B"},
        {"PCL data ending in the PCL switch are not cut",
         [](PDEV* p) {
             // These six bytes end like a PCL switch but came in as data. Taking back by comparing
             // bytes alone would cut the caller's data here.
             WritePclData(p, reinterpret_cast<const BYTE*>("xy\x1b%0A"), 6);
             SetHpgl2Mode(p, TRUE);
         },
         "xy\x1b%0A\x1b%0B"},
        {"switch and back before PCL data vanish",
         [](PDEV* p) {
             // WritePclData returns to PCL before its data, and that return cancels the switch
             // still waiting in the buffer.
             SetHpgl2Mode(p, TRUE);
             WritePclData(p, reinterpret_cast<const BYTE*>("z"), 1);
         },
         "z"},
        {"a write between the pair keeps both",
         [](PDEV* p) {
             SetHpgl2Mode(p, TRUE);
             WriteSpoolText(p, "z");
             SetHpgl2Mode(p, FALSE);
         },
         "\x1b%0Bz\x1b%0A"},
        {"flush between the pair keeps both",
         [](PDEV* p) {
             // Once flushed, the first switch is out of the buffer and cannot be withdrawn, so the
             // way back must be written out.
             SetHpgl2Mode(p, TRUE);
             FlushSpool(p);
             SetHpgl2Mode(p, FALSE);
         },
         "\x1b%0B\x1b%0A"},
        {"hand-over right after the switch keeps both",
         [&filler](PDEV* p) {
             DWORD accepted = 0;
             WriteSpool(p, reinterpret_cast<const BYTE*>(filler.data()), 4092, &accepted);
             SetHpgl2Mode(p, TRUE);   // fills the block: handed over at once
             SetHpgl2Mode(p, FALSE);
         },
         filler + "\x1b%0B\x1b%0A"},
    };
    for (const StreamCase& row : rows) {
        SCOPED_TRACE(row.name);
        OpenDocument();
        row.write(pdev_);
        EXPECT_STREAM(row.expected, Stream());
        Close();
    }
}

// The recorded language has to follow each call even when the bytes cancel. Here the second call
// removes the first switch and the third writes it again, so three calls leave one switch in the
// stream.
TEST_F(CommandsTest, LanguageFollowsTheLastSwitch)
{
    OpenDocument();
    EXPECT_EQ(kLanguagePcl, pdev_->output.currentLanguage);
    SetHpgl2Mode(pdev_, TRUE);
    EXPECT_EQ(kLanguageHpgl2, pdev_->output.currentLanguage);
    SetHpgl2Mode(pdev_, FALSE);
    EXPECT_EQ(kLanguagePcl, pdev_->output.currentLanguage);
    SetHpgl2Mode(pdev_, TRUE);
    EXPECT_EQ(kLanguageHpgl2, pdev_->output.currentLanguage);
    EXPECT_STREAM("\x1b%0B", Stream());
}

}  // namespace
