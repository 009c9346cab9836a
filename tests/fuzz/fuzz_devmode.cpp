// A caller's DEVMODE is outside input at every entry point: arbitrary bytes go
// through DevmodeHolder::Init and the accessor's reads against the installed package.
// The buffer always holds what its size fields claim, as the Windows contract requires.
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/database/definition_views.h"
#include "common/devmode/devmode_holder.h"
#include "common/services/printer_queries.h"
#include "host/testing.h"
#include "tests/fuzz/fuzz_printer.h"

namespace {
HANDLE g_printer = nullptr;
PRINTER_INFO_2W* g_info = nullptr;

// The ids a reader of the DEVMODE uses: every public field and bit, and every definition.
std::vector<INT> g_ids;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_printer = InstallFuzzPrinter();
    g_info = QueryPrinterInfo2(g_printer);
    for (INT id = kFirstPublicFieldId; id <= kLastFieldBitId; ++id)
        g_ids.push_back(id);
    DefinitionView view(g_printer, g_info);
    while (FunctionData* definition = view.Next(-1))
        if (definition->id > kLastFieldBitId)
            g_ids.push_back(definition->id);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_info == nullptr || size < offsetof(DEVMODEW, dmFields))
        return 0;
    DEVMODEW head;
    std::memcpy(&head, data, offsetof(DEVMODEW, dmFields));
    size_t claimed = static_cast<size_t>(head.dmSize) + head.dmDriverExtra;
    if (claimed > size)
        return 0;
    // An exact heap copy, so any read past the claimed bytes is caught.
    std::vector<BYTE> bytes(data, data + (claimed > offsetof(DEVMODEW, dmFields) ? claimed : offsetof(DEVMODEW, dmFields)));
    auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());

    DevmodeHolder holder;
    holder.Init(g_printer, g_info, devmode, DevmodeSource::Defaults);
    if (holder.accessor == nullptr)
        return 0;
    DevmodeAccessor caller(holder.view, devmode);
    caller.IsValid();
    for (INT id : g_ids) {
        caller.HasKey(id);
        caller.GetInt(id);
        UINT length = 0;
        INT fromDevmode = 0;
        const WCHAR* text = caller.GetString(id, &length, &fromDevmode);
        if (fromDevmode == 1 && static_cast<UINT>(lstrlenW(text)) >= length)
            __builtin_trap();   // a text handed out must end within its field
        caller.GetBinary(id);
        holder.accessor->GetInt(id);
    }
    // The working copy stays in this driver's layout whatever came in.
    const DEVMODEW* own = holder.devmode;
    if (own->dmSize != sizeof(DEVMODEW) ||
        !IsValidPrivateDevmode(reinterpret_cast<const BYTE*>(own) + own->dmSize, own->dmDriverExtra))
        __builtin_trap();
    // And fits back into the caller's layout without claiming more than it has.
    std::vector<BYTE> fitted(claimed > 0 ? claimed : 1);
    if (holder.FitDevmode(reinterpret_cast<DEVMODEW*>(fitted.data()), static_cast<DWORD>(claimed), devmode) == 1 &&
        reinterpret_cast<DEVMODEW*>(fitted.data())->dmDriverExtra > head.dmDriverExtra)
        __builtin_trap();
    return 0;
}
