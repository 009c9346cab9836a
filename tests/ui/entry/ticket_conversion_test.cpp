// Tickets and DEVMODEs through the provider, as the print-schema service converts them: the
// name tables, tickets written by hand in the public form, and round trips over the
// package's papers, bins, duplex modes, resolutions, orientations, copies, scaling and colour.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/database/definition_views.h"
#include "common/devmode/private_devmode.h"
#include "common/services/memory.h"
#include "common/services/owners.h"
#include "common/services/printer_queries.h"
#include "tests/ui/entry/ticket_fixture.h"
#include "ui/entry/print_schema_names.h"
#include "ui/entry/ticket_names.h"

namespace {

using ticket_test::TicketProviderTest;
using ticket_test::Text;

// Drives the provider's two conversions in both directions and compares the results with plain
// DEVMODE fields, settings and pieces of ticket XML. Tests build a ticket as text from kOpen,
// Feature, Init and kClose; ToDevmode parses and converts it, and ToTicket goes the other way and
// returns the XML. Both lean on the provider, printer information and default DEVMODE that SetUp
// prepares, and they release what they create, so tests handle only strings and byte vectors. The
// name tables are checked first, without a printer.
constexpr char16_t kOpen[] =
    u"<?xml version='1.0' encoding='UTF-8'?>\n"
    u"<psf:PrintTicket xmlns:psf='http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework'\n"
    u"    xmlns:psk='http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords'\n"
    u"    xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xmlns:xsd='http://www.w3.org/2001/XMLSchema'\n"
    u"    xmlns:ns0000='http://schemas.zbn36.example.com/print/2008/03/xps' version='1'>\n";
constexpr char16_t kClose[] = u"</psf:PrintTicket>";

// Builds one feature with one chosen option; inside goes between the option's tags, for scored
// properties. The line breaks and the XML comment put extra nodes beside the option, so the
// provider has to find the option among them rather than take the first child.
std::u16string Feature(const char16_t* name, const char16_t* option, const std::u16string& inside = u"")
{
    return std::u16string(u"  <psf:Feature name='") + name + u"'>\n    <!-- chosen -->\n    <psf:Option name='" +
           option + u"'>" + inside + u"</psf:Option>\n  </psf:Feature>\n";
}

// Builds an integer parameter. Features refer to it by name through a ParameterRef, and copies and
// scale are given by it directly.
std::u16string Init(const char16_t* name, const char16_t* value)
{
    return std::u16string(u"  <psf:ParameterInit name='") + name + u"'><psf:Value xsi:type='xsd:integer'>" + value +
           u"</psf:Value></psf:ParameterInit>\n";
}

// Owns the bound provider, the printer information and a default DEVMODE for the length of one
// test. Tests copy default_ before changing it, so that it remains the known starting point for
// later conversions.
class TicketConversionTest : public TicketProviderTest {
protected:
    void SetUp() override
    {
        TicketProviderTest::SetUp();
        provider_ = BoundProvider();
        info_ = GetPrinterInfo2(printer_);
        ASSERT_NE(nullptr, info_);
        // With no output buffer and mode 0 the call returns the number of bytes needed, private
        // part included. The vector must have that size before the second call fills it.
        const LONG size = DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(ticket_test::kPrinter), nullptr,
                                              nullptr, 0);
        ASSERT_GT(size, 0);
        default_.assign(static_cast<size_t>(size), 0);
        ASSERT_EQ(IDOK, DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(ticket_test::kPrinter), Dm(default_),
                                            nullptr, DM_OUT_BUFFER));
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp stopped at a failed assertion, so the provider may still
        // be null. It is released while the base fixture's printer is still open.
        if (provider_ != nullptr)
            provider_->Release();
        MemFree(info_);
        TicketProviderTest::TearDown();
    }
    static DEVMODEW* Dm(std::vector<BYTE>& bytes) { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
    INT Get(std::vector<BYTE>& devmode, SettingId id)
    {
        DefinitionView view(printer_, info_);
        return DevmodeAccessor(&view, Dm(devmode)).GetInt(id);
    }
    // The assertion returns only from this helper, so a refused value marks the test as failed but
    // the test carries on with the DEVMODE as it was.
    void Set(std::vector<BYTE>& devmode, SettingId id, INT value)
    {
        DefinitionView view(printer_, info_);
        ASSERT_EQ(1, DevmodeAccessor(&view, Dm(devmode)).SetInt(id, value)) << static_cast<int>(id);
    }
    // The ticket's DEVMODE, converted from `input` (the default DEVMODE when empty).
    std::vector<BYTE> ToDevmode(const std::u16string& ticketXml, std::vector<BYTE> input = {},
                                HRESULT expected = S_OK)
    {
        if (input.empty())
            input = default_;
        IXMLDOMDocument2* ticket = Ticket(ticketXml.c_str());
        ULONG size = 0;
        DEVMODEW* out = nullptr;
        // The expected result is a parameter because a failing conversion can still deliver a
        // DEVMODE. The output is therefore judged by its pointer below, not by the return value.
        EXPECT_EQ(expected, provider_->ConvertPrintTicketToDevMode(ticket, static_cast<ULONG>(input.size()), Dm(input),
                                                                   &size, &out));
        ticket->Release();
        std::vector<BYTE> bytes;
        if (out != nullptr) {
            // The output must have the caller's size, not the driver's own full size.
            EXPECT_EQ(input.size(), size);
            bytes.assign(reinterpret_cast<BYTE*>(out), reinterpret_cast<BYTE*>(out) + size);
            // The bytes are copied first, since the buffer handed out by the provider belongs to
            // the caller and is freed here.
            MemFree(out);
        }
        return bytes;
    }
    // The ticket the provider writes for the DEVMODE, into `into` (an empty ticket when NULL).
    std::u16string ToTicket(std::vector<BYTE>& devmode, const std::u16string& into = std::u16string(kOpen) + kClose)
    {
        IXMLDOMDocument2* ticket = Ticket(into.c_str());
        EXPECT_EQ(S_OK, provider_->ConvertDevModeToPrintTicket(static_cast<ULONG>(devmode.size()), Dm(devmode), ticket));
        const std::u16string xml = Xml(ticket);
        ticket->Release();
        return xml;
    }
    // Puts the whole ticket in the failure message. Narrowing each UTF-16 unit to a char is good
    // enough there because the tickets of these tests are ASCII; the search itself runs on the
    // wide text.
    static testing::AssertionResult Has(const std::u16string& xml, const char16_t* text)
    {
        if (xml.find(text) != std::u16string::npos)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "not in " << std::string(xml.begin(), xml.end());
    }

    IPrintTicketProvider* provider_ = nullptr;
    PRINTER_INFO_2W* info_ = nullptr;
    std::vector<BYTE> default_;
};

