// DevmodeHolder: the working DEVMODE, its sources, and the fit back into a
// caller's layout. A caller's DEVMODE is taken only when its private block
// passes the full check; its values then pass DevmodeHolder::MergeValue one by one.
#include "common/devmode/devmode_holder.h"

#include <winreg.h>

#include <cstring>

#include "common/database/definition_views.h"
#include "common/database/driver_data.h"
#include "common/database/hook_registry.h"
#include "common/paper/paper_info.h"
#include "common/services/driver_lock.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"

namespace {

// Goes through memcpy because a private block starts at dmSize, a value set by whoever made the
// DEVMODE, so a word in it need not be aligned.
WORD ReadWord(const BYTE* at)
{
    WORD value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

void WriteWord(BYTE* at, WORD value) { std::memcpy(at, &value, sizeof(value)); }

// Items are addressed in 16-bit units, so each one must begin at an even offset: 5 bytes take 6,
// and 6 stay 6.
DWORD RoundEven(DWORD bytes) { return (bytes + 1) & ~1u; }

// Uses the DEVMODE's own dmSize and not sizeof(DEVMODEW), since a caller's public part may be
// shorter or longer than ours.
const BYTE* PrivateBlock(const DEVMODEW* devmode) { return reinterpret_cast<const BYTE*>(devmode) + devmode->dmSize; }

// The null test comes first because PrivateBlock reads dmSize. A missing DEVMODE thus counts as
// invalid, and callers can pass pDevMode unchecked.
BOOL HasValidPrivateBlock(const DEVMODEW* devmode)
{
    return devmode != nullptr && IsValidPrivateDevmode(PrivateBlock(devmode), devmode->dmDriverExtra);
}

// A source's DEVMODE copied out when its private block passes the full check.
BOOL CopyValidDevmode(const DEVMODEW* source, DEVMODEW* buffer, DWORD bufferSize, DWORD* needed, bool* usable)
{
    *usable = HasValidPrivateBlock(source);
    // `usable` and the result answer different questions: with usable false the caller goes on to
    // the defaults, with usable true it returns this result even when it is FALSE. `needed` is
    // left alone for an unusable source, and the defaults path sets it later.
    if (!*usable)
        return FALSE;
    DWORD size = CopyDevmode(nullptr, 0, source);
    if (needed != nullptr)
        *needed = size;
    // A valid source with no buffer, or one that is too small, ends here with the size already
    // reported, so nothing is ever copied in part.
    if (buffer == nullptr || bufferSize < size)
        return FALSE;
    CopyDevmode(buffer, bufferSize, source);
    return TRUE;
}

// A definition's range, when it has one: either bound non-zero (0..0 means none).
bool WithinRange(const FunctionData& definition, INT value)
{
    if (definition.lower == 0 && definition.upper == 0)
        return true;
    // Both bounds belong to the range: with 1..99, the value 99 is taken and 100 is refused.
    return value >= definition.lower && value <= definition.upper;
}

// A missing or empty list matches nothing, so a caller for whom "no list" means "no limit" has to
// look at listCount first, as MergeValue does.
bool InList(const FunctionData& definition, INT value)
{
    for (UINT i = 0; definition.list != nullptr && i < definition.listCount; ++i)
        if (definition.list[i] == value)
            return true;
    return false;
}

// The CRT character classes of CharType 1..11 on one UTF-16 unit; other types test nothing.
bool PassesCharType(UINT charType, WCHAR c)
{
    // Type 11 is kept out of this branch so that a unit from 0x80 up reaches the second switch,
    // where c < 0x80 refuses it.
    if (c >= 0x80 && charType != 11) {
        // Only ASCII has classes the driver relies on; other units pass the
        // printable and alphabetic classes as the wide CRT classes them.
        switch (charType) {
        case 5:
        case 6:
        case 9: return true;
        case 1:
        case 2:
        case 3:
        case 4:
        case 7:
        case 8:
        case 10: return false;
        default: return true;
        }
    }
    switch (charType) {
    case 1: return c >= u'0' && c <= u'9';
    case 2: return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    case 3: return c >= u'a' && c <= u'z';
    case 4: return c >= u'A' && c <= u'Z';
    case 5: return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    case 6: return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    case 7: return c == u' ' || (c >= 0x09 && c <= 0x0D);
    // Printable ASCII that is neither a space, a letter nor a digit: '!' passes, 'a' and ' ' do
    // not. The inner call asks for class 6, which does not recurse further.
    case 8: return c > 0x20 && c < 0x7F && !PassesCharType(6, c);
    case 9: return c >= 0x20 && c < 0x7F;
    case 10: return c < 0x20 || c == 0x7F;
    case 11: return c < 0x80;
    default: return true;
    }
}

// Checks length, character class and prohibited characters in that order. An empty string passes
// once its NUL is found within the limit, because the loop over its characters never runs.
bool PassesStringCondition(const FunctionData& definition, const WCHAR* text, UINT storedChars)
{
    // The NUL must lie within the stored field and the definition's capacity (0 fails).
    UINT limit = storedChars < definition.dataSize ? storedChars : definition.dataSize;
    UINT length = 0;
    // With 16 stored units and a dataSize of 10 the limit is 10, so the longest text that passes
    // has 9 units plus its NUL. The scan never reads past the stored field, even when the text has
    // no NUL.
    while (length < limit && text[length] != 0)
        ++length;
    if (length == limit)
        return false;
    // A maxChar of 0 sets no cap of its own; the limit above still holds.
    if (definition.maxChar > 0 && length > definition.maxChar)
        return false;
    for (UINT i = 0; i < length; ++i) {
        // A charType outside 1..11 skips the class test, but the prohibited characters still
        // apply.
        if (definition.charType >= 1 && definition.charType <= 11 && !PassesCharType(definition.charType, text[i]))
            return false;
        for (const WCHAR* p = definition.prohibitionChar; p != nullptr && *p != 0; ++p)
            if (*p == text[i])
                return false;
    }
    return true;
}

// The printer's PRINTER_INFO_8W (its global DEVMODE) in new memory, or NULL.
BYTE* QueryPrinterInfo8(HANDLE printer)
{
    DWORD size = 0;
    // This first call only asks for the size. If it leaves size at 0, or below the fixed
    // structure, nothing is allocated and the result is NULL.
    GetPrinterW(printer, 8, nullptr, 0, &size);
    auto* level8 = size >= sizeof(PRINTER_INFO_8W) ? static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, size)) : nullptr;
    // The settings can change between the two calls, so the second may still fail; the block is
    // then freed here and the caller sees only NULL. On success the caller frees it.
    if (level8 != nullptr && !GetPrinterW(printer, 8, level8, size, &size)) {
        MemFree(level8);
        level8 = nullptr;
    }
    return level8;
}

