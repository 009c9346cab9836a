// Resource lookups in the user's UI language, over the package's string module
// and over small modules built here (damaged and multi-language ones).
#include <filesystem>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/services/resources.h"
#include "tests/support/host_fixture.h"
#include "tests/support/res_builder.h"

namespace {

// Checks string, dialog and raw resource lookups against modules written to the sandbox and loaded
// from there. Small modules are assembled from entries, so a test can choose languages or damage
// the data, while the package's own string module supplies real ids. Tests set the user's UI
// language before a lookup where the choice depends on it. A separate test parses the resource
// script as text, since a duplicate id could no longer be seen in a built module.
constexpr WORD kRtString = 6;

class Resources : public HostTest {
protected:
    // The stream is a temporary, so the file is flushed and closed at the end of that statement,
    // before LoadLibraryW reads it. Only C:\test is created here; a name in another folder needs
    // that folder to exist.
    HMODULE LoadBuilt(const std::vector<ResEntry>& entries, const char16_t* name = u"C:\\test\\RES.DLL")
    {
        std::vector<BYTE> bytes = BuildRes(entries);
        std::string path = host::LinuxPathOf(u"C:\\test");
        std::filesystem::create_directories(path);
        std::ofstream(host::LinuxPathOf(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        HMODULE module = LoadLibraryW(name);
        EXPECT_NE(nullptr, module);
        return module;
    }

    HMODULE LoadPackageStrings()
    {
        PlaceFile(std::string(ZBN36_PACKAGE_BUILD_DIR) + "/ZBN36WST.res", u"C:\\pkg\\ZBN36WST.DLL");
        HMODULE module = LoadLibraryW(u"C:\\pkg\\ZBN36WST.DLL");
        EXPECT_NE(nullptr, module);
        return module;
    }

    std::u16string String(HMODULE module, UINT id, int capacity = 64)
    {
        std::vector<WCHAR> buffer(capacity > 0 ? capacity : 1, u'#');
        int copied = LoadStringInUserLanguage(module, id, buffer.data(), capacity);
        return copied > 0 ? std::u16string(buffer.data(), copied) : u"<none>";
    }
};

// Block numbers start at 1 and a block covers 16 ids: block 1 holds ids 0 to 15, block 2 starts at
// id 16.
ResEntry Block(WORD block, LANGID language, std::vector<std::u16string> strings)
{
    return {kRtString, block, language, StringBlock(strings)};
}

}  // namespace

TEST(PickResourceLanguage, ChoiceTable)
{
    struct Case { LANGID wanted; std::vector<LANGID> offered; LANGID chosen; BOOL exact; };
    // The low ten bits are the primary language: 0x0407, 0x0807 and 0x0C07 share 7, while 0x0409
    // has 9. A chosen value of 0 means that nothing of the wanted language was offered.
    const Case cases[] = {
        {0x0404, {0x0804, 0x0C04}, 0x0C04, FALSE},          // traditional script wins over simplified
        {0x0404, {0x0404, 0x0804, 0x0C04}, 0x0404, TRUE},
        {0x0804, {0x0404, 0x0C04, 0x1004}, 0x1004, FALSE},  // simplified held once seen
        {0x0C04, {0x0004, 0x0804}, 0x0804, FALSE},          // a neutral Chinese is replaced by any
        {0x0407, {0x0409, 0x0807}, 0x0807, FALSE},
        {0x0407, {0x0807, 0x0C07}, 0x0C07, FALSE},          // the last of the primary language
        {0x0407, {0x0409, 0x040C}, 0, FALSE},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        ResourceLanguageChoice choice{c.wanted, 0, FALSE};
        // Stands in for the system's enumeration, which passes one language at a time and stops
        // when the callback returns FALSE. The choice travels through the LONG_PTR argument, so it
        // must outlive the loop.
        for (LANGID language : c.offered)
            if (!PickResourceLanguage(nullptr, nullptr, nullptr, language, reinterpret_cast<LONG_PTR>(&choice)))
                break;
        EXPECT_EQ(c.chosen, choice.chosen);
        EXPECT_EQ(c.exact, choice.exact);
    }
}

TEST_F(Resources, StringsFollowTheUserLanguage)
{
    HMODULE module = LoadBuilt({Block(1, 0x0409, {u"english"}), Block(1, 0x0804, {u"simplified"}),
                                Block(1, 0x0C04, {u"hong kong"}), Block(2, 0x0409, {u"other"})});
    struct Case { LANGID user; const char16_t* text; };
    const Case cases[] = {
        {0x0404, u"hong kong"}, {0x0804, u"simplified"}, {0x1004, u"simplified"},
        {0x0409, u"english"},   {0x0809, u"english"},
        {0x0407, u"english"},   // nothing of the language: the system's choice answers
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        host::SetUserUiLanguage(c.user);
        EXPECT_EQ(c.text, String(module, 0));
    }
    host::SetUserUiLanguage(0x0804);
    EXPECT_EQ(u"other", String(module, 16));   // only in English: the system's choice
    FreeLibrary(module);
}

TEST_F(Resources, StringCopyLimits)
{
    HMODULE module = LoadBuilt({Block(1, 0x0409, {u"ABCDEFGHIJ", u"", u"x"})});
    // The capacity includes the terminator: 4 leaves room for three characters, 2 for one and 1
    // for none.
    EXPECT_EQ(u"ABC", String(module, 0, 4));
    EXPECT_EQ(u"A", String(module, 0, 2));
    EXPECT_EQ(u"<none>", String(module, 0, 1));
    EXPECT_EQ(u"<none>", String(module, 1));   // empty
    EXPECT_EQ(u"x", String(module, 2));
    EXPECT_EQ(u"<none>", String(module, 15));  // absent from a full block

    // The marks show that neither a zero capacity nor an empty string writes to the first element.
    WCHAR untouched[4] = {u'#', u'#', u'#', u'#'};
    EXPECT_EQ(0, LoadStringInUserLanguage(module, 0, untouched, 0));
    EXPECT_EQ(0, LoadStringInUserLanguage(module, 1, untouched, 4));
    EXPECT_EQ(u'#', untouched[0]);
    FreeLibrary(module);
}

TEST_F(Resources, DamagedStringBlockIsReadWithinItsSize)
{
    // The first string claims far more characters than the block holds.
    std::vector<BYTE> damaged = {0xFF, 0x7F, 'a', 0, 'b', 0, 'c', 0};
    // The length word reads 0x7FFF, or 32767 characters, but only six bytes follow, so the text is
    // cut to three. The later strings would start beyond the block and count as absent.
    HMODULE module = LoadBuilt({{kRtString, 1, 0x0409, damaged}});
    EXPECT_EQ(u"abc", String(module, 0));
    EXPECT_EQ(u"<none>", String(module, 1));
    EXPECT_EQ(u"<none>", String(module, 7));
    FreeLibrary(module);
}

TEST_F(Resources, PackageStringModule)
{
    host::SetUserUiLanguage(0x0409);
    HMODULE module = LoadPackageStrings();
    EXPECT_EQ(u"Setting", String(module, 1838));
    EXPECT_NE(u"<none>", String(module, 1837));

    DWORD size = 0;
    const DLGTEMPLATE* dialog = GetDialogTemplate(module, 10032, &size);
    EXPECT_NE(nullptr, dialog);
    EXPECT_GT(size, sizeof(DLGTEMPLATE));
    // The size still holds the value of the lookup that succeeded, so the 0 expected next proves
    // that a failed lookup resets it.
    EXPECT_EQ(nullptr, GetDialogTemplate(module, 10033, &size));
    EXPECT_EQ(0u, size);

    EXPECT_NE(nullptr, LoadResourceBytes(module, 1, MAKEINTRESOURCEW(272), &size));
    EXPECT_GT(size, 0u);
    FreeLibrary(module);
}

// One id names one string in each language: a second entry would silently replace the first
// (the message boxes of several features share their captions).
TEST(PackageStringScript, EachIdOnceALanguage)
{
    std::ifstream script(std::string(ZBN36_PACKAGE_SOURCE_DIR) + "/ZBN36WST.rc");
    ASSERT_TRUE(script.good());
    std::string line, language;
    std::map<std::string, std::set<std::string>> seen;
    bool inTable = false;
    while (std::getline(script, line)) {
        // rfind with position 0 is a prefix test, so only keywords at the very start of a line
        // match. The whole LANGUAGE line serves as the key for the strings that follow it.
        if (line.rfind("LANGUAGE", 0) == 0)
            language = line;
        if (line.rfind("STRINGTABLE", 0) == 0 || line.rfind("END", 0) == 0) {
            inTable = line[0] == 'S';
            continue;
        }
        const size_t first = line.find_first_not_of(' ');
        if (!inTable || first == std::string::npos || line[first] == '/')
            continue;
        // If no blank follows the id, the search gives npos and substr stops at the end of the
        // line. Ids are compared as text, so two spellings of one number would count as different.
        const std::string id = line.substr(first, line.find_first_of(" \t", first) - first);
        if (id == "BEGIN")
            continue;
        EXPECT_TRUE(seen[language].insert(id).second) << id << " twice in " << language;
    }
    // Guards against a parse that matched nothing, which would otherwise pass without checking an
    // id.
    EXPECT_GE(seen.size(), 2u);
}

TEST_F(Resources, DialogFromResourceRunsTheTemplate)
{
    HMODULE module = LoadPackageStrings();
    // A lambda converts to DLGPROC only without captures, so the value has to pass through a
    // static. It is reset because it outlives a single run of the test.
    static LPARAM seen;
    seen = 0;
    DLGPROC procedure = [](HWND dialog, UINT message, WPARAM, LPARAM lParam) -> INT_PTR {
        if (message == WM_INITDIALOG)
            seen = lParam;
        return TRUE;
    };
    host::ScriptNextDialog([](HWND dialog) { EndDialog(dialog, IDOK); });
    EXPECT_EQ(IDOK, DialogBoxFromResource(nullptr, module, 10032, nullptr, procedure, 0x1234));
    EXPECT_EQ(0x1234, seen);
    ASSERT_EQ(1u, host::DialogRuns().size());
    EXPECT_EQ(10032, host::DialogRuns()[0].templateId);

    // A missing template gives 0 and starts no dialog, which is why the run count stays at 1.
    EXPECT_EQ(0, DialogBoxFromResource(nullptr, module, 999, nullptr, procedure, 0));
    EXPECT_EQ(1u, host::DialogRuns().size());
    FreeLibrary(module);
}
