// Saved setting sets as a user keeps them through the document sheet: save, choose, import,
// export and delete, with the printer's saved-sets store holding exactly the sets kept.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/constraints/sheet_context.h"
#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_table.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "common/stores/setting_store.h"
#include "host/testing.h"
#include "tests/support/preferences_fixture.h"
#include "ui/controls/page_framework.h"
#include "ui/features/saved_sets.h"

namespace {

constexpr const char16_t* kPrinter = u"Saved Sets Printer";
constexpr const char16_t* kDriver = u"ZBN36 Colour Laser";

constexpr int kSelector = 114;
constexpr int kSaveButton = 2145;
constexpr int kManageButton = 2147;
constexpr int kNameEdit = 20109;
constexpr int kImportButton = 20009;
constexpr int kExportButton = 20010;
constexpr int kDeleteButton = 20011;
constexpr int kCopiesEdit = 1067;
const INT kCopies = static_cast<INT>(SettingId::Copies);
const INT kPaper = static_cast<INT>(SettingId::PaperSize);

using StoredSet = std::pair<INT, std::u16string>;
using Sheet = std::function<void(HWND sheet)>;

std::vector<std::u16string> Items(HWND combo)
{
    std::vector<std::u16string> items;
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        WCHAR text[64] = {};
        SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        items.emplace_back(text);
    }
    return items;
}

std::u16string Shown(HWND combo)
{
    const LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    const std::vector<std::u16string> items = Items(combo);
    return index >= 0 && static_cast<size_t>(index) < items.size() ? items[static_cast<size_t>(index)] : u"<none>";
}

bool Choose(HWND combo, std::u16string_view text)
{
    const std::vector<std::u16string> items = Items(combo);
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == text)
            return host::UserSelect(combo, static_cast<int>(i));
    return false;
}

SheetContext* ContextOf(HWND control) { return CmnGetSheetContext(GetParent(control)); }

DWORD Working(HWND control, INT id)
{
    SheetContext* sheet = ContextOf(control);
    return sheet != nullptr ? GetSettingDword(sheet->table->CurrentBlock(), id) : 0xFFFFFFFF;
}

std::vector<std::u16string> BoxTexts()
{
    std::vector<std::u16string> texts;
    for (const host::MessageBoxRecord& box : host::MessageBoxes())
        texts.push_back(box.text);
    return texts;
}

