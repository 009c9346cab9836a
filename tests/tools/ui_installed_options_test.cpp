// The installed-options page through zbn36ui with the network-extension stand-in: the page reads
// what the printer has when it opens, and the printer keeps it only when the user presses OK.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/tools/ui_script_run.h"

namespace {

constexpr const char* kPlugin = "plugin NetExtDll \"net_ext_standin\"\n";
// What the installation set (the installer INI names nothing: one tray; duplex is standard).
constexpr const char* kInstalled =
    "# the installed options\n"
    "option OptionTrays = 1\n"
    "option OptionDuplexUnit = 1\n"
    "option OptionStorage = 0\n";
// What the stand-in reports, as the sheet's OK stores it.
constexpr const char* kRead =
    "# the installed options\n"
    "option OptionTrays = 3\n"
    "option OptionDuplexUnit = 1\n"
    "option OptionStorage = 1\n"
    "option OptionCardReader = 0\n"
    "option OptionSecurePrint = 0\n"
    "option InstalledOptionBit4 = 0\n";

}  // namespace

// The stand-in reports three trays, a duplex unit and job storage: OK stores them, Cancel keeps
// what the installation set; the read button reads again.
TEST(UiInstalledOptions, OkStoresWhatThePageReadCancelDoesNot)
{
    int status = -1;
    EXPECT_EQ(kRead, ChosenSettings(std::string(kPlugin) + "tab \"Installed options\"\nok\n", &status, "--properties"));
    EXPECT_EQ(0, status);
    EXPECT_EQ(kInstalled, ChosenSettings(std::string(kPlugin) + "tab \"Installed options\"\ncancel\n", &status, "--properties"));
    EXPECT_EQ(0, status);
    EXPECT_EQ(kRead, ChosenSettings(std::string(kPlugin) + "tab \"Installed options\"\nclick 1182\nok\n", &status, "--properties"));
    EXPECT_EQ(0, status);
}

// Without the plug-in the page reads nothing: OK stores the installation's options as they were.
TEST(UiInstalledOptions, WithoutThePluginNothingIsRead)
{
    int status = -1;
    EXPECT_EQ(std::string(kInstalled) +
                  "option OptionCardReader = 0\n"
                  "option OptionSecurePrint = 0\n"
                  "option InstalledOptionBit4 = 0\n",
              ChosenSettings("tab \"Installed options\"\nok\n", &status, "--properties"));
    EXPECT_EQ(0, status);
}

// Turning the card reader off while the ID-card kind is chosen drops the kind too.
TEST(UiInstalledOptions, NoCardKindWithoutTheCardReader)
{
    int status = -1;
    const std::string output = ChosenSettings(
        "option OptionStorage = 1\noption OptionCardReader = 1\noption OptionSecurePrint = 2\n"
        "plugin CARD_DLL \"card_standin\"\ntab \"Installed options\"\ncheck 20159 off\nok\n",
        &status, "--properties");
    EXPECT_NE(std::string::npos, output.find("option OptionCardReader = 0\noption OptionSecurePrint = 0\n")) << output;
    EXPECT_EQ(0, status);
}

// A plug-in that does not serve the printer reads nothing at the opening and leaves its button
// disabled: the user cannot press it.
TEST(UiInstalledOptions, APluginThatDoesNotServeThePrinterReadsNothing)
{
    int status = -1;
    const std::string output = ChosenSettings(
        "plugin NetExtDll \"net_ext_standin_not_serving\"\ntab \"Installed options\"\nclick 1182\nok\n", &status,
        "--properties");
    EXPECT_EQ(0u, output.find(kInstalled)) << output;
    EXPECT_EQ(3, status) << "the click found no enabled button";
}
