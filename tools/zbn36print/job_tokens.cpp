// Job-file words: texts are UTF-8 bytes in the file; their escapes are resolved here.
#include "tools/zbn36print/job_tokens.h"

#include <charconv>
#include <cstdio>

namespace {

// Cuts a job-file line into tokens, reads numbers and makes file text printable for messages.
// Tokenize moves one index along the line; ReadText takes that index over at an opening quote and
// hands it back past the closing one. A bad text ends both through LineParse, which records the
// line and the message. A carriage return counts as a space, so lines ending in CR LF read like
// the others.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The quoted text starting at line[*at] (its opening quote); *at ends past the closing quote.
BOOL ReadText(std::string_view line, size_t* at, std::string* text, LineParse* parse)
{
    for (++*at;; ++*at) {
        if (*at >= line.size())
            return parse->Fail("unterminated quoted text");
        const char c = line[*at];
        if (c == '"')
            break;
        if (c == '\0')   // the driver takes texts up to their NUL: the rest would be lost
            return parse->Fail("quoted text holds a NUL byte");
        if (c != '\\') {
            *text += c;
            continue;
        }
        if (*at + 1 >= line.size())
            return parse->Fail("unterminated quoted text");
        // An escape is judged by this one character, and the NUL test is repeated here because the
        // one above saw only the backslash.
        const char next = line[*at + 1];
        switch (next) {
        case '"':
        case '\\': *text += next; break;
        case 'n': *text += '\n'; break;
        case 't': *text += '\t'; break;
        case '\0': return parse->Fail("quoted text holds a NUL byte");
        default: return parse->Fail("unknown escape " + ShownText(std::string("\\") + next) + " in quoted text");
        }
        // Moves onto the escaped character; the loop's own step then passes it, so \" does not end
        // the text.
        ++*at;
    }
    ++*at;
    return TRUE;
}

}  // namespace

BOOL Tokenize(std::string_view line, bool (*colourLine)(std::string_view firstWord), std::vector<Token>* tokens,
              LineParse* parse)
{
    size_t at = 0;
    bool colourWords = false;   // known once the first word is
    while (at < line.size()) {
        const char c = line[at];
        // The count works only if tokens comes in empty. Until a first word stands, colourWords is
        // false, so a '#' opening the line starts a comment.
        if (tokens->size() == 1)
            colourWords = tokens->front().kind == TokenKind::Word && colourLine(tokens->front().text);
        // On a line colourLine accepts, #FF0000 is a word while "# note" is still a comment.
        const bool colour = colourWords && c == '#' && at + 1 < line.size() && !IsSpace(line[at + 1]);
        if (IsSpace(c)) {
            ++at;
        } else if (c == '#' && !colour) {
            break;
        } else if (c == '=') {
            tokens->push_back({TokenKind::Equals, "="});
            ++at;
        } else if (c == '"') {
            std::string text;
            if (!ReadText(line, &at, &text, parse))
                return FALSE;
            tokens->push_back({TokenKind::Text, std::move(text)});
        } else {
            // The scan starts one past the first character, which lets a colour's own '#' into its
            // word. Later a '#', '=' or quote ends the word, so a=b gives three tokens.
            size_t end = at + 1;
            while (end < line.size() && !IsSpace(line[end]) && line[end] != '=' && line[end] != '"' && line[end] != '#')
                ++end;
            tokens->push_back({TokenKind::Word, std::string(line.substr(at, end - at))});
            at = end;
        }
    }
    return TRUE;
}

bool ParseNumber(const std::string& word, int64_t low, int64_t high, int64_t* value)
{
    std::string_view digits(word);
    bool negative = !digits.empty() && digits[0] == '-';
    if (negative)
        digits.remove_prefix(1);
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
    }
    // Empty here means a lone '-' or an empty word; a second sign, as in --5, is refused too.
    if (digits.empty() || digits[0] == '+' || digits[0] == '-')
        return false;
    uint64_t magnitude = 0;
    auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    // The end test refuses trailing characters, as in 12x. The limit of 2^32 keeps the cast and
    // the negation below within int64_t.
    if (failure != std::errc() || end != digits.data() + digits.size() || magnitude > (uint64_t{1} << 32))
        return false;
    int64_t result = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    if (result < low || result > high)
        return false;
    *value = result;
    return true;
}

std::string ShownText(std::string_view text)
{
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, or bytes from 0x80 up could compare as negative and be escaped as control
        // characters.
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        // C2 85 is shown as \xC2\x85, while C2 A9 passes unchanged.
        const bool c1 = byte == 0xC2 && next >= 0x80 && next <= 0x9F;   // U+0080..U+009F
        if (byte >= 0x20 && byte != 0x7F && !c1) {
            shown += text[i];
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof(hex), "\\x%02X", byte);
        shown += hex;
        if (c1) {
            std::snprintf(hex, sizeof(hex), "\\x%02X", next);
            shown += hex;
            ++i;
        }
    }
    return shown;
}

std::string Quoted(std::string_view word) { return "\"" + ShownText(word) + "\""; }
