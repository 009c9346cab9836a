// Resources of data modules over the package's ZBN36WST.res: languages in order,
// the system's choice of language, exact lookups, names and ids, and damaged files.
#include <gtest/gtest.h>
#include <psapi.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/base/resource_lookup.h"
#include "host/testing.h"
#include "tests/support/host_fixture.h"
#include "tests/support/res_builder.h"

namespace {

// Exercises resource lookup on a real .res file loaded as a data module, then on small files built
// in memory. The fixture loads the real file for each test; enumeration lists the languages of a
// resource, and comparing resource handles shows which of them the system picked. The later tests
// cut or alter the bytes and require that intact leading entries can still be found and that
// results stay inside the file. The user interface language is host state, so tests that depend on
// it set it before looking anything up.
constexpr DWORD kPlanted = 0xDEADBEEF;
constexpr char16_t kModulePath[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\ZBN36WST.DLL";
// String resources are stored in blocks of 16 numbered from 1: 1837 / 16 is 114, so the block is
// 115 and begins at string 114 * 16 = 1824.
constexpr WORD kConflictBlock = 1837 / 16 + 1;  // strings 1824..1839
constexpr WORD kSampleBlock = 1860 / 16 + 1;    // strings 1856..1871
constexpr WORD kConflictDialog = 10032;
constexpr WORD kDriverDataType = 272;

// lParam carries a pointer to the caller's vector. Returning TRUE asks for the next language, so
// the vector ends up in enumeration order.
BOOL CALLBACK CollectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR lParam)
{
    reinterpret_cast<std::vector<WORD>*>(lParam)->push_back(language);
    return TRUE;
}

// Returning FALSE ends the enumeration after one language.
BOOL CALLBACK StopAtFirst(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR lParam)
{
    reinterpret_cast<std::vector<WORD>*>(lParam)->push_back(language);
    return FALSE;
}

class ResourcesTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        PlaceFile(ZBN36_PACKAGE_BUILD_DIR "/ZBN36WST.res", kModulePath);
        module_ = LoadLibraryW(kModulePath);
        ASSERT_NE(module_, nullptr) << GetLastError();
    }

    void TearDown() override
    {
        FreeLibrary(module_);
        HostTest::TearDown();
    }

    // Writes the bytes to the host path behind the Windows path and loads them as a module. The
    // caller frees the result, which is null when the file is refused.
    HMODULE LoadBytes(const std::u16string& path, const std::vector<BYTE>& bytes)
    {
        std::filesystem::path target = host::LinuxPathOf(path);
        std::filesystem::create_directories(target.parent_path());
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before it is loaded.
        std::ofstream(target, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));
        return LoadLibraryW(path.c_str());
    }

    // A failed enumeration is recorded as a test failure, yet the list, then empty, is still
    // returned.
    std::vector<WORD> Languages(LPCWSTR type, LPCWSTR name)
    {
        std::vector<WORD> languages;
        EXPECT_TRUE(EnumResourceLanguagesW(module_, type, name, CollectLanguage, reinterpret_cast<LONG_PTR>(&languages)));
        return languages;
    }

    // The language FindResourceW chose, told by the HRSRC FindResourceExW gives for each one.
    WORD ChosenLanguage(HMODULE module, LPCWSTR type, LPCWSTR name)
    {
        HRSRC chosen = FindResourceW(module, name, type);
        // 0xFFFF means that nothing was found, and 0xFFFE below that the chosen handle belongs to
        // none of the listed languages. Neither is a language used in these tests, so a mismatch
        // shows which step failed.
        if (chosen == nullptr)
            return 0xFFFF;
        std::vector<WORD> languages;
        EnumResourceLanguagesW(module, type, name, CollectLanguage, reinterpret_cast<LONG_PTR>(&languages));
        for (WORD language : languages)
            if (FindResourceExW(module, type, name, language) == chosen)
                return language;
        return 0xFFFE;
    }

    HMODULE module_ = nullptr;
};

