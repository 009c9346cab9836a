// Overlays: printer-stored forms called as macros on chosen pages of a job. The page-range
// text of a definition, the record the rendering library receives, the test print and the
// document's overlay slots.
#pragma once
#include <windows.h>

#include <cstddef>

struct SheetContext;
struct SettingBlock;

constexpr UINT kPageBitmapWords = 64;
constexpr UINT kPageRangeChars = 128;        // the range text's buffer, its NUL included
constexpr INT kHighestOverlayPage = 999;
constexpr INT kPageRangeValid = 0;
constexpr INT kPageRangeInvalid = 0xFFFF;
constexpr INT kPageRangeTooLarge = 0xFFFE;   // a page number above 999
constexpr INT kPageRangeTooLong = 0xFFFD;    // the normal form does not fit the buffer
constexpr WORD kNoForm = 0xFFFF;
constexpr INT kHighestFormNumber = 32767;
constexpr DWORD kOverlayTestPrintMode = 2;
constexpr DWORD kPageSelectionFirst = 1;
constexpr DWORD kPageSelectionRange = 4;
constexpr UINT kOverlaySlotTable = 4;        // the slots the dialogs and the compaction use
constexpr UINT kOverlaySlotsSent = 8;        // the slots the print-time hook reads
constexpr UINT kOverlaysKept = 4;            // the records the rendering library keeps per job
constexpr UINT kTooManyOverlaysMessage = 1761;
constexpr UINT kPrinterSettingsCaption = 1406;

// The payload of PrivateEscape::OverlayRecord.
struct OverlayRecord {
    DWORD overlayId;
    WORD forms[3];                    // in the order of the forms text; kNoForm after the last
    WORD pageSelection;               // 0 every, 1 first, 2 odd, 3 even, 4 the bitmap's pages
    WORD pages[kPageBitmapWords];     // page n is bit (n & 15) of word (n >> 4)
};
static_assert(sizeof(OverlayRecord) == 140 && offsetof(OverlayRecord, forms) == 4 &&
                  offsetof(OverlayRecord, pageSelection) == 10 && offsetof(OverlayRecord, pages) == 12,
              "OverlayRecord");

// Sets the bits of pages min(a, b) .. max(a, b) (0..999).
void SetPageBits(WORD bitmap[kPageBitmapWords], int a, int b);
// The page-range grammar into a cleared bitmap: kPageRangeValid, kPageRangeInvalid or
// kPageRangeTooLarge. `size` is not used (the bitmap is always 64 words).
INT ParsePageRange(const WCHAR* text, WORD bitmap[kPageBitmapWords], UINT size);
INT ParsePageRangeText(const WCHAR* text, UINT size, WORD bitmap[kPageBitmapWords]);
// Rewrites a valid range text (a buffer of `size` characters) in its normal form, "3-4,7";
// an invalid text, and one whose normal form does not fit the buffer (kPageRangeTooLong),
// stays as it was.
INT FormatPageRangeText(WCHAR* text, UINT size);

// The record of stored definition `overlayId` from the printer's user data; 1 built, 0 not.
INT BuildOverlayRecord(HANDLE printer, PRINTER_INFO_2W* printerInfo, OverlayRecord* out, UINT overlayId);
// A one-page job of the overlay alone; 1 when the page was printed.
INT OverlayTestPrint(SheetContext* sheet, UINT overlayId);
// The usable slots of the sheet's printer: its slot count, at most 4; 0 without it.
UINT UsableOverlaySlots(SheetContext* sheet);
// Slots naming no defined overlay go; the others move to the front in their order.
void CompactOverlaySlots(SheetContext* sheet);
// The list text of a definition: its page selection's name, or its range text.
void UpdateOverlayDisplayText(SheetContext* sheet, SettingBlock* definition);

// Whether the definition dialog's scratch may be stored: a name without "!", one to three form
// numbers (written back as "a,b,c"), a page range in its normal form, room for a new one. A
// refusal shows its message and focuses the control to mend.
BOOL ValidateOverlayRecord(SettingBlock** definition, SheetContext* sheet, HWND dialog, BOOL isNew);
