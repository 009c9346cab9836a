// The watermark list as a user works it in the printing preferences: new, edit and delete in
// dialog 10015, then OK or Cancel; what reaches the user-data store and the document, and what
// the preview is fed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/database/setting_ids.h"
#include "common/devmode/private_devmode.h"
#include "common/devmode/setting_block.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "common/stores/setting_store.h"
#include "host/testing.h"
#include "tests/support/host_fixture.h"
#include "ui/controls/watermark_preview.h"

namespace {

// Plays a user through the printing preferences and checks three results: the tables in the
// user-data file, the returned DEVMODE and the state behind the preview window. SetUp installs a
// printer and takes its default DEVMODE as the input of each run. RunList opens the sheet, lets a
// test act in the watermark list, closes the list with OK or Cancel and the sheet with OK. A
// dialog blocks the call that opens it, so the script for a dialog or message box is queued before
// the click that brings it up.
constexpr const char16_t* kPrinter = u"Watermark Printer";
constexpr const char16_t* kDriver = u"ZBN36 Colour Laser";
constexpr const char16_t* kPage = u"Watermark, overlay and job";
constexpr int kListButton = 2122;
constexpr int kList = 2130;
constexpr int kNew = 2131;
constexpr int kEdit = 1256;
constexpr int kDelete = 1255;
constexpr int kPreview = 1253;
constexpr int kRecordText = 2132;
// WriteStore gives this one number to its block in each of the three categories, so a table is
// identified by category and number together.
constexpr INT kStored = 100;

INT Id(SettingId id)
{
    return static_cast<INT>(id);
}

// A copy of what a test compares, so that no store or block has to stay alive after the reading.
// The text stays empty for the other categories.
struct StoredTable {
    UINT category;
    INT number;
    std::u16string text;   // the watermark text of a class-3 table
};

class WatermarkList : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        InstallPackagePrinter(kDriver, kPrinter, true);
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, nullptr));
        info_ = GetPrinterInfo2(printer_);
        // A failed ASSERT leaves only SetUp, and TearDown still runs, which is why the fields
        // start out null.
        ASSERT_NE(nullptr, info_);
        view_ = new DefinitionView(printer_, info_);
        path_ = DriverFileTable(printer_, info_).FindFile(static_cast<UINT>(FileKind::UserData));
        ASSERT_FALSE(path_.empty());
        // The folder has to exist before a test writes the file, whether through the store or with
        // a plain stream.
        std::filesystem::create_directories(std::filesystem::path(host::LinuxPathOf(path_)).parent_path());
        // With mode 0 and no buffers the call returns the bytes needed for the whole DEVMODE, the
        // driver's private part included.
        const LONG size = DocumentPropertiesW(nullptr, printer_, Name(), nullptr, nullptr, 0);
        ASSERT_GT(size, 0);
        input_.assign(static_cast<size_t>(size), 0);
        // Without DM_IN_PROMPT this fills the buffer with the default settings and shows no
        // dialog.
        ASSERT_EQ(IDOK, DocumentPropertiesW(nullptr, printer_, Name(), Dm(input_), nullptr, DM_OUT_BUFFER));
    }
    void TearDown() override
    {
        // Released in the reverse order of SetUp: the view was built on the printer handle and
        // info_, so it goes first.
        delete view_;
        MemFree(info_);
        ClosePrinter(printer_);
        HostTest::TearDown();
    }

    static LPWSTR Name() { return const_cast<LPWSTR>(kPrinter); }
    // The pointer is good only as long as the vector is not resized.
    static DEVMODEW* Dm(std::vector<BYTE>& bytes) { return reinterpret_cast<DEVMODEW*>(bytes.data()); }

    // A store with the watermark "CONFIDENTIAL" (100, angle -90), a custom paper and an overlay.
    void WriteStore()
    {
        SettingStore store(view_, path_.c_str());
        for (UINT category : {kCategoryWatermark, kCategoryCustomPaper, kCategoryOverlay}) {
            SettingBlock* block = BuildSettingBlock(view_, category, kStored);
            ASSERT_NE(nullptr, block);
            if (category == kCategoryWatermark) {
                SetSettingString(block, Id(SettingId::WatermarkRecText), u"CONFIDENTIAL");
                SetSettingDword(block, Id(SettingId::WatermarkRecSize), 48);
                // The setting is a DWORD, so -90 is stored as 0xFFFFFFA6; the preview test expects
                // it back as 270.
                SetSettingDword(block, Id(SettingId::WatermarkRecAngle), static_cast<DWORD>(-90));
            }
            ASSERT_TRUE(store.WriteBlock(block, kStoreAppend));
            MemFree(block);
        }
        // StoredTables opens its own store on the same path, so the blocks have to be saved before
        // it can find them.
        ASSERT_TRUE(store.Save());
    }

    // Reads the file afresh and lists the tables in the fixed order paper, watermark, overlay.
    // After WriteStore the watermark is therefore at index 1, which the tests rely on.
    std::vector<StoredTable> StoredTables()
    {
        SettingStore store(view_, path_.c_str());
        std::vector<StoredTable> tables;
        for (UINT category : {kCategoryCustomPaper, kCategoryWatermark, kCategoryOverlay}) {
            INT ids[16] = {};
            const UINT count = store.CountBlocks(category, ids, 16);
            // The second bound keeps the loop inside ids should the count exceed the 16 numbers
            // there is room for.
            for (UINT i = 0; i < count && i < 16; ++i) {
                SettingBlock* block = store.ReadBlock(category, ids[i], kStoreById);
                std::u16string text;
                if (block != nullptr && category == kCategoryWatermark) {
                    const WCHAR* t = GetSettingString(block, Id(SettingId::WatermarkRecText));
                    // The text is copied here because t points at the block's string and the block
                    // is freed below.
                    text = t != nullptr ? t : u"";
                }
                tables.push_back({category, ids[i], text});
                MemFree(block);
            }
        }
        return tables;
    }

    // Opens the preferences, runs `inList` in the watermark list, ends it with `listButton` and
    // the sheet with OK; the returned DEVMODE.
    std::vector<BYTE> RunList(const std::function<void(HWND)>& inList, bool listOk)
    {
        std::vector<BYTE> out(input_.size(), 0);
        host::ScriptNextDialog([&](HWND sheet) {
            EXPECT_TRUE(host::UserClick(host::FindControlByText(sheet, kPage)));
            // Queued from inside the sheet's own script, since the list opens only at the button
            // click that follows.
            host::ScriptNextDialog([&](HWND list) {
                inList(list);
                listOk ? host::UserPressOk(list) : host::UserPressCancel(list);
            });
            EXPECT_TRUE(host::UserClick(host::FindControl(sheet, kListButton)));
            // The sheet ends with OK even when the list was cancelled, so a cancelled list is
            // judged by a DEVMODE that was really returned.
            host::UserPressOk(sheet);
        });
        EXPECT_EQ(IDOK, DocumentPropertiesW(nullptr, printer_, Name(), Dm(out), Dm(input_),
                                            DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT));
        return out;
    }

    static void NewRecord(HWND list, const char16_t* text)
    {
        host::ScriptNextDialog([text](HWND editor) {
            EXPECT_TRUE(host::UserType(host::FindControl(editor, kRecordText), text));
            host::UserPressOk(editor);
        });
        EXPECT_TRUE(host::UserClick(host::FindControl(list, kNew)));
    }

    // Rows count from 0. The row is selected first, because the edit button works on the
    // selection.
    static void EditRecord(HWND list, int row, const char16_t* text)
    {
        EXPECT_TRUE(host::UserSelect(host::FindControl(list, kList), row));
        NewRecordBy(list, kEdit, text);
    }

    // Does the same as NewRecord for a button of the caller's choice; the editor's script is
    // queued, then the click opens it.
    static void NewRecordBy(HWND list, int button, const char16_t* text)
    {
        host::ScriptNextDialog([text](HWND editor) {
            EXPECT_TRUE(host::UserType(host::FindControl(editor, kRecordText), text));
            host::UserPressOk(editor);
        });
        EXPECT_TRUE(host::UserClick(host::FindControl(list, button)));
    }

    static WatermarkPreviewState PreviewState(HWND dialog)
    {
        HWND preview = host::FindControl(dialog, kPreview);
        // The preview window keeps a global memory handle in its extra bytes at offset 0.
        auto handle = reinterpret_cast<HGLOBAL>(GetWindowLongPtrW(preview, 0));
        WatermarkPreviewState copy{};
        // The state is copied under the lock so that the caller may read it after the unlock. If
        // the lock fails, the zeroed copy is returned.
        if (auto* state = static_cast<WatermarkPreviewState*>(GlobalLock(handle))) {
            copy = *state;
            GlobalUnlock(handle);
        }
        return copy;
    }

    std::u16string DocumentText(std::vector<BYTE>& devmode)
    {
        DevmodeAccessor accessor(view_, Dm(devmode));
        const WCHAR* text = accessor.GetString(SettingId::WatermarkText);
        return text != nullptr ? text : u"";
    }
    INT DocumentInt(std::vector<BYTE>& devmode, SettingId id)
    {
        DevmodeAccessor accessor(view_, Dm(devmode));
        return accessor.GetInt(id);
    }

    HANDLE printer_ = nullptr;
    PRINTER_INFO_2W* info_ = nullptr;
    DefinitionView* view_ = nullptr;
    // A Windows path; host::LinuxPathOf turns it into one that the standard file functions can
    // open.
    std::u16string path_;
    // The default DEVMODE from SetUp, handed to each run as input and compared with the output
    // after a cancel.
    std::vector<BYTE> input_;
};

