// The paper, layout and finishing controls of the document sheet as a user meets them, through
// DocumentPropertiesW and the headless user: the finishing presets, the paper source list and
// picture, the picture swap and its animation (ticks fired by hand), the layout list and the duplex,
// orientation and binding controls with the settings each choice brings along.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/constraints/sheet_context.h"
#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "common/devmode/private_devmode.h"
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "common/services/memory.h"
#include "common/stores/devopt_store.h"
#include "host/testing.h"
#include "tests/support/preferences_fixture.h"
#include "ui/controls/bitmap_control.h"
#include "ui/controls/page_framework.h"
#include "ui/controls/region_control.h"
#include "ui/features/paper_pages.h"

namespace {

using S = SettingId;

constexpr const char16_t* kPrinter = u"Paper Printer";
constexpr const char16_t* kDriver = u"ZBN36 Colour Laser";
// The tab buttons have consecutive ids and the page numbers below count from 1, so page n is
// opened by kTabFirstId + n - 1: 0x3100 for setup, 0x3102 for finishing.
constexpr int kTabFirstId = 0x3100;
constexpr int kApplyButton = 0x3021;
constexpr int kSetupPage = 1;
constexpr int kLayoutPage = 2;
constexpr int kFinishingPage = 3;

// Reads the values behind the items, in list order. The position in the result is therefore also
// the item's index in the list.
std::vector<DWORD> ItemValues(HWND combo)
{
    std::vector<DWORD> values;
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        values.push_back(static_cast<DWORD>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
    return values;
}

// CB_GETLBTEXT is not told the size of the buffer, so the item's text has to fit 128 characters
// with its terminator.
std::u16string ItemText(HWND combo, int index)
{
    WCHAR text[128] = {};
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

// The user picks the item that stands for the value.
bool SelectValue(HWND combo, DWORD value)
{
    // Takes the first item with the value. A value that is not listed gives false, so the callers'
    // ASSERT_TRUE also proves that the choice was on offer.
    const std::vector<DWORD> values = ItemValues(combo);
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] == value)
            return host::UserSelect(combo, static_cast<int>(i));
    }
    return false;
}

// 'h' hidden, 'd' disabled, 'e' enabled, per control.
std::string Looks(HWND page, std::initializer_list<int> ids)
{
    // One letter per id, in the order given. Hidden wins over disabled, and a control that does
    // not exist counts as hidden. IsWindowVisible also asks the parents, so the page has to be the
    // one on display when this is called.
    std::string looks;
    for (int id : ids) {
        HWND control = GetDlgItem(page, id);
        looks += control == nullptr || !IsWindowVisible(control) ? 'h' : IsWindowEnabled(control) ? 'e' : 'd';
    }
    return looks;
}

// The centre of a control, in its own client pixels.
POINT Centre(HWND control)
{
    RECT rect{};
    GetClientRect(control, &rect);
    return POINT{(rect.right - rect.left) / 2, (rect.bottom - rect.top) / 2};
}

// The region control's state, read as its own window data holds it.
struct RegionLook {
    ULONG_PTR pictureId = 0;
    INT selected = 0;   // 1-based; 0 none
    // Centres of the areas' bounding boxes in the control's client pixels, in area order; tests
    // use them as click points.
    std::vector<POINT> centres;
};
RegionLook ReadRegionControl(HWND control)
{
    RegionLook look;
    // The control keeps a memory handle in its first window long, and the state is reachable only
    // while that handle is locked. Everything needed is copied out before the unlock, so the
    // result stays valid after the sheet has closed. Without a state the default look, with no
    // areas, comes back.
    auto handle = reinterpret_cast<HGLOBAL>(GetWindowLongPtrW(control, 0));
    auto* state = handle != nullptr ? static_cast<RegionControlState*>(MemLock(handle)) : nullptr;
    if (state == nullptr)
        return look;
    look.pictureId = state->pictureId;
    look.selected = state->selected;
    for (INT i = 0; i < state->regionCount; ++i) {
        RECT box{};
        GetRgnBox(state->regions[i], &box);
        look.centres.push_back(POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2});
    }
    MemUnlock(handle);
    return look;
}

