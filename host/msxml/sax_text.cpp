// Text conversions of the SAX reader: UTF-8 from libxml2 to UTF-16, and attribute
// values whose references libxml2 left in place (it writes '&' as "&#38;" and keeps
// "&name;" when it does not substitute entities).
#include <libxml/entities.h>
#include <libxml/parserInternals.h>

#include <algorithm>

#include "host/kernel32/codepages.h"
#include "host/msxml/sax_reader.h"

namespace host::internal {
namespace {

// libxml2's own entity nesting limit without XML_PARSE_HUGE.
constexpr int kMaxEntityDepth = 40;
constexpr size_t kMaxAttributeBytes = XML_MAX_TEXT_LENGTH;

std::string_view View(const xmlChar* text)
{
    return text != nullptr ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}


// "#38", "#x26": the code point, or 0 when it is not a character reference.
char32_t CharacterReference(std::string_view reference)
{
    bool hex = reference.size() > 1 && reference[1] == 'x';
    char32_t value = 0;
    size_t digits = 0;
    for (char c : reference.substr(hex ? 2 : 1)) {
        int digit = c >= '0' && c <= '9' ? c - '0'
                    : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                  : -1;
        if (digit < 0 || value > 0x10FFFF)
            return 0;
        value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
        ++digits;
    }
    return digits > 0 && value <= 0x10FFFF ? value : 0;
}

// Appends an attribute value with the references libxml2 left in it resolved
// (without substitution it writes '&' as "&#38;" and keeps "&name;"). Whitespace that
// comes from an entity's text is normalised to spaces, as XML does for attributes.
// External and unknown entities contribute nothing. False when a limit is hit.
bool Decode(xmlDocPtr document, std::string_view value, int depth, std::string& out)
{
    for (size_t i = 0; i < value.size();) {
        size_t end = value[i] == '&' ? value.find(';', i) : std::string_view::npos;
        if (end == std::string_view::npos) {
            // The text up to the next reference, in one piece.
            size_t next = value.find('&', i + 1);
            size_t run = (next == std::string_view::npos ? value.size() : next) - i;
            size_t at = out.size();
            out.append(value.substr(i, run));
            if (depth > 0)
                std::replace_if(out.begin() + static_cast<std::ptrdiff_t>(at), out.end(),
                                [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
            i += run;
            continue;
        }
        std::string name(value.substr(i + 1, end - i - 1));
        i = end + 1;
        if (!name.empty() && name[0] == '#') {
            if (char32_t code = CharacterReference(name))
                host::internal::AppendUtf8(code, out);
        } else if (xmlEntityPtr predefined = xmlGetPredefinedEntity(BAD_CAST name.c_str())) {
            out += View(predefined->content);
        } else {
            xmlEntityPtr entity = document != nullptr ? xmlGetDocEntity(document, BAD_CAST name.c_str()) : nullptr;
            bool internal = entity != nullptr && entity->etype == XML_INTERNAL_GENERAL_ENTITY && entity->content != nullptr;
            if (internal && (depth >= kMaxEntityDepth || !Decode(document, View(entity->content), depth + 1, out)))
                return false;
        }
        if (out.size() > kMaxAttributeBytes)
            return false;
    }
    return true;
}

}  // namespace

// The ASCII run at the start is widened in place (definition files are ASCII
// throughout); the codec takes over from the first byte that is not.
void AppendUtf16OfUtf8(std::string_view utf8, std::u16string& out)
{
    const size_t start = out.size();
    out.resize(start + utf8.size());
    char16_t* write = out.data() + start;
    const auto* read = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t done = 0;
    while (done < utf8.size() && read[done] < 0x80) {
        write[done] = read[done];
        ++done;
    }
    if (done == utf8.size())
        return;
    out.resize(start + done);
    DecodeUtf8(utf8.substr(done), false, out);
}

bool DecodeAttributeValue(xmlDocPtr document, std::string_view value, std::string& out)
{
    return Decode(document, value, 0, out);
}

}  // namespace host::internal
