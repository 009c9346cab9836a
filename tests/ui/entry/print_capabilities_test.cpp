// PrintCapabilities as the print-schema service asks for them: every feature and parameter of
// the build, gated by device options and printer informations; the DEVMODE snapshot; the
// imageable area of a ticket's paper; and a document whose every prefix is declared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/services/codecs.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "common/stores/dom_helpers.h"
#include "tests/support/custom_papers.h"
#include "tests/ui/entry/ticket_fixture.h"

namespace {

using ticket_test::TicketProviderTest;
using ticket_test::Text;

// Every UTF-16 unit becomes one char, with '?' for anything outside ASCII. That loses text but is
// enough for failure messages, numbers and the prefix search, which look only at ASCII.
std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// The fixture holds one capabilities document at a time. Build fetches it, and Select, OptionNames
// and Imageable query it, so a test has to call Build first, and again after it changes the
// printer, because the document isn't updated.
class PrintCapabilitiesTest : public TicketProviderTest {
protected:
    void TearDown() override
    {
        // The document is released before the base fixture takes down what it was built from.
        if (capabilities_ != nullptr)
            capabilities_->Release();
        TicketProviderTest::TearDown();
    }
    // Without a ticket the provider is given null and describes the printer's defaults. An earlier
    // document is released first, so a test may call this as often as it likes.
    void Build(const char16_t* ticketXml = nullptr)
    {
        if (capabilities_ != nullptr)
            capabilities_->Release();
        // Reset to null so that a failed call can't leave the released pointer behind, where the
        // check below would take it for a new document.
        capabilities_ = nullptr;
        IPrintTicketProvider* provider = BoundProvider();
        IXMLDOMDocument2* ticket = ticketXml != nullptr ? Ticket(ticketXml) : nullptr;
        EXPECT_EQ(S_OK, provider->GetPrintCapabilities(ticket, &capabilities_));
        // The ticket and the provider are released before the fatal assertion, which would return
        // from here and leave them unreleased.
        if (ticket != nullptr)
            ticket->Release();
        provider->Release();
        ASSERT_NE(nullptr, capabilities_);
        // MSXML resolves the prefixes of an XPath query through this property and not through the
        // document's own declarations. Only psf and psk are bound: the ns0000 of the queries
        // stands inside quoted attribute values, where it is compared as plain text.
        BstrText selection(u"xmlns:psf='http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework' "
                           u"xmlns:psk='http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords'");
        VARIANT value;
        VariantInit(&value);
        // The variant only borrows the string that `selection` holds, so it isn't cleared here.
        value.vt = VT_BSTR;
        value.bstrVal = selection.Get();
        ASSERT_EQ(S_OK, capabilities_->setProperty(BstrText(u"SelectionNamespaces").Get(), value));
    }
    // The texts of the nodes the query selects, in document order.
    std::vector<std::u16string> Select(const char16_t* query)
    {
        ComRef<IXMLDOMNodeList> list;
        EXPECT_EQ(S_OK, capabilities_->selectNodes(BstrText(query).Get(), list.Out()));
        std::vector<std::u16string> texts;
        // If the length can't be read it stays 0 and the result is empty.
        LONG length = 0;
        list->get_length(&length);
        for (LONG i = 0; i < length; ++i) {
            ComRef<IXMLDOMNode> node;
            list->get_item(i, node.Out());
            BstrOut text;
            node->get_text(text.Out());
            texts.push_back(Text(text.Get()));
        }
        return texts;
    }
    // Only features directly below the root are searched, and the names come in document order, so
    // the tests can check the order of the options too.
    std::vector<std::u16string> OptionNames(const char16_t* feature)
    {
        return Select((u"/psf:PrintCapabilities/psf:Feature[@name='" + std::u16string(feature) + u"']/psf:Option/@name")
                          .c_str());
    }
    std::u16string Imageable(const char16_t* property)
    {
        const std::vector<std::u16string> found = Select(
            (u"/psf:PrintCapabilities/psf:Property[@name='psk:PageImageableSize']//psf:Property[@name='psk:" +
             std::u16string(property) + u"']/psf:Value")
                .c_str());
        return found.size() == 1 ? found[0] : u"<" + std::u16string(found.empty() ? u"none" : u"many") + u">";
    }
    // Writing printer data needs administrative access, so a second handle is opened for it. The
    // value reaches the capabilities only with the next Build.
    void SetDeviceOption(const char16_t* name, DWORD value)
    {
        HANDLE admin = nullptr;
        PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(ticket_test::kPrinter), &admin, &access));
        ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), SetPrinterDataW(admin, const_cast<LPWSTR>(name), REG_DWORD,
                                                                      reinterpret_cast<BYTE*>(&value), sizeof(value)));
        ClosePrinter(admin);
    }

    IXMLDOMDocument2* capabilities_ = nullptr;
};

