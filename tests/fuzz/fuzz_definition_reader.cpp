// A FunctionDefinition file is package data any installer can replace: the
// reader must survive every byte sequence without a fault or a leak.
#include <cstdint>

#include "common/database/definition_views.h"
#include "common/database/driver_data.h"
#include "common/database/function_definition_reader.h"
#include "common/services/memory.h"
#include "tests/fuzz/fuzz_file.h"

namespace {
constexpr const char16_t* kPath = u"C:\\fuzz\\FD.XML";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteFuzzFile(kPath, data, size);
    auto* node = static_cast<DriverData*>(MemAlloc(GMEM_ZEROINIT, sizeof(DriverData)));
    auto* reader = new FunctionDefinitionReader(node);
    ParseXmlFile(kPath, reader);
    delete reader;
    // Walk what was stored, as the views would.
    for (INT i = 0; i < node->functionCount; ++i) {
        const FunctionData& f = node->functions[i];
        for (UINT k = 0; f.list != nullptr && k < f.listCount; ++k)
            (void)f.list[k];
    }
    for (INT i = 0; i < node->resourceCount; ++i) {
        const ResourceData& r = node->resources[i];
        for (UINT k = 0; r.options != nullptr && k < r.optionCount; ++k)
            if (r.options[k] != nullptr)
                for (UINT v = 0; v < r.options[k]->count; ++v)
                    (void)r.options[k]->values[v];
    }
    FreeDriverData(node);
    return 0;
}
