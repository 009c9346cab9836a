// The engine's surface and palette services as a driver calls them: bitmap shapes and
// strides, row order, erase within bounds, lock/unlock, checked handles.
#include "host/testing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Creates surfaces and palettes by handle and checks their shape, their pixels and the errors left
// by refused calls. A surface is created, locked to reach its SURFOBJ, inspected, unlocked and
// deleted, in that order. TearDown compares the number of live GDI objects with the number taken
// right after the reset, so a test that forgets a delete fails there. Where an error code is
// checked, the last error is first set to 0xDEADBEEF, so that a leftover value cannot pass for the
// call's own.
class EngineSurfacesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::ResetHost();
        liveBefore_ = host::LiveGdiObjects();
    }
    void TearDown() override { EXPECT_EQ(liveBefore_, host::LiveGdiObjects()); }
    size_t liveBefore_ = 0;
};

// One bitmap request and the row length it must lead to. The stride is kept positive for both row
// orders; the test applies the sign.
struct BitmapCase {
    ULONG format;
    LONG cx;
    LONG cy;
    FLONG fl;
    LONG stride;  // DWORD-aligned row bytes
};
// A row's bits are rounded up to a multiple of 32: 4961 pixels at 1 bpp give (4961 + 31) / 32 =
// 156 DWORDs, or 624 bytes, and 5 pixels at 24 bpp are 120 bits, rounded to 128, or 16 bytes.
constexpr BitmapCase kBitmapCases[] = {
    {BMF_1BPP, 1, 1, 0, 4},
    {BMF_1BPP, 33, 3, BMF_TOPDOWN, 8},  // one bit past a DWORD
    {BMF_1BPP, 4961, 7, 0, 624},        // an odd 1-bpp band width
    {BMF_4BPP, 9, 2, BMF_TOPDOWN, 8},
    {BMF_8BPP, 5, 2, 0, 8},
    {BMF_16BPP, 3, 2, 0, 8},
    {BMF_24BPP, 5, 4, BMF_TOPDOWN, 16},
    {BMF_32BPP, 7, 2, 0, 28},
};

TEST_F(EngineSurfacesTest, BitmapsHaveDwordRowsInTheirRowOrder)
{
    for (size_t i = 0; i < std::size(kBitmapCases); ++i) {
        SCOPED_TRACE(i);
        const BitmapCase& row = kBitmapCases[i];
        // A width of 0 leaves the stride to the engine, and null bits make it supply the memory.
        HSURF hsurf = reinterpret_cast<HSURF>(EngCreateBitmap({row.cx, row.cy}, 0, row.format, row.fl, nullptr));
        ASSERT_NE(nullptr, hsurf);
        SURFOBJ* so = EngLockSurface(hsurf);
        ASSERT_NE(nullptr, so);
        EXPECT_EQ(hsurf, so->hsurf);
        EXPECT_EQ(STYPE_BITMAP, so->iType);
        EXPECT_EQ(row.format, so->iBitmapFormat);
        EXPECT_EQ(row.cx, so->sizlBitmap.cx);
        EXPECT_EQ(static_cast<ULONG>(row.stride * row.cy), so->cjBits);
        const bool topDown = (row.fl & BMF_TOPDOWN) != 0;
        // A bottom-up bitmap stores its top row last, so lDelta is negative and pvScan0 points at
        // the last row in memory. For the 5x2 8-bpp case lDelta is -8, pvScan0 is pvBits + 8 and
        // cjBits is 16.
        EXPECT_EQ(topDown ? row.stride : -row.stride, so->lDelta);
        EXPECT_EQ(static_cast<BYTE*>(so->pvBits) + (topDown ? 0 : row.stride * (row.cy - 1)), so->pvScan0);
        EXPECT_EQ(topDown ? BMF_TOPDOWN : 0, so->fjBitmap & BMF_TOPDOWN);
        const std::vector<BYTE> zero(so->cjBits, 0);
        EXPECT_EQ(0, memcmp(zero.data(), so->pvBits, so->cjBits));  // zeroed without BMF_NOZEROINIT
        EngUnlockSurface(so);
        EXPECT_TRUE(EngDeleteSurface(hsurf));
    }
}

