// The DOM helpers of the setting stores. Every failure reads as "absent", so a
// damaged document is walked as far as it goes and never beyond.
#include "common/stores/dom_helpers.h"

// Reads and writes attributes, fetches node text and steps through child elements for callers that
// hold raw DOM pointers. GetAttributeText empties the buffer before anything can fail, so a
// missing attribute leaves an empty string. ChildElements fetches a sibling ahead of need and
// relies on IsElementNamed to pass over text, comments and elements of other names.
BOOL GetAttributeText(IXMLDOMElement* element, const WCHAR* name, WCHAR* out, int capacity)
{
    if (capacity > 0)
        out[0] = 0;
    if (element == nullptr || capacity <= 0)
        return FALSE;
    BstrText bstrName(name);
    VARIANT value;
    VariantInit(&value);
    BOOL found = element->getAttribute(bstrName.Get(), &value) == S_OK && value.vt == VT_BSTR;
    if (found) {
        UINT length = SysStringLen(value.bstrVal);
        UINT copied = length < static_cast<UINT>(capacity - 1) ? length : static_cast<UINT>(capacity - 1);
        for (UINT i = 0; i < copied; ++i)
            out[i] = value.bstrVal[i];
        out[copied] = 0;
    }
    VariantClear(&value);
    return found;
}

HRESULT SetAttributeText(IXMLDOMElement* element, const WCHAR* name, const WCHAR* value)
{
    if (element == nullptr)
        return E_POINTER;
    BstrText bstrName(name);
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(value != nullptr ? value : u"");
    if (text.bstrVal == nullptr)
        return E_OUTOFMEMORY;
    HRESULT hr = element->setAttribute(bstrName.Get(), text);
    // Frees the BSTR made above, whether or not the attribute was set.
    VariantClear(&text);
    return hr;
}

BSTR GetNodeText(IXMLDOMNode* node)
{
    BSTR text = nullptr;
    if (node == nullptr || FAILED(node->get_text(&text)))
        return nullptr;
    return text;
}

BOOL IsElementNamed(IXMLDOMNode* node, const WCHAR* name)
{
    DOMNodeType type = NODE_INVALID;
    if (node == nullptr || FAILED(node->get_nodeType(&type)) || type != NODE_ELEMENT)
        return FALSE;
    BSTR nodeName = nullptr;
    if (FAILED(node->get_nodeName(&nodeName)) || nodeName == nullptr)
        return FALSE;
    UINT i = 0;
    // Stops at the end of the name or the first difference: for "DataTable" against a node
    // "DataTables" it stops at index 9, where the node still has an "s", so they differ.
    while (name[i] != 0 && nodeName[i] == name[i])
        ++i;
    BOOL same = name[i] == 0 && nodeName[i] == 0;
    SysFreeString(nodeName);
    return same;
}

ChildElements::ChildElements(IXMLDOMNode* parent, const WCHAR* name) : name_(name)
{
    if (parent != nullptr && parent->get_firstChild(next_.Out()) != S_OK)
        next_.Reset();
}

IXMLDOMElement* ChildElements::Next()
{
    while (next_) {
        // The sibling is fetched before the node is examined or returned, so a caller may remove
        // the returned element without losing its place in the walk.
        ComRef<IXMLDOMNode> node(next_.Detach());
        if (node->get_nextSibling(next_.Out()) != S_OK)
            next_.Reset();
        if (!IsElementNamed(node.Get(), name_))
            continue;
        IXMLDOMElement* element = nullptr;
        if (SUCCEEDED(node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&element))) &&
            element != nullptr)
            return element;
    }
    return nullptr;
}
