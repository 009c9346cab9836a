// Printer escapes as an application and the UI library send them: ExtEscape on a printer DC
// of the installed driver, the payloads read back from the DC's PDEV. Every buffer given is
// exactly the size claimed, and output buffers are poisoned to show what was written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/devmode/watermark_params.h"
#include "host/testing.h"
#include "render/device/ddi_bodies.h"
#include "render/device/pdev.h"
#include "render/device/private_escape.h"
#include "render/graphics/graphics_state.h"
#include "tests/support/live_pdev_fixture.h"

namespace {

using Bytes = std::vector<BYTE>;

// Differs from the zeros and small values the driver writes in these tests, so a byte that still
// holds it was not written.
constexpr BYTE kPoison = 0xCC;

// Copies the bytes into a vector so that whole records can be compared with ==. The caller must
// own at least size readable bytes at data.
Bytes BytesOf(const void* data, size_t size)
{
    const auto* bytes = static_cast<const BYTE*>(data);
    return Bytes(bytes, bytes + size);
}
// The terminating NUL is left out: "Word" gives 8 bytes. Tests that want a NUL in the input have
// to put it into the string.
Bytes Wide(const std::u16string& text) { return BytesOf(text.data(), text.size() * sizeof(char16_t)); }
// The value goes out in memory order, which the tests take to be little-endian, as in the
// hand-written byte lists.
Bytes Dword(DWORD value) { return BytesOf(&value, sizeof(value)); }
// a is taken by value and extended, so the caller's own vector keeps its length.
Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
DWORD Code(PrivateEscape code) { return static_cast<DWORD>(code); }

// What a failed or partial write may not touch.
bool AllPoison(const Bytes& bytes, size_t from = 0)
{
    // from must not exceed the size. An empty range counts as all poison.
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(),
                       [](BYTE b) { return b == kPoison; });
}

// Opens a printer DC on the live PDEV of the base fixture and sends escapes through it. The tests
// then look straight into pdev_ to see what the driver kept, so the DC and the PDEV have to belong
// together for the whole test.
class EscapeTest : public LivePdevTest {
protected:
    void SetUp() override
    {
        LivePdevTest::SetUp();
        // An assertion that fails in the base SetUp only returns from that function, so it has to
        // be asked for here before a DC is opened on a half-built fixture.
        if (HasFatalFailure())
            return;
        ASSERT_NE(nullptr, OpenDc());
    }

    // ExtEscape with exact heap copies: `in` is passed as given (NULL when absent), and
    // cjIn may claim more than it holds only when the caller says so.
    int Escape(DWORD code, const Bytes* in, int cjIn, BYTE* out = nullptr, int cjOut = 0)
    {
        // The sizes go through unchanged, even when the pointer is NULL. The refusal tests rely on
        // this to claim bytes that are not there.
        return ExtEscape(hdc_, static_cast<int>(code), cjIn,
                         in != nullptr ? reinterpret_cast<LPCSTR>(in->data()) : nullptr, cjOut,
                         reinterpret_cast<LPSTR>(out));
    }
    // The size claimed is the size held. A test that wants the two to differ has to call Escape
    // itself.
    int Send(DWORD code, const Bytes& in) { return Escape(code, &in, static_cast<int>(in.size())); }
    int Send(PrivateEscape code, const Bytes& in) { return Send(Code(code), in); }

    const EscapeBuffer& Slot(EscapeSlot slot) const { return EscapeOf(pdev_, slot); }
    // An empty result can mean a NULL buffer or one of size 0. Tests that must tell a released
    // slot apart look at data and size through Slot.
    Bytes Stored(EscapeSlot slot) const
    {
        const EscapeBuffer& buffer = Slot(slot);
        return buffer.data != nullptr ? BytesOf(buffer.data, buffer.size) : Bytes();
    }

    // Every escape-fed field of the PDEV and its whole working DEVMODE, as bytes.
    Bytes Snapshot() const
    {
        // The bytes are simply strung together. Two snapshots are equal when the state is equal,
        // wherever its buffers lie in memory.
        Bytes s;
        auto add = [&s](const void* data, size_t size) {
            Bytes part = BytesOf(data, size);
            s.insert(s.end(), part.begin(), part.end());
        };
        add(&pdev_->copies, sizeof(pdev_->copies));
        add(&pdev_->jobId, sizeof(pdev_->jobId));
        add(&pdev_->userPaperNumber, sizeof(pdev_->userPaperNumber));
        add(&pdev_->stampPages, sizeof(pdev_->stampPages));
        add(&pdev_->documentValue, sizeof(pdev_->documentValue));
        add(&pdev_->jobInfoWatermark, sizeof(pdev_->jobInfoWatermark));
        add(&pdev_->jobFlags, sizeof(pdev_->jobFlags));
        add(&pdev_->overlayCount, sizeof(pdev_->overlayCount));
        // The whole array goes in, including entries past overlayCount, so a refused record that
        // was written into a free entry would show.
        add(pdev_->overlays, sizeof(pdev_->overlays));
        add(&pdev_->substitutionCount, sizeof(pdev_->substitutionCount));
        // The entries are copied and not the pointer, so a table replaced by an equal one would
        // not count as a change. A NULL table adds nothing beyond its count.
        if (pdev_->substitutions != nullptr)
            add(pdev_->substitutions, pdev_->substitutionCount * sizeof(FontSubstitutionEntry));
        // The size goes in front of the content, so bytes moving from one slot to the next cannot
        // give the same snapshot.
        for (const EscapeBuffer& buffer : pdev_->escapes) {
            add(&buffer.size, sizeof(buffer.size));
            if (buffer.data != nullptr)
                add(buffer.data, buffer.size);
        }
        const DEVMODEW* dm = pdev_->holder->devmode;
        // The driver's private part lies directly behind the dmSize public bytes, so both are read
        // as one block.
        add(dm, dm->dmSize + dm->dmDriverExtra);
        return s;
    }

    // Reads the PDEV's own settings, not those of the fixture's holder_.
    INT Setting(SettingId id) const { return GetPdevSetting(pdev_, id); }
};

// --- support query

