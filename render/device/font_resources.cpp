// Loads the font module's two device-font tables and the metrics block of each
// font. Every count, offset and character table is checked against its table's
// data area before it becomes a pointer; a damaged module loads nothing.
#include "render/device/font_resources.h"

#include <winddi.h>

#include <cstring>
#include <vector>

#include "common/services/memory.h"
#include "common/services/owners.h"
#include "common/services/resources.h"
#include "common/services/system_wrappers.h"
#include "common/services/trace.h"

namespace {

constexpr WORD kDoubleByteCodePage = 932;
constexpr DWORD kTableHeaderBytes = 8;
static_assert(kIfiMetricsSize == sizeof(IFIMETRICS), "the metrics block holds a whole IFIMETRICS");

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
// the area holds the records. A record whose name or characters leave the area is
// marked in `bad` and never followed.
bool CopyTable(HMODULE module, WORD type, WORD id, TableCopy* copy, bool* present, std::vector<bool>* bad)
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
    bad->assign(count, false);
    for (DWORD i = 0; i < count; ++i) {
        DeviceFontRecord record;
        std::memcpy(&record, area + i * sizeof(DeviceFontRecord), sizeof(record));
        (*bad)[i] = !RecordFitsArea(record, recordBytes, areaBytes, area);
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

// Keeps the records marked in `keep`, in order; a link to a dropped record becomes 0.
UINT CompactRecords(DeviceFontRecord* records, UINT count, const std::vector<bool>& keep)
{
    std::vector<UINT> newIndex(count, 0);
    std::vector<bool> linkKept(count, false);
    UINT kept = 0;
    for (UINT i = 0; i < count; ++i) {
        if (!keep[i])
            continue;
        newIndex[i] = kept;
        linkKept[i] = true;
        if (kept != i)
            records[kept] = records[i];
        ++kept;
    }
    for (UINT i = 0; i < kept; ++i) {
        DWORD link = records[i].linkedIndex;
        records[i].linkedIndex = link < count && linkKept[link] ? newIndex[link] : 0;
    }
    return kept;
}

// An IFIMETRICS name: an even offset from the record's start, ended within the block.
bool NameFits(const BYTE* ifi, ULONGLONG extent, LONGLONG offset)
{
    if (offset < 0 || offset % 2 != 0 || static_cast<ULONGLONG>(offset) + sizeof(WCHAR) > extent)
        return false;
    for (ULONGLONG at = static_cast<ULONGLONG>(offset); at + sizeof(WCHAR) <= extent; at += sizeof(WCHAR))
        if (ifi[at] == 0 && ifi[at + 1] == 0)
            return true;
    return false;
}

bool IfiNamesFit(const BYTE* ifi, ULONGLONG extent)
{
    IFIMETRICS metrics;
    std::memcpy(&metrics, ifi, sizeof(metrics));
    for (PTRDIFF offset : {metrics.dpwszFamilyName, metrics.dpwszStyleName, metrics.dpwszFaceName,
                           metrics.dpwszUniqueName})
        if (!NameFits(ifi, extent, offset))
            return false;
    return true;
}

enum class MetricsLoad { Loaded, Damaged, NoMemory };

// A copy of the type 258 block, when it holds the fixed part, the IFIMETRICS with its
// names and (when flagged) a kerning array ended within the block.
MetricsLoad CopyMetrics(HMODULE module, WORD id, DeviceFontMetrics** out)
{
    *out = nullptr;
    DWORD size = 0;
    const BYTE* data = LoadResourceBytes(module, id, MAKEINTRESOURCEW(kFontMetricsType), &size);
    if (data == nullptr || size < sizeof(DeviceFontMetrics))
        return MetricsLoad::Damaged;
    DWORD ifi = ReadDword(data + offsetof(DeviceFontMetrics, ifiOffset));
    if (ifi % 8 != 0 || static_cast<ULONGLONG>(ifi) + kIfiMetricsSize > size || !IfiNamesFit(data + ifi, size - ifi))
        return MetricsLoad::Damaged;
    if (ReadDword(data + offsetof(DeviceFontMetrics, hasKerningPairs)) != 0) {
        ULONGLONG at = ReadDword(data + offsetof(DeviceFontMetrics, kerningOffset));
        if (at % 2 != 0)
            return MetricsLoad::Damaged;
        static constexpr BYTE kEnd[kKerningPairSize] = {};
        for (; at + kKerningPairSize <= size; at += kKerningPairSize) {
            if (std::memcmp(data + at, kEnd, kKerningPairSize) == 0)
                break;
        }
        if (at + kKerningPairSize > size)
            return MetricsLoad::Damaged;
    }
    auto* metrics = static_cast<DeviceFontMetrics*>(MemAlloc(GMEM_ZEROINIT, size));
    if (metrics == nullptr)
        return MetricsLoad::NoMemory;
    std::memcpy(metrics, data, size);
    *out = metrics;
    return MetricsLoad::Loaded;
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
    for (UINT i = 0; i < table->count && table->answers != nullptr; ++i) {
        if (table->answers[i] != nullptr)
            MemFree(table->answers[i]);
    }
    if (table->answers != nullptr)
        MemFree(table->answers);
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
    ModuleOwner module(LoadModule(path));
    if (!module)
        return nullptr;
    auto* table = static_cast<DeviceFontTable*>(MemAlloc(GMEM_ZEROINIT, sizeof(DeviceFontTable)));
    bool ok = table != nullptr;
    bool present = false;
    TableCopy first;
    std::vector<bool> bad;
    ok = ok && CopyTable(module.Get(), kFontTableType, kFontTableId, &first, &present, &bad);
    UINT damaged = 0;
    if (ok) {
        table->records = reinterpret_cast<DeviceFontRecord*>(first.area);
        // Code-page 932 records serve only a code-page 932 system; records that leave the area are skipped.
        std::vector<bool> keep(first.count);
        for (UINT i = 0; i < first.count; ++i) {
            keep[i] = !bad[i] && (GetACP() == kDoubleByteCodePage || table->records[i].codePage != kDoubleByteCodePage);
            damaged += bad[i] ? 1 : 0;
        }
        table->count = CompactRecords(table->records, first.count, keep);
        BindRecords(first, table->count);
        keep.assign(table->count, true);
        for (UINT i = 0; i < table->count && ok; ++i) {
            const MetricsLoad load = CopyMetrics(module.Get(), table->records[i].metricsId, &table->records[i].metrics);
            ok = load != MetricsLoad::NoMemory;
            keep[i] = load == MetricsLoad::Loaded;
            damaged += load == MetricsLoad::Damaged ? 1 : 0;
        }
        if (ok)
            table->count = CompactRecords(table->records, table->count, keep);
        // a table of damaged records only is a damaged table
        ok = ok && (table->count != 0 || damaged == 0);
    }
    TableCopy second;
    std::vector<bool> bad2;
    if (ok && !CopyTable(module.Get(), kSecondFontTableType, kSecondFontTableId, &second, &present, &bad2))
        ok = !present;   // no second table is an empty one; a damaged one fails the load
    if (ok) {
        table->records2 = reinterpret_cast<DeviceFontRecord*>(second.area);
        std::vector<bool> keep2(second.count);
        for (UINT i = 0; i < second.count; ++i)
            keep2[i] = !bad2[i];
        table->count2 = second.count != 0 ? CompactRecords(table->records2, second.count, keep2) : 0;
        BindRecords(second, table->count2);
    }
    if (!ok) {
        TRACE_FAILURE("font module damaged or short of memory");
        FreeFontResources(table);
        return nullptr;
    }
    return table;
}
