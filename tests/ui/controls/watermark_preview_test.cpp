// The watermark preview: its integer geometry (paper scale, turned text, frame boxes and
// thicknesses, placements, tiling) and the message family that feeds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "host/testing.h"
#include "tests/support/host_fixture.h"
#include "ui/controls/page_framework.h"
#include "ui/controls/preview_controls.h"
#include "ui/controls/watermark_preview.h"

namespace {

// A4 in points in a 150 x 120 control: p = 842 x 100 / 104 = 809.
const PreviewPaper kA4 = ScalePreviewPaper(150, 120, 595, 842);

// The expected numbers follow from p = 809: 595 x 100 / 809 = 73 and 842 x 100 / 809 = 104, both
// truncated. The paper is then centred, so left = (150 - 73) / 2 = 38 and top = (120 - 104) / 2 =
// 8. Later tests reuse these values as literals, so a change to kA4 means recomputing their tables
// too.
TEST(WatermarkGeometry, PaperScaleAndFontHeightWithTheirGuards)
{
    EXPECT_TRUE(kA4.ok);
    EXPECT_EQ(809, kA4.p);
    EXPECT_EQ(73, kA4.pw);
    EXPECT_EQ(104, kA4.ph);
    EXPECT_EQ(38, kA4.left);
    EXPECT_EQ(8, kA4.top);
    // Landscape keeps the portrait scale. The width alone would allow 842 x 100 / 134 = 628 and a
    // paper 134 pixels wide, but 104 by 73 is expected, so the longer page side is fitted to the
    // shorter control side and turning the page doesn't change its size.
    const PreviewPaper landscape = ScalePreviewPaper(150, 120, 842, 595);
    EXPECT_EQ(104, landscape.pw);
    EXPECT_EQ(73, landscape.ph);

    // A zero page side, a control no larger than the inset and a scale that truncates to 0 must
    // each clear ok. In the last case 1 x 100 / 284 is 0, which could not serve as a divisor for
    // the paper size.
    EXPECT_FALSE(ScalePreviewPaper(150, 120, 0, 842).ok);
    EXPECT_FALSE(ScalePreviewPaper(150, 120, 595, 0).ok);
    EXPECT_FALSE(ScalePreviewPaper(16, 120, 595, 842).ok) << "no room inside the 16-pixel inset";
    EXPECT_FALSE(ScalePreviewPaper(300, 300, 1, 1).ok) << "a scale of 0 points per 100 pixels";

    // Points become pixels rounded to the nearest: 72 x 100 / 809 is 8.9 and gives 9, where plain
    // truncation would give 8. The result never drops below 1 in the two guard cases, a size of 0
    // and a scale of 0.
    EXPECT_EQ(9, PreviewFontHeight(72, 809));    // (14400 + 809) / 1618
    EXPECT_EQ(1, PreviewFontHeight(0, 809));
    EXPECT_EQ(1, PreviewFontHeight(72, 0));
}

// Turns a 100 x 20 text through angles from all four quadrants. s and c are the sine and cosine
// without sign, times 10000; the signs show up in d, the step along the baseline, and u, the step
// from the baseline to the text's top. Screen y grows downwards, so a text that climbs has a
// negative d.y.
TEST(WatermarkGeometry, TurnedTextByQuadrant)
{
    struct Case {
        WORD angle;
        // Columns are quadrant, s, c, bw, bh, ox, oy, d, u. At 30 degrees d = (86, -50) and u =
        // (-10, -17), so the box is 86.6 + 10 = 96 wide and 50 + 17.3 = 67 high. The baseline
        // starts 10 right of the box's left edge and 67 below its top, which leaves room for u on
        // the left and for the whole climb above.
        TextRotation t;
    } cases[] = {
        {0, {1, 0, 10000, 100, 20, 0, 20, {100, 0}, {0, -20}}},
        {30, {1, 5000, 8660, 96, 67, 10, 67, {86, -50}, {-10, -17}}},
        {90, {1, 10000, 0, 20, 100, 20, 100, {0, -100}, {-20, 0}}},
        {135, {2, 7071, 7071, 84, 84, 84, 70, {-70, -70}, {-14, 14}}},
        {200, {3, 3420, 9397, 100, 52, 93, 0, {-93, 34}, {6, 18}}},
        {300, {4, 8660, 5000, 67, 96, 0, 10, {50, 86}, {17, -10}}},
        {359, {4, 175, 9998, 100, 21, 0, 19, {99, 1}, {0, -19}}},
    };
    // The box is truncated after its two parts are added, not before. At 200 degrees the width is
    // 93.97 + 6.84 = 100.81, so 100, while the truncated steps 93 and 6 would add up to 99. An
    // implementation that sums the steps fails on this row.
    for (const Case& c : cases) {
        const TextRotation t = RotateText(c.angle, 100, 20);
        // The angle goes into each message because the loop shares the same expectations, and a
        // failure would otherwise not tell which row it came from.
        const std::string at = "angle " + std::to_string(c.angle);
        EXPECT_EQ(c.t.quadrant, t.quadrant) << at;
        EXPECT_EQ(c.t.s, t.s) << at;
        EXPECT_EQ(c.t.c, t.c) << at;
        EXPECT_EQ(c.t.bw, t.bw) << at;
        EXPECT_EQ(c.t.bh, t.bh) << at;
        EXPECT_EQ(c.t.ox, t.ox) << at;
        EXPECT_EQ(c.t.oy, t.oy) << at;
        EXPECT_EQ(c.t.d.x, t.d.x) << at;
        EXPECT_EQ(c.t.d.y, t.d.y) << at;
        EXPECT_EQ(c.t.u.x, t.u.x) << at;
        EXPECT_EQ(c.t.u.y, t.u.y) << at;
    }
}

// Checks how frame kind, angle and font size combine. For kind 2 the band starts at 2 pixels,
// gains one between 40 and 50 degrees and another for the large sizes, so 45 degrees at 300 points
// gives 2 + 1 + 1 = 4.
TEST(WatermarkGeometry, FrameBoxesAndBandThickness)
{
    struct Case {
        WORD kind, angle, fontSize;
        // A box of -1 marks a row that checks the thickness alone; the loop skips both box
        // comparisons for it.
        INT thickness, boxW, boxH;
    } cases[] = {
        {2, 0, 72, 2, 112, 28},     // fh 20 x 1.2 + 4 = 28, fw 100 + 16 - 4 = 112
        {2, 40, 72, 3, -1, -1},
        {2, 45, 72, 3, -1, -1},     // 45 counts as 45 or less and lies in 40..50
        {2, 50, 72, 3, -1, -1},
        {2, 60, 72, 2, -1, -1},
        {2, 135, 72, 3, -1, -1},    // reduced to 45
        {2, 0, 222, 3, 112, 28},
        {2, 45, 300, 4, -1, -1},
        {3, 0, 72, 1, 118, 34},     // outer rectangle fw + 6 by fh + 6
        {3, 45, 72, 1, -1, -1},
        {3, 0, 222, 2, 120, 36},    // + 8 from 222 points
        {3, 45, 222, 3, -1, -1},
        {1, 0, 72, 0, 101, 101},    // the circle's box is the diagonal
        {0, 30, 72, 0, 96, 67},     // no frame: the turned text's box
        {9, 30, 72, 0, 96, 67},     // an unknown kind is none
    };
    for (const Case& c : cases) {
        WatermarkPreviewState state{};
        state.frameKind = c.kind;
        state.angle = c.angle;
        state.fontSize = c.fontSize;
        // MeasureFrame gets the turned text as well as the plain 100 x 20 extent because the kinds
        // use different inputs. Without a frame the box is the turned one, 96 x 67 at 30 degrees,
        // while the circle takes the diagonal of the plain extent: the root of 100 x 100 + 20 x 20
        // is 101.98, so 101.
        const FrameMetrics f = MeasureFrame(state, RotateText(c.angle, 100, 20), 100, 20);
        const std::string at = "kind " + std::to_string(c.kind) + " angle " + std::to_string(c.angle) + " size " +
                               std::to_string(c.fontSize);
        EXPECT_EQ(c.thickness, f.thickness) << at;
        if (c.boxW >= 0) {
            EXPECT_EQ(c.boxW, f.boxW) << at;
            EXPECT_EQ(c.boxH, f.boxH) << at;
        }
    }
    // The tiled placement overrides the frame kind. Kind 2 is set here so that the result None
    // can't simply come from a zeroed state.
    WatermarkPreviewState tiled{};
    tiled.placement = kTiledPlacement;
    tiled.frameKind = 2;
    const FrameMetrics f = MeasureFrame(tiled, RotateText(0, 100, 20), 100, 20);
    EXPECT_EQ(WatermarkFrame::None, f.kind) << "tiling draws no frame";
    EXPECT_EQ(0, f.boxW);
    EXPECT_EQ(0, f.boxH);
}

// The box is placed within the paper and the reference point, where the text output starts, is
// derived from it. Right-aligned is 38 + 73 - 20 = 91, centred is 38 + 53 / 2 = 64, the bottom is
// 8 + 104 - 10 = 102 and the middle is 8 + 94 / 2 = 55. Placement 9 is unknown and lands in the
// centre like 3.
TEST(WatermarkGeometry, PlacementCodesPositionAndMargins)
{
    // A 20 x 10 text upright on the A4 paper at (38, 8), 73 x 104.
    struct Case {
        WORD placement;
        // Offsets and margins are in points and shrink by the paper's scale: 81 x 100 / 809 = 10
        // pixels and 162 x 100 / 809 = 20.
        SHORT x, clipX, placeX;
        LONG boxX, boxY;
    } cases[] = {
        {0, 0, 0, 0, 38, 8},   {1, 0, 0, 0, 64, 8},    {2, 0, 0, 0, 91, 8},    {3, 0, 0, 0, 64, 55},
        {4, 0, 0, 0, 38, 102}, {5, 0, 0, 0, 64, 102},  {6, 0, 0, 0, 91, 102},  {9, 0, 0, 0, 64, 55},
        {0, 81, 0, 0, 48, 8},  // 81 points are 10 pixels
        {0, 0, 81, 162, 58, 8},  // the larger of the clip (10) and placement (20) margins
        {2, 0, 162, 81, 71, 28},   // uw = 73 - 40; the clip margin insets the top too
    };
    for (const Case& c : cases) {
        WatermarkPreviewState state{};
        state.placement = c.placement;
        state.positionX = c.x;
        state.clipMarginX = c.clipX;
        // The vertical clip margin is set for placement 2 alone. In the last row it moves the top
        // to 8 + 20 = 28, while x becomes 38 + 20 + 33 - 20 = 71. The other rows keep it at 0, so
        // their boxY shows the placement by itself.
        state.clipMarginY = c.placement == 2 ? c.clipX : 0;
        state.placeMarginX = c.placeX;
        const WatermarkLayout layout = LayoutWatermark(state, kA4, 20, 10, 5);
        const std::string at = "placement " + std::to_string(c.placement) + " x " + std::to_string(c.x);
        EXPECT_EQ(c.boxX, layout.boxX) << at;
        EXPECT_EQ(c.boxY, layout.boxY) << at;
        EXPECT_EQ(c.boxX, layout.reference.x) << at << ": upright text starts at the box";
        EXPECT_EQ(c.boxY + 10, layout.reference.y) << at << ": its baseline is the box's bottom";
    }
    // The clip rectangle shrinks from both sides: 38 + 10 to 38 + 73 - 10 across and 8 + 20 to 8 +
    // 104 - 20 down. Unequal margins make a swap of the two axes visible.
    WatermarkPreviewState clipped{};
    clipped.clipMarginX = 81;
    clipped.clipMarginY = 162;
    const WatermarkLayout layout = LayoutWatermark(clipped, kA4, 20, 10, 5);
    EXPECT_EQ(48, layout.clip.left);
    EXPECT_EQ(28, layout.clip.top);
    EXPECT_EQ(101, layout.clip.right);
    EXPECT_EQ(92, layout.clip.bottom);
    // A paper that failed to scale has to stay marked as failed in the layout, since a caller gets
    // the layout and has no other sign that its positions mean nothing.
    EXPECT_FALSE(LayoutWatermark(clipped, ScalePreviewPaper(150, 120, 0, 0), 20, 10, 5).paper.ok);
}

TEST(WatermarkGeometry, TilingCoversThePaperAndSkipsCopiesOffIt)
{
    // The offset, the placement margin and the frame kind all get values that would disturb the
    // grid if tiling took them into account; the tile positions below hold only when it doesn't.
    WatermarkPreviewState state{};
    state.placement = kTiledPlacement;
    state.positionX = 400;        // ignored when tiled
    state.placeMarginX = 400;
    state.frameKind = 1;
    const WatermarkLayout upright = LayoutWatermark(state, kA4, 20, 10, 5);
    // The text is 20 wide and the space 5, so copies start at x = 38, 63 and 88; the next, at 113,
    // lies past the paper's right edge at 111. Baselines run from 18 to 118. The last row still
    // covers 108 to 118 and touches the paper, which ends at 112, and a further row would start at
    // 118. That makes 3 x 11 = 33.
    EXPECT_EQ(25, upright.w) << "each copy one space wider";
    // Rows every 10 pixels (11 of 12 touch the paper), copies every 25 (3 of 5).
    ASSERT_EQ(33u, upright.tiles.size());
    // front and back also fix the order of the list, from the top left copy to the bottom right
    // one. The paint test relies on a fixed order when it compares the drawn texts with the tiles
    // by index.
    EXPECT_EQ(38, upright.tiles.front().x);
    EXPECT_EQ(18, upright.tiles.front().y);
    EXPECT_EQ(88, upright.tiles.back().x);
    EXPECT_EQ(118, upright.tiles.back().y);

    // One angle from each quadrant. The check for an empty list matters, because the loop over the
    // tiles would pass without testing anything if there were none.
    for (WORD angle : {30, 135, 200, 315}) {
        state.angle = angle;
        const WatermarkLayout turned = LayoutWatermark(state, kA4, 20, 10, 5);
        EXPECT_FALSE(turned.tiles.empty()) << angle;
        for (const POINT& p : turned.tiles) {
            // The four corners of a turned copy are its start, the start plus u, plus d, and plus
            // both. Their smallest and largest coordinates must overlap the paper strictly, so a
            // copy that merely touches an edge counts as off it. This compares bounding boxes and
            // not the slanted outlines.
            const LONG xs[] = {p.x, p.x + turned.turn.u.x, p.x + turned.turn.d.x, p.x + turned.turn.u.x + turned.turn.d.x};
            const LONG ys[] = {p.y, p.y + turned.turn.u.y, p.y + turned.turn.d.y, p.y + turned.turn.u.y + turned.turn.d.y};
            EXPECT_LT(*std::min_element(xs, xs + 4), kA4.left + kA4.pw) << angle;
            EXPECT_GT(*std::max_element(xs, xs + 4), kA4.left) << angle;
            EXPECT_LT(*std::min_element(ys, ys + 4), kA4.top + kA4.ph) << angle;
            EXPECT_GT(*std::max_element(ys, ys + 4), kA4.top) << angle;
        }
    }
}

// Drives the control through its window procedure and reads the result straight from its state,
// whose global memory handle sits at offset 0 of the window's extra bytes. That offset is shared
// knowledge between the control and these tests.
class WatermarkPreviewMessages : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_TRUE(RegisterControlClass(u"QEL_WATERMARK_CTL", WatermarkPreviewWndProc, nullptr, nullptr, nullptr));
        control_ = CreateWindowExW(0, u"QEL_WATERMARK_CTL", u"", WS_POPUP, 0, 0, 150, 120, nullptr, nullptr, nullptr,
                                   nullptr);
        ASSERT_NE(nullptr, control_);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when there may be no window yet.
        // The window has to go before the host fixture beneath it is taken down.
        if (control_ != nullptr)
            DestroyWindow(control_);
        HostTest::TearDown();
    }

    // Returns a copy taken under the lock, so a test can keep it while further messages change the
    // state. If the handle can't be locked, the result is a zeroed state, not a failure.
    WatermarkPreviewState State()
    {
        auto handle = reinterpret_cast<HGLOBAL>(GetWindowLongPtrW(control_, 0));
        WatermarkPreviewState copy{};
        if (auto* state = static_cast<WatermarkPreviewState*>(GlobalLock(handle))) {
            copy = *state;
            GlobalUnlock(handle);
        }
        return copy;
    }
    // The repaint flag travels in wParam and the value in lParam, so the arguments here are in the
    // opposite order to SendMessageW.
    LRESULT Send(UINT message, LPARAM lParam, WPARAM repaint = 0) { return SendMessageW(control_, message, repaint, lParam); }

    HWND control_ = nullptr;
};

