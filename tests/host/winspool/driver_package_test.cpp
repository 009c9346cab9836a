// host::InstallDriverPackage: which package files reach the driver directory's version
// folder and under which names, linked or copied, and the driver that GetPrinterDriverW
// then reports; writes to an installed file never reach the package.
#include "tests/support/host_fixture.h"

#include <windows.h>
#include <winspool.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Writes a small package of source and build files under the sandbox root, installs it with
// host::InstallDriverPackage and compares the version folder with what went in. The fixture lays
// the files down and Package() describes them, so a test varies the package by rewriting files or
// editing the returned struct before it installs. host::LinuxPathOf turns Windows paths into real
// ones, and std::filesystem then checks names, contents and file identity. Two tests also add a
// printer and ask GetPrinterDriverW about the driver, which ties the installed paths to the
// reported ones.
constexpr char16_t kVersionFolder[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

// Creates missing parent folders first. An existing file is truncated and rewritten in place, so
// it stays the same file and a hard link to it shows the new content too.
void Write(const fs::path& file, const std::string& content)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

// Binary mode and raw stream iterators keep NULs, spaces and CR LF as they are. A file that cannot
// be opened reads as an empty string.
std::string Read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DriverPackageTest : public HostTest {
protected:
    void SetUp() override
    {
        // The base class has to run first, because the two package folders are built from root_.
        HostTest::SetUp();
        source_ = fs::path(root_) / "package-source";  // beside the drives, removed with the root
        build_ = fs::path(root_) / "package-build";
        Write(source_ / "ZBN36.XML", "<model/>");
        Write(source_ / "zbn36ui.ini", "[ui]");
        Write(source_ / "Forms.Dat", "forms");
        Write(source_ / "ZBN36PT.xmd", "<map/>");
        for (const char* skipped : {"ZBN36WST.rc", "resource.h", "README.md", "notes.txt", "CMakeLists.txt"}) {
            Write(source_ / skipped, "not part of the package");
        }
        fs::create_directories(source_ / "nested.xml");  // a folder, whatever its name
        // The explicit length of 8 covers four NULs and " res". Without it the string would end at
        // the first NUL and the file would be empty.
        Write(build_ / "ZBN36WST.res", std::string("\0\0\0\0 res", 8));
        Write(build_ / "build.ninja", "not part of the package");
        // This name does not end in .DLL.so, so the library reaches the version folder only
        // through renderLibrary, as ZBN36WRM.DLL.
        Write(build_ / "render.so", "render library");
        Write(build_ / "PLUGIN.DLL.so", "plug-in module");
    }
    void TearDown() override
    {
        // Deleted here rather than at the end of the tests that add it, so a test that a failed
        // ASSERT cuts short still drops its printer.
        host::DeletePrinter(u"ZBN36 Lab");
        HostTest::TearDown();
    }
    host::DriverPackage Package() const
    {
        // Built afresh from source_ and build_ on each call, so a test that moves the folders gets
        // the new places. The UI library stays unset, and a test that wants ZBN36WUI.DLL has to
        // name one.
        host::DriverPackage package;
        package.driverName = u"ZBN36 Series";
        package.sourceDir = source_.string();
        package.buildDir = build_.string();
        package.renderLibrary = (build_ / "render.so").string();
        package.dataFile = u"ZBN36.XML";
        return package;
    }
    fs::path source_;
    fs::path build_;
};

TEST_F(DriverPackageTest, FilesArriveUnderTheirNames)
{
    // The returned folder ends in a backslash, so callers append a file name directly.
    EXPECT_EQ(kVersionFolder, host::InstallDriverPackage(Package()));
    const fs::path folder = host::LinuxPathOf(kVersionFolder);
    // Directory order is unspecified. A sorted set makes the comparison independent of it.
    std::set<std::string> arrived;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        arrived.insert(entry.path().filename().string());
    }
    // No ZBN36WUI.DLL: the package named no UI library.
    // A loadable module of the build (foo.DLL.so) arrives as foo.DLL; other modules do not.
    const std::set<std::string> expected = {"ZBN36.XML",    "zbn36ui.ini",  "Forms.Dat",   "ZBN36PT.xmd",
                                            "ZBN36WST.DLL", "ZBN36WRM.DLL", "PLUGIN.DLL"};
    // Comparing whole sets catches extra entries as well as missing ones. The iterator lists
    // folders too, so a copied nested.xml would also fail here.
    EXPECT_EQ(expected, arrived);
    EXPECT_EQ("<model/>", Read(folder / "ZBN36.XML"));
    // The .res file changes its name on the way but not its bytes, and the NULs at its start must
    // survive.
    EXPECT_EQ(std::string("\0\0\0\0 res", 8), Read(folder / "ZBN36WST.DLL"));
    EXPECT_EQ("render library", Read(folder / "ZBN36WRM.DLL"));
    EXPECT_EQ("plug-in module", Read(folder / "PLUGIN.DLL"));
    // Windows paths reach them ignoring case, as the driver names them.
    EXPECT_EQ(folder / "zbn36ui.ini", fs::path(host::LinuxPathOf(std::u16string(kVersionFolder) + u"ZBN36UI.INI")));
}

