// The conflict rules file is package data any installer can replace: the
// reader must survive every byte sequence without a fault or a leak.
#include <cstdint>

#include "common/constraints/condition_evaluator.h"
#include "common/constraints/error_check_reader.h"
#include "common/database/driver_data.h"
#include "common/services/memory.h"
#include "tests/fuzz/fuzz_file.h"

namespace {
constexpr const char16_t* kPath = u"C:\\fuzz\\EC.XML";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteFuzzFile(kPath, data, size);
    auto* node = static_cast<DriverData*>(MemAlloc(GMEM_ZEROINIT, sizeof(DriverData)));
    auto* reader = new ErrorCheckReader(node);
    ParseXmlFile(kPath, reader);
    delete reader;
    FreeDriverData(node);
    return 0;
}
