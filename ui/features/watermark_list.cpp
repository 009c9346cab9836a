// The watermark list (dialog 10015 and its delete button) and the preview feed: the list is
// committed or rolled back as a whole, saved to the user-data store, and the chosen record is
// copied into the document's watermark settings.
#include "ui/features/watermark_list.h"

#include <vector>

#include "common/constraints/sheet_context.h"
#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/database/printer_info_ids.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "common/paper/paper_info.h"
#include "common/services/memory.h"
#include "common/services/resources.h"
#include "common/stores/setting_store.h"
#include "ui/controls/list_records.h"
#include "ui/controls/page_framework.h"
#include "ui/controls/type_handlers.h"
#include "ui/controls/watermark_preview.h"
#include "ui/features/page_handlers.h"

namespace {

constexpr UINT kDeleteQuestion = 1407;
constexpr UINT kDeleteCaption = 1406;
constexpr int kMessageChars = 128;
constexpr int kRecordTextChars = 128;   // 127 and the NUL
constexpr int kRecordFaceChars = 32;

// Setting ids are scoped enumerators, which do not convert to integers on their own; this cast
// also lets callers step through neighbouring ids by adding an index.
INT Id(SettingId id)
{
    return static_cast<INT>(id);
}

// Finds the sheet through the page record kept in DWLP_USER. That slot is zero until something is
// stored in it, so messages arriving earlier yield nullptr, as does a record whose size field does
// not match PageRecord. Callers must test the result.
SheetContext* SheetOf(HWND dialog)
{
    auto* page = reinterpret_cast<PageRecord*>(GetWindowLongPtrW(dialog, DWLP_USER));
    return page != nullptr && page->size == sizeof(PageRecord) ? page->owner : nullptr;
}

// The category's blocks, last list position first, so removing one keeps the rest in place.
std::vector<SettingBlock*> WatermarkBlocks(SettingTable* table)
{
    // A separate vector of pointers lets DropMarked remove blocks from the group while it loops
    // over them.
    std::vector<SettingBlock*> blocks;
    SettingGroup* group = table->FindGroup(kCategoryWatermark);
    // With three blocks this visits 2, 1, 0; a missing group starts at -1 and gives an empty
    // result.
    for (INT i = group != nullptr ? group->count - 1 : -1; i >= 0; --i)
        blocks.push_back(group->blocks[i]);
    return blocks;
}

// One pass serves both outcomes: OK and cancel call it with the two flags exchanged. The drop flag
// is tested first, so a block carrying both flags is removed either way.
void DropMarked(SettingTable* table, UINT dropFlag, UINT clearFlag)
{
    for (SettingBlock* block : WatermarkBlocks(table)) {
        if ((block->flags & dropFlag) != 0)
            table->RemoveBlock(block);
        else
            block->flags &= ~clearFlag;
    }
}

// The list replaces the store's writable watermark tables. A store that exists but did not
// load is left alone: writing it would drop its other classes with it.
void SaveList(SheetContext* sheet)
{
    DriverFileTable files(sheet->printer, sheet->printerInfo);
    const WCHAR* path = files.FindFile(static_cast<UINT>(FileKind::UserData));
    if (path == nullptr)
        return;
    SettingStore store(sheet->definitions, path);
    if (!store.IsOpen() || store.Unreadable())
        return;
    // The first call only counts, the second fills the ids. The vector keeps at least one element
    // so that data() is a real buffer even for a count of zero, and the loop below stays within
    // both the listed number and the buffer.
    const UINT count = store.CountBlocks(kCategoryWatermark, nullptr, 0);
    std::vector<INT> ids(count > 0 ? count : 1);
    const UINT listed = store.CountBlocks(kCategoryWatermark, ids.data(), count);
    for (UINT i = 0; i < listed && i < count; ++i)
        store.RemoveBlock(kCategoryWatermark, ids[i], kStoreById);
    // The ids were gathered before any removal, and writing starts only after the last one.
    // Read-only blocks are skipped, and with no group nothing is written, so the listed tables are
    // simply gone from the saved store.
    SettingGroup* group = sheet->table->FindGroup(kCategoryWatermark);
    for (INT i = 0; group != nullptr && i < group->count; ++i) {
        if ((group->blocks[i]->flags & kSettingBlockReadOnly) == 0)
            store.WriteBlock(group->blocks[i], kStoreAddIfAbsent);
    }
    store.Save();
}

void CopyChosenWatermark(SettingTable* table)
{
    SettingBlock* current = table->CurrentBlock();
    if (current == nullptr)
        return;
    // The selection holds a block number, not a list position, so removing other records does not
    // change which one it means. If the chosen record itself has been dropped, the lookup fails
    // and the document keeps its earlier watermark settings.
    const DWORD number = GetSettingDword(current, SettingId::WatermarkSelection);
    SettingBlock* record = table->GetBlock(kCategoryWatermark, static_cast<INT>(number), kBlockByNumber, 0);
    if (record == nullptr)
        return;
    const WCHAR* text = GetSettingString(record, Id(SettingId::WatermarkRecText));
    const WCHAR* face = GetSettingString(record, Id(SettingId::WatermarkRecFont));
    table->SetCurrentString(Id(SettingId::WatermarkText), text != nullptr ? text : u"");
    table->SetCurrentString(Id(SettingId::WatermarkFont), face != nullptr ? face : u"");
    const INT firstField = Id(SettingId::WatermarkRecSize);
    // Relies on the eight ids from WatermarkRecSize and the eight from WatermarkSize running in
    // the same order. An id inserted into just one of the runs would put every later value in the
    // wrong setting.
    for (INT i = 0; i < 8; ++i)
        table->SetCurrentDword(Id(SettingId::WatermarkSize) + i, GetSettingDword(record, firstField + i));
    table->SetCurrentDword(Id(SettingId::WatermarkStyle), GetSettingDword(record, Id(SettingId::WatermarkRecStyle)));
    table->SetCurrentDword(Id(SettingId::WatermarkFrame), GetSettingDword(record, Id(SettingId::WatermarkRecFrame)));
}

void ConfirmDelete(HWND dialog, SheetContext* sheet, WPARAM wParam, LPARAM lParam)
{
    WCHAR question[kMessageChars] = {};
    WCHAR caption[kMessageChars] = {};
    // Without the question text nothing is asked and nothing is deleted. A missing caption is
    // tolerated, because its buffer starts out empty.
    if (LoadStringInUserLanguage(sheet->stringModule, kDeleteQuestion, question, kMessageChars) == 0)
        return;
    LoadStringInUserLanguage(sheet->stringModule, kDeleteCaption, caption, kMessageChars);
    if (MessageBoxW(dialog, question, caption, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    // The button's own command is passed on unchanged, and only after a Yes.
    CmnButtonProc(dialog, WM_COMMAND, wParam, lParam);
    // Refreshed after the command so that the controls reflect the list as it now stands. The
    // control id travels in wParam and the sheet in lParam, where WatermarkPreviewProc reads it.
    for (UINT control : {kWatermarkPreviewId, kWatermarkDeleteId, kWatermarkEditId})
        SendMessageW(dialog, SheetMsg::RefreshControl, control, reinterpret_cast<LPARAM>(sheet));
}

// Copies at most capacity - 1 characters and writes no terminator, so the destination must already
// be zeroed. A null source leaves it untouched.
void CopyText(const WCHAR* from, WCHAR* to, int capacity)
{
    for (int i = 0; from != nullptr && i < capacity - 1 && from[i] != 0; ++i)
        to[i] = from[i];
}

// Brings an angle into 0 to 359. The remainder keeps the sign of the dividend, so -45 stays -45
// and becomes 315, while 405 gives 45 directly.
INT ReducedAngle(INT angle)
{
    const INT reduced = angle % 360;
    return reduced < 0 ? reduced + 360 : reduced;
}

void SendPageSize(HWND preview, SheetContext* sheet, SettingBlock* document)
{
    INT dpi = 0;
    FindPrinterInfoInt(sheet->printerInfos, PrinterInfoId::PaperDpi, &dpi);
    LONG width = 0;
    LONG height = 0;
    PaperInfo papers(sheet->printer, sheet->printerInfo);
    PaperDotSize dots{};
    // Without the paper's resolution there is no size to show: the preview draws no paper.
    if (document != nullptr && dpi > 0 &&
        papers.GetDotSize(&dots, static_cast<INT>(GetSettingDword(document, SettingId::PaperSize)),
                          sheet->table != nullptr ? sheet->table->CurrentBlock() : nullptr)) {
        // Converts dots to 1/72 inch, rounding down: 4960 dots at 600 dpi give 595. The product is
        // formed in 64 bits so that a large dot count cannot overflow before the division.
        width = static_cast<LONG>(static_cast<LONGLONG>(dots.width) * 72 / dpi);
        height = static_cast<LONG>(static_cast<LONGLONG>(dots.length) * 72 / dpi);
        if (GetSettingDword(document, SettingId::Orientation) == DMORIENT_LANDSCAPE)
            std::swap(width, height);
    }
    // Sent even when the size is 0 by 0, so a size from an earlier refresh does not linger. Each
    // dimension has 16 bits, width in the low word.
    SendMessageW(preview, WatermarkPreviewMsg::SetPageSize, 1,
                 MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
}

}  // namespace

// Returning 1 keeps the enumeration going, so each font reported overwrites the one before and the
// last remains. If none is reported, the caller's buffer is unchanged.
int CALLBACK CopyLogFontProc(const LOGFONTW* logFont, const TEXTMETRICW*, DWORD, LPARAM lParam)
{
    if (logFont != nullptr && lParam != 0)
        MemCopy(reinterpret_cast<LOGFONTW*>(lParam), sizeof(LOGFONTW), logFont, sizeof(LOGFONTW));
    return 1;
}

// Every value is sent on each call. With no record the zeroed buffers go out, which replaces the
// previous watermark instead of leaving it on show.
void UpdateWatermarkPreview(HWND dialog, INT, SheetContext* sheet, SettingBlock* document, SettingBlock* record)
{
    HWND preview = GetDlgItem(dialog, kWatermarkPreviewId);
    if (preview == nullptr || sheet == nullptr)
        return;
    WCHAR text[kRecordTextChars] = {};
    WCHAR face[kRecordFaceChars] = {};
    DWORD field[12] = {};   // 0x30001 .. 0x3000C; the two strings stay 0
    if (record != nullptr) {
        CopyText(GetSettingString(record, Id(SettingId::WatermarkRecText)), text, kRecordTextChars);
        CopyText(GetSettingString(record, Id(SettingId::WatermarkRecFont)), face, kRecordFaceChars);
        // Depends on the record ids being consecutive from WatermarkRecText; the index is the
        // offset from that id, and 0 and 1 are the strings read above.
        for (INT i = 2; i < 12; ++i)
            field[i] = GetSettingDword(record, Id(SettingId::WatermarkRecText) + i);
    }
    const DWORD size = field[2], angle = field[3], colour = field[4], x = field[5], y = field[6];
    const DWORD italic = field[7], weight = field[8], charSet = field[9], style = field[10], frame = field[11];
    SendMessageW(preview, WatermarkPreviewMsg::SetPosition, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    SendMessageW(preview, WatermarkPreviewMsg::SetFontSize, 0, static_cast<LPARAM>(size));
    // The text lives on this stack frame. SendMessageW returns only after the preview has handled
    // it, so the pointer is good during the call and not afterwards; the same holds for the
    // LOGFONTW below.
    SendMessageW(preview, WatermarkPreviewMsg::SetText, 0, reinterpret_cast<LPARAM>(text));
    SendMessageW(preview, WatermarkPreviewMsg::SetColour, 0, static_cast<LPARAM>(colour));
    SendMessageW(preview, WatermarkPreviewMsg::SetStyle, 0, static_cast<LPARAM>(style));
    SendMessageW(preview, WatermarkPreviewMsg::SetStyle2, 0, static_cast<LPARAM>(frame));
    // The cast restores the sign of a stored negative angle: 0xFFFFFFD3 is -45 and is sent as 315.
    SendMessageW(preview, WatermarkPreviewMsg::SetAngle, 0, ReducedAngle(static_cast<INT>(angle)));

    LOGFONTW font{};
    HDC dc = GetDC(dialog);
    if (dc != nullptr) {
        // Enumeration fills in the face's remaining LOGFONTW fields first; the record's own values
        // then overwrite theirs. The order matters, as the callback copies the whole structure.
        EnumFontFamiliesW(dc, face, CopyLogFontProc, reinterpret_cast<LPARAM>(&font));
        // CopyText needs a zeroed target, otherwise the tail of a longer enumerated name would
        // follow a shorter one.
        MemSet(font.lfFaceName, 0, sizeof(font.lfFaceName));
        CopyText(face, font.lfFaceName, kRecordFaceChars);
        font.lfWeight = static_cast<LONG>(weight);
        font.lfItalic = static_cast<BYTE>(italic);
        font.lfCharSet = static_cast<BYTE>(charSet);
        // A negative height asks for character height without internal leading: 48 points at 96
        // dpi give -64.
        font.lfHeight = -MulDiv(GetDeviceCaps(dc, LOGPIXELSY), static_cast<int>(size), 72);
        SendMessageW(preview, WatermarkPreviewMsg::SetLogFont, 0, reinterpret_cast<LPARAM>(&font));
        ReleaseDC(dialog, dc);
    }
    SendPageSize(preview, sheet, document);
    SendMessageW(preview, WatermarkPreviewMsg::SetStyleWords1, 1, 0);
    SendMessageW(preview, WatermarkPreviewMsg::SetStyleWords2, 1, 0);
    SendMessageW(preview, WatermarkPreviewMsg::SetResourceModule, reinterpret_cast<WPARAM>(sheet->dialogModule), 0);
}

LRESULT CALLBACK WatermarkDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    SheetContext* sheet = SheetOf(dialog);
    if (sheet == nullptr || sheet->table == nullptr)
        return 0;
    switch (message) {
    case SheetMsg::RefreshControl:
        CmnButtonProc(dialog, message, wParam, lParam);
        return 0;
    case WM_COMMAND:
        if (CmnGetControlId(dialog, message, wParam, lParam) == kWatermarkDeleteId)
            ConfirmDelete(dialog, sheet, wParam, lParam);
        return 0;
    case SheetMsg::PageCommand: {
        const WORD button = LOWORD(wParam);
        if (button == IDOK) {
            // Deleted records go first, so that SaveList does not write them and
            // CopyChosenWatermark cannot pick one. Survivors lose their edited-copy mark and
            // become ordinary entries.
            DropMarked(sheet->table, kSettingBlockDeleted, kRecordEditedCopy);
            SaveList(sheet);
            CopyChosenWatermark(sheet->table);
            EndDialog(dialog, IDOK);
        } else {
            // Any button but OK rolls back: edited copies are removed, records marked deleted
            // become live again, and neither the store nor the document's settings are touched.
            DropMarked(sheet->table, kRecordEditedCopy, kSettingBlockDeleted);
            EndDialog(dialog, button);
        }
        return 1;
    }
    default:
        return 0;
    }
}

// Returns 0 for commands and the sheet messages in this range, whether or not they cause a redraw,
// and 1 for everything else. Only a refresh with a usable sheet feeds the preview.
LRESULT CALLBACK WatermarkPreviewProc(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_COMMAND || (message >= SheetMsg::InitControl && message <= SheetMsg::PageCommand)) {
        auto* sheet = reinterpret_cast<SheetContext*>(lParam);
        if (message == SheetMsg::RefreshControl && sheet != nullptr && sheet->table != nullptr) {
            SettingTable* table = sheet->table;
            SettingBlock* current = table->CurrentBlock();
            SettingGroup* group = table->CurrentGroup();
            SettingBlock* document = nullptr;
            SettingBlock* record = nullptr;
            if (group == nullptr || group->category != kCategoryDocument) {
                // A record is being edited: it is the one shown, on the document's working copy.
                document = table->GetBlock(kCategoryDocument, kWorkingBlock, kBlockByNumber, 0);
                // With no current block the number looked up is -1.
                record = table->GetBlock(kCategoryWatermark, current != nullptr ? static_cast<INT>(current->number) : -1,
                                         kBlockByNumber, 0);
            } else if (current != nullptr) {
                // Here the current block is the document itself, and its selection names the
                // record to show. If there is no current block, both pointers stay null and the
                // preview is emptied.
                document = table->GetBlock(kCategoryDocument, static_cast<INT>(current->number), kBlockByNumber, 0);
                record = table->GetBlock(kCategoryWatermark,
                                         static_cast<INT>(GetSettingDword(current, SettingId::WatermarkSelection)),
                                         kBlockByNumber, 0);
            }
            UpdateWatermarkPreview(dialog, static_cast<INT>(kWatermarkPreviewId), sheet, document, record);
        }
        return 0;
    }
    return 1;
}
