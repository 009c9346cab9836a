// OpenPrinterW's name lookup and ClosePrinter's handle checks.
#include "host/testing.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Keeps one printer, "ZBN36 Lab", registered for the length of a test. The tests open and close
// their own handles, since TearDown just deletes the printer.
class PrinterHandlesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::ResetHost();
        host::PrinterSetup p;
        p.name = u"ZBN36 Lab";
        p.driverName = u"ZBN36 Series";
        host::AddPrinter(p);
    }
    void TearDown() override { host::DeletePrinter(u"ZBN36 Lab"); }
};

TEST_F(PrinterHandlesTest, OpenByName)
{
    // The trailing space and the shortened name must both fail, so the lookup compares the whole
    // name, ignoring nothing but case.
    const struct {
        const char16_t* name;  // nullptr: the local print server
        bool ok;
    } cases[] = {
        {u"ZBN36 Lab", true},
        {u"zbn36 LAB", true},  // printer names compare without case
        {nullptr, true},
        {u"ZBN36 Lab ", false},
        {u"ZBN36", false},
        {u"", false},
        {u"Unknown Printer", false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // OpenPrinterW takes a writable string, hence the copy. A null name becomes empty here, so
        // the call tests the original pointer again: null opens the print server while an empty
        // string must be refused.
        std::u16string name = cases[i].name != nullptr ? cases[i].name : u"";
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
        // A non-null start value shows that a failed open resets the handle to null.
        HANDLE h = reinterpret_cast<HANDLE>(0xBAD);
        SetLastError(0xDEADBEEF);
        const BOOL ok = OpenPrinterW(cases[i].name != nullptr ? name.data() : nullptr, &h, &defaults);
        EXPECT_EQ(cases[i].ok, ok != FALSE);
        if (!cases[i].ok) {
            EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME), GetLastError());
            EXPECT_EQ(nullptr, h);
            continue;
        }
        EXPECT_NE(nullptr, h);
        EXPECT_TRUE(ClosePrinter(h));
    }
}

TEST_F(PrinterHandlesTest, EachOpenGivesItsOwnHandle)
{
    WCHAR name[] = u"ZBN36 Lab";
    HANDLE first = nullptr;
    HANDLE second = nullptr;
    ASSERT_TRUE(OpenPrinterW(name, &first, nullptr));
    ASSERT_TRUE(OpenPrinterW(name, &second, nullptr));
    EXPECT_NE(first, second);
    EXPECT_TRUE(ClosePrinter(first));
    DWORD cbNeeded = 0;
    // A size query serves as the probe. On a live handle it fails with ERROR_INSUFFICIENT_BUFFER,
    // on a closed one with ERROR_INVALID_HANDLE, so the error tells whether closing the first
    // handle also ended the second.
    EXPECT_FALSE(GetPrinterW(second, 2, nullptr, 0, &cbNeeded));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());  // still open
    EXPECT_TRUE(ClosePrinter(second));
}

TEST_F(PrinterHandlesTest, CloseOnlyWhatIsOpen)
{
    WCHAR name[] = u"ZBN36 Lab";
    HANDLE printer = nullptr;
    HANDLE server = nullptr;
    ASSERT_TRUE(OpenPrinterW(name, &printer, nullptr));
    ASSERT_TRUE(OpenPrinterW(nullptr, &server, nullptr));
    EXPECT_TRUE(ClosePrinter(printer));
    EXPECT_TRUE(ClosePrinter(server));
    // The first two were valid until just now, so they test a double close for a printer and for
    // the server. The rest were not obtained from an open.
    const HANDLE wrong[] = {printer, server, nullptr, INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(0x1)};
    for (size_t i = 0; i < std::size(wrong); ++i) {
        SCOPED_TRACE(i);
        SetLastError(0xDEADBEEF);
        EXPECT_FALSE(ClosePrinter(wrong[i]));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    }
}

TEST_F(PrinterHandlesTest, NoHandleOutParameter)
{
    WCHAR name[] = u"ZBN36 Lab";
    SetLastError(0xDEADBEEF);
    // With a name that exists, the missing out parameter is the one thing left to refuse.
    EXPECT_FALSE(OpenPrinterW(name, nullptr, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

}  // namespace