class SavedSets : public PreferencesTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenPackagePrinter(kDriver, kPrinter));
        const WCHAR* path = DriverFileTable(printer_, info_).FindFile(static_cast<UINT>(FileKind::SavedSets));
        ASSERT_NE(nullptr, path);
        storePath_ = path;
        std::filesystem::create_directories(std::filesystem::path(host::LinuxPathOf(storePath_)).parent_path());
        folder_ = std::filesystem::path(host::LinuxPathOf(storePath_)).parent_path();
    }

    // The sets of a DataTables file: id and name of each class-0 table, in file order.
    std::vector<StoredSet> SetsIn(const std::u16string& path)
    {
        DefinitionView view(printer_, info_);
        SettingStore store(&view, path.c_str());
        std::vector<INT> ids(store.CountBlocks(kCategoryDocument, nullptr, 0));
        if (!ids.empty())
            store.CountBlocks(kCategoryDocument, ids.data(), static_cast<UINT>(ids.size()));
        std::vector<StoredSet> sets;
        for (INT id : ids) {
            SettingBlock* block = store.ReadBlock(kCategoryDocument, id, kStoreById);
            sets.emplace_back(id, block != nullptr ? block->name : u"<unreadable>");
            MemFree(block);
        }
        return sets;
    }
    std::vector<StoredSet> Stored() { return SetsIn(storePath_); }
    DWORD StoredValue(const std::u16string& path, INT set, INT id)
    {
        DefinitionView view(printer_, info_);
        SettingStore store(&view, path.c_str());
        SettingBlock* block = store.ReadBlock(kCategoryDocument, set, kStoreById);
        const DWORD value = GetSettingDword(block, id);
        MemFree(block);
        return value;
    }
    // Writes sets (number, name, values) into a DataTables file.
    void WriteSets(const std::u16string& path, const std::vector<std::pair<StoredSet, std::vector<std::pair<INT, DWORD>>>>& sets)
    {
        DefinitionView view(printer_, info_);
        SettingStore store(&view, path.c_str());
        for (const auto& [set, values] : sets) {
            SettingBlock* block = BuildSettingBlock(&view, kCategoryDocument, static_cast<UINT>(set.first));
            ASSERT_NE(nullptr, block);
            SetSettingBlockName(block, set.second.c_str());
            for (const auto& [id, value] : values)
                SetSettingDword(block, id, value);
            ASSERT_TRUE(store.WriteBlock(block, kStoreAppend));
            MemFree(block);
        }
        ASSERT_TRUE(store.Save());
    }

    // The document sheet as the user works it; the script ends it with OK or Cancel.
    std::vector<BYTE> RunSheet(const Sheet& user, const std::vector<BYTE>* in = nullptr)
    {
        const LONG size = DocumentPropertiesW(nullptr, printer_, Name(), nullptr, nullptr, 0);
        std::vector<BYTE> out(static_cast<size_t>(size), 0);
        host::ScriptNextDialog([&](HWND sheet) { user(sheet); });
        DEVMODEW* input = in != nullptr ? reinterpret_cast<DEVMODEW*>(const_cast<BYTE*>(in->data())) : nullptr;
        const LONG result = DocumentPropertiesW(nullptr, printer_, Name(), reinterpret_cast<DEVMODEW*>(out.data()),
                                                input, DM_OUT_BUFFER | DM_PROMPT | (in != nullptr ? DM_IN_BUFFER : 0));
        EXPECT_TRUE(result == IDOK || result == IDCANCEL) << result;
        return out;
    }

    // The save dialog with each name typed and OK pressed in turn; Cancel when it is still open
    // (a refusal shows a message and keeps it open).
    static void SaveAs(HWND sheet, std::vector<std::u16string> names)
    {
        host::ScriptNextDialog([names](HWND dialog) {
            for (const std::u16string& name : names) {
                EXPECT_TRUE(host::UserType(host::FindControl(dialog, kNameEdit), name));
                const size_t boxes = host::MessageBoxes().size();
                host::UserPressOk(dialog);
                if (host::MessageBoxes().size() == boxes)
                    return;
            }
            host::UserPressCancel(dialog);
        });
        EXPECT_TRUE(host::UserClick(host::FindControl(sheet, kSaveButton)));
    }
    // The saved-set dialog with the user's actions; OK at the end.
    static void Manage(HWND sheet, const Sheet& user)
    {
        host::ScriptNextDialog([user](HWND dialog) {
            user(dialog);
            host::UserPressOk(dialog);
        });
        EXPECT_TRUE(host::UserClick(host::FindControl(sheet, kManageButton)));
    }

    std::u16string storePath_;
    std::filesystem::path folder_;
};

// Saving the settings as a set adds it to the selector and the store; choosing the printer
// defaults and then the set gives their values back, and a changed setting shows the current
// settings item. The next sheet opened with the set's settings shows the set.
TEST_F(SavedSets, SaveAndChoose)
{
    std::vector<BYTE> out = RunSheet([&](HWND sheet) {
        HWND selector = host::FindControl(sheet, kSelector);
        ASSERT_NE(nullptr, selector);
        EXPECT_EQ((std::vector<std::u16string>{u"Printer defaults", u"Current settings"}), Items(selector));
        EXPECT_EQ(u"Current settings", Shown(selector));
        EXPECT_TRUE(host::UserType(host::FindControl(sheet, kCopiesEdit), u"3"));
        SaveAs(sheet, {u"Three copies"});
        EXPECT_EQ((std::vector<std::u16string>{u"Printer defaults", u"Current settings", u"Three copies"}),
                  Items(selector));
        EXPECT_EQ(u"Three copies", Shown(selector));
        EXPECT_EQ((std::vector<StoredSet>{{2000, u"Three copies"}}), Stored());
        EXPECT_EQ(3u, StoredValue(storePath_, 2000, kCopies));
        EXPECT_EQ(2000u, StoredValue(storePath_, 2000, static_cast<INT>(SettingId::SavedSetSelection)));

        EXPECT_TRUE(Choose(selector, u"Printer defaults"));
        EXPECT_EQ(1u, Working(selector, kCopies));
        EXPECT_EQ(u"Printer defaults", Shown(selector));
        EXPECT_EQ(0, ContextOf(selector)->table->changeCount);
        EXPECT_TRUE(Choose(selector, u"Three copies"));
        EXPECT_EQ(3u, Working(selector, kCopies));
        EXPECT_EQ(u"Three copies", Shown(selector));
        // Choosing the current settings changes nothing.
        EXPECT_TRUE(Choose(selector, u"Current settings"));
        EXPECT_EQ(3u, Working(selector, kCopies));
        // Any change of a setting shows the current settings.
        EXPECT_TRUE(Choose(selector, u"Three copies"));
        EXPECT_TRUE(host::UserType(host::FindControl(sheet, kCopiesEdit), u"2"));
        SetFocus(selector);   // the typed value is taken when the field is left
        EXPECT_EQ(2u, Working(selector, kCopies));
        EXPECT_EQ(u"Current settings", Shown(selector));
        EXPECT_TRUE(Choose(selector, u"Three copies"));
        host::UserPressOk(sheet);
    });
    EXPECT_EQ(3, reinterpret_cast<DEVMODEW*>(out.data())->dmCopies);
    EXPECT_EQ((std::vector<StoredSet>{{2000, u"Three copies"}}), Stored());

    RunSheet(
        [&](HWND sheet) {
            EXPECT_EQ(u"Three copies", Shown(host::FindControl(sheet, kSelector)));
            host::UserPressCancel(sheet);
        },
        &out);
}

