// The numeric and text entry controls' handlers: edits with decimals, bounds and
// character filters, spin edits, up-downs, track bars, scroll bars and track-bar edits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <imm.h>

#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "tests/support/control_handler_fixture.h"
#include "ui/controls/page_framework.h"
#include "ui/controls/type_handlers.h"

namespace {

constexpr INT kTenths = 303;     // one decimal
constexpr INT kHalfOpen = 310;   // Lower 0, Upper 100
constexpr INT kBounded = 311;    // Lower 10, Upper 50
constexpr INT kIndexed = 305;    // DataList {10, 20, 40}, index range 0..2
constexpr INT kWideIndex = 306;  // DataList {10, 20}, index range 0..5
constexpr INT kScrolled = 312;   // 0..100
constexpr INT kText = 307;
constexpr INT kBytes = 308;      // 4 bytes
// CharType 0 to 16 takes settings 330 to 346, so no other setting here may use those ids. SetUp
// pairs each with control 3000 + CharType: CharType 13 is setting 343 on control 3013.
constexpr INT kFiltered = 330;   // 330 + CharType: string settings with that filter

// SetUp only plants the setting and control tables. A test makes the windows it needs with
// Control, using planted ids, then names the handler it wants in Send, Command or Scroll, so the
// same setting can be driven through different handlers and their rules compared.
class EntryHandlers : public HandlerTest {
protected:
    void SetUp() override
    {
        HandlerTest::SetUp();
        std::vector<PlantedSetting> settings = {
            {kTenths, u"int", u"125", 4, 0, 0, 0, 1000, {}, 1},
            {kHalfOpen, u"int", u"5", 4, 0, 0, 0, 100},
            {kBounded, u"int", u"20", 4, 0, 0, 10, 50},
            {kIndexed, u"int", u"10", 4, 0, 0, 0, 2, {10, 20, 40}},
            {kWideIndex, u"int", u"10", 4, 0, 0, 0, 5, {10, 20}},
            {kScrolled, u"int", u"0", 4, 0, 0, 0, 100},
            {kText, u"string", u"", 16},
            {kBytes, u"binary", u"AAAAAA==", 4},
        };
        // The optional pairs come back in the tests: {1, 4} on 2111 is the track bar's page size,
        // {1, 10} on 2113 the scroll bar's page, and {80, 2105} on 2114 the id of the buddy edit.
        // 2121 has no pair, and its test still expects a page of 4.
        std::vector<PlantedControl> controls = {
            {2101, 6, {kTenths}},
            {2102, 6, {kHalfOpen}},
            {2103, 7, {kHalfOpen}},  {2104, 7, {kHalfOpen}},   // spin edit: edit and up-down
            {2105, 6, {kBounded}},
            {2106, 6, {kText}},      {2107, 6, {kBytes}},
            {2111, 8, {kIndexed}, {{1, 4}}},
            {2112, 8, {kWideIndex}},
            {2113, 9, {kScrolled}, {{1, 10}}},
            {2114, 18, {kBounded}, {{80, 2105}}},
            {2121, 10, {kBounded}},  {2122, 10, {kBounded}},   // track bar and its edit
        };
        // The last field of the planted setting is the CharType, so the loop gives one string
        // setting and one edit per filter. A new filter value needs this limit raised before a row
        // can use it.
        for (UINT type = 0; type <= 16; ++type) {
            settings.push_back({kFiltered + static_cast<INT>(type), u"string", u"", 32, 0, 0, 0, 0, {}, 0, 0, type});
            controls.push_back({3000 + static_cast<INT>(type), 6, {kFiltered + static_cast<INT>(type)}});
        }
        Plant(settings, controls);
        // These lists repeat the ids planted above on the two shared settings. A control added on
        // kHalfOpen or kBounded has to be added here as well to count as a dependent.
        SetDependents(kHalfOpen, {2102, 2103, 2104});
        SetDependents(kBounded, {2105, 2114, 2121, 2122});
    }

    // Replaces the whole text and then reports the notification to CmnEditProc. No WM_CHAR is
    // involved, so the character filter plays no part and text such as "7x1" reaches the number
    // reading.
    void Type(INT id, const char16_t* text, WORD code)
    {
        SetWindowTextW(GetDlgItem(dialog_, id), text);
        Command(CmnEditProc, id, code);
    }
};

}  // namespace

