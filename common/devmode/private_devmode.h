// The driver's DEVMODE: the 220-byte public DEVMODEW, then the private block
// "XDMV" at DEVMODE + dmSize. The spooler stores these bytes and hands them back
// to either library, so every width, offset and order here is persistent.
#pragma once
#include <windows.h>
#include <winspool.h>

#include <cstddef>

#include "common/database/function_definition.h"
#include "common/database/setting_ids.h"

class DefinitionView;

constexpr BYTE kPrivateDevmodeSignature[4] = {'X', 'D', 'M', 'V'};
constexpr DWORD kPrivateDevmodeVersion = 0x101;
constexpr WORD kDevmodeSpecVersion = 0x0401;     // dmSpecVersion as the builder writes it
constexpr WORD kDevmodeDriverVersion = 0x0101;   // dmDriverVersion as the builder writes it
constexpr WORD kPrivateDevmodeEnd = 0xFFFF;      // terminator entry id and the item chain's end mark
// Multiplier of the driver-name hash; both libraries must use this one value.
constexpr DWORD kDriverNameHashMultiplier = 31;

// Header of the private block (offsets from the block start, little-endian).
struct PrivateDevmodeHeader {
    DWORD size;          // bytes of the whole block, pad included; equals dmDriverExtra
    BYTE signature[4];   // "XDMV"
    DWORD version;       // kPrivateDevmodeVersion
    DWORD driverHash;    // DriverNameHash of the driver name that wrote the block
    WORD one;            // 1; written, never read
    WORD entryCount;     // N: entries that follow, the terminator included
};
// Invariant: never moves or grows; a block is read only after 20 + 4 x N and
// every item it reaches were found to lie within `size` == dmDriverExtra.
static_assert(sizeof(PrivateDevmodeHeader) == 20, "private block header is 20 bytes");
static_assert(offsetof(PrivateDevmodeHeader, signature) == 4 && offsetof(PrivateDevmodeHeader, version) == 8 &&
              offsetof(PrivateDevmodeHeader, driverHash) == 12 && offsetof(PrivateDevmodeHeader, one) == 16 &&
              offsetof(PrivateDevmodeHeader, entryCount) == 18, "private block header offsets");

// One setting, in ascending id order after the header; the last is {0xFFFF, pad bytes}.
struct PrivateDevmodeEntry {
    WORD id;      // the setting id's low 16 bits
    WORD value;   // Bool/UShort/Short: the value; Int/String/Binary: item offset from the block start / 2
};
static_assert(sizeof(PrivateDevmodeEntry) == 4 && offsetof(PrivateDevmodeEntry, value) == 2, "private entry");

// An item: a length word, then `length` bytes; the next starts at 2 + length rounded up to even.
// Int length 4 (the 32-bit value), String 2 x DataSize (NUL-terminated text), Binary DataSize.
struct PrivateDevmodeItem {
    WORD length;
};
static_assert(sizeof(PrivateDevmodeItem) == 2, "private item length word");

constexpr DWORD kPrivateDevmodeEntriesOffset = sizeof(PrivateDevmodeHeader);
// Header, terminator entry and end mark: the smallest unpadded block.
constexpr DWORD kPrivateDevmodeFixedBytes = 26;
constexpr DWORD kEmptyPrivateDevmodeSize = 28;

// A public field of DEVMODEW by setting id (kFirstPublicFieldId..kLastPublicFieldId).
enum class DevmodeFieldKind : WORD { Short = 3, Word = 4, Dword = 6, Text = 8 };
struct DevmodeField {
    WORD id;
    WORD offset;   // from the DEVMODE start
    DevmodeFieldKind kind;
    WORD size;     // bytes
};
// A dmFields bit by setting id (kFirstFieldBitId..kLastFieldBitId); ids 43, 44, 45 and 56 have none.
struct DevmodeFieldBit {
    WORD id;
    WORD fieldId;   // the public field the bit stands for
    DWORD mask;     // DM_* bit
};
static_assert(sizeof(DevmodeField) == 8 && sizeof(DevmodeFieldBit) == 8);

// The rows in their stored order, ended by a row of id kFieldTableEnd.
constexpr WORD kFieldTableEnd = 0xFFFF;
extern const DevmodeField g_devmodeFieldTable[];
extern const DevmodeFieldBit g_devmodeFieldBitTable[];
const DevmodeField* FindDevmodeField(INT id);
const DevmodeFieldBit* FindDevmodeFieldBit(INT id);

