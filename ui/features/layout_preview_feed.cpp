// The layout preview's feed: the working settings, the paper table and the printer
// information turned into the control's state, sent as its setters and one repaint.
#include <algorithm>
#include <cstring>

#include "common/database/definition_views.h"
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "common/paper/paper_info.h"
#include "ui/controls/layout_preview.h"
#include "ui/controls/page_framework.h"
#include "ui/features/layout_preview_feed.h"
#include "ui/features/page_handlers.h"

namespace {

// Translates a sheet's working settings into the messages that set up the layout preview control.
// A refresh message reaches UpdateLayoutPreview, which gathers the setting block, sheet and paper
// table into one context; Feed then derives each value and sends it. The orientation is worked out
// first because most sizes and grids depend on it, and the repaint is sent last. Nothing here
// changes a setting. The poster sheet orientation is computed by a separate public function that
// reads the sheet itself.
constexpr INT kRotatedPaper = 82;          // a paper whose sheet lies the other way
constexpr INT kReferenceSheetSet = 13;
constexpr DWORD kVariantSecondReference = 0x8000;
constexpr DWORD kBookletFinishing = 0x1000;
constexpr DWORD kOutputOnSourceFlag = 0x200;
constexpr WORD kCustomPaperKindFlag = 0x2;
// Without the record of fixed-data set 13: the reference the painters use for smaller sheets.
constexpr INT kFallbackReferenceWidth = 2970;
constexpr INT kFallbackReferenceHeight = 4200;

// Borrowed pointers for the length of one feed; papers points to a local of UpdateLayoutPreview,
// so a copy must not outlive that call. block may be null, the other two may not.
struct FeedContext {
    SettingBlock* block;
    SheetContext* sheet;
    PaperInfo* papers;
};

// Without a working block every setting reads as 0, so the feed still runs to its end and the
// control gets a complete state.
DWORD Get(const FeedContext& f, SettingId id)
{
    return f.block != nullptr ? GetSettingDword(f.block, id) : 0;
}
INT GetInt(const FeedContext& f, SettingId id) { return static_cast<INT>(Get(f, id)); }

// Packs two 16-bit halves, lo in the low word: Pair(2970, 4200) is 0x10680B9A. Larger values lose
// their upper bits. The DWORD cast keeps a high half of 0x8000 or more from being sign-extended
// into a 64-bit LPARAM.
LPARAM Pair(INT lo, INT hi)
{
    return static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(static_cast<WORD>(lo), static_cast<WORD>(hi))));
}

// For paper 82 the orientation is turned round: 1 becomes 2 and everything else becomes 1. Helpers
// given this value must not apply the turn again.
INT FeedOrientation(const FeedContext& f)
{
    INT o = GetInt(f, SettingId::Orientation);
    if (GetInt(f, SettingId::PaperSize) == kRotatedPaper)
        o = o == 1 ? 2 : 1;
    return o;
}

// The fallback size is written first, so every early return leaves a usable result in both
// outputs.
void ReferenceSheet(const FeedContext& f, INT* width, INT* height)
{
    *width = kFallbackReferenceWidth;
    *height = kFallbackReferenceHeight;
    SheetContext* sheet = f.sheet;
    INT variant = 0;
    // The second record is chosen only when the printer reports a nonzero variant and the default
    // of OptionModelVariant also has bit 0x8000; otherwise record 0 is used.
    const BOOL second = FindPrinterInfoInt(sheet->printerInfos, PrinterInfoId::ModelVariant, &variant) &&
                        variant != 0 && sheet->definitions != nullptr &&
                        (static_cast<DWORD>(sheet->definitions->GetDefault(SettingId::OptionModelVariant)) &
                         kVariantSecondReference) != 0;
    if (sheet->printerInfos == nullptr)
        return;
    FixedDataView view = FixedDataView::ForSet(sheet->printer, sheet->printerInfo, kReferenceSheetSet);
    const BYTE* record = view.Find(second ? 1 : 0);
    const FixedDataSet* set = view.Selected();
    // The size is the second and third INT of the record, at offsets 4 and 8, so a record shorter
    // than 12 bytes cannot supply it and the fallback stays.
    if (record == nullptr || set == nullptr || set->recordSize < 3 * sizeof(INT))
        return;
    // Copied bytewise, since a BYTE pointer into the record promises no INT alignment.
    std::memcpy(width, record + sizeof(INT), sizeof(INT));
    std::memcpy(height, record + 2 * sizeof(INT), sizeof(INT));
}

// The paper's record, or the default paper's (zeroed when neither).
Paper RecordOf(const FeedContext& f, INT id)
{
    Paper paper = {};
    f.papers->Copy(&paper, id);
    return paper;
}

