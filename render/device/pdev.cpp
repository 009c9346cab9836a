// Birth and death of a PDEV. The set-up reads and fixes settings only in the
// holder's copy of the DEVMODE: GDI's input DEVMODE is never written.
#include "render/device/pdev.h"

#include <initializer_list>
#include <new>

#include "common/database/definition_views.h"
#include "common/database/driver_data.h"
#include "common/database/driver_file_table.h"
#include "common/devmode/devmode_holder.h"
#include "common/paper/paper_info.h"
#include "common/services/memory.h"
#include "common/services/owners.h"
#include "common/services/printer_queries.h"
#include "common/services/system_wrappers.h"
#include "common/stores/devopt_store.h"
#include "render/device/ddi_bodies.h"
#include "render/device/document_dispatch.h"
#include "render/graphics/graphics_state.h"
#include "render/output/output_bodies.h"
#include "render/output/output_state.h"
#include "render/output/spool_writer.h"

namespace {

constexpr INT kRotatedDoublePostcard = 82;   // DMPAPER_DBL_JAPANESE_POSTCARD_ROTATED
// ReadPrinterTuning checks printer data against these limits: a Banding above 31 counts as 0, and
// a Division outside 0x10000 to 0x100000 is replaced by kDefaultDivision.
constexpr DWORD kMaxBanding = 31;
constexpr DWORD kMinDivision = 0x10000;
constexpr DWORD kMaxDivision = 0x100000;
constexpr DWORD kDefaultDivision = 0x80000;
// LimitResolutionForLongPaper acts only when the chosen quality prints at kLongPaperDpi, and then
// looks for one of at most kLongPaperMaxDpi. The length limit comes from one field of one record
// in fixed-data set 18.
constexpr UINT kLongPaperDpi = 1200;
constexpr UINT kLongPaperMaxDpi = 600;
constexpr INT kLongPaperSet = 18;
constexpr INT kLongPaperRecord = 1;
constexpr UINT kLongPaperLimitField = 2;   // field 0 is the record id
// InitPdev stores one of these two ids in place of a user-size or custom output paper id;
// OutputPaperCustomKind decides between them.
constexpr INT kOutputCustomSheet = 263;
constexpr INT kOutputCustomEnvelope = 264;

INT Setting(const PDEV* pdev, SettingId id) { return GetPdevSetting(pdev, id); }
INT Set(PDEV* pdev, SettingId id, INT value) { return SetPdevSetting(pdev, id, value); }

// The destination must hold kPdevNameChars characters. Longer text is cut and still terminated,
// and a null source gives an empty string.
void CopyName(WCHAR* destination, const WCHAR* source)
{
    destination[0] = 0;
    if (source == nullptr)
        return;
    UINT i = 0;
    for (; i + 1 < kPdevNameChars && source[i] != 0; ++i)
        destination[i] = source[i];
    destination[i] = 0;
}

// pDriverPath of the printer's DRIVER_INFO_2W, cut to 259 characters.
BOOL ReadDriverPath(HANDLE printer, WCHAR* path)
{
    DWORD needed = 0;
    // The call without a buffer is meant to fail with ERROR_INSUFFICIENT_BUFFER and report the
    // size. Any other outcome leaves no size to allocate, so it ends the read.
    if (GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
        needed == 0)
        return FALSE;
    MemOwner<BYTE> info = MemAllocOwned<BYTE>(GMEM_ZEROINIT, needed);
    if (!info)
        return FALSE;
    BOOL read = GetPrinterDriverW(printer, nullptr, 2, info.Get(), needed, &needed);
    // pDriverPath points into the info buffer itself, so the text has to be copied out while the
    // buffer is still held.
    if (read)
        CopyName(path, reinterpret_cast<DRIVER_INFO_2W*>(info.Get())->pDriverPath);
    return read;
}

// The 0/1 flag of a printer info: 1 when it is one non-zero Int.
DWORD InfoFlag(PrinterInfoView* view, PrinterInfoId id)
{
    return GetPrinterInfoInt(view, id) != 0 ? 1 : 0;
}

// Field n of a fixed-data record, when the set's records hold it.
BOOL FixedField(FixedDataView& view, INT recordId, UINT field, INT* value)
{
    const FixedDataSet* set = view.Selected();
    const BYTE* record = view.Find(recordId);
    // The record must reach past the wanted field: field 2 needs a recordSize of at least 12
    // bytes. On FALSE the caller's value is untouched.
    if (set == nullptr || record == nullptr || set->recordSize < (field + 1) * sizeof(INT))
        return FALSE;
    // The record is a plain byte pointer, so the field is copied out bytewise rather than read
    // through an INT pointer that might be misaligned.
    MemCopy(value, sizeof(INT), record + field * sizeof(INT), sizeof(INT));
    return TRUE;
}

// A 4-byte printer-data value; FALSE when absent or larger.
BOOL ReadDwordValue(HANDLE printer, const WCHAR* name, DWORD* value)
{
    DWORD type = 0;
    DWORD needed = 0;
    DWORD data = 0;
    // A value larger than four bytes makes the call fail. A shorter one fills only the low bytes,
    // and the rest stay zero because data starts at 0. The caller's variable is written on success
    // only.
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<BYTE*>(&data), sizeof(data),
                        &needed) != ERROR_SUCCESS)
        return FALSE;
    *value = data;
    return TRUE;
}

