// Loads the font module's two device-font tables and the metrics block of each
// font. Every count, offset and character table is checked against its table's
// data area before it becomes a pointer; a damaged module loads nothing.
#include "render/device/font_resources.h"

#include <cstring>
#include <vector>

#include "common/services/memory.h"
#include "common/services/resources.h"
#include "common/services/system_wrappers.h"
#include "common/services/trace.h"

namespace {

constexpr WORD kDoubleByteCodePage = 932;
constexpr DWORD kTableHeaderBytes = 8;

// A table resource checked and copied: records at the start of `area`.
struct TableCopy {
    UINT count = 0;
    BYTE* area = nullptr;   // MemAlloc; NULL for an empty area
};

DWORD ReadDword(const BYTE* bytes)
{
    DWORD value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

// The face name and character table of a record lie in the area after the
// records, 2-byte aligned, the name ended within the area.
bool RecordFitsArea(const DeviceFontRecord& record, ULONGLONG recordBytes, ULONGLONG areaBytes, const BYTE* area)
{
    ULONGLONG face = record.faceOffset;
    if (face < recordBytes || face % 2 != 0 || face + sizeof(WCHAR) > areaBytes)
        return false;
    bool ended = false;
    for (ULONGLONG at = face; at + sizeof(WCHAR) <= areaBytes && !ended; at += sizeof(WCHAR))
        ended = area[at] == 0 && area[at + 1] == 0;
    if (!ended)
        return false;
    if (record.charCount == 0)
        return true;
    ULONGLONG table = record.charTableOffset;
    ULONGLONG tableBytes = static_cast<ULONGLONG>(record.charCount) * sizeof(DeviceFontChar);
    return table >= recordBytes && table % 2 == 0 && table <= areaBytes && tableBytes <= areaBytes - table;
}

// {u32 count; u32 byte size; area}: the resource is exactly byte size + 8 long and
// the area holds the records and everything they point to.
bool CopyTable(HMODULE module, WORD type, WORD id, TableCopy* copy, bool* present)
{
    DWORD size = 0;
    const BYTE* data = LoadResourceBytes(module, id, MAKEINTRESOURCEW(type), &size);
    *present = data != nullptr;
    if (data == nullptr || size < kTableHeaderBytes)
        return false;
    DWORD count = ReadDword(data);
    DWORD areaBytes = ReadDword(data + 4);
    ULONGLONG recordBytes = static_cast<ULONGLONG>(count) * sizeof(DeviceFontRecord);
    if (static_cast<ULONGLONG>(areaBytes) + kTableHeaderBytes != size || recordBytes > areaBytes)
        return false;
    const BYTE* area = data + kTableHeaderBytes;
    for (DWORD i = 0; i < count; ++i) {
        DeviceFontRecord record;
        std::memcpy(&record, area + i * sizeof(DeviceFontRecord), sizeof(record));
        if (!RecordFitsArea(record, recordBytes, areaBytes, area))
            return false;
    }
    if (areaBytes > 0) {
        copy->area = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, areaBytes));
        if (copy->area == nullptr)
            return false;
        std::memcpy(copy->area, area, areaBytes);
    }
    copy->count = count;
    return true;
}

// Offsets become pointers into the copy; linked indices that leave the table become 0.
void BindRecords(TableCopy& copy, UINT count)
{
    auto* records = reinterpret_cast<DeviceFontRecord*>(copy.area);
    for (UINT i = 0; i < count; ++i) {
        DeviceFontRecord& record = records[i];
        record.faceName = reinterpret_cast<const WCHAR*>(copy.area + record.faceOffset);
        record.chars = record.charCount != 0
                           ? reinterpret_cast<const DeviceFontChar*>(copy.area + record.charTableOffset)
                           : nullptr;
        record.unused24 = 0;
        record.metrics = nullptr;
        if (record.linkedIndex >= count)
            record.linkedIndex = 0;
    }
}

