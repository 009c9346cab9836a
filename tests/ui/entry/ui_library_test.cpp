// The UI library loads and unloads as a DLL would, its entry point running both ways.
#include <gtest/gtest.h>

#include <dlfcn.h>

TEST(UiLibrary, LoadsAndUnloads)
{
    for (int round = 0; round < 2; ++round) {
        void* library = dlopen(ZBN36_UI_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, library) << dlerror();
        EXPECT_EQ(0, dlclose(library));
    }
}