TEST_F(EngineSurfacesTest, CallersBitsAreUsedWithTheirStride)
{
    // Three rows of 4 pixels at 3 bytes, 12 bytes a row with no padding. The surface works
    // directly on this memory, so the vector has to outlive it.
    std::vector<BYTE> bits(3 * 12, 0xCC);
    HSURF hsurf = reinterpret_cast<HSURF>(EngCreateBitmap({4, 3}, 12, BMF_24BPP, BMF_TOPDOWN, bits.data()));
    ASSERT_NE(nullptr, hsurf);
    SURFOBJ* so = EngLockSurface(hsurf);
    ASSERT_NE(nullptr, so);
    EXPECT_EQ(bits.data(), so->pvBits);
    EXPECT_EQ(12, so->lDelta);
    EXPECT_EQ(0xCC, bits[0]);  // the caller's bits are not cleared
    EngUnlockSurface(so);
    EXPECT_TRUE(EngDeleteSurface(hsurf));
    SetLastError(0xDEADBEEF);
    EXPECT_EQ(nullptr, EngCreateBitmap({4, 3}, 11, BMF_24BPP, 0, bits.data()));  // a row needs 12 bytes
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST_F(EngineSurfacesTest, BadShapesAreRefused)
{
    // Zero and negative sizes, formats that describe no plain pixel rows, and a size whose byte
    // count overflows: 0x7FFFFFFF pixels at 4 bytes are already about 8 GB for a single row.
    const struct {
        SIZEL sizl;
        ULONG format;
    } rows[] = {{{0, 1}, BMF_1BPP}, {{1, 0}, BMF_8BPP}, {{-5, 5}, BMF_8BPP}, {{8, 8}, 0}, {{8, 8}, BMF_JPEG},
                {{0x7FFFFFFF, 0x7FFFFFFF}, BMF_32BPP}};
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        SetLastError(0xDEADBEEF);
        EXPECT_EQ(nullptr, EngCreateBitmap(rows[i].sizl, 0, rows[i].format, 0, nullptr));
        // Only checks that some error was set; the code itself is not pinned down for these
        // shapes.
        EXPECT_NE(0xDEADBEEFu, GetLastError());
    }
}

TEST_F(EngineSurfacesTest, EraseFillsTheClippedRectangle)
{
    HSURF hsurf = reinterpret_cast<HSURF>(EngCreateBitmap({13, 3}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
    SURFOBJ* so = EngLockSurface(hsurf);
    ASSERT_NE(nullptr, so);
    RECTL rect{2, 1, 40, 2};  // runs past the right edge
    ASSERT_TRUE(EngEraseSurface(so, &rect, 1));
    const BYTE* rows = static_cast<const BYTE*>(so->pvBits);
    // Rows are 4 bytes, so row 1 starts at byte 4. The leftmost pixel is the high bit: 0x3F covers
    // pixels 2 to 7 and 0xF8 pixels 8 to 12. The rectangle's bottom of 2 is exclusive, so row 2
    // stays zero.
    const BYTE expected[12] = {0, 0, 0, 0, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0};  // bits 2..12 of row 1, padding untouched
    EXPECT_EQ(0, memcmp(expected, rows, sizeof(expected)));
    host::InjectFailure("EngEraseSurface");
    EXPECT_FALSE(EngEraseSurface(so, &rect, 0));
    // The failed erase asked for colour 0, so a byte still at 0x3F shows that it wrote nothing.
    EXPECT_EQ(0x3F, rows[4]);
    EngUnlockSurface(so);
    EXPECT_TRUE(EngDeleteSurface(hsurf));

    HSURF colour = reinterpret_cast<HSURF>(EngCreateBitmap({3, 2}, 0, BMF_24BPP, 0, nullptr));
    so = EngLockSurface(colour);
    // The negative corner is clipped to 0, which leaves the whole 3x2 bitmap. Each row has 3 * 3 =
    // 9 pixel bytes in a 12-byte stride, so byte 8 is the last pixel byte and byte 9 the first of
    // padding.
    RECTL all{-5, -5, 3, 2};
    ASSERT_TRUE(EngEraseSurface(so, &all, 0xFFFFFF));
    const BYTE* bits = static_cast<const BYTE*>(so->pvBits);
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(0xFF, bits[row * 12 + 8]);  // last pixel's last byte
        EXPECT_EQ(0, bits[row * 12 + 9]);      // the row's padding stays
    }
    EngUnlockSurface(so);
    EXPECT_TRUE(EngDeleteSurface(colour));
}

TEST_F(EngineSurfacesTest, DeviceSurfacesHaveNoBits)
{
    HSURF hsurf = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(0x1234), {4961, 7016}, BMF_24BPP);
    ASSERT_NE(nullptr, hsurf);
    SURFOBJ* so = EngLockSurface(hsurf);
    ASSERT_NE(nullptr, so);
    EXPECT_EQ(STYPE_DEVICE, so->iType);
    EXPECT_EQ(reinterpret_cast<DHSURF>(0x1234), so->dhsurf);
    EXPECT_EQ(nullptr, so->pvBits);
    RECTL rect{0, 0, 1, 1};
    // The driver holds a device surface's pixels, so the engine has no memory to fill and the
    // erase fails.
    EXPECT_FALSE(EngEraseSurface(so, &rect, 0));
    EXPECT_EQ(so, EngLockSurface(hsurf));  // one SURFOBJ per surface
    // Two locks were taken on the same SURFOBJ, so it is unlocked twice before the surface is
    // deleted.
    EngUnlockSurface(so);
    EngUnlockSurface(so);
    EXPECT_FALSE(host::IsBandingSurface(hsurf));
    EXPECT_TRUE(EngMarkBandingSurface(hsurf));
    EXPECT_TRUE(host::IsBandingSurface(hsurf));
    SetLastError(0xDEADBEEF);
    EXPECT_FALSE(EngAssociateSurface(hsurf, reinterpret_cast<HDEV>(0x45000FFF), HOOK_BITBLT));  // no such device
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    // The refused association leaves nothing behind: HOOK_BITBLT was passed but is not kept.
    EXPECT_EQ(0u, host::SurfaceHooks(hsurf));
    EXPECT_TRUE(EngDeleteSurface(hsurf));
}

