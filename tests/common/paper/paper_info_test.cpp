// Paper information through a printer: the package's paper file, small model
// files for the reader's rules and the user-size arithmetic, and custom papers
// written to the printer's user-data store.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/devmode/setting_block.h"
#include "common/paper/paper_info.h"
#include "common/services/memory.h"
#include "common/stores/setting_store.h"
#include "tests/support/driver_fixture.h"
#include "tests/support/planted_definitions.h"

namespace {

// Checks what PaperInfo reports for a printer by building real driver files, constructing a
// PaperInfo and comparing its records and computed dot sizes with worked-out numbers. A test
// either installs the package or calls Model for a small driver, and may then write custom papers;
// a PaperInfo is built after that, so that it finds the files and the store in place. The helpers
// share one DefinitionView, created from the fixture's printer, so they must run after the driver
// has been installed. The last tests cover a missing resolution, a missing paper file, a null
// printer and the sharing of one parsed table.
constexpr INT kCustomName = static_cast<INT>(SettingId::CustomPaperRecName);
constexpr INT kCustomWidth = static_cast<INT>(SettingId::CustomPaperRecWidth);
constexpr INT kCustomLength = static_cast<INT>(SettingId::CustomPaperRecLength);

// Setting blocks come from the block builders and go back through MemFree; the default deleter of
// unique_ptr would release them with the wrong function.
struct BlockFree {
    void operator()(SettingBlock* block) const { MemFree(block); }
};
using BlockPtr = std::unique_ptr<SettingBlock, BlockFree>;

// A null paper turns into a readable text, so a failed lookup shows up as a name mismatch instead
// of a null access.
std::u16string NameOf(const Paper* paper)
{
    return paper != nullptr ? std::u16string(paper->name) : u"<none>";
}

// One Paper element; areas are portrait (page, margin) and landscape (page, margin).
std::string PaperXml(int id, const std::string& name, int width, int length, int dotsX, int dotsY,
                     const std::string& typeFlag = "0", int num = 7)
{
    // Builds one element with an X and a Y child, the shape shared by sizes, pages and margins.
    auto pair = [](const char* tag, int x, int y) {
        return std::string("<") + tag + "><X>" + std::to_string(x) + "</X><Y>" + std::to_string(y) + "</Y></" + tag + ">";
    };
    // The element carries decoys besides the real data: an id attribute, an X of 5 inside Unknown
    // and a last X of 999 directly under Paper. Page sizes are the dots less one margin (20 and 30
    // portrait, 40 and 50 landscape), and the landscape command is num + 1, so a value stored in
    // the wrong orientation is noticed.
    return "<Paper id=\"ignored\"><DMPaperID>" + std::to_string(id) + "</DMPaperID><Name>" + name +
           "</Name><PaperTypeFlag>" + typeFlag + "</PaperTypeFlag><PaperSourceFlag>010</PaperSourceFlag>" +
           pair("PaperSizeMillimeter", width, length) + pair("PaperSizeDot", dotsX, dotsY) +
           "<PaperSizePortraitDot>" + pair("Page", dotsX - 20, dotsY - 30) + pair("Margin", 20, 30) +
           "<SelectCommand><Num>" + std::to_string(num) + "</Num><Str>x</Str></SelectCommand><Unknown><X>5</X></Unknown>" +
           "</PaperSizePortraitDot><PaperSizeLandscapeDot>" + pair("Page", dotsX - 40, dotsY - 50) +
           pair("Margin", 40, 50) + "<SelectCommand><Num>" + std::to_string(num + 1) +
           "</Num></SelectCommand></PaperSizeLandscapeDot><X>999</X></Paper>";
}

class PaperFiles : public DriverTest {
protected:
    // The view was built from the printer and its info, so it is released before the base fixture
    // takes its own things down.
    void TearDown() override
    {
        view_.reset();
        DriverTest::TearDown();
    }

