// The colour page's preset combo box (the INI-preset panel, dialog 10049) and the colour sample
// button, as a user meets them: the presets of the colour-matching INI, the choice kept in
// settings 195 and 196, and the tool started by its full path or a message when it cannot be.
#include <gtest/gtest.h>

#include <shellapi.h>
#include <winreg.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "common/database/driver_file_table.h"
#include "common/database/hook_registry.h"
#include "common/devmode/setting_block.h"
#include "tests/support/preferences_fixture.h"
#include "ui/controls/page_framework.h"
#include "ui/controls/control_types.h"
#include "ui/entry/extension_registry.h"

namespace {

constexpr const char16_t* kDriver = u"ZBN36 Colour Laser";
constexpr const char16_t* kPrinter = u"Colour Printer";
constexpr UINT kPresetPanel = 10049;
constexpr int kPresetCombo = 1128;
constexpr int kSampleButton = 1355;
constexpr int kTabFirstId = 0x3100;
constexpr const char16_t* kToolKey = u"SOFTWARE\\ZBN36\\Hueboard";
constexpr const char16_t* kToolFolder = u"C:\\Program Files\\Hueboard";

class ColourPresets : public PreferencesTest {
protected:
    void SetUp() override
    {
        PreferencesTest::SetUp();
        OpenPackagePrinter(kDriver, kPrinter);
        // The panel's handlers as the library's attach registers them, and this library seen
        // from the driver folder, where the colour-matching INI lies beside it.
        ClearRegistries();
        ASSERT_TRUE(RegisterExtensions());
        ASSERT_TRUE(RegisterControlTypes());
        PlaceFile(std::string(ZBN36_PACKAGE_BUILD_DIR) + "/ZBN36WST.res", installFolder_ + u"MOD.DLL");
        g_driverModule = LoadLibraryW((installFolder_ + u"MOD.DLL").c_str());
        ASSERT_NE(nullptr, g_driverModule);
    }

    // The panel over a document block with the colour-matching route and preset given; the
    // combo box's entries and state seen, `actions` played, then OK. The block afterwards.
    std::vector<std::u16string> RunPanel(DWORD matching, DWORD kind, DWORD id, const std::u16string& choose,
                                         bool* enabled, LRESULT* selected)
    {
        DefinitionView view(printer_, info_);
        block_ = BuildSettingBlock(&view, kCategoryDocument, 0);
        std::vector<std::u16string> entries;
        if (block_ == nullptr)
            return entries;
        SetSettingDword(block_, static_cast<INT>(SettingId::ColorMatching), matching);
        SetSettingDword(block_, static_cast<INT>(SettingId::CcmPresetKind), kind);
        SetSettingDword(block_, static_cast<INT>(SettingId::CcmPresetId), id);
        host::ScriptNextDialog([&](HWND dialog) {
            HWND combo = GetDlgItem(dialog, kPresetCombo);
            ASSERT_NE(nullptr, combo);
            const auto count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
            for (LRESULT i = 0; i < count; ++i) {
                WCHAR text[64] = {};
                SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
                entries.push_back(text);
            }
            *enabled = IsWindowEnabled(combo) && IsWindowVisible(combo);
            *selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
            if (!choose.empty()) {
                EXPECT_TRUE(host::UserSelectText(combo, choose));
            }
            host::UserPressOk(dialog);
        });
        RunStandaloneDialog(printer_, info_, nullptr, kPresetPanel, block_);
        return entries;
    }
    DWORD Value(SettingId id) { return GetSettingDword(block_, id); }
    void TearDown() override
    {
        if (block_ != nullptr)
            MemFree(block_);
        if (g_driverModule != nullptr)
            FreeLibrary(g_driverModule);
        g_driverModule = nullptr;
        ClearRegistries();
        PreferencesTest::TearDown();
    }
    // The installed colour-matching INI replaced by `text`.
    void WriteCcmIni(const std::string& text)
    {
        const std::string path = host::LinuxPathOf(installFolder_ + u"ZBN36CCM.INI");
        std::filesystem::remove(path);
        std::ofstream(path) << text;
    }

    // The preferences with the user pressing the colour sample button.
    void PressSampleButton()
    {
        ReadDefaults();
        host::ScriptNextDialog([&](HWND sheet) {
            HWND button = nullptr;
            for (int page = 0; page < 8 && button == nullptr; ++page) {
                if (HWND tab = GetDlgItem(sheet, kTabFirstId + page))
                    host::UserClick(tab);
                HWND found = host::FindControl(sheet, kSampleButton);
                if (found != nullptr && IsWindowVisible(found))
                    button = found;
            }
            ASSERT_NE(nullptr, button);
            EXPECT_TRUE(IsWindowEnabled(button)) << "the model names the tool's registry key";
            EXPECT_TRUE(host::UserClick(button));
            host::UserPressCancel(sheet);
        });
        std::vector<BYTE> output(input_.size());
        DocumentPropertiesW(nullptr, printer_, Name(), Dm(output), Dm(input_), DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT);
    }
    void PlaceTool()
    {
        const std::string folder = host::LinuxPathOf(kToolFolder);
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/Hueboard.exe") << "MZ";
    }
    static size_t ToolMessages()
    {
        size_t count = 0;
        for (const host::MessageBoxRecord& box : host::MessageBoxes())
            count += box.text.find(u"colour sample tool") != std::u16string::npos && box.type == MB_ICONEXCLAMATION ? 1 : 0;
        return count;
    }

