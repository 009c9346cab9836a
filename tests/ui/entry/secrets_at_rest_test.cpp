// The secure job's PIN and the plain user code are not kept at rest: the DEVMODE the printing
// preferences write back for the printer to keep (DM_UPDATE) carries them wiped, the copy an
// application prints its job with keeps them; a setting block is wiped the same way.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "common/devmode/private_devmode.h"
#include "common/devmode/secrets_at_rest.h"
#include "common/devmode/setting_block.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "host/testing.h"
#include "tests/support/preferences_fixture.h"

namespace {

// Plants a known PIN and user code in the DEVMODE that both preference rows start from, then reads
// them back from what the sheet returns. SetUp writes the two strings into input_,
// DocumentPropertiesW carries them through a scripted OK into a fresh buffer, and Text reports
// both the string and whether its field is all zero. The second test skips the sheet and the
// DEVMODE: it fills a setting block and calls ClearSecretsAtRest on it directly.
constexpr const char16_t* kPrinter = u"Secrets Printer";
constexpr const char16_t* kDriver = u"ZBN36 Colour Laser";

class SecretsAtRest : public PreferencesTest {
protected:
    // A failed assertion inside a helper returns only from that helper, so ASSERT_NO_FATAL_FAILURE
    // is what stops SetUp before it builds a view on a printer that did not open. The sizes are in
    // bytes: four characters and the terminator make 5 x 2 = 10.
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenPackagePrinter(kDriver, kPrinter));
        ASSERT_NO_FATAL_FAILURE(ReadDefaults());
        DefinitionView view(printer_, info_);
        DevmodeAccessor settings(&view, Dm(input_));
        ASSERT_NE(0, settings.Set(SettingId::JobPin, u"2580", 10, SettingType::String));
        ASSERT_NE(0, settings.Set(SettingId::AccountName, u"4711", 10, SettingType::String));
    }

    // The text and whether its whole field past the text is zero.
    std::u16string Text(std::vector<BYTE>& devmode, SettingId id, bool* wiped)
    {
        DefinitionView view(printer_, info_);
        DevmodeAccessor settings(&view, Dm(devmode));
        UINT capacity = 0;
        const WCHAR* text = settings.GetString(id, &capacity);
        *wiped = true;
        // The scan starts at the first character and covers the whole capacity, because an empty
        // string alone proves little: a field holding 0, '5', '8', '0' reads as empty but still
        // counts as not wiped.
        for (UINT i = 0; i < capacity; ++i)
            *wiped = *wiped && text[i] == 0;
        return text;
    }

};

TEST_F(SecretsAtRest, ThePrintersCopyHasNoPinOrUserCode)
{
    const struct {
        const char* what;
        DWORD mode;
        const char16_t* pin;
        const char16_t* account;
    } rows[] = {
        {"the application's copy for its job", DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT, u"2580", u"4711"},
        {"the printer's settings", DM_IN_BUFFER | DM_OUT_BUFFER | DM_UPDATE | DM_PROMPT, u"", u""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The script has to be queued before the call, since DM_PROMPT opens the sheet inside
        // DocumentPropertiesW and nothing else would press OK.
        host::ScriptNextDialog([](HWND sheet) { host::UserPressOk(sheet); });
        // The 0xA5 fill makes the zeros found later count: they must have been written by the
        // call, not left over from a fresh buffer.
        std::vector<BYTE> out(input_.size(), 0xA5);
        ASSERT_EQ(IDOK, DocumentPropertiesW(nullptr, printer_, Name(), Dm(out), Dm(input_), row.mode));
        bool pinWiped = false;
        bool accountWiped = false;
        EXPECT_EQ(std::u16string(row.pin), Text(out, SettingId::JobPin, &pinWiped));
        EXPECT_EQ(std::u16string(row.account), Text(out, SettingId::AccountName, &accountWiped));
        EXPECT_EQ(row.pin[0] == 0, pinWiped);
        EXPECT_EQ(row.account[0] == 0, accountWiped);
    }
}

TEST_F(SecretsAtRest, ASettingBlockIsWipedToo)
{
    DefinitionView view(printer_, info_);
    INT ids[] = {static_cast<INT>(SettingId::JobPin), static_cast<INT>(SettingId::AccountName),
                 static_cast<INT>(SettingId::JobName)};
    SettingBlock* block = BuildSettingBlockFromIds(&view, 3, ids);
    ASSERT_NE(nullptr, block);
    SetSettingString(block, static_cast<INT>(SettingId::JobPin), u"2580");
    SetSettingString(block, static_cast<INT>(SettingId::AccountName), u"4711");
    // The job name is the control value: it must survive, so clearing the whole block would fail
    // the test.
    SetSettingString(block, static_cast<INT>(SettingId::JobName), u"Payroll");
    ClearSecretsAtRest(block);
    EXPECT_EQ(u"", std::u16string(GetSettingString(block, static_cast<INT>(SettingId::JobPin))));
    EXPECT_EQ(u"", std::u16string(GetSettingString(block, static_cast<INT>(SettingId::AccountName))));
    EXPECT_EQ(u"Payroll", std::u16string(GetSettingString(block, static_cast<INT>(SettingId::JobName))));
    MemFree(block);
}

}  // namespace
