// The second half of the PJL job header: print, colour and finishing lines up to
// the language switch and the PCL job set-up. Every line ends with LF; outside text
// goes through the PJL value sanitiser, so no value can open a line of its own.
#pragma once
#include <windows.h>

#include "render/device/private_escape.h"

struct PDEV;

// The lines in their order; FALSE when a write failed (JobFlag::WriteFailed).
BOOL WriteJobHeaderPrintLines(PDEV* pdev);

// --- the steps, each writing its own lines (TRUE unless named)
void WriteCopiesLines(PDEV* pdev);
void WriteResolutionLine(PDEV* pdev);
void WriteMarginAndProcessLines(PDEV* pdev);
void WriteWhitePageSkipLine(PDEV* pdev);
void WriteTonerSaveLines(PDEV* pdev);
void WriteOutputLines(PDEV* pdev);
// The controller variant (PrinterInfoId::ControllerVariant on) or the colour variant with its
// colour-appearance blocks.
void WriteColorLines(PDEV* pdev);
void WriteDensityLine(PDEV* pdev);
void WriteValidationCodeBlocks(PDEV* pdev);
void WriteCompressionAndManualDuplexLines(PDEV* pdev);
// ENTER LANGUAGE=PCL, the printer reset and the PCL set-up of the job.
void WriteLanguageAndJobSetup(PDEV* pdev);
// The PCL set-up of the job again after the printer was reset for a manual-duplex pass:
// the caches forgotten, the HP-GL/2 state and palettes, resolution, copies and duplex.
void WritePclJobSetup(PDEV* pdev);

// FinisherRotation bits: the page set-up turns the page by 180 degrees (bit 0) and
// feeds it in orientation 2 instead of 1 on the finisher bin (bit 1).
constexpr DWORD kFinisherTurn180 = 0x1;
constexpr DWORD kFinisherFeed2 = 0x2;
// Stapler, saddle stitch and punch lines; the FinisherRotation of the sheet.
DWORD WriteFinisherSettings(PDEV* pdev);
// The colour-profile lines of the custom colour route. TRUE.
BOOL WriteColorProfileSettings(PDEV* pdev);

// The QELRESOLUTION value (with its LF) of a resolution mode; NULL when the dpi has none.
const char* ResolutionLineValue(UINT dpi, UINT modeFlags, UINT greyLevels);

// One colour-appearance block (record = n data bytes and their check byte) as a PJL
// resource write whose H######## field is n. Nothing for n outside 1..254 or a bad check byte.
BOOL WriteColorAppearanceBlock(PDEV* pdev, const char* location, const BYTE* record, UINT n);

// --- validation code (PrinterInfoId::ValidationCode, Japanese locale, not a file job)
enum class ValidationCodeBlock { None, Trust, Protec, FillData };
struct ValidationCodeChoice {
    ValidationCodeBlock block;
    bool noValCodePass;
};
// The port name and the host address both arrived and one of them is "FILE:" (any case).
bool IsFileJob(const PDEV* pdev);
ValidationCodeChoice ChooseValidationCode(const PDEV* pdev);

// --- helpers shared by the header's line writers
// prefix + decimal value + LF.
void WritePjlNumber(PDEV* pdev, const char* prefix, INT value);
// Bytes of a text payload up to its NUL, within its size; 0 when absent.
DWORD PayloadTextLength(const PDEV* pdev, EscapeSlot slot);
