// Installing a printer through the host (AddPrinterW): its two stores exist and are open to the
// printer's users, the shipped font and custom-paper tables are in the user-data store, and the
// installer INI's options are the device options.
#include <gtest/gtest.h>

#include <winddiui.h>

#include <securitybase.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/devmode/setting_block.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "common/stores/setting_store.h"
#include "tests/support/host_fixture.h"
#include "ui/entry/extension_registry.h"
#include "ui/features/feature_hooks.h"

namespace {

constexpr const char16_t* kDriver = u"ZBN36 Colour Laser";
constexpr const char16_t* kPrinter = u"Store Printer";
constexpr const char* kAuthenticatedUsers = "S-1-5-11";
constexpr const char* kEveryone = "S-1-1-0";

class PrinterInstallStores : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        InstallPackagePrinter(kDriver, u"First Printer", true);
        host::DeletePrinter(kPrinter);
        ClearRegistries();
        ASSERT_TRUE(RegisterExtensions());
        HANDLE first = nullptr;
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"First Printer"), &first, nullptr));
        PRINTER_INFO_2W* info = GetPrinterInfo2(first);
        ASSERT_NE(nullptr, info);
        DriverFileTable files(first, info);
        userData_ = files.FindFile(static_cast<UINT>(FileKind::UserData));
        savedSets_ = files.FindFile(static_cast<UINT>(FileKind::SavedSets));
        installerIni_ = files.FindFile(static_cast<UINT>(FileKind::InstallerIni));
        MemFree(info);
        ClosePrinter(first);
    }
    void TearDown() override
    {
        host::SetSandboxUser(host::SandboxUser::Spooler);
        if (printer_ != nullptr)
            ClosePrinter(printer_);
        host::DeletePrinter(kPrinter);
        ClearRegistries();
        HostTest::TearDown();
    }

    HANDLE Add(const char16_t* port = u"LPT1:")
    {
        PRINTER_INFO_2W info{};
        info.pPrinterName = const_cast<LPWSTR>(kPrinter);
        info.pDriverName = const_cast<LPWSTR>(kDriver);
        info.pPortName = const_cast<LPWSTR>(port);
        return AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    }
    // Removed from the spooler and added again, as a second installation does.
    void Reinstall()
    {
        ClosePrinter(printer_);
        host::DeletePrinter(kPrinter);
        printer_ = Add();
        ASSERT_NE(nullptr, printer_);
    }
    // The ids of a class in the user-data store, and how many are read-only.
    std::vector<INT> Ids(UINT category, UINT* readOnly = nullptr)
    {
        PRINTER_INFO_2W* info = GetPrinterInfo2(printer_);
        DefinitionView view(printer_, info);
        SettingStore store(&view, userData_.c_str());
        std::vector<INT> ids(store.CountBlocks(category, nullptr, 0));
        store.CountBlocks(category, ids.data(), static_cast<UINT>(ids.size()));
        if (readOnly != nullptr) {
            *readOnly = 0;
            for (UINT i = 0; i < ids.size(); ++i)
                if (SettingBlock* block = store.ReadBlock(category, static_cast<INT>(i), kStoreByPosition)) {
                    *readOnly += (block->flags & kSettingBlockReadOnly) != 0 ? 1 : 0;
                    MemFree(block);
                }
        }
        MemFree(info);
        return ids;
    }
    // A copy of the shipped paper 901 under another id, as the user's own paper.
    void AddUserPaper(INT id)
    {
        PRINTER_INFO_2W* info = GetPrinterInfo2(printer_);
        DefinitionView view(printer_, info);
        SettingStore store(&view, userData_.c_str());
        SettingBlock* block = store.ReadBlock(2, 901, kStoreById);
        ASSERT_NE(nullptr, block);
        block->number = static_cast<UINT>(id);
        EXPECT_TRUE(store.WriteBlock(block, kStoreAppend));
        EXPECT_TRUE(store.Save());
        MemFree(block);
        MemFree(info);
    }
    void WriteInstallerIni(const char16_t* key, const char16_t* value)
    {
        std::filesystem::create_directories(std::filesystem::path(host::LinuxPathOf(installerIni_)).parent_path());
        ASSERT_TRUE(WritePrivateProfileStringW(kPrinter, key, value, installerIni_.c_str()));
    }
    static INT Option(HANDLE printer, const char16_t* name)
    {
        INT value = -1;
        DWORD type = 0;
        DWORD needed = 0;
        if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(&value), sizeof(value),
                            &needed) != ERROR_SUCCESS)
            return -1;
        return value;
    }
    static bool CanOpen(const std::u16string& path, DWORD access)
    {
        HANDLE file = CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(file);
        return true;
    }
    // The Everyone entry a user would add to take the file for everybody.
    static BOOL GiveToEveryone(const std::u16string& path)
    {
        BYTE everyone[12] = {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
        EXPLICIT_ACCESS_W entry{};
        entry.grfAccessPermissions = GENERIC_ALL;
        entry.grfAccessMode = SET_ACCESS;
        entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
        entry.Trustee.ptstrName = reinterpret_cast<LPWSTR>(everyone);
        PACL acl = nullptr;
        if (SetEntriesInAclW(1, &entry, nullptr, &acl) != ERROR_SUCCESS)
            return FALSE;
        SECURITY_DESCRIPTOR descriptor{SECURITY_DESCRIPTOR_REVISION, 0, 0, nullptr, nullptr, nullptr, nullptr};
        SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
        const BOOL done = SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, &descriptor);
        LocalFree(acl);
        return done;
    }

    std::u16string userData_, savedSets_, installerIni_;
    HANDLE printer_ = nullptr;
};

}  // namespace

