// File wrappers on the sandbox, printer information and escape queries.
#include <gtest/gtest.h>

#include <cstring>

#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "common/services/system_wrappers.h"
#include "tests/support/host_fixture.h"

namespace {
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

    HANDLE in = OpenFileForRead(u"c:\\DATA\\values.BIN");
    ASSERT_NE(INVALID_HANDLE_VALUE, in);
    EXPECT_EQ(10u, GetFileSizeChecked(in));
    char bytes[16] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFileChecked(in, bytes, sizeof(bytes), &read));
    EXPECT_EQ(10u, read);
    EXPECT_EQ(0, std::memcmp(bytes, "0123456789", 10));

    // Without sharing a second reader is refused; the rendering library shares reads.
    EXPECT_EQ(INVALID_HANDLE_VALUE, OpenFileForRead(u"C:\\data\\values.bin"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    EXPECT_TRUE(CloseHandleChecked(in));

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
    EXPECT_FALSE(CloseHandleChecked(reinterpret_cast<HANDLE>(0x4242)));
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

    for (auto query : {QueryPrinterInfo2, GetPrinterInfo2}) {
        PRINTER_INFO_2W* info = query(printer);
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(u"Office Colour", std::u16string(info->pPrinterName));
        EXPECT_EQ(u"ZBN36 Colour", std::u16string(info->pDriverName));
        EXPECT_EQ(nullptr, MemFree(info));
    }

    host::InjectFailure("GlobalAlloc");
    EXPECT_EQ(nullptr, QueryPrinterInfo2(printer));
    EXPECT_EQ(nullptr, QueryPrinterInfo2(nullptr));
    ClosePrinter(printer);
}

TEST_F(SystemWrappers, EscapeQueries)
{
    constexpr int kSupported = 0x20000;
    int calls = 0;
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
    calls = 0;
    EXPECT_FALSE(QueryEscapeDword(hdc, 0x30000, &value));
    EXPECT_EQ(1, calls);   // only the QUERYESCSUPPORT
    host::DeleteTestDC(hdc);
}
