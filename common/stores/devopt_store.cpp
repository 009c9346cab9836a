// Device options in printer data, and the colour-INI path and locale helpers.
// A stored value is taken only when its type and size suit the definition; a
// string is terminated within its field, so nothing short or foreign reaches a caller.
#include "common/stores/devopt_store.h"

#include <strsafe.h>

#include <algorithm>
#include <cstring>

#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/database/setting_ids.h"
#include "common/services/codecs.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "common/services/system_wrappers.h"
#include "common/services/trace.h"

namespace {

constexpr UINT kPrinterNameChars = 260;

// Printer-data type and byte size of a definition's value; 0 bytes for an unknown type.
struct ValueShape {
    DWORD regType;
    DWORD bytes;
};

ValueShape ShapeOf(const FunctionData& definition)
{
    switch (static_cast<SettingType>(definition.type)) {
    case SettingType::Bool:
    case SettingType::UShort:
    case SettingType::Short:
    case SettingType::Int: return {REG_DWORD, sizeof(DWORD)};
    case SettingType::String: return {REG_SZ, 2 * definition.dataSize};
    case SettingType::Binary: return {REG_BINARY, definition.dataSize};
    default: return {REG_NONE, 0};
    }
}

// Whether a value read or about to be written fits the definition. A string
// must be whole characters; it is terminated afterwards.
bool FitsShape(const ValueShape& shape, DWORD type, DWORD bytes)
{
    if (type != shape.regType)
        return false;
    switch (shape.regType) {
    case REG_DWORD: return bytes == sizeof(DWORD);
    case REG_SZ: return bytes >= sizeof(WCHAR) && bytes % sizeof(WCHAR) == 0 && bytes <= shape.bytes;
    case REG_BINARY: return bytes >= 1 && bytes <= shape.bytes;
    default: return false;
    }
}

// Ends the text of `chars` characters read into a field of `capacity` characters.
void TerminateText(WCHAR* text, UINT chars, UINT capacity)
{
    UINT end = std::min(chars, capacity - 1);
    for (UINT i = 0; i < end; ++i) {
        if (text[i] == 0)
            return;
    }
    text[end] = 0;
}

void CopyDefault(DefinitionView* view, const FunctionData& definition, BYTE* out, DWORD bytes)
{
    MemSet(out, 0, bytes);
    switch (static_cast<SettingType>(definition.type)) {
    case SettingType::String:
        CopyStringDefault(definition, reinterpret_cast<WCHAR*>(out), definition.dataSize);
        break;
    case SettingType::Binary:
        if (definition.defaultValue.bytes != nullptr)
            std::memcpy(out, definition.defaultValue.bytes, bytes);
        break;
    default: {
        INT value = view->GetDefault(definition.id);
        std::memcpy(out, &value, sizeof(value));
        break;
    }
    }
}

}  // namespace

void DevOptValueName(INT id, WCHAR* name)
{
    StringCchPrintfW(name, kDevOptNameChars, u"%s%d", u"DevOpt", id);
}

DevOptStore::DevOptStore(HANDLE printer, PRINTER_INFO_2W* printerInfo)
{
    if (printerInfo == nullptr)
        return;
    printer_ = printer;
    if (printerInfo->pPrinterName != nullptr) {
        // Cut to 259 characters, as the spooler's names are.
        UINT length = 0;
        while (length < kPrinterNameChars - 1 && printerInfo->pPrinterName[length] != 0) {
            printerName_[length] = printerInfo->pPrinterName[length];
            ++length;
        }
        printerName_[length] = 0;
    }
    view_ = new DefinitionView(printer, printerInfo);
}

DevOptStore::~DevOptStore()
{
    delete view_;
    if (adminPrinter_ != nullptr)
        ClosePrinter(adminPrinter_);
    if (scratch != nullptr)
        MemFree(scratch);
}

INT DevOptStore::Get(INT id, void* out, DWORD* size)
{
    FunctionData* definition = view_ != nullptr ? view_->Find(id) : nullptr;
    if (definition == nullptr)
        return 0;
    ValueShape shape = ShapeOf(*definition);
    if (size == nullptr || shape.bytes == 0)
        return 0;
    DWORD given = *size;
    *size = shape.bytes;
    if (out == nullptr || given < shape.bytes)
        return 0;

    auto* bytes = static_cast<BYTE*>(out);
    WCHAR name[kDevOptNameChars];
    DevOptValueName(id, name);
    DWORD type = REG_NONE;
    DWORD read = 0;
    DWORD status = GetPrinterDataW(printer_, name, &type, bytes, shape.bytes, &read);
    if (status == ERROR_SUCCESS && FitsShape(shape, type, read)) {
        if (shape.regType == REG_SZ)
            TerminateText(reinterpret_cast<WCHAR*>(bytes), read / sizeof(WCHAR), definition->dataSize);
        else if (shape.regType == REG_BINARY && read < shape.bytes)
            MemSet(bytes + read, 0, shape.bytes - read);
        return 1;
    }
    CopyDefault(view_, *definition, bytes, shape.bytes);
    return 0;
}