// Both stores are made; each gets read and write for Authenticated Users and no entry for
// Everyone, so a signed-in user may write them, a guest may not, and neither may change who may.
TEST_F(PrinterInstallStores, BothStoresAreOpenToThePrintersUsers)
{
    ASSERT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(userData_.c_str()));
    printer_ = Add();
    ASSERT_NE(nullptr, printer_);
    for (const std::u16string& path : {userData_, savedSets_}) {
        SCOPED_TRACE(host::LinuxPathOf(path));
        ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
        int users = 0;
        for (const host::FileAccessEntry& entry : host::FileAccessEntries(path)) {
            EXPECT_NE(kEveryone, entry.trustee);
            if (entry.trustee == kAuthenticatedUsers) {
                ++users;
                EXPECT_EQ(ACCESS_ALLOWED_ACE_TYPE, entry.aceType);
                EXPECT_EQ(0, entry.aceFlags);
                EXPECT_EQ(GENERIC_READ | GENERIC_WRITE, entry.mask);
            }
        }
        EXPECT_EQ(1, users);

        host::SetSandboxUser(host::SandboxUser::StandardUser);
        EXPECT_TRUE(CanOpen(path, GENERIC_READ | GENERIC_WRITE));
        EXPECT_FALSE(GiveToEveryone(path)) << "no WRITE_DAC for the users";
        EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
        host::SetSandboxUser(host::SandboxUser::Guest);
        EXPECT_FALSE(CanOpen(path, GENERIC_WRITE));
        EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
        host::SetSandboxUser(host::SandboxUser::Spooler);
    }
}

// The shipped font-substitution tables (writable in the printer's store) and custom papers
// (read-only where shipped so) are in the user-data store; a second installation replaces the
// font tables, keeps one copy of each and keeps the user's own papers.
TEST_F(PrinterInstallStores, ShippedTablesArriveAndTheUsersPapersStay)
{
    printer_ = Add();
    ASSERT_NE(nullptr, printer_);
    UINT readOnly = 0;
    EXPECT_EQ((std::vector<INT>{1, 2, 3}), Ids(5, &readOnly));
    EXPECT_EQ(0u, readOnly);
    EXPECT_EQ((std::vector<INT>{900, 901}), Ids(2, &readOnly));
    EXPECT_EQ(1u, readOnly);

    AddUserPaper(950);
    Reinstall();
    EXPECT_EQ((std::vector<INT>{1, 2, 3}), Ids(5));
    EXPECT_EQ((std::vector<INT>{900, 950, 901}), Ids(2)) << "the replaced writable paper goes last";
}

// A user-data store that exists but does not load is kept aside with its bytes, then replaced.
TEST_F(PrinterInstallStores, AnUnloadableStoreIsKeptAside)
{
    std::filesystem::create_directories(std::filesystem::path(host::LinuxPathOf(userData_)).parent_path());
    std::ofstream(host::LinuxPathOf(userData_)) << "<DataTables><DataClass class=\"2\">";
    printer_ = Add();
    ASSERT_NE(nullptr, printer_);
    std::stringstream aside;
    aside << std::ifstream(host::LinuxPathOf(userData_ + u".unreadable")).rdbuf();
    EXPECT_EQ("<DataTables><DataClass class=\"2\">", aside.str());
    EXPECT_EQ((std::vector<INT>{900, 901}), Ids(2));
}

// The installer INI's "Installed" bits are the device options; a USB port leaves them alone.
TEST_F(PrinterInstallStores, InstalledOptionsFromTheInstallerIni)
{
    const struct {
        const char16_t* installed;
        INT trays;
        INT storage;
    } rows[] = {
        {u"15", 5, 0}, {u"11", 3, 0}, {u"32", 1, 0}, {u"256", 1, 1}, {u"384", 1, 1}, {u"0", 1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.installed, row.installed + std::char_traits<char16_t>::length(row.installed)));
        WriteInstallerIni(u"Installed", row.installed);
        if (printer_ != nullptr) {
            Reinstall();
        } else {
            printer_ = Add();
        }
        ASSERT_NE(nullptr, printer_);
        EXPECT_EQ(row.trays, Option(printer_, u"DevOpt65537"));
        EXPECT_EQ(row.storage, Option(printer_, u"DevOpt65539"));
        EXPECT_EQ(1, Option(printer_, u"DevOpt65538")) << "the model has duplex as standard";
    }
    ClosePrinter(printer_);
    host::DeletePrinter(kPrinter);
    printer_ = Add(u"usb001");
    ASSERT_NE(nullptr, printer_);
    EXPECT_EQ(-1, Option(printer_, u"DevOpt65537"));
}

