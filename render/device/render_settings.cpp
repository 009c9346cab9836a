// The rendering library's small setting services: halftone pattern, resolution
// table, paper geometry, the DEVMODE source of its holders and the watermark
// write-back. Fixed-data fields are read only within the set's record size.
#include "render/device/render_settings.h"

#include <strsafe.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "common/database/definition_views.h"
#include "common/database/driver_data.h"
#include "common/database/setting_ids.h"
#include "common/paper/paper_info.h"
#include "common/services/driver_lock.h"
#include "common/services/memory.h"
#include "common/services/trace.h"

// Turns printer information, fixed-data records and DEVMODE data into the few values rendering
// asks for, with a neutral result (NULL, 0 or a default) where the source lacks them. The
// functions keep no state of their own; the halftone patterns live in the driver's node, built on
// first use. Resolution lookups go from a print-mode id through its fixed-data record to a row of
// this table, and the geometry functions convert or shift the values of a paper record.
// StoreWatermarkParams works the other way and writes a record into the holder's settings.
const ResolutionMode g_resolutionModes[kResolutionModeCount] = {
    {0, 300, 0, 1},   {1, 300, 16, 1},  {2, 300, 16, 2},  {3, 600, 0, 1},
    {4, 600, 0, 2},   {5, 600, 0, 4},   {6, 600, 0, 16},  {7, 600, 0, 32},
    {8, 600, 1, 1},   {9, 600, 1, 2},   {10, 600, 2, 1},  {11, 600, 32, 1},
    {12, 600, 64, 1}, {13, 1200, 0, 1}, {14, 1200, 0, 2}, {15, 1200, 0, 16},
};

namespace {

// Field n (0 is the record id) of a fixed-data record, when the set's records hold it.
BOOL ReadFixedField(const FixedDataSet* set, const BYTE* record, UINT field, INT* value)
{
    // Field n ends at byte (n + 1) * 4, so field 2 needs a record of at least 12 bytes; with a
    // shorter one *value stays untouched.
    if (set == nullptr || record == nullptr || set->recordSize < (field + 1) * sizeof(INT))
        return FALSE;
    std::memcpy(value, record + field * sizeof(INT), sizeof(INT));
    return TRUE;
}

// Paper dots to 0.01 mm, truncated.
DWORD HundredthsOf(INT dots)
{
    // The product is formed in 64 bits because it would overflow an INT above 845,465 dots. At 300
    // dots per inch, 3508 dots give 8,910,320 / 300 = 29701, that is 297.01 mm.
    return dots <= 0 ? 0 : static_cast<DWORD>(static_cast<LONGLONG>(dots) * 2540 / kPaperDotsPerInch);
}

}  // namespace

DWORD GetModuleFileNameChecked(HMODULE module, LPWSTR buffer, DWORD size)
{
    // A path that does not fit comes back cut, with a length equal to size; that case is not
    // traced and is left to the caller.
    DWORD length = GetModuleFileNameW(module, buffer, size);
    if (length == 0)
        TRACE_FAILURE("GetModuleFileNameW failed");
    return length;
}

FARPROC GetProcAddressChecked(HMODULE module, LPCSTR name)
{
    FARPROC procedure = GetProcAddress(module, name);
    if (procedure == nullptr)
        TRACE_FAILURE("GetProcAddress failed");
    return procedure;
}

void FillBuiltInHalftonePattern(HalftonePattern* pattern)
{
    pattern->width = 16;
    pattern->height = 16;
    for (UINT i = 0; i < 256; ++i) {
        pattern->toneCurve[i] = static_cast<BYTE>(i);
        // Cells run row by row, so index 240 (15 * 16) is the first cell of the last row.
        pattern->thresholds[i] = i < 15 * 16 ? 204 : 0;
    }
}

HalftonePattern* GetHalftonePattern(HANDLE printer, PRINTER_INFO_2W* printerInfo, UINT dpi, UINT selector)
{
    (void)dpi;
    (void)selector;
    DriverData* node = GetDriverData(printer, printerInfo);
    if (node == nullptr)
        return nullptr;
    // The lock spans both the test and the store, so two jobs asking at once cannot each build a
    // set and lose one of them.
    EnterDriverLock();
    if (node->halftonePatterns == nullptr) {
        auto* patterns = static_cast<HalftonePattern*>(
            MemAlloc(GMEM_ZEROINIT, kHalftonePatternCopies * sizeof(HalftonePattern)));
        if (patterns != nullptr) {
            // The copies are filled before the node gets the pointer. A failed allocation leaves
            // the field NULL, so the next call tries again.
            for (UINT i = 0; i < kHalftonePatternCopies; ++i)
                FillBuiltInHalftonePattern(&patterns[i]);
            node->halftonePatterns = reinterpret_cast<BYTE*>(patterns);
        }
    }
    LeaveDriverLock();
    return reinterpret_cast<HalftonePattern*>(node->halftonePatterns);
}