TEST_F(EntryHandlers, EditReadsAndShowsFixedPointValues)
{
    HWND tenths = Control(2101, u"Edit");
    Control(2102, u"Edit");
    Control(2105, u"Edit");
    EXPECT_EQ(0, Send(CmnEditProc, SheetMsg::InitControl, 2101));
    EXPECT_EQ(1, Send(CmnEditProc, SheetMsg::RefreshControl, 2101));
    EXPECT_EQ(u"12.5", Text(tenths));
    // The stored column is the raw setting and the shown column the edit's text. With one decimal
    // the raw value is ten times the shown one: typing "3" stores 30 and comes back as "3.0".
    struct Row { INT id; INT setting; const char16_t* typed; WORD code; DWORD stored; const char16_t* shown; };
    // The rows run in order on the same settings. The last one expects 10 because the row before
    // it raised -4 to Lower, and EN_UPDATE must leave that value alone although the edit now reads
    // 30.
    const Row rows[] = {
        {2101, kTenths, u"12.55", EN_CHANGE, 125, u"12.55"},     // decimals past the setting's are dropped
        {2101, kTenths, u"3", EN_KILLFOCUS, 30, u"3.0"},
        {2101, kTenths, u"7x1", EN_KILLFOCUS, 70, u"7.0"},       // read as far as it is a number
        {2102, kHalfOpen, u"500", EN_KILLFOCUS, 500, u"500"},    // one bound 0: no clamping
        {2105, kBounded, u"70", EN_CHANGE, 70, u"70"},           // typing keeps every value
        {2105, kBounded, u"70", EN_KILLFOCUS, 50, u"50"},
        {2105, kBounded, u"-4", EN_KILLFOCUS, 10, u"10"},
        {2105, kBounded, u"30", EN_UPDATE, 10, u"30"},           // not acted on
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.id << " " << std::string(row.typed, row.typed + 0) << row.stored);
        Type(row.id, row.typed, row.code);
        EXPECT_EQ(row.stored, Value(row.setting));
        // Only a focus change rewrites the text. For the other codes no refresh is sent, so the
        // shown column proves that the user's own typing, such as "12.55" over a stored 125, is
        // left in the edit.
        if (row.code == EN_KILLFOCUS)   // the refresh the focus change sends reaches no framework here
            Send(CmnEditProc, SheetMsg::RefreshControl, row.id);
        EXPECT_EQ(row.shown, Text(GetDlgItem(dialog_, row.id)));
    }
}

TEST_F(EntryHandlers, EditOfTextAndBinarySettings)
{
    HWND text = Control(2106, u"Edit");
    HWND bytes = Control(2107, u"Edit");
    Type(2106, u"Draft copy", EN_CHANGE);
    EXPECT_EQ(std::u16string(u"Draft copy"), GetSettingString(sheet_.table->CurrentBlock(), kText));
    SetWindowTextW(text, u"");
    // The edit was emptied first, so the text can only come back from the setting.
    Send(CmnEditProc, SheetMsg::RefreshControl, 2106);
    EXPECT_EQ(u"Draft copy", Text(text));
    // Bytes that fill the entry with no terminator show as far as the entry goes.
    const BYTE full[4] = {'w', 'x', 'y', 'z'};
    // All four bytes of the entry are used, so reading on to a terminator would run past its end.
    ASSERT_EQ(1, sheet_.table->SetCurrentBinary(kBytes, full, 4));
    Send(CmnEditProc, SheetMsg::RefreshControl, 2107);
    EXPECT_EQ(u"wxyz", Text(bytes));
    Type(2107, u"ab", EN_KILLFOCUS);
    UINT size = 0;
    const BYTE* stored = GetSettingBinary(sheet_.table->CurrentBlock(), kBytes, &size);
    ASSERT_NE(nullptr, stored);
    // Three bytes are compared to include the terminator: the entry held "wxyz", so the third byte
    // must have changed from 'y' to 0.
    EXPECT_EQ(0, memcmp("ab", stored, 3));
}

