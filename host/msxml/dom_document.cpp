// The DOM document (DOMDocument60): node creation, load and save. save writes a temporary
// file beside the target and renames it over, so a failed save leaves the old file whole.
#include "host/msxml/dom_classes.h"

#include <libxml/parser.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <unistd.h>

#include "host/base/fault_site.h"
#include "host/kernel32/sandbox.h"
#include "host/testing.h"

namespace host::internal {
namespace {

// The limit is 268435456 bytes. load compares the running total with it after each chunk, so a
// file of exactly that size still goes to the parser.
constexpr size_t kMaxDocumentBytes = 256u << 20;

// Walks the subtree in document order and stops at the first node whose _private is set, the field
// in which a node's COM wrapper is recorded. ReplaceTree uses the answer to decide whether a tree
// can be freed. The recursion goes as deep as the tree is nested.
bool HasWrappers(xmlNodePtr node)
{
    if (node->_private != nullptr)
        return true;
    // Attributes hang off the properties list and not among the children, so they need a loop of
    // their own. The type test comes first because other node kinds have no such list to read.
    if (node->type == XML_ELEMENT_NODE)
        for (xmlAttrPtr a = node->properties; a != nullptr; a = a->next)
            if (a->_private != nullptr)
                return true;
    // The children pointer of an entity reference leads to the entity's declaration, which belongs
    // to the DTD. Following it would leave this subtree.
    if (node->type == XML_ENTITY_REF_NODE)
        return false;
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next)
        if (HasWrappers(child))
            return true;
    return false;
}

xmlDocPtr NewEmptyTree()
{
    return xmlNewDoc(BAD_CAST "1.0");
}

// The text of the document's "xml" instruction and where the value of its encoding lies.
struct Declaration {
    std::string data;
    size_t valueAt = std::string::npos;
    size_t valueLength = 0;
    // The named encoding; "UTF-8" when none is named.
    std::string Encoding() const { return valueAt != std::string::npos ? data.substr(valueAt, valueLength) : "UTF-8"; }
};

// Finds the first "xml" instruction among the document's direct children and locates the quoted
// value after "encoding". For version="1.0" encoding="UTF-7" the opening quote is at 23 and the
// closing one at 29, so valueAt is 24 and valueLength is 5. When no complete quoted value follows,
// valueAt stays npos and Encoding() answers "UTF-8", though data still holds the text.
Declaration DeclarationOf(xmlDocPtr doc)
{
    Declaration declaration;
    for (xmlNodePtr child = doc->children; child != nullptr; child = child->next) {
        if (child->type != XML_PI_NODE || xmlStrcmp(child->name, BAD_CAST "xml") != 0 || child->content == nullptr)
            continue;
        declaration.data = reinterpret_cast<const char*>(child->content);
        const std::string& data = declaration.data;
        const size_t key = data.find("encoding");
        if (key == std::string::npos)
            break;
        size_t at = data.find_first_of("\"'", key);
        if (at == std::string::npos)
            break;
        // The closing quote must be the same character as the opening one, so both quoting styles
        // work.
        const size_t end = data.find(data[at], at + 1);
        if (end == std::string::npos)
            break;
        declaration.valueAt = at + 1;
        declaration.valueLength = end - at - 1;
        break;
    }
    return declaration;
}

// The names compare without regard to case. All four lead Encode to the same little-endian output;
// any other name, UTF-16BE included, is passed on to the serialiser as it stands.
bool IsUtf16(const std::string& encoding)
{
    const xmlChar* name = reinterpret_cast<const xmlChar*>(encoding.c_str());
    return xmlStrcasecmp(name, BAD_CAST "UTF-16") == 0 || xmlStrcasecmp(name, BAD_CAST "UTF-16LE") == 0 ||
           xmlStrcasecmp(name, BAD_CAST "UCS-2") == 0 || xmlStrcasecmp(name, BAD_CAST "unicode") == 0;
}

// The node in the encoding (UTF-16 little-endian behind its byte-order mark); `declaration`,
// when given, replaces the text of the document's "xml" instruction.
bool Encode(xmlNodePtr node, const std::string& encoding, const std::string* declaration, std::string* bytes)
{
    // The byte-order mark is put in by hand, so the serialiser is asked for UTF-16LE, an encoding
    // that adds none. The assignment to *bytes also drops whatever an earlier attempt left there,
    // which save relies on when it encodes a second time, and SerialiseNode has to append behind
    // the mark.
    const bool utf16 = IsUtf16(encoding);
    *bytes = utf16 ? std::string("\xFF\xFE") : std::string();
    return SerialiseNode(node, utf16 ? "UTF-16LE" : encoding.c_str(), bytes, declaration);
}

// Whether a parser finds the declaration again in what the encoding makes of it: UTF-7, for one,
// writes "<?xml" as "+ADw-?xml".
bool DeclarationReadsBack(const std::string& data, const std::string& encoding)
{
    // The trial runs on a throwaway tree holding just the declaration and one empty element, so
    // its cost does not grow with the real document. A failed allocation answers false, which
    // sends save to its UTF-8 fallback.
    xmlDocPtr probe = NewEmptyTree();
    if (probe == nullptr)
        return false;
    xmlAddChild(reinterpret_cast<xmlNodePtr>(probe),
                xmlNewDocPI(probe, BAD_CAST "xml", reinterpret_cast<const xmlChar*>(data.c_str())));
    // XML requires a root element. Without this one the parse below would fail for every encoding.
    xmlDocSetRootElement(probe, xmlNewDocNode(probe, nullptr, BAD_CAST "r", nullptr));
    std::string bytes;
    // Only the success of the parse counts. The parsed tree is not compared with the probe and is
    // freed at once.
    xmlDocPtr parsed = Encode(reinterpret_cast<xmlNodePtr>(probe), encoding, nullptr, &bytes)
                           ? ParseDomDocument(bytes, false, false)
                           : nullptr;
    xmlFreeDoc(probe);
    if (parsed == nullptr)
        return false;
    xmlFreeDoc(parsed);
    return true;
}

HRESULT HresultOfErrno(int error)
{
    return HRESULT_FROM_WIN32(Win32ErrorOfErrno(error));
}

// Writes the bytes to a temporary file in the target's folder, then renames it over the target.
HRESULT ReplaceFile(const std::string& target, const std::string& bytes)
{
    // The temporary file shares the target's folder because rename cannot move a file across file
    // systems. mkstemp overwrites the six X characters in this string, so from then on it holds
    // the real name.
    std::string temporary = target + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return HresultOfErrno(errno);
    size_t written = 0;
    // write may take fewer bytes than offered. If it accepts 4096 of 10000, the next round starts
    // at offset 4096 with 5904 left.
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            // A signal interrupted the call before anything was written, so the same range is
            // offered again.
            if (errno == EINTR)
                continue;
            // errno is copied first because close and unlink may overwrite it.
            const int error = errno;
            close(fd);
            unlink(temporary.c_str());
            return HresultOfErrno(error);
        }
        written += static_cast<size_t>(n);
    }
    // A close can report a write error that came late. The || then skips the rename, so the target
    // keeps its old content.
    if (close(fd) != 0 || std::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        ForgetListing(target);
        return HresultOfErrno(error);
    }
    ForgetListing(target);
    return S_OK;
}