const ResolutionMode* FindResolutionMode(UINT code)
{
    // The search goes by code, so the result does not depend on codes and row positions being
    // equal, as they are now.
    for (const ResolutionMode& row : g_resolutionModes) {
        if (row.code == code)
            return &row;
    }
    return nullptr;
}

const ResolutionMode* GetResolutionMode(HANDLE printer, PRINTER_INFO_2W* printerInfo, INT resolutionId)
{
    FixedDataView view = FixedDataView::ForSet(printer, printerInfo, kResolutionFixedSet);
    if (view.SetId() != kResolutionFixedSet)
        return nullptr;
    INT code = 0;
    // A negative code is refused before the cast to UINT. A record with 13 in field 1 leads to the
    // 1200 dpi row with one grey level.
    if (!ReadFixedField(view.Selected(), view.Find(resolutionId), 1, &code) || code < 0)
        return nullptr;
    return FindResolutionMode(static_cast<UINT>(code));
}

UINT GetResolutionDpi(HANDLE printer, PRINTER_INFO_2W* printerInfo, INT resolutionId)
{
    const ResolutionMode* mode = GetResolutionMode(printer, printerInfo, resolutionId);
    return mode != nullptr ? mode->dpi : kDefaultResolutionDpi;
}

BOOL PrinterInfoContainsValue(PrinterInfoView* view, INT value)
{
    SupportData* info = view != nullptr ? view->Find(PrinterInfoId::TrayBits) : nullptr;
    if (info == nullptr || info->type != static_cast<UINT>(SettingType::Int))
        return FALSE;
    // The count tells which member of value holds the data: up to 1 the number itself, above that
    // a pointer to a list.
    if (info->valueCount <= 1)
        return info->value.number == value;
    if (info->value.numbers == nullptr)
        return FALSE;
    INT* end = info->value.numbers + info->valueCount;
    return std::find(info->value.numbers, end, value) != end;
}

WORD GetPaperTypeFlag(const PaperInfo* papers, INT paperId)
{
    Paper paper;
    if (papers == nullptr || !papers->Copy(&paper, paperId))
        return 0;
    return paper.paperTypeFlag;
}

INT GetPrinterOrDefaultDevmode(HANDLE printer, PRINTER_INFO_2W* printerInfo, DevmodeSource source,
                               DEVMODEW* buffer, DWORD bufferSize, DWORD* needed)
{
    DWORD size = 0;
    const DEVMODEW* devmode = printerInfo != nullptr ? printerInfo->pDevMode : nullptr;
    // The private block starts dmSize bytes into the structure and exists only when dmDriverExtra
    // is non-zero, so that test must come before the validity check reads it.
    if (source == DevmodeSource::PrinterDevmode && devmode != nullptr && devmode->dmDriverExtra != 0 &&
        IsValidPrivateDevmode(reinterpret_cast<const BYTE*>(devmode) + devmode->dmSize, devmode->dmDriverExtra)) {
        size = static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra;
        if (needed != nullptr)
            *needed = size;
        // A short buffer ends the call here instead of falling through to the defaults: *needed
        // then still describes the printer's own DEVMODE, and a second call with that size gets
        // it.
        if (buffer == nullptr || bufferSize < size)
            return 0;
        std::memcpy(buffer, devmode, size);
        return 1;
    }
    // This call passes no buffer and only asks for the size; a size still 0 afterwards counts as
    // failure below.
    BuildDefaultDevmode(printer, printerInfo, nullptr, 0, &size);
    if (needed != nullptr)
        *needed = size;
    if (buffer == nullptr || size == 0 || bufferSize < size)
        return 0;
    // The builder writes only its fields into zero-filled memory.
    MemSet(buffer, 0, size);
    return BuildDefaultDevmode(printer, printerInfo, buffer, size, nullptr) ? 1 : 0;
}

INT GetDevicePaper(const PaperInfo* papers, INT paperId, DevmodeHolder* holder, Paper* description,
                   PaperSizeHundredths* size)
{
    if (papers == nullptr || description == nullptr)
        return 0;
    Paper paper;
    // The caller's description and size are written only past this test, so a return of 0 leaves
    // both as they were.
    if (!papers->GetForDevmode(&paper, paperId, holder) || paper.dmPaperId == 0)
        return 0;
    *description = paper;
    if (size != nullptr) {
        size->width = HundredthsOf(paper.portrait.pageX);
        size->height = HundredthsOf(paper.portrait.pageY);
    }
    return 1;
}