TEST_F(DriverPackageTest, ThePrinterReportsTheInstalledDriver)
{
    // render.so serves as the UI library as well. Its content does not matter here, it only has to
    // exist so that ZBN36WUI.DLL gets installed.
    host::DriverPackage package = Package();
    package.uiLibrary = (build_ / "render.so").string();
    const std::u16string folder = host::InstallDriverPackage(package);
    host::PrinterSetup p;
    p.name = u"ZBN36 Lab";
    p.driverName = u"ZBN36 Series";
    host::AddPrinter(p);
    // OpenPrinterW takes a non-const string, hence the local array instead of a literal.
    WCHAR name[] = u"ZBN36 Lab";
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(name, &h, nullptr));
    // The 0xCC fill makes a field the call forgot to set show up as junk instead of a plausible
    // zero.
    std::vector<BYTE> buffer(2048, 0xCC);
    DWORD cbNeeded = 0;
    ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 2, buffer.data(), static_cast<DWORD>(buffer.size()), &cbNeeded));
    const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
    EXPECT_EQ(3u, info->cVersion);
    EXPECT_EQ(u"ZBN36 Series", std::u16string(info->pName));
    // The left side is a std::u16string, so the comparison is of characters and not of addresses.
    // The same holds for the two paths below.
    EXPECT_EQ(folder + u"ZBN36WRM.DLL", info->pDriverPath);
    EXPECT_EQ(folder + u"ZBN36.XML", info->pDataFile);
    EXPECT_EQ(folder + u"ZBN36WUI.DLL", info->pConfigFile);
    for (LPCWSTR path : {info->pDriverPath, info->pDataFile, info->pConfigFile}) {
        EXPECT_TRUE(fs::is_regular_file(host::LinuxPathOf(path))) << "missing: " << fs::path(host::LinuxPathOf(path));
    }
    // The folder GetPrinterDriverDirectoryW names is the one the version folder lies in.
    std::vector<BYTE> directory(512);
    // The directory comes back without a version and without a closing backslash:
    // "...\\drivers\\x64" plus "\\3\\" gives the folder the install returned.
    ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, directory.data(), 512, &cbNeeded));
    EXPECT_EQ(folder, std::u16string(reinterpret_cast<const char16_t*>(directory.data())) + u"\\3\\");
    ClosePrinter(h);
}

TEST_F(DriverPackageTest, AReinstallReplacesFilesAndDriver)
{
    host::InstallDriverPackage(Package());
    Write(source_ / "ZBN36.XML", "<model version='2'/>");
    // The second install spells the name in lower case and picks another data file. It must take
    // the place of the first driver, not stand beside it.
    host::DriverPackage package = Package();
    package.driverName = u"zbn36 series";
    package.dataFile = u"zbn36ui.ini";
    host::InstallDriverPackage(package);
    EXPECT_EQ("<model version='2'/>", Read(fs::path(host::LinuxPathOf(kVersionFolder)) / "ZBN36.XML"));
    host::PrinterSetup p;
    p.name = u"ZBN36 Lab";
    // A third spelling, so the lookup has to ignore case, while the name reported below is the
    // spelling of the last install.
    p.driverName = u"ZBN36 SERIES";
    host::AddPrinter(p);
    WCHAR name[] = u"ZBN36 Lab";
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(name, &h, nullptr));
    std::vector<BYTE> buffer(2048);
    DWORD cbNeeded = 0;
    ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 2, buffer.data(), static_cast<DWORD>(buffer.size()), &cbNeeded));
    const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
    EXPECT_EQ(u"zbn36 series", std::u16string(info->pName));
    EXPECT_EQ(std::u16string(kVersionFolder) + u"zbn36ui.ini", info->pDataFile);
    ClosePrinter(h);
}

// The installed files are the package's own by hard links, where the file system allows.
TEST_F(DriverPackageTest, FilesAreLinkedToThePackage)
{
    host::InstallDriverPackage(Package());
    const fs::path folder = host::LinuxPathOf(kVersionFolder);
    for (const auto& [installed, original] : {std::pair{folder / "ZBN36.XML", source_ / "ZBN36.XML"},
                                              std::pair{folder / "ZBN36WST.DLL", build_ / "ZBN36WST.res"},
                                              std::pair{folder / "ZBN36WRM.DLL", build_ / "render.so"}}) {
        SCOPED_TRACE(installed.string());
        // fs::equivalent asks whether both paths lead to the same file on the same device. A copy
        // with equal bytes would fail.
        EXPECT_TRUE(fs::equivalent(installed, original));
    }
}