TEST_F(EscapeTest, SupportQueryAnswersTheHandledCodesOnly)
{
    // Handled codes are set beside near neighbours that are not, such as 0x11001 between 0x11000
    // and 0x11002, so a range check that is too wide fails here.
    const struct {
        DWORD code;
        bool handled;
    } rows[] = {
        {QUERYESCSUPPORT, true}, {SETCOPYCOUNT, true}, {PASSTHROUGH, true}, {0, false}, {7, false}, {9, false},
        {16, false}, {18, false}, {20, false}, {0x11000, false}, {0x11001, true}, {0x11002, false},
        {0x11100, true}, {0x11101, false}, {0x11202, true}, {0x1FFFF, false}, {0x20000, true}, {0x20001, true},
        {0x20002, false}, {0x21003, true}, {0x21004, false}, {0x22000, false}, {0x22003, true}, {0x22004, false},
        {0x30003, false}, {0x30006, true}, {0x3000A, false}, {0x30011, false}, {0x30036, true}, {0x30039, true},
        {0x3003A, false}, {0xFFFFFFFF, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        // The predicate and the escape are both asked, so the two cannot drift apart.
        EXPECT_EQ(row.handled ? TRUE : FALSE, IsHandledEscape(row.code));
        EXPECT_EQ(row.handled ? 1 : 0, Send(QUERYESCSUPPORT, Dword(row.code)));
    }
    // Every private code the library names is answered.
    for (DWORD code = 0x11000; code <= 0x30040; ++code) {
        // From 0x30004 to 0x30036 only even codes are named, and 0x3000A is left out: 0x30010 is
        // answered and 0x30011 is not. The three codes after that range follow without gaps. A new
        // private code has to be added here too.
        const bool named = (code >= 0x11001 && code <= 0x11202 &&
                            (code == 0x11001 || code == 0x11011 || code == 0x11012 || code == 0x11052 ||
                             code == 0x11053 || code == 0x11056 || code == 0x11100 || code == 0x11202)) ||
                           (code >= 0x20000 && code <= 0x20001) || (code >= 0x21000 && code <= 0x21003) ||
                           (code >= 0x22001 && code <= 0x22003) || (code >= 0x30000 && code <= 0x30002) ||
                           (code >= 0x30004 && code <= 0x30036 && code % 2 == 0 && code != 0x3000A) ||
                           code == 0x30037 || code == 0x30038 || code == 0x30039;
        // An assertion, not an expectation: the loop runs over 127041 codes, and one wrong range
        // would otherwise flood the output.
        ASSERT_EQ(named ? TRUE : FALSE, IsHandledEscape(code)) << std::hex << code;
    }
}

TEST_F(EscapeTest, SupportQueryNeedsExactlyOneDword)
{
    const Bytes four = Dword(SETCOPYCOUNT);
    // A correct DWORD with one byte behind it is still refused. Other escapes, such as the stamp
    // page setter, accept a longer input and read its first DWORD.
    const Bytes five = Concat(four, {0});
    const Bytes three(four.begin(), four.begin() + 3);
    EXPECT_EQ(0, Send(QUERYESCSUPPORT, five));
    EXPECT_EQ(0, Send(QUERYESCSUPPORT, three));
    // Here the size is right but the pointer is NULL, so the size check alone is not enough.
    EXPECT_EQ(0, Escape(QUERYESCSUPPORT, nullptr, 4));
    EXPECT_EQ(1, Send(QUERYESCSUPPORT, Dword(SETCOPYCOUNT)));
    // Supported, yet the escape itself has no handler.
    EXPECT_EQ(1, Send(QUERYESCSUPPORT, Dword(Code(PrivateEscape::ApplicationJobName))));
    // A positive support answer is therefore no promise that the call itself succeeds.
    EXPECT_EQ(0, Send(PrivateEscape::ApplicationJobName, Wide(u"App")));
}

// No PDEV is needed for the query; every other code needs an intact one.
TEST_F(EscapeTest, BodyRefusesASurfaceWithoutAnIntactPdev)
{
    DWORD query = SETCOPYCOUNT;
    // DoEscape is called directly because ExtEscape needs a DC, and a DC would bring a surface
    // with it.
    EXPECT_EQ(static_cast<ULONG>(TRUE), DoEscape(nullptr, QUERYESCSUPPORT, 4, &query, 0, nullptr));
    DWORD copies = 5;
    EXPECT_EQ(0u, DoEscape(nullptr, SETCOPYCOUNT, 4, &copies, 0, nullptr));
    SURFOBJ so = {};
    // A block of the right size but all zeros stands for a PDEV that was never set up. It must be
    // refused without being written to.
    Bytes fake(sizeof(PDEV), 0);
    so.dhpdev = reinterpret_cast<DHPDEV>(fake.data());
    EXPECT_EQ(0u, DoEscape(&so, SETCOPYCOUNT, 4, &copies, 0, nullptr));
    EXPECT_TRUE(std::all_of(fake.begin(), fake.end(), [](BYTE b) { return b == 0; }));
    // The same call with the real PDEV succeeds, which shows that the two refusals came from the
    // PDEV and not from the arguments.
    so.dhpdev = reinterpret_cast<DHPDEV>(pdev_);
    EXPECT_EQ(static_cast<ULONG>(TRUE), DoEscape(&so, SETCOPYCOUNT, 4, &copies, 0, nullptr));
    EXPECT_EQ(5u, pdev_->copies);
}

// --- buffered payloads

enum class Kind { Text, Data, Spare, Path };

// releasedFirst records what a refused call does to the old payload: true means the slot is
// emptied before the new input is checked, false means the old payload survives.
struct SlotCase {
    PrivateEscape code;
    EscapeSlot slot;
    Kind kind;
    bool releasedFirst;
};
// ApplicationName is not in this table because its text is converted to ANSI, so the stored bytes
// differ from those sent. It has its own test.
constexpr SlotCase kSlotCases[] = {
    {PrivateEscape::StoreWideText, EscapeSlot::StoreWideText, Kind::Text, false},
    {PrivateEscape::StoreDataA, EscapeSlot::StoreDataA, Kind::Data, false},
    {PrivateEscape::StoreDataB, EscapeSlot::StoreDataB, Kind::Data, false},
    {PrivateEscape::ControllerUserTag, EscapeSlot::ControllerUserTag, Kind::Data, false},
    {PrivateEscape::ControllerForm, EscapeSlot::ControllerForm, Kind::Data, false},
    {PrivateEscape::StoreDataC, EscapeSlot::StoreDataC, Kind::Data, true},
    {PrivateEscape::CryptoPluginPath, EscapeSlot::CryptoPluginPath, Kind::Path, true},
    {PrivateEscape::SecureJobName, EscapeSlot::SecureJobName, Kind::Text, false},
    {PrivateEscape::SpareBufferA, EscapeSlot::SpareBufferA, Kind::Spare, true},
    {PrivateEscape::AccessControlCommand, EscapeSlot::AccessControlCommand, Kind::Data, true},
    {PrivateEscape::JobInfoCommand, EscapeSlot::JobInfoCommand, Kind::Data, true},
    {PrivateEscape::SpareBufferB, EscapeSlot::SpareBufferB, Kind::Text, true},
    {PrivateEscape::DocumentName, EscapeSlot::DocumentName, Kind::Text, false},
    {PrivateEscape::PortName, EscapeSlot::PortName, Kind::Text, true},
    {PrivateEscape::ValCodeTrustList, EscapeSlot::ValCodeTrustList, Kind::Data, false},
    {PrivateEscape::ValCodeCustom0, EscapeSlot::ValCodeCustom0, Kind::Text, false},
    {PrivateEscape::ValCodeCustom1, EscapeSlot::ValCodeCustom1, Kind::Text, false},
    {PrivateEscape::ValCodeCustom2, EscapeSlot::ValCodeCustom2, Kind::Text, false},
    {PrivateEscape::ValCodeCustom3, EscapeSlot::ValCodeCustom3, Kind::Text, false},
    {PrivateEscape::ReceptionTime, EscapeSlot::ReceptionTime, Kind::Text, true},
    {PrivateEscape::HostAddress, EscapeSlot::HostAddress, Kind::Text, true},
    {PrivateEscape::MacAddress, EscapeSlot::MacAddress, Kind::Text, true},
    {PrivateEscape::AccountId, EscapeSlot::AccountId, Kind::Text, false},
    {PrivateEscape::AccountUserData, EscapeSlot::AccountUserData, Kind::Text, false},
    {PrivateEscape::EmbeddedJobData, EscapeSlot::EmbeddedJobData, Kind::Data, false},
};

// Text and paths are stored with two zero bytes that count in the recorded size. Data and the
// spare buffer have a recorded size equal to the input; the extra zero of the spare buffer is not
// counted and is checked separately.
Bytes Expected(Kind kind, const Bytes& in)
{
    return kind == Kind::Text || kind == Kind::Path ? Concat(in, {0, 0}) : in;
}

// A second payload replaces the first; text gets two zero bytes, data stays exact, the
// spare buffer has one zero byte more than its recorded size.
TEST_F(EscapeTest, EachPayloadReachesItsSlot)
{
    for (const SlotCase& row : kSlotCases) {
        SCOPED_TRACE(Code(row.code));
        const bool text = row.kind == Kind::Text || row.kind == Kind::Path;
        // The first text is longer than the second: 18 characters are stored as 38 bytes, then 5
        // as 12, so leftovers or a size that was not updated would show. The data bytes contain
        // zeros in the middle, so a copy that stops at a zero fails.
        const Bytes first = text ? Wide(u"First name, longer") : Bytes{0x01, 0x00, 0xFF, 0x1B, 'E', 0x00, 0x7F};
        const Bytes second = text ? Wide(u"Job 7") : Bytes{0x1B, '%', '-', 0x00, 0xFE};
        ASSERT_EQ(1, Send(row.code, first));
        EXPECT_EQ(Expected(row.kind, first), Stored(row.slot));
        ASSERT_EQ(1, Send(row.code, second));
        EXPECT_EQ(Expected(row.kind, second), Stored(row.slot));
        if (row.kind == Kind::Spare) {
            // Reads one byte past the recorded size, which is valid for this slot only because its
            // allocation is one byte larger.
            EXPECT_EQ(0, Slot(row.slot).data[second.size()]);
        }
    }
}

// A refused call keeps the old payload, except for the codes that release it first.
TEST_F(EscapeTest, RefusedPayloadKeepsOrReleasesThePreviousOne)
{
    const Bytes payload = Wide(u"kept");
    for (const SlotCase& row : kSlotCases) {
        SCOPED_TRACE(Code(row.code));
        for (const bool nullInput : {false, true}) {
            // Sent again for both kinds of refusal, because the refusal before it may have emptied
            // the slot.
            ASSERT_EQ(1, Send(row.code, payload));
            // The two refusals are a real buffer with size 0 and a NULL buffer that claims 8
            // bytes.
            EXPECT_EQ(0, Escape(Code(row.code), nullInput ? nullptr : &payload, nullInput ? 8 : 0));
            if (row.releasedFirst) {
                EXPECT_EQ(nullptr, Slot(row.slot).data);
                EXPECT_EQ(0u, Slot(row.slot).size);
            } else {
                EXPECT_EQ(Expected(row.kind, payload), Stored(row.slot));
            }
        }
    }
}

// A text of odd length still ends in a whole zero WCHAR within the allocation.
TEST_F(EscapeTest, OddTextEndsInAWholeZeroCharacter)
{
    // Five bytes are stored with two zeros, so the recorded size is 7. A reader of WCHARs sees a,
    // b, c and then the character at bytes 6 and 7, so byte 7 must exist and be zero too.
    const Bytes odd = {'a', 0, 'b', 0, 'c'};
    ASSERT_EQ(1, Send(PrivateEscape::DocumentName, odd));
    const EscapeBuffer& buffer = Slot(EscapeSlot::DocumentName);
    ASSERT_EQ(7u, buffer.size);
    EXPECT_EQ(Concat(odd, {0, 0}), Stored(EscapeSlot::DocumentName));
    EXPECT_EQ(0, buffer.data[7]);   // the third byte of the WCHAR at offset 6
}

// The plug-in path is text of at most 259 characters and its NUL, whatever the sender claims.
TEST_F(EscapeTest, PluginPathIsCutAndTerminated)
{
    // The stored size is (characters + 1) x 2: 258 gives 518 and 259 gives 520. From 260 on, the
    // text is cut to 259 characters and the size stays at 520.
    const struct {
        size_t chars;
        DWORD storedSize;
    } rows[] = {{1, 4}, {258, 518}, {259, 520}, {260, 520}, {400, 520}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.chars);
        const Bytes in = Wide(std::u16string(row.chars, u'P'));
        ASSERT_EQ(1, Send(PrivateEscape::CryptoPluginPath, in));
        const Bytes stored = Stored(EscapeSlot::CryptoPluginPath);
        ASSERT_EQ(row.storedSize, stored.size());
        // Everything before the terminator must be the start of the input, so a long path loses
        // its end and not its beginning.
        EXPECT_TRUE(std::equal(stored.begin(), stored.end() - 2, in.begin()));
        EXPECT_EQ(0, stored[stored.size() - 1]);
        EXPECT_EQ(0, stored[stored.size() - 2]);
    }
}

