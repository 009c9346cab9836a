// FillRect on a printer DC: a DrvBitBlt with PATCOPY of the given brush over the rectangle, the
// DC's own brush untouched.
#include "tests/support/standin_printer.h"

#include <gtest/gtest.h>

namespace {

class FillRectTest : public StandInPrinterTest {};

TEST_F(FillRectTest, FillsWithTheBrushAndKeepsTheDcsOwn)
{
    ASSERT_NE(nullptr, CreateDc());
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    const RECT rect{10, 20, 30, 40};
    EXPECT_EQ(1, FillRect(hdc_, &rect, blue));
    // Without a pen the rectangle is fill only, so it adds just one call, whose brush shows what
    // the DC has selected.
    SelectObject(hdc_, GetStockObject(NULL_PEN));
    EXPECT_TRUE(Rectangle(hdc_, 0, 0, 5, 5));
    const std::vector<ddi_standin::Call> calls = Calls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("DrvBitBlt", calls[0].name);
    EXPECT_EQ(10, calls[0].target.left);
    EXPECT_EQ(40, calls[0].target.bottom);
    EXPECT_EQ(0xF0F0u, calls[0].mix);
    // COLORREF keeps blue in the highest of its three colour bytes, so RGB(0, 0, 255) reads
    // 0xFF0000.
    EXPECT_EQ(0xFF0000u, calls[0].brushColor);
    EXPECT_EQ(0xFFFFFFu, calls[1].brushColor) << "the DC still fills with its white brush";
    EXPECT_TRUE(DeleteObject(blue)) << "not left selected";

    SetLastError(0xDEADBEEF);
    EXPECT_EQ(0, FillRect(hdc_, &rect, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_PEN))));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    EXPECT_EQ(0, FillRect(hdc_, nullptr, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
    EXPECT_EQ(0, FillRect(reinterpret_cast<HDC>(0x44FFFFFF), &rect, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
    EXPECT_EQ(2u, Calls().size());
}

}  // namespace
