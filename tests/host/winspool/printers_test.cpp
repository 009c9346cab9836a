// GetPrinterW's size protocol and packing, as a driver reads its printer's
// PRINTER_INFO_2 and default DEVMODE.
#include "host/testing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Size of the driver's private data behind the public DEVMODEW. The buffer size, dmDriverExtra and
// the expected record size all use it and must agree.
constexpr WORD kDriverExtra = 20;

// Fills the whole block with a pattern, then lays a DEVMODEW over its front. The 20 private bytes
// keep the pattern, where neighbours differ by 7, so a lost, zeroed or shifted tail fails the
// comparison later.
std::vector<BYTE> SampleDevmode()
{
    std::vector<BYTE> bytes(sizeof(DEVMODEW) + kDriverExtra);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<BYTE>(i * 7 + 1);
    }
    DEVMODEW dm{};
    std::memcpy(dm.dmDeviceName, u"ZBN36 Office", sizeof(u"ZBN36 Office"));
    dm.dmSpecVersion = DM_SPECVERSION;
    // Covers the public part alone; the private bytes are counted separately in dmDriverExtra.
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmDriverExtra = kDriverExtra;
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
    dm.dmOrientation = DMORIENT_LANDSCAPE;
    dm.dmPaperSize = DMPAPER_A4;
    dm.dmCopies = 3;
    std::memcpy(bytes.data(), &dm, sizeof(dm));
    return bytes;
}

// Leaves share name, separator file, print processor, datatype and parameters unset. The expected
// sizes count on "winprint" and "RAW" for the processor and datatype, and on empty strings for the
// other three.
host::PrinterSetup OfficePrinter(bool withDevmode)
{
    host::PrinterSetup p;
    p.name = u"ZBN36 Office";
    p.driverName = u"ZBN36 Series";
    p.portName = u"IP_10.0.0.5";
    p.comment = u"2nd floor";
    p.location = u"Room 204";
    p.attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI;
    if (withDevmode) {
        p.devmode = SampleDevmode();
    }
    return p;
}

// Returns bytes including the NUL, not a character count: "RAW" gives (3 + 1) * 2 = 8 and an empty
// string gives 2.
DWORD Chars(const char16_t* s)
{
    return static_cast<DWORD>((std::char_traits<char16_t>::length(s) + 1) * sizeof(WCHAR));
}

// The record, the DEVMODE right after it (136 is 8-aligned), then the strings.
DWORD ExpectedLevel2Size(bool withDevmode)
{
    // Empty strings are still packed, so the three of them add 6 bytes. The server name and
    // security descriptor come back null and add nothing. A new string in OfficePrinter must be
    // changed here too.
    return sizeof(PRINTER_INFO_2W) + (withDevmode ? sizeof(DEVMODEW) + kDriverExtra : 0) + Chars(u"ZBN36 Office") +
           Chars(u"") /* share */ + Chars(u"IP_10.0.0.5") + Chars(u"ZBN36 Series") + Chars(u"2nd floor") +
           Chars(u"Room 204") + Chars(u"") /* sep file */ + Chars(u"winprint") + Chars(u"RAW") +
           Chars(u"") /* parameters */;
}

DWORD ExpectedLevel1Size()
{
    // The level 1 description is built from the printer name, driver name and location, joined by
    // commas without spaces.
    return sizeof(PRINTER_INFO_1W) + Chars(u"ZBN36 Office,ZBN36 Series,Room 204") + Chars(u"ZBN36 Office") +
           Chars(u"2nd floor");
}

// Holds a single handle in printer_, which TearDown closes before deleting the printer. Tests call
// Open first to register the printer, then query it through GetPrinterW; further handles are
// theirs to close.
class GetPrinterTest : public ::testing::Test {
protected:
    void SetUp() override { host::ResetHost(); }
    void TearDown() override
    {
        if (printer_ != nullptr) {
            ClosePrinter(printer_);
        }
        host::DeletePrinter(u"ZBN36 Office");
    }
    // Overwrites printer_, so an earlier handle must be closed before a second call. Calling it
    // again adds the same name with another setup, and the level 2 test relies on the later setup
    // being the one reported.
    HANDLE Open(bool withDevmode)
    {
        host::AddPrinter(OfficePrinter(withDevmode));
        WCHAR name[] = u"ZBN36 Office";
        EXPECT_TRUE(OpenPrinterW(name, &printer_, nullptr));
        return printer_;
    }
    HANDLE printer_ = nullptr;
};

