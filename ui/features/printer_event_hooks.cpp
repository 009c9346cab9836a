// The hooks of a printer's initialisation: its two stores made and opened to the printer's
// users, the shipped font-substitution table and custom papers copied in, and the installer's
// record of installed options turned into device options.
#include <winddiui.h>

#include <securitybase.h>
#include <strsafe.h>

#include <type_traits>

#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/database/hook_registry.h"
#include "common/database/printer_info_ids.h"
#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/devmode/setting_block.h"
#include "common/services/codecs.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "common/stores/devopt_store.h"
#include "common/stores/setting_store.h"
#include "ui/entry/convert_devmode.h"
#include "ui/features/feature_hooks.h"
#include "ui/features/installed_option_bits.h"

namespace {

constexpr UINT kCustomPaperClass = 2;
constexpr UINT kFontSubstitutionClass = 5;
constexpr DWORD kStoreAccess = GENERIC_READ | GENERIC_WRITE;
constexpr int kIniPathChars = 260;

// Event ids of what installation could not do.
constexpr DWORD kEventStoreNotSaved = 301;
constexpr DWORD kEventStoreAccess = 302;
constexpr DWORD kEventDefaultDevmode = 303;

// One line in the event log: the failed step, the file or printer, and the error.
void ReportInstallFailure(DWORD eventId, const WCHAR* what, DWORD error)
{
    HANDLE source = RegisterEventSourceW(nullptr, u"ZBN36WUI");
    if (source == nullptr)
        return;
    WCHAR code[12];
    IntToText(static_cast<INT>(error), code);
    LPCWSTR strings[] = {what, code};
    ReportEventW(source, EVENTLOG_WARNING_TYPE, 0, eventId, nullptr, 2, 0, strings, nullptr);
    DeregisterEventSource(source);
}

bool FileExists(const WCHAR* path)
{
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// The local blocks of one DACL change, freed in every case.
struct DaclWork {
    void* relative = nullptr;
    void* absolute = nullptr;
    void* dacl = nullptr;
    void* sacl = nullptr;
    void* owner = nullptr;
    void* group = nullptr;
    PSID users = nullptr;
    PACL merged = nullptr;
    ~DaclWork()
    {
        for (void* block : {relative, absolute, dacl, sacl, owner, group, static_cast<void*>(merged)})
            if (block != nullptr)
                LocalFree(block);
        if (users != nullptr)
            FreeSid(users);
    }
};

// A needed part of the absolute descriptor; false when it cannot be had.
bool AllocPart(DWORD size, void** block)
{
    if (size == 0)
        return true;
    *block = LocalAlloc(LPTR, size);
    return *block != nullptr;
}

// Between the size query and the change the descriptor is read once, made absolute, and its
// DACL merged with the users' entry.
bool MergeUsersEntry(const WCHAR* path, DWORD access, DaclWork* work)
{
    DWORD needed = 0;
    if (GetFileSecurityW(path, DACL_SECURITY_INFORMATION, nullptr, 0, &needed) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return false;
    work->relative = LocalAlloc(LPTR, needed);
    if (work->relative == nullptr || !GetFileSecurityW(path, DACL_SECURITY_INFORMATION, work->relative, needed, &needed))
        return false;
    DWORD absoluteSize = 0, daclSize = 0, saclSize = 0, ownerSize = 0, groupSize = 0;
    MakeAbsoluteSD(work->relative, nullptr, &absoluteSize, nullptr, &daclSize, nullptr, &saclSize, nullptr, &ownerSize,
                   nullptr, &groupSize);
    if (absoluteSize == 0 || !AllocPart(absoluteSize, &work->absolute) || !AllocPart(daclSize, &work->dacl) ||
        !AllocPart(saclSize, &work->sacl) || !AllocPart(ownerSize, &work->owner) || !AllocPart(groupSize, &work->group))
        return false;
    if (!MakeAbsoluteSD(work->relative, work->absolute, &absoluteSize, static_cast<PACL>(work->dacl), &daclSize,
                        static_cast<PACL>(work->sacl), &saclSize, work->owner, &ownerSize, work->group, &groupSize))
        return false;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    if (!AllocateAndInitializeSid(&nt, 1, SECURITY_AUTHENTICATED_USER_RID, 0, 0, 0, 0, 0, 0, 0, &work->users))
        return false;
    EXPLICIT_ACCESS_W entry{};
    entry.grfAccessPermissions = access;
    entry.grfAccessMode = SET_ACCESS;
    entry.grfInheritance = NO_INHERITANCE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    entry.Trustee.ptstrName = static_cast<LPWSTR>(work->users);
    return SetEntriesInAclW(1, &entry, static_cast<PACL>(work->dacl), &work->merged) == ERROR_SUCCESS;
}

// The target store and the shipped one, when both are there to copy between.
bool BothStores(SettingStore& source, const WCHAR* sourcePath, SettingStore& target)
{
    return FileExists(sourcePath) && source.IsOpen() && !source.Unreadable() && target.IsOpen() && !target.Unreadable();
}

void SaveStore(SettingStore& store, const WCHAR* path)
{
    if (!store.Save())
        ReportInstallFailure(kEventStoreNotSaved, path, GetLastError());
}

void SetOption(DevOptStore* store, SettingId id, INT value)
{
    store->Set(static_cast<INT>(id), &value, sizeof(value));
}

bool OnWindows52()
{
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    return GetVersionExW(&version) && version.dwMajorVersion < 6 && version.dwMinorVersion >= 2;
}

// The installer's duplex choice in the printer's default DEVMODE; an unknown choice leaves it.
void WriteInstallerDuplex(HANDLE printer, PRINTER_INFO_2W* printerInfo, const WCHAR* ini)
{
    const INT choice = static_cast<INT>(GetPrivateProfileIntW(printerInfo->pPrinterName, u"DrvInst_DuplexPrinting", 0, ini));
    const INT duplex = InstallerDuplexToDmDuplex(choice);
    if (duplex == 0)
        return;
    DevmodeHolder holder;
    if (!holder.Init(printer, printerInfo, nullptr, DevmodeSource::Defaults) || holder.devmode == nullptr)
        return;
    holder.SetInt(SettingId::Duplex, duplex);
    PRINTER_INFO_8W level8{holder.devmode};
    if (!SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&level8), 0))
        ReportInstallFailure(kEventDefaultDevmode, printerInfo->pPrinterName, GetLastError());
}

// The shipped store and the printer's user-data store, when both are there to copy between:
// `copy` runs on them and the target is saved.
template <typename Copy>
void CopyFromShippedStore(HANDLE printer, PRINTER_INFO_2W* printerInfo, Copy copy)
{
    DefinitionView view(printer, printerInfo);
    DriverFileTable files(printer, printerInfo);
    const WCHAR* sourcePath = files.FindFile(static_cast<UINT>(FileKind::DefaultUserData));
    const WCHAR* targetPath = files.FindFile(static_cast<UINT>(FileKind::UserData));
    if (view.Node() == nullptr || sourcePath == nullptr || targetPath == nullptr)
        return;
    SettingStore source(&view, sourcePath);
    SettingStore target(&view, targetPath);
    if (!BothStores(source, sourcePath, target))
        return;
    copy(source, target);
    SaveStore(target, targetPath);
}

// Each table of the class in the shipped store, by position, read and then freed.
template <typename Take>
void ForEachShippedTable(SettingStore& source, UINT category, Take take)
{
    const UINT shipped = source.CountBlocks(category, nullptr, 0);
    for (UINT i = 0; i < shipped; ++i) {
        if (SettingBlock* block = source.ReadBlock(category, static_cast<INT>(i), kStoreByPosition)) {
            take(block);
            MemFree(block);
        }
    }
}

}  // namespace

