// The job accounting settings dialog as a user meets it in the printing preferences: the user
// code is stored encoded on OK, shown decoded when the dialog opens again, and refused empty.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "common/devmode/private_devmode.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "host/testing.h"
#include "tests/support/preferences_fixture.h"
#include "ui/features/account_code.h"

namespace {

constexpr const char16_t* kPrinter = u"Accounting Printer";
constexpr const char16_t* kDriver = u"ZBN36 Colour Laser";
constexpr int kTabFirstId = 0x3100;   // the host sheet's tab buttons
constexpr int kAccountingPage = 4;
constexpr int kAccountingButton = 2126;
constexpr int kModeList = 2144;
constexpr int kAccountEdit = 2143;
constexpr int kUserCodeEdit = 20145;

class JobAccountingDialogTest : public PreferencesTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenPackagePrinter(kDriver, kPrinter));
        ASSERT_NO_FATAL_FAILURE(ReadDefaults());
    }

    // The preferences over `input`, the accounting dialog played by `dialog`, then the sheet's OK.
    std::vector<BYTE> Preferences(std::vector<BYTE>& input, const host::DialogScript& dialog)
    {
        std::vector<BYTE> output(input.size(), 0);
        host::ScriptNextDialog([&](HWND sheet) {
            EXPECT_TRUE(host::UserClick(GetDlgItem(sheet, kTabFirstId + kAccountingPage - 1)));
            host::ScriptNextDialog(dialog);
            EXPECT_TRUE(host::UserClick(host::FindControl(sheet, kAccountingButton)));
            host::UserPressOk(sheet);
        });
        EXPECT_EQ(IDOK, DocumentPropertiesW(nullptr, printer_, Name(), Dm(output), Dm(input),
                                            DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT));
        return output;
    }

    std::string StoredCode(std::vector<BYTE>& devmode)
    {
        DefinitionView view(printer_, info_);
        DevmodeAccessor accessor(&view, Dm(devmode));
        UINT size = 0;
        const BYTE* bytes = accessor.GetBinary(static_cast<INT>(SettingId::AccountUserData), &size);
        return bytes != nullptr ? std::string(reinterpret_cast<const char*>(bytes), size) : "<none>";
    }

    INT Setting(std::vector<BYTE>& devmode, SettingId id)
    {
        DefinitionView view(printer_, info_);
        return DevmodeAccessor(&view, Dm(devmode)).GetInt(id);
    }

};

// The combo item whose data is `value`, chosen as the user would.
bool SelectValue(HWND combo, LRESULT value)
{
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        if (SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == value)
            return host::UserSelect(combo, static_cast<int>(i));
    return false;
}

std::u16string TextOf(HWND control)
{
    WCHAR text[64] = {};
    GetWindowTextW(control, text, 64);
    return text;
}

TEST_F(JobAccountingDialogTest, TheUserCodeIsKeptEncodedAndShownDecoded)
{
    std::vector<BYTE> chosen = Preferences(input_, [](HWND dialog) {
        EXPECT_TRUE(SelectValue(host::FindControl(dialog, kModeList), 1));
        EXPECT_TRUE(host::UserType(host::FindControl(dialog, kAccountEdit), u"77"));
        EXPECT_TRUE(IsWindowEnabled(host::FindControl(dialog, kUserCodeEdit)));
        EXPECT_TRUE(host::UserType(host::FindControl(dialog, kUserCodeEdit), u"ab c"));
        host::UserPressOk(dialog);
    });
    EXPECT_EQ(77, Setting(chosen, SettingId::AccountId));
    EXPECT_EQ(1, Setting(chosen, SettingId::AccountMode));
    char field[kAccountFieldBufferBytes] = {};
    EncodeAccountCode("ab c", field);
    EXPECT_EQ(std::string(field, kAccountFieldChars) + '\0', StoredCode(chosen));

    // Opened again, the field shows the decoded code; with the mode asking at print time it is off.
    std::u16string shown;
    Preferences(chosen, [&](HWND dialog) {
        shown = TextOf(host::FindControl(dialog, kUserCodeEdit));
        EXPECT_TRUE(SelectValue(host::FindControl(dialog, kModeList), 2));
        EXPECT_FALSE(IsWindowEnabled(host::FindControl(dialog, kUserCodeEdit)));
        host::UserPressOk(dialog);
    });
    EXPECT_EQ(u"ab c", shown);
}

TEST_F(JobAccountingDialogTest, AnEmptyUserCodeIsRefused)
{
    int oks = 0;
    std::vector<BYTE> chosen = Preferences(input_, [&](HWND dialog) {
        EXPECT_TRUE(SelectValue(host::FindControl(dialog, kModeList), 1));
        EXPECT_TRUE(host::UserType(host::FindControl(dialog, kAccountEdit), u"5"));
        host::UserPressOk(dialog);   // refused: the dialog stays
        ++oks;
        host::UserPressCancel(dialog);
    });
    EXPECT_EQ(1, oks);
    const std::vector<host::MessageBoxRecord> boxes = host::MessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(u"Enter your user code (up to 10 characters).", boxes[0].text);
    EXPECT_EQ(0, Setting(chosen, SettingId::AccountId));   // the cancelled dialog kept nothing
}

}  // namespace
