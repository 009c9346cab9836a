// Finds a file of the driver package by its kind, through the file table of
// the printer's setting-database node. Made on the stack; owns nothing.
#pragma once
#include <windows.h>
#include <winspool.h>

#include "common/database/file_list.h"

struct DriverData;

class DriverFileTable {
public:
    DriverFileTable(HANDLE printer, PRINTER_INFO_2W* printerInfo);
    explicit DriverFileTable(const DriverData* node);

    // The path inside the node (valid until process detach), or NULL; files
    // kept per user are not given here.
    const WCHAR* FindFile(UINT kind) const;
    // The per-user INI path (260 characters); its length + 1, or 0.
    UINT GetUserFilePath(WCHAR* out) const;
    // A helper of the capability INI's model section, beside this library; length + 1, or 0.
    UINT GetJobInfoWmkPath(const WCHAR* key, WCHAR* out, UINT capacity) const;

    const FileList* Record() const { return record_; }

private:
    const FileList* record_ = nullptr;
};

// The module whose folder GetJobInfoWmkPath uses: this library's own.
extern HMODULE g_driverModule;
