// Fault injection: an armed exception is raised at its named site (or the
// next site for "*") exactly once; failures hit the nth call; resets clear both.
#include <gtest/gtest.h>
#include <windows.h>

#include <dlfcn.h>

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