// "DefaultFont": the size first, then at most 64 bytes; the name is cut to 31
// characters so it is terminated within its field whatever the value holds.
void ReadDefaultFont(PDEV* pdev)
{
    pdev->defaultFont[0] = 0;
    pdev->defaultFontBytes = 0;
    DWORD type = 0;
    DWORD needed = 0;
    LPWSTR name = const_cast<LPWSTR>(u"DefaultFont");
    GetPrinterDataW(pdev->printer, name, &type, nullptr, 0, &needed);
    // The result of the size query is not looked at; needed alone decides. It stays 0 for an
    // absent value, and anything above the buffer size is given up rather than read in part.
    if (needed == 0 || needed > kDefaultFontMaxBytes)
        return;
    WCHAR text[kDefaultFontMaxBytes / sizeof(WCHAR)] = {};
    if (GetPrinterDataW(pdev->printer, name, &type, reinterpret_cast<BYTE*>(text), needed, &needed) != ERROR_SUCCESS)
        return;
    UINT chars = 0;
    const UINT available = needed / sizeof(WCHAR);
    // The loop also stops at the number of characters really read, because registry text need not
    // carry its own terminator.
    while (chars + 1 < kDefaultFontChars && chars < available && text[chars] != 0) {
        pdev->defaultFont[chars] = text[chars];
        ++chars;
    }
    pdev->defaultFont[chars] = 0;
    // The byte count leaves out the terminator: a five-letter name gives 10.
    pdev->defaultFontBytes = chars * sizeof(WCHAR);
}

// Pointer and size are cleared together, so freeing the same buffer twice does nothing the second
// time.
void FreeEscapeBuffer(EscapeBuffer* buffer)
{
    if (buffer->data != nullptr)
        MemFree(buffer->data);
    buffer->data = nullptr;
    buffer->size = 0;
}

// Takes the pointer by reference so that the owner's field becomes null along with the release.
void FreeBuffer(BYTE*& base)
{
    if (base != nullptr)
        MemFree(base);
    base = nullptr;
}

// Allocations use nothrow, so a member may stay null here. DatabaseComplete and the setting
// getters allow for that, while InitPdev refuses a PDEV without a holder.
void MakeAccessors(PDEV* pdev, const DEVMODEW* devmode)
{
    HANDLE printer = pdev->printer;
    PRINTER_INFO_2W* info = pdev->printerInfo2;
    if (info != nullptr)
        pdev->fileTable = new (std::nothrow) DriverFileTable(printer, info);
    pdev->printerInfoView = new (std::nothrow) PrinterInfoView(printer, info);
    // A second name for the same object: FreePdev deletes printerInfoView and must not delete
    // infoView as well.
    pdev->infoView = pdev->printerInfoView;
    pdev->definitions = new (std::nothrow) DefinitionView(printer, info);
    pdev->papers = new (std::nothrow) PaperInfo(printer, info);
    pdev->fixedData = new (std::nothrow) FixedDataView(printer, info);
    pdev->fixedSet10 = new (std::nothrow) FixedDataView(FixedDataView::ForSet(printer, info, 10));
    pdev->fixedSet12 = new (std::nothrow) FixedDataView(FixedDataView::ForSet(printer, info, 12));
    pdev->fixedSet13 = new (std::nothrow) FixedDataView(FixedDataView::ForSet(printer, info, 13));
    pdev->holder = new (std::nothrow) DevmodeHolder();
    if (pdev->holder != nullptr) {
        // The holder gets GDI's DEVMODE as input and pdev->devmode then points at the holder's own
        // copy, which the fix-ups may change. That pointer lives no longer than the holder.
        pdev->holder->Init(printer, info, devmode, DevmodeSource::PrinterDevmode);
        pdev->devmode = pdev->holder->devmode;
    }
    pdev->devOpts = new (std::nothrow) DevOptStore(printer, info);
}

