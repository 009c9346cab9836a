// The settings list of the document sheet and its three outputs: the printed page, the
// clipboard's ANSI text and the UTF-16 text file.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "host/testing.h"
#include "tests/support/preferences_fixture.h"
#include "ui/features/settings_list.h"

namespace {

constexpr const char16_t* kPrinter = u"Settings List Printer";
constexpr const char16_t* kDriver = u"ZBN36 Colour Laser";
constexpr int kList = 20013;
constexpr int kSaveText = 20006;
constexpr int kCopy = 20007;
constexpr int kPrint = 20008;

// The colour mode's name is not in the string module (its block stays out of the English table).
const std::vector<std::u16string> kRowNames = {
    u"Paper size", u"Orientation",  u"Paper source", u"Copies",     u"Two-sided printing", u"Page layout",
    u"Print quality", u"", u"Media weight", u"Output bin", u"Watermark",         u"Job type"};

class SettingsList : public PreferencesTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenPackagePrinter(kDriver, kPrinter));
        std::filesystem::create_directories(host::LinuxPathOf(u"C:\\Users\\Public"));
    }

    // The settings page of the document sheet, with the user's actions there; Cancel at the end.
    // The rows the list shows ("name TAB value") are returned.
    std::vector<std::u16string> OnSettingsPage(const std::function<void(HWND page)>& user)
    {
        std::vector<std::u16string> rows;
        host::ScriptNextDialog([&](HWND sheet) {
            EXPECT_TRUE(host::UserClick(host::FindControlByText(sheet, u"Settings")));
            HWND list = host::FindControl(sheet, kList);
            ASSERT_NE(nullptr, list);
            const LRESULT count = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
            for (LRESULT i = 0; i < count; ++i)
                rows.push_back(ListViewText(list, static_cast<int>(i), 0) + u"\t" +
                               ListViewText(list, static_cast<int>(i), 1));
            user(GetParent(list));
            host::UserPressCancel(sheet);
        });
        const LONG size = DocumentPropertiesW(nullptr, printer_, Name(), nullptr, nullptr, 0);
        std::vector<BYTE> out(static_cast<size_t>(size), 0);
        DocumentPropertiesW(nullptr, printer_, Name(), reinterpret_cast<DEVMODEW*>(out.data()),
                            nullptr, DM_OUT_BUFFER | DM_PROMPT);
        return rows;
    }

    static std::u16string Joined(const std::vector<std::u16string>& rows)
    {
        std::u16string text;
        for (const std::u16string& row : rows)
            text += row + u"\r\n";
        return text;
    }

};

// The rows list the record's settings with their values; the two columns have their titles and widths.
TEST_F(SettingsList, RowsAndColumns)
{
    const std::vector<std::u16string> rows = OnSettingsPage([](HWND page) {
        HWND list = GetDlgItem(page, kList);
        EXPECT_NE(0, SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_FULLROWSELECT);
        const struct {
            const char16_t* title;
            int width;
        } columns[] = {{u"Setting", 305}, {u"Value", 200}};
        for (int i = 0; i < 2; ++i) {
            WCHAR title[64] = {};
            LVCOLUMNW column = {};
            column.mask = LVCF_TEXT | LVCF_WIDTH;
            column.pszText = title;
            column.cchTextMax = 64;
            ASSERT_NE(0, SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column)));
            EXPECT_EQ(std::u16string(columns[i].title), std::u16string(title));
            EXPECT_EQ(columns[i].width, column.cx);
        }
    });
    ASSERT_EQ(kRowNames.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(kRowNames[i], rows[i].substr(0, rows[i].find(u'\t'))) << i;
    EXPECT_EQ(u"Copies\t1", rows[3]);
    EXPECT_EQ(u"Paper size\tLetter", rows[0]);
}

