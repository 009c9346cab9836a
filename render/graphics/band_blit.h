// The driver's own blitters of the 1-bit mono band, where a set bit is ink: source and brush
// operands are dithered against the PDEV's threshold matrix at their page position, so the
// pattern runs on across bands. What they cannot evaluate they decline (0) and the caller
// hands the call to the engine.
#pragma once
#include <windows.h>
#include <winddi.h>

// A code byte of one ROP3 the blitters evaluate; a 16-bit code holds the foreground ROP3's
// byte (where a mask bit is set) high and the background's low.
namespace RopBits {
constexpr BYTE Brush = 0x80;       // the operand is the brush
constexpr BYTE Invert = 0x40;      // the operand is inverted before use
constexpr BYTE Operation = 0x30;   // in colour terms (white = 1): 0x00 copy, 0x10 OR, 0x20 AND, 0x30 XOR
constexpr BYTE NoOperand = 0x08;   // the destination, or black (0x08) / white (0x0C) without bits 0x33
constexpr BYTE InvertResult = 0x01;
}  // namespace RopBits

// The code byte of a ROP3; 0 for one the blitters leave to the engine.
BYTE RopCodeOf(BYTE rop3);
// Foreground ROP3 of the ROP4 (low byte) high, background low.
WORD RopCodeOfRop4(ROP4 rop4);
// One code byte on eight band pixels: s the operand's ink bits (already inverted for
// RopBits::Invert), d the band's.
BYTE ApplyRopCode(BYTE code, BYTE s, BYTE d);

// A source (1 to 32 bits per pixel) onto the 1-bit target; with no source but a brush the
// call is BrushFill1bpp's. 0 = declined; with no rectangle only whether it would take the call.
// The rectangle is cut to the target and to the source's and mask's extents.
BOOL Blt1bpp(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, XLATEOBJ* pxlo, RECTL* rect, POINTL* sourcePoint,
             POINTL* maskPoint, BRUSHOBJ* pbo, POINTL* brushOrigin, WORD code);
// A solid colour (the PDEV's cached dither brush) or a driver dither brush a byte at a time;
// a pattern brush goes to PatternFill1bpp.
BOOL BrushFill1bpp(SURFOBJ* target, SURFOBJ* mask, XLATEOBJ* pxlo, RECTL* rect, POINTL* maskPoint, BRUSHOBJ* pbo,
                   POINTL* brushOrigin, WORD code);
// A pattern brush enlarged by RasterPatternScale (above 1 only; hatches decline); the
// brush's own mask picks the foreground code.
BOOL PatternFill1bpp(SURFOBJ* target, XLATEOBJ* pxlo, RECTL* rect, BRUSHOBJ* pbo, POINTL* brushOrigin, WORD code);
