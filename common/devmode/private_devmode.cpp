// The DEVMODE layout: the field tables, the default builder, the full check of
// an outside private block and the copy. Item offsets count 16-bit units.
#include "common/devmode/private_devmode.h"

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

DWORD RoundEven(DWORD bytes) { return (bytes + 1) & ~1u; }

// A definition written into the DEVMODE: a document setting not marked "not in the DEVMODE" (4).
bool TakesPart(const FunctionData& definition) { return definition.dataClass == 0 && (definition.dataMode & 4) == 0; }

bool IsPrivateId(INT id) { return id >= 65 || id < 0; }

// Bytes of a private definition's item; 0 for types without one.
ULONGLONG ItemBytes(const FunctionData& definition)
{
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
    switch (static_cast<SettingType>(definition.type)) {
    case SettingType::Int:
        WriteWord(item, 4);
        std::memcpy(item + 2, &definition.defaultValue.number, 4);
        return 4;
    case SettingType::String: {
        WORD length = static_cast<WORD>(2 * definition.dataSize);
        WriteWord(item, length);
        // A DataSize of 0 is a 0-byte slot: CopyStringDefault then writes nothing.
        CopyStringDefault(definition, reinterpret_cast<WCHAR*>(item + 2), definition.dataSize);
        return length;
    }
    case SettingType::Binary: {
        WORD length = static_cast<WORD>(definition.dataSize);
        WriteWord(item, length);
        if (definition.defaultValue.bytes != nullptr)
            std::memcpy(item + 2, definition.defaultValue.bytes, length);
        return length;
    }
    default: return 0;
    }
}

}  // namespace

const DevmodeField g_devmodeFieldTable[] = {
    {1, 0, Kind::Text, 64},     {2, 64, Kind::Word, 2},     {3, 66, Kind::Word, 2},     {4, 68, Kind::Word, 2},
    {5, 70, Kind::Word, 2},     {6, 72, Kind::Dword, 4},    {7, 76, Kind::Short, 2},    {8, 78, Kind::Short, 2},
    {9, 80, Kind::Short, 2},    {10, 82, Kind::Short, 2},   {11, 84, Kind::Short, 2},   {12, 86, Kind::Short, 2},
    {13, 88, Kind::Short, 2},   {14, 90, Kind::Short, 2},   {15, 92, Kind::Short, 2},   {16, 94, Kind::Short, 2},
    {17, 96, Kind::Short, 2},   {18, 98, Kind::Short, 2},   {19, 100, Kind::Short, 2},  {20, 102, Kind::Text, 64},
    {21, 166, Kind::Word, 2},   {22, 168, Kind::Dword, 4},  {23, 172, Kind::Dword, 4},  {24, 176, Kind::Dword, 4},
    {25, 180, Kind::Dword, 4},  {26, 184, Kind::Dword, 4},  {27, 188, Kind::Dword, 4},  {28, 192, Kind::Dword, 4},
    {29, 196, Kind::Dword, 4},  {30, 200, Kind::Dword, 4},  {31, 204, Kind::Dword, 4},  {32, 208, Kind::Dword, 4},
    {33, 212, Kind::Dword, 4},  {34, 216, Kind::Dword, 4},  {0xFFFF, 0, static_cast<Kind>(0), 0},
};
static_assert(sizeof(g_devmodeFieldTable) / sizeof(g_devmodeFieldTable[0]) == 35);

// Stored order: down the left half of the layout table, then down the right half.
const DevmodeFieldBit g_devmodeFieldBitTable[] = {
    {35, 7, DM_ORIENTATION},       {51, 20, DM_FORMNAME},           {36, 8, DM_PAPERSIZE},
    {37, 9, DM_PAPERLENGTH},       {38, 10, DM_PAPERWIDTH},         {39, 11, DM_SCALE},
    {57, 25, DM_NUP},              {40, 12, DM_COPIES},             {41, 13, DM_DEFAULTSOURCE},
    {42, 14, DM_PRINTQUALITY},     {46, 15, DM_COLOR},              {47, 16, DM_DUPLEX},
    {48, 17, DM_YRESOLUTION},      {49, 18, DM_TTOPTION},           {50, 19, DM_COLLATE},
    {52, 21, DM_LOGPIXELS},        {53, 22, DM_BITSPERPEL},         {54, 23, DM_PELSWIDTH},
    {55, 24, DM_PELSHEIGHT},       {58, 26, DM_DISPLAYFREQUENCY},   {59, 27, DM_ICMMETHOD},
    {60, 28, DM_ICMINTENT},        {61, 29, DM_MEDIATYPE},          {62, 30, DM_DITHERTYPE},
    {63, 33, DM_PANNINGWIDTH},     {64, 34, DM_PANNINGHEIGHT},      {0xFFFF, 0, 0},
};
static_assert(sizeof(g_devmodeFieldBitTable) / sizeof(g_devmodeFieldBitTable[0]) == 27);

const DevmodeField* FindDevmodeField(INT id)
{
    for (const DevmodeField* row = g_devmodeFieldTable; row->id != 0xFFFF; ++row)
        if (row->id == id)
            return row;
    return nullptr;
}

const DevmodeFieldBit* FindDevmodeFieldBit(INT id)
{
    for (const DevmodeFieldBit* row = g_devmodeFieldBitTable; row->id != 0xFFFF; ++row)
        if (row->id == id)
            return row;
    return nullptr;
}

SettingTypeClass TypeClassOf(UINT type)
{
    if (type >= 1 && type <= 4)
        return SettingTypeClass::Scalar;
    if (type == 5)
        return SettingTypeClass::String;
    if (type == 6)
        return SettingTypeClass::Binary;
    return SettingTypeClass::None;
}

