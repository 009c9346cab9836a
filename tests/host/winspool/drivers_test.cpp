// GetPrinterDriverW as a driver reads its own files' paths, and the driver list's
// lifetime: per sandbox, kept across ResetHost, replaced by name.
#include "tests/support/host_fixture.h"

#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Asks GetPrinterDriverW about one registered driver at different levels, buffer sizes,
// environments and handles, and checks the record, the needed size and the error. SeriesDriver()
// supplies the strings: the fixture registers them, and Level2Size() derives from them the exact
// byte count the call must report. ExpectPacked() then checks that each returned string lies
// behind the record and within that count. kPlanted is put into the last error or a size variable
// before a call, so a value left alone can be told from one that was set.
constexpr DWORD kPlanted = 0xDEADBEEF;
constexpr char16_t kDir[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

// Counts the terminating NUL and two bytes per character: "ZBN36 Series" has 12 characters and
// takes (12 + 1) * 2 = 26 bytes.
DWORD Bytes(const std::u16string& s)
{
    return static_cast<DWORD>((s.size() + 1) * sizeof(WCHAR));
}

// Plain strings for the driver list. No files are created here for these paths, so the tests check
// what is reported and not what lies on disk.
host::DriverSetup SeriesDriver()
{
    host::DriverSetup d;
    d.name = u"ZBN36 Series";
    d.driverPath = std::u16string(kDir) + u"ZBN36WRM.DLL";
    d.dataFile = std::u16string(kDir) + u"ZBN36.XML";
    d.configFile = std::u16string(kDir) + u"ZBN36WUI.DLL";
    return d;
}

// The record and its five strings with no padding between them. The environment is not part of
// DriverSetup but is reported all the same, and "Windows x64" adds 24 bytes. Any change to how the
// call packs its strings changes this sum.
DWORD Level2Size(const host::DriverSetup& d)
{
    return sizeof(DRIVER_INFO_2W) + Bytes(d.name) + Bytes(u"Windows x64") + Bytes(d.driverPath) +
           Bytes(d.dataFile) + Bytes(d.configFile);
}

class GetPrinterDriverTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        host::AddPrinterDriver(SeriesDriver());
        AddPrinterUsing(u"ZBN36 Lab", u"zbn36 SERIES");  // the spooler matches driver names without case
        // This printer exists but its driver is never registered, so opening it works and only the
        // driver lookup fails.
        AddPrinterUsing(u"ZBN36 Orphan", u"ZBN36 Other Series");
        printer_ = Open(u"ZBN36 Lab");
    }
    void TearDown() override
    {
        // Handles are closed while their printers still exist.
        for (HANDLE h : opened_) {
            ClosePrinter(h);
        }
        host::DeletePrinter(u"ZBN36 Lab");
        host::DeletePrinter(u"ZBN36 Orphan");
        HostTest::TearDown();
    }
    static void AddPrinterUsing(const std::u16string& name, const std::u16string& driverName)
    {
        host::PrinterSetup p;
        p.name = name;
        p.driverName = driverName;
        host::AddPrinter(p);
    }
    // Opens a printer, or the print server when name is null, and records the handle for TearDown.
    // Callers must not close the result themselves.
    HANDLE Open(const char16_t* name)
    {
        // OpenPrinterW wants a writable string, so the name is copied. For the server a real null
        // pointer is passed, not this empty copy.
        std::u16string writable = name != nullptr ? name : u"";
        HANDLE h = nullptr;
        EXPECT_TRUE(OpenPrinterW(name != nullptr ? writable.data() : nullptr, &h, nullptr));
        opened_.push_back(h);
        return h;
    }
    // The driver's name as GetPrinterDriverW level 1 gives it, or the error.
    std::u16string DriverNameOf(HANDLE h, DWORD* error)
    {
        std::vector<BYTE> buffer(512);
        DWORD cbNeeded = 0;
        SetLastError(kPlanted);
        if (!GetPrinterDriverW(h, nullptr, 1, buffer.data(), static_cast<DWORD>(buffer.size()), &cbNeeded)) {
            *error = GetLastError();
            return u"";
        }
        *error = 0;
        // pName points into the local buffer. Returning a std::u16string copies the text before
        // the buffer goes away.
        return reinterpret_cast<const DRIVER_INFO_1W*>(buffer.data())->pName;
    }
    HANDLE printer_ = nullptr;
    std::vector<HANDLE> opened_;
};

// A failed ASSERT_NE leaves only this helper, and the calling test goes on with its next check.
void ExpectPacked(const char16_t* expected, LPCWSTR actual, const std::vector<BYTE>& buffer, DWORD recordSize,
                  DWORD used)
{
    ASSERT_NE(nullptr, actual);
    const auto* p = reinterpret_cast<const BYTE*>(actual);
    EXPECT_GE(p, buffer.data() + recordSize) << "string overlaps the record";
    // The end is worked out from the expected text including its NUL, so a string that fits except
    // for its terminator fails.
    EXPECT_LE(p + Bytes(expected), buffer.data() + used) << "string runs past the needed size";
    EXPECT_EQ(std::u16string(expected), std::u16string(actual));
}