// The PDEV's views were bound to whole files: a read of the setting database that
// failed part-way fails the PDEV rather than printing with a section missing.
BOOL DatabaseComplete(const PDEV* pdev)
{
    // A view that was never created counts as complete here, since the question is only whether a
    // read broke off. The holder's own view is asked too, because settings are read through the
    // holder.
    const DefinitionView* holderView = pdev->holder != nullptr ? pdev->holder->view : nullptr;
    return (pdev->printerInfoView == nullptr || pdev->printerInfoView->Complete()) &&
           (pdev->definitions == nullptr || pdev->definitions->Complete()) &&
           (pdev->papers == nullptr || pdev->papers->Complete()) &&
           (pdev->fixedData == nullptr || pdev->fixedData->Complete()) &&
           (pdev->fixedSet10 == nullptr || pdev->fixedSet10->Complete()) &&
           (pdev->fixedSet12 == nullptr || pdev->fixedSet12->Complete()) &&
           (pdev->fixedSet13 == nullptr || pdev->fixedSet13->Complete()) &&
           (holderView == nullptr || holderView->Complete());
}

// What DoDisablePDEV releases before FreePdev.
void DestroyPdev(PDEV* pdev)
{
    // These releases work on fields of the PDEV, so they come before FreePdev, which frees the
    // block itself. Failures before the output path is set up call FreePdev directly.
    FreeDeviceFontTable(pdev);
    FreeHalftoneMatrix(pdev);
    if (pdev->resourceModule != nullptr)
        FreeModule(pdev->resourceModule);
    pdev->resourceModule = nullptr;
    if (pdev->palette != nullptr)
        EngDeletePalette(pdev->palette);
    pdev->palette = nullptr;
    FreePdev(pdev);
}

BOOL TakeHalftone(PDEV* pdev)
{
    // Only the low 16 bits of the setting choose the pattern. The lookup also uses pdev->dpi, so
    // InitPdev must have run.
    const UINT selector = static_cast<UINT>(Setting(pdev, SettingId::HalftoneSelect)) & 0xFFFF;
    pdev->halftone = GetHalftonePattern(pdev->printer, pdev->printerInfo2, pdev->dpi, selector);
    return SetupHalftoneMatrix(pdev);
}

// On FALSE whatever was already made stays in the PDEV, and DoEnablePDEV releases it through
// DestroyPdev. SetupVectorPath follows the same rule.
BOOL SetupRasterPath(PDEV* pdev, ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi)
{
    if (!TakeHalftone(pdev))
        return FALSE;
    FillRasterGdiInfo(*pdev, cjCaps, reinterpret_cast<GDIINFO*>(pdevcaps));
    ReadPrinterTuning(pdev);
    return FillRasterDevInfo(*pdev, cjDevInfo, pdi);
}

BOOL SetupVectorPath(PDEV* pdev, ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi)
{
    // A missing device font table is tolerated unless the printer info says device fonts are
    // required.
    if (!LoadDeviceFontTable(pdev) && GetPrinterInfoInt(pdev->printerInfoView, PrinterInfoId::DeviceFontsRequired) != 0)
        return FALSE;
    // DestroyPdev frees this module; the path was copied into the PDEV at the start of
    // DoEnablePDEV.
    pdev->resourceModule = LoadModule(pdev->driverPath);
    if (pdev->resourceModule == nullptr)
        return FALSE;
    if (Setting(pdev, SettingId::ColorMode) == static_cast<INT>(ColorMode::Mono) ||
        Setting(pdev, SettingId::GrayAsBlack) != 0) {
        if (!TakeHalftone(pdev))
            return FALSE;
    }
    FillVectorGdiInfo(*pdev, cjCaps, reinterpret_cast<GDIINFO*>(pdevcaps));
    ReadPrinterTuning(pdev);
    pdev->secureJob.clearHeader = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, kClearHeaderBytes));
    return FillVectorDevInfo(*pdev, cjDevInfo, pdi);
}