// Checks that a packed item lies wholly behind the level 2 record and within the bytes reported as
// needed. A pointer into the host's own memory, or into the record itself, fails.
bool Inside(const void* p, const std::vector<BYTE>& buffer, DWORD used, size_t bytes)
{
    const auto* b = static_cast<const BYTE*>(p);
    return b >= buffer.data() + sizeof(PRINTER_INFO_2W) && b + bytes <= buffer.data() + used;
}

void ExpectString(const char16_t* expected, LPCWSTR actual, const std::vector<BYTE>& buffer, DWORD used)
{
    // Stops before the null pointer is read. An ASSERT in a helper leaves just the helper, so the
    // calling test goes on to its next field.
    ASSERT_NE(nullptr, actual);
    EXPECT_TRUE(Inside(actual, buffer, used, Chars(expected)));
    EXPECT_EQ(std::u16string(expected), std::u16string(actual));
}

TEST_F(GetPrinterTest, Level2SizeProtocol)
{
    for (bool withDevmode : {true, false}) {
        SCOPED_TRACE(withDevmode ? "with DEVMODE" : "without DEVMODE");
        HANDLE h = Open(withDevmode);
        const DWORD needed = ExpectedLevel2Size(withDevmode);
        // The sizes close in on the boundary: needed - 1 must fail and needed must succeed, so
        // neither a rounded-up size nor a partial fill passes.
        struct Case {
            bool nullBuffer;
            DWORD cbBuf;
            bool ok;
        } const cases[] = {
            {true, 0, false},
            {true, 4096, false},  // a size without a buffer
            {false, 0, false},
            {false, sizeof(PRINTER_INFO_2W), false},  // the record alone
            {false, needed - 1, false},
            {false, needed, true},
            {false, needed + 100, true},
        };
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(i);
            const Case& c = cases[i];
            std::vector<BYTE> buffer(needed + 200, 0xCC);
            // The needed size must replace this filler in all cases, successful calls included.
            DWORD cbNeeded = 0xDEADBEEF;
            SetLastError(0xDEADBEEF);
            const BOOL ok = GetPrinterW(h, 2, c.nullBuffer ? nullptr : buffer.data(), c.cbBuf, &cbNeeded);
            EXPECT_EQ(c.ok, ok != FALSE);
            EXPECT_EQ(needed, cbNeeded);
            // A successful call may use all of cbBuf: with needed + 100, just the last 100 of the
            // needed + 200 bytes have to stay 0xCC. A failed call may change none.
            const DWORD written = c.ok ? c.cbBuf : 0;
            for (size_t b = written; b < buffer.size(); ++b) {
                if (buffer[b] != 0xCC) {
                    ADD_FAILURE() << "byte " << b << " changed past the bytes it may use";
                    // One report is enough; without the break an overrun would log a failure for
                    // each changed byte.
                    break;
                }
            }
            if (!c.ok) {
                EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
                continue;
            }
            const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
            EXPECT_EQ(nullptr, info->pServerName);  // a local printer
            ExpectString(u"ZBN36 Office", info->pPrinterName, buffer, needed);
            ExpectString(u"", info->pShareName, buffer, needed);
            ExpectString(u"IP_10.0.0.5", info->pPortName, buffer, needed);
            ExpectString(u"ZBN36 Series", info->pDriverName, buffer, needed);
            ExpectString(u"2nd floor", info->pComment, buffer, needed);
            ExpectString(u"Room 204", info->pLocation, buffer, needed);
            ExpectString(u"winprint", info->pPrintProcessor, buffer, needed);
            ExpectString(u"RAW", info->pDatatype, buffer, needed);
            EXPECT_EQ(static_cast<DWORD>(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI), info->Attributes);
            EXPECT_EQ(nullptr, info->pSecurityDescriptor);
            if (!withDevmode) {
                EXPECT_EQ(nullptr, info->pDevMode);
                continue;
            }
            // The lines below read through this pointer, so a null must end the test here.
            ASSERT_NE(nullptr, info->pDevMode);
            const std::vector<BYTE> devmode = SampleDevmode();
            EXPECT_TRUE(Inside(info->pDevMode, buffer, needed, devmode.size()));
            // Measures the offset from the buffer's start, not the address: directly after a
            // 136-byte record the DEVMODE sits at 136, and 136 % 8 is 0.
            EXPECT_EQ(0u, (reinterpret_cast<const BYTE*>(info->pDevMode) - buffer.data()) % 8);
            // Compares the private driver bytes along with the public structure, so a copy limited
            // to dmSize would fail.
            EXPECT_EQ(0, std::memcmp(devmode.data(), info->pDevMode, devmode.size()));
            EXPECT_EQ(DMPAPER_A4, info->pDevMode->dmPaperSize);
            EXPECT_EQ(3, info->pDevMode->dmCopies);
        }
        ClosePrinter(h);
        // Cleared because the handle was just closed; otherwise TearDown would close it again
        // after the last round.
        printer_ = nullptr;
    }
}

