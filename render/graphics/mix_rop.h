// GDI mix codes and the printer's raster operations: a MIX names a binary ROP2 (1..16)
// for the foreground in its low byte and for the background in its second byte; the
// printer's merge control takes the ternary ROP3 of a pen or brush.
#pragma once
#include <windows.h>
#include <winddi.h>

// Indexed by mix & 15 (R2_WHITE, 16, meets index 0); the 17th entry is never looked up,
// it ends the table for the reverse search of the blit rules.
constexpr UINT kMixToRop3Entries = 17;
extern const BYTE MixToRop3[kMixToRop3Entries];

// The ROP3 of the foreground mix.
inline BYTE Rop3OfMix(MIX mix)
{
    return MixToRop3[mix & 15];
}
// Background ROP3 in the high byte, foreground in the low byte.
inline ROP4 Rop4OfMix(MIX mix)
{
    return static_cast<ROP4>(MixToRop3[(mix >> 8) & 15]) << 8 | MixToRop3[mix & 15];
}