// storedSize is the recorded size of the buffer, not the length of the text; the difference must
// be filled with zeros.
struct AnsiCase {
    const char* name;
    UINT codePage;
    Bytes in;
    std::string expectedText;
    DWORD storedSize;
};

// The WCHAR text up to its zero, converted; room for cjIn + 2 bytes or for the whole
// conversion and its zeros when a multi-byte code page needs more.
TEST_F(EscapeTest, ApplicationNameIsConvertedToTheAnsiCodePage)
{
    // In the first row 10 bytes go in and 12 are recorded, though the text needs only 4. In the
    // UTF-8 row 8 bytes go in, which would give 10, but the conversion has 12 bytes and its two
    // zeros make 14.
    const AnsiCase rows[] = {
        {"terminated", 1252, Wide(std::u16string(u"Word\0", 5)), "Word", 12},
        {"no terminator", 1252, Wide(u"Word"), "Word", 10},
        {"odd size reads whole characters", 1252, Concat(Wide(u"Word"), {'x'}), "Word", 11},
        {"stops at its zero", 1252, Wide(std::u16string(u"Ab\0cd", 5)), "Ab", 12},
        {"Western letters", 1252, Wide(u"Caf\u00e9"), "Caf\xe9", 10},
        {"Japanese, two bytes each", 932, Wide(u"\u3042\u3044"), "\x82\xa0\x82\xa2", 6},
        {"UTF-8 longer than its input", 65001, Wide(u"\u3042\u3044\u3046\u3048"),
         "\xe3\x81\x82\xe3\x81\x84\xe3\x81\x86\xe3\x81\x88", 14},
        {"empty text", 1252, Wide(std::u16string(u"\0\0", 2)), "", 6},
    };
    for (const AnsiCase& row : rows) {
        SCOPED_TRACE(row.name);
        host::SetAnsiCodePage(row.codePage);
        // The slot still holds the result of the row before, so each call also has to replace a
        // text of another length.
        ASSERT_EQ(1, Send(PrivateEscape::ApplicationName, row.in));
        const EscapeBuffer& buffer = Slot(EscapeSlot::ApplicationName);
        ASSERT_NE(nullptr, buffer.data);
        EXPECT_EQ(row.storedSize, buffer.size);
        // The string ends at the first zero in the buffer. The check after it shows that nothing
        // but zeros follows up to the recorded size.
        EXPECT_EQ(row.expectedText, std::string(reinterpret_cast<const char*>(buffer.data)));
        EXPECT_TRUE(std::all_of(buffer.data + row.expectedText.size(), buffer.data + buffer.size,
                                [](BYTE b) { return b == 0; }));
    }
}

