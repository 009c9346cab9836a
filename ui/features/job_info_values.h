// Single values of a job-information command text: CR LF lines whose key stands at the
// line's start or opens its first quoted attribute, e.g. @PJL SET JOBATTR="UserName=alice"
// (the account keys end their value with a space instead of the double quote).
#pragma once
#include <windows.h>

constexpr UINT kJobInfoValueBytes = 512;     // out of the look-up and the getters
constexpr UINT kReceptionTimeBytes = 17;     // YYYYMMDDhh:mm:ss and its NUL

// The first CR LF line of text[0..length) where key (one of the nine known keys) stands
// as the line's key, followed by "=", with its CR LF into out (at most outSize - 1 bytes
// and a NUL). Text after the last CR LF is not examined.
BOOL GetJobInfoValue(const char* text, UINT length, const char* key, char* out, UINT outSize);

// The value of one key into out, its characters into *count; FALSE (count unchanged)
// when the key's line or the value's terminator is missing.
BOOL GetComputerNameField(const char* text, UINT length, char* out, UINT outSize, UINT* count);
BOOL GetPortNameField(const char* text, UINT length, char* out, UINT outSize, UINT* count);
BOOL GetUserNameField(const char* text, UINT length, char* out, UINT outSize, UINT* count);
BOOL GetAccountIdField(const char* text, UINT length, char* out, UINT outSize, UINT* count);
BOOL GetUserIdField(const char* text, UINT length, char* out, UINT outSize, UINT* count);
BOOL GetDocumentNameField(const char* text, UINT length, char* out, UINT outSize, UINT* count);
// The 16-character reception time of a NUL-terminated text (the "ReceptionTime" line or a
// whole command text) into out; out and count untouched unless it has exactly 16.
void GetReceptionTimeField(const char* line, char* out, UINT outSize, UINT* count);