TEST_F(EntryHandlers, CharacterFilterByCharType)
{
    // A row passes one character to the edit whose setting has that CharType. Characters are
    // chosen on both sides of a filter, as with 13, which takes '.' but refuses '-' and '+'.
    struct Row { UINT charType; char16_t typed; bool accepted; };
    const Row rows[] = {
        {0, u'x', true},   {1, u'7', true},   {1, u'a', false},  {2, u'F', true},   {2, u'g', false},
        {3, u'a', true},   {3, u'A', false},  {4, u'A', true},   {5, u'1', false},  {6, u'1', true},
        {7, u' ', true},   {8, u'!', true},   {9, u'\t', false}, {11, u'\u00e9', false},
        {12, u'+', true},  {12, u'.', false}, {13, u'.', true},  {13, u'-', false}, {13, u'+', false},
        {14, u'.', true},  {15, u',', true},  {15, u'-', false}, {16, u'-', true},  {16, u'.', false},
        {13, u'\b', true},  // backspace always works
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "CharType " << row.charType << " char " << static_cast<int>(row.typed));
        const INT id = 3000 + static_cast<INT>(row.charType);
        HWND edit = GetDlgItem(dialog_, id);
        // Rows of the same CharType share one edit, so it is made and initialised only when the
        // first of them comes up.
        if (edit == nullptr) {
            edit = Control(id, u"Edit");
            Send(CmnEditProc, SheetMsg::InitControl, id);
            Send(CmnEditProc, SheetMsg::InitControl, id);   // a second init must not chain the filter to itself
        }
        SetWindowTextW(edit, u"1");
        // The caret goes behind the "1" with nothing selected. An accepted character then gives
        // two characters, a refused one leaves one, and a backspace has something to delete.
        SendMessageW(edit, EM_SETSEL, 1, 1);
        SendMessageW(edit, WM_CHAR, row.typed, 0);
        const std::u16string after = Text(edit);
        if (row.typed == u'\b')
            EXPECT_EQ(u"", after);
        else
            EXPECT_EQ(row.accepted, after.size() == 2) << "text " << std::string(after.begin(), after.end());
    }
}

