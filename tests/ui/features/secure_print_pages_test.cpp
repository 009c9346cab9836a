// The secure-print controls of the document sheet as a user meets them: which held-job kinds
// the printer offers, the copies reset, the job-name and PIN dialog 10017 and the settings
// dialog of the crypto plug-in, through DocumentPropertiesW and the headless user. The PIN
// and the plain user code are not kept at rest: the DEVMODE the sheet writes back for the
// printer to keep (DM_UPDATE) carries them wiped, the copy an application prints with keeps them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "common/devmode/private_devmode.h"
#include "common/devmode/secrets_at_rest.h"
#include "common/devmode/setting_block.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "common/stores/devopt_store.h"
#include "host/testing.h"
#include "tests/plugins/crypto_standin.h"
#include "tests/support/preferences_fixture.h"

namespace {

using S = SettingId;

constexpr const char16_t* kPrinter = u"Secure Printer";
constexpr const char16_t* kDriver = u"ZBN36 Colour Laser";
// Page numbers count from 1 while tab ids count from 0x3100, so OnSecurePage subtracts 1: page 4
// is the tab 0x3100 + 4 - 1 = 0x3103.
constexpr int kSecurePage = 4;
constexpr int kTabFirstId = 0x3100;
// The order matters: ModeStates writes one letter per id in this order, and the expected strings
// of the tests are read by position.
constexpr int kModes[] = {1073, 1074, 1075, 1076, 1077};

// A test first sets the printer's options and plug-ins and the input DEVMODE, then runs the sheet
// once through OnSecurePage, and last reads the output DEVMODE. Options or input changed after
// OnSecurePage has returned have no effect on the output already written.
class SecurePrintPages : public PreferencesTest {
protected:
    void SetUp() override
    {
        // Names HostTest and not the direct base, so a SetUp in PreferencesTest does not run; the
        // two calls below open this class's own printer and read its defaults.
        HostTest::SetUp();
        // A fatal failure inside a helper only leaves the helper. The macro makes SetUp stop too,
        // so the defaults are not read from a printer that failed to open.
        ASSERT_NO_FATAL_FAILURE(OpenPackagePrinter(kDriver, kPrinter));
        ASSERT_NO_FATAL_FAILURE(ReadDefaults());
    }

    void Option(S id, INT value) { DevOptStore(printer_, info_).Set(static_cast<INT>(id), &value, sizeof(value)); }

    // With a null module only the INI key is rewritten. A DLL placed by an earlier call stays in
    // the install folder, so a plug-in counts as absent because of its key and not because its
    // file is gone.
    void Plugin(const char16_t* key, const char* module, const char16_t* dll)
    {
        const std::u16string ini = installFolder_ + u"ZBN36.INI";
        if (module == nullptr) {
            WritePrivateProfileStringW(u"ZBN36", key, u"", ini.c_str());
            return;
        }
        // The file is put in place under the DLL name before the key names it, so the key does not
        // point to a file that is still to come.
        PlaceFile(std::string(ZBN36_PLUGIN_DIR) + "/" + module, installFolder_ + dll);
        ASSERT_TRUE(WritePrivateProfileStringW(u"ZBN36", key, dll, ini.c_str()));
    }

    void SetInputText(S id, const char16_t* text)
    {
        DefinitionView view(printer_, info_);
        // The size is in bytes and includes the terminator: "2580" has 4 characters, so 2 * (4 +
        // 1) = 10.
        DevmodeAccessor(&view, Dm(input_)).Set(id, text, 2 * (std::char_traits<char16_t>::length(text) + 1),
                                               SettingType::String);
    }

    // Returns the text up to its first NUL and, when asked, also tells whether the field's full
    // capacity is zero. The text alone is not enough: if only the first character of "2580" were
    // cleared, it would read as empty with "580" still behind it.
    std::u16string OutputText(S id, bool* wiped = nullptr)
    {
        DefinitionView view(printer_, info_);
        DevmodeAccessor settings(&view, Dm(output_));
        UINT capacity = 0;
        const WCHAR* text = settings.GetString(id, &capacity);
        if (wiped != nullptr) {
            *wiped = true;
            // Goes on past the terminator to the end of the field. A capacity of 0 leaves the
            // answer at true.
            for (UINT i = 0; i < capacity; ++i)
                *wiped = *wiped && text[i] == 0;
        }
        return text;
    }

