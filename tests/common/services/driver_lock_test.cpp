// The driver lock with and without InitializeCriticalSectionEx.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/services/driver_lock.h"
#include "host/testing.h"

namespace {

// Holds the lock twice on this thread and checks that another thread waits.
void ExpectRecursiveAndExclusive()
{
    EnterDriverLock();
    EnterDriverLock();
    std::atomic<bool> entered{false};
    std::thread other([&] {
        EnterDriverLock();
        entered = true;
        LeaveDriverLock();
    });
    std::this_thread::yield();
    EXPECT_FALSE(entered.load());
    LeaveDriverLock();
    EXPECT_FALSE(entered.load());
    LeaveDriverLock();
    other.join();
    EXPECT_TRUE(entered.load());
}

}  // namespace

TEST(DriverLock, WithTheExtendedInitialiser)
{
    host::ResetHost();
    InitDriverLock();
    ExpectRecursiveAndExclusive();
    DeleteDriverLock();
}

TEST(DriverLock, FallsBackWhenTheExportIsMissing)
{
    host::ResetHost();
    host::RemoveExport("kernel32.dll", "InitializeCriticalSectionEx");
    InitDriverLock();
    ExpectRecursiveAndExclusive();
    DeleteDriverLock();
    host::ResetHost();
}