// Fills the form list of the printer (EnumFormsW level 1); NULL when there is none.
FORM_INFO_1W* EnumPrinterForms(HANDLE printer, DWORD* count)
{
    DWORD needed = 0;
    *count = 0;
    // Sizing call: without a buffer, only `needed` matters. A printer without forms leaves it at
    // 0.
    EnumFormsW(printer, 1, nullptr, 0, &needed, count);
    if (needed == 0)
        return nullptr;
    auto* forms = static_cast<FORM_INFO_1W*>(MemAlloc(GMEM_ZEROINIT, needed));
    if (forms == nullptr)
        return nullptr;
    // On failure the count goes back to 0, so a caller that loops up to the count never touches
    // the NULL list.
    if (!EnumFormsW(printer, 1, reinterpret_cast<LPBYTE>(forms), needed, &needed, count)) {
        *count = 0;
        MemFree(forms);
        return nullptr;
    }
    return forms;
}

}  // namespace

// Tries the requested source and falls back to the built defaults when that source is missing or
// fails the check. With a NULL buffer it serves as a size query.
BOOL GetSourceDevmode(HANDLE printer, PRINTER_INFO_2W* printerInfo, DevmodeSource source, DEVMODEW* buffer,
                      DWORD bufferSize, DWORD* needed)
{
    bool usable = false;
    if (source == DevmodeSource::GlobalDevmode) {
        BYTE* level8 = QueryPrinterInfo8(printer);
        BOOL result = FALSE;
        if (level8 != nullptr) {
            // pDevMode points into the level 8 memory, so the copy has to be finished before that
            // memory is freed.
            result = CopyValidDevmode(reinterpret_cast<PRINTER_INFO_8W*>(level8)->pDevMode, buffer, bufferSize, needed,
                                      &usable);
            MemFree(level8);
        }
        // A usable source decides the outcome even when the buffer was too small: the caller gets
        // FALSE with that source's size, not defaults of another size.
        if (usable)
            return result;
    } else if (source == DevmodeSource::PrinterDevmode && printerInfo != nullptr) {
        BOOL result = CopyValidDevmode(printerInfo->pDevMode, buffer, bufferSize, needed, &usable);
        if (usable)
            return result;
    }
    DWORD size = 0;
    // Asks for the size first, so `needed` is set even when no buffer was passed. A size of 0
    // means the definitions could not be laid out.
    BuildDefaultDevmode(printer, printerInfo, nullptr, 0, &size);
    if (needed != nullptr)
        *needed = size;
    if (buffer == nullptr || size == 0 || bufferSize < size)
        return FALSE;
    return BuildDefaultDevmode(printer, printerInfo, buffer, bufferSize, needed);
}

