// The page stamp: its turn and placement arithmetic as tables, and the hook's choice of the
// stamped pages on a DC whose escapes the test answers (a stamp shows as its four bracketing
// escapes after the record was asked).
#include <gtest/gtest.h>
#include <winddiui.h>

#include <cstring>
#include <set>
#include <vector>

#include "common/devmode/watermark_params.h"
#include "common/services/private_escapes.h"
#include "host/testing.h"
#include "tests/support/printer_dc_fixture.h"
#include "ui/entry/context_slots.h"
#include "ui/entry/document_record.h"
#include "ui/features/feature_hooks.h"
#include "ui/features/page_stamp.h"

namespace {

// Turns the enumerator into the DWORD form in which the escape codes are kept in the supported set
// and compared in the DC callback.
constexpr DWORD Code(PrivateEscape escape)
{
    return static_cast<DWORD>(escape);
}

// Angles are brought into -180 to 180: 540 becomes 180, and -32768, being -91 * 360 - 8, becomes
// -8. The escapement is in tenths of a degree, with one tenth added at multiples of 90, so 90
// gives 901 and -90 gives -899, while 45 gives a plain 450.
TEST(PageStampGeometry, AnglesComeIntoRangeAndTurnTheFont)
{
    struct Row {
        INT degrees;
        INT normal;
        LONG escapement;
        char quadrant;
    };
    const Row rows[] = {
        {0, 0, 1, 'C'},         {90, 90, 901, 'C'},     {-90, -90, -899, 'B'}, {45, 45, 450, 'C'},
        {-180, -180, -1799, 'A'}, {180, 180, 1801, 'D'}, {135, 135, 1350, 'D'}, {-135, -135, -1350, 'A'},
        {181, -179, -1790, 'A'}, {-181, 179, 1790, 'D'}, {540, 180, 1801, 'D'}, {-32768, 352 - 360, -80, 'B'},
        {32767, 7, 70, 'C'},     {360, 0, 1, 'C'},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        // The escapement is computed from the normalised angle, but TurnOf is given the raw one
        // and must reach the same quadrant by itself: 181 lands in 'A' just as -179 would.
        const INT normal = NormaliseStampAngle(rows[i].degrees);
        EXPECT_EQ(rows[i].normal, normal);
        EXPECT_EQ(rows[i].escapement, StampEscapement(normal));
        EXPECT_EQ(rows[i].quadrant, TurnOf(rows[i].degrees).quadrant);
    }
}

// The turn is kept in integers scaled by 10000. The cases go from a flat text over an upright one
// to a slanted one, where the products must be added before the scale is divided out.
TEST(PageStampGeometry, TurnedBoxesAndTextVectors)
{
    const StampTurn flat = TurnOf(0);
    EXPECT_EQ(0, flat.s);
    EXPECT_EQ(10000, flat.c);
    const SIZE box = TurnedSize(flat, 300, 50);
    EXPECT_EQ(300, box.cx);
    EXPECT_EQ(50, box.cy);
    const StampCell cell = CellOf(flat, 300, 50, box);
    EXPECT_EQ(300, cell.u.x);
    EXPECT_EQ(0, cell.u.y);
    EXPECT_EQ(50, cell.d.y);
    EXPECT_EQ(0, cell.reference.x);   // bottom-left of the cell
    EXPECT_EQ(50, cell.reference.y);

    // A quarter turn swaps the box of 300 x 50 to 50 x 300. With y growing downwards, the
    // reference moves to the bottom-right corner at (50, 300) and the text runs up by 300.
    const StampTurn up = TurnOf(90);   // reads bottom to top
    const SIZE upright = TurnedSize(up, 300, 50);
    EXPECT_EQ(50, upright.cx);
    EXPECT_EQ(300, upright.cy);
    const StampCell turned = CellOf(up, 300, 50, upright);
    EXPECT_EQ(0, turned.u.x);
    EXPECT_EQ(-300, turned.u.y);
    EXPECT_EQ(50, turned.reference.x);
    EXPECT_EQ(300, turned.reference.y);

    const StampTurn thirty = TurnOf(30);
    EXPECT_EQ(5000, thirty.s);
    EXPECT_EQ(8660, thirty.c);
    // 5000 and 8660 are the sine and cosine of 30 degrees times 10000. The box is (500000 +
    // 8660000) / 10000 = 916 wide and (5000000 + 866000) / 10000 = 586 high, the fraction cut off.
    const SIZE slanted = TurnedSize(thirty, 1000, 100);
    EXPECT_EQ((5000 * 100 + 8660 * 1000) / 10000, slanted.cx);
    EXPECT_EQ((5000 * 1000 + 8660 * 100) / 10000, slanted.cy);
}

// With no offset, code 1 centres a 400 wide stamp at (1900 - 400) / 2 = 750, and code 3 also
// centres it vertically at (2900 - 200) / 2 = 1350. Offsets are added to that corner. The later
// rows come in pairs around a limit: the last offset that still draws, then one unit more.
TEST(PageStampGeometry, PlacementCodesAndTheOffPageTest)
{
    StampPage page{};
    page.offX = page.offY = 50;
    page.pw = 2000;
    page.ph = 3000;
    page.mx = page.my = 100;
    page.imx = page.imy = 50;
    page.prw = 1900;
    page.prh = 2900;
    const SIZE extent{400, 200};
    // For a row that is not placed, left and top are fillers and are not compared.
    struct Row {
        INT code;
        LONG x, y;
        bool placed;
        LONG left, top;
    };
    const Row rows[] = {
        {0, 0, 0, true, 50, 50},
        {1, 0, 0, true, 750, 50},
        {2, 0, 0, true, 1900 - 400 - 50, 50},
        {3, 0, 0, true, 750, 1350},
        {4, 0, 0, true, 50, 2900 - 200 - 50},
        {5, 0, 0, true, 750, 2650},
        {6, 0, 0, true, 1450, 2650},
        {8, 0, 0, true, 750, 1350},     // every other code: centred
        {-1, 0, 0, true, 750, 1350},
        {0, 1900, 0, true, 1950, 50},   // X = PW - MX still draws
        {0, 1901, 0, false, 0, 0},      // one more lies beyond the right edge
        {0, -500, 0, true, -450, 50},   // -X = EW + MX still draws
        {0, -501, 0, false, 0, 0},
        {3, 1200, 0, true, 1950, 1350}, // |X| = EW/2 + PW/2
        {3, -1201, 0, false, 0, 0},
        {6, 0, 301, false, 0, 0},       // bottom places: Y > EH + MY
        {6, 0, -2900, true, 1450, -250},
        {6, 0, -2901, false, 0, 0},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        // No row expects -7, so a placement that reports success without writing the corner fails
        // the comparison.
        POINT corner{-7, -7};
        const bool placed = PlaceStamp(page, PlaceOf(rows[i].code), extent, rows[i].x, rows[i].y, &corner);
        EXPECT_EQ(rows[i].placed, placed);
        if (placed && rows[i].placed) {
            EXPECT_EQ(rows[i].left, corner.x);
            EXPECT_EQ(rows[i].top, corner.y);
        }
    }
}

// The margins are zero, so the page is exactly 1000 x 600. One cell covers 10000 units of its
// 600000, which gives the lower bound of 60 copies at every angle; the upper bound keeps the
// tiling from running on far outside the page.
TEST(PageStampGeometry, TiledCopiesCoverThePageOnly)
{
    StampPage page{};
    page.pw = page.prw = 1000;
    page.ph = page.prh = 600;
    for (INT degrees : {0, 30, 90, -45, 150, -150, 180}) {
        SCOPED_TRACE(degrees);
        const StampTurn turn = TurnOf(degrees);
        const SIZE box = TurnedSize(turn, 200, 50);
        const StampCell cell = CellOf(turn, 200, 50, box);
        size_t copies = 0;
        ForEachTiledCell(turn, cell, page, [&](POINT p) {
            ++copies;
            // Copies may start outside the page because a turned cell can still reach into it, but
            // by less than two text lengths of 200 on either side.
            EXPECT_GT(p.x, -400);
            EXPECT_LT(p.x, 1400);
        });
        // 1000 x 600 holds 60 whole cells of 200 x 50; the copies cut by the edges come on top.
        EXPECT_GE(copies, 60u);
        EXPECT_LE(copies, 200u);
    }
}

// The hook on a DC that answers the stamp's escapes: GetStampPages from a list of answers,
// GetWatermarkParams with a record of one text.
class PageStampHookTest : public DevmodeDriverTest {
protected:
    // The record and the hook state are linked by pointer to members of the fixture, so tests can
    // change settings between prints without building them again. The callback captures this for
    // the same reason: it reads the supported set and the answers at the moment of each escape.
    void SetUp() override
    {
        DevmodeDriverTest::SetUp();
        if (HasFatalFailure())
            return;
        record_.holder = &holder_;
        record_.devmode = holder_.devmode;
        record_.jobId = kNoJobId;
        state_.record = &record_;
        state_.after = &record_;
        dc_ = host::CreateTestDC([this](int escape, int, const void* in, int cjOut, void* out) {
            // The code asked about is carried in the input buffer. Removing a code from the set
            // makes that escape look unsupported without touching the branch that answers it.
            if (escape == QUERYESCSUPPORT) {
                DWORD code = 0;
                std::memcpy(&code, in, sizeof(code));
                return supported_.count(code) != 0 ? 1 : 0;
            }
            if (static_cast<DWORD>(escape) == Code(PrivateEscape::GetStampPages)) {
                // The answers are given in order, and the last one repeats once they run out, so
                // {0, 1} means not known at the first request and known from then on. The list
                // must hold at least one answer.
                const DWORD answer = asked_ < answers_.size() ? answers_[asked_] : answers_.back();
                ++asked_;
                std::memcpy(out, &answer, sizeof(answer));
                return 1;
            }
            if (static_cast<DWORD>(escape) == Code(PrivateEscape::GetWatermarkParams)) {
                EXPECT_EQ(static_cast<int>(kWatermarkParamsReplyBytes), cjOut);
                WatermarkParams params{};
                std::memcpy(params.text, u"DRAFT", sizeof(u"DRAFT"));
                params.size = 36;
                std::memcpy(out, &params, sizeof(params));
                return 1;
            }
            // The stamp is booked under the page being printed, a 0-based number that PrintPages
            // advances.
            if (static_cast<DWORD>(escape) == Code(PrivateEscape::BeginStamp))
                stamped_.push_back(page_);
            return 1;
        });
        supported_ = {Code(PrivateEscape::GetStampPages), Code(PrivateEscape::GetWatermarkParams),
                      Code(PrivateEscape::BeginStamp), Code(PrivateEscape::EndStamp),
                      Code(PrivateEscape::BeginStampShape), Code(PrivateEscape::EndStampShape)};
        Set(SettingId::WatermarkSelection, 100);
    }

