// Every page of both sheets as a user sees it with the package's defaults: its picture, the texts
// of its template in the window tree, and the check marks and selections the defaults give.
#include <gtest/gtest.h>

#include <commctrl.h>
#include <prsht.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/constraints/sheet_context.h"
#include "common/database/constant_view.h"
#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "common/devmode/private_devmode.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "host/testing.h"
#include "tests/support/host_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr const char16_t* kPrinter = u"Pages Printer";
constexpr const char16_t* kDriver = u"ZBN36 Colour Laser";
constexpr int kFirstTab = 0x3100;   // the host sheet's tab buttons, in page order

// The width and height of a PNG from its header; 0 x 0 for anything else.
std::pair<unsigned, unsigned> PngSize(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    unsigned char header[24] = {};
    file.read(reinterpret_cast<char*>(header), sizeof(header));
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!file || !std::equal(signature, signature + 8, header))
        return {0, 0};
    auto be = [&](int at) { return (header[at] << 24u) | (header[at + 1] << 16u) | (header[at + 2] << 8u) | header[at + 3]; };
    return {be(16), be(20)};
}

std::u16string WindowText(HWND window)
{
    WCHAR text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

// One control line of a dialog script: CONTROL "text", id, "class", styles, x, y, cx, cy.
struct ScriptControl {
    int id;
    std::u16string text;
    std::string className;
    std::string styles;
};

std::u16string Widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());   // the English scripts are ASCII
}

// The controls of dialog `id` in the first (English) language section of the package's dialog
// script, read from the source the dialog module is compiled from.
std::vector<ScriptControl> ScriptControls(WORD id)
{
    std::ifstream script(std::string(ZBN36_PACKAGE_SOURCE_DIR) + "/ZBN36WDG.rc");
    const std::regex head("^" + std::to_string(id) + " DIALOGEX");
    const std::regex control("^\\s*CONTROL \"([^\"]*)\", *([0-9]+), *\"([^\"]+)\", *([^,]*),");
    std::vector<ScriptControl> controls;
    bool inside = false;
    for (std::string line; std::getline(script, line);) {
        if (!inside) {
            inside = std::regex_search(line, head);
            continue;
        }
        if (line == "END")
            break;
        std::smatch match;
        if (std::regex_search(line, match, control))
            controls.push_back({std::stoi(match[2]), Widen(match[1]), match[3], match[4]});
    }
    return controls;
}

// Static texts and buttons show their script text (an owner-drawn button draws its own).
bool ShowsScriptText(const ScriptControl& control)
{
    if (control.styles.find("WS_VISIBLE") == std::string::npos || control.text.empty())
        return false;
    return control.className == "Static" ||
           (control.className == "Button" && control.styles.find("BS_OWNERDRAW") == std::string::npos);
}

// Statics whose text the page sets itself: the unit labels name the user's unit (the host's
// country is a letter one, so inches).
std::u16string ShownText(const ScriptControl& control)
{
    if (control.id == 1230 || control.id == 1239)
        return u"inch";
    return control.text;
}

// A control of the document sheet whose check mark follows one setting of the DEVMODE: checked
// when it holds `value`.
struct MarkCase {
    int control;
    SettingId setting;
    INT value;
};
const MarkCase kMarks[] = {
    {1028, SettingId::Orientation, DMORIENT_PORTRAIT},
    {1029, SettingId::Orientation, DMORIENT_LANDSCAPE},
    {1021, SettingId::Duplex, DMDUP_SIMPLEX},
    {1022, SettingId::Duplex, DMDUP_VERTICAL},
    {1023, SettingId::Duplex, DMDUP_HORIZONTAL},
    {1069, SettingId::CollateCopies, 1},
    {2103, SettingId::LongEdgeFeed, 1},
    {2120, SettingId::WatermarkOn, 1},
    {2142, SettingId::AskJobName, 1},
};
// A combo box whose selected item's data is the setting's value.
struct SelectionCase {
    int control;
    SettingId setting;
};
const SelectionCase kSelections[] = {
    {1003, SettingId::PaperSize},
    {1010, SettingId::DefaultSource},
};

