// The paper, layout and finishing controls through zbn36ui as a user clicks them: one row per
// control, the settings OK returns (with the dependants' writes), and the page rules that hide or
// disable a control (an action on it finds nothing to act on: status 3, nothing chosen by it).
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/ui_script_run.h"

namespace {

// Every sheet's OK writes the paper size in full (after the orientation, in the settings' order).
const std::string kPaper = "setting PaperLength = 2794\nsetting PaperWidth = 2159\n";
const std::string kLandscape = "setting Orientation = 2\n" + kPaper;

TEST(UiPaperPages, EachControlChangesItsSettingsAndTheirDependants)
{
    const struct {
        const char* what;
        const char* script;
        int status;
        std::string settings;   // after the paper size, or with it when they start with kLandscape
    } rows[] = {
        // Finishing presets (page 3).
        {"1082 optional bin: preset 8, the other three lists disabled", "tab 3\nselect 1082 #2\nselect 1086 #1\nok\n", 3,
         "setting OutputBin = 17\n"},
        {"1082 back to none enables them again", "tab 3\nselect 1082 #2\nselect 1082 #0\nselect 1086 #1\nok\n", 0,
         "setting FinishingFlags = 33\nsetting FinishingPreset = 2\nsetting FinishingPresetValue1 = 1\n"},
        {"1084 refused in the conflict dialog: the kept value's preset", "tab 3\nanswer cancel\nselect 1084 #1\nok\n", 0,
         ""},
        {"1086 staple choice: preset 2", "tab 3\nselect 1086 #1\nok\n", 0,
         "setting FinishingFlags = 33\nsetting FinishingPreset = 2\nsetting FinishingPresetValue1 = 1\n"},
        {"1086 then 1084 none: preset 0 clears all", "tab 3\nselect 1086 #1\nselect 1084 #0\nok\n", 0, ""},
        {"1088 punch choice: preset 4", "tab 3\nselect 1088 #1\nok\n", 0,
         "setting FinishingFlags = 2162688\nsetting FinishingPreset = 4\nsetting FinishingPresetValue2 = 2\n"},
        // Paper source (page 1, and the layout page's picture after the swap).
        {"1010 manual feed", "select 1010 #1\nok\n", 0, "setting DefaultSource = 4\n"},
        {"1010 an installed extra tray", "option OptionTrays = 3\nselect 1010 \"Tray 3\"\nok\n", 0,
         "setting DefaultSource = 260\n"},
        {"1010 no extra tray on a one-tray printer", "select 1010 \"Tray 2\"\nok\n", 3, ""},
        {"106 the manual feed picked", "click-at 106 8 38\nok\n", 0, "setting DefaultSource = 4\n"},
        {"106 the upper tray picked", "click-at 106 56 50\nok\n", 0, "setting DefaultSource = 1\n"},
        {"layout page: the picture hidden behind the preview", "tab 2\nclick-at 106 8 38\nok\n", 3, ""},
        {"20050 brings the picture", "tab 2\nclick 20050\nclick-at 106 8 38\nok\n", 0, "setting DefaultSource = 4\n"},
        {"20036 brings the preview back", "tab 2\nclick 20050\nclick 20036\nclick-at 106 8 38\nok\n", 3, ""},
        // Layout list (page 2) and its rule on the duplex radios (page 1).
        {"1017 four pages per sheet", "tab 2\nselect 1017 #2\nok\n", 0,
         "setting LayoutSelection = 4\nsetting PagesPerSheet = 4\nsetting NupColumns = 2\nsetting NupRows = 2\n"},
        {"1017 booklet hides the duplex radios", "tab 2\nselect 1017 #7\ntab 1\ncheck 1022 on\nok\n", 3,
         "setting LayoutSelection = 1\nsetting LayoutKind = 1\nsetting BindingPosition = 0\n"},
        {"1017 poster hides the duplex radios", "tab 2\nselect 1017 #8\ntab 1\ncheck 1022 on\nok\n", 3,
         "setting LayoutSelection = 2\nsetting LayoutKind = 2\n"},
        // Duplex and orientation radios move the binding onto an edge they allow.
        {"1022 long edge in landscape: binding top", "check 1029 on\ncheck 1022 on\nok\n", 0,
         kLandscape + "setting Duplex = 2\nsetting BindingPosition = 18\nsetting BindingPositionUi = 18\n"},
        {"1023 short edge in portrait: binding top", "check 1023 on\nok\n", 0,
         "setting Duplex = 3\nsetting BindingPosition = 18\nsetting BindingPositionUi = 18\n"},
        {"1028 back to portrait with long edge: binding left", "check 1029 on\ncheck 1022 on\ncheck 1028 on\nok\n", 0,
         "setting Duplex = 2\n"},
        // Binding pictures turn the edge over in their orientation only.
        {"1031 in portrait: left to right", "click-at 1031 55 19\nok\n", 0,
         "setting BindingPosition = 19\nsetting BindingPositionUi = 19\n"},
        {"1030 in landscape: left to right", "check 1029 on\nclick-at 1030 55 19\nok\n", 0,
         kLandscape + "setting BindingPosition = 19\nsetting BindingPositionUi = 19\n"},
        {"1031 in landscape: nothing", "check 1029 on\nclick-at 1031 55 19\nok\n", 0, kLandscape},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        int status = -1;
        const bool landscape = row.settings.rfind(kLandscape, 0) == 0;
        EXPECT_EQ("# the settings chosen\n" + (landscape ? row.settings : kPaper + row.settings),
                  ChosenSettings(row.script, &status));
        EXPECT_EQ(row.status, status);
    }
}

}  // namespace
