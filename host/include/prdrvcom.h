// The print-ticket provider contract between the print-schema service and a driver's
// in-process COM server: IPrintTicketProvider, version 1, in Windows's slot order.
#pragma once
#include "msxml6.h"
#include "objbase.h"
#include "wingdi.h"

// Lets the service drive a driver's ticket conversion through a table of virtual calls. It picks a
// version from GetSupportedVersions and passes it to BindPrinter, and the conversion, capability
// and validation calls then work on that binding.
enum SHIMOPTS {
    PTSHIM_DEFAULT = 0,
    PTSHIM_NOSNAPSHOT = 1,
};
typedef SHIMOPTS* PSHIMOPTS;

// The top bit is clear, so SUCCEEDED accepts this code and the next; a comparison with S_OK would
// misread both as failures.
#define S_PT_NO_CONFLICT (static_cast<HRESULT>(0x00040001))
#define S_PT_CONFLICT_RESOLVED (static_cast<HRESULT>(0x00040002))
#define E_VERSION_NOT_SUPPORTED (static_cast<HRESULT>(0x80040001))

// IUnknown fills slots 0 to 2, so GetSupportedVersions is slot 3; inserting or reordering a
// virtual shifts the later calls.
struct IPrintTicketProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetSupportedVersions(HANDLE hPrinter, INT** ppVersions, INT* cVersions) = 0;
    virtual HRESULT STDMETHODCALLTYPE BindPrinter(HANDLE hPrinter, INT version, PSHIMOPTS pOptions,
                                                  DWORD* pDevModeFlags, INT* cNamespaces, BSTR** ppNamespaces) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryDeviceNamespace(BSTR* pDefaultNamespace) = 0;
    virtual HRESULT STDMETHODCALLTYPE ConvertPrintTicketToDevMode(IXMLDOMDocument2* pPrintTicket, ULONG cbDevmodeIn,
                                                                  DEVMODEW* pDevmodeIn, ULONG* pcbDevmodeOut,
                                                                  DEVMODEW** ppDevmodeOut) = 0;
    // The ticket is a single pointer, so the result goes into the caller's document, whereas
    // GetPrintCapabilities hands one back.
    virtual HRESULT STDMETHODCALLTYPE ConvertDevModeToPrintTicket(ULONG cbDevmode, DEVMODEW* pDevmode,
                                                                  IXMLDOMDocument2* pPrintTicket) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPrintCapabilities(IXMLDOMDocument2* pPrintTicket,
                                                           IXMLDOMDocument2** ppCapabilities) = 0;
    virtual HRESULT STDMETHODCALLTYPE ValidatePrintTicket(IXMLDOMDocument2* pBaseTicket) = 0;
};

inline constexpr IID IID_IPrintTicketProvider = {0xBB5116DB, 0x0A23, 0x4C3A, {0xA6, 0xB6, 0x89, 0xE5, 0x55, 0x8D, 0xFB, 0x5D}};
