// The job-information plug-in's file, the test accounts, the output-mode code and the
// small helpers the two job-information hooks share.
#include "ui/features/job_info_plugin.h"

#include "common/database/driver_file_table.h"
#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "ui/features/job_info_commands.h"

namespace {

// The count includes the NUL, so a longer section name is cut to 63 characters, and the key is
// then looked up under the cut name.
constexpr UINT kSectionChars = 64;     // the model section of the plug-in path
constexpr UINT kUserNameChars = 260;   // GetUserNameW: at most 259 characters

// kind is what GetTestAccountKind returns on a match, so it must not be 0, which means no match
// there.
struct TestAccount {
    const WCHAR* key;           // the capability INI key that may rename the account
    const WCHAR* defaultName;
    DWORD kind;
};

// Compared in this order.
constexpr TestAccount kTestAccounts[] = {
    {u"TestAccount1", u"DTMLLUAdminUser", 1},
    {u"TestAccount2", u"WDKLclStdUsr", 2},
};

// Case-sensitive comparison. If b ends first, its NUL differs from the character in a, so the loop
// stops before reading past b.
bool SameText(const WCHAR* a, const WCHAR* b)
{
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The model section's value of key (at most chars - 1 characters), or the default.
void ReadModelValue(HANDLE printer, PRINTER_INFO_2W* printerInfo, const WCHAR* key, const WCHAR* fallback,
                    UINT sectionChars, WCHAR* out, UINT chars)
{
    // The default goes in first, so both early returns below leave a usable value.
    // GetTestAccountKind without a printer relies on this.
    lstrcpynW(out, fallback, static_cast<int>(chars));
    if (printerInfo == nullptr || printerInfo->pDriverName == nullptr)
        return;
    const WCHAR* ini = DriverFileTable(printer, printerInfo).FindFile(static_cast<UINT>(FileKind::CapabilityIni));
    if (ini == nullptr)
        return;
    WCHAR section[MAX_PATH] = {};
    // Two look-ups are chained: the Capability section maps the driver name to a model section,
    // which then holds the key.
    GetPrivateProfileStringW(u"Capability", printerInfo->pDriverName, u"", section,
                             sectionChars < MAX_PATH ? sectionChars : MAX_PATH, ini);
    GetPrivateProfileStringW(section, key, fallback, out, chars, ini);
}

}  // namespace

BOOL BuildPluginPath(HANDLE printer, PRINTER_INFO_2W* printerInfo, const WCHAR* key, UINT sectionChars,
                     UINT fileChars, WCHAR* out)
{
    // Emptied before anything can fail, so each FALSE return leaves an empty text.
    out[0] = 0;
    WCHAR fileName[MAX_PATH + 1] = {};
    ReadModelValue(printer, printerInfo, key, u"", sectionChars, fileName,
                   fileChars < MAX_PATH + 1 ? fileChars : MAX_PATH + 1);
    if (fileName[0] == 0)
        return FALSE;
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(g_driverModule, path, MAX_PATH);
    // A module path that fills the buffer may come back without a NUL, which lstrlenW below needs.
    path[MAX_PATH - 1] = 0;
    int cut = lstrlenW(path);
    while (cut > 0 && path[cut - 1] != u'\\')
        --cut;
    path[cut] = 0;
    // A name that does not fit beside the folder names no file.
    if (cut + lstrlenW(fileName) >= MAX_PATH)
        return FALSE;
    lstrcpynW(path + cut, fileName, MAX_PATH - cut);
    lstrcpynW(out, path, MAX_PATH);
    return TRUE;
}

void ToAnsiText(const WCHAR* text, char* out, int outBytes)
{
    if (out == nullptr || outBytes <= 0)
        return;
    out[0] = 0;
    if (text == nullptr)
        return;
    int chars = lstrlenW(text);
    // Bytes are measured, not characters, since one character can take several. With outBytes 6
    // and five two-byte characters, the sizes 10, 8 and 6 exceed the limit of 5, so two characters
    // (4 bytes) remain.
    while (chars > 0 && WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, text, chars, nullptr, 0, nullptr, nullptr) >
                            outBytes - 1)
        --chars;
    // With no characters left the call is skipped, because an output size of 0 would make it
    // return a required size instead of converting.
    const int bytes = chars > 0 ? WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, text, chars, out, outBytes - 1,
                                                      nullptr, nullptr)
                                : 0;
    // The explicit character count means the conversion writes no NUL itself.
    out[bytes > 0 ? bytes : 0] = 0;
}

