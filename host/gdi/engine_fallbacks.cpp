// The engine's drawing for calls the driver does not hook or hands back. Each call is recorded
// with what it was given, then drawn: blits and stretches, and the coverage of paths, paints
// and text through the ternary combiner with the brush and the MIX; onto device surfaces
// through the driver's DrvCopyBits read-back and write-back.
#include "host/base/fault_site.h"
#include "host/gdi/engine_blits.h"
#include "host/gdi/engine_coverage.h"
#include "host/gdi/gdi_objects.h"
#include "host/base/reset_registry.h"
#include "host/testing.h"

#include <algorithm>
#include <mutex>
#include <optional>

namespace {

// Each exported call fills an EngineCall from its arguments and gives it to Answer, which stores
// it and returns the answer the drawing helper starts from. A zero answer stops that helper before
// it touches a pixel, so a test can make a call fail cleanly. The helpers try the bitmap blits
// first and go through the device only when those say NotMine; Answered then turns the outcome
// into the return value. The call list and the preset result are shared under g_engineLock, which
// Answer lets go before drawing begins. Calls past this cap are still answered and drawn, just not
// stored.
constexpr size_t kMaxRecordedCalls = 100000;

std::mutex g_engineLock;
std::vector<host::EngineCall> g_calls;  // guarded by g_engineLock
// Guarded by g_engineLock too. Answers each call that has no failure due; while it is FALSE, calls
// are recorded but draw nothing.
BOOL g_result = TRUE;

// Puts the preset result back as well as emptying the list; ClearEngineCalls leaves the result as
// the test set it.
void ResetEngineCalls()
{
    std::lock_guard lock(g_engineLock);
    g_calls.clear();
    g_result = TRUE;
}
const bool g_resetRegistered = host::internal::RegisterReset(&ResetEngineCalls);

// The record holds the value, not the caller's pointer, so it outlives the caller's rectangle or
// point. Null becomes nullopt, which keeps an absent rectangle apart from one of all zeros.
template <typename T>
std::optional<T> Copy(const T* value)
{
    return value != nullptr ? std::optional<T>(*value) : std::nullopt;
}

// Target and clip are kept as bare pointers, good for comparing identity later. What the clip
// contains is read out now, while the driver's CLIPOBJ is known to be alive; without a clip those
// fields keep their initial values.
host::EngineCall Call(const char* name, SURFOBJ* target, CLIPOBJ* clip)
{
    host::EngineCall call{};
    call.name = name;
    call.target = target;
    call.clip = clip;
    if (clip != nullptr) {
        call.clipComplexity = clip->iDComplexity;
        call.clipBounds = clip->rclBounds;
        call.clipRects = host::ReadClip(clip);
    }
    return call;
}

void Brush(host::EngineCall* call, BRUSHOBJ* pbo)
{
    call->brush = pbo;
    // No brush also records colour 0, so tell it from a brush of colour 0 by the brush pointer.
    call->brushColor = pbo != nullptr ? pbo->iSolidColor : 0;
}

void Line(host::EngineCall* call, const LINEATTRS* plineattrs)
{
    if (plineattrs == nullptr)
        return;
    // This copies the structure only, and its pstyle still points at the caller's array; the
    // cstyle entries are therefore copied into lineStyle below.
    call->line = *plineattrs;
    if (plineattrs->pstyle != nullptr)
        call->lineStyle.assign(plineattrs->pstyle, plineattrs->pstyle + plineattrs->cstyle);
}

// Records the call, then answers as the engine would: the test's result, or a due failure.
BOOL Answer(host::EngineCall call)
{
    // Asked while the call still owns its name, since the move below takes it away, and before the
    // lock, so FailureDue never runs under g_engineLock.
    const bool failed = host::internal::FailureDue(call.name.c_str());
    std::lock_guard lock(g_engineLock);
    if (g_calls.size() < kMaxRecordedCalls)
        g_calls.push_back(std::move(call));
    // A due failure wins over the preset result, and the failed call is in the record all the
    // same.
    return failed ? FALSE : g_result;
}

using host::internal::BlitResult;

// NotMine keeps the recorded answer, so a call the engine cannot draw still reports what the test
// asked for. Drawn and Failed replace it.
BOOL Answered(BOOL answer, BlitResult result)
{
    switch (result) {
    case BlitResult::Drawn: return TRUE;
    case BlitResult::Failed: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
    case BlitResult::NotMine: break;
    }
    return answer;
}

// A rectangle moved by (-dx, -dy): a device's coordinates in the bitmap copy of its part.
RECTL Moved(const RECTL& r, LONG dx, LONG dy)
{
    // Example: a box from (100, 50) to (140, 70) whose copy starts at (110, 50) because of the
    // clip becomes (-10, 0) to (30, 20). The negative edge is wanted: it keeps the source lined up
    // with the part that is visible.
    return RECTL{r.left - dx, r.top - dy, r.right - dx, r.bottom - dy};
}

// A blit the engine can draw answers for itself once the record lets it go ahead: into a bitmap
// at once, onto a device surface through the driver's read-back and write-back.
BOOL Blit(BOOL answer, SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
          const RECTL* prclTrg, const POINTL* pptlSrc, const POINTL* pptlMask, BRUSHOBJ* pbo, ROP4 rop4,
          const POINTL* pptlBrush = nullptr)
{
    if (!answer)
        return FALSE;
    BlitResult result = host::internal::BlitBitmaps(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask,
                                                    pbo, rop4, pptlBrush);
    // The device route needs a rectangle to read back, and it is not taken when source and target
    // are the same surface; such a call then keeps its recorded answer.
    if (result == BlitResult::NotMine && prclTrg != nullptr && psoSrc != psoTrg)
        result = host::internal::BlitThroughDevice(psoTrg, *prclTrg, pco, [&](SURFOBJ* copy, LONG dx, LONG dy) {
            const RECTL moved = Moved(*prclTrg, dx, dy);
            // The brush keeps its place on the device: its origin moves with the copy.
            const POINTL origin = pptlBrush != nullptr ? POINTL{pptlBrush->x - dx, pptlBrush->y - dy} : POINTL{-dx, -dy};
            // No clip is passed, because pco is in device coordinates and would cut the copy in
            // the wrong place; the write-back applies it. With the copy at (100, 50), a brush
            // origin of (3, 0) becomes (-97, -50), so the pattern keeps its phase.
            return host::internal::BlitBitmaps(copy, psoSrc, psoMask, nullptr, pxlo, &moved, pptlSrc, pptlMask, pbo,
                                               rop4, &origin);
        });
    return Answered(answer, result);
}

// A stretch (with a ROP4 and brush for EngStretchBltROP) drawn as Blit draws.
BOOL Stretch(BOOL answer, SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
             const RECTL* prclDest, const RECTL* prclSrc, const POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo,
             ROP4 rop4)
{
    if (!answer)
        return FALSE;
    // One drawing step for both routes: the real target with the caller's clip, or the device's
    // copy with a moved rectangle and no clip.
    auto draw = [&](SURFOBJ* target, const RECTL* dest, CLIPOBJ* clip) {
        // Only a plain copy between two different surfaces takes the simple stretch; a mask,
        // another ROP or a surface stretched onto itself goes through the ROP version.
        if (rop4 == 0xCCCC && psoMask == nullptr && psoSrc != target)
            return host::internal::StretchBitmaps(target, psoSrc, nullptr, clip, pxlo, dest, prclSrc, iMode);
        // In 0xAACC the low byte 0xCC copies the source where the mask bit is 1, and the high byte
        // 0xAA leaves the destination where it is 0. Any other ROP4 is used as given.
        const ROP4 used = rop4 == 0xCCCC && psoMask != nullptr ? 0xAACC : rop4;  // a mask's 0 bits keep the page
        return host::internal::StretchRopBitmaps(target, psoSrc, psoMask, clip, pxlo, dest, prclSrc, pptlMask, iMode,
                                                 pbo, used);
    };
    BlitResult result = draw(psoDest, prclDest, pco);
    if (result == BlitResult::NotMine && prclDest != nullptr && psoSrc != psoDest)
        result = host::internal::BlitThroughDevice(psoDest, *prclDest, pco, [&](SURFOBJ* copy, LONG dx, LONG dy) {
            // The whole destination is moved, not cut to the copy's size: the scale comes from
            // prclSrc against this rectangle, so trimming it would change the stretch.
            const RECTL moved = Moved(*prclDest, dx, dy);
            return draw(copy, &moved, nullptr);
        });
    return Answered(answer, result);
}

using host::internal::Coverage;

// A ROP3's high four bits are its results where the pattern bit is 1, the low four where it is 0;
// equal halves mean the pattern has no effect. 0xCC (C and C) and 0x55 (5 and 5) need no brush,
// while 0xF0 and 0x5A do.
bool UsesPattern(BYTE rop3) { return ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F); }