// A store whose access cannot be changed, or that cannot be written, is reported in the event log.
TEST_F(PrinterInstallStores, FailuresAreReported)
{
    host::ClearEventLog();
    host::InjectFailure("SetFileSecurityW");
    printer_ = Add();
    ASSERT_NE(nullptr, printer_);
    const std::vector<host::EventLogEntry> entries = host::EventLogEntries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(u"ZBN36WUI", entries[0].source);
    EXPECT_EQ(302u, entries[0].eventId);
    ASSERT_EQ(2u, entries[0].strings.size());
    EXPECT_EQ(userData_, entries[0].strings[0]);
    EXPECT_EQ(u"5", entries[0].strings[1]);
}

// The merge itself: the users' entry joins the inherited ones, and a second grant replaces it.
TEST_F(PrinterInstallStores, GrantReplacesTheUsersEntry)
{
    printer_ = Add();
    ASSERT_NE(nullptr, printer_);
    ASSERT_TRUE(GrantEveryoneAccess(userData_.c_str(), GENERIC_READ));
    int users = 0;
    int inherited = 0;
    for (const host::FileAccessEntry& entry : host::FileAccessEntries(userData_)) {
        users += entry.trustee == kAuthenticatedUsers ? 1 : 0;
        inherited += (entry.aceFlags & INHERITED_ACE) != 0 ? 1 : 0;
        if (entry.trustee == kAuthenticatedUsers) {
            EXPECT_EQ(GENERIC_READ, entry.mask);
        }
    }
    EXPECT_EQ(1, users);
    EXPECT_EQ(3, inherited);
    EXPECT_FALSE(GrantEveryoneAccess(u"C:\\No\\Such\\File.xml", GENERIC_READ));
}

// On Windows 5.2 the installer's duplex choice goes into the printer's default DEVMODE; a choice
// that names no duplex mode leaves dmDuplex as it was, and on Windows 6 and later nothing is written.
TEST_F(PrinterInstallStores, TheInstallersDuplexChoiceOnWindows52)
{
    const struct {
        const char16_t* choice;
        short duplex;   // 0: no global DEVMODE written
        DWORD major;
    } rows[] = {
        {u"1", DMDUP_SIMPLEX, 5}, {u"2", DMDUP_VERTICAL, 5}, {u"4", DMDUP_HORIZONTAL, 5}, {u"3", 0, 5}, {u"4", 0, 10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.choice, row.choice + 1) + " on " + std::to_string(row.major));
        host::OsVersionSetup version;
        version.majorVersion = row.major;
        version.minorVersion = row.major == 5 ? 2 : 0;
        host::SetOsVersion(version);
        WriteInstallerIni(u"DrvInst_DuplexPrinting", row.choice);
        if (printer_ != nullptr) {
            Reinstall();
        } else {
            printer_ = Add();
        }
        ASSERT_NE(nullptr, printer_);
        DWORD needed = 0;
        GetPrinterW(printer_, 8, nullptr, 0, &needed);
        std::vector<BYTE> level8(needed);
        ASSERT_TRUE(GetPrinterW(printer_, 8, level8.data(), needed, &needed));
        const DEVMODEW* global = reinterpret_cast<PRINTER_INFO_8W*>(level8.data())->pDevMode;
        if (row.duplex != 0) {
            ASSERT_NE(nullptr, global);
            EXPECT_EQ(row.duplex, global->dmDuplex);
        } else {
            EXPECT_EQ(nullptr, global) << "nothing written, so never an invalid dmDuplex";
        }
    }
}

// A default DEVMODE the spooler refuses is reported, not dropped.
TEST_F(PrinterInstallStores, ARefusedDefaultDevmodeIsReported)
{
    host::OsVersionSetup version;
    version.majorVersion = 5;
    version.minorVersion = 2;
    host::SetOsVersion(version);
    WriteInstallerIni(u"DrvInst_DuplexPrinting", u"2");
    host::ClearEventLog();
    host::InjectFailure("SetPrinterW");
    printer_ = Add();
    ASSERT_NE(nullptr, printer_);
    const std::vector<host::EventLogEntry> entries = host::EventLogEntries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(303u, entries[0].eventId);
    EXPECT_EQ(kPrinter, entries[0].strings.at(0));
}
