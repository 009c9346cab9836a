// DevmodeAccessor: settings by id in one DEVMODE. Every private read or write
// runs the quick block check first and bounds each item by the block size, so a
// damaged block yields "absent", never a read or write outside dmDriverExtra.
#include "common/devmode/private_devmode.h"

#include <cstring>

#include "common/database/definition_views.h"

namespace {

// Goes through memcpy because the callers pass plain byte positions, which need not be aligned for
// a WORD.
WORD ReadWord(const BYTE* at)
{
    WORD value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

void WriteWord(BYTE* at, WORD value) { std::memcpy(at, &value, sizeof(value)); }

void Deliver(void* out, const void* value, UINT bytes) { std::memcpy(out, value, bytes); }

constexpr ULONGLONG kZero = 0;

// The first four bytes of a caller's datum (fewer when it is shorter), zero-extended.
DWORD FirstBytes(const void* data, UINT size)
{
    // Starting from zero is what extends a short datum: the two bytes 34 12 give 0x1234. Sizes
    // above 4 are accepted, but the bytes after the fourth are ignored.
    DWORD value = 0;
    if (size >= 4)
        std::memcpy(&value, data, 4);   // the usual case, without a call
    else
        std::memcpy(&value, data, size);
    return value;
}

// Characters before a NUL within `limit`, or -1 when there is none.
INT TerminatedLength(const BYTE* text, UINT limit)
{
    // `limit` counts characters, not bytes, so up to 2 * limit bytes are read; callers halve their
    // byte sizes first.
    for (UINT i = 0; i < limit; ++i)
        if (ReadWord(text + 2 * i) == 0)
            return static_cast<INT>(i);
    return -1;
}

// The field of a row when it lies within dmSize; NULL otherwise.
BYTE* FieldOf(DEVMODEW* devmode, const DevmodeField& row)
{
    // dmSize is what the DEVMODE itself claims, and a shorter structure lacks the later fields. A
    // row at offset 70 with size 4 needs a dmSize of at least 74.
    if (static_cast<UINT>(row.offset) + row.size > devmode->dmSize)
        return nullptr;
    return reinterpret_cast<BYTE*>(devmode) + row.offset;
}

bool FieldsWordPresent(const DEVMODEW* devmode)
{
    return offsetof(DEVMODEW, dmFields) + sizeof(DWORD) <= devmode->dmSize;
}

}  // namespace

// Either both pointers are kept or neither is, so testing devmode_ alone also covers view_. The
// private block starts dmSize bytes in, right after the public part. block_ is computed from
// devmode_, so devmode_ must be declared before it in the class.
DevmodeAccessor::DevmodeAccessor(DefinitionView* view, DEVMODEW* devmode)
    : view_(devmode != nullptr ? view : nullptr),
      devmode_(view != nullptr ? devmode : nullptr),
      block_(devmode_ != nullptr ? reinterpret_cast<BYTE*>(devmode_) + devmode_->dmSize : nullptr)
{
}

BOOL DevmodeAccessor::IsValid() const
{
    // The header may be read only once dmDriverExtra is known to cover it, so this test has to
    // stay first.
    if (devmode_ == nullptr || devmode_->dmDriverExtra < sizeof(PrivateDevmodeHeader))
        return FALSE;
    // Items hold UTF-16 text: a block at an odd offset cannot be read as such.
    if ((devmode_->dmSize & 1) != 0)
        return FALSE;
    PrivateDevmodeHeader header;
    std::memcpy(&header, block_, sizeof(header));
    // The header must repeat dmDriverExtra exactly, and the whole entry table, 4 bytes per entry,
    // must fit. SearchEntry relies on this and does no bounds check of its own. Where the items
    // lie is not checked here but in CheckedItem.
    return std::memcmp(header.signature, kPrivateDevmodeSignature, 4) == 0 &&
           header.size == devmode_->dmDriverExtra &&
           kPrivateDevmodeEntriesOffset + 4u * header.entryCount <= header.size;
}

// The pointer leads into the caller's DEVMODE and is no copy; it is NULL when the block check
// fails.
const PrivateDevmodeHeader* DevmodeAccessor::Header() const
{
    return IsValid() ? reinterpret_cast<const PrivateDevmodeHeader*>(block_) : nullptr;
}

const PrivateDevmodeEntry* DevmodeAccessor::Entries() const
{
    return IsValid() ? reinterpret_cast<const PrivateDevmodeEntry*>(block_ + kPrivateDevmodeEntriesOffset) : nullptr;
}

// A binary search probing as glibc's bsearch does, so a caller's unsorted block
// gives the same entry as before; the id is compared by its low 16 bits.
const PrivateDevmodeEntry* DevmodeAccessor::FindEntry(INT id) const
{
    return IsValid() ? SearchEntry(id) : nullptr;
}

// The caller must have passed IsValid() already; Get has, and so skips the second check that
// FindEntry would make. Only the low 16 bits count, so id 0x10005 finds entry 5, which is why Get
// and Set also look at the definition's dataClass.
const PrivateDevmodeEntry* DevmodeAccessor::SearchEntry(INT id) const
{
    WORD count = ReadWord(block_ + offsetof(PrivateDevmodeHeader, entryCount));
    const BYTE* entries = block_ + kPrivateDevmodeEntriesOffset;
    auto key = static_cast<WORD>(id);
    size_t low = 0;
    size_t high = count;
    while (low < high) {
        // With 5 entries the first probe is index 2; a larger key then tries 4, and a smaller one
        // after that tries 3. If an id occurs twice, the entry probed first is returned.
        size_t middle = (low + high) / 2;
        WORD entryId = ReadWord(entries + middle * sizeof(PrivateDevmodeEntry));
        if (key < entryId) {
            high = middle;
        } else if (key > entryId) {
            low = middle + 1;
        } else {
            // 0xFFFF only marks the end; no setting has that id.
            if (entryId == kPrivateDevmodeEnd)
                return nullptr;
            return reinterpret_cast<const PrivateDevmodeEntry*>(entries + middle * sizeof(PrivateDevmodeEntry));
        }
    }
    return nullptr;
}

// Tells only that an entry exists; the item it refers to may still be rejected by CheckedItem.
BOOL DevmodeAccessor::HasKey(INT id) const { return FindEntry(id) != nullptr; }

// Returns the item's length word, with the data 2 bytes further on, or NULL when the item does not
// fit the block or is too short for its type. The block must have passed IsValid().
BYTE* DevmodeAccessor::CheckedItem(const PrivateDevmodeEntry& entry, SettingType type) const
{
    DWORD size = devmode_->dmDriverExtra;
    WORD count = ReadWord(block_ + offsetof(PrivateDevmodeHeader, entryCount));
    // The entry's second word counts 2-byte units: a stored 0x20 means byte 64 of the block. Items
    // therefore start at even offsets, and the DWORD holds the doubled value without loss.
    DWORD offset = 2u * ReadWord(reinterpret_cast<const BYTE*>(&entry) + 2);
    // Items follow the entries; the length word and the data must lie within the block.
    if (offset < kPrivateDevmodeEntriesOffset + 4u * count || offset + 2 > size)
        return nullptr;
    WORD length = ReadWord(block_ + offset);
    // The length is in bytes and leaves out its own word. In a block of 100 bytes, an item at
    // offset 90 may have length 8 (90 + 2 + 8 = 100) but not 9.
    if (length == 0 || offset + 2u + length > size)
        return nullptr;
    if (type == SettingType::Int && length < 4)
        return nullptr;
    if (type == SettingType::String && length < 2)
        return nullptr;
    return block_ + offset;
}

// Returns 1 only when the value came from the DEVMODE. A definition's default may be delivered
// along with a result of 0, so `out` can be filled either way. Strings and binary data come back
// as an 8-byte pointer into the DEVMODE or the definition, not as a copy.
INT DevmodeAccessor::Get(INT id, void* out, UINT outSize, SettingType* type, UINT* size)
{
    if (size != nullptr)
        *size = 0;
    if (out != nullptr && outSize == 4)
        Deliver(out, &kZero, 4);   // the common sizes without a memset call
    else if (out != nullptr && outSize == 8)
        Deliver(out, &kZero, 8);
    else if (out != nullptr && outSize != 0)
        std::memset(out, 0, outSize);
    if (devmode_ == nullptr)
        return 0;

    // Public fields and the dmFields bits are answered before IsValid(), so they can be read from
    // a DEVMODE that has no private block. They ignore the `type` argument and have no default.
    if (IsPublicFieldId(id)) {
        const DevmodeField* row = FindDevmodeField(id);
        if (row == nullptr || out == nullptr)
            return 0;
        BYTE* field = FieldOf(devmode_, *row);
        if (field == nullptr)
            return 0;
        if (row->kind == DevmodeFieldKind::Short || row->kind == DevmodeFieldKind::Word) {
            if (outSize != 4)
                return 0;
            INT value = static_cast<SHORT>(ReadWord(field));   // WORD fields sign-extended too
            Deliver(out, &value, 4);
            if (size != nullptr)
                *size = 4;
            return 1;
        }
        if (row->kind == DevmodeFieldKind::Dword) {
            if (outSize != 4)
                return 0;
            Deliver(out, field, 4);
            if (size != nullptr)
                *size = 4;
            return 1;
        }
        if (row->kind == DevmodeFieldKind::Text) {
            // A name without its NUL (a foreign DEVMODE) is not handed out.
            if (outSize != 8 || TerminatedLength(field, row->size / 2) < 0)
                return 0;
            const WCHAR* text = reinterpret_cast<const WCHAR*>(field);
            Deliver(out, &text, 8);
            // This is the size of the whole field in bytes, not the length of the name in it.
            if (size != nullptr)
                *size = row->size;
            return 1;
        }
        return 0;
    }

    if (IsFieldBitId(id)) {
        const DevmodeFieldBit* row = FindDevmodeFieldBit(id);
        if (out == nullptr || outSize != 4 || row == nullptr || !FieldsWordPresent(devmode_))
            return 0;
        INT value = (devmode_->dmFields & row->mask) != 0 ? 1 : 0;
        Deliver(out, &value, 4);
        if (size != nullptr)
            *size = 4;
        return 1;
    }

    // Without a valid block the default is not delivered either: `out` stays zeroed.
    if (!IsValid())
        return 0;
    FunctionData* definition = view_->Find(id);
    if (definition == nullptr)
        return 0;
    SettingTypeClass typeClass = TypeClassOf(definition->type);
    auto definitionType = static_cast<SettingType>(definition->type);
    bool found = false;
    // Only document settings live in the block; another class sharing the low word is not theirs.
    if (definition->dataClass == 0 && (type == nullptr || TypeClassOf(static_cast<UINT>(*type)) == typeClass) &&
        outSize >= (typeClass == SettingTypeClass::Scalar ? 4u : 8u) && out != nullptr) {
        if (const PrivateDevmodeEntry* entry = SearchEntry(id)) {
            if (type != nullptr)
                *type = definitionType;
            // For Bool, UShort and Short this word is the value itself; for Int, String and Binary
            // it is the item's offset, which CheckedItem decodes. A stored 0xFFFF reads as 65535
            // for UShort and -1 for Short.
            WORD stored = ReadWord(reinterpret_cast<const BYTE*>(entry) + 2);
            INT value = 0;
            switch (definitionType) {
            case SettingType::Bool:
            case SettingType::UShort:
                value = stored;
                Deliver(out, &value, 4);
                found = true;
                break;
            case SettingType::Short:
                value = static_cast<SHORT>(stored);
                Deliver(out, &value, 4);
                found = true;
                break;
            case SettingType::Int:
                if (BYTE* item = CheckedItem(*entry, definitionType)) {
                    Deliver(out, item + 2, 4);
                    found = true;
                }
                break;
            case SettingType::String:
            case SettingType::Binary:
                if (BYTE* item = CheckedItem(*entry, definitionType)) {
                    WORD length = ReadWord(item);
                    // A text must end within both its stored length and its definition's capacity.
                    if (definitionType == SettingType::String) {
                        // dataSize counts characters here. An item of 20 bytes with a dataSize of
                        // 8 must have its NUL among the first 8 characters. Otherwise the break
                        // leaves the switch with `found` still false, and the default is used.
                        UINT limit = length / 2u < definition->dataSize ? length / 2u : definition->dataSize;
                        if (TerminatedLength(item + 2, limit) < 0)
                            break;
                    }
                    BYTE* data = item + 2;
                    Deliver(out, &data, 8);
                    value = length;
                    found = true;
                }
                break;
            default: break;
            }
            if (found) {
                if (size != nullptr)
                    *size = (typeClass == SettingTypeClass::Scalar) ? 4u : static_cast<UINT>(value);
                return 1;
            }
        }
    }

    // The definition's default, when it fits the out buffer and is of the kind the
    // caller asked for (a Bool default is no string pointer); the out size stays 0.
    if (out == nullptr || (type != nullptr && TypeClassOf(static_cast<UINT>(*type)) != typeClass))
        return 0;
    // Reached when the entry is missing, its item is rejected or the definition is of another
    // class. Strings and binary data hand out the pointer held in the definition.
    switch (definitionType) {
    case SettingType::Bool:
    case SettingType::Int:
    case SettingType::UShort:
    case SettingType::Short:
        if (outSize >= 4) {
            INT value = view_->GetDefault(id);
            Deliver(out, &value, 4);
        }
        break;
    case SettingType::String:
    case SettingType::Binary:
        if (outSize >= 8)
            Deliver(out, &definition->defaultValue.raw, 8);
        break;
    default: break;
    }
    return 0;
}

// Asks for the scalar class, so Bool, Short and UShort settings are read as well. With neither a
// stored value nor a default the answer is 0; `fromDevmode` tells a stored 0 from that.
INT DevmodeAccessor::GetInt(INT id, INT* fromDevmode)
{
    INT value = 0;
    SettingType type = SettingType::Int;
    INT result = Get(id, &value, sizeof(value), &type, nullptr);
    if (fromDevmode != nullptr)
        *fromDevmode = result;
    return value;
}

// Never returns NULL. `length` receives a capacity in characters, not the length of the text, and
// stays 0 when the text is a default.
const WCHAR* DevmodeAccessor::GetString(INT id, UINT* length, INT* fromDevmode)
{
    const WCHAR* text = nullptr;
    SettingType type = SettingType::String;
    UINT size = 0;
    INT result = Get(id, &text, sizeof(text), &type, &size);
    if (fromDevmode != nullptr)
        *fromDevmode = result;
    if (length != nullptr) {
        *length = 0;
        if (result == 1) {
            // The capacity the text was found terminated in.
            UINT capacity = size / 2;
            if (!IsPublicFieldId(id)) {
                FunctionData* definition = view_->Find(id);
                if (definition != nullptr && definition->dataSize < capacity)
                    capacity = definition->dataSize;
            }
            *length = capacity;
        }
    }
    return text != nullptr ? text : u"";
}

// A default comes back as a pointer with size 0, so a non-NULL result alone does not mean there
// are bytes to read.
const BYTE* DevmodeAccessor::GetBinary(INT id, UINT* size, INT* fromDevmode)
{
    const BYTE* data = nullptr;
    SettingType type = SettingType::Binary;
    UINT stored = 0;
    INT result = Get(id, &data, sizeof(data), &type, &stored);
    if (fromDevmode != nullptr)
        *fromDevmode = result;
    if (size != nullptr)
        *size = result == 1 ? stored : 0;
    return data;
}

// Changes values in place and returns 1 on success. It adds no entry and moves no item, so a
// setting without an entry cannot be stored. Unlike Get, it needs a definition even for public
// fields.
INT DevmodeAccessor::Set(INT id, const void* data, UINT size, SettingType type)
{
    if (devmode_ == nullptr)
        return 0;
    FunctionData* definition = view_->Find(id);
    if (definition == nullptr || definition->dataMode == 1)
        return 0;
    SettingTypeClass typeClass = TypeClassOf(definition->type);
    if (typeClass == SettingTypeClass::None || TypeClassOf(static_cast<UINT>(type)) != typeClass)
        return 0;
    // In bytes: a string with a dataSize of 32 may bring 64. Longer data is refused here rather
    // than cut; the cuts further down serve fields and items smaller than that.
    ULONGLONG capacity = typeClass == SettingTypeClass::Scalar   ? 4ull
                         : typeClass == SettingTypeClass::String ? 2ull * definition->dataSize
                                                                 : definition->dataSize;
    if (data == nullptr || size == 0 || size > capacity)
        return 0;

    if (IsPublicFieldId(id)) {
        const DevmodeField* row = FindDevmodeField(id);
        BYTE* field = row != nullptr ? FieldOf(devmode_, *row) : nullptr;
        if (field == nullptr)
            return 0;
        switch (row->kind) {
        case DevmodeFieldKind::Short:
        case DevmodeFieldKind::Word: WriteWord(field, static_cast<WORD>(FirstBytes(data, size))); return 1;
        case DevmodeFieldKind::Dword: {
            DWORD value = FirstBytes(data, size);
            std::memcpy(field, &value, 4);
            return 1;
        }
        case DevmodeFieldKind::Text: {
            // Both of these fields are 32 characters long, the size of `copy` below, which is
            // written over the field whole.
            if (id != static_cast<INT>(SettingId::DeviceName) && id != static_cast<INT>(SettingId::FormName))
                return 0;
            if (data == field)
                return 1;
            // Up to the NUL, within the caller's bytes, cut to 31 characters.
            UINT limit = size / 2 < CCHFORMNAME - 1 ? size / 2 : CCHFORMNAME - 1;
            WCHAR copy[CCHFORMNAME] = {};
            const auto* source = static_cast<const BYTE*>(data);
            // The assignment stores each character before testing it, so the NUL ends the loop.
            // The rest of `copy` is already zero, which clears what an older, longer name left in
            // the field.
            for (UINT i = 0; i < limit && (copy[i] = static_cast<WCHAR>(ReadWord(source + 2 * i))) != 0; ++i) {
            }
            std::memcpy(field, copy, sizeof(copy));
            return 1;
        }
        default: return 0;
        }
    }

    if (IsFieldBitId(id)) {
        const DevmodeFieldBit* row = FindDevmodeFieldBit(id);
        if (row == nullptr || !FieldsWordPresent(devmode_))
            return 0;
        // Whatever is nonzero in the first four bytes sets the bit, not just 1; the other bits of
        // dmFields are kept.
        if (FirstBytes(data, size) != 0)
            devmode_->dmFields |= row->mask;
        else
            devmode_->dmFields &= ~row->mask;
        return 1;
    }

    if (definition->dataClass != 0)
        return 0;
    const PrivateDevmodeEntry* found = FindEntry(id);
    if (found == nullptr)
        return 0;
    auto* entry = reinterpret_cast<BYTE*>(const_cast<PrivateDevmodeEntry*>(found));
    auto definitionType = static_cast<SettingType>(definition->type);
    switch (definitionType) {
    case SettingType::Bool:
    case SettingType::UShort:
    case SettingType::Short: WriteWord(entry + 2, static_cast<WORD>(FirstBytes(data, size))); return 1;
    case SettingType::Int: {
        BYTE* item = CheckedItem(*found, definitionType);
        if (item == nullptr)
            return 0;
        DWORD value = FirstBytes(data, size);
        std::memcpy(item + 2, &value, 4);
        return 1;
    }
    case SettingType::String: {
        BYTE* item = CheckedItem(*found, definitionType);
        if (item == nullptr)
            return 0;
        WORD length = ReadWord(item);
        if (data == item + 2)
            return 1;
        // Cut to the item's capacity less the NUL; the source is read within its size only.
        UINT limit = length / 2u - 1u;
        const auto* source = static_cast<const BYTE*>(data);
        UINT count = 0;
        while (count < limit && count < size / 2 && ReadWord(source + 2 * count) != 0)
            ++count;
        // The source may itself lie in this block, so the ranges can overlap and memmove is
        // needed. The length word keeps the item's capacity, which leaves room for a longer text
        // later.
        std::memmove(item + 2, source, 2 * count);
        WriteWord(item + 2 + 2 * count, 0);
        return 1;
    }
    case SettingType::Binary: {
        BYTE* item = CheckedItem(*found, definitionType);
        if (item == nullptr)
            return 0;
        WORD length = ReadWord(item);
        // Writes at most the item's own length. Shorter data leaves the remaining bytes and the
        // length word as they were.
        std::memmove(item + 2, data, size < length ? size : length);
        return 1;
    }
    default: return 0;
    }
}

// Passes as a scalar, so it also serves 16-bit settings, which keep only the low word: 70000 is
// stored as 4464.
INT DevmodeAccessor::SetInt(INT id, INT value) { return Set(id, &value, sizeof(value), SettingType::Int); }