// The node type a createNode caller names: a number or MSXML's type text.
bool NodeTypeOf(const VARIANT& type, DOMNodeType* out)
{
    static constexpr struct {
        const char16_t* text;
        DOMNodeType type;
    } kNames[] = {{u"element", NODE_ELEMENT}, {u"attribute", NODE_ATTRIBUTE}, {u"text", NODE_TEXT},
                  {u"comment", NODE_COMMENT}, {u"processinginstruction", NODE_PROCESSING_INSTRUCTION}};
    switch (type.vt) {
    case VT_I2:
        *out = static_cast<DOMNodeType>(type.iVal);
        return true;
    case VT_I4:
    case VT_INT:
        *out = static_cast<DOMNodeType>(type.lVal);
        return true;
    case VT_UI4:
    case VT_UINT:
        *out = static_cast<DOMNodeType>(type.ulVal);
        return true;
    case VT_BSTR:
        for (const auto& name : kNames)
            if (type.bstrVal != nullptr && std::u16string_view(type.bstrVal, SysStringLen(type.bstrVal)) == name.text) {
                *out = name.type;
                return true;
            }
        return false;
    default:
        return false;
    }
}

// "xmlns:p='uri' xmlns:q=\"uri\"" as the SelectionNamespaces property takes it; false when malformed.
bool ParseSelectionNamespaces(const std::string& text, std::vector<std::pair<std::string, std::string>>* out)
{
    size_t at = 0;
    auto skipSpace = [&] {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
            ++at;
    };
    for (skipSpace(); at < text.size(); skipSpace()) {
        if (text.compare(at, 5, "xmlns") != 0)
            return false;
        at += 5;
        std::string prefix;
        if (at < text.size() && text[at] == ':') {
            const size_t end = text.find('=', at);
            if (end == std::string::npos)
                return false;
            prefix = text.substr(at + 1, end - at - 1);
            // The check refuses an empty prefix and also one with a space before the equals sign,
            // because the space becomes part of the prefix.
            if (xmlValidateNCName(reinterpret_cast<const xmlChar*>(prefix.c_str()), 0) != 0)
                return false;
            at = end;
        }
        // Here at stands on the equals sign, with or without a prefix, and a quote must follow
        // directly. Testing at + 1 against the size keeps a text that ends in "=" from being read
        // past its end.
        if (at >= text.size() || text[at] != '=' || at + 1 >= text.size() || (text[at + 1] != '\'' && text[at + 1] != '"'))
            return false;
        const size_t end = text.find(text[at + 1], at + 2);
        if (end == std::string::npos)
            return false;
        // XPath 1.0 has no default namespace: a prefixless declaration is kept out of the queries.
        if (!prefix.empty())
            out->emplace_back(prefix, text.substr(at + 2, end - at - 2));
        at = end + 1;
    }
    return true;
}

