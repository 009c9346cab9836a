// Setting blocks over planted definitions: the byte layout the builders make,
// the three-valued setters, and that every refusal leaves the block as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "common/database/definition_views.h"
#include "common/database/driver_data.h"
#include "common/database/hook_registry.h"
#include "common/devmode/setting_block.h"
#include "common/services/memory.h"
#include "tests/support/planted_definitions.h"

namespace {

constexpr const char16_t* kDriver = u"Block Driver";

// Each test gets its own planted driver, view and block list. Category 0 holds ids 70 to 77, one
// or more per value type plus two edge cases, while categories 1 and 2 hold one id each. The
// expected offsets and totals in the tests depend on these rows, so adding a row to category 0
// shifts nearly all of them.
class SettingBlocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearRegistries();
        // A row gives id, category, value type, default text, DataSize and DataMode. Rows that
        // leave DataSize out end up with 4 bytes. For strings DataSize counts characters including
        // the NUL, for binaries it counts bytes.
        PlantDefinitions(kDriver, {
            {70, 0, u"bool", u"true"},
            {71, 0, u"ushort", u"65534"},
            {72, 0, u"short", u"65534"},
            {73, 0, u"int", u"-7"},
            {74, 0, u"string", u"abcdefg", 5},
            {75, 0, u"binary", u"AQID", 3},
            {76, 0, u"int", u"5", 4, 1},        // DataMode bit 0: not in built blocks
            {77, 0, u"string", u"xyz", 0},      // no room even for the NUL
            {0x10001, 1, u"int", u"9"},
            {0x20001, 2, u"string", u"name", 32},
        });
        info_.pDriverName = const_cast<LPWSTR>(kDriver);
        view_ = new DefinitionView(nullptr, &info_);
    }
    void TearDown() override
    {
        // TearDown undoes SetUp in reverse: blocks first, then the view, then the driver data and
        // registries the view was created over.
        for (SettingBlock* block : blocks_)
            MemFree(block);
        delete view_;
        FreeAllDriverData();
        ClearRegistries();
    }
    // Hands the pointer straight back so that a builder call can be wrapped in it. TearDown frees
    // what is stored here, so a block must be kept once and not freed by the test as well.
    SettingBlock* Keep(SettingBlock* block)
    {
        blocks_.push_back(block);
        return block;
    }

    // The view is constructed with the address of this member, so the struct has to stay in place
    // and outlive view_.
    PRINTER_INFO_2W info_{};
    DefinitionView* view_ = nullptr;
    std::vector<SettingBlock*> blocks_;
};

}  // namespace

TEST_F(SettingBlocks, BuildLaysOutHeaderEntriesAndSlots)
{
    SettingBlock* block = Keep(BuildSettingBlock(view_, 0, 7));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0u, block->category);
    EXPECT_EQ(7u, block->number);
    EXPECT_EQ(0u, block->flags);
    // Category 0 has eight definitions, and 76 is left out because of its DataMode bit, which
    // leaves seven entries.
    EXPECT_EQ(7u, block->count);
    // The header takes 92 bytes and an entry 16, so the data area starts at 92 + 112 = 204.
    EXPECT_EQ(92u + 16u * 7, block->dataOffset);
    // Slots are rounded up to four bytes: five characters need 10 bytes and take 12, three binary
    // bytes take 4. The total is therefore 204 + 16 = 220.
    EXPECT_EQ(204u + 12 + 4, block->totalSize);   // String 5 -> 12 bytes, Binary 3 -> 4, String 0 -> 0
    EXPECT_EQ(0, block->name[0]);

    struct Row { UINT id; UINT type; UINT size; UINT value; };
    // For numbers, value holds the setting itself: 65534 stays as it is for a ushort, but as a
    // short it is -2 and is sign-extended to 0xFFFFFFFE. For strings and binaries, value is an
    // offset into the data area: 74 at 0, 75 at 12, and the empty 77 at 16, which is already the
    // end of the area.
    const Row rows[] = {
        {70, 1, 4, 1}, {71, 2, 4, 65534}, {72, 3, 4, 0xFFFFFFFEu}, {73, 4, 4, 0xFFFFFFF9u},
        {74, 5, 5, 0}, {75, 6, 3, 12}, {77, 5, 0, 16},
    };
    const SettingEntry* entries = SettingEntries(block);
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].id, entries[i].id);
        EXPECT_EQ(rows[i].type, entries[i].type);
        EXPECT_EQ(rows[i].size, entries[i].size);
        EXPECT_EQ(rows[i].value, entries[i].value);
    }
    // The string keeps DataSize - 1 characters, so the setter's limit holds for the default too.
    const BYTE expectedData[16] = {'a', 0, 'b', 0, 'c', 0, 'd', 0, 0, 0, 0, 0, 1, 2, 3, 0};
    // The default "abcdefg" is cut to "abcd" plus NUL, which fills 10 bytes. Two zero bytes pad
    // that slot, and one pads the three binary bytes, so padding is part of the comparison.
    EXPECT_EQ(0, std::memcmp(expectedData, SettingDataArea(block), sizeof(expectedData)));
    EXPECT_EQ(nullptr, FindSettingEntry(block, 76));
    // Setting 77 has an entry but no characters. There is no string to return, and even an empty
    // text is refused because its NUL would not fit.
    EXPECT_EQ(nullptr, GetSettingString(block, 77));
    EXPECT_EQ(kSettingRefused, SetSettingString(block, 77, u""));
}

