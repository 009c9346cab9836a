// The DOM document as the setting store uses it: a store-shaped tree built, saved, loaded
// back equal; encodings; files that are not XML; external entities; failing saves.
#include "tests/host/msxml/dom_support.h"

namespace {

using dom_test::Bstr;
using dom_test::DomTest;
using dom_test::StringVariant;

// The DOM calls and the test's own file helpers both take this Windows path. Only std::filesystem
// needs the host's form of it, which host::LinuxPathOf gives.
constexpr char16_t kStore[] = u"C:\\Users\\User\\AppData\\Store.xml";

// Fixture for whole-document tests. BuildStore fills document_ node by node, and saving that tree
// must give kStoreFile byte for byte, so the two have to be changed together.
class DomDocumentTest : public DomTest {
protected:
    // <?xml ...?><DataTables>\n<DataClass class="2"><DataTable ...>\n<DataEntry ...>text</DataEntry>\n</DataTable>\n</DataClass>\n</DataTables>
    void BuildStore()
    {
        // The declaration is an ordinary processing instruction node, so it must be appended
        // before the root to come first in the file. Its data is written as given, which is why
        // kStoreFile has single quotes there and double quotes on the attributes.
        IXMLDOMProcessingInstruction* pi = nullptr;
        ASSERT_EQ(S_OK, document_->createProcessingInstruction(Bstr(u"xml"), Bstr(u"version='1.0' encoding='UTF-8'"), &pi));
        ASSERT_EQ(S_OK, document_->appendChild(pi, nullptr));
        pi->Release();
        // The root joins the document while still nearly empty. appendChild links the node itself,
        // so what is added through root afterwards still reaches the saved file.
        IXMLDOMElement* root = Element(u"DataTables");
        AppendText(root, u"\n");
        ASSERT_EQ(S_OK, document_->appendChild(root, nullptr));
        IXMLDOMElement* dataClass = Element(u"DataClass", {{u"class", u"2"}});
        // Attribute values are passed raw and escaped on saving. The double quotes, ampersand and
        // angle brackets become entities in kStoreFile, while the apostrophes stay because the
        // value is written between double quotes.
        IXMLDOMElement* table = Element(u"DataTable", {{u"class", u"2"}, {u"id", u"356"},
                                                       {u"name", u"Say \"hi\" & <go> 'now'"}, {u"readonly", u"false"}});
        // Saving adds no indentation, so each line break between the tags inside the root has to
        // be a text node made here.
        AppendText(table, u"\n");
        IXMLDOMElement* entry = Element(u"DataEntry", {{u"id", u"4097"}, {u"type", u"string"}});
        // The text mixes markup characters with characters of different widths: U+00E9 takes two
        // bytes in UTF-8, while U+1F600 is a surrogate pair in UTF-16 and four bytes in UTF-8.
        AppendText(entry, u"A&B <\u00E9\U0001F600>");
        ASSERT_EQ(S_OK, table->appendChild(entry, nullptr));
        AppendText(table, u"\n");
        ASSERT_EQ(S_OK, dataClass->appendChild(table, nullptr));
        AppendText(dataClass, u"\n");
        ASSERT_EQ(S_OK, root->appendChild(dataClass, nullptr));
        AppendText(root, u"\n");
        // This drops only the local references. The tree keeps its nodes alive, so the document
        // stays whole after BuildStore returns.
        for (IXMLDOMNode* node : {static_cast<IXMLDOMNode*>(root), static_cast<IXMLDOMNode*>(dataClass),
                                  static_cast<IXMLDOMNode*>(table), static_cast<IXMLDOMNode*>(entry)})
            node->Release();
    }
};

// The bytes a save of BuildStore's tree must give. The "\r\n" after the declaration and after the
// root come from the save itself; the bare "\n" inside the root are the text nodes BuildStore
// added.
const std::string kStoreFile =
    "<?xml version='1.0' encoding='UTF-8'?>\r\n"
    "<DataTables>\n"
    "<DataClass class=\"2\"><DataTable class=\"2\" id=\"356\" name=\"Say &quot;hi&quot; &amp; &lt;go&gt; 'now'\" "
    "readonly=\"false\">\n"
    "<DataEntry id=\"4097\" type=\"string\">A&amp;B &lt;\xC3\xA9\xF0\x9F\x98\x80&gt;</DataEntry>\n"
    "</DataTable>\n"
    "</DataClass>\n"
    "</DataTables>\r\n";

TEST_F(DomDocumentTest, SavesTheStoreAsWrittenAndReadsItBack)
{
        BuildStore();
    ASSERT_EQ(S_OK, Save(document_, kStore));
    EXPECT_EQ(kStoreFile, ReadFile(kStore));

    // A second document, so that what is checked below can only have come from the file and not
    // from the tree still held in document_.
    IXMLDOMDocument* reopened = NewDocument();
    HRESULT hr = E_FAIL;
    ASSERT_EQ(VARIANT_TRUE, Load(reopened, kStore, &hr));
    EXPECT_EQ(S_OK, hr);
    IXMLDOMElement* root = nullptr;
    ASSERT_EQ(S_OK, reopened->get_documentElement(&root));
    IXMLDOMNodeList* tables = nullptr;
    // The search covers all descendants, so it finds the table two levels down inside DataClass.
    // It matches whole names, so "DataTables" does not count.
    ASSERT_EQ(S_OK, root->getElementsByTagName(Bstr(u"DataTable"), &tables));
    LONG count = 0;
    tables->get_length(&count);
    ASSERT_EQ(1, count);
    IXMLDOMNode* tableNode = nullptr;
    ASSERT_EQ(S_OK, tables->get_item(0, &tableNode));
    IXMLDOMElement* table = nullptr;
    // The list hands out plain nodes, and getAttribute belongs to the element interface. The query
    // adds a reference of its own, so table and tableNode are both released at the end.
    ASSERT_EQ(S_OK, tableNode->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&table)));
    VARIANT name;
    ASSERT_EQ(S_OK, table->getAttribute(Bstr(u"name"), &name));
    ASSERT_EQ(VT_BSTR, name.vt);
    EXPECT_EQ(std::u16string(u"Say \"hi\" & <go> 'now'"), std::u16string(name.bstrVal));
    // getAttribute hands the string over to the caller, and VariantClear frees it.
    VariantClear(&name);
    Bstr text;
    // The file has a newline before and after the entry. Had those blank nodes been kept, the text
    // would start and end with "\n".
    ASSERT_EQ(S_OK, table->get_text(text.Out()));
    EXPECT_EQ(std::u16string(u"A&B <\u00E9\U0001F600>"), text.Text()) << "blank text is not kept on load";

    // The declaration comes back as the first child, so a second save writes it again.
    IXMLDOMNode* first = nullptr;
    ASSERT_EQ(S_OK, reopened->get_firstChild(&first));
    Bstr target;
    first->get_nodeName(target.Out());
    EXPECT_EQ(u"xml", target.Text());
    first->Release();
    ASSERT_EQ(S_OK, Save(reopened, u"C:\\Users\\User\\AppData\\Again.xml"));
    // Forty characters are exactly the declaration, 38 long, and its "\r\n". The rest would
    // differ, because the blank text between the tags was dropped on load.
    EXPECT_EQ(ReadFile(u"C:\\Users\\User\\AppData\\Again.xml").substr(0, 40), kStoreFile.substr(0, 40));

    table->Release();
    tableNode->Release();
    tables->Release();
    root->Release();
    reopened->Release();
}

