// Placement of pages on the sheet and the page-to-device coordinate rule every
// coordinate writer shares: N-up cell walks and order codes, the binding gutter,
// duplex and manual-duplex page origins, the PCL orientation of a sheet, the image
// shift, and the small colour, brush, transform and stretch helpers of the image
// writers. The state lives in the PDEV's `imposition` group (output_state.h).
#pragma once
#include <windows.h>
#include <winddi.h>

struct PDEV;
struct DeviceBrush;

// --- device coordinates
// Driver scaling by the per-mille scale (SettingId::ScaleByDriver), then the page
// rotation while JobFlag::Rotated is set. TRUE.
BOOL TransformToDevice(const PDEV& pdev, LONG& x, LONG& y);

// --- N-up cells
// (column, row) of cell `index` under `walk` 0..7 on a grid of columns x rows; a walk
// outside 0..7 or an empty grid gives (0, 0).
void CellWalkPosition(UINT walk, UINT columns, UINT rows, UINT index, UINT* column, UINT* row);
// The order code of the other sheet orientation; 0 for a code that is no valid setting value.
INT OtherOrientationCode(INT orderCode);
// The walk of an order code 1, 2, 4 or 8 under mirror selector 0..2; walk 0 for any other code.
UINT NupOrderWalk(INT orderCode, UINT mirror);

// Order codes and rotate flags at the first page of the job. TRUE.
BOOL SetupImposition(PDEV& pdev);
// Device-pixel origin of an N-up cell on the band bitmap; (0, 0) without N-up.
void GetNupCellOrigin(PDEV& pdev, UINT cellIndex, LONG* x, LONG* y);
// Sets BindingCode for the current page; the gutter width in device pixels (0 without gutter).
INT ComputeBindingPosition(PDEV& pdev);

// --- page origins (page number = SheetCount + 1)
// Sets PageOrigin by the binding code, duplex and manual-duplex rules. TRUE.
BOOL ComputePageOrigin(PDEV& pdev, DWORD pageNumber);
// Sets PageOrigin and HpglOrigin of a plain duplex sheet. TRUE.
BOOL ComputeDuplexOrigin(PDEV& pdev, DWORD pageNumber, BOOL backSide);
// PCL orientation code 0..3 of the sheet.
BYTE GetPclOrientation(PDEV& pdev, DWORD pageNumber);
// Sets ShiftOffset and ShiftMargins; `fixed` ignores the page rotation.
void ComputeImageShiftMargins(PDEV& pdev, BOOL fixed);

// --- colour, brush and transform helpers
// The image-data colour-mode code of object class 0..6: (flags << 16) | (bits << 8) | mode. TRUE.
BOOL GetColorModeCode(PDEV& pdev, BYTE objectClass, DWORD* code);
// SettingId::ColorMode, or 0 for a grey object under GrayAsBlack on a colour vector job.
// The object is the brush's pattern when it has one, else the solid colour: *solid when
// given, else `color`.
SHORT GetObjectColorMode(PDEV& pdev, const DeviceBrush* brush, const DWORD* solid, DWORD color);
// The first two distinct colours of the brush pattern, larger in *c1; FALSE when there are not two.
BOOL FindBrushColors(PDEV& pdev, const DeviceBrush* brush, DWORD* c1, DWORD* c2);
// As FindBrushColors, but a 1-bit brush with a colour table takes its first two entries;
// of `indexes` (one slot for c1, one for c2) the slot of the colour that is entry 0 is set to 0.
BOOL IsTwoColorBrush(PDEV& pdev, const DeviceBrush* brush, DWORD* c1, DWORD* c2, DWORD* indexes);
// TRUE when the transform only moves (no scale, no turn); the matrix is kept in the PDEV.
BOOL IsSimpleXform(PDEV& pdev, XFORMOBJ* xform);
// Least common multiple; 0 when either value is 0.
LONG LeastCommonMultiple(LONG a, LONG b);
// Pulls the destination edges beyond the surface back to it and the source edges with
// them in proportion; FALSE when nothing of the destination is left on the surface.
BOOL ClipStretchDestination(SIZEL surface, RECTL* dst, RECTL* src);
