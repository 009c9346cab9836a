// Job-file parser: a line is split into words, '=' and quoted texts (job_tokens); texts
// are UTF-8 in the file and UTF-16 in the job, as the driver takes them. Page and drawing
// lines go to their own parser (job_drawing_parse).
#include "tools/zbn36print/job_file.h"

#include <climits>
#include <cstdint>

#include "tools/zbn36print/job_drawing_parse.h"
#include "tools/zbn36print/job_tokens.h"
#include "tools/zbn36print/names.h"

// Converts in two passes: the first call only measures the UTF-16 length, the second fills a
// buffer of that size. False always leaves `out` empty, so a caller never sees half a text. With
// `strict`, malformed UTF-8 makes the call fail; without it the system puts replacement characters
// in.
bool Utf8ToUtf16(const std::string& text, std::u16string* out, bool strict)
{
    out->clear();
    // An empty text is valid and has to return here, because MultiByteToWideChar treats a length
    // of 0 as an error.
    if (text.empty())
        return true;
    // The API takes the length as an int, so a larger size would not survive the cast below.
    if (text.size() > static_cast<size_t>(INT_MAX))
        return false;
    const DWORD flags = strict ? MB_ERR_INVALID_CHARS : 0;
    const int bytes = static_cast<int>(text.size());
    // The byte count is passed explicitly, so no terminating NUL is expected in the input or
    // counted in the result.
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

// Puts "0x" before the pair and leaves the digits to ParseNumber: "1F" becomes "0x1F" and gives
// 31. The length check comes first, so a single digit such as "F" is refused. `value` is written
// only on success.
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
    // The length -1 makes the count include the terminating NUL, so "A" measures 2 in a
    // single-byte code page. This pass also sets `usedDefault` when a character would be replaced,
    // which ends the conversion before `bytes` is touched.
    int size = WideCharToMultiByte(CP_ACP, flags, text.c_str(), -1, nullptr, 0, nullptr, used);
    if (size <= 0 || usedDefault)
        return false;
    bytes->resize(static_cast<size_t>(size));
    auto* out = reinterpret_cast<LPSTR>(bytes->data());
    return WideCharToMultiByte(CP_ACP, flags, text.c_str(), -1, out, size, nullptr, used) == size && !usedDefault;
}

// Appends the low byte first whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
void AppendDword(std::vector<BYTE>* bytes, DWORD value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes->push_back(static_cast<BYTE>(value >> shift));
}

BOOL ParseDocument(const std::vector<Token>& tokens, LineParse* parse)
{
    if (tokens.size() != 2 || tokens[1].kind != TokenKind::Text || tokens[1].text.empty())
        return parse->Fail("document needs one quoted, non-empty name");
    // Lines count from 1, so a documentLine of 0 means no document line has been read yet.
    if (parse->job->documentLine != 0)
        return parse->Fail("document given twice (first on line " + std::to_string(parse->job->documentLine) + ")");
    if (!Utf8ToUtf16(tokens[1].text, &parse->job->document))
        return parse->Fail("document name is not valid UTF-8");
    // Set only after the name has converted, so the line number always goes with a usable name.
    parse->job->documentLine = parse->line;
    return TRUE;
}

// Takes a fixed page count, 0 included. It excludes drawn pages, whose number ParseJobFile takes
// from the page lines themselves.
BOOL ParsePages(const std::vector<Token>& tokens, LineParse* parse)
{
    int64_t pages = 0;
    if (tokens.size() != 2 || tokens[1].kind != TokenKind::Word || !ParseNumber(tokens[1].text, 0, kMaxJobPages, &pages))
        return parse->Fail("pages needs one number from 0 to " + std::to_string(kMaxJobPages));
    if (!parse->job->drawnPages.empty())
        return parse->Fail("pages and page lines do not go together (page on line " +
                           std::to_string(parse->job->drawnPages.front().line) + ")");
    // The duplicate test uses the line and not the count, since `pages 0` is a valid line and
    // would look like no line at all.
    if (parse->job->pagesLine != 0)
        return parse->Fail("pages given twice (first on line " + std::to_string(parse->job->pagesLine) + ")");
    parse->job->pages = static_cast<int>(pages);
    parse->job->pagesLine = parse->line;
    return TRUE;
}

