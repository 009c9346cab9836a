// The print-schema document: names made and resolved through its own namespace manager,
// features replaced rather than repeated, and the finders over tickets other producers wrote.
#include <gtest/gtest.h>

#include <string>

#include "common/stores/dom_helpers.h"
#include "tests/support/host_fixture.h"
#include "ui/entry/print_schema_document.h"
#include "ui/entry/print_schema_names.h"

namespace {

// Runs PrintSchemaDocument against real MSXML documents. Load parses a ticket into document_ and
// hands that DOM to schema_.Init, so both members work on one tree: what schema_ writes, CountOf
// finds by XPath and RootXml shows as text. The tests either build features, options and
// parameters and check the resulting XML, or load a finished ticket and search it. Results are
// compared as exact HRESULTs, because S_FALSE means "not found" here and SUCCEEDED would accept
// it. The COM pointers live only between CoInitializeEx in SetUp and CoUninitialize in TearDown.
constexpr char16_t kTicketOpen[] =
    u"<psf:PrintTicket xmlns:psf='http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework'"
    u" xmlns:psk='http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords'"
    u" xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xmlns:xsd='http://www.w3.org/2001/XMLSchema'"
    u" xmlns:ns0000='http://schemas.zbn36.example.com/print/2008/03/xps' version='1'>";

// A null BSTR becomes "<null>" rather than an empty string, so an output that was never set cannot
// pass for an empty name in a comparison.
std::u16string Text(BSTR text)
{
    return text != nullptr ? std::u16string(text, SysStringLen(text)) : u"<null>";
}

class PrintSchemaDocumentTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // SUCCEEDED also lets S_FALSE through, which means COM was already initialised on this
        // thread; that case needs its CoUninitialize just the same.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    }
    void TearDown() override
    {
        // Both members outlive TearDown, so their interfaces are let go here by hand; left to the
        // destructors, they would be released after CoUninitialize.
        schema_.ReleaseInterfaces();
        document_.Reset();
        CoUninitialize();
        HostTest::TearDown();
    }
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on with a
    // schema_ that was not set up.
    void Load(const std::u16string& xml)
    {
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                                         reinterpret_cast<void**>(document_.Out())));
        BstrText text(xml.c_str());
        VARIANT_BOOL ok = VARIANT_FALSE;
        ASSERT_EQ(S_OK, document_->loadXML(text.Get(), &ok));
        ASSERT_EQ(VARIANT_TRUE, ok);
        ASSERT_EQ(S_OK, schema_.Init(document_.Get()));
    }
    // kTicketOpen ends just after the root's start tag, so body becomes the root's children. It
    // may use psf, psk, xsi, xsd and ns0000 freely; another prefix must be declared in body itself
    // or loadXML rejects the text.
    void LoadTicket(const std::u16string& body) { Load(kTicketOpen + body + u"</psf:PrintTicket>"); }
    // MSXML writes attributes in double quotes even where the loaded text had single ones, so
    // expected strings compared with this need double quotes.
    std::u16string RootXml()
    {
        BstrOut xml;
        EXPECT_EQ(S_OK, schema_.Root()->get_xml(xml.Out()));
        return Text(xml.Get());
    }
    // XPath does not take prefixes from the document; they must be bound through
    // SelectionNamespaces. Only psf is bound here, so a query may use psk inside a quoted
    // attribute value but not as the prefix of an element.
    LONG CountOf(const char16_t* query)
    {
        IXMLDOMDocument2* document = document_.Get();
        BstrText selection(
            u"xmlns:psf='http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework'");
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_BSTR;
        // The VARIANT only borrows the string. VariantClear would free it while selection still
        // refers to it, so value is left uncleared.
        value.bstrVal = selection.Get();
        EXPECT_EQ(S_OK, document->setProperty(BstrText(u"SelectionNamespaces").Get(), value));
        ComRef<IXMLDOMNodeList> list;
        EXPECT_EQ(S_OK, document->selectNodes(BstrText(query).Get(), list.Out()));
        // Starting at -1 keeps a failed get_length from looking like a count of zero.
        LONG length = -1;
        list->get_length(&length);
        return length;
    }

    ComRef<IXMLDOMDocument2> document_;
    PrintSchemaDocument schema_;
};

