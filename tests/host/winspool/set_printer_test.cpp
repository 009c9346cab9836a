// The printer's DEVMODEs through GetPrinterW levels 2, 8 and 9 and SetPrinterW: the
// global default, the user's own one, who may set which, and that they persist.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/testing.h"
#include "tests/support/host_fixture.h"

namespace {

// Checks how a printer's DEVMODE set at one level shows at the others, through handles with
// different access. Each test starts from one printer whose global default is A4 with 8 driver
// bytes. SetDevmode writes a block at level 2, 8 or 9 and DevmodeAt reads the stored bytes back,
// so the expectations compare whole blocks, private driver bytes included. The fixture collects
// the handles that Open returns and closes them before it deletes the printer.
constexpr char16_t kPrinter[] = u"ZBN36 Devmodes";

std::vector<BYTE> Devmode(short paper, WORD driverExtra)
{
    std::vector<BYTE> bytes(sizeof(DEVMODEW) + driverExtra);
    // The private bytes hold their own index cut to a byte, so a lost or shifted driver part fails
    // the comparison. With a DEVMODEW of 220 bytes and 8 extra, they run from 220 to 227.
    for (size_t i = sizeof(DEVMODEW); i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(i);
    // Zeroed first, so two blocks built from the same arguments are equal byte for byte.
    DEVMODEW dm{};
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmDriverExtra = driverExtra;
    dm.dmFields = DM_PAPERSIZE;
    dm.dmPaperSize = paper;
    std::memcpy(bytes.data(), &dm, sizeof(dm));
    return bytes;
}

class SetPrinterTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        host::PrinterSetup setup;
        setup.name = kPrinter;
        setup.devmode = Devmode(DMPAPER_A4, 8);
        host::AddPrinter(setup);
        admin_ = Open(PRINTER_ALL_ACCESS);
    }
    void TearDown() override
    {
        for (HANDLE handle : open_)
            ClosePrinter(handle);
        host::DeletePrinter(kPrinter);
        HostTest::TearDown();
    }
    HANDLE Open(ACCESS_MASK access)
    {
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
        HANDLE handle = nullptr;
        EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &handle, &defaults));
        open_.push_back(handle);
        return handle;
    }
    // The DEVMODE bytes a level reports (empty for a NULL pDevMode).
    std::vector<BYTE> DevmodeAt(HANDLE printer, DWORD level)
    {
        DWORD needed = 0;
        // The sizing call has no buffer, so it must fail and still report the bytes needed.
        EXPECT_FALSE(GetPrinterW(printer, level, nullptr, 0, &needed));
        // The 0xCC fill keeps a pDevMode that the call never wrote from passing as NULL.
        std::vector<BYTE> buffer(needed, 0xCC);
        EXPECT_TRUE(GetPrinterW(printer, level, buffer.data(), needed, &needed));
        // Levels 8 and 9 share one layout, a single pDevMode pointer, so one cast serves both.
        const DEVMODEW* dm = level == 2 ? reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->pDevMode
                                        : reinterpret_cast<PRINTER_INFO_8W*>(buffer.data())->pDevMode;
        if (dm == nullptr)
            return {};
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(dm) % 8);
        auto bytes = reinterpret_cast<const BYTE*>(dm);
        // The public and driver parts must both end inside the buffer before they are copied out.
        EXPECT_LE(bytes + dm->dmSize + dm->dmDriverExtra, buffer.data() + needed);
        return std::vector<BYTE>(bytes, bytes + dm->dmSize + dm->dmDriverExtra);
    }
    BOOL SetDevmode(HANDLE printer, DWORD level, std::vector<BYTE>* devmode)
    {
        // A null vector becomes a NULL pDevMode, which at level 9 removes the user's DEVMODE.
        auto dm = devmode != nullptr ? reinterpret_cast<DEVMODEW*>(devmode->data()) : nullptr;
        PRINTER_INFO_2W info2{};
        info2.pDevMode = dm;
        PRINTER_INFO_9W info9{dm};
        return SetPrinterW(printer, level, level == 2 ? reinterpret_cast<LPBYTE>(&info2)
                                                      : reinterpret_cast<LPBYTE>(&info9), 0);
    }
    HANDLE admin_ = nullptr;
    std::vector<HANDLE> open_;
};