// The window's place in its parent's client pixels.
RECT PlaceInParent(HWND window)
{
    // The rectangle arrives in screen pixels; mapping it as two points turns both corners into the
    // parent's client pixels, where control places can be compared with each other.
    RECT rect{};
    GetWindowRect(window, &rect);
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// A test sets up devmode values with SetInput and device options with Option, lets OnPage play the
// user in a real sheet, and then reads the stored result with Output. OnPage does not feed the
// output back into input_, so repeated calls start from the same input; clearing input_ returns to
// the defaults.
class PaperPages : public PreferencesTest {
protected:
    void SetUp() override
    {
        // HostTest::SetUp is called directly, and the printer is then opened here from the package
        // under the two names above.
        HostTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenPackagePrinter(kDriver, kPrinter));
    }

    // Replaces a text of an installed package file (before the first sheet reads it).
    void PatchDefinitions(const std::string& from, const std::string& to, const char16_t* file = u"ZBN36FD.XML")
    {
        const std::string path = host::LinuxPathOf(installFolder_ + file);
        std::stringstream read;
        // The whole file is read first because it is about to be replaced. Only the first
        // occurrence of the text is changed, and a text that is not found fails the test, so a
        // patch cannot silently do nothing.
        read << std::ifstream(path).rdbuf();
        std::string text = read.str();
        const size_t at = text.find(from);
        ASSERT_NE(std::string::npos, at) << from;
        text.replace(at, from.size(), to);
        // Removing the path makes the write below create a new file. If the installed file were a
        // link, writing through it would change the file it points to.
        std::filesystem::remove(path);
        std::ofstream(path) << text;
    }

    // Device options go to the printer's own store and not into the devmode, so they stay set
    // across sheets until a test writes them again.
    void Option(S id, INT value) { DevOptStore(printer_, info_).Set(static_cast<INT>(id), &value, sizeof(value)); }

    // The sheet over the input: the user's actions on one page, then OK.
    void OnPage(int page, const std::function<void(HWND page)>& actions)
    {
        if (input_.empty())
            ReadDefaults();
        // DocumentPropertiesW returns only after the sheet has closed, so the user's part must be
        // scripted before the call. A failed ASSERT inside the actions leaves only the actions; OK
        // is still pressed and the sheet ends.
        host::ScriptNextDialog([&](HWND sheet) {
            ASSERT_TRUE(host::UserClick(GetDlgItem(sheet, kTabFirstId + page - 1)));
            sheet_ = sheet;
            actions(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)));
            host::UserPressOk(sheet);
        });
        // The output is cleared to the input's size before each run, so values from an earlier
        // sheet cannot pass for this one's.
        output_.assign(input_.size(), 0);
        ASSERT_EQ(IDOK, DocumentPropertiesW(nullptr, printer_, Name(), Dm(output_), Dm(input_),
                                            DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT));
    }

    // The user accepts the further changes of the conflict dialog the next change opens, if any.
    static void AcceptConflicts(int* opened)
    {
        // The script waits for the next dialog, whichever that is. When no conflict arises it
        // stays pending, so callers clear the scripts after the change; the counter must live
        // until then.
        host::ScriptNextDialog([opened](HWND dialog) {
            ++*opened;
            host::UserPressOk(dialog);
        });
    }

    // The sheet of the running OnPage call. The actions use it to reach the tabs and the Apply
    // button; after OnPage returns the window is gone.
    HWND sheet_ = nullptr;
};

// --- finishing presets --------------------------------------------------------------------

TEST_F(PaperPages, EachFinishingChoiceAppliesItsPreset)
{
    // The three staple lists lead into one table of presets: 1084 = 2 and 1086 = 1 both store
    // flags 0x21 and preset 2. Preset 6 also switches the layout to booklet. A non-zero choice in
    // 1082 stores the output bin, drops the preset and disables the other three lists; 0 enables
    // them again.
    const struct {
        int combo;
        DWORD value;
        INT flags, layout, kind, bin, preset, value1, value2;
        const char* looks;   // 1084 1086 1088
    } rows[] = {
        {1082, 1, 0, 0, 0, 1, 0, 0, 0, "ddd"},
        {1082, 17, 0, 0, 0, 17, 0, 0, 0, "ddd"},
        {1082, 18, 0, 0, 0, 18, 0, 0, 0, "ddd"},
        {1082, 0, 0, 0, 0, 0, 0, 0, 0, "eee"},
        {1084, 1, 0x101, 0, 0, 0, 1, 2, 0, "eee"},
        {1084, 2, 0x21, 0, 0, 0, 2, 1, 0, "eee"},
        {1084, 3, 0x81, 0, 0, 0, 3, 1, 0, "eee"},
        {1084, 4, 0x210000, 0, 0, 0, 4, 0, 2, "eee"},
        {1084, 5, 0x420000, 0, 0, 0, 5, 0, 3, "eee"},
        {1084, 6, 0x1001, 1, 1, 0, 6, 2, 0, "eee"},
        {1086, 1, 0x21, 0, 0, 0, 2, 1, 0, "eee"},
        {1086, 2, 0x101, 0, 0, 0, 1, 2, 0, "eee"},
        {1088, 2, 0x210000, 0, 0, 0, 4, 0, 2, "eee"},
        {1088, 3, 0x420000, 0, 0, 0, 5, 0, 3, "eee"},
    };
    // The rule that a preset needs its staple choice fires before the preset writes that choice.
    ASSERT_NO_FATAL_FAILURE(PatchDefinitions("<ConflictData id=\"24\" type=\"1\">", "<ConflictData id=\"24\" type=\"3\">",
                                             u"ZBN36EC.XML"));
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.combo) + " = " + std::to_string(row.value));
        std::string looks;
        int conflicts = 0;
        OnPage(kFinishingPage, [&](HWND page) {
            // The script has to be in place before the selection, because the conflict dialog
            // opens and closes inside it. The looks are read afterwards, while the page still
            // exists.
            AcceptConflicts(&conflicts);
            ASSERT_TRUE(SelectValue(GetDlgItem(page, row.combo), row.value));
            host::ClearDialogScripts();
            looks = Looks(page, {1084, 1086, 1088});
        });
        EXPECT_EQ(row.looks, looks);
        EXPECT_EQ(row.flags, Output(S::FinishingFlags));
        EXPECT_EQ(row.layout, Output(S::LayoutSelection));
        EXPECT_EQ(row.kind, Output(S::LayoutKind));
        EXPECT_EQ(row.bin, Output(S::OutputBin));
        EXPECT_EQ(row.preset, Output(S::FinishingPreset));
        EXPECT_EQ(row.value1, Output(S::FinishingPresetValue1));
        EXPECT_EQ(row.value2, Output(S::FinishingPresetValue2));
    }
}

