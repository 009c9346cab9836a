// The DOM's parser: libxml2's tree builder with no network, no DTD loading, no entity
// substitution; external entities are declared without their identifiers, so no reference
// (and no catalog) can lead libxml2 to read another file.
#include "host/msxml/dom_classes.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <mutex>

namespace host::internal {
namespace {

// Takes the place of libxml2's own entity callback but still ends in xmlSAX2EntityDecl, so the
// entity is recorded in the tree. Only what is handed on changes: an internal entity such as
// <!ENTITY a "x"> passes through whole, while the three external types lose both identifiers.
void OnEntityDecl(void* ctx, const xmlChar* name, int type, const xmlChar* publicId, const xmlChar* systemId,
                  xmlChar* content)
{
    const bool external = type == XML_EXTERNAL_GENERAL_PARSED_ENTITY || type == XML_EXTERNAL_GENERAL_UNPARSED_ENTITY ||
                          type == XML_EXTERNAL_PARAMETER_ENTITY;
    xmlSAX2EntityDecl(ctx, name, type, external ? nullptr : publicId, external ? BAD_CAST "" : systemId, content);
}

// libxml2's default callback is the place where an external DTD subset gets loaded. With an empty
// body nothing is fetched, whatever the loading flags say.
void OnExternalSubset(void*, const xmlChar*, const xmlChar*, const xmlChar*)
{
}

// Null means there is no input for the entity, so the parser has nothing to open.
xmlParserInputPtr OnResolveEntity(void*, const xmlChar*, const xmlChar*)
{
    return nullptr;
}

// Messages are dropped because the outcome is read from the context's wellFormed and nsWellFormed
// flags after the parse.
void OnError(void*, xmlErrorPtr)
{
}

// The XML declaration's text between "<?xml" and "?>", when the document starts with one.
bool DeclarationOf(std::string_view bytes, std::u16string* data)
{
    // Holds the start of the document widened to UTF-16 units, so the tests further down work the
    // same for one-byte and two-byte input.
    std::u16string head;
    size_t at = 0;
    int unit = 1;
    bool bigEndian = false;
    // Picks the unit size and byte order from a byte order mark, or from how '<' is stored when
    // there is no mark. A mark is skipped, but a bare '<' has to stay in the text, so "at" is then
    // 0. The two-byte literals holding a NUL need their explicit length.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        at = 3;
    } else if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == std::string_view("<\0", 2)) {
        at = bytes[0] == '<' ? 0 : 2;
        unit = 2;
    } else if (bytes.substr(0, 2) == "\xFE\xFF" || bytes.substr(0, 2) == std::string_view("\0<", 2)) {
        at = bytes[0] == '\0' ? 0 : 2;
        unit = 2;
        bigEndian = true;
    }
    // Stops at the first "?>", at 512 units, or when less than a whole unit is left. Little-endian
    // bytes 3C 00 give low 0x3C and high 0, which is '<'.
    for (; at + unit <= bytes.size() && head.size() < 512; at += unit) {
        const auto low = static_cast<unsigned char>(bytes[at + (bigEndian ? 1 : 0)]);
        const auto high = unit == 2 ? static_cast<unsigned char>(bytes[at + (bigEndian ? 0 : 1)]) : 0;
        head.push_back(static_cast<char16_t>(low | (high << 8)));
        if (head.size() >= 2 && head.compare(head.size() - 2, 2, u"?>") == 0)
            break;
    }
    // Eight is the shortest declaration: "<?xml", one white space and "?>". Requiring the white
    // space keeps out targets that merely begin with xml, such as <?xml-stylesheet ...?>.
    if (head.size() < 8 || head.compare(0, 5, u"<?xml") != 0 || (head[5] != u' ' && head[5] != u'\t' &&
                                                                  head[5] != u'\r' && head[5] != u'\n'))
        return false;
    // The loop may have ended at its limit or at the end of input without a "?>". Past this test
    // the cut is exact: <?xml version="1.0"?> has 21 units, so substr(6, 13) yields version="1.0".
    if (head.compare(head.size() - 2, 2, u"?>") != 0)
        return false;
    *data = head.substr(6, head.size() - 8);
    while (!data->empty() && (data->back() == u' ' || data->back() == u'\t' || data->back() == u'\r' ||
                              data->back() == u'\n'))
        data->pop_back();
    return true;
}

std::once_flag g_parserReady;

}  // namespace

// Parses the bytes into a tree that the caller then owns and frees with xmlFreeDoc. Null stands
// for every failure: oversized input, no memory, XML that is not well formed or a document without
// a root.
xmlDocPtr ParseDomDocument(std::string_view bytes, bool keepBlanks, bool fromString)
{
    // libxml2 takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.size() > static_cast<size_t>(INT32_MAX))
        return nullptr;
    std::call_once(g_parserReady, [] { xmlInitParser(); });
    xmlParserCtxtPtr context = xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size()));
    if (context == nullptr)
        return nullptr;
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    if (!keepBlanks)
        options |= XML_PARSE_NOBLANKS;
    // Ignores the encoding named in the declaration, which need not describe the bytes once the
    // text has come from a string.
    if (fromString)
        options |= XML_PARSE_IGNORE_ENC;
    // Has to run before the assignments below, because it writes some of the same context fields
    // and callbacks and would undo them.
    xmlCtxtUseOptions(context, options);
    // Process-wide libxml2 defaults that someone else may have changed must not apply here.
    context->replaceEntities = 0;
    context->loadsubset = 0;
    context->validate = 0;
    // The callback table belongs to this context alone, so replacing entries does not affect other
    // parses in the process.
    context->sax->entityDecl = OnEntityDecl;
    context->sax->externalSubset = OnExternalSubset;
    context->sax->resolveEntity = OnResolveEntity;
    context->sax->warning = nullptr;
    context->sax->error = nullptr;
    // A structured handler takes precedence over the plain ones. Without one here, libxml2 would
    // fall back to a process-wide structured handler if one is installed.
    context->sax->serror = OnError;
    xmlParseDocument(context);
    // A tree can exist even after a failed parse. It is taken off the context, and both flags are
    // read, before the context is freed. The namespace flag also rejects an undeclared prefix, as
    // in <a:b/>.
    xmlDocPtr doc = context->myDoc;
    const bool wellFormed = context->wellFormed != 0 && context->nsWellFormed != 0;
    context->myDoc = nullptr;
    xmlFreeParserCtxt(context);
    if (doc == nullptr)
        return nullptr;
    if (!wellFormed || xmlDocGetRootElement(doc) == nullptr) {
        xmlFreeDoc(doc);
        return nullptr;
    }
    // libxml2 keeps the XML declaration as document fields and makes no node for it. It is
    // therefore read again from the bytes and added as a processing instruction named "xml", which
    // SerialiseNode later looks for.
    std::u16string declaration;
    if (DeclarationOf(bytes, &declaration)) {
        const std::string data = Utf8OfText(declaration);
        xmlNodePtr pi = xmlNewDocPI(doc, BAD_CAST "xml", reinterpret_cast<const xmlChar*>(data.c_str()));
        if (pi == nullptr) {
            xmlFreeDoc(doc);
            return nullptr;
        }
        // First child, ahead of the document type and the root.
        pi->parent = reinterpret_cast<xmlNodePtr>(doc);
        // Linked by hand at the head of the list. The old first child's prev must point back to
        // the new node, or walking backwards would miss it.
        pi->next = doc->children;
        if (doc->children != nullptr)
            doc->children->prev = pi;
        else
            doc->last = pi;
        doc->children = pi;
    }
    return doc;
}

}  // namespace host::internal