// Runs before the divisors are checked and before the geometry is built, because both read the
// settings written here.
void ApplyPosterFixups(PDEV* pdev)
{
    DEVMODEW* dm = pdev->devmode;
    // A poster needs an output paper. When none was chosen, the document's own paper size, width
    // and length become the output paper, so later code finds one set in either case.
    if (Setting(pdev, SettingId::OutputPaperOn) == 0) {
        Set(pdev, SettingId::OutputPaperOn, 1);
        Set(pdev, SettingId::OutputPaperSize, dm->dmPaperSize);
        Set(pdev, SettingId::OutputPaperWidth, dm->dmPaperWidth);
        Set(pdev, SettingId::OutputPaperLength, dm->dmPaperLength);
    }
    Set(pdev, SettingId::BindingPosition, Setting(pdev, SettingId::BindingPosition) & ~0x10);
    Set(pdev, SettingId::ScaleByDriver, 1);
    // A poster spreads one page over several sheets, so N-up is forced back to a single cell.
    Set(pdev, SettingId::NupColumns, 1);
    Set(pdev, SettingId::NupRows, 1);
}

// Must run after rotate90 and rotate180 were taken from the settings, because it overwrites both.
// A booklet is duplex with two rows: BookletDouble gives 4 pages in 2 columns, otherwise 2 pages
// in 1 column.
void ApplyBookletFixups(PDEV* pdev)
{
    const BOOL twoPerSide = Setting(pdev, SettingId::BookletDouble) != 0;
    Set(pdev, SettingId::Duplex, 2);
    Set(pdev, SettingId::PagesPerSheet, twoPerSide ? 4 : 2);
    Set(pdev, SettingId::NupColumns, twoPerSide ? 2 : 1);
    Set(pdev, SettingId::NupRows, 2);
    Set(pdev, SettingId::NupBorder, 0);
    // A reversed booklet gets the order words 1 and 2 on portrait or 4 and 8 on landscape, and is
    // turned by 90 degrees. The ordinary one has 1 and 1 and no turn.
    if (Setting(pdev, SettingId::BookletReversed) != 0) {
        const BOOL portrait = pdev->devmode->dmOrientation == DMORIENT_PORTRAIT;
        pdev->bookletOrder[0] = portrait ? 1 : 4;
        pdev->bookletOrder[1] = portrait ? 2 : 8;
        pdev->rotate90 = 1;
    } else {
        pdev->bookletOrder[0] = 1;
        pdev->bookletOrder[1] = 1;
        pdev->rotate90 = 0;
    }
    pdev->rotate180 = 0;
    // Any binding position with bit 0x10 set is replaced by 18, which is 0x10 plus 2, so the other
    // low bits of the old value are lost.
    if ((Setting(pdev, SettingId::BindingPosition) & 0x10) != 0)
        Set(pdev, SettingId::BindingPosition, 18);
}

// InitPdev calls this once, after the resolution is taken and before SanitizeDivisors. Later steps
// therefore see the adjusted values and not what the user's DEVMODE held.
void ApplySettingFixups(PDEV* pdev)
{
    // With a single copy, job type 1 is turned back into type 0.
    if (Setting(pdev, SettingId::JobType) == 1 && Setting(pdev, SettingId::Copies) == 1)
        Set(pdev, SettingId::JobType, 0);
    if (Setting(pdev, SettingId::ColorMode) == static_cast<INT>(ColorMode::Mono))
        Set(pdev, SettingId::ColorMode, static_cast<INT>(ColorMode::Gray));
    const INT layout = Setting(pdev, SettingId::LayoutKind);
    if (layout == 2)
        ApplyPosterFixups(pdev);
    pdev->rotate180 = Setting(pdev, SettingId::Rotate180);
    pdev->rotate90 = Setting(pdev, SettingId::LandscapeRotate90);
    if (layout == 1)
        ApplyBookletFixups(pdev);
}

// Every setting the geometry divides by, after the fix-ups that write them.
BOOL SanitizeDivisors(PDEV* pdev)
{
    // A setting that the geometry code starts dividing by belongs in this list. The check covers
    // values written by the poster and booklet fix-ups because it runs after them.
    static constexpr SettingId kDivisors[] = {SettingId::Scale,       SettingId::NupColumns,
                                              SettingId::NupRows,     SettingId::ScalePercent,
                                              SettingId::PosterTiles, SettingId::PosterColumns,
                                              SettingId::PosterRows};
    for (SettingId id : kDivisors) {
        if (!SanitizeDivisorSetting(pdev, id))
            return FALSE;
    }
    return TRUE;
}

// A page the fillers can divide by: both papers have a printable area and the sheet has pixels.
BOOL HasUsableGeometry(const PdevGeometry& geometry)
{
    // Sizes must be above zero, so a negative result of the layout arithmetic is refused as well
    // as an empty one.
    return geometry.page.portrait.pageX > 0 && geometry.page.portrait.pageY > 0 &&
           geometry.output.portrait.pageX > 0 && geometry.output.portrait.pageY > 0 && geometry.sheetWidth > 0 &&
           geometry.sheetHeight > 0;
}

}  // namespace

