// The rendering library's state for one printer DC: one zero-filled GlobalAlloc
// block handed to GDI as the DHPDEV. It is trusted only when both signature tags
// (before and after the paper geometry) are intact.
#pragma once
#include <windows.h>
#include <winddi.h>
#include <winspool.h>

#include <cstddef>
#include <type_traits>

#include "common/database/setting_ids.h"
#include "render/device/halftone.h"
#include "render/device/page_geometry.h"
#include "render/device/private_escape.h"
#include "render/device/render_settings.h"
#include "render/device/surfaces.h"
#include "render/graphics/graphics_state.h"
#include "render/output/output_state.h"

class DriverFileTable;
class PrinterInfoView;
class DefinitionView;
class PaperInfo;
class FixedDataView;
class DevmodeHolder;
class DevOptStore;
struct DeviceFontTable;
struct DeviceFontRecord;
struct IFIMETRICS;

constexpr DWORD kPdevSignature = 0x5A584444;   // "ZXDD"

enum class OutputPath : DWORD { Vector = 0, Raster = 1 };

// SettingId::ColorMode values; Gray is set by the PDEV set-up only.
enum class ColorMode : INT { Mono = 0, Color = 1, Gray = 8 };

// The job-state bit word.
enum class JobFlag : DWORD {
    DocStarted = 0x1,
    WriteFailed = 0x2,
    HeaderSent = 0x4,
    Restarted = 0x8,
    Banding = 0x10,
    RasterHeaderPending = 0x20,
    Stamp = 0x80,
    KeepBandBuffer = 0x100,
    OutputSuppressed = 0x200,
    Rotated = 0x400,
    PaperChanged = 0x800,
    ResolutionChanged = 0x1000,
    StampShape = 0x2000,
    BitmapTextFallback = 0x100000,
};

constexpr UINT kPdevNameChars = 260;
constexpr UINT kDefaultFontChars = 32;            // with the terminator
constexpr DWORD kDefaultFontMaxBytes = 64;        // read at most this much of "DefaultFont"
constexpr UINT kMaxOverlays = 4;
constexpr DWORD kNoSelectedFont = 4095;
constexpr DWORD kFirstBrushNumber = 256;
constexpr DWORD kFullScalePermille = 1000;

// The PDEV's copy of one escape payload; size 0 whenever data is NULL.
struct EscapeBuffer {
    BYTE* data;   // owned (MemAlloc)
    DWORD size;
};

// One overlay as the document-event hooks send it.
struct OverlayRecord {
    DWORD overlayId;
    WORD forms[3];        // PCL macro ids; the first 0xFFFF ends the list
    WORD pageSelection;   // 0 every page, 1 first, 2 odd, 3 even, 4 by the page bits
    WORD pages[64];       // page n (1..999; no higher page is selected) is bit (n & 15) of word (n >> 4)
};
// Invariant: stored unchanged from the 140-byte escape payload.
static_assert(sizeof(OverlayRecord) == 140 && offsetof(OverlayRecord, pages) == 12, "OverlayRecord");

// The size of the whole destination rectangle of the blit being sent, for the colour
// image sender.
struct DestinationSize {
    DWORD set;
    LONG width;
    LONG height;
};

// What the vector blits remember between calls.
struct BlitState {
    DWORD lastBlitRop4;        // of the last blit that reached the image senders
    POINTL lastXorOrigin;      // target corner of the last such SRCINVERT
    DWORD engineRopActive;     // 1 while the engine carries out a destination-only ROP
    DestinationSize destinationSize;
};

struct PDEV {
    // --- engine handles (the surfaces themselves are in `surfaces`)
    HDEV hdev;                          // set by DrvCompletePDEV
    DWORD signature1;                   // kPdevSignature
    HANDLE printer;                     // GDI's hDriver, not owned
    HMODULE resourceModule;             // this DLL again by its driver path (glyph sets)
    DEVMODEW* devmode;                  // the holder's working DEVMODE (not owned separately)
    PrinterInfoView* infoView;          // = printerInfoView below (not owned separately)
    WORD dpi;                           // both axes
    WORD modeFlags;                     // of the resolution-mode row
    HPALETTE palette;                   // owned, EngDeletePalette
    INT paperId;                        // OutputPaperSize when OutputPaperOn, else dmPaperSize
    PdevGeometry geometry;
    DWORD signature2;                   // kPdevSignature

