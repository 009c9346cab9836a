// The DEVMODE layout: the field tables, the default builder, the full check of
// an outside private block and the copy. Item offsets count 16-bit units.
#include "common/devmode/private_devmode.h"

#include <array>
#include <cstring>

#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"

namespace {

using Kind = DevmodeFieldKind;

WORD ReadWord(const BYTE* at)
{
    WORD value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

void WriteWord(BYTE* at, WORD value) { std::memcpy(at, &value, sizeof(value)); }

// Builder and checker must round alike: WriteItem's length is rounded with this when placing
// items, and the check walks the chain with the same step.
DWORD RoundEven(DWORD bytes) { return (bytes + 1) & ~1u; }

// A definition written into the DEVMODE: a document setting not marked "not in the DEVMODE" (4).
bool TakesPart(const FunctionData& definition) { return definition.dataClass == 0 && (definition.dataMode & 4) == 0; }

// Negative ids count as private as well; an entry stores only the low word of an id.
bool IsPrivateId(INT id) { return id >= kFirstPrivateSettingId || id < 0; }

// Bytes of a private definition's item; 0 for types without one.
ULONGLONG ItemBytes(const FunctionData& definition)
{
    // Each size includes the 2-byte length word: an Int takes 2 + 4, a String with dataSize 32
    // takes 66, and a Binary of 5 bytes takes 2 + 6 = 8. The sum is 64-bit so that a huge dataSize
    // is caught by the builder's size limit and does not wrap round.
    switch (static_cast<SettingType>(definition.type)) {
    case SettingType::Int: return 6;
    case SettingType::String: return 2 + 2ull * definition.dataSize;
    case SettingType::Binary: return 2 + ((static_cast<ULONGLONG>(definition.dataSize) + 1) & ~1ull);
    default: return 0;
    }
}

// Writes the item of a private definition at `item`; its length in bytes.
WORD WriteItem(const FunctionData& definition, BYTE* item)
{
    // Returns the data length without the length word or rounding; the builder adds both when it
    // moves on. The sizes must match ItemBytes, or items would run past the space reserved for
    // them.
    switch (static_cast<SettingType>(definition.type)) {
    case SettingType::Int:
        WriteWord(item, 4);
        std::memcpy(item + 2, &definition.defaultValue.number, 4);
        return 4;
    case SettingType::String: {
        // The cast loses nothing here, because the builder has already refused any layout above
        // 0xFFFF bytes.
        WORD length = static_cast<WORD>(2 * definition.dataSize);
        WriteWord(item, length);
        // A DataSize of 0 is a 0-byte slot: CopyStringDefault then writes nothing.
        CopyStringDefault(definition, reinterpret_cast<WCHAR*>(item + 2), definition.dataSize);
        return length;
    }
    case SettingType::Binary: {
        WORD length = static_cast<WORD>(definition.dataSize);
        WriteWord(item, length);
        // Without default bytes the item keeps what the buffer holds, which is zeros when the
        // caller passed zero-filled memory.
        if (definition.defaultValue.bytes != nullptr)
            std::memcpy(item + 2, definition.defaultValue.bytes, length);
        return length;
    }
    default: return 0;
    }
}

constexpr WORD Id(SettingId id) { return static_cast<WORD>(id); }

constexpr WORD SizeOf(Kind kind)
{
    switch (kind) {
    case Kind::Short:
    case Kind::Word: return 2;
    case Kind::Dword: return 4;
    case Kind::Text: return sizeof(DEVMODEW::dmDeviceName);
    }
    return 0;
}

// SizeOf gives one size for both text fields, taken from dmDeviceName, so the two have to be
// equally long.
static_assert(sizeof(DEVMODEW::dmFormName) == sizeof(DEVMODEW::dmDeviceName), "both text fields are WCHAR[32]");

constexpr DevmodeField Field(SettingId id, size_t offset, Kind kind)
{
    return {Id(id), static_cast<WORD>(offset), kind, SizeOf(kind)};
}

}  // namespace

// FindDevmodeField uses the id as an index, so the rows must follow the id order without gaps. A
// row put in the wrong place would make ids resolve to other fields. The end row has offset 0 and
// size 0.
const DevmodeField g_devmodeFieldTable[] = {
    Field(SettingId::DeviceName, offsetof(DEVMODEW, dmDeviceName), Kind::Text),
    Field(SettingId::SpecVersion, offsetof(DEVMODEW, dmSpecVersion), Kind::Word),
    Field(SettingId::DriverVersion, offsetof(DEVMODEW, dmDriverVersion), Kind::Word),
    Field(SettingId::DevmodeSize, offsetof(DEVMODEW, dmSize), Kind::Word),
    Field(SettingId::DriverExtra, offsetof(DEVMODEW, dmDriverExtra), Kind::Word),
    Field(SettingId::FieldMask, offsetof(DEVMODEW, dmFields), Kind::Dword),
    Field(SettingId::Orientation, offsetof(DEVMODEW, dmOrientation), Kind::Short),
    Field(SettingId::PaperSize, offsetof(DEVMODEW, dmPaperSize), Kind::Short),
    Field(SettingId::PaperLength, offsetof(DEVMODEW, dmPaperLength), Kind::Short),
    Field(SettingId::PaperWidth, offsetof(DEVMODEW, dmPaperWidth), Kind::Short),
    Field(SettingId::Scale, offsetof(DEVMODEW, dmScale), Kind::Short),
    Field(SettingId::Copies, offsetof(DEVMODEW, dmCopies), Kind::Short),
    Field(SettingId::DefaultSource, offsetof(DEVMODEW, dmDefaultSource), Kind::Short),
    Field(SettingId::PrintQuality, offsetof(DEVMODEW, dmPrintQuality), Kind::Short),
    Field(SettingId::Color, offsetof(DEVMODEW, dmColor), Kind::Short),
    Field(SettingId::Duplex, offsetof(DEVMODEW, dmDuplex), Kind::Short),
    Field(SettingId::YResolution, offsetof(DEVMODEW, dmYResolution), Kind::Short),
    Field(SettingId::TTOption, offsetof(DEVMODEW, dmTTOption), Kind::Short),
    Field(SettingId::Collate, offsetof(DEVMODEW, dmCollate), Kind::Short),
    Field(SettingId::FormName, offsetof(DEVMODEW, dmFormName), Kind::Text),
    Field(SettingId::LogPixels, offsetof(DEVMODEW, dmLogPixels), Kind::Word),
    Field(SettingId::BitsPerPel, offsetof(DEVMODEW, dmBitsPerPel), Kind::Dword),
    Field(SettingId::PelsWidth, offsetof(DEVMODEW, dmPelsWidth), Kind::Dword),
    Field(SettingId::PelsHeight, offsetof(DEVMODEW, dmPelsHeight), Kind::Dword),
    Field(SettingId::Nup, offsetof(DEVMODEW, dmNup), Kind::Dword),
    Field(SettingId::DisplayFrequency, offsetof(DEVMODEW, dmDisplayFrequency), Kind::Dword),
    Field(SettingId::IcmMethod, offsetof(DEVMODEW, dmICMMethod), Kind::Dword),
    Field(SettingId::IcmIntent, offsetof(DEVMODEW, dmICMIntent), Kind::Dword),
    Field(SettingId::DevmodeMediaType, offsetof(DEVMODEW, dmMediaType), Kind::Dword),
    Field(SettingId::DitherType, offsetof(DEVMODEW, dmDitherType), Kind::Dword),
    Field(SettingId::Reserved1, offsetof(DEVMODEW, dmReserved1), Kind::Dword),
    Field(SettingId::Reserved2, offsetof(DEVMODEW, dmReserved2), Kind::Dword),
    Field(SettingId::PanningWidth, offsetof(DEVMODEW, dmPanningWidth), Kind::Dword),
    Field(SettingId::PanningHeight, offsetof(DEVMODEW, dmPanningHeight), Kind::Dword),
    {kFieldTableEnd, 0, static_cast<Kind>(0), 0},
};
// 34 fields and the end row; a row added or lost stops the build here.
static_assert(sizeof(g_devmodeFieldTable) / sizeof(g_devmodeFieldTable[0]) == 35);

// Stored order: down the left half of the layout table, then down the right half.
const DevmodeFieldBit g_devmodeFieldBitTable[] = {
    {Id(SettingId::FieldOrientation), Id(SettingId::Orientation), DM_ORIENTATION},
    {Id(SettingId::FieldFormName), Id(SettingId::FormName), DM_FORMNAME},
    {Id(SettingId::FieldPaperSize), Id(SettingId::PaperSize), DM_PAPERSIZE},
    {Id(SettingId::FieldPaperLength), Id(SettingId::PaperLength), DM_PAPERLENGTH},
    {Id(SettingId::FieldPaperWidth), Id(SettingId::PaperWidth), DM_PAPERWIDTH},
    {Id(SettingId::FieldScale), Id(SettingId::Scale), DM_SCALE},
    {Id(SettingId::FieldNup), Id(SettingId::Nup), DM_NUP},
    {Id(SettingId::FieldCopies), Id(SettingId::Copies), DM_COPIES},
    {Id(SettingId::FieldDefaultSource), Id(SettingId::DefaultSource), DM_DEFAULTSOURCE},
    {Id(SettingId::FieldPrintQuality), Id(SettingId::PrintQuality), DM_PRINTQUALITY},
    {Id(SettingId::FieldColor), Id(SettingId::Color), DM_COLOR},
    {Id(SettingId::FieldDuplex), Id(SettingId::Duplex), DM_DUPLEX},
    {Id(SettingId::FieldYResolution), Id(SettingId::YResolution), DM_YRESOLUTION},
    {Id(SettingId::FieldTTOption), Id(SettingId::TTOption), DM_TTOPTION},
    {Id(SettingId::FieldCollate), Id(SettingId::Collate), DM_COLLATE},
    {Id(SettingId::FieldLogPixels), Id(SettingId::LogPixels), DM_LOGPIXELS},
    {Id(SettingId::FieldBitsPerPel), Id(SettingId::BitsPerPel), DM_BITSPERPEL},
    {Id(SettingId::FieldPelsWidth), Id(SettingId::PelsWidth), DM_PELSWIDTH},
    {Id(SettingId::FieldPelsHeight), Id(SettingId::PelsHeight), DM_PELSHEIGHT},
    {Id(SettingId::FieldDisplayFrequency), Id(SettingId::DisplayFrequency), DM_DISPLAYFREQUENCY},
    {Id(SettingId::FieldIcmMethod), Id(SettingId::IcmMethod), DM_ICMMETHOD},
    {Id(SettingId::FieldIcmIntent), Id(SettingId::IcmIntent), DM_ICMINTENT},
    {Id(SettingId::FieldMediaType), Id(SettingId::DevmodeMediaType), DM_MEDIATYPE},
    {Id(SettingId::FieldDitherType), Id(SettingId::DitherType), DM_DITHERTYPE},
    {Id(SettingId::FieldPanningWidth), Id(SettingId::PanningWidth), DM_PANNINGWIDTH},
    {Id(SettingId::FieldPanningHeight), Id(SettingId::PanningHeight), DM_PANNINGHEIGHT},
    {kFieldTableEnd, 0, 0},
};
// 26 bits and the end row. MergePublicFields walks this table in stored order until it meets
// kFieldTableEnd, so the end row must stay last.
static_assert(sizeof(g_devmodeFieldBitTable) / sizeof(g_devmodeFieldBitTable[0]) == 27);

// The field table holds the public field ids in order, so an id gives its row.
const DevmodeField* FindDevmodeField(INT id)
{
    // The range test comes before the index is formed, so other ids get nullptr and do not read
    // outside the table.
    return IsPublicFieldId(id) ? &g_devmodeFieldTable[id - kFirstPublicFieldId] : nullptr;
}

const DevmodeFieldBit* FindDevmodeFieldBit(INT id)
{
    // Row of each bit id in the stored order, made once; -1 for the ids without a bit.
    static const auto rows = [] {
        std::array<int, kLastFieldBitId - kFirstFieldBitId + 1> index{};
        // The braces above fill the array with 0, which is a real row number, so -1 has to be
        // written to mark an id without a row.
        index.fill(-1);
        // Should an id appear twice, its first row is the one kept.
        for (int row = 0; g_devmodeFieldBitTable[row].id != kFieldTableEnd; ++row)
            if (index[g_devmodeFieldBitTable[row].id - kFirstFieldBitId] < 0)
                index[g_devmodeFieldBitTable[row].id - kFirstFieldBitId] = row;
        return index;
    }();
    // The range is tested first, so the array is only indexed with an id it covers.
    if (!IsFieldBitId(id) || rows[id - kFirstFieldBitId] < 0)
        return nullptr;
    return &g_devmodeFieldBitTable[rows[id - kFirstFieldBitId]];
}

DWORD DriverNameHash(const WCHAR* driverName)
{
    // NULL and an empty name both hash to 0. The sum wraps at 32 bits, and each unit counts as it
    // is, so names that differ only in case normally hash differently.
    DWORD hash = 0;
    for (const WCHAR* unit = driverName; unit != nullptr && *unit != 0; ++unit)
        hash = hash * kDriverNameHashMultiplier + *unit;
    return hash;
}

// Walks the definitions twice: once to work out the size, once to write. Both walks must select
// the same private definitions in the same order, because the entry count and the start of the
// items come from the first. With a NULL buffer only the size is reported.
BOOL BuildDefaultDevmode(HANDLE printer, PRINTER_INFO_2W* printerInfo, DEVMODEW* buffer, DWORD bufferSize,
                         DWORD* needed)
{
    DefinitionView view(printer, printerInfo);

    ULONGLONG entries = 0;
    ULONGLONG itemBytes = 0;
    // Next continues from this position, so it is set back to 0 before each walk.
    view.iteration = 0;
    while (FunctionData* definition = view.Next(0)) {
        // Public fields and field bits have their place in the fixed DEVMODEW, so only private ids
        // add to the size.
        if (!TakesPart(*definition) || !IsPrivateId(definition->id))
            continue;
        ++entries;
        itemBytes += ItemBytes(*definition);
    }
    // The fixed bytes, 4 per entry and the items: with 26 fixed bytes and three scalar settings
    // that is 38, which gets a pad of 2 to reach 40.
    ULONGLONG unpadded = kPrivateDevmodeFixedBytes + 4 * entries + itemBytes;
    DWORD pad = static_cast<DWORD>((4 - unpadded % 4) % 4);
    ULONGLONG full = sizeof(DEVMODEW) + unpadded;
    // A buffer that lacks room only for the padding is still used, with less of it: if full is 258
    // and the pad 2, a buffer of 259 bytes gets a pad of 1.
    if (buffer != nullptr && bufferSize < full + pad && bufferSize >= full)
        pad = static_cast<DWORD>(bufferSize - full);
    // dmDriverExtra is a WORD: a definition set that cannot be laid out builds nothing.
    if (unpadded + pad > 0xFFFF) {
        // A needed size of 0 tells callers that no buffer would be enough; they test for it before
        // allocating.
        if (needed != nullptr)
            *needed = 0;
        return FALSE;
    }
    DWORD size = static_cast<DWORD>(full + pad);
    if (needed != nullptr)
        *needed = size;
    // Nothing is written unless the whole DEVMODE fits. Below this point only set fields are
    // written and the rest of the buffer is kept, so the caller should pass zero-filled memory.
    if (buffer == nullptr || bufferSize < size)
        return FALSE;

    auto* base = reinterpret_cast<BYTE*>(buffer);
    BYTE* block = base + sizeof(DEVMODEW);
    WORD driverExtra = static_cast<WORD>(unpadded + pad);
    if (printerInfo != nullptr && printerInfo->pPrinterName != nullptr)
        lstrcpynW(buffer->dmDeviceName, printerInfo->pPrinterName, CCHDEVICENAME);
    buffer->dmSpecVersion = kDevmodeSpecVersion;
    buffer->dmDriverVersion = kDevmodeDriverVersion;
    buffer->dmSize = sizeof(DEVMODEW);
    buffer->dmDriverExtra = driverExtra;

    PrivateDevmodeHeader header{};
    header.size = driverExtra;
    std::memcpy(header.signature, kPrivateDevmodeSignature, 4);
    header.version = kPrivateDevmodeVersion;
    // Merge compares this hash to decide whether the private settings come from the same driver;
    // without a driver name it is 0.
    header.driverHash = DriverNameHash(printerInfo != nullptr ? printerInfo->pDriverName : nullptr);
    header.one = 1;
    // The terminator counts as an entry, which the full check and FitDevmode both rely on.
    header.entryCount = static_cast<WORD>(entries + 1);
    std::memcpy(block, &header, sizeof(header));

    // The length and width bits depend on the default paper, not on their own defaults: they are
    // set only when that paper is DMPAPER_USER.
    bool userPaper = view.GetDefault(SettingId::PaperSize) == DMPAPER_USER;
    BYTE* entry = block + kPrivateDevmodeEntriesOffset;
    // Entries and items grow side by side in two areas: `entry` moves through the table, while
    // itemOffset starts just behind the table and its terminator. Three entries put the first item
    // 16 bytes after the entries' offset.
    DWORD itemOffset = kPrivateDevmodeEntriesOffset + 4 * static_cast<DWORD>(entries + 1);
    view.iteration = 0;
    while (FunctionData* definition = view.Next(0)) {
        if (!TakesPart(*definition))
            continue;
        INT id = definition->id;
        // The name, versions and sizes are the builder's own; from dmFields on, fields take their defaults.
        if (id >= static_cast<INT>(SettingId::FieldMask) && IsPublicFieldId(id)) {
            const DevmodeField* field = FindDevmodeField(id);
            BYTE* at = base + field->offset;
            bool scalar = TypeClassOf(definition->type) == SettingTypeClass::Scalar;
            // The field's kind and the definition's type class must agree; on a mismatch the field
            // is left as it is in the buffer.
            if ((field->kind == Kind::Short || field->kind == Kind::Word) && scalar)
                WriteWord(at, static_cast<WORD>(definition->defaultValue.number));
            else if (field->kind == Kind::Dword && scalar)
                std::memcpy(at, &definition->defaultValue.number, 4);
            else if (field->kind == Kind::Text)
                CopyStringDefault(*definition, reinterpret_cast<WCHAR*>(at), CCHFORMNAME);
        } else if (IsFieldBitId(id)) {
            const DevmodeFieldBit* bit = FindDevmodeFieldBit(id);
            if (bit == nullptr)
                continue;
            const auto bitId = static_cast<SettingId>(id);
            const bool sizeBit = bitId == SettingId::FieldPaperLength || bitId == SettingId::FieldPaperWidth;
            bool set = sizeBit ? userPaper : view.GetDefault(id) != 0;
            // Changes only this one bit, so whatever earlier definitions put into dmFields is
            // kept.
            buffer->dmFields = set ? (buffer->dmFields | bit->mask) : (buffer->dmFields & ~bit->mask);
        } else if (IsPrivateId(id)) {
            WORD value = 0;
            switch (static_cast<SettingType>(definition->type)) {
            case SettingType::Bool:
            case SettingType::UShort:
            case SettingType::Short: value = static_cast<WORD>(definition->defaultValue.number); break;
            case SettingType::Int:
            case SettingType::String:
            case SettingType::Binary:
                // Item positions are stored halved: byte 36 becomes 18. This works because items
                // always start at even offsets, which the rounding on the next line keeps up.
                value = static_cast<WORD>(itemOffset / 2);
                itemOffset += 2 + RoundEven(WriteItem(*definition, block + itemOffset));
                break;
            // Other types still get an entry, with value 0, because the first walk counted them;
            // skipping them here would make the header's entry count wrong.
            default: break;
            }
            WriteWord(entry, static_cast<WORD>(id));
            WriteWord(entry + 2, value);
            entry += 4;
        }
    }
    // The terminator fills the slot reserved by entries + 1 and carries the pad length. The end
    // mark after the last item closes the item chain.
    WriteWord(entry, kPrivateDevmodeEnd);
    WriteWord(entry + 2, static_cast<WORD>(pad));
    WriteWord(block + itemOffset, kPrivateDevmodeEnd);
    return TRUE;
}

// Walks the entry table up to its terminator, then the item chain up to its end mark, and finally
// demands that the sizes add up exactly. Each step is tested against header.size, which is itself
// limited by driverExtra, so nothing beyond the caller's block is read.
BOOL IsValidPrivateDevmode(const BYTE* block, DWORD driverExtra)
{
    if (block == nullptr || driverExtra < sizeof(PrivateDevmodeHeader))
        return FALSE;
    // The header is copied out because the block may start at an unaligned address.
    PrivateDevmodeHeader header;
    std::memcpy(&header, block, sizeof(header));
    // A header size below driverExtra is accepted, so bytes may follow the block; a larger one
    // would lead the walk outside it.
    if (std::memcmp(header.signature, kPrivateDevmodeSignature, 4) != 0 || header.size > driverExtra)
        return FALSE;
    DWORD running = kPrivateDevmodeEntriesOffset;
    DWORD pad = 0;
    bool terminated = false;
    for (DWORD i = 0; i < header.entryCount; ++i) {
        running += 4;
        // Tested before the entry is read, so an entry count too large for the block fails here.
        if (running > header.size)
            return FALSE;
        const BYTE* entry = block + kPrivateDevmodeEntriesOffset + 4 * i;
        if (ReadWord(entry) == kPrivateDevmodeEnd) {
            // The terminator must be the last counted entry. One that comes early fails, and so
            // does a table that has none, including an entry count of 0.
            if (i != header.entryCount - 1u)
                return FALSE;
            pad = ReadWord(entry + 2);
            terminated = true;
            break;
        }
    }
    if (!terminated)
        return FALSE;
    // The item chain: each length word must lie within the block.
    for (;;) {
        if (running + 2 > header.size)
            return FALSE;
        WORD length = ReadWord(block + running);
        if (length == kPrivateDevmodeEnd)
            break;
        // Each round moves on by at least the 2 bytes of the length word, so even a chain of empty
        // items ends at the end mark or at the size limit.
        running += 2 + RoundEven(length);
        if (running > header.size)
            return FALSE;
    }
    // The 2 stands for the end mark: with running at 40 and a pad of 2, the header must say
    // exactly 44.
    return header.size == running + pad + 2 ? TRUE : FALSE;
}

// Returns the full size whether or not it copied, so a call with a NULL destination works as a
// size query; a NULL source gives 0.
DWORD CopyDevmode(DEVMODEW* destination, DWORD destinationSize, const DEVMODEW* devmode)
{
    if (devmode == nullptr)
        return 0;
    DWORD size = static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra;
    // A destination that is too small is left untouched. The caller can tell by comparing the
    // returned size with its own.
    if (destination != nullptr && destinationSize >= size)
        std::memmove(destination, devmode, size);
    return size;
}
