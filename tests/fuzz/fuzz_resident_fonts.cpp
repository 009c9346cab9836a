// The font module's device-font directory is outside input: every table the reader gives back
// has its records and NUL-terminated names inside the copy it owns.
#include <cstdint>
#include <cstring>

#include "host/testing.h"
#include "ui/features/resident_fonts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    // The first byte picks the system's code page, so both record rules are fuzzed.
    host::SetAnsiCodePage(size > 0 && (data[0] & 1) != 0 ? 932 : 1252);
    ResidentFontTable* table = ReadResidentFontDirectory(data, static_cast<DWORD>(size));
    if (table == nullptr)
        return 0;
    volatile WCHAR sink = 0;
    for (UINT i = 0; i < table->count; ++i) {
        const ResidentFontRecord& record = table->records[i];
        for (const WCHAR* c = record.name; *c != 0; ++c)
            sink = static_cast<WCHAR>(sink ^ *c);
        sink = static_cast<WCHAR>(sink ^ static_cast<WCHAR>(QueryResidentFont(nullptr, table, record.name, 1 + (i & 1))));
    }
    FreeResidentFontTable(table);
    return 0;
}
