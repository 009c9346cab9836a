// The layout preview's feed: which setters the page sends for the working settings, in their
// order, as a control standing in for the preview records them.
#include <gtest/gtest.h>

#include <vector>

#include "common/database/setting_ids.h"
#include "tests/support/control_handler_fixture.h"
#include "ui/controls/layout_preview.h"
#include "ui/features/layout_preview_feed.h"
#include "ui/features/page_handlers.h"

namespace {

constexpr INT kPreview = 103;

// One message as the control received it, kept with both parameters because the setters divide
// their values between them.
struct Sent {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// A window procedure has no parameter for a test's own data, so the record is global. It has to be
// cleared before a feed, or older messages would be counted with the new ones.
std::vector<Sent> g_sent;

LRESULT CALLBACK RecorderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The range keeps creation and painting messages out of the record. A setter numbered outside
    // these two ends would not be recorded, and the order test would miss it.
    if (message >= LayoutPreviewMsg::SetPageArea && message <= LayoutPreviewMsg::SetBookletSubsetSheets)
        g_sent.push_back({message, wParam, lParam});
    // Recorded messages are passed on as well. Creating the window depends on the default answers.
    return DefWindowProcW(window, message, wParam, lParam);
}

// Packs `lo` into the low word and `hi` into the high word: Pair(2970, 4200) is 0x10680B9A. The
// step through DWORD keeps a high word of 0x8000 or more from being sign-extended in a 64-bit
// LPARAM.
LPARAM Pair(int lo, int hi) { return static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(lo, hi))); }

// SetUp plants these settings and the case loop sets them back to zero. A setting that a case uses
// has to be listed here, or its value would carry over into the cases after it.
constexpr SettingId kFed[] = {
    SettingId::Orientation, SettingId::PaperSize, SettingId::LayoutSelection, SettingId::FinishingPreset,
    SettingId::FinishingFlags, SettingId::PagesPerSheet, SettingId::NupColumns, SettingId::NupRows,
    SettingId::NupOrderPortrait, SettingId::NupOrderLandscape, SettingId::OutputPaperOn, SettingId::OutputPaperSize,
    SettingId::Duplex, SettingId::BindingPositionUi, SettingId::BindingPositionBookletUi, SettingId::BindingMarginUi,
    SettingId::BindingMarginBookletUi, SettingId::BookletReversed, SettingId::BookletDouble,
    SettingId::BookletSubsetSheets, SettingId::PosterTiles, SettingId::PosterColumns, SettingId::PosterRows,
    SettingId::PosterGuideMarks, SettingId::PosterOverlap, SettingId::PosterOverlapWidth,
    SettingId::PosterCustomSize, SettingId::PosterSameOrientation, SettingId::ColorMode,
};

// Puts a recording window in the place of the preview control, so the real page handler can be run
// and its messages read back.
class LayoutPreviewFeed : public HandlerTest {
protected:
    void SetUp() override
    {
        HandlerTest::SetUp();
        std::vector<PlantedSetting> settings;
        for (SettingId id : kFed)
            settings.push_back({static_cast<INT>(id), u"int", u"0"});
        Plant(settings, {});
        WNDCLASSW recorder = {};
        // The class has to be registered before Control creates a window of it.
        recorder.lpfnWndProc = RecorderProc;
        recorder.lpszClassName = u"FeedRecorder";
        RegisterClassW(&recorder);
        Control(kPreview, u"FeedRecorder");
        // Drops whatever was recorded while the window was being set up.
        g_sent.clear();
    }
    void TearDown() override
    {
        // UnregisterClassW fails while a window of the class exists, so the base's clean-up goes
        // first.
        HandlerTest::TearDown();
        UnregisterClassW(u"FeedRecorder", nullptr);
    }

    void Set(SettingId id, DWORD value) { SetValue(static_cast<INT>(id), value); }

