// The print-ticket provider's COM shell: the class factory, the provider's argument checks
// and per-call printer state, and the two process-wide counts behind DllCanUnloadNow.
#include "ui/entry/ticket_provider.h"

#include <atomic>
#include <cstddef>
#include <new>

#include "common/database/definition_views.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "ui/entry/entry_bodies.h"
#include "ui/entry/print_schema_names.h"

namespace {

// Serves the print-ticket provider as COM objects and hands the conversion work to engine
// functions. A class-object request creates a factory, the factory creates providers, and
// BindPrinter stores the printer handle that later conversion and capabilities calls use. Each of
// those calls checks its arguments, then holds a CallState that fills the provider's printer
// information for the engine and clears it on return. Factories and providers both add to this
// count in their constructors and take from it in their destructors; together with the lock count
// it decides whether the DLL may unload.
std::atomic<LONG> g_liveObjects{0};
std::atomic<LONG> g_serverLocks{0};

// The end of dmDriverExtra, which follows dmSize, so a buffer this long contains both size fields:
// 70 + 2 = 72 bytes.
constexpr size_t kDevmodeSizesEnd = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);

// A caller's DEVMODE is read only when its declared size holds its own public and private parts.
bool DevmodeFitsDeclaredSize(const DEVMODEW* devmode, ULONG declared)
{
    // Has to come first, since the size fields may be read only once the buffer is known to reach
    // past them.
    if (declared < kDevmodeSizesEnd)
        return false;
    // The sum is formed in 32 bits, so two 16-bit sizes cannot wrap. With dmSize 220 and
    // dmDriverExtra 1000, the declared size must be at least 1220.
    return static_cast<ULONG>(devmode->dmSize) + devmode->dmDriverExtra <= declared &&
           devmode->dmSize >= kDevmodeSizesEnd;
}

// The printer information and its view for the length of one provider call.
class CallState {
public:
    // The results go into the provider's own fields, because the engines receive only the provider
    // and read the state from there.
    explicit CallState(PrintTicketProvider* provider) : provider_(provider)
    {
        // Fetched before the view, which is constructed from it.
        provider_->printerInfo = GetPrinterInfo2(provider_->printer);
        provider_->printerInfos = new (std::nothrow) PrinterInfoView(provider_->printer, provider_->printerInfo);
    }
    ~CallState()
    {
        // Reverse order of the constructor: the view goes before the information it was built
        // from. Both fields are then cleared, so no pointer to freed memory remains between calls.
        delete provider_->printerInfos;
        provider_->printerInfos = nullptr;
        MemFree(provider_->printerInfo);
        provider_->printerInfo = nullptr;
    }
    // A copy would free the same printer information and view a second time.
    CallState(const CallState&) = delete;
    CallState& operator=(const CallState&) = delete;

private:
    PrintTicketProvider* provider_;
};

}  // namespace

// Only an empty root element with its namespace declarations. The header's extern declaration
// gives this const array external linkage, which it would not have by default.
const WCHAR kCapabilitiesSkeleton[] =
    u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    u"<psf:PrintCapabilities"
    u" xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\""
    u" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    u" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
    u" version=\"1\""
    u" xmlns:ns0000=\"http://schemas.zbn36.example.com/print/2008/03/xps\""
    u" xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\">"
    u"</psf:PrintCapabilities>";

LONG ProviderLiveObjects()
{
    return g_liveObjects.load();
}

LONG ProviderServerLocks()
{
    return g_serverLocks.load();
}

// --- the exports

HRESULT DoDllCanUnloadNow()
{
    // Either count alone keeps the DLL loaded: a live factory or provider, or a lock taken through
    // LockServer.
    return g_liveObjects.load() != 0 || g_serverLocks.load() != 0 ? S_FALSE : S_OK;
}

HRESULT DoDllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualGUID(rclsid, CLSID_PrintTicketProvider))
        return CLASS_E_CLASSNOTAVAILABLE;
    // A new factory starts with one reference, held by this function.
    auto* factory = new (std::nothrow) ProviderClassFactory();
    if (factory == nullptr)
        return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(riid, ppv);
    // Gives up the creating reference. After a successful QueryInterface the caller's reference
    // remains; after a failed one this call destroys the factory, so no path needs a separate
    // delete.
    factory->Release();
    return hr;
}

