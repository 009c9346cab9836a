// A byte buffer of the output path: base (owned), cursor = base + fill, capacity bytes.
#pragma once
#include <windows.h>

struct OutputBuffer {
    BYTE* base;
    BYTE* cursor;
    DWORD fill;
    DWORD capacity;
};
