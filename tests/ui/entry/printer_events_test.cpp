// DrvPrinterEvent and NotifyDrvInstToPrinter through the exports, against the spooler's state.
#include <gtest/gtest.h>

#include <winddiui.h>

#include <filesystem>
#include <vector>

#include "common/database/driver_file_table.h"
#include "common/devmode/devmode_holder.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "tests/support/host_fixture.h"
#include "ui/entry/driver_exports.h"
#include "ui/entry/printer_events.h"

namespace {

// Calls the driver's event exports on a printer installed in the test host and checks what they
// leave in the spooler. The fixture installs the printer and keeps one full-access handle open for
// the whole test. DriverDefault supplies a complete DEVMODE, StoreDevmode stores it with a chosen
// duplex mode as the global (level 8) or per-user (level 9) default, and StoredDuplex reads that
// back. The duplex choice travels through the INI file that UserIni locates, in a section named
// after the printer.
constexpr const char16_t* kPrinter = u"Event Printer";

class PrinterEvents : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        InstallPackagePrinter(u"ZBN36 Colour Laser", kPrinter, true);
        // Changing the global DEVMODE with SetPrinterW needs administrative access, which a handle
        // opened with default rights may lack.
        PRINTER_DEFAULTSW full{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(Name(), &printer_, &full));
    }
    void TearDown() override
    {
        ClosePrinter(printer_);
        HostTest::TearDown();
    }
    static LPWSTR Name() { return const_cast<LPWSTR>(kPrinter); }

    std::vector<BYTE> DriverDefault()
    {
        LONG needed = 0;
        // The first call passes no buffer and only fetches the size, which can exceed
        // sizeof(DEVMODEW) because private driver data may follow the public part.
        DrvConvertDevMode(Name(), nullptr, nullptr, &needed, CDM_DRIVER_DEFAULT);
        std::vector<BYTE> out(static_cast<size_t>(needed));
        EXPECT_TRUE(DrvConvertDevMode(Name(), nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &needed,
                                      CDM_DRIVER_DEFAULT));
        return out;
    }
    // dmDuplex of the DEVMODE of GetPrinterW level 8 or 9; -1 when there is none.
    short StoredDuplex(DWORD level)
    {
        DWORD needed = 0;
        GetPrinterW(printer_, level, nullptr, 0, &needed);
        std::vector<BYTE> info(needed);
        if (needed == 0 || !GetPrinterW(printer_, level, info.data(), needed, &needed))
            return -1;
        // PRINTER_INFO_8W and PRINTER_INFO_9W both consist of a single pDevMode, so one cast
        // serves both levels. The pointer leads into info and is valid only while that vector
        // lives.
        const DEVMODEW* devmode = reinterpret_cast<PRINTER_INFO_8W*>(info.data())->pDevMode;
        return devmode != nullptr ? devmode->dmDuplex : -1;
    }
    void StoreDevmode(DWORD level, short duplex)
    {
        // Starting from the driver's own default means that only dmDuplex differs from a DEVMODE
        // the driver would produce.
        std::vector<BYTE> bytes = DriverDefault();
        reinterpret_cast<DEVMODEW*>(bytes.data())->dmDuplex = duplex;
        PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(bytes.data())};
        ASSERT_TRUE(SetPrinterW(printer_, level, reinterpret_cast<LPBYTE>(&info), 0));
    }
    std::u16string UserIni()
    {
        PRINTER_INFO_2W* info = GetPrinterInfo2(printer_);
        WCHAR path[MAX_PATH] = {};
        EXPECT_NE(0u, DriverFileTable(printer_, info).GetUserFilePath(path));
        MemFree(info);
        // WritePrivateProfileStringW creates a missing file but not its folders, so they must
        // exist before a test writes the choice.
        std::filesystem::create_directories(std::filesystem::path(host::LinuxPathOf(path)).parent_path());
        return path;
    }
    HANDLE printer_ = nullptr;
};

}  // namespace

TEST_F(PrinterEvents, InitializeStoresTheDefaultDevmode)
{
    const std::vector<BYTE> def = DriverDefault();
    ASSERT_TRUE(DrvPrinterEvent(Name(), PRINTER_EVENT_INITIALIZE, 0, 0));
    DWORD type = 0, size = 0, needed = 0;
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
              GetPrinterDataW(printer_, const_cast<LPWSTR>(kDevmodeSizeValue), &type, reinterpret_cast<LPBYTE>(&size),
                              sizeof(size), &needed));
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
    EXPECT_EQ(def.size(), size);
    // The buffer has exactly the expected size, so a longer stored value would fail with
    // ERROR_MORE_DATA instead of being cut to a match.
    std::vector<BYTE> stored(def.size());
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
              GetPrinterDataW(printer_, const_cast<LPWSTR>(kDriverDefaultDevmodeValue), &type, stored.data(),
                              static_cast<DWORD>(stored.size()), &needed));
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);
    EXPECT_EQ(def, stored);

    // Other events only run the hooks; an unknown printer cannot be opened.
    EXPECT_TRUE(DrvPrinterEvent(Name(), PRINTER_EVENT_ADD_CONNECTION, 0, 0));
    EXPECT_FALSE(DrvPrinterEvent(const_cast<LPWSTR>(u"No Such Printer"), PRINTER_EVENT_INITIALIZE, 0, 0));
}

// The per-user INI's duplex choice reaches the global and the per-user DEVMODE; an unknown or
// missing choice writes nothing and says so.
TEST_F(PrinterEvents, NotifyCarriesTheDuplexChoice)
{
    const std::u16string ini = UserIni();
    // The choices are not dmDuplex values: "4" gives DMDUP_HORIZONTAL, which is 3, while "3" names
    // no mode. The rows that do nothing expect 2, the value stored before the call. Row "2" ends
    // on that same value, so only its result tells it from them.
    const struct { const char16_t* value; DWORD result; short duplex; } rows[] = {
        {u"4", kNotifyDone, DMDUP_HORIZONTAL},
        {u"2", kNotifyDone, DMDUP_VERTICAL},
        {u"1", kNotifyDone, DMDUP_SIMPLEX},
        {u"3", kNotifyNothingDone, 2},
        {u"0", kNotifyNothingDone, 2},
        {nullptr, kNotifyNothingDone, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value != nullptr ? std::string(row.value, row.value + 1) : std::string("missing"));
        // Both levels are reset for each row, so a value left by the row before cannot pass as
        // this row's result.
        StoreDevmode(8, 2);
        StoreDevmode(9, 2);
        // A null value deletes the key, which produces the "missing" case even though earlier rows
        // wrote it.
        WritePrivateProfileStringW(kPrinter, u"DrvInst_DuplexPrinting", row.value, ini.c_str());
        EXPECT_EQ(row.result, NotifyDrvInstToPrinter(printer_));
        EXPECT_EQ(row.duplex, StoredDuplex(8));
        EXPECT_EQ(row.duplex, StoredDuplex(9));
    }
    // Without a global DEVMODE to change, the call reports its failure.
    WritePrivateProfileStringW(u"Bare Printer", u"DrvInst_DuplexPrinting", u"4", ini.c_str());
    host::PrinterSetup bare;
    bare.name = u"Bare Printer";
    bare.driverName = u"ZBN36 Colour Laser";
    host::AddPrinter(bare);
    HANDLE other = nullptr;
    PRINTER_DEFAULTSW full{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Bare Printer"), &other, &full));
    EXPECT_EQ(kNotifyFailed, NotifyDrvInstToPrinter(other));
    ClosePrinter(other);
}
