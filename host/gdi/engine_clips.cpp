// CLIPOBJ enumeration: the region's rectangles (cut to rclBounds unless bAll) in the order
// asked for, as many per CLIPOBJ_bEnum as the caller's buffer (and the test's batch limit) hold.
#include "host/gdi/engine_clips.h"

#include "host/base/fault_site.h"
#include "host/base/reset_registry.h"
#include "host/gdi/engine_paths.h"
#include "host/testing.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <unordered_set>

namespace {

using host::internal::EngineClip;
using host::internal::Region;

// Guards the set and the batch limit, not the enumeration state inside a clip. ClipOf looks a
// driver's pointer up in the set before anything reads it as an EngineClip.
std::mutex g_clipLock;
std::unordered_set<const EngineClip*> g_clips;  // guarded by g_clipLock
// 0 means no limit beyond the caller's buffer.
ULONG g_clipBatchLimit = 0;

void ResetClipSwitches()
{
    std::lock_guard lock(g_clipLock);
    g_clipBatchLimit = 0;
}
// The initialiser exists for its side effect: it registers the reset when the program's static
// objects are set up.
const bool g_resetRegistered = host::internal::RegisterReset(&ResetClipSwitches);

EngineClip* Register(EngineClip* clip)
{
    std::lock_guard lock(g_clipLock);
    g_clips.insert(clip);
    return clip;
}

BYTE WholeComplexity(const Region& region)
{
    // An empty region counts as a single rectangle; 2 to 4 give FC_RECT4, and 5 or more
    // FC_COMPLEX.
    if (region.rects.size() <= 1)
        return FC_RECT;
    return region.rects.size() <= 4 ? FC_RECT4 : FC_COMPLEX;
}

// What the clip stands for now: a driver's clip is its bounds, GDI's its region.
Region CurrentRegion(const EngineClip& clip)
{
    return clip.driverOwned ? host::internal::RectRegion(clip.co.rclBounds) : clip.region;
}

// Rectangles of one band share their top; the bands run top to bottom, each left to right.
void Order(std::vector<RECTL>* rects, ULONG direction)
{
    const bool leftwards = direction == CD_LEFTDOWN || direction == CD_LEFTUP;
    const bool upwards = direction == CD_RIGHTUP || direction == CD_LEFTUP;
    // Rectangles with left and top at (0,0), (5,0) and (0,8) come out under CD_LEFTUP as (0,8),
    // (5,0), (0,0): the lowest band first, each from right to left.
    std::stable_sort(rects->begin(), rects->end(), [&](const RECTL& a, const RECTL& b) {
        if (a.top != b.top)
            return upwards ? a.top > b.top : a.top < b.top;
        return leftwards ? a.left > b.left : a.left < b.left;
    });
}

void StartEnumeration(EngineClip* clip, BOOL bAll, ULONG direction)
{
    Region region = CurrentRegion(*clip);
    if (!bAll)
        region = host::internal::CombineRegions(region, host::internal::RectRegion(clip->co.rclBounds),
                                                host::internal::RegionOp::And);
    // The enumeration works on its own copy, so a driver that changes rclBounds midway sees the
    // effect only after the next start.
    clip->pending = std::move(region.rects);
    // CD_ANY leaves the rectangles in the region's own order.
    if (direction != CD_ANY)
        Order(&clip->pending, direction);
    clip->next = 0;
    clip->started = true;
}

}  // namespace

namespace host::internal {

// Unregisters first, so that ClipOf cannot match the address of a freed clip.
void ClipDeleter::operator()(EngineClip* clip) const
{
    {
        std::lock_guard lock(g_clipLock);
        g_clips.erase(clip);
    }
    delete clip;
}

OwnedClip MakeClip(const Region& region, const RECTL& drawBounds)
{
    const Region visible = CombineRegions(region, RectRegion(drawBounds), RegionOp::And);
    if (visible.rects.empty())
        return OwnedClip();
    OwnedClip clip(new (std::nothrow) EngineClip);
    if (clip == nullptr)
        return clip;
    // The uncut region is stored, because an enumeration with bAll must also return what lies
    // outside the drawing.
    clip->region = region;
    clip->co.iUniq = 0;  // never cached: each call's clip is made anew
    clip->co.rclBounds = RegionBounds(visible);
    // For a drawing of (0,0)-(10,10) and a region of (0,0)-(5,10), the region does not hold it all
    // but the visible part is one rectangle, so the result is DC_RECT with bounds (0,0)-(5,10).
    clip->co.iDComplexity = RegionContains(region, drawBounds) ? DC_TRIVIAL
                            : visible.rects.size() == 1      ? DC_RECT
                                                             : DC_COMPLEX;
    // Judged on the whole region and not on the visible part, so DC_RECT can go together with
    // FC_COMPLEX.
    clip->co.iFComplexity = WholeComplexity(region);
    clip->co.iMode = TC_RECTANGLES;
    Register(clip.get());
    return clip;
}

EngineClip* ClipOf(CLIPOBJ* pco)
{
    auto* clip = reinterpret_cast<EngineClip*>(pco);  // co is the first member
    std::lock_guard lock(g_clipLock);
    return pco != nullptr && g_clips.count(clip) != 0 ? clip : nullptr;
}

// Counts the clips from EngCreateClip that have not yet been deleted.
size_t LiveDriverClipCount()
{
    std::lock_guard lock(g_clipLock);
    return static_cast<size_t>(std::count_if(g_clips.begin(), g_clips.end(),
                                             [](const EngineClip* clip) { return clip->driverOwned; }));
}

}  // namespace host::internal