    SettingBlock* block_ = nullptr;
};

}  // namespace

// The colour presets, then the gamma presets, in INI order; choosing a gamma preset keeps its
// section (195 = 1) and id (196).
TEST_F(ColourPresets, TheComboListsThePresetsAndKeepsTheChoice)
{
    bool enabled = false;
    LRESULT selected = -1;
    EXPECT_EQ((std::vector<std::u16string>{u"Neutral", u"Vivid", u"Gamma 1.8", u"Gamma 2.2"}),
              RunPanel(3, 0, 1, u"Gamma 2.2", &enabled, &selected));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(1, selected) << "colour preset 1 is the document's";
    EXPECT_EQ(1u, Value(SettingId::CcmPresetKind));
    EXPECT_EQ(1u, Value(SettingId::CcmPresetId));
}

// A choice in neither list, or a gamma kind with an id only the colour list has, falls back to
// the first colour preset; another colour-matching route leaves the combo box disabled.
TEST_F(ColourPresets, AnUnknownChoiceFallsBackToTheFirstPreset)
{
    bool enabled = true;
    LRESULT selected = -1;
    RunPanel(3, 0, 77, u"", &enabled, &selected);
    EXPECT_EQ(0, selected);
    EXPECT_EQ(0u, Value(SettingId::CcmPresetKind));
    EXPECT_EQ(0u, Value(SettingId::CcmPresetId));
    MemFree(block_);
    block_ = nullptr;
    WriteCcmIni("[Color]\nSettingNum=3\nSettingID0=10\nSettingName10=Ten\nSettingID2=12\n"
                "[Gamma]\nSettingNum=1\nSettingID0=5\nSettingName5=Five\n");
    EXPECT_EQ((std::vector<std::u16string>{u"Ten", u"Five"}), RunPanel(1, 1, 10, u"", &enabled, &selected))
        << "a missing SettingID ends the colour list";
    EXPECT_FALSE(enabled);
    EXPECT_EQ(0, selected);
    EXPECT_EQ(0u, Value(SettingId::CcmPresetKind));
    EXPECT_EQ(10u, Value(SettingId::CcmPresetId));
}

// An INI with no presets hides the combo box and its label.
TEST_F(ColourPresets, NoPresetsHideTheComboBox)
{
    WriteCcmIni("[Color]\nCCMNT0=00\n");
    bool enabled = true;
    LRESULT selected = -1;
    EXPECT_TRUE(RunPanel(3, 0, 0, u"", &enabled, &selected).empty());
    EXPECT_FALSE(enabled);
}

// The tool is started by its full path in the registry's folder, only when it is there and the
// value is text; every other case tells the user and starts nothing.
TEST_F(ColourPresets, TheSampleToolStartsByItsFullPath)
{
    PressSampleButton();
    EXPECT_TRUE(host::ShellExecuteRecords().empty());
    EXPECT_EQ(1u, ToolMessages()) << "no registry key";

    host::SetMachineRegistryText(kToolKey, u"Install", kToolFolder);
    PressSampleButton();
    EXPECT_TRUE(host::ShellExecuteRecords().empty()) << "never a name the search path finds";
    EXPECT_EQ(2u, ToolMessages());

    PlaceTool();
    PressSampleButton();
    const std::vector<host::ShellExecuteRecord> started = host::ShellExecuteRecords();
    ASSERT_EQ(1u, started.size());
    EXPECT_EQ(u"open", started[0].verb);
    EXPECT_EQ(std::u16string(kToolFolder) + u"\\Hueboard.exe", started[0].file);
    EXPECT_EQ(u"", started[0].parameters);
    EXPECT_EQ(kToolFolder, started[0].directory);
    EXPECT_EQ(SW_SHOWNORMAL, started[0].show);
    EXPECT_EQ(2u, ToolMessages());

    host::ScriptShellExecuteResult(SE_ERR_ACCESSDENIED);
    PressSampleButton();
    EXPECT_EQ(3u, ToolMessages()) << "a refused start";
    host::ScriptShellExecuteResult(0);

    const std::u16string folder = kToolFolder;
    std::vector<BYTE> expandable((folder.size() + 1) * sizeof(char16_t));
    std::memcpy(expandable.data(), folder.c_str(), expandable.size());
    host::SetMachineRegistryValue(kToolKey, u"Install", REG_EXPAND_SZ, expandable);
    PressSampleButton();
    EXPECT_EQ(2u, host::ShellExecuteRecords().size()) << "a value that is not plain text is not taken";
    EXPECT_EQ(4u, ToolMessages());
}