TEST_F(DomDocumentTest, FilesThatAreNotXmlLeaveTheDocumentEmpty)
{
    WriteFile(u"C:\\Data\\good.xml", "<a><b/></a>");
    WriteFile(u"C:\\Data\\text.xml", "this is not XML");
    WriteFile(u"C:\\Data\\cut.xml", "<a><b>");
    WriteFile(u"C:\\Data\\empty.xml", "");
    WriteFile(u"C:\\Data\\two-roots.xml", "<a/><b/>");
    // Four files that exist but do not parse (plain text, unclosed tags, no bytes, two roots),
    // then two paths with nothing to open. Each must answer S_FALSE, not a failure code.
    for (const char16_t* path : {u"C:\\Data\\text.xml", u"C:\\Data\\cut.xml", u"C:\\Data\\empty.xml",
                                 u"C:\\Data\\two-roots.xml", u"C:\\Data\\missing.xml", u"C:\\No\\Such\\dir.xml"}) {
        SCOPED_TRACE(std::string(path, path + std::char_traits<char16_t>::length(path)));
        // A good file is loaded again on every pass, so an empty document afterwards proves that
        // the failed load threw the earlier tree away.
        ASSERT_EQ(VARIANT_TRUE, Load(document_, u"C:\\Data\\good.xml"));
        HRESULT hr = E_FAIL;
        EXPECT_EQ(VARIANT_FALSE, Load(document_, path, &hr));
        EXPECT_EQ(S_FALSE, hr);
        // A pointer that is not null shows that the call itself writes null when there is no root.
        // The flag below starts as true for the same reason.
        IXMLDOMElement* root = reinterpret_cast<IXMLDOMElement*>(0x1);
        EXPECT_EQ(S_FALSE, document_->get_documentElement(&root));
        EXPECT_EQ(nullptr, root);
        VARIANT_BOOL has = VARIANT_TRUE;
        document_->hasChildNodes(&has);
        EXPECT_EQ(VARIANT_FALSE, has);
    }
}