TEST(TicketNames, PapersBinsAndResolutionsMapByLocalName)
{
    // A name is looked up as a known paper or read as User followed by ten digits, so
    // User0000012345 gives 12345. What fits neither form gives 9, the code of A4: letters among
    // the digits, a zero code, or 99999, which a WORD cannot hold and which would wrap to 34463.
    struct {
        const char16_t* name;
        WORD paper;
    } papers[] = {{u"ISOA4", 9},           {u"NorthAmericaTabloidExtra", 269}, {u"User0000000269", 269},
                  {u"User0000000400", 400}, {u"User0000012345", 12345},         {u"Foo", 9},
                  {u"User00000abcde", 9},  {u"UserXX00000400", 9},             {u"User0000099999", 9},
                  {u"User0000000000", 9},  {u"isoa4", 9},                      {u"NorthAmericaLetter", 1}};
    for (const auto& row : papers)
        EXPECT_EQ(row.paper, MediaSizeNameToPaperSize(row.name)) << std::string(row.name, row.name + 14);
    EXPECT_EQ(1, InputBinNameToSource(u"Upper"));
    EXPECT_EQ(7, InputBinNameToSource(u"Cassette"));
    EXPECT_EQ(4, InputBinNameToSource(u"Manual"));
    EXPECT_EQ(262, InputBinNameToSource(u"User0000000262"));
    const WCHAR* name = nullptr;
    const WCHAR* nameSpace = nullptr;
    // Name and namespace come back together, because the same local name means different things in
    // the public and the private schema. Source 4 is written as Manual in the private namespace,
    // although reading accepts the bare local name.
    SourceToInputBinName(4, &name, &nameSpace);
    EXPECT_EQ(std::u16string(u"Manual"), name);
    EXPECT_EQ(std::u16string(PrivateSchemaNamespace), nameSpace);
    SourceToInputBinName(2, &name, &nameSpace);
    EXPECT_EQ(std::u16string(u"AutoSelect"), name);
    EXPECT_EQ(14, ResolutionNameToCode(u"X1200Y1200L2"));
    // A name without a match gives -1, which cannot be confused with a resolution code such as 14
    // above.
    EXPECT_EQ(-1, ResolutionNameToCode(u""));
    EXPECT_EQ(-1, ResolutionNameToCode(u"X9999Y9999L2"));
    std::u16string media;
    // Two names read as 269 in the table above, but only one can be written back, so the mapping
    // is not symmetrical: NorthAmericaTabloidExtra returns as User0000000269.
    PaperSizeToMediaSizeName(269, &nameSpace, &media);
    EXPECT_EQ(u"User0000000269", media) << "the first row of the code wins";
    EXPECT_EQ(std::u16string(PrivateSchemaNamespace), nameSpace);
    PaperSizeToMediaSizeName(0, &nameSpace, &media);
    EXPECT_EQ(u"ISOA4", media);
    // The code is padded to ten digits, the same form the reading direction demands.
    PaperSizeToMediaSizeName(300, &nameSpace, &media);
    EXPECT_EQ(u"User0000000300", media);
}

