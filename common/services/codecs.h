// Small codecs of the settings core: fixed-point decimal text for paper sizes
// and margins, base64 on wide text for binary settings, decimal integers.
#pragma once
#include <windows.h>

// 0 on success, 1 on a bad character: optional '-', digits, optional '.' and
// digits; exactly `decimals` places are kept (no rounding). Wraps at 32 bits.
// On a bad character *value is left alone.
int ParseFixedPoint(INT* value, int decimals, LPCWSTR text);

// Room FormatFixedPoint needs: sign, ten digits, '.', a leading "0" and the NUL.
constexpr int kFixedPointChars = 14;
// value scaled by 10^decimals (0 to 9) as text; every digit is written.
void FormatFixedPoint(LPWSTR output, INT value, int decimals);

// One group of four characters at `position` when they fit the capacity, else 0.
int Base64EncodeQuantum(LPWSTR output, int capacity, int position, DWORD bits24, int byteCount);
// Characters written, the NUL included when there was room for it.
int Base64Encode(LPWSTR output, int capacity, const BYTE* bytes, int byteCount);
// Bytes written; characters outside the alphabet are skipped, a trailing
// incomplete group is dropped, output stops at the capacity.
int Base64Decode(BYTE* output, int capacity, LPCWSTR text, int textLength);

// Decimal text with its NUL; the length without it. output holds 12 / 21 characters.
int IntToText(INT value, LPWSTR output);
int Int64ToText(LONGLONG value, LPWSTR output);

// A number in [min, max] for a new record given the ascending used numbers;
// -1 when the range is full or invalid.
INT FirstFreeNumber(INT min, INT max, const INT* used, int count);