TEST_F(DomDocumentTest, ExternalEntitiesAndDtdsAreNeverRead)
{
    WriteFile(u"C:\\Data\\secret.txt", "TOPSECRET");
    // The DTD offers two ways in: an entity, and a default value for an attribute that the files
    // never write on r.
    WriteFile(u"C:\\Data\\secret.dtd", "<!ENTITY leak \"TOPSECRET\"><!ATTLIST r extra CDATA \"TOPSECRET\">");
    // One external entity is named relative to the file and one by its full host path, and the
    // parameter entity would pull in the DTD. Only inner has its value in the file itself, so the
    // root's text must come out as "kept".
    WriteFile(u"C:\\Data\\entities.xml",
              "<?xml version=\"1.0\"?>\n"
              "<!DOCTYPE r [<!ENTITY rel SYSTEM \"secret.txt\"><!ENTITY abs SYSTEM \"" +
                  host::LinuxPathOf(u"C:\\Data\\secret.txt") +
                  "\"><!ENTITY % pe SYSTEM \"secret.dtd\"> %pe; <!ENTITY inner \"kept\">]>\n"
                  "<r>&rel;&abs;&inner;</r>");
    WriteFile(u"C:\\Data\\dtd.xml", "<!DOCTYPE r SYSTEM \"secret.dtd\"><r/>");
    for (const char16_t* path : {u"C:\\Data\\entities.xml", u"C:\\Data\\dtd.xml"}) {
        SCOPED_TRACE(std::string(path, path + std::char_traits<char16_t>::length(path)));
        // The load must still succeed: external references are skipped, not treated as errors.
        ASSERT_EQ(VARIANT_TRUE, Load(document_, path));
        IXMLDOMElement* root = nullptr;
        ASSERT_EQ(S_OK, document_->get_documentElement(&root));
        Bstr text;
        root->get_text(text.Out());
        EXPECT_EQ(std::u16string::npos, text.Text().find(u"TOPSECRET"));
        // The whole document is searched too, since get_text would not show a value that landed in
        // an attribute or in the DOCTYPE.
        EXPECT_EQ(std::u16string::npos, Xml(document_).find(u"TOPSECRET"));
        VARIANT extra;
        EXPECT_EQ(S_FALSE, root->getAttribute(Bstr(u"extra"), &extra)) << "no default attribute from the DTD";
        // One side is a std::u16string so that the characters are compared; two bare pointers
        // would compare addresses.
        if (path == std::u16string(u"C:\\Data\\entities.xml")) {
            EXPECT_EQ(u"kept", text.Text()) << "internal entities still expand";
        }
        root->Release();
    }
}

