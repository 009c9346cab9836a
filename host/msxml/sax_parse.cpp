// The libxml2 SAX2 session behind parseURL. Entities are never substituted by libxml2
// (no XML_PARSE_NOENT): internal ones come back to us as their re-parsed content, the
// references left in attribute values are resolved by sax_text.cpp, and external
// entities are declared without their system id, so nothing can fetch them by mistake.
#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iterator>
#include <mutex>

#include "host/msxml/sax_reader.h"

namespace host::internal {
namespace {

// No network, no DTD loading, no entity substitution; depth (xmlParserMaxDepth) and
// text limits stay libxml2's defaults (no XML_PARSE_HUGE). Errors go to our handler.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;

// Line and column of the outer document while the parse runs.
class Locator final : public ISAXLocator {
public:
    xmlParserCtxtPtr context = nullptr;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override
    {
        if (ppvObject == nullptr)
            return E_POINTER;
        *ppvObject = IsEqualGUID(riid, IID_IUnknown) ? static_cast<ISAXLocator*>(this) : nullptr;
        return *ppvObject != nullptr ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }   // lives as long as the parse
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE getColumnNumber(int* pnColumn) override
    {
        if (pnColumn == nullptr)
            return E_POINTER;
        *pnColumn = context != nullptr ? xmlSAX2GetColumnNumber(context) : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE getLineNumber(int* pnLine) override
    {
        if (pnLine == nullptr)
            return E_POINTER;
        *pnLine = context != nullptr ? xmlSAX2GetLineNumber(context) : 0;
        return S_OK;
    }
};

// Names (elements, attributes, prefixes, URIs) come from libxml2's dictionary: one
// pointer per distinct name for the whole parse. Each is converted once and kept by
// pointer; a hit is checked against its bytes, so a reused address is never trusted.
class NameCache {
public:
    const std::u16string& Get(const xmlChar* name)
    {
        if (name == nullptr || *name == 0)
            return empty_;
        // The dictionary packs names a few bytes apart: every address bit counts.
        const uint64_t address = reinterpret_cast<std::uintptr_t>(name);
        Entry& entry = entries_[(address * 0x9E3779B97F4A7C15ull) >> 56];
        if (entry.key != name || !SameBytes(entry.utf8, name)) {
            entry.key = name;
            entry.utf8.assign(reinterpret_cast<const char*>(name));
            entry.text.clear();
            AppendUtf16OfUtf8(entry.utf8, entry.text);
        }
        return entry.text;
    }

private:
    // The kept bytes against a NUL-terminated name; names are short, so no library call.
    static bool SameBytes(const std::string& kept, const xmlChar* name)
    {
        const size_t length = kept.size();
        for (size_t i = 0; i < length; ++i)
            if (static_cast<unsigned char>(kept[i]) != name[i])
                return false;
        return name[length] == 0;
    }

