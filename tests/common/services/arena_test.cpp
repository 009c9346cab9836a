// Arena allocation: rounding, block limits, first-fit reuse, threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "common/services/arena.h"

namespace {

// Tests the arena through the addresses it returns and the free counts of its blocks. The first
// block is part of the Arena itself and later ones hang off its next pointer, so growth can be
// followed by walking the chain. ArenaOwner ties one arena to a test's scope and destroys it even
// when an assertion leaves early.
struct ArenaOwner {
    Arena* arena = ArenaCreate();
    ~ArenaOwner() { ArenaDestroy(arena); }
};

// Counts the built-in first block too, so a fresh arena has length 1.
int ChainLength(Arena* arena)
{
    int blocks = 0;
    for (ArenaBlock* block = &arena->first; block != nullptr; block = block->next)
        ++blocks;
    return blocks;
}

}  // namespace

TEST(Arena, RefusesNothingAndNoArena)
{
    ArenaOwner owner;
    EXPECT_EQ(nullptr, ArenaAlloc(nullptr, 8));
    EXPECT_EQ(nullptr, ArenaAlloc(owner.arena, 0));
    // Neither refused request has used up space.
    EXPECT_EQ(kArenaFirstCapacity, owner.arena->first.free);
}

TEST(Arena, RoundsToEightAndStartsZeroed)
{
    ArenaOwner owner;
    auto* a = static_cast<BYTE*>(ArenaAlloc(owner.arena, 5));
    auto* b = static_cast<BYTE*>(ArenaAlloc(owner.arena, 5));
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(8, b - a);
    // Two requests of 5 bytes take 8 each, 16 together.
    EXPECT_EQ(kArenaFirstCapacity - 16, owner.arena->first.free);
    EXPECT_TRUE(std::all_of(a, a + 16, [](BYTE v) { return v == 0; }));
    EXPECT_EQ(reinterpret_cast<BYTE*>(owner.arena) + sizeof(Arena), a);
}

TEST(Arena, BlockLimits)
{
    ArenaOwner owner;
    ASSERT_NE(nullptr, ArenaAlloc(owner.arena, kArenaFirstCapacity));   // fills the first block
    EXPECT_EQ(0u, owner.arena->first.free);

    // 8153 rounds up to 8160, more than the 8152 a later block holds. It is refused before a block
    // is added, so the chain stays at 1.
    EXPECT_EQ(nullptr, ArenaAlloc(owner.arena, 8153));
    EXPECT_EQ(1, ChainLength(owner.arena));

    auto* big = static_cast<BYTE*>(ArenaAlloc(owner.arena, 8152));
    ASSERT_NE(nullptr, big);
    ASSERT_EQ(2, ChainLength(owner.arena));
    ArenaBlock* second = owner.arena->first.next;
    EXPECT_EQ(kArenaNextCapacity, second->capacity);
    EXPECT_EQ(0u, second->free);
    EXPECT_EQ(owner.arena, second->owner);
    EXPECT_EQ(reinterpret_cast<BYTE*>(second + 1), big);
    EXPECT_EQ(0xCC, big[0]);   // later blocks start filled, not zeroed
}

TEST(Arena, EarlierBlocksKeepServingSmallRequests)
{
    ArenaOwner owner;
    // Leaves 16 bytes in the first block; the next request of 100 rounds to 104 and has to go
    // elsewhere.
    ASSERT_NE(nullptr, ArenaAlloc(owner.arena, kArenaFirstCapacity - 16));
    ASSERT_NE(nullptr, ArenaAlloc(owner.arena, 100));   // does not fit: a second block
    ASSERT_EQ(2, ChainLength(owner.arena));

    auto* small = static_cast<BYTE*>(ArenaAlloc(owner.arena, 12));
    BYTE* firstRoom = reinterpret_cast<BYTE*>(owner.arena) + sizeof(Arena);
    // 12 rounds to 16, exactly the space left in the first block, which is tried before the
    // second.
    EXPECT_EQ(firstRoom + kArenaFirstCapacity - 16, small);
    EXPECT_EQ(0u, owner.arena->first.free);
    EXPECT_EQ(2, ChainLength(owner.arena));
}

TEST(Arena, TwoThreadsGetDisjointMemory)
{
    ArenaOwner owner;
    constexpr int kPerThread = 2000;
    std::vector<BYTE*> taken[2];
    auto work = [&](int t) {
        // Each thread fills its own vector, so the arena is the one thing they both change.
        for (int i = 0; i < kPerThread; ++i)
            taken[t].push_back(static_cast<BYTE*>(ArenaAlloc(owner.arena, 24)));
    };
    std::thread one(work, 0), two(work, 1);
    one.join();
    two.join();

    std::vector<BYTE*> all(taken[0]);
    all.insert(all.end(), taken[1].begin(), taken[1].end());
    ASSERT_TRUE(std::none_of(all.begin(), all.end(), [](BYTE* p) { return p == nullptr; }));
    std::sort(all.begin(), all.end());
    // 24 is already a multiple of 8. In sorted order, neighbours at least 24 bytes apart cannot
    // overlap.
    for (size_t i = 1; i < all.size(); ++i)
        ASSERT_GE(all[i] - all[i - 1], 24) << i;
}