// Any orientation but 1 swaps the two sides, so the control receives the width and height as the
// page is viewed.
LPARAM PageSizePair(const FeedContext& f, INT id, INT o)
{
    PaperPageSize size = {};
    f.papers->GetPageSize(&size, id, o, f.block);
    return o == 1 ? Pair(size.x, size.y) : Pair(size.y, size.x);
}

// With layout 1 the output paper counts only when it is switched on. With other layouts a flag in
// the page paper's own record brings it in as well, even while OutputPaperOn is 0.
INT OutputPaperId(const FeedContext& f, INT layout)
{
    const INT paper = GetInt(f, SettingId::PaperSize);
    const BOOL outputOn = Get(f, SettingId::OutputPaperOn) != 0;
    if (layout == 1)
        return outputOn ? GetInt(f, SettingId::OutputPaperSize) : paper;
    if (outputOn || (RecordOf(f, paper).paperSourceFlag & kOutputOnSourceFlag) != 0)
        return GetInt(f, SettingId::OutputPaperSize);
    return paper;
}

// Layout 1 derives the size from the paper's dots, the other layouts from its page size. Both give
// portrait width and height, which are swapped at the end for orientation 2 only.
LPARAM OutputSizePair(const FeedContext& f, INT id, INT layout, INT o)
{
    INT width = 0, height = 0;
    if (layout != 1) {
        PaperPageSize size = {};
        f.papers->GetPageSize(&size, id, o, f.block);
        width = size.x;
        height = size.y;
    } else {
        // Dots to tenths of a millimetre; without a paper resolution the sheet has no size.
        const INT dpi = GetPrinterInfoInt(f.sheet->printerInfos, PrinterInfoId::PaperDpi, 0);
        PaperDotSize dots = {};
        if (dpi > 0 && f.papers->GetDotSize(&dots, id, f.block)) {
            // At 600 dpi, 4960 dots give 4960 * 254 / 600 = 2099, the fraction being dropped. The
            // product is formed in 64 bits because it would overflow an INT above about 8.4
            // million dots.
            width = static_cast<INT>(static_cast<long long>(dots.width) * 254 / dpi);
            height = static_cast<INT>(static_cast<long long>(dots.length) * 254 / dpi);
        }
    }
    return o == 2 ? Pair(height, width) : Pair(width, height);
}

// The listed ids are decided without a table lookup; only other ids depend on the flag in their
// paper record.
WPARAM PaperKind(const FeedContext& f, INT id)
{
    switch (id) {
    case 82: return 3;
    case 20: case 27: case 28: case 37: return 1;
    case 43: return 2;
    case 71: case 72: case 73: case 74: case 91: case 259: case 264: case 271: case 274: return 4;
    default: return (RecordOf(f, id).paperTypeFlag & kCustomPaperKindFlag) != 0 ? 4 : 0;
    }
}

// Order codes 1, 2, 4, 8 become orders 1..4; another code reads rows left to right.
WORD OrderOf(DWORD code)
{
    switch (code) {
    case 2: return 2;
    case 4: return 3;
    case 8: return 4;
    default: return 1;
    }
}

// The low word holds the grid, with the horizontal count in its low byte, and the high word the
// order. A grid of 2 columns and 3 rows gives 0x0302 in portrait and 0x0203 in landscape, because
// the stored grid is in portrait terms.
LPARAM NupPair(const FeedContext& f, INT o)
{
    const DWORD columns = Get(f, SettingId::NupColumns) & 0xFF;
    const DWORD rows = Get(f, SettingId::NupRows) & 0xFF;
    const BOOL twoUp = Get(f, SettingId::PagesPerSheet) == 2;
    WORD grid;
    WORD order;
    if (o == 1) {
        grid = static_cast<WORD>(rows << 8 | columns);
        const DWORD code = Get(f, SettingId::NupOrderPortrait);
        // Two pages per sheet have their own mapping: code 1 becomes order 2 and code 2 becomes
        // order 4, while other codes go through OrderOf. In landscape the stored code is ignored
        // and the order is 2.
        order = twoUp ? (code == 1 ? 2 : code == 2 ? 4 : OrderOf(code)) : OrderOf(code);
    } else {
        grid = static_cast<WORD>(columns << 8 | rows);
        order = twoUp ? 2 : OrderOf(Get(f, SettingId::NupOrderLandscape));
    }
    return Pair(grid, order);
}

// Outside layout 1, bit 0x10 must accompany the edge number: 0x12 gives edge 2, but a bare 0x02
// gives 0. Layout 1 tests that bit alone.
WPARAM BindingEdge(const FeedContext& f, INT layout)
{
    if (layout == 1)
        return (Get(f, SettingId::BindingPositionBookletUi) & 0x10) != 0 ? 1 : 0;
    switch (Get(f, SettingId::BindingPositionUi) & 0x1F) {
    case 0x11: return 1;
    case 0x12: return 2;
    case 0x13: return 3;
    case 0x14: return 4;
    default: return 0;
    }
}