TEST_F(TicketConversionTest, AHandWrittenTicketGivesTheDevmodeAUserExpects)
{
    // The width is given by reference and its ParameterInit follows the feature, so the provider
    // has to search the whole ticket for it; the height stands inline. Both ways of giving a value
    // are covered by one paper.
    const std::u16string ticket =
        kOpen +
        Feature(u"psk:PageMediaSize", u"psk:ISOA4",
                u"<psf:ScoredProperty name='psk:MediaSizeWidth'>"
                u"<psf:ParameterRef name='psk:PageMediaSizeMediaSizeWidth'/></psf:ScoredProperty>"
                u"<psf:ScoredProperty name='psk:MediaSizeHeight'><psf:Value xsi:type='xsd:integer'>297000</psf:Value>"
                u"</psf:ScoredProperty>") +
        Init(u"psk:PageMediaSizeMediaSizeWidth", u"210000") + Feature(u"psk:JobInputBin", u"psk:Manual") +
        Feature(u"psk:JobDuplexAllDocumentsContiguously", u"psk:TwoSidedLongEdge") +
        Feature(u"ns0000:PageResolution", u"ns0000:X1200Y1200L2") + Init(u"psk:JobCopiesAllDocuments", u"3") +
        Feature(u"psk:PageOrientation", u"psk:Landscape") + Init(u"psk:PageScalingScale", u"50") +
        Feature(u"psk:PageOutputColor", u"psk:Monochrome") + kClose;
    std::vector<BYTE> out = ToDevmode(ticket);
    ASSERT_FALSE(out.empty());
    const DEVMODEW* dm = Dm(out);
    EXPECT_EQ(9, dm->dmPaperSize);
    // Tickets measure in microns and the DEVMODE in tenths of a millimetre, so 210000 / 100 = 2100
    // and 297000 / 100 = 2970.
    EXPECT_EQ(2100, dm->dmPaperWidth);
    EXPECT_EQ(2970, dm->dmPaperLength);
    EXPECT_EQ(4, dm->dmDefaultSource);
    EXPECT_EQ(2, dm->dmDuplex);
    EXPECT_EQ(3, dm->dmCopies);
    EXPECT_EQ(2, dm->dmOrientation);
    EXPECT_EQ(50, dm->dmScale);
    // Resolution and colour reach the job through their dmFields bits and the model's settings.
    EXPECT_EQ(-4, dm->dmPrintQuality);
    // A value whose dmFields bit is clear counts as not set, so the bit is checked along with the
    // value.
    EXPECT_NE(0u, dm->dmFields & DM_PRINTQUALITY);
    EXPECT_EQ(-4, Get(out, SettingId::PrintMode));
    EXPECT_EQ(DMCOLOR_MONOCHROME, dm->dmColor);
    EXPECT_NE(0u, dm->dmFields & DM_COLOR);
    // The two colour values use different scales: monochrome is 1 in dmColor and 0 in ColorMode.
    EXPECT_EQ(0, Get(out, SettingId::ColorMode));
}

