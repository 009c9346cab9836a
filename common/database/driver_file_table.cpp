// Lookups in the driver's file table. Per-user locations are resolved only
// for the per-user INI, so a shared path never depends on who asks first.
#include "common/database/driver_file_table.h"

#include <shlobj.h>

#include "common/database/driver_data.h"
#include "common/database/file_list_reader.h"
#include "common/database/setting_ids.h"
#include "common/services/system_wrappers.h"

// Answers lookups by file kind from the FileList of a cached node and turns the entries into
// paths. The object holds one pointer into that node; with no node it is NULL, and the lookups
// answer NULL or 0. FindFile gives out the stored path, GetUserFilePath builds its path at call
// time for the current user, and GetJobInfoWmkPath finds its INI through FindFile before reading
// it.
HMODULE g_driverModule = nullptr;

namespace {

constexpr int kPathChars = 260;

bool IsPerUser(UINT location)
{
    auto code = static_cast<FileLocation>(location);
    return code == FileLocation::LocalAppData || code == FileLocation::LocalAppDataModule ||
           code == FileLocation::RoamingAppData;
}

const DriverFileEntry* FirstOfKind(const FileList* record, UINT kind)
{
    if (record == nullptr)
        return nullptr;
    // The cap keeps the loop inside files[] whatever count the record carries.
    UINT count = record->fileCount < kMaxDriverFiles ? record->fileCount : kMaxDriverFiles;
    for (UINT i = 0; i < count; ++i)
        if (record->files[i].kind == kind)
            return &record->files[i];
    return nullptr;
}

// The result counts the terminator, so "C:\a" gives 5. On 0 the buffer is left as it was.
UINT CopyOut(const WCHAR* path, WCHAR* out, UINT capacity)
{
    if (out == nullptr || capacity == 0 || path[0] == 0)
        return 0;
    BoundedCopy(out, static_cast<int>(capacity), path);
    return static_cast<UINT>(lstrlenW(out)) + 1;
}

// CreateDirectoryW makes one level, so parents must be appended before their children; its failure
// for an existing folder is ignored.
void AppendCreatedFolder(WCHAR* path, const WCHAR* folder)
{
    BoundedAppend(path, kPathChars, u"\\");
    BoundedAppend(path, kPathChars, folder);
    CreateDirectoryW(path, nullptr);
}

}  // namespace

DriverFileTable::DriverFileTable(HANDLE printer, PRINTER_INFO_2W* printerInfo)
{
    DriverData* node = printerInfo != nullptr ? GetDriverData(printer, printerInfo) : nullptr;
    record_ = node != nullptr ? &node->fileList : nullptr;
}

DriverFileTable::DriverFileTable(const DriverData* node) : record_(node != nullptr ? &node->fileList : nullptr)
{
}

const WCHAR* DriverFileTable::FindFile(UINT kind) const
{
    if (record_ == nullptr || record_->fileCount == 0)
        return nullptr;
    const DriverFileEntry* entry = FirstOfKind(record_, kind);
    // The reader stores a per-user entry without a folder, as "\name", so that path must not be
    // given out.
    if (entry == nullptr || IsPerUser(entry->location))
        return nullptr;
    return entry->path;
}

UINT DriverFileTable::GetUserFilePath(WCHAR* out) const
{
    const DriverFileEntry* entry = FirstOfKind(record_, static_cast<UINT>(FileKind::UserIni));
    if (entry == nullptr)
        return 0;
    WCHAR path[kPathChars] = {};
    WCHAR folder[MAX_PATH] = {};
    switch (static_cast<FileLocation>(entry->location)) {
    case FileLocation::LocalAppData:
        if (SUCCEEDED(GetShellFolderPath(CSIDL_LOCAL_APPDATA, folder)))
            BoundedCopy(path, kPathChars, folder);
        break;
    case FileLocation::LocalAppDataModule:
        if (SUCCEEDED(GetShellFolderPath(CSIDL_LOCAL_APPDATA, folder)))
            BoundedCopy(path, kPathChars, folder);
        AppendCreatedFolder(path, record_->destination);
        AppendCreatedFolder(path, record_->moduleName);
        break;
    case FileLocation::RoamingAppData:
        if (SUCCEEDED(GetShellFolderPath(CSIDL_APPDATA, folder)))
            BoundedCopy(path, kPathChars, folder);
        break;
    // A UserIni entry in a shared location already has its full path from the reader.
    default:
        BoundedCopy(path, kPathChars, entry->path);
        return CopyOut(path, out, kPathChars);
    }
    BoundedAppend(path, kPathChars, u"\\");
    BoundedAppend(path, kPathChars, entry->name);
    return CopyOut(path, out, kPathChars);
}

UINT DriverFileTable::GetJobInfoWmkPath(const WCHAR* key, WCHAR* out, UINT capacity) const
{
    const WCHAR* ini = FindFile(static_cast<UINT>(FileKind::CapabilityIni));
    if (ini == nullptr || key == nullptr)
        return 0;
    WCHAR section[kPathChars] = {};
    // Two steps: the Capability section maps the driver name to a section name, then the key is
    // read in that section.
    GetPrivateProfileStringW(u"Capability", record_->driverName, u"", section, kPathChars, ini);
    WCHAR fileName[64] = {};
    GetPrivateProfileStringW(section, key, u"", fileName, 64, ini);
    if (fileName[0] == 0)
        return 0;
    WCHAR path[kPathChars] = {};
    GetModuleFileNameW(g_driverModule, path, kPathChars);
    path[kPathChars - 1] = 0;
    int cut = lstrlenW(path);
    // The cut keeps the last backslash, so "C:\a\b.dll" becomes "C:\a\" and the file name can
    // follow directly.
    while (cut > 0 && path[cut - 1] != u'\\')
        --cut;
    path[cut] = 0;
    BoundedAppend(path, kPathChars, fileName);
    return CopyOut(path, out, capacity);
}