TEST_F(PrintCapabilitiesTest, EveryStepWritesItsFeatureInOrder)
{
    Build();
    // The query takes every child of the root whatever its element, so features, parameters and
    // properties are checked in one common order.
    const std::vector<std::u16string> names = Select(u"/psf:PrintCapabilities/*/@name");
    const std::vector<std::u16string> expected = {
        u"ns0000:PageDevmodeSnapshot", u"psk:PageMediaSize",   u"psk:PageMediaSizeMediaSizeWidth",
        u"psk:PageMediaSizeMediaSizeHeight", u"psk:PageImageableSize", u"psk:JobInputBin"};
    // Fatal, because the loop below indexes as many names as are expected.
    ASSERT_GE(names.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], names[i]) << i;
    // For these only presence is checked, so further entries may come between them.
    for (const char16_t* later :
         {u"psk:JobDuplexAllDocumentsContiguously", u"ns0000:PageResolution", u"psk:DocumentCollate",
          u"psk:JobCopiesAllDocuments", u"psk:PageOrientation", u"psk:PageScaling", u"psk:PageScalingScale",
          u"psk:PageOutputColor"})
        EXPECT_NE(names.end(), std::find(names.begin(), names.end(), later)) << Narrow(later);
    // A ParameterDef's properties in their order; only the copies carry a display name.
    EXPECT_EQ((std::vector<std::u16string>{u"psf:DataType", u"psf:UnitType", u"psf:Multiple", u"psf:MaxValue",
                                           u"psf:MinValue", u"psf:DefaultValue", u"psf:Mandatory",
                                           u"psk:DisplayName"}),
              Select(u"/psf:PrintCapabilities/psf:ParameterDef[@name='psk:JobCopiesAllDocuments']/psf:Property/@name"));
    // The values stand in the order of the names above: 999 is the maximum, followed by the
    // minimum of 1 and the default of 1.
    EXPECT_EQ((std::vector<std::u16string>{u"xsd:integer", u"copies", u"1", u"999", u"1", u"1", u"psk:Unconditional",
                                           u"Copies"}),
              Select(u"/psf:PrintCapabilities/psf:ParameterDef[@name='psk:JobCopiesAllDocuments']/psf:Property"));
    EXPECT_EQ((std::vector<std::u16string>{u"psk:CustomSquare", u"psk:None"}), OptionNames(u"psk:PageScaling"));
    EXPECT_EQ((std::vector<std::u16string>{u"Custom scaling", u"No scaling"}),
              Select(u"//psf:Feature[@name='psk:PageScaling']/psf:Option/psf:Property"))
        << "the scaling options have texts of their own";
    // The custom option holds no number of its own; it refers to the parameter PageScalingScale,
    // whose definition is among the names looked for above.
    EXPECT_EQ((std::vector<std::u16string>{u"psk:PageScalingScale"}),
              Select(u"//psf:Option[@name='psk:CustomSquare']/psf:ScoredProperty/psf:ParameterRef/@name"));
    EXPECT_EQ((std::vector<std::u16string>{u"ns0000:X1200Y1200L2", u"ns0000:X0600Y0600L16", u"ns0000:X0600Y0600L2",
                                           u"ns0000:X0300Y0300L2"}),
              OptionNames(u"ns0000:PageResolution"));
    EXPECT_TRUE(Select(u"//psf:Feature[@name='ns0000:PageResolution']/psf:Property[@name='psf:SelectionType']").empty());
    EXPECT_EQ(u"Paper size",
              Select(u"//psf:Feature[@name='psk:PageMediaSize']/psf:Property[@name='psk:DisplayName']")[0]);
}

