// Outside text placed on a PJL line: a '"' or any byte below 0x20 (CR, LF, NUL
// included) would end the quoted value or the line, so each becomes a space.
// Every header and trailer line that carries such text is written here, so no
// writer has to remember the sanitising itself.
#pragma once
#include <windows.h>

#include <cstddef>

struct PDEV;

// Longest value the header takes from an escape payload (the job name: 512 bytes of the document name).
constexpr size_t kPjlValueMaxBytes = 512;

// prefix, the value sanitised, suffix (prefix and suffix when not NULL). The value is
// read up to length bytes or its NUL, whichever comes first; NULL is an empty value.
// The sanitised copy is wiped afterwards: the value may be a password. TRUE, as
// WritePjlLine: a failed write sets JobFlag::WriteFailed.
BOOL WritePjlValue(PDEV* pdev, const char* prefix, const char* value, size_t length, const char* suffix);
// The same line appended to a text being built (the secure job's clear header): text
// holds size bytes of which used are taken; cut at size - 1 and kept terminated.
// Returns the new used.
size_t AppendPjlValue(char* text, size_t size, size_t used, const char* prefix, const char* value, size_t length,
                      const char* suffix);