    // A model of its own: definitions (and `more` of them), optional printer information
    // (PaperDpi) and a paper file (empty: none).
    void Model(int defaultPaper, const std::vector<PlantedInfo>& infos, const std::string& papers,
               const std::vector<PlantedSetting>& more = {})
    {
        // Smallest set of definitions the tests need: the default paper with its length and width
        // in tenths of a millimetre, and the three fields of a custom paper record, which are
        // planted with data class 2.
        std::vector<PlantedSetting> settings = {
            {static_cast<INT>(SettingId::PaperSize), u"short", Number16(defaultPaper)},
            {static_cast<INT>(SettingId::PaperLength), u"short", u"2970"},
            {static_cast<INT>(SettingId::PaperWidth), u"short", u"2100"},
            {.id = kCustomName, .type = u"string", .value = u"", .dataSize = 32, .dataClass = 2},
            {.id = kCustomWidth, .type = u"int", .value = u"2100", .dataClass = 2},
            {.id = kCustomLength, .type = u"int", .value = u"2970", .dataClass = 2},
        };
        settings.insert(settings.end(), more.begin(), more.end());
        // The list names three files whatever the arguments are. TPS.XML is written below just
        // when papers were passed, and TUD.XML is not written here; custom papers get there
        // through WriteCustomPapers.
        WriteDriverFile(u"T.XML",
                        "<?xml version=\"1.0\"?><FileList><DriverName>ZBN36 Colour Laser</DriverName>"
                        "<ModuleName>T</ModuleName><Destination>TData</Destination><Files count=\"3\">"
                        "<File kind=\"4\" location=\"1\">TFD.XML</File><File kind=\"3\" location=\"1\">TPS.XML</File>"
                        "<File kind=\"13\" location=\"6\">TUD.XML</File></Files></FileList>");
        WriteDriverFile(u"TFD.XML", DefinitionFileText(settings, infos));
        // With an empty string the paper file stays listed but does not exist, which is the case
        // NoPaperFileMeansNoPaperAtAll needs.
        if (!papers.empty())
            WriteDriverFile(u"TPS.XML", "<?xml version=\"1.0\"?>\n<PaperSizeDefintion>" + papers + "</PaperSizeDefintion>");
        // The printer is added last, when the files named by the list have been written.
        AddDriverAndPrinter(u"T.XML");
    }
    // Digits and a minus sign are plain ASCII, so widening the text character by character is
    // exact.
    static std::u16string Number16(int value)
    {
        std::string text = std::to_string(value);
        return std::u16string(text.begin(), text.end());
    }
    // Custom papers in the printer's user-data store: {number, name, width, length}.
    struct Custom { UINT number; const char16_t* name; DWORD width; DWORD length; };
    // Turns each entry into a setting block, appends it to the store and saves at the end. Needs a
    // printer, so it comes after InstallPackage or Model, and before the PaperInfo that is to see
    // the papers.
    void WriteCustomPapers(const std::vector<Custom>& papers)
    {
        // The store below gets a bare pointer to this view; keeping the view in the fixture lets
        // it outlive the store.
        view_ = std::make_unique<DefinitionView>(printer_, info_);
        const WCHAR* path = DriverFileTable(printer_, info_).FindFile(static_cast<UINT>(FileKind::UserData));
        ASSERT_NE(nullptr, path);
        SettingStore store(view_.get(), path);
        for (const Custom& c : papers) {
            // The paper's number is given with the category, so the same three setting ids serve
            // for every record. The number comes back later as the paper's dmPaperId.
            BlockPtr block(BuildSettingBlock(view_.get(), kCategoryCustomPaper, c.number));
            ASSERT_NE(nullptr, block);
            SetSettingString(block.get(), kCustomName, c.name);
            SetSettingDword(block.get(), kCustomWidth, c.width);
            SetSettingDword(block.get(), kCustomLength, c.length);
            ASSERT_TRUE(store.WriteBlock(block.get(), kStoreAppend));
        }
        // One save after the last append carries the whole set; a PaperInfo built later opens the
        // user data for itself and has to find the records there.
        ASSERT_TRUE(store.Save());
    }
    // Makes a block holding just the paper length and width, the two settings a user size is
    // computed from. The caller owns the result.
    BlockPtr UserSizeBlock(DWORD width, DWORD length)
    {
        // A view left by WriteCustomPapers is used again; otherwise one is made here, since the
        // block is built from its definitions.
        if (!view_)
            view_ = std::make_unique<DefinitionView>(printer_, info_);
        INT ids[] = {static_cast<INT>(SettingId::PaperLength), static_cast<INT>(SettingId::PaperWidth)};
        BlockPtr block(BuildSettingBlockFromIds(view_.get(), 2, ids));
        SetSettingDword(block.get(), SettingId::PaperWidth, width);
        SetSettingDword(block.get(), SettingId::PaperLength, length);
        return block;
    }

