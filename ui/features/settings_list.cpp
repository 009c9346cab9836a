// The settings list (list view 20013): a fixed selection of settings with their values when
// the page was made, which the user can print, copy to the clipboard or save as a text file
// (buttons 20008, 20007, 20006).
#include <commctrl.h>
#include <commdlg.h>

#include <string>
#include <vector>

#include "common/constraints/sheet_context.h"
#include "common/database/constant_view.h"
#include "common/database/definition_views.h"
#include "common/devmode/setting_block.h"
#include "common/services/system_wrappers.h"
#include "ui/controls/handler_common.h"
#include "ui/features/page_handlers.h"
#include "ui/features/saved_sets.h"
#include "ui/features/settings_list.h"

namespace {

// Fills a two-column list view with setting names and values when the control is initialised, and
// later turns its rows into a printout, clipboard text or a text file. FillList and RowTexts both
// take the number of rows from the value-list option of the list's record, so they must keep
// reading it the same way. The outputs read the texts back from the list view and not from the
// settings, so they match what the list shows. Copying and saving share JoinedRows and its length
// limit, while printing takes the rows directly from RowTexts.
constexpr int kSettingsListId = 20013;
constexpr UINT kStringNameColumn = 2278;
constexpr UINT kStringValueColumn = 2279;
constexpr int kNameColumnWidth = 305;
constexpr int kValueColumnWidth = 200;
constexpr int kCellChars = 501;       // texts of the list: 500 characters and the NUL
constexpr int kReadBackChars = 1001;  // read back: 1000 characters and the NUL
constexpr size_t kJoinedChars = 10000;
constexpr SIZE_T kClipboardBytes = 10000;
constexpr WCHAR kTextFileFilter[] = u"Text Files(*.txt)\0*.txt\0All Files (*.*)\0*.*\0";

void InsertColumn(HWND list, int index, SheetContext* sheet, UINT stringId, int width)
{
    // A local buffer is enough here, because the list view copies the title while it handles the
    // message.
    WCHAR title[kCellChars] = {};
    LoadSheetString(sheet, stringId, title, kCellChars);
    LVCOLUMNW column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = width;
    column.pszText = title;
    column.iSubItem = index;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
}

// The value of the setting in the current block as the list shows it.
void ValueText(SheetContext* sheet, const FunctionData* definition, WCHAR* text)
{
    // The text stays empty for a type not handled below, and for a string setting without a
    // current block or a stored string.
    text[0] = 0;
    SettingBlock* block = CurrentBlock(sheet);
    switch (static_cast<SettingType>(definition->type)) {
    case SettingType::Bool:
    case SettingType::UShort:
    case SettingType::Short:
    case SettingType::Int: {
        const DWORD value = CurrentDword(sheet, definition->id);
        // A setting with a data set shows the text of its constant. Without a data set, without
        // constants or when no text is found for the value, the number itself is shown.
        const WCHAR* shown = definition->dataSet != 0 && sheet->constants != nullptr
                                 ? sheet->constants->GetText(definition->dataSet, value)
                                 : nullptr;
        if (shown != nullptr) {
            lstrcpynW(text, shown, kCellChars);
        } else {
            // The value is stored unsigned but shown signed: 0xFFFFFFFF appears as -1. The digits
            // and the minus sign are ASCII, so each can be widened to one WCHAR by a cast.
            const std::string digits = std::to_string(static_cast<INT>(value));
            for (size_t i = 0; i < digits.size(); ++i)
                text[i] = static_cast<WCHAR>(digits[i]);
            text[digits.size()] = 0;
        }
        break;
    }
    case SettingType::String:
        if (const WCHAR* stored = block != nullptr ? GetSettingString(block, definition->id) : nullptr)
            lstrcpynW(text, stored, kCellChars);
        break;
    default:
        break;
    }
}

// A missing value list or control counts as handled and gives 1. A listed setting without a
// definition ends the filling with 0, and the columns and rows inserted before it stay in the
// list.
LRESULT FillList(const ControlCall& call)
{
    const ControlOption* rows = CmnFindValueListOption(call.record, nullptr);
    HWND list = call.control;
    if (rows == nullptr || list == nullptr)
        return 1;
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    InsertColumn(list, 0, call.sheet, kStringNameColumn, kNameColumnWidth);
    InsertColumn(list, 1, call.sheet, kStringValueColumn, kValueColumnWidth);
    const UINT count = OptionGroupCount(rows, 0, 1);
    for (UINT i = 0; i < count; ++i) {
        // The setting ids start at values[1], so row i belongs to values[1 + i].
        const FunctionData* definition = FindDefinition(call.sheet, rows->values[1 + i]);
        if (definition == nullptr)
            return 0;
        WCHAR name[kCellChars] = {};
        LoadSheetString(call.sheet, definition->nameId, name, kCellChars);
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(i);
        item.pszText = name;
        // The value is written to the row the list reports and not to row i, so name and value
        // stay together even if the list view sorts on insertion.
        const LRESULT row = SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        WCHAR value[kCellChars] = {};
        ValueText(call.sheet, definition, value);
        // The same item is reused for the second column: LVM_SETITEMTEXTW takes the row from
        // wParam and only the column and the text from the structure.
        item.iSubItem = 1;
        item.pszText = value;
        SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    }
    return 1;
}

// The list's rows as "name TAB value", as many as the list's record names.
std::vector<std::u16string> RowTexts(HWND dialog, SheetContext* sheet)
{
    std::vector<std::u16string> rows;
    HWND list = GetDlgItem(dialog, kSettingsListId);
    const ResourceData* record = sheet->resources != nullptr ? sheet->resources->Find(kSettingsListId) : nullptr;
    const ControlOption* option = record != nullptr ? CmnFindValueListOption(record, nullptr) : nullptr;
    // Without the control or its value list the result is empty: printing then gives a page
    // without text, and copying or saving gives an empty text.
    if (list == nullptr || option == nullptr)
        return rows;
    const UINT count = OptionGroupCount(option, 0, 1);
    for (UINT i = 0; i < count; ++i) {
        std::u16string row;
        for (int column = 0; column < 2; ++column) {
            // The buffer is cleared for each cell, so a cell that cannot be read adds nothing
            // instead of repeating the one before it.
            WCHAR text[kReadBackChars] = {};
            LVITEMW item = {};
            item.iSubItem = column;
            item.pszText = text;
            item.cchTextMax = kReadBackChars;
            SendMessageW(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
            row += text;
            if (column == 0)
                row += u'\t';
        }
        rows.push_back(row);
    }
    return rows;
}

// Every row followed by CR LF, at most 10000 characters.
std::u16string JoinedRows(HWND dialog, SheetContext* sheet)
{
    std::u16string joined;
    for (const std::u16string& row : RowTexts(dialog, sheet))
        joined += row + u"\r\n";
    // The limit counts UTF-16 units and not rows, so the last row can be cut short.
    if (joined.size() > kJoinedChars)
        joined.resize(kJoinedChars);
    return joined;
}

// Puts all rows on one page, in a document of its own on the sheet's printer. True means that
// every step from StartDocW to EndDoc succeeded.
bool PrintRows(HWND dialog, SheetContext* sheet)
{
    const PRINTER_INFO_2W* info = sheet->printerInfo;
    if (info == nullptr)
        return false;
    // No DEVMODE is passed, so the page is printed with the printer's default settings and not
    // with those shown in the list.
    HDC dc = CreateDCW(info->pDriverName, info->pPrinterName, nullptr, nullptr);
    if (dc == nullptr)
        return false;
    DOCINFOW document = {};
    document.cbSize = sizeof(document);
    document.lpszDocName = u"PrinterSetting";
    bool printed = StartDocW(dc, &document) > 0;
    if (printed) {
        printed = StartPage(dc) > 0;
        TEXTMETRICW metrics = {};
        GetTextMetricsW(dc, &metrics);
        const std::vector<std::u16string> rows = RowTexts(dialog, sheet);
        // Row i starts at (i + 1) text heights: with a height of 60 the first row is at y = 60 and
        // the third at y = 180. The first row that fails ends the loop.
        for (size_t i = 0; printed && i < rows.size(); ++i)
            printed = TextOutW(dc, 10, static_cast<int>(i + 1) * metrics.tmHeight, rows[i].c_str(),
                               static_cast<int>(rows[i].size())) != FALSE;
        // EndPage and EndDoc stand before the && so that they run even after a failure. With the
        // operands swapped, a failed row would leave the document open.
        printed = EndPage(dc) > 0 && printed;
        printed = EndDoc(dc) > 0 && printed;
    }
    DeleteDC(dc);
    return printed;
}

// Writes the UTF-16 units as they are in memory, two bytes each, unlike the clipboard path, which
// converts to ANSI. 10000 characters give 20000 bytes.
bool WriteRows(const WCHAR* path, const std::u16string& text)
{
    HANDLE file = OpenFileForWrite(path);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const DWORD size = static_cast<DWORD>(text.size() * sizeof(WCHAR));
    const BOOL ok = WriteFile(file, text.data(), size, &written, nullptr);
    CloseHandle(file);
    // A write that succeeds but stores fewer bytes than asked also counts as a failure.
    return ok && written == size;
}

// The longest run of whole characters whose ANSI form fits `room` bytes, converted; its bytes.
int ConvertWholeCharacters(const std::u16string& text, char* out, int room)
{
    int used = 0;
    for (size_t at = 0; at < text.size();) {
        // A high surrogate followed by a low one is converted in one call. Converted separately,
        // the halves would not be recognised as a character.
        const bool pair = at + 1 < text.size() && text[at] >= 0xD800 && text[at] <= 0xDBFF && text[at + 1] >= 0xDC00 &&
                          text[at + 1] <= 0xDFFF;
        const int units = pair ? 2 : 1;
        char piece[8] = {};
        const int bytes = WideCharToMultiByte(CP_ACP, 0, text.data() + at, units, piece, sizeof(piece), nullptr, nullptr);
        // The first character that does not fit ends the run, even if a later, shorter one would
        // fit, so the output is a prefix of the text. With room for 9999 bytes and 9998 used, a
        // two-byte character stops it at 9998.
        if (bytes <= 0 || used + bytes > room)
            break;
        for (int i = 0; i < bytes; ++i)
            out[used + i] = piece[i];
        used += bytes;
        at += static_cast<size_t>(units);
    }
    return used;
}

// Gives null for messages other than WM_COMMAND, on which the button procedures return 0 without
// doing anything.
SheetContext* CommandSheet(HWND dialog, UINT message)
{
    return message == WM_COMMAND ? CmnGetSheetContext(dialog) : nullptr;
}

}  // namespace

// A double-byte code page can need two bytes a character: the text is bounded to the block with
// room for its NUL.
bool PutTextOnClipboard(const std::u16string& text)
{
    // SetClipboardData requires a movable block, which is why the memory has to be locked for
    // writing and unlocked before it is handed over.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kClipboardBytes);
    if (block == nullptr)
        return false;
    auto* bytes = static_cast<char*>(GlobalLock(block));
    if (bytes == nullptr) {
        GlobalFree(block);
        return false;
    }
    // One byte is held back for the NUL, so `written` is at most 9999 and the next line stays
    // inside the block.
    const int written = ConvertWholeCharacters(text, bytes, static_cast<int>(kClipboardBytes - 1));
    bytes[written] = 0;
    GlobalUnlock(block);
    if (!OpenClipboard(nullptr)) {
        GlobalFree(block);
        return false;
    }
    const bool placed = EmptyClipboard() && SetClipboardData(CF_TEXT, block) != nullptr;
    CloseClipboard();
    // Once SetClipboardData succeeds the system owns the block and it must not be freed here. On
    // failure it still belongs to this function.
    if (!placed)
        GlobalFree(block);
    return placed;
}

// The list is filled on InitControl only and is not refreshed afterwards. Other messages, and an
// init whose control data cannot be loaded, return 1.
LRESULT CALLBACK SettingsListProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != SheetMsg::InitControl)
        return 1;
    ControlCall call;
    if (!LoadControlCall(dialog, message, wParam, lParam, &call))
        return 1;
    return FillList(call);
}

