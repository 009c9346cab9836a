// Validation-code resources of the PJL job header: the VALCODETRUST, VALCODEFILLDATA and
// VALCODEPROTEC resource writes and the noValCodePass line. Every payload is read only within
// its stored size; each SIZE field equals the data bytes that follow it.
#pragma once
#include <windows.h>

struct PDEV;

// The VALCODETRUST resource: paper size and page areas in 600-dpi dots, then the custom lines.
void WriteValCodeTrust(PDEV* pdev);
// The QELVALLIGHT line, then the embedded job data as VALCODEFILLDATA (when there are any).
void WriteValCodeFillData(PDEV* pdev);
// The QELVALLIGHT line, then reception time, title length and title as VALCODEPROTEC.
void WriteValCodeProtec(PDEV* pdev);
// The noValCodePass line with the 20 account bytes of job accounting.
void WriteNoValCodePass(PDEV* pdev);

// The decimal digits at text[0 .. length) up to the first other byte, in 16 bits
// (value x 10 + digit, modulo 65536). Digits read.
UINT ParseDecimal(const char* text, size_t length, WORD* out);
// A length in `unit` (1: 0.1 mm, 2: 0.01 inch, other: unchanged) read as ParseDecimal does and
// converted to 600-dpi dots, truncated to 16 bits; *textLength the characters of the result as
// decimal text. Digits read.
UINT ParseAreaLength(const char* text, size_t length, WORD* out, WORD unit, UINT* textLength);
