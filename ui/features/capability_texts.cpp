// Display texts of the capability answers, from the string module of the driver package.
#include "ui/features/capability_texts.h"

#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/database/file_list.h"
#include "common/services/system_wrappers.h"

namespace {

// Supplies the bin numbers and display texts of capability answers. CapabilityTexts keeps the
// string module loaded while its ConstantView looks texts up, and Copy cuts each one to a fixed
// slot. ListBins and WriteBinNames both walk the definition's options first and the extra trays
// after them, so with the same arguments name i belongs to bin i.
HMODULE LoadStrings(HANDLE printer, PRINTER_INFO_2W* printerInfo)
{
    const WCHAR* path = DriverFileTable(printer, printerInfo).FindFile(static_cast<UINT>(FileKind::StringModule));
    return path != nullptr ? LoadModule(path) : nullptr;
}

}  // namespace

// Relies on module_ being declared before view_: members are built in declaration order, and the
// view needs the loaded handle.
CapabilityTexts::CapabilityTexts(HANDLE printer, PRINTER_INFO_2W* printerInfo)
    : module_(LoadStrings(printer, printerInfo)), view_(printer, printerInfo, module_.Get(), nullptr, 0)
{
}

void CapabilityTexts::Copy(UINT setId, INT value, WCHAR* slot, UINT chars)
{
    if (slot == nullptr || chars == 0)
        return;
    // Cleared first, so each later way out leaves a valid empty text.
    slot[0] = 0;
    const WCHAR* text = view_.Find(setId, static_cast<UINT>(value)) != nullptr
                            ? view_.GetText(setId, static_cast<UINT>(value))
                            : nullptr;
    if (text == nullptr)
        return;
    UINT i = 0;
    // Keeps one place for the terminator: a slot of 24 takes at most 23 characters.
    for (; i + 1 < chars && text[i] != 0; ++i)
        slot[i] = text[i];
    slot[i] = 0;
}

LONG ListBins(DefinitionView* view, const WORD* extra, UINT extraCount, WORD* bins)
{
    const FunctionData* sources = view != nullptr ? view->Find(SettingId::DefaultSource) : nullptr;
    if (sources == nullptr)
        return -1;
    const UINT options = sources->list != nullptr ? sources->listCount : 0;
    if (bins != nullptr) {
        // The array must hold options + extraCount entries, which a first call with bins null
        // tells the caller.
        for (UINT i = 0; i < options; ++i)
            bins[i] = static_cast<WORD>(sources->list[i]);
        for (UINT i = 0; i < extraCount; ++i)
            bins[options + i] = extra[i];
    }
    return static_cast<LONG>(options + extraCount);
}

void WriteBinNames(HANDLE printer, PRINTER_INFO_2W* printerInfo, DefinitionView* view, const WORD* extra,
                   UINT extraCount, WCHAR* names)
{
    const FunctionData* sources = view != nullptr ? view->Find(SettingId::DefaultSource) : nullptr;
    if (sources == nullptr || names == nullptr)
        return;
    CapabilityTexts texts(printer, printerInfo);
    const UINT options = sources->list != nullptr ? sources->listCount : 0;
    for (UINT i = 0; i < options + extraCount; ++i) {
        const INT bin = i < options ? sources->list[i] : extra[i - options];
        // Slots have a fixed width, so the third name starts at character 2 * 24 = 48, however
        // short the earlier ones are.
        texts.Copy(kBinTextSet, bin, names + static_cast<size_t>(kBinNameChars) * i, kBinNameChars);
    }
}