void GetPrintableOffset(FixedDataView* view, const PaperInfo* papers, INT paperId, INT orientation,
                        DevmodeHolder* holder, POINTL* offset)
{
    if (offset == nullptr)
        return;
    // Zeroed before any lookup, so a missing paper yields the offset 0, 0.
    offset->x = 0;
    offset->y = 0;
    Paper paper;
    if (papers == nullptr || !papers->GetForDevmode(&paper, paperId, holder))
        return;
    const PaperArea& area = orientation == 1 ? paper.portrait : paper.landscape;
    INT shiftX = 0;
    INT shiftY = 0;
    if (view != nullptr) {
        const BYTE* record = view->Find(paperId);
        if (!ReadFixedField(view->Selected(), record, 1, &shiftX) ||
            !ReadFixedField(view->Selected(), record, 2, &shiftY)) {
            // Both shifts count or neither: when field 2 cannot be read, a field 1 already read is
            // dropped too.
            shiftX = 0;
            shiftY = 0;
        }
    }
    // A margin of 50 with a shift of 12 gives 38; a shift larger than the margin makes the offset
    // negative.
    offset->x = area.marginX - shiftX;
    offset->y = area.marginY - shiftY;
}

void SelectMarginRecord(BYTE* record, PrinterInfoView* printerInfo, DefinitionView* definitions,
                        FixedDataView* view)
{
    if (record == nullptr)
        return;
    // Cleared first because the copy below may be shorter than the buffer: a record of 24 bytes
    // leaves the last 12 at zero, and a longer record is cut at kMarginRecordBytes.
    MemSet(record, 0, kMarginRecordBytes);
    bool second = GetPrinterInfoInt(printerInfo, PrinterInfoId::ModelVariant) != 0 && definitions != nullptr &&
                  definitions->GetDefault(SettingId::OptionModelVariant) < 0;
    const BYTE* source = view != nullptr ? view->Find(second ? 1 : 0) : nullptr;
    if (source != nullptr)
        std::memcpy(record, source, std::min<UINT>(view->Selected()->recordSize, kMarginRecordBytes));
}

namespace {

// A string field of an escape record, read only within the field and cut as
// the builder cuts it (its width less one), so a field without a NUL still fits.
void StoreText(DevmodeHolder* holder, SettingId id, const WCHAR* field, UINT capacity)
{
    WCHAR text[64];
    UINT length = 0;
    // The length tests come before field[length] is read. A field of 32 characters thus yields at
    // most 31, and the local buffer caps any field at 63. The capacity must be at least 1, since 0
    // - 1 wraps around in a UINT.
    while (length < capacity - 1 && length < std::size(text) - 1 && field[length] != 0) {
        text[length] = field[length];
        ++length;
    }
    text[length] = 0;
    // The definition decides the stored form: an id defined with a type other than String goes
    // through _wtoi, so the text "3" becomes the number 3 and text without leading digits becomes
    // 0. Without a view or a definition the text is stored as a string.
    FunctionData* definition = holder->view != nullptr ? holder->view->Find(id) : nullptr;
    if (definition != nullptr && static_cast<SettingType>(definition->type) != SettingType::String)
        holder->SetInt(id, _wtoi(text));
    else
        holder->SetString(id, text);
}

void StoreNumber(DevmodeHolder* holder, SettingId id, INT value)
{
    holder->SetInt(id, value);
}

}  // namespace

// TRUE means that the arguments were usable; the outcome of the single writes is not collected.
// The accessor is required, while a holder without a view is accepted and handled in StoreText.
BOOL StoreWatermarkParams(DevmodeHolder* holder, const WatermarkParams* params)
{
    if (holder == nullptr || holder->accessor == nullptr || params == nullptr)
        return FALSE;
    StoreNumber(holder, SettingId::WatermarkOn, static_cast<INT>(params->on));
    StoreNumber(holder, SettingId::WatermarkFirstPageOnly, static_cast<INT>(params->firstPageOnly));
    StoreText(holder, SettingId::WatermarkSelection, params->selection, std::size(params->selection));
    StoreText(holder, SettingId::WatermarkText, params->text, std::size(params->text));
    StoreText(holder, SettingId::WatermarkFont, params->font, std::size(params->font));
    StoreNumber(holder, SettingId::WatermarkSize, params->size);
    StoreNumber(holder, SettingId::WatermarkAngle, params->angle);
    StoreNumber(holder, SettingId::WatermarkColor, static_cast<INT>(params->color));
    StoreNumber(holder, SettingId::WatermarkPosX, params->posX);
    StoreNumber(holder, SettingId::WatermarkPosY, params->posY);
    StoreNumber(holder, SettingId::WatermarkWeight, static_cast<INT>(params->weight));
    StoreNumber(holder, SettingId::WatermarkItalic, params->italic);
    StoreNumber(holder, SettingId::WatermarkCharSet, params->charSet);
    StoreNumber(holder, SettingId::WatermarkStyle, params->style);
    StoreNumber(holder, SettingId::WatermarkFrame, params->frame);
    StoreNumber(holder, SettingId::JobInfoItems, params->jobInfoItems);
    return TRUE;
}
