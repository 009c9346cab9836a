// The region control as its page uses it: areas from the control records, picks by arrow keys
// and by the mouse over polygon areas, the WM_COMMAND each pick sends, and its guards.
#include <gtest/gtest.h>

#include <vector>

#include "common/constraints/sheet_context.h"
#include "host/testing.h"
#include "tests/support/control_handler_fixture.h"
#include "ui/controls/page_framework.h"
#include "ui/controls/preview_controls.h"
#include "ui/controls/region_control.h"

namespace {

constexpr INT kControl = 106;
constexpr INT kVariant = 0x10004;
constexpr UINT kValueList = 2;
constexpr int kWidth = 200;
constexpr int kHeight = 100;
// Without a picture the areas are centred on the client: picture pixel (0, 0) is client (100, 50).
constexpr int kOriginX = kWidth / 2;
constexpr int kOriginY = kHeight / 2;

std::vector<LPARAM> g_picks;
WNDPROC g_dialogProc = nullptr;

LRESULT CALLBACK RecordingDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == kControl)
        g_picks.push_back(lParam);
    return CallWindowProcW(g_dialogProc, window, message, wParam, lParam);
}

std::vector<INT> List(std::vector<INT> numbers)
{
    std::vector<INT> option{static_cast<INT>(kValueList), static_cast<INT>(numbers.size())};
    option.insert(option.end(), numbers.begin(), numbers.end());
    return option;
}

class RegionControl : public HandlerTest {
protected:
    // Picture records 3001 (first variant, positions 0..) and 3011 (second variant, position 10);
    // areas: 4001 a triangle, 4002 a square overlapping it, 4003 a far square.
    void PlantRecords(const char16_t* variant, std::vector<INT> pictureList = {})
    {
        std::vector<INT> pictures = {3001, 3002, 3003, 3001, 3001, 3001, 3005, 3001, 3001, 3001, 3011, 3011, 3011,
                                     3011, 3011, 3011, 3011, 3011};
        Plant({{.id = kVariant, .type = u"int", .value = variant, .dataClass = 1}},
              {
                  {kControl, 0, {0}, {List(pictureList.empty() ? pictures : pictureList)}},
                  {3001, 0, {0}, {List({0, 4001, 4002})}},
                  {3002, 0, {0}, {List({0, 4001, 0, 4003})}},   // a hole at index 1
                  {3003, 0, {0}, {List({0, 4001, 4999})}},      // 4999 does not exist
                  {3005, 0, {0}, {List({0, 4002, 4003})}},
                  {3011, 0, {0}, {List({0, 4003, 4001})}},
                  {4001, 0, {0}, {List({0, 0, 40, 0, 20, 30})}},
                  {4002, 0, {0}, {List({30, 0, 60, 0, 60, 30, 30, 30})}},
                  {4003, 0, {0}, {List({-90, -40, -80, -40, -80, -30, -90, -30, 7})}},   // an odd count drops the 7
              });
        ASSERT_TRUE(RegisterControlClass(u"QEL_REGION_CTL", RegionCtlWndProc, nullptr, nullptr, nullptr));
        g_picks.clear();
        g_dialogProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(dialog_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingDialogProc)));
        control_ = Control(kControl, u"QEL_REGION_CTL", 0, kWidth, kHeight);
        ShowWindow(dialog_, SW_SHOW);
    }

    void Marker() { Control(kRegionMouseMarkerId, u"Static", 0, 1, 1); }

    // A click at picture pixel (x, y).
    void ClickAt(int x, int y) { host::UserClickAt(control_, kOriginX + x, kOriginY + y); }
    void Key(WORD key) { SendMessageW(control_, WM_KEYUP, key, 0); }

    HWND control_ = nullptr;
};

