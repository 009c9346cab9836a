// The file dialogs answered by the queued path, and the clipboard of the headless desktop.
#include "host/testing.h"

#include <commdlg.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Each test starts on a reset host with a fresh sandbox, so queued answers, dialog records and
// files of an earlier test can't change what a dialog returns here.
class FileDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::ResetHost();
        host::MakeFreshSandbox();
    }
    // The returned record keeps the caller's path pointer, and the dialog writes its result there,
    // so the buffer has to outlive the record. The size counts WCHARs, not bytes.
    static OPENFILENAMEW Request(WCHAR* path, DWORD size, DWORD flags, LPCWSTR extension)
    {
        OPENFILENAMEW ofn = {};
        ofn.lStructSize = sizeof(ofn);
        // Labels and patterns alternate, each ended by a NUL. The literal's own terminator
        // supplies the second NUL that closes the list.
        ofn.lpstrFilter = u"Text(*.txt)\0*.txt\0All\0*.*\0";
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = path;
        ofn.nMaxFile = size;
        ofn.Flags = flags;
        ofn.lpstrDefExt = extension;
        return ofn;
    }
};

TEST_F(FileDialogsTest, TheQueuedPathIsTheUsersPick)
{
    const struct {
        const char* what;
        bool save;
        std::u16string answer;
        // Passed as nMaxFile for a 260-character array, so a row may claim less than 260 but not
        // more.
        DWORD size;
        DWORD flags;
        BOOL result;
        std::u16string path;
        DWORD error;
    } rows[] = {
        {"default extension added", true, u"C:\\out\\list", 260, OFN_OVERWRITEPROMPT, TRUE, u"C:\\out\\list.txt", 0},
        {"own extension kept", true, u"C:\\out\\list.log", 260, 0, TRUE, u"C:\\out\\list.log", 0},
        {"a dot in a folder name only", true, u"C:\\o.d\\list", 260, 0, TRUE, u"C:\\o.d\\list.txt", 0},
        {"cancelled", true, u"", 260, 0, FALSE, u"", 0},
        {"buffer exactly the path and NUL", true, u"C:\\a.txt", 9, 0, TRUE, u"C:\\a.txt", 0},
        {"buffer one short", true, u"C:\\a.txt", 8, 0, FALSE, u"", FNERR_BUFFERTOOSMALL},
        {"open: a missing file is never returned", false, u"C:\\missing.txt", 260, OFN_FILEMUSTEXIST, FALSE, u"", 0},
        {"open: an existing file", false, u"C:\\here.txt", 260, OFN_FILEMUSTEXIST, TRUE, u"C:\\here.txt", 0},
    };
    // Of the two paths asked for with OFN_FILEMUSTEXIST, this one is created and the other is left
    // out of the fresh sandbox.
    std::ofstream(host::LinuxPathOf(u"C:\\here.txt")) << "x";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Zeroed again for each row, so a cancelled or refused dialog can be checked as leaving an
        // empty path.
        WCHAR path[260] = {};
        OPENFILENAMEW ofn = Request(path, row.size, row.flags, u"txt");
        host::AnswerNextFileDialog(row.answer);
        EXPECT_EQ(row.result, row.save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn));
        EXPECT_EQ(row.path, std::u16string(path));
        // Cancel and failure both return FALSE; the extended error tells them apart, 0 for a
        // cancel. "C:\a.txt" has 8 characters, so 9 holds it with its NUL and 8 gives
        // FNERR_BUFFERTOOSMALL.
        EXPECT_EQ(row.error, CommDlgExtendedError());
    }
    // Cancelled and refused dialogs are recorded too, so there is one record per row, in call
    // order. The records are fetched before the further dialogs below add to them.
    const std::vector<host::FileDialogRecord> requests = host::FileDialogs();
    ASSERT_EQ(std::size(rows), requests.size());
    EXPECT_EQ(u"Text(*.txt)|*.txt|All|*.*|", requests[0].filter);
    EXPECT_EQ(static_cast<DWORD>(OFN_OVERWRITEPROMPT), requests[0].flags);
    EXPECT_EQ(u"txt", requests[0].defaultExtension);
    EXPECT_FALSE(requests.back().save);

    // Nothing queued: the user cancels; a record of another size fails.
    WCHAR path[260] = {};
    OPENFILENAMEW ofn = Request(path, 260, 0, nullptr);
    EXPECT_FALSE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(0u, CommDlgExtendedError());
    ofn.lStructSize = 88;
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(static_cast<DWORD>(CDERR_STRUCTSIZE), CommDlgExtendedError());
}

// The length includes the NUL, which is copied with the text. A movable handle is not an address,
// hence the lock around the copy. The caller owns the block until SetClipboardData accepts it.
HGLOBAL TextBlock(const char* text, UINT flags = GMEM_MOVEABLE)
{
    const SIZE_T size = std::strlen(text) + 1;
    HGLOBAL block = GlobalAlloc(flags, size);
    std::memcpy(GlobalLock(block), text, size);
    GlobalUnlock(block);
    return block;
}

TEST_F(FileDialogsTest, ClipboardTakesAMovableBlockAfterEmpty)
{
    // Not open, or open and not emptied: refused, the block still the caller's.
    HGLOBAL first = TextBlock("first");
    EXPECT_EQ(nullptr, SetClipboardData(CF_TEXT, first));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(nullptr, SetClipboardData(CF_TEXT, first));
    EXPECT_EQ(static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN), GetLastError());
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL fixed = TextBlock("fixed", GMEM_FIXED);
    EXPECT_EQ(nullptr, SetClipboardData(CF_TEXT, fixed));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    // A refused block stays with the caller, who has to free it.
    GlobalFree(fixed);
    // From here the clipboard owns the block, so it is not freed below.
    EXPECT_EQ(first, SetClipboardData(CF_TEXT, first));
    EXPECT_EQ(first, GetClipboardData(CF_TEXT));
    EXPECT_EQ(nullptr, GetClipboardData(CF_UNICODETEXT));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    const std::vector<BYTE> bytes = host::ClipboardBytes(CF_TEXT);
    // Length 6 takes in the NUL after the five letters, as TextBlock stored it.
    EXPECT_EQ(std::string("first", 6), std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(nullptr, GetClipboardData(CF_TEXT));   // not open

    // A new owner empties it; a failed open is ERROR_ACCESS_DENIED.
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_TRUE(CloseClipboard());
    host::InjectFailure("OpenClipboard");
    EXPECT_FALSE(OpenClipboard(nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
}

}  // namespace