// Builds the defaults once for size and once for content, then stores both under the printer's
// data. It gives up silently when the defaults cannot be built or memory runs out.
void StoreDefaultDevmode(HANDLE printer, PRINTER_INFO_2W* printerInfo)
{
    DWORD size = 0;
    BuildDefaultDevmode(printer, printerInfo, nullptr, 0, &size);
    if (size == 0)
        return;
    auto* devmode = static_cast<DEVMODEW*>(MemAlloc(GMEM_ZEROINIT, size));
    if (devmode == nullptr)
        return;
    if (BuildDefaultDevmode(printer, printerInfo, devmode, size, &size)) {
        // The size value and the length of the binary value come from the same variable, so the
        // two entries agree.
        SetPrinterDataW(printer, const_cast<LPWSTR>(kDevmodeSizeValue), REG_DWORD, reinterpret_cast<LPBYTE>(&size),
                        sizeof(size));
        SetPrinterDataW(printer, const_cast<LPWSTR>(kDriverDefaultDevmodeValue), REG_BINARY,
                        reinterpret_cast<LPBYTE>(devmode), size);
    }
    MemFree(devmode);
}

namespace {

// A DEVMODE's bytes in new zero-filled memory, or NULL.
DEVMODEW* NewCopy(const DEVMODEW* source)
{
    // CopyDevmode returns 0 for a NULL source, which makes this return NULL without allocating.
    // The caller owns the result and releases it with MemFree.
    DWORD size = CopyDevmode(nullptr, 0, source);
    auto* copy = size != 0 ? static_cast<DEVMODEW*>(MemAlloc(GMEM_ZEROINIT, size)) : nullptr;
    if (copy != nullptr)
        CopyDevmode(copy, size, source);
    return copy;
}

void WriteDriverHash(DEVMODEW* devmode, DWORD hash)
{
    // The hash is found through dmSize and copied bytewise, as the block may be unaligned. The
    // DEVMODE must already have a private block that holds a whole header.
    std::memcpy(reinterpret_cast<BYTE*>(devmode) + devmode->dmSize + offsetof(PrivateDevmodeHeader, driverHash), &hash,
                sizeof(hash));
}

// The builder's default DEVMODE in new zero-filled memory, or NULL.
DEVMODEW* BuildNewDefaultDevmode(HANDLE printer, PRINTER_INFO_2W* printerInfo)
{
    DWORD size = 0;
    BuildDefaultDevmode(printer, printerInfo, nullptr, 0, &size);
    auto* devmode = size != 0 ? static_cast<DEVMODEW*>(MemAlloc(GMEM_ZEROINIT, size)) : nullptr;
    if (devmode != nullptr && !BuildDefaultDevmode(printer, printerInfo, devmode, size, &size)) {
        MemFree(devmode);
        devmode = nullptr;
    }
    return devmode;
}

// The printer's default DEVMODE in new zero-filled memory, or NULL. The first build
// on a node leaves a copy in it without the printer's name and driver hash; later ones
// copy that and write the printer's own, byte for byte what the builder writes. A copy
// is kept only from definitions that were read whole, and only on the printer's current
// node (the one the builder's own view finds).
DEVMODEW* NewDefaultDevmode(HANDLE printer, PRINTER_INFO_2W* printerInfo, DriverData* node)
{
    // Without a node there is nowhere to keep a copy, so each call builds anew.
    if (node == nullptr)
        return BuildNewDefaultDevmode(printer, printerInfo);
    EnterDriverLock();
    // The lock covers both the test and the filling, so two threads cannot each store a copy. A
    // retired node comes this way even when it holds a copy, because that copy may no longer match
    // the definitions.
    if (node->retired || node->defaultDevmode == nullptr) {
        DEVMODEW* devmode = BuildNewDefaultDevmode(printer, printerInfo);
        // The node is examined again after the build. The test for an empty slot matters for a
        // retired node with a copy, and it keeps an existing pointer from being overwritten and
        // its memory lost.
        if (devmode != nullptr && !node->retired && node->arena != nullptr && node->defaultDevmode == nullptr) {
            // When this second copy cannot be allocated, the caller still gets its DEVMODE; only
            // the saving for later calls is lost.
            if (DEVMODEW* kept = NewCopy(devmode)) {
                // The whole name field is cleared, not just its first unit. A later, shorter
                // printer name then leaves zeros behind it, as it does in a freshly built DEVMODE.
                std::memset(kept->dmDeviceName, 0, sizeof(kept->dmDeviceName));
                WriteDriverHash(kept, 0);
                node->defaultDevmode = kept;
            }
        }
        LeaveDriverLock();
        return devmode;
    }
    // Copied under the lock: a run of the definition hooks drops the kept copy.
    DEVMODEW* devmode = NewCopy(node->defaultDevmode);
    // From here on the copy belongs to this call alone, so the name and the hash can be written
    // without the lock.
    LeaveDriverLock();
    if (devmode == nullptr)
        return nullptr;
    if (printerInfo != nullptr && printerInfo->pPrinterName != nullptr)
        lstrcpynW(devmode->dmDeviceName, printerInfo->pPrinterName, CCHDEVICENAME);
    // Without the printer's own hash, Merge would find it different from a stored DEVMODE's and
    // skip the private settings.
    WriteDriverHash(devmode, DriverNameHash(printerInfo != nullptr ? printerInfo->pDriverName : nullptr));
    return devmode;
}

// A source's DEVMODE in new zero-filled memory when its private block passes the
// full check, else the defaults; NULL when memory ran out.
DEVMODEW* FetchDevmode(HANDLE printer, PRINTER_INFO_2W* printerInfo, DevmodeSource source, DriverData* node)
{
    if (source == DevmodeSource::GlobalDevmode) {
        if (BYTE* level8 = QueryPrinterInfo8(printer)) {
            const DEVMODEW* global = reinterpret_cast<PRINTER_INFO_8W*>(level8)->pDevMode;
            // The verdict is kept in a variable because `global` points into level8, which is
            // freed before the verdict is used for the return.
            bool usable = HasValidPrivateBlock(global);
            DEVMODEW* copy = usable ? NewCopy(global) : nullptr;
            MemFree(level8);
            // A usable source whose copy could not be allocated gives NULL here, not the defaults,
            // so running out of memory is not mistaken for a missing source.
            if (usable)
                return copy;
        }
    } else if (source == DevmodeSource::PrinterDevmode && printerInfo != nullptr &&
               HasValidPrivateBlock(printerInfo->pDevMode)) {
        return NewCopy(printerInfo->pDevMode);
    }
    return NewDefaultDevmode(printer, printerInfo, node);
}

}  // namespace

