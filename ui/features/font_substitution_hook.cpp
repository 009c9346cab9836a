// At the first page of a DC (after its creation or a ResetDC) the stored substitution table
// goes to the rendering library, when the job has substitution on.
#include <winddiui.h>

#include <cstddef>
#include <type_traits>

#include "common/database/driver_file_table.h"
#include "common/database/hook_registry.h"
#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/devmode/setting_block.h"
#include "common/services/memory.h"
#include "common/services/owners.h"
#include "common/services/printer_queries.h"
#include "common/services/private_escapes.h"
#include "common/stores/setting_store.h"
#include "ui/entry/document_record.h"
#include "ui/features/feature_hooks.h"
#include "ui/features/resident_fonts.h"

namespace {

// One entry of the escape's payload.
struct FontSubstitutionEntry {
    WCHAR face[32];   // at most 31 characters, NUL-padded
    DWORD value;      // index in the printer's resident-font table; 0xFFFFFFFF none
};
static_assert(sizeof(FontSubstitutionEntry) == 68 && offsetof(FontSubstitutionEntry, value) == 64,
              "substitution entry is 68 bytes");
constexpr DWORD kNoDeviceFont = 0xFFFFFFFF;

// The printer's resident-font count, as the rendering library counts them; 0 without a table.
UINT ResidentFontCount(HANDLE printer, DriverFileTable& files)
{
    ResidentFontTable* fonts = LoadResidentFontTable(printer, files.FindFile(static_cast<UINT>(FileKind::FontModule)));
    const UINT count = fonts != nullptr ? fonts->count : 0;
    FreeResidentFontTable(fonts);
    return count;
}

// The entry of one stored table; a device font past the printer's fonts prints as TrueType,
// since the store is every user's to write.
void FillEntry(SettingBlock* block, UINT fontCount, FontSubstitutionEntry* entry)
{
    const WCHAR* face = GetSettingString(block, static_cast<INT>(SettingId::FontSubRecFace));
    for (int i = 0; face != nullptr && i < 31 && face[i] != 0; ++i)
        entry->face[i] = face[i];
    const DWORD value = GetSettingDword(block, SettingId::FontSubRecValue);
    entry->value = value < fontCount ? value : kNoDeviceFont;
}

void SendTable(HANDLE printer, PRINTER_INFO_2W* printerInfo, HDC hdc, DocumentRecord* record)
{
    DriverFileTable files(printer, printerInfo);
    const WCHAR* path = files.FindFile(static_cast<UINT>(FileKind::UserData));
    if (path == nullptr)
        return;
    SettingStore store(record->definitions, path);
    const UINT count = store.CountBlocks(kCategoryFontSubstitution, nullptr, 0);
    MemOwner<FontSubstitutionEntry> entries = MemAllocOwned<FontSubstitutionEntry>(
        GMEM_ZEROINIT, (count != 0 ? count : 1) * sizeof(FontSubstitutionEntry));
    if (!entries)
        return;
    const UINT fontCount = ResidentFontCount(printer, files);
    UINT filled = 0;
    for (UINT i = 0; i < count; ++i) {
        MemOwner<SettingBlock> block(store.ReadBlock(kCategoryFontSubstitution, static_cast<INT>(i), kStoreByPosition));
        if (block)
            FillEntry(block.Get(), fontCount, &entries.Get()[filled++]);
    }
    const int code = static_cast<int>(PrivateEscape::FontSubstitutionTable);
    if (IsEscapeSupported(hdc, code))
        ExtEscape(hdc, code, static_cast<int>(filled * sizeof(FontSubstitutionEntry)),
                  reinterpret_cast<LPCSTR>(entries.Get()), 0, nullptr);
}

}  // namespace

static_assert(std::is_same_v<decltype(&FontSubstitutionDocHook), HookType<HookSlot::DocumentEvent>>);
INT FontSubstitutionDocHook(HANDLE printer, PRINTER_INFO_2W* printerInfo, HDC hdc, INT event, DocumentHookState* state,
                            ULONG, PVOID, ULONG, PVOID)
{
    if (event != DOCUMENTEVENT_STARTPAGE || state == nullptr || state->record == nullptr)
        return 1;
    DocumentRecord* record = state->record;
    if (record->pagesSinceReset != 0 || record->holder == nullptr || record->holder->accessor == nullptr)
        return 1;
    if (record->holder->accessor->GetInt(SettingId::FontSubstitution) != 0)
        SendTable(printer, printerInfo, hdc, record);
    return 1;
}