// A set whose paper is not applied leaves the paper size, width, length, source and weight.
TEST_F(SavedSets, ChoosingASetThatKeepsThePaper)
{
    constexpr DWORD kA5 = 11;
    constexpr DWORD kLegal = 5;
    WriteSets(storePath_, {{{2100, u"Legal, 4 copies, keeps paper"},
                            {{kCopies, 4}, {kPaper, kLegal}, {static_cast<INT>(SettingId::SavedSetApplyPaper), 0}}},
                           {{2101, u"Legal, 5 copies"}, {{kCopies, 5}, {kPaper, kLegal}}}});
    RunSheet([&](HWND sheet) {
        HWND selector = host::FindControl(sheet, kSelector);
        SetSettingDword(ContextOf(selector)->table->CurrentBlock(), kPaper, kA5);
        EXPECT_TRUE(Choose(selector, u"Legal, 4 copies, keeps paper"));
        EXPECT_EQ(4u, Working(selector, kCopies));
        EXPECT_EQ(kA5, Working(selector, kPaper));
        EXPECT_TRUE(Choose(selector, u"Legal, 5 copies"));
        EXPECT_EQ(5u, Working(selector, kCopies));
        EXPECT_EQ(kLegal, Working(selector, kPaper));
        host::UserPressCancel(sheet);
    });
}

// The save dialog refuses an empty name, a name of 32 characters, the built-in items' names and
// a name in use, each with its message and the dialog still open; 31 characters are accepted.
TEST_F(SavedSets, SaveDialogRefusals)
{
    const std::u16string name31(31, u'n');
    RunSheet([&](HWND sheet) {
        SaveAs(sheet, {u"", std::u16string(32, u'n'), u"Printer defaults", u"Current settings", name31});
        SaveAs(sheet, {name31});
        host::UserPressCancel(sheet);
    });
    EXPECT_EQ((std::vector<std::u16string>{
                  u"Enter a name for the set.", u"The name is too long: a set name has at most 31 characters.",
                  u"This name is in use already. Choose another name.",
                  u"This name is in use already. Choose another name.",
                  u"This name is in use already. Choose another name."}),
              BoxTexts());
    for (const host::MessageBoxRecord& box : host::MessageBoxes()) {
        EXPECT_EQ(u"Error", box.caption);   // no caption of its own
        EXPECT_EQ(static_cast<UINT>(MB_ICONEXCLAMATION), box.type);
    }
    EXPECT_EQ((std::vector<StoredSet>{{2000, name31}}), Stored());
}

// With as many sets as the printer allows (20), saving and importing are refused.
TEST_F(SavedSets, TheLimitRefusesSaveAndImport)
{
    std::vector<std::pair<StoredSet, std::vector<std::pair<INT, DWORD>>>> sets;
    for (INT i = 0; i < 20; ++i)
        sets.push_back({{2000 + i, u"Set " + std::u16string(1, static_cast<char16_t>(u'A' + i))}, {}});
    WriteSets(storePath_, sets);
    const std::vector<StoredSet> before = Stored();
    RunSheet([&](HWND sheet) {
        SaveAs(sheet, {u"One more"});
        Manage(sheet, [](HWND dialog) { EXPECT_TRUE(host::UserClick(host::FindControl(dialog, kImportButton))); });
        host::UserPressCancel(sheet);
    });
    EXPECT_EQ((std::vector<std::u16string>{u"No further saved set can be kept.", u"No further saved set can be kept."}),
              BoxTexts());
    EXPECT_TRUE(host::FileDialogs().empty());
    EXPECT_EQ(before, Stored());
}

