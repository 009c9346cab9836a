// Dialog templates that come from a module's resources: the run names the
// template's id, and the reader stays inside the resource's size.
#include "tests/host/user32/dialog_template_builder.h"
#include "tests/support/host_fixture.h"
#include "tests/support/res_builder.h"

#include <filesystem>
#include <fstream>

namespace {

using testing_support::DialogTemplateBuilder;

// Packs hand-built dialog templates into a resource module and opens them with
// DialogBoxIndirectParamW, once whole and then with five kinds of damage. FullTemplate makes the
// sound bytes, Cut shortens a copy, Load writes the module to disk and maps it, and TemplateOf
// finds the bytes by id. Template pointers lead into the loaded module, so each test frees it only
// after its last dialog call. CountingProc's counter shows whether a refused template got as far
// as the dialog procedure.
constexpr WORD kRtDialog = 5;
constexpr LANGID kEnglish = 0x0409;

int g_initDialogs = 0;

INT_PTR CALLBACK CountingProc(HWND, UINT msg, WPARAM, LPARAM)
{
    if (msg == WM_INITDIALOG) {
        ++g_initDialogs;
    }
    return FALSE;
}

std::vector<BYTE> FullTemplate()
{
    // The result is 226 bytes long: the title starts at offset 30 and the three items at 84, 120
    // and 164. The cut points in TemplateCutShortIsRefused depend on this layout, so a new title,
    // font or item moves them.
    DialogTemplateBuilder b(true, DS_SETFONT | 0x80C80000, u"Watermark");
    b.Item(IDOK, 0x80, u"OK").Item(IDCANCEL, 0x80, u"Cancel").Item(300, 0x81, u"CONFIDENTIAL", 6);
    return b.Bytes();
}

std::vector<BYTE> Cut(std::vector<BYTE> bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

class DialogResourceTest : public HostTest {
protected:
    HMODULE Load(const std::vector<ResEntry>& entries)
    {
        const std::vector<BYTE> bytes = BuildRes(entries);
        std::filesystem::create_directories(host::LinuxPathOf(u"C:\\test"));
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the module is loaded from the same path.
        std::ofstream(host::LinuxPathOf(u"C:\\test\\DLGRES.DLL"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        HMODULE module = LoadLibraryExW(u"C:\\test\\DLGRES.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
        EXPECT_NE(nullptr, module);
        return module;
    }

    static const DLGTEMPLATE* TemplateOf(HMODULE module, WORD id)
    {
        HRSRC found = FindResourceExW(module, MAKEINTRESOURCEW(kRtDialog), MAKEINTRESOURCEW(id), kEnglish);
        EXPECT_NE(nullptr, found);
        return static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(module, found)));
    }
};

TEST_F(DialogResourceTest, RunNamesTheTemplateId)
{
    HMODULE module = Load({{kRtDialog, 200, kEnglish, FullTemplate()}});
    host::ScriptNextDialog([](HWND dlg) { EndDialog(dlg, IDOK); });
    EXPECT_EQ(IDOK, DialogBoxIndirectParamW(module, TemplateOf(module, 200), nullptr, CountingProc, 0));
    const auto runs = host::DialogRuns();
    ASSERT_EQ(1u, runs.size());
    EXPECT_EQ(200, runs[0].templateId);
    EXPECT_EQ((std::vector<int>{IDOK, IDCANCEL, 300}), runs[0].controlIds);
    FreeLibrary(module);
}

TEST_F(DialogResourceTest, TemplateCutShortIsRefused)
{
    const std::vector<BYTE> full = FullTemplate();
    std::vector<BYTE> oneItemMore = full;
    oneItemMore[16] = 4;  // cDlgItems: four claimed, three present
    // A cut at 32 keeps one character of the title. Taking 12 bytes off the end removes the six
    // creation bytes, their count, the NUL and the last letter.
    const struct {
        const char* name;
        std::vector<BYTE> data;
    } cases[] = {
        {"inside the header", Cut(full, 10)},
        {"inside the title", Cut(full, 32)},
        {"inside the last item's title", Cut(full, full.size() - 12)},
        {"inside the last item's creation data", Cut(full, full.size() - 1)},
        {"an item claimed but absent", oneItemMore},
    };
    std::vector<ResEntry> entries;
    for (size_t i = 0; i < std::size(cases); ++i) {
        entries.push_back({kRtDialog, static_cast<WORD>(201 + i), kEnglish, cases[i].data});
    }
    HMODULE module = Load(entries);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        g_initDialogs = 0;
        // A marker unlike the expected code, so an error left by the preceding case cannot pass
        // for this one's.
        SetLastError(0xDEADBEEF);
        EXPECT_EQ(-1, DialogBoxIndirectParamW(module, TemplateOf(module, static_cast<WORD>(201 + i)), nullptr,
                                              CountingProc, 0));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
        EXPECT_EQ(0, g_initDialogs);
    }
    EXPECT_TRUE(host::DialogRuns().empty());
    FreeLibrary(module);
}

}  // namespace
