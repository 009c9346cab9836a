// The font-substitution dialog as a user works it from the printing preferences: a TrueType
// face chosen in list 1363, a resident font (or the none entry) in list 1365, then OK or
// Cancel; what the user-data store holds afterwards and what the warnings said.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_block.h"
#include "common/services/memory.h"
#include "common/stores/setting_store.h"
#include "host/testing.h"
#include "tests/support/preferences_fixture.h"
#include "tests/support/res_builder.h"
#include "tests/ui/features/device_font_directory.h"
#include "ui/features/resident_fonts.h"

namespace {

// Drives the font-substitution dialog inside the real preferences sheet and compares the user-data
// file before and after. Each test may seed the file through Store, then RunDialog queues scripts
// that play the user in the sheet and the nested dialog, and Stored reads the file back through a
// new SettingStore. The file is what links one RunDialog call to the next, since every call passes
// the same input_ and drops its output. The view must exist before Store or Stored is called, so
// SetUp builds it once the printer is open.
constexpr const char16_t* kPrinter = u"Font Substitution Printer";
constexpr const char16_t* kDriver = u"ZBN36 Colour Laser";
constexpr const char16_t* kPage = u"Watermark, overlay and job";
constexpr int kDialogButton = 2124;
constexpr int kFaces = 1363;
constexpr int kFonts = 1365;
// The list entry's text doubles as stored data: a mapping kept as none has this string as its font
// name and -1 as its value.
constexpr const char16_t* kNone = u"(Print as TrueType)";

INT Id(SettingId id)
{
    return static_cast<INT>(id);
}

// Equality covers all four members, so a table that lost its read-only flag fails a comparison
// even when its texts match. The value is not the font's row in the list: Univers is row 3 there
// but is stored as 5.
struct Mapping {
    std::u16string face;
    std::u16string font;
    INT value;
    bool readOnly = false;
    bool operator==(const Mapping&) const = default;
};

// gtest finds this by name when a comparison fails. Each UTF-16 unit is narrowed to a char, which
// is enough for the ASCII names used here.
void PrintTo(const Mapping& m, std::ostream* os)
{
    *os << "{" << std::string(m.face.begin(), m.face.end()) << " -> " << std::string(m.font.begin(), m.font.end())
        << " " << m.value << (m.readOnly ? " read-only" : "") << "}";
}

// A null result becomes an empty string, because building a std::u16string from a null pointer is
// undefined.
std::u16string Text(SettingBlock* block, SettingId id)
{
    const WCHAR* text = GetSettingString(block, Id(id));
    return text != nullptr ? text : u"";
}

class FontSubstitutionDialog : public PreferencesTest {
protected:
    void SetUp() override
    {
        PreferencesTest::SetUp();
        host::SetAnsiCodePage(1252);
        OpenPackagePrinter(kDriver, kPrinter);
        // A fatal assertion inside a helper returns from that helper alone, so this check stops
        // SetUp before the view is built on a printer that failed to open.
        ASSERT_FALSE(HasFatalFailure());
        view_ = new DefinitionView(printer_, info_);
        DriverFileTable files(printer_, info_);
        path_ = files.FindFile(static_cast<UINT>(FileKind::UserData));
        fontModule_ = files.FindFile(static_cast<UINT>(FileKind::FontModule));
        ASSERT_FALSE(path_.empty());
        // The store is saved by path, so the folder has to exist first; create_directories accepts
        // one that is already there.
        std::filesystem::create_directories(std::filesystem::path(host::LinuxPathOf(path_)).parent_path());
        ReadDefaults();
    }
    void TearDown() override
    {
        // The view was made from the fixture's printer_ and info_, so it goes before the base
        // class tears those down.
        delete view_;
        PreferencesTest::TearDown();
    }

