// The namespaces of the print-schema documents the provider reads and writes.
#pragma once
#include <windows.h>

// The public Print Schema and XML Schema namespaces, bound to psf, psk, xsi and xsd.
inline constexpr WCHAR kPsfUri[] = u"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
inline constexpr WCHAR kPskUri[] = u"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";
inline constexpr WCHAR kXsiUri[] = u"http://www.w3.org/2001/XMLSchema-instance";
inline constexpr WCHAR kXsdUri[] = u"http://www.w3.org/2001/XMLSchema";
// The driver's own features, options and properties: prefix "ns0000" in every document written.
inline constexpr WCHAR PrivateSchemaNamespace[] = u"http://schemas.zbn36.example.com/print/2008/03/xps";