DWORD DriverNameHash(const WCHAR* driverName)
{
    DWORD hash = 0;
    for (const WCHAR* unit = driverName; unit != nullptr && *unit != 0; ++unit)
        hash = hash * kDriverNameHashMultiplier + *unit;
    return hash;
}

BOOL BuildDefaultDevmode(HANDLE printer, PRINTER_INFO_2W* printerInfo, DEVMODEW* buffer, DWORD bufferSize,
                         DWORD* needed)
{
    DefinitionView view(printer, printerInfo);

    ULONGLONG entries = 0;
    ULONGLONG itemBytes = 0;
    view.iteration = 0;
    while (FunctionData* definition = view.Next(0)) {
        if (!TakesPart(*definition) || !IsPrivateId(definition->id))
            continue;
        ++entries;
        itemBytes += ItemBytes(*definition);
    }
    ULONGLONG unpadded = kPrivateDevmodeFixedBytes + 4 * entries + itemBytes;
    DWORD pad = static_cast<DWORD>((4 - unpadded % 4) % 4);
    ULONGLONG full = sizeof(DEVMODEW) + unpadded;
    if (buffer != nullptr && bufferSize < full + pad && bufferSize >= full)
        pad = static_cast<DWORD>(bufferSize - full);
    // dmDriverExtra is a WORD: a definition set that cannot be laid out builds nothing.
    if (unpadded + pad > 0xFFFF) {
        if (needed != nullptr)
            *needed = 0;
        return FALSE;
    }
    DWORD size = static_cast<DWORD>(full + pad);
    if (needed != nullptr)
        *needed = size;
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
    header.driverHash = DriverNameHash(printerInfo != nullptr ? printerInfo->pDriverName : nullptr);
    header.one = 1;
    header.entryCount = static_cast<WORD>(entries + 1);
    std::memcpy(block, &header, sizeof(header));

    bool userPaper = view.GetDefault(static_cast<INT>(SettingId::PaperSize)) == DMPAPER_USER;
    BYTE* entry = block + kPrivateDevmodeEntriesOffset;
    DWORD itemOffset = kPrivateDevmodeEntriesOffset + 4 * static_cast<DWORD>(entries + 1);
    view.iteration = 0;
    while (FunctionData* definition = view.Next(0)) {
        if (!TakesPart(*definition))
            continue;
        INT id = definition->id;
        if (id >= 6 && id <= 34) {
            const DevmodeField* field = FindDevmodeField(id);
            BYTE* at = base + field->offset;
            bool scalar = TypeClassOf(definition->type) == SettingTypeClass::Scalar;
            if ((field->kind == Kind::Short || field->kind == Kind::Word) && scalar)
                WriteWord(at, static_cast<WORD>(definition->defaultValue.number));
            else if (field->kind == Kind::Dword && scalar)
                std::memcpy(at, &definition->defaultValue.number, 4);
            else if (field->kind == Kind::Text)
                CopyStringDefault(*definition, reinterpret_cast<WCHAR*>(at), CCHFORMNAME);
        } else if (id >= 35 && id <= 64) {
            const DevmodeFieldBit* bit = FindDevmodeFieldBit(id);
            if (bit == nullptr)
                continue;
            bool set = (id == 37 || id == 38) ? userPaper : view.GetDefault(id) != 0;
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
                value = static_cast<WORD>(itemOffset / 2);
                itemOffset += 2 + RoundEven(WriteItem(*definition, block + itemOffset));
                break;
            default: break;
            }
            WriteWord(entry, static_cast<WORD>(id));
            WriteWord(entry + 2, value);
            entry += 4;
        }
    }
    WriteWord(entry, kPrivateDevmodeEnd);
    WriteWord(entry + 2, static_cast<WORD>(pad));
    WriteWord(block + itemOffset, kPrivateDevmodeEnd);
    return TRUE;
}

BOOL IsValidPrivateDevmode(const BYTE* block, DWORD driverExtra)
{
    if (block == nullptr || driverExtra < sizeof(PrivateDevmodeHeader))
        return FALSE;
    PrivateDevmodeHeader header;
    std::memcpy(&header, block, sizeof(header));
    if (std::memcmp(header.signature, kPrivateDevmodeSignature, 4) != 0 || header.size > driverExtra)
        return FALSE;
    DWORD running = kPrivateDevmodeEntriesOffset;
    DWORD pad = 0;
    bool terminated = false;
    for (DWORD i = 0; i < header.entryCount; ++i) {
        running += 4;
        if (running > header.size)
            return FALSE;
        const BYTE* entry = block + kPrivateDevmodeEntriesOffset + 4 * i;
        if (ReadWord(entry) == kPrivateDevmodeEnd) {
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
        running += 2 + RoundEven(length);
        if (running > header.size)
            return FALSE;
    }
    return header.size == running + pad + 2 ? TRUE : FALSE;
}

DWORD CopyDevmode(DEVMODEW* destination, DWORD destinationSize, const DEVMODEW* devmode)
{
    if (devmode == nullptr)
        return 0;
    DWORD size = static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra;
    if (destination != nullptr && destinationSize >= size)
        std::memmove(destination, devmode, size);
    return size;
}

int ComparePrivateEntryId(const void* id, const void* entry)
{
    INT key;
    std::memcpy(&key, id, sizeof(key));
    WORD low = static_cast<WORD>(key);
    WORD entryId = ReadWord(static_cast<const BYTE*>(entry));
    return low < entryId ? -1 : (low > entryId ? 1 : 0);
}
