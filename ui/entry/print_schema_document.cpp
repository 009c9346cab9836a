// The print-schema document over the host DOM and an MSXML 6 namespace manager.
#include "ui/entry/print_schema_document.h"

#include <objbase.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/stores/dom_helpers.h"
#include "ui/entry/print_schema_names.h"

namespace {

// The Win32 arithmetic overflow error in HRESULT form, which MakeQName returns when the combined
// length of a name does not fit.
constexpr HRESULT kArithmeticOverflow = static_cast<HRESULT>(0x80070216);
// MakeQName refuses a prefix or local part of this many characters or more, so 9999 is the longest
// length accepted.
constexpr size_t kMaxNamePart = 10000;
// DeclarePrefix gives up once its counter reaches this value. The last number it can use is 65534,
// or FFFE, so four hex digits are enough and a generated prefix stays six characters long.
constexpr UINT kPrefixLimit = 65535;

// Counts UTF-16 units up to the terminator, not characters as a reader sees them. The pointer must
// not be null.
size_t Length(const WCHAR* text)
{
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

// A null on either side counts as an empty string, so a node whose namespace comes back as a null
// BSTR matches u"". The left side is compared over its full BSTR length, the right side up to its
// terminator.
bool Equal(BSTR a, const WCHAR* b)
{
    const std::u16string_view left = a != nullptr ? std::u16string_view(a, SysStringLen(a)) : std::u16string_view();
    return left == std::u16string_view(b != nullptr ? b : u"");
}

// The caller owns the new string. An empty text still yields an allocated, empty BSTR, so a null
// *out means that memory ran out.
HRESULT NewBstr(std::u16string_view text, BSTR* out)
{
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// The element interface of a node, or null.
IXMLDOMElement* AsElement(IXMLDOMNode* node)
{
    // A successful QueryInterface adds a reference, and the caller takes it over; the callers put
    // the result straight into a ComRef.
    IXMLDOMElement* element = nullptr;
    if (node == nullptr || FAILED(node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&element))))
        return nullptr;
    return element;
}

// Hands out an element when the caller asked for it; releases it otherwise.
void HandOut(ComRef<IXMLDOMElement>& element, IXMLDOMElement** out)
{
    // Once detached, the ComRef is empty, so callers hand out as their last step before returning
    // success.
    if (out != nullptr)
        *out = element.Detach();
}

// The first element child of parent with that namespace and local name that `accept` takes:
// S_OK and the element in *out (when asked for), S_FALSE when none, or the failing DOM call's result.
template <typename Accept>
HRESULT WalkChildElements(IXMLDOMNode* parent, const WCHAR* nameSpace, const WCHAR* local, IXMLDOMElement** out,
                          Accept accept)
{
    // *out is written on a match and left alone otherwise, so the public callers clear it before
    // they start the walk.
    ComRef<IXMLDOMNodeList> children;
    HRESULT hr = parent->get_childNodes(children.Out());
    if (FAILED(hr))
        return hr;
    LONG count = 0;
    hr = children->get_length(&count);
    if (FAILED(hr))
        return hr;
    // The count is read once, before the loop, so `accept` must not add or remove children of this
    // parent while the walk runs.
    for (LONG i = 0; i < count; ++i) {
        ComRef<IXMLDOMNode> child;
        hr = children->get_item(i, child.Out());
        if (FAILED(hr))
            return hr;
        DOMNodeType type = NODE_INVALID;
        // A call that succeeds but delivers no node is turned into E_FAIL, which keeps the null
        // from being dereferenced below.
        hr = child ? child->get_nodeType(&type) : E_FAIL;
        if (FAILED(hr))
            return hr;
        // Text, comments and other non-element children are passed over without ending the walk.
        if (type != NODE_ELEMENT)
            continue;
        BstrOut base;
        BstrOut uri;
        hr = child->get_baseName(base.Out());
        if (SUCCEEDED(hr))
            hr = child->get_namespaceURI(uri.Out());
        if (FAILED(hr))
            return hr;
        // The match is on namespace URI and local name, so the prefix an element happens to use in
        // the document plays no part.
        if (!Equal(base.Get(), local) || !Equal(uri.Get(), nameSpace))
            continue;
        ComRef<IXMLDOMElement> element(AsElement(child.Get()));
        if (!element)
            return E_NOINTERFACE;
        // The walk stops at the first accepted element, so document order decides between several
        // candidates.
        if (accept(element.Get())) {
            HandOut(element, out);
            return S_OK;
        }
    }
    return S_FALSE;
}

}  // namespace