TEST_F(DomDocumentTest, Utf16FilesLoadAndUtf16DeclarationsSaveAsUtf16)
{
    const std::u16string source = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r a=\"\u00E9\">\u65E5\u672C</r>";
    std::string bytes = "\xFF\xFE";
    // FF FE marks little-endian order, so each unit goes out low byte first: U+65E5 becomes E5 65.
    for (char16_t c : source)
        bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    WriteFile(u"C:\\Data\\wide.xml", bytes);
    ASSERT_EQ(VARIANT_TRUE, Load(document_, u"C:\\Data\\wide.xml"));
    IXMLDOMElement* root = nullptr;
    ASSERT_EQ(S_OK, document_->get_documentElement(&root));
    Bstr text;
    root->get_text(text.Out());
    EXPECT_EQ(u"\u65E5\u672C", text.Text());
    root->Release();

    ASSERT_EQ(S_OK, Save(document_, u"C:\\Data\\wide-out.xml"));
    const std::string written = ReadFile(u"C:\\Data\\wide-out.xml");
    ASSERT_GE(written.size(), 12u);
    // Twelve bytes are the two of the byte order mark and five characters of two bytes each. The
    // length is given because the literal holds zero bytes, and a plain C string would end at the
    // first one.
    EXPECT_EQ(std::string("\xFF\xFE<\0?\0x\0m\0l\0", 12), written.substr(0, 12));
    IXMLDOMDocument* again = NewDocument();
    ASSERT_EQ(VARIANT_TRUE, Load(again, u"C:\\Data\\wide-out.xml"));
    EXPECT_EQ(Xml(document_), Xml(again));
    again->Release();
}

TEST_F(DomDocumentTest, SavedDeclarationsAlwaysReadBack)
{
    struct Case {
        const char* encoding;
        std::string text;           // the root's text in that encoding
        std::u16string expected;    // as the DOM reads it
        const char* savedAs;        // the declaration's encoding in the saved file
    };
    // The same few characters in several encodings. The ISO-2022-JP text begins and ends with
    // escape sequences that switch character sets, so its bytes between them look like ASCII.
    const Case cases[] = {
        {"UTF-8", "\xC3\xA9", u"\u00E9", "UTF-8"},
        {"ISO-8859-1", "\xE9", u"\u00E9", "ISO-8859-1"},
        {"Shift_JIS", "\x93\xFA\x96\x7B", u"\u65E5\u672C", "Shift_JIS"},
        {"ISO-2022-JP", "\x1B$BF|K\\\x1B(B", u"\u65E5\u672C", "ISO-2022-JP"},
        // No parser finds "<?xml" in UTF-7's "+ADw-?xml": written back as UTF-8.
        {"UTF-7", "+AOk-", u"\u00E9", "UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        // The declaration is plain ASCII in every case; only the root's text is in the encoding
        // under test.
        const std::string declaration = std::string("<?xml version='1.0' encoding='") + c.encoding + "'?>";
        WriteFile(u"C:\\Data\\in.xml", declaration + "<r>" + c.text + "</r>");
        ASSERT_EQ(VARIANT_TRUE, Load(document_, u"C:\\Data\\in.xml"));
        ASSERT_EQ(S_OK, Save(document_, u"C:\\Data\\out.xml"));
        const std::string written = ReadFile(u"C:\\Data\\out.xml");
        const std::string expectedDeclaration = std::string("<?xml version='1.0' encoding='") + c.savedAs + "'?>";
        // Only the declaration is compared as bytes. The text is checked by loading the saved file
        // again, which fails if the declaration and the bytes after it disagree.
        EXPECT_EQ(expectedDeclaration, written.substr(0, expectedDeclaration.size()));
        IXMLDOMDocument* again = NewDocument();
        ASSERT_EQ(VARIANT_TRUE, Load(again, u"C:\\Data\\out.xml"));
        IXMLDOMElement* root = nullptr;
        ASSERT_EQ(S_OK, again->get_documentElement(&root));
        Bstr text;
        root->get_text(text.Out());
        EXPECT_EQ(c.expected, text.Text());
        root->Release();
        again->Release();
    }
    // A declaration naming an encoding nothing can write is replaced the same way.
    VARIANT_BOOL loaded = VARIANT_FALSE;
    // loadXML gets text that is already UTF-16, so the unknown name does not stop the load and
    // matters only on saving. The save changes just the encoding and keeps the version, the
    // standalone part and the double quotes.
    ASSERT_EQ(S_OK, document_->loadXML(
                        Bstr(u"<?xml version=\"1.0\" encoding=\"no-such-code\" standalone=\"yes\"?><r>\u00E9</r>"), &loaded));
    ASSERT_EQ(S_OK, Save(document_, u"C:\\Data\\out.xml"));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<r>\xC3\xA9</r>\r\n",
              ReadFile(u"C:\\Data\\out.xml"));
}

