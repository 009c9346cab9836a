// The output layer's part of the PDEV: its byte buffers, the page flow of the vector
// path, the last values sent to the printer (so each writer sends only what changed),
// the secure job, and the soft fonts downloaded to the printer during the job. Start
// values of the caches are chosen so the first command of each kind always goes out.
#pragma once
#include <windows.h>
#include <winddi.h>

#include "render/output/crypto_plugin.h"

struct PDEV;
struct DownloadedFont;

// A byte buffer of the output path: base (owned), cursor = base + fill, capacity bytes.
struct OutputBuffer {
    BYTE* base;
    BYTE* cursor;
    DWORD fill;
    DWORD capacity;
};
using SpoolBuffer = OutputBuffer;
using SecureBlockBuffer = OutputBuffer;
using StagingBuffer = OutputBuffer;

constexpr UINT kPenPalettes = 8;

// What OutputState::penWidth holds.
constexpr BYTE kPenWidthNone = 0;
constexpr BYTE kPenWidthGeometric = 1;
constexpr BYTE kPenWidthCosmetic = 2;

// Bits of OutputState::pathState, shared by the path writers and the point writers.
enum class PathState : DWORD {
    Polygon = 0x2,       // the path goes into the polygon buffer (PM0 ... PM2)
    BezierFirst = 0x4,   // the next BZ triple opens its list (no leading comma)
    InBezier = 0x8,      // a BZ instruction is open
    InEncoded = 0x10,    // a PE instruction is open
};
constexpr UINT kPenPaletteEntries = 256;

struct OutputState {
    LONG lineCap;                 // 512: no command uses it
    LONG lineJoin;                // 8192: no command uses it
    LONG sourceTransparency;      // -1 unknown
    LONG patternTransparency;     // -1 unknown
    LONG pattern;                 // -1 unknown
    LONG userPattern;             // id of the last user pattern (grey level or 256); -1 unknown
    LONG brushKind;               // iHatch of the last downloaded brush; 6: none
    DWORD brushColors[2];         // its two colours
    DWORD brushPattern;           // its pattern number; 0 none
    LONG palette;                 // -1 unknown
    LONG foreground;              // -1 unknown
    DWORD solidColor;             // 0xFFFFFF
    LONG inputWindow;             // 1
    float textTransform[4];       // {1, 0, 0, 1}
    LONG textSize;                // 2560
    LONG textFont;                // -1
    // The page set-up's record of what the sheet commands last sent.
    LONG duplexPrevOrientation;   // dmOrientation at the last duplex sheet set-up; 0
    LONG sourceSent;              // PCL paper source of the last ESC&l#H; -1 none
    BYTE pageSetupByte;           // orientation code of the last ESC&l#O (bit 7: duplex set-up); 255 none
    LONG rotation;                // -1 unknown
    LONG rasterWidth;             // -1 unknown
    LONG rasterHeight;            // -1 unknown
    // PCL writer caches (pcl_writers.h; pattern, palette, foreground and the raster size above).
    DWORD destinationHeight;      // last ESC*t#V / #H, tenths of a decipoint; -1 unknown
    DWORD destinationWidth;
    LONG printDirection;          // last ESC&a#P; -1 unknown
    LONG fontId;                  // last ESC*c#D; -1 unknown
    DWORD imageCode;              // last configure-image-data code and pixel encoding
    DWORD pixelEncoding;
    // HP-GL/2 writer caches (lineCap, lineJoin, inputWindow and rotation above belong to them).
    DWORD mergeControl;           // last MC1 value; 0
    DWORD penWidth;               // last PW: float bits (geometric) or an integer (cosmetic)
    float miterLimit;             // last LA miter limit; 0.0
    BYTE penWidthKind;            // kPenWidth*: what penWidth holds
    SHORT lineType;               // last LT: type, pattern length (24.8), mode
    DWORD lineTypeLength;
    WORD lineTypeMode;
    POINTL currentPoint;          // last point given to a pen move
    DWORD scale[2];               // last SC x, y
    DWORD screenedVectors[2];     // last SV type, option
    DWORD fillType[3];            // last FT type, option 1, option 2
    DWORD pathState;              // PathState bits of the path writers
    DWORD penColors[kPenPalettes][kPenPaletteEntries];   // -1 unknown; entry 255 stays 0
    DownloadedFont* downloadedFonts;                     // head of the job's soft-font list
    // Language context of the command primitives (0 after the reset: PCL, no escape open).
    DWORD currentLanguage;        // kLanguagePcl / kLanguageHpgl2
    char lastEscapePrefix[32];    // prefix of the last PCL escape, terminated; "" for none
    DWORD lastEscapeClosed;       // 1: closed with an upper-case letter; 0: open for combining
    // The switch the primitives may take back: the spool fill right after the last
    // switch they wrote (0: none), cleared by every other write and every hand-over.
    DWORD switchMark;
    DWORD switchLanguage;         // the language that switch went to
    // Raster rows in adaptive compression (adaptive_rows.h, pcl_writers.h).
    DWORD pendingRowRecord;       // duplicate rows of an image not yet written
    DWORD pendingEmptyRows;       // band rows: empty rows not yet written
    DWORD pendingDuplicateRows;   // band rows: duplicate rows not yet written
};

