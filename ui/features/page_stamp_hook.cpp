// PageStampDocHook: at each page's end, when a watermark is chosen and this page is one to
// carry it, the watermark record is asked from the rendering library and drawn as a stamp.
#include <winddiui.h>

#include "common/database/definition_views.h"
#include "common/database/printer_info_ids.h"
#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/devmode/watermark_params.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "common/services/private_escapes.h"
#include "ui/entry/context_slots.h"
#include "ui/entry/document_record.h"
#include "ui/features/feature_hooks.h"
#include "ui/features/page_stamp.h"
#include "ui/features/page_stamp_hook.h"
#include "ui/features/quality_modes.h"

namespace {

// Draws the chosen watermark as a stamp when a page ends. The document event hook first makes a
// fresh per-job state at a page start where the job's page count is still 0, then does its drawing
// work at each page end. That work passes through the settings, the page choice, the scaling and
// an escape that fetches the watermark record, and a failure at one of these steps leaves the page
// without a stamp. The state sits in a document slot, so a booklet's target page, once found, is
// kept for the job's later pages.
constexpr INT kNotAsked = -1;
constexpr INT kBooklet = 1;
constexpr INT kPoster = 2;

// A missing record, holder or accessor reads as 0, which callers take as the option being off.
// With no record the watermark selection is therefore 0 and nothing is drawn.
INT Get(DocumentRecord* record, SettingId id)
{
    if (record == nullptr || record->holder == nullptr || record->holder->accessor == nullptr)
        return 0;
    return record->holder->accessor->GetInt(id);
}

// A fresh state for the job's first page; an earlier job's is dropped.
void StartJobState(DocumentHookState* state)
{
    if (AddDocumentSlot(state, DocumentSlotId::PageStamp, FreeSlotValue) == kSlotNotAdded)
        return;
    // The slot is cleared before the old state is freed, so it never holds a dangling pointer. If
    // the allocation below fails, the slot stays 0 and TargetPage falls back to page 0.
    if (ULONG_PTR old = GetDocumentSlot(state, DocumentSlotId::PageStamp)) {
        SetDocumentSlot(state, DocumentSlotId::PageStamp, 0);
        FreeSlotValue(old);
    }
    auto* fresh = static_cast<PageStampState*>(MemAlloc(GMEM_ZEROINIT, sizeof(PageStampState)));
    if (fresh == nullptr)
        return;
    fresh->stampPages = kNotAsked;
    fresh->targetPage = 0;
    SetDocumentSlot(state, DocumentSlotId::PageStamp, reinterpret_cast<ULONG_PTR>(fresh));
}

// The one page of a first-page-only job, or false when a booklet's pages are not known yet.
bool TargetPage(HDC hdc, DocumentHookState* state, DocumentRecord* record, UINT* target)
{
    auto* stamp = reinterpret_cast<PageStampState*>(GetDocumentSlot(state, DocumentSlotId::PageStamp));
    *target = 0;
    if (stamp == nullptr)
        return true;
    // Outside a booklet the target is still the 0 set by StartJobState. In a booklet this branch
    // is taken once an earlier page has had its answer, so the escape is not sent again.
    if (stamp->stampPages != kNotAsked || Get(record, SettingId::LayoutKind) != kBooklet) {
        *target = stamp->targetPage;
        return true;
    }
    DWORD pages = 0;
    if (!QueryEscapeDword(hdc, static_cast<int>(PrivateEscape::GetStampPages), &pages))
        pages = 0;
    // A zero count or a failed query leaves the state as not asked. The current page then goes
    // without a stamp and the next page end asks again.
    if (pages == 0) {
        stamp->stampPages = kNotAsked;
        return false;
    }
    stamp->stampPages = static_cast<INT>(pages);
    // The reversed setting wins over the double one: reversed gives page 0, double gives 2, a
    // plain booklet gives 1. The page count only shows that the answer is known; it does not enter
    // the choice.
    if (Get(record, SettingId::BookletReversed) != 0)
        stamp->targetPage = 0;
    else if (Get(record, SettingId::BookletDouble) != 0)
        stamp->targetPage = 2;
    else
        stamp->targetPage = 1;
    *target = stamp->targetPage;
    return true;
}

bool IsStampedPage(HDC hdc, DocumentHookState* state, DocumentRecord* record)
{
    if (Get(record, SettingId::WatermarkFirstPageOnly) == 0)
        return true;
    UINT target = 0;
    if (!TargetPage(hdc, state, record, &target))
        return false;
    const UINT page = record != nullptr ? record->jobPages : 0;
    if (Get(record, SettingId::LayoutKind) != kPoster)
        return page == target;
    // A poster spreads one page over several sheets, so the sheet index is divided by the tile
    // count. With -1 stored and a 2 by 2 grid there are 4 tiles: sheets 0 to 3 give 0 and match
    // target 0, sheet 4 gives 1 and does not. The zero case becomes 1 to keep the division valid.
    INT tiles = Get(record, SettingId::PosterTiles);
    if (tiles == -1)
        tiles = Get(record, SettingId::PosterColumns) * Get(record, SettingId::PosterRows);
    if (tiles == 0)
        tiles = 1;
    return page / static_cast<UINT>(tiles) == target;
}

void StampEndedPage(HANDLE printer, PRINTER_INFO_2W* printerInfo, HDC hdc, DocumentHookState* state)
{
    DocumentRecord* record = state != nullptr ? state->record : nullptr;
    if (Get(record, SettingId::WatermarkSelection) == 0 || !IsStampedPage(hdc, state, record))
        return;
    const INT scale = Get(record, SettingId::Scale);
    if (scale <= 0)
        return;  // no resolution to draw the page's own size with
    // The product is formed in 64 bits before dividing, so it cannot overflow an int. A DC of 600
    // dpi at scale 50 gives 1200, at scale 200 it gives 300.
    const int logicalDpi = static_cast<int>(static_cast<LONGLONG>(GetDeviceCaps(hdc, LOGPIXELSX)) * 100 / scale);
    PrinterInfoView* infos = record != nullptr ? record->printerInfos : nullptr;
    INT driverScaling = 0;
    // The user's percentage counts only when the printer entry exists and is nonzero and the job
    // leaves scaling to the driver. Otherwise the device resolution is used unscaled.
    const INT percent = FindPrinterInfoInt(infos, PrinterInfoId::DriverScaling, &driverScaling) && driverScaling != 0 &&
                                Get(record, SettingId::ScaleByDriver) != 0
                            ? Get(record, SettingId::ScalePercent)
                            : 100;
    if (!IsEscapeSupported(hdc, static_cast<int>(PrivateEscape::GetWatermarkParams)))
        return;
    WatermarkParams params{};
    // ExtEscape answers 0 when the escape is not done and a negative value on error, so only a
    // positive answer means the record was filled.
    if (ExtEscape(hdc, static_cast<int>(PrivateEscape::GetWatermarkParams), 0, nullptr, kWatermarkParamsReplyBytes,
                  reinterpret_cast<LPSTR>(&params)) <= 0)
        return;
    const SHORT qualityDpi = GetQualityModeDpi(printer, printerInfo, Get(record, SettingId::PrintMode));
    const int deviceDpi = static_cast<int>(static_cast<LONGLONG>(qualityDpi) * percent / 100);
    DrawPageStamp(hdc, logicalDpi, deviceDpi, GetPrinterInfoInt(infos, PrinterInfoId::StampMarginX),
                  GetPrinterInfoInt(infos, PrinterInfoId::StampMarginY), &params);
}

}  // namespace

INT PageStampDocHook(HANDLE printer, PRINTER_INFO_2W* printerInfo, HDC hdc, INT event, DocumentHookState* state,
                     ULONG, PVOID, ULONG, PVOID)
{
    DocumentRecord* record = state != nullptr ? state->record : nullptr;
    // Testing for page 0 keeps later page starts of the same job from discarding the target
    // already found.
    if (event == DOCUMENTEVENT_STARTPAGE && record != nullptr && record->jobPages == 0)
        StartJobState(state);
    else if (event == DOCUMENTEVENT_ENDPAGE)
        StampEndedPage(printer, printerInfo, hdc, state);
    return 1;
}