    std::unique_ptr<DefinitionView> view_;
};

}  // namespace

// Pins the record's binary layout, so a member that is moved or resized fails here. The name runs
// from 6 to 134, 128 bytes or 64 characters with the NUL; the portrait area runs from 156 to 184
// and the landscape area from there to 212, 28 bytes each.
TEST(PaperRecord, LayoutIsByteExact)
{
    EXPECT_EQ(212u, sizeof(Paper));
    EXPECT_EQ(28u, sizeof(PaperArea));
    EXPECT_EQ(6u, offsetof(Paper, name));
    EXPECT_EQ(134u, offsetof(Paper, paperTypeFlag));
    EXPECT_EQ(136u, offsetof(Paper, paperSourceFlag));
    EXPECT_EQ(140u, offsetof(Paper, width));
    EXPECT_EQ(144u, offsetof(Paper, length));
    EXPECT_EQ(148u, offsetof(Paper, widthDots));
    EXPECT_EQ(152u, offsetof(Paper, lengthDots));
    EXPECT_EQ(156u, offsetof(Paper, portrait));
    EXPECT_EQ(184u, offsetof(Paper, landscape));
    EXPECT_EQ(16u, offsetof(PaperArea, selectCommand));
}

TEST(PaperRecord, TenthsToDotsRoundsHalfUpWithoutOverflow)
{
    struct Row { INT tenths; UINT dpi; INT dots; };
    // The ordinary rows agree with (tenths x dpi + 127) / 254 in integers. For 2100 at 600 dpi
    // that is 1260127 / 254 = 4961.1, cut to 4961; for -2100 it is -1259873 / 254 = -4960.1, cut
    // to -4960. The largest tenths at 1200 dpi would give about ten thousand million dots, hence
    // the clamp.
    const Row rows[] = {
        {2100, 600, 4961}, {2100, 0, 0}, {0, 600, 0},
        {127, 300, 150},  // 150.0 exactly
        {1, 127, 1},      // 0.5: rounds up
        {2, 63, 0},       // 0.496
        {-2100, 600, -4960},   // truncation toward zero of a negative sum
        {0x7FFFFFFF, 1200, 0x7FFFFFFF},   // clamped, not wrapped
        {-0x7FFFFFFF, 1200, -0x7FFFFFFF - 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tenths);
        EXPECT_EQ(row.dots, PaperTenthsToDots(row.tenths, row.dpi));
    }
}

