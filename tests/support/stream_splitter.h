// Reads a printer stream as the printer would take it apart: UEL, PJL lines, PCL escapes
// (a combined escape as its separate commands), HP-GL/2 instructions and the data blocks
// they declare, so that stream tests name the first command that differs.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

enum class CommandKind {
    Uel,        // ESC%-12345X
    Pjl,        // one "@PJL ..." line with its CR LF or LF, and the data a download declares
    Pcl,        // one escape: ESC plus a character, or one part of a parameterised escape
    Text,       // printable bytes of the PCL page
    Control,    // one control byte of the PCL page (FF, CR, LF ...)
    Hpgl,       // one HP-GL/2 instruction with its parameters (and ';'), LB with its label
    Language,   // the bytes of a language the splitter does not read, up to the next UEL
    Other,      // bytes that are no command where they stand
};

struct StreamCommand {
    CommandKind kind;
    std::string text;   // the command alone; a part of a combined escape as its own escape
    std::string data;   // the data block it declares (a PCL byte count, a PJL SIZE)
    size_t offset;      // where its bytes start in the stream
    size_t size;        // how many stream bytes it takes, data included
};

// Every command of the stream in order; a stream may start in the middle of a job (a PJL
// line or PCL bytes). A data block cut short by the stream's end is kept as far as it goes.
std::vector<StreamCommand> SplitStream(std::string_view stream);

// The bytes as a C++ literal would show them: ESC as \x1b, LF as \n, other bytes outside
// printable ASCII (and the backslash) as \xNN.
std::string VisibleBytes(std::string_view bytes);
// A command for a failure message: its text, and its data block's size and first bytes.
std::string VisibleCommand(const StreamCommand& command);

// Success when the streams are the same bytes; else the index of the first command that
// differs (in what it says or in how it is written) with that command of both streams.
::testing::AssertionResult SameStream(std::string_view expected, std::string_view actual);
// The same for EXPECT_PRED_FORMAT2, naming the two expressions.
::testing::AssertionResult SameStreamFormat(const char* expectedExpression, const char* actualExpression,
                                            std::string_view expected, std::string_view actual);

#define EXPECT_STREAM(expected, actual) EXPECT_PRED_FORMAT2(SameStreamFormat, expected, actual)
#define ASSERT_STREAM(expected, actual) ASSERT_PRED_FORMAT2(SameStreamFormat, expected, actual)
