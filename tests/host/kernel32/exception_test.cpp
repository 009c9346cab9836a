// RaiseException throws HostException carrying the record a filter would see.
#include <gtest/gtest.h>
#include <windows.h>

#include <dlfcn.h>

#include <iterator>
#include <numeric>

namespace {

// The module (shared object) an address lies in.
const void* ModuleOf(const void* address)
{
    Dl_info info{};
    return dladdr(address, &info) != 0 ? info.dli_fbase : nullptr;
}

HostException Raise(DWORD code, DWORD flags, DWORD count, const ULONG_PTR* arguments)
{
    try {
        RaiseException(code, flags, count, arguments);
    } catch (const HostException& raised) {
        return raised;
    }
    ADD_FAILURE() << "RaiseException returned";
    return {};
}

TEST(RaiseException, FillsTheRecord)
{
    ULONG_PTR arguments[20];
    std::iota(std::begin(arguments), std::end(arguments), ULONG_PTR{0x1000});
    HostException raised = Raise(0xE0000001u, EXCEPTION_NONCONTINUABLE | 0x10, 20, arguments);
    const EXCEPTION_RECORD& record = raised.record;
    EXPECT_EQ(record.ExceptionCode, 0xE0000001u);
    EXPECT_EQ(record.ExceptionFlags, static_cast<DWORD>(EXCEPTION_NONCONTINUABLE));  // reserved bits dropped
    EXPECT_EQ(record.ExceptionRecord, nullptr);
    EXPECT_EQ(record.NumberParameters, static_cast<DWORD>(EXCEPTION_MAXIMUM_PARAMETERS));  // capped at 15
    for (DWORD i = 0; i < EXCEPTION_MAXIMUM_PARAMETERS; ++i)
        EXPECT_EQ(record.ExceptionInformation[i], 0x1000 + i) << "parameter " << i;
    // The address is the caller's, here in the test program, not inside the host.
    EXPECT_NE(record.ExceptionAddress, nullptr);
    EXPECT_EQ(ModuleOf(record.ExceptionAddress), ModuleOf(reinterpret_cast<const void*>(&Raise)));
}

TEST(RaiseException, NoArgumentsWithoutTheArray)
{
    HostException raised = Raise(EXCEPTION_INT_DIVIDE_BY_ZERO, 0, 3, nullptr);
    EXPECT_EQ(raised.record.ExceptionCode, EXCEPTION_INT_DIVIDE_BY_ZERO);
    EXPECT_EQ(raised.record.ExceptionFlags, 0u);
    EXPECT_EQ(raised.record.NumberParameters, 0u);
}

}  // namespace