// The four lists show the preset they made; a preset number outside the table is preset 0.
TEST_F(PaperPages, APresetShowsInAllFourListsAndUnknownPresetsAreNone)
{
    ASSERT_NO_FATAL_FAILURE(PatchDefinitions("<ConflictData id=\"24\" type=\"1\">", "<ConflictData id=\"24\" type=\"3\">",
                                             u"ZBN36EC.XML"));
    std::vector<DWORD> shown;
    OnPage(kFinishingPage, [&](HWND page) {
        // Preset 6 is chosen in 1084, yet 1086 has to follow and show its own value 2, while 1082
        // and 1088 fall back to 0.
        ASSERT_TRUE(SelectValue(GetDlgItem(page, 1084), 6));
        for (int id : {1082, 1084, 1086, 1088}) {
            HWND combo = GetDlgItem(page, id);
            shown.push_back(ItemValues(combo)[static_cast<size_t>(SendMessageW(combo, CB_GETCURSEL, 0, 0))]);
        }
        // Bin 18 first disables the lists and stores a value, so preset 0 has something to undo.
        // Number 10 must enable the lists again, and after -1 all seven settings below have to be
        // stored as 0.
        ASSERT_TRUE(SelectValue(GetDlgItem(page, 1082), 18));
        ApplyFinishingPreset(page, CmnGetSheetContext(page), 10);
        EXPECT_EQ("eee", Looks(page, {1084, 1086, 1088}));
        ApplyFinishingPreset(page, CmnGetSheetContext(page), -1);
    });
    EXPECT_EQ((std::vector<DWORD>{0, 6, 2, 0}), shown);
    for (S id : {S::FinishingFlags, S::LayoutSelection, S::LayoutKind, S::OutputBin, S::FinishingPreset,
                 S::FinishingPresetValue1, S::FinishingPresetValue2})
        EXPECT_EQ(0, Output(id)) << static_cast<int>(id);
}

// A choice the conflict check refuses leaves the list at the stored value, whose preset applies.
TEST_F(PaperPages, ARefusedChoiceAppliesThePresetOfTheValueKept)
{
    // The input holds staple flags but no preset number. After the refusal the stored preset 0 is
    // applied, which clears the flags to 0; had the refusal simply done nothing, 0x21 would still
    // be in the output.
    SetInput(S::FinishingFlags, 0x21);
    int conflicts = 0;
    std::string looks;
    OnPage(kFinishingPage, [&](HWND page) {
        host::ScriptNextDialog([&](HWND dialog) {
            ++conflicts;
            host::UserPressCancel(dialog);
        });
        ASSERT_TRUE(SelectValue(GetDlgItem(page, 1084), 1));
        host::ClearDialogScripts();
        looks = Looks(page, {1084, 1086, 1088});
    });
    EXPECT_EQ(1, conflicts);
    EXPECT_EQ("eee", looks);
    for (S id : {S::FinishingFlags, S::OutputBin, S::FinishingPreset, S::FinishingPresetValue1})
        EXPECT_EQ(0, Output(id)) << static_cast<int>(id);
}

// --- paper source -------------------------------------------------------------------------

TEST_F(PaperPages, TheSourceListOffersTheInstalledExtraTrays)
{
    // The tray count includes the standard tray, so n trays add n - 1 extra sources from 259 on,
    // and at most four: 3 trays give 259 and 260, and 9 give no more than 5 do.
    const struct {
        INT trays;
        std::vector<DWORD> values;
    } rows[] = {
        {1, {7, 4, 1}},
        {3, {7, 4, 1, 259, 260}},
        {5, {7, 4, 1, 259, 260, 261, 262}},
        {9, {7, 4, 1, 259, 260, 261, 262}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.trays);
        Option(S::OptionTrays, row.trays);
        std::vector<DWORD> values;
        std::vector<DWORD> feedValues;
        std::u16string firstExtra;
        OnPage(kSetupPage, [&](HWND page) {
            HWND combo = GetDlgItem(page, 1010);
            values = ItemValues(combo);
            if (values.size() > 3)
                firstExtra = ItemText(combo, 3);
            // The button 1013 opens a second dialog with its own source list, which must offer the
            // same values. It is cancelled so that nothing chosen there reaches the sheet.
            host::ScriptNextDialog([&](HWND dialog) {
                feedValues = ItemValues(GetDlgItem(dialog, 1197));
                host::UserPressCancel(dialog);
            });
            ASSERT_TRUE(host::UserClick(GetDlgItem(page, 1013)));
        });
        EXPECT_EQ(row.values, values);
        EXPECT_EQ(row.values, feedValues);
        // The extras follow the three fixed sources, so index 3 is the first of them. It is named
        // "Tray 2" because the standard tray is the first.
        EXPECT_EQ(row.trays > 1 ? u"Tray 2" : u"", firstExtra);
    }
}