// A failed allocation leaves the slot empty (NULL, size 0) and the escape fails.
TEST_F(EscapeTest, FailedAllocationLeavesAnEmptySlot)
{
    // ApplicationName is listed twice because it allocates twice in one call, and either failure
    // must leave the slot empty.
    const struct {
        PrivateEscape code;
        EscapeSlot slot;
        int nth;   // which allocation of the call fails
    } rows[] = {
        {PrivateEscape::DocumentName, EscapeSlot::DocumentName, 1},
        {PrivateEscape::StoreDataA, EscapeSlot::StoreDataA, 1},
        {PrivateEscape::SpareBufferA, EscapeSlot::SpareBufferA, 1},
        {PrivateEscape::CryptoPluginPath, EscapeSlot::CryptoPluginPath, 1},
        {PrivateEscape::ApplicationName, EscapeSlot::ApplicationName, 1},
        {PrivateEscape::ApplicationName, EscapeSlot::ApplicationName, 2},
    };
    // The slot is filled before the fault, so an empty slot afterwards shows that the old payload
    // was let go. This holds even for DocumentName and StoreDataA, which keep their payload when
    // the input is refused.
    const Bytes payload = Wide(u"payload");
    for (const auto& row : rows) {
        SCOPED_TRACE(Code(row.code));
        SCOPED_TRACE(row.nth);
        ASSERT_EQ(1, Send(row.code, payload));
        // Straight to the driver: GDI's ExtEscape also runs the UI library's document event,
        // whose own allocations are not the ones this fault is meant for.
        Bytes copy = payload;
        host::InjectFailure("GlobalAlloc", row.nth);
        EXPECT_EQ(0u, DoEscape(pso_, Code(row.code), static_cast<ULONG>(copy.size()), copy.data(), 0, nullptr));
        // The fault is cleared before the checks, so that allocations made by later calls are not
        // affected.
        host::ClearFaults();
        EXPECT_EQ(nullptr, Slot(row.slot).data);
        EXPECT_EQ(0u, Slot(row.slot).size);
    }
    // 68 bytes are exactly one entry: a face of 32 WCHARs and a DWORD. The table starts with one
    // entry, and the failed replacement must leave neither a pointer nor a count behind.
    ASSERT_EQ(1, Send(PrivateEscape::FontSubstitutionTable, Bytes(68, 'F')));
    Bytes table(68, 'G');
    host::InjectFailure("GlobalAlloc");
    EXPECT_EQ(0u, DoEscape(pso_, Code(PrivateEscape::FontSubstitutionTable), static_cast<ULONG>(table.size()),
                           table.data(), 0, nullptr));
    host::ClearFaults();
    EXPECT_EQ(nullptr, pdev_->substitutions);
    EXPECT_EQ(0u, pdev_->substitutionCount);
}

// --- refused calls

enum class Input { Pattern, PassCount4, DevmodeCut };

// With inNull set, cjIn is still claimed although no buffer is passed. With outNull set, the same
// goes for cjOut.
struct RefusalCase {
    const char* name;
    DWORD code;
    int cjIn;
    bool inNull;
    int cjOut;
    bool outNull;
    Input input = Input::Pattern;
};

// A call whose input or output does not fit its payload answers 0, changes nothing in the
// PDEV and writes nothing.
TEST_F(EscapeTest, CallsThatDoNotFitChangeNothing)
{
    const DWORD layout = Code(PrivateEscape::QueryLayoutInfo);
    // Many rows lie one step outside the accepted size: 3 bytes for a DWORD, 139 for an overlay of
    // 140, 491 for a watermark of 492. The others pair a valid size with a NULL pointer. No row
    // may use a slot whose payload is released first, or the snapshots would differ.
    const RefusalCase rows[] = {
        {"copy count short", SETCOPYCOUNT, 3, false, 4, false},
        {"copy count without input", SETCOPYCOUNT, 4, true, 4, false},
        {"pass-through of one byte", PASSTHROUGH, 1, false, 0, true},
        {"pass-through count past the input", PASSTHROUGH, 5, false, 0, true, Input::PassCount4},
        {"pass-through without input", PASSTHROUGH, 6, true, 0, true},
        {"job id short", Code(PrivateEscape::GetJobId), 0, true, 3, false},
        {"job id without output", Code(PrivateEscape::GetJobId), 0, true, 4, true},
        {"layout reply short", layout, 0, true, 59, false},
        {"layout reply without output", layout, 0, true, 60, true},
        {"layout DEVMODE cut short", layout, 0, false, 60, false, Input::DevmodeCut},
        {"layout input below the fixed fields", layout, 71, false, 60, false},
        {"stamp pages short", Code(PrivateEscape::SetStampPages), 3, false, 0, true},
        {"stamp pages without input", Code(PrivateEscape::SetStampPages), 4, true, 0, true},
        {"stamp pages reply short", Code(PrivateEscape::GetStampPages), 0, true, 3, false},
        {"document value short", Code(PrivateEscape::SetDocumentValue), 3, false, 0, true},
        {"document value long", Code(PrivateEscape::SetDocumentValue), 5, false, 0, true},
        {"document value without input", Code(PrivateEscape::SetDocumentValue), 4, true, 0, true},
        {"password empty", Code(PrivateEscape::EncryptedPassword), 0, false, 0, true},
        {"password without input", Code(PrivateEscape::EncryptedPassword), 8, true, 0, true},
        {"password past its 255 bytes", Code(PrivateEscape::EncryptedPassword), 256, false, 0, true},
        {"font table empty", Code(PrivateEscape::FontSubstitutionTable), 0, false, 0, true},
        {"font table without input", Code(PrivateEscape::FontSubstitutionTable), 68, true, 0, true},
        {"overlay short", Code(PrivateEscape::OverlayRecord), 139, false, 0, true},
        {"overlay without input", Code(PrivateEscape::OverlayRecord), 140, true, 0, true},
        {"watermark flag short", Code(PrivateEscape::SetJobInfoWatermarkText), 3, false, 0, true},
        {"watermark flag reply short", Code(PrivateEscape::GetJobInfoWatermarkText), 0, true, 3, false},
        {"watermark record of 100 bytes", Code(PrivateEscape::SetWatermarkParams), 100, false, 0, true},
        {"watermark record of 491 bytes", Code(PrivateEscape::SetWatermarkParams), 491, false, 0, true},
        {"watermark record without input", Code(PrivateEscape::SetWatermarkParams), 600, true, 0, true},
        {"watermark reply of 491 bytes", Code(PrivateEscape::GetWatermarkParams), 0, true, 491, false},
        {"watermark reply without output", Code(PrivateEscape::GetWatermarkParams), 0, true, 600, true},
        {"user paper past 16 bits", Code(PrivateEscape::UserPaperNumber), 0x10000, false, 0, true},
        {"embedded data empty", Code(PrivateEscape::EmbeddedJobData), 0, false, 0, true},
        {"document name without input", Code(PrivateEscape::DocumentName), 10, true, 0, true},
        {"application name empty", Code(PrivateEscape::ApplicationName), 0, false, 0, true},
        {"application job name", Code(PrivateEscape::ApplicationJobName), 8, false, 8, false},
        {"unknown code", 0x30011, 8, false, 8, false},
    };
    // State to keep: a payload in every slot and a value in every field.
    for (const SlotCase& row : kSlotCases)
        ASSERT_EQ(1, Send(row.code, Wide(u"before")));
    // These values are not the empty defaults of a new PDEV, so a refused call that clears a field
    // is noticed as well as one that overwrites it.
    ASSERT_EQ(1, Send(PrivateEscape::ApplicationName, Wide(u"before")));
    ASSERT_EQ(1, Send(SETCOPYCOUNT, Dword(3)));
    ASSERT_EQ(1, Send(PrivateEscape::SetStampPages, Dword(2)));
    ASSERT_EQ(1, Send(PrivateEscape::SetDocumentValue, Dword(5)));
    ASSERT_EQ(1, Send(PrivateEscape::SetJobInfoWatermarkText, Dword(1)));
    ASSERT_EQ(1, Send(PrivateEscape::EncryptedPassword, Bytes(16, 0x5A)));
    ASSERT_EQ(1, Send(PrivateEscape::FontSubstitutionTable, Bytes(68, 'F')));
    ASSERT_EQ(1, Send(PrivateEscape::OverlayRecord, Bytes(140, 1)));
    // The user-paper number is taken from the input size, so this call stores 12 and needs no
    // buffer.
    ASSERT_EQ(1, Escape(Code(PrivateEscape::UserPaperNumber), nullptr, 12));

    for (const RefusalCase& row : rows) {
        SCOPED_TRACE(row.name);
        // The buffer really has the claimed size, up to 65536 bytes for the user-paper row, so the
        // refusal must come from the size itself.
        Bytes in(static_cast<size_t>(row.cjIn), 'q');
        // The count says 4 but only three bytes follow it: 2 + 4 is 6, and cjIn is 5.
        if (row.input == Input::PassCount4)
            in = {4, 0, 'a', 'b', 'c'};
        if (row.input == Input::DevmodeCut) {
            in = BytesOf(holder_.devmode, holder_.devmode->dmSize + holder_.devmode->dmDriverExtra);
            // The DEVMODE still states its full size in its own fields, but the last byte is gone.
            // The driver has to compare those fields with cjIn before it reads the private part.
            in.pop_back();
        }
        // 16 bytes more than claimed, so a write past cjOut lands in the buffer and is seen.
        Bytes out(static_cast<size_t>(row.cjOut) + 16, kPoison);
        // Taken anew for each row, so one row that changes something does not make the rows after
        // it fail.
        const Bytes before = Snapshot();
        // The size comes from the buffer when there is one, because the cut DEVMODE has a length
        // the row cannot state. Only NULL inputs use the row's cjIn.
        EXPECT_EQ(0, Escape(row.code, row.inNull ? nullptr : &in, row.inNull ? row.cjIn : static_cast<int>(in.size()),
                            row.outNull ? nullptr : out.data(), row.cjOut));
        EXPECT_EQ(before, Snapshot());
        EXPECT_TRUE(AllPoison(out));
    }
}

