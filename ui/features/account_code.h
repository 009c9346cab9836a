// The user code of job accounting: at most 10 ANSI characters, kept and sent as 20
// upper-case hexadecimal characters.
#pragma once
#include <windows.h>

struct SheetContext;

constexpr UINT kAccountCodeChars = 10;
constexpr UINT kAccountFieldChars = 20;        // the encoded form, without its NUL
constexpr UINT kAccountFieldBufferBytes = 32;  // the zeroed buffer a reader is handed
constexpr UINT kAccountUserDataBytes = 21;     // the encoded form and its NUL as stored
constexpr UINT kAccountDecodeMaxChars = 64;

// The code (at most 10 bytes, up to its NUL) encoded into out: 20 characters, no NUL written.
void EncodeAccountCode(const char* code, char* out);
// Encodes the control's text (at most 10 characters) into out (20 characters). An empty
// field shows string 1506, takes the focus and gives FALSE.
BOOL ReadAccountField(HWND dialog, SheetContext* sheet, char* out, UINT controlId);
// Decodes a code of codeSize bytes (it ends earlier at its NUL) into out: at most
// min(capacity - 1, 64) characters and a NUL.
void PackAccountText(WCHAR* out, UINT capacity, const char* code, UINT codeSize);
