// ISAXAttributes inside startElement: counted strings, index and pointer checks,
// lookup by qualified name, and namespace declarations left out.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>

#include "tests/host/msxml/recording_handler.h"

namespace {

using sax_test::RecordingHandler;

constexpr char16_t kPath[] = u"C:\\Data\\Attributes.xml";
// A non-null value that no getter should return, so an output left unwritten can be told from one
// set to null.
const WCHAR* const kPoison = reinterpret_cast<const WCHAR*>(static_cast<uintptr_t>(0xCCCCCCCCCCCCCCCCull));

class SaxAttributesTest : public sax_test::SaxTest {
protected:
    // Runs `probe` inside the startElement of the document's only element.
    void Probe(const std::string& element, const std::function<void(ISAXAttributes*)>& probe)
    {
        sax_test::WriteSandboxFile(kPath, element);
        RecordingHandler handler;
        // Without this flag, a parse that never reached an element would skip every check in the
        // probe and go unnoticed by it.
        bool ran = false;
        handler.onStartElement = [&](ISAXAttributes* attributes) {
            ran = true;
            probe(attributes);
        };
        EXPECT_EQ(S_OK, Parse(kPath, handler));
        EXPECT_TRUE(ran);
    }
};

TEST_F(SaxAttributesTest, IndexedGettersCheckIndexAndPointers)
{
    using Getter = HRESULT (STDMETHODCALLTYPE ISAXAttributes::*)(int, const WCHAR**, int*);
    // The four getters share one signature, so a pointer to member lets a single loop put each of
    // them through the same checks.
    struct GetterCase {
        const char* name;
        Getter getter;
        std::u16string second;  // the value for index 1
    };
    const GetterCase getters[] = {
        {"getURI", &ISAXAttributes::getURI, u"urn:p"},
        {"getLocalName", &ISAXAttributes::getLocalName, u"b"},
        {"getQName", &ISAXAttributes::getQName, u"p:b"},
        {"getValue", &ISAXAttributes::getValue, u"2 & 3"},
    };
    // Attribute a has index 0 and p:b index 1. The two xmlns declarations take no index, so 2 is
    // the first index past the end.
    Probe("<e xmlns=\"urn:d\" xmlns:p=\"urn:p\" a=\"1\" p:b=\"2 &amp; 3\"/>", [&](ISAXAttributes* attributes) {
        int length = -1;
        EXPECT_EQ(S_OK, attributes->getLength(&length));
        EXPECT_EQ(2, length);  // the xmlns declarations are not attributes
        EXPECT_EQ(E_POINTER, attributes->getLength(nullptr));
        for (const GetterCase& row : getters) {
            SCOPED_TRACE(row.name);
            const WCHAR* text = kPoison;
            int count = -7;
            EXPECT_EQ(S_OK, (attributes->*row.getter)(1, &text, &count));
            // Stops here if the getter wrote nothing, because the next line would read through the
            // poison pointer.
            ASSERT_NE(kPoison, text);
            EXPECT_EQ(row.second, std::u16string(text, static_cast<size_t>(count)));
            for (int index : {-1, 2, 1000}) {
                SCOPED_TRACE(index);
                EXPECT_EQ(E_INVALIDARG, (attributes->*row.getter)(index, &text, &count));
            }
            // Index 0 is valid, so the null output is the only reason these calls can fail.
            EXPECT_EQ(E_POINTER, (attributes->*row.getter)(0, nullptr, &count));
            EXPECT_EQ(E_POINTER, (attributes->*row.getter)(0, &text, nullptr));
        }
    });
}

TEST_F(SaxAttributesTest, UnprefixedAttributesHaveNoNamespace)
{
    // A default namespace applies to elements but not to unprefixed attributes, so a has none
    // although e is in urn:d. That is reported as a zero count with a non-null pointer.
    Probe("<e xmlns=\"urn:d\" a=\"1\"/>", [](ISAXAttributes* attributes) {
        const WCHAR* uri = kPoison;
        int length = -1;
        EXPECT_EQ(S_OK, attributes->getURI(0, &uri, &length));
        EXPECT_EQ(0, length);
        EXPECT_NE(nullptr, uri);
    });
}

TEST_F(SaxAttributesTest, ValueFromQNameMatchesTheWholeNameExactly)
{
    struct LookupCase {
        std::u16string qName;
        HRESULT expected;
        std::u16string value;
    };
    // The second row separates an attribute that is present but empty from one that is missing:
    // only the result code tells them apart, since both have an empty value here.
    const LookupCase cases[] = {
        {u"p:b", S_OK, u"two"},
        {u"a", S_OK, u""},
        {u"b", E_INVALIDARG, u""},     // the local name alone is not the qualified name
        {u"P:B", E_INVALIDARG, u""},   // XML names are case-sensitive
        {u"p:bb", E_INVALIDARG, u""},
        {u"", E_INVALIDARG, u""},
    };
    Probe("<e xmlns:p=\"urn:p\" a=\"\" p:b=\"two\"/>", [&](ISAXAttributes* attributes) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(i);
            const WCHAR* value = kPoison;
            int length = -1;
            // The name is counted: a longer buffer must not be read past cchQName.
            std::u16string padded = cases[i].qName + u"zz";
            // For "p:b" the buffer holds "p:bzz" with a count of 3, so a lookup that ran on to the
            // terminator would miss. The empty name passes "zz" with a count of 0.
            EXPECT_EQ(cases[i].expected, attributes->getValueFromQName(padded.c_str(),
                                                                        static_cast<int>(cases[i].qName.size()),
                                                                        &value, &length));
            if (cases[i].expected == S_OK) {
                EXPECT_EQ(cases[i].value, std::u16string(value, static_cast<size_t>(length)));
            }
        }
        const WCHAR* value = nullptr;
        int length = 0;
        // A null name is a bad argument, while a null output is a bad pointer, and the two give
        // different codes.
        EXPECT_EQ(E_INVALIDARG, attributes->getValueFromQName(nullptr, 1, &value, &length));
        EXPECT_EQ(E_POINTER, attributes->getValueFromQName(u"a", 1, nullptr, &length));
    });
}

TEST_F(SaxAttributesTest, ValuesAreNormalisedWithEntitiesResolved)
{
    // The declaration of amp2 stores "&#38;", which becomes a plain "&" when the entity is used.
    // The entity nl holds a real line break and gives "a b", whereas &#10; written in the value
    // itself stays a newline. U+1F600 takes two UTF-16 units in the count.
    Probe("<!DOCTYPE e [<!ENTITY nl \"a\nb\"><!ENTITY amp2 \"&#38;#38;\">]>"
          "<e v=\"x\ty&#10;z &nl; &amp2;&#x1F600;\"/>",
          [](ISAXAttributes* attributes) {
              const WCHAR* value = nullptr;
              int length = 0;
              ASSERT_EQ(S_OK, attributes->getValue(0, &value, &length));
              // Literal tab and entity newline become spaces; the character reference stays.
              EXPECT_EQ(u"x y\nz a b &\U0001F600", std::u16string(value, static_cast<size_t>(length)));
          });
}

}  // namespace