// Layers three sets of values, and the later ones win: the defaults, then the chosen source, then
// the caller's DEVMODE. The working DEVMODE keeps the default layout throughout; the other two
// only supply values through Merge.
BOOL DevmodeHolder::Init(HANDLE printer, PRINTER_INFO_2W* printerInfo, const DEVMODEW* devmode, DevmodeSource source)
{
    if (printer == nullptr)
        return FALSE;
    // A holder can be initialised again, so whatever an earlier Init or Clone left is released
    // first.
    Free();
    this->printer = printer;
    view = new DefinitionView(printer, printerInfo);
    this->devmode = FetchDevmode(printer, printerInfo, DevmodeSource::Defaults, view->Node());
    // TRUE here does not promise a DEVMODE: after a failed build the view exists but devmode and
    // accessor are null. Callers have to test them.
    if (this->devmode == nullptr)
        return TRUE;
    accessor = new DevmodeAccessor(view, this->devmode);

    // While this flag is set, MergePublicFields keeps the PaperInfo, so the two merges below load
    // the printer's papers at most once.
    initializing_ = true;
    if (source != DevmodeSource::Defaults) {
        // FetchDevmode itself falls back to the defaults when the source is unusable, and then
        // this merge just meets the default values again.
        if (DEVMODEW* base = FetchDevmode(printer, printerInfo, source, view->Node())) {
            DevmodeAccessor incoming(view, base);
            Merge(printer, printerInfo, &incoming);
            MemFree(base);
        }
    }
    // A caller's DEVMODE that fails the full check is ignored whole, public fields included.
    if (HasValidPrivateBlock(devmode)) {
        // The cast only satisfies the accessor's constructor: Merge reads from `incoming` and
        // writes through the holder's own accessor.
        DevmodeAccessor incoming(view, const_cast<DEVMODEW*>(devmode));
        Merge(printer, printerInfo, &incoming);
    }
    initializing_ = false;
    DropPapers();
    return TRUE;
}

// Copies the bytes of the other DEVMODE, but builds a new view and accessor, so either holder can
// be freed without harm to the other.
void DevmodeHolder::Clone(const DevmodeHolder& other)
{
    // The self test is needed because Free would destroy the very DEVMODE about to be copied. A
    // source without a DEVMODE leaves this holder as it was.
    if (other.devmode == nullptr || &other == this)
        return;
    Free();
    printer = other.printer;
    DWORD size = CopyDevmode(nullptr, 0, other.devmode);
    devmode = static_cast<DEVMODEW*>(MemAlloc(GMEM_ZEROINIT, size));
    if (devmode != nullptr)
        CopyDevmode(devmode, size, other.devmode);
    // A holder does not keep its PRINTER_INFO_2W, so it is fetched anew for the view and freed
    // straight after. The view is built even when this returns NULL.
    PRINTER_INFO_2W* printerInfo = GetPrinterInfo2(printer);
    view = new DefinitionView(printer, printerInfo);
    if (printerInfo != nullptr)
        MemFree(printerInfo);
    if (devmode != nullptr)
        accessor = new DevmodeAccessor(view, devmode);
}