namespace host {

__attribute__((visibility("default"))) void SetClipBatchLimit(ULONG rectangles)
{
    std::lock_guard lock(g_clipLock);
    g_clipBatchLimit = rectangles;
}

}  // namespace host

static_assert(offsetof(EngineClip, co) == 0, "a CLIPOBJ* is its EngineClip");

WINHOSTAPI ULONG APIENTRY CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit)
{
    HOST_FAULT_SITE("CLIPOBJ_cEnumStart");
    EngineClip* clip = host::internal::ClipOf(pco);
    if (clip == nullptr)
        return 0;
    if (iType != CT_RECTANGLES) {
        // Other shapes get an empty enumeration. Marking it started keeps CLIPOBJ_bEnum from
        // beginning one of its own, so it then reports no rectangles.
        clip->pending.clear();
        clip->next = 0;
        clip->started = true;
        return 0;
    }
    StartEnumeration(clip, bAll, iDirection);
    const size_t count = clip->pending.size();
    // cLimit only bounds the count, not the enumeration: 10 rectangles with a limit of 5 return
    // 0xFFFFFFFF, and all 10 can still be fetched. A limit of 0 gives the true count.
    return cLimit != 0 && count > cLimit ? 0xFFFFFFFF : static_cast<ULONG>(count);
}

WINHOSTAPI BOOL APIENTRY CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pv)
{
    HOST_FAULT_SITE("CLIPOBJ_bEnum");
    EngineClip* clip = host::internal::ClipOf(pco);
    if (clip == nullptr || pv == nullptr || cj < sizeof(ULONG))
        return FALSE;
    if (!clip->started)
        StartEnumeration(clip, FALSE, CD_RIGHTDOWN);  // without a start: the relevant part from the top left
    // The count comes first in the buffer: 100 bytes leave 96, room for 6 rectangles of 16 bytes.
    size_t room = (cj - sizeof(ULONG)) / sizeof(RECTL);
    ULONG limit = 0;
    {
        std::lock_guard lock(g_clipLock);
        limit = g_clipBatchLimit;
    }
    if (limit != 0)
        room = std::min<size_t>(room, limit);
    auto* out = reinterpret_cast<ENUMRECTS*>(pv);
    // next never passes the end of pending, so the subtraction cannot wrap; once all are
    // delivered, take is 0.
    const size_t take = std::min(room, clip->pending.size() - clip->next);
    out->c = static_cast<ULONG>(take);
    std::copy_n(clip->pending.begin() + static_cast<ptrdiff_t>(clip->next), take, out->arcl);
    clip->next += take;
    // TRUE means that more remain. The last batch returns FALSE with rectangles still in the
    // buffer, so the caller has to use them before it stops.
    return clip->next < clip->pending.size() ? TRUE : FALSE;
}

WINHOSTAPI PATHOBJ* APIENTRY CLIPOBJ_ppoGetPath(CLIPOBJ* pco)
{
    HOST_FAULT_SITE("CLIPOBJ_ppoGetPath");
    EngineClip* clip = host::internal::ClipOf(pco);
    if (clip == nullptr || host::internal::FailureDue("CLIPOBJ_ppoGetPath"))
        return nullptr;
    host::internal::PathShape shape;
    for (const RECTL& r : CurrentRegion(*clip).rects) {
        // POINTFIX has 4 fraction bits, so pixel 10 becomes 160. Each rectangle is a closed figure
        // going from the top left through the top right, bottom right and bottom left.
        const POINTFIX corners[3] = {{r.right * 16, r.top * 16}, {r.right * 16, r.bottom * 16}, {r.left * 16, r.bottom * 16}};
        shape.MoveTo(POINTFIX{r.left * 16, r.top * 16});
        shape.LineTo(corners, 3);
        shape.CloseFigure();
    }
    // release() gives the path up to the caller, and nothing here frees it later.
    host::internal::EnginePath* path = host::internal::MakePath(std::move(shape), 0).release();
    return path != nullptr ? &path->po : nullptr;
}

WINHOSTAPI CLIPOBJ* APIENTRY EngCreateClip()
{
    HOST_FAULT_SITE("EngCreateClip");
    if (host::internal::FailureDue("EngCreateClip"))
        return nullptr;
    auto* clip = new (std::nothrow) EngineClip;
    if (clip == nullptr)
        return nullptr;
    // This flag makes CurrentRegion use rclBounds, which starts empty until the driver writes it,
    // and lets EngDeleteClip free the clip.
    clip->driverOwned = true;
    clip->co.iDComplexity = DC_TRIVIAL;
    clip->co.iFComplexity = FC_RECT;
    clip->co.iMode = TC_RECTANGLES;
    return &Register(clip)->co;
}

WINHOSTAPI VOID APIENTRY EngDeleteClip(CLIPOBJ* pco)
{
    HOST_FAULT_SITE("EngDeleteClip");
    EngineClip* clip = host::internal::ClipOf(pco);
    if (clip != nullptr && clip->driverOwned)  // GDI's own clips are not the driver's to free
        host::internal::ClipDeleter{}(clip);
}