// --- pass-through

class PassThroughTest : public EscapeTest {
protected:
    // Pass-through bytes are looked for in the job's output, so a document and a page must be open
    // before the first one is sent.
    void StartJob()
    {
        const DOCINFOW doc = {sizeof(DOCINFOW), u"Pass-through", nullptr, nullptr, 0};
        ASSERT_GT(StartDocW(hdc_, &doc), 0);
        ASSERT_GT(StartPage(hdc_), 0);   // a document without pages sends nothing
    }
};

// The count's bytes go to the printer; bytes after them are not part of the escape.
TEST_F(PassThroughTest, CountedBytesReachTheJob)
{
    StartJob();
    // The input starts with a 16-bit count, low byte first. Here it is 3, so Q, x and Z are sent
    // and the exclamation mark is left behind.
    ASSERT_EQ(1, Send(PASSTHROUGH, {3, 0, 'Q', 'x', 'Z', '!'}));
    // A count of zero is valid: nothing is sent and the escape still succeeds.
    EXPECT_EQ(1, Send(PASSTHROUGH, {0, 0}));
    EXPECT_EQ(0, Send(PASSTHROUGH, {4, 0, 'N', 'o', 'p'}));   // the count runs past cjIn
    // The document is ended before the bytes are read back, so output still held in the spool
    // buffer has reached the job.
    ASSERT_GT(EndDoc(hdc_), 0);
    const std::string bytes = JobBytes();
    EXPECT_NE(std::string::npos, bytes.find("QxZ"));
    EXPECT_EQ(std::string::npos, bytes.find("QxZ!"));
    EXPECT_EQ(std::string::npos, bytes.find("Nop"));
}

// A write the spooler refuses is a failed escape, and so is every one after it.
TEST_F(PassThroughTest, FailedWriteIsReported)
{
    StartJob();
    // A write that works comes first, which shows that the later failure is caused by the fault
    // and not by the state of the job.
    ASSERT_EQ(1, Send(PASSTHROUGH, {1, 0, 'x'}));
    Bytes block = {0x88, 0x13};   // 5000 bytes: the spool hands a block over inside the call
    // The block is the two count bytes and 5000 bytes of data; 0x1388 is 5000.
    block.resize(2 + 5000, 'b');
    host::InjectFailure("WritePrinter");
    EXPECT_EQ(0, Send(PASSTHROUGH, block));
    host::ClearFaults();
    // The failure is kept in the PDEV as a flag. This is why the next escape fails although the
    // fault has been cleared and its three bytes would fit.
    EXPECT_TRUE(HasJobFlag(pdev_, JobFlag::WriteFailed));
    EXPECT_EQ(0, Send(PASSTHROUGH, {3, 0, 'a', 'b', 'c'}));
    // The job is given up, not ended, since its output is already incomplete.
    AbortDoc(hdc_);
}

// --- values and flags

TEST_F(EscapeTest, CopyCountIsBoundedAndWrittenBack)
{
    // Values are brought into the range 1 to 99: 0 becomes 1 and 250 becomes 99. The last two rows
    // show that an output buffer of 3 bytes, or none, does not fail the call; the count is stored
    // and only the reply is dropped.
    const struct {
        DWORD in;
        int cjOut;
        DWORD stored;
    } rows[] = {{0, 4, 1}, {1, 4, 1}, {2, 8, 2}, {99, 4, 99}, {100, 4, 99}, {250, 4, 99}, {0xFFFFFFFF, 4, 99},
                {7, 3, 7}, {8, 0, 8}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.in);
        SCOPED_TRACE(row.cjOut);
        const Bytes in = Dword(row.in);
        // Four bytes more than claimed, so that the 8-byte row also shows that nothing behind the
        // first DWORD is written.
        Bytes out(static_cast<size_t>(row.cjOut) + 4, kPoison);
        ASSERT_EQ(1, Escape(SETCOPYCOUNT, &in, 4, row.cjOut > 0 ? out.data() : nullptr, row.cjOut));
        EXPECT_EQ(row.stored, pdev_->copies);
        if (row.cjOut >= 4) {
            EXPECT_EQ(Dword(row.stored), Bytes(out.begin(), out.begin() + 4));
            EXPECT_TRUE(AllPoison(out, 4));
        } else {
            EXPECT_TRUE(AllPoison(out));
        }
    }
}

