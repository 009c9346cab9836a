// A content handler that writes every SAX event as one readable line, joins adjacent
// character runs (their split is the reader's business) and can fail one chosen event.
#pragma once
#include <msxml6.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "host/testing.h"
#include "tests/support/host_fixture.h"

namespace sax_test {

// A count of zero or less returns before the pointer is touched. That covers a null pointer with
// count 0, and it keeps -1 from reaching WideCharToMultiByte, which would take it to mean a
// NUL-terminated string.
inline std::string Narrow(const WCHAR* text, int length)
{
    if (length <= 0)
        return {};
    // The first call only measures and the second converts. With an explicit length no terminator
    // is counted, so one UTF-16 unit such as U+00E9 gives a two-byte string.
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), bytes, nullptr, nullptr);
    return out;
}

inline std::string Narrow(const std::u16string& text)
{
    return Narrow(text.data(), static_cast<int>(text.size()));
}

// Each callback formats its arguments into one line and hands it to Record(), which stores the
// line and decides the result the reader sees. Tests create handlers as local variables, so
// references are counted but never free the object, and the reader must let go of a handler before
// its scope ends.
class RecordingHandler final : public ISAXContentHandler {
public:
    std::vector<std::string> events;     // "start(uri|local|qname) @qname(uri|local)=value", "text(...)", ...
    std::vector<std::u16string> pieces;  // every characters() call as delivered
    // Compared with the whole formatted line. For text it is compared with a single delivered
    // piece, not with the joined run.
    std::string failOn;                  // an event line; its callback returns failWith
    HRESULT failWith = E_FAIL;
    std::function<void(ISAXAttributes*)> onStartElement;  // runs inside startElement
    LONG references = 0;                 // AddRef minus Release
    ISAXLocator* locator = nullptr;      // valid during the parse

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override
    {
        if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_ISAXContentHandler)) {
            *ppvObject = nullptr;
            return E_NOINTERFACE;
        }
        *ppvObject = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }

    HRESULT STDMETHODCALLTYPE putDocumentLocator(ISAXLocator* pLocator) override
    {
        // Kept without AddRef, so the pointer must not be used once the parse has returned.
        locator = pLocator;
        return Record("locator");
    }
    HRESULT STDMETHODCALLTYPE startDocument() override { return Record("startDocument"); }
    HRESULT STDMETHODCALLTYPE endDocument() override { return Record("endDocument"); }
    HRESULT STDMETHODCALLTYPE startPrefixMapping(const WCHAR* pwchPrefix, int cchPrefix, const WCHAR* pwchUri,
                                                 int cchUri) override
    {
        return Record("prefix(" + Narrow(pwchPrefix, cchPrefix) + "=" + Narrow(pwchUri, cchUri) + ")");
    }
    HRESULT STDMETHODCALLTYPE endPrefixMapping(const WCHAR* pwchPrefix, int cchPrefix) override
    {
        return Record("endprefix(" + Narrow(pwchPrefix, cchPrefix) + ")");
    }
    HRESULT STDMETHODCALLTYPE startElement(const WCHAR* pwchNamespaceUri, int cchNamespaceUri,
                                           const WCHAR* pwchLocalName, int cchLocalName, const WCHAR* pwchQName,
                                           int cchQName, ISAXAttributes* pAttributes) override
    {
        std::string line = "start" + Names(pwchNamespaceUri, cchNamespaceUri, pwchLocalName, cchLocalName, pwchQName,
                                           cchQName);
        int count = 0;
        pAttributes->getLength(&count);
        for (int i = 0; i < count; ++i) {
            const WCHAR* uri = nullptr;
            const WCHAR* local = nullptr;
            const WCHAR* qname = nullptr;
            const WCHAR* value = nullptr;
            // The lengths start at -1 so that a getter that fails without writing them leaves a
            // count Narrow() turns into an empty string.
            int uriLength = -1, localLength = -1, qnameLength = -1, valueLength = -1;
            pAttributes->getURI(i, &uri, &uriLength);
            pAttributes->getLocalName(i, &local, &localLength);
            pAttributes->getQName(i, &qname, &qnameLength);
            pAttributes->getValue(i, &value, &valueLength);
            line += " @" + Narrow(qname, qnameLength) + "(" + Narrow(uri, uriLength) + "|" +
                    Narrow(local, localLength) + ")=" + Narrow(value, valueLength);
        }
        // The hook runs before the line is recorded. If it throws, the event list ends with the
        // event before this element.
        if (onStartElement)
            onStartElement(pAttributes);
        return Record(line);
    }
    HRESULT STDMETHODCALLTYPE endElement(const WCHAR* pwchNamespaceUri, int cchNamespaceUri,
                                         const WCHAR* pwchLocalName, int cchLocalName, const WCHAR* pwchQName,
                                         int cchQName) override
    {
        return Record("end" + Names(pwchNamespaceUri, cchNamespaceUri, pwchLocalName, cchLocalName, pwchQName,
                                    cchQName));
    }
    HRESULT STDMETHODCALLTYPE characters(const WCHAR* pwchChars, int cchChars) override
    {
        // Kept before any joining, so tests can still see how the reader split the text.
        pieces.emplace_back(pwchChars, static_cast<size_t>(cchChars));
        std::string text = Narrow(pwchChars, cchChars);
        // A piece that equals failOn on its own is not joined, because only Record() can return
        // failWith. Otherwise the text goes in before the closing bracket: "text(A)" followed by
        // the piece "&" becomes "text(A&)". Any other event in between ends the run.
        bool joins = !events.empty() && events.back().starts_with("text(") && "text(" + text + ")" != failOn;
        if (!joins)
            return Record("text(" + text + ")");
        events.back().insert(events.back().size() - 1, text);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ignorableWhitespace(const WCHAR* pwchChars, int cchChars) override
    {
        return Record("whitespace(" + Narrow(pwchChars, cchChars) + ")");
    }
    HRESULT STDMETHODCALLTYPE processingInstruction(const WCHAR* pwchTarget, int cchTarget, const WCHAR* pwchData,
                                                    int cchData) override
    {
        return Record("pi(" + Narrow(pwchTarget, cchTarget) + "|" + Narrow(pwchData, cchData) + ")");
    }
    HRESULT STDMETHODCALLTYPE skippedEntity(const WCHAR* pwchName, int cchName) override
    {
        return Record("skipped(" + Narrow(pwchName, cchName) + ")");
    }

    // Joins the raw UTF-16 pieces of the whole document, across element borders. A surrogate pair
    // split over two pieces is whole again here, which converting each piece to UTF-8 could not
    // achieve.
    std::u16string Text() const
    {
        std::u16string all;
        for (const std::u16string& piece : pieces)
            all += piece;
        return all;
    }

private:
    static std::string Names(const WCHAR* uri, int uriLength, const WCHAR* local, int localLength, const WCHAR* qname,
                             int qnameLength)
    {
        return "(" + Narrow(uri, uriLength) + "|" + Narrow(local, localLength) + "|" + Narrow(qname, qnameLength) + ")";
    }
    HRESULT Record(const std::string& line)
    {
        // Stored before the comparison, so a refused event is itself the last line in the list.
        events.push_back(line);
        return line == failOn ? failWith : S_OK;
    }
};

