// The DOM's strings: BSTRs in and out over libxml2's UTF-8, values of VARIANTs, names,
// and serialisation through libxml2's writer (so escaping and encodings are libxml2's).
#include "host/msxml/dom_internal.h"

#include <libxml/encoding.h>
#include <libxml/xmlsave.h>

#include <cstdio>
#include <cstring>

#include "host/kernel32/sandbox.h"
#include "host/msxml/sax_reader.h"

namespace host::internal {

// Uses the BSTR's stored length, so embedded NULs are carried over. A null BSTR counts as an empty
// string.
std::string Utf8Of(BSTR text)
{
    if (text == nullptr)
        return {};
    return Utf16ToUtf8(std::u16string_view(text, SysStringLen(text)));
}

std::string Utf8OfText(std::u16string_view text)
{
    return Utf16ToUtf8(text);
}

std::u16string Utf16Of(const xmlChar* text)
{
    std::u16string out;
    if (text != nullptr)
        AppendUtf16OfUtf8(reinterpret_cast<const char*>(text), out);
    return out;
}

// Allocates a new BSTR that the caller must free. Empty text gives a zero-length BSTR, so a null
// result means only that memory ran out.
HRESULT ReturnBstr(std::u16string_view text, BSTR* out)
{
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Null text goes through Utf16Of and comes back as an empty BSTR with S_OK, not as a null one.
HRESULT ReturnBstr(const xmlChar* text, BSTR* out)
{
    return ReturnBstr(Utf16Of(text), out);
}

// Turns strings, integers and VT_EMPTY into UTF-8 text. For any other type, including by-reference
// variants, it returns false and leaves *text as it was.
bool TextOfVariant(const VARIANT& value, std::string* text)
{
    // The longest results, -9223372036854775808 and 18446744073709551615, take 20 characters plus
    // the terminator.
    char digits[32];
    switch (value.vt) {
    case VT_BSTR:
        *text = Utf8Of(value.bstrVal);
        return true;
    case VT_EMPTY:
        text->clear();
        return true;
    case VT_I1:
        std::snprintf(digits, sizeof(digits), "%d", value.cVal);
        break;
    case VT_I2:
        std::snprintf(digits, sizeof(digits), "%d", value.iVal);
        break;
    case VT_I4:
    case VT_INT:
        std::snprintf(digits, sizeof(digits), "%d", value.lVal);
        break;
    case VT_UI1:
        std::snprintf(digits, sizeof(digits), "%u", value.bVal);
        break;
    case VT_UI2:
        std::snprintf(digits, sizeof(digits), "%u", value.uiVal);
        break;
    case VT_UI4:
    case VT_UINT:
        std::snprintf(digits, sizeof(digits), "%u", value.ulVal);
        break;
    case VT_I8:
        // The casts make the argument match the format even where the 64-bit VARIANT field is
        // declared as another integer type.
        std::snprintf(digits, sizeof(digits), "%lld", static_cast<long long>(value.llVal));
        break;
    case VT_UI8:
        std::snprintf(digits, sizeof(digits), "%llu", static_cast<unsigned long long>(value.ullVal));
        break;
    default:
        return false;
    }
    *text = digits;
    return true;
}

std::string QualifiedName(xmlNodePtr node)
{
    std::string name = node->name != nullptr ? reinterpret_cast<const char*>(node->name) : "";
    // The type is tested first because documents and DTDs have a different layout and no ns field
    // to read. An element b with prefix a gives "a:b".
    if ((node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE) && node->ns != nullptr &&
        node->ns->prefix != nullptr)
        name = reinterpret_cast<const char*>(node->ns->prefix) + (":" + name);
    return name;
}

bool SetAttributeText(xmlAttrPtr attribute, const std::string& value)
{
    // Made before the old children are freed, so a failed allocation leaves the attribute's value
    // intact. The value is taken literally: an '&' is stored as a character, not parsed as a
    // reference.
    xmlNodePtr text = xmlNewDocText(attribute->doc, reinterpret_cast<const xmlChar*>(value.c_str()));
    if (text == nullptr)
        return false;
    xmlFreeNodeList(attribute->children);  // never wrapped: attribute text is not handed out
    text->parent = reinterpret_cast<xmlNodePtr>(attribute);
    attribute->children = text;
    attribute->last = text;
    return true;
}

namespace {

// The returned length tells libxml2 that everything was taken; a negative value would report a
// write error.
int WriteToString(void* context, const char* buffer, int length)
{
    static_cast<std::string*>(context)->append(buffer, static_cast<size_t>(length));
    return length;
}

// The string belongs to SerialiseNode's caller, so closing the output has nothing to release.
int CloseNothing(void*)
{
    return 0;
}

}  // namespace

// Appends the node's XML to *out, in UTF-8 when the encoding is null. An encoding libxml2 does not
// know returns false before anything is written, but a later failure can leave part of the text in
// *out.
bool SerialiseNode(xmlNodePtr node, const char* encoding, std::string* out, const std::string* declaration)
{
    xmlCharEncodingHandlerPtr encoder = nullptr;
    if (encoding != nullptr && xmlStrcasecmp(reinterpret_cast<const xmlChar*>(encoding), BAD_CAST "UTF-8") != 0) {
        encoder = xmlFindCharEncodingHandler(encoding);
        if (encoder == nullptr)
            return false;
    }
    // On success the buffer takes over the encoder and closes it with itself. Only when creation
    // fails must it be closed here.
    xmlOutputBufferPtr buffer = xmlOutputBufferCreateIO(WriteToString, CloseNothing, out, encoder);
    if (buffer == nullptr) {
        if (encoder != nullptr)
            xmlCharEncCloseFunc(encoder);
        return false;
    }
    const char* documentEncoding = encoding != nullptr ? encoding : "UTF-8";
    // Top-level children are written one by one so that a line break can follow each of them, and
    // so that the declaration comes from the tree's "xml" instruction. When the caller supplies
    // declaration text it replaces that instruction's own; a null pointer writes the instruction
    // as it stands.
    if (node->type == XML_DOCUMENT_NODE) {
        for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
            if (declaration != nullptr && child->type == XML_PI_NODE && xmlStrcmp(child->name, BAD_CAST "xml") == 0) {
                xmlOutputBufferWriteString(buffer, "<?xml ");
                xmlOutputBufferWriteString(buffer, declaration->c_str());
                xmlOutputBufferWriteString(buffer, "?>");
                declaration = nullptr;   // the first one is the document's declaration
            } else {
                xmlNodeDumpOutput(buffer, node->doc, child, 0, 0, documentEncoding);
            }
            xmlOutputBufferWriteString(buffer, "\r\n");
        }
    } else {
        xmlNodeDumpOutput(buffer, node->doc, node, 0, 0, documentEncoding);
    }
    // The error field must be read before the close, which frees the buffer. The close also
    // flushes pending output through WriteToString, so *out is complete only afterwards and the
    // close's result counts too.
    const bool failed = buffer->error != 0;
    return xmlOutputBufferClose(buffer) >= 0 && !failed;
}

}  // namespace host::internal
