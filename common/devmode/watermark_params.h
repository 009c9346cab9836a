// The watermark record the UI library hands to the rendering library by escape
// (0x30038 / 0x30039): one declaration for both, so the byte layout cannot drift.
// Its 490 bytes of fields round up to sizeof 492 (4-byte alignment), the size the escapes require.
#pragma once
#include <windows.h>

#include <cstddef>

class DevmodeHolder;

struct WatermarkParams {
    DWORD on;               // 0   WatermarkOn (153)
    DWORD firstPageOnly;    // 4   WatermarkFirstPageOnly (154)
    WORD size;              // 8   WatermarkSize (159), points
    SHORT angle;            // 10  WatermarkAngle (160), degrees counter-clockwise
    DWORD color;            // 12  WatermarkColor (161), COLORREF
    INT posX;               // 16  WatermarkPosX (162), points
    INT posY;               // 20  WatermarkPosY (163), points
    WCHAR selection[64];    // 24  WatermarkSelection (155) as decimal text
    WCHAR font[32];         // 152 WatermarkFont (157)
    BYTE unused216[64];     // 216 never written: zero when the record started zeroed
    WCHAR text[64];         // 280 WatermarkText (156)
    DWORD weight;           // 408 WatermarkWeight (165), lfWeight
    BYTE italic;            // 412 WatermarkItalic (164)
    BYTE charSet;           // 413 WatermarkCharSet (166)
    BYTE callerArea[70];    // 414 the caller's initial content, never written by the builder
    WORD style;             // 484 WatermarkStyle (268)
    WORD frame;             // 486 WatermarkFrame (269)
    WORD jobInfoItems;      // 488 JobInfoItems (313), bits
};
// Invariant: the offsets below are the wire format between the libraries; every
// string field is NUL-terminated within its width when built here.
static_assert(sizeof(WatermarkParams) == 492 && alignof(WatermarkParams) == 4, "WatermarkParams is 492 bytes");
static_assert(offsetof(WatermarkParams, size) == 8 && offsetof(WatermarkParams, angle) == 10 &&
              offsetof(WatermarkParams, color) == 12 && offsetof(WatermarkParams, posY) == 20 &&
              offsetof(WatermarkParams, selection) == 24 && offsetof(WatermarkParams, font) == 152 &&
              offsetof(WatermarkParams, unused216) == 216 && offsetof(WatermarkParams, text) == 280 &&
              offsetof(WatermarkParams, weight) == 408 && offsetof(WatermarkParams, italic) == 412 &&
              offsetof(WatermarkParams, charSet) == 413 && offsetof(WatermarkParams, callerArea) == 414 &&
              offsetof(WatermarkParams, style) == 484 && offsetof(WatermarkParams, frame) == 486 &&
              offsetof(WatermarkParams, jobInfoItems) == 488, "WatermarkParams offsets");
// The bytes an escape must carry: the fields end at 490, the padded record at 492.
constexpr DWORD kWatermarkParamsFieldBytes = 490;
constexpr DWORD kWatermarkParamsSize = sizeof(WatermarkParams);

// Fills the fields from the holder's DEVMODE, each number cut to its field's
// width and each string to its width less one character plus a NUL. Bytes
// 216..279 and 414..483 are left as the caller gave them. FALSE without a holder.
BOOL BuildWatermarkParams(DevmodeHolder* holder, WatermarkParams* params);