// The pixels a drawing may touch: the bitmap (or the device surface, drawn through its
// driver's read-back) inside the clip's bounds. false for a surface the engine does not know.
bool DrawLimit(SURFOBJ* pso, CLIPOBJ* pco, RECTL* limit)
{
    SURFOBJ shape{};
    host::internal::DeviceSurfaceFacts facts;
    if (pso == nullptr)
        return false;
    // A device surface counts only with HOOK_COPYBITS, the same condition BlitThroughDevice sets
    // before it will draw.
    if (host::internal::BitmapShapeOf(pso, &shape))
        *limit = RECTL{0, 0, shape.sizlBitmap.cx, shape.sizlBitmap.cy};
    else if (host::internal::DeviceSurfaceFactsOf(pso, &facts) && (facts.hooks & HOOK_COPYBITS) != 0)
        *limit = RECTL{0, 0, facts.size.cx, facts.size.cy};
    else
        return false;
    // Only the clip's bounds are used here; its single rectangles are applied when drawing. A clip
    // wholly outside the surface gives a rectangle with left >= right or top >= bottom and still
    // returns true; Coverage::Reset and DrawRect both take that as nothing to draw.
    if (pco != nullptr && pco->iDComplexity != DC_TRIVIAL)
        *limit = RECTL{std::max(limit->left, pco->rclBounds.left), std::max(limit->top, pco->rclBounds.top),
                       std::min(limit->right, pco->rclBounds.right), std::min(limit->bottom, pco->rclBounds.bottom)};
    return true;
}