TEST_F(WatermarkPreviewMessages, SettersStoreWhatTheyAreGiven)
{
    Send(WatermarkPreviewMsg::SetPageSize, MAKELPARAM(595, 842), 1);
    // The low word is x and the high word y. The cast turns -20 into 0xFFEC, which keeps the sign
    // bits out of y; the control must read the word back as signed to get -20 again.
    Send(WatermarkPreviewMsg::SetPosition, MAKELPARAM(static_cast<WORD>(-20), 30));
    Send(WatermarkPreviewMsg::SetAngle, 0x1002D);   // the low 16 bits: 45
    Send(WatermarkPreviewMsg::SetFontSize, 72);
    Send(WatermarkPreviewMsg::SetStyle, 3);
    Send(WatermarkPreviewMsg::SetStyleWords1, MAKELPARAM(4, 5));
    Send(WatermarkPreviewMsg::SetStyleWords2, MAKELPARAM(6, 7));
    Send(WatermarkPreviewMsg::SetStyle2, 2);
    LOGFONTW font{};
    font.lfWeight = 700;
    std::u16string face = u"Arial";
    // copy writes no terminator. The zeroed LOGFONTW supplies it, as the five letters leave the
    // rest of the face name untouched.
    face.copy(font.lfFaceName, face.size());
    Send(WatermarkPreviewMsg::SetLogFont, reinterpret_cast<LPARAM>(&font));
    Send(WatermarkPreviewMsg::SetLogFont, 0);   // nothing to copy: the font stays
    // A made-up handle that is compared but not used as a library. This message carries its value
    // in wParam, so Send doesn't fit it.
    const HMODULE module = reinterpret_cast<HMODULE>(static_cast<INT_PTR>(0x5000));
    SendMessageW(control_, WatermarkPreviewMsg::SetResourceModule, reinterpret_cast<WPARAM>(module), 0);

    const WatermarkPreviewState s = State();
    EXPECT_EQ(595, s.pageWidth);
    EXPECT_EQ(842, s.pageHeight);
    EXPECT_EQ(-20, s.positionX);
    EXPECT_EQ(30, s.positionY);
    EXPECT_EQ(45, s.angle);
    EXPECT_EQ(72, s.fontSize);
    EXPECT_EQ(3, s.placement);
    EXPECT_EQ(4, s.clipMarginX);
    EXPECT_EQ(7, s.placeMarginY);
    EXPECT_EQ(2, s.frameKind);
    EXPECT_EQ(700, s.font.lfWeight);
    EXPECT_EQ(u"Arial", std::u16string(s.font.lfFaceName));
    EXPECT_EQ(module, s.module);
}