TEST_F(TicketConversionTest, ValuesOutOfRangeLeaveTheDevmodeAlone)
{
    // Each number breaks a different limit: a negative width, a height of 999999999 / 100 =
    // 9999999 that no 16-bit field can hold, a copy count that would turn into 70000 - 65536 =
    // 4464, and a scale of zero. The paper name itself is good and must still be applied.
    const std::u16string ticket =
        kOpen +
        Feature(u"psk:PageMediaSize", u"psk:ISOA5",
                u"<psf:ScoredProperty name='psk:MediaSizeWidth'><psf:Value xsi:type='xsd:integer'>-210000</psf:Value>"
                u"</psf:ScoredProperty><psf:ScoredProperty name='psk:MediaSizeHeight'>"
                u"<psf:Value xsi:type='xsd:integer'>999999999</psf:Value></psf:ScoredProperty>") +
        Init(u"psk:JobCopiesAllDocuments", u"70000") + Init(u"psk:PageScalingScale", u"0") +
        Feature(u"ns0000:PageResolution", u"ns0000:X0600Y2400L2") + kClose;
    std::vector<BYTE> out = ToDevmode(ticket);
    // The yardstick is a ticket with the same paper and nothing else, not default_, because
    // choosing A5 may itself change fields. What remains different would come from the bad values.
    std::vector<BYTE> plain = ToDevmode(kOpen + Feature(u"psk:PageMediaSize", u"psk:ISOA5") + kClose);
    ASSERT_FALSE(out.empty());
    ASSERT_FALSE(plain.empty());
    const DEVMODEW* dm = Dm(out);
    const DEVMODEW* before = Dm(plain);
    EXPECT_EQ(11, dm->dmPaperSize);
    EXPECT_EQ(before->dmPaperWidth, dm->dmPaperWidth);
    EXPECT_EQ(before->dmPaperLength, dm->dmPaperLength);
    EXPECT_EQ(before->dmCopies, dm->dmCopies) << "70000 copies would wrap in 16 bits";
    EXPECT_EQ(before->dmScale, dm->dmScale);
    EXPECT_EQ(-3, dm->dmPrintQuality) << "a resolution no print mode has";
}

