// What the print-schema service asks the driver's provider: the whole PrintCapabilities
// document, and one ticket turned into a DEVMODE. The provider comes from the installed UI
// library's DllGetClassObject, bound to the printer, as the service gets it.
#include <benchmark/benchmark.h>

#include <msxml6.h>
#include <objbase.h>
#include <prdrvcom.h>
#include <windows.h>
#include <winspool.h>

#include <vector>

#include "bench/bench_printer.h"

namespace {

// Times two calls on one print ticket provider. Provider() does the setup on first use, and each
// step needs the one before: install the printer, enter COM, load the library, get a class
// factory, create the provider, then open the printer and bind it. Both benchmarks share that one
// object and skip with an error when it is null.
constexpr const char16_t* kPrinter = u"Ticket Bench Printer";
constexpr CLSID kProviderClass = {0x46AC151B, 0x8490, 0x4531, {0x96, 0xCC, 0x55, 0xBF, 0x2B, 0xF1, 0x9E, 0x11}};
// Four features and one parameter: A5, landscape, long-edge duplex, grayscale and two copies.
// Single-quoted attributes spare the literal its escapes.
constexpr char16_t kTicket[] =
    u"<psf:PrintTicket xmlns:psf='http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework'"
    u" xmlns:psk='http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords'"
    u" xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xmlns:xsd='http://www.w3.org/2001/XMLSchema' version='1'>"
    u"<psf:Feature name='psk:PageMediaSize'><psf:Option name='psk:ISOA5'/></psf:Feature>"
    u"<psf:Feature name='psk:PageOrientation'><psf:Option name='psk:Landscape'/></psf:Feature>"
    u"<psf:Feature name='psk:JobDuplexAllDocumentsContiguously'><psf:Option name='psk:TwoSidedLongEdge'/></psf:Feature>"
    u"<psf:Feature name='psk:PageOutputColor'><psf:Option name='psk:Grayscale'/></psf:Feature>"
    u"<psf:ParameterInit name='psk:JobCopiesAllDocuments'><psf:Value xsi:type='xsd:integer'>2</psf:Value>"
    u"</psf:ParameterInit></psf:PrintTicket>";

using GetClassObjectProc = HRESULT(WINAPI*)(REFCLSID, REFIID, LPVOID*);

// Both members stay null when no class factory is obtained; the benchmarks test provider alone.
// Nothing here releases them, so they last until the process ends.
struct BoundProvider {
    IPrintTicketProvider* provider = nullptr;
    HANDLE printer = nullptr;
};

// Once per process; the library and the provider stay while the benchmarks run.
const BoundProvider& Provider()
{
    // The static initialiser runs once, so a failed setup is remembered too: later callers get the
    // same null provider and do not retry.
    static BoundProvider bound = [] {
        BoundProvider b;
        InstallBenchPrinter(kPrinter, "", ZBN36_UI_LIBRARY);
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // Not freed after the setup, because the provider's code lives in this library.
        HMODULE ui = LoadLibraryW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\ZBN36WUI.DLL");
        auto get = ui != nullptr ? reinterpret_cast<GetClassObjectProc>(GetProcAddress(ui, "DllGetClassObject")) : nullptr;
        IClassFactory* factory = nullptr;
        if (get == nullptr || FAILED(get(kProviderClass, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
            return b;
        factory->CreateInstance(nullptr, IID_IPrintTicketProvider, reinterpret_cast<void**>(&b.provider));
        // The provider does not depend on this reference, so the factory can go as soon as it has
        // made one.
        factory->Release();
        OpenPrinterW(const_cast<LPWSTR>(kPrinter), &b.printer, nullptr);
        SHIMOPTS options{};
        DWORD flags = 0;
        INT count = 0;
        BSTR* namespaces = nullptr;
        if (b.provider != nullptr &&
            SUCCEEDED(b.provider->BindPrinter(b.printer, 1, &options, &flags, &count, &namespaces))) {
            // The caller owns the returned namespaces: the strings are freed first, then the array
            // that holds their pointers.
            for (INT i = 0; i < count; ++i)
                SysFreeString(namespaces[i]);
            CoTaskMemFree(namespaces);
        }
        return b;
    }();
    return bound;
}

}  // namespace

static void BM_GetPrintCapabilities(benchmark::State& state)
{
    IPrintTicketProvider* provider = Provider().provider;
    if (provider == nullptr) {
        state.SkipWithError("no provider");
        return;
    }
    for (auto _ : state) {
        // Reset in each pass, so the null test below speaks of this call alone; the release is
        // inside the timing.
        IXMLDOMDocument2* capabilities = nullptr;
        benchmark::DoNotOptimize(provider->GetPrintCapabilities(nullptr, &capabilities));
        if (capabilities != nullptr)
            capabilities->Release();
    }
}
BENCHMARK(BM_GetPrintCapabilities)->Unit(benchmark::kMillisecond);

static void BM_TicketToDevmode(benchmark::State& state)
{
    const BoundProvider& bound = Provider();
    if (bound.provider == nullptr) {
        state.SkipWithError("no provider");
        return;
    }
    // With mode 0 the call returns the size the driver needs, which includes its private data
    // after the public DEVMODEW; the second call fills a buffer of that size.
    const LONG size = DocumentPropertiesW(nullptr, bound.printer, const_cast<LPWSTR>(kPrinter), nullptr, nullptr, 0);
    std::vector<BYTE> input(size > 0 ? static_cast<size_t>(size) : 1);
    DocumentPropertiesW(nullptr, bound.printer, const_cast<LPWSTR>(kPrinter), reinterpret_cast<DEVMODEW*>(input.data()),
                        nullptr, DM_OUT_BUFFER);
    IXMLDOMDocument2* ticket = nullptr;
    CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                     reinterpret_cast<void**>(&ticket));
    BSTR text = SysAllocString(kTicket);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    // The XML is parsed once before the loop, so the timing covers the conversion and not the
    // reading of the text.
    ticket->loadXML(text, &loaded);
    SysFreeString(text);
    for (auto _ : state) {
        ULONG outSize = 0;
        DEVMODEW* out = nullptr;
        benchmark::DoNotOptimize(bound.provider->ConvertPrintTicketToDevMode(
            ticket, static_cast<ULONG>(input.size()), reinterpret_cast<DEVMODEW*>(input.data()), &outSize, &out));
        GlobalFree(out);
    }
    ticket->Release();
}
BENCHMARK(BM_TicketToDevmode)->Unit(benchmark::kMicrosecond);