TEST_F(EscapeTest, ValuesRoundTripAndRepliesStayInTheirDword)
{
    // No escape in this test sets the job id, so it is put into the PDEV directly.
    pdev_->jobId = 4321;
    const struct {
        const char* name;
        PrivateEscape set;   // GetJobId: planted above
        PrivateEscape get;
        DWORD value;
    } rows[] = {
        {"stamp pages", PrivateEscape::SetStampPages, PrivateEscape::GetStampPages, 0x80000003},
        {"job-information watermark", PrivateEscape::SetJobInfoWatermarkText, PrivateEscape::GetJobInfoWatermarkText, 7},
        {"job id", PrivateEscape::GetJobId, PrivateEscape::GetJobId, 4321},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Equal codes mark the row that has no setter.
        if (row.set != row.get) {
            ASSERT_EQ(1, Send(row.set, Concat(Dword(row.value), {9, 9})));   // a longer input is read for its DWORD
        }
        Bytes out(12, kPoison);
        // The driver is told of 8 bytes and may fill only the first 4.
        ASSERT_EQ(1, Escape(Code(row.get), nullptr, 0, out.data(), 8));
        EXPECT_EQ(Dword(row.value), Bytes(out.begin(), out.begin() + 4));
        EXPECT_TRUE(AllPoison(out, 4));
    }
    // Unlike the setters above, this one takes exactly 4 bytes; inputs of 3 and 5 are among the
    // refused calls.
    ASSERT_EQ(1, Send(PrivateEscape::SetDocumentValue, Dword(77)));
    EXPECT_EQ(77u, pdev_->documentValue);
    // The user-paper number is the input size; the buffer is not read.
    ASSERT_EQ(1, Escape(Code(PrivateEscape::UserPaperNumber), nullptr, 0xFFFF));
    EXPECT_EQ(0xFFFF, pdev_->userPaperNumber);
    ASSERT_EQ(1, Escape(Code(PrivateEscape::UserPaperNumber), nullptr, 0));
    EXPECT_EQ(0, pdev_->userPaperNumber);
}

TEST_F(EscapeTest, StampFlagsAndHeaderQuery)
{
    // The order matters: both flags are set first, so the two End rows clear flags that are really
    // on, and ending one must work while the other is still set.
    const struct {
        PrivateEscape code;
        JobFlag flag;
        bool set;
    } rows[] = {
        {PrivateEscape::BeginStamp, JobFlag::Stamp, true},
        {PrivateEscape::BeginStampShape, JobFlag::StampShape, true},
        {PrivateEscape::EndStamp, JobFlag::Stamp, false},
        {PrivateEscape::EndStampShape, JobFlag::StampShape, false},
    };
    // The remaining flags are remembered once, before the loop, so a change made by any of the
    // rows is caught.
    const DWORD others = pdev_->jobFlags & ~static_cast<DWORD>(JobFlag::Stamp) &
                         ~static_cast<DWORD>(JobFlag::StampShape);
    for (const auto& row : rows) {
        SCOPED_TRACE(Code(row.code));
        ASSERT_EQ(1, Escape(Code(row.code), nullptr, 0));
        EXPECT_EQ(row.set, HasJobFlag(pdev_, row.flag));
        EXPECT_EQ(others, pdev_->jobFlags & ~static_cast<DWORD>(JobFlag::Stamp) &
                              ~static_cast<DWORD>(JobFlag::StampShape));
    }
    // For this code the return value is the answer itself, so 0 means that no header was sent and
    // not that the call failed.
    EXPECT_EQ(0, Escape(Code(PrivateEscape::QueryHeaderSent), nullptr, 0));
    SetJobFlag(pdev_, JobFlag::HeaderSent);
    EXPECT_EQ(1, Escape(Code(PrivateEscape::QueryHeaderSent), nullptr, 0));
    for (PrivateEscape code : {PrivateEscape::AcceptedOnlyA, PrivateEscape::AcceptedOnlyB, PrivateEscape::AcceptedOnlyC}) {
        const Bytes before = Snapshot();
        EXPECT_EQ(1, Escape(Code(code), nullptr, 0));
        // These codes report success and leave the PDEV as it was.
        EXPECT_EQ(before, Snapshot());
    }
}

// --- records

Bytes Overlay(DWORD id, WORD selection)
{
    // Zeroed first, so the fields that are not set below have known bytes and whole records can be
    // compared.
    OverlayRecord record = {};
    record.overlayId = id;
    record.forms[0] = static_cast<WORD>(id);
    record.forms[1] = 0xFFFF;
    record.forms[2] = 0xFFFF;
    record.pageSelection = selection;
    // Page n is bit n % 16 of word n / 16, so 0x0006 sets bits 1 and 2 of word 0.
    record.pages[0] = 0x0006;   // pages 1 and 2
    return BytesOf(&record, sizeof(record));
}

TEST_F(EscapeTest, AtMostFourOverlaysAreKeptUnchanged)
{
    // The inputs are 143, 146, 149 and 152 bytes long, and the stored record must still be the
    // first 140 bytes alone.
    for (DWORD id = 1; id <= 4; ++id) {
        SCOPED_TRACE(id);
        // The record is the first 140 bytes of a longer input.
        ASSERT_EQ(1, Send(PrivateEscape::OverlayRecord, Concat(Overlay(id, 4), Bytes(id * 3, 0xEE))));
        ASSERT_EQ(id, pdev_->overlayCount);
        EXPECT_EQ(Overlay(id, 4), BytesOf(&pdev_->overlays[id - 1], sizeof(OverlayRecord)));
    }
    // The fifth record is refused. It must not raise the count or take the place of the fourth.
    EXPECT_EQ(0, Send(PrivateEscape::OverlayRecord, Overlay(5, 0)));
    EXPECT_EQ(4u, pdev_->overlayCount);
    EXPECT_EQ(Overlay(4, 4), BytesOf(&pdev_->overlays[3], sizeof(OverlayRecord)));
}

TEST_F(EscapeTest, OverlayPageSelection)
{
    OverlayRecord record = {};
    record.pages[0] = 0x0006;        // pages 1, 2
    // Bit 7 of word 62 is page 999, and bit 15 is page 62 x 16 + 15 = 1007.
    record.pages[62] = 0x8080;       // pages 999 (62 x 16 + 7) and 1007
    record.pages[63] = 0xFFFF;       // pages 1008..1023
    // Selection 0 takes pages 1 to 999, 1 the first page, 2 odd pages, 3 even pages and 4 the
    // pages in the bit list; other values select nothing. Pages above 999 are refused even when
    // their bit is set, as for 1007 and 1010, and page 0xFFFFFFFF must not be used to index the
    // list.
    const struct {
        WORD selection;
        UINT page;
        BOOL selected;
    } rows[] = {
        {0, 0, FALSE}, {0, 1, TRUE},   {0, 999, TRUE},  {0, 1000, FALSE}, {1, 1, TRUE},     {1, 2, FALSE},
        {2, 1, TRUE},  {2, 2, FALSE},  {2, 999, TRUE},  {3, 2, TRUE},     {3, 3, FALSE},    {3, 1000, FALSE},
        {4, 1, TRUE},  {4, 2, TRUE},   {4, 3, FALSE},   {4, 0, FALSE},    {4, 999, TRUE},   {4, 1007, FALSE},
        {4, 1010, FALSE}, {4, 0xFFFFFFFF, FALSE}, {5, 1, FALSE}, {0xFFFF, 2, FALSE},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.selection);
        SCOPED_TRACE(row.page);
        record.pageSelection = row.selection;
        EXPECT_EQ(row.selected, OverlaySelectsPage(record, row.page));
    }
}

