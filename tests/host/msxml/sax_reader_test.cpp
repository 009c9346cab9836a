// The SAX reader as the driver uses it: the event sequence of a document, encodings,
// stopping on a handler failure, missing and malformed files, and the split-text switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "tests/host/msxml/recording_handler.h"

namespace {

using sax_test::RecordingHandler;
using sax_test::WriteSandboxFile;

// Each case overwrites this one file, so a case must be written before its parse. The parse counts
// below are looked up by its file name.
constexpr char16_t kPath[] = u"C:\\Data\\Model.xml";

// Attributes, nested elements, namespaces, a PI, entities in text and in an attribute,
// character references, CDATA and text beyond the BMP.
const std::string kDocumentBody =
    "<!DOCTYPE root [<!ENTITY co \"Zebra &amp; Co\">]>\n"
    "<?render fast mode?>"
    "<root xmlns=\"urn:a\" xmlns:p=\"urn:p\" id=\"7\" p:mode=\"x&lt;y &co;\">"
    "<item>A&amp;B&#x41;&#233; &co;</item>"
    "<p:empty/>"
    "<![CDATA[<raw> & ]]>\xC3\xA9\xF0\x9F\x98\x80"
    "</root>\n";

// The XML declaration and the DOCTYPE produce no event, which lets one list serve every encoding.
// Prefix mappings come before the start of their element and end after its end. The CDATA section
// and the characters after it are adjacent text, so the recorder shows them as a single line.
const std::vector<std::string> kDocumentEvents = {
    "locator",
    "startDocument",
    "pi(render|fast mode)",
    "prefix(=urn:a)",
    "prefix(p=urn:p)",
    "start(urn:a|root|root) @id(|id)=7 @p:mode(urn:p|mode)=x<y Zebra & Co",
    "start(urn:a|item|item)",
    "text(A&BA\xC3\xA9 Zebra & Co)",
    "end(urn:a|item|item)",
    "start(urn:p|empty|p:empty)",
    "end(urn:p|empty|p:empty)",
    "text(<raw> & \xC3\xA9\xF0\x9F\x98\x80)",
    "end(urn:a|root|root)",
    "endprefix()",
    "endprefix(p)",
    "endDocument",
};

std::u16string Wide(const std::string& utf8)
{
    int count = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(count), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), count);
    return out;
}

// Writes the byte order mark, then the two bytes of each UTF-16 unit. U+00E9 becomes E9 00 in
// little-endian and 00 E9 in big-endian order. A character beyond the BMP is two units, each
// swapped on its own.
std::string Utf16Bytes(const std::string& utf8, bool littleEndian)
{
    std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t c : Wide(utf8)) {
        char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
        bytes += littleEndian ? low : high;
        bytes += littleEndian ? high : low;
    }
    return bytes;
}

class SaxReader : public sax_test::SaxTest {};