// Binds the object to a document and must succeed before the other operations that use the
// document, its root or the manager. On success the object holds its own references to these
// three; on failure it holds none, and the null checks elsewhere then answer E_INVALIDARG.
HRESULT PrintSchemaDocument::Init(IXMLDOMDocument2* document)
{
    if (document == nullptr)
        return E_INVALIDARG;
    // Drops what an earlier Init left behind, since the pointers are overwritten below without
    // being released.
    ReleaseInterfaces();
    document_ = document;
    document_->AddRef();
    HRESULT hr = CoCreateInstance(CLSID_MXNamespaceManager60, nullptr, CLSCTX_INPROC_SERVER, IID_IMXNamespaceManager,
                                  reinterpret_cast<void**>(&manager_));
    if (SUCCEEDED(hr)) {
        // These prefixes are entered in the manager, not written into the document. They make
        // UriToPrefix answer "psk" for kPskUri, for example, so MakeQName need not invent a prefix
        // for the usual namespaces.
        manager_->declarePrefix(u"psf", kPsfUri);
        manager_->declarePrefix(u"psk", kPskUri);
        manager_->declarePrefix(u"ns0000", PrivateSchemaNamespace);
        manager_->declarePrefix(u"xsi", kXsiUri);
        hr = manager_->declarePrefix(u"xsd", kXsdUri);
    }
    if (SUCCEEDED(hr)) {
        hr = document_->get_documentElement(&root_);
        // A document without a root has nothing to read or write into.
        if (hr == S_FALSE || root_ == nullptr)
            hr = E_FAIL;
    }
    if (FAILED(hr))
        ReleaseInterfaces();
    return hr;
}

// Can be called repeatedly: the pointers are null afterwards, so a second call releases nothing.
void PrintSchemaDocument::ReleaseInterfaces()
{
    if (root_ != nullptr)
        root_->Release();
    if (manager_ != nullptr)
        manager_->Release();
    if (document_ != nullptr)
        document_->Release();
    root_ = nullptr;
    manager_ = nullptr;
    document_ = nullptr;
}

// --- names

HRESULT PrintSchemaDocument::UriToPrefix(const WCHAR* uri, BSTR* prefix)
{
    // Looks a prefix up in the manager. S_FALSE with a null *prefix means that none is declared,
    // which MakeQName takes as the signal to declare one; it is not an error.
    if (uri == nullptr || prefix == nullptr || manager_ == nullptr)
        return E_INVALIDARG;
    *prefix = nullptr;
    int length = 0;
    // With no buffer the manager reports the length needed, and the second call fills a buffer of
    // that size. Index 0 asks for the first prefix if a URI has several.
    HRESULT hr = manager_->getPrefix(uri, 0, nullptr, &length);
    if (hr == E_FAIL || hr == S_FALSE)
        return S_FALSE;
    if (FAILED(hr))
        return hr;
    // At least one zeroed character is allocated, so data() is a valid terminated string even when
    // the reported length is 0.
    std::vector<WCHAR> buffer(static_cast<size_t>(length > 0 ? length : 1));
    hr = manager_->getPrefix(uri, 0, buffer.data(), &length);
    if (hr == E_FAIL || hr == S_FALSE)
        return S_FALSE;
    if (FAILED(hr))
        return hr;
    return NewBstr(buffer.data(), prefix);
}

// Resolves the prefix of a qualified name through the manager's declarations, with no context node
// passed along. "psk:PickOne" looks up "psk" and yields kPskUri; a name without a colon looks up
// the empty prefix.
HRESULT PrintSchemaDocument::PrefixToUri(IXMLDOMNode* node, const WCHAR* qualified, BSTR* uri)
{
    if (node == nullptr || qualified == nullptr || uri == nullptr || manager_ == nullptr)
        return E_INVALIDARG;
    *uri = nullptr;
    const std::u16string_view text(qualified);
    const size_t colon = text.find(u':');
    // The prefix is copied because getURI needs a terminated string, and a view into the middle of
    // the name has no terminator after the prefix.
    const std::u16string prefix(colon == std::u16string_view::npos ? std::u16string_view() : text.substr(0, colon));
    int length = 0;
    HRESULT hr = manager_->getURI(prefix.c_str(), nullptr, nullptr, &length);
    // Results other than S_OK, S_FALSE included, go back with *uri still null, so callers must
    // compare with S_OK rather than use SUCCEEDED.
    if (hr != S_OK)
        return hr;
    std::vector<WCHAR> buffer(static_cast<size_t>(length > 0 ? length : 1));
    hr = manager_->getURI(prefix.c_str(), nullptr, buffer.data(), &length);
    if (hr != S_OK)
        return hr;
    return NewBstr(buffer.data(), uri);
}

