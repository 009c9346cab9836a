// The rules shared by the HP-GL/2 strokes and fills.
#include "render/graphics/fill_rules.h"

#include "common/database/setting_ids.h"
#include "render/device/pdev.h"
#include "render/graphics/mix_rop.h"
#include "render/output/device_brush.h"
#include "render/output/hpgl2_writers.h"
#include "render/output/imposition.h"
#include "render/output/pcl_writers.h"

namespace {

// Turns brushes, colours and mixes into HP-GL/2 fill and screen settings, and holds the small
// tests that strokes and fills have in common. WriteFillType and WriteStrokeScreen both ask
// IsColorObject first and then split the rest into white, black and grey, with GreyPatternId
// giving the grey level. Patterned brushes are downloaded under one fixed id before a fill type
// refers to it. A mask pass turns transparency on for a single fill and off again.
constexpr DWORD kPatternBrushColor = 0xFFFFFFFF;
constexpr DWORD kWhite = 0xFFFFFF;
constexpr DWORD kBlack = 0;
constexpr DWORD kMiddleGrey = 0x7F7F7F;
constexpr DWORD kMaxPatternBytes = 32755;   // one downloaded PCL user pattern
constexpr DWORD kBrushPatternId = 256;
constexpr DWORD kGraphicsOverprint = 0x2;
constexpr DWORD kOverprintRop3 = 0xA8;
constexpr ULONG kClipBatch = 50;

// Fill types of HP-GL/2 FT.
constexpr DWORD kFtSolid = 1;
constexpr DWORD kFtShading = 10;
constexpr DWORD kFtUserPattern = 22;
// Screened-vector types of SV.
constexpr DWORD kSvNone = 0;
constexpr DWORD kSvShading = 1;

}  // namespace

// Null means either no PDEV or a job whose output has already failed, so one test is enough to
// stop drawing.
PDEV* WritablePdev(SURFOBJ* pso)
{
    PDEV* pdev = PdevFromSurface(pso);
    return pdev != nullptr && !HasJobFlag(pdev, JobFlag::WriteFailed) ? pdev : nullptr;
}

// A brush marked as not solid is realized by the engine on first use; a solid one returns whatever
// pvRbrush holds, which may be null. The engine owns the result.
const DeviceBrush* RealizedBrush(BRUSHOBJ* pbo)
{
    if (pbo == nullptr)
        return nullptr;
    if (pbo->iSolidColor == kPatternBrushColor && pbo->pvRbrush == nullptr)
        return static_cast<const DeviceBrush*>(BRUSHOBJ_pvGetRbrush(pbo));
    return static_cast<const DeviceBrush*>(pbo->pvRbrush);
}

bool IsPatternBrush(const DeviceBrush* brush)
{
    return brush != nullptr && brush->pattern != nullptr && brush->width != 0 && brush->height != 0;
}

bool PatternTooLarge(const DeviceBrush* brush)
{
    if (!IsPatternBrush(brush))
        return false;
    // Three bytes per pixel: 104 by 104 takes 32448 and fits, while 104 by 105 takes 32760 and is
    // too large.
    const DWORD bytes = static_cast<DWORD>(brush->width) * static_cast<DWORD>(brush->height) * 3u;
    return bytes > kMaxPatternBytes;
}

FillRop FillRopOfMix(MIX mix)
{
    const ROP4 rop4 = Rop4OfMix(mix);
    const DWORD foreground = rop4 & 0xFF;
    // The low byte of a ROP4 is the foreground operation and the byte above it the background one.
    // If they match, as in 0xF0F0, one operation covers both.
    if ((rop4 >> 8) == foreground)
        return FillRop{true, false, foreground};
    // A background byte of 0xAA leaves the destination as it is, so 0xAAF0 sets both flags and
    // keeps 0xF0 as the operation. Other unequal pairs leave both flags false.
    const bool leavesBackground = rop4 == 0xAAA0 || rop4 == 0xAAF0 || rop4 == 0xAAFA;
    return FillRop{leavesBackground, leavesBackground, foreground};
}

// Applies only to a solid black brush with the graphics bit set. Three operations are replaced and
// others come back unchanged.
DWORD ApplyBlackOverprint(PDEV* pdev, const BRUSHOBJ* pbo, DWORD rop3)
{
    if ((GetPdevSetting(pdev, SettingId::BlackOverprint) & kGraphicsOverprint) == 0 || pbo == nullptr ||
        pbo->iSolidColor != kBlack)
        return rop3;
    return rop3 == 0xB8 || rop3 == 0xFC || rop3 == 0xF0 ? kOverprintRop3 : rop3;
}