    // --- surface and band state
    PdevSurfaces surfaces;
    PRINTER_INFO_2W* printerInfo2;      // owned (MemAlloc)
    DWORD pageCounter;
    WCHAR* documentName;                // owned
    EscapeBuffer surfaceEscape;
    DWORD nupCellsPlaced;               // cells placed on the pending sheet
    DWORD nupLayoutFlags;
    SIZEL nupCellSize;
    POINTL nupCellOrigin;
    DWORD nupSheetWord;

    // --- output buffers
    SpoolBuffer spool;
    SecureBlockBuffer secure;
    OutputBuffer heldPassThrough;       // PASSTHROUGH bytes that came before the job header
    BYTE* rowBuffer[4];                 // owned; the first two made by the vector document start
    BYTE* coderBuffer;                  // owned, rowBytes
    LONG surfacePixelWidth;
    LONG surfacePixelHeight;
    SIZEL pageDeviceSize;               // the whole sheet as fed, device pixels (page geometry)

    // --- job state
    DWORD jobFlags;                     // JobFlag bits
    DWORD jobWords[2];

    // --- halftone
    HalftonePattern* halftone;          // the driver node's, not owned
    DWORD matrixWidth;
    DWORD matrixHeight;
    ThresholdMatrix* matrix;            // owned unless it is halftone->thresholds

    // --- printer tuning
    WCHAR defaultFont[kDefaultFontChars];   // always terminated
    DWORD defaultFontBytes;                 // bytes of the name without the terminator
    DWORD fallDownType;
    LONG speed;

    // --- raster work
    LONG bandStep;
    LONG bandDirection;

    // --- output state (reset by ResetGraphicsState; heads the downloaded-font list)
    OutputState output;

    // --- staging
    StagingBuffer staging;
    DWORD stagingWord;

    // --- copies and image work
    DWORD copies;                       // from dmCopies
    DWORD imageWords[4];
    DWORD imagePaletteLoaded;           // an 8-bit image palette is loaded; not reset with the output state

    // --- device fonts
    DeviceFontTable* fontTable;         // owned, with its records and metrics blocks
    UINT fontCount;
    DeviceFontRecord* fontRecords;
    UINT fontCount2;
    DeviceFontRecord* fontRecords2;
    UINT currentFontCount;
    DeviceFontRecord* currentFonts;
    UINT hiddenFontCount;               // records flagged not enumerated
    FontSubstitutionEntry* substitutions;   // owned
    UINT substitutionCount;
    IFIMETRICS* currentIfi;
    DWORD* softFontMask;                // owned 4-byte buffer, bit i = soft-font id i in use
    HSURF textSurface;                  // the bitmap text's 1-bit surface, inside one string only
    SURFOBJ* textSurfaceObject;         // its lock
    BYTE* textBits;                     // owned, its zeroed bits

    // --- scale and shift
    DWORD scalePermille;                // 1000 = 100 %
    LONG imageShiftX;
    LONG imageShiftY;
    POINTL bindingOffset;

    // --- blit rules (zero at creation)
    BlitState blit;

    // --- colour DLL
    HMODULE colorModule;
    FARPROC colorProcs[4];
    PVOID colorParams;

    // --- custom paper and rotation
    RECTL customPaperArea;
    EscapeBuffer customEscape;
    DWORD rotationAngle;
    DWORD pageWord;
    DWORD sheetWord;

    // --- overlays
    DWORD overlayCount;
    OverlayRecord overlays[kMaxOverlays];

    // --- escape payloads A
    EscapeBuffer fontSubstitutionText;
    EscapeBuffer userData;
    WORD userPaperNumber;               // PrivateEscape::UserPaperNumber

    // --- text state
    const DeviceFontRecord* selectedFont;   // the current device font of the text output
    LONG charRotate;                    // printer data "CharRotate"
    LONG textRotation[3];               // 0, 0, -1 after the tuning read
    DWORD selectedFontId;               // the label mode last sent (LM); kNoSelectedFont = none
    DWORD fontSelection[2];             // iUniq and substituted flag of the font last selected
    BOOL labelDoubleByte;               // the string being labelled is double-byte text
    TextState text;

    // --- printer-info flags (0/1): PrinterInfoId::ModelVariant, PrintModeShift, ModelFlag3
    DWORD modelVariant;
    DWORD printModeShift;
    DWORD modelFlag3;

    // --- layout and clip
    DWORD nupRotation[2];
    DWORD pageLayout[2];
    RECTL clipRect;
    RECTL blitRect;
    WORD userPaper;
    DWORD widePaperFeed;                // PrinterInfoId::WidePaperFeed (0/1)