// A lone "!" stands for no text, and longer texts are cut to 63 characters with the terminator
// after them. The cut is tested with 70 characters, and "!A" shows that the mark counts just when
// nothing follows it.
TEST_F(WatermarkPreviewMessages, TextAndColourRules)
{
    Send(WatermarkPreviewMsg::SetText, reinterpret_cast<LPARAM>(u"DRAFT"));
    EXPECT_EQ(u"DRAFT", std::u16string(State().text));
    Send(WatermarkPreviewMsg::SetText, reinterpret_cast<LPARAM>(u"!"));
    EXPECT_EQ(u"", std::u16string(State().text));
    const std::u16string seventy(70, u'x');
    Send(WatermarkPreviewMsg::SetText, reinterpret_cast<LPARAM>(seventy.c_str()));
    EXPECT_EQ(std::u16string(63, u'x'), std::u16string(State().text));
    Send(WatermarkPreviewMsg::SetText, reinterpret_cast<LPARAM>(u"!A"));
    EXPECT_EQ(u"!A", std::u16string(State().text)) << "only the text \"!\" alone empties it";

    // Codes 0 and 50 give white and mid grey, the two other codes black. Since 7 comes right after
    // 50, its black is a real change and not the initial zero left in place.
    struct Case {
        WORD code;
        COLORREF colour;
    } codes[] = {{0, 0xFFFFFF}, {50, 0x808080}, {7, 0}, {1, 0}};
    for (const Case& c : codes) {
        Send(WatermarkPreviewMsg::SetColourCode, c.code);
        EXPECT_EQ(c.colour, State().colour) << c.code;
    }
    // 0xFF0000 is blue as a COLORREF (0x00BBGGRR); the preview keeps the value as given.
    Send(WatermarkPreviewMsg::SetColour, 0xFF0000);
    EXPECT_EQ(0xFF0000u, State().colour);
    EXPECT_EQ(0xFF0000, Send(WatermarkPreviewMsg::RealizePalette, 0)) << "the stored colour";
}