// A fresh sandbox, an apartment and a reader from CoCreateInstance for every test.
class SaxTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        void* reader = nullptr;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_SAXXMLReader, nullptr, CLSCTX_ALL, IID_ISAXXMLReader, &reader));
        reader_ = static_cast<ISAXXMLReader*>(reader);
    }
    void TearDown() override
    {
        // A test that gives up this reference itself must set reader_ to null, or it would be
        // released twice.
        if (reader_ != nullptr)
            reader_->Release();
        CoUninitialize();
        HostTest::TearDown();
    }
    // parseURL(path) with `handler` set for this parse only.
    HRESULT Parse(const std::u16string& path, RecordingHandler& handler)
    {
        // The reader holds a reference on the handler, which is usually a local of the test.
        // Clearing it after the parse, whether that succeeded or failed, keeps TearDown from
        // releasing a destroyed object.
        reader_->putContentHandler(&handler);
        HRESULT hr = reader_->parseURL(path.c_str());
        reader_->putContentHandler(nullptr);
        return hr;
    }
    ISAXXMLReader* reader_ = nullptr;
};

// Writes `bytes` to a Windows path of the sandbox (its folder created).
inline void WriteSandboxFile(const std::u16string& windowsPath, const std::string& bytes)
{
    std::u16string folder = windowsPath.substr(0, windowsPath.find_last_of(u'\\'));
    // The search starts at index 3, past "C:\", so the drive root is not created. For C:\A\B it
    // creates C:\A, then finds no further backslash and creates the whole folder before leaving
    // the loop. Results are ignored because a folder may already exist.
    for (size_t at = folder.find(u'\\', 3); ; at = folder.find(u'\\', at + 1)) {
        CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
        if (at == std::u16string::npos)
            break;
    }
    // CREATE_ALWAYS empties an existing file, so a test can write case after case to one path. The
    // handle shares nothing, so it has to be closed before the reader opens the file.
    HANDLE file = CreateFileW(windowsPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace sax_test
