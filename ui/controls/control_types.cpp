// The table of control types: which handler gives each ControlTypeID its standard behaviour.
#include "ui/controls/control_types.h"

#include <iterator>

#include "common/constraints/conflict_checker.h"
#include "common/database/hook_registry.h"
#include "ui/controls/page_framework.h"
#include "ui/controls/type_handlers.h"

namespace {

struct ControlTypeRow {
    ControlType type;
    ControlHandlerProc handler;
};

// Ascending ControlTypeID; 16 and 17 have no handler.
constexpr ControlTypeRow kControlTypes[] = {
    {ControlType::PushButton, CmnButtonProc},       {ControlType::CheckBox, CmnCheckBoxProc},
    {ControlType::RadioButton, CmnRadioButtonProc}, {ControlType::ListBox, CmnListBoxProc},
    {ControlType::ComboBox, CmnComboBoxProc},       {ControlType::Edit, CmnEditProc},
    {ControlType::SpinEdit, CmnSpinEditProc},       {ControlType::TrackBar, CmnTrackBarProc},
    {ControlType::ScrollBar, CmnScrollBarProc},     {ControlType::TrackBarEdit, CmnTrackBarEditProc},
    {ControlType::ListView, CmnListViewProc},       {ControlType::Bitmap, CmnBitmapProc},
    {ControlType::DialogEnd, CmnDialogEndProc},     {ControlType::ValueText, CmnStaticTextProc},
    {ControlType::StaticText, CmnStaticTextProc},   {ControlType::UpDown, CmnUpDownProc},
};
static_assert(std::size(kControlTypes) == 16, "sixteen control types have a handler");

}  // namespace

BOOL RegisterControlTypes()
{
    BOOL all = TRUE;
    for (const ControlTypeRow& row : kControlTypes) {
        if (!RegisterControlTypeHandler(static_cast<UINT>(row.type), row.handler))
            all = FALSE;
    }
    // The conflict dialog is one of the framework's dialogs, its list a control with a handler.
    RegisterConflictDialog({PropPageDlgProc, RefreshChildProc});
    return all;
}