// The MIX as a ROP4 over the brush: the foreground ROP2 where a hatch has its lines (or
// everywhere), the background ROP2 in a hatch's gaps.
ROP4 MixRop4(MIX mix, BRUSHOBJ* pbo)
{
    // The MIX has its foreground ROP2 in the low byte and its background ROP2 in the next.
    const BYTE foreground = host::internal::Rop3OfRop2(mix & 0xFF);
    const ULONG backgroundRop2 = (mix >> 8) & 0xFF;
    BYTE background = foreground;
    // A background of 0, or a brush that is not a hatch, leaves both halves equal, so the ROP4
    // acts as one ROP3 everywhere.
    if (backgroundRop2 != 0 && host::internal::IsEngineHatch(pbo))
        background = host::internal::Rop3OfRop2(backgroundRop2);
    // Example: a foreground ROP3 of 0xF0 and a background of 0xAA make 0xAAF0, which paints the
    // hatch's lines and leaves its gaps alone.
    return static_cast<ROP4>((background << 8) | foreground);
}

// A brush fill of `box` (limited to a coverage's set bits when one is given, its pixel (0, 0)
// at the box's top-left) with the ROP4: into a bitmap at once, onto a device surface as
// Windows does for a driver that punts, into the read-back of the box and written back.
BOOL DrawBox(BOOL answer, SURFOBJ* pso, const RECTL& box, CLIPOBJ* pco, BRUSHOBJ* pbo, const POINTL* pptlBrush,
             ROP4 rop4, SURFOBJ* coverage)
{
    // A fill has no source or mask, so those surfaces and their points are null; the coverage goes
    // in as its own argument.
    BlitResult result = host::internal::BlitBitmaps(pso, nullptr, nullptr, pco, nullptr, &box, nullptr, nullptr, pbo,
                                                    rop4, pptlBrush, coverage);
    if (result == BlitResult::NotMine)
        result = host::internal::BlitThroughDevice(pso, box, pco, [&](SURFOBJ* copy, LONG dx, LONG dy) {
            // The coverage is passed on unshifted: its pixel (0, 0) belongs to the box's top-left,
            // and moving the box, even to negative coordinates, carries that alignment along.
            const RECTL moved = Moved(box, dx, dy);
            const POINTL origin = pptlBrush != nullptr ? POINTL{pptlBrush->x - dx, pptlBrush->y - dy} : POINTL{-dx, -dy};
            return host::internal::BlitBitmaps(copy, nullptr, nullptr, nullptr, nullptr, &moved, nullptr, nullptr, pbo,
                                               rop4, &origin, coverage);
        });
    return Answered(answer, result);
}

