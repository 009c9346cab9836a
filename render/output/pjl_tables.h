// The paper and media tables of the printer language: PCL paper codes with their PJL
// names, the media of each source and weight code, and the tray of each source.
// User papers are looked up by their paper type (263 sheet, 264 envelope), not their code.
#pragma once
#include <windows.h>

struct PDEV;

// PaperTypeFlag bits of the paper file.
constexpr WORD kPaperTypeUser = 0x1;        // looked up as 263, or 264 with kPaperTypeEnvelope
constexpr WORD kPaperTypeEnvelope = 0x2;
constexpr WORD kPaperTypeContinuous = 0x10;
constexpr WORD kPaperTypeImageShift = 0x40;

constexpr INT kPaperKeyUserSheet = 263;
constexpr INT kPaperKeyUserEnvelope = 264;

struct PclPaperRow {
    WORD code;                 // the paper code (dmPaperSize or a lookup key)
    WORD pageSize;             // ESC&l#A
    WORD textLines;            // ESC&l#F
    const char* pjlName;       // with its line feed
    const char* longEdgeName;  // the name for long-edge feed (the same text when none differs)
};
constexpr UINT kPclPaperRowCount = 55;
extern const PclPaperRow PclPaperTable[kPclPaperRowCount];

// The key a paper is looked up by.
INT PclPaperKey(INT paperSize, WORD paperTypeFlag);
// The first row of the code; row 0 (A4) when none has it.
const PclPaperRow& FindPclPaperRow(INT code);
// The row of a paper of the job: FindPclPaperRow(PclPaperKey(...)).
const PclPaperRow& PclPaperRowFor(INT paperSize, WORD paperTypeFlag);

constexpr DWORD kSourceAutomatic = 7;

// What MapMedia gives for one paper source.
struct MediaChoice {
    DWORD source;              // the source to use
    DWORD pclSource;           // ESC&l#H
    const char* pjlMedia;      // with its line feed; NULL for none
    const char* pjlWeight;     // with its line feed; NULL for none
    const char* pclMediaName;  // ESC&n#Wd text; "" for none
};
// pdev gives PrinterInfoId::WidePaperFeed (sources 521 to 523 become automatic); it may be NULL.
MediaChoice MapMedia(DWORD source, DWORD weight, DWORD mediaType, const PDEV* pdev);

// The printer's tray number of a source; 0 for a source without a tray.
INT TrayOfSource(DWORD source);

// Whether the sheet being started (the PDEV's page counter) is a cover sheet.
BOOL IsCoverPage(const PDEV* pdev);
// The media of the sheet being started: the cover's source and weight on a cover
// sheet, else the main source's; source 4 for dmPaperSize 257 or 258 either way.
MediaChoice SheetMediaChoice(const PDEV* pdev);