// The page-flow group of the vector path: counters and sheet state of one document.
struct PageFlow {
    DWORD sheetCount;            // sheets ejected; the sheet being built is sheetCount + 1
    DWORD cellsOnSheet;          // logical pages placed on the current N-up sheet
    LONG nupSheetOrientation;    // dmOrientation at the start of the current N-up sheet
    POINTL cellOrigin;           // device-pixel origin of the cell being drawn
    POINTL pageOrigin;           // device-pixel origin of a sheet's first cell
    DWORD continuousCount;       // logical pages on the current length of continuous paper
    DWORD logicalPageCount;      // StartPage calls of the document
    DWORD facesSent;             // sheet faces sent
    BOOL resendAll;              // cached writers send even unchanged values
    BOOL backSide;               // toggled at every page
    DWORD pageRotation;          // degrees
    DWORD baseRotation;
    DWORD totalRotation;         // (pageRotation + baseRotation) mod 360
    BOOL pclTextAllowed;         // device text may go out as PCL text
    DWORD rowBytes;              // one 24-bit row of the longer page side
    DWORD bandIndex;             // raster path: band of the page being sent, 0 at its start
    // The page set-up's frame: the HP-GL/2 page frame and the PCL picture frame.
    POINTL frameOrigin;          // 0, 0 after every set-up
    SIZEL frameExtent;           // printable frame of the sheet, device pixels
    POINTL posterTileOffset;     // 0, 0 outside poster
    DWORD firstSheetOrientation; // PCL orientation code of the first sheet
    DWORD orientationAngle;      // duplex set-up: orientation code x 90 of the sheet's front
    BYTE pageByte;               // raster path: low byte of RasterPageByte, taken at each page start
};

// Placement of pages on the sheet: order codes, binding and the image shift as turned
// for the sheet (imposition.h). Set with the GDI information and at every page; the
// rotate flags are the PDEV's rotate180 and rotate90 words, the space beside the page
// the geometry's centring offset.
struct ImpositionState {
    INT portraitOrderCode;       // N-up order codes on portrait and landscape sheets
    INT landscapeOrderCode;
    INT documentOrderCode;       // the code of the document's own orientation
    INT bindingCode;             // binding edge 1..4 of the current page, 0 none
    INT sheetBindingCode;        // bindingCode kept for the cells of one N-up sheet
    LONG gutterWidth;            // the binding gutter, device pixels
    POINTL hpglOrigin;           // added to every HP-GL/2 position
    POINTL shiftOffset;          // image shift turned for the sheet (PCL cursor writers)
    LONG shiftMargins[4];        // how far the shifted cell crosses shiftExtent
    SIZEL shiftExtent;
    float xform[4];              // M11, M12, M21, M22 of the last IsSimpleXform
};

// The text commands last sent, outside the OutputState block: emptied at every
// document start, not by ResetOutputState.
struct TextCaches {
    DWORD selectedFont;          // 0: none
    LONG printDirection;         // -1: none sent yet
    BOOL fontDefinitionValid;    // "SB1;" went out; fontDefinition holds the last SD only while set
    DWORD labelTerminator;       // kNoSelectedFont: none
    LONG scalableFont[2];        // height and pitch last sent
    LONG textParsing;            // -1: none sent yet
    LONG textPath;
    LONG labelDirection[2];      // run, rise of the last DI; 0, 0 the default direction
    DWORD fontDefinition[7];     // the last SD: symbol set, spacing, pitch, height, style, weight, typeface
};

// The text state of the string being printed (the label mode, the cached font and the
// double-byte flag are the PDEV's selectedFontId, fontSelection and labelDoubleByte).
struct TextState {
    XFORML fontXform;            // the FONTOBJ's transform as last read
    LONG fontBoxWidth;           // rclFontBox width of the string's metrics; 1000 without
    LONG emSize;                 // fwdUnitsPerEm of the string's metrics; 1000 without
    LONG fontSize;               // points, 24.8
    UINT textCodePage;           // of the last symbol-set look-up; 1252 when none
    BOOL outlineDownload;        // the soft-font route downloads outlines
    BOOL labelClipped;           // an input window is in force for text not wholly inside its clip
    BOOL mergeRequest;           // black text is to be overprinted: the next font selection sends MC 168
    BYTE* skipMap;               // one byte per glyph of a vector string: 1 = printed in a device font
    ULONG skipCount;
};

constexpr UINT kClearHeaderBytes = 2048;

// Secure-job state of the spool writer. It moves with the job at a PDEV reset.
struct SecureJobState {
    HMODULE module;              // the loaded crypto plug-in; NULL when none
    CryptoContext context;
    CryptoProcs procs;           // all NULL while no plug-in is bound
    DWORD streamOn;              // the job's data are encrypted: decided at the document start
    DWORD startPending;          // the first write of the job is still to come
    DWORD passThrough;           // writes bypass the encryption
    BYTE* clearHeader;           // owned, kClearHeaderBytes; NULL when not allocated or sent
    DWORD clearHeaderLength;
};

// Zeroes the block (the font list head included: free the list first) and sets the start values.
void ResetOutputState(OutputState* state);

// --- the soft-font pool: the DownloadedFont list headed in OutputState and the PDEV's
// 4-byte id mask (bit i = soft-font id i in use). Made with the PDEV, freed with it.
// FALSE when the mask cannot be allocated.
BOOL AllocSoftFontPool(PDEV* pdev);
// Frees every record of the list (their ids given back); the mask stays.
void FreeDownloadedFontList(PDEV* pdev);
// FreeDownloadedFontList, then the mask.
void FreeSoftFontPool(PDEV* pdev);
