// CoInitialize(Ex)/CoUninitialize per thread: first, nested, the other apartment kind,
// and the switch that makes every thread look as if someone else initialised it.
#include <gtest/gtest.h>
#include <objbase.h>

#include <iterator>
#include <thread>
#include <vector>

#include "tests/support/host_fixture.h"

namespace {

// Plays scripted sequences of COM calls and checks, after every one, both the HRESULT and the
// calling thread's init count. Each table row runs on a thread of its own, which passes its steps
// to Perform and stores what it saw; the test thread compares the records once that thread is
// joined. A second test holds two threads in different apartment kinds at the same time.
enum class Call { Sta, Mta, StaEx, Uninitialize, Reserved, UnknownFlag };

struct Step {
    Call call;
    HRESULT expected;  // ignored for Uninitialize
    int countAfter;    // host::ComInitCount() after the call
};

struct ApartmentCase {
    const char* name;
    bool forceChangedMode;
    std::vector<Step> steps;
    int unbalancedUninitializes;
};

HRESULT Perform(Call call)
{
    switch (call) {
    case Call::Sta:
        return CoInitialize(nullptr);
    case Call::Mta:
        return CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    case Call::StaEx:
        return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    case Call::Uninitialize:
        CoUninitialize();
        return S_OK;
    // The reserved argument has to be NULL, so the address of a live local is enough to make the
    // call invalid.
    case Call::Reserved: {
        int reserved = 0;
        return CoInitialize(&reserved);
    }
    case Call::UnknownFlag:
        return CoInitializeEx(nullptr, 0x100);
    }
    return E_UNEXPECTED;
}

// S_FALSE still counts as a successful initialisation and needs its own CoUninitialize: the first
// row climbs 1, 2, 3 and takes three calls to return to 0. Refused calls leave the count alone,
// and an uninitialise at 0 keeps it at 0.
const ApartmentCase kCases[] = {
    {"first, nested, left and entered again",
     false,
     {{Call::Sta, S_OK, 1}, {Call::Sta, S_FALSE, 2}, {Call::StaEx, S_FALSE, 3}, {Call::Uninitialize, S_OK, 2},
      {Call::Uninitialize, S_OK, 1}, {Call::Uninitialize, S_OK, 0}, {Call::Sta, S_OK, 1},
      {Call::Uninitialize, S_OK, 0}},
     0},
    {"the other kind is refused and not counted",
     false,
     {{Call::Mta, S_OK, 1}, {Call::Sta, RPC_E_CHANGED_MODE, 1}, {Call::Mta, S_FALSE, 2},
      {Call::Uninitialize, S_OK, 1}, {Call::Uninitialize, S_OK, 0}, {Call::Sta, S_OK, 1},
      {Call::Mta, RPC_E_CHANGED_MODE, 1}, {Call::Uninitialize, S_OK, 0}},
     0},
    {"changed mode forced",
     true,
     {{Call::Sta, RPC_E_CHANGED_MODE, 0}, {Call::Mta, RPC_E_CHANGED_MODE, 0}, {Call::Uninitialize, S_OK, 0}},
     1},  // balancing a refused call is the caller's fault
    {"bad arguments are not counted",
     false,
     {{Call::Reserved, E_INVALIDARG, 0}, {Call::UnknownFlag, E_INVALIDARG, 0}, {Call::Uninitialize, S_OK, 0},
      {Call::Uninitialize, S_OK, 0}},
     2},
};

class Apartment : public HostTest {};

TEST_F(Apartment, CountsPerThreadAndRefusesTheOtherKind)
{
    for (size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(kCases[i].name);
        // The unbalanced total must start at zero for each row: the last two rows expect 1 and 2,
        // not a running sum of 3.
        host::ResetHost();
        host::ForceComChangedMode(kCases[i].forceChangedMode);
        std::vector<std::pair<HRESULT, int>> seen;
        std::thread([&] {  // a fresh thread has no apartment yet
            for (const Step& step : kCases[i].steps) {
                HRESULT hr = Perform(step.call);
                // The count belongs to the calling thread, so it is read here, not after the join.
                seen.emplace_back(hr, host::ComInitCount());
            }
        }).join();
        ASSERT_EQ(kCases[i].steps.size(), seen.size());
        for (size_t k = 0; k < seen.size(); ++k) {
            SCOPED_TRACE(k);
            // CoUninitialize returns nothing; the S_OK recorded for it is only Perform's filler.
            if (kCases[i].steps[k].call != Call::Uninitialize) {
                EXPECT_EQ(kCases[i].steps[k].expected, seen[k].first);
            }
            EXPECT_EQ(kCases[i].steps[k].countAfter, seen[k].second);
        }
        EXPECT_EQ(kCases[i].unbalancedUninitializes, host::UnbalancedCoUninitializeCount());
    }
}

TEST_F(Apartment, ThreadsChooseTheirKindsIndependently)
{
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
    HRESULT other = E_UNEXPECTED;
    std::thread([&] {
        other = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        CoUninitialize();
    }).join();
    EXPECT_EQ(S_OK, other);
    // The other thread's CoUninitialize has not touched this thread's count.
    EXPECT_EQ(1, host::ComInitCount());
    CoUninitialize();
    EXPECT_EQ(0, host::ComInitCount());
}

}  // namespace