TEST_F(RegionControl, ArrowKeysWrapAroundTheAreasAndNotifyEachPick)
{
    PlantRecords(u"1");
    SetupRegionControl(dialog_, kControl, 2, &sheet_);   // picture 3003 is refused: nothing set up
    Key(VK_RIGHT);
    EXPECT_TRUE(g_picks.empty()) << "no areas, nothing to pick";

    SetupRegionControl(dialog_, kControl, 1, &sheet_);   // 3002: three areas, a hole at index 1
    Key(VK_RIGHT);   // no selection yet: the first
    Key(VK_RIGHT);
    Key(VK_DOWN);
    Key(VK_DOWN);    // past the last: the first again
    Key(VK_LEFT);    // before the first: the last
    Key(VK_UP);
    Key(VK_RETURN);  // not an arrow
    EXPECT_EQ((std::vector<LPARAM>{0, 1, 2, 0, 2, 1}), g_picks);

    g_picks.clear();
    EXPECT_EQ(1, SendMessageW(control_, RegionCtlMsg::Select, 7, 0));   // beyond the areas: the first
    EXPECT_TRUE(g_picks.empty()) << "Select does not notify";
    Key(VK_RIGHT);
    EXPECT_EQ((std::vector<LPARAM>{1}), g_picks);
}

TEST_F(RegionControl, MousePicksTheAreaUnderAPressAndRelease)
{
    PlantRecords(u"1");
    Marker();
    SetupRegionControl(dialog_, kControl, 0, &sheet_);   // 3001: triangle 4001, square 4002
    struct Case {
        int x, y;
        std::vector<LPARAM> picks;
    } cases[] = {
        {20, 5, {0}},     // inside the triangle near its top edge
        {20, 28, {0}},    // near its apex
        {5, 25, {}},      // left of the triangle's side, inside its bounding box
        {45, 15, {1}},    // the square
        {33, 2, {1}},     // both: the later area wins
        {70, 15, {}},     // outside every area
    };
    for (const Case& c : cases) {
        g_picks.clear();
        ClickAt(c.x, c.y);
        EXPECT_EQ(c.picks, g_picks) << "click at " << c.x << "," << c.y;
    }

    g_picks.clear();
    host::UserMouseDown(control_, kOriginX + 45, kOriginY + 15);
    host::UserMouseMove(control_, kOriginX + 90, kOriginY + 15);   // dragged out of the pressed square
    host::UserMouseUp(control_, kOriginX + 90, kOriginY + 15);
    EXPECT_TRUE(g_picks.empty()) << "released outside the pressed area";
    EXPECT_EQ(nullptr, GetCapture());

    host::UserMouseDown(control_, kOriginX + 45, kOriginY + 15);
    host::UserMouseMove(control_, kOriginX + 90, kOriginY + 15);
    host::UserMouseMove(control_, kOriginX + 50, kOriginY + 20);   // back in
    host::UserMouseUp(control_, kOriginX + 50, kOriginY + 20);
    EXPECT_EQ((std::vector<LPARAM>{1}), g_picks);
    EXPECT_EQ(control_, GetFocus()) << "a press takes the focus";
}

TEST_F(RegionControl, MouseIsIgnoredWithoutTheMarkerAndHolesAreNeverHit)
{
    PlantRecords(u"1");
    SetupRegionControl(dialog_, kControl, 0, &sheet_);
    ClickAt(20, 5);
    EXPECT_TRUE(g_picks.empty()) << "no child 20158";
    Key(VK_RIGHT);
    EXPECT_EQ((std::vector<LPARAM>{0}), g_picks) << "the keys still work";

    Marker();
    SetupRegionControl(dialog_, kControl, 1, &sheet_);   // 3002: {4001, hole, 4003}
    g_picks.clear();
    ClickAt(20, 5);
    ClickAt(45, 15);                                    // where 4002 was: the hole has no area
    ClickAt(-85, -35);
    EXPECT_EQ((std::vector<LPARAM>{0, 2}), g_picks);
}