TEST_F(WatermarkPreviewMessages, WithoutStateEveryMemberAnswersZeroAndACreateWithoutMemoryFails)
{
    // Clearing the window's extra bytes imitates a control that has lost its state. The handle is
    // kept aside and put back before State() is called, because State() reads the same slot and
    // would otherwise report zeros whatever had happened.
    const LONG_PTR handle = GetWindowLongPtrW(control_, 0);
    SetWindowLongPtrW(control_, 0, 0);
    Send(WatermarkPreviewMsg::SetColour, 0x123456);
    EXPECT_EQ(0, Send(WatermarkPreviewMsg::RealizePalette, 0));
    EXPECT_FALSE(PaintWatermarkPreview(control_, nullptr));
    SetWindowLongPtrW(control_, 0, handle);
    EXPECT_EQ(0u, State().colour) << "nothing reached the state";

    // The injected fault hits the allocation during window creation, so CreateWindowExW has to
    // return null. The fault is cleared before the fixture's own teardown runs.
    host::InjectFailure("GlobalAlloc");
    HWND failed = CreateWindowExW(0, u"QEL_WATERMARK_CTL", u"", WS_POPUP, 0, 0, 150, 120, nullptr, nullptr, nullptr,
                                  nullptr);
    EXPECT_EQ(nullptr, failed) << "a control without its state is not created";
    host::ClearFaults();
}

}  // namespace

