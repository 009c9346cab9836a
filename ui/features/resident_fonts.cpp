// The device-font directory read for the font-substitution page, with the same code-page rule
// the rendering library applies to its own copy, so the indices both sides use agree; and the
// screen-font questions the page's warnings ask.
#include "ui/features/resident_fonts.h"

#include <cstring>

#include "common/services/memory.h"
#include "common/services/owners.h"
#include "common/services/resources.h"
#include "common/services/system_wrappers.h"

namespace {

// Turns the bytes of a font directory resource into a table with usable name pointers, and answers
// questions about its fonts and the screen's. The loader finds the bytes in a module and hands
// them to the reader, which checks the whole layout before copying, drops the records that do not
// suit the system's code page and replaces offsets by pointers. FreeResidentFontTable later
// releases the result in one go. Lookups by name see only the records offered for substitution,
// while the screen side works through GDI enumeration callbacks.
constexpr DWORD kHeaderBytes = 8;

DWORD ReadDword(const BYTE* bytes)
{
    DWORD value;
    // Copied bytewise because the source need not be aligned for a DWORD.
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

// The name lies after the records, on a character boundary, and ends within the data.
bool NameFits(const BYTE* data, ULONGLONG dataBytes, ULONGLONG recordBytes, ULONGLONG offset)
{
    // With 2 records the names start at 144: offset 100 lies inside the records, 145 is odd, and
    // one equal to dataBytes is past the end; all three are refused.
    if (offset < recordBytes || offset % sizeof(WCHAR) != 0 || offset >= dataBytes)
        return false;
    // Goes by whole characters, so the zeros in the middle of 41 00 00 42 are not taken for a
    // terminator. The loop condition keeps the second byte of each character within the data.
    for (ULONGLONG at = offset; at + sizeof(WCHAR) <= dataBytes; at += sizeof(WCHAR)) {
        if (data[at] == 0 && data[at + 1] == 0)
            return true;
    }
    return false;
}

// The outcome depends on the system's ANSI code page, so one directory can give different indices
// on different systems.
bool Kept(const ResidentFontRecord& record)
{
    return record.codePage != kResidentDoubleByteCodePage || GetACP() == kResidentDoubleByteCodePage;
}

}  // namespace

ResidentFontTable* ReadResidentFontDirectory(const BYTE* bytes, DWORD size)
{
    if (bytes == nullptr || size < kHeaderBytes)
        return nullptr;
    const DWORD count = ReadDword(bytes);
    const DWORD dataBytes = ReadDword(bytes + 4);
    // Multiplied in 64 bits: 0x20000000 records of 72 bytes would wrap to 0 in 32 bits and pass
    // the test below.
    const ULONGLONG recordBytes = static_cast<ULONGLONG>(count) * kDeviceFontRecordBytes;
    if (static_cast<ULONGLONG>(dataBytes) + kHeaderBytes != size || recordBytes > dataBytes)
        return nullptr;
    const BYTE* data = bytes + kHeaderBytes;
    for (DWORD i = 0; i < count; ++i) {
        ULONGLONG offset;
        // The offset is the first field of a record. Every record is checked, also one the
        // code-page rule drops later, and a single bad name rejects the directory.
        std::memcpy(&offset, data + static_cast<size_t>(i) * kDeviceFontRecordBytes, sizeof(offset));
        if (!NameFits(data, dataBytes, recordBytes, offset))
            return nullptr;
    }
    MemOwner<ResidentFontTable> table = MemAllocOwned<ResidentFontTable>(GMEM_ZEROINIT, sizeof(ResidentFontTable));
    // One byte more than the data, so an empty directory still has its block.
    MemOwner<BYTE> copy = MemAllocOwned<BYTE>(GMEM_ZEROINIT, static_cast<SIZE_T>(dataBytes) + 1);
    if (!table || !copy)
        return nullptr;
    std::memcpy(copy.Get(), data, dataBytes);
    auto* records = reinterpret_cast<ResidentFontRecord*>(copy.Get());
    UINT kept = 0;
    for (DWORD i = 0; i < count; ++i) {
        if (!Kept(records[i]))
            continue;
        // Packing in place works because kept never runs ahead of i. If record 1 of 0, 1, 2 is
        // dropped, record 2 moves to index 1 and kept ends at 2.
        if (kept != i)
            records[kept] = records[i];
        ++kept;
    }
    // The names lie after all the records, so packing never moved one.
    for (UINT i = 0; i < kept; ++i) {
        // The pointer overwrites the offset it is made from, as both share a union, so this may
        // run only once per record.
        records[i].name = reinterpret_cast<const WCHAR*>(copy.Get() + records[i].nameOffset);
        records[i].slot24 = nullptr;
        // Whatever the directory held here must not survive, since FreeResidentFontTable frees a
        // slot32 that is not null.
        records[i].slot32 = nullptr;
    }
    table.Get()->count = kept;
    // Both blocks leave their owners only at the end; an earlier return lets the owners free them.
    table.Get()->records = reinterpret_cast<ResidentFontRecord*>(copy.Release());
    return table.Release();
}

ResidentFontTable* LoadResidentFontTable(HANDLE, LPCWSTR path)
{
    if (path == nullptr)
        return nullptr;
    // The module is held only for this call. That is enough, because the reader copies the data
    // and the table never points into the module.
    ModuleOwner module(LoadModule(path));
    if (!module)
        return nullptr;
    DWORD size = 0;
    const BYTE* bytes =
        LoadResourceBytes(module.Get(), kDeviceFontDirectoryId, MAKEINTRESOURCEW(kDeviceFontDirectoryType), &size);
    return ReadResidentFontDirectory(bytes, size);
}

void FreeResidentFontTable(ResidentFontTable* table)
{
    if (table == nullptr)
        return;
    // The names need no freeing of their own, as they lie in the same block as the records.
    for (UINT i = 0; table->records != nullptr && i < table->count; ++i) {
        if (table->records[i].slot32 != nullptr)
            MemFree(table->records[i].slot32);
    }
    if (table->records != nullptr)
        MemFree(table->records);
    MemFree(table);
}

INT FindOfferedResidentFont(const ResidentFontTable* table, LPCWSTR name)
{
    // A null table or name skips the loop and gives -1. The comparison is case-sensitive, and
    // among equal names the lowest index wins.
    for (UINT i = 0; table != nullptr && name != nullptr && i < table->count; ++i) {
        const ResidentFontRecord& record = table->records[i];
        if ((record.flags & kResidentOfferedForSubstitution) != 0 && lstrcmpW(record.name, name) == 0)
            return static_cast<INT>(i);
    }
    return -1;
}

INT QueryResidentFont(HWND, const ResidentFontTable* table, LPCWSTR name, INT mode)
{
    const INT index = FindOfferedResidentFont(table, name);
    if (index < 0)
        return 0;
    const ResidentFontRecord& record = table->records[index];
    if (mode == 1)
        return (record.flags & kResidentVariablePitch) != 0 ? 1 : 0;
    if (mode == 2)
        return record.encodingSubId == kResidentDoubleByteSubId ? 1 : 0;
    return 0;
}

int CALLBACK IsVariablePitchProc(const LOGFONTW* logFont, const TEXTMETRICW*, DWORD, LPARAM lParam)
{
    const INT answer = logFont != nullptr && (logFont->lfPitchAndFamily & VARIABLE_PITCH) != 0 ? 1 : 0;
    *reinterpret_cast<INT*>(lParam) = answer;
    // Returning 0 ends the enumeration, so the first font that fails settles the answer as 0; a 1
    // lets it go on to the next.
    return answer;
}

int CALLBACK IsDbcsCharsetProc(const LOGFONTW* logFont, const TEXTMETRICW*, DWORD, LPARAM lParam)
{
    const INT answer = logFont != nullptr && logFont->lfCharSet >= 128 ? 1 : 0;
    *reinterpret_cast<INT*>(lParam) = answer;
    return answer;
}

INT EnumScreenFonts(HWND window, LPCWSTR face, INT mode)
{
    // A null face would make GDI enumerate across all families, and the answer would no longer be
    // about one face.
    if (face == nullptr || face[0] == 0 || (mode != 1 && mode != 2))
        return 0;
    HDC dc = GetDC(window);
    if (dc == nullptr)
        return 0;
    // Stays 0 if the enumeration finds no font of that face, since then no callback writes it.
    INT answer = 0;
    EnumFontFamiliesW(dc, face, mode == 1 ? IsVariablePitchProc : IsDbcsCharsetProc, reinterpret_cast<LPARAM>(&answer));
    ReleaseDC(window, dc);
    return answer;
}

int CALLBACK AddTrueTypeFaceProc(const LOGFONTW* logFont, const TEXTMETRICW*, DWORD type, LPARAM lParam)
{
    // Names beginning with '@' are the variants for vertical writing. The face name is sent, not
    // posted, because it is valid only during the callback.
    if (logFont != nullptr && (type & TRUETYPE_FONTTYPE) != 0 && logFont->lfFaceName[0] != u'@')
        SendMessageW(reinterpret_cast<HWND>(lParam), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(logFont->lfFaceName));
    return 1;
}
