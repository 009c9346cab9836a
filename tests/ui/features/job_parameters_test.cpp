// Job-parameter values: the escape table, pairs never split at the end of the room, and
// pieces appended only while they fit.
#include <gtest/gtest.h>

#include <string>

#include "ui/features/job_parameters.h"

namespace {

TEST(JobParameters, EscapeTable)
{
    const struct {
        std::u16string text;
        UINT outChars;
        std::u16string escaped;
    } cases[] = {
        {u"plain", 16, u"plain"},
        {u"a\\b\tc d=e;f", 32, u"a\\0b\\1c\\2d\\3e\\4f"},
        {u"abc", 3, u"ab"},          // the NUL takes the last place
        {u"ab;", 4, u"ab"},          // its pair does not fit: the text stops before it
        {u"ab;c", 5, u"ab\\4"},
        {u"", 4, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        WCHAR out[33];
        std::fill(std::begin(out), std::end(out), u'#');
        EXPECT_EQ(c.escaped.size(), EscapeParameterValue(c.text.c_str(), out, c.outChars));
        EXPECT_EQ(c.escaped, std::u16string(out));
        EXPECT_EQ(u'#', out[c.outChars]);   // nothing past the room given
    }
    EXPECT_EQ(0u, EscapeParameterValue(u"x", nullptr, 4));
}

TEST(JobParameters, PiecesGoInOnlyWhileTheyFit)
{
    WCHAR text[12] = {};
    EXPECT_TRUE(AppendParameterPiece(text, 12, u"APPNAME="));   // 8 of 11
    EXPECT_FALSE(AppendParameterPiece(text, 12, u"abcd"));      // 4 is not shorter than the 4 left
    EXPECT_TRUE(AppendParameterPiece(text, 12, u"abc"));
    EXPECT_FALSE(AppendParameterPiece(text, 12, nullptr));
    EXPECT_FALSE(AppendParameterPiece(text, 12, u"x"));
    EXPECT_EQ(u"APPNAME=abc", std::u16string(text));
}

}  // namespace