namespace {

// The preview painted from a table of watermark records: what reaches the window's drawing log.
class WatermarkPreviewPaint : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_TRUE(RegisterControlClass(u"QEL_WATERMARK_CTL", WatermarkPreviewWndProc, nullptr, nullptr, nullptr));
        // Unlike the control of the message tests this one is visible, because a hidden window
        // gets no paint message.
        control_ = CreateWindowExW(0, u"QEL_WATERMARK_CTL", u"", WS_POPUP | WS_VISIBLE, 0, 0, 150, 120, nullptr,
                                   nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, control_);
    }
    void TearDown() override
    {
        DestroyWindow(control_);
        HostTest::TearDown();
    }

    // The layout the painter must follow, measured with the font it makes.
    WatermarkLayout Expected(const WatermarkPreviewState& state)
    {
        const PreviewPaper paper = ScalePreviewPaper(150, 120, static_cast<SHORT>(state.pageWidth),
                                                     static_cast<SHORT>(state.pageHeight));
        // The height comes from the paper's scale and the escapement is in tenths of a degree, so
        // 45 degrees is 450. The text extent ignores the escapement, so LayoutWatermark gets the
        // upright size and does the turning itself.
        LOGFONTW logical = state.font;
        logical.lfHeight = PreviewFontHeight(state.fontSize, paper.p);
        logical.lfEscapement = state.angle * 10;
        HDC dc = CreateCompatibleDC(nullptr);
        HFONT font = CreateFontIndirectW(&logical);
        HGDIOBJ previous = SelectObject(dc, font);
        SIZE extent{}, space{};
        GetTextExtentPoint32W(dc, state.text, static_cast<int>(std::u16string(state.text).size()), &extent);
        GetTextExtentPoint32W(dc, u" ", 1, &space);
        // The old font is selected back before the delete, as a font still selected into a device
        // context can't be deleted properly.
        SelectObject(dc, previous);
        DeleteObject(font);
        DeleteDC(dc);
        return LayoutWatermark(state, paper, extent.cx, extent.cy, space.cx);
    }

    HWND control_ = nullptr;
};

