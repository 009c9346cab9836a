// The reader as a COM object: its interfaces, its reference count, the references it
// holds on the content handler, and calls back into it from inside a parse.
#include <gtest/gtest.h>

#include <iterator>
#include <stdexcept>

#include "tests/host/msxml/recording_handler.h"

namespace {

using sax_test::RecordingHandler;

constexpr char16_t kPath[] = u"C:\\Data\\Object.xml";

class SaxReaderObject : public sax_test::SaxTest {};

TEST_F(SaxReaderObject, AnswersItsOwnInterfacesOnly)
{
    struct InterfaceCase {
        const char* name;
        const IID* iid;
        HRESULT expected;
    };
    const InterfaceCase cases[] = {
        {"IUnknown", &IID_IUnknown, S_OK},
        {"ISAXXMLReader", &IID_ISAXXMLReader, S_OK},
        {"ISAXContentHandler", &IID_ISAXContentHandler, E_NOINTERFACE},
        {"IDispatch", &IID_IDispatch, E_NOINTERFACE},
    };
    for (const InterfaceCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Preset to a non-null value, so the check below proves that a refused interface writes
        // null to the output.
        void* object = reinterpret_cast<void*>(0xCCCCCCCCCCCCCCCCull);
        EXPECT_EQ(row.expected, reader_->QueryInterface(*row.iid, &object));
        EXPECT_EQ(row.expected == S_OK ? static_cast<void*>(reader_) : nullptr, object);
        if (object != nullptr)
            static_cast<IUnknown*>(object)->Release();
    }
    EXPECT_EQ(E_POINTER, reader_->QueryInterface(IID_IUnknown, nullptr));
    // Exactly 2 and then 1: only the reference from SetUp is left, so each successful
    // QueryInterface above added one reference and its Release gave it back.
    EXPECT_EQ(2u, reader_->AddRef());
    EXPECT_EQ(1u, reader_->Release());
}

TEST_F(SaxReaderObject, HoldsOneReferenceOnItsHandler)
{
    RecordingHandler first, second;
    EXPECT_EQ(S_OK, reader_->putContentHandler(&first));
    EXPECT_EQ(1, first.references);
    ISAXContentHandler* got = nullptr;
    EXPECT_EQ(S_OK, reader_->getContentHandler(&got));
    EXPECT_EQ(&first, got);
    // One reference belongs to the reader and one to the pointer just returned, which the caller
    // has to release.
    EXPECT_EQ(2, first.references);  // the caller's
    got->Release();
    EXPECT_EQ(E_POINTER, reader_->getContentHandler(nullptr));

    // Setting another handler drops the reader's reference on the first, whose count returns to 0.
    EXPECT_EQ(S_OK, reader_->putContentHandler(&second));
    EXPECT_EQ(0, first.references);
    EXPECT_EQ(1, second.references);
    sax_test::WriteSandboxFile(kPath, "<x/>");
    EXPECT_EQ(S_OK, reader_->parseURL(kPath));
    EXPECT_EQ(1, second.references);  // what the parse took it gave back

    // The last reference to the reader goes here, while second is still in scope, and takes the
    // reader's hold on the handler with it. The null keeps TearDown from releasing it again.
    reader_->Release();
    reader_ = nullptr;
    EXPECT_EQ(0, second.references);
}

TEST_F(SaxReaderObject, WithoutAHandlerGivesNull)
{
    // Starts non-null so that the null seen afterwards must have been written by the call.
    ISAXContentHandler* got = reinterpret_cast<ISAXContentHandler*>(0xCCCCCCCCCCCCCCCCull);
    EXPECT_EQ(S_OK, reader_->getContentHandler(&got));
    EXPECT_EQ(nullptr, got);
}

TEST_F(SaxReaderObject, SurvivesCallsBackIntoItselfDuringAParse)
{
    sax_test::WriteSandboxFile(kPath, "<x><y/></x>");
    RecordingHandler handler;
    RecordingHandler replacement;
    HRESULT nested = S_OK;
    bool first = true;
    handler.onStartElement = [&](ISAXAttributes*) {
        // The hook runs for both x and y, but the reader may be released only once, so everything
        // below happens on x alone.
        if (!first)
            return;
        first = false;
        nested = reader_->parseURL(kPath);     // a parse is running
        reader_->putContentHandler(&replacement);  // takes effect for the next parse
        reader_->Release();                     // the running parse keeps the reader alive
        reader_ = nullptr;
    };
    // A second reference that outlasts the one the hook releases. With it the test can parse again
    // afterwards, and the final Release must return exactly 0.
    ISAXXMLReader* reader = reader_;
    reader->AddRef();
    reader->putContentHandler(&handler);
    EXPECT_EQ(S_OK, reader->parseURL(kPath));
    EXPECT_EQ(E_UNEXPECTED, nested);
    // The running parse stays with the handler it began with: the full sequence arrives here
    // although a replacement was set at the first element. Only the next parse reports to the
    // replacement.
    EXPECT_EQ((std::vector<std::string>{"locator", "startDocument", "start(|x|x)", "start(|y|y)", "end(|y|y)",
                                        "end(|x|x)", "endDocument"}),
              handler.events);
    EXPECT_EQ(0, handler.references);
    EXPECT_TRUE(replacement.events.empty());
    EXPECT_EQ(S_OK, reader->parseURL(kPath));
    EXPECT_FALSE(replacement.events.empty());
    EXPECT_EQ(0u, reader->Release());
    EXPECT_EQ(0, replacement.references);
}

TEST_F(SaxReaderObject, TheLocatorGivesTheLineOfTheCurrentEvent)
{
    sax_test::WriteSandboxFile(kPath, "<a>\n\n  <b/>\n</a>");
    RecordingHandler handler;
    std::vector<int> lines;
    handler.onStartElement = [&](ISAXAttributes*) {
        int line = -1;
        EXPECT_EQ(S_OK, handler.locator->getLineNumber(&line));
        lines.push_back(line);
        EXPECT_EQ(E_POINTER, handler.locator->getColumnNumber(nullptr));
    };
    reader_->putContentHandler(&handler);
    EXPECT_EQ(S_OK, reader_->parseURL(kPath));
    reader_->putContentHandler(nullptr);
    EXPECT_EQ((std::vector<int>{1, 3}), lines);
}

TEST_F(SaxReaderObject, ExceptionsPassThroughTheParseAndLeaveTheReaderUsable)
{
    sax_test::WriteSandboxFile(kPath, "<x><y/></x>");
    RecordingHandler handler;
    handler.onStartElement = [](ISAXAttributes*) { throw std::runtime_error("handler fault"); };
    reader_->putContentHandler(&handler);
    EXPECT_THROW(reader_->parseURL(kPath), std::runtime_error);
    EXPECT_EQ((std::vector<std::string>{"locator", "startDocument"}), handler.events);  // nothing after the throw
    // The reference left is the reader's own. Those the parse took were given back while the
    // exception unwound.
    EXPECT_EQ(1, handler.references);

    // The test counts on the injected fault hitting one call only, since the parse after it has to
    // succeed.
    host::InjectException("ISAXXMLReader::parseURL", EXCEPTION_ACCESS_VIOLATION);
    EXPECT_THROW(reader_->parseURL(kPath), HostException);

    RecordingHandler calm;
    reader_->putContentHandler(&calm);
    EXPECT_EQ(S_OK, reader_->parseURL(kPath));
    // Locator, startDocument, two starts, two ends and endDocument make seven.
    EXPECT_EQ(7u, calm.events.size());
    reader_->putContentHandler(nullptr);
}

}  // namespace
