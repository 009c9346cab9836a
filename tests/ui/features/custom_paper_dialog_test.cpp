// Custom papers entered as a user enters them: the document sheet's custom paper dialog, in
// millimetres and in inches, with values out of range and text that is no number; the papers
// then reach the printer's user data and DeviceCapabilities.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_block.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "common/stores/setting_store.h"
#include "host/testing.h"
#include "tests/support/host_fixture.h"

namespace {

constexpr const char16_t* kPrinter = u"Custom Paper Sheet Printer";
constexpr const char16_t* kDriver = u"ZBN36 Colour Laser";

// Control ids used to find the windows: kCustomPaperButton is looked up on the document sheet, the
// others on the custom paper dialog that this button opens.
constexpr int kCustomPaperButton = 2102;
constexpr int kList = 1402;
constexpr int kName = 1404;
constexpr int kWidth = 1406;
constexpr int kLength = 1408;
constexpr int kUnit = 2141;
constexpr int kAdd = 1419;
constexpr int kSmallestWidthText = 1410;
constexpr int kLargestWidthText = 1409;

// One custom paper as read back from the store. Width and length are in tenths of a millimetre
// whatever the unit says: 4 inches is stored as 1016 with unit 1. Unit 0 is millimetres, 1 inches.
// The defaulted comparison lets a whole vector of papers be checked at once.
struct Stored {
    INT number;
    std::u16string name;
    DWORD width;
    DWORD length;
    DWORD unit;
    bool operator==(const Stored&) const = default;
};

class CustomPaperDialog : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        InstallPackagePrinter(kDriver, kPrinter, true);
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, nullptr));
        info_ = GetPrinterInfo2(printer_);
        ASSERT_NE(nullptr, info_);
    }
    void TearDown() override
    {
        // Released in reverse of SetUp, with the base class last, because the printer handle comes
        // from the host that it sets up.
        MemFree(info_);
        ClosePrinter(printer_);
        HostTest::TearDown();
    }

    // Opens the preferences, runs `user` in the custom paper dialog and presses OK on both.
    void EnterPapers(const std::function<void(HWND)>& user)
    {
        // Both scripts are queued before the action that opens their dialog, since that action
        // does not return until the dialog closes. The sheet's script is queued before
        // DocumentPropertiesW, and the dialog's script inside it, just before the click on the
        // button. Queued any later, nobody would be there to press OK.
        host::ScriptNextDialog([&](HWND sheet) {
            host::ScriptNextDialog([&](HWND dialog) {
                user(dialog);
                host::UserPressOk(dialog);
            });
            EXPECT_TRUE(host::UserClick(host::FindControl(sheet, kCustomPaperButton)));
            host::UserPressOk(sheet);
        });
        // With mode 0 and no buffers the call returns the bytes needed for the DEVMODE including
        // the driver's private part. The second call needs a buffer of that size and shows the
        // sheet because of DM_PROMPT.
        const LONG size = DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinter), nullptr, nullptr, 0);
        std::vector<BYTE> out(static_cast<size_t>(size), 0);
        DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinter), reinterpret_cast<DEVMODEW*>(out.data()),
                            nullptr, DM_OUT_BUFFER | DM_PROMPT);
    }

    // Opens its own store on the user data file, so the result is what the dialog and sheet saved
    // and not what they still hold in memory.
    std::vector<Stored> StoredPapers()
    {
        DefinitionView view(printer_, info_);
        const WCHAR* path = DriverFileTable(printer_, info_).FindFile(static_cast<UINT>(FileKind::UserData));
        SettingStore store(&view, path);
        // The first call, without a buffer, gives the number of blocks; the second fills in their
        // ids. With no papers the second call is skipped and the result is empty.
        std::vector<INT> ids(store.CountBlocks(kCategoryCustomPaper, nullptr, 0));
        if (!ids.empty())
            store.CountBlocks(kCategoryCustomPaper, ids.data(), static_cast<UINT>(ids.size()));
        std::vector<Stored> papers;
        for (INT id : ids) {
            SettingBlock* block = store.ReadBlock(kCategoryCustomPaper, id, kStoreById);
            // The name is copied into the u16string of Stored here, so it survives the MemFree of
            // its block below.
            papers.push_back({id, GetSettingString(block, static_cast<INT>(SettingId::CustomPaperRecName)),
                              GetSettingDword(block, SettingId::CustomPaperRecWidth),
                              GetSettingDword(block, SettingId::CustomPaperRecLength),
                              GetSettingDword(block, SettingId::CustomPaperRecUnit)});
            MemFree(block);
        }
        return papers;
    }

    HANDLE printer_ = nullptr;
    PRINTER_INFO_2W* info_ = nullptr;
};