// Can be called repeatedly: each pointer is nulled after its release, which the destructor relies
// on after an explicit call. The printer handle is not owned and is neither closed nor cleared.
void DevmodeHolder::Free()
{
    DropPapers();
    if (devmode != nullptr)
        MemFree(devmode);
    devmode = nullptr;
    // The accessor was made over the view, so it is deleted before it.
    delete accessor;
    accessor = nullptr;
    delete view;
    view = nullptr;
}

INT DevmodeHolder::SetString(INT id, const WCHAR* text)
{
    if (accessor == nullptr || text == nullptr)
        return 0;
    // The byte count includes the NUL: "A4" gives (2 + 1) * 2 = 6 bytes.
    UINT bytes = (static_cast<UINT>(lstrlenW(text)) + 1) * sizeof(WCHAR);
    return accessor->Set(id, text, bytes, SettingType::String);
}

INT DevmodeHolder::SetInt(INT id, INT value) { return accessor != nullptr ? accessor->SetInt(id, value) : 0; }

// Public fields are merged whichever driver the incoming DEVMODE belongs to. The private values
// and the fix-up hook need equal driver hashes, so a foreign DEVMODE can still bring its copies or
// orientation.
void DevmodeHolder::Merge(HANDLE printer, PRINTER_INFO_2W* printerInfo, DevmodeAccessor* incoming)
{
    if (printer == nullptr || accessor == nullptr || incoming == nullptr || incoming->Devmode() == nullptr)
        return;
    MergePublicFields(printer, printerInfo, incoming);

    // Private settings of another driver are never taken.
    const DEVMODEW* other = incoming->Devmode();
    // Both blocks must hold a whole header before the hashes inside them are read.
    if (other->dmDriverExtra < sizeof(PrivateDevmodeHeader) || devmode->dmDriverExtra < sizeof(PrivateDevmodeHeader))
        return;
    DWORD ownHash;
    DWORD otherHash;
    std::memcpy(&ownHash, PrivateBlock(devmode) + offsetof(PrivateDevmodeHeader, driverHash), sizeof(DWORD));
    std::memcpy(&otherHash, PrivateBlock(other) + offsetof(PrivateDevmodeHeader, driverHash), sizeof(DWORD));
    // Leaving here also skips the fix-up hook, which therefore runs only after a merge from the
    // same driver.
    if (ownHash != otherHash)
        return;

    // A block equal to ours byte for byte would only write back the bytes that are there.
    bool sameBlock = other->dmDriverExtra == devmode->dmDriverExtra &&
                     std::memcmp(PrivateBlock(other), PrivateBlock(devmode), devmode->dmDriverExtra) == 0;
    // Merged values change neither the header nor an entry's id, so both are read once;
    // an id the incoming block lacks merges nothing.
    const PrivateDevmodeHeader* header = accessor->Header();
    const PrivateDevmodeEntry* entries = accessor->Entries();
    // Walks our own entries, not the incoming ones, so an id that only the incoming block has is
    // never added. An identical block skips the loop but still reaches the hook, since the public
    // fields may have changed.
    for (WORD i = 0; !sameBlock && header != nullptr && i < header->entryCount; ++i) {
        WORD id = ReadWord(reinterpret_cast<const BYTE*>(entries + i));
        if (id == kPrivateDevmodeEnd)
            break;
        MergeValue(id, incoming);
    }

    if (DevmodeFixupHook fixup = GetHook<HookSlot::DevmodeFixup>(0))
        fixup(printer, printerInfo, view, accessor);
}

