// Namespaces as the print-schema documents use them: the namespace manager, namespaced
// nodes made with createNode and placed in a tree, and XPath with SelectionNamespaces.
#include "tests/host/msxml/dom_support.h"

#include <vector>

namespace {

using dom_test::Bstr;
using dom_test::DomTest;
using dom_test::StringVariant;

// Namespaces are compared as exact strings. The XML literals below spell these URIs out again, so
// a change here must be repeated there.
constexpr char16_t kPsf[] = u"http://schemas.example.com/printschemaframework";
constexpr char16_t kPsk[] = u"http://schemas.example.com/printschemakeywords";
constexpr char16_t kXsi[] = u"http://www.w3.org/2001/XMLSchema-instance";

// Fixture for namespace tests. The helpers that return a node, root or manager check the call with
// EXPECT and hand its reference to the caller, who must release it.
class DomNamespacesTest : public DomTest {
protected:
    IMXNamespaceManager* NewManager()
    {
        IMXNamespaceManager* manager = nullptr;
        EXPECT_EQ(S_OK, CoCreateInstance(CLSID_MXNamespaceManager60, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IMXNamespaceManager, reinterpret_cast<void**>(&manager)));
        return manager;
    }
    // The manager's answer through a length query first, as callers size their buffers.
    static HRESULT Prefix(IMXNamespaceManager* manager, const char16_t* uri, LONG index, std::u16string* out)
    {
        // With no buffer, getPrefix only reports the size needed, counting the terminating null: 4
        // for "psf". The second call then passes that size as the buffer's capacity.
        int length = 0;
        HRESULT hr = manager->getPrefix(uri, index, nullptr, &length);
        // On any other result out is left as it was and still holds the previous answer, so
        // callers must look at the HRESULT before the text.
        if (hr != S_OK)
            return hr;
        std::vector<WCHAR> buffer(static_cast<size_t>(length));
        hr = manager->getPrefix(uri, index, buffer.data(), &length);
        *out = buffer.data();
        return hr;
    }
    // The same two steps for the opposite lookup. A null context asks the manager's own bindings;
    // a node asks the declarations in scope at that node. An unbound prefix gives S_FALSE and
    // leaves out untouched.
    static HRESULT Uri(IMXNamespaceManager* manager, const char16_t* prefix, IXMLDOMNode* context, std::u16string* out)
    {
        int length = 0;
        HRESULT hr = manager->getURI(prefix, context, nullptr, &length);
        if (hr != S_OK)
            return hr;
        std::vector<WCHAR> buffer(static_cast<size_t>(length));
        hr = manager->getURI(prefix, context, buffer.data(), &length);
        *out = buffer.data();
        return hr;
    }
    IXMLDOMNode* Node(DOMNodeType type, const char16_t* name, const char16_t* uri, HRESULT expected = S_OK)
    {
        // createNode takes the node type as a variant, so the enum value is wrapped as an integer.
        VARIANT kind;
        VariantInit(&kind);
        kind.vt = VT_I4;
        kind.lVal = type;
        IXMLDOMNode* node = nullptr;
        EXPECT_EQ(expected, document_->createNode(kind, Bstr(name), Bstr(uri), &node));
        return node;
    }
    // Returns void because the ASSERT macros leave the function with a plain return.
    void LoadText(const char16_t* text)
    {
        VARIANT_BOOL ok = VARIANT_FALSE;
        ASSERT_EQ(S_OK, document_->loadXML(Bstr(text), &ok));
        ASSERT_EQ(VARIANT_TRUE, ok);
    }
    IXMLDOMElement* Root()
    {
        IXMLDOMElement* root = nullptr;
        EXPECT_EQ(S_OK, document_->get_documentElement(&root));
        return root;
    }
    LONG Count(IXMLDOMNode* node, const char16_t* query, HRESULT expected = S_OK)
    {
        IXMLDOMNodeList* list = nullptr;
        EXPECT_EQ(expected, node->selectNodes(Bstr(query), &list));
        // No list at all means the query was refused, and gives -1. A valid query that matches
        // nothing gives 0, so the two cases stay apart.
        if (list == nullptr)
            return -1;
        LONG length = -1;
        list->get_length(&length);
        list->Release();
        return length;
    }
    HRESULT SetSelection(const char16_t* text)
    {
        // setProperty belongs to the IXMLDOMDocument2 interface. The setting stays with the
        // document after this pointer is released, and later queries through document_ or its
        // nodes use it.
        IXMLDOMDocument2* document2 = nullptr;
        EXPECT_EQ(S_OK, document_->QueryInterface(IID_IXMLDOMDocument2, reinterpret_cast<void**>(&document2)));
        Bstr value(text);
        const HRESULT hr = document2->setProperty(Bstr(u"SelectionNamespaces"), StringVariant(value));
        document2->Release();
        return hr;
    }
};

TEST_F(DomNamespacesTest, ManagerBindsPrefixesInContexts)
{
    IMXNamespaceManager* manager = NewManager();
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(S_OK, manager->declarePrefix(u"psf", kPsf));
    EXPECT_EQ(S_OK, manager->declarePrefix(u"psk", kPsk));
    // Two prefixes now share one URI. The index given to getPrefix counts them in the order of
    // declaration: 0 is psf, 1 is alias, and 2 is past the end.
    EXPECT_EQ(S_OK, manager->declarePrefix(u"alias", kPsf));
    std::u16string text;
    EXPECT_EQ(S_OK, Prefix(manager, kPsf, 0, &text));
    EXPECT_EQ(u"psf", text);
    EXPECT_EQ(S_OK, Prefix(manager, kPsf, 1, &text));
    EXPECT_EQ(u"alias", text);
    // A failed lookup differs by direction: getPrefix answers E_FAIL, getURI S_FALSE.
    EXPECT_EQ(E_FAIL, Prefix(manager, kPsf, 2, &text));
    EXPECT_EQ(E_FAIL, Prefix(manager, u"urn:unknown", 0, &text));
    EXPECT_EQ(S_OK, Uri(manager, u"psk", nullptr, &text));
    EXPECT_EQ(kPsk, text);
    EXPECT_EQ(S_FALSE, Uri(manager, u"nope", nullptr, &text));
    // The empty prefix asks for the default namespace, and none was declared. The xml prefix below
    // is bound without any declaration.
    EXPECT_EQ(S_FALSE, Uri(manager, u"", nullptr, &text));
    EXPECT_EQ(S_OK, Uri(manager, u"xml", nullptr, &text));

    // A buffer one short is refused, and says how much it needs.
    int length = 3;
    WCHAR small[3];
    EXPECT_EQ(E_XML_BUFFERTOOSMALL, manager->getPrefix(kPsf, 0, small, &length));
    // The length is overwritten with the full need: three letters and the terminating null.
    EXPECT_EQ(4, length);

    // A pushed context hides an outer binding until it is popped.
    EXPECT_EQ(S_OK, manager->pushContext());
    // Inside the new context psf means urn:other, so it no longer counts as a prefix for kPsf and
    // index 0 moves on to alias.
    EXPECT_EQ(S_OK, manager->declarePrefix(u"psf", u"urn:other"));
    EXPECT_EQ(S_OK, Prefix(manager, kPsf, 0, &text));
    EXPECT_EQ(u"alias", text);
    EXPECT_EQ(S_OK, manager->popContext());
    // The manager's first context cannot be popped, so each pop needs a push before it.
    EXPECT_EQ(E_FAIL, manager->popContext());
    EXPECT_EQ(S_OK, Prefix(manager, kPsf, 0, &text));
    EXPECT_EQ(u"psf", text);

    // The prefix xmlns is reserved, and a prefix cannot be bound to an empty URI.
    EXPECT_EQ(E_INVALIDARG, manager->declarePrefix(u"xmlns", kPsf));
    EXPECT_EQ(E_INVALIDARG, manager->declarePrefix(u"p", u""));
    EXPECT_EQ(S_OK, manager->putAllowOverride(VARIANT_FALSE));
    // With overriding switched off, a prefix already bound in this context is left alone. That
    // gives S_FALSE, not an error.
    EXPECT_EQ(S_FALSE, manager->declarePrefix(u"psk", kPsf));
    EXPECT_EQ(S_OK, manager->reset());
    EXPECT_EQ(S_FALSE, Uri(manager, u"psk", nullptr, &text));
    // Release returns the count that remains, so the sum is 1 only if this was the last reference.
    EXPECT_EQ(1u, manager->Release() + 1);
}

TEST_F(DomNamespacesTest, ManagerReadsANodesDeclarationsOnlyWhenAsked)
{
    // The two prefixes are declared at different depths, psf on the root and psk on its child, so
    // the checks can tell a node's own declarations from inherited ones.
    LoadText(u"<psf:PrintTicket xmlns:psf='http://schemas.example.com/printschemaframework'>"
             u"<psf:Feature xmlns:psk='http://schemas.example.com/printschemakeywords'/></psf:PrintTicket>");
    IXMLDOMElement* root = Root();
    IXMLDOMNode* feature = nullptr;
    ASSERT_EQ(S_OK, root->get_firstChild(&feature));
    IMXNamespaceManager* manager = NewManager();
    std::u16string text;
    EXPECT_EQ(S_FALSE, Uri(manager, u"psf", nullptr, &text));
    // With a node as context the lookup climbs its ancestors: Feature does not declare psf itself,
    // but its parent does. Nothing is stored in the manager by this.
    EXPECT_EQ(S_OK, Uri(manager, u"psf", feature, &text));
    EXPECT_EQ(kPsf, text);
    // The false flag takes over only the node's own declarations. So psk resolves without a
    // context afterwards, and psf still does not.
    EXPECT_EQ(S_OK, manager->pushNodeContext(feature, VARIANT_FALSE));
    EXPECT_EQ(S_FALSE, Uri(manager, u"psf", nullptr, &text));
    EXPECT_EQ(S_OK, Uri(manager, u"psk", nullptr, &text));
    manager->Release();
    feature->Release();
    root->Release();
}

TEST_F(DomNamespacesTest, CreatedNodesTakeTheirPlacesNamespaces)
{
    LoadText(u"<psf:PrintCapabilities xmlns:psf='http://schemas.example.com/printschemaframework' version='1'/>");
    IXMLDOMElement* root = Root();
    IXMLDOMNode* feature = Node(NODE_ELEMENT, u"psf:Feature", kPsf);
    // Detached, it declares its own namespace.
    EXPECT_EQ(u"<psf:Feature xmlns:psf=\"http://schemas.example.com/printschemaframework\"/>", Xml(feature));
    ASSERT_EQ(S_OK, root->appendChild(feature, nullptr));
    IXMLDOMNode* value = Node(NODE_ELEMENT, u"psf:Value", kPsf);
    ASSERT_EQ(S_OK, feature->appendChild(value, nullptr));
    // The attribute carries its namespace with it, so nobody has to declare xsi by hand. Its value
    // is plain text, and the xsd prefix inside it is neither resolved nor declared.
    IXMLDOMNode* type = Node(NODE_ATTRIBUTE, u"xsi:type", kXsi);
    Bstr integer(u"xsd:integer");
    ASSERT_EQ(S_OK, type->put_nodeValue(StringVariant(integer)));
    IXMLDOMElement* valueElement = nullptr;
    ASSERT_EQ(S_OK, value->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&valueElement)));
    ASSERT_EQ(S_OK, valueElement->setAttributeNode(reinterpret_cast<IXMLDOMAttribute*>(type), nullptr));
    // A declaration is written only where it is needed. Feature loses the one it had while
    // detached, since the root already binds psf to that URI, and Value gains one for xsi because
    // no ancestor has it.
    EXPECT_EQ(u"<psf:PrintCapabilities xmlns:psf=\"http://schemas.example.com/printschemaframework\" version=\"1\">"
              u"<psf:Feature><psf:Value xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:type=\"xsd:integer\"/>"
              u"</psf:Feature></psf:PrintCapabilities>",
              Xml(root));
    Bstr uri;
    EXPECT_EQ(S_OK, feature->get_namespaceURI(uri.Out()));
    EXPECT_EQ(kPsf, uri.Text());
    Bstr base;
    EXPECT_EQ(S_OK, feature->get_baseName(base.Out()));
    EXPECT_EQ(u"Feature", base.Text());
    // Found by its qualified name, as written.
    IXMLDOMNamedNodeMap* attributes = nullptr;
    ASSERT_EQ(S_OK, value->get_attributes(&attributes));
    IXMLDOMNode* found = nullptr;
    EXPECT_EQ(S_OK, attributes->getNamedItem(Bstr(u"xsi:type"), &found));
    ASSERT_NE(nullptr, found);
    found->Release();
    attributes->Release();

    // An xmlns attribute in no namespace is written as it stands.
    IXMLDOMNode* declaration = Node(NODE_ATTRIBUTE, u"xmlns:ns0001", u"");
    Bstr other(u"urn:private");
    ASSERT_EQ(S_OK, declaration->put_nodeValue(StringVariant(other)));
    ASSERT_EQ(S_OK, root->setAttributeNode(reinterpret_cast<IXMLDOMAttribute*>(declaration), nullptr));
    // A search, not a full comparison, so it does not matter where the declaration lands among the
    // root's attributes.
    EXPECT_NE(std::u16string::npos, Xml(root).find(u"xmlns:ns0001=\"urn:private\""));

    declaration->Release();
    valueElement->Release();
    type->Release();
    value->Release();
    feature->Release();
    root->Release();
}