TEST_F(WatermarkPreviewPaint, TextRotationPlacementAndTilingReachTheWindow)
{
    // The rows mix placements, frames and quadrants. An x of -81 moves the text 10 pixels left,
    // and the tiled row has a frame and an offset of 400 that must both have no effect.
    struct Record {
        const char16_t* text;
        WORD size, angle, placement, frame;
        SHORT x;
        COLORREF colour;
    } records[] = {
        {u"DRAFT", 72, 0, 3, 2, 0, 0xFF0000},     // 0xFF0000 is blue as a COLORREF
        {u"DRAFT", 72, 45, 0, 0, 0, 0x808080},
        {u"COPY", 120, 135, 6, 1, 0, 0x0000FF},
        {u"SECRET", 60, 200, 9, 3, 81, 0},        // an unknown placement centres
        {u"TOP", 36, 300, 1, 0, -81, 0},
        {u"TILE", 40, 30, kTiledPlacement, 2, 400, 0x00C000},
    };
    for (const Record& r : records) {
        const std::string at = std::string(r.text, r.text + std::u16string(r.text).size()) + " " + std::to_string(r.angle);
        // The same control serves all rows, so each row sends each setting it depends on; one left
        // out would carry over from the row before. Only the last message asks for a repaint.
        SendMessageW(control_, WatermarkPreviewMsg::SetPageSize, 0, MAKELPARAM(595, 842));
        SendMessageW(control_, WatermarkPreviewMsg::SetText, 0, reinterpret_cast<LPARAM>(r.text));
        SendMessageW(control_, WatermarkPreviewMsg::SetFontSize, 0, r.size);
        SendMessageW(control_, WatermarkPreviewMsg::SetAngle, 0, r.angle);
        SendMessageW(control_, WatermarkPreviewMsg::SetStyle, 0, r.placement);
        SendMessageW(control_, WatermarkPreviewMsg::SetStyle2, 0, r.frame);
        SendMessageW(control_, WatermarkPreviewMsg::SetPosition, 0, MAKELPARAM(static_cast<WORD>(r.x), 0));
        SendMessageW(control_, WatermarkPreviewMsg::SetColour, 1, r.colour);
        ASSERT_TRUE(host::PaintWindowTree(control_));
        auto handle = reinterpret_cast<HGLOBAL>(GetWindowLongPtrW(control_, 0));
        // The state is copied before the unlock, and the expected layout is then built from what
        // the control actually holds, not from the row.
        const WatermarkPreviewState state = *static_cast<WatermarkPreviewState*>(GlobalLock(handle));
        GlobalUnlock(handle);
        const WatermarkLayout layout = Expected(state);

        std::vector<host::DrawingRecord> texts;
        const host::DrawingRecord* copy = nullptr;
        // The log is held in a local because copy points into it. The text counts below work only
        // if it covers the latest paint and not the earlier rows as well.
        const std::vector<host::DrawingRecord> log = host::WindowDrawingLog(control_);
        for (const host::DrawingRecord& d : log) {
            // Text is drawn offscreen and reaches the window with the blit of the finished paper,
            // so the two records are told apart by where they were drawn.
            if (d.kind == host::DrawingKind::ExtTextOut && d.offscreen)
                texts.push_back(d);
            if (d.kind == host::DrawingKind::BitBlt && !d.offscreen && d.rop == SRCCOPY)
                copy = &d;
        }
        ASSERT_NE(nullptr, copy) << at;
        EXPECT_EQ(38, copy->rect.left) << at << ": the paper is copied in one blit";
        EXPECT_EQ(8, copy->rect.top) << at;
        EXPECT_EQ(111, copy->rect.right) << at;
        EXPECT_EQ(112, copy->rect.bottom) << at;
        const size_t copies = r.placement == kTiledPlacement ? layout.tiles.size() : 1;
        ASSERT_EQ(copies, texts.size()) << at;
        // The right side is 1 for the tiled row and 0 otherwise: tiling must give at least two
        // copies, a single watermark at least one.
        EXPECT_GT(copies, 1u * (r.placement == kTiledPlacement)) << at;
        for (size_t i = 0; i < texts.size(); ++i) {
            const host::DrawingRecord& t = texts[i];
            // Drawn texts and tiles are matched by index, so the painter has to keep the order in
            // which the layout lists them.
            const POINT expected = r.placement == kTiledPlacement ? layout.tiles[i] : layout.reference;
            ASSERT_FALSE(t.points.empty()) << at;
            EXPECT_EQ(expected.x, t.points[0].x) << at;
            EXPECT_EQ(expected.y, t.points[0].y) << at;
            EXPECT_EQ(r.angle * 10, t.escapement) << at;
            EXPECT_EQ(PreviewFontHeight(r.size, layout.paper.p), t.fontHeight) << at;
            EXPECT_EQ(r.colour, t.textColor) << at;
            // A single watermark is clipped to its rectangle, while tiled copies are drawn without
            // that option.
            EXPECT_EQ(r.placement == kTiledPlacement ? 0u : static_cast<UINT>(ETO_CLIPPED), t.options & ETO_CLIPPED) << at;
        }
    }
}