HRESULT PrintSchemaDocument::LocalPart(const WCHAR* qualified, BSTR* local)
{
    if (qualified == nullptr || local == nullptr)
        return E_INVALIDARG;
    const std::u16string_view text(qualified);
    const size_t colon = text.find(u':');
    // The split is at the first colon: in "psk:Manual" it sits at index 3, so the text from index
    // 4, "Manual", is returned. Without a colon the whole text is the local part.
    return NewBstr(colon == std::u16string_view::npos ? text : text.substr(colon + 1), local);
}

// Builds "prefix:local" for a namespace. Calling it may change the document: a URI the manager
// does not know gets a new prefix, declared on the root element by DeclarePrefix.
HRESULT PrintSchemaDocument::MakeQName(IXMLDOMNode* node, const WCHAR* uri, const WCHAR* local, BSTR* qualified)
{
    if (node == nullptr || uri == nullptr || local == nullptr || qualified == nullptr)
        return E_INVALIDARG;
    *qualified = nullptr;
    BstrOut prefix;
    HRESULT hr = UriToPrefix(uri, prefix.Out());
    if (hr == S_FALSE)
        hr = DeclarePrefix(node, uri, prefix.Out());
    if (FAILED(hr))
        return hr;
    const size_t prefixLength = SysStringLen(prefix.Get());
    const size_t localLength = Length(local);
    if (prefixLength >= kMaxNamePart || localLength >= kMaxNamePart)
        return E_INVALIDARG;
    // The 2 stands for the colon and the terminator, so "psk" and "PickOne" give 3 + 7 + 2 = 12.
    const size_t total = prefixLength + localLength + 2;
    if (total < prefixLength || total > 0xFFFFFFFFu)
        return kArithmeticOverflow;
    std::u16string text;
    // An empty prefix gives the bare local name, without a leading colon.
    if (prefixLength != 0) {
        text.assign(prefix.Get(), prefixLength);
        text += u':';
    }
    text += local;
    return NewBstr(text, qualified);
}

// Invents a prefix for a URI and makes it known in two places: as an xmlns attribute on the root,
// so that it is in scope throughout the document, and in the manager, so that the next UriToPrefix
// finds it. The node passed in is checked for null but does not decide where the declaration goes.
HRESULT PrintSchemaDocument::DeclarePrefix(IXMLDOMNode* node, const WCHAR* uri, BSTR* prefix)
{
    if (node == nullptr || uri == nullptr || prefix == nullptr || manager_ == nullptr || root_ == nullptr)
        return E_INVALIDARG;
    *prefix = nullptr;
    std::u16string name;
    for (;;) {
        if (nextPrefix_ >= kPrefixLimit)
            return E_FAIL;
        char text[8];
        // The number is written as four upper-case hex digits, so 10 becomes "ns000A". The counter
        // advances even when the name turns out to be taken, so the loop moves on and ends at the
        // limit.
        std::snprintf(text, sizeof(text), "ns%.4X", nextPrefix_++);
        // Widens the six ASCII characters one by one and leaves out the terminator that snprintf
        // added.
        name.assign(text, text + 6);
        int length = 0;
        // Keeps a generated name from rebinding one already in the manager, such as the "ns0000"
        // declared by Init.
        if (manager_->getURI(name.c_str(), nullptr, nullptr, &length) != S_OK)
            break;  // not known yet
    }
    const std::u16string attribute = u"xmlns:" + name;
    // The root attribute comes first. If it cannot be set, the manager is not told, and later
    // names do not pick up a prefix that the document lacks.
    HRESULT hr = SetAttribute(root_, attribute.c_str(), u"", uri);
    if (SUCCEEDED(hr))
        hr = manager_->declarePrefix(name.c_str(), uri);
    if (FAILED(hr))
        return hr;
    return NewBstr(name, prefix);
}

// Goes through createNode because IXMLDOMElement::setAttribute has no way to give a namespace. An
// attribute of the same name already on the element is replaced. An empty value is accepted, a
// null one is not.
HRESULT PrintSchemaDocument::SetAttribute(IXMLDOMElement* element, const WCHAR* name, const WCHAR* nameSpace,
                                          const WCHAR* value)
{
    if (element == nullptr || name == nullptr || nameSpace == nullptr || value == nullptr || document_ == nullptr)
        return E_INVALIDARG;
    VARIANT type;
    VariantInit(&type);
    type.vt = VT_I4;
    type.lVal = NODE_ATTRIBUTE;
    BstrText attributeName(name);
    BstrText attributeNameSpace(nameSpace);
    ComRef<IXMLDOMNode> node;
    HRESULT hr = document_->createNode(type, attributeName.Get(), attributeNameSpace.Get(), node.Out());
    if (FAILED(hr))
        return hr;
    BstrText text(value);
    VARIANT content;
    VariantInit(&content);
    content.vt = VT_BSTR;
    // The VARIANT only borrows the string that `text` owns, so it must not be cleared with
    // VariantClear, which would free the string a second time.
    content.bstrVal = text.Get();
    hr = node->put_nodeValue(content);
    if (FAILED(hr))
        return hr;
    ComRef<IXMLDOMAttribute> attribute;
    hr = node->QueryInterface(IID_IXMLDOMAttribute, reinterpret_cast<void**>(attribute.Out()));
    if (FAILED(hr))
        return hr;
    // The null argument says that the attribute node being replaced, if there is one, is not
    // wanted back.
    return element->setAttributeNode(attribute.Get(), nullptr);
}