// A setting line, or an option line (the same form) into `target`.
BOOL ParseSetting(const std::vector<Token>& tokens, LineParse* parse, std::vector<JobSetting>* target)
{
    const std::string& command = tokens[0].text;
    // The four tokens are command, name, '=' and value. The size test has to come first, as it
    // guards the indexing after it. A second '=' cannot stand as the value.
    if (tokens.size() < 4 || tokens[1].kind != TokenKind::Word || tokens[2].kind != TokenKind::Equals ||
        tokens[3].kind == TokenKind::Equals)
        return parse->Fail(command + " needs NAME = VALUE");
    if (tokens.size() > 4)
        return parse->Fail("unexpected " + Quoted(tokens[4].text) + " after the value");
    const std::string& key = tokens[1].text;
    JobSetting setting{parse->line, key, 0, false, 0, {}};
    int64_t number = 0;
    // A key is looked up as a setting name, then as a public field, and only then read as a number
    // from 1 to 0x7FFFFFFF. A name known to both tables therefore gets its id from the first.
    if (const NamedCode* named = FindSettingName(key))
        setting.id = named->value;
    else if (const PublicField* field = FindPublicField(key))
        setting.id = field->id;
    else if (ParseNumber(key, 1, 0x7FFFFFFF, &number))
        setting.id = static_cast<DWORD>(number);
    else
        return parse->Fail("unknown " + command + " " + Quoted(key));

    const Token& value = tokens[3];
    // Quoting decides the type: "12" in quotes is stored as text, a bare 12 as a number.
    if (value.kind == TokenKind::Text) {
        setting.isText = true;
        if (!Utf8ToUtf16(value.text, &setting.text))
            return parse->Fail("value of " + ShownText(key) + " is not valid UTF-8");
    } else if (ParseNumber(value.text, INT32_MIN, INT32_MAX, &number)) {
        setting.number = static_cast<INT>(number);
    } else {
        return parse->Fail("bad value " + Quoted(value.text) + " of " + ShownText(key) + " (a 32-bit number or a quoted text)");
    }
    // Reached only when the whole line is good, so a bad line adds nothing. Repeated names are not
    // merged: each line adds its own entry, in file order.
    target->push_back(std::move(setting));
    return TRUE;
}

// Builds one escape in a local object: the code from a name or a number, then an optional payload
// whose form the third token selects. With no third token the payload stays empty.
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
        return parse->Fail("unknown escape " + Quoted(escape.name));

    if (tokens.size() > 2) {
        const std::string& kind = tokens[2].text;
        // Only a bare word can choose the payload form; the same word in quotes ends in the error
        // at the bottom of the chain.
        bool wordKind = tokens[2].kind == TokenKind::Word;
        if (wordKind && kind == "text") {
            std::u16string text;
            if (tokens.size() != 4 || tokens[3].kind != TokenKind::Text)
                return parse->Fail("escape text needs one quoted text");
            if (!Utf8ToUtf16(tokens[3].text, &text))
                return parse->Fail("escape text is not valid UTF-8");
            // Writes UTF-16 low byte first and includes the terminating NUL, so "A" gives 41 00 00
            // 00.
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
            // The range covers signed and unsigned 32-bit values. -1 and 4294967295 both pass and
            // both become FF FF FF FF.
            if (tokens.size() != 4 || tokens[3].kind != TokenKind::Word ||
                !ParseNumber(tokens[3].text, INT32_MIN, UINT32_MAX, &number))
                return parse->Fail("escape dword needs one 32-bit number");
            AppendDword(&escape.payload, static_cast<DWORD>(number));
        } else if (wordKind && kind == "hex") {
            if (tokens.size() < 4)
                return parse->Fail("escape hex needs at least one byte");
            // Each token is a run of whole bytes, so `hex 1B40 0D` gives 1B 40 0D. A pair cannot
            // be split between two tokens, because every run needs an even length of its own.
            for (size_t i = 3; i < tokens.size(); ++i) {
                const std::string& run = tokens[i].text;
                if (tokens[i].kind != TokenKind::Word || run.size() % 2 != 0)
                    return parse->Fail("bad hex bytes " + Quoted(run) + " (pairs of hex digits)");
                for (size_t k = 0; k < run.size(); k += 2) {
                    BYTE byte = 0;
                    if (!ToHexByte(run.substr(k, 2), &byte))
                        return parse->Fail("bad hex bytes " + Quoted(run) + " (pairs of hex digits)");
                    escape.payload.push_back(byte);
                }
            }
        } else {
            return parse->Fail("escape payload must be text \"...\", ansi \"...\", dword N or hex BYTES, not " + Quoted(kind));
        }
    }
    // The escape joins the job only now, so an error in the middle of a payload leaves no partial
    // entry behind.
    parse->job->escapes.push_back(std::move(escape));
    return TRUE;
}

// Keeps only the quoted name and the line; the file is not opened here. Several ticket lines are
// allowed and stay in file order.
BOOL ParseTicket(const std::vector<Token>& tokens, LineParse* parse)
{
    if (tokens.size() != 2 || tokens[1].kind != TokenKind::Text || tokens[1].text.empty())
        return parse->Fail("ticket needs one quoted file name \"FILE.xml\"");
    parse->job->tickets.push_back(JobTicket{parse->line, tokens[1].text, {}});
    return TRUE;
}

