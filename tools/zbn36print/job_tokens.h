// The words of a job-file line, shared by the parsers of the job file and of its drawing
// commands: words, '=' and quoted texts; '#' starts a comment where a word would start.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/zbn36print/job_file.h"

enum class TokenKind { Word, Text, Equals };

struct Token {
    TokenKind kind;
    std::string text;   // a word as written, or a text's bytes with its escapes resolved
};

// One line being parsed: its number and where a failure is reported.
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

// Splits one line; FALSE (with the message) for an unterminated text, an unknown backslash
// or a NUL inside a text. On a line whose first word `colourLine` takes, a '#' followed by
// more than a space starts a word (a #RRGGBB colour) instead of a comment.
BOOL Tokenize(std::string_view line, bool (*colourLine)(std::string_view firstWord), std::vector<Token>* tokens,
              LineParse* parse);

// Decimal or 0x hexadecimal, with an optional '-', within [low, high].
bool ParseNumber(const std::string& word, int64_t low, int64_t high, int64_t* value);

// A word of the file for a message, inside double quotes: control characters (C0, DEL and
// the UTF-8 form of C1) shown as \xNN, so a message never drives the terminal.
std::string Quoted(std::string_view word);
// The same escaping without the quotes.
std::string ShownText(std::string_view text);