HRESULT PrintSchemaDocument::RemoveChild(IXMLDOMNode* node)
{
    if (node == nullptr || root_ == nullptr)
        return E_INVALIDARG;
    // Works for direct children of the root only; the DOM reports an error for a node that sits
    // elsewhere.
    return root_->removeChild(node, nullptr);
}

// --- creating

HRESULT PrintSchemaDocument::CreateElement(IXMLDOMNode* parent, const WCHAR* local, IXMLDOMElement** out)
{
    if (parent == nullptr || local == nullptr || document_ == nullptr)
        return E_INVALIDARG;
    if (out != nullptr)
        *out = nullptr;
    BstrOut qualified;
    HRESULT hr = MakeQName(parent, kPsfUri, local, qualified.Out());
    if (FAILED(hr))
        return hr;
    VARIANT type;
    VariantInit(&type);
    type.vt = VT_I4;
    type.lVal = NODE_ELEMENT;
    BstrText uri(kPsfUri);
    ComRef<IXMLDOMNode> node;
    // createNode needs both the prefixed name and the URI: the prefix alone would not place the
    // element in its namespace.
    hr = document_->createNode(type, qualified.Get(), uri.Get(), node.Out());
    if (FAILED(hr))
        return hr;
    hr = parent->appendChild(node.Get(), nullptr);
    if (FAILED(hr))
        return hr;
    ComRef<IXMLDOMElement> element(AsElement(node.Get()));
    if (!element)
        return E_NOINTERFACE;
    HandOut(element, out);
    return S_OK;
}

// Adds a `name` attribute to a new element. The name is stored as a qualified name, so the
// namespace becomes a prefix in the attribute's value. If either nameSpace or name is null, the
// element is created without the attribute.
HRESULT PrintSchemaDocument::CreateNamedElement(IXMLDOMNode* parent, const WCHAR* local, const WCHAR* nameSpace,
                                                const WCHAR* name, IXMLDOMElement** out, BOOL constrained)
{
    if (out != nullptr)
        *out = nullptr;
    ComRef<IXMLDOMElement> element;
    // The element is attached to parent at this point, so if a later attribute step fails, the
    // error is returned with the element still in the tree.
    HRESULT hr = CreateElement(parent, local, element.Out());
    if (FAILED(hr))
        return hr;
    if (nameSpace != nullptr && name != nullptr) {
        BstrOut qualified;
        hr = MakeQName(element.Get(), nameSpace, name, qualified.Out());
        if (SUCCEEDED(hr))
            hr = SetAttribute(element.Get(), u"name", u"", qualified.Get());
    }
    // This value is written as fixed text and does not go through MakeQName, so it depends on
    // "psk" being the prefix in use.
    if (SUCCEEDED(hr) && constrained)
        hr = SetAttribute(element.Get(), u"constrained", u"", u"psk:None");
    if (FAILED(hr))
        return hr;
    HandOut(element, out);
    return S_OK;
}

// Used for the root's features and parameters: an existing child with the same element and name is
// removed, then a fresh one is appended at the end. References to the old element held elsewhere
// then point to a detached node.
HRESULT PrintSchemaDocument::ReplaceRootChild(const WCHAR* local, const WCHAR* nameSpace, const WCHAR* name,
                                              IXMLDOMElement** out)
{
    if (out != nullptr)
        *out = nullptr;
    if (nameSpace == nullptr || name == nullptr || root_ == nullptr)
        return E_INVALIDARG;
    ComRef<IXMLDOMElement> old;
    // A result other than S_OK counts as nothing to replace, and creation goes ahead.
    if (FindNamedChild(root_, kPsfUri, local, nameSpace, name, old.Out()) == S_OK) {
        const HRESULT hr = RemoveChild(old.Get());
        if (FAILED(hr))
            return hr;
    }
    return CreateNamedElement(root_, local, nameSpace, name, out, FALSE);
}

