// Device options (DataClass 1) kept in printer data, one value per setting named
// "DevOpt" + decimal id; reads go through the caller's handle, writes through a
// handle of the store's own opened with PRINTER_ALL_ACCESS. Plus two helpers of both libraries.
#pragma once
#include <windows.h>
#include <winspool.h>

class DefinitionView;

// Room for "DevOpt" and the decimal id of any setting, with the NUL.
constexpr UINT kDevOptNameChars = 24;
// The value name of a setting: "DevOpt65537" for 0x10001.
void DevOptValueName(INT id, WCHAR* name);

class DevOptStore {
public:
    // With printer information: keeps the handle, copies the name (cut to 259
    // characters) and opens a view; without it Set always fails.
    DevOptStore(HANDLE printer, PRINTER_INFO_2W* printerInfo);
    ~DevOptStore();
    DevOptStore(const DevOptStore&) = delete;
    DevOptStore& operator=(const DevOptStore&) = delete;

    // 1 when the printer-data value was read, else 0 with the definition's default
    // in out. *size always receives the needed bytes (4 scalar, 2 x DataSize String,
    // DataSize Binary) except for an id without a definition; NULL out is the size query.
    INT Get(INT id, void* out, DWORD* size);
    // TRUE when written; reopens the printer with full access each time.
    BOOL Set(INT id, const void* data, DWORD size);

    DefinitionView* View() const { return view_; }

    // Scratch for string options: callers allocate it (MemAlloc) and set both
    // fields; the store only frees it.
    UINT scratchChars = 0;
    WCHAR* scratch = nullptr;

private:
    HANDLE printer_ = nullptr;        // not owned
    HANDLE adminPrinter_ = nullptr;   // owned; NULL until the first Set
    WCHAR printerName_[260] = {};
    DefinitionView* view_ = nullptr;  // owned
};

// The colour-matching INI: this library's folder followed by the capability INI's
// "CCMInfoFile" of the model section (the bare folder when that is missing or empty).
// output holds MAX_PATH characters. TRUE when a path was made; FALSE (output empty)
// otherwise, and then GetLastError() is ERROR_FILE_NOT_FOUND when the package has no
// capability INI, another error when the printer information or the INI could not be read.
BOOL GetCcmInfoFilePath(HANDLE printer, WCHAR* output);
// A plug-in named by the capability INI's `key` of the model section: folder (ending
// in a backslash) followed by that file name. output holds MAX_PATH characters; FALSE,
// with output empty, when the key is missing or empty or the path would not fit.
BOOL GetCapabilityPluginPath(HANDLE printer, LPCWSTR key, LPCWSTR folder, WCHAR* output);
// TRUE when the country code of the user's default locale is "81".
BOOL IsJapaneseLocale();
