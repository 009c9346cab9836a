// Printer data as the driver's device-option store uses it: the size protocol of
// GetPrinterDataW per value type, persistence across handles, and administer access.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/testing.h"
#include "tests/support/host_fixture.h"

namespace {

constexpr char16_t kPrinter[] = u"ZBN36 Data";
// Planted as the last error before a call, so an unchanged value afterwards shows that the call
// left GetLastError alone, and a changed one shows that it set it.
constexpr DWORD kPlanted = 0xDEADBEEF;

// Gives a test one printer under kPrinter and closes the handles it took through Open. Tests write
// values with Set or SetPrinterDataForTest, then read them back through GetPrinterDataW or list
// them with PrinterDataOf.
class PrinterDataTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        host::PrinterSetup setup;
        setup.name = kPrinter;
        setup.driverName = u"ZBN36 Series";
        host::AddPrinter(setup);
    }
    void TearDown() override
    {
        // Handles are closed before the printer goes. A test that closes one of these itself has
        // to clear open_ first, or it would be closed a second time here.
        for (HANDLE handle : open_)
            ClosePrinter(handle);
        host::DeletePrinter(kPrinter);
        HostTest::TearDown();
    }
    // NULL access means no PRINTER_DEFAULTS at all.
    HANDLE Open(ACCESS_MASK access)
    {
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
        HANDLE handle = nullptr;
        // EXPECT rather than ASSERT, since ASSERT macros need a function returning void. A failed
        // open is recorded as a failure, and whatever the call left in handle is still stored and
        // returned.
        EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &handle, access != 0 ? &defaults : nullptr));
        open_.push_back(handle);
        return handle;
    }
    std::vector<HANDLE> open_;
};

// Drops const because the spooler API takes writable pointers. The size is in bytes, so callers
// pass sizeof of a literal to store a string with its NUL. The status is the return value itself.
DWORD Set(HANDLE printer, const char16_t* name, DWORD type, const void* data, DWORD size)
{
    return SetPrinterDataW(printer, const_cast<LPWSTR>(name), type, static_cast<LPBYTE>(const_cast<void*>(data)), size);
}

// One stored value and one read of it. sizeDelta and nullBuffer shape the read, while type and
// data are also what the read must report back.
struct SizeRow {
    const char* label;
    DWORD type;
    std::vector<BYTE> data;
    // For example, "Tray 3" takes 14 bytes with its NUL, so a delta of -2 passes 12: room for the
    // six characters but not the terminator, which must count as too small.
    int sizeDelta;     // nSize = stored size + delta
    bool nullBuffer;
    DWORD result;
};

std::vector<BYTE> Bytes(const void* data, size_t size)
{
    auto p = static_cast<const BYTE*>(data);
    return std::vector<BYTE>(p, p + size);
}

