// The screen's DC: GetDC(NULL) and ReleaseDC, its resolution, and the faces its fonts map
// to among the Fonts folder's TrueType faces.
#include "host/testing.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

class ScreenDcTest : public ::testing::Test {
protected:
    void SetUp() override { host::ResetHost(); }
    void TearDown() override { host::ResetHost(); }

    // The face GetTextFaceW names for the logical font on a new screen DC.
    static std::u16string FaceOf(const LOGFONTW& lf)
    {
        HDC screen = GetDC(nullptr);
        EXPECT_NE(nullptr, screen);
        HFONT font = CreateFontIndirectW(&lf);
        HGDIOBJ previous = SelectObject(screen, font);
        EXPECT_NE(nullptr, previous);
        WCHAR face[32] = {};
        const int copied = GetTextFaceW(screen, 32, face);
        EXPECT_EQ(static_cast<int>(std::u16string(face).size() + 1), copied);
        EXPECT_EQ(font, SelectObject(screen, previous));
        EXPECT_TRUE(DeleteObject(font));
        EXPECT_EQ(1, ReleaseDC(nullptr, screen));
        return face;
    }
};

}  // namespace

TEST_F(ScreenDcTest, GetDcOfNoWindowIsTheScreenAtNinetySixDpi)
{
    HDC screen = GetDC(nullptr);
    ASSERT_NE(nullptr, screen);
    EXPECT_EQ(96, GetDeviceCaps(screen, LOGPIXELSY));
    EXPECT_EQ(96, GetDeviceCaps(screen, LOGPIXELSX));
    EXPECT_EQ(DT_RASDISPLAY, GetDeviceCaps(screen, TECHNOLOGY));
    EXPECT_EQ(0, ExtEscape(screen, QUERYESCSUPPORT, 0, nullptr, 0, nullptr));
    // Each call gives a DC of its own; a released one is gone.
    HDC second = GetDC(nullptr);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(screen, second);
    EXPECT_EQ(1, ReleaseDC(nullptr, second));
    EXPECT_EQ(0, ReleaseDC(nullptr, second));
    EXPECT_EQ(0, GetDeviceCaps(second, LOGPIXELSY));
    EXPECT_EQ(1, ReleaseDC(nullptr, screen));
    // A printer DC or a test DC is not released as a screen's.
    HDC test = host::CreateTestDC(nullptr);
    EXPECT_EQ(0, ReleaseDC(nullptr, test));
    host::DeleteTestDC(test);
}

TEST_F(ScreenDcTest, WindowsAndFailuresGiveNoDc)
{
    SetLastError(0);
    EXPECT_EQ(nullptr, GetDC(reinterpret_cast<HWND>(0x1234)));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
    host::InjectFailure("GetDC");
    EXPECT_EQ(nullptr, GetDC(nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
}

TEST_F(ScreenDcTest, FontsMapToTheTrueTypeFaces)
{
    struct Case {
        const char16_t* face;
        BYTE pitchAndFamily;
        const char16_t* chosen;
    } cases[] = {
        {u"Arial", 0, u"Liberation Sans"},
        {u"Courier New", 0, u"Liberation Mono"},
        {u"DejaVu Serif", 0, u"DejaVu Serif"},
        {u"", VARIABLE_PITCH | FF_SWISS, u"DejaVu Sans"},
        {u"", FIXED_PITCH | FF_MODERN, u"DejaVu Sans Mono"},
    };
    for (const Case& c : cases) {
        LOGFONTW lf = {};
        lf.lfHeight = -16;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
        lf.lfPitchAndFamily = c.pitchAndFamily;
        std::u16string(c.face).copy(lf.lfFaceName, LF_FACESIZE - 1);
        const std::u16string face = FaceOf(lf);
        EXPECT_EQ(std::u16string(c.chosen), face) << std::string(face.begin(), face.end());
    }
}

TEST_F(ScreenDcTest, SelectedFontsStayUntilDeselectedOrReleased)
{
    HDC screen = GetDC(nullptr);
    ASSERT_NE(nullptr, screen);
    LOGFONTW lf = {};
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ previous = SelectObject(screen, font);
    ASSERT_NE(nullptr, previous);
    EXPECT_FALSE(DeleteObject(font));
    EXPECT_EQ(nullptr, SelectObject(screen, reinterpret_cast<HGDIOBJ>(0x99)));
    EXPECT_EQ(1, ReleaseDC(nullptr, screen));
    EXPECT_TRUE(DeleteObject(font));
    // The text face of a released DC is not answered.
    WCHAR face[32] = {};
    EXPECT_EQ(0, GetTextFaceW(screen, 32, face));
}
