// Job-file parser: a line is split into words, '=' and quoted texts; texts are UTF-8
// in the file and UTF-16 in the job, as the driver takes them.
#include "tools/zbn36print/job_file.h"

#include <charconv>
#include <climits>
#include <cstdint>

#include "tools/zbn36print/names.h"

namespace {

enum class TokenKind { Word, Text, Equals };

struct Token {
    TokenKind kind;
    std::string text;   // a word as written, or a text's bytes with its escapes resolved
};

struct LineParse {
    int line;
    JobFile* job;
    JobMessage* error;

    BOOL Fail(std::string message)
    {
        error->line = line;
        error->text = std::move(message);
        return FALSE;
    }
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits one line; FALSE (with the message) for an unterminated text or an unknown backslash.
BOOL Tokenize(std::string_view line, std::vector<Token>* tokens, LineParse* parse)
{
    size_t at = 0;
    while (at < line.size()) {
        char c = line[at];
        if (IsSpace(c)) {
            ++at;
        } else if (c == '#') {
            break;
        } else if (c == '=') {
            tokens->push_back({TokenKind::Equals, "="});
            ++at;
        } else if (c == '"') {
            std::string text;
            for (++at;; ++at) {
                if (at >= line.size())
                    return parse->Fail("unterminated quoted text");
                if (line[at] == '"')
                    break;
                if (line[at] == '\\') {
                    char next = at + 1 < line.size() ? line[at + 1] : '\0';
                    switch (next) {
                    case '"':
                    case '\\': text += next; break;
                    case 'n': text += '\n'; break;
                    case 't': text += '\t'; break;
                    default: return parse->Fail("unknown escape \\" + std::string(1, next) + " in quoted text");
                    }
                    ++at;
                } else {
                    text += line[at];
                }
            }
            ++at;
            tokens->push_back({TokenKind::Text, std::move(text)});
        } else {
            size_t end = at;
            while (end < line.size() && !IsSpace(line[end]) && line[end] != '=' && line[end] != '"' && line[end] != '#')
                ++end;
            tokens->push_back({TokenKind::Word, std::string(line.substr(at, end - at))});
            at = end;
        }
    }
    return TRUE;
}

// Decimal or 0x hexadecimal, with an optional '-', within [low, high].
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
    if (digits.empty() || digits[0] == '+' || digits[0] == '-')
        return false;
    uint64_t magnitude = 0;
    auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    if (failure != std::errc() || end != digits.data() + digits.size() || magnitude > (uint64_t{1} << 32))
        return false;
    int64_t result = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    if (result < low || result > high)
        return false;
    *value = result;
    return true;
}

}  // namespace

bool Utf8ToUtf16(const std::string& text, std::u16string* out, bool strict)
{
    out->clear();
    if (text.empty())
        return true;
    if (text.size() > static_cast<size_t>(INT_MAX))
        return false;
    const DWORD flags = strict ? MB_ERR_INVALID_CHARS : 0;
    const int bytes = static_cast<int>(text.size());
    const int chars = MultiByteToWideChar(CP_UTF8, flags, text.data(), bytes, nullptr, 0);
    if (chars <= 0)
        return false;
    out->resize(static_cast<size_t>(chars));
    if (MultiByteToWideChar(CP_UTF8, flags, text.data(), bytes, out->data(), chars) != chars) {
        out->clear();
        return false;
    }
    return true;
}