// InitPdev writes both signature words and FreePdev clears them. A handle passes only when both
// match; null gives null, and callers have to test for it.
PDEV* PdevFromHandle(DHPDEV dhpdev)
{
    auto* pdev = reinterpret_cast<PDEV*>(dhpdev);
    return pdev != nullptr && pdev->signature1 == kPdevSignature && pdev->signature2 == kPdevSignature ? pdev
                                                                                                        : nullptr;
}

PDEV* PdevFromSurface(SURFOBJ* pso)
{
    return pso != nullptr ? PdevFromHandle(pso->dhpdev) : nullptr;
}

// A null PDEV counts as the vector path, so callers need no test of their own.
OutputPath GetOutputPath(const PDEV* pdev)
{
    if (pdev == nullptr)
        return OutputPath::Vector;
    return GetPdevSetting(pdev, SettingId::RasterMode) != 0 ? OutputPath::Raster : OutputPath::Vector;
}

// The job's own value comes first, then the database default, then 0. A result of 0 can therefore
// mean that no source was there. The PDEV must not be null.
INT GetPdevSetting(const PDEV* pdev, SettingId id)
{
    const INT number = static_cast<INT>(id);
    if (pdev->holder != nullptr && pdev->holder->accessor != nullptr)
        return pdev->holder->accessor->GetInt(number);
    return pdev->definitions != nullptr ? pdev->definitions->GetDefault(number) : 0;
}

// Writes into the holder's DEVMODE copy. Without a holder nothing is stored and 0 comes back.
INT SetPdevSetting(PDEV* pdev, SettingId id, INT value)
{
    return pdev->holder != nullptr ? pdev->holder->SetInt(static_cast<INT>(id), value) : 0;
}

// Keeps a usable value, otherwise puts in the database default. FALSE means that no usable value
// could be stored, and the PDEV is then refused.
BOOL SanitizeDivisorSetting(PDEV* pdev, SettingId id)
{
    FunctionData* definition = pdev->definitions != nullptr ? pdev->definitions->Find(static_cast<INT>(id)) : nullptr;
    auto usable = [definition](INT value) {
        if (value == 0)
            return false;
        // Bounds count only when lower is below upper; otherwise any non-zero value passes. With
        // bounds 1 to 4, a setting of 9 fails and a default of 1 is stored instead.
        if (definition == nullptr || definition->lower >= definition->upper)
            return true;
        return value >= definition->lower && value <= definition->upper;
    };
    if (usable(Setting(pdev, id)))
        return TRUE;
    // Without a definition there is no default to fall back on, and only a zero value gets this
    // far.
    if (definition == nullptr)
        return FALSE;
    const INT fallback = pdev->definitions->GetDefault(static_cast<INT>(id));
    if (!usable(fallback))
        return FALSE;
    Set(pdev, id, fallback);
    // The setting is read back because the store itself may refuse or change a value.
    return Setting(pdev, id) == fallback;
}