// First merges the field bits together with their simple values, then resolves the form name, then
// the paper size. That order matters: a matched form can switch on the paper size bit that the
// last step tests.
void DevmodeHolder::MergePublicFields(HANDLE printer, PRINTER_INFO_2W* printerInfo, DevmodeAccessor* incoming)
{
    for (const DevmodeFieldBit* row = g_devmodeFieldBitTable; row->id != kFieldTableEnd; ++row) {
        if (const FunctionData* definition = view->Find(row->id)) {
            // For a definition with dataMode bit 1 the incoming bit is ignored and the default
            // stands. Either way the result is stored as 0 or 1.
            INT bit = (definition->dataMode & 1) != 0 ? view->GetDefault(row->id) : incoming->GetInt(row->id);
            accessor->SetInt(row->id, bit != 0 ? 1 : 0);
        }
        const auto bit = static_cast<SettingId>(row->id);
        // These two values need a lookup in the printer's forms or papers, so only their bits are
        // merged here and the blocks below handle the values.
        if (bit == SettingId::FieldPaperSize || bit == SettingId::FieldFormName)
            continue;
        // Our bit can be on by default while the incoming DEVMODE never set it. Testing both sides
        // keeps such an unset field from replacing our value.
        if (accessor->GetInt(row->id) != 0 && incoming->GetInt(row->id) != 0)
            MergeValue(row->fieldId, incoming);
    }

    if (accessor->GetInt(SettingId::FieldFormName) != 0) {
        DWORD count = 0;
        FORM_INFO_1W* forms = EnumPrinterForms(printer, &count);
        WCHAR name[CCHFORMNAME];
        // Copied into a local buffer of CCHFORMNAME units, so a longer name is cut to leave room
        // for its NUL before the comparison.
        lstrcpynW(name, incoming->GetString(SettingId::FormName), CCHFORMNAME);
        for (DWORD i = 0; i < count; ++i) {
            // The comparison ignores case and the first match ends the search. With no match, the
            // paper fields stay as they are for the next block.
            if (forms[i].pName == nullptr || lstrcmpiW(forms[i].pName, name) != 0)
                continue;
            // Built-in forms come in DMPAPER order: position n - 1 is code n.
            INT paper = static_cast<INT>(i) + 1;
            // A form counts as a user form when it lacks the built-in flag or when its position
            // lies beyond the last DMPAPER code. A built-in form at index 8 gives paper 9,
            // DMPAPER_A4.
            bool userForm = (forms[i].Flags & FORM_BUILTIN) == 0 || paper > DMPAPER_LAST;
            if (userForm) {
                // Forms are measured in thousandths of a millimetre and DEVMODE in tenths: a
                // height of 297000 becomes 2970.
                INT length = forms[i].Size.cy / 100;
                INT width = forms[i].Size.cx / 100;
                const FunctionData* lengthDefinition = view->Find(SettingId::PaperLength);
                const FunctionData* widthDefinition = view->Find(SettingId::PaperWidth);
                // Each side is checked on its own, so one can be taken while the other, being out
                // of range, keeps its earlier value.
                if (lengthDefinition != nullptr && WithinRange(*lengthDefinition, length))
                    accessor->SetInt(SettingId::PaperLength, length);
                if (widthDefinition != nullptr && WithinRange(*widthDefinition, width))
                    accessor->SetInt(SettingId::PaperWidth, width);
            } else {
                const FunctionData* paperSize = view->Find(SettingId::PaperSize);
                // Only a paper that the definition lists is taken. Setting the bit here makes the
                // paper size block below run even when the incoming DEVMODE gave only a form name.
                if (paperSize != nullptr && InList(*paperSize, paper)) {
                    accessor->SetInt(SettingId::FieldPaperSize, 1);
                    accessor->SetInt(SettingId::PaperSize, paper);
                }
            }
            break;
        }
        if (forms != nullptr)
            MemFree(forms);
    }

    if (accessor->GetInt(SettingId::FieldPaperSize) != 0) {
        PaperInfo& papers = Papers(printer, printerInfo);
        // Runs after the form lookup, so an incoming paper size that passes its checks replaces
        // the code derived from the form name.
        MergeValue(SettingId::PaperSize, incoming);
        Paper record;
        INT paper = accessor->GetInt(SettingId::PaperSize);
        // Has to come before GetForDevmode, so that the lookup can also find a custom paper.
        papers.LoadCustomPapersFor(paper, printer, printerInfo);
        BOOL found = papers.GetForDevmode(&record, paper, this);
        // Outside Init, the `papers` reference dangles from here on; what follows uses only
        // `record`.
        if (!initializing_)
            DropPapers();
        // An unknown paper leaves the merged size code and the earlier length and width in place.
        if (!found)
            return;
        // The cast gives the id the sign it has in dmPaperSize, which is a short: a low word of
        // 0x8001 becomes -32767.
        INT id = static_cast<SHORT>(record.dmPaperId);
        accessor->SetInt(SettingId::PaperSize, id);
        // A known paper fixes its own dimensions, so the length and width bits are cleared and the
        // record's measures written. For DMPAPER_USER the dimensions are the caller's, so the bits
        // are set and both values go through the usual checks, keeping ours when refused.
        if (id != DMPAPER_USER) {
            accessor->SetInt(SettingId::FieldPaperLength, 0);
            accessor->SetInt(SettingId::FieldPaperWidth, 0);
            accessor->SetInt(SettingId::PaperWidth, record.width);
            accessor->SetInt(SettingId::PaperLength, record.length);
        } else {
            accessor->SetInt(SettingId::FieldPaperLength, 1);
            accessor->SetInt(SettingId::FieldPaperWidth, 1);
            MergeValue(SettingId::PaperWidth, incoming);
            MergeValue(SettingId::PaperLength, incoming);
        }
    }
}

PaperInfo& DevmodeHolder::Papers(HANDLE printer, PRINTER_INFO_2W* printerInfo)
{
    // The arguments count only on the call that creates the object; later calls return the same
    // one until DropPapers.
    if (papers_ == nullptr)
        papers_ = new PaperInfo(printer, printerInfo, FALSE);
    return *papers_;
}

