// Least bodies of the print-ticket engines whose work is not built yet; ui/README.md lists them.
#include "ui/entry/ticket_provider.h"

HRESULT PrintTicketToDevMode(PrintTicketProvider*, IXMLDOMDocument2*, ULONG, DEVMODEW*, ULONG*, DEVMODEW**)
{
    return E_NOTIMPL;
}

HRESULT DevModeToPrintTicket(PrintTicketProvider*, ULONG, DEVMODEW*, IXMLDOMDocument2*)
{
    return E_NOTIMPL;
}

HRESULT BuildPrintCapabilities(PrintTicketProvider*, IXMLDOMDocument2* capabilities)
{
    return capabilities != nullptr ? S_OK : E_INVALIDARG;
}

HRESULT BuildPrintCapabilitiesForTicket(PrintTicketProvider* provider, IXMLDOMDocument2*,
                                        IXMLDOMDocument2* capabilities)
{
    return BuildPrintCapabilities(provider, capabilities);
}
