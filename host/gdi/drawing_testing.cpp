// The test API's side of the drawing objects: reading paths and clips as a recorder does, region
// rectangles, and GDI's objects made for tests that call a driver's drawing entries directly.
#include "host/gdi/engine_brushes.h"
#include "host/gdi/engine_clips.h"
#include "host/gdi/engine_paths.h"
#include "host/gdi/gdi_object_table.h"
#include "host/testing.h"

#include <mutex>
#include <unordered_set>

namespace {

using namespace host::internal;

// What the test API handed out and not yet taken back, for LiveGdiObjects.
std::mutex g_testLock;
std::unordered_set<const void*> g_handedOut;  // guarded by g_testLock

// Null passes through unrecorded. The set stores the engine object's address while the Delete
// functions look up the DDI pointer, so each DDI struct must sit at the very start of its engine
// object.
template <typename Object>
Object* HandOut(Object* object)
{
    if (object != nullptr) {
        std::lock_guard lock(g_testLock);
        g_handedOut.insert(object);
    }
    return object;
}

// True once for each object handed out. Null, an unknown pointer or a second delete finds no
// entry, and the caller then frees nothing.
bool TakeBack(const void* object)
{
    std::lock_guard lock(g_testLock);
    return g_handedOut.erase(object) != 0;
}

}  // namespace

namespace host::internal {

size_t LiveTestObjectCount()
{
    std::lock_guard lock(g_testLock);
    return g_handedOut.size();
}

}  // namespace host::internal

