// What the DOM tests share: an apartment per test, a new DOMDocument60, and owned BSTRs and VARIANTs.
#pragma once
#include <gtest/gtest.h>
#include <msxml6.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/testing.h"
#include "tests/support/host_fixture.h"

namespace dom_test {

// A BSTR owned for the test's scope.
class Bstr {
public:
    // SysAllocString copies the text, so the argument need not outlive the object. A null argument
    // keeps a null BSTR, which is distinct from an allocated empty one.
    explicit Bstr(const char16_t* text = nullptr) : value_(text != nullptr ? SysAllocString(text) : nullptr) {}
    ~Bstr() { SysFreeString(value_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    operator BSTR() const { return value_; }
    // Frees the held string and nulls the member first, so a callee that fills the pointer leaks
    // nothing, and one that writes nothing leaves a null that Text() shows as "<null>".
    BSTR* Out()
    {
        SysFreeString(value_);
        value_ = nullptr;
        return &value_;
    }
    std::u16string Text() const { return value_ != nullptr ? std::u16string(value_, SysStringLen(value_)) : u"<null>"; }

private:
    BSTR value_;
};

// The VARIANT shares the caller's pointer, so the owning Bstr must outlive the call. Clearing the
// VARIANT would free the string a second time when the Bstr is destroyed.
inline VARIANT StringVariant(BSTR text)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = text;   // borrowed: never cleared by the test
    return v;
}

class DomTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // SUCCEEDED also accepts S_FALSE, which means the thread's apartment already existed. That
        // result too has to be balanced by a CoUninitialize.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        document_ = NewDocument();
    }
    void TearDown() override
    {
        // The document goes before the apartment that hosts it. The pointer is null when SetUp
        // stopped before creating one.
        if (document_ != nullptr)
            document_->Release();
        CoUninitialize();
        HostTest::TearDown();
    }
    static IXMLDOMDocument* NewDocument()
    {
        IXMLDOMDocument* document = nullptr;
        EXPECT_EQ(S_OK, CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                         reinterpret_cast<void**>(&document)));
        return document;
    }
    static void WriteFile(const std::u16string& windowsPath, const std::string& bytes)
    {
        const std::string path = host::LinuxPathOf(windowsPath);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before a test loads the file.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string ReadFile(const std::u16string& windowsPath)
    {
        std::ifstream file(host::LinuxPathOf(windowsPath), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    static VARIANT_BOOL Load(IXMLDOMDocument* document, const char16_t* path, HRESULT* result = nullptr)
    {
        Bstr name(path);
        // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a load that leaves its output
        // unwritten shows up in the caller's comparison.
        VARIANT_BOOL ok = 7;
        const HRESULT hr = document->load(StringVariant(name), &ok);
        if (result != nullptr)
            *result = hr;
        return ok;
    }
    static HRESULT Save(IXMLDOMDocument* document, const char16_t* path)
    {
        Bstr name(path);
        return document->save(StringVariant(name));
    }
    static std::u16string Xml(IXMLDOMNode* node)
    {
        Bstr xml;
        EXPECT_EQ(S_OK, node->get_xml(xml.Out()));
        return xml.Text();
    }
    // A new element, attributes set from name/value pairs.
    IXMLDOMElement* Element(const char16_t* name, std::initializer_list<std::pair<const char16_t*, const char16_t*>> attributes = {})
    {
        // The new element is not yet in the tree. The caller receives the creation reference and
        // has to release it.
        IXMLDOMElement* element = nullptr;
        EXPECT_EQ(S_OK, document_->createElement(Bstr(name), &element));
        for (const auto& [key, value] : attributes) {
            Bstr text(value);
            EXPECT_EQ(S_OK, element->setAttribute(Bstr(key), StringVariant(text)));
        }
        return element;
    }
    void AppendText(IXMLDOMNode* parent, const char16_t* text)
    {
        IXMLDOMText* node = nullptr;
        ASSERT_EQ(S_OK, document_->createTextNode(Bstr(text), &node));
        EXPECT_EQ(S_OK, parent->appendChild(node, nullptr));
        node->Release();
    }

    IXMLDOMDocument* document_ = nullptr;
};

}  // namespace dom_test