// A failed printout is reported to the user here, and the command still counts as handled.
LRESULT CALLBACK PrintSettingsListBtnProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    SheetContext* sheet = CommandSheet(dialog, message);
    if (sheet == nullptr)
        return 0;
    if (!PrintRows(dialog, sheet))
        ShowSetMessage(dialog, sheet, kStringPrintFailed);
    return 1;
}

LRESULT CALLBACK CopySettingsListBtnProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    SheetContext* sheet = CommandSheet(dialog, message);
    if (sheet == nullptr)
        return 0;
    if (!PutTextOnClipboard(JoinedRows(dialog, sheet)))
        ShowSetMessage(dialog, sheet, kStringClipboardFailed);
    return 1;
}

LRESULT CALLBACK SaveSettingsListBtnProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    SheetContext* sheet = CommandSheet(dialog, message);
    if (sheet == nullptr)
        return 0;
    WCHAR path[MAX_PATH] = {};
    OPENFILENAMEW request = FileDialogRequest(dialog, path, kTextFileFilter, OFN_OVERWRITEPROMPT, u"txt");
    // Cancelling the dialog ends here without a message and before any file is opened. The rows
    // are read only after a path has been chosen.
    if (!GetSaveFileNameW(&request))
        return 0;
    if (!WriteRows(path, JoinedRows(dialog, sheet)))
        ShowSetMessage(dialog, sheet, kStringFileFailed);
    return 1;
}