TEST_F(EngineSurfacesTest, WrongSurfaceHandlesFail)
{
    HSURF deleted = EngCreateDeviceSurface(nullptr, {1, 1}, BMF_1BPP);
    ASSERT_TRUE(EngDeleteSurface(deleted));
    // The deleted handle was valid a moment ago, so a stale handle must be refused just like null
    // and the made-up values.
    const HSURF wrong[] = {nullptr, deleted, reinterpret_cast<HSURF>(0x53FFFFFF), reinterpret_cast<HSURF>(0x44000001)};
    for (size_t i = 0; i < std::size(wrong); ++i) {
        SCOPED_TRACE(i);
        SetLastError(0xDEADBEEF);
        EXPECT_EQ(nullptr, EngLockSurface(wrong[i]));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
        EXPECT_FALSE(EngDeleteSurface(wrong[i]));
        EXPECT_FALSE(EngMarkBandingSurface(wrong[i]));
    }
    // A SURFOBJ that did not come from EngLockSurface: unlocking it does nothing and erasing
    // through it fails.
    SURFOBJ stray{};
    EngUnlockSurface(&stray);  // ignored
    RECTL rect{0, 0, 1, 1};
    EXPECT_FALSE(EngEraseSurface(&stray, &rect, 0));
}

TEST_F(EngineSurfacesTest, PalettesByMode)
{
    ULONG colors[2] = {0x000000, 0xFFFFFF};
    // The count matters for PAL_INDEXED, which needs at least one entry but accepts null colours.
    // The masks matter for PAL_BITFIELDS, which refuses them when all are zero. The RGB, BGR and
    // CMYK modes are made with neither.
    const struct {
        ULONG mode;
        ULONG count;
        ULONG* colors;
        FLONG red, green, blue;
        bool made;
    } rows[] = {
        {PAL_INDEXED, 2, colors, 0, 0, 0, true},
        {PAL_INDEXED, 0, colors, 0, 0, 0, false},
        {PAL_INDEXED, 16, nullptr, 0, 0, 0, true},
        {PAL_BITFIELDS, 0, nullptr, 0xFF0000, 0xFF00, 0xFF, true},
        {PAL_BITFIELDS, 0, nullptr, 0, 0, 0, false},
        {PAL_RGB, 0, nullptr, 0, 0, 0, true},
        {PAL_BGR, 0, nullptr, 0, 0, 0, true},
        {PAL_CMYK, 0, nullptr, 0, 0, 0, true},
        {0x40, 0, nullptr, 0, 0, 0, false},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        HPALETTE hpal = EngCreatePalette(rows[i].mode, rows[i].count, rows[i].colors, rows[i].red, rows[i].green,
                                         rows[i].blue);
        EXPECT_EQ(rows[i].made, hpal != nullptr);
        // A refused palette leaves nothing to delete. For one that was made, the second delete
        // must fail, because the first has already ended the handle.
        if (hpal != nullptr) {
            EXPECT_TRUE(EngDeletePalette(hpal));
            SetLastError(0xDEADBEEF);
            EXPECT_FALSE(EngDeletePalette(hpal));
            EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
        }
    }
}

}  // namespace
