// The driver's file table as read from its data file ("FileList"): each file
// of the package with its kind, folder code and full path.
#pragma once
#include <windows.h>

struct DriverFileEntry {
    UINT kind;          // FileKind
    UINT location;      // FileLocation: the folder the path was built from
    WCHAR name[32];     // at most 31 characters of the File text
    WCHAR path[260];    // folder, "\", name; at most 259 characters
};
static_assert(sizeof(DriverFileEntry) == 592 && offsetof(DriverFileEntry, path) == 72, "file entry layout");

constexpr UINT kMaxDriverFiles = 64;

struct FileList {
    WCHAR driverName[260];   // the cache key
    WCHAR moduleName[32];    // folder name of locations 6 and 7
    WCHAR destination[64];   // folder name of locations 6, 7 and 10
    UINT fileCount;          // 0..64
    DriverFileEntry files[kMaxDriverFiles];
};
static_assert(offsetof(FileList, fileCount) == 712 && offsetof(FileList, files) == 716, "file list layout");
static_assert(sizeof(FileList) == 716 + 64 * 592, "file list size");