// Builds the PDEV in a fixed order: database views, resolution limit, InitPdev, then the raster or
// vector path, which fills GDI's two structures. Each failure releases what exists so far and
// returns null, which tells GDI that the device could not be enabled.
DHPDEV DoEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                    ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName,
                    HANDLE hDriver)
{
    (void)pwszLogAddress;
    if (hDriver == nullptr || pwszDeviceName == nullptr || hdev == nullptr)
        return nullptr;
    // Kept in a local until the PDEV exists: jobs on other threads have their own.
    WCHAR driverPath[kPdevNameChars] = {};
    if (!ReadDriverPath(hDriver, driverPath))
        return nullptr;

    // The zeroed block lets FreePdev run after a failure at any later step, since pointers not yet
    // set are null.
    auto* pdev = static_cast<PDEV*>(MemAlloc(GMEM_ZEROINIT, sizeof(PDEV)));
    if (pdev == nullptr)
        return nullptr;
    CopyName(pdev->driverPath, driverPath);
    pdev->printer = hDriver;
    pdev->printerInfo2 = GetPrinterInfo2(hDriver);
    if (pdev->printerInfo2 != nullptr) {
        CopyName(pdev->driverName, pdev->printerInfo2->pDriverName);
        CopyName(pdev->printerName, pdev->printerInfo2->pPrinterName);
        // A job is one use of the setting database: files changed since it was read are read again.
        HRESULT read = S_OK;
        // Must come before MakeAccessors, because the views are bound to the data as it is when
        // they are created.
        RefreshDriverData(hDriver, pdev->printerInfo2, &read);
        if (ReadFailedPartWay(read)) {
            FreePdev(pdev);
            return nullptr;
        }
    }
    MakeAccessors(pdev, pdm);
    if (!DatabaseComplete(pdev)) {
        FreePdev(pdev);
        return nullptr;
    }
    // The rotated double postcard is set up turned; only the holder's copy is turned.
    if (pdm != nullptr && pdm->dmPaperSize == kRotatedDoublePostcard && pdev->devmode != nullptr)
        pdev->devmode->dmOrientation = pdm->dmOrientation == DMORIENT_PORTRAIT ? DMORIENT_LANDSCAPE
                                                                                : DMORIENT_PORTRAIT;

    // Has to precede InitPdev, which derives dpi, mode flags and grey levels from the PrintMode
    // this call may lower.
    LimitResolutionForLongPaper(pdev);
    if (!InitPdev(pdev)) {
        FreePdev(pdev);
        return nullptr;
    }
    pdev->modelVariant = InfoFlag(pdev->printerInfoView, PrinterInfoId::ModelVariant);
    pdev->modelFlag3 = InfoFlag(pdev->printerInfoView, PrinterInfoId::ModelFlag3);
    pdev->printModeShift = InfoFlag(pdev->printerInfoView, PrinterInfoId::PrintModeShift);
    pdev->widePaperFeed = InfoFlag(pdev->printerInfoView, PrinterInfoId::WidePaperFeed);

    const BOOL ready = GetOutputPath(pdev) == OutputPath::Raster
                           ? SetupRasterPath(pdev, cjCaps, pdevcaps, cjDevInfo, pdi)
                           : SetupVectorPath(pdev, cjCaps, pdevcaps, cjDevInfo, pdi);
    // From here on the path set-up may have made fonts, a halftone matrix, a module or a palette,
    // so DestroyPdev is needed instead of FreePdev.
    if (!ready) {
        DestroyPdev(pdev);
        return nullptr;
    }
    // The driver creates no pattern surfaces; the slots are cleared so GDI finds no stray handles
    // in them.
    if (phsurfPatterns != nullptr) {
        for (ULONG i = 0; i < cPat; ++i)
            phsurfPatterns[i] = nullptr;
    }
    return reinterpret_cast<DHPDEV>(pdev);
}

// Fills the PDEV from the holder's DEVMODE. The steps depend on each other: fix-ups write
// settings, the divisor check follows them, and the geometry uses both. On FALSE the caller frees
// the PDEV.
BOOL InitPdev(PDEV* pdev)
{
    pdev->signature1 = kPdevSignature;
    pdev->signature2 = kPdevSignature;
    pdev->scalePermille = kFullScalePermille;
    pdev->overlayCount = 0;
    pdev->selectedFontId = kNoSelectedFont;
    pdev->nextBrush = kFirstBrushNumber;
    pdev->jobWordOne = 1;

    if (!AllocSoftFontPool(pdev))
        return FALSE;
    ResetGraphicsState(pdev);
    pdev->jobFlags = 0;

    // Without a working DEVMODE there is nothing to set the job up on.
    DEVMODEW* dm = pdev->holder != nullptr ? pdev->holder->devmode : nullptr;
    pdev->devmode = dm;
    if (dm == nullptr || pdev->holder->accessor == nullptr)
        return FALSE;
    const INT quality = Setting(pdev, SettingId::PrintMode);
    dm->dmPrintQuality = static_cast<short>(quality);
    pdev->dpi = static_cast<WORD>(GetResolutionDpi(pdev->printer, pdev->printerInfo2, quality));
    const ResolutionMode* mode = GetResolutionMode(pdev->printer, pdev->printerInfo2, quality);
    // A quality without a mode entry gets no flags and one grey level.
    pdev->modeFlags = mode != nullptr ? mode->flags : 0;
    pdev->greyLevels = mode != nullptr ? mode->levels : 1;

    // When the DM_SCALE bit is clear the dmScale field carries no valid value, so full size is
    // assumed.
    if ((dm->dmFields & DM_SCALE) == 0)
        dm->dmScale = 100;
    ApplySettingFixups(pdev);
    if (!SanitizeDivisors(pdev))
        return FALSE;

    const BOOL outputPaper = Setting(pdev, SettingId::OutputPaperOn) != 0;
    // Taken before the output size is rewritten below, so paperId keeps the id the user chose
    // while the setting may become 263 or 264.
    pdev->paperId = outputPaper ? Setting(pdev, SettingId::OutputPaperSize) : dm->dmPaperSize;
    if (outputPaper) {
        const INT output = Setting(pdev, SettingId::OutputPaperSize);
        if (output == kUserSizePaper || output >= kFirstCustomPaper)
            Set(pdev, SettingId::OutputPaperSize,
                Setting(pdev, SettingId::OutputPaperCustomKind) != 0 ? kOutputCustomEnvelope : kOutputCustomSheet);
    }
    // The driver does the reduction itself: a dmScale of 70 becomes 700 permille and dmScale
    // returns to 100, so that the page is not reduced twice.
    if (Setting(pdev, SettingId::DriverScaleDown) != 0 && dm->dmScale < 100) {
        pdev->scalePermille = static_cast<DWORD>(dm->dmScale) * 10;
        dm->dmScale = 100;
    }
    dm->dmYResolution = static_cast<short>(pdev->dpi);
    dm->dmTTOption = static_cast<short>(Setting(pdev, SettingId::TrueTypeOption));

    // The geometry reads the dpi, paper and scale set above, so it comes after them. A page
    // without positive sizes ends the set-up before any filler divides by it.
    if (!SetupPageGeometry(*pdev) || !HasUsableGeometry(pdev->geometry))
        return FALSE;
    pdev->pageCounter = 0;
    pdev->nupSheetWord = 0;
    // dmCopies is a signed short; zero or a negative count becomes one copy.
    pdev->copies = dm->dmCopies > 0 ? static_cast<DWORD>(dm->dmCopies) : 1;
    if (pdev->greyLevels > 2 || Setting(pdev, SettingId::FineScreen) != 0)
        Set(pdev, SettingId::BlackOverprint, 0);
    return TRUE;
}

