// Global memory through the Windows API: fixed and movable blocks, lock
// counts, the unlock-to-zero last-error rule, wrong handles, injected failure.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "host/testing.h"

namespace {

// Planted before a call as a value the tested calls do not set, so a check can tell "left alone"
// from "set to an error".
constexpr DWORD kPlanted = 0xDEADBEEF;

// One allocation and the lock behaviour expected of it. A fixed block's handle is its data pointer
// and has no lock count; a movable block's handle differs from its data and counts locks.
struct AllocCase {
    const char* name;
    UINT flags;
    SIZE_T bytes;
    bool movable;
    bool discarded;  // a zero-byte movable block
};

constexpr AllocCase kAllocCases[] = {
    {"fixed", GMEM_FIXED, 24, false, false},
    {"GPTR", GPTR, 24, false, false},
    {"fixed, zero bytes", GMEM_FIXED, 0, false, false},
    {"movable", GMEM_MOVEABLE, 24, true, false},
    {"GHND", GHND, 4096, true, false},
    {"movable, obsolete flags", GMEM_MOVEABLE | 0x2000 | 0x0100, 8, true, false},  // GMEM_DDESHARE, GMEM_DISCARDABLE
    {"movable, zero bytes", GMEM_MOVEABLE, 0, true, true},
};

// GlobalFlags packs the lock count into its low bits beside the state flags, so the mask is needed
// before comparing.
UINT LockCount(HGLOBAL handle)
{
    return GlobalFlags(handle) & GMEM_LOCKCOUNT;
}

// Takes each row through allocate, lock twice, unlock and free. A movable block's count goes 0, 1,
// 2, 1, 0; a fixed block's stays 0 throughout.
TEST(GlobalMemory, LockProtocolFollowsTheBlockKind)
{
    for (const AllocCase& row : kAllocCases) {
        SCOPED_TRACE(row.name);
        SetLastError(kPlanted);
        HGLOBAL handle = GlobalAlloc(row.flags, row.bytes);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(GetLastError(), kPlanted);
        EXPECT_EQ(GlobalSize(handle), row.bytes);

        SetLastError(kPlanted);
        auto* data = static_cast<BYTE*>(GlobalLock(handle));
        if (row.discarded) {
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISCARDED));
            // Compares the whole flag word, so this also shows that the failed lock added no
            // count.
            EXPECT_EQ(GlobalFlags(handle), static_cast<UINT>(GMEM_DISCARDED));
        } else {
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(data == handle, !row.movable);
            EXPECT_EQ(GlobalHandle(data), handle);
            if ((row.flags & GMEM_ZEROINIT) != 0) {
                for (SIZE_T i = 0; i < row.bytes; ++i)
                    ASSERT_EQ(data[i], 0) << "byte " << i;
            }
            // Writes the full requested size, then locks again: the second lock must return the
            // same address.
            std::memset(data, 0x5A, row.bytes);
            EXPECT_EQ(LockCount(handle), row.movable ? 1u : 0u);
            EXPECT_EQ(GlobalLock(handle), data);
            EXPECT_EQ(LockCount(handle), row.movable ? 2u : 0u);
        }

        if (row.movable && !row.discarded) {
            EXPECT_TRUE(GlobalUnlock(handle));  // still locked once
            SetLastError(kPlanted);
            // FALSE has two meanings here, told apart by the last error: NO_ERROR when the count
            // has just reached 0, ERROR_NOT_LOCKED when it was 0 already.
            EXPECT_FALSE(GlobalUnlock(handle));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));  // the last unlock is no failure
        }
        SetLastError(kPlanted);
        if (row.movable) {
            // The count is 0 on both movable paths: the block above was unlocked twice, and the
            // discarded one was never locked.
            EXPECT_FALSE(GlobalUnlock(handle));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
        } else {
            EXPECT_TRUE(GlobalUnlock(handle));  // no effect on fixed memory
            EXPECT_EQ(GetLastError(), kPlanted);
        }

        EXPECT_EQ(GlobalFree(handle), nullptr);
        SetLastError(kPlanted);
        EXPECT_EQ(GlobalFree(handle), handle);  // a double free fails
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
}

// A lock does not keep a block alive: the free succeeds with the count at 1, and the handle is
// refused afterwards.
TEST(GlobalMemory, FreeReleasesALockedBlock)
{
    HGLOBAL handle = GlobalAlloc(GHND, 16);
    ASSERT_NE(GlobalLock(handle), nullptr);
    EXPECT_EQ(GlobalFree(handle), nullptr);
    SetLastError(kPlanted);
    EXPECT_EQ(GlobalLock(handle), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(GlobalMemory, WrongHandlesAreRefused)
{
    int onStack = 0;
    HGLOBAL movable = GlobalAlloc(GHND, 16);
    // This lock stays held to the end of the test, so that the data pointer remains a live address
    // while it is tried as a handle.
    void* movableData = GlobalLock(movable);
    void* heapPointer = std::malloc(16);  // real memory, but not GlobalAlloc's
    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 16);
    const HGLOBAL wrong[] = {
        &onStack,
        heapPointer,
        movableData,                              // the data of a movable block is not its handle
        static_cast<BYTE*>(fixed) + 8,            // inside a fixed block
        reinterpret_cast<HGLOBAL>(0x12340004),    // shaped like a movable handle, never given
    };
    for (size_t i = 0; i < std::size(wrong); ++i) {
        SCOPED_TRACE(i);
        HGLOBAL h = wrong[i];
        SetLastError(kPlanted);
        EXPECT_EQ(GlobalLock(h), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        SetLastError(kPlanted);
        EXPECT_FALSE(GlobalUnlock(h));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        SetLastError(kPlanted);
        EXPECT_EQ(GlobalSize(h), 0u);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(GlobalFlags(h), static_cast<UINT>(GMEM_INVALID_HANDLE));
        SetLastError(kPlanted);
        // GlobalFree reports failure by returning the handle it was given, and success by
        // returning null.
        EXPECT_EQ(GlobalFree(h), h);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    EXPECT_EQ(GlobalHandle(&onStack), nullptr);
    // GlobalHandle takes the handle itself as well as the data pointer, and answers with the
    // handle for both.
    EXPECT_EQ(GlobalHandle(movable), movable);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
    std::free(heapPointer);
    EXPECT_EQ(GlobalFree(movable), nullptr);
    EXPECT_EQ(GlobalFree(fixed), nullptr);
}

TEST(GlobalMemory, InjectedFailureHitsTheNthAllocation)
{
    host::InjectFailure("GlobalAlloc", 2);
    HGLOBAL first = GlobalAlloc(GPTR, 8);
    // Planted after the first call: the second sets the error, and the third, which succeeds, must
    // not clear it before the check.
    SetLastError(kPlanted);
    HGLOBAL second = GlobalAlloc(GPTR, 8);
    HGLOBAL third = GlobalAlloc(GPTR, 8);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_NE(third, nullptr);
    GlobalFree(first);
    GlobalFree(third);
    // These tests have no fixture to reset the host, so the fault is cleared here.
    host::ClearFaults();
}

}  // namespace
