// The stream splitter the writer tests read their streams with: streams and the commands
// they hold, and what a failed comparison names.
#include "tests/support/stream_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the splitter with tables of streams: one lists the commands each stream must give, the
// other holds pairs of streams with the pieces their failure message must contain. The first test
// runs SplitStream over its table and compares kind, text and data; the second pins offsets and
// sizes on a single stream, which the table leaves out; the third runs SameStream over the pairs.
// A new case is a new row, and its name shows up in the trace of a failure.
struct Expected {
    CommandKind kind;
    std::string text;
    // Empty by default, so a row names data just where the command carries some; a command that
    // wrongly took data then fails.
    std::string data = {};
};

struct SplitCase {
    const char* name;
    // A std::string and not a C string, so that a stream can hold NUL bytes.
    std::string stream;
    std::vector<Expected> commands;
};

using K = CommandKind;
// A std::string so that + joins it to literals. It must stay above the tables, which use it while
// they are initialised in the order of this file.
const std::string kUel = "\x1b%-12345X";

// "\x1b" "E" is written in two pieces because a hexadecimal escape would take the E as a further
// digit. The raster row gives its length, 14, since the literal holds a NUL that would end it
// early: seven bytes of escape, three of data, four of ESC*rC. Rows with data put ESC or a piece
// of a UEL inside the block, to show that the count and not the content ends it. In the colour
// record row, H0000000A stands for the ten bytes "0123456789".
const SplitCase kSplitCases[] = {
    {"a job start: UEL, PJL lines, the language switch and a PCL reset",
     kUel + "@PJL JOB NAME = \"A\"\n@PJL ENTER LANGUAGE=PCL\n\x1b" "E",
     {{K::Uel, kUel},
      {K::Pjl, "@PJL JOB NAME = \"A\"\n"},
      {K::Pjl, "@PJL ENTER LANGUAGE=PCL\n"},
      {K::Pcl, "\x1b" "E"}}},
    {"PJL lines ending in CR LF, a stream starting with them",
     "@PJL QELAUXJOBINFO DATA=\"KeepingTime=00:05\"\r\n@PJL EOJ\n",
     {{K::Pjl, "@PJL QELAUXJOBINFO DATA=\"KeepingTime=00:05\"\r\n"}, {K::Pjl, "@PJL EOJ\n"}}},
    {"a combined escape is its parts", "\x1b&l1a2H", {{K::Pcl, "\x1b&l1A"}, {K::Pcl, "\x1b&l2H"}}},
    {"a copy count joined to the duplex escape", "\x1b&l3x0S", {{K::Pcl, "\x1b&l3X"}, {K::Pcl, "\x1b&l0S"}}},
    {"signs, decimals and an empty value", "\x1b*p+100x-20.5Y\x1b*rB",
     {{K::Pcl, "\x1b*p+100X"}, {K::Pcl, "\x1b*p-20.5Y"}, {K::Pcl, "\x1b*rB"}}},
    {"no group character", "\x1b(8U\x1b(s0p12.5h4099T",
     {{K::Pcl, "\x1b(8U"}, {K::Pcl, "\x1b(s0P"}, {K::Pcl, "\x1b(s12.5H"}, {K::Pcl, "\x1b(s4099T"}}},
    {"raster data skipped by their count, ESC and NUL among them",
     std::string("\x1b*b2m3W\x1b\0\xff\x1b*rC", 14),
     {{K::Pcl, "\x1b*b2M"}, {K::Pcl, "\x1b*b3W", std::string("\x1b\0\xff", 3)}, {K::Pcl, "\x1b*rC"}}},
    {"a data part inside a combined escape", "\x1b*b2vAB2wCD",
     {{K::Pcl, "\x1b*b2V", "AB"}, {K::Pcl, "\x1b*b2W", "CD"}}},
    {"font header and character data", "\x1b)s4WABCD\x1b*c65E\x1b(s2Wxy",
     {{K::Pcl, "\x1b)s4W", "ABCD"}, {K::Pcl, "\x1b*c65E"}, {K::Pcl, "\x1b(s2W", "xy"}}},
    {"transparent print data", "\x1b&p2X\x1b" "E", {{K::Pcl, "\x1b&p2X", "\x1b" "E"}}},
    {"a negative count carries nothing", "\x1b*b-5W\x1b" "E", {{K::Pcl, "\x1b*b-5W"}, {K::Pcl, "\x1b" "E"}}},
    {"a count larger than the stream keeps what there is", "\x1b*b10Wabc", {{K::Pcl, "\x1b*b10W", "abc"}}},
    {"text and control bytes of the page", "\x1b" "EHello\r\n\x0c",
     {{K::Pcl, "\x1b" "E"}, {K::Text, "Hello"}, {K::Control, "\r"}, {K::Control, "\n"}, {K::Control, "\x0c"}}},
    {"a stream starting with page bytes", "abc\x1b&a0P", {{K::Text, "abc"}, {K::Pcl, "\x1b&a0P"}}},
    {"an escape cut short", "\x1b&l1", {{K::Other, "\x1b&l1"}}},
    {"a combined escape cut after a part", "\x1b&l1a", {{K::Pcl, "\x1b&l1A"}}},
    {"HP-GL/2 instructions end at ';' or at the next mnemonic",
     "\x1b%0BINSP1PA100,200PD;LBHello;world\x03PU;\x1b%0A",
     {{K::Pcl, "\x1b%0B"}, {K::Hpgl, "IN"}, {K::Hpgl, "SP1"}, {K::Hpgl, "PA100,200"}, {K::Hpgl, "PD;"},
      {K::Hpgl, "LBHello;world\x03"}, {K::Hpgl, "PU;"}, {K::Pcl, "\x1b%0A"}}},
    {"the rotation reset of the page flow", "\x1b&a0P\x1b%0BRO0\x1b%0A",
     {{K::Pcl, "\x1b&a0P"}, {K::Pcl, "\x1b%0B"}, {K::Hpgl, "RO0"}, {K::Pcl, "\x1b%0A"}}},
    {"DT names the label terminator; DT; gives ETX back", "\x1b%1BDT*,1;LBa;b*DT;LBc\x03",
     {{K::Pcl, "\x1b%1B"}, {K::Hpgl, "DT*,1;"}, {K::Hpgl, "LBa;b*"}, {K::Hpgl, "DT;"}, {K::Hpgl, "LBc\x03"}}},
    {"IN gives ETX back", "\x1b%0BDT@IN;LBx@\x03", {{K::Pcl, "\x1b%0B"}, {K::Hpgl, "DT@"}, {K::Hpgl, "IN;"},
                                                     {K::Hpgl, "LBx@\x03"}}},
    {"lower-case mnemonics, spaces and a quoted comment", "\x1b%0Bsp 1;CO\"PA;x\";pa 5 , 6;",
     {{K::Pcl, "\x1b%0B"}, {K::Hpgl, "sp 1;"}, {K::Hpgl, "CO\"PA;x\";"}, {K::Hpgl, "pa 5 , 6;"}}},
    {"encoded polylines hold letters", "\x1b%0BPE<=abc?;PU", {{K::Pcl, "\x1b%0B"}, {K::Hpgl, "PE<=abc?;"},
                                                              {K::Hpgl, "PU"}}},
    {"the symbol mode character", "\x1b%0BSMAPA1,1SM;", {{K::Pcl, "\x1b%0B"}, {K::Hpgl, "SMA"}, {K::Hpgl, "PA1,1"},
                                                          {K::Hpgl, "SM;"}}},
    {"a reset leaves HP-GL/2", "\x1b%0BPD1,2\x1b" "EPD",
     {{K::Pcl, "\x1b%0B"}, {K::Hpgl, "PD1,2"}, {K::Pcl, "\x1b" "E"}, {K::Text, "PD"}}},
    {"a UEL leaves HP-GL/2 and a label", "\x1b%0BLBopen" + kUel + "@PJL EOJ\n",
     {{K::Pcl, "\x1b%0B"}, {K::Hpgl, "LBopen"}, {K::Uel, kUel}, {K::Pjl, "@PJL EOJ\n"}}},
    {"a resource write carries SIZE bytes, then the UEL",
     "@PJL QELRESOURCEWRITE LOCATION=\"VALCODETRUST\" SIZE=4\n\x1b%-1" + kUel,
     {{K::Pjl, "@PJL QELRESOURCEWRITE LOCATION=\"VALCODETRUST\" SIZE=4\n", "\x1b%-1"}, {K::Uel, kUel}}},
    {"a download with spaces around '=' and CR LF",
     "@PJL FSDOWNLOAD FORMAT:BINARY NAME=\"0:\\a\" SIZE = 3\r\nabc" + kUel,
     {{K::Pjl, "@PJL FSDOWNLOAD FORMAT:BINARY NAME=\"0:\\a\" SIZE = 3\r\n", "abc"}, {K::Uel, kUel}}},
    {"a colour record: DATA gives the count in hexadecimal",
     "@PJL QELWRITE LOCATE:COLORAPPEARANCENV DATA=H0000000A\n0123456789" + kUel + "@PJL ENTER LANGUAGE=PCL\n",
     {{K::Pjl, "@PJL QELWRITE LOCATE:COLORAPPEARANCENV DATA=H0000000A\n", "0123456789"}, {K::Uel, kUel},
      {K::Pjl, "@PJL ENTER LANGUAGE=PCL\n"}}},
    {"SIZE inside a quoted value or on an upload carries nothing",
     "@PJL QELRESOURCEWRITE LOCATION=\"SIZE=3\"\n@PJL FSUPLOAD NAME=\"0:\\a\" OFFSET=0 SIZE=2\n@PJL EOJ\n",
     {{K::Pjl, "@PJL QELRESOURCEWRITE LOCATION=\"SIZE=3\"\n"},
      {K::Pjl, "@PJL FSUPLOAD NAME=\"0:\\a\" OFFSET=0 SIZE=2\n"},
      {K::Pjl, "@PJL EOJ\n"}}},
    {"another language runs to the next UEL", kUel + "@PJL ENTER LANGUAGE = POSTSCRIPT\n%!PS\x1b*b1W" + kUel,
     {{K::Uel, kUel}, {K::Pjl, "@PJL ENTER LANGUAGE = POSTSCRIPT\n"}, {K::Language, "%!PS\x1b*b1W"}, {K::Uel, kUel}}},
    {"a job end", std::string("\x1b" "E") + kUel + "@PJL EOJ NAME = \"End \"\n" + kUel,
     {{K::Pcl, "\x1b" "E"}, {K::Uel, kUel}, {K::Pjl, "@PJL EOJ NAME = \"End \"\n"}, {K::Uel, kUel}}},
    {"an ESC with no escape after it", "\x1b\x01", {{K::Other, "\x1b"}, {K::Control, "\x01"}}},
    {"the empty stream", "", {}},
};

