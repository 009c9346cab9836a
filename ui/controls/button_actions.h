// The actions of a push button's options; each returns whether the button counts as used.
#pragma once
#include "ui/controls/handler_common.h"

// SubDialogByValue {n; n (value, dialog id)}: a dialog over a copy of the current block.
bool RunSubDialogByValue(const ControlCall& call, const ControlOption* option);
// ListEntryEdit {kind; category; list control id; dialog id}: new, edit or delete a user-table record.
bool RunListEntryEdit(const ControlCall& call, const ControlOption* option);
// CommonDialog {kind}: the colour (0) or font (1) dialog; true when confirmed.
bool RunCommonDialog(const ControlCall& call, const ControlOption* option);
