// The PJL value writer: outside text reaches a line only sanitised, within its length,
// on the printer stream and in a text being built (the secure job's clear header).
#include <gtest/gtest.h>

#include <string>

#include "render/output/pjl_text.h"
#include "tests/support/live_pdev_fixture.h"
#include "tests/support/stream_splitter.h"

namespace {

struct ValueCase {
    const char* name;
    std::string value;
    size_t length;
    bool null;
    std::string expected;   // the value as written between the quotes
};

const ValueCase kValueCases[] = {
    {"quote, CR, LF, tab, ESC and 0x1F become spaces", "a\"b\r\nc\td\x1b" "e\x1f", 11, false, "a b  c d e "},
    {"DEL and bytes of 0x80 and above pass", "\x7f\x80\xe9\xff", 4, false, "\x7f\x80\xe9\xff"},
    {"cut at the length", "abcdef", 3, false, "abc"},
    {"ends at a NUL within the length", std::string("ab\0cd", 5), 5, false, "ab"},
    {"NULL is an empty value", "", 8, true, ""},
    {"longer than one piece: all of it, sanitised",
     std::string(1500, 'x') + "\"" + std::string(1500, 'y'), 3001, false,
     std::string(1500, 'x') + " " + std::string(1500, 'y')},
};

class PjlTextTest : public LivePdevTest {};

}  // namespace

TEST_F(PjlTextTest, ValueGoesOutSanitisedWithinItsLength)
{
    for (const ValueCase& c : kValueCases) {
        SCOPED_TRACE(c.name);
        OpenDocument();
        EXPECT_TRUE(WritePjlValue(pdev_, "@PJL COMMENT V=\"", c.null ? nullptr : c.value.data(), c.length, "\"\n"));
        EXPECT_STREAM("@PJL COMMENT V=\"" + c.expected + "\"\n", Stream());
        Close();
    }
}

TEST(AppendPjlValue, SanitisesAndCutsAtTheBuffer)
{
    char text[16] = "x";
    size_t used = AppendPjlValue(text, sizeof(text), 1, "A=\"", "v\"\n", 3, "\"\n");
    EXPECT_EQ(std::string("xA=\"v  \"\n"), std::string(text, used));
    used = AppendPjlValue(text, sizeof(text), used, "B=", "0123456789", 10, "\n");
    EXPECT_EQ(15u, used);   // the last byte stays the terminator
    EXPECT_STREQ("xA=\"v  \"\nB=0123", text);
    EXPECT_EQ(15u, AppendPjlValue(text, sizeof(text), 40, "C", nullptr, 0, nullptr));   // a full text stays full
    EXPECT_STREQ("xA=\"v  \"\nB=0123", text);
}
