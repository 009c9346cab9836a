// PCL raster rows in adaptive compression (ESC*b5M): each row becomes a record
// {type, count high, count low} and its data, and the records of many rows go out as
// one ESC*b#W block. Types: 0 unencoded, 2 PackBits, 3 delta row, 4 empty rows,
// 5 duplicate rows.
//
// The seed row is the printer's: the last row decoded in the current raster graphic.
// It starts as zeros at ESC*r#A, an empty-row record zeroes it, and every other row
// record (unencoded, PackBits, delta, duplicate) leaves that row in it; a new ESC*b#W
// block does not touch it. The builders keep the caller's seed buffer equal to it:
// a caller clears the seed only where it starts a raster graphic.
#pragma once
#include <windows.h>

struct PDEV;

constexpr BYTE kRecordUnencoded = 0;
constexpr BYTE kRecordPackBits = 2;
constexpr BYTE kRecordDelta = 3;
constexpr BYTE kRecordEmptyRows = 4;
constexpr BYTE kRecordDuplicateRows = 5;
constexpr DWORD kRecordHeaderBytes = 3;
// A block is sent once it holds this much; the printer takes at most kMaxBlockBytes.
constexpr DWORD kBlockFlushBytes = 15360;
constexpr DWORD kMaxBlockBytes = 32767;

// --- coders: each gives the encoded length, or -1 when the code would not be shorter
// than the source. `out` holds at least `length` bytes.
// TIFF PackBits; a row ending in a literal gets 0xFF 0x00 after it (counted).
INT PackBitsRow(DWORD length, const BYTE* source, BYTE* out);
// PackBits over 3-byte pixels (length / 3 of them); a remainder of 1 or 2 bytes is not coded.
INT PackBitsPixelRow(DWORD length, const BYTE* source, BYTE* out);
// Delta row against the seed: 0 for a row equal to it; -1 when the code would reach
// length - 1 bytes or an unchanged gap reaches 1024 bytes.
INT DeltaRowEncode(DWORD length, const BYTE* row, const BYTE* seed, BYTE* out);

// Halves a 1-bit bitmap (rows (width + 7) / 8 bytes apart) in both directions in place;
// *rowBytes = the result's row bytes (also for a height below 2). Rows of the result.
DWORD HalveBitmap1bpp(DWORD width, BYTE* bitmap, DWORD height, DWORD* rowBytes);

// --- record builders
// One row of an image writer into the staging buffer (ESC*b#W blocks); duplicates are
// counted in OutputState::pendingRowRecord. The seed (at least `length` bytes) is left
// holding the row. FALSE when a write failed, or when the row cannot be staged at all
// (then the raster graphic is closed with ESC*rC).
BOOL AddAdaptiveRow(const BYTE* row, DWORD length, BYTE* seed, PDEV* pdev, DWORD bitsPerPixel);
// One 1-bit band row (inverted in place under NegativeImage) into the staging buffer
// (ESC*b5m#W blocks); empty and duplicate rows are counted. The seed is left holding
// the row. FALSE when a write failed or the row cannot be staged.
BOOL AddBandRow(BYTE* row, DWORD length, BYTE* seed, PDEV* pdev);
// The band path's pending empty and duplicate records into the staging buffer (a band
// or page ends). FALSE when a write failed.
BOOL FlushPendingBandRecords(PDEV* pdev);

// --- the band path's blocks
// `length` bytes into the staging buffer; with `flush`, a block of kBlockFlushBytes or
// more is sent. FALSE when the bytes do not fit or a write failed.
BOOL AppendRasterData(PDEV* pdev, const BYTE* data, DWORD length, BOOL flush);
// ESC*b5m#W and the staged bytes; the buffer is empty after it. FALSE when a write failed.
BOOL FlushRasterBlock(PDEV* pdev);