TEST_F(RegionControl, PictureRecordPositionFollowsTheVariantAndStaysInTheList)
{
    // Probes: the triangle, then the far square. 3001 {triangle, square}, 3005 {square, far
    // square}, 3011 {far square, triangle}.
    const std::vector<LPARAM> first{0}, fifth{1}, second{1, 0}, none{};
    struct Case {
        const char16_t* variant;
        INT stateValue;
        const std::vector<LPARAM>& picks;
    } cases[] = {
        {u"1", 0, first},        // position 0: 3001
        {u"1", 6, fifth},        // position 6: 3005
        {u"1", 8 | 1, fifth},    // (1 & 7) + 5 = 6
        {u"0", 0, second},       // second variant: position 10, 3011
        {u"-3", 8 | 2, second},  // 2 + 5 + 10 = 17
        {u"1", 0x7FF0, none},
        {u"1", -16, none},      // negative, bit 8 clear
        {u"0", 8 | 7, none},     // 7 + 5 + 10 = 22: past the 18 positions
    };
    bool firstCase = true;
    for (const Case& c : cases) {
        if (!firstCase) {
            TearDown();
            SetUp();
        }
        firstCase = false;
        PlantRecords(c.variant);
        Marker();
        SetupRegionControl(dialog_, kControl, c.stateValue, &sheet_);
        ClickAt(20, 5);
        ClickAt(-85, -35);
        EXPECT_EQ(c.picks, g_picks) << "variant " << static_cast<char>(c.variant[0]) << " state " << c.stateValue;
    }
}

TEST_F(RegionControl, MissingAreaRecordSendsNothingAndLeaksNoRegion)
{
    PlantRecords(u"1");
    Marker();
    SetupRegionControl(dialog_, kControl, 0, &sheet_);
    const size_t objects = host::LiveGdiObjects();
    SetupRegionControl(dialog_, kControl, 2, &sheet_);   // 3003 names area 4999
    EXPECT_EQ(objects, host::LiveGdiObjects());
    ClickAt(45, 15);
    EXPECT_EQ((std::vector<LPARAM>{1}), g_picks) << "the previous areas stay";

    SetupRegionControl(dialog_, kControl, 1, &sheet_);   // replaces two areas with two
    EXPECT_EQ(objects, host::LiveGdiObjects());
    DestroyWindow(control_);
    // Its window's DC and bitmap go with it too.
    EXPECT_LE(host::LiveGdiObjects(), objects - 2) << "the control deletes the areas it owns";
}

TEST_F(RegionControl, SetRegionsBoundsTheIndexesAndRefusesANegativeCount)
{
    PlantRecords(u"1");
    Marker();
    std::vector<HRGN> five;
    for (int i = 0; i < 5; ++i)
        five.push_back(CreateRectRgn(i * 20, 0, i * 20 + 20, 20));
    ASSERT_EQ(1, SendMessageW(control_, RegionCtlMsg::SetRegions, 5, reinterpret_cast<LPARAM>(five.data())));
    SendMessageW(control_, RegionCtlMsg::Select, 4, 0);
    host::UserMouseDown(control_, 90, 10);   // presses the fifth

    std::vector<HRGN> two{CreateRectRgn(0, 0, 20, 20), CreateRectRgn(20, 0, 40, 20)};
    ASSERT_EQ(1, SendMessageW(control_, RegionCtlMsg::SetRegions, 2, reinterpret_cast<LPARAM>(two.data())));
    host::UserMouseUp(control_, 90, 10);
    EXPECT_TRUE(g_picks.empty()) << "the pressed area is gone";
    Key(VK_LEFT);   // the selection (the fifth) is gone too: Left starts from none, at the last
    EXPECT_EQ((std::vector<LPARAM>{1}), g_picks);

    const size_t objects = host::LiveGdiObjects();
    HRGN kept = CreateRectRgn(0, 0, 1, 1);
    EXPECT_EQ(0, SendMessageW(control_, RegionCtlMsg::SetRegions, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&kept)));
    EXPECT_EQ(0, SendMessageW(control_, RegionCtlMsg::SetRegions, 3, 0));
    host::UserClickAt(control_, 30, 10);
    EXPECT_EQ((std::vector<LPARAM>{1, 1}), g_picks) << "a refused list leaves the areas as they were";
    EXPECT_EQ(objects + 1, host::LiveGdiObjects());
    DeleteObject(kept);
}