void DevmodeHolder::DropPapers()
{
    delete papers_;
    papers_ = nullptr;
}

// The gate for a single value: a refused value changes nothing, so the default or an earlier merge
// stays in force. No reason is reported.
void DevmodeHolder::MergeValue(INT id, DevmodeAccessor* incoming)
{
    const FunctionData* definition = view != nullptr ? view->Find(id) : nullptr;
    // An id without a definition, one whose dataMode bit 1 fixes it to its default, or one of an
    // unknown type is never taken from outside.
    if (definition == nullptr || (definition->dataMode & 1) != 0 || !IsKnownSettingType(definition->type))
        return;
    INT fromDevmode = 0;
    switch (TypeClassOf(definition->type)) {
    case SettingTypeClass::Scalar: {
        INT value = incoming->GetInt(id, &fromDevmode);
        if (fromDevmode != 1 || !WithinRange(*definition, value))
            return;
        // The list limits the value only when it has entries and dataOption bit 0x20 is clear.
        // With the list 1, 2, 4 a value of 3 is refused, but with that bit set it passes if the
        // range allows it.
        if (definition->listCount > 0 && (definition->dataOption & 0x20) == 0 && !InList(*definition, value))
            return;
        accessor->SetInt(id, value);
        return;
    }
    case SettingTypeClass::String: {
        UINT stored = 0;
        const WCHAR* text = incoming->GetString(id, &stored, &fromDevmode);
        // `stored` bounds the scan, so the text is known to have its NUL before SetString measures
        // it with lstrlenW.
        if (fromDevmode == 1 && PassesStringCondition(*definition, text, stored))
            SetString(id, text);
        return;
    }
    case SettingTypeClass::Binary: {
        UINT size = 0;
        const BYTE* data = incoming->GetBinary(id, &size, &fromDevmode);
        if (fromDevmode == 1)
            accessor->Set(id, data, size, SettingType::Binary);
        return;
    }
    default: return;
    }
}