    // --- brush numbering
    DWORD nextBrush;                    // starts at kFirstBrushNumber
    DWORD brushWords[2];

    // --- secure job
    SecureJobState secureJob;

    // --- image plug-in
    HMODULE imageModule;
    FARPROC imageProc;
    PVOID imageResult;
    DWORD imageResultWords[2];

    // --- tuning 2
    DWORD jobWordOne;                   // starts at 1
    DWORD division;                     // printer data "Division"
    DWORD headerWord;

    // --- escape payloads B (each EscapeSlot's buffer) and values
    EscapeBuffer escapes[kEscapeSlotCount];
    DWORD stampPages;                   // PrivateEscape::SetStampPages
    DWORD documentValue;                // PrivateEscape::SetDocumentValue
    DWORD jobInfoWatermark;             // PrivateEscape::SetJobInfoWatermarkText
    DWORD pageLayoutWords[2];

    // --- vector page flow
    PageFlow flow;
    ImpositionState imposition;
    TextCaches textCaches;
    SURFOBJ* pageSurface;               // the surface of the page being drawn

    // --- accessor objects (all owned, made with new; NULL when that failed)
    DriverFileTable* fileTable;
    PrinterInfoView* printerInfoView;
    DefinitionView* definitions;
    PaperInfo* papers;
    FixedDataView* fixedData;           // no set selected
    FixedDataView* fixedSet10;
    FixedDataView* fixedSet12;
    FixedDataView* fixedSet13;
    DevmodeHolder* holder;
    DevOptStore* devOpts;

    // --- names
    WCHAR driverName[kPdevNameChars];
    WCHAR printerName[kPdevNameChars];
    WCHAR driverPath[kPdevNameChars];   // pDriverPath of DRIVER_INFO_2W: this DLL

    // --- job tail
    DWORD jobId;
    WORD greyLevels;                    // of the resolution mode; 1 without a row
    WORD bookletOrder[2];
    DWORD rotate180;
    DWORD rotate90;
    DWORD jobTail[3];
};
// Invariant: zero fill is a valid empty state, so the block comes from GlobalAlloc and has no constructor.
static_assert(std::is_trivially_default_constructible_v<PDEV> && std::is_standard_layout_v<PDEV>, "PDEV block");
static_assert(offsetof(PDEV, signature1) == 8, "first tag in the second field");

inline bool HasJobFlag(const PDEV* pdev, JobFlag flag)
{
    return (pdev->jobFlags & static_cast<DWORD>(flag)) != 0;
}
inline void SetJobFlag(PDEV* pdev, JobFlag flag)
{
    pdev->jobFlags |= static_cast<DWORD>(flag);
}
inline void ClearJobFlag(PDEV* pdev, JobFlag flag)
{
    pdev->jobFlags &= ~static_cast<DWORD>(flag);
}
inline EscapeBuffer& EscapeOf(PDEV* pdev, EscapeSlot slot)
{
    return pdev->escapes[static_cast<UINT>(slot)];
}
inline const EscapeBuffer& EscapeOf(const PDEV* pdev, EscapeSlot slot)
{
    return pdev->escapes[static_cast<UINT>(slot)];
}

// nullptr unless both tags are there.
PDEV* PdevFromHandle(DHPDEV dhpdev);
PDEV* PdevFromSurface(SURFOBJ* pso);
// SettingId::RasterMode of the PDEV's settings, read at every call; Vector for NULL.
OutputPath GetOutputPath(const PDEV* pdev);

// A setting of the PDEV's working DEVMODE (the definition's default without one).
INT GetPdevSetting(const PDEV* pdev, SettingId id);
// Through the holder: 1 changed, 2 equal, 0 refused.
INT SetPdevSetting(PDEV* pdev, SettingId id, INT value);

// The life cycle (DoEnablePDEV, DoCompletePDEV and DoDisablePDEV are in ddi_bodies.h;
// the soft-font pool's in output_state.h).
BOOL InitPdev(PDEV* pdev);
void LimitResolutionForLongPaper(PDEV* pdev);
void ReadPrinterTuning(PDEV* pdev);
void ResetGraphicsState(PDEV* pdev);
void FreePdev(PDEV* pdev);
// The divisor rule: a value of 0 or outside its definition's range becomes the
// definition's default; FALSE when no usable value can be written.
BOOL SanitizeDivisorSetting(PDEV* pdev, SettingId id);