// Much of the document names things by prefix inside attribute values and text, where an XML
// parser doesn't check that the prefix is declared. The test therefore searches the serialized
// text itself.
TEST_F(PrintCapabilitiesTest, TheDocumentDeclaresEveryPrefixItUses)
{
    Build();
    const std::string xml = Narrow(Xml(capabilities_));
    std::set<std::string> declared;
    // Declarations are gathered from the whole text, whichever element they stand on.
    const std::regex declaration("xmlns:([A-Za-z0-9_]+)=");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), declaration); it != std::sregex_iterator(); ++it)
        declared.insert((*it)[1]);
    // The places where a qualified name can stand: start and end tags, the name, constrained and
    // type attributes, and text typed as xsd:QName. In type="xsd:string", for instance, the
    // captured prefix is xsd.
    const std::regex used("(?:<|</|name=\"|constrained=\"|type=\"|xsd:QName\">)([A-Za-z0-9_]+):");
    size_t uses = 0;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), used); it != std::sregex_iterator(); ++it, ++uses)
        EXPECT_TRUE(declared.count((*it)[1]) == 1) << (*it)[1] << " used, not declared";
    // Guards against a pattern that matches nothing, with which the loop would pass without
    // checking a single prefix.
    EXPECT_GT(uses, 100u);
    // And it reads back as a document.
    IXMLDOMDocument2* again = Ticket(Xml(capabilities_).c_str());
    ComRef<IXMLDOMElement> root;
    EXPECT_EQ(S_OK, again->get_documentElement(root.Out()));
    again->Release();
}

TEST_F(PrintCapabilitiesTest, TheSnapshotIsTheDefaultDevmode)
{
    Build();
    const std::vector<std::u16string> snapshot = Select(
        u"//psf:ParameterDef[@name='ns0000:PageDevmodeSnapshot']/psf:Property[@name='psf:DefaultValue']/psf:Value");
    ASSERT_EQ(1u, snapshot.size());
    // The library's defaults, as an application gets them from a printer nobody changed.
    const LONG bytes = DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(ticket_test::kPrinter), nullptr,
                                           nullptr, 0);
    ASSERT_GT(bytes, 0);
    std::vector<BYTE> expected(static_cast<size_t>(bytes));
    ASSERT_EQ(IDOK, DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(ticket_test::kPrinter),
                                        reinterpret_cast<DEVMODEW*>(expected.data()), nullptr, DM_OUT_BUFFER));
    // The buffer is three bytes longer than the DEVMODE, so the number the decoder must return is
    // the decoded length and not the size of the buffer.
    std::vector<BYTE> decoded(expected.size() + 3);
    ASSERT_EQ(bytes, Base64Decode(decoded.data(), static_cast<int>(decoded.size()), snapshot[0].c_str(),
                                  static_cast<int>(snapshot[0].size())));
    // The spare bytes are cut off because comparing vectors compares their sizes too.
    decoded.resize(expected.size());
    EXPECT_EQ(expected, decoded);
}

TEST_F(PrintCapabilitiesTest, TraysDuplexAndColourFollowThePrinter)
{
    // The first three bins are there at 0 and at 1 alike; from there each further tray adds one,
    // numbered from 259. Three trays thus add 259 and 260, five add 259 to 262. The number is
    // padded to ten digits in the option's name.
    struct {
        DWORD trays;
        std::vector<std::u16string> bins;
    } cases[] = {
        {0, {u"psk:AutoSelect", u"psk:Manual", u"ns0000:Upper"}},
        {1, {u"psk:AutoSelect", u"psk:Manual", u"ns0000:Upper"}},
        {3, {u"psk:AutoSelect", u"psk:Manual", u"ns0000:Upper", u"ns0000:User0000000259", u"ns0000:User0000000260"}},
        {5,
         {u"psk:AutoSelect", u"psk:Manual", u"ns0000:Upper", u"ns0000:User0000000259", u"ns0000:User0000000260",
          u"ns0000:User0000000261", u"ns0000:User0000000262"}},
    };
    for (const auto& c : cases) {
        // The option has to be written before Build, which asks the printer anew each time.
        SetDeviceOption(u"DevOpt65537", c.trays);
        Build();
        EXPECT_EQ(c.bins, OptionNames(u"psk:JobInputBin")) << c.trays << " trays";
    }
    EXPECT_EQ((std::vector<std::u16string>{u"psk:OneSided", u"psk:TwoSidedLongEdge", u"psk:TwoSidedShortEdge"}),
              OptionNames(u"psk:JobDuplexAllDocumentsContiguously"));
    EXPECT_EQ((std::vector<std::u16string>{u"psk:Grayscale", u"psk:Color"}), OptionNames(u"psk:PageOutputColor"));
    EXPECT_EQ((std::vector<std::u16string>{u"24", u"24"}),
              Select(u"//psf:Option[@name='psk:Color']/psf:ScoredProperty/psf:Value"));
    // Duplex is checked on both sides of this change: the three options above were read before the
    // option was set to 0, and only one-sided printing is left after it.
    SetDeviceOption(u"DevOpt65538", 0);
    Build();
    EXPECT_EQ((std::vector<std::u16string>{u"psk:OneSided"}), OptionNames(u"psk:JobDuplexAllDocumentsContiguously"));
}

