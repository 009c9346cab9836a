// EngAllocMem/EngFreeMem and the glyph sets they free: only blocks the engine
// handed out are freed, once; a block a driver keeps is no leak.
#include "host/testing.h"

#include <winddi.h>
#include <winddi_glyphs.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define ZBN36_LEAK_CHECK 1
#endif

namespace {

constexpr ULONG kTag = 0x74736554;  // "Test" in memory

class EngineMemoryTest : public ::testing::Test {
protected:
    void SetUp() override { host::ResetHost(); }
    void TearDown() override { host::ResetHost(); }
};

TEST_F(EngineMemoryTest, GlyphSetFreedOnce)
{
    FD_GLYPHSET* set = EngComputeGlyphSet(1252, 0, 256);
    ASSERT_NE(nullptr, set);
    EngFreeMem(set);
    EngFreeMem(set);  // no longer the engine's: ignored, not freed twice (the sanitizer would see it)
}

TEST_F(EngineMemoryTest, PointersTheEngineDidNotHandOutAreIgnored)
{
    int onStack = 7;
    void* fromMalloc = std::malloc(64);
    ASSERT_NE(nullptr, fromMalloc);
    auto* block = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, 64, kTag));
    ASSERT_NE(nullptr, block);
    EngFreeMem(nullptr);
    EngFreeMem(&onStack);
    EngFreeMem(fromMalloc);
    EngFreeMem(block + 8);  // inside a block is not the block
    EXPECT_EQ(7, onStack);
    block[63] = 1;  // still allocated
    std::free(fromMalloc);  // still the caller's
    EngFreeMem(block);
}

TEST_F(EngineMemoryTest, AllocZeroesOnRequestAndFailsAsInjected)
{
    constexpr ULONG kBytes = 4096;
    auto* zeroed = static_cast<BYTE*>(EngAllocMem(FL_ZERO_MEMORY, kBytes, kTag));
    ASSERT_NE(nullptr, zeroed);
    EXPECT_EQ(std::vector<BYTE>(kBytes, 0), std::vector<BYTE>(zeroed, zeroed + kBytes));
    auto* plain = static_cast<BYTE*>(EngAllocMem(0, kBytes, kTag));
    ASSERT_NE(nullptr, plain);
    plain[0] = plain[kBytes - 1] = 0x5A;  // the whole size is there
    EXPECT_EQ(nullptr, EngAllocMem(FL_ZERO_MEMORY, 0, kTag));

    host::InjectFailure("EngAllocMem");
    SetLastError(0xDEADBEEF);
    EXPECT_EQ(nullptr, EngAllocMem(FL_ZERO_MEMORY, 16, kTag));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
    void* after = EngAllocMem(FL_ZERO_MEMORY, 16, kTag);
    EXPECT_NE(nullptr, after);
    EngFreeMem(after);
    EngFreeMem(plain);
    EngFreeMem(zeroed);
}

// The rendering library keeps its glyph set for the life of the process, as GDI would.
TEST_F(EngineMemoryTest, AKeptGlyphSetIsNoLeak)
{
    ASSERT_NE(nullptr, EngComputeGlyphSet(1252, 0x20, 0x60));  // dropped here on purpose
#ifdef ZBN36_LEAK_CHECK
    EXPECT_EQ(0, __lsan_do_recoverable_leak_check());
#else
    GTEST_SKIP() << "the leak checker runs in the sanitizer build";
#endif
}

}  // namespace
