// Outside text placed on a PJL line: a '"' or any byte below 0x20 (CR, LF, NUL
// included) would end the quoted value or the line, so each becomes a space.
#pragma once
#include <windows.h>

#include <cstddef>

struct PDEV;

// Longest value the header places on one line (the job name: 512 bytes of the document name).
constexpr size_t kPjlValueMaxBytes = 512;

// In place over exactly length bytes; a NUL inside the range becomes a space too,
// so pass strlen for a terminated text.
void SanitizePjlValue(char* text, size_t length);
// Copies text (up to textLength bytes or its NUL, whichever comes first) cut to
// outSize - 1 bytes, sanitised and terminated. Bytes copied; 0 when outSize is 0.
size_t CopyPjlValue(char* out, size_t outSize, const char* text, size_t textLength);
// prefix, the sanitised value cut to maxLength bytes (at most kPjlValueMaxBytes),
// suffix; a NULL value writes an empty one. FALSE when the write failed.
BOOL WritePjlValue(PDEV* pdev, const char* prefix, const char* value, size_t maxLength,
                   const char* suffix);
// Clears a local copy of a secret (PIN, password, account data) in a way the
// compiler cannot drop as a dead store.
void WipeSecret(void* data, size_t length);