BOOL GrantEveryoneAccess(const WCHAR* path, DWORD access)
{
    DaclWork work;
    if (!MergeUsersEntry(path, access, &work))
        return FALSE;
    return SetSecurityDescriptorDacl(work.absolute, TRUE, work.merged, FALSE) &&
           SetFileSecurityW(path, DACL_SECURITY_INFORMATION, work.absolute);
}

static_assert(std::is_same_v<decltype(&CreateUserDataFilesHook), HookType<HookSlot::PrinterEvent>>);
BOOL CreateUserDataFilesHook(INT event, HANDLE printer, PRINTER_INFO_2W* printerInfo, DWORD, LPARAM)
{
    if (event != PRINTER_EVENT_INITIALIZE)
        return TRUE;
    DefinitionView view(printer, printerInfo);
    DriverFileTable files(printer, printerInfo);
    if (view.Node() == nullptr)
        return TRUE;
    for (FileKind kind : {FileKind::UserData, FileKind::SavedSets}) {
        const WCHAR* path = files.FindFile(static_cast<UINT>(kind));
        if (path == nullptr)
            continue;
        {
            // An existing store is written back as read; one that does not load is kept aside first.
            SettingStore store(&view, path);
            SaveStore(store, path);
        }
        if (FileExists(path) && !GrantEveryoneAccess(path, kStoreAccess))
            ReportInstallFailure(kEventStoreAccess, path, GetLastError());
    }
    return TRUE;
}

