// Property-sheet pages: the record of each page as its creator filled it, kept until the page
// is destroyed. A handle is only ever one this table gave out.
#include "host/compstui/sheet_pages.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "host/base/fault_site.h"
#include "host/base/reset_registry.h"
#include "host/testing.h"

namespace {

// Keeps a table of live property-sheet pages, shared by all threads under one lock.
// CreatePropertySheetPageW checks and copies the creator's record, CopySheetPage hands out copies,
// and DestroyPropertySheetPage or a reset drops it.
std::mutex g_pagesLock;
// The key is the address of the record it owns, so a handle is unique while its page lives.
std::map<HPROPSHEETPAGE, std::unique_ptr<PROPSHEETPAGEW>> g_pages;

void ResetPages()
{
    std::lock_guard lock(g_pagesLock);
    g_pages.clear();
}
const bool g_resetRegistered = host::internal::RegisterReset(&ResetPages);

}  // namespace

WINHOSTAPI HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW constPropSheetPagePointer)
{
    HOST_FAULT_SITE("CreatePropertySheetPageW");
    const PROPSHEETPAGEW* given = constPropSheetPagePointer;
    if (host::internal::FailureDue("CreatePropertySheetPageW")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (given == nullptr || given->dwSize < PROPSHEETPAGEW_V1_SIZE || given->pfnDlgProc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The flag decides which pointer must be set: a template in memory or a resource name.
    const bool indirect = (given->dwFlags & PSP_DLGINDIRECT) != 0;
    if ((indirect && given->pResource == nullptr) || (!indirect && given->pszTemplate == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto record = std::make_unique<PROPSHEETPAGEW>();
    // A shorter, older record fills only its own part; the rest stays zero. A longer one is cut to
    // the size known here.
    const size_t bytes = given->dwSize < sizeof(PROPSHEETPAGEW) ? given->dwSize : sizeof(PROPSHEETPAGEW);
    // The strings and the template are not copied, only the pointers to them, so the creator must
    // keep them alive.
    memcpy(record.get(), given, bytes);
    auto handle = reinterpret_cast<HPROPSHEETPAGE>(record.get());
    std::lock_guard lock(g_pagesLock);
    g_pages[handle] = std::move(record);
    return handle;
}

// An unknown or already destroyed handle gives FALSE.
WINHOSTAPI BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE hPSPage)
{
    HOST_FAULT_SITE("DestroyPropertySheetPage");
    std::lock_guard lock(g_pagesLock);
    return g_pages.erase(hPSPage) != 0 ? TRUE : FALSE;
}

namespace host::internal {

bool CopySheetPage(HPROPSHEETPAGE page, PROPSHEETPAGEW* record)
{
    std::lock_guard lock(g_pagesLock);
    const auto found = g_pages.find(page);
    if (found == g_pages.end())
        return false;
    *record = *found->second;
    return true;
}

}  // namespace host::internal

#define HOST_TEST_API __attribute__((visibility("default")))

namespace host {

HOST_TEST_API bool PropertySheetPageRecord(HPROPSHEETPAGE page, PROPSHEETPAGEW* record)
{
    return internal::CopySheetPage(page, record);
}

}  // namespace host