TEST_F(WatermarkPreviewPaint, NoTextNoPaperOrNoSizeDrawsNoText)
{
    SendMessageW(control_, WatermarkPreviewMsg::SetFontSize, 0, 72);
    SendMessageW(control_, WatermarkPreviewMsg::SetText, 0, reinterpret_cast<LPARAM>(u"DRAFT"));
    // Paints afresh and counts text output both on and off the screen, so a return of 0 means no
    // text was attempted at all.
    const auto textCount = [this] {
        host::PaintWindowTree(control_);
        size_t n = 0;
        for (const host::DrawingRecord& d : host::WindowDrawingLog(control_))
            n += d.kind == host::DrawingKind::ExtTextOut ? 1 : 0;
        return n;
    };
    EXPECT_EQ(0u, textCount()) << "no page size yet: only the border";
    SendMessageW(control_, WatermarkPreviewMsg::SetPageSize, 0, MAKELPARAM(595, 842));
    EXPECT_EQ(1u, textCount());
    // PreviewFontHeight would turn a size of 0 into a height of 1, so the painter has to test the
    // size itself to draw nothing.
    SendMessageW(control_, WatermarkPreviewMsg::SetFontSize, 0, 0);
    EXPECT_EQ(0u, textCount()) << "font size 0";
    SendMessageW(control_, WatermarkPreviewMsg::SetFontSize, 0, 72);
    SendMessageW(control_, WatermarkPreviewMsg::SetText, 0, reinterpret_cast<LPARAM>(u"!"));
    EXPECT_EQ(0u, textCount()) << "the text \"!\" is no text";
    // The count is taken after several paints, so what the control keeps for good is already in
    // it. The following paint uses both text and frame, and an object it failed to delete would
    // raise the number.
    const size_t objects = host::LiveGdiObjects();
    SendMessageW(control_, WatermarkPreviewMsg::SetText, 0, reinterpret_cast<LPARAM>(u"DRAFT"));
    SendMessageW(control_, WatermarkPreviewMsg::SetStyle2, 0, 3);
    textCount();
    EXPECT_EQ(objects, host::LiveGdiObjects()) << "a paint gives back what it made";
}

}  // namespace