TEST_F(PrintCapabilitiesTest, PapersOfTheListAndTheUsersCustomPapers)
{
    PRINTER_INFO_2W* info = GetPrinterInfo2(printer_);
    // Sizes are in tenths of a millimetre, so 2100 x 2970 is 210.0 x 297.0 mm. The id becomes the
    // number in the option's name, 356 giving ns0000:User0000000356.
    WriteCustomPapers(printer_, info, {{356, u"Card", 2100, 2970}, {357, u"Index card", 1016, 1524}});
    // GetPrinterInfo2 hands the block over to its caller, which has to free it.
    MemFree(info);
    Build();
    const std::vector<std::u16string> papers = OptionNames(u"psk:PageMediaSize");
    ASSERT_FALSE(papers.empty());
    EXPECT_EQ(u"psk:ISOA4", papers.front());
    EXPECT_EQ(papers.end(), std::find(papers.begin(), papers.end(), u"ns0000:User0000000264"));
    // The user's papers follow those of the list, so the last one written is the last option.
    EXPECT_EQ(u"ns0000:User0000000357", papers.back());
    const std::vector<std::u16string> labels =
        Select(u"//psf:Option[@name='ns0000:User0000000356' or @name='ns0000:User0000000357']"
               u"/psf:Property[@name='psk:DisplayName']");
    // The unit of the labels may be inches or millimetres, so the first label decides which set is
    // expected. Both describe the same papers: 1016 tenths of a millimetre are 101.6 mm or 4.00
    // in.
    const bool inches = !labels.empty() && labels[0].find(u" in") != std::u16string::npos;
    EXPECT_EQ(inches ? (std::vector<std::u16string>{u"Card 8.27 x 11.69 in", u"Index card 4.00 x 6.00 in"})
                     : (std::vector<std::u16string>{u"Card 210.0 x 297.0 mm", u"Index card 101.6 x 152.4 mm"}),
              labels);
    // The schema's sizes are in micrometres whatever unit the labels use: 1016 x 100 = 101600.
    EXPECT_EQ((std::vector<std::u16string>{u"101600", u"152400"}),
              Select(u"//psf:Option[@name='ns0000:User0000000357']/psf:ScoredProperty/psf:Value"));
}

TEST_F(PrintCapabilitiesTest, TheImageableAreaIsTheTicketsPage)
{
    // A4 is 210 x 297 mm upright; the ticket's landscape orientation has to swap the two, so the
    // width below is 297000 micrometres.
    Build(u"<psf:PrintTicket xmlns:psf='http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework'"
          u" xmlns:psk='http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords' version='1'>"
          u"<psf:Feature name='psk:PageMediaSize'><psf:Option name='psk:ISOA4'/></psf:Feature>"
          u"<psf:Feature name='psk:PageOrientation'><psf:Option name='psk:Landscape'/></psf:Feature>"
          u"</psf:PrintTicket>");
    EXPECT_EQ(u"297000", Imageable(u"ImageableSizeWidth"));
    EXPECT_EQ(u"210000", Imageable(u"ImageableSizeHeight"));
    EXPECT_EQ(u"4233", Imageable(u"OriginWidth"));
    EXPECT_EQ(u"4233", Imageable(u"OriginHeight"));
    // The margin of 4233 is taken off on both sides: 297000 - 2 x 4233 = 288534, and likewise
    // 210000 - 8466 = 201534 for the height.
    EXPECT_EQ(u"288534", Imageable(u"ExtentWidth"));
    EXPECT_EQ(u"201534", Imageable(u"ExtentHeight"));
    // No ticket: the default paper, upright.
    Build();
    const std::u16string width = Imageable(u"ImageableSizeWidth");
    // The default paper may be 210 mm or 215.9 mm wide, so both widths are accepted and the extent
    // is worked out from the one found: 201534 or 207434.
    EXPECT_TRUE(width == u"210000" || width == u"215900") << Narrow(width);
    EXPECT_EQ(std::to_string(std::stoi(Narrow(width)) - 8466), Narrow(Imageable(u"ExtentWidth")));
}

}  // namespace