TEST_F(EntryHandlers, SpinEditBoundsTypedValuesButNotDrags)
{
    HWND edit = Control(2103, u"Edit");
    HWND upDown = Control(2104, UPDOWN_CLASSW);
    // The edit and the up-down are two controls on one setting and one handler. Both windows exist
    // before either is initialised, so that the up-down can be given the edit as its buddy.
    EXPECT_EQ(1, Send(CmnSpinEditProc, SheetMsg::InitControl, 2103));
    EXPECT_EQ(1, Send(CmnSpinEditProc, SheetMsg::InitControl, 2104));
    EXPECT_EQ(reinterpret_cast<LRESULT>(edit), SendMessageW(upDown, UDM_GETBUDDY, 0, 0));
    // Starting at -1 makes a range query that writes nothing fail, since Lower is 0.
    INT low = -1, high = -1;
    SendMessageW(upDown, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(0, low);
    EXPECT_EQ(100, high);
    SetValue(kHalfOpen, 42);
    Send(CmnSpinEditProc, SheetMsg::RefreshControl, 2103);
    Send(CmnSpinEditProc, SheetMsg::RefreshControl, 2104);
    EXPECT_EQ(u"42", Text(edit));
    EXPECT_EQ(42, SendMessageW(upDown, UDM_GETPOS32, 0, 0));
    // A typed value is bounded (either bound counts) and moves the arrows.
    SetWindowTextW(edit, u"500");
    // 500 is brought down to Upper 100 here, while CmnEditProc keeps 500 for this same setting
    // because its Lower is 0. No refresh is sent by the test, so the handler itself must move the
    // arrows.
    EXPECT_EQ(1, Command(CmnSpinEditProc, 2103, EN_KILLFOCUS));
    EXPECT_EQ(100u, Value(kHalfOpen));
    EXPECT_EQ(100, SendMessageW(upDown, UDM_GETPOS32, 0, 0));
    // Typing is left alone until the focus goes; a result of 0 means the notification was not
    // handled.
    EXPECT_EQ(0, Command(CmnSpinEditProc, 2103, EN_CHANGE));
    // The arrows store their position at once and write it into the edit.
    SendMessageW(upDown, UDM_SETPOS32, 0, 7);
    // The handler reads the position from the up-down and does not count a step from the code: the
    // position was set to 7, and SB_LINEDOWN stores 7, not 101 or 99.
    EXPECT_EQ(1, Scroll(CmnSpinEditProc, WM_VSCROLL, 2104, SB_LINEDOWN));
    EXPECT_EQ(7u, Value(kHalfOpen));
    EXPECT_EQ(u"7", Text(edit));
    EXPECT_EQ(0, Scroll(CmnSpinEditProc, WM_VSCROLL, 2104, SB_ENDSCROLL));
}

TEST_F(EntryHandlers, UpDownTakesItsBuddyAndSignedPositions)
{
    HWND buddy = Control(2105, u"Edit");
    HWND upDown = Control(2114, UPDOWN_CLASSW);
    // Unlike the spin edit, this up-down finds its partner by the id in its planted pair, 2105, so
    // that edit has to exist before the up-down is initialised.
    EXPECT_EQ(1, Send(CmnUpDownProc, SheetMsg::InitControl, 2114));
    EXPECT_EQ(reinterpret_cast<LRESULT>(buddy), SendMessageW(upDown, UDM_GETBUDDY, 0, 0));
    SetValue(kBounded, 33);
    EXPECT_EQ(1, Send(CmnUpDownProc, SheetMsg::RefreshControl, 2114));
    EXPECT_EQ(33, SendMessageW(upDown, UDM_GETPOS32, 0, 0));
    // The position travels in a 16-bit half of the message and must be widened with its sign: -3
    // is stored as 0xFFFFFFFD, where a plain widening would give 65533. The bounds 10 and 50 are
    // not applied on this path.
    EXPECT_EQ(1, Scroll(CmnUpDownProc, WM_VSCROLL, 2114, SB_THUMBPOSITION, -3));
    EXPECT_EQ(static_cast<DWORD>(-3), Value(kBounded));
    // Only the final position on the vertical message counts; thumb tracking and horizontal
    // scrolling both return 0.
    EXPECT_EQ(0, Scroll(CmnUpDownProc, WM_VSCROLL, 2114, SB_THUMBTRACK, 12));
    EXPECT_EQ(0, Scroll(CmnUpDownProc, WM_HSCROLL, 2114, SB_LINEUP));
}

TEST_F(EntryHandlers, TrackBarIndexesItsList)
{
    HWND indexed = Control(2111, TRACKBAR_CLASSW);
    Control(2112, TRACKBAR_CLASSW);
    EXPECT_EQ(0, Send(CmnTrackBarProc, SheetMsg::InitControl, 2111));
    EXPECT_EQ(2, SendMessageW(indexed, TBM_GETRANGEMAX, 0, 0));
    EXPECT_EQ(4, SendMessageW(indexed, TBM_GETPAGESIZE, 0, 0));
    // The track bar's position is an index into the DataList, not the value: 20 is the second
    // entry of {10, 20, 40}, so the thumb belongs at 1.
    SetValue(kIndexed, 20);
    EXPECT_EQ(1, Send(CmnTrackBarProc, SheetMsg::RefreshControl, 2111));
    EXPECT_EQ(1, SendMessageW(indexed, TBM_GETPOS, 0, 0));
    struct Row { INT id; INT setting; WORD code; SHORT thumb; LPARAM position; DWORD stored; };
    // An index is limited twice, by Upper and by the length of the list. Thumb 9 on kIndexed falls
    // to index 2, value 40. Thumb 5 on kWideIndex is within Upper 5 but the list has two entries,
    // so the last one, 20, is stored.
    const Row rows[] = {
        {2111, kIndexed, TB_THUMBTRACK, 2, 0, 40},
        {2111, kIndexed, TB_THUMBTRACK, 9, 0, 40},    // beyond Upper: the last index
        {2111, kIndexed, TB_LINEUP, 0, 0, 10},        // other codes read the position
        {2112, kWideIndex, TB_THUMBTRACK, 5, 0, 20},  // an index range wider than the list
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.id << " code " << row.code);
        // The control's own position is 0 in these rows, so a tracking row that stored 10 would
        // show that the handler had read the position and not the thumb in the message.
        SendMessageW(GetDlgItem(dialog_, row.id), TBM_SETPOS, TRUE, row.position);
        EXPECT_EQ(1, Scroll(CmnTrackBarProc, WM_HSCROLL, row.id, row.code, row.thumb));
        EXPECT_EQ(row.stored, Value(row.setting));
    }
}

