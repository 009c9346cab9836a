// A format text from the resources, filled with one text argument.
#pragma once
#include <windows.h>

// The format's first "%s" (or "%ls") becomes `text`, "%%" a "%"; any other "%" sequence is kept
// as it stands, so a translated format that asks for more arguments reads nothing else. The
// result is cut to capacity - 1 characters; capacity > 0.
void FormatOneText(WCHAR* out, int capacity, LPCWSTR format, LPCWSTR text);