// The parent argument is ignored, since features go directly under the root; the callers in this
// class pass null for it.
HRESULT PrintSchemaDocument::CreateFeature(IXMLDOMNode*, const WCHAR* nameSpace, const WCHAR* name,
                                           IXMLDOMElement** out)
{
    return ReplaceRootChild(u"Feature", nameSpace, name, out);
}

HRESULT PrintSchemaDocument::CreateFeatureWithDisplayName(const WCHAR* nameSpace, const WCHAR* name,
                                                          const WCHAR* display, IXMLDOMElement** out)
{
    if (out != nullptr)
        *out = nullptr;
    // Checked before the feature is created, because creating it would already remove an existing
    // feature of the same name.
    if (display == nullptr)
        return E_INVALIDARG;
    ComRef<IXMLDOMElement> feature;
    HRESULT hr = CreateFeature(nullptr, nameSpace, name, feature.Out());
    // With a null value namespace, the display text is stored exactly as given.
    if (SUCCEEDED(hr))
        hr = CreateProperty(feature.Get(), kPskUri, u"DisplayName", u"string", nullptr, display);
    if (FAILED(hr))
        return hr;
    HandOut(feature, out);
    return S_OK;
}

HRESULT PrintSchemaDocument::CreatePickOneFeature(const WCHAR* nameSpace, const WCHAR* name, const WCHAR* display,
                                                  IXMLDOMElement** out)
{
    if (out != nullptr)
        *out = nullptr;
    if (display == nullptr)
        return E_INVALIDARG;
    ComRef<IXMLDOMElement> feature;
    HRESULT hr = CreateFeature(nullptr, nameSpace, name, feature.Out());
    // Here the value has a namespace, so SetValue turns "PickOne" into "psk:PickOne", using the
    // prefix declared in Init. SelectionType is written ahead of DisplayName.
    if (SUCCEEDED(hr))
        hr = CreateProperty(feature.Get(), kPsfUri, u"SelectionType", u"QName", kPskUri, u"PickOne");
    if (SUCCEEDED(hr))
        hr = CreateProperty(feature.Get(), kPskUri, u"DisplayName", u"string", nullptr, display);
    if (FAILED(hr))
        return hr;
    HandOut(feature, out);
    return S_OK;
}

HRESULT PrintSchemaDocument::CreateOption(IXMLDOMNode* parent, const WCHAR* nameSpace, const WCHAR* name,
                                          IXMLDOMElement** out, BOOL constrained)
{
    if (out != nullptr)
        *out = nullptr;
    // CreateNamedElement would accept these nulls and build an option without a name, so they are
    // refused here.
    if (nameSpace == nullptr || name == nullptr)
        return E_INVALIDARG;
    return CreateNamedElement(parent, u"Option", nameSpace, name, out, constrained);
}

HRESULT PrintSchemaDocument::CreateOptionWithDisplayName(IXMLDOMNode* parent, const WCHAR* nameSpace,
                                                         const WCHAR* name, const WCHAR* display, IXMLDOMElement** out)
{
    if (out != nullptr)
        *out = nullptr;
    if (display == nullptr)
        return E_INVALIDARG;
    ComRef<IXMLDOMElement> option;
    // Options made by this method carry the `constrained` attribute; CreateOption itself leaves
    // that choice to its caller.
    HRESULT hr = CreateOption(parent, nameSpace, name, option.Out(), TRUE);
    if (SUCCEEDED(hr))
        hr = CreateProperty(option.Get(), kPskUri, u"DisplayName", u"string", nullptr, display);
    if (FAILED(hr))
        return hr;
    HandOut(option, out);
    return S_OK;
}

HRESULT PrintSchemaDocument::CreateParameterDef(const WCHAR* nameSpace, const WCHAR* name, IXMLDOMElement** out)
{
    return ReplaceRootChild(u"ParameterDef", nameSpace, name, out);
}

// Stores a parameter's value where GetParameterInitValue later reads it. The type is fixed as
// integer, but the text is written as given, with no check that it is a number.
HRESULT PrintSchemaDocument::CreateParameterInit(const WCHAR* nameSpace, const WCHAR* name, const WCHAR* text)
{
    // Refusing null before the replacement leaves an existing ParameterInit untouched.
    if (text == nullptr)
        return E_INVALIDARG;
    ComRef<IXMLDOMElement> init;
    const HRESULT hr = ReplaceRootChild(u"ParameterInit", nameSpace, name, init.Out());
    if (FAILED(hr))
        return hr;
    return SetValue(init.Get(), u"integer", nullptr, text);
}