TEST_F(PrintSchemaDocumentTest, WritesFeaturesOptionsPropertiesAndValues)
{
    LoadTicket(u"");
    ComRef<IXMLDOMElement> feature;
    // One call yields the feature together with its psk:PickOne selection type and its display
    // name, both placed ahead of any option.
    ASSERT_EQ(S_OK, schema_.CreatePickOneFeature(kPskUri, u"PageOrientation", u"Orientation", feature.Out()));
    ComRef<IXMLDOMElement> option;
    ASSERT_EQ(S_OK, schema_.CreateOptionWithDisplayName(feature.Get(), kPskUri, u"Portrait", u"Portrait", option.Out()));
    ASSERT_EQ(S_OK, schema_.CreateScoredProperty(option.Get(), kPskUri, u"FeedType", u"QName", nullptr, u"psk:Manual"));
    // This writes only a ParameterRef. The number itself sits in the ParameterInit of the same
    // name under the root, which the next call adds.
    ASSERT_EQ(S_OK, schema_.CreateScoredPropertyRef(option.Get(), kPskUri, u"Scale", kPskUri, u"PageScalingScale"));
    ASSERT_EQ(S_OK, schema_.CreateParameterInit(kPskUri, u"PageScalingScale", u"100"));
    const std::u16string xml = RootXml();
    // Children appear in the order of the calls. The constrained="psk:None" attribute is not asked
    // for above; it comes with the option.
    const std::u16string expected =
        u"<psf:Feature name=\"psk:PageOrientation\">"
        u"<psf:Property name=\"psf:SelectionType\"><psf:Value xsi:type=\"xsd:QName\">psk:PickOne</psf:Value></psf:Property>"
        u"<psf:Property name=\"psk:DisplayName\"><psf:Value xsi:type=\"xsd:string\">Orientation</psf:Value></psf:Property>"
        u"<psf:Option name=\"psk:Portrait\" constrained=\"psk:None\">"
        u"<psf:Property name=\"psk:DisplayName\"><psf:Value xsi:type=\"xsd:string\">Portrait</psf:Value></psf:Property>"
        u"<psf:ScoredProperty name=\"psk:FeedType\"><psf:Value xsi:type=\"xsd:QName\">psk:Manual</psf:Value></psf:ScoredProperty>"
        u"<psf:ScoredProperty name=\"psk:Scale\"><psf:ParameterRef name=\"psk:PageScalingScale\"/></psf:ScoredProperty>"
        u"</psf:Option></psf:Feature>"
        u"<psf:ParameterInit name=\"psk:PageScalingScale\"><psf:Value xsi:type=\"xsd:integer\">100</psf:Value>"
        u"</psf:ParameterInit></psf:PrintTicket>";
    // Only the tail is compared, which leaves out the root's start tag with its namespace
    // declarations. The size check comes first because the subtraction below is unsigned and would
    // wrap on a shorter text.
    ASSERT_GE(xml.size(), expected.size());
    EXPECT_EQ(expected, xml.substr(xml.size() - expected.size())) << std::string(xml.begin(), xml.end());
}

TEST_F(PrintSchemaDocumentTest, WritingAFeatureAgainLeavesOneAndPutsItLast)
{
    LoadTicket(u"<psf:Feature name='psk:JobDuplexAllDocumentsContiguously'/><psf:Feature name='psk:PageOrientation'/>");
    // With a null parent the feature goes under the root. The old element is removed and the new
    // one appended, so the order duplex, orientation becomes orientation, duplex.
    ASSERT_EQ(S_OK, schema_.CreateFeature(nullptr, kPskUri, u"JobDuplexAllDocumentsContiguously", nullptr));
    ASSERT_EQ(S_OK, schema_.CreateParameterInit(kPskUri, u"JobCopiesAllDocuments", u"1"));
    ASSERT_EQ(S_OK, schema_.CreateParameterInit(kPskUri, u"JobCopiesAllDocuments", u"3"));
    EXPECT_EQ(2, CountOf(u"/psf:PrintTicket/psf:Feature"));
    EXPECT_EQ(1, CountOf(u"/psf:PrintTicket/psf:Feature[@name='psk:JobDuplexAllDocumentsContiguously']"));
    // The [2] counts psf:Feature elements alone, so the ParameterInit elements beside them do not
    // shift the position.
    EXPECT_EQ(1, CountOf(u"/psf:PrintTicket/psf:Feature[2][@name='psk:JobDuplexAllDocumentsContiguously']"));
    EXPECT_EQ(1, CountOf(u"/psf:PrintTicket/psf:ParameterInit"));
    BstrOut copies;
    ASSERT_EQ(S_OK, schema_.GetParameterInitValue(kPskUri, u"JobCopiesAllDocuments", copies.Out()));
    EXPECT_EQ(u"3", Text(copies.Get()));
}

