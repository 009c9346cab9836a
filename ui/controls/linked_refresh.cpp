// Refreshes the controls a control names in its first RefreshControls option.
#include "common/database/definition_views.h"
#include "ui/controls/handler_common.h"
#include "ui/controls/type_handlers.h"

// Walks the control's options up to the first RefreshControls entry, whose first value gives the
// count and whose ids follow from index 1. SendMessageW waits for each control in turn, so the
// refreshes are done on return. The control's own id is skipped so that it does not refresh
// itself.
void CmnRefreshLinkedControls(SheetContext* sheet, UINT controlId, HWND dialog)
{
    if (sheet == nullptr || sheet->resources == nullptr)
        return;
    const ResourceData* record = sheet->resources->Find(static_cast<INT>(controlId));
    for (const ControlOption* option = CmnNextControlOption(record, nullptr); option != nullptr;
         option = CmnNextControlOption(record, option)) {
        if (option->type != static_cast<UINT>(ControlOptionType::RefreshControls))
            continue;
        const UINT ids = OptionGroupCount(option, 0, 1);
        for (UINT i = 0; i < ids; ++i) {
            const auto id = static_cast<UINT>(option->values[1 + i]);
            if (id != controlId)
                SendMessageW(dialog, SheetMsg::RefreshControl, id, reinterpret_cast<LPARAM>(sheet));
        }
        return;
    }
}
