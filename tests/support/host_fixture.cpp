// The per-test sandbox.
#include "tests/support/host_fixture.h"

#include <filesystem>

void HostTest::SetUp()
{
    host::ResetHost();
    root_ = host::MakeFreshSandbox();
}

void HostTest::TearDown()
{
    host::ResetHost();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

void HostTest::PlaceFile(const std::string& linuxSource, const std::u16string& windowsPath)
{
    std::filesystem::path target = host::LinuxPathOf(windowsPath);
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(linuxSource, target, std::filesystem::copy_options::overwrite_existing);
}
