// Fault sites: armed exceptions and failures sit in short lists under one
// mutex; while nothing is armed a site costs one relaxed atomic load.
#include "host/base/fault_site.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "host/base/fault_switches.h"

namespace host::internal {
namespace {

struct ArmedException {
    std::string api;  // "*" for any site
    DWORD code;
};

struct ArmedFailure {
    std::string api;  // "*" counts the calls of every failure site
    int callsLeft;    // the call that brings this to 0 fails
};

// Constant-initialised, so sites reached from other libraries' constructors find them ready.
std::mutex g_lock;
std::vector<ArmedException> g_exceptions;  // guarded by g_lock
std::vector<ArmedFailure> g_failures;      // guarded by g_lock
std::vector<std::string> g_failedSites;    // guarded by g_lock; since the last disarm
std::atomic<bool> g_exceptionArmed{false};
std::atomic<bool> g_failureArmed{false};

}  // namespace

void FaultSite(const char* api, void* callerAddress)
{
    if (!g_exceptionArmed.load(std::memory_order_relaxed))
        return;
    DWORD code = 0;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        auto armed = std::find_if(g_exceptions.begin(), g_exceptions.end(),
                                  [api](const ArmedException& e) { return e.api == "*" || e.api == api; });
        if (armed == g_exceptions.end())
            return;
        code = armed->code;
        g_exceptions.erase(armed);
        g_exceptionArmed.store(!g_exceptions.empty(), std::memory_order_relaxed);
    }
    // Thrown outside the lock: the handler may call the host again.
    HostException fault{};
    fault.record.ExceptionCode = code;
    fault.record.ExceptionAddress = callerAddress;
    throw fault;
}

bool FailureDue(const char* api)
{
    if (!g_failureArmed.load(std::memory_order_relaxed))
        return false;
    std::lock_guard<std::mutex> guard(g_lock);
    bool due = false;
    for (ArmedFailure& failure : g_failures)
        if ((failure.api == "*" || failure.api == api) && --failure.callsLeft == 0)
            due = true;
    std::erase_if(g_failures, [](const ArmedFailure& f) { return f.callsLeft <= 0; });
    g_failureArmed.store(!g_failures.empty(), std::memory_order_relaxed);
    if (due)
        g_failedSites.emplace_back(api);
    return due;
}

void ArmException(const char* api, DWORD code)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_exceptions.push_back({api != nullptr ? api : "*", code});
    g_exceptionArmed.store(true, std::memory_order_relaxed);
}

void ArmFailure(const char* api, int nth)
{
    if (api == nullptr)
        return;
    std::lock_guard<std::mutex> guard(g_lock);
    g_failures.push_back({api, std::max(nth, 1)});
    g_failureArmed.store(true, std::memory_order_relaxed);
}

void DisarmFaults()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_exceptions.clear();
    g_failures.clear();
    g_failedSites.clear();
    g_exceptionArmed.store(false, std::memory_order_relaxed);
    g_failureArmed.store(false, std::memory_order_relaxed);
}

int PendingFailureCount()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return static_cast<int>(g_failures.size());
}

std::vector<std::string> FailedSiteNames()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_failedSites;
}

}  // namespace host::internal