TEST_F(ResourcesTest, LanguagesAreEnumeratedInAscendingOrder)
{
    EXPECT_EQ(Languages(RT_STRING, MAKEINTRESOURCEW(kConflictBlock)), (std::vector<WORD>{0x0407, 0x0409, 0x0804, 0x0C04}));
    EXPECT_EQ(Languages(RT_STRING, MAKEINTRESOURCEW(kSampleBlock)), (std::vector<WORD>{0x0404, 0x0409, 0x0804, 0x0C04}));
    EXPECT_EQ(Languages(RT_DIALOG, MAKEINTRESOURCEW(kConflictDialog)), (std::vector<WORD>{0x0409}));
    // The "#272" and "#1" strings name the same type and id as the ordinals would.
    EXPECT_EQ(Languages(u"#272", u"#1"), (std::vector<WORD>{0x0409}));

    std::vector<WORD> first;
    // Stopping early through the callback still counts as success here.
    EXPECT_TRUE(EnumResourceLanguagesW(module_, RT_STRING, MAKEINTRESOURCEW(kConflictBlock), StopAtFirst,
                                       reinterpret_cast<LONG_PTR>(&first)));
    EXPECT_EQ(first, (std::vector<WORD>{0x0407}));

    // The string type exists but lacks block 1, while the bitmap type is absent altogether, so the
    // errors tell a missing name from a missing type. The callback is not run in either case.
    std::vector<WORD> none;
    SetLastError(kPlanted);
    EXPECT_FALSE(EnumResourceLanguagesW(module_, RT_STRING, MAKEINTRESOURCEW(1), CollectLanguage,
                                        reinterpret_cast<LONG_PTR>(&none)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_FALSE(EnumResourceLanguagesW(module_, RT_BITMAP, MAKEINTRESOURCEW(1), CollectLanguage,
                                        reinterpret_cast<LONG_PTR>(&none)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_TRUE(none.empty());
}

// A user interface language, the string block looked up, and the language whose text must be
// found.
struct ChoiceCase {
    LANGID uiLanguage;
    WORD block;
    WORD chosen;
};

// The order shown is the exact language, then the same primary language with SUBLANG_DEFAULT, then
// en-US. The low ten bits are the primary language: 0x0807 has primary 0x07, and sublanguage 1
// gives 0x0407. 0x1404 has primary 0x04 and so leads to 0x0404, which the sample block has and the
// conflict block lacks.
const ChoiceCase kChoiceCases[] = {
    {0x0409, kConflictBlock, 0x0409},
    {0x0407, kConflictBlock, 0x0407},
    {0x0807, kConflictBlock, 0x0407},  // de-CH: German with SUBLANG_DEFAULT
    {0x0C07, kSampleBlock, 0x0409},    // de-AT: no German at all, so en-US
    {0x0804, kConflictBlock, 0x0804},
    {0x0C04, kConflictBlock, 0x0C04},
    {0x0404, kConflictBlock, 0x0409},  // zh-TW: its SUBLANG_DEFAULT is itself; never the simplified text
    {0x1004, kConflictBlock, 0x0409},  // zh-SG: SUBLANG_DEFAULT is zh-TW, which is absent
    {0x0404, kSampleBlock, 0x0404},
    {0x1404, kSampleBlock, 0x0404},    // zh-MO: SUBLANG_DEFAULT gives zh-TW here
    {0x0411, kSampleBlock, 0x0409},
};

TEST_F(ResourcesTest, FindResourceChoosesTheSystemsLanguage)
{
    for (size_t i = 0; i < std::size(kChoiceCases); ++i) {
        SCOPED_TRACE(i);
        host::SetUserUiLanguage(kChoiceCases[i].uiLanguage);
        EXPECT_EQ(ChosenLanguage(module_, RT_STRING, MAKEINTRESOURCEW(kChoiceCases[i].block)), kChoiceCases[i].chosen);
    }
}

TEST_F(ResourcesTest, NeutralFirstAndTheLowestLanguageLast)
{
    // The neutral entry wins even though the other one matches the user's language exactly and
    // stands first in the file.
    HMODULE neutral = LoadBytes(u"C:\\X\\NEUTRAL.DLL", BuildRes({{6, 1, 0x0409, {0, 0}}, {6, 1, 0x0000, {0, 0}}}));
    HMODULE foreign = LoadBytes(u"C:\\X\\FOREIGN.DLL", BuildRes({{6, 1, 0x040C, {0, 0}}, {6, 1, 0x0410, {0, 0}}}));
    ASSERT_NE(neutral, nullptr);
    ASSERT_NE(foreign, nullptr);
    host::SetUserUiLanguage(0x0409);
    EXPECT_EQ(ChosenLanguage(neutral, RT_STRING, MAKEINTRESOURCEW(1)), 0x0000);
    // Japanese is absent here, as are a neutral and an en-US entry, so the lowest language number
    // is taken: 0x040C before 0x0410.
    host::SetUserUiLanguage(0x0411);
    EXPECT_EQ(ChosenLanguage(foreign, RT_STRING, MAKEINTRESOURCEW(1)), 0x040C);
    FreeLibrary(neutral);
    FreeLibrary(foreign);
}

TEST_F(ResourcesTest, FindResourceExWantsTheExactLanguage)
{
    HRSRC simplified = FindResourceExW(module_, RT_STRING, MAKEINTRESOURCEW(kConflictBlock), 0x0804);
    ASSERT_NE(simplified, nullptr);
    EXPECT_EQ(SizeofResource(module_, simplified), 52u);
    HGLOBAL loaded = LoadResource(module_, simplified);
    ASSERT_NE(loaded, nullptr);
    // Loading already gives the address of the data, so locking returns the same pointer.
    EXPECT_EQ(LockResource(loaded), loaded);
    EXPECT_TRUE(FreeResource(loaded));

    SetLastError(kPlanted);
    // The three failing lookups miss at the language, the name and the type in turn, and each
    // level has its own error. zh-TW is not replaced by another Chinese text here, unlike what a
    // search through the system's choice may do.
    EXPECT_EQ(FindResourceExW(module_, RT_STRING, MAKEINTRESOURCEW(kConflictBlock), 0x0404), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_LANG_NOT_FOUND));
    EXPECT_EQ(FindResourceExW(module_, RT_STRING, MAKEINTRESOURCEW(200), 0x0409), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(FindResourceExW(module_, RT_RCDATA, MAKEINTRESOURCEW(1), 0x0409), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    // LANG_NEUTRAL/SUBLANG_NEUTRAL asks for the system's choice, as documented.
    EXPECT_EQ(FindResourceExW(module_, RT_STRING, MAKEINTRESOURCEW(kConflictBlock), 0),
              FindResourceW(module_, MAKEINTRESOURCEW(kConflictBlock), RT_STRING));
}

TEST_F(ResourcesTest, OrdinalsAndHashNamesAreTheSameResource)
{
    HRSRC byOrdinal = FindResourceW(module_, MAKEINTRESOURCEW(kConflictDialog), RT_DIALOG);
    ASSERT_NE(byOrdinal, nullptr);
    // "#5" is RT_DIALOG written as text, and equal handles prove that both spellings reach one
    // entry.
    EXPECT_EQ(FindResourceW(module_, u"#10032", u"#5"), byOrdinal);
    HRSRC data = FindResourceW(module_, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(kDriverDataType));
    ASSERT_NE(data, nullptr);
    // An ASSERT, because the next lines read eight bytes from the data.
    ASSERT_EQ(SizeofResource(module_, data), 8u);
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module_, data)));
    EXPECT_EQ(std::vector<BYTE>(bytes, bytes + 8), (std::vector<BYTE>{0x5A, 0x42, 0x33, 0x36, 0x01, 0x00, 0x00, 0x00}));

    const auto* dialog = static_cast<const WORD*>(LockResource(LoadResource(module_, byOrdinal)));
    EXPECT_EQ(dialog[0], 1);       // DLGTEMPLATEEX: dlgVer 1
    EXPECT_EQ(dialog[1], 0xFFFF);  // and its signature
    WORD type = 0;
    WORD id = 0;
    // Finds the resource from the address of its data. The address must be the start of the data:
    // one WORD further in is refused below.
    EXPECT_TRUE(host::internal::ResourceOfData(dialog, &type, &id));
    EXPECT_EQ(type, 5);
    EXPECT_EQ(id, kConflictDialog);
    EXPECT_FALSE(host::internal::ResourceOfData(dialog + 1, &type, &id));
}

// A .res entry with a string type and name, which BuildRes does not write.
std::vector<BYTE> NamedEntry(const std::u16string& type, const std::u16string& name, const std::vector<BYTE>& data)
{
    // The first eight bytes are left for DataSize and HeaderSize, which are known only after the
    // names and fixed fields have been added.
    std::vector<BYTE> header(8);
    // Appends the text as UTF-16LE with its NUL, then pads to a multiple of four. For "GLYPHS"
    // that is 14 bytes after the first 8, so 22 is padded to 24; "Courier" then adds 16 and ends
    // at 40.
    auto put = [&header](const std::u16string& text) {
        for (char16_t c : text + u'\0') {
            header.push_back(static_cast<BYTE>(c));
            header.push_back(static_cast<BYTE>(c >> 8));
        }
        while (header.size() % 4 != 0)
            header.push_back(0);
    };
    put(type);
    put(name);
    // The 16 fixed bytes after the names: data version, memory flags, language 0x0409 stored low
    // byte first, version and characteristics.
    header.insert(header.end(), {0, 0, 0, 0, 0x30, 0x10, 0x09, 0x04, 0, 0, 0, 0, 0, 0, 0, 0});
    // Both sizes are taken before the data is added. With the names above, HeaderSize is 40 + 16 =
    // 56 and DataSize is 3, so the padding written at the end is not counted as data.
    auto size = static_cast<DWORD>(data.size());
    auto headerSize = static_cast<DWORD>(header.size());
    memcpy(header.data(), &size, 4);
    memcpy(header.data() + 4, &headerSize, 4);
    header.insert(header.end(), data.begin(), data.end());
    // Pads 59 bytes to 60 in that example, so that an entry appended afterwards would start on a
    // four-byte boundary.
    while (header.size() % 4 != 0)
        header.push_back(0);
    return header;
}

TEST_F(ResourcesTest, StringNamesMatchIgnoringCase)
{
    // BuildRes without resources supplies the start of a valid file, and the named entry is
    // appended to it.
    std::vector<BYTE> file = BuildRes({});
    std::vector<BYTE> entry = NamedEntry(u"GLYPHS", u"Courier", {1, 2, 3});
    file.insert(file.end(), entry.begin(), entry.end());
    HMODULE named = LoadBytes(u"C:\\X\\NAMED.DLL", file);
    ASSERT_NE(named, nullptr);
    HRSRC found = FindResourceW(named, u"COURIER", u"glyphs");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(SizeofResource(named, found), 3u);
    // Both start at 1, so the zeros expected below prove that the call wrote them.
    WORD type = 1;
    WORD id = 1;
    EXPECT_TRUE(host::internal::ResourceOfData(LockResource(LoadResource(named, found)), &type, &id));
    EXPECT_EQ(type, 0);  // named ones have no ids
    EXPECT_EQ(id, 0);
    SetLastError(kPlanted);
    // The type is found by its string, but "#1" means the ordinal 1, which the name "Courier" does
    // not match.
    EXPECT_EQ(FindResourceW(named, u"#1", u"glyphs"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    FreeLibrary(named);
}

TEST_F(ResourcesTest, ElfModulesAndBadHandlesHaveNoResources)
{
    SetLastError(kPlanted);
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_STRING), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_EQ(FindResourceW(GetModuleHandleW(u"kernel32.dll"), MAKEINTRESOURCEW(1), RT_STRING), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    HRSRC real = FindResourceW(module_, MAKEINTRESOURCEW(kConflictDialog), RT_DIALOG);
    // One handle is an arbitrary number and the other lies one byte past a real entry, so a handle
    // must match an entry exactly and not merely point into the module.
    const HRSRC bad[] = {reinterpret_cast<HRSRC>(0x1234), reinterpret_cast<HRSRC>(reinterpret_cast<BYTE*>(real) + 1)};
    for (size_t i = 0; i < std::size(bad); ++i) {
        SCOPED_TRACE(i);
        SetLastError(kPlanted);
        EXPECT_EQ(LoadResource(module_, bad[i]), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(SizeofResource(module_, bad[i]), 0u);
    }
    // A real handle works only with the module it belongs to, or with NULL.
    EXPECT_EQ(LoadResource(GetModuleHandleW(u"kernel32.dll"), real), nullptr);  // not that module's
    EXPECT_NE(LoadResource(nullptr, real), nullptr);  // NULL: any data module's
}

// Every resource of the intact file, to look for in the damaged ones.
struct KnownResource {
    WORD type;
    WORD name;
    WORD language;
};

// Probes ids 1 to 10032 for the dialog, string and driver data types and records each language
// found. The search covers the dialog's id, its upper limit; a resource of another type or with a
// higher id would not be listed.
std::vector<KnownResource> KnownResources(HMODULE module)
{
    std::vector<KnownResource> known;
    const WORD types[] = {5, 6, kDriverDataType};
    for (WORD type : types) {
        for (UINT name = 1; name <= kConflictDialog; ++name) {
            std::vector<WORD> languages;
            if (!EnumResourceLanguagesW(module, MAKEINTRESOURCEW(type), MAKEINTRESOURCEW(name), CollectLanguage,
                                        reinterpret_cast<LONG_PTR>(&languages)))
                continue;
            for (WORD language : languages)
                known.push_back({type, static_cast<WORD>(name), language});
        }
    }
    return known;
}

// Tries each length from an empty file to the whole one. What loads must keep its data inside the
// shortened image, and the number of known resources found may grow but not shrink.
TEST_F(ResourcesTest, TruncatedFilesLoadAsFarAsTheyAreSound)
{
    std::ifstream in(ZBN36_PACKAGE_BUILD_DIR "/ZBN36WST.res", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    std::vector<BYTE> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(whole.size(), 64u);
    std::vector<KnownResource> known = KnownResources(module_);
    ASSERT_GE(known.size(), 14u);  // at least the dialog, the conflict strings in each language, the driver data
    size_t previousFound = 0;
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        HMODULE cutModule = LoadBytes(u"C:\\Cut\\M.DLL", std::vector<BYTE>(whole.begin(), whole.begin() + cut));
        // A .res file opens with an empty 32-byte entry, and with less than that the file is
        // refused as a module.
        if (cut < 32) {
            EXPECT_EQ(cutModule, nullptr);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
            continue;
        }
        ASSERT_NE(cutModule, nullptr);
        MODULEINFO info{};
        ASSERT_TRUE(GetModuleInformation(GetCurrentProcess(), cutModule, &info, sizeof(info)));
        EXPECT_EQ(info.SizeOfImage, cut);
        auto first = reinterpret_cast<ULONG_PTR>(info.lpBaseOfDll);
        size_t found = 0;
        for (const KnownResource& resource : known) {
            HRSRC entry = FindResourceExW(cutModule, MAKEINTRESOURCEW(resource.type), MAKEINTRESOURCEW(resource.name),
                                          resource.language);
            if (entry == nullptr)
                continue;
            ++found;
            auto data = reinterpret_cast<ULONG_PTR>(LockResource(LoadResource(cutModule, entry)));
            DWORD size = SizeofResource(cutModule, entry);
            // The data must begin at or after the image and end within its cut bytes, even when
            // the cut falls right behind a resource.
            EXPECT_GE(data, first);
            EXPECT_LE(data + size, first + cut);
        }
        // These ids span both string blocks used above, 1824 to 1871. The results are ignored,
        // since a string may be lost to the cut.
        for (UINT id = 1824; id < 1872; ++id) {
            WCHAR text[64];
            LoadStringW(cutModule, id, text, 64);  // walks blocks within their size
        }
        EXPECT_GE(found, previousFound);  // a longer file never loses a resource
        previousFound = found;
        // Freed in each round, because the next one writes its bytes to the same path.
        EXPECT_TRUE(FreeLibrary(cutModule));
    }
    // The last round uses the uncut file, so it must find the full list.
    EXPECT_EQ(previousFound, known.size());
}

// One DWORD written over the sound file, and how many of its two string blocks can still be found
// afterwards.
struct CorruptionCase {
    size_t offset;  // into a file of the empty entry and two 4-byte resources
    DWORD value;
    size_t entriesLeft;
};

// The empty entry takes 32 bytes, and each resource a 32-byte header with 4 bytes of data, so they
// start at 32 and 68 and the file ends at 104. Offset 0 in an entry is DataSize, 4 is HeaderSize
// and 8 the type. With DataSize 40 the second resource's data, starting at 100, would run to 140.
// Damage to the first entry also loses the second, because the position of the second follows from
// the sizes of the first.
const CorruptionCase kCorruptions[] = {
    {32 + 0, 0xFFFFFFFF, 0},   // the first resource's DataSize runs past the end
    {32 + 4, 8, 0},            // a HeaderSize too small for its fields
    {32 + 4, 0x7FFFFFFF, 0},   // a HeaderSize past the end
    {68 + 0, 40, 1},           // the second resource's data runs past the end
    {68 + 8, 0x00410041, 1},   // the second's type becomes a string that eats its fixed fields
    {68 + 0, 0, 2},            // an empty resource is still one
};

TEST_F(ResourcesTest, CorruptHeadersStopTheFileThere)
{
    const std::vector<BYTE> file = BuildRes({{6, 1, 0x0409, {1, 0, 'A', 0}}, {6, 2, 0x0409, {1, 0, 'B', 0}}});
    // The offsets in the table hold only for this exact size.
    ASSERT_EQ(file.size(), 104u);
    for (size_t i = 0; i < std::size(kCorruptions); ++i) {
        SCOPED_TRACE(i);
        std::vector<BYTE> corrupt = file;
        memcpy(corrupt.data() + kCorruptions[i].offset, &kCorruptions[i].value, sizeof(DWORD));
        // Gives each row a path of its own by appending its index as one digit, which works for up
        // to ten rows.
        HMODULE module = LoadBytes(u"C:\\X\\CORRUPT" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u".DLL", corrupt);
        // Damage behind the opening entry shortens the list of resources but does not stop the
        // module from loading.
        ASSERT_NE(module, nullptr);
        size_t entries = 0;
        for (WORD name : {1, 2})
            entries += FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(name), 0x0409) != nullptr ? 1 : 0;
        EXPECT_EQ(entries, kCorruptions[i].entriesLeft);
        FreeLibrary(module);
    }
}

}  // namespace