// --- the class factory

ProviderClassFactory::ProviderClassFactory()
{
    ++g_liveObjects;
}

ProviderClassFactory::~ProviderClassFactory()
{
    --g_liveObjects;
}

HRESULT ProviderClassFactory::QueryInterface(REFIID riid, void** ppvObject)
{
    if (ppvObject == nullptr)
        return E_POINTER;
    *ppvObject = nullptr;
    if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IClassFactory))
        return E_NOINTERFACE;
    // The reference belongs to the caller, who must release it.
    AddRef();
    *ppvObject = static_cast<IClassFactory*>(this);
    return S_OK;
}

ULONG ProviderClassFactory::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&references));
}

ULONG ProviderClassFactory::Release()
{
    // The result is kept in a local because the member no longer exists after delete this. The
    // interlocked result also ensures that just one thread sees zero.
    const LONG left = InterlockedDecrement(&references);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

HRESULT ProviderClassFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject)
{
    if (ppvObject == nullptr)
        return E_POINTER;
    *ppvObject = nullptr;
    // The provider cannot be part of an outer object, so a request to aggregate it is refused
    // before anything is created.
    if (pUnkOuter != nullptr)
        return CLASS_E_NOAGGREGATION;
    auto* provider = new (std::nothrow) PrintTicketProvider();
    if (provider == nullptr)
        return E_OUTOFMEMORY;
    const HRESULT hr = provider->QueryInterface(riid, ppvObject);
    // Same reference pattern as in DoDllGetClassObject: an unsupported riid leaves no reference,
    // and the provider is destroyed here.
    provider->Release();
    return hr;
}

HRESULT ProviderClassFactory::LockServer(BOOL fLock)
{
    // Locks are counted, so each TRUE call needs its own FALSE call before the DLL may unload.
    if (fLock)
        ++g_serverLocks;
    else
        --g_serverLocks;
    return S_OK;
}

// --- the provider

PrintTicketProvider::PrintTicketProvider()
{
    ++g_liveObjects;
}

PrintTicketProvider::~PrintTicketProvider()
{
    --g_liveObjects;
}

HRESULT PrintTicketProvider::QueryInterface(REFIID riid, void** ppvObject)
{
    if (ppvObject == nullptr)
        return E_POINTER;
    *ppvObject = nullptr;
    if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IPrintTicketProvider))
        return E_NOINTERFACE;
    AddRef();
    *ppvObject = static_cast<IPrintTicketProvider*>(this);
    return S_OK;
}

ULONG PrintTicketProvider::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&references));
}

