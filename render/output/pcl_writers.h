// PCL writers of the vector path: cursor, raster images, patterns, palettes, colour
// indices, image configuration, pens, media type and text parsing. Each switches the
// stream to PCL first (SetPenColor to HP-GL/2), keeps what it last sent in the output
// state and leaves out a command whose value is in force, unless the page flow's
// resendAll is set. TRUE unless a FALSE case is named.
#pragma once
#include <windows.h>

struct PDEV;
struct DeviceBrush;

constexpr DWORD kPatternBlockBytes = 32755;
constexpr DWORD kPatternHeaderBytes = 12;
constexpr DWORD kPaletteWriteBytes = 5000;
// The largest side of a downloaded pattern: its header holds 16 bits.
constexpr DWORD kMaxPatternSide = 0xFFFF;

// --- cursor: ESC*p#x#Y, negative values written as 0; always written.
// Through the image shift, TransformToDevice, the cell origin and the poster tile offset.
BOOL SetCursorPosition(PDEV* pdev, POINTL point);
// Through the image shift turned by the page rotation and the cell origin only.
BOOL SetRotatedCursorPosition(PDEV* pdev, POINTL point);

// --- raster images
// ESC&a#P of the total rotation, ESC*r#t#s when the size changed, ESC*r#A, then the
// compression mode: ESC/b5M for 16 to 32 bits per pixel where the model packs pixels,
// else ESC*b5M.
BOOL BeginRasterImage(PDEV* pdev, DWORD height, DWORD width, DWORD startMode, DWORD bitsPerPixel);
// The pending duplicate rows, the staged block, ESC*rC and ESC&a#P of the base rotation.
BOOL EndRasterImage(PDEV* pdev);
// ESC*t#v#H in tenths of a decipoint, each value when it changed.
BOOL SetRasterDestinationSize(PDEV* pdev, DWORD height, DWORD width);
// The pending duplicate-row record into the staging buffer; FALSE when none was pending.
BOOL FlushPendingRasterRecord(PDEV* pdev);

// --- patterns
BOOL SelectPattern(PDEV* pdev, DWORD pattern);    // ESC*v#T
BOOL ResetSourceTransparency(PDEV* pdev);         // ESC*v1N
BOOL ResetPatternTransparency(PDEV* pdev);        // ESC*v1O
// The colour of a solid fill: the pens of a colour object, else a grey user pattern whose
// id is the colour's grey level; `select` makes it the foreground too. FALSE when the
// pattern's memory cannot be had.
BOOL SelectSolidBrushPattern(PDEV* pdev, DWORD color, BOOL select);
// A realised brush as user pattern 256 with its pens; `useMask` folds the brush's mask in,
// `twoColor` takes the colours of a two-colour brush. FALSE when the pattern's memory
// cannot be had or the pattern would be too large (nothing downloaded then).
BOOL DownloadBrushPattern(PDEV* pdev, const DeviceBrush* brush, BOOL useMask, BOOL twoColor);
// ESC*c#W, the 12-byte header and the bits; a hatch brush is halved to the printer's
// resolution first (`bits` is rewritten then).
BOOL DownloadUserPattern(PDEV* pdev, const DeviceBrush* brush, BYTE* bits, DWORD width, DWORD height,
                         DWORD byteCount, DWORD continuation);
BOOL SetPatternId(PDEV* pdev, DWORD id);          // ESC*c#G; always written

// --- pens and colours
// Pen 0 white, pen 1 the colour; `select` sends the foreground too.
BOOL SetSolidColorPen(PDEV* pdev, DWORD color, BOOL select);
// HP-GL/2 "PC pen,r,g,b" (colour 0x00BBGGRR).
BOOL SetPenColor(PDEV* pdev, DWORD color, DWORD pen);
// ESC*v1S when index 1 of the current palette changed since the last one.
BOOL SetForegroundColor(PDEV* pdev);
// ESC*v#a#b#c#I; with `useCache` an index already holding the colour is left out.
BOOL AssignColorIndex(PDEV* pdev, DWORD color, DWORD index, BOOL useCache);

// --- palettes
// ESC&p#S with its indices 0 (white) and 1 (black).
BOOL SelectPclPalette(PDEV* pdev, INT paletteId);
// The grey ramp of palette 4: the changed entries in one write. FALSE when its buffer
// cannot be had.
BOOL WritePaletteEntries(PDEV* pdev);
// ESC&p#I, ESC&p6C, then the palette selected.
BOOL CopyPaletteToId(PDEV* pdev, INT paletteId);
// The palettes 0..6 of the job set-up.
BOOL SetupColorPalettes(PDEV* pdev);
// ESC*v6W with its 6 bytes, the driver function, ESC*t#J, lightness and contrast.
// `code`: byte 2 the colour space, byte 1 the bits per index, byte 0 the driver
// function's value (0xFF none).
BOOL ConfigureImageData(PDEV* pdev, DWORD code, DWORD renderAlgorithm, DWORD pixelEncoding);

// --- other
// ESC&a#P of an angle (one reduction by 360).
BOOL SetPrintDirection(PDEV* pdev, INT degrees);
// ESC*c#D; FALSE when the id is in force and nothing was written.
BOOL AssignFontId(PDEV* pdev, DWORD id);
// ESC&n#Wd and the media name.
BOOL SetMediaType(PDEV* pdev, const char* name);
// ESC&c#T and ESC&t#P of text parsing mode 0..3.
BOOL SetTextParsing(PDEV* pdev, DWORD mode, BOOL twoByte);