// Export writes the chosen set into the file; the printer defaults go under their item's text.
// Importing them back gives each a name no set has yet, "(1)", "(2)" and so on, cut so that the
// result has at most 31 characters.
TEST_F(SavedSets, ExportAndImportRoundTrips)
{
    const std::u16string exported = u"C:\\Users\\Public\\office.xmd";
    std::filesystem::create_directories(std::filesystem::path(host::LinuxPathOf(exported)).parent_path());
    const std::u16string longName(40, u'L');
    const std::u16string longFile = u"C:\\Users\\Public\\long.xmd";
    WriteSets(longFile, {{{7, longName}, {{kCopies, 6}}}});
    RunSheet([&](HWND sheet) {
        EXPECT_TRUE(host::UserType(host::FindControl(sheet, kCopiesEdit), u"2"));
        SaveAs(sheet, {u"Office"});
        Manage(sheet, [&](HWND dialog) {
            HWND selector = host::FindControl(dialog, kSelector);
            EXPECT_TRUE(Choose(selector, u"Office"));
            host::AnswerNextFileDialog(u"C:\\Users\\Public\\office");   // the default extension is added
            EXPECT_TRUE(host::UserClick(host::FindControl(dialog, kExportButton)));
            EXPECT_TRUE(Choose(selector, u"Printer defaults"));
            host::AnswerNextFileDialog(exported);
            EXPECT_TRUE(host::UserClick(host::FindControl(dialog, kExportButton)));
            // Back in: the names are taken.
            for (int i = 0; i < 2; ++i) {
                host::AnswerNextFileDialog(exported);
                EXPECT_TRUE(host::UserClick(host::FindControl(dialog, kImportButton)));
            }
            host::AnswerNextFileDialog(longFile);
            EXPECT_TRUE(host::UserClick(host::FindControl(dialog, kImportButton)));
            host::AnswerNextFileDialog(longFile);
            EXPECT_TRUE(host::UserClick(host::FindControl(dialog, kImportButton)));
            // The user cancels the file dialog: nothing.
            EXPECT_TRUE(host::UserClick(host::FindControl(dialog, kImportButton)));
            EXPECT_EQ((std::vector<std::u16string>{u"Printer defaults", u"Current settings", u"Office", u"Office(1)",
                                                   u"Office(2)", longName.substr(0, 31), longName.substr(0, 28) + u"(1)"}),
                      Items(selector));
        });
        host::UserPressOk(sheet);
    });
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ((std::vector<StoredSet>{{2000, u"Office"}, {4, u"Printer defaults"}}), SetsIn(exported));
    EXPECT_EQ((std::vector<StoredSet>{{2000, u"Office"},
                                      {2001, u"Office(1)"},
                                      {2002, u"Office(2)"},
                                      {2003, longName.substr(0, 31)},
                                      {2004, longName.substr(0, 28) + u"(1)"}}),
              Stored());
    EXPECT_EQ(2u, StoredValue(storePath_, 2001, kCopies));
    EXPECT_EQ(6u, StoredValue(storePath_, 2003, kCopies));
    const std::vector<host::FileDialogRecord> dialogs = host::FileDialogs();
    ASSERT_EQ(7u, dialogs.size());
    EXPECT_TRUE(dialogs[0].save);
    EXPECT_FALSE(dialogs[2].save);
    for (const host::FileDialogRecord& dialog : dialogs) {
        EXPECT_EQ(u"Driver Setting Files(*.xmd)|*.xmd|All Files (*.*)|*.*|", dialog.filter);
        EXPECT_EQ(1u, dialog.filterIndex);
        EXPECT_EQ(260u, dialog.maxFile);
        EXPECT_EQ(dialog.save ? static_cast<DWORD>(OFN_OVERWRITEPROMPT) : static_cast<DWORD>(OFN_FILEMUSTEXIST),
                  dialog.flags);
        EXPECT_EQ(u"xmd", dialog.defaultExtension);
    }
}