// False means that the variant is no string, or a null or empty one, and path is then left alone.
// load turns that into S_FALSE for a string, while save turns it into E_INVALIDARG.
bool PathOf(const VARIANT& source, std::u16string* path)
{
    if (source.vt != VT_BSTR || source.bstrVal == nullptr || SysStringLen(source.bstrVal) == 0)
        return false;
    path->assign(source.bstrVal, SysStringLen(source.bstrVal));
    return true;
}

}  // namespace

// The document passes itself to the base as its own document and takes ownership of doc. _private
// is a void pointer, so the wrapper is stored as DomNodeBase* and must be cast back to exactly
// that type; with several base classes another type could mean another address.
DomDocument::DomDocument(xmlDocPtr doc) : DomNodeImpl(this, reinterpret_cast<xmlNodePtr>(doc))
{
    holdsDocument_ = false;
    doc->_private = static_cast<DomNodeBase*>(this);
}

DomDocument::~DomDocument()
{
    // Detached nodes first: their names may live in their tree's dictionary.
    for (xmlNodePtr node : state.detached) {
        if (node->type == XML_ATTRIBUTE_NODE)
            xmlFreeProp(reinterpret_cast<xmlAttrPtr>(node));
        else
            xmlFreeNode(node);
    }
    state.detached.clear();
    // Attributes only point at these namespaces and do not free them, so this list is their one
    // owner. They go after the detached attributes that may still refer to them.
    for (xmlNsPtr ns : state.looseNamespaces)
        xmlFreeNs(ns);
    for (xmlDocPtr doc : state.retired)
        xmlFreeDoc(doc);
    xmlFreeDoc(Doc());
}

