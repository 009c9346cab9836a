// CompareSetWithSettings over blocks of planted definitions.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/devmode/setting_block.h"
#include "common/services/memory.h"
#include "tests/support/control_handler_fixture.h"
#include "ui/features/saved_sets.h"

namespace {

// Each test builds two setting blocks from the definitions planted in SetUp, changes or reshapes
// one, and checks the 1 (equal) or 0 that CompareSetWithSettings returns. One table covers
// differences in value, the other differences in which entries the blocks hold. The comparison is
// not symmetric: it walks the first block by position, so swapping the arguments can change the
// answer. The tests own the blocks and free them with MemFree.
constexpr INT kPaper = 8;
constexpr INT kCopies = 12;
constexpr INT kWeight = 145;
constexpr INT kSelection = 372;
constexpr INT kName = 50;
constexpr INT kBytes = 60;
constexpr INT kNotInSets = 70;

class CompareSets : public HandlerTest {
protected:
    void SetUp() override
    {
        HandlerTest::SetUp();
        // Paper and copies stand first so that a block of just these two lines up with the start
        // of the whole block. ShapesOfTheBlocks relies on that for its expected 1.
        Plant({{kPaper, u"int", u"9"},
               {kCopies, u"int", u"1"},
               {kName, u"string", u"abc", 16},
               {kBytes, u"binary", u"AQIDBA==", 4},
               {kNotInSets, u"int", u"0", 4, 8},
               {kWeight, u"int", u"0"},
               {kSelection, u"int", u"0"}},
              {});
    }
    SettingBlock* Block() { return BuildSettingBlock(sheet_.definitions, kCategoryDocument, 0); }
    SettingBlock* BlockOf(std::vector<INT> ids)
    {
        return BuildSettingBlockFromIds(sheet_.definitions, static_cast<UINT>(ids.size()), ids.data());
    }
};

TEST_F(CompareSets, ValuesByType)
{
    // The binary row's lambda captures this array by reference, so it has to outlive rows.
    const BYTE other[4] = {1, 2, 3, 5};
    const struct {
        const char* what;
        std::function<void(SettingBlock*)> change;
        BOOL skipPaper;
        INT equal;
    } rows[] = {
        {"equal blocks", [](SettingBlock*) {}, FALSE, 1},
        {"only the set's number differs", [](SettingBlock* b) { SetSettingDword(b, kSelection, 2000); }, FALSE, 1},
        {"paper differs", [](SettingBlock* b) { SetSettingDword(b, kPaper, 5); }, FALSE, 0},
        {"paper differs, paper skipped", [](SettingBlock* b) { SetSettingDword(b, kPaper, 5); }, TRUE, 1},
        {"weight differs, paper skipped", [](SettingBlock* b) { SetSettingDword(b, kWeight, 3); }, TRUE, 1},
        {"copies differ, paper skipped", [](SettingBlock* b) { SetSettingDword(b, kCopies, 2); }, TRUE, 0},
        {"string differs in case only", [](SettingBlock* b) { SetSettingString(b, kName, u"ABC"); }, FALSE, 0},
        {"binary differs in one byte", [&](SettingBlock* b) { SetSettingBinary(b, kBytes, other, 4); }, FALSE, 0},
        {"a setting sets never hold differs", [](SettingBlock* b) { SetSettingDword(b, kNotInSets, 1); }, FALSE, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh pair for each row keeps one row's change out of the next, and leaves the change
        // as the only difference between a and b.
        SettingBlock* a = Block();
        SettingBlock* b = Block();
        row.change(b);
        EXPECT_EQ(row.equal, CompareSetWithSettings(&sheet_, a, b, row.skipPaper));
        MemFree(a);
        MemFree(b);
    }
}

TEST_F(CompareSets, ShapesOfTheBlocks)
{
    SettingBlock* whole = Block();
    SettingBlock* fewer = BlockOf({kPaper, kCopies});
    SettingBlock* shifted = BlockOf({kPaper, kName});
    SettingBlock* none = BlockOf({});
    EXPECT_EQ(0, CompareSetWithSettings(&sheet_, whole, fewer, FALSE));   // b ends first
    EXPECT_EQ(1, CompareSetWithSettings(&sheet_, fewer, whole, FALSE));   // a's entries all equal
    EXPECT_EQ(0, CompareSetWithSettings(&sheet_, fewer, shifted, FALSE)); // ids differ at a position
    // An empty first block has no entry that could differ, so it equals anything. A null block is
    // not treated as empty: it gives 0 on either side.
    EXPECT_EQ(1, CompareSetWithSettings(&sheet_, none, whole, FALSE));
    EXPECT_EQ(0, CompareSetWithSettings(&sheet_, nullptr, whole, FALSE));
    EXPECT_EQ(0, CompareSetWithSettings(&sheet_, whole, nullptr, FALSE));
    for (SettingBlock* block : {whole, fewer, shifted, none})
        MemFree(block);
}

}  // namespace