    // The context slots hang on the record and are released before the DC and the printer go;
    // clearing the pointer keeps a later use from finding the freed list.
    void TearDown() override
    {
        ReleaseContextSlots(&record_.slots);
        record_.slots = nullptr;
        host::DeleteTestDC(dc_);
        DevmodeDriverTest::TearDown();
    }

    // The pages of a job that get a stamp.
    std::vector<UINT> PrintPages(UINT pages)
    {
        // The hook sees the start and the end of a page with the same jobPages, the number of
        // pages finished before; it is raised only after the end event. The list of stamped pages
        // grows across calls, so a caller that prints several jobs clears it in between.
        for (page_ = 0; page_ < pages; ++page_) {
            EXPECT_EQ(1, PageStampDocHook(printer_, info_, dc_, DOCUMENTEVENT_STARTPAGE, &state_, 0, nullptr, 0,
                                          nullptr));
            EXPECT_EQ(1, PageStampDocHook(printer_, info_, dc_, DOCUMENTEVENT_ENDPAGE, &state_, 0, nullptr, 0,
                                          nullptr));
            ++record_.jobPages;
        }
        return stamped_;
    }

    DocumentRecord record_{};
    DocumentHookState state_{};
    HDC dc_ = nullptr;
    std::set<DWORD> supported_;
    std::vector<DWORD> answers_{1};
    size_t asked_ = 0;
    UINT page_ = 0;
    std::vector<UINT> stamped_;
};

TEST_F(PageStampHookTest, ChosenPagesByLayout)
{
    struct Row {
        const char* name;
        std::vector<std::pair<SettingId, INT>> settings;
        std::vector<DWORD> stampPagesAnswers;
        UINT pages;
        std::vector<UINT> stamped;
    };
    // A poster takes its tile count from PosterTiles, 4 giving pages 0 to 3, or from columns times
    // rows when that is -1, so 2 x 3 gives pages 0 to 5. In the row answered {0, 0, 1} the layout
    // becomes known only after the page to be stamped has passed, and no page gets a stamp.
    const Row rows[] = {
        {"every page", {}, {1}, 3, {0, 1, 2}},
        {"first page only", {{SettingId::WatermarkFirstPageOnly, 1}}, {1}, 3, {0}},
        {"booklet: its second page",
         {{SettingId::WatermarkFirstPageOnly, 1}, {SettingId::LayoutKind, 1}}, {1}, 4, {1}},
        {"double booklet: the third",
         {{SettingId::WatermarkFirstPageOnly, 1}, {SettingId::LayoutKind, 1}, {SettingId::BookletDouble, 1}},
         {1}, 4, {2}},
        {"reversed booklet: the first",
         {{SettingId::WatermarkFirstPageOnly, 1}, {SettingId::LayoutKind, 1}, {SettingId::BookletReversed, 1}},
         {1}, 4, {0}},
        {"booklet whose pages are not known until the third page end",
         {{SettingId::WatermarkFirstPageOnly, 1}, {SettingId::LayoutKind, 1}}, {0, 0, 1}, 5, {}},
        {"booklet known at the second page end",
         {{SettingId::WatermarkFirstPageOnly, 1}, {SettingId::LayoutKind, 1}}, {0, 1}, 4, {1}},
        {"poster of 4 tiles: its first page's tiles",
         {{SettingId::WatermarkFirstPageOnly, 1}, {SettingId::LayoutKind, 2}, {SettingId::PosterTiles, 4}},
         {1}, 8, {0, 1, 2, 3}},
        {"poster of 2 x 3 tiles",
         {{SettingId::WatermarkFirstPageOnly, 1}, {SettingId::LayoutKind, 2}, {SettingId::PosterTiles, -1},
          {SettingId::PosterColumns, 2}, {SettingId::PosterRows, 3}},
         {1}, 8, {0, 1, 2, 3, 4, 5}},
        {"poster every page", {{SettingId::LayoutKind, 2}, {SettingId::PosterTiles, 4}}, {1}, 2, {0, 1}},
        {"no watermark chosen", {{SettingId::WatermarkSelection, 0}}, {1}, 2, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from fresh settings, no context slots, page count zero and an unread
        // answer list. What the hook kept in the slots for the previous job would otherwise reach
        // into this one.
        ASSERT_TRUE(holder_.Init(printer_, info_, nullptr));
        record_.holder = &holder_;
        Set(SettingId::WatermarkSelection, 100);
        // The row's own settings come after the default watermark choice, which lets the last row
        // replace it with 0.
        for (const auto& [id, value] : row.settings)
            Set(id, value);
        ReleaseContextSlots(&record_.slots);
        record_.slots = nullptr;
        record_.jobPages = 0;
        stamped_.clear();
        answers_ = row.stampPagesAnswers;
        asked_ = 0;
        EXPECT_EQ(row.stamped, PrintPages(row.pages));
    }
}

// The record's numbers are escape bytes: offsets, sizes and angles at their extremes draw or
// drop the stamp without overflowing.
TEST(PageStampDrawing, ExtremeRecordsStayWithinTheirArithmetic)
{
    // There is no expectation on the drawing: the test passes when every call returns. The DC
    // answers 0 to all escapes, so none of them is supported.
    HDC dc = host::CreateTestDC([](int, int, const void*, int, void*) { return 0; });
    for (INT pos : {0, 1, -1, 0x7FFFFFFF, static_cast<INT>(0x80000000)}) {
        SCOPED_TRACE(pos);
        WatermarkParams params{};
        // Text and font fill their fields to the last character, so the drawing has to stop at the
        // field's size and cannot rely on a terminator.
        std::memset(params.text, 0x41, sizeof(params.text));   // no terminator in the field
        std::memset(params.font, 0x42, sizeof(params.font));
        params.posX = pos;
        params.posY = pos;
        params.size = 0xFFFF;
        // The bit pattern 0x8000 is -32768 as a SHORT, the lowest angle the field can hold. The
        // style below changes with the position: -1 and 0x7FFFFFFF give 7, while 0 and 0x80000000
        // give 0.
        params.angle = static_cast<SHORT>(0x8000);
        params.style = static_cast<WORD>(pos & 7);
        params.frame = 3;
        DrawPageStamp(dc, 600, 600, 0x7FFFFFFF, 0x7FFFFFFF, &params);
    }
    host::DeleteTestDC(dc);
}

TEST_F(PageStampHookTest, NoStampWithoutAScaleOrARecord)
{
    holder_.devmode->dmScale = 0;
    EXPECT_EQ(std::vector<UINT>{}, PrintPages(2));
    holder_.devmode->dmScale = -5;
    EXPECT_EQ(std::vector<UINT>{}, PrintPages(2));
    // The scale is put back to a usable value, so the missing escape is the only reason left for
    // the third job to go without a stamp.
    holder_.devmode->dmScale = 100;
    supported_.erase(Code(PrivateEscape::GetWatermarkParams));
    EXPECT_EQ(std::vector<UINT>{}, PrintPages(2));
}

}  // namespace