TEST_F(GetPrinterDriverTest, Level2SizeProtocol)
{
    const host::DriverSetup driver = SeriesDriver();
    const DWORD needed = Level2Size(driver);
    const struct {
        bool nullBuffer;
        DWORD cbBuf;
        bool ok;
    } cases[] = {
        {true, 0, false},
        {true, 4096, false},  // a size without a buffer
        {false, 0, false},
        {false, sizeof(DRIVER_INFO_2W), false},  // the record alone
        {false, needed - 1, false},
        {false, needed, true},
        {false, needed + 100, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // The buffer is 200 bytes longer than needed, while the largest size passed is needed +
        // 100. Writes past either limit therefore hit 0xCC bytes that are still inside the vector.
        std::vector<BYTE> buffer(needed + 200, 0xCC);
        DWORD cbNeeded = kPlanted;
        SetLastError(kPlanted);
        const BOOL ok = GetPrinterDriverW(printer_, nullptr, 2, cases[i].nullBuffer ? nullptr : buffer.data(),
                                          cases[i].cbBuf, &cbNeeded);
        EXPECT_EQ(cases[i].ok, ok != FALSE);
        // The size is reported in success and failure alike, whatever the caller passed.
        EXPECT_EQ(needed, cbNeeded);
        // A failed call may not touch the buffer at all, so the scan then starts at byte 0.
        const size_t written = cases[i].ok ? needed : 0;  // a large buffer is used only as far as needed
        for (size_t b = written; b < buffer.size(); ++b) {
            if (buffer[b] != 0xCC) {
                ADD_FAILURE() << "byte " << b << " changed past the bytes it may use";
                break;
            }
        }
        if (!cases[i].ok) {
            EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
            continue;
        }
        const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
        EXPECT_EQ(3u, info->cVersion);
        ExpectPacked(u"ZBN36 Series", info->pName, buffer, sizeof(DRIVER_INFO_2W), needed);
        ExpectPacked(u"Windows x64", info->pEnvironment, buffer, sizeof(DRIVER_INFO_2W), needed);
        ExpectPacked(driver.driverPath.c_str(), info->pDriverPath, buffer, sizeof(DRIVER_INFO_2W), needed);
        ExpectPacked(driver.dataFile.c_str(), info->pDataFile, buffer, sizeof(DRIVER_INFO_2W), needed);
        ExpectPacked(driver.configFile.c_str(), info->pConfigFile, buffer, sizeof(DRIVER_INFO_2W), needed);
    }
}

TEST_F(GetPrinterDriverTest, Levels1And3)
{
    // Level 1 carries just the name. Level 3 carries the same strings as level 2, so its size
    // differs only by the size of the record.
    const host::DriverSetup driver = SeriesDriver();
    const struct {
        DWORD level;
        DWORD needed;
    } cases[] = {
        {1, static_cast<DWORD>(sizeof(DRIVER_INFO_1W) + Bytes(driver.name))},
        {3, static_cast<DWORD>(Level2Size(driver) - sizeof(DRIVER_INFO_2W) + sizeof(DRIVER_INFO_3W))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        DWORD cbNeeded = 0;
        SetLastError(kPlanted);
        // The usual two steps: ask with no buffer, then call again with exactly the size that came
        // back.
        EXPECT_FALSE(GetPrinterDriverW(printer_, nullptr, c.level, nullptr, 0, &cbNeeded));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
        // ASSERT, because the buffer for the second call is sized by this number.
        ASSERT_EQ(c.needed, cbNeeded);
        std::vector<BYTE> buffer(c.needed, 0xCC);
        ASSERT_TRUE(GetPrinterDriverW(printer_, nullptr, c.level, buffer.data(), c.needed, &cbNeeded));
        if (c.level == 1) {
            const auto* info = reinterpret_cast<const DRIVER_INFO_1W*>(buffer.data());
            ExpectPacked(u"ZBN36 Series", info->pName, buffer, sizeof(DRIVER_INFO_1W), c.needed);
            continue;
        }
        const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
        ExpectPacked(driver.driverPath.c_str(), info->pDriverPath, buffer, sizeof(DRIVER_INFO_3W), c.needed);
        ExpectPacked(driver.configFile.c_str(), info->pConfigFile, buffer, sizeof(DRIVER_INFO_3W), c.needed);
        // SeriesDriver() sets none of these four. They come back as null pointers, not empty
        // strings, and add nothing to the needed size.
        EXPECT_EQ(nullptr, info->pHelpFile);
        EXPECT_EQ(nullptr, info->pDependentFiles);
        EXPECT_EQ(nullptr, info->pMonitorName);
        EXPECT_EQ(nullptr, info->pDefaultDataType);
    }
}

TEST_F(GetPrinterDriverTest, Environments)
{
    const struct {
        const char16_t* environment;  // nullptr: the caller's own
        DWORD error;                  // 0: the driver is found
    } cases[] = {
        {nullptr, 0},
        {u"Windows x64", 0},
        {u"windows X64", 0},
        {u"Windows NT x86", ERROR_UNKNOWN_PRINTER_DRIVER},  // known, but no x86 driver is installed
        {u"Windows 4.0", ERROR_UNKNOWN_PRINTER_DRIVER},
        {u"Windows x64 ", ERROR_INVALID_ENVIRONMENT},
        {u"", ERROR_INVALID_ENVIRONMENT},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        std::u16string environment = cases[i].environment != nullptr ? cases[i].environment : u"";
        std::vector<BYTE> buffer(1024, 0xCC);
        DWORD cbNeeded = 0;
        SetLastError(kPlanted);
        // Null and the empty string must stay distinct: null means the caller's own environment,
        // while an empty name is refused as invalid. The names match without case, but a trailing
        // space is not trimmed.
        const BOOL ok = GetPrinterDriverW(printer_, cases[i].environment != nullptr ? environment.data() : nullptr,
                                          2, buffer.data(), static_cast<DWORD>(buffer.size()), &cbNeeded);
        EXPECT_EQ(cases[i].error == 0, ok != FALSE);
        if (cases[i].error != 0) {
            EXPECT_EQ(cases[i].error, GetLastError());
            EXPECT_EQ(std::vector<BYTE>(1024, 0xCC), buffer);
        }
    }
}

TEST_F(GetPrinterDriverTest, RefusedHandlesLevelsAndArguments)
{
    // Every row below is wrong in one respect only, so the error can be put down to that one
    // argument.
    HANDLE orphan = Open(u"ZBN36 Orphan");
    HANDLE server = Open(nullptr);
    HANDLE closed = nullptr;
    WCHAR name[] = u"ZBN36 Lab";
    // Opened directly and not through Open(), since TearDown would otherwise close this handle a
    // second time.
    ASSERT_TRUE(OpenPrinterW(name, &closed, nullptr));
    ClosePrinter(closed);
    DWORD cbNeeded = kPlanted;
    const struct {
        const char* name;
        HANDLE handle;
        DWORD level;
        LPDWORD pcbNeeded;
        DWORD error;
    } cases[] = {
        {"driver never added", orphan, 2, &cbNeeded, ERROR_UNKNOWN_PRINTER_DRIVER},
        {"server handle", server, 2, &cbNeeded, ERROR_INVALID_HANDLE},
        {"closed handle", closed, 2, &cbNeeded, ERROR_INVALID_HANDLE},
        {"NULL handle", nullptr, 2, &cbNeeded, ERROR_INVALID_HANDLE},
        {"level 0", printer_, 0, &cbNeeded, ERROR_INVALID_LEVEL},
        {"level 4", printer_, 4, &cbNeeded, ERROR_INVALID_LEVEL},
        {"no pcbNeeded", printer_, 2, nullptr, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> buffer(4096, 0xCC);
        SetLastError(kPlanted);
        // The 4096 bytes are more than enough for the driver, so a lack of room cannot be the
        // reason for the refusal.
        EXPECT_FALSE(GetPrinterDriverW(c.handle, nullptr, c.level, buffer.data(), 4096, c.pcbNeeded));
        EXPECT_EQ(c.error, GetLastError());
        EXPECT_EQ(std::vector<BYTE>(4096, 0xCC), buffer);
    }
    // The rows share cbNeeded and never plant it again, so one check after the loop covers them
    // all.
    EXPECT_EQ(kPlanted, cbNeeded) << "a refused call reports no size";
}

TEST_F(GetPrinterDriverTest, DriversAreReplacedByNameKeptByResetAndDroppedByANewSandbox)
{
    // The same driver in another case. If it were added beside the first one, the old spelling
    // could still come back below.
    host::DriverSetup renamed = SeriesDriver();
    renamed.name = u"ZBN36 SERIES";
    host::AddPrinterDriver(renamed);
    host::ResetHost();
    DWORD error = kPlanted;
    // The printer and its open handle live through the reset too, or this call could not answer.
    EXPECT_EQ(u"ZBN36 SERIES", DriverNameOf(printer_, &error));
    EXPECT_EQ(0u, error);

    host::MakeFreshSandbox();  // its driver files are gone with the old root
    // The error is the unknown driver and not an invalid handle: the new sandbox drops the driver
    // list, while the printer stays open.
    EXPECT_EQ(u"", DriverNameOf(printer_, &error));
    EXPECT_EQ(static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER), error);
}

}  // namespace
