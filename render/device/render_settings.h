// Setting services of the rendering library on top of the settings core: the
// halftone pattern, the resolution table, paper geometry, the DEVMODE source,
// colour data and the write-back of a watermark record. Each takes the PDEV's
// accessor objects as arguments, so it works before and without a PDEV.
#pragma once
#include <windows.h>
#include <winspool.h>

#include <cstddef>

#include "common/devmode/devmode_holder.h"
#include "common/devmode/watermark_params.h"
#include "common/paper/paper_table.h"
#include "render/device/font_resources.h"

class DefinitionView;
class PrinterInfoView;
class FixedDataView;
class PaperInfo;

// --- system calls with failure traces
DWORD GetModuleFileNameChecked(HMODULE module, LPWSTR buffer, DWORD size);
FARPROC GetProcAddressChecked(HMODULE module, LPCSTR name);

// --- halftone
struct HalftonePattern {
    WORD width;
    WORD height;
    BYTE toneCurve[256];     // entry i: the output level of input i
    BYTE thresholds[256];    // width x height cells, row by row
};
static_assert(sizeof(HalftonePattern) == 516 && offsetof(HalftonePattern, thresholds) == 260, "HalftonePattern");
// The driver node keeps this many copies of the built-in pattern (1,548 bytes).
constexpr UINT kHalftonePatternCopies = 3;
// The built-in 16 x 16 pattern: identity tone curve, thresholds 204 in rows 0..14, 0 in row 15.
void FillBuiltInHalftonePattern(HalftonePattern* pattern);
// The first copy in the driver's node, made on first use under the driver lock;
// NULL without a node. dpi and the selector do not change the result.
HalftonePattern* GetHalftonePattern(HANDLE printer, PRINTER_INFO_2W* printerInfo, UINT dpi, UINT selector);

// --- resolution modes
struct ResolutionMode {
    WORD code;     // field 1 of a FixedData set 7 record
    WORD dpi;
    WORD flags;    // mode flags of the raster path
    WORD levels;   // grey levels
};
static_assert(sizeof(ResolutionMode) == 8, "resolution-mode row");
constexpr UINT kResolutionModeCount = 16;
extern const ResolutionMode g_resolutionModes[kResolutionModeCount];
constexpr UINT kDefaultResolutionDpi = 600;
constexpr INT kResolutionFixedSet = 7;
// The row of a code, or NULL.
const ResolutionMode* FindResolutionMode(UINT code);
// The row of a print-mode id through FixedData set 7 (field 1), or NULL.
const ResolutionMode* GetResolutionMode(HANDLE printer, PRINTER_INFO_2W* printerInfo, INT resolutionId);
// Its dpi; 600 without a record or a row.
UINT GetResolutionDpi(HANDLE printer, PRINTER_INFO_2W* printerInfo, INT resolutionId);

// --- small lookups
// TRUE when PrinterInfoId::TrayBits is an Int holding the value (one value or a list).
BOOL PrinterInfoContainsValue(PrinterInfoView* view, INT value);
// The paper's PaperTypeFlag, else the default paper's, else 0.
WORD GetPaperTypeFlag(const PaperInfo* papers, INT paperId);

// --- DEVMODE source of the rendering library's holders
// PrinterDevmode with a valid private block: copied (needed dmSize + dmDriverExtra);
// any other case the built defaults. 1 when written, 0 when the buffer is short
// or missing; *needed set in every case.
INT GetPrinterOrDefaultDevmode(HANDLE printer, PRINTER_INFO_2W* printerInfo, DevmodeSource source,
                               DEVMODEW* buffer, DWORD bufferSize, DWORD* needed);

// --- paper geometry
// Size of a paper in 0.01 mm.
struct PaperSizeHundredths {
    DWORD width;
    DWORD height;
};
// 0 when the paper (GetForDevmode) has id 0; else 1 with the description (the
// Paper record) and the portrait area's size converted from 1/300 inch.
INT GetDevicePaper(const PaperInfo* papers, INT paperId, DevmodeHolder* holder, Paper* description,
                   PaperSizeHundredths* size);
// The paper's margins of the orientation (1 portrait, else landscape) less fields 1
// and 2 of the paper's record in the view's current set; the margins alone without one.
void GetPrintableOffset(FixedDataView* view, const PaperInfo* papers, INT paperId, INT orientation,
                        DevmodeHolder* holder, POINTL* offset);
constexpr UINT kMarginRecordBytes = 36;
// Record 1 of the view when PrinterInfoId::ModelVariant is a non-zero Int and the default of
// device option 0x10004 is negative, else record 0; zeros when the record is absent.
void SelectMarginRecord(BYTE* record, PrinterInfoView* printerInfo, DefinitionView* definitions,
                        FixedDataView* view);

// --- colour data
// At most this many data bytes are taken; the record carries one check byte after them.
constexpr UINT kColorDataMaxBytes = 256;
constexpr UINT kColorDataRecordBytes = kColorDataMaxBytes + 1;
// Start value of the check byte: check = start - (8-bit sum of the data bytes).
constexpr BYTE kColorDataCheckStart = 0x5A;
BYTE ColorDataCheckByte(const BYTE* data, UINT count);
// The two file paths of a colour profile mode (0..5) from printer infos 68..79;
// both emptied first, empty for other modes. Each holds MAX_PATH characters.
void GetColorDataFilePaths(HANDLE printer, PRINTER_INFO_2W* printerInfo, INT mode, WCHAR* path1, WCHAR* path2);
// Up to 256 bytes of each file plus the check byte; a length is the data bytes
// copied, 0 when the mode has no such file, the file does not exist or the record
// did not fit the buffer. FALSE when the printer information or a file that exists
// could not be read.
BOOL ReadColorDataFiles(HANDLE printer, INT mode, BYTE* buffer1, UINT size1, UINT* length1, BYTE* buffer2,
                        UINT size2, UINT* length2);
// The hex strings "CCMNT<n>" and "CCMNV<n>" of the colour INI's "Gamma" (kind 1) or
// "Color" section, decoded with the check byte; a length 0 when absent, bad or unfitting.
// FALSE when the capability INI or the colour INI could not be read; none named is no data.
BOOL ReadColorDataIni(HANDLE printer, INT tableKind, INT number, BYTE* buffer1, UINT size1, UINT* length1,
                      BYTE* buffer2, UINT size2, UINT* length2);
// By the holder's colour settings: the files, the INI presets or nothing. FALSE when the
// chosen source could not be read (both lengths 0).
BOOL LoadColorData(HANDLE printer, DevmodeHolder* holder, BYTE* buffer1, UINT size1, UINT* length1,
                   BYTE* buffer2, UINT size2, UINT* length2);

// --- watermark
// Writes every field of the record into the holder's settings, strings read only
// within their field. FALSE without a holder or a record.
BOOL StoreWatermarkParams(DevmodeHolder* holder, const WatermarkParams* params);
