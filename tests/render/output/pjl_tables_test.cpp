// The paper, media and tray tables of the printer language as tables: the paper-code
// lookup with its user-paper keys and repeated codes, MapMedia over the source and
// weight boundaries, the source-to-tray map and the cover-sheet rule.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "render/device/pdev.h"
#include "render/output/pjl_tables.h"
#include "tests/support/printer_dc_fixture.h"

namespace {

std::string Text(const char* text)
{
    return text != nullptr ? std::string(text) : std::string("(none)");
}

struct PaperCase {
    INT paperSize;
    WORD typeFlag;
    WORD code;          // of the row found
    WORD pageSize;
    WORD textLines;
    const char* pjlName;
    const char* longEdgeName;
};
constexpr PaperCase kPaperCases[] = {
    {9, 0x00, 9, 26, 68, "A4\n", "A4LONGEDGE\n"},                  // row 0
    {9, 0x20, 9, 26, 68, "A4\n", "A4LONGEDGE\n"},                  // other bits do not change the key
    {9, kPaperTypeUser, 263, 101, 68, "CUSTOM\n", "CUSTOM\n"},     // a user sheet by its type
    {20, kPaperTypeUser | kPaperTypeEnvelope, 264, 76, 68, "ENVELOPECUSTOM\n", "ENVELOPECUSTOM\n"},
    {20, kPaperTypeEnvelope, 20, 81, 55, "COM10\n", "COM10\n"},    // the envelope bit alone: the paper itself
    {1, 0, 1, 2, 64, "LETTER\n", "LETTERLONGEDGE\n"},
    {30, 0, 30, 126, 74, "C4\n", "C4\n"},                          // rows 21 and 31: the first
    {256, 0, 256, 101, 68, "CUSTOM\n", "CUSTOM\n"},                // rows 19 and 32: the first
    {258, 0, 258, 101, 41, "CUSTOM\n", "CUSTOM\n"},
    {278, 0, 278, 102, 66, "CONTINUOUSFORM\n", "CONTINUOUSFORM\n"},
    {286, 0, 286, 140, 51, "ENVELOPE9\n", "ENVELOPE9\n"},          // the last row
    {356, 0, 9, 26, 68, "A4\n", "A4LONGEDGE\n"},                   // a custom paper without the user bit: A4
    {0, 0, 9, 26, 68, "A4\n", "A4LONGEDGE\n"},
    {-1, 0, 9, 26, 68, "A4\n", "A4LONGEDGE\n"},
    {65545, 0, 9, 26, 68, "A4\n", "A4LONGEDGE\n"},                 // 9 + 65536 is not 9
};

TEST(PclPaperTable, LookupTakesTheFirstRowOfTheKeyAndA4Otherwise)
{
    for (size_t i = 0; i < std::size(kPaperCases); ++i) {
        SCOPED_TRACE(i);
        const PaperCase& c = kPaperCases[i];
        const PclPaperRow& row = PclPaperRowFor(c.paperSize, c.typeFlag);
        EXPECT_EQ(c.code, row.code);
        EXPECT_EQ(c.pageSize, row.pageSize);
        EXPECT_EQ(c.textLines, row.textLines);
        EXPECT_EQ(std::string(c.pjlName), row.pjlName);
        EXPECT_EQ(std::string(c.longEdgeName), row.longEdgeName);
    }
    EXPECT_EQ(&PclPaperTable[21], &FindPclPaperRow(30));
    EXPECT_EQ(&PclPaperTable[19], &FindPclPaperRow(256));
    EXPECT_EQ(&PclPaperTable[0], &FindPclPaperRow(12345));
}

// Every name is one line and every code but the two repeated ones is unique.
TEST(PclPaperTable, NamesEndInOneLineFeedAndCodesRepeatOnlyWhereKnown)
{
    std::multiset<WORD> codes;
    for (size_t i = 0; i < kPclPaperRowCount; ++i) {
        SCOPED_TRACE(i);
        const PclPaperRow& row = PclPaperTable[i];
        for (const char* name : {row.pjlName, row.longEdgeName}) {
            ASSERT_NE(nullptr, name);
            const std::string text(name);
            ASSERT_GE(text.size(), 2u);
            EXPECT_EQ(text.size() - 1, text.find_first_of("\n\r\" "));
        }
        codes.insert(row.code);
    }
    for (WORD code : codes)
        EXPECT_EQ(code == 30 || code == 256 ? 2u : 1u, codes.count(code)) << code;
}

struct MediaCase {
    DWORD source;
    DWORD weight;
    DWORD mediaType;
    DWORD widePaperFeed;
    DWORD usedSource;
    DWORD pclSource;
    const char* pjlMedia;
    const char* pjlWeight;
    const char* pclMediaName;
};
constexpr MediaCase kMediaCases[] = {
    {1, 3, 0, 0, 1, 1, "PLAIN\n", "MEDIUM\n", "Plain"},
    {4, 1, 0, 0, 4, 4, "PLAIN\n", "LIGHT\n", "Plain"},
    {4, 1, 5, 0, 4, 2, "PLAIN\n", "LIGHT\n", "Plain"},          // manual feed with a media type
    {257, 1, 5, 0, 257, 4, "PLAIN\n", "LIGHT\n", "Plain"},      // the media type changes source 4 only
    {258, 5, 0, 0, 258, 4, "PLAIN\n", "HEAVY\n", "Plain"},
    {259, 6, 0, 0, 259, 5, "TRANSPARENCY\n", nullptr, "Transparency"},
    {260, 9, 0, 0, 260, 20, "LABELS\n", "HEAVY\n", "Labels"},
    {261, 11, 0, 0, 261, 21, "GLOSSY\n", nullptr, "Glossy"},
    {262, 24, 0, 0, 262, 22, "GLOSSY1\n", "MEDIUM\n", "Glossy"},
    {262, 27, 0, 0, 262, 22, "PLAIN\n", "ULTRAHEAVY4\n", "Plain"},
    {1, 8, 0, 0, 1, 1, nullptr, nullptr, ""},                   // a gap in the weight codes
    {1, 0, 0, 0, 1, 1, nullptr, nullptr, ""},
    {1, 28, 0, 0, 1, 1, "USERTYPE6\n", nullptr, ""},
    {1, 32, 0, 0, 1, 1, "USERTYPE10\n", nullptr, ""},
    {1, 33, 0, 0, 1, 1, nullptr, nullptr, ""},
    {7, 3, 0, 0, 7, 7, nullptr, nullptr, ""},                   // automatic: no media lines
    {263, 3, 0, 0, 263, 7, nullptr, nullptr, ""},
    {511, 3, 0, 0, 511, 7, nullptr, nullptr, ""},
    {512, 3, 0, 0, 7, 7, nullptr, nullptr, "Plain"},            // media-named sources: automatic
    {518, 3, 0, 0, 7, 7, nullptr, nullptr, "Card Stock"},
    {520, 3, 0, 0, 7, 7, nullptr, nullptr, "Glossy"},
    {521, 3, 0, 0, 521, 7, nullptr, nullptr, ""},
    {521, 3, 0, 1, 7, 7, nullptr, nullptr, ""},                 // wide-format printers only
    {523, 3, 0, 1, 7, 7, nullptr, nullptr, ""},
    {524, 3, 0, 1, 524, 7, nullptr, nullptr, ""},
    {528, 3, 0, 0, 528, 7, nullptr, nullptr, ""},
};

TEST(MapMedia, SourceAndWeightGiveTheTableRow)
{
    PDEV pdev = {};
    for (size_t i = 0; i < std::size(kMediaCases); ++i) {
        SCOPED_TRACE(i);
        const MediaCase& c = kMediaCases[i];
        pdev.widePaperFeed = c.widePaperFeed;
        const MediaChoice choice = MapMedia(c.source, c.weight, c.mediaType, &pdev);
        EXPECT_EQ(c.usedSource, choice.source);
        EXPECT_EQ(c.pclSource, choice.pclSource);
        EXPECT_EQ(Text(c.pjlMedia), Text(choice.pjlMedia));
        EXPECT_EQ(Text(c.pjlWeight), Text(choice.pjlWeight));
        EXPECT_EQ(Text(c.pclMediaName), Text(choice.pclMediaName));
    }
    // Without a PDEV the wide-format sources stay as given.
    EXPECT_EQ(522u, MapMedia(522, 3, 0, nullptr).source);
}

TEST(TrayOfSource, EachSourceHasItsTray)
{
    const struct {
        DWORD source;
        INT tray;
    } rows[] = {{0, 0}, {1, 2}, {2, 0}, {4, 1}, {7, 0}, {256, 0}, {257, 1}, {258, 1}, {259, 3},
                {260, 5}, {261, 6}, {262, 7}, {263, 0}, {512, 0}, {528, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(row.tray, TrayOfSource(row.source)) << row.source;
}

// The cover rule reads the PDEV's settings and page counter.
class CoverPageTest : public DevmodeDriverTest {
protected:
    void SetUp() override
    {
        DevmodeDriverTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(nullptr, printer_);
        pdev_.printer = printer_;
        pdev_.printerInfo2 = info_;
        pdev_.holder = &holder_;
        pdev_.devmode = holder_.devmode;
    }

    PDEV pdev_ = {};
};

struct CoverCase {
    INT cover;
    INT layoutKind;
    INT subsetsOn;
    INT subsetPages;
    INT bookletDouble;
    short duplex;
    DWORD counter;
    BOOL expected;
};
constexpr CoverCase kCoverCases[] = {
    {0, 0, 0, 0, 0, DMDUP_SIMPLEX, 0, FALSE},     // no cover sheet asked
    {1, 0, 0, 0, 0, DMDUP_SIMPLEX, 0, TRUE},
    {1, 0, 0, 0, 0, DMDUP_SIMPLEX, 1, FALSE},
    {1, 0, 0, 0, 0, DMDUP_VERTICAL, 1, TRUE},     // duplex: both sides of the cover
    {1, 0, 0, 0, 0, DMDUP_HORIZONTAL, 2, FALSE},
    {1, 1, 0, 0, 0, DMDUP_SIMPLEX, 1, TRUE},      // booklet without subsets
    {1, 1, 0, 0, 0, DMDUP_SIMPLEX, 2, FALSE},
    // Subsets of 8 pages: ((8 + 3) >> 1) & 0x7FFE = 4 sheets, the cover is sheets 2 and 3.
    {1, 1, 1, 8, 0, DMDUP_SIMPLEX, 1, FALSE},
    {1, 1, 1, 8, 0, DMDUP_SIMPLEX, 2, TRUE},
    {1, 1, 1, 8, 0, DMDUP_SIMPLEX, 3, TRUE},
    {1, 1, 1, 8, 0, DMDUP_SIMPLEX, 4, FALSE},
    // Doubled: ((8 + 7) >> 2) & 0x3FFE = 2 sheets.
    {1, 1, 1, 8, 1, DMDUP_SIMPLEX, 0, TRUE},
    {1, 1, 1, 8, 1, DMDUP_SIMPLEX, 1, TRUE},
    {1, 1, 1, 8, 1, DMDUP_SIMPLEX, 2, FALSE},
    // No subset pages: 0 sheets; no counter is -1 or -2.
    {1, 1, 1, 0, 0, DMDUP_SIMPLEX, 0, FALSE},
    {1, 1, 1, 0, 0, DMDUP_SIMPLEX, 0xFFFFFFFF, FALSE},
};

TEST_F(CoverPageTest, CoverSheetsFollowLayoutDuplexAndCounter)
{
    for (size_t i = 0; i < std::size(kCoverCases); ++i) {
        SCOPED_TRACE(i);
        const CoverCase& c = kCoverCases[i];
        Set(SettingId::CoverPage, c.cover);
        Set(SettingId::LayoutKind, c.layoutKind);
        Set(SettingId::BookletSubsetsOn, c.subsetsOn);
        Set(SettingId::BookletSubsetPages, c.subsetPages);
        Set(SettingId::BookletDouble, c.bookletDouble);
        holder_.devmode->dmDuplex = c.duplex;
        pdev_.pageCounter = c.counter;
        EXPECT_EQ(c.expected, IsCoverPage(&pdev_));
    }
    EXPECT_FALSE(IsCoverPage(nullptr));
}

// The sheet's media: the cover's source and weight on a cover sheet.
TEST_F(CoverPageTest, SheetMediaTakesTheCoverSourceOnTheCoverOnly)
{
    holder_.devmode->dmDefaultSource = 259;
    holder_.devmode->dmDuplex = DMDUP_SIMPLEX;
    Set(SettingId::MediaWeight, 3);
    Set(SettingId::CoverPage, 1);
    Set(SettingId::CoverSource, 1);
    Set(SettingId::CoverMediaWeight, 5);
    pdev_.pageCounter = 0;
    MediaChoice cover = SheetMediaChoice(&pdev_);
    EXPECT_EQ(1u, cover.source);
    EXPECT_EQ(Text("HEAVY\n"), Text(cover.pjlWeight));
    pdev_.pageCounter = 1;
    MediaChoice body = SheetMediaChoice(&pdev_);
    EXPECT_EQ(259u, body.source);
    EXPECT_EQ(5u, body.pclSource);
    EXPECT_EQ(Text("MEDIUM\n"), Text(body.pjlWeight));
}

}  // namespace
