// The driver's file table: paths by folder code, the first entry of a kind,
// per-user files and the capability INI's helper names.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/database/driver_file_table.h"
#include "tests/support/driver_fixture.h"

namespace {

// Fixture with one file list that covers the lookup rules: several folder codes, an entry without
// a kind, kinds that occur twice and a code that stands for no folder. The tests share the list,
// so changing an entry or its order affects their expected paths.
class FileTable : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        // Ten entries stand under a count of 9, and the tenth, kind 45, is still found, so the
        // attribute does not limit the list.
        WriteDriverFile(u"LIST.XML",
                        "<?xml version=\"1.0\"?>\n"
                        "<FileList><DriverName>ZBN36 Colour Laser</DriverName>"
                        "<ModuleName>Mod</ModuleName><Destination>Dest</Destination><Files count=\"9\">"
                        "<File kind=\"4\" location=\"1\">a.xml</File>"
                        "<File kind=\"12\" location=\"1\">cap.ini</File>"
                        "<File location=\"2\">second.ini</File>"          // takes kind 12 from before
                        "<File kind=\"39\" location=\"7\">u.ini</File>"
                        "<File kind=\"13\" location=\"8\">user.xmd</File>"
                        "<File kind=\"9\" location=\"6\">def.xmd</File>"
                        "<File kind=\"33\" location=\"10\">img.dll</File>"
                        "<File kind=\"43\" location=\"5\">sets.xmd</File>"
                        "<File kind=\"43\" location=\"3\">later.xmd</File>"
                        "<File kind=\"45\" location=\"99\">odd.ini</File>"
                        "</Files></FileList>");
        AddDriverAndPrinter(u"LIST.XML");
    }
};

// Makes a missing path comparable and printable, since a string cannot be built from a null
// pointer.
std::u16string Or(const WCHAR* text)
{
    return text != nullptr ? std::u16string(text) : u"<null>";
}

}  // namespace

TEST_F(FileTable, PathsByLocation)
{
    DriverFileTable table(printer_, info_);
    struct Row { UINT kind; const char16_t* path; };
    // Code 1 is the driver folder, 6 the module's folder under ProgramData and 10 the folder above
    // it. The unknown code 99 gives an empty folder, which leaves a backslash and the file name.
    // Kind 2 has no entry at all.
    const Row rows[] = {
        {4, u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\a.xml"},
        {12, u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\cap.ini"},   // the first of its kind
        {9, u"C:\\ProgramData\\Dest\\Mod\\def.xmd"},
        {33, u"C:\\ProgramData\\Dest\\img.dll"},
        {45, u"\\odd.ini"},
        {39, u"<null>"},   // per user
        {13, u"<null>"},   // per-user roaming: never a rootless path
        {43, u"<null>"},   // the first entry is per user, even with a later shared one
        {2, u"<null>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        EXPECT_EQ(std::u16string(row.path), Or(table.FindFile(row.kind)));
    }
    // The shared data folder is expected to exist once kind 9 has been looked up, so a caller can
    // create the file straight away.
    EXPECT_TRUE(std::filesystem::is_directory(host::LinuxPathOf(u"C:\\ProgramData\\Dest\\Mod")));
    EXPECT_EQ(nullptr, DriverFileTable(printer_, nullptr).FindFile(4));
}

TEST_F(FileTable, UserFilePathCreatesItsFolders)
{
    DriverFileTable table(printer_, info_);
    // 260 characters, the size of MAX_PATH; the call takes no length, so the caller has to provide
    // that much room.
    WCHAR path[260];
    std::u16string expected = u"C:\\Users\\User\\AppData\\Local\\Dest\\Mod\\u.ini";
    // The result counts the terminator, hence the + 1, which leaves 0 free to mean failure.
    EXPECT_EQ(expected.size() + 1, table.GetUserFilePath(path));
    EXPECT_EQ(expected, std::u16string(path));
    EXPECT_TRUE(std::filesystem::is_directory(host::LinuxPathOf(u"C:\\Users\\User\\AppData\\Local\\Dest\\Mod")));
    EXPECT_EQ(0u, table.GetUserFilePath(nullptr));
}

TEST_F(FileTable, JobInfoHelperBesideTheLibrary)
{
    // The name is found in two steps: [Capability] maps the driver name to the section Model36,
    // and the key is then read there. The file is the first kind 12 entry of the list.
    WriteDriverFile(u"cap.ini", "[Capability]\r\nZBN36 Colour Laser=Model36\r\n[Model36]\r\nJobInfoWMK=wmk.exe\r\n");
    DriverFileTable table(printer_, info_);
    WCHAR out[260];
    UINT length = table.GetJobInfoWmkPath(u"JobInfoWMK", out, 260);
    ASSERT_GT(length, 0u);
    std::u16string path(out);
    EXPECT_EQ(length, path.size() + 1);
    // Compares the last eight characters, the backslash and "wmk.exe", so the test does not depend
    // on the folder in front.
    EXPECT_EQ(u"\\wmk.exe", path.substr(path.size() - 8));

    // A marker that must survive the next call: a missing key returns 0 and leaves the buffer
    // untouched.
    out[0] = u'#';
    EXPECT_EQ(0u, table.GetJobInfoWmkPath(u"Missing", out, 260));
    EXPECT_EQ(u'#', out[0]);
    EXPECT_EQ(0u, table.GetJobInfoWmkPath(u"JobInfoWMK", nullptr, 260));
}
