// LoadStringW over the package's string tables: the copy and pointer protocols on a
// poisoned buffer, the language chosen per UI language, and missing strings.
#include <gtest/gtest.h>
#include <windows.h>

#include <iterator>
#include <string>
#include <vector>

#include "host/testing.h"
#include "tests/support/host_fixture.h"

namespace {

constexpr WCHAR kPoison = 0xCCCC;
constexpr UINT kSample = 1860;  // "ABCDEFGHIJ" in en-US
constexpr UINT kConflictFormat = 1837;

class LoadStringTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        PlaceFile(ZBN36_PACKAGE_BUILD_DIR "/ZBN36WST.res", u"C:\\Windows\\System32\\ZBN36WST.DLL");
        module_ = LoadLibraryW(u"ZBN36WST.DLL");
        ASSERT_NE(module_, nullptr);
    }

    void TearDown() override
    {
        FreeLibrary(module_);
        HostTest::TearDown();
    }

    std::u16string Load(UINT id)
    {
        WCHAR text[128];
        int length = LoadStringW(module_, id, text, 128);
        return std::u16string(text, static_cast<size_t>(length));
    }

    HMODULE module_ = nullptr;
};

struct CopyCase {
    int cchBufferMax;
    int result;
};

const CopyCase kCopyCases[] = {
    {1, 0},      // room for the NUL only
    {2, 1},
    {10, 9},     // short by one
    {11, 10},    // exact
    {100, 10},
};

TEST_F(LoadStringTest, CopiesAtMostTheBufferLessOneAndANul)
{
    const std::u16string expected = u"ABCDEFGHIJ";
    for (size_t i = 0; i < std::size(kCopyCases); ++i) {
        SCOPED_TRACE(i);
        std::vector<WCHAR> buffer(128, kPoison);
        int result = LoadStringW(module_, kSample, buffer.data(), kCopyCases[i].cchBufferMax);
        ASSERT_EQ(result, kCopyCases[i].result);
        EXPECT_EQ(std::u16string(buffer.data(), static_cast<size_t>(result)), expected.substr(0, result));
        EXPECT_EQ(buffer[result], 0);
        for (size_t at = static_cast<size_t>(result) + 1; at < buffer.size(); ++at)
            ASSERT_EQ(buffer[at], kPoison) << "character " << at << " changed";
    }
}

TEST_F(LoadStringTest, ZeroBufferSizeGivesAReadOnlyPointer)
{
    const WCHAR* text = nullptr;
    ASSERT_EQ(LoadStringW(module_, kSample, reinterpret_cast<LPWSTR>(&text), 0), 10);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text, 10), u"ABCDEFGHIJ");  // points into the resource, not NUL-terminated
}

struct LanguageCase {
    LANGID uiLanguage;
    UINT id;
    const char16_t* text;
};

const LanguageCase kLanguageCases[] = {
    {0x0409, kConflictFormat, u"%s: conflict"},
    {0x0407, kConflictFormat, u"%s: Konflikt"},
    {0x0407, 1840, u"Neuer Wert"},           // the next block, in German too
    {0x0407, kSample, u"ABCDEFGHIJ"},        // no German sample: en-US
    {0x0804, kConflictFormat, u"%s：冲突"},
    {0x0C04, kConflictFormat, u"%s：衝突"},
    {0x0404, kConflictFormat, u"%s: conflict"},  // no zh-TW text: en-US, not simplified Chinese
    {0x0404, kSample, u"繁體範例"},
    {0x0804, kSample, u"简体示例"},
    {0x0C04, kSample, u"香港範例"},
};

TEST_F(LoadStringTest, StringsComeInTheSystemsChoiceOfLanguage)
{
    for (size_t i = 0; i < std::size(kLanguageCases); ++i) {
        SCOPED_TRACE(i);
        host::SetUserUiLanguage(kLanguageCases[i].uiLanguage);
        EXPECT_EQ(Load(kLanguageCases[i].id), kLanguageCases[i].text);
    }
}

TEST_F(LoadStringTest, MissingStringsGiveZero)
{
    const UINT missing[] = {1842, 1836, 1, 0xFFFF};  // in a present block, or in none
    for (size_t i = 0; i < std::size(missing); ++i) {
        SCOPED_TRACE(i);
        std::vector<WCHAR> buffer(16, kPoison);
        EXPECT_EQ(LoadStringW(module_, missing[i], buffer.data(), 16), 0);
        const WCHAR* pointer = reinterpret_cast<const WCHAR*>(&missing);
        EXPECT_EQ(LoadStringW(module_, missing[i], reinterpret_cast<LPWSTR>(&pointer), 0), 0);
    }
    WCHAR text[8];
    EXPECT_EQ(LoadStringW(nullptr, kSample, text, 8), 0);  // the program has no resources here
    EXPECT_EQ(LoadStringW(module_, kSample, nullptr, 8), 0);
}

}  // namespace