// Applies the MIX with the brush to the covered pixels. A ROP that needs a brush given none
// draws nothing and keeps the recorded answer.
BOOL DrawCoverage(BOOL answer, SURFOBJ* pso, const Coverage& coverage, CLIPOBJ* pco, BRUSHOBJ* pbo,
                  const POINTL* pptlBrush, MIX mix)
{
    // Empty coverage means success with nothing to draw. It has to stop here, as its Surface() is
    // NULL, which DrawBox takes to mean no coverage limit.
    if (!answer || coverage.Empty())
        return answer;
    const ROP4 rop4 = MixRop4(mix, pbo);
    if (pbo == nullptr && (UsesPattern(rop4 & 0xFF) || UsesPattern((rop4 >> 8) & 0xFF)))
        return answer;
    return DrawBox(answer, pso, coverage.Box(), pco, pbo, pptlBrush, rop4, coverage.Surface());
}

// Shared exit for coverage that could not be built; returning FALSE here lets each caller set the
// error and leave in one statement.
BOOL OutOfMemory()
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
}

BOOL DrawFill(BOOL answer, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, const POINTL* pptlBrush,
              MIX mix, FLONG options)
{
    RECTL limit{};
    // The limit is found before the path is drawn, so the coverage bitmap is never larger than the
    // part of the surface inside the clip's bounds. An unknown surface keeps the recorded answer.
    if (!answer || ppo == nullptr || !DrawLimit(pso, pco, &limit))
        return answer;
    // Owns its bitmap and frees it on return, so it must live until DrawCoverage has finished with
    // the surface.
    Coverage coverage;
    if (!host::internal::FillCoverage(ppo, options, limit, &coverage))
        return OutOfMemory();
    return DrawCoverage(answer, pso, coverage, pco, pbo, pptlBrush, mix);
}

BOOL DrawStroke(BOOL answer, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, const POINTL* pptlBrush,
                const LINEATTRS* line, MIX mix)
{
    RECTL limit{};
    if (!answer || ppo == nullptr || line == nullptr || !DrawLimit(pso, pco, &limit))
        return answer;
    Coverage coverage;
    // pso can be read here because DrawLimit has already turned a null surface away.
    if (!host::internal::StrokeCoverage(ppo, *line, host::internal::DeviceStyleStepsOf(pso->hdev), limit, &coverage))
        return OutOfMemory();
    return DrawCoverage(answer, pso, coverage, pco, pbo, pptlBrush, mix);
}

// A brush fill of a rectangle through the clip (EngPaint's area, text's opaque box and bars).
BOOL DrawRect(BOOL answer, SURFOBJ* pso, RECTL rect, CLIPOBJ* pco, BRUSHOBJ* pbo, const POINTL* pptlBrush, MIX mix)
{
    const ROP4 rop4 = MixRop4(mix, pbo);
    // An empty rectangle, or a ROP that needs a brush when there is none, draws nothing and is no
    // failure.
    if (!answer || rect.left >= rect.right || rect.top >= rect.bottom ||
        (pbo == nullptr && (UsesPattern(rop4 & 0xFF) || UsesPattern((rop4 >> 8) & 0xFF))))
        return answer;
    return DrawBox(answer, pso, rect, pco, pbo, pptlBrush, rop4, nullptr);
}

BOOL DrawString(BOOL answer, SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, const RECTL* prclExtra,
                const RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, const POINTL* pptlOrg, MIX mix)
{
    RECTL limit{};
    if (!answer || !DrawLimit(pso, pco, &limit))
        return answer;
    // The opaque box is always a plain copy of its brush, whatever the text's MIX; naming the copy
    // in both bytes fills a hatch's gaps by the same rule as its lines.
    constexpr MIX kCopy = R2_COPYPEN | (R2_COPYPEN << 8);
    BOOL ok = TRUE;
    if (prclOpaque != nullptr)
        ok = DrawRect(ok, pso, *prclOpaque, pco, pboOpaque, pptlOrg, kCopy);
    // Glyphs go over the opaque box and the bars over both, so the order matters. A null string
    // still gets its box and bars.
    if (ok && pstro != nullptr) {
        Coverage coverage;
        if (!host::internal::GlyphCoverage(pstro, pfo, limit, &coverage))
            return OutOfMemory();
        ok = DrawCoverage(ok, pso, coverage, pco, pboFore, pptlOrg, mix);
    }
    // The underline and strikeout bars end with an empty rectangle.
    for (const RECTL* bar = prclExtra; ok && bar != nullptr && bar->left < bar->right && bar->top < bar->bottom;
         ++bar)
        ok = DrawRect(ok, pso, *bar, pco, pboFore, pptlOrg, mix);
    // The first step to fail skips those after it, but what was already drawn stays on the
    // surface.
    return ok;
}

}  // namespace