    void Store(const std::vector<Mapping>& mappings)
    {
        SettingStore store(view_, path_.c_str());
        for (const Mapping& m : mappings) {
            SettingBlock* block = BuildSettingBlock(view_, kCategoryFontSubstitution, 0);
            ASSERT_NE(nullptr, block);
            SetSettingString(block, Id(SettingId::FontSubRecFace), m.face.c_str());
            SetSettingString(block, Id(SettingId::FontSubRecPrinterFont), m.font.c_str());
            SetSettingDword(block, SettingId::FontSubRecValue, static_cast<DWORD>(m.value));
            // The flag is part of the block that gets written, so it has to be set before
            // WriteBlock.
            if (m.readOnly)
                block->flags |= kSettingBlockReadOnly;
            ASSERT_TRUE(store.WriteBlock(block, kStoreAppend));
            MemFree(block);
        }
        ASSERT_TRUE(store.Save());
    }

    std::vector<Mapping> Stored()
    {
        // A new store is opened on each call, so the result comes from the saved file and not from
        // tables the dialog still holds.
        SettingStore store(view_, path_.c_str());
        std::vector<Mapping> mappings;
        const UINT count = store.CountBlocks(kCategoryFontSubstitution, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            SettingBlock* block = store.ReadBlock(kCategoryFontSubstitution, static_cast<INT>(i), kStoreByPosition);
            if (block == nullptr)
                continue;
            // The value comes back as a DWORD; the cast turns 0xFFFFFFFF into the -1 that the
            // tests expect for none.
            mappings.push_back({Text(block, SettingId::FontSubRecFace), Text(block, SettingId::FontSubRecPrinterFont),
                                static_cast<INT>(GetSettingDword(block, SettingId::FontSubRecValue)),
                                (block->flags & kSettingBlockReadOnly) != 0});
            MemFree(block);
        }
        return mappings;
    }

    // Opens the preferences and dialog 10025, runs `inDialog`, ends the dialog with OK or Cancel
    // and the sheet with OK.
    void RunDialog(const std::function<void(HWND)>& inDialog, bool dialogOk = true)
    {
        std::vector<BYTE> out(input_.size(), 0);
        // DocumentPropertiesW does not return until the sheet closes, so the user's actions must
        // be queued before it is called. The inner script is likewise queued before the click that
        // opens the dialog.
        host::ScriptNextDialog([&](HWND sheet) {
            EXPECT_TRUE(host::UserClick(host::FindControlByText(sheet, kPage)));
            host::ScriptNextDialog([&](HWND dialog) {
                inDialog(dialog);
                // The flag decides how the inner dialog ends. The sheet itself is closed with OK
                // either way, which is why IDOK is expected below even for a cancelled dialog.
                dialogOk ? host::UserPressOk(dialog) : host::UserPressCancel(dialog);
            });
            EXPECT_TRUE(host::UserClick(host::FindControl(sheet, kDialogButton)));
            host::UserPressOk(sheet);
        });
        EXPECT_EQ(IDOK, DocumentPropertiesW(nullptr, printer_, Name(), Dm(out), Dm(input_),
                                            DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT));
    }

    // The face has to be selected first, because the font choice applies to the face selected at
    // that moment.
    static void Map(HWND dialog, const char16_t* face, const char16_t* font)
    {
        EXPECT_TRUE(host::UserSelectText(host::FindControl(dialog, kFaces), face));
        EXPECT_TRUE(host::UserSelectText(host::FindControl(dialog, kFonts), font));
    }

    static std::vector<std::u16string> Items(HWND list)
    {
        std::vector<std::u16string> items;
        const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            // LB_GETTEXT takes no buffer size, so an entry must fit in 127 characters and its NUL.
            WCHAR text[128] = {};
            SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            items.push_back(text);
        }
        return items;
    }

    // A font module whose directory offers `names` (code page 1252), in place of the package's.
    void ReplaceFontModule(const std::vector<std::u16string>& names)
    {
        std::vector<DirectoryFont> fonts;
        for (const std::u16string& name : names)
            fonts.push_back({name, 1252, kResidentOfferedForSubstitution | kResidentVariablePitch});
        const std::vector<BYTE> directory = DeviceFontDirectory(fonts);
        const std::vector<BYTE> res = BuildRes({{kDeviceFontDirectoryType, kDeviceFontDirectoryId, 0, directory}});
        // The installed file is the package's own (a link): it is replaced, never written in place.
        std::filesystem::remove(host::LinuxPathOf(fontModule_));
        std::ofstream(host::LinuxPathOf(fontModule_), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(res.data()), static_cast<std::streamsize>(res.size()));
    }

