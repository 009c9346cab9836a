// Colour data sent with a colour job: two blocks from colour-data files (their
// kinds are printer infos 68..79) or from hex strings of the colour INI. A length
// is reported only for bytes that were copied, so a short buffer reads as "none".
// A source the package does not have is no data; one it has but that cannot be read
// is a failure, so that a job never goes out without the colours it was set up for.
#include "render/device/render_settings.h"

#include <strsafe.h>

#include <cstring>
#include <iterator>

#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/database/setting_ids.h"
#include "common/services/memory.h"
#include "common/services/owners.h"
#include "common/services/printer_queries.h"
#include "common/services/system_wrappers.h"
#include "common/stores/devopt_store.h"

namespace {

// Printer infos naming the two file kinds of each colour profile mode.
struct ColorFileInfos {
    PrinterInfoId first;
    PrinterInfoId second;
};
constexpr ColorFileInfos kColorFileInfos[] = {
    {PrinterInfoId::ColorDataNt0, PrinterInfoId::ColorDataNv0},
    {PrinterInfoId::ColorDataNt1, PrinterInfoId::ColorDataNv1},
    {PrinterInfoId::ColorDataNt2, PrinterInfoId::ColorDataNv2},
    {PrinterInfoId::ColorDataNt3, PrinterInfoId::ColorDataNv3},
    {PrinterInfoId::ColorDataNt4, PrinterInfoId::ColorDataNv4},
    {PrinterInfoId::ColorDataNt5, PrinterInfoId::ColorDataNv5},
};
constexpr UINT kIniHexChars = 2 * kColorDataMaxBytes;

void SetLength(UINT* length, UINT value)
{
    if (length != nullptr)
        *length = value;
}

// The data bytes and their check byte into the buffer when the record fits.
void CopyRecord(BYTE* record, UINT count, BYTE* buffer, UINT size, UINT* length)
{
    record[count] = ColorDataCheckByte(record, count);
    if (buffer != nullptr && count + 1 <= size) {
        std::memcpy(buffer, record, count + 1);
        SetLength(length, count);
    }
}

void PathOfInfo(HANDLE printer, PRINTER_INFO_2W* printerInfo, PrinterInfoView& infos, PrinterInfoId id, WCHAR* path)
{
    INT kind = 0;
    if (!FindPrinterInfoInt(&infos, id, &kind))
        return;
    DriverFileTable files(printer, printerInfo);
    const WCHAR* found = files.FindFile(static_cast<UINT>(kind));
    if (found == nullptr)
        return;
    UINT length = 0;
    while (length < MAX_PATH - 1 && found[length] != 0) {
        path[length] = found[length];
        ++length;
    }
    path[length] = 0;
}

// No path, or a file that does not exist, is no data; FALSE when the file is there but
// could not be opened or read.
BOOL ReadColorFile(const WCHAR* path, BYTE* buffer, UINT size, UINT* length)
{
    SetLength(length, 0);
    if (path[0] == 0)
        return TRUE;
    const FileOwner file(OpenFileForRead(path));
    if (!file) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? TRUE : FALSE;
    }
    BYTE record[kColorDataRecordBytes];
    DWORD read = 0;
    if (!ReadFileChecked(file.Get(), record, kColorDataMaxBytes, &read))
        return FALSE;
    CopyRecord(record, read <= kColorDataMaxBytes ? read : 0, buffer, size, length);
    return TRUE;
}

int HexDigit(WCHAR c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// A missing INI or key is no data, and so is a value that is no byte string; FALSE when
// the INI could not be read.
BOOL ReadIniRecord(const WCHAR* ini, const WCHAR* section, const WCHAR* prefix, INT number, BYTE* buffer,
                   UINT size, UINT* length)
{
    SetLength(length, 0);
    WCHAR key[32];
    StringCchPrintfW(key, std::size(key), u"%s%d", prefix, number);
    WCHAR text[kIniHexChars + 1];
    DWORD chars = 0;
    if (!ReadProfileString(section, key, text, kIniHexChars + 1, ini, &chars))
        return FALSE;
    if (chars == 0 || chars % 2 != 0)
        return TRUE;
    BYTE record[kColorDataRecordBytes];
    UINT count = 0;
    for (DWORD i = 0; i < chars; i += 2) {
        int high = HexDigit(text[i]);
        int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0)
            return TRUE;
        record[count++] = static_cast<BYTE>(high * 16 + low);
    }
    CopyRecord(record, count, buffer, size, length);
    return TRUE;
}

}  // namespace

