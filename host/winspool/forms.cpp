// EnumFormsW level 1 over the built-in forms: every record first, then the names,
// so the needed size is 40 bytes per form plus the names with their NULs.
#include "host/base/fault_site.h"
#include "host/winspool/form_table.h"
#include "host/winspool/printer_table.h"

#include <cstring>

// Validates its arguments, adds up the size of the whole answer, and writes only when the caller's
// buffer holds all of it, so a short buffer never gets a partial list. *pcReturned is cleared
// early and set again only on success, while *pcbNeeded is set once the size is known, also for a
// buffer that is too small. A server handle is accepted, since entry.printer is not looked at.
WINHOSTAPI BOOL WINAPI EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                                  LPDWORD pcReturned)
{
    HOST_FAULT_SITE("EnumFormsW");
    if (pcbNeeded == nullptr || pcReturned == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *pcReturned = 0;
    host::internal::PrinterHandle entry;
    if (!host::internal::LookupPrinterHandle(hPrinter, &entry)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (Level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    if (host::internal::FailureDue("EnumFormsW")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    const auto forms = host::internal::BuiltinForms();
    // Two forms named "A4" and "A5" would need 2 * 40 + 6 + 6 = 92 bytes, with the first name at
    // offset 80.
    size_t needed = forms.size() * sizeof(FORM_INFO_1W);
    for (const auto& form : forms)
        needed += (std::char_traits<char16_t>::length(form.name) + 1) * sizeof(WCHAR);
    *pcbNeeded = static_cast<DWORD>(needed);
    if (pForm == nullptr || cbBuf < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    LPBYTE names = pForm + forms.size() * sizeof(FORM_INFO_1W);
    for (size_t i = 0; i < forms.size(); ++i) {
        const size_t bytes = (std::char_traits<char16_t>::length(forms[i].name) + 1) * sizeof(WCHAR);
        std::memcpy(names, forms[i].name, bytes);
        // Built locally and copied in, because pForm is a plain byte pointer with no promised
        // alignment.
        FORM_INFO_1W info{};
        info.Flags = FORM_BUILTIN;
        info.pName = reinterpret_cast<LPWSTR>(names);
        info.Size = SIZEL{forms[i].width, forms[i].height};
        info.ImageableArea = RECTL{0, 0, forms[i].width, forms[i].height};
        std::memcpy(pForm + i * sizeof(FORM_INFO_1W), &info, sizeof(info));
        names += bytes;
    }
    *pcReturned = static_cast<DWORD>(forms.size());
    return TRUE;
}