TEST_F(SettingBlocks, FromIdsSortsInPlaceKeepsRepeatsAndSkipsUnknown)
{
    // The list is unsorted, names 76 twice, contains an id with no definition (9999) and reaches
    // into category 2.
    INT ids[] = {76, 9999, 0x20001, 70, 76};
    SettingBlock* block = Keep(BuildSettingBlockFromIds(view_, 5, ids));
    ASSERT_NE(nullptr, block);
    const INT sorted[] = {70, 76, 76, 9999, 0x20001};
    // The sort happens in the caller's own array, so ids must be writable. 9999 stays in the array
    // even though it produces no entry.
    EXPECT_EQ(0, std::memcmp(sorted, ids, sizeof(ids)));
    // Ids may come from several categories, so the block carries zero for both category and
    // number.
    EXPECT_EQ(0u, block->category);
    EXPECT_EQ(0u, block->number);
    ASSERT_EQ(4u, block->count);
    const SettingEntry* entries = SettingEntries(block);
    // Setting 76 appears here although BuildSettingBlock leaves it out: naming an id explicitly
    // bypasses the DataMode filter. Each repeat gets an entry of its own.
    const UINT expected[] = {70, 76, 76, 0x20001};
    for (UINT i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], entries[i].id) << i;
    EXPECT_EQ(5u, GetSettingDword(block, 76));
    // Four entries take 64 bytes, and the 32-character string takes another 64.
    EXPECT_EQ(92u + 64 + 64, block->totalSize);
    EXPECT_EQ(0, lstrcmpW(u"name", GetSettingString(block, 0x20001)));
}

TEST_F(SettingBlocks, EmptyCategoryCloneAndName)
{
    // No definition is planted for category 4, so the block is a bare header whose data area
    // starts where the block ends.
    SettingBlock* empty = Keep(BuildSettingBlock(view_, 4, 0));
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(92u, empty->totalSize);
    EXPECT_EQ(92u, empty->dataOffset);
    EXPECT_EQ(0u, empty->count);
    EXPECT_EQ(nullptr, FindSettingEntry(empty, 70));
    EXPECT_EQ(0u, GetSettingDword(empty, 70));
    // The odd start value proves that a failed lookup still writes the size, so callers can rely
    // on 0 there.
    UINT size = 0xCCCC;
    EXPECT_EQ(nullptr, GetSettingBinary(empty, 75, &size));
    EXPECT_EQ(0u, size);
    EXPECT_EQ(kSettingRefused, SetSettingDword(empty, 70, 1));

    // Forty characters go in and 31 stay, followed by a NUL. A cut name still counts as success,
    // unlike a setting string that is too long.
    EXPECT_EQ(1, SetSettingBlockName(empty, u"0123456789012345678901234567890123456789"));
    EXPECT_EQ(31, lstrlenW(empty->name));
    EXPECT_EQ(u'0', empty->name[30]);
    EXPECT_EQ(0, SetSettingBlockName(nullptr, u"x"));

    SettingBlock* block = Keep(BuildSettingBlock(view_, 0, 0));
    SettingBlock* clone = Keep(CloneSettingBlock(block));
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(0, std::memcmp(block, clone, block->totalSize));
    // Changing the clone must not reach the source, where 73 keeps its default of -7. The two
    // share no memory and are freed separately.
    EXPECT_EQ(kSettingChanged, SetSettingDword(clone, 73, 1));
    EXPECT_EQ(0xFFFFFFF9u, GetSettingDword(block, 73));
    EXPECT_EQ(nullptr, CloneSettingBlock(nullptr));
    EXPECT_EQ(nullptr, BuildSettingBlock(nullptr, 0, 0));
}