// Copies the public part first, then the private block: whole when it is smaller than the
// reference's space, else rebuilt from as many leading entries as fit. The sizes are read from the
// reference, while the values come from the working DEVMODE.
INT DevmodeHolder::FitDevmode(DEVMODEW* destination, DWORD destinationSize, const DEVMODEW* reference)
{
    // A reference must at least reach its own size fields.
    if (reference == nullptr || devmode == nullptr || destination == nullptr ||
        reference->dmSize < offsetof(DEVMODEW, dmFields) ||
        destinationSize < static_cast<DWORD>(reference->dmSize) + reference->dmDriverExtra)
        return 0;
    const DEVMODEW& own = *devmode;
    auto* out = reinterpret_cast<BYTE*>(destination);
    WORD refSize = reference->dmSize;
    WORD refExtra = reference->dmDriverExtra;
    // A reference with a longer public part keeps its own tail: with 188 bytes of ours and 220 of
    // its own, the last 32 come from the reference.
    if (own.dmSize < refSize) {
        std::memmove(out, &own, own.dmSize);
        std::memmove(out + own.dmSize, reinterpret_cast<const BYTE*>(reference) + own.dmSize, refSize - own.dmSize);
    } else {
        std::memmove(out, &own, refSize);
    }
    WORD specVersion = reference->dmSpecVersion;
    WORD driverVersion = reference->dmDriverVersion;
    // The copy above brought our versions and size along; they are put back to the reference's,
    // because the result has to describe the reference's layout.
    destination->dmSpecVersion = specVersion;
    destination->dmDriverVersion = driverVersion;
    destination->dmSize = refSize;

    const BYTE* ownBlock = PrivateBlock(&own);
    BYTE* block = out + refSize;
    // A smaller block goes over unchanged, and dmDriverExtra then states our size, not the larger
    // space. Equal sizes take the rebuilding path below.
    if (own.dmDriverExtra < refExtra) {
        destination->dmDriverExtra = own.dmDriverExtra;
        std::memmove(block, ownBlock, own.dmDriverExtra);
        return 1;
    }
    if (refExtra < kPrivateDevmodeFixedBytes) {
        destination->dmDriverExtra = 0;
        return -1;
    }
    // What is left for entries and items once the header, the terminator entry and the end mark
    // are set aside. With 100 bytes, 74 remain: seven Int settings at 4 + 6 bytes each, and one
    // scalar at 4.
    DWORD room = refExtra - kPrivateDevmodeFixedBytes;
    const PrivateDevmodeHeader* header = accessor != nullptr ? accessor->Header() : nullptr;
    const PrivateDevmodeEntry* entries = accessor != nullptr ? accessor->Entries() : nullptr;
    WORD ownCount = header != nullptr ? header->entryCount : 0;

    // First pass: the leading entries that fit, and their item bytes.
    struct Kept {
        WORD id;
        WORD value;
        DWORD itemOffset;   // 0 for entries without an item
        DWORD itemBytes;
    };
    // Two passes are needed because items begin right after the entries, so no item can be placed
    // until the number of kept entries is known. The extra element avoids a zero-byte request.
    auto* kept = static_cast<Kept*>(MemAlloc(GMEM_ZEROINIT, sizeof(Kept) * (ownCount + 1u)));
    if (kept == nullptr && ownCount != 0)
        return 0;
    DWORD keptCount = 0;
    DWORD used = 0;
    // The last entry is the terminator, which is written afresh later, so the loop stops one short
    // of it.
    for (WORD i = 0; i + 1 < ownCount; ++i) {
        WORD id = entries[i].id;
        if (id == kPrivateDevmodeEnd)
            break;
        const FunctionData* definition = view->Find(id);
        if (definition == nullptr || !IsKnownSettingType(definition->type))
            continue;
        Kept entry{id, entries[i].value, 0, 0};
        DWORD cost = 4;
        if (definition->type >= static_cast<UINT>(SettingType::Int)) {   // Int, String and Binary live in items
            // The entry holds the offset in 16-bit units: a value of 150 means byte 300. The
            // length word and then the item's bytes must both lie inside our block, or the entry
            // is dropped.
            DWORD offset = 2u * entries[i].value;
            if (offset + 2 > own.dmDriverExtra)
                continue;
            DWORD length = ReadWord(ownBlock + offset);
            if (offset + 2 + length > own.dmDriverExtra)
                continue;
            entry.itemOffset = offset;
            // The length word plus the data rounded up to an even size: 5 bytes of data cost 2 + 6
            // = 8.
            entry.itemBytes = 2 + RoundEven(length);
            cost += entry.itemBytes;
        }
        // Stops at the first entry that does not fit and does not look for a smaller one after it,
        // so the kept settings are always a leading run of the usable ones.
        if (used + cost > room)
            break;
        used += cost;
        kept[keptCount++] = entry;
    }

    // Second pass: header, entries, items, end mark, terminator.
    std::memmove(block, ownBlock, sizeof(PrivateDevmodeHeader));
    // The items start behind the kept entries and the terminator: three kept entries put them 16
    // bytes after the entries' offset.
    DWORD item = kPrivateDevmodeEntriesOffset + 4 * (keptCount + 1);
    for (DWORD i = 0; i < keptCount; ++i) {
        BYTE* entry = block + kPrivateDevmodeEntriesOffset + 4 * i;
        WORD value = kept[i].value;
        // A scalar carries its value in the entry and is copied as it stands. An empty item still
        // has itemBytes 2 for its length word, so it is not mistaken for a scalar.
        if (kept[i].itemBytes != 0) {
            DWORD length = ReadWord(ownBlock + kept[i].itemOffset);
            std::memmove(block + item, ownBlock + kept[i].itemOffset, 2 + length);
            // An odd length leaves one filler byte, cleared so that nothing left in the
            // destination shows through.
            if (kept[i].itemBytes > 2 + length)
                block[item + 2 + length] = 0;
            // The item has moved, so the entry needs its new position: byte 36 is stored as 18.
            value = static_cast<WORD>(item / 2);
            item += kept[i].itemBytes;
        }
        WriteWord(entry, kept[i].id);
        WriteWord(entry + 2, value);
    }
    if (kept != nullptr)
        MemFree(kept);
    WriteWord(block + item, kPrivateDevmodeEnd);
    DWORD unpadded = item + 2;
    // Rounds the block up to a multiple of 4: 30 bytes get 2 more, 32 get none.
    DWORD pad = (4 - unpadded % 4) % 4;
    // The block never claims more than the reference's dmDriverExtra.
    if (unpadded + pad > refExtra)
        pad = refExtra - unpadded;
    BYTE* terminator = block + kPrivateDevmodeEntriesOffset + 4 * keptCount;
    WriteWord(terminator, kPrivateDevmodeEnd);
    // The terminator's value tells IsValidPrivateDevmode how many pad bytes follow the end mark.
    WriteWord(terminator + 2, static_cast<WORD>(pad));
    DWORD total = unpadded + pad;
    // The header's size, the entry count with the terminator included, and dmDriverExtra must all
    // describe the same block; otherwise the result would fail the full check when it is passed
    // back in.
    std::memcpy(block + offsetof(PrivateDevmodeHeader, size), &total, sizeof(total));
    WORD entryCount = static_cast<WORD>(keptCount + 1);
    std::memcpy(block + offsetof(PrivateDevmodeHeader, entryCount), &entryCount, sizeof(entryCount));
    destination->dmDriverExtra = static_cast<WORD>(total);
    return 1;
}
