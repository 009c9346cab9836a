// The one cleaner of outside text bound for a PJL line. A '"' would end the quoted value
// and a byte below 0x20 (CR, LF, NUL, TAB included) would end the line or the command,
// so each becomes a space. Bytes from 0x80 pass unchanged: the printer reads the value
// in the job's code page. Both libraries clean with these: the UI library before a text
// becomes a setting or an escape payload, the rendering library as it writes the line.
#pragma once
#include <windows.h>

#include <cstddef>

inline char PjlSafeByte(char c)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    return (byte < 0x20 || c == '"') ? ' ' : c;
}

// The same rule for a UTF-16 text before it is converted.
inline WCHAR PjlSafeChar(WCHAR c)
{
    return (c < 0x20 || c == u'"') ? u' ' : c;
}

// Copies text (up to length bytes or its NUL) cleaned into out, cut at outSize - 1 and
// terminated; out may be text itself. Bytes copied.
size_t CleanPjlText(char* out, size_t outSize, const char* text, size_t length);
// Cleans a UTF-16 text in place up to its NUL or chars characters. Characters kept.
size_t CleanPjlTextW(WCHAR* text, size_t chars);
