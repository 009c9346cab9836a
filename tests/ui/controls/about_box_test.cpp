// The About box's version texts, read from the version INI's values.
#include <gtest/gtest.h>

#include <string>

#include "ui/controls/about_box.h"

namespace {

// DriverVer: what follows the first comma up to the third dot after it.
TEST(AboutBoxTexts, DriverVersion)
{
    const struct {
        const char16_t* value;
        const char16_t* text;
    } rows[] = {
        {u"07/05/2012,1.1.0.12", u"1.1.0"}, {u"07/05/2012,1.2", u"1.2"}, {u"no comma 1.2.3.4", u""},
        {u",9.8.7.6.5", u"9.8.7"},          {u"a,1.2,3.4.5.6", u"1.23.4.5"}, {u"", u""},
    };
    for (const auto& row : rows) {
        WCHAR out[kAboutTextChars + 1] = {};
        DriverVersionText(row.value, out, kAboutTextChars + 1);
        EXPECT_EQ(std::u16string(row.text), std::u16string(out));
    }
}

// InternalVer: after the second unquoted "-", quoted text kept without its quotes, unquoted "-"
// left out, at most 50 characters.
TEST(AboutBoxTexts, InternalVersionSuffix)
{
    const std::u16string longTail(60, u'x');
    const struct {
        std::u16string value;
        std::u16string suffix;
    } rows[] = {
        {u"A-B-.0012", u".0012"},
        {u"A-B-C-D", u"CD"},
        {u"A-\"B-C\"-.5", u".5"},
        {u"A-B-\"x-y\"z", u"x-yz"},
        {u"A-B", u""},
        {u"A-B-" + longTail, std::u16string(50, u'x')},
    };
    for (const auto& row : rows) {
        WCHAR out[kInternalSuffixChars + 1] = {};
        InternalVersionSuffix(row.value.c_str(), out, kInternalSuffixChars + 1);
        EXPECT_EQ(row.suffix, std::u16string(out));
    }
    // The box's example: DriverVer 07/05/2012,1.1.0.12 with InternalVer A-B-.0012.
    WCHAR version[kAboutTextChars + 1] = {};
    WCHAR suffix[kInternalSuffixChars + 1] = {};
    DriverVersionText(u"07/05/2012,1.1.0.12", version, kAboutTextChars + 1);
    InternalVersionSuffix(u"A-B-.0012", suffix, kInternalSuffixChars + 1);
    EXPECT_EQ(u"1.1.0.0012", std::u16string(version) + suffix);
}

}  // namespace