// A face longer than 32 characters is cut to fill the field and then has no NUL. A shorter one is
// followed by the fill pattern, so the reader depends on a NUL given in the text.
FontSubstitutionEntry Entry(const std::u16string& face, DWORD value)
{
    FontSubstitutionEntry entry;
    std::memset(&entry, 0x41, sizeof(entry));   // a face without its NUL unless the text has one
    std::memcpy(entry.face, face.data(), std::min(face.size(), std::size(entry.face)) * sizeof(WCHAR));
    entry.value = value;
    return entry;
}

// Whole entries only; each face is read within its 32 characters.
TEST_F(EscapeTest, FontSubstitutionTableKeepsWholeEntries)
{
    const FontSubstitutionEntry entries[] = {Entry(std::u16string(u"Arial\0", 6), 3),
                                             Entry(std::u16string(40, u'W'), kNoSubstitution)};
    // Two entries and 67 bytes make 203 bytes, one short of a third entry, so the count must be 2.
    const Bytes table = Concat(BytesOf(entries, sizeof(entries)), Bytes(67, 'x'));
    ASSERT_EQ(1, Send(PrivateEscape::FontSubstitutionTable, table));
    ASSERT_EQ(2u, pdev_->substitutionCount);
    ASSERT_NE(nullptr, pdev_->substitutions);
    EXPECT_EQ(std::u16string(u"Arial"), std::u16string(pdev_->substitutions[0].face));
    EXPECT_EQ(3u, pdev_->substitutions[0].value);
    // The first 31 characters are compared as they lie in memory, including the pattern behind the
    // NUL, so the entry is copied whole and not as a string.
    EXPECT_EQ(0, std::memcmp(pdev_->substitutions[0].face, entries[0].face, 31 * sizeof(WCHAR)));
    // The sent face fills all 32 characters with W. The stored one has its last character replaced
    // by a NUL, which leaves 31.
    EXPECT_EQ(std::u16string(31, u'W'), std::u16string(pdev_->substitutions[1].face));
    EXPECT_EQ(kNoSubstitution, pdev_->substitutions[1].value);

    // Less than one entry replaces the table with an empty one.
    ASSERT_EQ(1, Send(PrivateEscape::FontSubstitutionTable, Bytes(67, 'y')));
    EXPECT_EQ(0u, pdev_->substitutionCount);
    EXPECT_EQ(nullptr, pdev_->substitutions);
}

// Settings 327 and 328 change together.
TEST_F(EscapeTest, EncryptedPasswordFillsBothSettings)
{
    // 255 is the longest password accepted. The single byte comes last, so the length must also
    // shrink after a long one.
    for (size_t size : {size_t{16}, size_t{255}, size_t{1}}) {
        SCOPED_TRACE(size);
        Bytes password(size);
        // The pattern wraps round at 256 and gives a zero at index 73 (73 x 7 + 1 = 512), so in
        // the 255-byte case a copy that stops at a zero would fail.
        for (size_t i = 0; i < size; ++i)
            password[i] = static_cast<BYTE>(i * 7 + 1);
        ASSERT_EQ(1, Send(PrivateEscape::EncryptedPassword, password));
        EXPECT_EQ(static_cast<INT>(size), Setting(SettingId::EncryptedPasswordLength));
        UINT stored = 0;
        const BYTE* bytes = pdev_->holder->accessor->GetBinary(static_cast<INT>(SettingId::EncryptedPassword), &stored);
        ASSERT_NE(nullptr, bytes);
        // The binary setting may be longer than the password, so only the first size bytes are
        // compared and the length setting tells how many count.
        ASSERT_GE(stored, size);
        EXPECT_EQ(password, BytesOf(bytes, size));
    }
}

// The byte counts in the copies include the NUL: five characters and a NUL are 12 bytes, three and
// a NUL are 8. The record is zeroed first, so the fields not named here are sent as zeros.
WatermarkParams SampleWatermark()
{
    WatermarkParams params;
    std::memset(&params, 0, sizeof(params));
    params.on = 1;
    params.firstPageOnly = 1;
    params.size = 48;
    params.angle = 45;
    params.color = 0x00336699;
    params.posX = 12;
    // Negative on purpose, so a position that loses its sign on the way through the settings is
    // noticed.
    params.posY = -8;
    std::memcpy(params.font, u"Arial", 12);
    std::memcpy(params.text, u"DRAFT", 12);
    std::memcpy(params.selection, u"101", 8);
    params.weight = 700;
    params.italic = 1;
    params.style = 2;
    params.frame = 1;
    return params;
}

// The record goes into the PDEV's settings and comes back; the caller's own bytes and
// everything past the 492 stay as they were.
TEST_F(EscapeTest, WatermarkRecordRoundTrip)
{
    const WatermarkParams sent = SampleWatermark();
    ASSERT_EQ(1, Send(PrivateEscape::SetWatermarkParams, BytesOf(&sent, sizeof(sent))));
    // The settings are read directly as well, so the reply cannot pass by merely handing back a
    // stored copy of the record.
    EXPECT_EQ(1, Setting(SettingId::WatermarkOn));
    EXPECT_EQ(700, Setting(SettingId::WatermarkWeight));

    Bytes out(kWatermarkParamsSize + 8, kPoison);
    // All 500 bytes are claimed, so the driver is free to write past the record and must not.
    ASSERT_EQ(1, Escape(Code(PrivateEscape::GetWatermarkParams), nullptr, 0, out.data(), static_cast<int>(out.size())));
    WatermarkParams back;
    std::memcpy(&back, out.data(), sizeof(back));
    EXPECT_EQ(sent.on, back.on);
    EXPECT_EQ(sent.size, back.size);
    EXPECT_EQ(sent.angle, back.angle);
    EXPECT_EQ(sent.color, back.color);
    EXPECT_EQ(sent.posY, back.posY);
    EXPECT_EQ(std::u16string(u"DRAFT"), std::u16string(back.text));
    EXPECT_EQ(std::u16string(u"Arial"), std::u16string(back.font));
    EXPECT_EQ(sent.weight, back.weight);
    EXPECT_EQ(sent.frame, back.frame);
    // These two areas keep the poison of the output buffer: the driver neither fills them nor
    // returns what was sent in them.
    EXPECT_TRUE(std::all_of(back.unused216, std::end(back.unused216), [](BYTE b) { return b == kPoison; }));
    EXPECT_TRUE(std::all_of(back.callerArea, std::end(back.callerArea), [](BYTE b) { return b == kPoison; }));
    EXPECT_TRUE(AllPoison(out, kWatermarkParamsSize));
}

