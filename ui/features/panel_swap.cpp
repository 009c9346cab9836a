// The picture swap of the layout page: the layout preview (103) and the paper-source picture
// (106) share one place, each with a button (20050, 20036) that brings the other back. A click
// moves a frame control from the one to the other in two phases of 21 timer ticks each. The
// animation's state is kept per page dialog, so two sheets can swap at once.
#include <iterator>

#include "common/constraints/sheet_context.h"
#include "common/database/definition_views.h"
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "common/services/memory.h"
#include "ui/controls/handler_common.h"
#include "ui/controls/type_handlers.h"
#include "ui/entry/context_slots.h"
#include "ui/features/page_handlers.h"
#include "ui/features/paper_pages.h"

namespace {

constexpr UINT kLayoutPreview = 103;
constexpr UINT kSourcePicture = 106;
constexpr UINT kExpandButton = 20050;
constexpr UINT kCollapseButton = 20036;
constexpr UINT kTickMs = 10;
constexpr INT kSteps = 20;

struct SwapDirection {
    UINT button;
    UINT_PTR timerId;
    TIMERPROC procedure;
    DWORD value;     // written to the button's setting
    UINT from[2];    // per phase: the control the frame leaves, hidden at the phase's end
    UINT to[2];      // the control it reaches, shown at the phase's end
};

constexpr SwapDirection kDirections[] = {
    {kExpandButton, 1, ExpandPanelTimerProc, 1, {kLayoutPreview, kExpandButton}, {kCollapseButton, kSourcePicture}},
    {kCollapseButton, 2, CollapsePanelTimerProc, 0, {kSourcePicture, kCollapseButton}, {kExpandButton, kLayoutPreview}},
};
constexpr size_t kExpand = 0;
constexpr size_t kCollapse = 1;

struct SwapRun {
    INT phase;     // 0 or 1
    INT counter;   // 0 to kSteps
    INT left;      // the frame, in the page's client pixels
    INT top;
    INT width;
    INT height;
};

struct PanelSwapState {
    HWND dialog;
    SwapRun runs[std::size(kDirections)];
    PanelSwapState* next;
};

void FreeSwapStates(ULONG_PTR value)
{
    auto* state = reinterpret_cast<PanelSwapState*>(value);
    while (state != nullptr) {
        PanelSwapState* next = state->next;
        MemFree(state);
        state = next;
    }
}

// The dialog's animation state in the sheet's slot; made on request. NULL without a sheet or memory.
PanelSwapState* SwapStateOf(SheetContext* sheet, HWND dialog, bool create)
{
    if (sheet == nullptr)
        return nullptr;
    const auto id = static_cast<UINT>(SheetSlotId::PanelSwap);
    ContextSlot* slot = FindContextSlot(sheet->slots, id);
    if (slot == nullptr && create && AddContextSlot(&sheet->slots, id, FreeSwapStates) != kSlotNotAdded)
        slot = FindContextSlot(sheet->slots, id);
    if (slot == nullptr)
        return nullptr;
    for (auto* state = reinterpret_cast<PanelSwapState*>(slot->value); state != nullptr; state = state->next) {
        if (state->dialog == dialog)
            return state;
    }
    if (!create)
        return nullptr;
    auto* state = static_cast<PanelSwapState*>(MemAlloc(GMEM_ZEROINIT, sizeof(PanelSwapState)));
    if (state == nullptr)
        return nullptr;
    state->dialog = dialog;
    state->next = reinterpret_cast<PanelSwapState*>(slot->value);
    slot->value = reinterpret_cast<ULONG_PTR>(state);
    return state;
}

void ShowControl(HWND dialog, UINT id, int show)
{
    if (HWND control = GetDlgItem(dialog, static_cast<int>(id)))
        ShowWindow(control, show);
}

// The refresh state: the paper-source picture and its way back, or the preview and its way there.
void ShowPanes(HWND dialog, bool sourcePicture)
{
    ShowControl(dialog, kSourcePicture, sourcePicture ? SW_SHOW : SW_HIDE);
    ShowControl(dialog, kCollapseButton, sourcePicture ? SW_SHOW : SW_HIDE);
    ShowControl(dialog, kLayoutPreview, sourcePicture ? SW_HIDE : SW_SHOW);
    ShowControl(dialog, kExpandButton, sourcePicture ? SW_HIDE : SW_SHOW);
}

UINT FrameIdOf(const ControlOption* valueList)
{
    INT id = 0;
    return OptionGroupCount(valueList, 0, 1) >= 1 && OptionValue(valueList, 1, &id) && id > 0 ? static_cast<UINT>(id) : 0;
}

// The frame named by the button's first value list; NULL when the record, option or id is missing.
HWND FrameOf(SheetContext* sheet, HWND dialog, UINT button)
{
    const ResourceData* record = sheet != nullptr && sheet->resources != nullptr
                                     ? sheet->resources->Find(static_cast<INT>(button))
                                     : nullptr;
    const UINT id = FrameIdOf(CmnFindValueListOption(record, nullptr));
    return id != 0 ? GetDlgItem(dialog, static_cast<int>(id)) : nullptr;
}

void ShowFrame(HWND frame, int show)
{
    if (frame != nullptr)
        ShowWindow(frame, show);
}

RECT WindowRectOf(HWND dialog, UINT id)
{
    RECT rect{};
    HWND control = GetDlgItem(dialog, static_cast<int>(id));
    if (control == nullptr || !GetWindowRect(control, &rect))
        rect = RECT{};
    return rect;
}

void Tick(HWND dialog, size_t index)
{
    const SwapDirection& direction = kDirections[index];
    SheetContext* sheet = CmnGetSheetContext(dialog);
    PanelSwapState* state = SwapStateOf(sheet, dialog, false);
    if (state == nullptr) {
        KillTimer(dialog, direction.timerId);
        return;
    }
    SwapRun& run = state->runs[index];
    const int phase = run.phase != 0 ? 1 : 0;
    const RECT from = WindowRectOf(dialog, direction.from[phase]);
    const RECT to = WindowRectOf(dialog, direction.to[phase]);
    const INT dx = (to.left - from.left) / kSteps;
    const INT dy = (to.top - from.top) / kSteps;
    const INT dw = ((to.right - to.left) - (from.right - from.left)) / kSteps;
    const INT dh = ((to.bottom - to.top) - (from.bottom - from.top)) / kSteps;
    HWND frame = FrameOf(sheet, dialog, direction.button);
    if (run.counter <= 0) {
        RECT page{};
        GetWindowRect(dialog, &page);
        run.left = from.left - page.left + dx;
        run.top = from.top - page.top + dy;
        run.width = from.right - from.left + dw;
        run.height = from.bottom - from.top + dh;
        ShowFrame(frame, SW_SHOW);
        run.counter = 1;
    } else if (run.counter < kSteps) {
        run.left += dx;
        run.top += dy;
        run.width += dw;
        run.height += dh;
        ShowFrame(frame, SW_HIDE);
        ShowFrame(frame, SW_SHOW);
        ++run.counter;
    } else {
        ShowFrame(frame, SW_HIDE);
        ShowControl(dialog, direction.from[phase], SW_HIDE);
        ShowControl(dialog, direction.to[phase], SW_SHOW);
        run.counter = 0;
        run.phase = phase == 0 ? 1 : 0;
        if (phase == 1)
            KillTimer(dialog, direction.timerId);
    }
    if (frame != nullptr)
        MoveWindow(frame, run.left, run.top, run.width, run.height, TRUE);
}

// The button's setting takes the new side with no check and leaves the block as it was: the
// swap changes what is shown, not the settings, so neither the page nor the block counts as changed.
void WriteSide(const ControlCall& call, DWORD value)
{
    SettingTable* table = call.sheet->table;
    if (table == nullptr)
        return;
    SettingBlock* block = table->CurrentBlock();
    const UINT changedBefore = block != nullptr ? block->flags & kSettingBlockChanged : 0;
    const INT changesBefore = table->changeCount;
    table->SetCurrentDword(FirstSetting(call.record), value);
    if (block != nullptr)
        block->flags = (block->flags & ~kSettingBlockChanged) | changedBefore;
    table->changeCount = changesBefore;
}

void StartSwap(const ControlCall& call, size_t index)
{
    const SwapDirection& direction = kDirections[index];
    if (SwapStateOf(call.sheet, call.dialog, true) == nullptr ||
        SetTimer(call.dialog, direction.timerId, kTickMs, direction.procedure) == 0)
        ShowPanes(call.dialog, direction.value != 0);   // no animation: the end state at once
    WriteSide(call, direction.value);
}

LRESULT SwapButtonProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, size_t index)
{
    switch (message) {
    case SheetMsg::InitControl:
    case SheetMsg::RefreshControl:
    case WM_COMMAND:
        break;
    case SheetMsg::InitPage:
    case SheetMsg::PageCommand:
        return 1;
    default:
        return CmnButtonProc(dialog, message, wParam, lParam);
    }
    ControlCall call;
    if (!LoadControlCall(dialog, message, wParam, lParam, &call))
        return 0;
    if (message == WM_COMMAND) {
        if (HIWORD(wParam) == BN_CLICKED)
            StartSwap(call, index);
        return 0;
    }
    if (message == SheetMsg::RefreshControl) {
        ShowPanes(dialog, CurrentDword(call.sheet, FirstSetting(call.record)) != 0);
        return 1;
    }
    for (const ControlOption* option = CmnNextControlOption(call.record, nullptr); option != nullptr;
         option = CmnNextControlOption(call.record, option)) {
        const UINT frame = option->type == static_cast<UINT>(ControlOptionType::ValueList) ? FrameIdOf(option) : 0;
        if (frame != 0)
            ShowControl(dialog, frame, SW_HIDE);
    }
    // A page made anew starts its animations from the beginning.
    if (PanelSwapState* state = SwapStateOf(call.sheet, dialog, false))
        state->runs[index] = SwapRun{};
    return 1;
}

}  // namespace

VOID CALLBACK ExpandPanelTimerProc(HWND dialog, UINT, UINT_PTR, DWORD)
{
    Tick(dialog, kExpand);
}

VOID CALLBACK CollapsePanelTimerProc(HWND dialog, UINT, UINT_PTR, DWORD)
{
    Tick(dialog, kCollapse);
}

LRESULT CALLBACK ExpandPanelBtnProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SwapButtonProc(dialog, message, wParam, lParam, kExpand);
}

LRESULT CALLBACK CollapsePanelBtnProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SwapButtonProc(dialog, message, wParam, lParam, kCollapse);
}