// An imported set reaches the table and the store only as a DEVMODE holds it: a value outside its
// definition's bounds is not taken. A file without a set is reported and changes nothing.
TEST_F(SavedSets, ImportChecksTheFile)
{
    const std::u16string wild = u"C:\\Users\\Public\\wild.xmd";
    const std::u16string empty = u"C:\\Users\\Public\\empty.xmd";
    std::filesystem::create_directories(std::filesystem::path(host::LinuxPathOf(wild)).parent_path());
    WriteSets(wild, {{{2000, u"Wild"}, {{kCopies, 60000}, {kPaper, 0x7FFF}}}});
    std::ofstream(host::LinuxPathOf(empty)) << "<?xml version=\"1.0\"?><DataTables><DataClass class=\"3\"/></DataTables>";
    RunSheet([&](HWND sheet) {
        Manage(sheet, [&](HWND dialog) {
            host::AnswerNextFileDialog(wild);
            EXPECT_TRUE(host::UserClick(host::FindControl(dialog, kImportButton)));
            host::AnswerNextFileDialog(empty);
            EXPECT_TRUE(host::UserClick(host::FindControl(dialog, kImportButton)));
        });
        host::UserPressOk(sheet);
    });
    EXPECT_EQ((std::vector<std::u16string>{u"The file could not be read or written."}), BoxTexts());
    ASSERT_EQ((std::vector<StoredSet>{{2000, u"Wild"}}), Stored());
    EXPECT_NE(60000u, StoredValue(storePath_, 2000, kCopies));
    EXPECT_NE(0x7FFFu, StoredValue(storePath_, 2000, kPaper));
}

// Deleting asks first; only a "yes" removes the set, and the printer defaults and the current
// settings can never be deleted, even when the button is reached while disabled.
TEST_F(SavedSets, Delete)
{
    WriteSets(storePath_, {{{2000, u"First"}, {}}, {{2001, u"Second"}, {}}});
    RunSheet([&](HWND sheet) {
        Manage(sheet, [&](HWND dialog) {
            HWND selector = host::FindControl(dialog, kSelector);
            HWND button = host::FindControl(dialog, kDeleteButton);
            EXPECT_TRUE(Choose(selector, u"First"));
            EXPECT_TRUE(IsWindowEnabled(button));
            host::AnswerNextMessageBox(IDNO);
            EXPECT_TRUE(host::UserClick(button));
            host::AnswerNextMessageBox(IDYES);
            EXPECT_TRUE(host::UserClick(button));
            EXPECT_EQ((std::vector<std::u16string>{u"Printer defaults", u"Current settings", u"Second"}), Items(selector));
            for (const char16_t* builtIn : {u"Printer defaults", u"Current settings"}) {
                EXPECT_TRUE(Choose(selector, builtIn));
                EXPECT_FALSE(IsWindowEnabled(button));
                host::AnswerNextMessageBox(IDYES);
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kDeleteButton, BN_CLICKED), reinterpret_cast<LPARAM>(button));
            }
            EXPECT_EQ((std::vector<std::u16string>{u"Printer defaults", u"Current settings", u"Second"}), Items(selector));
        });
        host::UserPressOk(sheet);
    });
    const std::vector<host::MessageBoxRecord> boxes = host::MessageBoxes();
    ASSERT_EQ(4u, boxes.size());
    EXPECT_EQ(u"Delete the saved set shown in the list?", boxes[0].text);
    EXPECT_EQ(u"Printer settings", boxes[0].caption);
    EXPECT_EQ(static_cast<UINT>(MB_YESNO | MB_ICONEXCLAMATION), boxes[0].type);
    EXPECT_EQ((std::vector<StoredSet>{{2001, u"Second"}}), Stored());
}

// A store that cannot be written is reported; the set stays in the sheet.
TEST_F(SavedSets, AStoreThatCannotBeSavedIsReported)
{
    // A folder where the store's file belongs.
    std::filesystem::create_directories(host::LinuxPathOf(storePath_));
    RunSheet([&](HWND sheet) {
        host::ScriptNextDialog([](HWND dialog) {
            EXPECT_TRUE(host::UserType(host::FindControl(dialog, kNameEdit), u"Nowhere"));
            host::UserPressOk(dialog);
        });
        EXPECT_TRUE(host::UserClick(host::FindControl(sheet, kSaveButton)));
        EXPECT_EQ(u"Nowhere", Shown(host::FindControl(sheet, kSelector)));
        host::UserPressCancel(sheet);
    });
    EXPECT_EQ((std::vector<std::u16string>{u"The file could not be read or written."}), BoxTexts());
}

}  // namespace
