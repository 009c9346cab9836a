// WideString members and the path helpers built on them.
#include "common/services/wide_string.h"

#include <algorithm>

#include "common/services/memory.h"

namespace {

// NULL counts as empty. The count stops at kMaxCapacity, so that result means "this long or
// longer".
INT TextLength(LPCWSTR text)
{
    INT length = 0;
    if (text != nullptr)
        while (text[length] != 0 && length < WideString::kMaxCapacity)
            ++length;
    return length;
}

}  // namespace

// Overwrites buffer without freeing it, so a value that holds one must be freed first. The zero
// fill supplies the NUL that the copying members do not write, provided that they leave one
// character unused. On failure the value has no buffer and both counts are 0.
bool WideString::Allocate(INT characters)
{
    buffer = static_cast<WCHAR*>(MemAlloc(GMEM_ZEROINIT, static_cast<SIZE_T>(characters) * sizeof(WCHAR)));
    capacity = buffer != nullptr ? characters : 0;
    length = 0;
    return buffer != nullptr;
}

// This can still leave buffer NULL when memory runs out, so members that write through it test it
// again.
void WideString::EnsureBuffer()
{
    if (buffer == nullptr)
        InitEmpty();
}

void WideString::InitEmpty()
{
    Allocate(kMinCapacity);
}

// The fields are reset, so the value can be freed twice or used again; copies of the struct keep
// the old pointer.
void WideString::Free()
{
    if (buffer != nullptr)
        MemFree(buffer);
    buffer = nullptr;
    capacity = 0;
    length = 0;
}

void WideString::Assign(LPCWSTR text)
{
    INT textLength = TextLength(text);
    // The longest text accepted is 60000 characters, which with its NUL fills kMaxCapacity.
    if (textLength >= kMaxCapacity) {
        Allocate(kMaxCapacity);
        return;
    }
    if (!Allocate(std::max(textLength + 1, kMinCapacity)))
        return;
    std::copy(text, text + textLength, buffer);
    length = textLength;
}

// Makes an independent buffer, unlike a plain struct copy, which shares the pointer. It keeps the
// source's capacity, not just room for its text.
void WideString::Copy(const WideString& other)
{
    INT otherLength = other.buffer != nullptr ? other.length : 0;
    if (!Allocate(std::max(other.capacity, kMinCapacity)))
        return;
    if (otherLength > 0)
        std::copy(other.buffer, other.buffer + otherLength, buffer);
    length = otherLength;
}

void WideString::AssignAnsi(LPCSTR text)
{
    // The first call only measures, and its count includes the NUL: "abc" gives 4, so length
    // becomes 3 and the capacity 16. Counting bytes would not do, as a character may take several
    // in the ANSI code page.
    int withNul = text != nullptr ? MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0) : 0;
    INT characters = withNul > 0 ? withNul - 1 : 0;
    if (characters < 1) {
        InitEmpty();
        return;
    }
    if (!Allocate(std::max(characters + 1, kMinCapacity)))
        return;
    MultiByteToWideChar(CP_ACP, 0, text, -1, buffer, capacity);
    length = characters;
}

// other keeps its text and stays the caller's. If memory runs out, this value is left unchanged.
void WideString::Append(WideString& other)
{
    EnsureBuffer();
    other.EnsureBuffer();
    if (buffer == nullptr || other.buffer == nullptr)
        return;
    // Lengths 3 and 5 need 9 characters with the NUL, which is raised to 16.
    INT size = std::max(length + other.length + 1, kMinCapacity);
    auto* joined = static_cast<WCHAR*>(MemAlloc(GMEM_ZEROINIT, static_cast<SIZE_T>(size) * sizeof(WCHAR)));
    if (joined == nullptr)
        return;
    // Both copies and the new length are taken before the old buffer is freed, so appending a
    // value to itself works.
    std::copy(buffer, buffer + length, joined);
    std::copy(other.buffer, other.buffer + other.length, joined + length);
    INT joinedLength = length + other.length;
    MemFree(buffer);
    buffer = joined;
    capacity = size;
    length = joinedLength;
}

WideString& WideString::Concat(WideString& first, WideString& out, WideString& third)
{
    first.EnsureBuffer();
    out.Assign(first.buffer);
    out.Append(third);
    return out;
}

