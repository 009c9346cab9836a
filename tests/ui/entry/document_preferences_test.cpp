// The printing preferences as an application opens them with DocumentPropertiesW and a user
// changes them: OK returns exactly the user's settings (and the conflict's resolution), Cancel
// returns the input.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/database/definition_views.h"
#include "common/database/function_definition.h"
#include "common/database/setting_ids.h"
#include "common/devmode/private_devmode.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "host/testing.h"
#include "tests/support/preferences_fixture.h"

namespace {

constexpr const char16_t* kPrinter = u"Preferences Printer";
constexpr const char16_t* kDriver = u"ZBN36 Colour Laser";

// Controls of the document sheet's pages.
constexpr int kPaperList = 1003;
constexpr int kSourceList = 1010;
constexpr int kLandscape = 1029;
constexpr int kCopiesEdit = 1067;
constexpr int kDuplexLongEdge = 1022;
constexpr int kLayoutList = 1017;

constexpr int kLegal = 5;            // DMPAPER_LEGAL
constexpr int kManualFeed = 4;       // DMBIN_MANUAL
constexpr int kAutomatic = 7;        // DMBIN_AUTO
constexpr int kFourUp = 4;           // layout: four pages per sheet

using Settings = std::map<INT, INT>;

class DocumentPreferences : public PreferencesTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenPackagePrinter(kDriver, kPrinter));
        ASSERT_NO_FATAL_FAILURE(ReadDefaults());
    }

    // Every scalar setting whose value in `devmode` differs from the input's.
    Settings Differences(std::vector<BYTE>& devmode)
    {
        DefinitionView view(printer_, info_);
        DevmodeAccessor now(&view, Dm(devmode));
        DevmodeAccessor before(&view, Dm(input_));
        Settings changed;
        view.iteration = 0;
        while (FunctionData* definition = view.Next(0)) {
            if (definition->type == static_cast<UINT>(SettingType::String) ||
                definition->type == static_cast<UINT>(SettingType::Binary))
                continue;
            const INT id = static_cast<INT>(definition->id);
            if (now.GetInt(id) != before.GetInt(id))
                changed[id] = now.GetInt(id);
        }
        return changed;
    }

    // The input's DEVMODE with `fields` applied, byte for byte the public part OK must return.
    DEVMODEW ExpectedPublic(const std::map<size_t, short>& fields)
    {
        DEVMODEW expected;
        std::memcpy(&expected, input_.data(), sizeof(expected));
        for (const auto& [offset, value] : fields)
            std::memcpy(reinterpret_cast<BYTE*>(&expected) + offset, &value, sizeof(value));
        return expected;
    }

};

// The combo item whose data is `value`, chosen as the user would.
bool SelectValue(HWND combo, LRESULT value)
{
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == value)
            return host::UserSelect(combo, static_cast<int>(i));
    return false;
}

// The conflict dialog names the change and lists the one it needs: the tray, from the manual
// feed to automatic selection, in three columns sharing the list's width.
void CheckConflictList(HWND dialog)
{
    WCHAR caption[256] = {};
    GetWindowTextW(GetDlgItem(dialog, 1426), caption, 256);
    EXPECT_TRUE(std::u16string(caption).ends_with(u": conflict")) << std::string(caption, caption + 20);
    HWND list = GetDlgItem(dialog, 1427);
    ASSERT_NE(nullptr, list);
    RECT rect = {};
    GetWindowRect(list, &rect);
    const int w = static_cast<int>(rect.right - rect.left) - 4;
    const struct {
        const char16_t* title;
        int width;
    } columns[] = {{u"Setting", 2 * w / 5}, {u"Current value", 3 * w / 10}, {u"New value", w - 2 * w / 5 - 3 * w / 10}};
    for (int i = 0; i < 3; ++i) {
        WCHAR title[64] = {};
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = title;
        column.cchTextMax = 64;
        ASSERT_NE(0, SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column)));
        EXPECT_EQ(std::u16string(columns[i].title), std::u16string(title));
        EXPECT_EQ(columns[i].width, column.cx);
    }
    ASSERT_EQ(1, SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    EXPECT_EQ(u"Bypass tray", ListViewText(list, 0, 1));
    EXPECT_EQ(u"Auto select", ListViewText(list, 0, 2));
}

bool ShowPage(HWND sheet, const char16_t* tab) { return host::UserClick(host::FindControlByText(sheet, tab)); }

// The user's changes on two pages; the duplex click meets the manual feed chosen before it
// and raises the conflict, which `conflictAnswer` answers.
void ChangeEverything(HWND sheet, INT_PTR conflictAnswer, int* conflicts)
{
    EXPECT_TRUE(SelectValue(host::FindControl(sheet, kPaperList), kLegal));
    EXPECT_TRUE(SelectValue(host::FindControl(sheet, kSourceList), kManualFeed));
    EXPECT_TRUE(host::UserCheck(host::FindControl(sheet, kLandscape), BST_CHECKED));
    EXPECT_TRUE(host::UserType(host::FindControl(sheet, kCopiesEdit), u"3"));
    host::ScriptNextDialog([conflictAnswer, conflicts](HWND dialog) {
        ++*conflicts;
        CheckConflictList(dialog);
        conflictAnswer == IDOK ? host::UserPressOk(dialog) : host::UserPressCancel(dialog);
    });
    // A refused change shows the button unchecked again.
    EXPECT_EQ(conflictAnswer == IDOK, host::UserCheck(host::FindControl(sheet, kDuplexLongEdge), BST_CHECKED));
    EXPECT_TRUE(ShowPage(sheet, u"Layout"));
    EXPECT_TRUE(SelectValue(host::FindControl(sheet, kLayoutList), kFourUp));
}