// Makes doc the current tree and takes ownership of it. The old tree is freed at once if nothing
// refers to it; otherwise it moves to state.retired and lives until the document is destroyed, so
// that nodes a caller still holds stay valid across a load.
void DomDocument::ReplaceTree(xmlDocPtr doc)
{
    xmlDocPtr old = Doc();
    // The document's own wrapper is recorded here too. Left in place, it would make HasWrappers
    // true each time and no old tree would be freed early.
    old->_private = nullptr;
    bool keep = HasWrappers(reinterpret_cast<xmlNodePtr>(old));
    // Detached nodes are not reachable from the tree's root, so the walk above misses them. They
    // still need their document, whose dictionary may hold their names.
    for (xmlNodePtr node : state.detached)
        keep = keep || node->doc == old;
    if (keep)
        state.retired.push_back(old);
    else
        xmlFreeDoc(old);
    node_ = reinterpret_cast<xmlNodePtr>(doc);
    doc->_private = static_cast<DomNodeBase*>(this);
}

template <typename Out>
HRESULT DomDocument::Created(xmlNodePtr node, Out** out)
{
    if (node == nullptr)
        return E_OUTOFMEMORY;
    AdoptNew(this, node);
    const HRESULT hr = HandOut(this, node, out);
    // Without a wrapper nobody could reach the node, so it is given up again. The create methods
    // clear *out beforehand, which makes this test valid even if HandOut fails without writing.
    if (*out == nullptr)
        ReleaseIfUnreferenced(this, node);
    return hr;
}

HRESULT DomDocument::get_documentElement(IXMLDOMElement** DOMElement)
{
    if (DOMElement == nullptr)
        return E_POINTER;
    return HandOut(this, xmlDocGetRootElement(Doc()), DOMElement);
}

// Replaces the root element. Naming the present root again changes nothing and returns S_OK,
// provided MayHoldChild accepts it. The element must belong to this document, and once BaseOf has
// succeeded each path must reach ReleaseBase.
HRESULT DomDocument::putref_documentElement(IXMLDOMElement* DOMElement)
{
    DomNodeBase* element = BaseOf(DOMElement);
    if (element == nullptr)
        return E_INVALIDARG;
    HRESULT hr = S_OK;
    xmlNodePtr old = xmlDocGetRootElement(Doc());
    if (element->Document() != this || element->Node()->type != XML_ELEMENT_NODE ||
        !MayHoldChild(node_, element->Node(), old)) {
        hr = E_FAIL;
    } else if (element->Node() != old) {
        // The new root is linked in front of the old one before that is detached, so it takes the
        // same place among the comments and instructions around it.
        LinkNode(this, node_, element->Node(), old);
        if (old != nullptr) {
            DetachNode(this, old);
            ReleaseIfUnreferenced(this, old);
        }
    }
    element->ReleaseBase();
    return hr;
}

HRESULT DomDocument::createElement(BSTR tagName, IXMLDOMElement** element)
{
    if (element == nullptr)
        return E_POINTER;
    *element = nullptr;
    const std::string name = Utf8Of(tagName);
    // The 0 tells libxml2 not to tolerate spaces around the name. A name such as "p:item" passes
    // and is stored whole, with no namespace attached.
    if (xmlValidateQName(reinterpret_cast<const xmlChar*>(name.c_str()), 0) != 0)
        return E_FAIL;
    return Created(xmlNewDocNode(Doc(), nullptr, reinterpret_cast<const xmlChar*>(name.c_str()), nullptr), element);
}

HRESULT DomDocument::createTextNode(BSTR data, IXMLDOMText** text)
{
    if (text == nullptr)
        return E_POINTER;
    *text = nullptr;
    const std::string utf8 = Utf8Of(data);
    return Created(xmlNewDocTextLen(Doc(), reinterpret_cast<const xmlChar*>(utf8.c_str()), static_cast<int>(utf8.size())),
                   text);
}

HRESULT DomDocument::createComment(BSTR data, IXMLDOMComment** comment)
{
    if (comment == nullptr)
        return E_POINTER;
    *comment = nullptr;
    const std::string utf8 = Utf8Of(data);
    return Created(xmlNewDocComment(Doc(), reinterpret_cast<const xmlChar*>(utf8.c_str())), comment);
}