TEST_F(PaperPages, ChoosingAnExtraTrayStoresIt)
{
    // 260 is the last source that three trays offer, and it must be stored as the value, not as
    // the list index.
    Option(S::OptionTrays, 3);
    OnPage(kSetupPage, [&](HWND page) { ASSERT_TRUE(SelectValue(GetDlgItem(page, 1010), 260)); });
    EXPECT_EQ(260, Output(S::DefaultSource));
}

// Counts the refreshes of the source list (each one empties it first).
int g_resets = 0;
// The list's original procedure. The replacement below has no argument to carry it, so it and the
// counter are globals, and only one list can be counted at a time.
WNDPROC g_comboProc = nullptr;
LRESULT CALLBACK CountResets(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The message is only counted and then passed on like the others, so the list behaves as it
    // would without the counter.
    if (message == CB_RESETCONTENT)
        ++g_resets;
    return CallWindowProcW(g_comboProc, window, message, wParam, lParam);
}

// A source the list lacks gives way to the definition's default with one more refresh; when the
// default is not listed either, that one refresh is the last.
TEST_F(PaperPages, AnUnlistedSourceTakesTheDefaultWithOneMoreRefresh)
{
    // In the first row 260 is found at index 4 after one refresh. In the second it is missing, so
    // the default 7 is stored and a second refresh shows it at index 0. In the third 7 is itself
    // missing: one more refresh is made, the selection stays empty at -1 and the stored value
    // remains 7.
    const struct {
        const char* what;
        bool defaultUnlisted;
        INT trays;
        INT stored;
        int refreshes;
        LRESULT selection;
        INT source;
    } rows[] = {
        {"listed", false, 3, 260, 1, 4, 260},
        {"unlisted, default listed", false, 1, 260, 2, 0, 7},
        {"unlisted, default unlisted", true, 1, 7, 2, -1, 7},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The patched definitions stay in the installed file, so the row that needs them comes
        // last.
        if (row.defaultUnlisted) {
            ASSERT_NO_FATAL_FAILURE(PatchDefinitions(
                "<DataList count=\"3\"><Value type=\"short\">7</Value><Value type=\"short\">4</Value>",
                "<DataList count=\"2\"><Value type=\"short\">4</Value>"));
        }
        // The sheet opens with three trays, so that 260 is a listed source at first. The row's own
        // count is stored only once the sheet is up, which makes the source disappear under an
        // open page.
        Option(S::OptionTrays, 3);
        input_.clear();
        SetInput(S::DefaultSource, row.stored);
        LRESULT selection = -2;
        OnPage(kSetupPage, [&](HWND page) {
            HWND combo = GetDlgItem(page, 1010);
            Option(S::OptionTrays, row.trays);   // the trays went while the sheet was open
            g_resets = 0;
            // The counter is attached after the page has filled its lists, so it sees only the
            // refreshes caused by the message below. The original procedure is put back before the
            // sheet goes on to close.
            g_comboProc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountResets)));
            SendMessageW(page, SheetMsg::RefreshControl, 1010, reinterpret_cast<LPARAM>(CmnGetSheetContext(page)));
            SetWindowLongPtrW(combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_comboProc));
            selection = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        });
        EXPECT_EQ(row.refreshes, g_resets);
        EXPECT_EQ(row.selection, selection);
        EXPECT_EQ(row.source, Output(S::DefaultSource));
    }
}

// A pick in the printer picture chooses the tray of its area; the picture shows the trays
// installed, with the manual feed open while it is the source.
TEST_F(PaperPages, ThePrinterPictureChoosesTheTrayPicked)
{
    // The sources in the order of the picture's areas. With five trays the source list also offers
    // 262, but the picture has six areas, so the clicks end at 261.
    constexpr DWORD kSources[] = {7, 4, 1, 259, 260, 261};
    Option(S::OptionTrays, 5);
    for (size_t area = 0; area < std::size(kSources); ++area) {
        SCOPED_TRACE(area);
        RegionLook after;
        OnPage(kSetupPage, [&](HWND page) {
            HWND picture = GetDlgItem(page, 106);
            const RegionLook before = ReadRegionControl(picture);
            ASSERT_EQ(6u, before.centres.size());
            ASSERT_TRUE(host::UserClickAt(picture, before.centres[area].x, before.centres[area].y));
            after = ReadRegionControl(picture);
        });
        EXPECT_EQ(static_cast<INT>(kSources[area]), Output(S::DefaultSource));
        // The control counts its areas from 1 and uses 0 for no selection, hence the one added to
        // the index.
        EXPECT_EQ(static_cast<INT>(area) + 1, after.selected);
    }
}

TEST_F(PaperPages, ThePrinterPictureShowsTheTraysAndTheManualFeed)
{
    // The picture's number is 220 plus the tray count, and 10 more while the manual feed, source
    // 4, is chosen: three trays show 223, or 233 with the feed open. The selected area follows the
    // source's place in the picture, so 261 is area 6.
    const struct {
        INT trays;
        INT source;
        ULONG_PTR picture;
        INT selected;
    } rows[] = {
        {1, 7, 221, 1}, {3, 7, 223, 1}, {3, 4, 233, 2}, {3, 1, 223, 3}, {5, 261, 225, 6},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.trays) + " trays, source " + std::to_string(row.source));
        Option(S::OptionTrays, row.trays);
        input_.clear();
        SetInput(S::DefaultSource, row.source);
        RegionLook look;
        OnPage(kSetupPage, [&](HWND page) { look = ReadRegionControl(GetDlgItem(page, 106)); });
        EXPECT_EQ(row.picture, look.pictureId);
        EXPECT_EQ(row.selected, look.selected);
    }
}