// Drops the code-page 932 records in place; a link to a dropped record becomes 0.
UINT DropDoubleByteRecords(TableCopy& copy)
{
    auto* records = reinterpret_cast<DeviceFontRecord*>(copy.area);
    std::vector<UINT> newIndex(copy.count, 0);
    UINT kept = 0;
    for (UINT i = 0; i < copy.count; ++i) {
        if (records[i].codePage == kDoubleByteCodePage)
            continue;
        newIndex[i] = kept;
        if (kept != i)
            records[kept] = records[i];
        ++kept;
    }
    for (UINT i = 0; i < kept; ++i) {
        DWORD link = records[i].linkedIndex;
        records[i].linkedIndex = link < copy.count ? newIndex[link] : 0;
    }
    return kept;
}

// A copy of the type 258 block, when it holds the fixed part, the IFIMETRICS and
// (when flagged) a kerning array ended within the block.
DeviceFontMetrics* CopyMetrics(HMODULE module, WORD id)
{
    DWORD size = 0;
    const BYTE* data = LoadResourceBytes(module, id, MAKEINTRESOURCEW(kFontMetricsType), &size);
    if (data == nullptr || size < sizeof(DeviceFontMetrics))
        return nullptr;
    DWORD ifi = ReadDword(data + offsetof(DeviceFontMetrics, ifiOffset));
    if (ifi % 8 != 0 || static_cast<ULONGLONG>(ifi) + kIfiMetricsSize > size)
        return nullptr;
    if (ReadDword(data + offsetof(DeviceFontMetrics, hasKerningPairs)) != 0) {
        ULONGLONG at = ReadDword(data + offsetof(DeviceFontMetrics, kerningOffset));
        if (at % 2 != 0)
            return nullptr;
        static constexpr BYTE kEnd[kKerningPairSize] = {};
        for (; at + kKerningPairSize <= size; at += kKerningPairSize) {
            if (std::memcmp(data + at, kEnd, kKerningPairSize) == 0)
                break;
        }
        if (at + kKerningPairSize > size)
            return nullptr;
    }
    auto* metrics = static_cast<DeviceFontMetrics*>(MemAlloc(GMEM_ZEROINIT, size));
    if (metrics != nullptr)
        std::memcpy(metrics, data, size);
    return metrics;
}

}  // namespace

void FreeFontResources(DeviceFontTable* table)
{
    if (table == nullptr)
        return;
    for (UINT i = 0; i < table->count && table->records != nullptr; ++i) {
        if (table->records[i].metrics != nullptr)
            MemFree(table->records[i].metrics);
    }
    if (table->records != nullptr)
        MemFree(table->records);
    if (table->records2 != nullptr)
        MemFree(table->records2);
    MemFree(table);
}

DeviceFontTable* LoadFontResources(HANDLE printer, LPCWSTR path)
{
    (void)printer;
    if (path == nullptr)
        return nullptr;
    HMODULE module = LoadModule(path);
    if (module == nullptr)
        return nullptr;
    auto* table = static_cast<DeviceFontTable*>(MemAlloc(GMEM_ZEROINIT, sizeof(DeviceFontTable)));
    bool ok = table != nullptr;
    bool present = false;
    TableCopy first;
    ok = ok && CopyTable(module, kFontTableType, kFontTableId, &first, &present);
    if (ok) {
        table->records = reinterpret_cast<DeviceFontRecord*>(first.area);
        table->count = GetACP() == kDoubleByteCodePage ? first.count : DropDoubleByteRecords(first);
        BindRecords(first, table->count);
        for (UINT i = 0; i < table->count && ok; ++i) {
            table->records[i].metrics = CopyMetrics(module, table->records[i].metricsId);
            ok = table->records[i].metrics != nullptr;
        }
    }
    TableCopy second;
    if (ok && !CopyTable(module, kSecondFontTableType, kSecondFontTableId, &second, &present))
        ok = !present;   // no second table is an empty one; a damaged one fails the load
    if (ok) {
        table->records2 = reinterpret_cast<DeviceFontRecord*>(second.area);
        table->count2 = second.count;
        BindRecords(second, table->count2);
    }
    FreeModule(module);
    if (!ok) {
        TRACE_FAILURE("font module damaged or short of memory");
        FreeFontResources(table);
        return nullptr;
    }
    return table;
}