    DefinitionView* view_ = nullptr;
    std::u16string path_;
    std::u16string fontModule_;
};

// The dialog is cancelled because the test only looks. Before a face is chosen no font is
// selected, hence -1. The font list is compared whole and in order, while the screen faces are
// each counted once, so other faces may be listed too.
TEST_F(FontSubstitutionDialog, ListsTheScreenFacesAndTheOfferedResidentFonts)
{
    std::vector<std::u16string> faces, fonts;
    RunDialog([&](HWND dialog) {
        faces = Items(host::FindControl(dialog, kFaces));
        fonts = Items(host::FindControl(dialog, kFonts));
        EXPECT_EQ(-1, SendMessageW(host::FindControl(dialog, kFonts), LB_GETCURSEL, 0, 0));
    }, false);
    EXPECT_EQ((std::vector<std::u16string>{kNone, u"Courier", u"CG Times", u"Univers", u"Letter Gothic"}), fonts);
    for (const char16_t* face : {u"Liberation Sans", u"Liberation Serif", u"Liberation Mono", u"WenQuanYi Zen Hei"})
        EXPECT_EQ(1, std::count(faces.begin(), faces.end(), face)) << std::string(face, face + 5);
}

TEST_F(FontSubstitutionDialog, ChoosingAFontAppendsTheMappingAndNoneRemovesIt)
{
    RunDialog([](HWND dialog) {
        Map(dialog, u"Liberation Sans", u"Univers");
        Map(dialog, u"Liberation Mono", u"Courier");
        Map(dialog, u"Liberation Sans", u"CG Times");
    });
    // Liberation Sans was mapped twice. The second choice replaced Univers with CG Times in the
    // first entry instead of adding a third, so it still stands before Liberation Mono.
    EXPECT_EQ((std::vector<Mapping>{{u"Liberation Sans", u"CG Times", 2}, {u"Liberation Mono", u"Courier", 0}}),
              Stored());
    EXPECT_TRUE(host::MessageBoxes().empty());
    // The stored mapping is shown again; the none entry takes it out.
    LRESULT shown = -2;
    // The starting value -2 differs from the -1 of an empty selection, so a script that did not
    // run cannot pass for one.
    RunDialog([&](HWND dialog) {
        EXPECT_TRUE(host::UserSelectText(host::FindControl(dialog, kFaces), u"Liberation Sans"));
        shown = SendMessageW(host::FindControl(dialog, kFonts), LB_GETCURSEL, 0, 0);
        EXPECT_TRUE(host::UserSelectText(host::FindControl(dialog, kFonts), kNone));
    });
    // This is the list row, not the stored value, though both are 2 here: none is row 0, Courier
    // row 1 and CG Times row 2.
    EXPECT_EQ(2, shown);
    EXPECT_EQ((std::vector<Mapping>{{u"Liberation Mono", u"Courier", 0}}), Stored());
}

// Removing the mapping would leave Liberation Serif to the resident font of the same name, so
// choosing none stores an explicit entry with -1. Liberation Sans has no such namesake and gets no
// entry.
TEST_F(FontSubstitutionDialog, NoneKeepsTheFaceFromASameNamedResidentFont)
{
    ReplaceFontModule({u"Univers", u"Liberation Serif"});
    RunDialog([](HWND dialog) {
        Map(dialog, u"Liberation Serif", u"Univers");
        Map(dialog, u"Liberation Serif", kNone);
        Map(dialog, u"Liberation Sans", kNone);   // no mapping yet: nothing changes
    });
    EXPECT_EQ((std::vector<Mapping>{{u"Liberation Serif", kNone, -1}}), Stored());
}