    // Runs one refresh through the page handler and returns what the recorder saw. The handler has
    // to answer 1 for a refresh; for a message it leaves alone the answer is 0.
    std::vector<Sent> Feed()
    {
        g_sent.clear();
        EXPECT_EQ(1, Send(LayoutPreviewProc, SheetMsg::RefreshControl, kPreview));
        return g_sent;
    }
    // Returns the first match. A missing message is reported as a failure here, so the zeroed
    // result cannot pass unnoticed in a case that expects zeros.
    static Sent Find(const std::vector<Sent>& sent, UINT message)
    {
        for (const Sent& s : sent) {
            if (s.message == message)
                return s;
        }
        ADD_FAILURE() << "message " << std::hex << message << " not sent";
        return {};
    }
};

}  // namespace

// The order is part of what is tested: the 22 messages must arrive exactly as listed, with Repaint
// last, after the control has been given its values.
TEST_F(LayoutPreviewFeed, SendsEverySetterInOrderThenOneRepaint)
{
    const UINT order[] = {
        LayoutPreviewMsg::SetLayoutSelection, LayoutPreviewMsg::SetPaperSize, LayoutPreviewMsg::SetOrientation,
        LayoutPreviewMsg::SetPageArea, LayoutPreviewMsg::SetBorder, LayoutPreviewMsg::SetNup,
        LayoutPreviewMsg::SetOutputPaperSize, LayoutPreviewMsg::SetPaperKind, LayoutPreviewMsg::SetDuplex,
        LayoutPreviewMsg::SetBinding, LayoutPreviewMsg::SetFinishing, LayoutPreviewMsg::SetBookletReversed,
        LayoutPreviewMsg::SetBookletDouble, LayoutPreviewMsg::SetPoster, LayoutPreviewMsg::SetPosterGuideMarks,
        LayoutPreviewMsg::SetPosterOverlap, LayoutPreviewMsg::SetPosterOverlapWidth,
        LayoutPreviewMsg::SetPosterSheetOrientation, LayoutPreviewMsg::SetResourceModule,
        LayoutPreviewMsg::SetColorMode, LayoutPreviewMsg::SetBookletSubsetSheets, LayoutPreviewMsg::Repaint,
    };
    // Portrait, so that the reference sheet is expected upright, 2970 by 4200.
    Set(SettingId::Orientation, 1);
    const std::vector<Sent> sent = Feed();
    // Fatal on purpose, since the loop below uses the same index for both lists.
    ASSERT_EQ(std::size(order), sent.size());
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(order[i], sent[i].message) << i;
    EXPECT_EQ(1u, sent.back().wParam);
    EXPECT_EQ(1, Find(sent, LayoutPreviewMsg::SetBorder).lParam);
    // Without the reference record the painters' own reference is sent.
    EXPECT_EQ(Pair(2970, 4200), Find(sent, LayoutPreviewMsg::SetPaperSize).lParam);
    // Other messages are the control-type handler's business: nothing sent.
    g_sent.clear();
    EXPECT_EQ(0, Send(LayoutPreviewProc, SheetMsg::InitControl, kPreview));
    EXPECT_TRUE(g_sent.empty());
}