TEST_F(TicketConversionTest, TheOutputKeepsTheCallersLayout)
{
    // A caller with a shorter private part: its sizes stay, the size is the caller's.
    std::vector<BYTE> small(default_.begin(), default_.end());
    // The header is changed before the resize, which reads it back, so the buffer ends exactly
    // where dmSize plus 30 private bytes says it does. The public part stays whole.
    Dm(small)->dmDriverExtra = 30;
    small.resize(Dm(small)->dmSize + 30u);
    std::vector<BYTE> out = ToDevmode(std::u16string(kOpen) + Feature(u"psk:PageOrientation", u"psk:Landscape") +
                                          kClose,
                                      small);
    ASSERT_EQ(small.size(), out.size());
    EXPECT_EQ(Dm(small)->dmSize, Dm(out)->dmSize);
    // The private part may come back smaller but never larger, or the header would claim bytes
    // beyond the caller's buffer.
    EXPECT_LE(Dm(out)->dmDriverExtra, 30);
    EXPECT_EQ(2, Dm(out)->dmOrientation);

    // A ticket that is not a document still gives a DEVMODE, with the failure.
    const std::vector<BYTE> untouched = ToDevmode(std::u16string(kOpen) + kClose);
    // The empty input selects default_, the same start as for the untouched conversion. Comparing
    // with that result, rather than with default_, leaves out changes the conversion makes without
    // any ticket values.
    out = ToDevmode(u"<not closed", {}, E_FAIL);
    EXPECT_EQ(untouched, out) << "unchanged by the ticket";
}

TEST_F(TicketConversionTest, RoundTripsOverThePackagesValues)
{
    struct Case {
        SettingId id;
        INT value;
    } cases[] = {
        {SettingId::PaperSize, 9},     {SettingId::PaperSize, 11},     {SettingId::PaperSize, 1},
        {SettingId::PaperSize, 5},     {SettingId::PaperSize, 13},     {SettingId::PaperSize, 43},
        {SettingId::PaperSize, 20},    {SettingId::PaperSize, 278},    {SettingId::DefaultSource, 7},
        {SettingId::DefaultSource, 4}, {SettingId::DefaultSource, 1},  {SettingId::Duplex, 1},
        {SettingId::Duplex, 2},        {SettingId::Duplex, 3},         {SettingId::PrintMode, -4},
        {SettingId::PrintMode, -3},    {SettingId::PrintMode, -2},     {SettingId::PrintMode, -1},
        {SettingId::Orientation, 1},   {SettingId::Orientation, 2},    {SettingId::Copies, 1},
        {SettingId::Copies, 999},      {SettingId::Scale, 25},         {SettingId::Scale, 400},
        {SettingId::Color, 1},         {SettingId::Color, 2},
    };
    // Each case starts from a fresh copy of the defaults, so a value set for one cannot help the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "setting " << static_cast<int>(c.id) << " = " << c.value);
        std::vector<BYTE> devmode = default_;
        Set(devmode, c.id, c.value);
        // Some settings count only together with others. The print mode is paired with the public
        // print quality, a scale needs scaling switched on and its dmFields bit, and colour needs
        // the matching ColorMode: 2 becomes 1, and 1 becomes 0.
        if (c.id == SettingId::PrintMode)
            Set(devmode, SettingId::PrintQuality, c.value);
        if (c.id == SettingId::Scale)
            Set(devmode, SettingId::ScalingOn, 1), Set(devmode, SettingId::FieldScale, 1);
        if (c.id == SettingId::Color)
            Set(devmode, SettingId::ColorMode, c.value == 2 ? 1 : 0);
        const std::u16string ticket = ToTicket(devmode);
        // The way back starts from the default DEVMODE, not from the changed one, so a value that
        // differs from the default can return only through the ticket.
        std::vector<BYTE> back = ToDevmode(ticket);
        ASSERT_FALSE(back.empty());
        EXPECT_EQ(c.value, Get(back, c.id)) << std::string(ticket.begin(), ticket.end());
    }
}

