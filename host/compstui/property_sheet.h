// The property sheet as winspool opens it for a printer, with the caption it names.
#pragma once
#include <compstui.h>

#include <string>

namespace host::internal {

// CommonPropertySheetUIW with the sheet's caption: IDOK or IDCANCEL as the sheet ended, or
// ERR_CPSUI_GETLASTERROR when INIT failed or added no page. DESTROY follows every INIT.
LONG RunPropertySheet(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam, const std::u16string& caption,
                      LPDWORD pResult);

}  // namespace host::internal