// Where links are refused (here: another file system) each file is copied.
TEST_F(DriverPackageTest, FilesAreCopiedAcrossFileSystems)
{
    struct stat here;
    struct stat shared;
    // A hard link cannot cross devices, so differing st_dev values are what forces the copy. The
    // device numbers are compared only after both stat calls succeeded.
    if (stat(root_.c_str(), &here) != 0 || stat("/dev/shm", &shared) != 0 || here.st_dev == shared.st_dev ||
        access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second file system to install onto";
    // The package moves out of the sandbox, which is then replaced by one on the other file system.
    const fs::path package = root_ + "-package";
    fs::create_directories(package);
    // A rename cannot cross file systems either, so the package moves to a sibling of the old root
    // and not to /dev/shm.
    fs::rename(root_ + "/package-source", package / "source");
    fs::rename(root_ + "/package-build", package / "build");
    // Package() reads these two members, so they must point at the new places before the install
    // below.
    source_ = package / "source";
    build_ = package / "build";
    // mkdtemp writes the generated name over the X characters, so this has to be a writable array.
    // Afterwards it holds the real path.
    char pattern[] = "/dev/shm/zbn36-root-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    host::SetSandboxRoot(pattern);
    root_ = pattern;   // removed by the fixture
    host::InstallDriverPackage(Package());
    const fs::path folder = host::LinuxPathOf(kVersionFolder);
    // Not the same file, so nothing was linked. The contents below show that the copies are
    // complete.
    EXPECT_FALSE(fs::equivalent(folder / "ZBN36.XML", source_ / "ZBN36.XML"));
    EXPECT_EQ("<model/>", Read(folder / "ZBN36.XML"));
    EXPECT_EQ("render library", Read(folder / "ZBN36WRM.DLL"));
    EXPECT_EQ("plug-in module", Read(folder / "PLUGIN.DLL"));
    // The package now lies outside both sandbox roots, so the test removes it itself.
    fs::remove_all(package);
}

// Whatever the host writes to an installed file stays in the sandbox: the file gets a copy
// of its own first, and the package keeps its bytes.
TEST_F(DriverPackageTest, WritingAnInstalledFileLeavesThePackageAlone)
{
    // Both paths differ in case from the package's names. The writes must land on the installed
    // file and not create a second one beside it.
    const std::u16string xml = std::u16string(kVersionFolder) + u"zbn36.xml";
    const std::u16string ini = std::u16string(kVersionFolder) + u"ZBN36UI.INI";
    const struct {
        const char* name;
        std::function<void()> write;
        fs::path original;
        std::string installed;   // what the installed file then holds
    } rows[] = {
        {"created again", [&] {
             // CREATE_ALWAYS empties an existing file. Done through the hard link, that would
             // empty the package's file as well.
             HANDLE file = CreateFileW(xml.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
             DWORD written = 0;
             WriteFile(file, "<new/>", 6, &written, nullptr);
             CloseHandle(file);
         }, source_ / "ZBN36.XML", "<new/>"},
        {"written in place", [&] {
             // Writing 5 bytes at offset 1 turns "<model/>" into "<MODEL/>". The untouched first
             // and last bytes show that the private copy starts out with the old content.
             HANDLE file = CreateFileW(xml.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
             SetFilePointer(file, 1, nullptr, FILE_BEGIN);
             DWORD written = 0;
             WriteFile(file, "MODEL", 5, &written, nullptr);
             CloseHandle(file);
         }, source_ / "ZBN36.XML", "<MODEL/>"},
        {"truncated", [&] {
             // No WriteFile follows: opening the file already changes it, so the link has to be
             // broken by then.
             CloseHandle(CreateFileW(xml.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr));
         }, source_ / "ZBN36.XML", ""},
        {"copied over", [&] {
             // FALSE lets the copy replace an existing target. The source is an installed file
             // too.
             EXPECT_TRUE(CopyFileW((std::u16string(kVersionFolder) + u"Forms.Dat").c_str(), xml.c_str(), FALSE));
         }, source_ / "ZBN36.XML", "forms"},
        {"a profile string written", [&] {
             // The original "[ui]" has no line end, so the writer has to add one before the new
             // key.
             EXPECT_TRUE(WritePrivateProfileStringW(u"ui", u"key", u"value", ini.c_str()));
         }, source_ / "zbn36ui.ini", "[ui]\r\nkey=value\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string before = Read(row.original);
        // Installs again for each row, since the row before left its file cut off from the package
        // and with other content.
        host::InstallDriverPackage(Package());
        const fs::path installed = host::LinuxPathOf(row.original == source_ / "ZBN36.XML" ? xml : ini);
        // The row proves nothing unless the two are one file at this point, hence ASSERT.
        ASSERT_TRUE(fs::equivalent(installed, row.original));
        row.write();
        EXPECT_EQ(before, Read(row.original));
        EXPECT_FALSE(fs::equivalent(installed, row.original));
        EXPECT_EQ(row.installed, Read(installed));
    }
}

}  // namespace
