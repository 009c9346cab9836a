// The drawing log of windows' DCs, kept per window until a reset.
#include "host/gdi/drawing_log.h"

#include "host/base/reset_registry.h"
#include "host/gdi/dc_drawing.h"
#include "host/gdi/gdi_object_table.h"

#include <algorithm>

#include <map>
#include <mutex>

namespace {

// Keeps a list of drawing records for each window whose DCs have been tied to it. SetDcWindow
// makes the tie; a DrawingCall then takes a snapshot of the DC's attributes when it is
// constructed, and its destructor passes the record to LogDrawing, which finds the window and
// appends it. One mutex guards both maps, and a depth count per thread keeps nested calls out of
// the log. Readers get a copy of a window's list.
struct DrawingLogs {
    std::mutex lock;
    std::map<HDC, std::pair<HWND, bool>> windowOf;          // guarded by lock
    std::map<HWND, std::vector<host::DrawingRecord>> logs;  // guarded by lock
};

DrawingLogs& Logs()
{
    // Created on first use and never deleted, so it can be used during static initialisation and
    // at exit whatever the order of destruction.
    static DrawingLogs* logs = new DrawingLogs;
    return *logs;
}

void ResetLogs()
{
    DrawingLogs& all = Logs();
    std::lock_guard lock(all.lock);
    // The ties go too, so a DC must be tied again before its drawing is logged.
    all.windowOf.clear();
    all.logs.clear();
}
// The variable exists for its initialiser, which registers the reset when the program loads.
const bool g_resetRegistered = host::internal::RegisterReset(&ResetLogs);

thread_local int t_callDepth = 0;  // drawing calls under way on this thread

// The DC's selections and colours as the call finds them.
void FillAttributes(HDC hdc, host::DrawingRecord* record)
{
    using namespace host::internal;
    // If the DC cannot be locked, the record keeps its initial attributes and is still logged.
    DrawingDc locked = LockDrawingDc(hdc);
    if (!locked)
        return;
    const DrawingState& state = *locked.state;
    // A selected object that cannot be resolved leaves its fields as they were; the same goes for
    // the brush and font below.
    if (std::optional<PenObject> pen = PenOf(state.pen)) {
        record->penStyle = pen->style;
        record->penWidth = pen->width;
        record->penColor = pen->brush.lbColor;
    }
    if (std::optional<BrushObject> brush = BrushObjectOf(state.brush)) {
        record->brushStyle = brush->style;
        record->brushColor = brush->color;
        record->brushHatch = brush->hatch;
    }
    record->rop2 = state.rop2;
    record->fillMode = state.fillMode;
    record->textColor = state.textColor;
    record->bkColor = state.bkColor;
    record->bkMode = state.bkMode;
    if (std::optional<FontObject> font = FontObjectOf(state.font)) {
        const LOGFONTW& lf = font->lf;
        // The search is bounded by LF_FACESIZE, so a name that fills the array without a
        // terminator is taken whole.
        record->faceName.assign(lf.lfFaceName, std::find(lf.lfFaceName, lf.lfFaceName + LF_FACESIZE, u'\0'));
        record->fontHeight = lf.lfHeight;
        record->fontWeight = lf.lfWeight;
        record->escapement = lf.lfEscapement;
    }
}

}  // namespace

namespace host::internal {

void SetDcWindow(HDC hdc, HWND window, bool offscreen)
{
    DrawingLogs& all = Logs();
    std::lock_guard lock(all.lock);
    // Untying leaves the records already logged for the window in place.
    if (window == nullptr)
        all.windowOf.erase(hdc);
    else
        all.windowOf[hdc] = {window, offscreen};
}

HWND DcWindow(HDC hdc, bool* offscreen)
{
    DrawingLogs& all = Logs();
    std::lock_guard lock(all.lock);
    auto it = all.windowOf.find(hdc);
    if (it == all.windowOf.end())
        return nullptr;
    // Written only when the DC is tied, so the caller must look at the returned window first.
    if (offscreen != nullptr)
        *offscreen = it->second.second;
    return it->second.first;
}

void StartWindowLog(HWND window)
{
    DrawingLogs& all = Logs();
    std::lock_guard lock(all.lock);
    all.logs[window].clear();
}

void LogDrawing(HDC hdc, DrawingRecord record)
{
    DrawingLogs& all = Logs();
    std::lock_guard lock(all.lock);
    // The tie is looked up when the call ends: a DC untied meanwhile loses its record, and one
    // tied to another window logs there.
    auto it = all.windowOf.find(hdc);
    if (it == all.windowOf.end())
        return;
    record.offscreen = it->second.second;
    all.logs[it->second.first].push_back(std::move(record));
}

// The depth goes up whether or not the call is logged, to match the destructor's decrement. The
// outermost call on a thread sees 0; one made inside it sees 1 and returns without a record.
DrawingCall::DrawingCall(HDC hdc, DrawingKind kind) : hdc_(hdc), outer_(t_callDepth++ == 0)
{
    if (!outer_ || DcWindow(hdc, nullptr) == nullptr)
        return;
    logged_ = true;
    record_.kind = kind;
    // DcWindow has released the log's mutex by now, so the DC is not locked while that mutex is
    // held.
    FillAttributes(hdc, &record_);
}

DrawingCall::~DrawingCall()
{
    --t_callDepth;
    if (logged_)
        LogDrawing(hdc_, std::move(record_));
}

RECT PointBounds(const POINT* points, size_t count)
{
    if (points == nullptr || count == 0)
        return RECT{};
    // Each point covers one pixel, hence the added 1: points (2,3) and (5,1) give left 2, top 1,
    // right 6, bottom 4.
    RECT bounds{points[0].x, points[0].y, points[0].x + 1, points[0].y + 1};
    for (size_t i = 1; i < count; ++i) {
        bounds.left = std::min(bounds.left, points[i].x);
        bounds.top = std::min(bounds.top, points[i].y);
        bounds.right = std::max(bounds.right, points[i].x + 1);
        bounds.bottom = std::max(bounds.bottom, points[i].y + 1);
    }
    return bounds;
}

}  // namespace host::internal

namespace host {

__attribute__((visibility("default"))) std::vector<DrawingRecord> WindowDrawingLog(HWND window)
{
    DrawingLogs& all = Logs();
    std::lock_guard lock(all.lock);
    auto it = all.logs.find(window);
    return it != all.logs.end() ? it->second : std::vector<DrawingRecord>{};
}

__attribute__((visibility("default"))) void ClearWindowDrawingLog(HWND window)
{
    DrawingLogs& all = Logs();
    std::lock_guard lock(all.lock);
    // The DC ties survive, so later drawing starts a new list for its window.
    if (window == nullptr)
        all.logs.clear();
    else
        all.logs.erase(window);
}

}  // namespace host