TEST(StreamSplitter, StreamsSplitIntoTheirCommands)
{
    for (const SplitCase& row : kSplitCases) {
        SCOPED_TRACE(row.name);
        const std::vector<StreamCommand> commands = SplitStream(row.stream);
        // The loop below indexes both lists, so a different count has to stop here. It ends the
        // whole test: the rows after it are not run.
        ASSERT_EQ(row.commands.size(), commands.size()) << VisibleBytes(row.stream);
        for (size_t i = 0; i < commands.size(); ++i) {
            // Adds the command's index to the row's name in the trace.
            SCOPED_TRACE(i);
            EXPECT_EQ(row.commands[i].kind, commands[i].kind);
            // Both sides go through VisibleBytes so that a failure prints readable text. Different
            // bytes never give the same visible text, so the check is as strict as one on the raw
            // bytes.
            EXPECT_EQ(VisibleBytes(row.commands[i].text), VisibleBytes(commands[i].text));
            EXPECT_EQ(VisibleBytes(row.commands[i].data), VisibleBytes(commands[i].data));
        }
    }
}

// Each part of a combined escape spans its own bytes; a data block counts with its command.
TEST(StreamSplitter, CommandsSpanTheirBytes)
{
    // The spans join without a gap: 0 + 5 = 5, 5 + 2 = 7, 7 + 7 = 14, where the last four bytes
    // start.
    const std::vector<StreamCommand> commands = SplitStream("\x1b&l1a2H\x1b*b2WAB@PJL");
    ASSERT_EQ(4u, commands.size());
    EXPECT_EQ(0u, commands[0].offset);
    EXPECT_EQ(5u, commands[0].size);   // ESC & l 1 a
    EXPECT_EQ(5u, commands[1].offset);
    // The text of this command is the five bytes ESC&l2H, yet it takes two bytes of the stream,
    // because the prefix belongs to the first part's span.
    EXPECT_EQ(2u, commands[1].size);   // 2 H
    EXPECT_EQ(7u, commands[2].offset);
    // Five bytes of escape and two of data.
    EXPECT_EQ(7u, commands[2].size);   // ESC * b 2 W A B
    EXPECT_EQ(14u, commands[3].offset);
    // The first byte was no @PJL line, so the splitter went over to PCL, and without a UEL it does
    // not go back.
    EXPECT_EQ(K::Text, commands[3].kind);   // PJL only where a job starts
}

