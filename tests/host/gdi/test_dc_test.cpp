// ExtEscape on the host's test DC: each escape reaches the DC's handler with the
// caller's arguments, and a DC that is not there gives -1.
#include "host/testing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The arguments of one handler call. The pointers are kept as bare addresses, to be compared and
// not read.
struct Call {
    int escape;
    int cjIn;
    const void* in;
    int cjOut;
    void* out;
};

class TestDcTest : public ::testing::Test {
protected:
    void SetUp() override { host::ResetHost(); }
};

TEST_F(TestDcTest, EscapesReachTheHandlerUnchanged)
{
    std::vector<Call> calls;
    // The handler records into the local vector by reference, so the DC must not be used after
    // that vector is gone. It answers each escape with a different number, which shows that
    // ExtEscape hands back the handler's own result, negative ones included.
    HDC hdc = host::CreateTestDC([&](int escape, int cjIn, const void* in, int cjOut, void* out) {
        calls.push_back({escape, cjIn, in, cjOut, out});
        return escape == QUERYESCSUPPORT ? 1 : -escape;
    });
    ASSERT_NE(nullptr, hdc);
    const DWORD query = PASSTHROUGH;
    char reply[8];
    const struct {
        int escape;
        int cjIn;
        LPCSTR in;
        int cjOut;
        LPSTR out;
        int result;
    } cases[] = {
        {QUERYESCSUPPORT, sizeof(query), reinterpret_cast<LPCSTR>(&query), 0, nullptr, 1},
        {PASSTHROUGH, 5, "\x1B" "E\r\n", 0, nullptr, -PASSTHROUGH},
        {GETTECHNOLOGY, 0, nullptr, sizeof(reply), reply, -GETTECHNOLOGY},
        {0x7FFF, -1, nullptr, -1, nullptr, -0x7FFF},  // odd sizes are the driver's to judge
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        // Emptied for each row, so that exactly one recorded call means this escape reached the
        // handler once.
        calls.clear();
        EXPECT_EQ(c.result, ExtEscape(hdc, c.escape, c.cjIn, c.in, c.cjOut, c.out));
        ASSERT_EQ(1u, calls.size());
        EXPECT_EQ(c.escape, calls[0].escape);
        EXPECT_EQ(c.cjIn, calls[0].cjIn);
        // Equal addresses show that the caller's buffer itself was passed on, not a copy of it.
        EXPECT_EQ(static_cast<const void*>(c.in), calls[0].in);
        EXPECT_EQ(c.cjOut, calls[0].cjOut);
        EXPECT_EQ(static_cast<void*>(c.out), calls[0].out);
    }
    host::DeleteTestDC(hdc);
}

TEST_F(TestDcTest, WithoutHandlerNoEscapeIsImplemented)
{
    HDC hdc = host::CreateTestDC(nullptr);
    // The DC exists, so the answer is 0 for an escape that is not implemented, and not the -1 of a
    // bad handle.
    EXPECT_EQ(0, ExtEscape(hdc, QUERYESCSUPPORT, 0, nullptr, 0, nullptr));
    host::DeleteTestDC(hdc);
}

TEST_F(TestDcTest, HandlerMayDeleteItsOwnDc)
{
    // Declared before the handler is made, because the handler captures the variable by reference
    // and reads it only when called, after the assignment has filled it in.
    HDC hdc = nullptr;
    hdc = host::CreateTestDC([&](int, int, const void*, int, void*) {
        host::DeleteTestDC(hdc);
        return 1;
    });
    // The DC is deleted while its own handler is still running, and the handler's result must
    // still come back. The next call finds the handle dead.
    EXPECT_EQ(1, ExtEscape(hdc, PASSTHROUGH, 0, nullptr, 0, nullptr));
    SetLastError(0xDEADBEEF);
    EXPECT_EQ(-1, ExtEscape(hdc, PASSTHROUGH, 0, nullptr, 0, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

TEST_F(TestDcTest, DcsThatAreNotThere)
{
    // Both handlers share this counter, so a call that reached either of them through a wrong
    // handle would show.
    int handled = 0;
    HDC deleted = host::CreateTestDC([&](int, int, const void*, int, void*) { return ++handled; });
    // Made while the first DC still exists, so the two handles must differ and the deleted one
    // cannot stand for this one.
    HDC live = host::CreateTestDC([&](int, int, const void*, int, void*) { return ++handled; });
    host::DeleteTestDC(deleted);
    host::DeleteTestDC(deleted);  // twice: nothing more happens
    const HDC wrong[] = {nullptr, deleted, reinterpret_cast<HDC>(0x1), reinterpret_cast<HDC>(INVALID_HANDLE_VALUE)};
    for (size_t i = 0; i < std::size(wrong); ++i) {
        SCOPED_TRACE(i);
        SetLastError(0xDEADBEEF);
        EXPECT_EQ(-1, ExtEscape(wrong[i], QUERYESCSUPPORT, 0, nullptr, 0, nullptr));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    }
    EXPECT_EQ(0, handled);
    // The handler returns the raised counter, so 1 means this is the first call that either
    // handler received.
    EXPECT_EQ(1, ExtEscape(live, QUERYESCSUPPORT, 0, nullptr, 0, nullptr));
    host::DeleteTestDC(live);
}

}  // namespace