class SheetPages : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        InstallPackagePrinter(kDriver, kPrinter, true);
        PRINTER_DEFAULTSW full = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(Name(), &printer_, &full));
        info_ = GetPrinterInfo2(printer_);
        ASSERT_NE(nullptr, info_);
        const LONG size = DocumentPropertiesW(nullptr, printer_, Name(), nullptr, nullptr, 0);
        ASSERT_GT(size, 0);
        defaults_.assign(static_cast<size_t>(size), 0);
        ASSERT_EQ(IDOK, DocumentPropertiesW(nullptr, printer_, Name(), reinterpret_cast<DEVMODEW*>(defaults_.data()),
                                            nullptr, DM_OUT_BUFFER));
        dir_ = fs::temp_directory_path() / ("sheet-pages-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        fs::remove_all(dir_);
        MemFree(info_);
        ClosePrinter(printer_);
        HostTest::TearDown();
    }

    static LPWSTR Name() { return const_cast<LPWSTR>(kPrinter); }

    INT Default(SettingId id)
    {
        DefinitionView view(printer_, info_);
        return DevmodeAccessor(&view, reinterpret_cast<DEVMODEW*>(defaults_.data())).GetInt(id);
    }

    // The page shown now against its dialog script and the defaults.
    void CheckPage(HWND page, WORD dialogId, bool document)
    {
        SCOPED_TRACE(dialogId);
        const std::vector<ScriptControl> controls = ScriptControls(dialogId);
        ASSERT_FALSE(controls.empty());
        for (const ScriptControl& item : controls) {
            SCOPED_TRACE(item.id);
            HWND control = GetDlgItem(page, item.id);
            ASSERT_NE(nullptr, control);
            if (!ShowsScriptText(item) || !IsWindowVisible(control))
                continue;
            ++textsSeen_;
            EXPECT_EQ(ShownText(item), WindowText(control));
        }
        if (!document)
            return;   // the device sheet holds no DEVMODE to compare with
        for (const MarkCase& mark : kMarks) {
            HWND control = GetDlgItem(page, mark.control);
            if (control == nullptr)
                continue;
            SCOPED_TRACE(mark.control);
            ++marksSeen_;
            EXPECT_EQ(Default(mark.setting) == mark.value ? BST_CHECKED : BST_UNCHECKED,
                      SendMessageW(control, BM_GETCHECK, 0, 0));
        }
        for (const SelectionCase& selection : kSelections) {
            HWND control = GetDlgItem(page, selection.control);
            if (control == nullptr)
                continue;
            SCOPED_TRACE(selection.control);
            ++selectionsSeen_;
            const LRESULT index = SendMessageW(control, CB_GETCURSEL, 0, 0);
            ASSERT_NE(CB_ERR, index);
            EXPECT_EQ(Default(selection.setting), SendMessageW(control, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
        }
    }

    // Shows each page by its tab, pictures the sheet and checks the page; OK at the end.
    void VisitPages(HWND sheet, const std::vector<WORD>& ids, const std::string& prefix, bool document)
    {
        std::pair<unsigned, unsigned> first = {0, 0};
        for (size_t i = 0; i < ids.size(); ++i) {
            EXPECT_TRUE(host::UserClick(GetDlgItem(sheet, kFirstTab + static_cast<int>(i))));
            HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
            ASSERT_NE(nullptr, page);
            const fs::path picture = dir_ / (prefix + "-" + std::to_string(i + 1) + ".png");
            EXPECT_TRUE(host::RenderWindowPng(sheet, picture.string()));
            const auto size = PngSize(picture);
            EXPECT_GT(size.first, 200u);
            EXPECT_GT(size.second, 200u);
            if (i == 0)
                first = size;
            EXPECT_EQ(first, size) << i;
            CheckPage(page, ids[i], document);
        }
        EXPECT_EQ(nullptr, GetDlgItem(sheet, kFirstTab + static_cast<int>(ids.size())));
        host::UserPressOk(sheet);
    }

    HANDLE printer_ = nullptr;
    PRINTER_INFO_2W* info_ = nullptr;
    std::vector<BYTE> defaults_;
    fs::path dir_;
    int textsSeen_ = 0;
    int marksSeen_ = 0;
    int selectionsSeen_ = 0;
};

TEST_F(SheetPages, EveryPageShowsItsTemplateAndTheDefaults)
{
    WORD ids[kMaxSheetPages] = {};
    const std::vector<WORD> preferences(ids, ids + GetPreferencePages(printer_, info_, ids));
    const std::vector<WORD> properties(ids, ids + GetPropertyPages(printer_, info_, ids));
    ASSERT_FALSE(preferences.empty());
    ASSERT_FALSE(properties.empty());

    host::ScriptNextDialog([&](HWND sheet) { VisitPages(sheet, preferences, "preferences", true); });
    std::vector<BYTE> out(defaults_.size(), 0);
    EXPECT_EQ(IDOK, DocumentPropertiesW(nullptr, printer_, Name(), reinterpret_cast<DEVMODEW*>(out.data()),
                                        reinterpret_cast<DEVMODEW*>(defaults_.data()),
                                        DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT));
    EXPECT_EQ(static_cast<int>(std::size(kMarks)), marksSeen_);
    EXPECT_EQ(static_cast<int>(std::size(kSelections)), selectionsSeen_);
    EXPECT_GE(textsSeen_, 40);   // most texts of the pages are visible with the defaults

    host::ScriptNextDialog([&](HWND sheet) { VisitPages(sheet, properties, "properties", false); });
    EXPECT_TRUE(PrinterPropertiesW(nullptr, printer_));
}

}  // namespace