HRESULT DomDocument::createProcessingInstruction(BSTR target, BSTR data, IXMLDOMProcessingInstruction** pi)
{
    if (pi == nullptr)
        return E_POINTER;
    *pi = nullptr;
    const std::string name = Utf8Of(target);
    const std::string text = Utf8Of(data);
    // Unlike a qualified name, a target may hold several colons. "xml" is accepted too, and such
    // an instruction directly under the document is what save later reads the encoding from.
    if (xmlValidateName(reinterpret_cast<const xmlChar*>(name.c_str()), 0) != 0)
        return E_FAIL;
    return Created(xmlNewDocPI(Doc(), reinterpret_cast<const xmlChar*>(name.c_str()),
                               reinterpret_cast<const xmlChar*>(text.c_str())),
                   pi);
}

HRESULT DomDocument::createAttribute(BSTR name, IXMLDOMAttribute** attribute)
{
    if (attribute == nullptr)
        return E_POINTER;
    *attribute = nullptr;
    const std::string qualified = Utf8Of(name);
    if (xmlValidateQName(reinterpret_cast<const xmlChar*>(qualified.c_str()), 0) != 0)
        return E_FAIL;
    // The value is left null and not passed as text, because xmlNewDocProp would parse it for
    // references.
    xmlAttrPtr created = xmlNewDocProp(Doc(), reinterpret_cast<const xmlChar*>(qualified.c_str()), nullptr);
    return Created(reinterpret_cast<xmlNodePtr>(created), attribute);
}

HRESULT DomDocument::getElementsByTagName(BSTR tagName, IXMLDOMNodeList** resultList)
{
    if (resultList == nullptr)
        return E_POINTER;
    *resultList = nullptr;
    return CreateStaticList(this, ElementsByTagName(node_, Utf8Of(tagName)), resultList);
}

// For text and comments the name argument becomes the content. Elements and attributes are split
// at the colon, so "p:item" gives prefix "p" and local name "item". NodeTypeOf also knows
// processing instructions, but here they end in E_INVALIDARG like the other types.
HRESULT DomDocument::createNode(VARIANT Type, BSTR name, BSTR namespaceURI, IXMLDOMNode** node)
{
    if (node == nullptr)
        return E_POINTER;
    *node = nullptr;
    DOMNodeType type = NODE_INVALID;
    if (!NodeTypeOf(Type, &type))
        return E_INVALIDARG;
    const std::string qualified = Utf8Of(name);
    const std::string uri = Utf8Of(namespaceURI);
    switch (type) {
    case NODE_TEXT:
        return Created(xmlNewDocTextLen(Doc(), reinterpret_cast<const xmlChar*>(qualified.c_str()),
                                        static_cast<int>(qualified.size())),
                       node);
    case NODE_COMMENT:
        return Created(xmlNewDocComment(Doc(), reinterpret_cast<const xmlChar*>(qualified.c_str())), node);
    case NODE_ELEMENT:
    case NODE_ATTRIBUTE:
        break;
    default:
        return E_INVALIDARG;
    }
    if (xmlValidateQName(reinterpret_cast<const xmlChar*>(qualified.c_str()), 0) != 0)
        return E_FAIL;
    const size_t colon = qualified.find(':');
    const std::string prefix = colon == std::string::npos ? std::string() : qualified.substr(0, colon);
    const std::string local = colon == std::string::npos ? qualified : qualified.substr(colon + 1);
    const auto* prefixText = prefix.empty() ? nullptr : reinterpret_cast<const xmlChar*>(prefix.c_str());
    const auto* href = reinterpret_cast<const xmlChar*>(uri.c_str());
    // A prefix needs a URI to stand for. "xmlns" is let through because an attribute like
    // "xmlns:p" is legal without one; the element branch refuses that prefix itself.
    if (!prefix.empty() && uri.empty() && prefix != "xmlns")
        return E_FAIL;
    if (type == NODE_ELEMENT) {
        if (prefix == "xmlns")
            return E_FAIL;
        xmlNodePtr element = xmlNewDocNode(Doc(), nullptr, reinterpret_cast<const xmlChar*>(local.c_str()), nullptr);
        if (element != nullptr && !uri.empty()) {
            // The element declares its namespace itself until it is placed where an ancestor does.
            xmlNsPtr ns = xmlNewNs(element, href, prefixText);
            if (ns == nullptr) {
                // The element has not been through Created yet, so the document does not know it
                // and it must be freed here.
                xmlFreeNode(element);
                return E_OUTOFMEMORY;
            }
            xmlSetNs(element, ns);
        }
        return Created(element, node);
    }
    // These attributes carry no namespace pointer and keep the full qualified name, for example
    // "xmlns:p", as their name.
    if (uri.empty() || prefix == "xmlns")
        return Created(reinterpret_cast<xmlNodePtr>(
                           xmlNewDocProp(Doc(), reinterpret_cast<const xmlChar*>(qualified.c_str()), nullptr)),
                       node);
    if (prefix.empty())
        return E_FAIL;  // an attribute in a namespace needs a prefix to say so
    // With no element given, the namespace belongs to no node, and an attribute does not own the
    // one it points at. state.looseNamespaces therefore takes ownership, and AttachAttribute looks
    // there to see whether an attribute must be bound to its element's declaration.
    xmlNsPtr ns = xmlNewNs(nullptr, href, prefixText);
    if (ns == nullptr)
        return E_OUTOFMEMORY;
    state.looseNamespaces.push_back(ns);
    xmlAttrPtr attribute = xmlNewDocProp(Doc(), reinterpret_cast<const xmlChar*>(local.c_str()), nullptr);
    if (attribute != nullptr)
        attribute->ns = ns;
    return Created(reinterpret_cast<xmlNodePtr>(attribute), node);
}

