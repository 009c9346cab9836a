// Pens, brushes and their handles: what CreatePen and ExtCreatePen accept, stock objects,
// selection into a DC (a selected object cannot be deleted), GetObjectType, nothing left behind.
#include "tests/support/standin_printer.h"

#include <gtest/gtest.h>

namespace {

// Checks the host's pen and brush calls by their results, the last error and GetObjectType, and
// compares a count of live GDI objects in each test. SetUp takes that count once the base fixture
// is ready, so what the base made belongs to the baseline and a test must delete whatever it adds.
// Only the selection test makes a DC, through the inherited CreateDc and hdc_.
class PensBrushesTest : public StandInPrinterTest {
protected:
    void SetUp() override
    {
        StandInPrinterTest::SetUp();
        liveBefore_ = host::LiveGdiObjects();
    }
    size_t liveBefore_ = 0;
};

TEST_F(PensBrushesTest, PensAreMadeOnlyInTheStylesServed)
{
    const LOGBRUSH solid{BS_SOLID, 0, 0};
    const LOGBRUSH hatched{BS_HATCHED, 0, HS_CROSS};
    // Differs from the hatched brush above only in its hatch value, so the geometric row that uses
    // it is refused for that value alone.
    const LOGBRUSH badHatch{BS_HATCHED, 0, HS_DDI_MAX};
    const DWORD user[2] = {4, 2};
    const struct {
        const char* name;
        // One signature serves all rows: solid, hatched and bad-hatch brush, then the user dash
        // array. Captureless lambdas convert to this plain pointer and take their auto parameter
        // types from it.
        HPEN (*make)(const LOGBRUSH*, const LOGBRUSH*, const LOGBRUSH*, const DWORD*);
        DWORD type;  // 0: refused
    } rows[] = {
        {"solid", [](auto, auto, auto, auto) { return CreatePen(PS_SOLID, 0, 0); }, OBJ_PEN},
        {"dashdotdot", [](auto, auto, auto, auto) { return CreatePen(PS_DASHDOTDOT, 1, 0); }, OBJ_PEN},
        {"insideframe", [](auto, auto, auto, auto) { return CreatePen(PS_INSIDEFRAME, 3, 0); }, OBJ_PEN},
        {"user style", [](auto, auto, auto, auto) { return CreatePen(PS_USERSTYLE, 1, 0); }, 0},
        {"unknown style", [](auto, auto, auto, auto) { return CreatePen(9, 1, 0); }, 0},
        {"end cap bits", [](auto, auto, auto, auto) { return CreatePen(PS_SOLID | PS_ENDCAP_FLAT, 1, 0); }, 0},
        {"cosmetic", [](auto s, auto, auto, auto) { return ExtCreatePen(PS_COSMETIC | PS_DASH, 1, s, 0, nullptr); },
         OBJ_EXTPEN},
        {"cosmetic wide", [](auto s, auto, auto, auto) { return ExtCreatePen(PS_COSMETIC, 2, s, 0, nullptr); }, 0},
        {"cosmetic hatched", [](auto, auto h, auto, auto) { return ExtCreatePen(PS_COSMETIC, 1, h, 0, nullptr); }, 0},
        {"geometric hatched",
         [](auto, auto h, auto, auto) { return ExtCreatePen(PS_GEOMETRIC | PS_JOIN_BEVEL, 6, h, 0, nullptr); },
         OBJ_EXTPEN},
        {"geometric bad hatch",
         [](auto, auto, auto b, auto) { return ExtCreatePen(PS_GEOMETRIC, 6, b, 0, nullptr); }, 0},
        {"no brush", [](auto, auto, auto, auto) { return ExtCreatePen(PS_GEOMETRIC, 6, nullptr, 0, nullptr); }, 0},
        {"alternate", [](auto s, auto, auto, auto) { return ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, s, 0, nullptr); },
         0},
        {"user array",
         [](auto s, auto, auto, auto u) { return ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 2, s, 2, u); }, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetLastError(0xDEADBEEF);
        HPEN pen = row.make(&solid, &hatched, &badHatch, user);
        // Success must leave the last error alone: a made pen expects the 0xDEADBEEF set above, a
        // refused one ERROR_INVALID_PARAMETER.
        EXPECT_EQ(pen == nullptr ? static_cast<DWORD>(ERROR_INVALID_PARAMETER) : 0xDEADBEEF, GetLastError());
        // A refused row passes null here and expects 0, so a pen made where none should be fails
        // on this line too.
        EXPECT_EQ(row.type, GetObjectType(pen));
        DeleteObject(pen);
    }
    // Hatch styles run from 0 to HS_DIAGCROSS, which is 5, so 6 and -1 are the nearest values
    // outside the range.
    EXPECT_EQ(nullptr, CreateHatchBrush(HS_DIAGCROSS + 1, 0));
    EXPECT_EQ(nullptr, CreateHatchBrush(-1, 0));
    EXPECT_EQ(liveBefore_, host::LiveGdiObjects());
}