TEST_F(SetPrinterTest, TheUsersDevmodeShadowsTheGlobalOneAndPersists)
{
    const std::vector<BYTE> global = Devmode(DMPAPER_A4, 8);
    EXPECT_EQ(global, DevmodeAt(admin_, 8));
    EXPECT_EQ(global, DevmodeAt(admin_, 2));
    EXPECT_TRUE(DevmodeAt(admin_, 9).empty()) << "no per-user DEVMODE yet";

    // The 24 driver bytes differ from the global 8, so a size kept from the old block would show.
    std::vector<BYTE> mine = Devmode(DMPAPER_LETTER, 24);
    ASSERT_TRUE(SetDevmode(admin_, 2, &mine));
    // Opened after the change, so it sees the new DEVMODE only if the printer, not the handle
    // admin_, holds it.
    HANDLE fresh = Open(PRINTER_ACCESS_USE);
    EXPECT_EQ(mine, DevmodeAt(fresh, 2));
    EXPECT_EQ(mine, DevmodeAt(fresh, 9));
    EXPECT_EQ(global, DevmodeAt(fresh, 8));

    std::vector<BYTE> legal = Devmode(DMPAPER_LEGAL, 0);
    ASSERT_TRUE(SetDevmode(fresh, 9, &legal)) << "level 9 is the user's own business";
    // admin_ was opened before this change was made through another handle, and must see it too.
    EXPECT_EQ(legal, DevmodeAt(admin_, 2));
    ASSERT_TRUE(SetDevmode(fresh, 9, nullptr));
    EXPECT_EQ(global, DevmodeAt(admin_, 2));

    std::vector<BYTE> a3 = Devmode(DMPAPER_A3, 4);
    // Gives the user a DEVMODE again, so that the level 8 call below has one to drop.
    ASSERT_TRUE(SetDevmode(admin_, 2, &mine));
    ASSERT_TRUE(SetDevmode(admin_, 8, &a3));
    EXPECT_EQ(a3, DevmodeAt(fresh, 8));
    EXPECT_EQ(a3, DevmodeAt(fresh, 2)) << "setting the global default drops the user's";
}

TEST_F(SetPrinterTest, RefusedCalls)
{
    std::vector<BYTE> devmode = Devmode(DMPAPER_LETTER, 0);
    HANDLE user = Open(PRINTER_ACCESS_USE);
    struct Row {
        const char* label;
        HANDLE printer;
        DWORD level;
        DWORD command;
        WORD dmSize;
        DWORD error;
    } const rows[] = {
        {"level 2 without administer", user, 2, 0, sizeof(DEVMODEW), ERROR_ACCESS_DENIED},
        {"level 8 without administer", user, 8, 0, sizeof(DEVMODEW), ERROR_ACCESS_DENIED},
        {"a command with a level", admin_, 2, PRINTER_CONTROL_PAUSE, sizeof(DEVMODEW), ERROR_INVALID_PARAMETER},
        {"level 3", admin_, 3, 0, sizeof(DEVMODEW), ERROR_INVALID_LEVEL},
        {"public part ends before dmFields", admin_, 2, 0, 72, ERROR_INVALID_PARAMETER},
        {"wrong handle", reinterpret_cast<HANDLE>(0x77), 2, 0, sizeof(DEVMODEW), ERROR_INVALID_HANDLE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Only the claimed size changes; the buffer stays whole. The device name takes 64 bytes
        // and four WORDs take 8, so dmFields starts at byte 72 and a dmSize of 72 stops just short
        // of it.
        reinterpret_cast<DEVMODEW*>(devmode.data())->dmSize = row.dmSize;
        PRINTER_INFO_2W info{};
        info.pDevMode = reinterpret_cast<DEVMODEW*>(devmode.data());
        // A marker value, so a refusal that sets no error is noticed.
        SetLastError(0xDEADBEEF);
        EXPECT_FALSE(SetPrinterW(row.printer, row.level, reinterpret_cast<LPBYTE>(&info), row.command));
        EXPECT_EQ(row.error, GetLastError());
    }
    EXPECT_EQ(Devmode(DMPAPER_A4, 8), DevmodeAt(admin_, 2)) << "nothing was stored";
}

TEST_F(SetPrinterTest, DeletingThePrinterForgetsItsDevmodes)
{
    std::vector<BYTE> mine = Devmode(DMPAPER_LETTER, 0);
    // Letter replaces the A4 default, so finding A4 later proves that the old setting went with
    // the old printer.
    ASSERT_TRUE(SetDevmode(admin_, 8, &mine));
    host::PrinterSetup setup;
    setup.name = kPrinter;
    setup.devmode = Devmode(DMPAPER_A4, 8);
    host::AddPrinter(setup);  // replaces the printer
    HANDLE fresh = Open(PRINTER_ACCESS_USE);
    EXPECT_EQ(Devmode(DMPAPER_A4, 8), DevmodeAt(fresh, 8));
}

}  // namespace