// Both callers have already put an empty tree in place and set *isSuccessful to VARIANT_FALSE, so
// a failed parse has nothing to undo. preserveWhiteSpace_ is read at this point, so changing it
// later does not affect a tree already loaded.
HRESULT DomDocument::LoadBytes(std::string_view bytes, bool fromString, VARIANT_BOOL* isSuccessful)
{
    xmlDocPtr parsed = ParseDomDocument(bytes, preserveWhiteSpace_ != VARIANT_FALSE, fromString);
    if (parsed == nullptr)
        return S_FALSE;  // the document stays empty, as MSXML leaves it
    ReplaceTree(parsed);
    *isSuccessful = VARIANT_TRUE;
    return S_OK;
}

HRESULT DomDocument::load(VARIANT xmlSource, VARIANT_BOOL* isSuccessful)
{
    HOST_FAULT_SITE("IXMLDOMDocument::load");
    if (isSuccessful == nullptr)
        return E_POINTER;
    *isSuccessful = VARIANT_FALSE;
    if (FailureDue("IXMLDOMDocument::load"))
        return E_OUTOFMEMORY;
    std::u16string path;
    if (xmlSource.vt != VT_BSTR)
        return E_INVALIDARG;
    xmlDocPtr empty = NewEmptyTree();
    if (empty == nullptr)
        return E_OUTOFMEMORY;
    // From here on the previous content is gone, whatever happens next. The errors returned above
    // leave the old tree in place; the S_FALSE results below leave an empty document.
    ReplaceTree(empty);
    if (!PathOf(xmlSource, &path))
        return S_FALSE;
    std::ifstream file(LinuxPathOf(path), std::ios::binary);
    if (!file)
        return S_FALSE;
    std::string bytes;
    char chunk[65536];
    // The last, short chunk makes read fail, yet gcount still reports its bytes. A file of 70000
    // bytes gives 65536, then 4464 with a failed read, then 0, which ends the loop.
    while (file.read(chunk, sizeof(chunk)) || file.gcount() > 0) {
        bytes.append(chunk, static_cast<size_t>(file.gcount()));
        if (bytes.size() > kMaxDocumentBytes)
            return S_FALSE;
    }
    return LoadBytes(bytes, false, isSuccessful);
}