// Holds the package's paper file against the list of the PaperSize definition. Equal counts and a
// lookup of each listed id mean that a paper added to one side alone breaks the test.
TEST_F(PaperFiles, PackagePaperFileCoversThePaperSizeList)
{
    InstallPackage();
    PaperInfo papers(printer_, info_);
    EXPECT_EQ(300u, papers.Dpi());
    EXPECT_EQ(9, papers.DefaultPaper());
    EXPECT_EQ(0u, papers.CustomCount());
    DefinitionView view(printer_, info_);
    const FunctionData* paperSize = view.Find(static_cast<INT>(SettingId::PaperSize));
    ASSERT_NE(nullptr, paperSize);
    ASSERT_EQ(21u, paperSize->listCount);
    ASSERT_EQ(21u, papers.StandardCount());
    for (UINT i = 0; i < paperSize->listCount; ++i) {
        INT id = paperSize->list[i];
        SCOPED_TRACE(id);
        const Paper* paper = papers.Find(id);
        ASSERT_NE(nullptr, paper);
        EXPECT_EQ(paper, papers.GetByIndex(i));   // the file follows the list
        EXPECT_NE(0, paper->name[0]);
        // Dots and areas both in 1/300 inch; an area is the sheet less one margin on each
        // edge, the landscape one of the turned sheet.
        EXPECT_EQ(PaperTenthsToDots(paper->width, 300), paper->widthDots);
        EXPECT_EQ(PaperTenthsToDots(paper->length, 300), paper->lengthDots);
        EXPECT_EQ(paper->widthDots - 2 * paper->portrait.marginX, paper->portrait.pageX);
        EXPECT_EQ(paper->lengthDots - 2 * paper->portrait.marginY, paper->portrait.pageY);
        // For A4 the turned sheet gives 3508 - 2 x 50 = 3408 across and 2480 - 2 x 50 = 2380 down,
        // the numbers checked further below.
        EXPECT_EQ(paper->lengthDots - 2 * paper->landscape.marginX, paper->landscape.pageX);
        EXPECT_EQ(paper->widthDots - 2 * paper->landscape.marginY, paper->landscape.pageY);
        EXPECT_NE(0, paper->portrait.selectCommand);
        EXPECT_NE(0, paper->landscape.selectCommand);
    }
    const Paper* a4 = papers.Find(9);
    ASSERT_NE(nullptr, a4);
    EXPECT_EQ(u"A4", NameOf(a4));
    EXPECT_EQ(2100, a4->width);
    EXPECT_EQ(2970, a4->length);
    EXPECT_EQ(2480, a4->widthDots);   // 2100 x 300 / 254 = 2480.3
    EXPECT_EQ(3508, a4->lengthDots);  // 2970 x 300 / 254 = 3507.9
    EXPECT_EQ(3408, a4->landscape.pageX);
    EXPECT_EQ(2380, a4->landscape.pageY);
    EXPECT_EQ(u"Letter", NameOf(papers.Find(1)));
    EXPECT_EQ(1u, papers.Find(256)->paperTypeFlag & 1u);
    // 356 is a custom paper's number, and no custom paper has been stored in this test.
    EXPECT_EQ(nullptr, papers.Find(356));
    EXPECT_EQ(0x10u, papers.Find(278)->paperTypeFlag);
    // The 21 standard papers take indexes 0 to 20, and with no custom papers behind them 21 is
    // already past the end.
    EXPECT_EQ(nullptr, papers.GetByIndex(21));
}

TEST_F(PaperFiles, CustomPapersComeFromTheUserDataStore)
{
    InstallPackage();
    // Three records are stored but two are expected back: 300 lies outside the numbers accepted
    // for custom papers and is left out without disturbing the record after it.
    WriteCustomPapers({{356, u"Index card", 1016, 1524}, {300, u"Not a custom number", 1000, 1000},
                       {357, u"A name of more than thirty-one", 2160, 3556}});
    PaperInfo papers(printer_, info_);
    ASSERT_EQ(2u, papers.CustomCount());
    const Paper* card = papers.Find(356);
    ASSERT_NE(nullptr, card);
    // Custom papers are numbered on after the 21 standard ones, so 356 is at index 21, 357 at 22,
    // and 23 is past the end.
    EXPECT_EQ(card, papers.GetByIndex(21));
    EXPECT_EQ(u"Index card", NameOf(card));
    EXPECT_EQ(1016, card->width);
    EXPECT_EQ(1524, card->length);
    // 1016 x 300 / 254 is exactly 1200 dots, and 1524 gives 1800.
    EXPECT_EQ(PaperTenthsToDots(1016, 300), card->widthDots);
    EXPECT_EQ(PaperTenthsToDots(1524, 300), card->lengthDots);
    const Paper* base = papers.Find(256);   // custom papers start from the user-size record
    ASSERT_NE(nullptr, base);
    EXPECT_EQ(base->paperTypeFlag, card->paperTypeFlag);
    // Computed areas follow another rule than those in the package's file: the margin is taken off
    // once, and the landscape height is still derived from the paper's length, without turning the
    // sheet.
    EXPECT_EQ(card->widthDots - base->portrait.marginX, card->portrait.pageX);
    EXPECT_EQ(card->lengthDots - base->landscape.marginY, card->landscape.pageY);
    // The select commands are not inherited from the user-size record, although its own are
    // nonzero in the package.
    EXPECT_EQ(0, card->portrait.selectCommand);
    EXPECT_EQ(0, card->landscape.selectCommand);
    EXPECT_EQ(357, papers.Find(357)->dmPaperId);
    EXPECT_EQ(nullptr, papers.Find(300));
    EXPECT_EQ(nullptr, papers.GetByIndex(23));
    Paper copy;
    EXPECT_TRUE(papers.Copy(&copy, 357));
    EXPECT_EQ(0, std::memcmp(papers.Find(357), &copy, sizeof(copy)));
}

