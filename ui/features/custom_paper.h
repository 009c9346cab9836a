// Custom and user-defined paper sizes: lengths in tenths of a millimetre shown in
// millimetres (one decimal) or inches (two), and the editing of a user-data table.
#pragma once
#include <windows.h>

#include <cstdint>

struct FunctionData;
struct SheetContext;
struct SettingBlock;

constexpr int kCustomPaperRowChars = 256;
constexpr INT kFirstCustomPaper = 356;
constexpr UINT kTableEditUnedited = 4;
constexpr UINT kTableEditCopy = 8;
// Control options of the size controls: the setting choosing the unit, the limit a text shows.
constexpr UINT kUnitSettingOption = 1001;
constexpr UINT kSizeLimitOption = 1002;
// Size limits: fixed data set 13, record 0 (fields 1/2 largest width/length, 5/6 smallest).
constexpr INT kSizeLimitSet = 13;
// Messages of the size checks.
constexpr UINT kWidthAboveLengthMessage = 1185;
constexpr UINT kWidthRangeMessage = 1186;
constexpr UINT kLengthRangeMessage = 1187;
constexpr UINT kNameUsedMessage = 1189;

// Tenths of mm as hundredths of an inch: rounded, rounded up (lower limits), rounded down (upper).
INT TenthsToHundredths(INT tenths);
INT TenthsToHundredthsUp(INT tenths);
INT TenthsToHundredthsDown(INT tenths);
// Hundredths of an inch as tenths of mm, within the INT range.
INT HundredthsToTenths(int64_t hundredths);
// Typed text as tenths of mm: millimetres with one decimal, inches with two. FALSE when the
// text is no number; a number too large for any paper saturates rather than wraps.
BOOL ReadTypedLength(LPCWSTR text, BOOL inches, INT* tenths);
// Typed text in its display units (hundredths of an inch or tenths of mm), saturated as above.
BOOL ReadDisplayValue(LPCWSTR text, BOOL inches, int64_t* value);
// The length (rounded in inches) with its decimals; out holds kFixedPointChars.
void FormatLength(LPWSTR out, INT tenths, BOOL inches);

// A bound length as it is shown: millimetres, or inches rounded (up at the definition's Lower,
// down at its Upper, so a shown bound typed back stays inside); out holds kFixedPointChars.
void FormatDisplayLength(LPWSTR out, INT tenths, BOOL inches, const FunctionData* definition);

// Field `field` of the size limits; FALSE without the record.
BOOL GetCustomSizeLimit(SheetContext* sheet, UINT field, INT* value);
// A message of the string module over `owner`: no caption, OK, exclamation.
void ShowCustomPaperMessage(HWND owner, SheetContext* sheet, UINT stringId);

// 0 when the scratch's name (checkName) and the size of the edits (which: 0 user-defined size,
// 1 custom paper) are valid; else, after a message, the control to focus.
INT ValidateCustomPaperName(HWND dialog, SheetContext* sheet, INT which, INT checkName);

// "name width x lengthunit" of a custom paper record into text (kCustomPaperRowChars); 1.
INT FormatCustomPaperRow(SettingBlock* record, WCHAR* text);

// "name width x lengthunit" of a custom paper record within `capacity` characters (the name at most 63).
void FormatCustomPaperItem(SettingBlock* record, WCHAR* text, int capacity);

// A numbered copy of the current block, made current over a pushed selection, that replaces the
// block only when the change made in it is kept.
struct TrialCopy {
    SettingBlock* original;
    SettingBlock* copy;
    UINT number;
};
// False (nothing changed) without a current block, a free number or memory.
bool BeginTrialCopy(SheetContext* sheet, TrialCopy* trial);
// Pops the selection; the copy then takes the original's number and place as current (keep),
// or is dropped.
void EndTrialCopy(SheetContext* sheet, const TrialCopy& trial, bool keep);

// Starts the editing of the user-data table `category` with a scratch block numbered `scratch`; 1.
INT CopyUserTableForEdit(SheetContext* sheet, UINT category, UINT scratch);
// Keeps (result 1 or 8, saved to the printer's user data) or drops the edits; 1.
INT EndUserTableEdit(SheetContext* sheet, UINT category, UINT scratch, INT result);
// While a table edit runs: an edited copy (flag 8 without 4, not deleted), the copy of a record
// number, how many copies there are, and a new scratch `block` (numbered `scratch`, flags 4 and 8,
// selected) in place of the old one; a block that cannot be added is freed.
bool IsEditedCopy(const SettingBlock* block);
SettingBlock* FindEditedCopy(SheetContext* sheet, UINT category, UINT number);
INT CountEditedCopies(SheetContext* sheet, UINT category);
void InstallEditScratch(SheetContext* sheet, UINT category, UINT scratch, SettingBlock* block);