TEST_F(PrinterDataTest, GetPrinterDataFollowsTheSizeProtocolForEveryType)
{
    const DWORD dword = 0x00010203;
    const std::vector<BYTE> text = Bytes(u"Tray 3", sizeof(u"Tray 3"));
    // Zero bytes at the start and inside the value show up any copy that treats binary data as a
    // string and stops at the first zero.
    const std::vector<BYTE> binary = {0x00, 0xFF, 0x10, 0x00, 0x7F};
    const SizeRow rows[] = {
        {"dword exact", REG_DWORD, Bytes(&dword, 4), 0, false, ERROR_SUCCESS},
        {"dword one short", REG_DWORD, Bytes(&dword, 4), -1, false, ERROR_MORE_DATA},
        {"dword size query", REG_DWORD, Bytes(&dword, 4), -4, true, ERROR_MORE_DATA},
        {"dword larger buffer", REG_DWORD, Bytes(&dword, 4), 8, false, ERROR_SUCCESS},
        {"string exact (NUL counted)", REG_SZ, text, 0, false, ERROR_SUCCESS},
        {"string without room for its NUL", REG_SZ, text, -2, false, ERROR_MORE_DATA},
        {"binary exact", REG_BINARY, binary, 0, false, ERROR_SUCCESS},
        {"binary one short", REG_BINARY, binary, -1, false, ERROR_MORE_DATA},
        {"empty binary, no buffer", REG_BINARY, {}, 0, true, ERROR_SUCCESS},
    };
    HANDLE admin = Open(PRINTER_ALL_ACCESS);
    for (const SizeRow& row : rows) {
        SCOPED_TRACE(row.label);
        // The same name is reused for all rows, so each write must replace both the data and the
        // type of the row before. ASSERT stops the test here, because the reads below mean nothing
        // if the value was not stored.
        ASSERT_EQ(ERROR_SUCCESS, Set(admin, u"Value", row.type, row.data.data(), static_cast<DWORD>(row.data.size())));
        // Sixteen guard bytes follow the value. The largest nSize is 4 + 8 = 12 for the DWORD,
        // well inside its 20-byte buffer, so a stray write still lands in memory the test owns.
        std::vector<BYTE> buffer(row.data.size() + 16, 0xCC);
        // Neither filler is a valid answer, so the checks below prove that type and needed are
        // filled in even when the result is ERROR_MORE_DATA.
        DWORD type = 0xCCCCCCCC;
        DWORD needed = 0xCCCCCCCC;
        // Added as int so that a negative delta subtracts: the DWORD size query gives 4 - 4 = 0. A
        // delta must not exceed the value's size downwards, or the cast would turn it into a huge
        // nSize.
        const DWORD size = static_cast<DWORD>(static_cast<int>(row.data.size()) + row.sizeDelta);
        SetLastError(kPlanted);
        // The value was stored as "Value" and is read as "VALUE", so each row also depends on
        // names being matched without case.
        const DWORD result = GetPrinterDataW(admin, const_cast<LPWSTR>(u"VALUE"), &type,
                                             row.nullBuffer ? nullptr : buffer.data(), size, &needed);
        EXPECT_EQ(row.result, result);
        EXPECT_EQ(kPlanted, GetLastError()) << "GetPrinterDataW reports by result only";
        EXPECT_EQ(row.type, type);
        EXPECT_EQ(row.data.size(), needed);
        // A short buffer must receive nothing, not a truncated value. With copied at 0 the loop
        // below checks the whole buffer. On success it starts right after the value, so unused
        // room within nSize must stay untouched as well.
        const size_t copied = result == ERROR_SUCCESS ? row.data.size() : 0;
        EXPECT_TRUE(std::equal(row.data.begin(), row.data.begin() + copied, buffer.begin()));
        for (size_t i = copied; i < buffer.size(); ++i)
            ASSERT_EQ(0xCC, buffer[i]) << "byte " << i << " written beyond the value";
    }
}

TEST_F(PrinterDataTest, AMissingValueIsFileNotFoundAndTouchesNothing)
{
    HANDLE printer = Open(PRINTER_ACCESS_USE);
    BYTE buffer[8];
    std::memset(buffer, 0xCC, sizeof(buffer));
    DWORD type = 0xCCCCCCCC;
    DWORD needed = 0xCCCCCCCC;
    SetLastError(kPlanted);
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND),
              GetPrinterDataW(printer, const_cast<LPWSTR>(u"DevOpt65537"), &type, buffer, sizeof(buffer), &needed));
    EXPECT_EQ(kPlanted, GetLastError());
    // Unlike a buffer that is too small, a missing value leaves type and needed as they were, so a
    // caller cannot read a size from them.
    EXPECT_EQ(0xCCCCCCCCu, type);
    EXPECT_EQ(0xCCCCCCCCu, needed);
    EXPECT_EQ(0xCC, buffer[0]);
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE),
              GetPrinterDataW(reinterpret_cast<HANDLE>(0x1234), const_cast<LPWSTR>(u"X"), &type, buffer, 8, &needed));
}

TEST_F(PrinterDataTest, ValuesOutliveTheirHandleAndGoWithThePrinter)
{
    HANDLE admin = Open(PRINTER_ALL_ACCESS);
    const DWORD first = 7;
    const DWORD second = 9;
    ASSERT_EQ(ERROR_SUCCESS, Set(admin, u"DevOpt65538", REG_DWORD, &first, 4));
    ASSERT_EQ(ERROR_SUCCESS, Set(admin, u"DefaultFont", REG_SZ, u"Mincho", sizeof(u"Mincho")));
    // Replaces the 7 stored above with 9 instead of adding a third entry, which is why two values
    // are expected below.
    ASSERT_EQ(ERROR_SUCCESS, Set(admin, u"devopt65538", REG_DWORD, &second, 4));  // names ignore case
    ClosePrinter(admin);
    // The handle is already closed, so it is forgotten here to keep TearDown from closing it
    // again.
    open_.clear();

    HANDLE reader = Open(PRINTER_ACCESS_USE);
    DWORD value = 0;
    DWORD needed = 0;
    DWORD type = 0;
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetPrinterDataW(reader, const_cast<LPWSTR>(u"DevOpt65538"), &type,
                                                                reinterpret_cast<LPBYTE>(&value), 4, &needed));
    EXPECT_EQ(9u, value);
    const auto values = host::PrinterDataOf(kPrinter);
    ASSERT_EQ(2u, values.size());
    // Alphabetical order would put DefaultFont first. These indexes therefore also fix the order
    // as that of first writing, with a replaced value keeping its place.
    EXPECT_EQ(u"DevOpt65538", values[0].name) << "the first spelling stays";
    EXPECT_EQ(u"DefaultFont", values[1].name);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), values[1].type);

    // The reader handle is still open at this point. A new printer under the same name must start
    // without the old one's values; TearDown later closes the reader and deletes this second
    // printer.
    host::DeletePrinter(kPrinter);
    host::PrinterSetup setup;
    setup.name = kPrinter;
    host::AddPrinter(setup);
    EXPECT_TRUE(host::PrinterDataOf(kPrinter).empty());
}