TEST_F(SaxReader, DeliversTheDocumentAsOneSequenceInEveryEncoding)
{
    struct EncodingCase {
        const char* name;
        std::string bytes;
    };
    // Names no encoding, so the same text can be stored as UTF-8 or UTF-16 without contradicting
    // its bytes, and the byte order mark decides.
    const std::string declared = "<?xml version=\"1.0\"?>\n" + kDocumentBody;
    const EncodingCase cases[] = {
        {"UTF-8 with its declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + kDocumentBody},
        {"UTF-8 with a BOM", "\xEF\xBB\xBF" + declared},
        {"UTF-8 without a declaration", kDocumentBody},
        {"UTF-16LE with a BOM", Utf16Bytes(declared, true)},
        {"UTF-16BE with a BOM", Utf16Bytes(declared, false)},
    };
    for (const EncodingCase& row : cases) {
        SCOPED_TRACE(row.name);
        WriteSandboxFile(kPath, row.bytes);
        RecordingHandler handler;
        EXPECT_EQ(S_OK, Parse(kPath, handler));
        EXPECT_EQ(kDocumentEvents, handler.events);
    }
}

TEST_F(SaxReader, AFailingCallbackStopsAtOnceWithItsResult)
{
    // Differs from E_FAIL, which is what a malformed document gives, so this result can only have
    // come from the callback.
    constexpr HRESULT kRefused = static_cast<HRESULT>(0x80041234);
    WriteSandboxFile(kPath, kDocumentBody);
    // "text(A)" works because failOn is matched against single pieces: the reader has to deliver
    // the A before &amp; on its own. "prefix(p=urn:p)" is the second mapping of root, so a refusal
    // between two mappings is covered, and "endDocument" shows that even the last callback decides
    // the result.
    const char* failingEvents[] = {
        "locator",
        "startDocument",
        "prefix(p=urn:p)",
        "start(urn:a|item|item)",
        "text(A)",
        "end(urn:a|item|item)",
        "endprefix()",
        "endDocument",
    };
    for (const char* failing : failingEvents) {
        SCOPED_TRACE(failing);
        RecordingHandler handler;
        handler.failOn = failing;
        handler.failWith = kRefused;
        EXPECT_EQ(kRefused, Parse(kPath, handler));
        ASSERT_FALSE(handler.events.empty());
        EXPECT_EQ(failing, handler.events.back());  // nothing after the failure
    }
}

TEST_F(SaxReader, AFileThatCannotBeReadFailsBeforeStartDocument)
{
    struct OpenCase {
        const char16_t* url;
        HRESULT expected;
    };
    const OpenCase cases[] = {
        {u"C:\\Data\\Missing.xml", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {u"C:\\NoFolder\\Model.xml", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
        {u"http://example.com/Model.xml", E_ACCESSDENIED},  // there is no network
        {u"", E_INVALIDARG},
        {nullptr, E_INVALIDARG},
    };
    // Creates C:\Data, so Missing.xml fails for want of the file and not of its folder, which is
    // the next case.
    WriteSandboxFile(u"C:\\Data\\Other.xml", "<x/>");
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        RecordingHandler handler;
        // Parse() takes a std::u16string, which cannot be built from the null URL, so the handler
        // is set and cleared by hand.
        reader_->putContentHandler(&handler);
        EXPECT_EQ(cases[i].expected, reader_->parseURL(cases[i].url));
        reader_->putContentHandler(nullptr);
        // Not even the locator is delivered when the file cannot be opened.
        EXPECT_TRUE(handler.events.empty());
    }
}

TEST_F(SaxReader, FileUrlsAndAnyCaseNameTheSameFile)
{
    WriteSandboxFile(kPath, "<x>1</x>");
    // The second spelling also has an escaped dot, %2E, which must be decoded before the file is
    // looked up.
    const char16_t* urls[] = {u"file:///C:/Data/Model.xml", u"FILE:///c:/data/model%2Exml", u"c:\\DATA\\model.XML",
                              u"file://localhost/C:/Data/Model.xml"};
    for (const char16_t* url : urls) {
        SCOPED_TRACE(sax_test::Narrow(url));
        RecordingHandler handler;
        EXPECT_EQ(S_OK, Parse(url, handler));
        EXPECT_EQ((std::vector<std::string>{"locator", "startDocument", "start(|x|x)", "text(1)", "end(|x|x)",
                                            "endDocument"}),
                  handler.events);
    }
}

TEST_F(SaxReader, AMalformedDocumentFailsWithoutEndDocument)
{
    struct MalformedCase {
        const char* name;
        std::string bytes;
        std::vector<std::string> events;  // what was seen before the error
    };
    // Events seen before the error stay delivered, and the point of failure differs by row. Text
    // that is cut off still arrives, an undeclared prefix gives its element with an empty
    // namespace, and a second root fails after the first has ended. An empty file gives no event,
    // whereas "hello" gets as far as startDocument.
    const MalformedCase cases[] = {
        {"truncated", "<root><item>abc",
         {"locator", "startDocument", "start(|root|root)", "start(|item|item)", "text(abc)"}},
        {"mismatched end tag", "<root><item></root>", {"locator", "startDocument", "start(|root|root)", "start(|item|item)"}},
        {"undeclared prefix", "<q:root/>", {"locator", "startDocument", "start(|root|q:root)", "end(|root|q:root)"}},
        {"a second root", "<a/><b/>", {"locator", "startDocument", "start(|a|a)", "end(|a|a)"}},
        {"empty file", "", {}},
        {"not XML", "hello", {"locator", "startDocument"}},
    };
    for (const MalformedCase& row : cases) {
        SCOPED_TRACE(row.name);
        WriteSandboxFile(kPath, row.bytes);
        RecordingHandler handler;
        EXPECT_EQ(E_FAIL, Parse(kPath, handler));
        EXPECT_EQ(row.events, handler.events);
    }
}

// Each element's own declarations end with it, in declaration order, after its end tag;
// those of its parent stay until the parent ends.
TEST_F(SaxReader, NestedPrefixDeclarationsEndWithTheirElement)
{
    WriteSandboxFile(kPath, "<a xmlns:x=\"urn:x\"><b xmlns:y=\"urn:y\" xmlns:z=\"urn:z\"/><x:c/></a>");
    RecordingHandler handler;
    EXPECT_EQ(S_OK, Parse(kPath, handler));
    // The mappings y and z end before x:c starts, while x, declared on the parent, still resolves
    // its name to urn:x.
    const std::vector<std::string> expected = {
        "locator",          "startDocument",
        "prefix(x=urn:x)",  "start(|a|a)",
        "prefix(y=urn:y)",  "prefix(z=urn:z)",  "start(|b|b)", "end(|b|b)", "endprefix(y)", "endprefix(z)",
        "start(urn:x|c|x:c)", "end(urn:x|c|x:c)",
        "end(|a|a)",        "endprefix(x)",     "endDocument",
    };
    EXPECT_EQ(expected, handler.events);
}

TEST_F(SaxReader, ExternalEntitiesAndDtdsAreNeverRead)
{
    // Both files lie beside the document and carry a marker word. If either were read, the word
    // would surface in a text line, or through the default attribute a in the start line of x.
    WriteSandboxFile(u"C:\\Data\\secret.txt", "SECRET");
    WriteSandboxFile(u"C:\\Data\\secret.dtd", "<!ENTITY s \"SECRET\"><!ATTLIST x a CDATA \"SECRET\">");
    struct EntityCase {
        const char* name;
        std::string bytes;
        HRESULT expected;
    };
    // An external entity in content is merely skipped, so the parse succeeds. In an attribute
    // value XML forbids such a reference, so the same entity fails there. The undeclared &s; is
    // tolerated when the document names an external subset.
    const EntityCase cases[] = {
        {"system file", "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><x>&e;</x>", S_OK},
        {"file beside the document", "<!DOCTYPE x [<!ENTITY e SYSTEM \"secret.txt\">]><x>[&e;]</x>", S_OK},
        // The entity the unread file would have declared stays undeclared: an error.
        {"parameter entity", "<!DOCTYPE x [<!ENTITY % p SYSTEM \"secret.dtd\"> %p;]><x>&s;</x>", E_FAIL},
        {"external subset", "<!DOCTYPE x SYSTEM \"secret.dtd\"><x>&s;</x>", S_OK},
        {"in an attribute", "<!DOCTYPE x [<!ENTITY e SYSTEM \"secret.txt\">]><x a=\"&e;\"/>", E_FAIL},
        {"network", "<!DOCTYPE x [<!ENTITY e SYSTEM \"http://127.0.0.1:1/x\">]><x>&e;</x>", S_OK},
    };
    for (const EntityCase& row : cases) {
        SCOPED_TRACE(row.name);
        WriteSandboxFile(kPath, row.bytes);
        RecordingHandler handler;
        EXPECT_EQ(row.expected, Parse(kPath, handler));
        for (const std::string& event : handler.events) {
            EXPECT_EQ(std::string::npos, event.find("SECRET")) << event;
            // Text that the password file in the first row would bring in.
            EXPECT_EQ(std::string::npos, event.find("root:")) << event;
        }
        EXPECT_EQ(1, host::XmlParseCount(u"Model.xml"));  // only the document itself was opened
        EXPECT_EQ(0, host::XmlParseCount(u"secret.txt") + host::XmlParseCount(u"secret.dtd"));
        // Counts add up over parses. Without the reset, the second row would find 2 for Model.xml.
        host::ResetXmlParseCounts();
    }
}

TEST_F(SaxReader, ReportsAnExternalEntityAsSkipped)
{
    WriteSandboxFile(kPath, "<!DOCTYPE x [<!ENTITY e SYSTEM \"secret.txt\">]><x>a&e;b</x>");
    RecordingHandler handler;
    EXPECT_EQ(S_OK, Parse(kPath, handler));
    // The skipped entity stands between the two text lines, so the recorder does not join a and b.
    EXPECT_EQ((std::vector<std::string>{"locator", "startDocument", "start(|x|x)", "text(a)", "skipped(e)", "text(b)",
                                        "end(|x|x)", "endDocument"}),
              handler.events);
}

TEST_F(SaxReader, DeepNestingAndHugeValuesAreBoundedByLibxml2Limits)
{
    // Opens all elements before closing them, so nested(2) is "<e><e></e></e>".
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<e>";
        for (int i = 0; i < depth; ++i)
            text += "</e>";
        return text;
    };
    // Ten entities of ten references each: 10^9 characters if expanded.
    auto laughs = [](const std::string& use) {
        // Each level refers ten times to the one below it: l1 is ten copies of "lol", l2 a
        // hundred, and l9 10^9. The document itself stays small, so only the expansion can reach a
        // limit.
        std::string text = "<!DOCTYPE x [<!ENTITY l0 \"lol\">";
        for (int i = 1; i < 10; ++i) {
            text += "<!ENTITY l" + std::to_string(i) + " \"";
            for (int k = 0; k < 10; ++k)
                text += "&l" + std::to_string(i - 1) + ";";
            text += "\">";
        }
        return text + "]>" + use;
    };
    struct LimitCase {
        const char* name;
        std::string bytes;
        HRESULT expected;
        size_t startElements;
        size_t longestValue;
    };
    // At 300 levels the first 256 elements are still reported before the failure. Expansion in
    // text fails after x has started, but in an attribute it fails before, because values are
    // complete when startElement is called.
    const LimitCase cases[] = {
        {"100 levels", nested(100), S_OK, 100, 0},
        {"256 levels", nested(256), S_OK, 256, 0},
        {"300 levels (beyond libxml2's 256)", nested(300), E_FAIL, 256, 0},
        {"1 MB attribute", "<e a=\"" + std::string(1 << 20, 'v') + "\"/>", S_OK, 1, 1 << 20},
        {"entity expansion in text", laughs("<x>&l9;</x>"), E_FAIL, 1, 0},
        {"entity expansion in an attribute", laughs("<x a=\"&l9;\"/>"), E_FAIL, 0, 0},
    };
    for (const LimitCase& row : cases) {
        SCOPED_TRACE(row.name);
        WriteSandboxFile(kPath, row.bytes);
        RecordingHandler handler;
        size_t longestValue = 0;
        handler.onStartElement = [&](ISAXAttributes* attributes) {
            const WCHAR* value = nullptr;
            int length = 0;
            // Elements without attributes fail this call, as index 0 is out of range, and leave
            // the longest value at 0.
            if (attributes->getValue(0, &value, &length) == S_OK)
                longestValue = std::max(longestValue, static_cast<size_t>(length));
        };
        EXPECT_EQ(row.expected, Parse(kPath, handler));
        size_t starts = 0;
        // The bracket in the prefix keeps "startDocument" out of the count.
        for (const std::string& event : handler.events)
            starts += event.starts_with("start(") ? 1 : 0;
        EXPECT_EQ(row.startElements, starts);
        EXPECT_EQ(row.longestValue, longestValue);
    }
}

TEST_F(SaxReader, SplitTextArrivesInPiecesThatJoinToTheSameText)
{
    WriteSandboxFile(kPath, "<t>ab&amp;cd\xF0\x9F\x98\x80<![CDATA[ef]]>g&#x10000;</t>");
    // Twelve UTF-16 units: five for "ab&cd", two for the emoji, three for "efg" and two for
    // U+10000.
    const std::u16string expected = u"ab&cd\U0001F600efg\U00010000";
    // With 0 the only upper bound checked is the whole text. The other sizes are the largest
    // number of UTF-16 units allowed in one piece.
    for (int pieceChars : {0, 1, 2, 3}) {
        SCOPED_TRACE(pieceChars);
        host::SplitXmlText(pieceChars);
        RecordingHandler handler;
        EXPECT_EQ(S_OK, Parse(kPath, handler));
        // Compared as UTF-16 because pieces of one unit cut surrogate pairs in half, and the
        // halves only make sense once joined.
        EXPECT_EQ(expected, handler.Text());
        size_t longest = 0, shortest = SIZE_MAX;
        for (const std::u16string& piece : handler.pieces) {
            longest = std::max(longest, piece.size());
            shortest = std::min(shortest, piece.size());
        }
        EXPECT_GE(shortest, 1u);
        EXPECT_LE(longest, pieceChars > 0 ? static_cast<size_t>(pieceChars) : expected.size());
        // At size 1 there must be exactly twelve pieces. For the other sizes the count is compared
        // with itself, so only the length bounds above apply.
        EXPECT_EQ(pieceChars == 1 ? expected.size() : handler.pieces.size(), handler.pieces.size());
    }
}

TEST_F(SaxReader, CountsParsesPerFileNameIgnoringCase)
{
    WriteSandboxFile(kPath, "<x/>");
    WriteSandboxFile(u"C:\\Other\\model.xml", "<x/>");
    RecordingHandler handler;
    EXPECT_EQ(S_OK, Parse(kPath, handler));
    EXPECT_EQ(S_OK, Parse(u"c:\\data\\MODEL.XML", handler));
    EXPECT_EQ(S_OK, Parse(u"C:\\Other\\model.xml", handler));
    EXPECT_NE(S_OK, Parse(u"C:\\Data\\Missing.xml", handler));
    // Two spellings of one file plus a file of the same name in another folder make 3: the count
    // goes by file name, not by path. The failed open of Missing.xml adds nothing.
    EXPECT_EQ(3, host::XmlParseCount(u"model.XML"));
    EXPECT_EQ(0, host::XmlParseCount(u"Missing.xml"));
    host::ResetXmlParseCounts();
    EXPECT_EQ(0, host::XmlParseCount(u"Model.xml"));
}

TEST_F(SaxReader, WithoutAHandlerOnlyWellFormednessCounts)
{
    // No handler is ever set here, so the result code is the only output. The second document
    // leaves y open, and its mismatched end tag turns S_OK into E_FAIL.
    WriteSandboxFile(kPath, "<x><y/></x>");
    EXPECT_EQ(S_OK, reader_->parseURL(kPath));
    WriteSandboxFile(kPath, "<x><y></x>");
    EXPECT_EQ(E_FAIL, reader_->parseURL(kPath));
}

}  // namespace
