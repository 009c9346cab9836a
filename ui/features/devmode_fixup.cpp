// The model's reconciliation of a merged DEVMODE: with the installed options and printer
// informations, and with the public fields an application changed.
#include <type_traits>

#include "common/database/definition_views.h"
#include "common/database/hook_registry.h"
#include "common/devmode/private_devmode.h"
#include "common/stores/devopt_store.h"
#include "ui/features/feature_hooks.h"
#include "ui/features/job_info_commands.h"
#include "ui/features/model_hooks.h"
#include "ui/features/quality_modes.h"

namespace {

// Brings the private settings and the public fields of a merged DEVMODE into agreement, writing
// every correction through the accessor. FixupMergedDevmode builds one Fixup for the call and runs
// the passes over it in a fixed order; what a pass writes is what the later ones read.
// FixJobStorage must come before FixSecureJob, because it can force or clear the job type that
// FixSecureJob tests. The passes report nothing back, and the hook returns 0 in every case.
constexpr auto kMonochromeModel = static_cast<PrinterInfoId>(15);
constexpr INT kJobTypeSecure = 2;

// The rules' view of one call: the merged DEVMODE, the printer's options and informations.
struct Fixup {
    HANDLE printer;
    PRINTER_INFO_2W* printerInfo;
    DefinitionView* view;
    DevmodeAccessor* devmode;
    DevOptStore options;
    PrinterInfoView infos;

    Fixup(HANDLE p, PRINTER_INFO_2W* info, DefinitionView* v, DevmodeAccessor* a)
        : printer(p), printerInfo(info), view(v), devmode(a), options(p, info), infos(p, info)
    {
    }