HRESULT DomDocument::loadXML(BSTR bstrXML, VARIANT_BOOL* isSuccessful)
{
    HOST_FAULT_SITE("IXMLDOMDocument::loadXML");
    if (isSuccessful == nullptr)
        return E_POINTER;
    *isSuccessful = VARIANT_FALSE;
    xmlDocPtr empty = NewEmptyTree();
    if (empty == nullptr)
        return E_OUTOFMEMORY;
    ReplaceTree(empty);
    // The text is converted to UTF-8 here, so its bytes need not match the encoding its
    // declaration names; passing true for fromString marks that case for the parser. The temporary
    // string lives until LoadBytes returns, so the view on it stays valid.
    return LoadBytes(Utf8Of(bstrXML), true, isSuccessful);
}

// The whole document is encoded in memory before the target is looked up, so an encoding failure
// never reaches the disk. The declared encoding is used if it can be read back, otherwise UTF-8.
HRESULT DomDocument::save(VARIANT destination)
{
    HOST_FAULT_SITE("IXMLDOMDocument::save");
    std::u16string path;
    if (!PathOf(destination, &path))
        return E_INVALIDARG;
    if (FailureDue("IXMLDOMDocument::save"))
        return E_FAIL;
    const Declaration declaration = DeclarationOf(Doc());
    const std::string encoding = declaration.Encoding();
    const bool utf8 = xmlStrcasecmp(reinterpret_cast<const xmlChar*>(encoding.c_str()), BAD_CAST "UTF-8") == 0;
    std::string bytes;
    bool written = (utf8 || DeclarationReadsBack(declaration.data, encoding)) && Encode(node_, encoding, nullptr, &bytes);
    if (!written && !utf8) {
        // An encoding that cannot be written back: UTF-8, with a declaration that says so.
        std::string data = declaration.data;
        // This point is reached only when an encoding other than UTF-8 was found, so valueAt is a
        // real position. The change is made in a copy: the file says UTF-8 while the tree keeps
        // its own declaration.
        data.replace(declaration.valueAt, declaration.valueLength, "UTF-8");
        written = Encode(node_, "UTF-8", &data, &bytes);
    }
    if (!written)
        return E_FAIL;
    MappedPath mapped;
    DWORD error = 0;
    if (!MapWindowsPath(path.c_str(), &mapped, &error))
        return HRESULT_FROM_WIN32(error);
    // The folder must exist already, since ReplaceFile creates its temporary file there and makes
    // no directories.
    if (!mapped.parentExists)
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    return ReplaceFile(mapped.linuxPath, bytes);
}

HRESULT DomDocument::get_async(VARIANT_BOOL* isAsync)
{
    if (isAsync == nullptr)
        return E_POINTER;
    *isAsync = async_;
    return S_OK;
}