std::u16string TextOf(HWND window)
{
    WCHAR text[64] = {};
    // The size counts the terminator, so a text longer than 63 characters would come back cut.
    GetWindowTextW(window, text, 64);
    return text;
}

void Type(HWND dialog, int id, std::u16string_view text)
{
    EXPECT_TRUE(host::UserType(host::FindControl(dialog, id), text));
}

}  // namespace

TEST_F(CustomPaperDialog, PapersInMillimetresAndInchesReachTheStoreAndCapabilities)
{
    std::vector<std::u16string> messages;
    EnterPapers([&](HWND dialog) {
        // A new paper starts in inches (the package's default); the limits follow the unit.
        EXPECT_EQ(u"3.00", TextOf(host::FindControl(dialog, kSmallestWidthText)));
        // In tenths of a millimetre the limits are 760 and 2160. 760 / 254 is 2.992 and is shown
        // as 3.00, while 2160 / 254 is 8.504 and is shown as 8.50: the smallest goes up, the
        // largest down.
        EXPECT_EQ(u"8.50", TextOf(host::FindControl(dialog, kLargestWidthText)));
        // Entry 0 of the unit list is millimetres and entry 1 inches, the same numbers that are
        // stored as the paper's unit.
        EXPECT_TRUE(host::UserSelect(host::FindControl(dialog, kUnit), 0));
        // Widths 76.0 to 216.0 mm.
        EXPECT_EQ(u"76.0", TextOf(host::FindControl(dialog, kSmallestWidthText)));
        EXPECT_EQ(u"216.0", TextOf(host::FindControl(dialog, kLargestWidthText)));
        Type(dialog, kName, u"Card");
        Type(dialog, kWidth, u"100");
        Type(dialog, kLength, u"150.5");
        EXPECT_TRUE(host::UserClick(host::FindControl(dialog, kAdd)));
        // Inches; text that is no number is refused and the value stays.
        EXPECT_TRUE(host::UserSelect(host::FindControl(dialog, kUnit), 1));
        Type(dialog, kName, u"Photo");
        // The comma makes this no number, so the width left from Card must remain. Its 1000 tenths
        // now read 3.94 because the unit has changed to inches.
        Type(dialog, kWidth, u"4,5");
        Type(dialog, kLength, u"6");
        EXPECT_EQ(u"3.94", TextOf(host::FindControl(dialog, kWidth)));
        Type(dialog, kWidth, u"4");
        // Beyond the largest length: held at the definition's bound.
        Type(dialog, kLength, u"99999999999");
        EXPECT_TRUE(host::UserClick(host::FindControl(dialog, kAdd)));
        // 14.00 inches is 14 x 254 = 3556 tenths, the length expected in the store below.
        EXPECT_EQ(u"14.00", TextOf(host::FindControl(dialog, kLength)));
        EXPECT_EQ(2, SendMessageW(host::FindControl(dialog, kList), LB_GETCOUNT, 0, 0));
    });
    for (const host::MessageBoxRecord& box : host::MessageBoxes())
        messages.push_back(box.text);
    // Just the refused width text gives a message; the length that was too large is corrected
    // without one.
    EXPECT_EQ((std::vector<std::u16string>{u"The width is outside the range this printer takes."}), messages);
    // The papers are numbered from 356 in the order they were added. Card's 150.5 mm is stored as
    // 1505, Photo's 4 inches as 4 x 254 = 1016.
    EXPECT_EQ((std::vector<Stored>{{356, u"Card", 1000, 1505, 0}, {357, u"Photo", 1016, 3556, 1}}), StoredPapers());

    const DWORD count = DeviceCapabilitiesW(kPrinter, nullptr, DC_PAPERNAMES, nullptr, nullptr);
    ASSERT_GT(static_cast<int>(count), 0);
    // DC_PAPERNAMES writes fixed slots of 64 characters, so name i starts at i * 64 and the buffer
    // needs count * 64.
    std::vector<WCHAR> names(static_cast<size_t>(count) * 64, 0);
    DeviceCapabilitiesW(kPrinter, nullptr, DC_PAPERNAMES, names.data(), nullptr);
    std::vector<std::u16string> listed;
    for (DWORD i = 0; i < count; ++i)
        listed.emplace_back(names.data() + i * 64);
    // DeviceCapabilities names custom papers in the unit of new papers (inches here).
    ASSERT_GE(listed.size(), 2u);
    // Card was entered in millimetres yet is listed in inches: 1000 / 254 gives 3.94 and 1505 /
    // 254 gives 5.93. Custom papers stand at the end of the list, hence the last two entries; the
    // size check above keeps size() - 2 from wrapping.
    EXPECT_EQ(u"Card 3.94 x 5.93in", listed[listed.size() - 2]);
    EXPECT_EQ(u"Photo 4.00 x 14.00in", listed.back());
}