// A table of settings and the one message that each case looks at. Settings that a case does not
// name are zero.
TEST_F(LayoutPreviewFeed, SettingsBecomeTheControlsCodes)
{
    struct Case {
        const char* name;
        std::vector<std::pair<SettingId, DWORD>> settings;
        UINT message;
        // Codes are often cut down here: the binding position 0x33 is sent as 3 and 0x10 as 1, and
        // the finishing flags 0x00750005 give their upper half, 0x75.
        WPARAM wParam;
        // For SetNup the low word is the grid and the high word the order. In portrait the rows
        // are in the grid's high byte, so columns 0x102 and rows 3 give 0x0302, with the columns
        // cut to one byte. In landscape the columns are there, so 2 and 3 give 0x0203. The order 8
        // is sent as 4, and 4 as 3.
        LPARAM lParam;
    };
    // Two pages per sheet have their own order rule: portrait turns 1 into 2 and 2 into 4, and
    // landscape gives 2 even for a stored 8. Paper 82 is a rotated one, so portrait is sent as 2
    // and the reference sheet as 4200 by 2970. A poster of two sheets is 2 by 1 in landscape and 1
    // by 2 in portrait, while 0xFFFFFFFF takes the stored columns and rows.
    const Case cases[] = {
        {"rotated paper turns the orientation", {{SettingId::Orientation, 1}, {SettingId::PaperSize, 82}},
         LayoutPreviewMsg::SetOrientation, 0, 2},
        {"and the reference sheet with it", {{SettingId::Orientation, 1}, {SettingId::PaperSize, 82}},
         LayoutPreviewMsg::SetPaperSize, 0, Pair(4200, 2970)},
        {"booklet from the finishing preset",
         {{SettingId::FinishingPreset, 5}, {SettingId::FinishingFlags, 0x1000}, {SettingId::PagesPerSheet, 1}},
         LayoutPreviewMsg::SetLayoutSelection, 1, 1},
        {"its margin is the booklet's",
         {{SettingId::FinishingPreset, 5}, {SettingId::BindingMarginUi, 50}, {SettingId::BindingMarginBookletUi, 70},
          {SettingId::BindingPositionBookletUi, 0x10}},
         LayoutPreviewMsg::SetBinding, 0, 70},
        {"N-up choices of the list draw as N-up", {{SettingId::LayoutSelection, 5}},
         LayoutPreviewMsg::SetLayoutSelection, 0, 0},
        {"portrait grid word and order", {{SettingId::Orientation, 1}, {SettingId::NupColumns, 0x102},
         {SettingId::NupRows, 3}, {SettingId::NupOrderPortrait, 8}}, LayoutPreviewMsg::SetNup, 0, Pair(0x0302, 4)},
        {"landscape grid word and order", {{SettingId::Orientation, 2}, {SettingId::NupColumns, 2},
         {SettingId::NupRows, 3}, {SettingId::NupOrderLandscape, 4}}, LayoutPreviewMsg::SetNup, 0, Pair(0x0203, 3)},
        {"two up portrait order 1 is order 2", {{SettingId::Orientation, 1}, {SettingId::PagesPerSheet, 2},
         {SettingId::NupColumns, 2}, {SettingId::NupRows, 1}, {SettingId::NupOrderPortrait, 1}},
         LayoutPreviewMsg::SetNup, 0, Pair(0x0102, 2)},
        {"two up portrait order 2 is order 4", {{SettingId::Orientation, 1}, {SettingId::PagesPerSheet, 2},
         {SettingId::NupOrderPortrait, 2}}, LayoutPreviewMsg::SetNup, 0, Pair(0, 4)},
        {"two up landscape is always order 2", {{SettingId::Orientation, 2}, {SettingId::PagesPerSheet, 2},
         {SettingId::NupOrderLandscape, 8}}, LayoutPreviewMsg::SetNup, 0, Pair(0, 2)},
        {"long-edge duplex", {{SettingId::Duplex, 2}}, LayoutPreviewMsg::SetDuplex, 1, 0},
        {"short-edge duplex", {{SettingId::Duplex, 3}}, LayoutPreviewMsg::SetDuplex, 2, 0},
        {"simplex", {{SettingId::Duplex, 1}}, LayoutPreviewMsg::SetDuplex, 0, 0},
        {"binding right", {{SettingId::BindingPositionUi, 0x33}, {SettingId::BindingMarginUi, 50}},
         LayoutPreviewMsg::SetBinding, 3, 50},
        {"booklet gutter", {{SettingId::LayoutSelection, 1}, {SettingId::BindingPositionBookletUi, 0x10}},
         LayoutPreviewMsg::SetBinding, 1, 0},
        {"finisher bits", {{SettingId::FinishingFlags, 0x00750005}}, LayoutPreviewMsg::SetFinishing, 0x75, 4},
        {"custom poster grid", {{SettingId::PosterTiles, 0xFFFFFFFF}, {SettingId::PosterColumns, 5},
         {SettingId::PosterRows, 3}}, LayoutPreviewMsg::SetPoster, 0xFFFFFFFF, Pair(5, 3)},
        {"two-sheet poster in landscape", {{SettingId::Orientation, 2}, {SettingId::PosterTiles, 2}},
         LayoutPreviewMsg::SetPoster, 2, Pair(2, 1)},
        {"two-sheet poster in portrait", {{SettingId::Orientation, 1}, {SettingId::PosterTiles, 2}},
         LayoutPreviewMsg::SetPoster, 2, Pair(1, 2)},
        {"nine-sheet poster", {{SettingId::PosterTiles, 9}}, LayoutPreviewMsg::SetPoster, 9, Pair(3, 3)},
        {"poster sheets keep the orientation", {{SettingId::PosterSameOrientation, 1}},
         LayoutPreviewMsg::SetPosterSheetOrientation, 1, 0},
        {"poster sheets turned", {{SettingId::PosterSameOrientation, 0}},
         LayoutPreviewMsg::SetPosterSheetOrientation, 2, 0},
        {"rotated paper kind", {{SettingId::PaperSize, 82}}, LayoutPreviewMsg::SetPaperKind, 3, 0},
        {"envelope kind", {{SettingId::PaperSize, 20}}, LayoutPreviewMsg::SetPaperKind, 1, 0},
        {"postcard kind", {{SettingId::PaperSize, 43}}, LayoutPreviewMsg::SetPaperKind, 2, 0},
        {"listed special kind", {{SettingId::PaperSize, 264}}, LayoutPreviewMsg::SetPaperKind, 4, 0},
        {"the output paper's kind", {{SettingId::PaperSize, 9}, {SettingId::OutputPaperOn, 1},
         {SettingId::OutputPaperSize, 91}}, LayoutPreviewMsg::SetPaperKind, 4, 0},
        {"a paper without a record", {{SettingId::PaperSize, 9}}, LayoutPreviewMsg::SetPaperKind, 0, 0},
        {"booklet of a printer without a paper resolution", {{SettingId::LayoutSelection, 1}},
         LayoutPreviewMsg::SetOutputPaperSize, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one planted table, so the values of the case before are wiped first.
        for (SettingId id : kFed)
            Set(id, 0);
        for (const auto& [id, value] : c.settings)
            Set(id, value);
        // Every case runs a whole feed and picks its message out of it, so the result does not
        // depend on where in the order the message stands.
        const Sent sent = Find(Feed(), c.message);
        EXPECT_EQ(c.wParam, sent.wParam);
        EXPECT_EQ(c.lParam, sent.lParam);
    }
}

// With no table to read from, the feed must still send its messages, with the values that zero
// settings give.
TEST_F(LayoutPreviewFeed, WithoutAWorkingBlockEverySettingIsZero)
{
    // A copy, so the fixture's own context keeps its table.
    SheetContext bare = sheet_;
    bare.table = nullptr;
    g_sent.clear();
    // Called directly, because the changed context has to be passed in. Feed is not used here,
    // which is why the record is cleared by hand above.
    UpdateLayoutPreview(dialog_, SheetMsg::RefreshControl, kPreview, &bare);
    const Sent poster = Find(g_sent, LayoutPreviewMsg::SetPoster);
    EXPECT_EQ(0u, poster.wParam);
    // Zero tiles and a zero orientation give the grid 2 by 1, the same as the two-sheet poster in
    // landscape.
    EXPECT_EQ(Pair(2, 1), poster.lParam);
    EXPECT_EQ(2u, Find(g_sent, LayoutPreviewMsg::SetPosterSheetOrientation).wParam);
    // The function that picks the sheet orientation must agree with the message when called by
    // itself: a zero PosterSameOrientation means 2.
    EXPECT_EQ(2, ChoosePosterSheetOrientation(&bare));
}
