// A printer DC's mapping (MM_TEXT at (0, 0), the only one the host draws in) and its clip box.
#include "tests/support/standin_printer.h"

#include <gtest/gtest.h>

namespace {

// Checks which mapping calls a printer DC accepts and what clip box it reports. SetUp gives each
// test its own DC, so a clip narrowed in one does not carry over to another.
class DcMappingTest : public StandInPrinterTest {
protected:
    void SetUp() override
    {
        StandInPrinterTest::SetUp();
        ASSERT_NE(nullptr, CreateDc());
    }
};

TEST_F(DcMappingTest, TheDeviceMappingIsKeptAndNoOther)
{
    EXPECT_EQ(MM_TEXT, GetMapMode(hdc_));
    EXPECT_EQ(MM_TEXT, SetMapMode(hdc_, MM_TEXT));
    SetLastError(0xDEADBEEF);
    EXPECT_EQ(0, SetMapMode(hdc_, 2));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), GetLastError());
    POINT origin{7, 7};
    // Setting the origin to the value it already has succeeds, and the 7s must be overwritten with
    // zeros. The viewport call below would shift the origin by 10, so it fails.
    EXPECT_TRUE(SetWindowOrgEx(hdc_, 0, 0, &origin));
    EXPECT_EQ(0, origin.x);
    EXPECT_FALSE(SetViewportOrgEx(hdc_, 10, 0, nullptr));
    SIZE extent{};
    EXPECT_TRUE(SetWindowExtEx(hdc_, 300, 300, &extent));   // ignored under MM_TEXT
    // The previous extent comes back as 1, and the viewport extent read next is still 1 after the
    // request for 300.
    EXPECT_EQ(1, extent.cx);
    EXPECT_TRUE(GetViewportExtEx(hdc_, &extent));
    EXPECT_EQ(1, extent.cy);
    EXPECT_EQ(0, GetMapMode(reinterpret_cast<HDC>(0x1234)));
}

TEST_F(DcMappingTest, ClipBoxFollowsTheClip)
{
    RECT box{};
    EXPECT_EQ(SIMPLEREGION, GetClipBox(hdc_, &box));
    EXPECT_EQ(0, box.left);
    EXPECT_GT(box.right, 0);
    EXPECT_GT(box.bottom, 0);
    ASSERT_NE(ERROR, IntersectClipRect(hdc_, 10, 20, 110, 220));
    EXPECT_EQ(SIMPLEREGION, GetClipBox(hdc_, &box));
    // The rectangle lies inside the page, so the intersection is the rectangle itself.
    EXPECT_EQ(10, box.left);
    EXPECT_EQ(20, box.top);
    EXPECT_EQ(110, box.right);
    EXPECT_EQ(220, box.bottom);
    EXPECT_EQ(ERROR, GetClipBox(hdc_, nullptr));
}

}  // namespace