WCHAR WideString::CharAt(INT index)
{
    EnsureBuffer();
    return index >= 0 && index < length ? buffer[index] : 0;
}

// The rest moves to a new block, so pointers into the old buffer become invalid. A count beyond
// the text leaves an empty value.
void WideString::DropLeading(INT count)
{
    EnsureBuffer();
    if (buffer == nullptr || count <= 0)
        return;
    INT dropped = std::min(count, length);
    INT remaining = length - dropped;
    INT size = std::max(remaining + 1, kMinCapacity);
    auto* moved = static_cast<WCHAR*>(MemAlloc(GMEM_ZEROINIT, static_cast<SIZE_T>(size) * sizeof(WCHAR)));
    if (moved == nullptr)
        return;
    std::copy(buffer + dropped, buffer + length, moved);
    MemFree(buffer);
    buffer = moved;
    capacity = size;
    length = remaining;
}

// Scans from the end for any one character of the set: "C:\a.b" with the set "\." gives 4, the
// dot. The result is -1 when none occurs.
INT WideString::FindLastOf(WideString set)
{
    EnsureBuffer();
    set.EnsureBuffer();
    INT found = -1;
    for (INT i = length - 1; i >= 0 && found < 0 && set.buffer != nullptr; --i)
        if (std::find(set.buffer, set.buffer + set.length, buffer[i]) != set.buffer + set.length)
            found = i;
    set.Free();
    return found;
}

// Shortens in place and keeps the capacity; an index equal to length changes nothing.
void WideString::Truncate(INT index)
{
    EnsureBuffer();
    if (index < 0 || index >= length)
        return;
    buffer[index] = 0;
    length = index;
}

namespace {

// WideString has no destructor, so the buffer returned must be freed by the caller or handed to a
// call that consumes it, as FindLastOf does.
WideString Value(LPCWSTR text)
{
    WideString value{};
    value.Assign(text);
    return value;
}

INT LastBackslash(WideString& path)
{
    return path.FindLastOf(Value(u"\\"));
}

void AppendBackslashText(WideString& path)
{
    WideString backslash = Value(u"\\");
    path.Append(backslash);
    backslash.Free();
}

}  // namespace

// The arguments are struct copies that share the caller's buffers, so after the call the caller
// may use only the returned value.
WideString ReplaceExtension(WideString path, WideString extension)
{
    // Looking for a backslash as well keeps a dot in a folder name from being taken: "C:\a.b\file"
    // is not cut. The extension brings its own dot, as the old one is removed: "a.gpd" with ".ini"
    // gives "a.ini".
    INT last = path.FindLastOf(Value(u"\\."));
    if (last >= 0 && path.CharAt(last) == u'.')
        path.Truncate(last);
    path.Append(extension);
    extension.Free();
    return path;
}

WideString AppendBackslash(WideString path)
{
    path.EnsureBuffer();
    // An empty path also gets a backslash and becomes "\".
    if (path.length == 0 || path.CharAt(path.length - 1) != u'\\')
        AppendBackslashText(path);
    return path;
}

WideString RemoveFileName(WideString path)
{
    INT last = LastBackslash(path);
    if (last < 0)
        return path;
    path.Truncate(last);
    // A path left without a backslash gets one, so that a root stays a root: "C:\a.txt" is cut to
    // "C:" and becomes "C:\", while "C:\dir\a.txt" becomes "C:\dir".
    if (LastBackslash(path) < 0)
        AppendBackslashText(path);
    return path;
}

// A path without a backslash comes back whole, and one that ends in a backslash gives an empty
// value.
WideString GetFileNamePart(WideString path)
{
    INT last = LastBackslash(path);
    if (last >= 0)
        path.DropLeading(last + 1);
    return path;
}

WideString GetFolderPart(WideString path)
{
    path.EnsureBuffer();
    // A path that already ends in a backslash is a folder; removing its last part would only strip
    // that backslash.
    if (path.length == 0 || path.CharAt(path.length - 1) == u'\\')
        return path;
    // RemoveFileName ends in a backslash only for a root, so AppendBackslash evens this out:
    // "C:\dir\a.txt" gives "C:\dir\".
    return AppendBackslash(RemoveFileName(path));
}