TEST_F(PrintSchemaDocumentTest, UnknownNamespacesGetGeneratedPrefixes)
{
    LoadTicket(u"");
    BstrOut first;
    // The ticket already uses ns0000, so the first free number is 1. Asking for urn:other again
    // finds the declaration made here and reuses ns0001; only a new URI, urn:third, moves on to
    // ns0002.
    ASSERT_EQ(S_OK, schema_.MakeQName(schema_.Root(), u"urn:other", u"Thing", first.Out()));
    EXPECT_EQ(u"ns0001:Thing", Text(first.Get())) << "ns0000 is the driver's own";
    BstrOut again;
    ASSERT_EQ(S_OK, schema_.MakeQName(schema_.Root(), u"urn:other", u"Other", again.Out()));
    EXPECT_EQ(u"ns0001:Other", Text(again.Get()));
    BstrOut second;
    ASSERT_EQ(S_OK, schema_.MakeQName(schema_.Root(), u"urn:third", u"X", second.Out()));
    EXPECT_EQ(u"ns0002:X", Text(second.Get()));
    const std::u16string xml = RootXml();
    // The generated prefixes must be declared in the ticket itself, or another reader could not
    // resolve the names that use them.
    EXPECT_NE(std::u16string::npos, xml.find(u"xmlns:ns0001=\"urn:other\""));
    EXPECT_NE(std::u16string::npos, xml.find(u"xmlns:ns0002=\"urn:third\""));

    BstrOut psk;
    ASSERT_EQ(S_OK, schema_.MakeQName(schema_.Root(), kPskUri, u"ISOA4", psk.Out()));
    EXPECT_EQ(u"psk:ISOA4", Text(psk.Get()));
    // The limit lies between 9999 and 10000 characters of local name. It does not count the
    // prefix: the accepted name is 10003 characters long with "psk:" in front.
    const std::u16string longName(10000, u'a');
    BstrOut tooLong;
    EXPECT_EQ(E_INVALIDARG, schema_.MakeQName(schema_.Root(), kPskUri, longName.c_str(), tooLong.Out()));
    EXPECT_EQ(nullptr, tooLong.Get());
    const std::u16string longest(9999, u'a');
    EXPECT_EQ(S_OK, schema_.MakeQName(schema_.Root(), kPskUri, longest.c_str(), tooLong.Out()));
}

TEST_F(PrintSchemaDocumentTest, NamesResolveOnlyThroughTheFivePrefixes)
{
    // Both features belong to the same namespace URI, once through ns0000 and once through a
    // prefix declared on the element itself, so only the prefix can make the lookups differ.
    LoadTicket(u"<psf:Feature name='ns0000:PageResolution'><psf:Option name='ns0000:X0600Y0600L2'/></psf:Feature>"
               u"<psf:Feature xmlns:p='http://schemas.zbn36.example.com/print/2008/03/xps' name='p:Other'>"
               u"<psf:Option name='p:A'/></psf:Feature>");
    BstrOut option;
    ComRef<IXMLDOMElement> optionElement;
    ComRef<IXMLDOMElement> feature;
    ASSERT_EQ(S_OK, schema_.GetFeatureOption(PrivateSchemaNamespace, u"PageResolution", option.Out(),
                                             optionElement.Out(), feature.Out()));
    // The option name comes back without its prefix.
    EXPECT_EQ(u"X0600Y0600L2", Text(option.Get()));
    EXPECT_TRUE(optionElement && feature);
    // The document binds p to the driver's namespace, but only the manager's prefixes count.
    BstrOut other;
    EXPECT_EQ(S_FALSE, schema_.GetFeatureOption(PrivateSchemaNamespace, u"Other", other.Out(), nullptr, nullptr));
    EXPECT_EQ(nullptr, other.Get());
}

