// The font-substitution table: per TrueType face, the printer's resident font it prints as.
// Edited in dialog 10025 of the document sheet (lists 1363 and 1365) and kept as the class-5
// tables of the printer's user-data store; sent with each DC's first page.
#pragma once
#include <windows.h>

struct SheetContext;
struct SettingBlock;
struct ResidentFontTable;

constexpr UINT kTrueTypeFaceList = 1363;
constexpr UINT kResidentFontList = 1365;
constexpr UINT kFontSubstitutionDialog = 10025;
// Strings of the string module.
constexpr UINT kNoSubstitutionText = 1402;      // the list's first entry: print as TrueType
constexpr UINT kDoubleByteMismatchWarning = 1403;
constexpr UINT kPitchMismatchWarning = 1404;
constexpr UINT kFontWarningCaption = 1406;
// Texts as long as the lists hold them: a device-font name fits 31 characters, the none text 63.
constexpr int kFontNameChars = 32;
constexpr int kNoneTextChars = 64;

// The sheet's resident-font table (slot SheetSlotId::FontTables), or NULL.
ResidentFontTable* SheetResidentFonts(SheetContext* sheet);
// Appends every class-5 table of the printer's user-data store, in file order, to the sheet's table.
void LoadFontSubstitutionBlocks(SheetContext* sheet);
// The first class-5 block of the sheet's table whose face is `face`, or NULL.
SettingBlock* FindFontSubstitution(SheetContext* sheet, LPCWSTR face);
// The store keeps its read-only class-5 tables; the writable ones become the sheet's writable
// blocks, in order. A store that exists but does not load is left alone.
void SaveFontSubstitutionBlocks(SheetContext* sheet);