JOB_INFO_2W* ReadJobInfo2(HANDLE printer, DWORD jobId)
{
    DWORD needed = 0;
    // Expected to fail; it matters for needed, which stays 0 if the job can't be queried.
    GetJobW(printer, jobId, 2, nullptr, 0, &needed);
    if (needed < sizeof(JOB_INFO_2W))
        return nullptr;
    // Sized by needed rather than the structure, because the job's strings lie behind it in the
    // same block. The caller releases everything with one MemFree.
    auto* info = static_cast<JOB_INFO_2W*>(MemAlloc(GMEM_ZEROINIT, needed));
    if (info == nullptr)
        return nullptr;
    if (!GetJobW(printer, jobId, 2, reinterpret_cast<LPBYTE>(info), needed, &needed)) {
        MemFree(info);
        return nullptr;
    }
    return info;
}

BOOL GetJobInfoPluginPath(HANDLE printer, WCHAR* out, UINT outChars)
{
    if (out == nullptr || outChars == 0)
        return FALSE;
    out[0] = 0;
    PRINTER_INFO_2W* info = GetPrinterInfo2(printer);
    WCHAR path[MAX_PATH] = {};
    const BOOL named = info != nullptr && BuildPluginPath(printer, info, u"JobInfoDll", kSectionChars, MAX_PATH, path);
    if (info != nullptr)
        MemFree(info);
    // A path that doesn't fit with its NUL is refused rather than cut, since a cut path would name
    // another file. TRUE doesn't mean the file exists.
    if (!named || static_cast<UINT>(lstrlenW(path)) >= outChars)
        return FALSE;
    lstrcpynW(out, path, static_cast<int>(outChars));
    return TRUE;
}

BOOL FileExists(const WCHAR* path)
{
    if (path == nullptr || path[0] == 0)
        return FALSE;
    // A directory also yields FALSE, as opening one needs FILE_FLAG_BACKUP_SEMANTICS.
    HANDLE file = CreateFileW(path, 0, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    CloseHandle(file);
    return TRUE;
}

DWORD GetTestAccountKind(HANDLE printer, PRINTER_INFO_2W* printerInfo)
{
    WCHAR user[kUserNameChars] = {};
    DWORD size = kUserNameChars;
    if (!GetUserNameW(user, &size))
        return 0;
    user[kUserNameChars - 1] = 0;
    for (const TestAccount& account : kTestAccounts) {
        WCHAR name[262] = {};
        ReadModelValue(printer, printerInfo, account.key, account.defaultName, kSectionChars, name, 262);
        // An account whose INI value is empty matches nobody. If both names are equal, the first
        // entry decides and the result is 1.
        if (name[0] != 0 && SameText(name, user))
            return account.kind;
    }
    return 0;
}

DWORD GetOutputModeCode(DevmodeHolder* holder)
{
    if (holder == nullptr || holder->accessor == nullptr)
        return 1;
    DevmodeAccessor* settings = holder->accessor;
    // PagesPerSheet counts for layout kind 0 alone: 4 pages give 4 there, while kind 1 gives 1 or
    // 2 whatever that setting holds.
    switch (settings->GetInt(SettingId::LayoutKind)) {
    case 0:
        return static_cast<DWORD>(settings->GetInt(SettingId::PagesPerSheet));
    case 1:
        return settings->GetInt(SettingId::BookletDouble) != 0 ? 2 : 1;
    default:
        return 1;
    }
}