TEST_F(SettingBlocks, SettersReportAndRefuseWithoutTouching)
{
    const BYTE same[] = {1, 2, 3};
    const BYTE other[] = {9, 8, 7, 6};
    struct Case {
        const char* name;
        std::function<INT(SettingBlock*)> call;
        INT result;
    };
    // Setting 74 holds "abcd" and 75 holds 1, 2, 3 at the start of each case. The limits follow
    // from DataSize: four characters and a NUL fit into 5, five characters do not, and a binary
    // takes 1 to 3 bytes. The value 70000 exceeds 16 bits, yet the ushort setter stores it uncut,
    // unlike the builder, which narrows a short default.
    const Case cases[] = {
        {"int same", [](SettingBlock* b) { return SetSettingDword(b, 73, 0xFFFFFFF9u); }, kSettingUnchanged},
        {"int new", [](SettingBlock* b) { return SetSettingDword(b, 73, 12); }, kSettingChanged},
        {"ushort keeps 32 bits", [](SettingBlock* b) { return SetSettingDword(b, 71, 70000); }, kSettingChanged},
        {"dword on string", [](SettingBlock* b) { return SetSettingDword(b, 74, 1); }, kSettingRefused},
        {"dword missing", [](SettingBlock* b) { return SetSettingDword(b, 99, 1); }, kSettingRefused},
        {"string 4 chars", [](SettingBlock* b) { return SetSettingString(b, 74, u"wxyz"); }, kSettingChanged},
        {"string same", [](SettingBlock* b) { return SetSettingString(b, 74, u"abcd"); }, kSettingUnchanged},
        {"string case differs", [](SettingBlock* b) { return SetSettingString(b, 74, u"ABCD"); }, kSettingChanged},
        {"string 5 chars", [](SettingBlock* b) { return SetSettingString(b, 74, u"vwxyz"); }, kSettingRefused},
        {"string NULL", [](SettingBlock* b) { return SetSettingString(b, 74, nullptr); }, kSettingRefused},
        {"string on int", [](SettingBlock* b) { return SetSettingString(b, 73, u"1"); }, kSettingRefused},
        {"binary same", [&](SettingBlock* b) { return SetSettingBinary(b, 75, same, 3); }, kSettingUnchanged},
        {"binary shorter", [&](SettingBlock* b) { return SetSettingBinary(b, 75, same, 1); }, kSettingChanged},
        {"binary count 0", [&](SettingBlock* b) { return SetSettingBinary(b, 75, same, 0); }, kSettingRefused},
        {"binary too long", [&](SettingBlock* b) { return SetSettingBinary(b, 75, other, 4); }, kSettingRefused},
        {"binary NULL", [](SettingBlock* b) { return SetSettingBinary(b, 75, nullptr, 3); }, kSettingRefused},
        {"binary on string", [&](SettingBlock* b) { return SetSettingBinary(b, 74, same, 2); }, kSettingRefused},
        {"entry NULL", [](SettingBlock* b) { return SetEntryString(b, nullptr, u"a"); }, kSettingRefused},
        {"block NULL", [](SettingBlock*) { return SetSettingDword(nullptr, 73, 1); }, kSettingRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new block for each case keeps an earlier write from turning a "same" case into a
        // change.
        SettingBlock* block = Keep(BuildSettingBlock(view_, 0, 0));
        // The snapshot spans header, entries and data, so a stray write to the flags or to a
        // neighbouring slot shows up too.
        std::vector<BYTE> before(reinterpret_cast<BYTE*>(block), reinterpret_cast<BYTE*>(block) + block->totalSize);
        EXPECT_EQ(c.result, c.call(block));
        bool untouched = std::memcmp(before.data(), block, before.size()) == 0;
        // Works in both directions: refused and unchanged must leave all bytes alone, while
        // changed must have altered at least one.
        EXPECT_EQ(c.result != kSettingChanged, untouched);
    }

    SettingBlock* block = Keep(BuildSettingBlock(view_, 0, 0));
    EXPECT_EQ(kSettingChanged, SetSettingDword(block, 71, 70000));
    EXPECT_EQ(70000u, GetSettingDword(block, 71));
    // Two bytes go into a three-byte slot that held 1, 2, 3. The rest is cleared, so the old 3
    // does not survive behind the new 9, 8.
    EXPECT_EQ(kSettingChanged, SetSettingBinary(block, 75, other, 2));
    UINT size = 0;
    const BYTE* bytes = GetSettingBinary(block, 75, &size);
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ(3u, size);   // always DataSize, whatever was written
    const BYTE tail[] = {9, 8, 0};
    EXPECT_EQ(0, std::memcmp(tail, bytes, 3));
    EXPECT_EQ(kSettingChanged, SetSettingBinary(block, 75, other, 2));   // a shorter count never reports "unchanged"
    EXPECT_EQ(kSettingChanged, SetSettingDword(block, 70, 0));
    EXPECT_EQ(kSettingUnchanged, SetSettingDword(block, 70, 0));

    // A block copied in from elsewhere: a text without its NUL, a slot past the end.
    auto* text = reinterpret_cast<WCHAR*>(SettingDataArea(block) + FindSettingEntry(block, 74)->value);
    // All five characters of the slot are filled, so no NUL is left within DataSize. The getter
    // gives nothing back rather than a text that would run on into the binary slot.
    std::fill(text, text + 5, u'x');
    EXPECT_EQ(nullptr, GetSettingString(block, 74));
    // The offset counts from the data area, which is 16 bytes long, so 220 points well beyond it.
    // Getter and setter both have to check the offset before they touch the slot.
    FindSettingEntry(block, 75)->value = block->totalSize;
    EXPECT_EQ(nullptr, GetSettingBinary(block, 75, &size));
    EXPECT_EQ(kSettingRefused, SetSettingBinary(block, 75, same, 3));
}