TEST_F(GetPrinterTest, Level1PacksDescriptionNameAndComment)
{
    HANDLE h = Open(true);
    const DWORD needed = ExpectedLevel1Size();
    DWORD cbNeeded = 0;
    SetLastError(0xDEADBEEF);
    EXPECT_FALSE(GetPrinterW(h, 1, nullptr, 0, &cbNeeded));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    // ASSERT, because the buffer below is sized from needed and the second call is meaningful just
    // when both sizes agree.
    ASSERT_EQ(needed, cbNeeded);
    std::vector<BYTE> buffer(needed, 0xCC);
    ASSERT_TRUE(GetPrinterW(h, 1, buffer.data(), needed, &cbNeeded));
    const auto* info = reinterpret_cast<const PRINTER_INFO_1W*>(buffer.data());
    EXPECT_EQ(static_cast<DWORD>(PRINTER_ENUM_ICON8), info->Flags);
    // The std::u16string on the left makes this compare text rather than pointers.
    EXPECT_EQ(std::u16string(u"ZBN36 Office,ZBN36 Series,Room 204"), info->pDescription);
    EXPECT_EQ(std::u16string(u"ZBN36 Office"), info->pName);
    EXPECT_EQ(std::u16string(u"2nd floor"), info->pComment);
}

TEST_F(GetPrinterTest, RefusedHandlesLevelsAndArguments)
{
    HANDLE printer = Open(true);
    HANDLE server = nullptr;
    ASSERT_TRUE(OpenPrinterW(nullptr, &server, nullptr));
    HANDLE closed = nullptr;
    WCHAR name[] = u"ZBN36 Office";
    ASSERT_TRUE(OpenPrinterW(name, &closed, nullptr));
    // Leaves a handle value that was once valid for this very printer, while the handle from Open
    // stays usable for the level cases.
    ClosePrinter(closed);
    DWORD cbNeeded = 0;
    const struct {
        const char* name;
        HANDLE handle;
        DWORD level;
        LPDWORD pcbNeeded;
        DWORD error;
    } cases[] = {
        {"NULL handle", nullptr, 2, &cbNeeded, ERROR_INVALID_HANDLE},
        {"closed handle", closed, 2, &cbNeeded, ERROR_INVALID_HANDLE},
        {"made-up handle", reinterpret_cast<HANDLE>(0x1234), 2, &cbNeeded, ERROR_INVALID_HANDLE},
        {"server handle, level 2", server, 2, &cbNeeded, ERROR_INVALID_HANDLE},
        {"server handle, level 1", server, 1, &cbNeeded, ERROR_INVALID_HANDLE},
        {"level 0", printer, 0, &cbNeeded, ERROR_INVALID_LEVEL},
        {"level 3", printer, 3, &cbNeeded, ERROR_INVALID_LEVEL},
        {"no pcbNeeded", printer, 2, nullptr, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Far larger than the record needs, so a refusal cannot come from lack of space. The
        // comparison after the call shows that a refused one wrote nothing.
        std::vector<BYTE> buffer(4096, 0xCC);
        SetLastError(0xDEADBEEF);
        EXPECT_FALSE(GetPrinterW(c.handle, c.level, buffer.data(), static_cast<DWORD>(buffer.size()), c.pcbNeeded));
        EXPECT_EQ(c.error, GetLastError());
        EXPECT_EQ(std::vector<BYTE>(4096, 0xCC), buffer);
    }
    ClosePrinter(server);
}

TEST_F(GetPrinterTest, OpenHandleOutlivesDeletePrinter)
{
    HANDLE h = Open(false);
    host::DeletePrinter(u"ZBN36 Office");
    DWORD cbNeeded = 0;
    // Fails for lack of a buffer, not because the printer is gone: the full size is still
    // reported, so the open handle keeps the printer's data reachable.
    EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &cbNeeded));
    EXPECT_EQ(ExpectedLevel2Size(false), cbNeeded);
    HANDLE again = nullptr;
    WCHAR name[] = u"ZBN36 Office";
    SetLastError(0xDEADBEEF);
    // Deletion does take the name away at once, so new opens fail even while the old handle still
    // works.
    EXPECT_FALSE(OpenPrinterW(name, &again, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME), GetLastError());
}

}  // namespace