namespace host {

// Returns a copy made under the lock, so a test can walk it while other threads go on recording.
__attribute__((visibility("default"))) std::vector<EngineCall> EngineCalls()
{
    std::lock_guard lock(g_engineLock);
    return g_calls;
}

__attribute__((visibility("default"))) void ClearEngineCalls()
{
    std::lock_guard lock(g_engineLock);
    g_calls.clear();
}

// Holds for every later call until it is set again or ResetEngineCalls runs.
__attribute__((visibility("default"))) void SetEngineResult(BOOL result)
{
    std::lock_guard lock(g_engineLock);
    g_result = result;
}

}  // namespace host

WINHOSTAPI BOOL APIENTRY EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                       POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix)
{
    HOST_FAULT_SITE("EngStrokePath");
    host::EngineCall call = Call("EngStrokePath", pso, pco);
    call.path = ppo;
    // Reading the path here does not disturb the drawing, because AddPath restarts the enumeration
    // before it takes any points.
    call.pathBatches = host::ReadPath(ppo);
    call.xform = pxo;
    Brush(&call, pbo);
    call.brushOrigin = Copy(pptlBrushOrg);
    Line(&call, plineattrs);
    call.rop = mix;
    // pxo is recorded but plays no part in the stroke, whose width and dashes are taken as device
    // units. Moving the call away is harmless, as the drawing uses the raw arguments.
    return DrawStroke(Answer(std::move(call)), pso, ppo, pco, pbo, pptlBrushOrg, plineattrs, mix);
}

WINHOSTAPI BOOL APIENTRY EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                                     MIX mix, FLONG flOptions)
{
    HOST_FAULT_SITE("EngFillPath");
    host::EngineCall call = Call("EngFillPath", pso, pco);
    call.path = ppo;
    call.pathBatches = host::ReadPath(ppo);
    Brush(&call, pbo);
    call.brushOrigin = Copy(pptlBrushOrg);
    call.rop = mix;
    // Only the exact value FP_WINDINGMODE selects the winding rule when drawing; any other value
    // fills even-odd.
    call.mode = flOptions;
    return DrawFill(Answer(std::move(call)), pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
}

WINHOSTAPI BOOL APIENTRY EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                              BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                              POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions)
{
    HOST_FAULT_SITE("EngStrokeAndFillPath");
    host::EngineCall call = Call("EngStrokeAndFillPath", pso, pco);
    call.path = ppo;
    call.pathBatches = host::ReadPath(ppo);
    call.xform = pxo;
    // The stroke's brush takes the record's main brush fields and the fill's goes into fillBrush
    // and fillColor.
    Brush(&call, pboStroke);
    call.fillBrush = pboFill;
    call.fillColor = pboFill != nullptr ? pboFill->iSolidColor : 0;
    call.brushOrigin = Copy(pptlBrushOrg);
    Line(&call, plineattrs);
    call.rop = mixFill;
    call.mode = flOptions;
    // The fill first, then the stroke over its edge, both with the one MIX the call has.
    const BOOL filled = DrawFill(Answer(std::move(call)), pso, ppo, pco, pboFill, pptlBrushOrg, mixFill, flOptions);
    // The fill's result serves as the stroke's answer, so a failed fill leaves the outline
    // undrawn. Answer ran once, so the pair makes a single record.
    return DrawStroke(filled, pso, ppo, pco, pboStroke, pptlBrushOrg, plineattrs, mixFill);
}

WINHOSTAPI BOOL APIENTRY EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix)
{
    HOST_FAULT_SITE("EngPaint");
    host::EngineCall call = Call("EngPaint", pso, pco);
    Brush(&call, pbo);
    call.brushOrigin = Copy(pptlBrushOrg);
    call.rop = mix;
    const BOOL answer = Answer(std::move(call));
    RECTL limit{};
    if (!DrawLimit(pso, pco, &limit))
        return answer;
    // The limit is the surface inside the clip's bounds, or the whole surface without a clip; pco
    // is still passed on, so a complex clip paints only its own rectangles.
    return DrawRect(answer, pso, limit, pco, pbo, pptlBrushOrg, mix);
}