TEST_F(WatermarkList, AddEditAndDeleteLeaveExactlyTheUsersWatermarksAndChooseOne)
{
    WriteStore();
    std::vector<BYTE> out = RunList(
        [](HWND list) {
            NewRecord(list, u"DRAFT");                    // a new record, chosen
            // CONFIDENTIAL is row 0 and DRAFT, just added, is row 1. Once row 0 is deleted, the
            // edited copy moves up to row 0.
            EditRecord(list, 1, u"DRAFT COPY");           // its edited copy replaces it at once
            host::AnswerNextMessageBox(IDYES);
            EXPECT_TRUE(host::UserSelect(host::FindControl(list, kList), 0));
            EXPECT_TRUE(host::UserClick(host::FindControl(list, kDelete)));   // CONFIDENTIAL, after asking
            EXPECT_TRUE(host::UserSelect(host::FindControl(list, kList), 0));  // the copy is the one left
        },
        true);
    const std::vector<StoredTable> tables = StoredTables();
    // Custom paper, one watermark and overlay: an edit that kept the old DRAFT beside its copy
    // would make four.
    ASSERT_EQ(3u, tables.size());
    EXPECT_EQ(kCategoryCustomPaper, tables[0].category) << "the other classes stay";
    EXPECT_EQ(kCategoryWatermark, tables[1].category);
    EXPECT_EQ(u"DRAFT COPY", tables[1].text);
    EXPECT_EQ(kCategoryOverlay, tables[2].category);
    // The number is taken from the store, as the test does not fix which one a new record gets;
    // the document must point at the same one.
    EXPECT_EQ(tables[1].number, DocumentInt(out, SettingId::WatermarkSelection));
    EXPECT_EQ(u"DRAFT COPY", DocumentText(out));
    const std::vector<host::MessageBoxRecord> boxes = host::MessageBoxes();
    // Only the deletion may ask; adding and editing must not bring up a message box.
    ASSERT_EQ(1u, boxes.size());
}