TEST_F(FontSubstitutionDialog, WarningsForDoubleByteAndPitchMismatchesKeepTheMapping)
{
    const struct {
        const char16_t* face;
        const char16_t* font;
        std::vector<std::u16string> warnings;
    } rows[] = {
        {u"Liberation Sans", u"Univers", {}},
        {u"Liberation Mono", u"Univers",
         {u"The printer font chosen and the TrueType font differ in pitch. Text may be spaced differently."}},
        {u"Liberation Sans", kNone, {}},
    };
    // The rows build on each other through the file: the first maps Liberation Sans and the third
    // removes it again, so that face is absent from the final table.
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.face, row.face + 15));
        // The host's message boxes add up over the whole test, so each round looks just at those
        // past this count.
        const size_t before = host::MessageBoxes().size();
        RunDialog([&](HWND dialog) { Map(dialog, row.face, row.font); });
        std::vector<std::u16string> shown;
        const std::vector<host::MessageBoxRecord> boxes = host::MessageBoxes();
        for (size_t i = before; i < boxes.size(); ++i) {
            const host::MessageBoxRecord& box = boxes[i];
            EXPECT_EQ(u"Printer settings", box.caption);
            EXPECT_EQ(static_cast<UINT>(MB_ICONEXCLAMATION), box.type);
            shown.push_back(box.text);
        }
        EXPECT_EQ(row.warnings, shown);
    }
    const size_t before = host::MessageBoxes().size();
    RunDialog([](HWND dialog) { Map(dialog, u"WenQuanYi Zen Hei", u"Courier"); });
    // This must be fatal, since the next check indexes the first new box. Further boxes would not
    // fail the test.
    ASSERT_LT(before, host::MessageBoxes().size());
    EXPECT_EQ(u"The printer font chosen has no double-byte characters. Text in this font may not print correctly.",
              host::MessageBoxes()[before].text);
    EXPECT_EQ((std::vector<Mapping>{{u"Liberation Mono", u"Univers", 5}, {u"WenQuanYi Zen Hei", u"Courier", 0}}),
              Stored());
}

TEST_F(FontSubstitutionDialog, CancelKeepsTheStoredTable)
{
    Store({{u"Liberation Mono", u"Courier", 0}});
    // One edit adds a mapping and the other removes the stored one, so both kinds have to be
    // undone by Cancel.
    RunDialog([](HWND dialog) {
        Map(dialog, u"Liberation Sans", u"Univers");
        Map(dialog, u"Liberation Mono", kNone);
    }, false);
    EXPECT_EQ((std::vector<Mapping>{{u"Liberation Mono", u"Courier", 0}}), Stored());
    // The sheet's table went back to the file's: a later OK writes nothing of the cancelled edits.
    RunDialog([](HWND) {});
    EXPECT_EQ((std::vector<Mapping>{{u"Liberation Mono", u"Courier", 0}}), Stored());
}

TEST_F(FontSubstitutionDialog, SavingKeepsReadOnlyTablesOnceAndRewritesTheUsersTables)
{
    Store({{u"Liberation Serif", u"CG Times", 2, true}, {u"Liberation Mono", u"Courier", 0},
           {u"Liberation Sans", u"Univers", 5}, {u"DejaVu Sans", u"Univers", 5, true}});
    // The second pass starts from what the first one saved. It would show read-only tables being
    // written again as duplicates, or the order changing from save to save. The expected order
    // puts the two read-only tables first, then the user's, each group in its original sequence.
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        RunDialog([](HWND dialog) { Map(dialog, u"Liberation Mono", u"Letter Gothic"); });
        EXPECT_EQ((std::vector<Mapping>{{u"Liberation Serif", u"CG Times", 2, true},
                                        {u"DejaVu Sans", u"Univers", 5, true},
                                        {u"Liberation Mono", u"Letter Gothic", 7},
                                        {u"Liberation Sans", u"Univers", 5}}),
                  Stored());
    }
}

// The module is removed before the dialog opens, so no resident font can be offered. Choosing none
// for a face without a mapping must still leave the store empty.
TEST_F(FontSubstitutionDialog, WithoutAFontModuleOnlyTheNoneEntry)
{
    std::filesystem::remove(host::LinuxPathOf(fontModule_));
    std::vector<std::u16string> fonts;
    RunDialog([&](HWND dialog) {
        fonts = Items(host::FindControl(dialog, kFonts));
        Map(dialog, u"Liberation Sans", kNone);
    });
    EXPECT_EQ((std::vector<std::u16string>{kNone}), fonts);
    EXPECT_TRUE(Stored().empty());
}

}  // namespace