// On the device page the picture shows the trays installed: a pick there is no paper source and
// leaves the installed trays as they are.
TEST_F(PaperPages, APickInTheDevicePagePictureChangesNoOption)
{
    Option(S::OptionTrays, 3);
    host::ScriptNextDialog([&](HWND sheet) {
        HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));   // installed options
        ASSERT_NE(nullptr, GetDlgItem(page, 20165));
        // The pick as the region control tells it (the control takes no input on this sheet).
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(20165, 0), 1);
        // The pick must leave no trace in the sheet's pending settings, and after OK the store is
        // read again to show that nothing else was written there either.
        EXPECT_EQ(0, CmnGetSheetContext(page)->table->changeCount);
        EXPECT_EQ(3u, GetSettingDword(CmnGetSheetContext(page)->table->CurrentBlock(), static_cast<INT>(S::OptionTrays)));
        host::UserPressOk(sheet);
    });
    ASSERT_TRUE(PrinterPropertiesW(nullptr, printer_));
    INT trays = 0;
    DWORD size = sizeof(trays);
    EXPECT_EQ(1, DevOptStore(printer_, info_).Get(static_cast<INT>(S::OptionTrays), &trays, &size));
    EXPECT_EQ(3, trays);
}

// --- the picture swap ---------------------------------------------------------------------

// The look of 103, 20050, 106, 20036 and the frame 20037.
std::string SwapLooks(HWND page)
{
    // At rest the page reads "eehhh", with the preview and the button to the printer picture, or
    // "hheeh", with that picture and the button back. The fifth letter is 'e' only while the frame
    // is moving.
    return Looks(page, {103, 20050, 106, 20036, 20037});
}

TEST_F(PaperPages, TheSwapMovesTheFrameInTwoPhasesOfTwentyOneTicks)
{
    OnPage(kLayoutPage, [&](HWND page) {
        HWND frame = GetDlgItem(page, 20037);
        EXPECT_EQ("eehhh", SwapLooks(page));
        // The end points of the movement are taken before the click, while the page is at rest.
        // The button back is still hidden, but it already has its place.
        const RECT preview = PlaceInParent(GetDlgItem(page, 103));
        const RECT back = PlaceInParent(GetDlgItem(page, 20036));
        ASSERT_TRUE(host::UserClick(GetDlgItem(page, 20050)));
        // A single timer of 10 ms drives the animation through its own procedure. Its id tells the
        // direction: 1 on the way to the printer picture, 2 on the way back.
        const std::vector<host::TimerRecord> timers = host::LiveTimers();
        ASSERT_EQ(1u, timers.size());
        EXPECT_EQ(page, timers[0].window);
        EXPECT_EQ(1u, timers[0].id);
        EXPECT_EQ(10u, timers[0].elapse);
        EXPECT_NE(nullptr, timers[0].procedure);

        ASSERT_TRUE(host::FireTimer(page, 1));
        // One step of twenty from the preview towards the button back.
        const LONG dx = (back.left - preview.left) / 20;
        // The frame's size changes along with its place, a twentieth of the difference per tick.
        // The integer division cuts off the remainder, and the expected values have to be rounded
        // the same way.
        const LONG dw = ((back.right - back.left) - (preview.right - preview.left)) / 20;
        RECT at = PlaceInParent(frame);
        EXPECT_EQ(preview.left + dx, at.left);
        EXPECT_EQ((preview.right - preview.left) + dw, at.right - at.left);
        EXPECT_EQ("eehhe", SwapLooks(page));
        // Twenty ticks move the frame and the twenty-first ends the phase: the preview is now
        // hidden and the button back is shown, while the frame stays for the second phase.
        for (int tick = 2; tick <= 21; ++tick)
            ASSERT_TRUE(host::FireTimer(page, 1));
        EXPECT_EQ("heheh", SwapLooks(page));

        // Phase 1: from the button to the picture, up and to the left (steps truncated toward zero).
        const RECT button = PlaceInParent(GetDlgItem(page, 20050));
        const RECT source = PlaceInParent(GetDlgItem(page, 106));
        ASSERT_TRUE(host::FireTimer(page, 1));
        at = PlaceInParent(frame);
        const LONG left = button.left - (button.left - source.left) / 20;
        const LONG top = button.top - (button.top - source.top) / 20;
        EXPECT_EQ(left, at.left);
        EXPECT_EQ(top, at.top);
        // Tick 22 was the first of the second phase, so it ends with tick 42, which also hides the
        // frame and stops the timer.
        for (int tick = 23; tick <= 42; ++tick)
            ASSERT_TRUE(host::FireTimer(page, 1));
        EXPECT_EQ("hheeh", SwapLooks(page));
        EXPECT_TRUE(host::LiveTimers().empty());
        // The swap leaves the page unchanged for Apply.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet_, kApplyButton)));
        EXPECT_EQ(0, CmnGetSheetContext(page)->table->changeCount);

        ASSERT_TRUE(host::UserClick(GetDlgItem(page, 20036)));
        ASSERT_EQ(1u, host::LiveTimers().size());
        EXPECT_EQ(2u, host::LiveTimers()[0].id);
        // The way back needs the same two times 21 ticks. The 100 is only an upper limit; the run
        // ends when the timer is gone.
        EXPECT_EQ(42, host::RunTimers(100));
        EXPECT_EQ("eehhh", SwapLooks(page));
    });
}