HRESULT DomDocument::put_async(VARIANT_BOOL isAsync)
{
    // Any nonzero value is stored as VARIANT_TRUE, which is -1, so a caller that puts 1 reads back
    // -1. load and loadXML finish before they return, whatever the flag says.
    async_ = isAsync != VARIANT_FALSE ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT DomDocument::get_validateOnParse(VARIANT_BOOL* isValidating)
{
    if (isValidating == nullptr)
        return E_POINTER;
    *isValidating = validateOnParse_;
    return S_OK;
}

HRESULT DomDocument::put_validateOnParse(VARIANT_BOOL isValidating)
{
    validateOnParse_ = isValidating != VARIANT_FALSE ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT DomDocument::get_resolveExternals(VARIANT_BOOL* isResolving)
{
    if (isResolving == nullptr)
        return E_POINTER;
    *isResolving = resolveExternals_;
    return S_OK;
}

HRESULT DomDocument::put_resolveExternals(VARIANT_BOOL isResolving)
{
    resolveExternals_ = isResolving != VARIANT_FALSE ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT DomDocument::get_preserveWhiteSpace(VARIANT_BOOL* isPreserving)
{
    if (isPreserving == nullptr)
        return E_POINTER;
    *isPreserving = preserveWhiteSpace_;
    return S_OK;
}

HRESULT DomDocument::put_preserveWhiteSpace(VARIANT_BOOL isPreserving)
{
    // Takes effect at the next load or loadXML, so it has to be set before them.
    preserveWhiteSpace_ = isPreserving != VARIANT_FALSE ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT DomDocument::setProperty(BSTR name, VARIANT value)
{
    const std::string property = Utf8Of(name);
    // XPath is the one query language accepted, so there is nothing to store, and getProperty
    // answers with a constant.
    if (property == "SelectionLanguage") {
        if (value.vt != VT_BSTR || Utf8Of(value.bstrVal) != "XPath")
            return E_FAIL;
        return S_OK;
    }
    if (property != "SelectionNamespaces")
        return E_FAIL;
    if (value.vt != VT_BSTR)
        return E_INVALIDARG;
    // Parsing into a local list means that malformed text returns E_FAIL with the former
    // namespaces still in force.
    std::vector<std::pair<std::string, std::string>> parsed;
    if (!ParseSelectionNamespaces(Utf8Of(value.bstrVal), &parsed))
        return E_FAIL;
    // The setting is kept in two forms that must change together: the parsed pairs, and the
    // caller's exact text for getProperty. A null string is stored as empty text.
    state.selectionNamespaces = std::move(parsed);
    selectionNamespaces_.assign(value.bstrVal != nullptr ? value.bstrVal : u"",
                                value.bstrVal != nullptr ? SysStringLen(value.bstrVal) : 0);
    return S_OK;
}

HRESULT DomDocument::getProperty(BSTR name, VARIANT* value)
{
    if (value == nullptr)
        return E_POINTER;
    // Clearing the variant first leaves it as VT_EMPTY on the failure paths below. The type and
    // pointer are set only once the string exists, and the caller then owns that string.
    VariantInit(value);
    const std::string property = Utf8Of(name);
    std::u16string_view text;
    if (property == "SelectionLanguage")
        text = u"XPath";
    else if (property == "SelectionNamespaces")
        text = selectionNamespaces_;
    else
        return E_FAIL;
    BSTR result = nullptr;
    const HRESULT hr = ReturnBstr(text, &result);
    if (FAILED(hr))
        return hr;
    value->vt = VT_BSTR;
    value->bstrVal = result;
    return S_OK;
}

HRESULT CreateDomDocument(REFIID riid, void** ppv)
{
    // libxml2's global setup has to run before parsers are used from several threads; call_once
    // makes other threads wait until the first has finished it.
    static std::once_flag ready;
    std::call_once(ready, [] { xmlInitParser(); });
    xmlDocPtr doc = NewEmptyTree();
    if (doc == nullptr)
        return E_OUTOFMEMORY;
    auto* document = new (std::nothrow) DomDocument(doc);
    if (document == nullptr) {
        // The constructor did not run, so ownership of the tree has not passed on.
        xmlFreeDoc(doc);
        return E_OUTOFMEMORY;
    }
    const HRESULT hr = document->QueryInterface(riid, ppv);
    // Gives up the reference from creation. After a successful QueryInterface the caller holds the
    // remaining one; after a failed one this destroys the document and its tree.
    document->Release();
    return hr;
}

DomDocumentState& StateOf(DomDocument* document)
{
    return document->state;
}

// The pointer is good only until the next load or loadXML, which swap the tree, so it should be
// fetched anew and not stored.
xmlDocPtr DocOf(DomDocument* document)
{
    return document->Doc();
}

// No reference is added; a caller that passes the pointer on must call AddRef itself.
IXMLDOMDocument* DocumentInterface(DomDocument* document)
{
    return document;
}

void AddRefDocument(DomDocument* document)
{
    document->AddRef();
}

// Dropping the last reference runs the destructor, which frees the current tree, the retired ones
// and the detached nodes.
void ReleaseDocument(DomDocument* document)
{
    document->Release();
}

}  // namespace host::internal