TEST_F(PrintSchemaDocumentTest, FindersSkipWhatIsNotTheirs)
{
    // Another producer: the framework under prefix f, whitespace and comments between elements,
    // and a same-named element in another namespace first.
    Load(u"<f:PrintTicket xmlns:f='http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework'"
         u" xmlns:psk='http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords'"
         u" xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xmlns:xsd='http://www.w3.org/2001/XMLSchema'"
         u" xmlns:o='urn:other' version='1'>\n"
         u"  <o:Feature name='psk:PageMediaSize'/>\n  <!-- the real one -->\n"
         u"  <f:Feature name='psk:PageMediaSize'>\n"
         u"    <f:Option name='psk:ISOA4'>\n"
         u"      <f:ScoredProperty name='psk:MediaSizeWidth'><f:ParameterRef name='psk:PageMediaSizeMediaSizeWidth'/>"
         u"</f:ScoredProperty>\n"
         u"      <f:ScoredProperty name='psk:MediaSizeHeight'><f:Value xsi:type='xsd:string'>297000</f:Value>"
         u"</f:ScoredProperty>\n"
         u"    </f:Option>\n  </f:Feature>\n"
         u"  <f:ParameterInit name='psk:PageMediaSizeMediaSizeWidth'>"
         u"<f:Value xsi:type='xsd:integer'>210000</f:Value></f:ParameterInit>\n"
         u"</f:PrintTicket>");
    ComRef<IXMLDOMElement> feature;
    // The first child has the right name attribute and local name but belongs to urn:other, so it
    // must be passed over. The prefix check below proves which one was found: elements are matched
    // by namespace URI, and f serves as well as psf.
    ASSERT_EQ(S_OK, schema_.FindNamedChild(schema_.Root(), kPsfUri, u"Feature", kPskUri, u"PageMediaSize",
                                           feature.Out()));
    BstrOut prefix;
    feature->get_prefix(prefix.Out());
    EXPECT_EQ(u"f", Text(prefix.Get()));
    BstrOut optionName;
    ComRef<IXMLDOMElement> option;
    ASSERT_EQ(S_OK, schema_.GetFeatureOption(kPskUri, u"PageMediaSize", optionName.Out(), option.Out(), nullptr));
    EXPECT_EQ(u"ISOA4", Text(optionName.Get()));
    BstrOut width;
    // The path is MediaSizeWidth, its ParameterRef to PageMediaSizeMediaSizeWidth, then the
    // ParameterInit of that name under the root, which holds 210000.
    EXPECT_EQ(S_OK, schema_.GetScoredPropertyValue(option.Get(), u"MediaSizeWidth", width.Out()));
    EXPECT_EQ(u"210000", Text(width.Get())) << "through the ParameterRef to the root's ParameterInit";
    BstrOut height;
    EXPECT_EQ(S_FALSE, schema_.GetScoredPropertyValue(option.Get(), u"MediaSizeHeight", height.Out()))
        << "a string value is no integer";
    EXPECT_EQ(S_FALSE, schema_.GetScoredPropertyValue(option.Get(), u"Missing", height.Out()));
    ComRef<IXMLDOMElement> none;
    // The option holds only ScoredProperty elements, so the local name must match as a whole. The
    // next check does the same for the name attribute: PageMedia must not match PageMediaSize.
    EXPECT_EQ(S_FALSE, schema_.FindFirstChild(option.Get(), kPsfUri, u"Property", none.Out()));
    EXPECT_EQ(S_FALSE, schema_.FindNamedChild(schema_.Root(), kPsfUri, u"Feature", kPskUri, u"PageMedia", none.Out()));
}

TEST_F(PrintSchemaDocumentTest, InitNeedsARootAndMissingArgumentsAreRefused)
{
    ComRef<IXMLDOMDocument2> empty;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                                     reinterpret_cast<void**>(empty.Out())));
    // A document without a root element is refused, and Root() stays null afterwards.
    EXPECT_EQ(E_FAIL, schema_.Init(empty.Get()));
    EXPECT_EQ(nullptr, schema_.Root());
    EXPECT_EQ(E_INVALIDARG, schema_.Init(nullptr));
    // The injected failure has to be used up inside Init, because LoadTicket below calls
    // CoCreateInstance itself and expects S_OK.
    host::InjectFailure("CoCreateInstance");
    EXPECT_TRUE(FAILED(schema_.Init(empty.Get())));

    LoadTicket(u"");
    BstrOut out;
    EXPECT_EQ(E_INVALIDARG, schema_.LocalPart(nullptr, out.Out()));
    EXPECT_EQ(E_INVALIDARG, schema_.PrefixToUri(nullptr, u"psk:A", out.Out()));
    EXPECT_EQ(E_INVALIDARG, schema_.CreateOption(schema_.Root(), kPskUri, nullptr, nullptr, FALSE));
    EXPECT_EQ(E_INVALIDARG, schema_.CreateParameterInit(kPskUri, u"X", nullptr));
    EXPECT_EQ(E_INVALIDARG, schema_.SetAttribute(schema_.Root(), u"name", nullptr, u"v"));
    EXPECT_EQ(E_INVALIDARG, schema_.RemoveChild(nullptr));
    EXPECT_EQ(S_OK, schema_.LocalPart(u"NoPrefix", out.Out()));
    EXPECT_EQ(u"NoPrefix", Text(out.Get()));
    // The cut is made at the first colon only, so "a:b:c" gives "b:c"; a name without a colon
    // comes back whole.
    EXPECT_EQ(S_OK, schema_.LocalPart(u"a:b:c", out.Out()));
    EXPECT_EQ(u"b:c", Text(out.Get()));
}

}  // namespace