// A swap neither marks the block changed nor forgets that it was.
TEST_F(PaperPages, TheSwapLeavesTheBlocksChangedMarkAsItWas)
{
    for (bool changedBefore : {false, true}) {
        SCOPED_TRACE(changedBefore);
        UINT flags = 0;
        OnPage(kLayoutPage, [&](HWND page) {
            SettingBlock* block = CmnGetSheetContext(page)->table->CurrentBlock();
            // The mark is cleared first, so that in the second case it can come only from the
            // layout choice made here.
            block->flags &= ~kSettingBlockChanged;
            if (changedBefore) {
                ASSERT_TRUE(SelectValue(GetDlgItem(page, 1017), 4));
            }
            ASSERT_TRUE(host::UserClick(GetDlgItem(page, 20050)));
            host::RunTimers(100);
            // Read while the sheet is open, because the block belongs to the sheet's table.
            flags = block->flags;
        });
        EXPECT_EQ(changedBefore, (flags & kSettingBlockChanged) != 0);
    }
}

// Two sheets swapping at once: each page's animation keeps its own phase and counter.
TEST_F(PaperPages, TwoSheetsSwapAtOnceEachWithItsOwnAnimation)
{
    ReadDefaults();
    std::string firstAfter;
    std::string secondAfter;
    OnPage(kLayoutPage, [&](HWND first) {
        ASSERT_TRUE(host::UserClick(GetDlgItem(first, 20050)));
        // The first page is stopped in the middle of its first phase, and the second sheet then
        // runs all of its 42 ticks. Both timers have id 1 and differ only in their window; with a
        // shared counter, the first page's remaining 37 ticks would not end at its final look.
        for (int tick = 0; tick < 5; ++tick)
            host::FireTimer(first, 1);
        std::vector<BYTE> secondOutput(input_.size(), 0);
        host::ScriptNextDialog([&](HWND sheet) {
            ASSERT_TRUE(host::UserClick(GetDlgItem(sheet, kTabFirstId + kLayoutPage - 1)));
            HWND second = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
            ASSERT_TRUE(host::UserClick(GetDlgItem(second, 20050)));
            for (int tick = 0; tick < 42; ++tick)
                host::FireTimer(second, 1);
            secondAfter = SwapLooks(second);
            host::UserPressCancel(sheet);
        });
        // The second sheet is opened from within the first one's script and writes to a buffer of
        // its own, so output_ stays with the first.
        DocumentPropertiesW(nullptr, printer_, Name(), Dm(secondOutput), Dm(input_), DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT);
        for (int tick = 5; tick < 42; ++tick)
            host::FireTimer(first, 1);
        firstAfter = SwapLooks(first);
        EXPECT_TRUE(host::LiveTimers().empty());
    });
    EXPECT_EQ("hheeh", secondAfter);
    EXPECT_EQ("hheeh", firstAfter);
}

// --- layout list, duplex, orientation and binding -------------------------------------------

TEST_F(PaperPages, TheLayoutChoiceSpreadsToTheKindAndGrid)
{
    // A layout of several pages sets the count and the grid together, for example 5 for 6 pages in
    // 2 columns and 3 rows. Booklet and poster change only the kind and keep the grid of the
    // input, 6 pages as 2 x 3.
    const struct {
        DWORD layout;
        INT kind, pages, columns, rows;
    } rows[] = {
        {0, 0, 1, 1, 1}, {3, 0, 2, 1, 2}, {4, 0, 4, 2, 2}, {5, 0, 6, 2, 3}, {6, 0, 8, 2, 4},
        {7, 0, 9, 3, 3}, {8, 0, 16, 4, 4}, {1, 1, 6, 2, 3}, {2, 2, 6, 2, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.layout);
        input_.clear();
        // The input starts as a complete 6-up layout. Its grid differs from the defaults of a
        // single page, so the test can tell kept values from reset ones.
        SetInput(S::LayoutSelection, 5);
        SetInput(S::PagesPerSheet, 6);
        SetInput(S::NupColumns, 2);
        SetInput(S::NupRows, 3);
        OnPage(kLayoutPage, [&](HWND page) { ASSERT_TRUE(SelectValue(GetDlgItem(page, 1017), row.layout)); });
        EXPECT_EQ(static_cast<INT>(row.layout), Output(S::LayoutSelection));
        EXPECT_EQ(row.kind, Output(S::LayoutKind));
        EXPECT_EQ(row.pages, Output(S::PagesPerSheet));
        EXPECT_EQ(row.columns, Output(S::NupColumns));
        EXPECT_EQ(row.rows, Output(S::NupRows));
    }
}