TEST_F(TicketConversionTest, WritingTheTicket)
{
    std::vector<BYTE> devmode = default_;
    Set(devmode, SettingId::PaperSize, 278);
    Set(devmode, SettingId::DefaultSource, 4);
    Set(devmode, SettingId::Copies, 1000);
    // The ticket already holds a paper and an unrelated feature. The old ISOA3 choice must be
    // replaced, not joined by a second one, while psk:Other stays.
    std::u16string xml = ToTicket(devmode, kOpen + Feature(u"psk:PageMediaSize", u"psk:ISOA3") +
                                               Feature(u"psk:Other", u"psk:X") + kClose);
    EXPECT_TRUE(Has(xml, u"<psf:Option name=\"ns0000:User0000000278\">"));
    EXPECT_EQ(xml.find(u"psk:PageMediaSize"), xml.rfind(u"psk:PageMediaSize")) << "one PageMediaSize";
    EXPECT_LT(xml.find(u"psk:Other"), xml.find(u"psk:PageMediaSize")) << "the rewritten feature comes last";
    EXPECT_TRUE(Has(xml, u"<psf:Option name=\"ns0000:Manual\"><psf:ScoredProperty name=\"psk:FeedType\">"
                         u"<psf:Value xsi:type=\"xsd:QName\">psk:Manual</psf:Value></psf:ScoredProperty></psf:Option>"));
    EXPECT_TRUE(Has(xml, u"<psf:ParameterInit name=\"ns0000:PageLongEdgeFeed\">"));
    // The 1000 copies set above are written as 1, whereas 999 survives the round trip in the test
    // before: the count falls back to one instead of being cut to the highest value.
    EXPECT_TRUE(Has(xml, u"<psf:ParameterInit name=\"psk:JobCopiesAllDocuments\"><psf:Value xsi:type=\"xsd:integer\">"
                         u"1</psf:Value>"));

    // A user size: its own width and length.
    devmode = default_;
    // For this paper the size comes from the DEVMODE's own fields, which need their dmFields bits
    // to count. The conversion is the reverse of reading: 1000 tenths of a millimetre become
    // 100000 microns, and 1500 become 150000.
    Set(devmode, SettingId::PaperSize, 256);
    Set(devmode, SettingId::PaperWidth, 1000);
    Set(devmode, SettingId::PaperLength, 1500);
    Set(devmode, SettingId::FieldPaperWidth, 1);
    Set(devmode, SettingId::FieldPaperLength, 1);
    xml = ToTicket(devmode);
    EXPECT_TRUE(Has(xml, u"<psf:Option name=\"ns0000:User0000000256\"><psf:ScoredProperty name=\"psk:MediaSizeWidth\">"
                         u"<psf:Value xsi:type=\"xsd:integer\">100000</psf:Value></psf:ScoredProperty>"
                         u"<psf:ScoredProperty name=\"psk:MediaSizeHeight\"><psf:Value xsi:type=\"xsd:integer\">"
                         u"150000</psf:Value>"));

    // A booklet prints short-edge; without the duplex unit every job is one-sided.
    devmode = default_;
    // Duplex is not set here, so the short-edge option has to come from the layout alone.
    Set(devmode, SettingId::LayoutKind, 1);
    EXPECT_TRUE(Has(ToTicket(devmode), u"<psf:Option name=\"psk:TwoSidedShortEdge\"/>"));
    // Writing printer data needs administer access, so a second handle is opened with full rights
    // just for this step.
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(ticket_test::kPrinter), &admin, &access));
    DWORD none = 0;
    // The zero is stored with the printer, not in a DEVMODE, so it affects each later conversion
    // in this test. Checks that need the duplex unit, like the booklet one, have to come before
    // it.
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
              SetPrinterDataW(admin, const_cast<LPWSTR>(u"DevOpt65538"), REG_DWORD, reinterpret_cast<BYTE*>(&none),
                              sizeof(none)));
    ClosePrinter(admin);
    devmode = default_;
    // The DEVMODE asks for long-edge duplex, yet the ticket must say one-sided: the installed
    // equipment overrules the request.
    Set(devmode, SettingId::Duplex, 2);
    EXPECT_TRUE(Has(ToTicket(devmode), u"<psf:Option name=\"psk:OneSided\"/>"));
}

}  // namespace