// Builds a Property holding one typed Value. valueNameSpace decides how text is read: null means
// literal content, otherwise text is a local name that gets a prefix. The arguments are checked
// first, so a null leaves the document unchanged.
HRESULT PrintSchemaDocument::CreateProperty(IXMLDOMNode* parent, const WCHAR* nameSpace, const WCHAR* name,
                                            const WCHAR* valueType, const WCHAR* valueNameSpace, const WCHAR* text)
{
    if (parent == nullptr || nameSpace == nullptr || name == nullptr || valueType == nullptr || text == nullptr)
        return E_INVALIDARG;
    ComRef<IXMLDOMElement> property;
    const HRESULT hr = CreateNamedElement(parent, u"Property", nameSpace, name, property.Out(), FALSE);
    if (FAILED(hr))
        return hr;
    return SetValue(property.Get(), valueType, valueNameSpace, text);
}

HRESULT PrintSchemaDocument::CreateScoredProperty(IXMLDOMNode* parent, const WCHAR* nameSpace, const WCHAR* name,
                                                  const WCHAR* valueType, const WCHAR*, const WCHAR* text)
{
    if (parent == nullptr || nameSpace == nullptr || name == nullptr || valueType == nullptr || text == nullptr)
        return E_INVALIDARG;
    ComRef<IXMLDOMElement> property;
    const HRESULT hr = CreateNamedElement(parent, u"ScoredProperty", nameSpace, name, property.Out(), FALSE);
    if (FAILED(hr))
        return hr;
    // A QName value comes already prefixed ("psk:Manual").
    return SetValue(property.Get(), valueType, nullptr, text);
}

// Gives the property a ParameterRef in place of a Value. The reference carries just a name;
// GetScoredPropertyValue follows it to the ParameterInit of the same name under the root.
HRESULT PrintSchemaDocument::CreateScoredPropertyRef(IXMLDOMNode* parent, const WCHAR* nameSpace, const WCHAR* name,
                                                     const WCHAR* referenceNameSpace, const WCHAR* referenceName)
{
    if (parent == nullptr || nameSpace == nullptr || name == nullptr || referenceNameSpace == nullptr ||
        referenceName == nullptr)
        return E_INVALIDARG;
    ComRef<IXMLDOMElement> property;
    const HRESULT hr = CreateNamedElement(parent, u"ScoredProperty", nameSpace, name, property.Out(), FALSE);
    if (FAILED(hr))
        return hr;
    return CreateNamedElement(property.Get(), u"ParameterRef", referenceNameSpace, referenceName, nullptr, FALSE);
}

// Creates an empty Value whose type attribute is a qualified name in the kXsdUri namespace. With
// Init's prefixes, type "integer" gives xsi:type="xsd:integer", the form that IntegerValueText
// searches for.
HRESULT PrintSchemaDocument::CreateValue(IXMLDOMNode* parent, const WCHAR* type, IXMLDOMElement** out)
{
    if (out != nullptr)
        *out = nullptr;
    if (parent == nullptr || type == nullptr)
        return E_INVALIDARG;
    ComRef<IXMLDOMElement> value;
    HRESULT hr = CreateElement(parent, u"Value", value.Out());
    if (FAILED(hr))
        return hr;
    BstrOut typeName;
    hr = MakeQName(value.Get(), kXsdUri, type, typeName.Out());
    BstrOut attributeName;
    if (SUCCEEDED(hr))
        hr = MakeQName(value.Get(), kXsiUri, u"type", attributeName.Out());
    // The attribute name already has its prefix, and the URI is passed as well so that the
    // attribute really belongs to that namespace.
    if (SUCCEEDED(hr))
        hr = SetAttribute(value.Get(), attributeName.Get(), kXsiUri, typeName.Get());
    if (FAILED(hr))
        return hr;
    HandOut(value, out);
    return S_OK;
}

HRESULT PrintSchemaDocument::SetValue(IXMLDOMNode* parent, const WCHAR* type, const WCHAR* qnameNameSpace,
                                      const WCHAR* text)
{
    if (parent == nullptr || type == nullptr || text == nullptr)
        return E_INVALIDARG;
    ComRef<IXMLDOMElement> value;
    HRESULT hr = CreateValue(parent, type, value.Out());
    if (FAILED(hr))
        return hr;
    // Without a namespace the text goes in unchanged. With kPskUri and "PickOne", the branch below
    // writes "psk:PickOne" instead.
    if (qnameNameSpace == nullptr) {
        BstrText content(text);
        return value->put_text(content.Get());
    }
    BstrOut qualified;
    hr = MakeQName(value.Get(), qnameNameSpace, text, qualified.Out());
    if (FAILED(hr))
        return hr;
    return value->put_text(qualified.Get());
}

