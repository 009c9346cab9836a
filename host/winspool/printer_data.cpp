// Printer data: GetPrinterDataW, SetPrinterDataW, DeletePrinterDataW and the test's view of it.
// These report by result, as the registry does: GetPrinterDataW never touches last error.
#include "host/base/fault_site.h"
#include "host/winspool/printer_state.h"
#include "host/winspool/printer_table.h"

#include <cstring>

namespace {

// The printer a handle names; a server handle has no printer data here.
bool PrinterOf(HANDLE hPrinter, host::internal::PrinterHandle* entry)
{
    return host::internal::LookupPrinterHandle(hPrinter, entry) && entry->printer != nullptr;
}

}  // namespace

// Works on a copy of the state read for this call, so a value set through another handle of the
// same printer is seen here. Type and size are stored before the buffer is judged: for a 10-byte
// value with nSize 4, *pcbNeeded becomes 10, the result is ERROR_MORE_DATA and pData stays
// untouched.
WINHOSTAPI DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                        LPDWORD pcbNeeded)
{
    HOST_FAULT_SITE("GetPrinterDataW");
    host::internal::PrinterHandle entry;
    if (!PrinterOf(hPrinter, &entry))
        return ERROR_INVALID_HANDLE;
    if (pValueName == nullptr || pcbNeeded == nullptr)
        return ERROR_INVALID_PARAMETER;
    if (host::internal::FailureDue("GetPrinterDataW"))
        return ERROR_NOT_ENOUGH_MEMORY;
    host::internal::PrinterState state = host::internal::ReadPrinterState(entry.printer->setup.name);
    // The pointer leads into the local state, which must therefore live until the copy below is
    // done.
    const host::PrinterDataValue* value = host::internal::FindValue(state, pValueName);
    if (value == nullptr)
        return ERROR_FILE_NOT_FOUND;
    if (pType != nullptr)
        *pType = value->type;
    *pcbNeeded = static_cast<DWORD>(value->data.size());
    if (nSize < value->data.size())
        return ERROR_MORE_DATA;
    // An empty value succeeds even with a null pData, since there is nothing to copy.
    if (!value->data.empty()) {
        if (pData == nullptr)
            return ERROR_INVALID_PARAMETER;
        std::memcpy(pData, value->data.data(), value->data.size());
    }
    return ERROR_SUCCESS;
}

WINHOSTAPI DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData)
{
    HOST_FAULT_SITE("SetPrinterDataW");
    host::internal::PrinterHandle entry;
    if (!PrinterOf(hPrinter, &entry))
        return ERROR_INVALID_HANDLE;
    if (pValueName == nullptr || (pData == nullptr && cbData != 0))
        return ERROR_INVALID_PARAMETER;
    if (!host::internal::HandleMayAdminister(entry))
        return ERROR_ACCESS_DENIED;
    if (host::internal::FailureDue("SetPrinterDataW"))
        return ERROR_NOT_ENOUGH_MEMORY;
    // A null pData gets this far only with cbData 0, which makes an empty vector. The caller's
    // bytes are copied before the state lock is taken.
    std::vector<BYTE> data(pData, pData + cbData);
    // Finding, changing and writing happen under one lock, so two threads setting different values
    // do not lose one. The lambda must not call ReadPrinterState or UpdatePrinterState: the mutex
    // is not recursive.
    const bool written = host::internal::UpdatePrinterState(entry.printer->setup.name, [&](auto& state) {
        host::PrinterDataValue* value = host::internal::FindValue(state, pValueName);
        // A new name goes to the end of the list. An existing one keeps its place and first
        // spelling: setting "TRAY" after "Tray" changes type and data, and the name stays "Tray".
        if (value == nullptr)
            value = &state.values.emplace_back(host::PrinterDataValue{pValueName, Type, {}});
        value->type = Type;
        value->data = std::move(data);
        return true;
    });
    return written ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

WINHOSTAPI DWORD WINAPI DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName)
{
    HOST_FAULT_SITE("DeletePrinterDataW");
    host::internal::PrinterHandle entry;
    if (!PrinterOf(hPrinter, &entry))
        return ERROR_INVALID_HANDLE;
    if (pValueName == nullptr)
        return ERROR_INVALID_PARAMETER;
    if (!host::internal::HandleMayAdminister(entry))
        return ERROR_ACCESS_DENIED;
    // UpdatePrinterState returns false both for a missing value and for a failed write; this flag,
    // set inside the lambda, tells the two apart.
    bool found = false;
    const bool written = host::internal::UpdatePrinterState(entry.printer->setup.name, [&](auto& state) {
        const host::PrinterDataValue* value = host::internal::FindValue(state, pValueName);
        found = value != nullptr;
        // The pointer's distance from the start of the vector is the index to erase: the third
        // value gives 2. The erase invalidates the pointer, so found is settled beforehand.
        if (found)
            state.values.erase(state.values.begin() + (value - state.values.data()));
        // False for a missing value leaves the file unwritten.
        return found;
    });
    // Must be tested before written, which is false here as well and would turn a missing value
    // into a write fault.
    if (!found)
        return ERROR_FILE_NOT_FOUND;
    return written ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

namespace host {

// Goes by printer name instead of a handle, so neither access rights nor FailureDue play a part.
// False means an unknown printer or a failed write.
__attribute__((visibility("default"))) bool SetPrinterDataForTest(const std::u16string& printerName,
                                                                  const std::u16string& valueName, DWORD type,
                                                                  const std::vector<BYTE>& data)
{
    const auto printer = internal::FindPrinter(printerName.c_str());
    if (printer == nullptr)
        return false;
    // The state is keyed by the registered spelling, as in the handle functions, not by the
    // spelling passed in.
    return internal::UpdatePrinterState(printer->setup.name, [&](auto& state) {
        PrinterDataValue* value = internal::FindValue(state, valueName.c_str());
        if (value == nullptr)
            value = &state.values.emplace_back(PrinterDataValue{valueName, type, {}});
        value->type = type;
        value->data = data;
        return true;
    });
}

__attribute__((visibility("default"))) std::vector<PrinterDataValue> PrinterDataOf(const std::u16string& printerName)
{
    const auto printer = internal::FindPrinter(printerName.c_str());
    // An unknown printer gives the same empty list as a printer without data.
    if (printer == nullptr)
        return {};
    return internal::ReadPrinterState(printer->setup.name).values;
}

}  // namespace host
