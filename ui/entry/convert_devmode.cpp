// DrvConvertDevMode's body: conversion into a caller's layout or the 3.51 layout,
// and the driver's default DEVMODE with the installer's duplex default and its
// one-shot DEVMODE file.
#include <winddiui.h>

#include <cstring>

#include "common/database/definition_views.h"
#include "common/database/driver_data.h"
#include "common/database/driver_file_table.h"
#include "common/database/printer_info_ids.h"
#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/services/owners.h"
#include "common/services/printer_queries.h"
#include "common/services/wide_string.h"
#include "common/stores/devopt_store.h"
#include "ui/entry/convert_devmode.h"
#include "ui/entry/entry_bodies.h"

namespace {

// Opens the printer, measures the driver's default DEVMODE and then either converts the input into
// the layout asked for or produces the default itself. DoConvertDevMode prepares the holder and
// the sizes, and ConvertDevModeByMode checks the caller's buffer and does the two conversions. Its
// result of 1 means done and 0 failed; 2 hands the request back, which for CDM_DRIVER_DEFAULT
// leads to DriverDefault. There a usable one-shot file takes the place of the computed default and
// its installer duplex.
constexpr DWORD kPublicSize = sizeof(DEVMODEW);
constexpr DWORD kPublicSize351 = 188;
constexpr WORD kSpecVersion351 = 0x0320;
constexpr UINT kPathChars = 260;

// Declared right after the printer is opened, so the returns that follow close it. Objects
// declared later are destroyed first, while the handle is still open.
struct ClosePrinterOnExit {
    HANDLE printer;
    ~ClosePrinterOnExit() { ClosePrinter(printer); }
};

// The size the header claims, not one that was measured: a dmSize of 220 with a dmDriverExtra of
// 1000 gives 1220. Callers compare it with the real buffer before relying on it.
DWORD PublicAndPrivate(const DEVMODEW* devmode)
{
    return static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra;
}

// pdmOut is input as well as output: the dmSize and dmDriverExtra the caller put there describe
// the layout wanted.
INT ConvertInto(DevmodeHolder& holder, DEVMODEW* pdmOut, LONG* pcbNeeded)
{
    // The null test must come first because PublicAndPrivate reads the header, and the sign test
    // before the cast, which would turn -1 into a huge size.
    if (pdmOut == nullptr || *pcbNeeded < 0 || static_cast<DWORD>(*pcbNeeded) < PublicAndPrivate(pdmOut)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const DWORD bufferSize = static_cast<DWORD>(*pcbNeeded);
    // The wanted layout is passed to FitDevmode as a separate copy, since pdmOut is the buffer
    // being filled.
    MemOwner<DEVMODEW> reference = MemAllocOwned<DEVMODEW>(GMEM_ZEROINIT, bufferSize);
    if (!reference || CopyDevmode(reference.Get(), bufferSize, pdmOut) == 0 ||
        holder.FitDevmode(pdmOut, bufferSize, reference.Get()) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    *pcbNeeded = static_cast<LONG>(PublicAndPrivate(pdmOut));
    return 1;
}

// A null buffer or one too small counts as a question about the size: the caller gets the bytes
// needed and ERROR_INSUFFICIENT_BUFFER, and can call again.
BOOL CheckRoom(DEVMODEW* pdmOut, LONG* pcbNeeded, DWORD needed)
{
    if (pdmOut != nullptr && *pcbNeeded >= 0 && static_cast<DWORD>(*pcbNeeded) >= needed)
        return TRUE;
    *pcbNeeded = static_cast<LONG>(needed);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
}

INT ConvertInto351(DevmodeHolder& holder, DEVMODEW* pdmOut, LONG* pcbNeeded, DWORD privateSize)
{
    const DWORD needed = kPublicSize351 + privateSize;
    if (!CheckRoom(pdmOut, pcbNeeded, needed))
        return 0;
    const DWORD bufferSize = static_cast<DWORD>(*pcbNeeded);
    // Unlike ConvertInto, the layout here is the driver's choice, so whatever header the caller
    // left is overwritten. These fields must be set before the copy below, which carries them to
    // FitDevmode.
    pdmOut->dmSize = static_cast<WORD>(kPublicSize351);
    pdmOut->dmSpecVersion = kSpecVersion351;
    pdmOut->dmDriverVersion = kDevmodeDriverVersion;
    pdmOut->dmDriverExtra = static_cast<WORD>(privateSize);
    MemOwner<DEVMODEW> reference = MemAllocOwned<DEVMODEW>(GMEM_ZEROINIT, bufferSize);
    if (!reference || CopyDevmode(reference.Get(), bufferSize, pdmOut) == 0 ||
        holder.FitDevmode(pdmOut, bufferSize, reference.Get()) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    *pcbNeeded = static_cast<LONG>(needed);
    return 1;
}

BOOL DuplexAvailable(HANDLE printer, PRINTER_INFO_2W* printerInfo)
{
    DevOptStore store(printer, printerInfo);
    // Starting at 0 means that a lookup which stores nothing falls through to the printer's
    // standard equipment.
    INT unit = 0;
    DWORD size = sizeof(unit);
    store.Get(static_cast<INT>(SettingId::OptionDuplexUnit), &unit, &size);
    if (unit != 0)
        return TRUE;
    PrinterInfoView infos(printer, printerInfo);
    return GetPrinterInfoInt(&infos, PrinterInfoId::DuplexStandard) != 0;
}

void ApplyInstallerDuplex(DevmodeHolder& holder, HANDLE printer, PRINTER_INFO_2W* printerInfo)
{
    const WCHAR* ini = DriverFileTable(printer, printerInfo).FindFile(static_cast<UINT>(FileKind::InstallerIni));
    if (ini == nullptr || printerInfo->pPrinterName == nullptr)
        return;
    // The section is the printer's name; a missing entry reads as 0 and leaves the default duplex
    // alone.
    const INT value = static_cast<INT>(GetPrivateProfileIntW(printerInfo->pPrinterName, u"DrvInst_DuplexPrinting", 0, ini));
    if (value <= 0 || !DuplexAvailable(printer, printerInfo))
        return;
    const INT duplex = InstallerDuplexToDmDuplex(value);
    // A value without a mapping, such as 3, gives 0 and changes nothing.
    if (duplex != 0)
        holder.SetInt(SettingId::Duplex, duplex);
}

// The INI names a file beside itself: only a plain file name is taken.
BOOL IsPlainFileName(const WCHAR* name)
{
    // An absent INI entry arrives here as an empty name, so this is also the ordinary case of no
    // one-shot file.
    if (name[0] == 0)
        return FALSE;
    for (const WCHAR* c = name; *c != 0; ++c) {
        if (*c == u'\\' || *c == u'/' || *c == u':')
            return FALSE;
        // Two dots are refused wherever they stand, so "a..b" fails too. Looking one character
        // ahead is within the string, as c[1] is at worst the terminator.
        if (c[0] == u'.' && c[1] == u'.')
            return FALSE;
    }
    return TRUE;
}

// The one-shot file's path, or FALSE when the INI names none that may be used.
BOOL OneShotPath(HANDLE printer, PRINTER_INFO_2W* printerInfo, WCHAR* path)
{
    DriverFileTable files(printer, printerInfo);
    const WCHAR* ini = files.FindFile(static_cast<UINT>(FileKind::DevmodeIni));
    const WCHAR* versionIni = files.FindFile(static_cast<UINT>(FileKind::VersionIni));
    if (ini == nullptr || versionIni == nullptr || printerInfo->pPrinterName == nullptr)
        return FALSE;
    WideString version;
    version.Assign(versionIni);
    WideString empty;
    empty.Assign(u"");
    // The section is named after the version INI's file name with its extension replaced by
    // nothing; the printer's name is the key inside it.
    WideString section = ReplaceExtension(GetFileNamePart(version), empty);
    WCHAR name[kPathChars] = {};
    GetPrivateProfileStringW(section.buffer, printerInfo->pPrinterName, u"", name, kPathChars, ini);
    section.Free();
    if (!IsPlainFileName(name))
        return FALSE;
    WideString iniPath;
    iniPath.Assign(ini);
    WideString folder = GetFolderPart(iniPath);
    const size_t folderChars = folder.buffer != nullptr ? static_cast<size_t>(folder.length) : 0;
    const size_t nameChars = static_cast<size_t>(lstrlenW(name));
    // The 1 is room for a separator, and the strict comparison leaves room for the terminator. A
    // folder of 200 characters and a name of 58 give 259 and just fit in 260; a name of 59 is
    // refused.
    BOOL ok = folderChars > 0 && folderChars + 1 + nameChars < kPathChars;
    if (ok) {
        std::memcpy(path, folder.buffer, folderChars * sizeof(WCHAR));
        size_t at = folderChars;
        if (path[at - 1] != u'\\')
            path[at++] = u'\\';
        std::memcpy(path + at, name, (nameChars + 1) * sizeof(WCHAR));
    }
    folder.Free();
    return ok;
}

// Whole content of the file, or an empty owner; *read gets its bytes.
MemOwner<BYTE> ReadWholeFile(const WCHAR* path, DWORD* read)
{
    *read = 0;
    FileOwner file(OpenFileForRead(path));
    if (!file)
        return MemOwner<BYTE>();
    const DWORD size = GetFileSizeChecked(file.Get());
    if (size == 0 || size == INVALID_FILE_SIZE)
        return MemOwner<BYTE>();
    MemOwner<BYTE> bytes = MemAllocOwned<BYTE>(GMEM_ZEROINIT, size);
    // A short read counts as a failure, so a partly read file is not taken for a DEVMODE.
    if (!bytes || !ReadFileChecked(file.Get(), bytes.Get(), size, read) || *read != size)
        return MemOwner<BYTE>();
    return bytes;
}

// The one-shot DEVMODE into pdmOut (room checked by the caller); TRUE when used,
// and only then is the file deleted.
BOOL UseOneShotDevmode(HANDLE printer, PRINTER_INFO_2W* printerInfo, DEVMODEW* pdmOut, DWORD totalSize)
{
    WCHAR path[kPathChars] = {};
    if (!OneShotPath(printer, printerInfo, path))
        return FALSE;
    DWORD read = 0;
    MemOwner<BYTE> bytes = ReadWholeFile(path, &read);
    if (!bytes || !IsOneShotDevmodeUsable(bytes.Get(), read, printerInfo->pDriverName, totalSize))
        return FALSE;
    // OneShotPath has already refused a null printer name, so the copy below has a source. It cuts
    // the name to 31 characters and a terminator.
    auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.Get());
    // The file was written for this printer under whatever name it had then.
    lstrcpynW(devmode->dmDeviceName, printerInfo->pPrinterName, CCHDEVICENAME);
    if (MemCopy(pdmOut, totalSize, devmode, PublicAndPrivate(devmode)) != kMemCopyOk)
        return FALSE;
    DeleteFileW(path);
    return TRUE;
}

INT DriverDefault(HANDLE printer, PRINTER_INFO_2W* printerInfo, DEVMODEW* pdmOut, DWORD totalSize)
{
    DevmodeHolder holder;
    holder.Init(printer, printerInfo, nullptr, DevmodeSource::Defaults);
    if (holder.devmode == nullptr)
        return 0;
    // The duplex setting goes into the holder only; when a one-shot file is used, its own duplex
    // value stands.
    ApplyInstallerDuplex(holder, printer, printerInfo);
    if (UseOneShotDevmode(printer, printerInfo, pdmOut, totalSize))
        return 1;
    return MemCopy(pdmOut, totalSize, holder.devmode, PublicAndPrivate(holder.devmode)) == kMemCopyOk ? 1 : 0;
}

}  // namespace

INT InstallerDuplexToDmDuplex(INT value)
{
    // The INI numbers are not the DMDUP values: 4 stands for DMDUP_HORIZONTAL, which is 3, so the
    // value cannot be passed through.
    switch (value) {
    case 1: return DMDUP_SIMPLEX;
    case 2: return DMDUP_VERTICAL;
    case 4: return DMDUP_HORIZONTAL;
    default: return 0;
    }
}

BOOL IsOneShotDevmodeUsable(const BYTE* bytes, DWORD read, const WCHAR* driverName, DWORD totalSize)
{
    if (bytes == nullptr || read < kPublicSize)
        return FALSE;
    // The header is copied out because a plain byte buffer need not be aligned for a DEVMODEW.
    DEVMODEW header;
    std::memcpy(&header, bytes, sizeof(header));
    const DWORD whole = PublicAndPrivate(&header);
    // The claimed size must fit both the bytes read and the output: a header claiming 1220 fails
    // if the file holds 1219 or the driver's total is 1200.
    if (header.dmSize < kPublicSize || whole > read || whole > totalSize)
        return FALSE;
    // The private part begins where dmSize says, so a public part longer than this build's
    // DEVMODEW is stepped over correctly.
    const BYTE* block = bytes + header.dmSize;
    if (!IsValidPrivateDevmode(block, header.dmDriverExtra))
        return FALSE;
    PrivateDevmodeHeader privateHeader;
    std::memcpy(&privateHeader, block, sizeof(privateHeader));
    // The hash ties the file to one driver: a block that is valid but carries another driver's
    // hash is refused.
    return privateHeader.driverHash == DriverNameHash(driverName);
}

INT ConvertDevModeByMode(HANDLE printer, PRINTER_INFO_2W* printerInfo, DevmodeHolder& holder, DEVMODEW* pdmOut,
                         LONG* pcbNeeded, DWORD fMode, const DWORD versions[4])
{
    (void)printer;
    (void)printerInfo;
    // The helpers below read *pcbNeeded without a test of their own.
    if (pcbNeeded == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    switch (fMode) {
    case CDM_CONVERT: return ConvertInto(holder, pdmOut, pcbNeeded);
    case CDM_CONVERT351: return ConvertInto351(holder, pdmOut, pcbNeeded, versions[3]);
    case CDM_DRIVER_DEFAULT:
        // This sum is the driver's full total again, the limit DriverDefault later passes as the
        // size of pdmOut, so its copies depend on this check.
        if (!CheckRoom(pdmOut, pcbNeeded, kPublicSize + versions[1]))
            return 0;
        *pcbNeeded = static_cast<LONG>(kPublicSize + versions[1]);
        return 2;
    default: return 2;
    }
}

HRESULT DoConvertDevMode(LPWSTR pPrinterName, DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbNeeded, DWORD fMode)
{
    // Taken before the first call that could change it, so that an unknown mode can give it back.
    const DWORD callerError = GetLastError();
    HANDLE printer = nullptr;
    if (!OpenPrinterW(pPrinterName, &printer, nullptr))
        return E_FAIL;
    ClosePrinterOnExit closer{printer};
    MemOwner<PRINTER_INFO_2W> printerInfo(GetPrinterInfo2(printer));
    if (!printerInfo)
        return E_FAIL;
    // The hooks run for a request that brings a buffer, not for a mere size query, and before the
    // default is measured.
    if (fMode == CDM_DRIVER_DEFAULT && pdmOut != nullptr && pcbNeeded != nullptr && *pcbNeeded > 0)
        RunDefinitionHooks(printer, printerInfo.Get());
    DWORD total = 0;
    // With no buffer and a size of 0 this call is made for the total alone.
    BuildDefaultDevmode(printer, printerInfo.Get(), nullptr, 0, &total);
    if (total < kPublicSize)
        return E_FAIL;
    // The check above keeps the subtraction from wrapping. A total of 1220 with a public part of
    // 220 gives 1000 private bytes, so the 3.51 layout needs 188 + 1000 = 1188.
    const DWORD versions[4] = {kDevmodeDriverVersion, total - kPublicSize, kDevmodeDriverVersion, total - kPublicSize};
    DevmodeHolder holder;
    // The default does not depend on pdmIn, and DriverDefault fills a holder of its own, so this
    // one stays unfilled for that mode.
    if (fMode != CDM_DRIVER_DEFAULT)
        holder.Init(printer, printerInfo.Get(), pdmIn, DevmodeSource::Defaults);
    INT result = ConvertDevModeByMode(printer, printerInfo.Get(), holder, pdmOut, pcbNeeded, fMode, versions);
    if (result == 2 && fMode == CDM_DRIVER_DEFAULT)
        result = DriverDefault(printer, printerInfo.Get(), pdmOut, total);
    else if (result == 2)
        SetLastError(callerError);   // a mode this driver does not know: no error of its own
    // An unknown mode still holds 2 here and so ends as E_FAIL, with the caller's last error put
    // back.
    return result == 1 ? S_OK : E_FAIL;
}