// The text file holds each row and CR LF in UTF-16 little-endian, without byte-order mark or
// terminator; a cancelled file dialog writes nothing.
TEST_F(SettingsList, SaveAsText)
{
    const std::u16string path = u"C:\\Users\\Public\\settings";
    const std::vector<std::u16string> rows = OnSettingsPage([&](HWND page) {
        EXPECT_TRUE(host::UserClick(GetDlgItem(page, kSaveText)));   // cancelled
        host::AnswerNextFileDialog(path);
        EXPECT_TRUE(host::UserClick(GetDlgItem(page, kSaveText)));
    });
    const std::u16string expected = Joined(rows);
    std::ifstream file(host::LinuxPathOf(path + u".txt"), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(expected.size() * 2, bytes.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(static_cast<char>(expected[i] & 0xFF), bytes[2 * i]) << i;
        EXPECT_EQ(static_cast<char>(expected[i] >> 8), bytes[2 * i + 1]) << i;
    }
    const std::vector<host::FileDialogRecord> dialogs = host::FileDialogs();
    ASSERT_EQ(2u, dialogs.size());
    EXPECT_TRUE(dialogs[1].save);
    EXPECT_EQ(u"Text Files(*.txt)|*.txt|All Files (*.*)|*.*|", dialogs[1].filter);
    EXPECT_EQ(1u, dialogs[1].filterIndex);
    EXPECT_EQ(260u, dialogs[1].maxFile);
    EXPECT_EQ(static_cast<DWORD>(OFN_OVERWRITEPROMPT), dialogs[1].flags);
    EXPECT_EQ(u"txt", dialogs[1].defaultExtension);
    EXPECT_TRUE(host::MessageBoxes().empty());
}

// The clipboard gets the rows as ANSI text in a zero-filled block of 10000 bytes.
TEST_F(SettingsList, CopyToTheClipboard)
{
    const std::vector<std::u16string> rows =
        OnSettingsPage([](HWND page) { EXPECT_TRUE(host::UserClick(GetDlgItem(page, kCopy))); });
    const std::u16string text = Joined(rows);
    const std::vector<BYTE> block = host::ClipboardBytes(CF_TEXT);
    ASSERT_EQ(10000u, block.size());
    std::vector<BYTE> expected(10000, 0);
    for (size_t i = 0; i < text.size(); ++i)
        expected[i] = static_cast<BYTE>(text[i]);
    EXPECT_EQ(expected, block);
}

// Printing makes a one-page job "PrinterSetting" on the sheet's printer.
TEST_F(SettingsList, Print)
{
    host::ClearPrintJobs();
    OnSettingsPage([](HWND page) { EXPECT_TRUE(host::UserClick(GetDlgItem(page, kPrint))); });
    const std::vector<host::PrintJob> jobs = host::PrintJobs();
    ASSERT_EQ(1u, jobs.size());
    EXPECT_EQ(u"PrinterSetting", jobs[0].documentName);
    EXPECT_EQ(std::u16string(kPrinter), jobs[0].printerName);
    EXPECT_EQ(1u, jobs[0].pages);
    EXPECT_TRUE(jobs[0].ended);
    EXPECT_FALSE(jobs[0].bytes.empty());
    EXPECT_TRUE(host::MessageBoxes().empty());
}

// A print, clipboard or file that fails is reported to the user.
TEST_F(SettingsList, FailuresAreReported)
{
    const struct {
        const char* fault;
        int button;
        const char16_t* message;
    } rows[] = {
        {"CreateDCW", kPrint, u"The settings list could not be printed."},
        {"StartDocW", kPrint, u"The settings list could not be printed."},
        {"OpenClipboard", kCopy, u"The settings list could not be copied to the clipboard."},
        {"SetClipboardData", kCopy, u"The settings list could not be copied to the clipboard."},
        {"GlobalAlloc", kCopy, u"The settings list could not be copied to the clipboard."},
        {"CreateFileW", kSaveText, u"The file could not be read or written."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fault);
        const size_t before = host::MessageBoxes().size();
        OnSettingsPage([&](HWND page) {
            if (row.button == kSaveText)
                host::AnswerNextFileDialog(u"C:\\Users\\Public\\failed.txt");
            host::InjectFailure(row.fault);
            EXPECT_TRUE(host::UserClick(GetDlgItem(page, row.button)));
            host::ClearFaults();
        });
        const std::vector<host::MessageBoxRecord> boxes = host::MessageBoxes();
        ASSERT_EQ(before + 1, boxes.size());
        EXPECT_EQ(std::u16string(row.message), boxes.back().text);
    }
}

// In a double-byte code page the text is cut to whole characters within the block's first
// 9999 bytes and always terminated.
TEST_F(SettingsList, ClipboardTextIsBoundedInEveryCodePage)
{
    host::SetAnsiCodePage(932);
    const std::u16string wide(6000, u'\u65E5');
    const struct {
        const char* what;
        std::u16string text;
        size_t bytes;   // of text before the NUL
    } rows[] = {
        {"even: the last character would need the NUL's byte", wide, 9998},
        {"odd: the last character ends at byte 9999", u"a" + wide, 9999},
        {"short", u"a\u65E5b", 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(PutTextOnClipboard(row.text));
        const std::vector<BYTE> block = host::ClipboardBytes(CF_TEXT);
        ASSERT_EQ(10000u, block.size());
        EXPECT_EQ(0, block[row.bytes]);
        EXPECT_NE(0, block[row.bytes - 1]);
        // No lead byte is left without its trail byte.
        size_t at = row.text[0] == u'a' ? 1 : 0;
        while (at < row.bytes)
            at += block[at] >= 0x81 ? 2 : 1;
        EXPECT_EQ(row.bytes, at);
    }
    host::SetAnsiCodePage(1252);
}

}  // namespace