BYTE ColorDataCheckByte(const BYTE* data, UINT count)
{
    BYTE sum = 0;
    for (UINT i = 0; i < count; ++i)
        sum = static_cast<BYTE>(sum + data[i]);
    return static_cast<BYTE>(kColorDataCheckStart - sum);
}

void GetColorDataFilePaths(HANDLE printer, PRINTER_INFO_2W* printerInfo, INT mode, WCHAR* path1, WCHAR* path2)
{
    if (path1 == nullptr || path2 == nullptr)
        return;
    path1[0] = 0;
    path2[0] = 0;
    if (mode < 0 || mode >= static_cast<INT>(std::size(kColorFileInfos)))
        return;
    PrinterInfoView infos(printer, printerInfo);
    PathOfInfo(printer, printerInfo, infos, kColorFileInfos[mode].first, path1);
    PathOfInfo(printer, printerInfo, infos, kColorFileInfos[mode].second, path2);
}

BOOL ReadColorDataFiles(HANDLE printer, INT mode, BYTE* buffer1, UINT size1, UINT* length1, BYTE* buffer2,
                        UINT size2, UINT* length2)
{
    SetLength(length1, 0);
    SetLength(length2, 0);
    const MemOwner<PRINTER_INFO_2W> info(GetPrinterInfo2(printer));
    if (!info)
        return FALSE;   // which files the mode has is unknown
    WCHAR path1[MAX_PATH] = {};
    WCHAR path2[MAX_PATH] = {};
    GetColorDataFilePaths(printer, info.Get(), mode, path1, path2);
    return ReadColorFile(path1, buffer1, size1, length1) && ReadColorFile(path2, buffer2, size2, length2);
}

BOOL ReadColorDataIni(HANDLE printer, INT tableKind, INT number, BYTE* buffer1, UINT size1, UINT* length1,
                      BYTE* buffer2, UINT size2, UINT* length2)
{
    SetLength(length1, 0);
    SetLength(length2, 0);
    WCHAR ini[MAX_PATH];
    if (!GetCcmInfoFilePath(printer, ini))
        return GetLastError() == ERROR_FILE_NOT_FOUND ? TRUE : FALSE;   // no capability INI: none named
    // The bare folder (an empty or missing file name) is no INI.
    if (ini[0] == 0 || ini[lstrlenW(ini) - 1] == u'\\')
        return TRUE;
    const WCHAR* section = tableKind == 1 ? u"Gamma" : u"Color";
    return ReadIniRecord(ini, section, u"CCMNT", number, buffer1, size1, length1) &&
           ReadIniRecord(ini, section, u"CCMNV", number, buffer2, size2, length2);
}

BOOL LoadColorData(HANDLE printer, DevmodeHolder* holder, BYTE* buffer1, UINT size1, UINT* length1,
                   BYTE* buffer2, UINT size2, UINT* length2)
{
    SetLength(length1, 0);
    SetLength(length2, 0);
    if (holder == nullptr || holder->accessor == nullptr)
        return TRUE;
    DevmodeAccessor* settings = holder->accessor;
    auto read = [settings](SettingId id) { return settings->GetInt(id); };
    if (read(SettingId::ColorMode) == 0 || read(SettingId::ColorAdjustOn) != 1)
        return TRUE;
    BOOL result = TRUE;
    switch (read(SettingId::ColorMatching)) {
    case 1:
        result = ReadColorDataFiles(printer, read(SettingId::ColorProfile), buffer1, size1, length1, buffer2, size2,
                                    length2);
        break;
    case 3:
        result = ReadColorDataIni(printer, read(SettingId::CcmPresetKind), read(SettingId::CcmPresetId), buffer1,
                                  size1, length1, buffer2, size2, length2);
        break;
    default:
        break;
    }
    if (!result) {
        SetLength(length1, 0);
        SetLength(length2, 0);
    }
    return result;
}