TEST_F(EntryHandlers, ScrollBarStepsWithinItsBounds)
{
    HWND bar = Control(2113, u"ScrollBar", SBS_HORZ);
    EXPECT_EQ(1, Send(CmnScrollBarProc, SheetMsg::InitControl, 2113));
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    GetScrollInfo(bar, SB_CTL, &info);
    EXPECT_EQ(0, info.nMin);
    // A scroll bar with a page stops at nMax - nPage + 1, so reaching Upper 100 with a page of 10
    // takes a maximum of 100 + 10 - 1 = 109.
    EXPECT_EQ(109, info.nMax);
    EXPECT_EQ(10u, info.nPage);
    struct Row { DWORD from; WORD code; SHORT thumb; LRESULT result; DWORD stored; };
    // Steps are cut at the bounds: 95 + 10 stores 100, and a line up from 0 stays 0. SB_ENDSCROLL
    // is handled without a change, while SB_TOP and SB_THUMBPOSITION return 0 and leave both value
    // and thumb.
    const Row rows[] = {
        {100, SB_LINEDOWN, 0, 1, 100},   // never past Upper, though the range reaches 109
        {95, SB_PAGEDOWN, 0, 1, 100},  {50, SB_PAGEUP, 0, 1, 40},    {0, SB_LINEUP, 0, 1, 0},
        {50, SB_LINEUP, 0, 1, 49},     {50, SB_THUMBTRACK, 42, 1, 42}, {50, SB_ENDSCROLL, 0, 1, 50},
        {50, SB_TOP, 0, 0, 50},        {50, SB_THUMBPOSITION, 7, 0, 50},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "from " << row.from << " code " << row.code);
        SetValue(kScrolled, row.from);
        // Brings the thumb to the row's starting value, so that the position checked below belongs
        // to this row and not to the one before.
        Send(CmnScrollBarProc, SheetMsg::RefreshControl, 2113);
        EXPECT_EQ(row.result, Scroll(CmnScrollBarProc, WM_HSCROLL, 2113, row.code, row.thumb));
        EXPECT_EQ(row.stored, Value(kScrolled));
        EXPECT_EQ(static_cast<int>(row.stored), GetScrollPos(bar, SB_CTL));
    }
}