TEST_F(PensBrushesTest, StockObjectsAreSharedAndStay)
{
    const int stock[] = {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH,
                         WHITE_PEN,   BLACK_PEN,    NULL_PEN};
    for (int index : stock) {
        SCOPED_TRACE(index);
        HGDIOBJ object = GetStockObject(index);
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(object, GetStockObject(index));
        // Stock brushes have the numbers 0 to 5 and stock pens 6 to 8, so one comparison with
        // WHITE_PEN tells them apart.
        EXPECT_EQ(index >= WHITE_PEN ? static_cast<DWORD>(OBJ_PEN) : static_cast<DWORD>(OBJ_BRUSH),
                  GetObjectType(object));
        EXPECT_TRUE(DeleteObject(object)) << "deleting a stock object is harmless";
        // Asked again after DeleteObject reported success, to prove that the handle still names a
        // living object.
        EXPECT_EQ(index >= WHITE_PEN ? static_cast<DWORD>(OBJ_PEN) : static_cast<DWORD>(OBJ_BRUSH),
                  GetObjectType(object));
    }
    // 9 is the gap in the stock numbers between NULL_PEN (8) and OEM_FIXED_FONT (10).
    EXPECT_EQ(nullptr, GetStockObject(9));
    EXPECT_EQ(nullptr, GetStockObject(-1));
    EXPECT_EQ(liveBefore_, host::LiveGdiObjects());
}

TEST_F(PensBrushesTest, ASelectedObjectIsNotDeletedAndADeletedHandleIsWrong)
{
    ASSERT_NE(nullptr, CreateDc());
    HPEN pen = CreatePen(PS_SOLID, 0, 0);
    HBRUSH brush = CreateSolidBrush(0);
    EXPECT_EQ(GetStockObject(BLACK_PEN), SelectObject(hdc_, pen)) << "a new DC has the black pen";
    EXPECT_EQ(GetStockObject(WHITE_BRUSH), SelectObject(hdc_, brush));
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(brush));
    // Selecting another pen releases this one, so the same DeleteObject that failed above now
    // succeeds. The brush stays selected until the DC goes.
    EXPECT_EQ(pen, SelectObject(hdc_, GetStockObject(NULL_PEN)));
    EXPECT_TRUE(DeleteObject(pen));
    SetLastError(0xDEADBEEF);
    EXPECT_EQ(nullptr, SelectObject(hdc_, pen)) << "a deleted handle";
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    EXPECT_EQ(0u, GetObjectType(pen));
    EXPECT_FALSE(DeleteObject(pen));
    ASSERT_TRUE(DeleteDC(hdc_));
    hdc_ = nullptr;
    EXPECT_TRUE(DeleteObject(brush)) << "the DC's selection went with it";
    EXPECT_EQ(liveBefore_, host::LiveGdiObjects());
    // The stock pen is valid, so only the DC handle can cause the null.
    EXPECT_EQ(nullptr, SelectObject(reinterpret_cast<HDC>(0x44FFFFFF), GetStockObject(BLACK_PEN)));
}

}  // namespace