namespace {

bool ToHexByte(const std::string& pair, BYTE* value)
{
    int64_t parsed = 0;
    if (pair.size() != 2 || !ParseNumber("0x" + pair, 0, 0xFF, &parsed))
        return false;
    *value = static_cast<BYTE>(parsed);
    return true;
}

// The text in the ANSI code page with its NUL; false when a character has no byte form there.
bool ToAnsi(const std::u16string& text, std::vector<BYTE>* bytes)
{
    // UTF-8 has no default character: it refuses lpUsedDefaultChar and reports bad units instead.
    const bool utf8 = GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : 0;
    BOOL usedDefault = FALSE;
    LPBOOL used = utf8 ? nullptr : &usedDefault;
    int size = WideCharToMultiByte(CP_ACP, flags, text.c_str(), -1, nullptr, 0, nullptr, used);
    if (size <= 0 || usedDefault)
        return false;
    bytes->resize(static_cast<size_t>(size));
    auto* out = reinterpret_cast<LPSTR>(bytes->data());
    return WideCharToMultiByte(CP_ACP, flags, text.c_str(), -1, out, size, nullptr, used) == size && !usedDefault;
}

void AppendDword(std::vector<BYTE>* bytes, DWORD value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes->push_back(static_cast<BYTE>(value >> shift));
}

BOOL ParseDocument(const std::vector<Token>& tokens, LineParse* parse)
{
    if (tokens.size() != 2 || tokens[1].kind != TokenKind::Text || tokens[1].text.empty())
        return parse->Fail("document needs one quoted, non-empty name");
    if (parse->job->documentLine != 0)
        return parse->Fail("document given twice (first on line " + std::to_string(parse->job->documentLine) + ")");
    if (!Utf8ToUtf16(tokens[1].text, &parse->job->document))
        return parse->Fail("document name is not valid UTF-8");
    parse->job->documentLine = parse->line;
    return TRUE;
}

BOOL ParsePages(const std::vector<Token>& tokens, LineParse* parse)
{
    int64_t pages = 0;
    if (tokens.size() != 2 || tokens[1].kind != TokenKind::Word || !ParseNumber(tokens[1].text, 0, kMaxJobPages, &pages))
        return parse->Fail("pages needs one number from 0 to " + std::to_string(kMaxJobPages));
    if (parse->job->pagesLine != 0)
        return parse->Fail("pages given twice (first on line " + std::to_string(parse->job->pagesLine) + ")");
    parse->job->pages = static_cast<int>(pages);
    parse->job->pagesLine = parse->line;
    return TRUE;
}

BOOL ParseSetting(const std::vector<Token>& tokens, LineParse* parse)
{
    if (tokens.size() < 4 || tokens[1].kind != TokenKind::Word || tokens[2].kind != TokenKind::Equals ||
        tokens[3].kind == TokenKind::Equals)
        return parse->Fail("setting needs NAME = VALUE");
    if (tokens.size() > 4)
        return parse->Fail("unexpected \"" + tokens[4].text + "\" after the value");
    JobSetting setting{parse->line, 0, false, 0, {}};
    const std::string& key = tokens[1].text;
    int64_t number = 0;
    if (const NamedCode* named = FindSettingName(key))
        setting.id = named->value;
    else if (const PublicField* field = FindPublicField(key))
        setting.id = field->id;
    else if (ParseNumber(key, 1, 0x7FFFFFFF, &number))
        setting.id = static_cast<DWORD>(number);
    else
        return parse->Fail("unknown setting \"" + key + "\"");

    const Token& value = tokens[3];
    if (value.kind == TokenKind::Text) {
        setting.isText = true;
        if (!Utf8ToUtf16(value.text, &setting.text))
            return parse->Fail("value of " + key + " is not valid UTF-8");
    } else if (ParseNumber(value.text, INT32_MIN, INT32_MAX, &number)) {
        setting.number = static_cast<INT>(number);
    } else {
        return parse->Fail("bad value \"" + value.text + "\" of " + key + " (a 32-bit number or a quoted text)");
    }
    parse->job->settings.push_back(std::move(setting));
    return TRUE;
}

BOOL ParseEscape(const std::vector<Token>& tokens, LineParse* parse)
{
    if (tokens.size() < 2 || tokens[1].kind != TokenKind::Word)
        return parse->Fail("escape needs a name or a code");
    JobEscape escape{parse->line, 0, tokens[1].text, {}};
    int64_t number = 0;
    if (const NamedCode* named = FindEscapeName(escape.name))
        escape.code = named->value;
    else if (ParseNumber(escape.name, 1, 0x7FFFFFFF, &number))
        escape.code = static_cast<DWORD>(number);
    else
        return parse->Fail("unknown escape \"" + escape.name + "\"");

    if (tokens.size() > 2) {
        const std::string& kind = tokens[2].text;
        bool wordKind = tokens[2].kind == TokenKind::Word;
        if (wordKind && kind == "text") {
            std::u16string text;
            if (tokens.size() != 4 || tokens[3].kind != TokenKind::Text)
                return parse->Fail("escape text needs one quoted text");
            if (!Utf8ToUtf16(tokens[3].text, &text))
                return parse->Fail("escape text is not valid UTF-8");
            for (char16_t unit : text + u'\0') {
                escape.payload.push_back(static_cast<BYTE>(unit));
                escape.payload.push_back(static_cast<BYTE>(unit >> 8));
            }
        } else if (wordKind && kind == "ansi") {
            std::u16string text;
            if (tokens.size() != 4 || tokens[3].kind != TokenKind::Text)
                return parse->Fail("escape ansi needs one quoted text");
            if (!Utf8ToUtf16(tokens[3].text, &text))
                return parse->Fail("escape text is not valid UTF-8");
            if (!ToAnsi(text, &escape.payload))
                return parse->Fail("escape text has characters outside the ANSI code page " + std::to_string(GetACP()));
        } else if (wordKind && kind == "dword") {
            if (tokens.size() != 4 || tokens[3].kind != TokenKind::Word ||
                !ParseNumber(tokens[3].text, INT32_MIN, UINT32_MAX, &number))
                return parse->Fail("escape dword needs one 32-bit number");
            AppendDword(&escape.payload, static_cast<DWORD>(number));
        } else if (wordKind && kind == "hex") {
            if (tokens.size() < 4)
                return parse->Fail("escape hex needs at least one byte");
            for (size_t i = 3; i < tokens.size(); ++i) {
                const std::string& run = tokens[i].text;
                if (tokens[i].kind != TokenKind::Word || run.size() % 2 != 0)
                    return parse->Fail("bad hex bytes \"" + run + "\" (pairs of hex digits)");
                for (size_t k = 0; k < run.size(); k += 2) {
                    BYTE byte = 0;
                    if (!ToHexByte(run.substr(k, 2), &byte))
                        return parse->Fail("bad hex bytes \"" + run + "\" (pairs of hex digits)");
                    escape.payload.push_back(byte);
                }
            }
        } else {
            return parse->Fail("escape payload must be text \"...\", ansi \"...\", dword N or hex BYTES, not \"" + kind + "\"");
        }
    }
    parse->job->escapes.push_back(std::move(escape));
    return TRUE;
}

BOOL ParseLine(std::string_view text, LineParse* parse)
{
    std::vector<Token> tokens;
    if (!Tokenize(text, &tokens, parse))
        return FALSE;
    if (tokens.empty())
        return TRUE;
    const Token& command = tokens[0];
    if (command.kind == TokenKind::Word) {
        if (command.text == "document")
            return ParseDocument(tokens, parse);
        if (command.text == "pages")
            return ParsePages(tokens, parse);
        if (command.text == "setting")
            return ParseSetting(tokens, parse);
        if (command.text == "escape")
            return ParseEscape(tokens, parse);
    }
    return parse->Fail("unknown command \"" + command.text + "\" (document, pages, setting or escape)");
}

}  // namespace

BOOL ParseJobFile(std::string_view text, JobFile* job, JobMessage* error)
{
    *job = JobFile{};
    int line = 1;
    for (size_t start = 0; start <= text.size(); ++line) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        LineParse parse{line, job, error};
        if (!ParseLine(text.substr(start, end - start), &parse))
            return FALSE;
        start = end + 1;
    }
    return TRUE;
}
