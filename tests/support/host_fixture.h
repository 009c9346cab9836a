// A test case with a fresh sandbox and every host switch reset.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "host/testing.h"

class HostTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Copies a file of the build tree into the sandbox under a Windows path.
    void PlaceFile(const std::string& linuxSource, const std::u16string& windowsPath);

    std::string root_;
};
