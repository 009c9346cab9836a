// Bitmap: the picture of the setting's current value (BitmapByValue).
#include "ui/controls/handler_common.h"
#include "ui/controls/type_handlers.h"

namespace {
// Messages of the bitmap control.
constexpr UINT kBitmapSetPicture = 0x401;
constexpr UINT kBitmapSetState = 0x403;
}  // namespace

LRESULT CALLBACK CmnBitmapProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != SheetMsg::RefreshControl)
        return 0;
    ControlCall call;
    if (!LoadControlCall(dialog, message, wParam, lParam, &call))
        return 0;
    const DWORD current = CurrentDword(call.sheet, FirstSetting(call.record));
    for (const ControlOption* option = CmnNextControlOption(call.record, nullptr); option != nullptr;
         option = CmnNextControlOption(call.record, option)) {
        ApplyRuleOption(call, option);
        if (option->type != static_cast<UINT>(ControlOptionType::BitmapByValue))
            continue;
        // The pairs start at values[1], each a value and then its picture id: for i = 1, values[3]
        // is compared and values[4] is sent.
        const UINT pairs = OptionGroupCount(option, 0, 2);
        for (UINT i = 0; i < pairs; ++i) {
            if (static_cast<DWORD>(option->values[1 + 2 * i]) != current)
                continue;
            // A zero lParam sets the check state without a redraw, ahead of the new picture.
            SendMessageW(call.control, kBitmapSetState, 1, 0);
            SendMessageW(call.control, kBitmapSetPicture, reinterpret_cast<WPARAM>(call.sheet->dialogModule),
                         static_cast<LPARAM>(option->values[2 + 2 * i]));
            // Ends only the search through this option's pairs, so a later BitmapByValue option
            // that matches sends its picture over this one. When no pair matches, no picture is
            // sent.
            break;
        }
    }
    return 1;
}