WINHOSTAPI BOOL APIENTRY EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                   RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                                   POINTL* pptlBrush, ROP4 rop4)
{
    HOST_FAULT_SITE("EngBitBlt");
    host::EngineCall call = Call("EngBitBlt", psoTrg, pco);
    call.source = psoSrc;
    call.mask = psoMask;
    call.xlate = pxlo;
    call.dest = Copy(prclTrg);
    call.sourcePoint = Copy(pptlSrc);
    call.maskPoint = Copy(pptlMask);
    Brush(&call, pbo);
    call.brushOrigin = Copy(pptlBrush);
    call.rop = rop4;
    return Blit(Answer(std::move(call)), psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, rop4,
                pptlBrush);
}

WINHOSTAPI BOOL APIENTRY EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                     RECTL* prclDest, POINTL* pptlSrc)
{
    HOST_FAULT_SITE("EngCopyBits");
    host::EngineCall call = Call("EngCopyBits", psoDest, pco);
    call.source = psoSrc;
    call.xlate = pxlo;
    call.dest = Copy(prclDest);
    call.sourcePoint = Copy(pptlSrc);
    // 0xCCCC copies the source in both halves of the ROP4, so neither a mask nor a brush is
    // needed. The record's rop is left at its initial value.
    return Blit(Answer(std::move(call)), psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr,
                0xCCCC);
}

namespace {

// Builds the part of the record both stretch calls share. The colour adjustment and halftone
// origin are recorded only; Stretch does not receive them.
host::EngineCall StretchCall(const char* name, SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                             XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                             RECTL* prclSrc, POINTL* pptlMask, ULONG iMode)
{
    host::EngineCall call = Call(name, psoDest, pco);
    call.source = psoSrc;
    call.mask = psoMask;
    call.xlate = pxlo;
    call.colorAdjustment = pca;
    call.halftoneOrigin = Copy(pptlHTOrg);
    call.dest = Copy(prclDest);
    call.sourceRect = Copy(prclSrc);
    call.maskPoint = Copy(pptlMask);
    call.mode = iMode;
    return call;
}

}  // namespace

WINHOSTAPI BOOL APIENTRY EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                       XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                       RECTL* prclSrc, POINTL* pptlMask, ULONG iMode)
{
    HOST_FAULT_SITE("EngStretchBlt");
    const BOOL answer = Answer(StretchCall("EngStretchBlt", psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg,
                                           prclDest, prclSrc, pptlMask, iMode));
    // Given a mask, Stretch turns this 0xCCCC into 0xAACC, so a masked stretch leaves the pixels
    // under 0 bits as they were.
    return Stretch(answer, psoDest, psoSrc, psoMask, pco, pxlo, prclDest, prclSrc, pptlMask, iMode, nullptr, 0xCCCC);
}

WINHOSTAPI BOOL APIENTRY EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                          XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                          RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4)
{
    HOST_FAULT_SITE("EngStretchBltROP");
    host::EngineCall call = StretchCall("EngStretchBltROP", psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg,
                                        prclDest, prclSrc, pptlMask, iMode);
    Brush(&call, pbo);
    call.rop = rop4;
    // The record is given rop4 as passed, while the drawing uses only its low 16 bits, the two
    // ROP3 bytes.
    return Stretch(Answer(std::move(call)), psoDest, psoSrc, psoMask, pco, pxlo, prclDest, prclSrc, pptlMask, iMode,
                   pbo, static_cast<ROP4>(rop4 & 0xFFFF));
}

WINHOSTAPI BOOL APIENTRY EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                    RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                                    MIX mix)
{
    HOST_FAULT_SITE("EngTextOut");
    host::EngineCall call = Call("EngTextOut", pso, pco);
    Brush(&call, pboFore);
    call.fillBrush = pboOpaque;
    call.fillColor = pboOpaque != nullptr ? pboOpaque->iSolidColor : 0;
    call.dest = Copy(prclOpaque);
    // prclExtra points to a list of bars, of which the record keeps only the first; DrawString
    // walks on to the empty rectangle that ends it.
    call.sourceRect = Copy(prclExtra);
    call.brushOrigin = Copy(pptlOrg);
    call.rop = mix;
    call.font = pfo;
    // The text's length is taken from cGlyphs, so no terminating zero is needed. A string without
    // pwszOrg leaves the recorded text empty, but its glyphs are still drawn.
    if (pstro != nullptr && pstro->pwszOrg != nullptr)
        call.text.assign(reinterpret_cast<const char16_t*>(pstro->pwszOrg), pstro->cGlyphs);
    return DrawString(Answer(std::move(call)), pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg,
                    mix);
}
