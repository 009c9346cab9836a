// The MSXML SAX2 reader shape: content-handler callbacks receive counted
// UTF-16 strings that are not NUL-terminated; a failing callback stops the parse.
#pragma once
#include "objbase.h"

struct ISAXLocator : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE getColumnNumber(int* pnColumn) = 0;
    virtual HRESULT STDMETHODCALLTYPE getLineNumber(int* pnLine) = 0;
};

struct ISAXAttributes : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE getLength(int* pnLength) = 0;
    virtual HRESULT STDMETHODCALLTYPE getURI(int nIndex, const WCHAR** ppwchUri, int* pcchUri) = 0;
    virtual HRESULT STDMETHODCALLTYPE getLocalName(int nIndex, const WCHAR** ppwchLocalName, int* pcchLocalName) = 0;
    virtual HRESULT STDMETHODCALLTYPE getQName(int nIndex, const WCHAR** ppwchQName, int* pcchQName) = 0;
    virtual HRESULT STDMETHODCALLTYPE getValue(int nIndex, const WCHAR** ppwchValue, int* pcchValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE getValueFromQName(const WCHAR* pwchQName, int cchQName, const WCHAR** ppwchValue,
                                                        int* pcchValue) = 0;
};

struct ISAXContentHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE putDocumentLocator(ISAXLocator* pLocator) = 0;
    virtual HRESULT STDMETHODCALLTYPE startDocument() = 0;
    virtual HRESULT STDMETHODCALLTYPE endDocument() = 0;
    virtual HRESULT STDMETHODCALLTYPE startPrefixMapping(const WCHAR* pwchPrefix, int cchPrefix, const WCHAR* pwchUri,
                                                         int cchUri) = 0;
    virtual HRESULT STDMETHODCALLTYPE endPrefixMapping(const WCHAR* pwchPrefix, int cchPrefix) = 0;
    virtual HRESULT STDMETHODCALLTYPE startElement(const WCHAR* pwchNamespaceUri, int cchNamespaceUri,
                                                   const WCHAR* pwchLocalName, int cchLocalName, const WCHAR* pwchQName,
                                                   int cchQName, ISAXAttributes* pAttributes) = 0;
    virtual HRESULT STDMETHODCALLTYPE endElement(const WCHAR* pwchNamespaceUri, int cchNamespaceUri,
                                                 const WCHAR* pwchLocalName, int cchLocalName, const WCHAR* pwchQName,
                                                 int cchQName) = 0;
    virtual HRESULT STDMETHODCALLTYPE characters(const WCHAR* pwchChars, int cchChars) = 0;
    virtual HRESULT STDMETHODCALLTYPE ignorableWhitespace(const WCHAR* pwchChars, int cchChars) = 0;
    virtual HRESULT STDMETHODCALLTYPE processingInstruction(const WCHAR* pwchTarget, int cchTarget,
                                                            const WCHAR* pwchData, int cchData) = 0;
    virtual HRESULT STDMETHODCALLTYPE skippedEntity(const WCHAR* pwchName, int cchName) = 0;
};

struct ISAXXMLReader : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE getContentHandler(ISAXContentHandler** ppHandler) = 0;
    virtual HRESULT STDMETHODCALLTYPE putContentHandler(ISAXContentHandler* pHandler) = 0;
    // Reads a local file (a Windows path in the sandbox); no network, no external entities.
    virtual HRESULT STDMETHODCALLTYPE parseURL(const WCHAR* pwchUrl) = 0;
};

inline constexpr CLSID CLSID_SAXXMLReader = {0x079AA557, 0x4A18, 0x424A, {0x8E, 0xEE, 0xE3, 0x9F, 0x0A, 0x8D, 0x41, 0xB9}};
inline constexpr IID IID_ISAXXMLReader = {0xA4F96ED0, 0xF829, 0x476E, {0x81, 0xC0, 0xCD, 0xC7, 0xBD, 0x2A, 0x08, 0x02}};
inline constexpr IID IID_ISAXContentHandler = {0x1545CDFA, 0x9E4E, 0x4497, {0xA8, 0xA4, 0x2B, 0xF7, 0xD0, 0x11, 0x2C, 0x44}};
inline constexpr IID IID_ISAXAttributes = {0xF078ABE1, 0x45D2, 0x4832, {0x91, 0xEA, 0x44, 0x66, 0xCE, 0x2F, 0x25, 0xC9}};