// Accepting the conflict turns the tray back to automatic selection (the duplex stays); refusing
// it keeps the manual feed and simplex. Four pages per sheet brings its 2 x 2 grid, and long-edge
// duplex in landscape binds at the top. The paper length and width are not in use (their dmFields
// bits are clear), so they are left out.
TEST_F(DocumentPreferences, OkReturnsTheUsersSettingsAndCancelTheInput)
{
    ASSERT_NE(kLegal, Dm(input_)->dmPaperSize);
    ASSERT_EQ(kAutomatic, Dm(input_)->dmDefaultSource);
    ASSERT_EQ(DMDUP_SIMPLEX, Dm(input_)->dmDuplex);
    ASSERT_EQ(DMORIENT_PORTRAIT, Dm(input_)->dmOrientation);
    ASSERT_EQ(1, Dm(input_)->dmCopies);
    const INT orientation = static_cast<INT>(SettingId::Orientation);
    const INT paper = static_cast<INT>(SettingId::PaperSize);
    const INT copies = static_cast<INT>(SettingId::Copies);
    const INT source = static_cast<INT>(SettingId::DefaultSource);
    const INT duplex = static_cast<INT>(SettingId::Duplex);
    const INT layout = static_cast<INT>(SettingId::LayoutSelection);
    const INT pages = static_cast<INT>(SettingId::PagesPerSheet);
    const INT columns = static_cast<INT>(SettingId::NupColumns);
    const INT nupRows = static_cast<INT>(SettingId::NupRows);
    const INT binding = static_cast<INT>(SettingId::BindingPosition);
    const INT bindingUi = static_cast<INT>(SettingId::BindingPositionUi);
    const struct {
        const char* what;
        INT_PTR conflictAnswer;
        bool ok;
        Settings changed;
        std::map<size_t, short> fields;   // public fields that differ from the input
    } rows[] = {
        {"conflict accepted, OK", IDOK, true,
         {{orientation, DMORIENT_LANDSCAPE}, {paper, kLegal}, {copies, 3}, {duplex, DMDUP_VERTICAL}, {layout, kFourUp},
          {pages, 4}, {columns, 2}, {nupRows, 2}, {binding, 18}, {bindingUi, 18}},
         {{offsetof(DEVMODEW, dmOrientation), DMORIENT_LANDSCAPE},
          {offsetof(DEVMODEW, dmPaperSize), kLegal},
          {offsetof(DEVMODEW, dmCopies), 3},
          {offsetof(DEVMODEW, dmDuplex), DMDUP_VERTICAL}}},
        {"conflict refused, OK", IDCANCEL, true,
         {{orientation, DMORIENT_LANDSCAPE}, {paper, kLegal}, {copies, 3}, {source, kManualFeed}, {layout, kFourUp},
          {pages, 4}, {columns, 2}, {nupRows, 2}},
         {{offsetof(DEVMODEW, dmOrientation), DMORIENT_LANDSCAPE},
          {offsetof(DEVMODEW, dmPaperSize), kLegal},
          {offsetof(DEVMODEW, dmCopies), 3},
          {offsetof(DEVMODEW, dmDefaultSource), kManualFeed}}},
        {"conflict accepted, Cancel", IDOK, false, {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        int conflicts = 0;
        host::ScriptNextDialog([&](HWND sheet) {
            ChangeEverything(sheet, row.conflictAnswer, &conflicts);
            row.ok ? host::UserPressOk(sheet) : host::UserPressCancel(sheet);
        });
        std::vector<BYTE> out(input_.size(), 0xA5);
        const LONG result = DocumentPropertiesW(nullptr, printer_, Name(), Dm(out), Dm(input_),
                                                DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT);
        EXPECT_EQ(1, conflicts);
        if (!row.ok) {
            EXPECT_EQ(IDCANCEL, result);
            // The input merged: only the unused paper length and width may be normalised.
            std::vector<BYTE> expected = input_;
            Dm(expected)->dmPaperLength = Dm(out)->dmPaperLength;
            Dm(expected)->dmPaperWidth = Dm(out)->dmPaperWidth;
            EXPECT_EQ(expected, out);
            continue;
        }
        ASSERT_EQ(IDOK, result);
        ASSERT_EQ(input_.size(), static_cast<size_t>(Dm(out)->dmSize) + Dm(out)->dmDriverExtra);
        ASSERT_EQ(0u, Dm(out)->dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH));
        Settings changed = Differences(out);
        changed.erase(static_cast<INT>(SettingId::PaperLength));
        changed.erase(static_cast<INT>(SettingId::PaperWidth));
        EXPECT_EQ(row.changed, changed);
        DEVMODEW expected = ExpectedPublic(row.fields);
        expected.dmPaperLength = Dm(out)->dmPaperLength;
        expected.dmPaperWidth = Dm(out)->dmPaperWidth;
        for (size_t at = 0; at < sizeof(DEVMODEW); ++at)
            EXPECT_EQ(reinterpret_cast<const BYTE*>(&expected)[at], out[at]) << "public byte " << at;
    }
}

}  // namespace
