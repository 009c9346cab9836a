// The loader's request log: every name LoadLibraryW / LoadLibraryExW was given, in
// order, the failed ones too, so a test can prove a path was never asked for.
#include "host/testing.h"
#include "tests/support/host_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ModuleLoadLogTest = HostTest;

TEST_F(ModuleLoadLogTest, KeepsEveryRequestInOrder)
{
    host::ClearModuleLoadRequests();
    HMODULE kernel = LoadLibraryW(u"kernel32.dll");
    ASSERT_NE(nullptr, kernel);
    EXPECT_EQ(nullptr, LoadLibraryW(u"C:\\nowhere\\Missing.dll"));
    EXPECT_EQ(nullptr, LoadLibraryExW(u"C:\\nowhere\\Data.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE));
    host::InjectFailure("LoadLibraryW");
    EXPECT_EQ(nullptr, LoadLibraryW(u"kernel32.dll"));   // refused before any search, still asked for
    EXPECT_EQ(nullptr, LoadLibraryW(nullptr));           // no name: nothing to record
    EXPECT_EQ((std::vector<std::u16string>{u"kernel32.dll", u"C:\\nowhere\\Missing.dll", u"C:\\nowhere\\Data.dll",
                                           u"kernel32.dll"}),
              host::ModuleLoadRequests());
    FreeLibrary(kernel);

    host::ClearModuleLoadRequests();
    EXPECT_TRUE(host::ModuleLoadRequests().empty());
    LoadLibraryW(u"C:\\nowhere\\Other.dll");
    host::ResetHost();
    EXPECT_TRUE(host::ModuleLoadRequests().empty());
}

}  // namespace