namespace host {

__attribute__((visibility("default"))) std::vector<PathBatch> ReadPath(PATHOBJ* ppo)
{
    std::vector<PathBatch> batches;
    // A pointer that PathOf does not recognise gives an empty list.
    if (PathOf(ppo) == nullptr)
        return batches;
    // Starts from the first batch even if someone has already read part of the path.
    PATHOBJ_vEnumStart(ppo);
    PATHDATA data{};
    BOOL more = TRUE;
    while (more) {
        more = PATHOBJ_bEnum(ppo, &data);
        // Tested before copying, so an enumeration that yields no points ends the loop even if it
        // claims to have more.
        if (data.count == 0)
            break;
        // The points are copied, so the result does not depend on the path staying alive.
        batches.push_back(PathBatch{data.flags, std::vector<POINTFIX>(data.pptfx, data.pptfx + data.count)});
    }
    // Rewound so that the next reader of the path also begins at its first batch.
    PATHOBJ_vEnumStart(ppo);
    return batches;
}

__attribute__((visibility("default"))) std::vector<RECTL> ReadClip(CLIPOBJ* pco)
{
    std::vector<RECTL> rects;
    if (ClipOf(pco) == nullptr)
        return rects;
    // Has the layout of ENUMRECTS, whose own array declares one rectangle, with room for 16 at a
    // time. A clip of 40 rectangles thus takes at least three calls.
    struct {
        ULONG c;
        RECTL arcl[16];
    } batch;
    CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
    BOOL more = TRUE;
    while (more) {
        more = CLIPOBJ_bEnum(pco, sizeof(batch), &batch.c);
        // The call that reports no more can still deliver rectangles, so they are added before the
        // loop tests the flag.
        rects.insert(rects.end(), batch.arcl, batch.arcl + batch.c);
    }
    CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
    return rects;
}

__attribute__((visibility("default"))) std::vector<RECTL> RegionRects(HRGN hrgn)
{
    // An unknown handle and an empty region both come back as an empty list.
    const std::optional<Region> region = RegionOf(hrgn);
    return region ? region->rects : std::vector<RECTL>{};
}

// Null when the region handle does not resolve or no clip could be made. Otherwise the caller
// holds the clip, which counts in LiveTestObjectCount until DeleteClipForTest takes it back.
__attribute__((visibility("default"))) CLIPOBJ* CreateClipForTest(HRGN region, const RECTL& drawBounds)
{
    const std::optional<Region> rects = RegionOf(region);
    if (!rects)
        return nullptr;
    EngineClip* clip = MakeClip(*rects, drawBounds).release();
    return clip != nullptr ? &HandOut(clip)->co : nullptr;
}

__attribute__((visibility("default"))) void DeleteClipForTest(CLIPOBJ* pco)
{
    // TakeBack comes first, so ClipOf and the deleter run only for a clip that is still handed
    // out.
    if (TakeBack(pco))
        ClipDeleter{}(ClipOf(pco));
}

__attribute__((visibility("default"))) BRUSHOBJ* CreateBrushForTest(HBRUSH brush, SURFOBJ* target,
                                                                    PFN_DrvRealizeBrush realize, COLORREF background,
                                                                    HPALETTE devicePalette, const DEVINFO* devInfo,
                                                                    PFN_DrvDitherColor dither, DHPDEV dhpdev)
{
    const std::optional<BrushObject> logical = BrushObjectOf(brush);
    // A hollow brush paints nothing, so no BRUSHOBJ is made for it.
    if (!logical || logical->style == BS_NULL)
        return nullptr;
    BrushRequest request;
    request.solid = logical->style == BS_SOLID;
    request.devicePalette = DevicePalette(devicePalette);
    request.rgb = logical->color;
    // Needs the devicePalette set two lines above.
    request.deviceColor = EncodeColor(request.devicePalette, logical->color);
    request.hatch = logical->hatch;
    request.pattern = logical->pattern;
    // Without a DEVINFO the request keeps its initial device, and the dither and dhpdev arguments
    // go unused.
    if (devInfo != nullptr)
        request.device = DitherDevice{devInfo->flGraphicsCaps, devInfo->cxDither, devInfo->cyDither,
                                      devInfo->iDitherFormat, dhpdev, dither};
    // Keeps the three colour bytes and drops the top one: 0x02FF8000 becomes 0xFF8000.
    request.background = background & 0xFFFFFF;
    request.target = target;
    // A brush may be made without a target surface; it then has no HDEV either.
    request.hdev = target != nullptr ? target->hdev : nullptr;
    request.realize = realize;
    EngineBrush* made = MakeBrush(std::move(request)).release();  // no cache: each test brush realises anew
    return made != nullptr ? &HandOut(made)->bo : nullptr;
}

__attribute__((visibility("default"))) void DeleteBrushForTest(BRUSHOBJ* pbo)
{
    if (TakeBack(pbo))
        BrushDeleter{}(BrushOf(pbo));
}

__attribute__((visibility("default"))) XLATEOBJ* CreateXlateForTest(HPALETTE source, HPALETTE target)
{
    PaletteDesc from;
    PaletteDesc to;
    // Both palettes must resolve; there is no default for either side.
    if (!PaletteDescOf(source, &from) || !PaletteDescOf(target, &to))
        return nullptr;
    EngineXlate* xlate = MakeXlate(from, to).release();
    return xlate != nullptr ? &HandOut(xlate)->xo : nullptr;
}

__attribute__((visibility("default"))) void DeleteXlateForTest(XLATEOBJ* pxlo)
{
    if (TakeBack(pxlo))
        XlateDeleter{}(XlateOf(pxlo));
}

__attribute__((visibility("default"))) XFORMOBJ* CreateXformForTest(const XFORML& matrix)
{
    EngineXform* xform = MakeXform(matrix).release();
    return xform != nullptr ? &HandOut(xform)->xo : nullptr;
}

__attribute__((visibility("default"))) void DeleteXformForTest(XFORMOBJ* pxo)
{
    // The pointer is cast directly, with no lookup as for the other objects. That holds because
    // TakeBack has just matched it to an address HandOut stored.
    if (TakeBack(pxo))
        XformDeleter{}(reinterpret_cast<EngineXform*>(pxo));
}

}  // namespace host