// --- finding

HRESULT PrintSchemaDocument::FindNamedChild(IXMLDOMNode* parent, const WCHAR* elementNameSpace,
                                            const WCHAR* elementLocal, const WCHAR* nameUri, const WCHAR* nameLocal,
                                            IXMLDOMElement** out)
{
    if (out != nullptr)
        *out = nullptr;
    if (parent == nullptr || elementNameSpace == nullptr || elementLocal == nullptr || nameUri == nullptr ||
        nameLocal == nullptr)
        return E_INVALIDARG;
    // The name attribute is split into URI and local part before comparing, so two prefixes
    // declared for the same URI match alike. A child with no name, or with a prefix the manager
    // cannot resolve, is skipped.
    const HRESULT hr = WalkChildElements(parent, elementNameSpace, elementLocal, out, [&](IXMLDOMElement* element) {
        BstrOut uri;
        BstrOut local;
        if (GetNameAttribute(element, uri.Out(), local.Out()) != S_OK)
            return false;
        return Equal(uri.Get(), nameUri) && Equal(local.Get(), nameLocal);
    });
    // A DOM failure during the walk is reported as not found, so callers cannot tell the two
    // apart.
    return hr == S_OK ? S_OK : S_FALSE;
}

HRESULT PrintSchemaDocument::FindFirstChild(IXMLDOMNode* parent, const WCHAR* elementNameSpace,
                                            const WCHAR* elementLocal, IXMLDOMElement** out)
{
    if (out != nullptr)
        *out = nullptr;
    if (parent == nullptr || elementNameSpace == nullptr || elementLocal == nullptr)
        return E_INVALIDARG;
    // Accepts the first element of the right kind. Unlike FindNamedChild, it passes a DOM failure
    // through, so callers test for S_OK.
    return WalkChildElements(parent, elementNameSpace, elementLocal, out, [](IXMLDOMElement*) { return true; });
}

HRESULT PrintSchemaDocument::FindIntegerValue(IXMLDOMNode* parent, const WCHAR* elementNameSpace,
                                              const WCHAR* elementLocal, const WCHAR* attributeName,
                                              const WCHAR* typeUri, const WCHAR* typeLocal, IXMLDOMElement** out)
{
    if (out != nullptr)
        *out = nullptr;
    if (parent == nullptr || elementNameSpace == nullptr || elementLocal == nullptr || attributeName == nullptr ||
        typeUri == nullptr || typeLocal == nullptr)
        return E_INVALIDARG;
    // The type wanted comes from the arguments and must match exactly: a search for "integer" does
    // not accept a value typed "int".
    const HRESULT hr = WalkChildElements(parent, elementNameSpace, elementLocal, out, [&](IXMLDOMElement* element) {
        BstrOut uri;
        BstrOut local;
        if (GetQNameAttribute(element, attributeName, uri.Out(), local.Out()) != S_OK)
            return false;
        return Equal(uri.Get(), typeUri) && Equal(local.Get(), typeLocal);
    });
    return hr == S_OK ? S_OK : S_FALSE;
}

HRESULT PrintSchemaDocument::GetNameAttribute(IXMLDOMElement* element, BSTR* uri, BSTR* local)
{
    return GetQNameAttribute(element, u"name", uri, local);
}

// Splits an attribute's qualified value into URI and local part. The two outputs are set together
// or both stay null; S_FALSE covers a missing attribute as well as a prefix that does not resolve.
HRESULT PrintSchemaDocument::GetQNameAttribute(IXMLDOMElement* element, const WCHAR* attribute, BSTR* uri,
                                               BSTR* local)
{
    if (element == nullptr || attribute == nullptr || uri == nullptr || local == nullptr)
        return E_INVALIDARG;
    *uri = nullptr;
    *local = nullptr;
    ComRef<IXMLDOMNamedNodeMap> attributes;
    if (element->get_attributes(attributes.Out()) != S_OK || !attributes)
        return S_FALSE;
    BstrText name(attribute);
    ComRef<IXMLDOMNode> item;
    // The lookup is by the attribute's full name as written in the document, so `attribute` must
    // include the prefix, as in "xsi:type".
    if (attributes->getNamedItem(name.Get(), item.Out()) != S_OK || !item)
        return S_FALSE;
    BstrOut text;
    if (FAILED(item->get_text(text.Out())))
        return S_FALSE;
    const WCHAR* qualified = text.Get() != nullptr ? text.Get() : u"";
    BstrOut foundUri;
    BstrOut foundLocal;
    // Both parts are built in local holders first, so if the second fails the first is freed and
    // not handed out half done.
    if (PrefixToUri(element, qualified, foundUri.Out()) != S_OK || LocalPart(qualified, foundLocal.Out()) != S_OK)
        return S_FALSE;
    *uri = foundUri.Detach();
    *local = foundLocal.Detach();
    return S_OK;
}