// Without a duplex unit there is no booklet and no duplex choice; with one, the duplex radios
// give way to booklet and poster.
TEST_F(PaperPages, DuplexDecidesTheBookletItemAndTheDuplexRadios)
{
    const struct {
        const char* what;
        bool duplex;
        INT layout;
        bool booklet;
        const char* radios;   // 1021 1022 1023
    } rows[] = {
        {"duplex, normal", true, 0, true, "eee"},
        {"duplex, 4-up", true, 4, true, "eee"},
        {"duplex, booklet", true, 1, true, "hhh"},
        {"duplex, poster", true, 2, true, "hhh"},
        {"no duplex, normal", false, 0, false, "hhh"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Both the patched definitions and the option outlive the row, so the row without duplex
        // has to be the last.
        if (!row.duplex) {
            ASSERT_NO_FATAL_FAILURE(PatchDefinitions("<SupportData id=\"12\"><Value type=\"int\">1</Value>",
                                                     "<SupportData id=\"12\"><Value type=\"int\">0</Value>"));
            Option(S::OptionDuplexUnit, 0);
        }
        input_.clear();
        std::vector<DWORD> layouts;
        std::string radios;
        bool disabled = true;
        int conflicts = 0;
        OnPage(kLayoutPage, [&](HWND page) {
            HWND layout = GetDlgItem(page, 1017);
            layouts = ItemValues(layout);
            AcceptConflicts(&conflicts);
            ASSERT_TRUE(SelectValue(layout, static_cast<DWORD>(row.layout)));
            host::ClearDialogScripts();
            // The radios sit on another page of the same sheet, so the tab is changed before OK
            // and the page window is asked for again; the handle passed to the actions is still
            // the layout page.
            ASSERT_TRUE(host::UserClick(GetDlgItem(sheet_, kTabFirstId + kSetupPage - 1)));
            HWND setup = reinterpret_cast<HWND>(SendMessageW(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0));
            radios = Looks(setup, {1021, 1022, 1023});
            for (int id : {1021, 1022, 1023})
                disabled = disabled && !IsWindowEnabled(GetDlgItem(setup, id));
        });
        EXPECT_EQ(row.layout, Output(S::LayoutSelection));
        EXPECT_EQ(row.radios, radios);
        // Looks reports hidden before disabled, so "hhh" alone does not tell whether the radios
        // can still take input. This checks that they are disabled as well.
        if (std::string(row.radios) == "hhh") {
            EXPECT_TRUE(disabled);
        }
        EXPECT_EQ(row.booklet, std::find(layouts.begin(), layouts.end(), 1u) != layouts.end());
    }
}

// A booklet chosen while the duplex unit was there: once it is gone the list has no booklet and
// shows no choice, and the duplex radios are gone too.
TEST_F(PaperPages, ABookletWithoutDuplexLeavesTheLayoutListWithoutAChoice)
{
    // With the built-in support switched off in the definitions, the option alone decides whether
    // there is a duplex unit, and the test can take it away while the sheet is open.
    ASSERT_NO_FATAL_FAILURE(PatchDefinitions("<SupportData id=\"12\"><Value type=\"int\">1</Value>",
                                             "<SupportData id=\"12\"><Value type=\"int\">0</Value>"));
    Option(S::OptionDuplexUnit, 1);
    std::vector<DWORD> before;
    std::vector<DWORD> after;
    LRESULT selection = 0;
    std::string radios;
    int conflicts = 0;
    OnPage(kLayoutPage, [&](HWND page) {
        HWND layout = GetDlgItem(page, 1017);
        before = ItemValues(layout);
        AcceptConflicts(&conflicts);
        ASSERT_TRUE(SelectValue(layout, 1));
        host::ClearDialogScripts();
        // Storing the option does not rebuild the open list; the refresh message after it does.
        // The stored layout is still booklet then, and since that item is gone the selection is
        // -1. No default takes its place, unlike in the paper source list.
        Option(S::OptionDuplexUnit, 0);
        SheetContext* sheet = CmnGetSheetContext(page);
        SendMessageW(page, SheetMsg::RefreshControl, 1017, reinterpret_cast<LPARAM>(sheet));
        after = ItemValues(layout);
        selection = SendMessageW(layout, CB_GETCURSEL, 0, 0);
        ASSERT_TRUE(host::UserClick(GetDlgItem(sheet_, kTabFirstId + kSetupPage - 1)));
        HWND setup = reinterpret_cast<HWND>(SendMessageW(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0));
        radios = Looks(setup, {1021, 1022, 1023});
    });
    EXPECT_EQ((std::vector<DWORD>{0, 3, 4, 5, 6, 7, 8, 1, 2}), before);
    EXPECT_EQ((std::vector<DWORD>{0, 3, 4, 5, 6, 7, 8, 2}), after);
    EXPECT_EQ(-1, selection);
    EXPECT_EQ("hhh", radios);
}

// Bindings 17 to 20 are left, top, right and bottom. Long-edge duplex allows left and right in
// portrait and top and bottom in landscape; short-edge duplex is the other way round. A binding on
// a forbidden edge moves to left or top, whichever is allowed: top in portrait becomes 17. An
// allowed edge stays, and simplex forbids none.
TEST_F(PaperPages, DuplexAndOrientationClicksKeepTheBindingOnAnEdgeTheyAllow)
{
    const struct {
        const char* what;
        INT orientation;
        INT binding;
        INT duplex;       // before
        int click;
        INT expected;
    } rows[] = {
        {"long edge, portrait: top to left", 1, 18, 1, 1022, 17},
        {"long edge, portrait: bottom to left", 1, 20, 1, 1022, 17},
        {"long edge, portrait: right stays", 1, 19, 1, 1022, 19},
        {"long edge, landscape: left to top", 2, 17, 1, 1022, 18},
        {"long edge, landscape: right to top", 2, 19, 1, 1022, 18},
        {"short edge, portrait: left to top", 1, 17, 1, 1023, 18},
        {"short edge, landscape: top to left", 2, 18, 1, 1023, 17},
        {"simplex: unchanged", 1, 18, 2, 1021, 18},
        {"to landscape with long edge: left to top", 1, 17, 2, 1029, 18},
        {"to portrait with long edge: top to left", 2, 18, 2, 1028, 17},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        input_.clear();
        SetInput(S::Orientation, row.orientation);
        SetInput(S::BindingPositionUi, row.binding);
        SetInput(S::Duplex, row.duplex);
        // Each row makes one click from a stored starting state, so the change in the binding
        // comes from that click alone.
        OnPage(kSetupPage, [&](HWND page) { ASSERT_TRUE(host::UserCheck(GetDlgItem(page, row.click), BST_CHECKED)); });
        EXPECT_EQ(row.expected, Output(S::BindingPositionUi));
    }
}

// A click on a binding picture turns the edge over in its own orientation; the picture shows it.
TEST_F(PaperPages, TheBindingPicturesTurnTheEdgeOverInTheirOrientation)
{
    // A click swaps opposite edges, 17 with 19 and 18 with 20, but only if the duplex mode allows
    // that pair and the orientation is the picture's own. The number shown is the edge plus 234
    // for control 1030 and plus 238 for 1031, so bottom on 1030 is 254. A click that does nothing
    // still leaves the picture of the stored edge.
    const struct {
        const char* what;
        int picture;
        INT orientation;
        INT duplex;
        INT binding;
        INT expected;
        ULONG_PTR shown;   // the picture of the edge after the click
    } rows[] = {
        {"1030 landscape, long edge: top to bottom", 1030, 2, 2, 18, 20, 254},
        {"1030 landscape, long edge: left stays", 1030, 2, 2, 17, 17, 251},
        {"1030 landscape, short edge: left to right", 1030, 2, 3, 17, 19, 253},
        {"1030 landscape, short edge: top stays", 1030, 2, 3, 18, 18, 252},
        {"1030 landscape, simplex: right to left", 1030, 2, 1, 19, 17, 251},
        {"1030 in portrait does nothing", 1030, 1, 2, 18, 18, 252},
        {"1031 portrait, long edge: left to right", 1031, 1, 2, 17, 19, 257},
        {"1031 portrait, short edge: bottom to top", 1031, 1, 3, 20, 18, 256},
        {"1031 in landscape does nothing", 1031, 2, 2, 17, 17, 255},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        input_.clear();
        SetInput(S::Orientation, row.orientation);
        SetInput(S::Duplex, row.duplex);
        SetInput(S::BindingPositionUi, row.binding);
        ULONG_PTR shown = 0;
        OnPage(kSetupPage, [&](HWND page) {
            HWND picture = GetDlgItem(page, row.picture);
            const POINT centre = Centre(picture);
            ASSERT_TRUE(host::UserClickAt(picture, centre.x, centre.y));
            // The picture is asked for after the click and before the sheet closes, so it shows
            // what the user sees and not just what is stored.
            shown = static_cast<ULONG_PTR>(SendMessageW(picture, BitmapCtlMsg::GetPictureId, 0, 0));
        });
        EXPECT_EQ(row.expected, Output(S::BindingPositionUi));
        EXPECT_EQ(row.shown, shown);
    }
}

TEST_F(PaperPages, TheOrientationPictureFollowsOrientationAndTurns)
{
    // The four rows fit 241 for portrait and 243 for landscape, plus 1 when turned by 180 degrees.
    // Each landscape row has a different LandscapeRotate90, so the other two landscape
    // combinations are not pinned down here.
    const struct {
        INT orientation;
        INT rotate180;
        INT landscape90;
        ULONG_PTR picture;
    } rows[] = {
        {1, 0, 0, 241}, {1, 1, 1, 242}, {2, 0, 1, 243}, {2, 1, 0, 244},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.orientation) + " " + std::to_string(row.rotate180) + " " +
                     std::to_string(row.landscape90));
        input_.clear();
        SetInput(S::Orientation, row.orientation);
        SetInput(S::Rotate180, row.rotate180);
        SetInput(S::LandscapeRotate90, row.landscape90);
        ULONG_PTR picture = 0;
        OnPage(kSetupPage, [&](HWND page) {
            picture = static_cast<ULONG_PTR>(SendMessageW(GetDlgItem(page, 1032), BitmapCtlMsg::GetPictureId, 0, 0));
        });
        EXPECT_EQ(row.picture, picture);
    }
}

}  // namespace