// A tile value of -1 takes columns and rows from their own settings. Any value other than -1, 4 or
// 9 means two sheets, stacked in portrait and side by side otherwise.
LPARAM PosterGrid(const FeedContext& f, INT o)
{
    switch (GetInt(f, SettingId::PosterTiles)) {
    case -1: return Pair(GetInt(f, SettingId::PosterColumns), GetInt(f, SettingId::PosterRows));
    case 4: return Pair(2, 2);
    case 9: return Pair(3, 3);
    default: return o == 1 ? Pair(1, 2) : Pair(2, 1);
    }
}

void Feed(HWND control, const FeedContext& f)
{
    auto send = [control](UINT message, WPARAM wParam, LPARAM lParam) {
        SendMessageW(control, message, wParam, lParam);
    };
    const INT o = FeedOrientation(f);
    const INT selection = GetInt(f, SettingId::LayoutSelection);
    // A booklet can also come from the finishing preset while the page's own selection is 0; all
    // four conditions must hold, including one page per sheet.
    const BOOL presetBooklet = Get(f, SettingId::FinishingPreset) == 5 && selection == 0 &&
                               (Get(f, SettingId::FinishingFlags) & kBookletFinishing) != 0 &&
                               Get(f, SettingId::PagesPerSheet) == 1;
    // The control is given 0, 1 or 2 only. The grid codes 3 to 8 that the pages-per-sheet list
    // stores therefore become 0; the grid itself travels in SetNup.
    const INT layout = presetBooklet ? 1 : (selection < 0 || selection > 2 ? 0 : selection);
    send(LayoutPreviewMsg::SetLayoutSelection, static_cast<WPARAM>(layout), presetBooklet ? 1 : 0);
    INT refW = 0, refH = 0;
    ReferenceSheet(f, &refW, &refH);
    send(LayoutPreviewMsg::SetPaperSize, 0, o == 2 ? Pair(refH, refW) : Pair(refW, refH));
    send(LayoutPreviewMsg::SetOrientation, 0, o);
    send(LayoutPreviewMsg::SetPageArea, 0, PageSizePair(f, GetInt(f, SettingId::PaperSize), o));
    send(LayoutPreviewMsg::SetBorder, 0, 1);
    send(LayoutPreviewMsg::SetNup, 0, NupPair(f, o));
    // The printed sheet and the binding follow the page's own choice, not the preset's booklet.
    const INT outputId = OutputPaperId(f, selection);
    send(LayoutPreviewMsg::SetOutputPaperSize, 0, OutputSizePair(f, outputId, selection, o));
    send(LayoutPreviewMsg::SetPaperKind, PaperKind(f, outputId), 0);
    const DWORD duplex = Get(f, SettingId::Duplex);
    send(LayoutPreviewMsg::SetDuplex, duplex == 2 ? 1 : duplex == 3 ? 2 : 0, 0);
    // The margin source is wider than the edge source: preset 5 alone selects the booklet margin,
    // while BindingEdge looks only at the page's selection.
    const BOOL bookletMargin = selection == 1 || Get(f, SettingId::FinishingPreset) == 5;
    send(LayoutPreviewMsg::SetBinding, BindingEdge(f, selection),
         static_cast<LPARAM>(Get(f, bookletMargin ? SettingId::BindingMarginBookletUi : SettingId::BindingMarginUi)));
    const DWORD finishing = Get(f, SettingId::FinishingFlags);
    // The low word counts only while bit 0 is set, and that bit is then removed. From the high
    // word, mask 0x77 is kept: finishing 0x00120005 sends low 4 and high 0x12.
    const LPARAM low = (finishing & 1) != 0 ? static_cast<LPARAM>(finishing & 0xFFFE) : 0;
    const WPARAM high = (finishing >> 16) != 0 ? (finishing & 0x770000) >> 16 : 0;
    send(LayoutPreviewMsg::SetFinishing, high, low);
    send(LayoutPreviewMsg::SetBookletReversed, Get(f, SettingId::BookletReversed) != 0, 0);
    send(LayoutPreviewMsg::SetBookletDouble, Get(f, SettingId::BookletDouble) != 0, 0);
    send(LayoutPreviewMsg::SetPoster, Get(f, SettingId::PosterTiles), PosterGrid(f, o));
    send(LayoutPreviewMsg::SetPosterGuideMarks, Get(f, SettingId::PosterGuideMarks) != 0, 0);
    send(LayoutPreviewMsg::SetPosterOverlap, Get(f, SettingId::PosterOverlap) != 0, 0);
    send(LayoutPreviewMsg::SetPosterOverlapWidth, Get(f, SettingId::PosterOverlapWidth), 0);
    send(LayoutPreviewMsg::SetPosterSheetOrientation, static_cast<WPARAM>(ChoosePosterSheetOrientation(f.sheet)), 0);
    send(LayoutPreviewMsg::SetResourceModule, reinterpret_cast<WPARAM>(f.sheet->dialogModule), 0);
    send(LayoutPreviewMsg::SetColorMode, Get(f, SettingId::ColorMode), 0);
    send(LayoutPreviewMsg::SetBookletSubsetSheets, 0, static_cast<LPARAM>(Get(f, SettingId::BookletSubsetSheets)));
    // Sent after all the setters, so the repaint works from the complete new state.
    send(LayoutPreviewMsg::Repaint, 1, 0);
}