TEST_F(EntryHandlers, TrackBarEditBoundsWhileTyping)
{
    HWND track = Control(2121, TRACKBAR_CLASSW);
    HWND edit = Control(2122, u"Edit");
    // Only the track bar is initialised. It takes the edit on the same setting as its buddy, with
    // FALSE asking for the one to the right or below.
    EXPECT_EQ(0, Send(CmnTrackBarEditProc, SheetMsg::InitControl, 2121));
    EXPECT_EQ(reinterpret_cast<LRESULT>(edit), SendMessageW(track, TBM_GETBUDDY, FALSE, 0));
    EXPECT_EQ(4, SendMessageW(track, TBM_GETPAGESIZE, 0, 0));
    struct Row { const char16_t* typed; WORD code; DWORD stored; };
    // This edit is bounded on EN_UPDATE already, unlike CmnEditProc, which stores what is typed
    // until the focus leaves.
    const Row rows[] = {
        {u"5", EN_UPDATE, 10},      // below Lower: replaced by Lower at once
        {u"70", EN_KILLFOCUS, 50},
        {u"30", EN_UPDATE, 30},
        {u"30", EN_CHANGE, 30},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.stored);
        SetWindowTextW(edit, row.typed);
        EXPECT_EQ(1, Command(CmnTrackBarEditProc, 2122, row.code));
        EXPECT_EQ(row.stored, Value(kBounded));
    }
    // While the emptied edit's update is handled, its own refresh leaves it empty.
    static HWND emptied;
    static std::u16string shownDuringUpdate;
    emptied = edit;
    static WNDPROC previous;
    previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(dialog_, GWLP_WNDPROC));
    // The refresh of interest is sent while Command is still running, so it has to be caught in
    // the dialog's procedure. A lambda used as a WNDPROC cannot capture, which is why the
    // variables it needs are static.
    SetWindowLongPtrW(dialog_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == SheetMsg::RefreshControl && LOWORD(wp) == 2122) {
            CmnTrackBarEditProc(w, m, wp, lp);
            // The text is copied right after the handler's refresh, before Command returns,
            // because later refreshes may fill the edit again.
            WCHAR text[16] = {};
            GetWindowTextW(emptied, text, 16);
            shownDuringUpdate = text;
            return 1;
        }
        return CallWindowProcW(previous, w, m, wp, lp);
    }));
    SetWindowTextW(edit, u"");
    EXPECT_EQ(1, Command(CmnTrackBarEditProc, 2122, EN_UPDATE));
    // Empty text counts as below Lower, so 10 is stored although the edit stays empty for the user
    // to go on typing.
    EXPECT_EQ(10u, Value(kBounded));
    EXPECT_EQ(u"", shownDuringUpdate);
    Send(CmnTrackBarEditProc, SheetMsg::RefreshControl, 2122);   // afterwards the edit is filled again
    EXPECT_EQ(u"10", Text(edit));
    // Dragging stores at once and writes the edit.
    SendMessageW(track, TBM_SETPOS, TRUE, 25);
    EXPECT_EQ(1, Scroll(CmnTrackBarEditProc, WM_HSCROLL, 2121, TB_THUMBTRACK, 25));
    EXPECT_EQ(25u, Value(kBounded));
    EXPECT_EQ(u"25", Text(edit));
}

TEST_F(EntryHandlers, EachEditKeepsItsOwnPreviousProcedure)
{
    // The first edit subclassed already has a procedure of its own in front of the class's.
    HWND own = Control(3001, u"Edit");
    // The handler is to be set up on both edits, one with a foreign procedure and one without.
    // Were the previous procedure kept in one shared place, a character for one edit could be
    // passed to the other's.
    HWND plain = Control(3000, u"Edit");
    static WNDPROC classProc;
    static std::vector<HWND> reached;
    reached.clear();
    // The class's procedure has to be saved before it is replaced, since the lambda passes its
    // messages on to it.
    classProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(own, GWLP_WNDPROC));
    SetWindowLongPtrW(own, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_CHAR)
            reached.push_back(w);
        return CallWindowProcW(classProc, w, m, wp, lp);
    }));
    Send(CmnEditProc, SheetMsg::InitControl, 3001);
    Send(CmnEditProc, SheetMsg::InitControl, 3000);
    SendMessageW(plain, WM_CHAR, u'x', 0);
    SendMessageW(own, WM_CHAR, u'7', 0);
    SendMessageW(own, WM_CHAR, u'a', 0);   // CharType 1: refused before it reaches either procedure
    EXPECT_EQ(u"x", Text(plain));
    EXPECT_EQ(u"7", Text(own));
    // One entry is expected: '7' got through the filter, 'a' was stopped in front of both
    // procedures, and the 'x' typed into the other edit never came this way.
    EXPECT_EQ(std::vector<HWND>{own}, reached);
}

TEST_F(EntryHandlers, InputMethodStaysOnlyForUnfilteredText)
{
    struct Row { INT id; bool attached; };
    // The input method goes where the text is restricted, for a number (2101) or a CharType filter
    // (3013). Plain text, binary and CharType 0 keep it.
    const Row rows[] = {{2101, false}, {2106, true}, {2107, true}, {3000, true}, {3013, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        HWND edit = Control(row.id, u"Edit");
        Send(CmnEditProc, SheetMsg::InitControl, row.id);
        // ImmGetContext gives null for a window whose input context has been detached.
        EXPECT_EQ(row.attached, ImmGetContext(edit) != nullptr);
    }
}
