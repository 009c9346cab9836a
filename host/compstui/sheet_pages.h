// The pages CreatePropertySheetPageW made: the sheet reads each page's record back.
#pragma once
#include <prsht.h>

namespace host::internal {

// A copy of the page's record; false for a handle that is no live page.
bool CopySheetPage(HPROPSHEETPAGE page, PROPSHEETPAGEW* record);

}  // namespace host::internal
