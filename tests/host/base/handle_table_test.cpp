// The handle-table template every handle family is built on: tagged index values,
// checked on each lookup; a closed handle stays wrong unless the family reuses slots.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "host/base/handle_table.h"

namespace {

using host::internal::HandleTable;
using host::internal::SlotReuse;

// Tests the table with strings as entries and a made-up tag. A handle is the tag combined with a
// slot number that starts at 1, so the first one is 0x5A000001. Add gives a handle out, Find and
// Remove check it again, and the two table types differ only in whether a removed slot is used
// anew.
constexpr ULONG_PTR kTag = 0x5A000000;
using Table = HandleTable<HANDLE, std::string, kTag>;
using ReusingTable = HandleTable<HANDLE, std::string, kTag, SlotReuse::Freed>;

// Builds handle values that no table gave out.
HANDLE Value(ULONG_PTR value)
{
    return reinterpret_cast<HANDLE>(value);
}

}  // namespace

TEST(HandleTable, HandlesAreTaggedIndexesCheckedOnLookup)
{
    Table table;
    const HANDLE first = table.Add("first");
    const HANDLE second = table.Add("second");
    EXPECT_EQ(Value(kTag | 1), first);
    EXPECT_EQ(Value(kTag | 2), second);
    ASSERT_NE(nullptr, table.Find(second));
    EXPECT_EQ("second", *table.Find(second));
    // In turn: null, slot numbers without the tag, the tag with slot 0, a slot not yet given out,
    // a foreign tag, the tag shifted out of its place, and INVALID_HANDLE_VALUE.
    const HANDLE wrong[] = {nullptr, Value(1), Value(2), Value(kTag), Value(kTag | 3), Value(0x44000000 | 1),
                            Value((kTag << 8) | 1), INVALID_HANDLE_VALUE};
    for (HANDLE handle : wrong) {
        SCOPED_TRACE(reinterpret_cast<ULONG_PTR>(handle));
        EXPECT_EQ(nullptr, table.Find(handle));
        EXPECT_FALSE(table.Remove(handle).has_value());
    }
    // The failed removals must not have touched the two live entries.
    EXPECT_EQ(2u, table.LiveCount());
}

TEST(HandleTable, RemoveHandsTheEntryOutOnce)
{
    for (bool reusing : {false, true}) {
        SCOPED_TRACE(reusing ? "slots reused" : "slots never reused");
        Table table;
        ReusingTable reusingTable;
        // Both tables exist in each pass; the flag picks the one that the three lambdas work on.
        auto add = [&](const char* text) { return reusing ? reusingTable.Add(text) : table.Add(text); };
        auto remove = [&](HANDLE h) { return reusing ? reusingTable.Remove(h) : table.Remove(h); };
        auto find = [&](HANDLE h) { return reusing ? reusingTable.Find(h) : table.Find(h); };

        const HANDLE first = add("first");
        const HANDLE second = add("second");
        std::optional<std::string> removed = remove(first);
        ASSERT_TRUE(removed.has_value());
        EXPECT_EQ("first", *removed);
        EXPECT_EQ(nullptr, find(first));
        EXPECT_FALSE(remove(first).has_value());   // closing twice fails
        EXPECT_EQ("second", *find(second));

        // The freed slot: given out again only by a reusing family.
        const HANDLE third = add("third");
        // With reuse the old value `first` is valid again and now names "third"; without it the
        // next slot, 3, is taken.
        EXPECT_EQ(reusing ? first : Value(kTag | 3), third);
        EXPECT_EQ("third", *find(third));
    }
}

TEST(HandleTable, VisitsAndFindsLiveEntriesInSlotOrder)
{
    Table table;
    const HANDLE a = table.Add("a");
    const HANDLE b = table.Add("b");
    const HANDLE c = table.Add("c");
    // Leaves a hole in the middle, which the visit and the search must skip.
    table.Remove(b);
    std::vector<HANDLE> visited;
    std::string texts;
    table.ForEach([&](HANDLE handle, const std::string& text) {
        visited.push_back(handle);
        texts += text;
    });
    EXPECT_EQ((std::vector<HANDLE>{a, c}), visited);
    EXPECT_EQ("ac", texts);
    // "a" is ruled out by the predicate and "b" is gone, so the first match is the entry of c.
    EXPECT_EQ(table.Find(c), table.FindIf([](const std::string& text) { return text != "a"; }));
    EXPECT_EQ(nullptr, table.FindIf([](const std::string& text) { return text == "b"; }));
    EXPECT_EQ(2u, table.LiveCount());
}