    // The sheet over the input, the user's actions on the secure-print page, then OK.
    void OnSecurePage(const std::function<void(HWND sheet)>& actions,
                      DWORD mode = DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT)
    {
        // The script is set before the sheet is opened because DocumentPropertiesW returns only
        // when the sheet has closed. The captured references are therefore still valid while the
        // actions run.
        host::ScriptNextDialog([&](HWND sheet) {
            ASSERT_TRUE(host::UserClick(GetDlgItem(sheet, kTabFirstId + kSecurePage - 1)));
            actions(sheet);
            host::UserPressOk(sheet);
        });
        // Zeroed for each run, so a value left by an earlier run cannot pass for a result of this
        // one.
        output_.assign(input_.size(), 0);
        ASSERT_EQ(IDOK, DocumentPropertiesW(nullptr, printer_, Name(), Dm(output_), Dm(input_), mode));
    }
};

// The modes each button stands for, as enabled ('e'), disabled ('d') or hidden ('h') letters
// of 1073..1077 and the one checked.
std::string ModeStates(HWND sheet, int* checked)
{
    // Must run while the sheet is open with the secure-print page in front, since IsWindowVisible
    // is also false when a parent window is hidden. The checked id stays 0 if no button is
    // checked, and the last one wins if several are.
    std::string states;
    *checked = 0;
    for (int id : kModes) {
        HWND button = host::FindControl(sheet, id);
        // Hidden is tested before enabled, so a button that is missing or invisible gives 'h'
        // whatever its enabled state.
        states += button == nullptr || !IsWindowVisible(button) ? 'h' : IsWindowEnabled(button) ? 'e' : 'd';
        if (button != nullptr && SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED)
            *checked = id;
    }
    return states;
}

// The rows share one printer, so each row sets all three options and both plug-in keys, and
// nothing carries over from the row before. In the password-printer row "ddhde" means that 1075 is
// hidden for want of the card plug-in and 1077 is the only button enabled.
TEST_F(SecurePrintPages, TheKindsOfferedFollowTheOptionsAndPlugins)
{
    const struct {
        const char* what;
        INT storage;
        INT securePrint;
        INT cardReader;
        bool crypto;
        bool card;
        const char* states;   // 1073 1074 1075 1076 1077
        int checked;
        INT jobType;
        INT secureMode;
    } rows[] = {
        {"no job storage: normal print only", 0, 0, 0, true, true, "edddd", 1073, 0, 0},
        {"storage, every plug-in, a card reader", 1, 0, 1, true, true, "eeeee", 1073, 0, 0},
        {"no card reader", 1, 0, 0, true, true, "eedee", 1073, 0, 0},
        {"no plug-ins: neither plug-in kind is shown", 1, 0, 1, false, false, "eeheh", 1073, 0, 0},
        {"password printer", 1, 1, 0, true, false, "ddhde", 1077, 2, 1},
        {"ID-card printer", 1, 2, 1, true, true, "ddedd", 1075, 2, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Option(S::OptionStorage, row.storage);
        Option(S::OptionSecurePrint, row.securePrint);
        Option(S::OptionCardReader, row.cardReader);
        Plugin(u"CryptoDll", row.crypto ? "crypto_standin.so" : nullptr, u"ZBN36CRY.DLL");
        Plugin(u"CARD_DLL", row.card ? "card_standin.so" : nullptr, u"ZBN36CRD.DLL");
        std::string states;
        int checked = 0;
        // The states are copied out inside the callback, because the buttons no longer exist once
        // OK has closed the sheet.
        OnSecurePage([&](HWND sheet) { states = ModeStates(sheet, &checked); });
        EXPECT_EQ(row.states, states);
        EXPECT_EQ(row.checked, checked);
        // The user changes nothing on the page, so a job type of 2 in the last two rows comes from
        // the secure-print option alone.
        EXPECT_EQ(row.jobType, Output(S::JobType));
        EXPECT_EQ(row.secureMode, Output(S::SecureMode));
    }
}

TEST_F(SecurePrintPages, APinOfOtherThanFourDigitsKeepsTheDialogOpen)
{
    Option(S::OptionStorage, 1);
    // Any count above 1 would do; it has to differ from the 1 expected at the end for the reset to
    // show.
    SetInput(S::Copies, 5);
    host::MessageBoxes();
    int dialogs = 0;
    OnSecurePage([&](HWND sheet) {
        // Set inside the sheet's script and before the click on 1074, because that click opens the
        // dialog and does not return until it closes.
        host::ScriptNextDialog([&](HWND dialog) {
            ++dialogs;
            host::UserType(host::FindControl(dialog, 1289), u"Payroll");
            for (const char16_t* pin : {u"123", u"12345"}) {
                // Typing replaces the old text. Were "12345" added to "123", the edit cut to 4
                // would hold "1231" and not the "1234" expected below.
                host::UserType(host::FindControl(dialog, 1292), pin);
                host::UserPressOk(dialog);
            }
        });
        EXPECT_TRUE(host::UserCheck(host::FindControl(sheet, 1074), BST_CHECKED));
    });
    // One dialog for two presses of OK shows that the refused PIN left the same dialog open.
    EXPECT_EQ(1, dialogs);
    std::vector<std::u16string> texts;
    for (const auto& box : host::MessageBoxes())
        texts.push_back(box.text);
    // The copies warning once, then the PIN warning for 3 digits; 5 are cut to 4 by the edit.
    ASSERT_EQ(2u, texts.size());
    EXPECT_EQ(u"A held job is printed once: the number of copies was set to 1.", texts[0]);
    EXPECT_EQ(u"The PIN must have exactly 4 digits.", texts[1]);
    EXPECT_EQ(1, Output(S::Copies));
    EXPECT_EQ(2, Output(S::JobType));
    EXPECT_EQ(1, Output(S::JobPinConfirmed));
    EXPECT_EQ(u"Payroll", OutputText(S::JobName));
    EXPECT_EQ(u"1234", OutputText(S::JobPin));
}

TEST_F(SecurePrintPages, ACancelledPinDialogFallsBackToNormalPrint)
{
    Option(S::OptionStorage, 1);
    OnSecurePage([&](HWND sheet) {
        host::ScriptNextDialog([](HWND dialog) { host::UserPressCancel(dialog); });
        // The result is not checked as it is for 1074 above, since a cancel is meant to undo this
        // choice.
        host::UserCheck(host::FindControl(sheet, 1076), BST_CHECKED);
    });
    EXPECT_EQ(0, Output(S::JobType));
    EXPECT_EQ(0, Output(S::KeepJob));
    EXPECT_EQ(0, Output(S::JobPinConfirmed));
}

// No answer is scripted for the plug-in's dialog; the expected values are crypto_standin's own
// constants.
TEST_F(SecurePrintPages, ThePluginDialogSealsThePassword)
{
    Option(S::OptionStorage, 1);
    Plugin(u"CryptoDll", "crypto_standin.so", u"ZBN36CRY.DLL");
    OnSecurePage([&](HWND sheet) { host::UserCheck(host::FindControl(sheet, 1077), BST_CHECKED); });
    EXPECT_EQ(2, Output(S::JobType));
    EXPECT_EQ(1, Output(S::SecureMode));
    EXPECT_EQ(0x8, Output(S::SecureDefaultsApplied));
    EXPECT_EQ(static_cast<INT>(crypto_standin::kDialogParam1), Output(S::SecureParam1));
    // The length is that of the sealed bytes, so it is computed with Seal and not taken from the
    // plain password.
    EXPECT_EQ(static_cast<INT>(crypto_standin::Seal(crypto_standin::kDialogPassword).size()),
              Output(S::EncryptedPasswordLength));
}

// Both rows start from the same input and differ only in DM_UPDATE, so that flag alone decides
// whether the secrets are kept.
TEST_F(SecurePrintPages, ThePrintersCopyHasNoPinOrUserCode)
{
    SetInputText(S::JobPin, u"2580");
    SetInputText(S::AccountName, u"4711");
    const struct {
        const char* what;
        DWORD mode;
        const char16_t* kept;   // the PIN and the user code in the copy
    } rows[] = {
        {"the application's copy for its job", DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT, u"2580"},
        {"the printer's settings", DM_IN_BUFFER | DM_OUT_BUFFER | DM_UPDATE | DM_PROMPT, u""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        OnSecurePage([](HWND) {}, row.mode);
        bool pinWiped = false;
        bool accountWiped = false;
        EXPECT_EQ(std::u16string(row.kept), OutputText(S::JobPin, &pinWiped));
        // The kept column holds the PIN only; whether it has text also decides if the user code
        // 4711 is expected.
        EXPECT_EQ(row.kept[0] == 0 ? u"" : u"4711", OutputText(S::AccountName, &accountWiped));
        // For the wiped copy both fields must be zero over their full capacity. For the other copy
        // one field with text is enough here, as the two text checks above cover each.
        EXPECT_EQ(row.kept[0] == 0, pinWiped && accountWiped);
    }
}

TEST_F(SecurePrintPages, ASettingBlockIsWipedToo)
{
    DefinitionView view(printer_, info_);
    // The ids are held in constants of their own because the builder reorders the array, so ids[0]
    // need not be the PIN afterwards.
    const INT pin = static_cast<INT>(S::JobPin);
    const INT account = static_cast<INT>(S::AccountName);
    const INT name = static_cast<INT>(S::JobName);
    INT ids[] = {pin, account, name};   // sorted in place by the builder
    SettingBlock* block = BuildSettingBlockFromIds(&view, 3, ids);
    ASSERT_NE(nullptr, block);
    SetSettingString(block, pin, u"2580");
    SetSettingString(block, account, u"4711");
    // The job name is no secret. It is there to show that the wipe picks its fields and does not
    // clear the whole block.
    SetSettingString(block, name, u"Payroll");
    ClearSecretsAtRest(block);
    EXPECT_EQ(u"", std::u16string(GetSettingString(block, pin)));
    EXPECT_EQ(u"", std::u16string(GetSettingString(block, account)));
    EXPECT_EQ(u"Payroll", std::u16string(GetSettingString(block, name)));
    // The test owns the block. The checks above are EXPECT and not ASSERT, so a failed one still
    // reaches this call.
    MemFree(block);
}

}  // namespace
