// SaveDC and RestoreDC: the levels a drawing routine keeps around its own changes, the
// selections each level holds, and the levels that cannot be restored.
#include "tests/support/host_fixture.h"

#include <gtest/gtest.h>

#include "host/testing.h"

namespace {

class DcSavedStatesTest : public HostTest {};

// The DC's attributes as the setters answer them (each puts the value back).
struct Attributes {
    HGDIOBJ pen;
    int bkMode;
    COLORREF bkColor;
    COLORREF textColor;
    LONG x;
    LONG y;
    bool operator==(const Attributes&) const = default;
};

Attributes Read(HDC dc)
{
    Attributes a{};
    HGDIOBJ stock = GetStockObject(WHITE_PEN);
    a.pen = SelectObject(dc, stock);
    SelectObject(dc, a.pen);
    a.bkMode = SetBkMode(dc, OPAQUE);
    SetBkMode(dc, a.bkMode);
    a.bkColor = SetBkColor(dc, 0);
    SetBkColor(dc, a.bkColor);
    a.textColor = SetTextColor(dc, 0);
    SetTextColor(dc, a.textColor);
    POINT position{};
    MoveToEx(dc, 0, 0, &position);
    MoveToEx(dc, position.x, position.y, nullptr);
    a.x = position.x;
    a.y = position.y;
    return a;
}

void Change(HDC dc, HGDIOBJ pen, int step)
{
    SelectObject(dc, pen);
    SetBkMode(dc, step % 2 == 0 ? TRANSPARENT : OPAQUE);
    SetBkColor(dc, RGB(step, 0, 0));
    SetTextColor(dc, RGB(0, step, 0));
    MoveToEx(dc, step, step, nullptr);
}

}  // namespace

TEST_F(DcSavedStatesTest, EachLevelComesBackAsItWasSaved)
{
    const size_t before = host::LiveGdiObjects();
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(nullptr, dc);
    HPEN pens[3] = {CreatePen(PS_DASH, 1, 0), CreatePen(PS_DOT, 1, 0), CreatePen(PS_DASHDOT, 1, 0)};
    Attributes levels[3];
    for (int i = 0; i < 3; ++i) {
        Change(dc, pens[i], i + 1);
        levels[i] = Read(dc);
        EXPECT_EQ(i + 1, SaveDC(dc));
    }
    Change(dc, GetStockObject(BLACK_PEN), 9);
    // -1: the latest level; its number: that level, the later ones dropped with it.
    EXPECT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(levels[2], Read(dc));
    EXPECT_TRUE(RestoreDC(dc, 1));
    EXPECT_EQ(levels[0], Read(dc));
    EXPECT_FALSE(RestoreDC(dc, 1)) << "level 2 went with level 1";
    EXPECT_FALSE(RestoreDC(dc, -1));
    EXPECT_EQ(1, SaveDC(dc));
    const struct {
        int level;
        bool restored;
    } rows[] = {{0, false}, {2, false}, {-2, false}, {1, true}};
    for (const auto& row : rows) {
        SetLastError(0);
        EXPECT_EQ(row.restored, RestoreDC(dc, row.level) != FALSE) << row.level;
        EXPECT_EQ(row.restored ? 0u : static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError()) << row.level;
    }
    EXPECT_EQ(0, SaveDC(nullptr));
    EXPECT_FALSE(RestoreDC(nullptr, -1));
    // Pen 0 is selected again; the others are free once no level holds them.
    EXPECT_FALSE(DeleteObject(pens[0]));
    EXPECT_TRUE(DeleteObject(pens[1]));
    EXPECT_TRUE(DeleteObject(pens[2]));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    EXPECT_TRUE(DeleteObject(pens[0]));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(before, host::LiveGdiObjects());
}

TEST_F(DcSavedStatesTest, ASavedLevelHoldsItsSelectionsUntilTheDcGoes)
{
    const size_t before = host::LiveGdiObjects();
    HDC dc = CreateCompatibleDC(nullptr);
    HPEN pen = CreatePen(PS_DASHDOTDOT, 1, RGB(1, 2, 3));
    SelectObject(dc, pen);
    EXPECT_EQ(1, SaveDC(dc));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    EXPECT_FALSE(DeleteObject(pen)) << "level 1 still holds it";
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(before, host::LiveGdiObjects());
}