// How a caller's type is matched against a definition's.
enum class SettingTypeClass { None, Scalar, String, Binary };
inline SettingTypeClass TypeClassOf(UINT type)
{
    switch (static_cast<SettingType>(type)) {
    case SettingType::Bool:
    case SettingType::UShort:
    case SettingType::Short:
    case SettingType::Int: return SettingTypeClass::Scalar;
    case SettingType::String: return SettingTypeClass::String;
    case SettingType::Binary: return SettingTypeClass::Binary;
    default: return SettingTypeClass::None;
    }
}

// Multiply-add over the UTF-16 units; NULL or "" gives 0.
DWORD DriverNameHash(const WCHAR* driverName);

// Builds the printer's default DEVMODE into zero-filled memory. FALSE for a NULL
// buffer (size query) or one below the needed size; *needed is set in every case.
// A buffer short of the pad but holding the unpadded block gets a smaller pad.
BOOL BuildDefaultDevmode(HANDLE printer, PRINTER_INFO_2W* printerInfo, DEVMODEW* buffer, DWORD bufferSize,
                         DWORD* needed);
// The full walk of a block of dmDriverExtra bytes that came from outside.
BOOL IsValidPrivateDevmode(const BYTE* block, DWORD driverExtra);
// dmSize + dmDriverExtra of the DEVMODE (0 for NULL); copied when the destination holds them.
DWORD CopyDevmode(DEVMODEW* destination, DWORD destinationSize, const DEVMODEW* devmode);

// Typed reads and writes of settings by id in one DEVMODE: public field, dmFields
// bit or private entry. Owns nothing; a NULL view or DEVMODE makes an empty
// accessor whose reads find nothing and whose writes are refused.
class DevmodeAccessor {
public:
    DevmodeAccessor(DefinitionView* view, DEVMODEW* devmode);

    // The quick check: dmDriverExtra >= 20, signature, size == dmDriverExtra, 20 + 4 x N <= size.
    BOOL IsValid() const;
    BOOL HasKey(INT id) const;
    // 1 when read from the DEVMODE, 0 otherwise (then a private id's default, when it fits).
    // Scalars come as a 32-bit value (outSize 4), strings and binaries as a pointer (outSize 8).
    // *type carries the caller's type in and the definition's out; *size gets the stored bytes.
    INT Get(INT id, void* out, UINT outSize, SettingType* type = nullptr, UINT* size = nullptr);
    INT GetInt(INT id, INT* fromDevmode = nullptr);
    INT GetInt(SettingId id, INT* fromDevmode = nullptr) { return GetInt(static_cast<INT>(id), fromDevmode); }
    // Never NULL; a text from the DEVMODE is NUL-terminated within its field.
    // *length: stored capacity in characters, 0 for the default.
    const WCHAR* GetString(INT id, UINT* length = nullptr, INT* fromDevmode = nullptr);
    const WCHAR* GetString(SettingId id, UINT* length = nullptr, INT* fromDevmode = nullptr)
    {
        return GetString(static_cast<INT>(id), length, fromDevmode);
    }
    const BYTE* GetBinary(INT id, UINT* size = nullptr, INT* fromDevmode = nullptr);
    // 1 done, 0 refused (the DEVMODE unchanged). Never adds a private entry.
    INT Set(INT id, const void* data, UINT size, SettingType type);
    INT Set(SettingId id, const void* data, UINT size, SettingType type)
    {
        return Set(static_cast<INT>(id), data, size, type);
    }
    INT SetInt(INT id, INT value);
    INT SetInt(SettingId id, INT value) { return SetInt(static_cast<INT>(id), value); }

    DefinitionView* View() const { return view_; }
    DEVMODEW* Devmode() const { return devmode_; }
    // The block's header and entries; NULL unless the quick check passes.
    const PrivateDevmodeHeader* Header() const;
    const PrivateDevmodeEntry* Entries() const;

private:
    const PrivateDevmodeEntry* FindEntry(INT id) const;
    // FindEntry in a block that passed the quick check.
    const PrivateDevmodeEntry* SearchEntry(INT id) const;
    // The item an entry points to, when its length word and data lie within the block
    // and its length suits the type; NULL otherwise.
    BYTE* CheckedItem(const PrivateDevmodeEntry& entry, SettingType type) const;

    DefinitionView* view_;
    DEVMODEW* devmode_;
    BYTE* block_;   // DEVMODE + dmSize, fixed at construction
};
