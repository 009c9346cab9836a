// Fault injection: an armed exception is raised at its named site (or the
// next site for "*") exactly once; failures hit the nth call of their site (of any site
// that can fail for "*"); resets clear both.
#include <gtest/gtest.h>
#include <oleauto.h>
#include <windows.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "host/testing.h"

namespace {

constexpr DWORD kAccessViolation = EXCEPTION_ACCESS_VIOLATION;

const void* ModuleOf(const void* address)
{
    Dl_info info{};
    return dladdr(address, &info) != 0 ? info.dli_fbase : nullptr;
}

class FaultSite : public ::testing::Test {
protected:
    void TearDown() override { host::ClearFaults(); }
};

TEST_F(FaultSite, NamedSiteRaisesOnceAndOthersPass)
{
    host::InjectException("GlobalSize", kAccessViolation);
    HGLOBAL block = GlobalAlloc(GPTR, 4);  // another site passes untouched
    ASSERT_NE(block, nullptr);
    try {
        GlobalSize(block);
        ADD_FAILURE() << "GlobalSize did not raise";
    } catch (const HostException& raised) {
        EXPECT_EQ(raised.record.ExceptionCode, kAccessViolation);
        EXPECT_EQ(ModuleOf(raised.record.ExceptionAddress), ModuleOf(reinterpret_cast<const void*>(&ModuleOf)));
    }
    EXPECT_EQ(GlobalSize(block), 4u);  // one-shot
    GlobalFree(block);
}

TEST_F(FaultSite, StarRaisesAtTheNextSiteOnly)
{
    host::InjectException("*", 0xC0000017u);
    EXPECT_THROW(lstrlenW(u"abc"), HostException);
    EXPECT_EQ(lstrlenW(u"abc"), 3);
    EXPECT_NO_THROW(GetACP());
}

TEST_F(FaultSite, EachArmedExceptionFiresOnce)
{
    host::InjectException("lstrlenW", 1);
    host::InjectException("lstrlenW", 2);
    DWORD codes[2] = {};
    for (DWORD& code : codes) {
        try {
            lstrlenW(u"x");
        } catch (const HostException& raised) {
            code = raised.record.ExceptionCode;
        }
    }
    EXPECT_EQ(codes[0], 1u);
    EXPECT_EQ(codes[1], 2u);
    EXPECT_EQ(lstrlenW(u"x"), 1);
}

TEST_F(FaultSite, FailuresCountCallsPerApi)
{
    host::InjectFailure("GlobalAlloc", 1);
    host::InjectFailure("GlobalAlloc", 3);
    bool failed[4];
    for (bool& f : failed) {
        HGLOBAL block = GlobalAlloc(GPTR, 4);
        f = block == nullptr;
        GlobalFree(block);
    }
    EXPECT_TRUE(failed[0]);
    EXPECT_FALSE(failed[1]);
    EXPECT_TRUE(failed[2]);
    EXPECT_FALSE(failed[3]);
}

// "*" counts the calls of every site that can fail; what came due is listed in order, and
// an armed failure left over tells that fewer calls were made.
TEST_F(FaultSite, StarFailureCountsEverySite)
{
    host::InjectFailure("*", 3);
    host::InjectFailure("GlobalAlloc", 2);
    EXPECT_EQ(2, host::PendingFailures());
    HGLOBAL first = GlobalAlloc(GPTR, 4);        // the first call of any site
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(nullptr, GlobalAlloc(GPTR, 4));    // the second GlobalAlloc
    EXPECT_EQ(1, host::PendingFailures());
    EXPECT_EQ(nullptr, SysAllocString(u"x"));    // the third call of any site
    EXPECT_EQ(0, host::PendingFailures());
    BSTR after = SysAllocString(u"x");
    EXPECT_NE(after, nullptr);
    SysFreeString(after);
    EXPECT_EQ((std::vector<std::string>{"GlobalAlloc", "SysAllocString"}), host::FailedSites());
    GlobalFree(first);

    host::InjectFailure("*", 5);
    EXPECT_EQ(2, lstrlenW(u"ab"));   // a call that cannot fail counts for none
    EXPECT_EQ(1, host::PendingFailures());
    host::ClearFaults();
    EXPECT_EQ(0, host::PendingFailures());
    EXPECT_TRUE(host::FailedSites().empty());
}

TEST_F(FaultSite, ClearAndResetDisarm)
{
    host::InjectException("lstrlenW", kAccessViolation);
    host::InjectFailure("GlobalAlloc");
    host::ClearFaults();
    EXPECT_EQ(lstrlenW(u"ab"), 2);
    HGLOBAL block = GlobalAlloc(GPTR, 4);
    EXPECT_NE(block, nullptr);
    GlobalFree(block);

    host::InjectException("*", kAccessViolation);
    host::ResetHost();
    EXPECT_NO_THROW(lstrlenW(u"ab"));
}

}  // namespace
