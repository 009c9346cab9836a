// The model's translation between the DEVMODE's values and the values the pages show in
// a setting block: layouts, screens, the colour choice, binding and the overlay slots.
#include <type_traits>
#include <vector>

#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/database/hook_registry.h"
#include "common/devmode/devmode_holder.h"
#include "common/devmode/setting_block.h"
#include "common/stores/setting_store.h"
#include "ui/features/feature_hooks.h"
#include "ui/features/model_hooks.h"
#include "ui/features/quality_modes.h"

namespace {

// Carries the document settings from a DEVMODE into a setting block for the pages, and back again.
// On the way in, the plain values are copied first, the values shown by the pages are derived from
// them, and the overlay slots are compacted last. On the way back, the block's values are copied
// in bulk, and then the quality, scale, binding, colour and shown values overwrite single
// settings. In both directions the bulk copy must come first, since the later steps build on it or
// replace parts of it.
constexpr auto kQualityAsResolution = static_cast<PrinterInfoId>(46);
constexpr UINT kOverlaySlots = 8;
// The other slots are reached by adding 0 to 7 to this id, so the slot ids must stay consecutive.
constexpr INT kFirstOverlaySlot = static_cast<INT>(SettingId::OverlaySlot1);

// The document settings both the DEVMODE and the blocks hold.
bool HeldInBoth(const FunctionData& definition)
{
    // Either of the mode bits 1 and 4 keeps a document setting out of both copies: a mode of 2
    // passes, a mode of 6 does not.
    return definition.dataClass == kCategoryDocument && (definition.dataMode & 0x5u) == 0;
}

DWORD BlockValue(SettingBlock* block, SettingId id) { return GetSettingDword(block, id); }
void SetBlock(SettingBlock* block, SettingId id, DWORD value) { SetSettingDword(block, id, value); }

// The view is taken by value, so rewinding and advancing its iteration does not disturb a walk the
// caller has under way. Only values the accessor marks as coming from the DEVMODE are written; for
// the others the block keeps what it already holds.
void CopyDevmodeValues(DefinitionView view, DevmodeAccessor* devmode, SettingBlock* block)
{
    view.iteration = 0;
    while (FunctionData* definition = view.Next(kCategoryDocument)) {
        if (!HeldInBoth(*definition))
            continue;
        const INT id = definition->id;
        // Reset for each definition, so a mark from the previous setting cannot carry over.
        INT fromDevmode = 0;
        switch (TypeClassOf(definition->type)) {
        case SettingTypeClass::Scalar: {
            INT value = devmode->GetInt(id, &fromDevmode);
            if (fromDevmode == 1)
                SetSettingDword(block, id, static_cast<DWORD>(value));
            break;
        }
        case SettingTypeClass::String: {
            const WCHAR* text = devmode->GetString(id, nullptr, &fromDevmode);
            if (fromDevmode == 1)
                SetSettingString(block, id, text);
            break;
        }
        case SettingTypeClass::Binary: {
            UINT size = 0;
            const BYTE* bytes = devmode->GetBinary(id, &size, &fromDevmode);
            if (fromDevmode == 1)
                SetSettingBinary(block, id, bytes, size);
            break;
        }
        default: break;
        }
    }
}

// The N-up entry of the layout list by pages per sheet; 0 for a count it does not offer.
DWORD NupSelection(DWORD pages)
{
    switch (pages) {
    case 2: return 3;
    case 4: return 4;
    case 6: return 5;
    case 8: return 6;
    case 9: return 7;
    case 16: return 8;
    default: return 0;
    }
}

// Derives the shown values from the plain ones, so it must run after the DEVMODE values are in the
// block. Where one setting rules out another, both the plain and the shown value are cleared, and
// the two stay in agreement.
void SetUiValues(HANDLE printer, PRINTER_INFO_2W* printerInfo, SettingBlock* block)
{
    const DWORD layout = BlockValue(block, SettingId::LayoutKind);
    const DWORD pages = BlockValue(block, SettingId::PagesPerSheet);
    // Pages per sheet count only for layout kind 0: 4 pages select entry 4 and 16 pages entry 8,
    // while 3 pages give 0. Any other kind is used as the selection directly.
    SetBlock(block, SettingId::LayoutSelection, layout == 0 && pages > 1 ? NupSelection(pages) : layout);

    const INT mode = static_cast<INT>(BlockValue(block, SettingId::PrintMode));
    // A print mode with three or more levels forces the fine screen on, whatever the DEVMODE said.
    // With fewer levels the stored choice is shown.
    if (GetQualityModeLevels(printer, printerInfo, mode) >= 3) {
        SetBlock(block, SettingId::FineScreen, 1);
        SetBlock(block, SettingId::FineScreenUi, 1);
    } else {
        SetBlock(block, SettingId::FineScreenUi, BlockValue(block, SettingId::FineScreen));
    }
    // Tests the value just settled above, so a fine screen forced by the print mode also turns
    // black overprint off. Moving this test up would use the block's earlier value.
    if (BlockValue(block, SettingId::FineScreenUi) != 0) {
        SetBlock(block, SettingId::BlackOverprint, 0);
        SetBlock(block, SettingId::BlackOverprintUi, 0);
    } else {
        SetBlock(block, SettingId::BlackOverprintUi, BlockValue(block, SettingId::BlackOverprint));
    }
    // Secure mode and spooling all exclude each other, and secure mode wins.
    if (BlockValue(block, SettingId::SecureMode) != 0) {
        SetBlock(block, SettingId::SpoolAll, 0);
        SetBlock(block, SettingId::SpoolAllUi, 0);
    } else {
        SetBlock(block, SettingId::SpoolAllUi, BlockValue(block, SettingId::SpoolAll));
    }
}

// The ids of the overlays stored in the printer's user data.
std::vector<INT> StoredOverlays(HANDLE printer, PRINTER_INFO_2W* printerInfo, DefinitionView* view)
{
    // Without a user data file there are no stored overlays, and the empty result makes the caller
    // clear the slots in use.
    const WCHAR* path = DriverFileTable(printer, printerInfo).FindFile(static_cast<UINT>(FileKind::UserData));
    if (path == nullptr)
        return {};
    SettingStore store(view, path);
    // The first call, with no buffer, gives the number of ids; the second fills a vector of
    // exactly that size. An empty vector skips the second call, which would have no room to write
    // to.
    std::vector<INT> ids(store.CountBlocks(kCategoryOverlay, nullptr, 0));
    if (!ids.empty())
        store.CountBlocks(kCategoryOverlay, ids.data(), static_cast<UINT>(ids.size()));
    return ids;
}

// The slots in use keep only stored overlays, in their order, with every empty slot after them.
void CompactOverlaySlots(HANDLE printer, PRINTER_INFO_2W* printerInfo, DefinitionView* view, SettingBlock* block)
{
    PrinterInfoView infos(printer, printerInfo);
    INT used = GetPrinterInfoInt(&infos, PrinterInfoId::OverlaySlotCount, 0);
    // A model without overlay slots leaves the block's slot settings untouched.
    if (used <= 0)
        return;
    // Held to 8 because the count also bounds the writes into the kept array.
    const UINT count = static_cast<UINT>(used) < kOverlaySlots ? static_cast<UINT>(used) : kOverlaySlots;
    const std::vector<INT> stored = StoredOverlays(printer, printerInfo, view);
    // Starts as all zeros, so the places behind the last kept overlay are written back as empty
    // slots.
    DWORD kept[kOverlaySlots] = {};
    UINT next = 0;
    for (UINT i = 0; i < count; ++i) {
        const DWORD slot = GetSettingDword(block, kFirstOverlaySlot + static_cast<INT>(i));
        for (INT id : stored) {
            // With slots 5, 0, 9, 7 and stored overlays 5 and 7, the result is 5, 7, 0, 0. Zero is
            // tested separately because it marks an empty slot, even if a stored id were 0. The
            // break adds a slot at most once, so the kept entries cannot outnumber the slots read.
            if (slot != 0 && static_cast<DWORD>(id) == slot) {
                kept[next++] = slot;
                break;
            }
        }
    }
    for (UINT i = 0; i < count; ++i)
        SetSettingDword(block, kFirstOverlaySlot + static_cast<INT>(i), kept[i]);
}

// Settings without an entry in the block are passed over, so the DEVMODE keeps its own value for
// them. The same holds for a string or binary entry that yields no data. As in the other
// direction, the view is a copy whose iteration can be rewound freely.
void CopyBlockValues(DefinitionView view, SettingBlock* block, DevmodeHolder* holder)
{
    view.iteration = 0;
    while (FunctionData* definition = view.Next(kCategoryDocument)) {
        if (!HeldInBoth(*definition) || FindSettingEntry(block, definition->id) == nullptr)
            continue;
        const INT id = definition->id;
        switch (TypeClassOf(definition->type)) {
        case SettingTypeClass::Scalar:
            holder->accessor->SetInt(id, static_cast<INT>(GetSettingDword(block, id)));
            break;
        case SettingTypeClass::String:
            if (const WCHAR* text = GetSettingString(block, id))
                holder->SetString(id, text);
            break;
        case SettingTypeClass::Binary: {
            UINT size = 0;
            if (const BYTE* bytes = GetSettingBinary(block, id, &size))
                holder->accessor->Set(id, bytes, size, SettingType::Binary);
            break;
        }
        default: break;
        }
    }
}

// Runs after the bulk copy and replaces the quality, collation and scale values it may have
// written.
void SetQualityAndScale(HANDLE printer, PRINTER_INFO_2W* printerInfo, SettingBlock* block, DevmodeAccessor* devmode)
{
    PrinterInfoView infos(printer, printerInfo);
    const INT mode = static_cast<INT>(BlockValue(block, SettingId::PrintMode));
    // Depending on the printer's information, the print quality field holds either the mode's
    // resolution in dpi or the mode number itself.
    devmode->SetInt(SettingId::PrintQuality, GetPrinterInfoInt(&infos, kQualityAsResolution, 0) != 0
                                                 ? GetQualityModeDpi(printer, printerInfo, mode)
                                                 : mode);
    devmode->SetInt(SettingId::Collate, static_cast<INT>(BlockValue(block, SettingId::CollateCopies)));
    const bool scalingOn = BlockValue(block, SettingId::ScalingOn) != 0;
    devmode->SetInt(SettingId::FieldScale, scalingOn ? 1 : 0);
    const INT percent = static_cast<INT>(BlockValue(block, SettingId::ScalePercent));
    // When the driver does the scaling, the public scale is set to 100 with its field flag off,
    // and the percentage stays in ScalePercent alone. At 70 percent with scaling on, this gives
    // Scale 100 and FieldScale 0; without driver scaling it gives Scale 70 and FieldScale 1. With
    // scaling switched off, ScalePercent is also returned to 100, so that an old percentage does
    // not linger.
    if (GetPrinterInfoInt(&infos, PrinterInfoId::DriverScaling, 0) != 0 && BlockValue(block, SettingId::ScaleByDriver) != 0) {
        devmode->SetInt(SettingId::Scale, 100);
        devmode->SetInt(SettingId::FieldScale, 0);
        if (!scalingOn)
            devmode->SetInt(SettingId::ScalePercent, 100);
    } else {
        devmode->SetInt(SettingId::Scale, percent);
    }
}

// The block keeps separate shown values for booklets and for other layouts, and the layout kind
// decides which pair reaches the DEVMODE. Each test looks for the plain setting's entry, not the
// shown one's; without that entry the DEVMODE value stays as it is.
void SetBinding(SettingBlock* block, DevmodeAccessor* devmode)
{
    const bool booklet = BlockValue(block, SettingId::LayoutKind) == 1;
    if (FindSettingEntry(block, static_cast<INT>(SettingId::BindingPosition)) != nullptr)
        devmode->SetInt(SettingId::BindingPosition,
                        static_cast<INT>(BlockValue(block, booklet ? SettingId::BindingPositionBookletUi
                                                                   : SettingId::BindingPositionUi)));
    if (FindSettingEntry(block, static_cast<INT>(SettingId::BindingMargin)) != nullptr)
        devmode->SetInt(SettingId::BindingMargin,
                        static_cast<INT>(BlockValue(block, booklet ? SettingId::BindingMarginBookletUi
                                                                   : SettingId::BindingMarginUi)));
}

// Collects all five colour values in locals before writing any, so the DEVMODE receives a complete
// set on every path. The initial values are the monochrome answer and stand unless ColorMode is 1.
void SetColor(SettingBlock* block, DevmodeAccessor* devmode)
{
    INT color = DMCOLOR_MONOCHROME;
    INT mode = 0;
    INT adjust = 1;
    INT route = 0;
    INT matching = 2;
    if (BlockValue(block, SettingId::ColorMode) == 1) {
        color = DMCOLOR_COLOR;
        mode = 1;
        const DWORD kept = BlockValue(block, SettingId::ColorMatching);
        const DWORD colorRoute = BlockValue(block, SettingId::ColorRoute);
        // Choice 1 keeps a matching value of 1 or 3 and turns any other into 1. Choice 2 ignores
        // the kept value and goes by the colour route: 0 or 1 gives matching 1, a higher route
        // gives 2. Choice 3 has fixed values, and any other choice turns the adjustment off.
        switch (BlockValue(block, SettingId::ColorModeUi)) {
        case 1: route = 1; matching = kept == 1 || kept == 3 ? static_cast<INT>(kept) : 1; break;
        case 2: route = 2; matching = colorRoute <= 1 ? 1 : 2; break;
        case 3: route = 0; matching = 2; break;
        default: adjust = 0; route = 0; matching = 0; break;
        }
    }
    devmode->SetInt(SettingId::Color, color);
    devmode->SetInt(SettingId::ColorMode, mode);
    devmode->SetInt(SettingId::ColorAdjustOn, adjust);
    devmode->SetInt(SettingId::ColorRouteMode, route);
    devmode->SetInt(SettingId::ColorMatching, matching);
}

}  // namespace