TEST_F(PaperFiles, UserSizeOfADevmodeComesFromItsWidthAndLength)
{
    InstallPackage();
    DevmodeHolder holder;
    // No caller DEVMODE is passed, so the holder starts from the driver's defaults.
    ASSERT_TRUE(holder.Init(printer_, info_, nullptr, DevmodeSource::Defaults));
    ASSERT_NE(nullptr, holder.accessor);
    // Just the width is changed, so the length checked below must still be the default while the
    // width is the new value.
    ASSERT_EQ(1, holder.SetInt(static_cast<INT>(SettingId::PaperWidth), 1000));
    PaperInfo papers(printer_, info_);
    Paper user;
    ASSERT_TRUE(papers.GetForDevmode(&user, 256, &holder));
    EXPECT_EQ(256, user.dmPaperId);
    EXPECT_EQ(1000, user.width);
    EXPECT_EQ(2970, user.length);   // the definition's default length
    EXPECT_EQ(1181, user.widthDots);   // 1000 x 300 / 254 = 1181.1
    EXPECT_EQ(3508, user.lengthDots);
    // The size is replaced but the margin remains that of record 256, taken off once.
    EXPECT_EQ(1181 - papers.Find(256)->portrait.marginX, user.portrait.pageX);
    Paper a4;
    ASSERT_TRUE(papers.GetForDevmode(&a4, 9, &holder));   // only 256 takes the DEVMODE's size
    EXPECT_EQ(0, std::memcmp(papers.Find(9), &a4, sizeof(a4)));
    // Without a holder there is no size to apply, and record 256 is returned unchanged.
    ASSERT_TRUE(papers.GetForDevmode(&user, 256, nullptr));
    EXPECT_EQ(0, std::memcmp(papers.Find(256), &user, sizeof(user)));
}

// The working DEVMODE reads the custom papers only when they decide the paper: a caller's
// custom id, or a paper the table lacks while the default paper is a custom one.
TEST_F(PaperFiles, CustomPapersDecideTheWorkingDevmodesPaper)
{
    // The default paper is a custom one, absent from the paper file. Record 256 has to be there
    // because custom papers are built on it, and FieldPaperSize is planted as true for the
    // DM_PAPERSIZE check below.
    Model(356, {{PrinterInfoId::PaperDpi, 300}},
          PaperXml(9, "A4", 2100, 2970, 2480, 3508) + PaperXml(256, "User", 2100, 2970, 2480, 3508),
          {{static_cast<INT>(SettingId::FieldPaperSize), u"bool", u"true"}});
    WriteCustomPapers({{356, u"Index card", 1016, 1524}, {357, u"Postcard", 1000, 1480}});
    struct Case {
        SHORT paper;
        SHORT expectPaper;
        SHORT expectWidth;
        SHORT expectLength;
    };
    // 357 is stored and wins; 3 is in no table and falls back to the default 356; 9 is a standard
    // paper and stays; 358 is a custom number without a record, so it falls back to 356 too.
    const Case cases[] = {{357, 357, 1000, 1480}, {3, 356, 1016, 1524}, {9, 9, 2100, 2970}, {358, 356, 1016, 1524}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paper);
        DWORD needed = 0;
        // The first call has no buffer and just reports the size needed; the second one fills a
        // buffer of that size.
        BuildDefaultDevmode(printer_, info_, nullptr, 0, &needed);
        std::vector<BYTE> caller(needed, 0);
        auto* devmode = reinterpret_cast<DEVMODEW*>(caller.data());
        ASSERT_TRUE(BuildDefaultDevmode(printer_, info_, devmode, needed, &needed));
        ASSERT_NE(0u, devmode->dmFields & DM_PAPERSIZE);
        // Width and length are left as the defaults had them, so the sizes expected below must
        // come from the paper that Init settles on.
        devmode->dmPaperSize = c.paper;
        DevmodeHolder holder;
        ASSERT_TRUE(holder.Init(printer_, info_, devmode, DevmodeSource::Defaults));
        EXPECT_EQ(c.expectPaper, holder.devmode->dmPaperSize);
        EXPECT_EQ(c.expectWidth, holder.devmode->dmPaperWidth);
        EXPECT_EQ(c.expectLength, holder.devmode->dmPaperLength);
    }
}

