// The job file of zbn36print: one command per line (document, pages, setting, option, escape,
// ticket, answer, page and the drawing commands), '#' comments. Parsing checks names and value shapes
// only; the driver's definitions judge the settings later, when the DEVMODE is built.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "tools/zbn36print/job_drawing.h"

struct JobSetting {
    int line;
    std::string name;     // as written, for messages
    DWORD id;             // SettingId value; IsPublicFieldId: a public DEVMODEW field
    bool isText;          // a quoted value
    INT number;
    std::u16string text;  // UTF-16, without its NUL
};

struct JobEscape {
    int line;
    DWORD code;
    std::string name;             // as written, for messages
    std::vector<BYTE> payload;    // the ExtEscape input; empty: none
};

// What the user does in the first dialog the job opens at print time (a prompt):
// answer type CONTROL "TEXT" | answer ok | answer cancel, in file order.
struct JobAnswer {
    int line;
    enum Kind { Type, Ok, Cancel } kind;
    int control;           // Type: the control's id
    std::u16string text;   // Type: what is typed
};

// A PrintTicket merged into the job's DEVMODE, as a print-schema application hands one over.
struct JobTicket {
    int line;
    std::string file;      // a file name next to the job file
    std::string xml;       // its bytes, read by LoadJobTickets
};

// A plug-in the printer's capability INI names under key (CryptoDll, CARD_DLL, NetExtDll or JobInfoWMK): a module
// of the build's plug-in folder, installed beside the driver as MODULE.DLL.
struct JobPlugin {
    int line;
    std::string key;
    std::string module;
};

struct JobFile {
    std::u16string document;   // empty when the file gives none
    int documentLine = 0;
    int pages = 1;             // blank pages; with page lines, their count
    int pagesLine = 0;
    std::vector<JobPage> drawnPages;    // the page lines with their drawing; empty: `pages` blank pages
    std::vector<JobSetting> settings;   // in file order; a later line wins
    std::vector<JobSetting> options;    // installed options of the printer, written before the settings
    std::vector<JobEscape> escapes;     // sent in file order
    std::vector<JobTicket> tickets;     // merged in file order, after the settings
    std::vector<JobAnswer> answers;     // the print-time dialog's; none: nobody answers it
    std::vector<JobPlugin> plugins;     // installed before the printer DC is made
};

// A message tied to a line of the job file (0: the file as a whole).
struct JobMessage {
    int line = 0;
    std::string text;
};

constexpr int kMaxJobPages = 9999;

// UTF-8 to UTF-16 by MultiByteToWideChar(CP_UTF8). Strict: false (out empty) for a
// malformed, overlong or surrogate sequence; otherwise each bad part reads as U+FFFD.
bool Utf8ToUtf16(const std::string& text, std::u16string* out, bool strict = true);

// FALSE at the first bad line, with its number and what is wrong. A UTF-8 byte-order mark
// at the start is skipped.
BOOL ParseJobFile(std::string_view text, JobFile* job, JobMessage* error);
