// The SAXXMLReader COM object: keeps the content handler (AddRef'd) and reads the
// document named by parseURL from the sandbox itself, so libxml2 is never given a name
// it could open or fetch.
#include "host/msxml/sax_reader.h"

#include <windows.h>

#include <atomic>
#include <climits>
#include <memory>
#include <new>

#include "host/base/fault_site.h"
#include "host/kernel32/sandbox.h"

namespace host::internal {
namespace {

constexpr DWORD kReadChunk = 64 * 1024;

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix)
{
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

int HexValue(char16_t c)
{
    return c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
}

// "%XX" escapes are UTF-8 bytes, as in any file: URL.
std::u16string PercentDecoded(std::u16string_view text)
{
    std::u16string out;
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            bytes += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
            continue;
        }
        AppendUtf16OfUtf8(bytes, out);
        bytes.clear();
        out += text[i];
    }
    AppendUtf16OfUtf8(bytes, out);
    return out;
}

// A Windows path as given, or the path of a file: URL ("file:///C:/x.xml"). Any
// other scheme would need the network, which the reader never uses.
HRESULT LocalPathOfUrl(std::u16string_view url, std::u16string* path)
{
    if (StartsWithNoCase(url, u"file:")) {
        std::u16string_view rest = url.substr(5);
        if (StartsWithNoCase(rest, u"//localhost/"))
            rest.remove_prefix(11);
        else if (rest.starts_with(u"///"))
            rest.remove_prefix(2);
        if (rest.size() >= 3 && rest[0] == u'/' && rest[2] == u':')
            rest.remove_prefix(1);  // "/C:/..." is the drive's path
        *path = PercentDecoded(rest);
        return S_OK;
    }
    size_t colon = url.find(u':');
    bool scheme = colon != std::u16string_view::npos && colon >= 2;
    for (size_t i = 0; scheme && i < colon; ++i) {
        char16_t c = url[i];
        scheme = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (i > 0 && (c == u'+' || c == u'-' || c == u'.'));
    }
    if (scheme)
        return E_ACCESSDENIED;
    *path = url;
    return S_OK;
}

// The whole file, counted as parsed once it is open.
HRESULT ReadDocument(const std::u16string& path, std::string* bytes)
{
    std::unique_ptr<char[]> piece(new char[kReadChunk]);   // before the file is open: a throw leaks nothing
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return HRESULT_FROM_WIN32(GetLastError());
    CountXmlParse(FileNameOf(path));
    HRESULT hr = S_OK;
    // Appended piece by piece: the string grows geometrically and nothing is zeroed first.
    for (;;) {
        if (bytes->size() > static_cast<size_t>(INT_MAX) - kReadChunk) {
            hr = E_OUTOFMEMORY;
            break;
        }
        DWORD read = 0;
        if (!ReadFile(file, piece.get(), kReadChunk, &read, nullptr)) {
            hr = HRESULT_FROM_WIN32(GetLastError());
            break;
        }
        if (read == 0)
            break;
        bytes->append(piece.get(), read);
    }
    CloseHandle(file);
    return hr;
}

class SaxXmlReader final : public ISAXXMLReader {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override
    {
        if (ppvObject == nullptr)
            return E_POINTER;
        if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_ISAXXMLReader)) {
            *ppvObject = nullptr;
            return E_NOINTERFACE;
        }
        *ppvObject = static_cast<ISAXXMLReader*>(this);
        AddRef();
        return S_OK;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }

    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    // The handler with a reference for the caller, or NULL when none is set.
    HRESULT STDMETHODCALLTYPE getContentHandler(ISAXContentHandler** ppHandler) override
    {
        if (ppHandler == nullptr)
            return E_POINTER;
        *ppHandler = handler_;
        if (handler_ != nullptr)
            handler_->AddRef();
        return S_OK;
    }

    // NULL removes the handler; the document is then only checked.
    HRESULT STDMETHODCALLTYPE putContentHandler(ISAXContentHandler* pHandler) override
    {
        if (pHandler != nullptr)
            pHandler->AddRef();
        ISAXContentHandler* old = handler_;
        handler_ = pHandler;
        if (old != nullptr)
            old->Release();
        return S_OK;
    }

    // E_INVALIDARG for a NULL or empty name, E_UNEXPECTED from inside a callback,
    // HRESULT_FROM_WIN32 of the open or read error (no startDocument then), else the
    // parse's result.
    HRESULT STDMETHODCALLTYPE parseURL(const WCHAR* pwchUrl) override
    {
        HOST_FAULT_SITE("ISAXXMLReader::parseURL");
        if (pwchUrl == nullptr || *pwchUrl == 0)
            return E_INVALIDARG;
        if (parsing_)
            return E_UNEXPECTED;
        try {
            std::u16string path;
            HRESULT hr = LocalPathOfUrl(pwchUrl, &path);
            std::string bytes;
            if (SUCCEEDED(hr))
                hr = ReadDocument(path, &bytes);
            if (FAILED(hr))
                return hr;
            ParseScope scope(*this);
            return ParseSaxDocument(bytes, scope.handler);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }

private:
    // Holds the reader and its handler for the parse, whatever the callbacks release.
    struct ParseScope {
        explicit ParseScope(SaxXmlReader& reader) : reader(reader), handler(reader.handler_)
        {
            reader.AddRef();
            if (handler != nullptr)
                handler->AddRef();
            reader.parsing_ = true;
        }
        ~ParseScope()
        {
            reader.parsing_ = false;
            if (handler != nullptr)
                handler->Release();
            reader.Release();
        }
        SaxXmlReader& reader;
        ISAXContentHandler* handler;
    };

    ~SaxXmlReader()
    {
        if (handler_ != nullptr)
            handler_->Release();
    }

    std::atomic<ULONG> references_{1};
    ISAXContentHandler* handler_ = nullptr;
    bool parsing_ = false;
};

}  // namespace

HRESULT CreateSaxXmlReader(REFIID riid, void** ppv)
{
    auto* reader = new (std::nothrow) SaxXmlReader;
    if (reader == nullptr)
        return E_OUTOFMEMORY;
    HRESULT hr = reader->QueryInterface(riid, ppv);
    reader->Release();
    return hr;
}

}  // namespace host::internal