static_assert(std::is_same_v<decltype(&CopyDefaultFontTableHook), HookType<HookSlot::PrinterEvent>>);
BOOL CopyDefaultFontTableHook(INT event, HANDLE printer, PRINTER_INFO_2W* printerInfo, DWORD, LPARAM)
{
    if (event != PRINTER_EVENT_INITIALIZE)
        return TRUE;
    CopyFromShippedStore(printer, printerInfo, [](SettingStore& source, SettingStore& target) {
        // From the last position, so a read-only table stays without stopping the others going.
        for (UINT i = target.CountBlocks(kFontSubstitutionClass, nullptr, 0); i-- > 0;)
            target.RemoveBlock(kFontSubstitutionClass, static_cast<INT>(i), kStoreByPosition);
        ForEachShippedTable(source, kFontSubstitutionClass, [&target](SettingBlock* block) {
            block->flags &= ~kSettingBlockReadOnly;
            target.WriteBlock(block, kStoreAppend);
        });
    });
    return TRUE;
}

static_assert(std::is_same_v<decltype(&CopyDefaultCustomPapersHook), HookType<HookSlot::PrinterEvent>>);
BOOL CopyDefaultCustomPapersHook(INT event, HANDLE printer, PRINTER_INFO_2W* printerInfo, DWORD, LPARAM)
{
    if (event != PRINTER_EVENT_INITIALIZE)
        return TRUE;
    CopyFromShippedStore(printer, printerInfo, [](SettingStore& source, SettingStore& target) {
        // A shipped id replaces the user's table of that id unless it is read-only; a new id joins.
        ForEachShippedTable(source, kCustomPaperClass,
                            [&target](SettingBlock* block) { target.WriteBlock(block, kStoreReplace); });
    });
    return TRUE;
}

static_assert(std::is_same_v<decltype(&ApplyInstalledOptionsHook), HookType<HookSlot::PrinterEvent>>);
BOOL ApplyInstalledOptionsHook(INT event, HANDLE printer, PRINTER_INFO_2W* printerInfo, DWORD, LPARAM)
{
    if (event != PRINTER_EVENT_INITIALIZE || printerInfo == nullptr)
        return TRUE;
    // USB printers are read by the option reader instead.
    if (printerInfo->pPortName != nullptr && _wcsnicmp(printerInfo->pPortName, u"USB", 3) == 0)
        return TRUE;
    DevOptStore store(printer, printerInfo);
    PrinterInfoView infos(printer, printerInfo);
    DriverFileTable files(printer, printerInfo);
    WCHAR ini[kIniPathChars] = {};
    if (const WCHAR* path = files.FindFile(static_cast<UINT>(FileKind::InstallerIni)))
        lstrcpynW(ini, path, kIniPathChars);
    const UINT bits = ini[0] != 0 ? GetPrivateProfileIntW(printerInfo->pPrinterName, u"Installed", 0, ini) : 0;
    SetOption(&store, SettingId::OptionTrays, InstalledTrayCount(bits));
    const bool storage = (bits & kInstalledJobStorageBits) != 0 ||
                         GetPrinterInfoInt(&infos, PrinterInfoId::JobStorageStandard) != 0;
    SetOption(&store, SettingId::OptionStorage, storage ? 1 : 0);
    const bool duplex =
        (bits & kInstalledDuplexBit) != 0 || GetPrinterInfoInt(&infos, PrinterInfoId::DuplexStandard) != 0;
    SetOption(&store, SettingId::OptionDuplexUnit, duplex ? 1 : 0);
    if (duplex && ini[0] != 0 && OnWindows52())
        WriteInstallerDuplex(printer, printerInfo, ini);
    return TRUE;
}