    INT Get(SettingId id) { return devmode->GetInt(id); }
    void Set(SettingId id, INT value) { devmode->SetInt(id, value); }
    // A public field or dmFields bit as the DEVMODE holds it; FALSE for one beyond its dmSize.
    bool Field(SettingId id, INT* value)
    {
        // Only a flag of exactly 1 counts as present. *value is written either way, so callers
        // test the result before they use it.
        INT fromDevmode = 0;
        *value = devmode->GetInt(id, &fromDevmode);
        return fromDevmode == 1;
    }
    // The installed option, its default without printer data.
    INT Option(SettingId id)
    {
        // The result of the read is not looked at; the zero start is what callers see if nothing
        // is written, and they take 0 as not installed.
        INT value = 0;
        DWORD size = sizeof(value);
        options.Get(static_cast<INT>(id), &value, &size);
        return value;
    }
    bool InfoSet(PrinterInfoId id) { return GetPrinterInfoInt(&infos, id, 0) != 0; }
};

void FixInputBins(Fixup& f)
{
    for (SettingId id : {SettingId::DefaultSource, SettingId::CoverSource}) {
        // The Find test comes first, so a model without this bin setting is skipped and GetDefault
        // is asked only for a setting that the view has.
        if (f.view->Find(id) != nullptr && !IsInputBinAvailable(f.view, &f.options, f.devmode, static_cast<INT>(id)))
            f.Set(id, f.view->GetDefault(id));
    }
}

// The first print mode of the list whose resolution is `dpi`; FALSE when none is.
bool ModeOfResolution(Fixup& f, INT dpi, INT* mode)
{
    const FunctionData* modes = f.view->Find(SettingId::PrintMode);
    for (UINT i = 0; modes != nullptr && modes->list != nullptr && i < modes->listCount; ++i) {
        // The first match wins, so the order of the list decides between modes that share a
        // resolution.
        if (GetQualityModeDpi(f.printer, f.printerInfo, modes->list[i]) == dpi) {
            *mode = modes->list[i];
            return true;
        }
    }
    return false;
}

// Carries the public print quality into the private print mode. A value of zero or more is taken
// as dpi, a negative one as a DMRES_ constant.
void FixQuality(Fixup& f)
{
    INT asked = 0;
    INT quality = 0;
    // The dmFields bit must be readable and set before the value itself counts; otherwise the
    // private mode stands.
    if (!f.Field(SettingId::FieldPrintQuality, &asked) || asked == 0 || !f.Field(SettingId::PrintQuality, &quality))
        return;
    if (quality >= 0) {
        INT mode = 0;
        // A current mode that already has this resolution is kept. With two 600 dpi modes in the
        // list and the second one selected, a request for 600 would otherwise jump to the first.
        // If no mode has the resolution, nothing changes.
        if (GetQualityModeDpi(f.printer, f.printerInfo, f.Get(SettingId::PrintMode)) != quality &&
            ModeOfResolution(f, quality, &mode))
            f.Set(SettingId::PrintMode, mode);
    } else if (quality >= DMRES_HIGH) {
        // DMRES_HIGH is -4 and DMRES_DRAFT is -1, so -4 to -1 are stored as they are, while -5
        // falls through both branches and changes nothing.
        f.Set(SettingId::PrintMode, quality);
    }
}

void FixCollateAndScale(Fixup& f)
{
    INT collate = 0;
    if (f.Get(SettingId::CollateLinked) != 0 && f.Field(SettingId::Collate, &collate))
        f.Set(SettingId::CollateCopies, collate);

    const bool scalingOn = f.Get(SettingId::ScalingOn) != 0;
    // The dmFields bit follows the private switch here; the driver-scaling case below clears it
    // again.
    f.Set(SettingId::FieldScale, scalingOn ? 1 : 0);
    INT scale = 0;
    // When the driver scales, the public scale is held at 100 with its bit off, and the percentage
    // stays in ScalePercent alone. With scaling on and ScalePercent 80, the result is Scale 100,
    // FieldScale 0 and ScalePercent still 80.
    if (f.InfoSet(PrinterInfoId::DriverScaling) && f.Get(SettingId::ScaleByDriver) != 0) {
        f.Set(SettingId::Scale, 100);
        f.Set(SettingId::FieldScale, 0);
        if (!scalingOn)
            f.Set(SettingId::ScalePercent, 100);
    } else if (!scalingOn) {
        f.Set(SettingId::Scale, 100);
        f.Set(SettingId::ScalePercent, 100);
    } else if (f.Field(SettingId::Scale, &scale)) {
        // Here the public field wins: a Scale of 70 makes ScalePercent 70.
        f.Set(SettingId::ScalePercent, scale);
    }
}

void FixJobStorage(Fixup& f)
{
    const bool storage = f.Option(SettingId::OptionStorage) != 0 || f.InfoSet(PrinterInfoId::JobStorageStandard);
    if (!storage) {
        // A job type that is already 0 leaves KeepJob and SecureMode untouched.
        if (f.Get(SettingId::JobType) != 0) {
            f.Set(SettingId::JobType, 0);
            f.Set(SettingId::KeepJob, 0);
            f.Set(SettingId::SecureMode, 0);
        }
        return;
    }
    const INT secure = f.Option(SettingId::OptionSecurePrint);
    // Only option values 1 and 2 force secure printing; with others the job type from the DEVMODE
    // stands.
    if (secure != 1 && secure != 2)
        return;
    // Leaving early when both settings already match preserves KeepJob, which the forced path
    // resets to 0.
    if (f.Get(SettingId::JobType) == kJobTypeSecure && f.Get(SettingId::SecureMode) == secure)
        return;
    f.Set(SettingId::JobType, kJobTypeSecure);
    f.Set(SettingId::KeepJob, 0);
    f.Set(SettingId::SecureMode, secure);
}

void FixDuplex(Fixup& f)
{
    if (f.Option(SettingId::OptionDuplexUnit) != 0 || f.InfoSet(PrinterInfoId::DuplexStandard))
        return;
    // Layout kind 1 is not kept without duplex, so it falls back to one page per sheet in a 1 by 1
    // grid, whatever the public duplex field says.
    if (f.Get(SettingId::LayoutKind) == 1) {
        f.Set(SettingId::LayoutKind, 0);
        f.Set(SettingId::PagesPerSheet, 1);
        f.Set(SettingId::NupColumns, 1);
        f.Set(SettingId::NupRows, 1);
    }
    INT duplex = 0;
    if (f.Field(SettingId::Duplex, &duplex) && duplex != DMDUP_SIMPLEX)
        f.Set(SettingId::Duplex, DMDUP_SIMPLEX);
}

void FixSecureJob(Fixup& f)
{
    // Read after FixJobStorage has run, so a secure job forced by the installed option counts here
    // as well.
    const bool securePrint = f.Get(SettingId::JobType) == kJobTypeSecure && f.Get(SettingId::SecureMode) != 0;
    if (securePrint)
        f.Set(SettingId::SpoolAll, 0);
    // An automated test account prints no held job, but no user name switches secure print off.
    if (f.Get(SettingId::JobType) != kJobTypeSecure && GetTestAccountKind(f.printer, f.printerInfo) != 0) {
        // Reached only for job types other than 2, so a secure job keeps both settings.
        f.Set(SettingId::SecureMode, 0);
        f.Set(SettingId::JobType, 0);
    }
}

void FixColor(Fixup& f)
{
    INT asked = 0;
    INT color = 0;
    if (!f.Field(SettingId::FieldColor, &asked) || asked == 0 || !f.Field(SettingId::Color, &color))
        return;
    const INT mode = f.Get(SettingId::ColorMode);
    // Only a disagreement is repaired: mode 0 with colour asked, or mode 1 with monochrome asked.
    // Other modes keep their settings, and so does a printer with the kMonochromeModel information
    // set, even when the application asks for colour.
    if (mode == 0 && color == DMCOLOR_COLOR && !f.InfoSet(kMonochromeModel)) {
        f.Set(SettingId::Color, DMCOLOR_COLOR);
        f.Set(SettingId::ColorMode, 1);
        f.Set(SettingId::ColorAdjustOn, 0);
        f.Set(SettingId::ColorRouteMode, 0);
        f.Set(SettingId::ColorMatching, 0);
        f.Set(SettingId::ColorModeUi, 0);
    } else if (mode == 1 && color == DMCOLOR_MONOCHROME) {
        f.Set(SettingId::Color, DMCOLOR_MONOCHROME);
        f.Set(SettingId::ColorMode, 0);
        f.Set(SettingId::ColorAdjustOn, 1);
        f.Set(SettingId::ColorRouteMode, 0);
        f.Set(SettingId::ColorMatching, 2);
        f.Set(SettingId::ColorModeUi, 10);
    }
}

}  // namespace

// Ties the signature to the slot's type, so a change to either one stops the build.
static_assert(std::is_same_v<decltype(&FixupMergedDevmode), HookType<HookSlot::DevmodeFixup>>);
LONG_PTR FixupMergedDevmode(HANDLE printer, PRINTER_INFO_2W* printerInfo, DefinitionView* view,
                            DevmodeAccessor* accessor)
{
    // Every pass uses the view or the accessor without testing it, so this check has to come
    // before the first one. The printer handle and its information are passed on unchecked.
    if (view == nullptr || accessor == nullptr || accessor->Devmode() == nullptr)
        return 0;
    Fixup f(printer, printerInfo, view, accessor);
    FixInputBins(f);
    FixQuality(f);
    FixCollateAndScale(f);
    FixJobStorage(f);
    FixDuplex(f);
    FixSecureJob(f);
    FixColor(f);
    return 0;
}