// Long sheets cannot keep the 1200 dpi mode: when the paper passes the printer's limit, PrintMode
// moves to a coarser quality. Printers without the limit record keep their setting.
void LimitResolutionForLongPaper(PDEV* pdev)
{
    // With colour adjustment off, leftover brightness and contrast are zeroed. This stands before
    // the early returns, so it applies at every resolution.
    if (Setting(pdev, SettingId::ColorAdjustOn) == 0) {
        Set(pdev, SettingId::ColorBrightness, 0);
        Set(pdev, SettingId::ColorContrast, 0);
    }
    const INT quality = Setting(pdev, SettingId::PrintMode);
    if (GetResolutionDpi(pdev->printer, pdev->printerInfo2, quality) != kLongPaperDpi)
        return;
    FixedDataView limits = FixedDataView::ForSet(pdev->printer, pdev->printerInfo2, kLongPaperSet);
    INT limit = 0;
    if (limits.SetId() != kLongPaperSet || !FixedField(limits, kLongPaperRecord, kLongPaperLimitField, &limit))
        return;

    const BOOL outputPaper = Setting(pdev, SettingId::OutputPaperOn) != 0;
    // The document's length counts only when it is the paper really fed; with an output paper
    // chosen, only the poster case below can find the sheet long.
    BOOL longPaper = !outputPaper && Setting(pdev, SettingId::PaperLength) > limit;
    if (Setting(pdev, SettingId::LayoutKind) == 2) {
        const INT tiles = Setting(pdev, SettingId::PosterTiles);
        // The factor is the number of tiles along the length: 2 for four tiles, 3 for nine, the
        // row count for -1. Other counts give 1 on portrait and 2 on landscape. A length of 4000
        // with nine tiles is compared as 12000.
        LONGLONG factor = tiles == -1 ? Setting(pdev, SettingId::PosterRows)
                          : tiles == 4 ? 2
                          : tiles == 9 ? 3
                                       : (Setting(pdev, SettingId::Orientation) == DMORIENT_PORTRAIT ? 1 : 2);
        LONGLONG length = Setting(pdev, SettingId::PaperLength);
        if (outputPaper && pdev->papers != nullptr) {
            // Starts zeroed, so if the copy writes nothing the length is 0 and the poster is not
            // taken as long.
            Paper paper = {};
            pdev->papers->Copy(&paper, Setting(pdev, SettingId::OutputPaperSize));
            length = paper.length;
        }
        // The product is 64-bit, so a large length times the row count cannot overflow before the
        // comparison.
        if (length * factor > limit)
            longPaper = TRUE;
    }
    if (!longPaper)
        return;
    // Only the negative quality ids (-4 high .. -1 draft) are walked; a dpi id is left alone.
    for (INT id = quality + 1; id < 0; ++id) {
        // The first quality at or below 600 dpi wins. From -4 the ids tried are -3, -2 and -1; if
        // none is coarse enough, PrintMode stays as it was.
        if (GetResolutionDpi(pdev->printer, pdev->printerInfo2, id) <= kLongPaperMaxDpi) {
            Set(pdev, SettingId::PrintMode, id);
            return;
        }
    }
}