    struct Entry {
        const xmlChar* key = nullptr;
        std::string utf8;
        std::u16string text;
    };
    std::array<Entry, 256> entries_;
    std::u16string empty_;
};

struct Session {
    ISAXContentHandler* handler = nullptr;
    HRESULT result = S_OK;          // the first failing callback's
    bool refused = false;           // our own limit was hit (an attribute grown by entities)
    std::exception_ptr exception;   // thrown by a callback, rethrown after the parse
    size_t pieceChars = 0;          // 0: character runs as libxml2 hands them
    unsigned depth = 0;             // open elements, entity content included
    SaxAttributes attributes;
    Locator locator;
    std::vector<std::u16string> prefixes;  // the prefixes the open elements declared, in order
    std::vector<unsigned> declaredCounts;  // per open element, how many of them are its own
    std::u16string uri, localName, qName, text;         // scratch, reused
    std::string decoded;
    NameCache names;
};

xmlParserCtxtPtr ContextOf(void* ctx)
{
    return static_cast<xmlParserCtxtPtr>(ctx);
}

// Entity content is parsed in a nested context that inherits _private, so both see the session.
Session& SessionOf(void* ctx)
{
    return *static_cast<Session*>(ContextOf(ctx)->_private);
}

bool Stopped(const Session& session)
{
    return FAILED(session.result) || session.refused || session.exception != nullptr;
}

// Runs one event for the handler unless the parse has already stopped; stops the
// context that delivered it when the handler fails or throws.
template <typename Event>
void Deliver(void* ctx, Event&& event)
{
    Session& session = SessionOf(ctx);
    if (Stopped(session)) {
        xmlStopParser(ContextOf(ctx));
        return;
    }
    if (session.handler == nullptr)
        return;
    try {
        HRESULT hr = event(session);
        if (FAILED(hr))
            session.result = hr;
    } catch (...) {
        session.exception = std::current_exception();
    }
    if (Stopped(session))
        xmlStopParser(ContextOf(ctx));
}

std::string_view View(const xmlChar* text)
{
    return text != nullptr ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

void SetText(std::u16string& out, const xmlChar* text)
{
    out.clear();
    if (text != nullptr && *text != 0)
        AppendUtf16OfUtf8(View(text), out);
}

// The qualified name from the local name already converted: "prefix:local", or the local name.
void SetQualifiedName(Session& session, std::u16string& out, const xmlChar* prefix, const std::u16string& localName)
{
    if (prefix == nullptr) {
        out = localName;
        return;
    }
    out = session.names.Get(prefix);
    out += u':';
    out += localName;
}

// An element's names as handed over. The common case (no namespace, no prefix) uses
// the cached text itself; otherwise each is copied before the next lookup, which could
// reuse its cache entry.
struct ElementNames {
    ElementNames(Session& session, const xmlChar* localname, const xmlChar* prefix, const xmlChar* URI)
        : uri(URI == nullptr ? session.names.Get(nullptr) : (session.uri = session.names.Get(URI))),
          localName(prefix == nullptr ? session.names.Get(localname)
                                      : (session.localName = session.names.Get(localname))),
          qName(prefix == nullptr ? localName : QualifiedName(session, prefix, localName))
    {
    }
    const std::u16string& uri;
    const std::u16string& localName;
    const std::u16string& qName;

private:
    static const std::u16string& QualifiedName(Session& session, const xmlChar* prefix, const std::u16string& local)
    {
        SetQualifiedName(session, session.qName, prefix, local);
        return session.qName;
    }
};

int Length(const std::u16string& text)
{
    return static_cast<int>(text.size());
}

// --- libxml2 callbacks

void OnStartDocument(void* ctx)
{
    xmlSAX2StartDocument(ctx);  // the document that the internal subset's declarations go into
    Deliver(ctx, [&](Session& session) {
        HRESULT hr = session.handler->putDocumentLocator(&session.locator);
        return FAILED(hr) ? hr : session.handler->startDocument();
    });
}

// libxml2 ends even a malformed document; MSXML does not.
void OnEndDocument(void* ctx)
{
    xmlParserCtxtPtr context = ContextOf(ctx);
    if (context->wellFormed == 0 || context->nsWellFormed == 0)
        return;
    Deliver(ctx, [&](Session& session) { return session.handler->endDocument(); });
}

// Fills the attribute list; false when a value outgrows the limit.
bool ConvertAttributes(Session& session, xmlDocPtr document, int count, const xmlChar** attributes)
{
    std::vector<SaxAttributes::Attribute>& items = session.attributes.Reset(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const xmlChar** fields = attributes + 5 * i;  // local name, prefix, URI, value, value end
        SaxAttributes::Attribute& item = items[static_cast<size_t>(i)];
        item.localName = session.names.Get(fields[0]);
        SetQualifiedName(session, item.qName, fields[1], item.localName);
        item.uri = session.names.Get(fields[2]);
        std::string_view value(reinterpret_cast<const char*>(fields[3]), static_cast<size_t>(fields[4] - fields[3]));
        item.value.clear();
        if (value.find('&') == std::string_view::npos) {
            AppendUtf16OfUtf8(value, item.value);
            continue;
        }
        session.decoded.clear();
        if (!DecodeAttributeValue(document, value, session.decoded))
            return false;
        AppendUtf16OfUtf8(session.decoded, item.value);
    }
    return true;
}

void OnStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* URI, int nb_namespaces,
                    const xmlChar** namespaces, int nb_attributes, int nb_defaulted, const xmlChar** attributes)
{
    // libxml2's push parser does not apply its own depth limit, so it is applied here.
    Session& counted = SessionOf(ctx);
    if (++counted.depth > xmlParserMaxDepth) {
        counted.refused = true;
        xmlStopParser(ContextOf(ctx));
        return;
    }
    Deliver(ctx, [&](Session& session) {
        unsigned& declared = session.declaredCounts.emplace_back(0);
        for (int i = 0; i < nb_namespaces; ++i) {
            const std::u16string& declaredPrefix = session.prefixes.emplace_back(session.names.Get(namespaces[2 * i]));
            ++declared;
            session.uri = session.names.Get(namespaces[2 * i + 1]);
            HRESULT hr = session.handler->startPrefixMapping(declaredPrefix.c_str(), Length(declaredPrefix),
                                                             session.uri.c_str(), Length(session.uri));
            if (FAILED(hr))
                return hr;
        }
        if (!ConvertAttributes(session, ContextOf(ctx)->myDoc, nb_attributes, attributes)) {
            session.refused = true;
            return S_OK;
        }
        ElementNames names(session, localname, prefix, URI);
        return session.handler->startElement(names.uri.c_str(), Length(names.uri), names.localName.c_str(),
                                             Length(names.localName), names.qName.c_str(), Length(names.qName),
                                             &session.attributes);
    });
}

void OnEndElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* URI)
{
    --SessionOf(ctx).depth;
    Deliver(ctx, [&](Session& session) {
        ElementNames names(session, localname, prefix, URI);
        HRESULT hr = session.handler->endElement(names.uri.c_str(), Length(names.uri), names.localName.c_str(),
                                                 Length(names.localName), names.qName.c_str(), Length(names.qName));
        if (FAILED(hr) || session.declaredCounts.empty())
            return hr;
        const unsigned declared = session.declaredCounts.back();
        session.declaredCounts.pop_back();
        if (declared == 0)
            return S_OK;
        // Taken off the stack first, so that a failing call leaves it as a finished element would.
        std::vector<std::u16string> own(std::make_move_iterator(session.prefixes.end() - declared),
                                        std::make_move_iterator(session.prefixes.end()));
        session.prefixes.resize(session.prefixes.size() - declared);
        for (const std::u16string& declaredPrefix : own) {
            hr = session.handler->endPrefixMapping(declaredPrefix.c_str(), Length(declaredPrefix));
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    });
}

// Text, CDATA sections and whitespace all arrive here, as MSXML reports them all as characters.
void OnCharacters(void* ctx, const xmlChar* ch, int len)
{
    Deliver(ctx, [&](Session& session) {
        session.text.clear();
        AppendUtf16OfUtf8(std::string_view(reinterpret_cast<const char*>(ch), static_cast<size_t>(len)), session.text);
        size_t piece = session.pieceChars > 0 ? session.pieceChars : session.text.size();
        for (size_t at = 0; at < session.text.size(); at += piece) {
            size_t count = std::min(piece, session.text.size() - at);
            HRESULT hr = session.handler->characters(session.text.data() + at, static_cast<int>(count));
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    });
}

void OnProcessingInstruction(void* ctx, const xmlChar* target, const xmlChar* data)
{
    Deliver(ctx, [&](Session& session) {
        SetText(session.qName, target);
        SetText(session.text, data);
        return session.handler->processingInstruction(session.qName.c_str(), Length(session.qName),
                                                      session.text.c_str(), Length(session.text));
    });
}

// libxml2 reports every reference to a declared general entity after delivering its
// content; an internal one is done by then, anything else was skipped.
void OnReference(void* ctx, const xmlChar* name)
{
    xmlDocPtr document = ContextOf(ctx)->myDoc;
    xmlEntityPtr entity = document != nullptr ? xmlGetDocEntity(document, name) : nullptr;
    if (entity != nullptr && entity->etype == XML_INTERNAL_GENERAL_ENTITY)
        return;
    Deliver(ctx, [&](Session& session) {
        SetText(session.text, name);
        return session.handler->skippedEntity(session.text.c_str(), Length(session.text));
    });
}

// The document's own declarations only; never libxml2's loading lookup.
xmlEntityPtr OnGetEntity(void* ctx, const xmlChar* name)
{
    xmlParserCtxtPtr context = ContextOf(ctx);
    if (context->inSubset == 0)
        if (xmlEntityPtr predefined = xmlGetPredefinedEntity(name))
            return predefined;
    return context->myDoc != nullptr ? xmlGetDocEntity(context->myDoc, name) : nullptr;
}

xmlEntityPtr OnGetParameterEntity(void* ctx, const xmlChar* name)
{
    xmlParserCtxtPtr context = ContextOf(ctx);
    return context->myDoc != nullptr ? xmlGetParameterEntity(context->myDoc, name) : nullptr;
}

void OnEntityDecl(void* ctx, const xmlChar* name, int type, const xmlChar* publicId, const xmlChar* systemId,
                  xmlChar* content)
{
    bool external = type == XML_EXTERNAL_GENERAL_PARSED_ENTITY || type == XML_EXTERNAL_PARAMETER_ENTITY;
    xmlSAX2EntityDecl(ctx, name, type, external ? nullptr : publicId, external ? nullptr : systemId, content);
}

void OnExternalSubset(void*, const xmlChar*, const xmlChar*, const xmlChar*)
{
}

xmlParserInputPtr OnResolveEntity(void*, const xmlChar*, const xmlChar*)
{
    return nullptr;
}

void OnError(void*, xmlErrorPtr)
{
}

xmlSAXHandler MakeHandler()
{
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof(sax));
    xmlSAXVersion(&sax, 2);  // libxml2's own bookkeeping of the internal subset
    sax.startDocument = OnStartDocument;
    sax.endDocument = OnEndDocument;
    sax.startElement = nullptr;
    sax.endElement = nullptr;
    sax.startElementNs = OnStartElement;
    sax.endElementNs = OnEndElement;
    sax.characters = OnCharacters;
    sax.cdataBlock = OnCharacters;
    sax.ignorableWhitespace = OnCharacters;
    sax.processingInstruction = OnProcessingInstruction;
    sax.comment = nullptr;
    sax.reference = OnReference;
    sax.getEntity = OnGetEntity;
    sax.getParameterEntity = OnGetParameterEntity;
    sax.entityDecl = OnEntityDecl;
    sax.externalSubset = OnExternalSubset;
    sax.resolveEntity = OnResolveEntity;
    sax.setDocumentLocator = nullptr;
    sax.warning = nullptr;
    sax.error = nullptr;
    sax.fatalError = nullptr;
    sax.serror = OnError;
    sax.initialized = XML_SAX2_MAGIC;
    return sax;
}

std::once_flag g_libxml2Ready;

}  // namespace

HRESULT ParseSaxDocument(std::string_view bytes, ISAXContentHandler* handler)
{
    if (bytes.size() > static_cast<size_t>(INT32_MAX))
        return E_OUTOFMEMORY;
    std::call_once(g_libxml2Ready, [] { xmlInitParser(); });
    static xmlSAXHandler sax = MakeHandler();  // copied into every context

    Session session;
    session.handler = handler;
    session.pieceChars = static_cast<size_t>(std::max(XmlTextPieceChars(), 0));
    if (bytes.empty())
        return E_FAIL;   // no document (libxml2 makes no context for it)
    // One whole buffer: libxml2's pull parser, which detects the encoding from a BOM or
    // the declaration as the push parser does, with less bookkeeping per token.
    xmlParserCtxtPtr context = xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size()));
    if (context == nullptr)
        return E_OUTOFMEMORY;
    *context->sax = sax;   // the context's own copy, which its options may change
    context->userData = context;
    xmlCtxtUseOptions(context, kParseOptions);
    // Process-wide libxml2 defaults that someone else may have changed must not apply here.
    context->replaceEntities = 0;
    context->loadsubset = 0;
    context->validate = 0;
    context->_private = &session;
    session.locator.context = context;

    int status = xmlParseDocument(context);
    bool wellFormed = status == 0 && context->wellFormed != 0 && context->nsWellFormed != 0;
    if (context->myDoc != nullptr)
        xmlFreeDoc(context->myDoc);
    context->myDoc = nullptr;
    xmlFreeParserCtxt(context);

    if (session.exception != nullptr)
        std::rethrow_exception(session.exception);
    if (FAILED(session.result))
        return session.result;
    return wellFormed && !session.refused ? S_OK : E_FAIL;
}

}  // namespace host::internal
