// The settings core's own growable wide string, used where driver files and
// folders are named. Its buffer is global memory, so a value can be handed on
// as a plain pointer. Path helpers consume (free) the values they are given.
#pragma once
#include <windows.h>

struct WideString {
    WCHAR* buffer;  // MemAlloc, zero-filled, NUL-terminated; NULL before first use
    INT capacity;   // characters, at least 16 once a buffer is there
    INT length;     // characters without the NUL

    static constexpr INT kMinCapacity = 16;
    static constexpr INT kMaxCapacity = 60001;

    // Builders of a new value: they do not free a buffer the value may hold.
    void InitEmpty();
    void Assign(LPCWSTR text);   // a text of 60001 characters or more gives an empty value
    void Copy(const WideString& other);
    void AssignAnsi(LPCSTR text);
    void Free();

    void Append(WideString& other);   // no capacity cap here
    WCHAR CharAt(INT index);          // 0 outside 0..length-1
    void DropLeading(INT count);
    INT FindLastOf(WideString set);   // the set value is freed by the call
    void Truncate(INT index);         // only for an index inside the text

    // out = first's text followed by third's; first and third stay the caller's.
    static WideString& Concat(WideString& first, WideString& out, WideString& third);

    // Turns a value without a buffer into the empty value.
    void EnsureBuffer();

private:
    bool Allocate(INT characters);
};

// Each helper consumes its arguments and returns a new value.
WideString ReplaceExtension(WideString path, WideString extension);
WideString AppendBackslash(WideString path);
WideString RemoveFileName(WideString path);
WideString GetFileNamePart(WideString path);
WideString GetFolderPart(WideString path);
