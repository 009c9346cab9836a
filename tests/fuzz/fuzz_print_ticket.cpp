// A PrintTicket is outside input of the print-ticket provider: arbitrary bytes become the
// ticket document (well-formed or not) of ConvertPrintTicketToDevMode and ValidatePrintTicket,
// on a provider bound to the package's printer.
// The DEVMODE handed back always has the caller's size and the driver's own layout.
#include <msxml6.h>
#include <objbase.h>
#include <prdrvcom.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/devmode/private_devmode.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "tests/fuzz/fuzz_printer.h"
#include "ui/entry/entry_bodies.h"
#include "ui/entry/extension_registry.h"
#include "ui/entry/ticket_provider.h"

namespace {
// Bound once at start-up and shared by all inputs.
IPrintTicketProvider* g_provider = nullptr;
std::vector<BYTE> g_devmode;   // the printer's default DEVMODE
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterExtensions();
    HANDLE printer = InstallFuzzPrinter();
    // COM must be running on this thread before an input can create its DOM document.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    PRINTER_INFO_2W* info = QueryPrinterInfo2(printer);
    DWORD needed = 0;
    // The first call has no buffer and only asks for the size; the second fills a buffer of that
    // size.
    BuildDefaultDevmode(printer, info, nullptr, 0, &needed);
    g_devmode.assign(needed, 0);
    BuildDefaultDevmode(printer, info, reinterpret_cast<DEVMODEW*>(g_devmode.data()), needed, &needed);
    MemFree(info);
    IClassFactory* factory = nullptr;
    if (FAILED(DoDllGetClassObject(CLSID_PrintTicketProvider, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
        std::abort();
    factory->CreateInstance(nullptr, IID_IPrintTicketProvider, reinterpret_cast<void**>(&g_provider));
    factory->Release();
    SHIMOPTS options{};
    DWORD flags = 0;
    INT count = 0;
    BSTR* namespaces = nullptr;
    // CreateInstance's result is not tested, so the null check must come before the bind.
    if (g_provider == nullptr || FAILED(g_provider->BindPrinter(printer, 1, &options, &flags, &count, &namespaces)))
        std::abort();
    // The strings go first, since the array holds the only pointers to them.
    for (INT i = 0; i < count; ++i)
        SysFreeString(namespaces[i]);
    CoTaskMemFree(namespaces);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IXMLDOMDocument2* ticket = nullptr;
    if (FAILED(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                                reinterpret_cast<void**>(&ticket))))
        return 0;
    const int chars = MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<LPCSTR>(data), static_cast<int>(size), nullptr, 0);
    // The extra element keeps the buffer non-empty when the input has no characters.
    std::vector<WCHAR> text(static_cast<size_t>(chars) + 1);
    MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<LPCSTR>(data), static_cast<int>(size), text.data(), chars);
    // The explicit length keeps NULs inside the text from cutting it short.
    BSTR source = SysAllocStringLen(text.data(), static_cast<UINT>(chars));
    VARIANT_BOOL loaded = VARIANT_FALSE;
    // The result is ignored on purpose: after a failed load the provider gets an empty document.
    ticket->loadXML(source, &loaded);
    SysFreeString(source);

    // A fresh copy, so nothing a conversion writes into its input reaches the next run.
    std::vector<BYTE> input = g_devmode;
    ULONG outSize = 0;
    DEVMODEW* out = nullptr;
    g_provider->ConvertPrintTicketToDevMode(ticket, static_cast<ULONG>(input.size()),
                                            reinterpret_cast<DEVMODEW*>(input.data()), &outSize, &out);
    // A refused ticket is fine; only a returned DEVMODE is checked. The sizes are tested first, so
    // the private part is read only when it lies inside the block.
    if (out != nullptr) {
        if (outSize != input.size() || static_cast<size_t>(out->dmSize) + out->dmDriverExtra > outSize ||
            !IsValidPrivateDevmode(reinterpret_cast<const BYTE*>(out) + out->dmSize, out->dmDriverExtra))
            std::abort();
        MemFree(out);
    }
    // Runs after the conversion, which thus sees the ticket as loaded, before validation can
    // rewrite it.
    g_provider->ValidatePrintTicket(ticket);
    ticket->Release();
    return 0;
}