TEST_F(DomDocumentTest, AFailedSaveLeavesTheOldFile)
{
    WriteFile(kStore, "old content");
    BuildStore();
    // The injected failure must be spent before the last save below, which goes to the same path
    // and has to succeed.
    host::InjectFailure("IXMLDOMDocument::save");
    EXPECT_TRUE(FAILED(Save(document_, kStore)));
    EXPECT_EQ("old content", ReadFile(kStore));
    // A save does not create missing folders.
    EXPECT_TRUE(FAILED(Save(document_, u"C:\\No\\Such\\Folder\\x.xml")));
    EXPECT_EQ(S_OK, Save(document_, kStore));
    EXPECT_EQ(kStoreFile, ReadFile(kStore));
    const auto folder = std::filesystem::path(host::LinuxPathOf(kStore)).parent_path();
    // A name passes if it is Store.xml itself or does not begin with "Store". A leftover such as
    // Store.xml.tmp would fail, while unrelated files in the folder are ignored.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_TRUE(entry.path().filename() == "Store.xml" || entry.path().filename().string().rfind("Store", 0) != 0)
            << "a temporary file was left behind: " << entry.path();
}

TEST_F(DomDocumentTest, BadArgumentsFailWithoutCrashing)
{
    // An integer variant names neither a source nor a target, so load and save both refuse it by
    // its type.
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    VARIANT_BOOL ok = VARIANT_TRUE;
    EXPECT_EQ(E_INVALIDARG, document_->load(number, &ok));
    EXPECT_EQ(E_INVALIDARG, document_->save(number));
    Bstr path(kStore);
    // The path argument is well formed here, so the error can only be about the missing result
    // pointer. The calls below leave out their result pointers in the same way.
    EXPECT_EQ(E_POINTER, document_->load(StringVariant(path), nullptr));
    EXPECT_EQ(E_POINTER, document_->get_documentElement(nullptr));
    EXPECT_EQ(E_POINTER, document_->createElement(Bstr(u"a"), nullptr));
    EXPECT_EQ(E_POINTER, document_->createTextNode(Bstr(u"a"), nullptr));
    EXPECT_EQ(E_POINTER, document_->createProcessingInstruction(Bstr(u"xml"), Bstr(u""), nullptr));
    EXPECT_EQ(E_POINTER, document_->get_childNodes(nullptr));
    EXPECT_EQ(E_POINTER, document_->get_xml(nullptr));
    EXPECT_EQ(E_POINTER, document_->get_async(nullptr));
    IXMLDOMElement* element = reinterpret_cast<IXMLDOMElement*>(0x1);
    // An XML name cannot start with a digit. The out pointer starts as non-null to show that a
    // refused call clears it.
    EXPECT_EQ(E_FAIL, document_->createElement(Bstr(u"1bad"), &element));
    EXPECT_EQ(nullptr, element);
    EXPECT_EQ(E_FAIL, document_->createElement(nullptr, &element));
    // The new child is required, while the second argument may be null, as in the other
    // appendChild calls.
    EXPECT_EQ(E_INVALIDARG, document_->appendChild(nullptr, nullptr));
    EXPECT_EQ(S_OK, document_->put_async(VARIANT_FALSE));
    EXPECT_EQ(S_OK, document_->put_validateOnParse(VARIANT_FALSE));
    EXPECT_EQ(S_OK, document_->put_resolveExternals(VARIANT_FALSE));
}

}  // namespace