TEST_F(PaperFiles, ReaderRulesAndTheUserSizeWithoutRecord256)
{
    // Record 256 is left out on purpose. Paper 13, the default, gets command 45 and a name of 70
    // characters, so the fallback and the cut name can both be recognised.
    Model(13, {{PrinterInfoId::PaperDpi, 600}},
          PaperXml(9, "A4", 2100, 2970, 4961, 7016, "0x10") +
              PaperXml(13, std::string(70, 'N'), 1820, 2570, 4299, 6071, "0x20", 45));
    PaperInfo papers(printer_, info_);
    ASSERT_EQ(2u, papers.StandardCount());
    EXPECT_EQ(13, papers.DefaultPaper());
    const Paper* a4 = papers.Find(9);
    ASSERT_NE(nullptr, a4);
    EXPECT_EQ(0x10, a4->paperTypeFlag);
    EXPECT_EQ(8u, a4->paperSourceFlag);   // "010" is octal to wcstol base 0
    EXPECT_EQ(4961, a4->widthDots);
    // 4961 - 20 from the Page element. The X of 5 in Unknown comes later within the same portrait
    // element and must not replace it.
    EXPECT_EQ(4941, a4->portrait.pageX);
    EXPECT_EQ(30, a4->portrait.marginY);
    EXPECT_EQ(7, a4->portrait.selectCommand);
    EXPECT_EQ(8, a4->landscape.selectCommand);
    EXPECT_EQ(4921, a4->landscape.pageX);
    const Paper* b5 = papers.Find(13);
    ASSERT_NE(nullptr, b5);
    // The name field holds 64 characters, so 70 are cut to 63 and a NUL.
    EXPECT_EQ(63u, NameOf(b5).size());

    // No record 256: the default paper (13) with the block's size, margins and commands kept.
    BlockPtr block = UserSizeBlock(2100, 1000);
    Paper user;
    ASSERT_TRUE(papers.GetForBlock(&user, 256, block.get()));
    // The result keeps the id of the record it was made from, not the 256 that was asked for.
    EXPECT_EQ(13, user.dmPaperId);
    EXPECT_EQ(2100, user.width);
    EXPECT_EQ(1000, user.length);
    EXPECT_EQ(4961, user.widthDots);
    // 1000 x 600 / 254 = 2362.2, while the width of 2100 gives 4960.6 and rounds up to 4961.
    EXPECT_EQ(2362, user.lengthDots);
    EXPECT_EQ(4961 - 20, user.portrait.pageX);
    EXPECT_EQ(2362 - 30, user.portrait.pageY);
    // The landscape area also takes X from the width and Y from the length, each less its own
    // landscape margin.
    EXPECT_EQ(4961 - 40, user.landscape.pageX);
    EXPECT_EQ(2362 - 50, user.landscape.pageY);
    // 45 + 1 from PaperXml: a user size keeps its record's commands, whereas a stored custom paper
    // has them cleared.
    EXPECT_EQ(46, user.landscape.selectCommand);

    PaperDotSize dots{};
    ASSERT_TRUE(papers.GetDotSize(&dots, 256, block.get()));
    EXPECT_EQ(4961, dots.width);
    EXPECT_EQ(2362, dots.length);
    PaperPageSize page{};
    // The third argument picks the area, 2 for landscape here and 1 for portrait below. The height
    // is 7016 - 50 = 6966.
    ASSERT_TRUE(papers.GetPageSize(&page, 9, 2, block.get()));
    EXPECT_EQ(4921, page.x);   // landscape: the standard record, the block is only for 256
    EXPECT_EQ(6966, page.y);
    ASSERT_TRUE(papers.GetPageSize(&page, 9, 1, nullptr));
    EXPECT_EQ(4941, page.x);
    ASSERT_TRUE(papers.GetForBlock(&user, 256, nullptr));
    EXPECT_EQ(1820, user.width);   // without a block, the record as it is

    ASSERT_TRUE(papers.Copy(&user, 70));   // unknown ids copy the default paper
    EXPECT_EQ(13, user.dmPaperId);
    // Find reports an unknown id as null; the fallback to the default paper belongs to Copy.
    EXPECT_EQ(nullptr, papers.Find(70));
}

