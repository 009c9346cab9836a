// The print-ticket provider: the UI library's in-process COM server for the print-schema
// service. The conversion and capabilities engines read the provider's per-call state.
#pragma once
#include <prdrvcom.h>
#include <windows.h>

class PrinterInfoView;

// {46AC151B-8490-4531-96CC-55BF2BF19E11}
inline constexpr CLSID CLSID_PrintTicketProvider = {0x46AC151B, 0x8490, 0x4531, {0x96, 0xCC, 0x55, 0xBF, 0x2B, 0xF1, 0x9E, 0x11}};

class ProviderClassFactory final : public IClassFactory {
public:
    ProviderClassFactory();
    virtual ~ProviderClassFactory();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override;

    LONG references = 1;
};

class PrintTicketProvider final : public IPrintTicketProvider {
public:
    PrintTicketProvider();
    virtual ~PrintTicketProvider();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetSupportedVersions(HANDLE hPrinter, INT** ppVersions, INT* cVersions) override;
    HRESULT STDMETHODCALLTYPE BindPrinter(HANDLE hPrinter, INT version, PSHIMOPTS pOptions, DWORD* pDevModeFlags,
                                          INT* cNamespaces, BSTR** ppNamespaces) override;
    HRESULT STDMETHODCALLTYPE QueryDeviceNamespace(BSTR* pDefaultNamespace) override;
    HRESULT STDMETHODCALLTYPE ConvertPrintTicketToDevMode(IXMLDOMDocument2* pPrintTicket, ULONG cbDevmodeIn,
                                                          DEVMODEW* pDevmodeIn, ULONG* pcbDevmodeOut,
                                                          DEVMODEW** ppDevmodeOut) override;
    HRESULT STDMETHODCALLTYPE ConvertDevModeToPrintTicket(ULONG cbDevmode, DEVMODEW* pDevmode,
                                                          IXMLDOMDocument2* pPrintTicket) override;
    HRESULT STDMETHODCALLTYPE GetPrintCapabilities(IXMLDOMDocument2* pPrintTicket,
                                                   IXMLDOMDocument2** ppCapabilities) override;
    HRESULT STDMETHODCALLTYPE ValidatePrintTicket(IXMLDOMDocument2* pBaseTicket) override;

    LONG references = 1;
    HANDLE printer = nullptr;                    // BindPrinter's; the caller's, never closed
    PRINTER_INFO_2W* printerInfo = nullptr;      // during one call only
    PrinterInfoView* printerInfos = nullptr;     // during one call only
    // Taken from a ticket by GetPrintCapabilities for the imageable area.
    SHORT ticketOrientation = 0;
    SHORT ticketPaperSize = 0;
    SHORT ticketPaperLength = 0;
    SHORT ticketPaperWidth = 0;
};

// The capabilities skeleton GetPrintCapabilities fills.
extern const WCHAR kCapabilitiesSkeleton[];

// The engines behind the provider's methods.
HRESULT PrintTicketToDevMode(PrintTicketProvider* provider, IXMLDOMDocument2* ticket, ULONG cbDevmodeIn,
                             DEVMODEW* pDevmodeIn, ULONG* pcbDevmodeOut, DEVMODEW** ppDevmodeOut);
HRESULT DevModeToPrintTicket(PrintTicketProvider* provider, ULONG cbDevmode, DEVMODEW* pDevmode,
                             IXMLDOMDocument2* ticket);
HRESULT BuildPrintCapabilities(PrintTicketProvider* provider, IXMLDOMDocument2* capabilities);
HRESULT BuildPrintCapabilitiesForTicket(PrintTicketProvider* provider, IXMLDOMDocument2* ticket,
                                        IXMLDOMDocument2* capabilities);

// The live-object and server-lock counts (DllCanUnloadNow answers from them).
LONG ProviderLiveObjects();
LONG ProviderServerLocks();
