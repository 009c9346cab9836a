// The secure-print plug-ins: their paths through the capability INI, loading for one
// operation, the letter encoding of job parameters and the bounded password length.
#include "ui/features/secure_print.h"

#include "common/database/setting_ids.h"
#include "common/devmode/private_devmode.h"
#include "common/services/owners.h"
#include "common/services/printer_queries.h"
#include "common/services/private_escapes.h"
#include "common/services/system_wrappers.h"
#include "ui/features/job_info_plugin.h"

namespace {

constexpr UINT kSectionChars = 128;   // the model section: at most 127 characters
constexpr UINT kFileChars = MAX_PATH;  // the plug-in's file name: at most 259

BOOL PluginPath(HANDLE printer, const WCHAR* key, WCHAR* path)
{
    // Emptied first, so a failure leaves the caller with an empty path. The buffer must hold
    // MAX_PATH characters.
    path[0] = 0;
    MemOwner<PRINTER_INFO_2W> info(GetPrinterInfo2(printer));
    return info.Get() != nullptr && BuildPluginPath(printer, info.Get(), key, kSectionChars, kFileChars, path);
}

BOOL PluginLoads(HANDLE printer, const WCHAR* key)
{
    WCHAR path[MAX_PATH] = {};
    if (!PluginPath(printer, key, path))
        return FALSE;
    // The owner releases the module on return, so the answer only says that loading worked at this
    // moment. Loading also runs the module's own start-up code.
    ModuleOwner module(LoadModule(path));
    return module.Get() != nullptr;
}

template <typename T>
T Procedure(HMODULE module, const char* name)
{
    // The cast checks nothing: T must match the export's real signature. A missing export gives
    // null.
    return reinterpret_cast<T>(GetProcAddress(module, name));
}

}  // namespace

BOOL GetCryptoPluginPath(HANDLE printer, HDC dc, WCHAR* out, UINT outChars, BOOL toBuffer)
{
    WCHAR path[MAX_PATH] = {};
    const BOOL named = PluginPath(printer, u"CryptoDll", path);
    if (toBuffer) {
        // The count is limited to the size of path and includes the terminator: 64 copies at most
        // 63 characters, and 1000 is treated as 260.
        if (out != nullptr && outChars != 0)
            lstrcpynW(out, path, static_cast<int>(outChars < MAX_PATH ? outChars : MAX_PATH));
    } else {
        static_assert(sizeof(path) == kCryptoPluginPathBytes);
        // The whole fixed-size array is sent rather than just the text, and it is sent even when
        // no plug-in is named, then with an empty path.
        ExtEscape(dc, static_cast<int>(PrivateEscape::CryptoPluginPath), sizeof(path),
                  reinterpret_cast<LPCSTR>(path), 0, nullptr);
    }
    return named;
}

BOOL GetCardPluginPath(HANDLE printer, HDC, WCHAR* out, UINT)
{
    WCHAR path[MAX_PATH] = {};
    const BOOL named = PluginPath(printer, u"CARD_DLL", path);
    if (out != nullptr)
        lstrcpynW(out, path, MAX_PATH);
    return named;
}

INT EncodeBytesAsLetters(WCHAR* out, const BYTE* in, INT count)
{
    INT at = 0;
    for (INT i = 0; i < count; ++i) {
        // Each nibble becomes a letter from A to P: the byte 0x3F gives 3 and 15, thus "DP". A
        // count of 0 gives an empty string.
        out[at++] = static_cast<WCHAR>(u'A' + (in[i] >> 4));
        out[at++] = static_cast<WCHAR>(u'A' + (in[i] & 15));
    }
    out[at] = 0;
    return 1;
}

BOOL LoadCryptoPlugin(HANDLE printer, CryptoPlugin* plugin)
{
    *plugin = CryptoPlugin{};
    WCHAR path[MAX_PATH] = {};
    if (!PluginPath(printer, u"CryptoDll", path))
        return FALSE;
    plugin->module = LoadModule(path);
    if (plugin->module == nullptr)
        return FALSE;
    HMODULE m = plugin->module;
    // A procedure the module does not export stays null and does not fail the load, so callers
    // must test each pointer before using it.
    plugin->DispCryptoUIEx = Procedure<PFN_DispCryptoUIEx>(m, "DispCryptoUIEx");
    plugin->GetDefaultSetting = Procedure<PFN_GetDefaultSetting>(m, "GetDefaultSetting");
    plugin->EncryptPassword = Procedure<PFN_SecureEncryptPassword>(m, "EncryptPassword");
    plugin->DecryptPassword = Procedure<PFN_SecureDecryptPassword>(m, "DecryptPassword");
    plugin->DispPasswordUI = Procedure<PFN_DispPasswordUI>(m, "DispPasswordUI");
    return TRUE;
}

void FreeCryptoPlugin(CryptoPlugin* plugin)
{
    // The reset that follows drops the pointers into the freed module and makes a second call
    // harmless.
    if (plugin->module != nullptr)
        FreeModule(plugin->module);
    *plugin = CryptoPlugin{};
}

BOOL CryptoPluginLoads(HANDLE printer)
{
    return PluginLoads(printer, u"CryptoDll");
}

BOOL CardPluginLoads(HANDLE printer)
{
    return PluginLoads(printer, u"CARD_DLL");
}

DWORD ClampedPasswordLength(DevmodeAccessor* settings, const BYTE** bytes)
{
    // Cleared first, so the early returns of 0 leave a null pointer behind.
    if (bytes != nullptr)
        *bytes = nullptr;
    if (settings == nullptr)
        return 0;
    UINT stored = 0;
    const BYTE* data = settings->GetBinary(static_cast<INT>(SettingId::EncryptedPassword), &stored);
    const INT declared = settings->GetInt(SettingId::EncryptedPasswordLength);
    // Negative lengths must be refused before the cast, where -1 would become 4294967295.
    if (data == nullptr || declared <= 0)
        return 0;
    DWORD length = static_cast<DWORD>(declared);
    // The smaller limit wins: declared 300 with 280 stored gives 280 and then 255, while declared
    // 16 with 255 stored stays 16.
    if (length > stored)
        length = stored;
    if (length > kEncryptedPasswordMaxBytes)
        length = kEncryptedPasswordMaxBytes;
    if (bytes != nullptr)
        *bytes = data;
    return length;
}