TEST_F(PaperFiles, WithoutPaperDpiEveryComputedSizeIsZero)
{
    Model(9, {}, PaperXml(9, "A4", 2100, 2970, 4961, 7016));
    PaperInfo papers(printer_, info_);
    EXPECT_EQ(0u, papers.Dpi());
    BlockPtr block = UserSizeBlock(2100, 2970);
    // Starting from -1 shows that the zeros below were really written.
    PaperDotSize dots{-1, -1};
    // There is no record 256, so default paper 9 takes the block's size; at 0 dpi that comes to 0
    // dots, and the call still succeeds.
    ASSERT_TRUE(papers.GetDotSize(&dots, 256, block.get()));
    EXPECT_EQ(0, dots.width);
    EXPECT_EQ(0, dots.length);
    ASSERT_TRUE(papers.GetDotSize(&dots, 9, block.get()));
    EXPECT_EQ(4961, dots.width);   // the file's own dots are kept
}

TEST_F(PaperFiles, NoPaperFileMeansNoPaperAtAll)
{
    Model(9, {{PrinterInfoId::PaperDpi, 600}}, "");
    WriteCustomPapers({{356, u"Orphan", 1000, 1000}});
    PaperInfo papers(printer_, info_);
    EXPECT_EQ(0u, papers.StandardCount());
    EXPECT_EQ(0u, papers.CustomCount());   // no base record to build them on
    EXPECT_EQ(nullptr, papers.Find(9));
    EXPECT_EQ(nullptr, papers.Find(356));
    EXPECT_EQ(nullptr, papers.GetByIndex(0));
    Paper out;
    // The filler proves that a failed Copy clears the whole record rather than leaving the
    // caller's bytes.
    std::memset(&out, 0xCC, sizeof(out));
    // Copy fails here because the default paper, its usual fallback, has no record either.
    EXPECT_FALSE(papers.Copy(&out, 9));
    EXPECT_EQ(std::vector<BYTE>(sizeof(out), 0),
              std::vector<BYTE>(reinterpret_cast<BYTE*>(&out), reinterpret_cast<BYTE*>(&out) + sizeof(out)));
    PaperDotSize dots{};
    EXPECT_FALSE(papers.GetDotSize(&dots, 9, nullptr));

    // Without a printer the resolution is 300 and the default paper 9, unlike a model that lacks
    // PaperDpi, whose resolution is 0.
    PaperInfo noPrinter(nullptr, nullptr);
    EXPECT_EQ(300u, noPrinter.Dpi());
    EXPECT_EQ(9, noPrinter.DefaultPaper());
    EXPECT_EQ(nullptr, noPrinter.Find(9));
}

TEST_F(PaperFiles, PaperFileIsParsedOncePerDriver)
{
    Model(9, {{PrinterInfoId::PaperDpi, 300}}, PaperXml(9, "A4", 2100, 2970, 2480, 3508));
    // Cleared after Model, so that the count covers just what the two PaperInfo objects cause.
    host::ResetXmlParseCounts();
    {
        PaperInfo first(printer_, info_);
        PaperInfo second(printer_, info_);
        // Equal pointers, not merely equal contents: both objects look into the same records.
        EXPECT_EQ(first.Find(9), second.Find(9));   // the node's one table
    }
    EXPECT_EQ(1, host::XmlParseCount(u"TPS.XML"));
}