TEST_F(DomNamespacesTest, CreateNodeRefusesWhatCannotBe)
{
    // A prefix needs a URI, even for an element. Each refused call here must also hand back no
    // node, since the results are not released.
    Node(NODE_ELEMENT, u"psf:Feature", u"", E_FAIL);
    Node(NODE_ELEMENT, u"xmlns:Feature", kPsf, E_FAIL);
    Node(NODE_ELEMENT, u"bad name", kPsf, E_FAIL);
    // A default namespace does not apply to attributes, so an attribute with a URI but no prefix
    // cannot be written.
    Node(NODE_ATTRIBUTE, u"type", kXsi, E_FAIL);
    // Here the type is refused before any name matters, hence E_INVALIDARG instead of E_FAIL.
    Node(NODE_DOCUMENT, u"x", u"", E_INVALIDARG);
    IXMLDOMNode* plain = Node(NODE_ELEMENT, u"Plain", nullptr);
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(u"<Plain/>", Xml(plain));
    plain->Release();
}

TEST_F(DomNamespacesTest, XPathUsesTheSelectionNamespaces)
{
    // The file uses the prefix p while the queries use psf, so a match shows that names are
    // compared by URI. The last Feature has no namespace and must not be counted.
    LoadText(u"<p:PrintTicket xmlns:p='http://schemas.example.com/printschemaframework'>"
             u"<p:Feature name='a'/><!-- note --><p:Feature name='b'/><Feature/></p:PrintTicket>");
    IXMLDOMElement* root = Root();
    // No prefix is bound for XPath yet, so the query itself fails and there is no list to count.
    EXPECT_EQ(-1, Count(root, u"psf:Feature", E_FAIL));
    // The value is a list of xmlns declarations. Leading and trailing blanks, a newline between
    // entries and both kinds of quotes are accepted.
    EXPECT_EQ(S_OK, SetSelection(u" xmlns:psf='http://schemas.example.com/printschemaframework'\n"
                                 u"xmlns:psk=\"http://schemas.example.com/printschemakeywords\" "));
    EXPECT_EQ(2, Count(root, u"psf:Feature"));
    EXPECT_EQ(2, Count(document_, u"/psf:PrintTicket/psf:Feature"));
    // psk is bound but nothing in the document uses its URI: an empty list, not an error.
    EXPECT_EQ(0, Count(root, u"psk:Feature"));
    // In turn: no value, no closing quote, a prefix starting with a digit, and an attribute that
    // is not an xmlns declaration.
    for (const char16_t* bad : {u"xmlns:psf", u"xmlns:psf='unterminated", u"xmlns:1x='u'", u"psf='u'"})
        EXPECT_EQ(E_FAIL, SetSelection(bad)) << std::string(bad, bad + std::char_traits<char16_t>::length(bad));
    IXMLDOMDocument2* document2 = nullptr;
    ASSERT_EQ(S_OK, document_->QueryInterface(IID_IXMLDOMDocument2, reinterpret_cast<void**>(&document2)));
    VARIANT value;
    EXPECT_EQ(S_OK, document2->getProperty(Bstr(u"SelectionLanguage"), &value));
    VariantClear(&value);
    EXPECT_EQ(E_FAIL, document2->getProperty(Bstr(u"ProhibitDTD"), &value));
    document2->Release();
    root->Release();
}

}  // namespace