// Each value is read on its own, and a missing or out-of-range one gets a default, so bad printer
// data cannot fail the job.
void ReadPrinterTuning(PDEV* pdev)
{
    DWORD value = 0;
    pdev->surfaces.printerBandCount = ReadDwordValue(pdev->printer, u"Banding", &value) && value <= kMaxBanding
                                          ? value
                                          : 0;
    pdev->division =
        ReadDwordValue(pdev->printer, u"Division", &value) && value >= kMinDivision && value <= kMaxDivision
            ? value
            : kDefaultDivision;
    ReadDefaultFont(pdev);
    pdev->fallDownType = ReadDwordValue(pdev->printer, u"FallDownType", &value) ? value : 0;
    // Only zero and negative speeds are kept: 0xFFFFFFFE is stored as -2, while 5 or an absent
    // value gives 1.
    if (ReadDwordValue(pdev->printer, u"Speed", &value))
        pdev->speed = static_cast<LONG>(value) <= 0 ? static_cast<LONG>(value) : 1;
    else
        pdev->speed = 1;
    pdev->charRotate = ReadDwordValue(pdev->printer, u"CharRotate", &value) ? static_cast<LONG>(value) : 0;
    pdev->textRotation[0] = 0;
    pdev->textRotation[1] = 0;
    pdev->textRotation[2] = -1;
}

// InitPdev calls this on a new PDEV, where the zeroed block holds an empty list.
void ResetGraphicsState(PDEV* pdev)
{
    // The block holds the list head: zeroing it alone would lose the records.
    FreeDownloadedFontList(pdev);
    ResetOutputState(&pdev->output);
}

// GDI passes its own device handle only after DoEnablePDEV has returned, so hdev is not available
// during the set-up.
void DoCompletePDEV(DHPDEV dhpdev, HDEV hdev)
{
    if (PDEV* pdev = PdevFromHandle(dhpdev))
        pdev->hdev = hdev;
}

void DoDisablePDEV(DHPDEV dhpdev)
{
    if (PDEV* pdev = PdevFromHandle(dhpdev))
        DestroyPdev(pdev);
}

// Also serves a half-built PDEV: null members are skipped. The printer handle came from GDI and is
// left open.
void FreePdev(PDEV* pdev)
{
    if (pdev == nullptr)
        return;
    FreeSoftFontPool(pdev);
    if (pdev->substitutions != nullptr)
        MemFree(pdev->substitutions);
    pdev->substitutions = nullptr;
    pdev->substitutionCount = 0;
    for (EscapeBuffer* buffer : {&pdev->surfaceEscape, &pdev->customEscape, &pdev->fontSubstitutionText,
                                 &pdev->userData})
        FreeEscapeBuffer(buffer);
    for (EscapeBuffer& buffer : pdev->escapes)
        FreeEscapeBuffer(&buffer);
    if (pdev->documentName != nullptr)
        MemFree(pdev->documentName);
    pdev->documentName = nullptr;
    FreeBuffer(pdev->secureJob.clearHeader);
    pdev->secureJob.clearHeaderLength = 0;
    ReleaseCryptoPlugin(pdev);
    ReleaseImagePlugin(pdev);   // a job that never reached DrvEndDoc still holds it
    ReleaseColorDll(pdev);      // so does a colour raster job's dither module
    FreeOutputBuffers(pdev);

    // The views and the holder were built from printerInfo2, so they are deleted before that block
    // is freed. pdev->devmode is not released separately, because it belongs to the holder.
    delete pdev->fileTable;
    delete pdev->printerInfoView;
    delete pdev->definitions;
    delete pdev->papers;
    delete pdev->fixedData;
    delete pdev->fixedSet10;
    delete pdev->fixedSet12;
    delete pdev->fixedSet13;
    delete pdev->holder;
    delete pdev->devOpts;
    if (pdev->printerInfo2 != nullptr)
        MemFree(pdev->printerInfo2);
    // Cleared just before the block is released, so the memory no longer carries a valid
    // signature.
    pdev->signature1 = 0;
    pdev->signature2 = 0;
    MemFree(pdev);
}
