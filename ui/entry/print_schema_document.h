// The one way the print-ticket provider reads and writes PrintTicket and PrintCapabilities
// documents. Qualified names in `name` and `xsi:type` texts are made and resolved through
// the object's namespace manager only; elements are matched by the DOM's own namespaces.
//
// Results: HRESULTs; the finders give S_OK (0) found and S_FALSE (1) not found. Elements and
// texts handed out are the caller's to Release / SysFreeString.
#pragma once
#include <msxml6.h>
#include <windows.h>

// Gives the print-ticket code one wrapper around an MSXML document, addressing schema elements by
// (namespace, local name) pairs instead of ready-made prefixed strings. Init takes the document,
// and the creating and finding calls work on nodes of it that the caller passes in, or on the root
// where a method has no parent parameter. The object keeps raw COM pointers to the document, its
// root element and a namespace manager, which start null and are given up through
// ReleaseInterfaces, either directly or by the destructor. A prefix counter is kept alongside
// them, so naming state belongs to one object and one document at a time.
class PrintSchemaDocument {
public:
    PrintSchemaDocument() = default;
    // Runs on an object whose Init failed or was never called too, so ReleaseInterfaces has to
    // cope with null pointers and with having been called before. Being virtual, it also lets a
    // derived object be deleted through this type.
    virtual ~PrintSchemaDocument() { ReleaseInterfaces(); }
    // A member-wise copy would hold the same raw interface pointers without a reference of its
    // own, and both destructors would then release them.
    PrintSchemaDocument(const PrintSchemaDocument&) = delete;
    PrintSchemaDocument& operator=(const PrintSchemaDocument&) = delete;

    HRESULT Init(IXMLDOMDocument2* document);
    void ReleaseInterfaces();
    // Lends the stored pointer without AddRef, so unlike the elements returned through out
    // parameters it must not be released by the caller. It is null before Init, and not to be used
    // after ReleaseInterfaces unless the caller took its own reference.
    IXMLDOMElement* Root() const { return root_; }

    // Names.
    HRESULT UriToPrefix(const WCHAR* uri, BSTR* prefix);
    HRESULT PrefixToUri(IXMLDOMNode* node, const WCHAR* qualified, BSTR* uri);
    HRESULT LocalPart(const WCHAR* qualified, BSTR* local);
    HRESULT MakeQName(IXMLDOMNode* node, const WCHAR* uri, const WCHAR* local, BSTR* qualified);
    HRESULT DeclarePrefix(IXMLDOMNode* node, const WCHAR* uri, BSTR* prefix);
    HRESULT SetAttribute(IXMLDOMElement* element, const WCHAR* name, const WCHAR* nameSpace, const WCHAR* value);
    HRESULT RemoveChild(IXMLDOMNode* node);

    // Creating: one psf element under a parent, named by (namespace, name).
    HRESULT CreateElement(IXMLDOMNode* parent, const WCHAR* local, IXMLDOMElement** out);
    HRESULT CreateNamedElement(IXMLDOMNode* parent, const WCHAR* local, const WCHAR* nameSpace, const WCHAR* name,
                               IXMLDOMElement** out, BOOL constrained);
    HRESULT CreateFeature(IXMLDOMNode* parent, const WCHAR* nameSpace, const WCHAR* name, IXMLDOMElement** out);
    HRESULT CreateFeatureWithDisplayName(const WCHAR* nameSpace, const WCHAR* name, const WCHAR* display,
                                         IXMLDOMElement** out);
    HRESULT CreatePickOneFeature(const WCHAR* nameSpace, const WCHAR* name, const WCHAR* display, IXMLDOMElement** out);
    HRESULT CreateOption(IXMLDOMNode* parent, const WCHAR* nameSpace, const WCHAR* name, IXMLDOMElement** out,
                         BOOL constrained);
    HRESULT CreateOptionWithDisplayName(IXMLDOMNode* parent, const WCHAR* nameSpace, const WCHAR* name,
                                        const WCHAR* display, IXMLDOMElement** out);
    HRESULT CreateParameterDef(const WCHAR* nameSpace, const WCHAR* name, IXMLDOMElement** out);
    HRESULT CreateParameterInit(const WCHAR* nameSpace, const WCHAR* name, const WCHAR* text);
    HRESULT CreateProperty(IXMLDOMNode* parent, const WCHAR* nameSpace, const WCHAR* name, const WCHAR* valueType,
                           const WCHAR* valueNameSpace, const WCHAR* text);
    HRESULT CreateScoredProperty(IXMLDOMNode* parent, const WCHAR* nameSpace, const WCHAR* name,
                                 const WCHAR* valueType, const WCHAR* unused, const WCHAR* text);
    HRESULT CreateScoredPropertyRef(IXMLDOMNode* parent, const WCHAR* nameSpace, const WCHAR* name,
                                    const WCHAR* referenceNameSpace, const WCHAR* referenceName);
    HRESULT CreateValue(IXMLDOMNode* parent, const WCHAR* type, IXMLDOMElement** out);
    HRESULT SetValue(IXMLDOMNode* parent, const WCHAR* type, const WCHAR* qnameNameSpace, const WCHAR* text);

    // Finding.
    HRESULT FindNamedChild(IXMLDOMNode* parent, const WCHAR* elementNameSpace, const WCHAR* elementLocal,
                           const WCHAR* nameUri, const WCHAR* nameLocal, IXMLDOMElement** out);
    // Not found is S_FALSE, which SUCCEEDED() accepts, so compare the result with S_OK before
    // using the element. The same holds for the other finders.
    HRESULT FindFirstChild(IXMLDOMNode* parent, const WCHAR* elementNameSpace, const WCHAR* elementLocal,
                           IXMLDOMElement** out);
    HRESULT FindIntegerValue(IXMLDOMNode* parent, const WCHAR* elementNameSpace, const WCHAR* elementLocal,
                             const WCHAR* attributeName, const WCHAR* typeUri, const WCHAR* typeLocal,
                             IXMLDOMElement** out);
    HRESULT GetNameAttribute(IXMLDOMElement* element, BSTR* uri, BSTR* local);
    HRESULT GetQNameAttribute(IXMLDOMElement* element, const WCHAR* attribute, BSTR* uri, BSTR* local);
    HRESULT GetScoredPropertyValue(IXMLDOMNode* option, const WCHAR* local, BSTR* text);
    HRESULT GetParameterInitValue(const WCHAR* uri, const WCHAR* local, BSTR* text);
    HRESULT GetFeatureOption(const WCHAR* uri, const WCHAR* local, BSTR* optionLocal, IXMLDOMElement** option,
                             IXMLDOMElement** feature);

private:
    HRESULT ReplaceRootChild(const WCHAR* local, const WCHAR* nameSpace, const WCHAR* name, IXMLDOMElement** out);
    HRESULT IntegerValueText(IXMLDOMNode* parent, BSTR* text);

    // Raw pointers rather than smart ones: any new interface member needs a null initializer here
    // and its own release in ReleaseInterfaces.
    IXMLDOMDocument2* document_ = nullptr;
    IXMLDOMElement* root_ = nullptr;
    IMXNamespaceManager* manager_ = nullptr;
    // Per object, not static, so prefixes made for one document do not advance the numbering of
    // another.
    UINT nextPrefix_ = 0;
};
