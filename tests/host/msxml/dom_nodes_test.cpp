// DOM tree work as the setting store does it: children walked and counted, attributes,
// removal (a removed node stays usable), moves, and what a tree refuses.
#include "tests/host/msxml/dom_support.h"

namespace {

using dom_test::Bstr;
using dom_test::DomTest;
using dom_test::StringVariant;

// Fixture with a root already in the document. root_ is the fixture's own reference to it, held
// from SetUp until TearDown, so tests must not release it.
class DomNodesTest : public DomTest {
protected:
    void SetUp() override
    {
        // The base has to run first, because the root is made from its document_.
        DomTest::SetUp();
        root_ = Element(u"DataTables");
        ASSERT_EQ(S_OK, document_->appendChild(root_, nullptr));
    }
    void TearDown() override
    {
        // The root goes before the base cleans up. By then document_ may be null, since one test
        // gives up the document early.
        root_->Release();
        DomTest::TearDown();
    }
    // Counts direct children only, text nodes included.
    LONG ChildCount(IXMLDOMNode* node)
    {
        IXMLDOMNodeList* children = nullptr;
        EXPECT_EQ(S_OK, node->get_childNodes(&children));
        LONG length = -1;
        children->get_length(&length);
        children->Release();
        return length;
    }
    std::u16string Name(IXMLDOMNode* node)
    {
        Bstr name;
        EXPECT_EQ(S_OK, node->get_nodeName(name.Out()));
        return name.Text();
    }
    IXMLDOMElement* root_ = nullptr;
};

TEST_F(DomNodesTest, AdjacentTextNodesStaySeparate)
{
    AppendText(root_, u"\n");
    AppendText(root_, u"\n");
    IXMLDOMElement* child = Element(u"DataClass");
    ASSERT_EQ(S_OK, root_->appendChild(child, nullptr));
    AppendText(root_, u"\n");
    // Two text nodes, the element and one more text node make 4. Merging the neighbouring newlines
    // would give 3.
    EXPECT_EQ(4, ChildCount(root_));
    Bstr text;
    root_->get_text(text.Out());
    EXPECT_EQ(u"\n\n\n", text.Text());
    IXMLDOMNode* first = nullptr;
    ASSERT_EQ(S_OK, root_->get_firstChild(&first));
    DOMNodeType type = NODE_INVALID;
    first->get_nodeType(&type);
    EXPECT_EQ(NODE_TEXT, type);
    EXPECT_EQ(u"#text", Name(first));
    first->Release();
    child->Release();
}

TEST_F(DomNodesTest, ChildrenInOrderAndLiveLists)
{
    // The list is taken while the root is still empty, so the length of 3 below shows that it is a
    // view of the tree and not a copy.
    IXMLDOMNodeList* children = nullptr;
    ASSERT_EQ(S_OK, root_->get_childNodes(&children));
    for (const char16_t* name : {u"A", u"B", u"C"}) {
        IXMLDOMElement* e = Element(name);
        ASSERT_EQ(S_OK, root_->appendChild(e, nullptr));
        e->Release();
    }
    LONG length = 0;
    children->get_length(&length);
    EXPECT_EQ(3, length) << "the list follows the tree";
    std::u16string order;
    IXMLDOMNode* item = nullptr;
    // nextNode moves the list's own position and hands out a reference each time. After the last
    // child it no longer returns S_OK, which ends the loop.
    while (children->nextNode(&item) == S_OK) {
        order += Name(item);
        item->Release();
    }
    EXPECT_EQ(u"ABC", order);
    // Valid indexes run from 0 to 2. Past either end the answer is S_FALSE, not an error.
    EXPECT_EQ(S_FALSE, children->get_item(3, &item));
    EXPECT_EQ(nullptr, item);
    EXPECT_EQ(S_FALSE, children->get_item(-1, &item));
    ASSERT_EQ(S_OK, children->get_item(1, &item));
    IXMLDOMNode* next = nullptr;
    ASSERT_EQ(S_OK, item->get_nextSibling(&next));
    EXPECT_EQ(u"C", Name(next));
    IXMLDOMNode* parent = nullptr;
    ASSERT_EQ(S_OK, next->get_parentNode(&parent));
    EXPECT_EQ(u"DataTables", Name(parent));
    // Starts as non-null to show that the call writes null when there is no sibling.
    IXMLDOMNode* none = reinterpret_cast<IXMLDOMNode*>(0x1);
    EXPECT_EQ(S_FALSE, next->get_nextSibling(&none));
    EXPECT_EQ(nullptr, none);
    for (IXMLDOMNode* node : {item, next, parent})
        node->Release();
    children->Release();
}

TEST_F(DomNodesTest, ARemovedChildStaysUsableAndCanComeBack)
{
    IXMLDOMElement* table = Element(u"DataTable", {{u"id", u"356"}});
    IXMLDOMElement* entry = Element(u"DataEntry");
    ASSERT_EQ(S_OK, table->appendChild(entry, nullptr));
    AppendText(entry, u"42");
    ASSERT_EQ(S_OK, root_->appendChild(table, nullptr));
    IXMLDOMNode* removed = nullptr;
    ASSERT_EQ(S_OK, root_->removeChild(table, &removed));
    // The node comes back as the very same pointer but with a reference of its own, so both table
    // and removed are released at the end.
    EXPECT_EQ(static_cast<IXMLDOMNode*>(table), removed) << "one wrapper per node";
    EXPECT_EQ(0, ChildCount(root_));
    IXMLDOMNode* parent = reinterpret_cast<IXMLDOMNode*>(0x1);
    EXPECT_EQ(S_FALSE, table->get_parentNode(&parent));
    EXPECT_EQ(nullptr, parent);
    // Removing the table again fails because it has no parent now. The null second argument is
    // allowed: the caller need not take the removed node.
    EXPECT_EQ(E_INVALIDARG, root_->removeChild(table, nullptr)) << "not a child any more";
    EXPECT_EQ(E_INVALIDARG, root_->removeChild(nullptr, nullptr));

    // The document may go first: the removed subtree keeps it alive.
    document_->Release();
    // document_ is a member that outlives this test body, so it is cleared to keep the fixture
    // from using the pointer just released.
    document_ = nullptr;
    Bstr text;
    ASSERT_EQ(S_OK, entry->get_text(text.Out()));
    EXPECT_EQ(u"42", text.Text());
    IXMLDOMDocument* owner = nullptr;
    // The document can still be reached from the detached table, and the table can then go back
    // under the same root.
    ASSERT_EQ(S_OK, table->get_ownerDocument(&owner));
    ASSERT_EQ(S_OK, root_->appendChild(table, nullptr));
    EXPECT_EQ(1, ChildCount(root_));
    owner->Release();
    removed->Release();
    entry->Release();
    table->Release();
}

TEST_F(DomNodesTest, AttributesReadWriteAndRemove)
{
    VARIANT value;
    VariantInit(&value);
    // An integer variant is accepted as an attribute value. The id is set again below, which
    // replaces this value and does not add a second attribute, so the map counts 2.
    value.vt = VT_I4;
    value.lVal = -356;
    ASSERT_EQ(S_OK, root_->setAttribute(Bstr(u"id"), value));
    Bstr amp(u"a&b");
    ASSERT_EQ(S_OK, root_->setAttribute(Bstr(u"name"), StringVariant(amp)));
    ASSERT_EQ(S_OK, root_->setAttribute(Bstr(u"id"), StringVariant(amp)));
    VARIANT got;
    ASSERT_EQ(S_OK, root_->getAttribute(Bstr(u"id"), &got));
    EXPECT_EQ(u"a&b", std::u16string(got.bstrVal)) << "set literally, never parsed as a reference";
    VariantClear(&got);
    // A missing attribute is not an error: S_FALSE, with the variant set to VT_NULL, which leaves
    // nothing to free.
    EXPECT_EQ(S_FALSE, root_->getAttribute(Bstr(u"missing"), &got));
    EXPECT_EQ(VT_NULL, got.vt);
    EXPECT_EQ(E_POINTER, root_->getAttribute(Bstr(u"id"), nullptr));
    IXMLDOMNamedNodeMap* map = nullptr;
    ASSERT_EQ(S_OK, root_->get_attributes(&map));
    LONG length = 0;
    map->get_length(&length);
    EXPECT_EQ(2, length);
    ASSERT_EQ(S_OK, root_->removeAttribute(Bstr(u"id")));
    EXPECT_EQ(S_FALSE, root_->removeAttribute(Bstr(u"id")));
    // The map follows the element like a child list does. It was fetched before the removal and
    // now reports 1.
    map->get_length(&length);
    EXPECT_EQ(1, length);
    map->Release();
    // The ampersand is escaped only in the written XML; getAttribute above gave it back raw.
    EXPECT_EQ(u"<DataTables name=\"a&amp;b\"/>", Xml(root_));
}

TEST_F(DomNodesTest, TreesRefuseWhatCannotBe)
{
    // One node serves several refusals in turn. The first refused append leaves it detached, so it
    // can still go under root_ afterwards.
    IXMLDOMElement* second = Element(u"Other");
    EXPECT_EQ(E_FAIL, document_->appendChild(second, nullptr)) << "one document element";
    ASSERT_EQ(S_OK, root_->appendChild(second, nullptr));
    // Here second is already a child of root_, so accepting this would close the tree into a loop.
    EXPECT_EQ(E_FAIL, second->appendChild(root_, nullptr)) << "an ancestor cannot go below its child";
    IXMLDOMText* text = nullptr;
    ASSERT_EQ(S_OK, document_->createTextNode(Bstr(u"x"), &text));
    // Text cannot stand directly under the document, and a text node cannot have children.
    EXPECT_EQ(E_FAIL, document_->appendChild(text, nullptr));
    EXPECT_EQ(E_FAIL, text->appendChild(second, nullptr));
    IXMLDOMDocument* other = NewDocument();
    IXMLDOMElement* foreign = nullptr;
    ASSERT_EQ(S_OK, other->createElement(Bstr(u"F"), &foreign));
    // A node from another document is refused; it is not adopted or copied over.
    EXPECT_EQ(E_FAIL, root_->appendChild(foreign, nullptr));
    foreign->Release();
    other->Release();
    text->Release();
    second->Release();
}

}  // namespace
