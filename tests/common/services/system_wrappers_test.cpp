// File and profile wrappers on the sandbox, printer information and escape queries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "common/services/system_wrappers.h"
#include "host/testing.h"
#include "tests/support/host_fixture.h"

namespace {
// Exercises the thin wrappers over files, INI profiles, modules, shell folders, printers and
// device escapes. Files live in the host's sandbox, printers are registered with the host, and a
// lambda plays the device behind a test DC. Failures are injected by call name, so a test can
// compare a refused call with a result that is merely empty.
class SystemWrappers : public HostTest {};
}

TEST_F(SystemWrappers, WriteThenReadBack)
{
    ASSERT_TRUE(CreateDirectoryW(u"C:\\data", nullptr));
    HANDLE out = OpenFileForWrite(u"C:\\data\\Values.bin");
    ASSERT_NE(INVALID_HANDLE_VALUE, out);
    DWORD written = 0;
    EXPECT_TRUE(WriteFileChecked(out, "0123456789", 10, &written));
    EXPECT_EQ(10u, written);
    EXPECT_TRUE(CloseHandleChecked(out));

    // The path differs in case from the one written, since Windows file names ignore case.
    HANDLE in = OpenFileForRead(u"c:\\DATA\\values.BIN");
    ASSERT_NE(INVALID_HANDLE_VALUE, in);
    EXPECT_EQ(10u, GetFileSizeChecked(in));
    char bytes[16] = {};
    DWORD read = 0;
    // The buffer is larger than the file: asking for 16 bytes and getting 10 is still a success,
    // and only the count tells how much arrived.
    EXPECT_TRUE(ReadFileChecked(in, bytes, sizeof(bytes), &read));
    EXPECT_EQ(10u, read);
    EXPECT_EQ(0, std::memcmp(bytes, "0123456789", 10));

    // Without sharing a second reader is refused; the rendering library shares reads.
    EXPECT_EQ(INVALID_HANDLE_VALUE, OpenFileForRead(u"C:\\data\\values.bin"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    EXPECT_TRUE(CloseHandleChecked(in));

    // The share mode is a global that the read opens use. It goes back to 0 right after the two
    // opens, so later opens and other tests get exclusive reads again.
    g_readShareMode = FILE_SHARE_READ;
    HANDLE first = OpenFileForRead(u"C:\\data\\values.bin");
    HANDLE second = OpenFileForRead(u"C:\\data\\values.bin");
    g_readShareMode = 0;
    EXPECT_NE(INVALID_HANDLE_VALUE, first);
    EXPECT_NE(INVALID_HANDLE_VALUE, second);
    CloseHandleChecked(first);
    CloseHandleChecked(second);

    EXPECT_EQ(INVALID_HANDLE_VALUE, OpenFileForRead(u"C:\\data\\missing.bin"));
    EXPECT_EQ(INVALID_FILE_SIZE, GetFileSizeChecked(INVALID_HANDLE_VALUE));
    // A value that was never opened as a handle must be reported as a failed close.
    EXPECT_FALSE(CloseHandleChecked(reinterpret_cast<HANDLE>(0x4242)));
}

// A missing INI or key reads as empty; only a read that failed is FALSE, also when the
// last error was left set by an earlier call.
TEST_F(SystemWrappers, ProfileReadTellsAFailureFromAnAbsence)
{
    ASSERT_TRUE(CreateDirectoryW(u"C:\\data", nullptr));
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"Key", u"value", u"C:\\data\\a.ini"));
    // The first three rows must return TRUE, even with an empty value. The last two make one
    // underlying call fail and must return FALSE with the output emptied.
    const struct {
        const char* name;
        const char16_t* file;
        const char16_t* key;
        const char* failing;   // the call made to fail once; NULL: none
        BOOL read;
        std::u16string value;
    } rows[] = {
        {"value", u"C:\\data\\a.ini", u"Key", nullptr, TRUE, u"value"},
        {"key missing", u"C:\\data\\a.ini", u"Other", nullptr, TRUE, u""},
        {"file missing", u"C:\\data\\none.ini", u"Key", nullptr, TRUE, u""},
        {"read refused", u"C:\\data\\a.ini", u"Key", "GetPrivateProfileStringW", FALSE, u""},
        {"file not opened", u"C:\\data\\a.ini", u"Key", "CreateFileW", FALSE, u""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Leaves an old error in place before each row. A wrapper that judged by the last error
        // without clearing it first would report the absent key and file as failures.
        SetLastError(ERROR_ACCESS_DENIED);
        if (row.failing != nullptr)
            host::InjectFailure(row.failing, 1);
        // The mark and the count of 99 are both wrong for every row, so a wrapper that left either
        // output unwritten would be caught.
        WCHAR out[16] = u"#";
        DWORD chars = 99;
        EXPECT_EQ(row.read, ReadProfileString(u"S", row.key, out, 16, row.file, &chars));
        // Removes a fault that was not used up, so it cannot hit the next row.
        host::ClearFaults();
        EXPECT_EQ(row.value, std::u16string(out));
        EXPECT_EQ(row.value.size(), size_t{chars});
    }
}

TEST_F(SystemWrappers, ModulesAndFolders)
{
    HMODULE kernel = LoadModule(u"kernel32.dll");
    ASSERT_NE(nullptr, kernel);
    EXPECT_NE(nullptr, GetProcAddress(kernel, "InitializeCriticalSectionEx"));
    EXPECT_TRUE(FreeModule(kernel));
    EXPECT_EQ(nullptr, LoadModule(u"C:\\nowhere\\none.dll"));

    WCHAR path[MAX_PATH];
    EXPECT_EQ(S_OK, GetShellFolderPath(0x23, path));   // CSIDL_COMMON_APPDATA
    EXPECT_EQ(u"C:\\ProgramData", std::u16string(path));
}

TEST_F(SystemWrappers, PrinterInfoByHandle)
{
    host::PrinterSetup setup;
    setup.name = u"Office Colour";
    setup.driverName = u"ZBN36 Colour";
    setup.comment = u"second floor";
    host::AddPrinter(setup);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office Colour"), &printer, nullptr));

    // Both queries have the same signature and must behave alike. The returned block belongs to
    // the caller, and the strings in it are read before MemFree, which returns NULL on success.
    for (auto query : {QueryPrinterInfo2, GetPrinterInfo2}) {
        PRINTER_INFO_2W* info = query(printer);
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(u"Office Colour", std::u16string(info->pPrinterName));
        EXPECT_EQ(u"ZBN36 Colour", std::u16string(info->pDriverName));
        EXPECT_EQ(nullptr, MemFree(info));
    }

    host::InjectFailure("GlobalAlloc");
    // This NULL comes from the injected allocation failure; the one after it comes from the
    // missing printer handle.
    EXPECT_EQ(nullptr, QueryPrinterInfo2(printer));
    EXPECT_EQ(nullptr, QueryPrinterInfo2(nullptr));
    ClosePrinter(printer);
}

TEST_F(SystemWrappers, EscapeQueries)
{
    constexpr int kSupported = 0x20000;
    int calls = 0;
    // Acts as the device: QUERYESCSUPPORT receives the number of the escape in question as a
    // 4-byte input and answers 1 or 0. The supported escape fills a 4-byte output, and anything
    // else gives -1. The counter is captured by reference, so it must live until the DC is
    // deleted.
    HDC hdc = host::CreateTestDC([&](int escape, int cjIn, const void* in, int cjOut, void* out) -> int {
        ++calls;
        if (escape == QUERYESCSUPPORT)
            return cjIn == 4 && *static_cast<const DWORD*>(in) == kSupported ? 1 : 0;
        if (escape == kSupported && cjOut == 4) {
            *static_cast<DWORD*>(out) = 42;
            return 1;
        }
        return -1;
    });
    EXPECT_TRUE(IsEscapeSupported(hdc, kSupported));
    EXPECT_FALSE(IsEscapeSupported(hdc, 0x30000));
    DWORD value = 0;
    EXPECT_TRUE(QueryEscapeDword(hdc, kSupported, &value));
    EXPECT_EQ(42u, value);
    // Restarts the count so that it covers only the unsupported query: one call means that the
    // escape itself was not sent after the refusal.
    calls = 0;
    EXPECT_FALSE(QueryEscapeDword(hdc, 0x30000, &value));
    EXPECT_EQ(1, calls);   // only the QUERYESCSUPPORT
    host::DeleteTestDC(hdc);
}