BOOL ParseAnswer(const std::vector<Token>& tokens, LineParse* parse)
{
    JobAnswer answer{parse->line, JobAnswer::Ok, 0, {}};
    const bool word = tokens.size() >= 2 && tokens[1].kind == TokenKind::Word;
    // `ok` and `cancel` must end the line. With anything after them, as in `ok 5`, the test fails
    // and the line gets the general answer error.
    if (word && tokens.size() == 2 && (tokens[1].text == "ok" || tokens[1].text == "cancel")) {
        answer.kind = tokens[1].text == "ok" ? JobAnswer::Ok : JobAnswer::Cancel;
    } else if (word && tokens[1].text == "type") {
        int64_t control = 0;
        // The checks run left to right, so the tokens are indexed only once their number is known.
        // The control id must fit in 16 bits and not be 0; the text may be empty.
        if (tokens.size() != 4 || tokens[2].kind != TokenKind::Word || !ParseNumber(tokens[2].text, 1, 0xFFFF, &control) ||
            tokens[3].kind != TokenKind::Text || !Utf8ToUtf16(tokens[3].text, &answer.text))
            return parse->Fail("answer type needs a control id and one quoted text");
        answer.kind = JobAnswer::Type;
        answer.control = static_cast<int>(control);
    } else {
        return parse->Fail("answer must be type CONTROL \"TEXT\", ok or cancel");
    }
    parse->job->answers.push_back(std::move(answer));
    return TRUE;
}

BOOL ParsePlugin(const std::vector<Token>& tokens, LineParse* parse)
{
    if (tokens.size() != 3 || tokens[1].kind != TokenKind::Word || tokens[2].kind != TokenKind::Text)
        return parse->Fail("plugin needs KEY \"MODULE\"");
    const std::string& key = tokens[1].text;
    // The comparison is case-sensitive, so `cryptodll` is refused.
    if (key != "CryptoDll" && key != "CARD_DLL" && key != "NetExtDll" && key != "JobInfoWMK")
        return parse->Fail("plugin key must be CryptoDll, CARD_DLL, NetExtDll or JobInfoWMK, not " + Quoted(key));
    const std::string& module = tokens[2].text;
    // The name must have 1 to 64 characters from the small set below. Dots, slashes, colons and
    // capitals all fail, so neither a path nor an extension can get through: `net_ext1` passes,
    // `net.dll` does not.
    bool plain = !module.empty() && module.size() <= 64;
    for (char c : module)
        plain = plain && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
    if (!plain)
        return parse->Fail("plugin module must be a plain name (a-z, 0-9, _), not " + Quoted(module));
    parse->job->plugins.push_back(JobPlugin{parse->line, key, module});
    return TRUE;
}

// Splits one line and hands it to the parser its first word names. `drawing` is passed on only to
// the drawing parser and carries the path state from line to line.
BOOL ParseLine(std::string_view text, DrawingParse* drawing, LineParse* parse)
{
    std::vector<Token> tokens;
    // TakesColour goes along because the meaning of '#' depends on the command, which is known
    // only while the line is being split.
    if (!Tokenize(text, TakesColour, &tokens, parse))
        return FALSE;
    // A line that yields no tokens is valid and changes nothing.
    if (tokens.empty())
        return TRUE;
    const Token& command = tokens[0];
    // A quoted first token is never a command, so "pages" in quotes is reported as unknown.
    if (command.kind == TokenKind::Word) {
        if (command.text == "document")
            return ParseDocument(tokens, parse);
        if (command.text == "pages")
            return ParsePages(tokens, parse);
        if (command.text == "setting")
            return ParseSetting(tokens, parse, &parse->job->settings);
        if (command.text == "option")
            return ParseSetting(tokens, parse, &parse->job->options);
        if (command.text == "escape")
            return ParseEscape(tokens, parse);
        if (command.text == "ticket")
            return ParseTicket(tokens, parse);
        if (command.text == "answer")
            return ParseAnswer(tokens, parse);
        if (command.text == "plugin")
            return ParsePlugin(tokens, parse);
        // This test must come before the call, since ParseDrawingLine expects a first word that
        // IsDrawingCommand accepts.
        if (IsDrawingCommand(command.text))
            return ParseDrawingLine(tokens, drawing, parse);
    }
    return parse->Fail("unknown command " + Quoted(command.text) +
                       " (document, pages, setting, option, escape, ticket, answer, page or a drawing command)");
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

// Resets the job, then feeds it line by line and stops at the first failure. After FALSE the job
// still holds what the earlier lines added, so callers should use it only after TRUE.
BOOL ParseJobFile(std::string_view text, JobFile* job, JobMessage* error)
{
    *job = JobFile{};
    // Without this the mark would stick to the first word of the file. A text shorter than the
    // mark is fine, as substr just returns what there is.
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    DrawingParse drawing;
    int line = 1;
    // The `<=` lets an empty text, or the rest after a final newline, count as one empty line. For
    // "a\n" the starts are 0 and 2, so two lines are read, and the next start of 3 ends the loop.
    for (size_t start = 0; start <= text.size(); ++line) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        LineParse parse{line, job, error};
        if (!ParseLine(text.substr(start, end - start), &drawing, &parse))
            return FALSE;
        start = end + 1;
    }
    // The loop has already moved `line` past the end, so the last line read is one less. Errors
    // about an unfinished path are reported there.
    LineParse last{line - 1, job, error};
    if (!FinishDrawnPage(&drawing, &last))
        return FALSE;
    // Page lines decide the count when there are any; otherwise the number from the pages line
    // stays as it is.
    if (!job->drawnPages.empty())
        job->pages = static_cast<int>(job->drawnPages.size());
    return TRUE;
}