BOOL DevOptStore::Set(INT id, const void* data, DWORD size)
{
    FunctionData* definition = view_ != nullptr ? view_->Find(id) : nullptr;
    if (definition == nullptr || data == nullptr)
        return FALSE;
    ValueShape shape = ShapeOf(*definition);
    // A value Get would refuse is never stored.
    if (!FitsShape(shape, shape.regType, size))
        return FALSE;
    if (adminPrinter_ != nullptr) {
        ClosePrinter(adminPrinter_);
        adminPrinter_ = nullptr;
    }
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(printerName_, &adminPrinter_, &defaults)) {
        TRACE_FAILURE("OpenPrinterW for device options failed");
        adminPrinter_ = nullptr;
        return FALSE;
    }
    WCHAR name[kDevOptNameChars];
    DevOptValueName(id, name);
    DWORD status = SetPrinterDataW(adminPrinter_, name, shape.regType,
                                   static_cast<LPBYTE>(const_cast<void*>(data)), size);
    return status == ERROR_SUCCESS;
}

namespace {

// The capability INI's `key` of the printer model's section ("" when missing);
// value holds MAX_PATH characters. ERROR_SUCCESS when read; ERROR_FILE_NOT_FOUND when
// the package has no capability INI; another error when a read failed.
DWORD ReadModelValue(HANDLE printer, LPCWSTR key, WCHAR* value)
{
    value[0] = 0;
    PRINTER_INFO_2W* info = GetPrinterInfo2(printer);
    if (info == nullptr) {
        const DWORD error = GetLastError();
        return error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND ? error : ERROR_INVALID_HANDLE;
    }
    DriverFileTable files(printer, info);
    const WCHAR* ini = files.FindFile(static_cast<UINT>(FileKind::CapabilityIni));
    DWORD status = ERROR_FILE_NOT_FOUND;
    if (ini != nullptr) {
        WCHAR model[MAX_PATH];
        DWORD chars = 0;
        const BOOL read = ReadProfileString(u"Capability", info->pDriverName, model, MAX_PATH, ini, &chars) &&
                          ReadProfileString(model, key, value, MAX_PATH, ini, &chars);
        status = read ? ERROR_SUCCESS : ERROR_READ_FAULT;
    }
    MemFree(info);
    return status;
}

// folder followed by name, cut to MAX_PATH - 1 characters.
void JoinPath(const WCHAR* folder, const WCHAR* name, WCHAR* output)
{
    UINT used = 0;
    for (const WCHAR* part : {folder, name}) {
        for (; *part != 0 && used < MAX_PATH - 1; ++part)
            output[used++] = *part;
    }
    output[used] = 0;
}

}  // namespace

BOOL GetCcmInfoFilePath(HANDLE printer, WCHAR* output)
{
    if (output == nullptr)
        return FALSE;
    output[0] = 0;
    WCHAR fileName[MAX_PATH];
    const DWORD status = ReadModelValue(printer, u"CCMInfoFile", fileName);
    if (status != ERROR_SUCCESS) {
        SetLastError(status);
        return FALSE;
    }

    WCHAR folder[MAX_PATH];
    DWORD length = GetModuleFileNameW(g_driverModule, folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return FALSE;
    DWORD cut = length;
    while (cut > 0 && folder[cut - 1] != u'\\')
        --cut;
    folder[cut] = 0;
    JoinPath(folder, fileName, output);
    return TRUE;
}

BOOL GetCapabilityPluginPath(HANDLE printer, LPCWSTR key, LPCWSTR folder, WCHAR* output)
{
    if (output == nullptr)
        return FALSE;
    output[0] = 0;
    if (key == nullptr || folder == nullptr)
        return FALSE;
    WCHAR fileName[MAX_PATH];
    if (ReadModelValue(printer, key, fileName) != ERROR_SUCCESS || fileName[0] == 0)
        return FALSE;
    if (static_cast<UINT>(lstrlenW(folder)) + static_cast<UINT>(lstrlenW(fileName)) >= MAX_PATH)
        return FALSE;   // a cut path would name another file
    JoinPath(folder, fileName, output);
    return TRUE;
}

BOOL IsJapaneseLocale()
{
    WCHAR country[8] = {};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, country, 8) == 0)
        return FALSE;
    return lstrcmpW(country, u"81") == 0;
}
