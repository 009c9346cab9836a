// The model's refinement of the capability answers: the installed extra trays, the landscape
// turn and the paper ready in the tray.
#include <iterator>
#include <type_traits>

#include "common/database/definition_views.h"
#include "common/database/hook_registry.h"
#include "common/devmode/devmode_holder.h"
#include "common/stores/devopt_store.h"
#include "ui/features/capability_texts.h"
#include "ui/features/feature_hooks.h"
#include "ui/features/model_hooks.h"

namespace {

// Replaces the answers for bins, bin names, orientation and ready media, and leaves the answer to
// any other capability as it came in. Bin answers combine the definitions' own list with the extra
// trays that the stored device options report. The hook returns 1 on every path, so the result
// itself travels only through the answer and the output buffer.
constexpr WORD kExtraTrays[] = {259, 260, 261, 262};
constexpr WORD kLetterPaper = 1;
constexpr WORD kA4Paper = 9;

// The installed trays beyond the first, at most the four the model names.
UINT ExtraTrayCount(HANDLE printer, PRINTER_INFO_2W* printerInfo)
{
    DevOptStore store(printer, printerInfo);
    INT trays = 0;
    DWORD size = sizeof(trays);
    store.Get(static_cast<INT>(SettingId::OptionTrays), &trays, &size);
    // The stored number includes the first tray, so 3 trays give 2 extras, 259 and 260, and 7
    // trays are held to the 4 in the table. Returning early below 2 keeps the subtraction from
    // going negative before its unsigned cast.
    if (trays < 2)
        return 0;
    return static_cast<UINT>(trays - 1) < std::size(kExtraTrays) ? static_cast<UINT>(trays - 1)
                                                                  : static_cast<UINT>(std::size(kExtraTrays));
}

void AnswerBins(HANDLE printer, PRINTER_INFO_2W* printerInfo, WORD capability, PVOID output, DevmodeHolder* holder,
                DWORD* answer)
{
    DefinitionView* view = holder != nullptr ? holder->view : nullptr;
    // Declared at function level because the view pointer may refer to it until the last call
    // below.
    DefinitionView own(printer, printerInfo);
    if (view == nullptr)
        view = &own;
    const UINT extra = ExtraTrayCount(printer, printerInfo);
    // The first pass has no buffer and only counts. A negative count leaves the caller's answer
    // unchanged.
    const LONG count = ListBins(view, kExtraTrays, extra, nullptr);
    if (count < 0)
        return;
    *answer = static_cast<DWORD>(count);
    // A null output asks for the count alone, which lets the caller size its buffer before asking
    // again.
    if (output == nullptr)
        return;
    if (capability == DC_BINS) {
        ListBins(view, kExtraTrays, extra, static_cast<WORD*>(output));
        return;
    }
    WriteBinNames(printer, printerInfo, view, kExtraTrays, extra, static_cast<WCHAR*>(output));
}

}  // namespace

static_assert(std::is_same_v<decltype(&DeviceCapabilitiesHook), HookType<HookSlot::DeviceCapabilities>>);
INT DeviceCapabilitiesHook(HANDLE printer, PRINTER_INFO_2W* printerInfo, WORD capability, PVOID output,
                           DevmodeHolder* holder, DWORD, DWORD* answer)
{
    if (answer == nullptr)
        return 1;
    switch (capability) {
    case DC_BINS:
    case DC_BINNAMES:
        AnswerBins(printer, printerInfo, capability, output, holder, answer);
        break;
    // The answer is the angle by which portrait is turned to give landscape. Without a holder or
    // accessor it is 270.
    case DC_ORIENTATION:
        *answer = holder != nullptr && holder->accessor != nullptr &&
                          holder->accessor->GetInt(SettingId::LandscapeRotate90) == 1
                      ? 90
                      : 270;
        break;
    // One paper is reported even when no buffer is given; its name follows the user's country.
    case DC_MEDIAREADY:
        *answer = 1;
        if (output != nullptr) {
            CapabilityTexts texts(printer, printerInfo);
            texts.Copy(kPaperTextSet, IsLetterCountry() ? kLetterPaper : kA4Paper, static_cast<WCHAR*>(output),
                       kPaperSlotChars);
        }
        break;
    default:
        break;
    }
    return 1;
}
