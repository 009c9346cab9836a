// The texts of the job facts made safe for a quoted PJL value, and the numbers read from them.
#pragma once
#include <windows.h>

constexpr UINT kPortNameBytes = 512;   // an encoded port name with its NUL

// Each character from 1 to 34 except TAB, space and '!' (the control characters and the
// double quote) becomes a space, up to the NUL.
void SanitizeWideText(WCHAR* text);
// Cleans `length` bytes of ANSI text in place for a quoted PJL value and gives the bytes kept:
// a NUL or another control byte ends it, TAB stays, '"' becomes a space; a double-byte
// character of the ANSI code page stays whole, a lead byte without its trail byte ends it.
INT SanitizeAnsiText(char* text, INT length);
// Rebuild `length` bytes of text in place (within capacity, NUL included) for a PJL value:
// '\' doubled, '"' a space, control bytes spaces, a NUL ends it. The ANSI form keeps
// double-byte characters whole; the UTF-8 form cuts a sequence left incomplete at the end.
INT EscapeAnsiPortName(char* text, int length, UINT capacity);
INT EscapeUtf8PortName(char* text, int length, UINT capacity);
// At most 64 characters of the port name, in the ANSI code page on a Japanese system and in
// UTF-8 elsewhere, escaped into out (kPortNameBytes); its length.
INT EncodePortName(const WCHAR* portName, char* out);
// 0 when the first C, L or U of the name (either case) starts COM, LPT or USB; else 1.
INT IsLocalPortName(const WCHAR** name);
// Up to four dot-separated decimal parts (each its leading digits after an optional sign,
// kept as its low byte) into out (outSize bytes); TRUE when the text ends right after a part.
BOOL ParseIpv4Bytes(const char* text, BYTE* out, UINT outSize);
// The text's leading decimal number (after an optional sign) as 32 bits, most significant
// byte first in out's memory; 1.
INT ParseDecimalBigEndian(const char* text, DWORD* out);