TEST_F(RegionControl, StyleAndUserValueMessages)
{
    PlantRecords(u"1");
    EXPECT_EQ(static_cast<LRESULT>(0xFFFFFFFFu), SendMessageW(control_, RegionCtlMsg::SetStyle, 0, 3));
    EXPECT_EQ(0, GetWindowLongPtrW(control_, GWL_STYLE) & 3);
    EXPECT_EQ(1, SendMessageW(control_, RegionCtlMsg::SetStyle, 1, 0x12));
    EXPECT_EQ(2, GetWindowLongPtrW(control_, GWL_STYLE) & 0x13) << "only the two low bits change";
    EXPECT_EQ(1, SendMessageW(control_, RegionCtlMsg::SetUserValue, 0, 77));
    EXPECT_EQ(DLGC_WANTARROWS, SendMessageW(control_, WM_GETDLGCODE, 0, 0));
}

}  // namespace

namespace {

class RegionControlPaint : public RegionControl {
protected:
    void SetUp() override
    {
        RegionControl::SetUp();
        PlaceFile(ZBN36_PACKAGE_BUILD_DIR "/ZBN36WDG.res", u"C:\\Windows\\System32\\ZBN36WDG.DLL");
        module_ = LoadLibraryW(u"ZBN36WDG.DLL");
        ASSERT_NE(nullptr, module_);
        PlantRecords(u"1");
        Marker();
    }
    void TearDown() override
    {
        DestroyWindow(control_);
        FreeLibrary(module_);
        RegionControl::TearDown();
    }
    size_t Count(host::DrawingKind kind)
    {
        host::PaintWindowTree(control_);
        size_t n = 0;
        for (const host::DrawingRecord& d : host::WindowDrawingLog(control_))
            n += d.kind == kind && !d.offscreen ? 1 : 0;
        return n;
    }
    HMODULE module_ = nullptr;
};

TEST_F(RegionControlPaint, SelectionDarkensItsAreaAndThePressedAreaIsFramed)
{
    EXPECT_EQ(0u, Count(host::DrawingKind::BitBlt)) << "without the background picture nothing is painted";
    SendMessageW(control_, RegionCtlMsg::SetPicture, reinterpret_cast<WPARAM>(module_), 221);
    std::vector<HRGN> areas{CreateRectRgn(10, 10, 60, 40), CreateRectRgn(70, 10, 120, 40)};
    SendMessageW(control_, RegionCtlMsg::SetRegions, 2, reinterpret_cast<LPARAM>(areas.data()));
    EXPECT_GT(Count(host::DrawingKind::BitBlt), 0u) << "background and composed picture";
    EXPECT_EQ(0u, Count(host::DrawingKind::PaintRgn)) << "nothing selected";

    SendMessageW(control_, RegionCtlMsg::Select, 1, 0);
    EXPECT_EQ(1u, Count(host::DrawingKind::PaintRgn));
    host::UserMouseDown(control_, 20, 20);
    EXPECT_EQ(1u, Count(host::DrawingKind::FrameRgn)) << "the pressed area";
    EXPECT_EQ(1u, Count(host::DrawingKind::DrawFocusRect)) << "the press took the focus";
    host::UserMouseUp(control_, 20, 20);
    EXPECT_EQ(0u, Count(host::DrawingKind::FrameRgn));

    // Shrinking the areas below the selection leaves nothing selected to paint.
    std::vector<HRGN> one{CreateRectRgn(0, 0, 5, 5)};
    SendMessageW(control_, RegionCtlMsg::Select, 1, 0);
    SendMessageW(control_, RegionCtlMsg::SetRegions, 1, reinterpret_cast<LPARAM>(one.data()));
    EXPECT_EQ(0u, Count(host::DrawingKind::PaintRgn));
    const size_t objects = host::LiveGdiObjects();
    Count(host::DrawingKind::BitBlt);
    EXPECT_EQ(objects, host::LiveGdiObjects()) << "a paint gives back what it made";
}

}  // namespace