// A text field without its NUL is read within its width.
TEST_F(EscapeTest, WatermarkTextsAreReadWithinTheirFields)
{
    // The text and the font are filled to the last character, which leaves no NUL in either field.
    WatermarkParams sent = SampleWatermark();
    std::fill(std::begin(sent.text), std::end(sent.text), u'T');
    std::fill(std::begin(sent.font), std::end(sent.font), u'F');
    std::memset(sent.unused216, 'U', sizeof(sent.unused216));
    ASSERT_EQ(1, Send(PrivateEscape::SetWatermarkParams, BytesOf(&sent, sizeof(sent))));
    Bytes out(kWatermarkParamsSize, 0);
    ASSERT_EQ(1, Escape(Code(PrivateEscape::GetWatermarkParams), nullptr, 0, out.data(), static_cast<int>(out.size())));
    WatermarkParams back;
    std::memcpy(&back, out.data(), sizeof(back));
    // The returned text must have its NUL inside the field, so a full field comes back shorter
    // than it was sent.
    EXPECT_LT(std::char_traits<char16_t>::length(back.text), std::size(back.text));
    EXPECT_LT(std::char_traits<char16_t>::length(back.font), std::size(back.font));
    const std::u16string text(back.text);
    // A character other than T would mean that reading had run on into a neighbouring field.
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u'T'; }));
}

// --- layout query

class LayoutInfoTest : public EscapeTest {
protected:
    struct Reply {
        int result;
        Bytes out;
    };
    // A NULL devmode asks for the settings the DC already has. Eight bytes more than cjOut are
    // kept as poison to catch writes past the reply.
    Reply Query(const Bytes* devmode, int cjOut)
    {
        Reply reply{0, Bytes(static_cast<size_t>(cjOut) + 8, kPoison)};
        reply.result = Escape(Code(PrivateEscape::QueryLayoutInfo), devmode,
                              devmode != nullptr ? static_cast<int>(devmode->size()) : 0, reply.out.data(), cjOut);
        return reply;
    }
    // index counts DWORDs, so the last one in a 60-byte reply is 14, at bytes 56 to 59. The copy
    // avoids reading a DWORD through a byte pointer.
    static DWORD At(const Bytes& out, size_t index)
    {
        DWORD value;
        std::memcpy(&value, out.data() + index * 4, 4);
        return value;
    }
};

TEST_F(LayoutInfoTest, ReplyMapsTheCallersSettings)
{
    // A holder of its own, so the planted values reach the driver only through the DEVMODE that is
    // sent and holder_ keeps the printer's settings.
    DevmodeHolder sent;
    ASSERT_TRUE(sent.Init(printer_, info_, nullptr));
    const struct {
        SettingId id;
        INT value;
    } planted[] = {{SettingId::LayoutKind, 2}, {SettingId::PosterTiles, 4}, {SettingId::BookletReversed, 1},
                   {SettingId::ManualDuplex, 1}};
    for (const auto& row : planted)
        sent.SetInt(static_cast<INT>(row.id), row.value);
    const Bytes devmode = BytesOf(sent.devmode, sent.devmode->dmSize + sent.devmode->dmDriverExtra);

    for (const bool withDevmode : {true, false}) {
        SCOPED_TRACE(withDevmode);
        const Reply reply = Query(withDevmode ? &devmode : nullptr, 60);
        ASSERT_EQ(1, reply.result);
        // Without a DEVMODE the reply must match the fixture's holder_, so each pass has another
        // source to compare with.
        DevmodeAccessor* expected = withDevmode ? sent.accessor : holder_.accessor;
        // index is the DWORD's place in the reply. Places 0, 3, 4, 8 and 14 have no setting behind
        // them and are checked one by one below.
        const struct {
            size_t index;
            SettingId id;
        } map[] = {{1, SettingId::LayoutKind},     {2, SettingId::ManualDuplex},   {5, SettingId::CollateLinked},
                   {6, SettingId::CollateCopies},  {7, SettingId::BookletSubsetSheets}, {9, SettingId::BookletDouble},
                   {10, SettingId::BookletReversed}, {11, SettingId::PosterTiles}, {12, SettingId::PosterColumns},
                   {13, SettingId::PosterRows}};
        for (const auto& row : map)
            EXPECT_EQ(static_cast<DWORD>(expected->GetInt(static_cast<INT>(row.id))), At(reply.out, row.index))
                << row.index;
        EXPECT_EQ(0xCCCCCCCCu, At(reply.out, 0));   // left as the caller gave it
        EXPECT_EQ(0u, At(reply.out, 3));
        EXPECT_EQ(0u, At(reply.out, 4));
        EXPECT_EQ(0u, At(reply.out, 8));
        EXPECT_EQ(1u, At(reply.out, 14));
        EXPECT_TRUE(AllPoison(reply.out, 60));
    }
    // The planted values are not all the printer's, so the DEVMODE was read.
    EXPECT_NE(Query(&devmode, 60).out, Query(nullptr, 60).out);
}

// Only a size of exactly 60 gets the reply. 59 is refused, while 61 and more answer 1 and write
// nothing, so a result of 1 does not prove that the buffer was filled.
TEST_F(LayoutInfoTest, LargerReplyBufferIsAcceptedUntouched)
{
    const Bytes devmode = BytesOf(holder_.devmode, holder_.devmode->dmSize + holder_.devmode->dmDriverExtra);
    for (int cjOut : {61, 64, 200}) {
        SCOPED_TRACE(cjOut);
        const Reply reply = Query(&devmode, cjOut);
        EXPECT_EQ(1, reply.result);
        EXPECT_TRUE(AllPoison(reply.out));
    }
}

// --- drawing escape

TEST(DrawEscape, AnswersOnlyTheSupportQueryForItself)
{
    // Only code 8, QUERYESCSUPPORT itself, is reported as supported. 17 and 19, SETCOPYCOUNT and
    // PASSTHROUGH, are denied here although the printer escape supports them. Two bytes are enough
    // for the question, where the printer escape wants exactly four.
    const struct {
        ULONG iEsc;
        Bytes in;
        bool nullInput;
        ULONG result;
    } rows[] = {
        {QUERYESCSUPPORT, {8, 0}, false, 1},
        {QUERYESCSUPPORT, {8, 0, 0, 0}, false, 1},
        {QUERYESCSUPPORT, {8, 0, 1, 0}, false, 1},      // the first 16-bit word only
        {QUERYESCSUPPORT, {8}, false, 0},               // too short for the word
        {QUERYESCSUPPORT, {8, 0}, true, 0},
        {QUERYESCSUPPORT, {17, 0, 0, 0}, false, 0},
        {QUERYESCSUPPORT, {19, 0}, false, 0},
        {SETCOPYCOUNT, {8, 0, 0, 0}, false, 0},
        {0x30010, {8, 0}, false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.iEsc);
        SCOPED_TRACE(row.in.size());
        Bytes in = row.in;
        // The surface, the clip and the rectangle are all NULL, so the answer must come from the
        // code and the input alone.
        EXPECT_EQ(row.result, DoDrawEscape(nullptr, row.iEsc, nullptr, nullptr, static_cast<ULONG>(in.size()),
                                         row.nullInput ? nullptr : in.data()));
    }
}

}  // namespace