// Returns the text of the first integer-typed Value child, without converting it to a number.
// Failures of the lookup are reported as S_FALSE.
HRESULT PrintSchemaDocument::IntegerValueText(IXMLDOMNode* parent, BSTR* text)
{
    BstrOut attributeName;
    // The attribute name is built from the manager's prefix for kXsiUri, so a Value that uses
    // another prefix for its type attribute is not found.
    if (FAILED(MakeQName(parent, kXsiUri, u"type", attributeName.Out())))
        return S_FALSE;
    ComRef<IXMLDOMElement> value;
    if (FindIntegerValue(parent, kPsfUri, u"Value", attributeName.Get(), kXsdUri, u"integer", value.Out()) != S_OK)
        return S_FALSE;
    return SUCCEEDED(value->get_text(text)) ? S_OK : S_FALSE;
}

// Reads a setting that is stored either directly or by reference. The name is looked up in the
// kPskUri namespace; the result is text owned by the caller.
HRESULT PrintSchemaDocument::GetScoredPropertyValue(IXMLDOMNode* option, const WCHAR* local, BSTR* text)
{
    if (option == nullptr || local == nullptr || text == nullptr)
        return E_INVALIDARG;
    *text = nullptr;
    ComRef<IXMLDOMElement> property;
    if (FindNamedChild(option, kPsfUri, u"ScoredProperty", kPskUri, local, property.Out()) != S_OK)
        return S_FALSE;
    // A direct value wins; the reference is followed only when there is none.
    if (IntegerValueText(property.Get(), text) == S_OK)
        return S_OK;
    ComRef<IXMLDOMElement> reference;
    if (FindFirstChild(property.Get(), kPsfUri, u"ParameterRef", reference.Out()) != S_OK)
        return S_FALSE;
    BstrOut uri;
    BstrOut name;
    if (GetNameAttribute(reference.Get(), uri.Out(), name.Out()) != S_OK)
        return S_FALSE;
    // The reference's prefix has been resolved to a URI by now, so a ParameterRef named "psk:X"
    // finds the root's ParameterInit with kPskUri and "X", whatever prefix that one uses for the
    // URI.
    return GetParameterInitValue(uri.Get(), name.Get(), text);
}

HRESULT PrintSchemaDocument::GetParameterInitValue(const WCHAR* uri, const WCHAR* local, BSTR* text)
{
    if (uri == nullptr || local == nullptr || text == nullptr || root_ == nullptr)
        return E_INVALIDARG;
    *text = nullptr;
    ComRef<IXMLDOMElement> init;
    // The search covers direct children of the root and ParameterInit elements alone; a
    // ParameterDef of the same name is not consulted.
    if (FindNamedChild(root_, kPsfUri, u"ParameterInit", uri, local, init.Out()) != S_OK)
        return S_FALSE;
    return IntegerValueText(init.Get(), text);
}

// Finds a feature under the root and its first Option; further options are ignored. The three
// outputs are optional and are cleared before the arguments are checked, so they are null on
// failure.
HRESULT PrintSchemaDocument::GetFeatureOption(const WCHAR* uri, const WCHAR* local, BSTR* optionLocal,
                                              IXMLDOMElement** option, IXMLDOMElement** feature)
{
    if (optionLocal != nullptr)
        *optionLocal = nullptr;
    if (option != nullptr)
        *option = nullptr;
    if (feature != nullptr)
        *feature = nullptr;
    if (uri == nullptr || local == nullptr || root_ == nullptr)
        return E_INVALIDARG;
    ComRef<IXMLDOMElement> foundFeature;
    if (FindNamedChild(root_, kPsfUri, u"Feature", uri, local, foundFeature.Out()) != S_OK)
        return S_FALSE;
    ComRef<IXMLDOMElement> foundOption;
    if (FindFirstChild(foundFeature.Get(), kPsfUri, u"Option", foundOption.Out()) != S_OK)
        return S_FALSE;
    // The option needs a resolvable name only if the caller asks for it. Its namespace is dropped,
    // so options with equal local names in different namespaces look the same to the caller.
    if (optionLocal != nullptr) {
        BstrOut optionUri;
        if (GetNameAttribute(foundOption.Get(), optionUri.Out(), optionLocal) != S_OK)
            return S_FALSE;
    }
    // Handed out after the last step that can fail, so the caller does not receive elements
    // together with S_FALSE.
    HandOut(foundOption, option);
    HandOut(foundFeature, feature);
    return S_OK;
}