ULONG PrintTicketProvider::Release()
{
    const LONG left = InterlockedDecrement(&references);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

HRESULT PrintTicketProvider::GetSupportedVersions(HANDLE, INT** ppVersions, INT* cVersions)
{
    // The array comes from CoTaskMemAlloc, so the caller frees it with CoTaskMemFree. Its single
    // entry, 1, must agree with the version BindPrinter accepts.
    if (ppVersions == nullptr || cVersions == nullptr)
        return E_INVALIDARG;
    *ppVersions = static_cast<INT*>(CoTaskMemAlloc(sizeof(INT)));
    if (*ppVersions == nullptr) {
        *cVersions = 0;
        return E_OUTOFMEMORY;
    }
    (*ppVersions)[0] = 1;
    *cVersions = 1;
    return S_OK;
}

HRESULT PrintTicketProvider::BindPrinter(HANDLE hPrinter, INT version, PSHIMOPTS pOptions, DWORD*,
                                         INT* cNamespaces, BSTR** ppNamespaces)
{
    if (hPrinter == nullptr || pOptions == nullptr || cNamespaces == nullptr || ppNamespaces == nullptr)
        return E_INVALIDARG;
    *ppNamespaces = nullptr;
    *cNamespaces = 0;
    // The outputs are already cleared here, so a refused version reports no namespaces and leaves
    // the stored printer as it was.
    if (version != 1)
        return E_VERSION_NOT_SUPPORTED;
    // The handle is stored for the later calls, so the caller has to keep it open while the
    // provider uses it.
    printer = hPrinter;
    *pOptions = PTSHIM_DEFAULT;
    BSTR* slots = static_cast<BSTR*>(CoTaskMemAlloc(sizeof(BSTR)));
    if (slots == nullptr)
        return S_OK;  // bound, with no private namespaces to report
    slots[0] = SysAllocString(PrivateSchemaNamespace);
    *ppNamespaces = slots;
    *cNamespaces = 1;
    return S_OK;
}

HRESULT PrintTicketProvider::QueryDeviceNamespace(BSTR* pDefaultNamespace)
{
    if (pDefaultNamespace == nullptr)
        return E_INVALIDARG;
    *pDefaultNamespace = SysAllocString(PrivateSchemaNamespace);
    // The caller owns the string and frees it with SysFreeString.
    return *pDefaultNamespace != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT PrintTicketProvider::ConvertPrintTicketToDevMode(IXMLDOMDocument2* pPrintTicket, ULONG cbDevmodeIn,
                                                         DEVMODEW* pDevmodeIn, ULONG* pcbDevmodeOut,
                                                         DEVMODEW** ppDevmodeOut)
{
    if (pPrintTicket == nullptr || cbDevmodeIn == 0 || pDevmodeIn == nullptr || pcbDevmodeOut == nullptr ||
        ppDevmodeOut == nullptr)
        return E_INVALIDARG;
    *ppDevmodeOut = nullptr;
    *pcbDevmodeOut = 0;
    // The outputs are cleared before this check, so a DEVMODE refused for its size leaves a null
    // pointer and a size of 0.
    if (!DevmodeFitsDeclaredSize(pDevmodeIn, cbDevmodeIn))
        return E_INVALIDARG;
    // Must be a named object: a temporary would end with this statement, and the engine would find
    // the printer fields already cleared.
    CallState call(this);
    return PrintTicketToDevMode(this, pPrintTicket, cbDevmodeIn, pDevmodeIn, pcbDevmodeOut, ppDevmodeOut);
}

HRESULT PrintTicketProvider::ConvertDevModeToPrintTicket(ULONG cbDevmode, DEVMODEW* pDevmode,
                                                         IXMLDOMDocument2* pPrintTicket)
{
    if (cbDevmode == 0 || pDevmode == nullptr || pPrintTicket == nullptr)
        return E_INVALIDARG;
    if (!DevmodeFitsDeclaredSize(pDevmode, cbDevmode))
        return E_INVALIDARG;
    CallState call(this);
    const HRESULT hr = DevModeToPrintTicket(this, cbDevmode, pDevmode, pPrintTicket);
    // S_FALSE from the engine also counts as success and is reported as plain S_OK; failures pass
    // through unchanged.
    return hr == S_FALSE ? S_OK : hr;
}

HRESULT PrintTicketProvider::GetPrintCapabilities(IXMLDOMDocument2* pPrintTicket, IXMLDOMDocument2** ppCapabilities)
{
    if (ppCapabilities == nullptr)
        return E_INVALIDARG;
    *ppCapabilities = nullptr;
    IXMLDOMDocument2* capabilities = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                                   reinterpret_cast<void**>(&capabilities)))) {
        BSTR skeleton = SysAllocString(kCapabilitiesSkeleton);
        VARIANT_BOOL loaded = VARIANT_FALSE;
        capabilities->loadXML(skeleton, &loaded);
        SysFreeString(skeleton);
    }
    // The caller owns the document, also when the build below fails.
    *ppCapabilities = capabilities;
    // The provider outlives the call, so a paper size taken from an earlier ticket is cleared
    // before this build.
    ticketPaperSize = 0;
    CallState call(this);
    // The ticket is optional here; without one the capabilities are built from the provider's
    // state alone.
    if (pPrintTicket != nullptr)
        return BuildPrintCapabilitiesForTicket(this, pPrintTicket, capabilities);
    return BuildPrintCapabilities(this, capabilities);
}

HRESULT PrintTicketProvider::ValidatePrintTicket(IXMLDOMDocument2* pBaseTicket)
{
    if (pBaseTicket == nullptr)
        return E_INVALIDARG;
    return S_PT_NO_CONFLICT;
}