// The deletion is confirmed inside the list, yet cancelling the list must undo it together with
// the new record.
TEST_F(WatermarkList, CancelKeepsTheStoreAndTheDocument)
{
    WriteStore();
    const std::vector<StoredTable> before = StoredTables();
    std::vector<BYTE> out = RunList(
        [](HWND list) {
            NewRecord(list, u"DRAFT");
            host::AnswerNextMessageBox(IDYES);
            EXPECT_TRUE(host::UserSelect(host::FindControl(list, kList), 0));
            EXPECT_TRUE(host::UserClick(host::FindControl(list, kDelete)));
        },
        false);
    const std::vector<StoredTable> after = StoredTables();
    // An ASSERT, because the next check indexes the second table.
    ASSERT_EQ(before.size(), after.size());
    EXPECT_EQ(u"CONFIDENTIAL", after[1].text);
    EXPECT_EQ(DocumentInt(input_, SettingId::WatermarkSelection), DocumentInt(out, SettingId::WatermarkSelection));
}

TEST_F(WatermarkList, AStoreThatDoesNotLoadIsNeverOverwritten)
{
    const std::string linux = host::LinuxPathOf(path_);
    {
        // The inner scope closes the stream, so the bytes are in the file before the dialogs open
        // it.
        std::ofstream broken(linux, std::ios::binary);
        broken << "<DataTables><DataClass class=\"2\">";   // cut short: not XML
    }
    std::vector<BYTE> out = RunList([](HWND list) { NewRecord(list, u"DRAFT"); }, true);
    std::ifstream kept(linux, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ("<DataTables><DataClass class=\"2\">", bytes) << "the other classes it may hold are not dropped";
    EXPECT_EQ(u"DRAFT", DocumentText(out)) << "the document still takes the chosen watermark";
}

TEST_F(WatermarkList, PreviewIsFedTheChosenRecordAndThePaperInPoints)
{
    WriteStore();
    RunList(
        [](HWND list) {
            EXPECT_TRUE(host::UserSelect(host::FindControl(list, kList), 0));
            // Read while the list is still open, since the preview window and its state belong to
            // the dialog.
            const WatermarkPreviewState state = PreviewState(list);
            EXPECT_EQ(u"CONFIDENTIAL", std::u16string(state.text));
            EXPECT_EQ(270, state.angle) << "-90 degrees turned into 0..359";
            EXPECT_EQ(48, state.fontSize);
            EXPECT_NE(0, state.pageWidth);
            EXPECT_LT(state.pageWidth, state.pageHeight) << "portrait";
            if (HDC dc = GetDC(list)) {   // the font goes with the dialog's DC
                ReleaseDC(list, dc);
                // MulDiv(96, 48, 72) is 64, so 48 points at 96 dpi give -64; a negative height
                // asks for the character height without internal leading.
                EXPECT_EQ(-MulDiv(96, 48, 72), state.font.lfHeight);
            }
            EXPECT_NE(nullptr, state.module);
        },
        false);
}

}  // namespace