SettingBlock* WorkingBlock(SheetContext* sheet)
{
    return sheet != nullptr && sheet->table != nullptr ? sheet->table->CurrentBlock() : nullptr;
}

}  // namespace

void UpdateLayoutPreview(HWND dialog, UINT, UINT controlId, SheetContext* sheet)
{
    HWND control = GetDlgItem(dialog, static_cast<int>(controlId));
    if (control == nullptr || sheet == nullptr)
        return;
    PaperInfo papers(sheet->printer, sheet->printerInfo);
    const FeedContext feed = {WorkingBlock(sheet), sheet, &papers};
    Feed(control, feed);
}

// Without a custom grid the answer is just the PosterSameOrientation setting. With one, it
// compares the scale reached with the sheets as they are and turned, and returns the better; with
// no working block it is 2.
INT ChoosePosterSheetOrientation(SheetContext* sheet)
{
    SettingBlock* block = WorkingBlock(sheet);
    if (block == nullptr)
        return 2;
    if (GetSettingDword(block, SettingId::PosterCustomSize) == 0)
        return GetSettingDword(block, SettingId::PosterSameOrientation) != 0 ? 1 : 2;
    PaperInfo papers(sheet->printer, sheet->printerInfo);
    const INT paper = static_cast<INT>(GetSettingDword(block, SettingId::PaperSize));
    const INT orientation = static_cast<INT>(GetSettingDword(block, SettingId::Orientation));
    PaperDotSize dots = {};
    papers.GetDotSize(&dots, paper, block);
    const long long w = dots.width, h = dots.length;
    // X and Y are the page's sides as oriented, whereas sw and sh stay in the paper's own
    // direction.
    const long long X = orientation == 1 ? w : h;
    const long long Y = orientation == 1 ? h : w;
    long long sw = w, sh = h;
    if (GetSettingDword(block, SettingId::OutputPaperOn) != 0) {
        PaperPageSize page = {};
        papers.GetPageSize(&page, static_cast<INT>(GetSettingDword(block, SettingId::OutputPaperSize)), orientation,
                           block);
        sw = page.x;
        sh = page.y;
    }
    INT result = 1;
    // A paper of no size has no enlargement to compare: the sheets keep their orientation.
    if (X != 0 && Y != 0) {
        const long long columns = static_cast<INT>(GetSettingDword(block, SettingId::PosterColumns));
        const long long rows = static_cast<INT>(GetSettingDword(block, SettingId::PosterRows));
        // Scales the overlap by 3000/2540; adding 1270, half the divisor, rounds to nearest. A
        // width of 10 gives 31270 / 2540 = 12.
        const long long v = (static_cast<long long>(GetSettingDword(block, SettingId::PosterOverlapWidth)) * 3000 +
                             1270) / 2540;
        // Sheets overlap only where they meet, so n in a row lose n - 1 overlaps.
        const long long ox = v * (columns - 1), oy = v * (rows - 1);
        // Each scale is a percentage limited by the tighter direction. For a 2000 by 3000 page on
        // equal sheets, 1 column, 2 rows and no overlap, s1 is min(100, 200) = 100 and s2 is
        // min(150, 133) = 133, so the sheets are turned. A tie keeps 1.
        const long long s1 = std::min((columns * sw - ox) * 100 / X, (rows * sh - oy) * 100 / Y);
        const long long s2 = std::min((columns * sh - ox) * 100 / X, (rows * sw - oy) * 100 / Y);
        result = s1 < s2 ? 2 : 1;
    }
    // Paper 82 flips the answer, matching the turn FeedOrientation applies. This covers the custom
    // grid only, as the other answers have already returned.
    if (paper == kRotatedPaper)
        result = result == 1 ? 2 : 1;
    return result;
}

LRESULT CALLBACK LayoutPreviewProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != SheetMsg::RefreshControl)
        return 0;
    // The low word of wParam is the control's id and lParam carries the sheet; a null sheet or
    // missing control sends nothing, yet the message still counts as handled.
    UpdateLayoutPreview(dialog, message, LOWORD(wParam), reinterpret_cast<SheetContext*>(lParam));
    return 1;
}