TEST_F(PrinterDataTest, WritingNeedsAdministerAccess)
{
    const DWORD value = 1;
    // An access of 0 makes Open pass no PRINTER_DEFAULTS, so that row tests the default rights of
    // a handle.
    struct Row {
        const char* label;
        ACCESS_MASK access;
        DWORD result;
    } const rows[] = {
        {"no PRINTER_DEFAULTS", 0, ERROR_ACCESS_DENIED},
        {"use", PRINTER_ACCESS_USE, ERROR_ACCESS_DENIED},
        {"generic read", GENERIC_READ, ERROR_ACCESS_DENIED},
        {"generic write", GENERIC_WRITE, ERROR_ACCESS_DENIED},
        {"generic execute", GENERIC_EXECUTE, ERROR_ACCESS_DENIED},
        {"administer", PRINTER_ACCESS_ADMINISTER, ERROR_SUCCESS},
        {"all access", PRINTER_ALL_ACCESS, ERROR_SUCCESS},
        {"generic all", GENERIC_ALL, ERROR_SUCCESS},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        HANDLE printer = Open(row.access);
        EXPECT_EQ(row.result, Set(printer, u"DevOpt65537", REG_DWORD, &value, 4));
        // In the denied rows no value exists, yet the delete must report access denied, so the
        // access check comes before the lookup. In the allowed rows this removes the value just
        // written and leaves the next row a clean start.
        EXPECT_EQ(static_cast<DWORD>(row.result == ERROR_SUCCESS ? ERROR_SUCCESS : ERROR_ACCESS_DENIED),
                  DeletePrinterDataW(printer, const_cast<LPWSTR>(u"DevOpt65537")));
    }
    EXPECT_TRUE(host::PrinterDataOf(kPrinter).empty());
}

TEST_F(PrinterDataTest, DeniedAdministrationRefusesOpensThatAskForIt)
{
    host::DenyPrinterAdministration(true);
    for (ACCESS_MASK access : {static_cast<ACCESS_MASK>(PRINTER_ALL_ACCESS),
                               static_cast<ACCESS_MASK>(PRINTER_ACCESS_ADMINISTER), static_cast<ACCESS_MASK>(GENERIC_ALL)}) {
        SCOPED_TRACE(access);
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
        // Starts as a non-null value, so the null check below proves that a refused open clears
        // the caller's handle.
        HANDLE handle = reinterpret_cast<HANDLE>(0x1);
        SetLastError(kPlanted);
        EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &handle, &defaults));
        EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
        EXPECT_EQ(nullptr, handle);
    }
    // The switch blocks administration, not the printer: an open asking for use access must still
    // succeed while it is on.
    HANDLE user = Open(PRINTER_ACCESS_USE);
    EXPECT_NE(nullptr, user);
    host::ResetHost();
    EXPECT_NE(nullptr, Open(PRINTER_ALL_ACCESS)) << "ResetHost lifts the switch";
}

TEST_F(PrinterDataTest, PlantedValuesReadBackThroughAHandle)
{
    const std::vector<BYTE> blob = {1, 2, 3};
    // Plants the value by printer name without a handle, so no administer access is involved. An
    // unknown printer name gives false.
    ASSERT_TRUE(host::SetPrinterDataForTest(kPrinter, u"DriverDefaultDevmode", REG_BINARY, blob));
    EXPECT_FALSE(host::SetPrinterDataForTest(u"No Such Printer", u"X", REG_BINARY, blob));
    HANDLE printer = Open(PRINTER_ACCESS_USE);
    BYTE buffer[3] = {};
    DWORD needed = 0;
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
              GetPrinterDataW(printer, const_cast<LPWSTR>(u"DriverDefaultDevmode"), nullptr, buffer, 3, &needed));
    EXPECT_EQ(blob, std::vector<BYTE>(buffer, buffer + 3));
}

}  // namespace