struct CompareCase {
    const char* name;
    std::string expected;
    std::string actual;
    // Each must occur somewhere in the message; their order and the text around them are not
    // checked.
    std::vector<std::string> shown;   // parts of the failure message
};

// The backslashes are doubled because the message holds the visible form of the bytes: a line feed
// appears as a backslash and an n. In the first row, byte 24 is the 9 bytes of the UEL plus the 15
// of "@PJL SET QTY=1" and its LF. In the data row, ABCD and ABXD part at data byte 2, and the
// message shows both from there on. In the last row both streams hold the same three commands, and
// byte 7 is the space after "PU;".
const CompareCase kCompareCases[] = {
    {"one value differs", kUel + "@PJL SET QTY=1\n@PJL SET COPIES=2\n", kUel + "@PJL SET QTY=1\n@PJL SET COPIES=3\n",
     {"command #2", "after #1: \"@PJL SET QTY=1\\n\"", "expected #2 at byte 24: \"@PJL SET COPIES=2\\n\"",
      "actual   #2 at byte 24: \"@PJL SET COPIES=3\\n\""}},
    {"a part of a combined escape", "\x1b&l1a2H", "\x1b&l1a3H",
     {"command #1", "\"\\x1b&l2H\"", "\"\\x1b&l3H\""}},
    {"the same commands written apart", "\x1b&l1a2H", "\x1b&l1A\x1b&l2H",
     {"command #0", "the same command, written \"\\x1b&l1a\" and \"\\x1b&l1A\""}},
    {"data of the same command", "\x1b*b4WABCD", "\x1b*b4WABXD",
     {"command #0", "data differ from data byte 2", "expected \"CD\", actual \"XD\""}},
    {"a shorter stream", "\x1b" "E\x0c\x0c", "\x1b" "E\x0c",
     {"command #2", "(none: the stream ends after 2 commands)", "expected 3 commands in 4 bytes"}},
    {"bytes between HP-GL/2 instructions", "\x1b%0BPU;PD", "\x1b%0BPU; PD", {"at byte 7 between commands"}},
};

TEST(StreamSplitter, ComparisonNamesTheFirstDifferingCommand)
{
    // Equal streams must succeed, the empty pair included; the table below holds failures alone.
    EXPECT_TRUE(SameStream("\x1b&l1a2H", "\x1b&l1a2H"));
    EXPECT_TRUE(SameStream("", ""));
    for (const CompareCase& row : kCompareCases) {
        SCOPED_TRACE(row.name);
        const ::testing::AssertionResult result = SameStream(row.expected, row.actual);
        // A success carries no message to search, so the test stops here and does not report each
        // piece as absent.
        ASSERT_FALSE(result);
        const std::string message = result.message();
        for (const std::string& part : row.shown)
            EXPECT_NE(std::string::npos, message.find(part)) << "no \"" << part << "\" in:\n" << message;
    }
}

}  // namespace