bool IsColorObject(PDEV* pdev, const DeviceBrush* brush, const BRUSHOBJ* pbo)
{
    const DWORD color = pbo != nullptr ? pbo->iSolidColor : kBlack;
    return GetObjectColorMode(*pdev, brush, nullptr, color) != 0;
}

// The weights add up to 256, so the shift brings the result back to 0 to 255: pure red gives 77 *
// 255 >> 8 = 76. A pattern brush counts as middle grey, 127. No result can reach kBrushPatternId,
// which is 256.
DWORD GreyPatternId(DWORD color)
{
    const DWORD c = color == kPatternBrushColor ? kMiddleGrey : color;
    const DWORD red = c & 0xFF;
    const DWORD green = (c >> 8) & 0xFF;
    const DWORD blue = (c >> 16) & 0xFF;
    return (151 * green + 28 * blue + 77 * red) >> 8;
}

void WriteFillType(PDEV* pdev, const BRUSHOBJ* pbo, const DeviceBrush* brush, BOOL useMask, BOOL twoColor)
{
    if (IsPatternBrush(brush)) {
        // The download has to come first, since the fill type below refers to the pattern by its
        // id.
        DownloadBrushPattern(pdev, brush, useMask, twoColor);
        SetFillType(pdev, kFtUserPattern, kBrushPatternId, 0);
        return;
    }
    const DWORD color = pbo != nullptr ? pbo->iSolidColor : kBlack;
    if (IsColorObject(pdev, brush, pbo)) {
        SelectSolidBrushPattern(pdev, color, FALSE);
        SetFillType(pdev, kFtSolid, 0, 0);
    } else if (color == kWhite) {
        // White and black need no pattern: shading of 0 and 100 percent does the work.
        SetFillType(pdev, kFtShading, 0, 0);
    } else if (color == kBlack) {
        SetFillType(pdev, kFtShading, 100, 0);
    } else {
        SelectSolidBrushPattern(pdev, color, FALSE);
        SetFillType(pdev, kFtUserPattern, GreyPatternId(color), 0);
    }
}

void WriteStrokeScreen(PDEV* pdev, const BRUSHOBJ* pbo)
{
    const DWORD color = pbo != nullptr ? pbo->iSolidColor : kBlack;
    if (IsColorObject(pdev, nullptr, pbo)) {
        SelectSolidBrushPattern(pdev, color, FALSE);
        SetScreenedVectors(pdev, kSvNone, 0);
    } else if (color == kWhite) {
        SetScreenedVectors(pdev, kSvShading, 0);
    } else if (color == kBlack) {
        // Solid black strokes are drawn unscreened, where a black fill uses 100 percent shading.
        SetScreenedVectors(pdev, kSvNone, 0);
    } else {
        SelectSolidBrushPattern(pdev, color, FALSE);
        SetScreenedVectors(pdev, kFtUserPattern, GreyPatternId(color));
    }
}

void WriteMaskPattern(PDEV* pdev, const DeviceBrush* brush)
{
    DownloadBrushPattern(pdev, brush, TRUE, TRUE);
    SetFillType(pdev, kFtUserPattern, kBrushPatternId, 0);
}

// Takes no points, so the polygon must already be defined. Transparency is switched off again at
// the end so that later fills are not affected.
void WriteMaskPass(PDEV* pdev, const DeviceBrush* brush, DWORD fillMethod)
{
    WriteMaskPattern(pdev, brush);
    SetTransparencyMode(pdev, TRUE);
    FillPolygon(pdev, fillMethod);
    SetTransparencyMode(pdev, FALSE);
}

// Calls visit for each rectangle in batches of up to 50, so 120 rectangles arrive as 50, 50 and
// 20. CD_ANY promises no order, so visitors must not depend on one.
void ForEachClipRect(CLIPOBJ* pco, const std::function<void(const RECTL&)>& visit)
{
    struct {
        ULONG c;
        RECTL arcl[kClipBatch];
    } batch;
    CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
    bool more = true;
    while (more) {
        // Cleared before each call, so that one which fills nothing in visits nothing. The loop
        // ends on the return value, not on the count, because an empty batch may still be followed
        // by more.
        batch.c = 0;
        more = CLIPOBJ_bEnum(pco, sizeof(batch), reinterpret_cast<ULONG*>(&batch)) != FALSE;
        for (ULONG i = 0; i < batch.c && i < kClipBatch; ++i)
            visit(batch.arcl[i]);
    }
}