static_assert(std::is_same_v<decltype(&DevmodeToSettingBlock), HookType<HookSlot::DevmodeToSettings>>);
// Needs the holder's accessor and view as well as a target block; if one is absent, nothing is
// written. The return value is 0 either way, so it does not tell the caller whether a translation
// took place.
LONG_PTR DevmodeToSettingBlock(HANDLE printer, PRINTER_INFO_2W* printerInfo, DevmodeHolder* source,
                               SettingBlock* target)
{
    if (source == nullptr || source->accessor == nullptr || source->view == nullptr || target == nullptr)
        return 0;
    CopyDevmodeValues(*source->view, source->accessor, target);
    SetUiValues(printer, printerInfo, target);
    CompactOverlaySlots(printer, printerInfo, source->view, target);
    return 0;
}

static_assert(std::is_same_v<decltype(&SettingBlockToDevmode), HookType<HookSlot::SettingsToDevmode>>);
// The reverse translation, with the same preconditions and the same constant result. The block is
// only read here; all writes go to the holder and its accessor.
LONG_PTR SettingBlockToDevmode(HANDLE printer, PRINTER_INFO_2W* printerInfo, SettingBlock* source,
                               DevmodeHolder* target)
{
    if (source == nullptr || target == nullptr || target->accessor == nullptr || target->view == nullptr)
        return 0;
    DevmodeAccessor* devmode = target->accessor;
    CopyBlockValues(*target->view, source, target);
    SetQualityAndScale(printer, printerInfo, source, devmode);
    SetBinding(source, devmode);
    SetColor(source, devmode);
    // The bulk copy may have written the plain values of these three settings. The pages' choices
    // are in the shown values, which therefore have to be written last.
    devmode->SetInt(SettingId::FineScreen, static_cast<INT>(BlockValue(source, SettingId::FineScreenUi)));
    devmode->SetInt(SettingId::BlackOverprint, static_cast<INT>(BlockValue(source, SettingId::BlackOverprintUi)));
    devmode->SetInt(SettingId::SpoolAll, static_cast<INT>(BlockValue(source, SettingId::SpoolAllUi)));
    return 0;
}
