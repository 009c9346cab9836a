// The conflict rules file is package data any installer can replace: the
// reader must survive every byte sequence without a fault or a leak.
#include <cstdint>
#include <fstream>

#include "common/condition_evaluator.h"
#include "common/driver_data.h"
#include "common/error_check_reader.h"
#include "common/memory.h"
#include "host/testing.h"

namespace {
constexpr const char16_t* kPath = u"C:\\fuzz\\EC.XML";
std::string g_linuxPath;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    host::MakeFreshSandbox();
    CreateDirectoryW(u"C:\\fuzz", nullptr);
    g_linuxPath = host::LinuxPathOf(kPath);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::ofstream(g_linuxPath, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    auto* node = static_cast<DriverData*>(MemAlloc(GMEM_ZEROINIT, sizeof(DriverData)));
    auto* reader = new ErrorCheckReader(node);
    ParseXmlFile(kPath, reader);
    delete reader;
    FreeDriverData(node);
    return 0;
}
