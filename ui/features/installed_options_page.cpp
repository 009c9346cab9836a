// The device sheet's installed-options page: the options the printer reports through the
// network-extension plug-in (or, on a USB port, the option reader) become device options,
// the plug-in INI's other keys are listed, and the secure-print options are kept consistent.
// What a read finds stays in the sheet's working options until the user presses OK.
#include "ui/features/installed_options_page.h"

#include <commctrl.h>

#include <strsafe.h>

#include "common/constraints/sheet_context.h"
#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/database/function_definition.h"
#include "common/database/printer_info_ids.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "common/services/resources.h"
#include "ui/controls/handler_common.h"
#include "ui/controls/type_handlers.h"
#include "ui/features/installed_option_bits.h"
#include "ui/features/page_handlers.h"
#include "ui/features/saved_sets.h"
#include "ui/features/secure_print.h"

namespace {

using SupportsProc = INT (*)(const char* printerName);
using ReadProc = INT (*)(const char* printerName, HWND page, INT, INT);
using ReadAtOpenProc = INT (*)(const char* printerName, HWND page, INT, INT, UINT);
using IniPathProc = INT (*)(const char* printerName, char* buffer, UINT capacity);
using UsbReadProc = INT (*)(const char* printerName);

// These are string ids, not texts. NamedProc turns the ones for procedures into export names at
// run time, InstalledValue reads its INI key through 2341, and the two column ids give the list
// its titles.
constexpr UINT kStringOptionKey = 2341;
constexpr UINT kStringSupports = 2344;
constexpr UINT kStringSupports2 = 2345;
constexpr UINT kStringRead = 2346;
constexpr UINT kStringIniPath = 2347;
constexpr UINT kStringUsbRead = 2377;
constexpr UINT kStringReadAtOpen = 2382;
constexpr UINT kStringKeyColumn = 1940;
constexpr UINT kStringValueColumn = 1941;
constexpr UINT kReadAtOpenFlags = 0xA00000;
constexpr int kOptionListId = 1181;
// The controls that ReadOptionsBtnProc shows, hides and enables as one group; the option list 1181
// is among them.
constexpr int kReaderControls[] = {1180, 1181, 1182};
constexpr int kCardReaderId = 20159;
constexpr int kAnySecureKindId = 20160;
constexpr int kCryptoSettingsId = 20105;
constexpr int kCardKindId = 20161;
constexpr int kProcNameChars = 500;
constexpr int kAnsiNameBytes = 64;
constexpr int kKeyListChars = 2048;
constexpr int kValueChars = 512;
constexpr int kColumnTitleChars = 64;
constexpr int kIniPathBytes = 260;
constexpr DWORD kNetworkPrinter = 0x10;   // PRINTER_ATTRIBUTE_NETWORK

// A plug-in procedure by the name the string module gives it.
FARPROC NamedProc(HMODULE module, SheetContext* sheet, UINT stringId)
{
    // A plug-in that did not load gives a null procedure, so callers can ask for one first and
    // test the result once.
    if (module == nullptr)
        return nullptr;
    WCHAR wide[kProcNameChars + 1] = {};
    LoadSheetString(sheet, stringId, wide, kProcNameChars + 1);
    char name[kAnsiNameBytes] = {};
    // The length -1 converts the terminator too, so a name has to fit in 63 bytes plus the zero. A
    // longer one makes the conversion fail and counts as a missing procedure.
    if (wide[0] == 0 || WideCharToMultiByte(CP_ACP, 0, wide, -1, name, kAnsiNameBytes, nullptr, nullptr) == 0)
        return nullptr;
    return GetProcAddress(module, name);
}

// The cast checks nothing: Proc must match the parameters and return type the plug-in exports
// under that name. Null passes through unchanged, and callers must test for it before calling.
template <typename Proc>
Proc Named(HMODULE module, SheetContext* sheet, UINT stringId)
{
    return reinterpret_cast<Proc>(NamedProc(module, sheet, stringId));
}

// The buffer must hold kAnsiNameBytes. Without printer information the name is left empty rather
// than undefined.
void AnsiPrinterName(SheetContext* sheet, char* name)
{
    name[0] = 0;
    // A name too long for the buffer makes the conversion return 0 and may leave no terminator, so
    // the last byte is forced to zero. The plug-in then gets a string of at most 63 bytes.
    if (sheet->printerInfo != nullptr && sheet->printerInfo->pPrinterName != nullptr &&
        WideCharToMultiByte(CP_ACP, 0, sheet->printerInfo->pPrinterName, -1, name, kAnsiNameBytes, nullptr, nullptr) == 0)
        name[kAnsiNameBytes - 1] = 0;
}

// Owns one loaded module and unloads it at the end of the scope, so procedures taken from it must
// not be called after that. Copying is deleted because two owners would free the same module
// twice. It may hold null, and then nothing is freed.
class PluginModule {
public:
    explicit PluginModule(HMODULE module) : module_(module) {}
    ~PluginModule()
    {
        if (module_ != nullptr)
            FreeLibrary(module_);
    }
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;
    HMODULE Get() const { return module_; }

private:
    HMODULE module_;
};

// Both "serves this printer" procedures agree (the second only when it is there, unless required).
bool ServesPrinter(HMODULE plugin, SheetContext* sheet, const char* name, bool secondRequired)
{
    // The first procedure is required in every case; when it is missing or answers 0, the second
    // is not asked.
    auto first = Named<SupportsProc>(plugin, sheet, kStringSupports);
    if (first == nullptr || first(name) == 0)
        return false;
    auto second = Named<SupportsProc>(plugin, sheet, kStringSupports2);
    // With the second procedure missing, the read at the page's opening passes false and goes on,
    // while the button's refresh passes true and leaves the controls disabled.
    return second != nullptr ? second(name) != 0 : !secondRequired;
}

// The INI path the plug-in wrote, converted; false without the procedure.
bool PluginIniPath(HMODULE plugin, SheetContext* sheet, const char* name, WCHAR* path)
{
    auto iniPath = Named<IniPathProc>(plugin, sheet, kStringIniPath);
    if (iniPath == nullptr)
        return false;
    // The array has one byte more than the capacity passed on, so the text still ends in a zero if
    // the plug-in fills all 260 bytes.
    char ansi[kIniPathBytes + 1] = {};
    iniPath(name, ansi, kIniPathBytes);
    // The procedure's own return value is not used; success is judged by a path that converts and
    // is not empty. The caller's buffer must hold MAX_PATH characters.
    return MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, ansi, -1, path, MAX_PATH) != 0 && path[0] != 0;
}

// Tells whether the current block has an entry for the setting at all, whatever its value.
// ApplyInstalledValue uses it so that a reported bit alone does not switch on an option the block
// does not have.
bool Defines(SheetContext* sheet, SettingId id)
{
    SettingBlock* block = CurrentBlock(sheet);
    return block != nullptr && FindSettingEntry(block, static_cast<INT>(id)) != nullptr;
}

void SetOption(SheetContext* sheet, SettingId id, DWORD value)
{
    sheet->table->SetCurrentDword(static_cast<INT>(id), value);
}

// The installed-options value of the printer's section, by the key the string module names.
UINT InstalledValue(SheetContext* sheet, const WCHAR* ini)
{
    WCHAR key[kColumnTitleChars] = {};
    LoadSheetString(sheet, kStringOptionKey, key, kColumnTitleChars);
    // The 0 returned here and the default for a missing key mean the same to ApplyInstalledValue:
    // one tray, no storage and no duplex unit.
    if (key[0] == 0 || sheet->printerInfo == nullptr)
        return 0;
    return GetPrivateProfileIntW(sheet->printerInfo->pPrinterName, key, 0, ini);
}

// Turns the reported bits into device options. For example, 0x123 has bits 0, 1, 5 and 8 set: bits
// 0 and 1 run on, giving 3 trays, bit 5 asks for the duplex unit and bit 8 for job storage. The
// last two also need the model to support them.
void ApplyInstalledValue(SheetContext* sheet, UINT bits, bool withBit4)
{
    SetOption(sheet, SettingId::OptionTrays, static_cast<DWORD>(InstalledTrayCount(bits)));
    // Either of the two storage bits is enough, but the block must define the option or the
    // printer information must list storage as standard.
    const bool storage = (bits & kInstalledJobStorageBits) != 0 &&
                         (Defines(sheet, SettingId::OptionStorage) ||
                          GetPrinterInfoInt(sheet->printerInfos, PrinterInfoId::JobStorageStandard) != 0);
    if (storage) {
        SetOption(sheet, SettingId::OptionStorage, 1);
    } else {
        // The card reader and secure print depend on job storage, so they are cleared with it;
        // otherwise they would stay set with nothing to work on.
        SetOption(sheet, SettingId::OptionStorage, 0);
        SetOption(sheet, SettingId::OptionCardReader, 0);
        SetOption(sheet, SettingId::OptionSecurePrint, 0);
    }
    const bool duplex = (bits & kInstalledDuplexBit) != 0 &&
                        (Defines(sheet, SettingId::OptionDuplexUnit) ||
                         GetPrinterInfoInt(sheet->printerInfos, PrinterInfoId::DuplexStandard) != 0);
    SetOption(sheet, SettingId::OptionDuplexUnit, duplex ? 1 : 0);
    // Without withBit4 the option keeps its present value instead of being set to 0.
    if (withBit4)
        SetOption(sheet, SettingId::InstalledOptionBit4,
                  (bits & kInstalledBit4) != 0 && Defines(sheet, SettingId::InstalledOptionBit4) ? 1 : 0);
}

// The USB option reader's report in the per-user INI; false when it did not read.
bool ReadThroughUsbReader(SheetContext* sheet, const char* name, WCHAR* ini)
{
    // Network printers leave before the reader module is loaded. The caller must have checked
    // printerInfo.
    if ((sheet->printerInfo->Attributes & kNetworkPrinter) != 0)
        return false;
    DriverFileTable files(sheet->printer, sheet->printerInfo);
    const WCHAR* path = files.FindFile(static_cast<UINT>(FileKind::UsbOptionModule));
    PluginModule reader(path != nullptr ? LoadLibraryW(path) : nullptr);
    auto read = Named<UsbReadProc>(reader.Get(), sheet, kStringUsbRead);
    // The order matters: the reader must have run with success before the INI path is asked for.
    // The module is unloaded on return, and the caller then works from the file alone.
    return read != nullptr && read(name) != 0 && files.GetUserFilePath(ini) != 0;
}

bool IsUsbPort(const PRINTER_INFO_2W* info)
{
    // Compares the first three characters without regard to case, so "USB001" and "usb001" both
    // match. A printer without a port name counts as not USB and takes the plug-in route.
    return info->pPortName != nullptr && _wcsnicmp(info->pPortName, u"USB", 3) == 0;
}

// The keys the list leaves out: the value's own, the plug-in's bookkeeping and its own key.
bool IsHiddenKey(SheetContext* sheet, const WCHAR* key)
{
    for (const WCHAR* hidden : {u"Installed", u"JobLimitationMode", u"QELUser"})
        if (lstrcmpiW(key, hidden) == 0)
            return true;
    const WCHAR* ownKey = u"QEL Network Extension";
    // The printer information can replace the default own key, but only with a single string that
    // is not empty; any other type or count leaves the default in force.
    if (SupportData* data = sheet->printerInfos != nullptr ? sheet->printerInfos->Find(static_cast<INT>(PrinterInfoId::NetExtKeyName)) : nullptr)
        if (data->type == static_cast<UINT>(SettingType::String) && data->valueCount <= 1 && data->value.text != nullptr &&
            data->value.text[0] != 0)
            ownKey = data->value.text;
    return lstrcmpiW(key, ownKey) == 0;
}

void AddListRow(HWND list, int row, const WCHAR* key, const WCHAR* value)
{
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = row;
    item.pszText = const_cast<LPWSTR>(key);
    item.lParam = row;
    // The list may place the item at another index than the one asked for, so the second column is
    // written to the index that comes back. A failed insert leaves out the value too.
    const auto at = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (at < 0)
        return;
    LVITEMW text{};
    text.iSubItem = 1;
    text.pszText = const_cast<LPWSTR>(value);
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&text));
}

// Takes the title from the string module; if that gives none, the column is still inserted with an
// empty title.
void InsertColumn(HWND list, int column, UINT titleId, int width, SheetContext* sheet)
{
    WCHAR title[kColumnTitleChars] = {};
    LoadSheetString(sheet, titleId, title, kColumnTitleChars);
    LVCOLUMNW record{};
    record.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    record.fmt = LVCFMT_LEFT;
    record.cx = width;
    record.pszText = title;
    record.iSubItem = column;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&record));
}

// Windows Vista is version 6.0. A failed version query counts as an older system, and the read at
// the page's opening is then skipped.
bool MajorVersionAtLeast6()
{
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    return GetVersionExW(&version) && version.dwMajorVersion >= 6;
}

// A control the page does not have is passed over, so the same code serves pages with fewer
// controls.
void EnableControl(HWND page, int id, bool enabled)
{
    if (HWND control = GetDlgItem(page, id))
        EnableWindow(control, enabled);
}

void ShowControl(HWND page, int id, bool shown)
{
    if (HWND control = GetDlgItem(page, id))
        ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
}

// Storage counts as available when it is set as an option or is standard on the printer. The
// option alone would miss printers that come with it.
bool JobStorageAvailable(SheetContext* sheet)
{
    return CurrentDword(sheet, static_cast<INT>(SettingId::OptionStorage)) != 0 ||
           GetPrinterInfoInt(sheet->printerInfos, PrinterInfoId::JobStorageStandard) != 0;
}

// A card kind without the card reader is no kind.
void DropCardKindWithoutReader(SheetContext* sheet)
{
    if (CurrentDword(sheet, static_cast<INT>(SettingId::OptionCardReader)) == 0 &&
        CurrentDword(sheet, static_cast<INT>(SettingId::OptionSecurePrint)) == 2)
        SetOption(sheet, SettingId::OptionSecurePrint, 0);
}

// Works in three passes whose order matters: enabling by the options, showing by the plug-ins
// found, and last the lock, which overrides the enabling.
void RefreshSecurePrintControls(HWND page, SheetContext* sheet)
{
    if (!JobStorageAvailable(sheet)) {
        EnableControl(page, kCardReaderId, false);
        EnableControl(page, kAnySecureKindId, true);
        EnableControl(page, kCryptoSettingsId, false);
        EnableControl(page, kCardKindId, false);
    } else {
        EnableControl(page, kCardReaderId, true);
        EnableControl(page, kCryptoSettingsId, true);
        // The card kind can be chosen only with the card reader set. The call below also resets a
        // stored card kind, so the value does not contradict the disabled control.
        EnableControl(page, kCardKindId, CurrentDword(sheet, static_cast<INT>(SettingId::OptionCardReader)) != 0);
        DropCardKindWithoutReader(sheet);
    }
    WCHAR path[MAX_PATH] = {};
    // Only the return value counts here; the path is not read, so both calls can share one buffer.
    const bool card = GetCardPluginPath(sheet->printer, nullptr, path, MAX_PATH) != 0;
    ShowControl(page, kCardReaderId, card);
    ShowControl(page, kCardKindId, card);
    ShowControl(page, kCryptoSettingsId, GetCryptoPluginPath(sheet->printer, nullptr, path, MAX_PATH, TRUE) != 0);
    // Must stay last: a locked sheet disables all four controls whatever the passes above enabled.
    if (sheet->locked != 0)
        for (int id : {kCardReaderId, kAnySecureKindId, kCryptoSettingsId, kCardKindId})
            EnableControl(page, id, false);
}

}  // namespace

// Finds the DLL name in two steps: the Capability section maps the driver's name to a section, and
// that section's NetExtDll names the file. With the driver mapped to S and NetExtDll=x.dll under
// [S], the result is x.dll in the system folder. The caller owns the module, and both callers here
// hand it to a PluginModule.
HMODULE LoadNetExtPlugin(const WCHAR*, SheetContext* sheet)
{
    WCHAR path[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    // Leaves room for the backslash and the terminator. The array starts zeroed, so the path is
    // still a proper string once the backslash is set.
    if (length == 0 || length + 1 >= MAX_PATH || sheet == nullptr || sheet->printerInfo == nullptr)
        return nullptr;
    path[length] = u'\\';
    const WCHAR* ini = DriverFileTable(sheet->printer, sheet->printerInfo).FindFile(static_cast<UINT>(FileKind::CapabilityIni));
    if (ini == nullptr || GetFileAttributesW(ini) == INVALID_FILE_ATTRIBUTES || sheet->printerInfo->pDriverName == nullptr)
        return nullptr;
    WCHAR section[MAX_PATH] = {};
    GetPrivateProfileStringW(u"Capability", sheet->printerInfo->pDriverName, u"", section, MAX_PATH - 1, ini);
    WCHAR dll[kAnsiNameBytes] = {};
    // An unlisted driver, an empty DLL name or a path that would not fit each end in null, so a
    // cut-off path is not loaded.
    if (section[0] == 0 || GetPrivateProfileStringW(section, u"NetExtDll", u"", dll, kAnsiNameBytes, ini) == 0 ||
        FAILED(StringCchCatW(path, MAX_PATH, dll)))
        return nullptr;
    return LoadLibraryW(path);
}

// Both routes end with an INI path, and the options are then read from that file. If a step on the
// way fails, the function returns before any option is touched.
void AutoReadPrinterOptions(SheetContext* sheet, HWND page)
{
    if (sheet == nullptr || sheet->printerInfo == nullptr || sheet->table == nullptr)
        return;
    char name[kAnsiNameBytes];
    AnsiPrinterName(sheet, name);
    WCHAR ini[MAX_PATH] = {};
    if (IsUsbPort(sheet->printerInfo)) {
        if (!ReadThroughUsbReader(sheet, name, ini))
            return;
    } else {
        PluginModule plugin(LoadNetExtPlugin(nullptr, sheet));
        auto readAtOpen = Named<ReadAtOpenProc>(plugin.Get(), sheet, kStringReadAtOpen);
        // Each test relies on the ones before it: the plug-in must serve the printer before it is
        // asked to read, and its INI path is taken only after the read returned 1.
        if (plugin.Get() == nullptr || !ServesPrinter(plugin.Get(), sheet, name, false) || readAtOpen == nullptr ||
            readAtOpen(name, page, 0, 0, kReadAtOpenFlags) != 1 || !PluginIniPath(plugin.Get(), sheet, name, ini))
            return;
    }
    // Passes false, so the bit 4 option keeps its value here; the button's read sets it as well.
    ApplyInstalledValue(sheet, InstalledValue(sheet, ini), false);
    // The options read are the sheet's until OK stores them; nothing is reported applied here.
    sheet->table->changeCount = 0;
}

void FillOptionList(HWND page, const WCHAR* section, const WCHAR* ini, SheetContext* sheet)
{
    HWND list = GetDlgItem(page, kOptionListId);
    if (list == nullptr)
        return;
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    WCHAR keys[kKeyListChars] = {};
    // With a null key the call returns the section's key names one after another, each ended by a
    // zero, with one more zero after the last.
    if (GetPrivateProfileStringW(section, nullptr, u"", keys, kKeyListChars, ini) == 0)
        return;
    int row = 0;
    // Steps over each name and its zero. For the keys A and BC the offsets are 0, 2 and 5, and the
    // zero at 5 ends the loop.
    for (const WCHAR* key = keys; *key != 0; key += lstrlenW(key) + 1) {
        WCHAR value[kValueChars] = {};
        GetPrivateProfileStringW(section, key, u"", value, kValueChars, ini);
        // Tested before the empty value, so a hidden key without a value is skipped and does not
        // end the list.
        if (IsHiddenKey(sheet, key))
            continue;
        if (value[0] == 0)
            return;
        const WCHAR* label = key;
        // Cuts the value at its commas in place. For key K with "a,b" the rows are K with a, then
        // a blank label with b; "a,,b" also gives a row with an empty value between them.
        for (WCHAR* part = value;;) {
            WCHAR* comma = part;
            while (*comma != 0 && *comma != u',')
                ++comma;
            // Must be noted before the comma is overwritten with zero; afterwards every part would
            // look like the last one.
            const bool last = *comma == 0;
            *comma = 0;
            AddListRow(list, row++, label, part);
            label = u" ";
            if (last)
                break;
            part = comma + 1;
        }
    }
}

LRESULT CALLBACK OptionListProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != SheetMsg::InitControl)
        return 0;
    SheetContext* sheet = CmnGetSheetContext(dialog);
    HWND list = GetDlgItem(dialog, static_cast<int>(CmnGetControlId(dialog, message, wParam, lParam)));
    if (sheet == nullptr || list == nullptr)
        return 0;
    // The columns go in once, at the control's start, and column 0 must come first so that the
    // value column can take position 1.
    InsertColumn(list, 0, kStringKeyColumn, 170, sheet);
    InsertColumn(list, 1, kStringValueColumn, 280, sheet);
    return 0;
}

LRESULT CALLBACK ReadOptionsBtnProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message != SheetMsg::InitControl && message != SheetMsg::RefreshControl && message != WM_COMMAND)
        return 0;
    SheetContext* sheet = CmnGetSheetContext(dialog);
    if (sheet == nullptr || sheet->printerInfo == nullptr || sheet->table == nullptr)
        return 0;
    // The start leaves before a plug-in is loaded here, because AutoReadPrinterOptions picks its
    // own route and loads what it needs.
    if (message == SheetMsg::InitControl) {
        if (MajorVersionAtLeast6())
            AutoReadPrinterOptions(sheet, dialog);
        return 0;
    }
    // Loaded again for each refresh and each press, and unloaded on return, so no plug-in stays in
    // the process between messages.
    PluginModule plugin(LoadNetExtPlugin(nullptr, sheet));
    char name[kAnsiNameBytes];
    AnsiPrinterName(sheet, name);
    if (message == SheetMsg::RefreshControl) {
        const bool loaded = plugin.Get() != nullptr;
        const bool enabled = loaded && ServesPrinter(plugin.Get(), sheet, name, true);
        // Without a plug-in the controls are hidden; with one that does not serve this printer
        // they are shown but disabled.
        for (int id : kReaderControls) {
            ShowControl(dialog, id, loaded);
            if (loaded)
                EnableControl(dialog, id, enabled);
        }
        return 0;
    }
    if (plugin.Get() == nullptr)
        return 0;
    auto read = Named<ReadProc>(plugin.Get(), sheet, kStringRead);
    WCHAR ini[MAX_PATH] = {};
    // The list and the options change only after a read that returned 1 and gave an INI path;
    // otherwise both stay as they were.
    if (read != nullptr && read(name, dialog, 0, 0) == 1 && PluginIniPath(plugin.Get(), sheet, name, ini)) {
        FillOptionList(dialog, sheet->printerInfo->pPrinterName, ini, sheet);
        ApplyInstalledValue(sheet, InstalledValue(sheet, ini), true);
    }
    // A press returns 1 once the plug-in has loaded, even when the read failed.
    return 1;
}

LRESULT CALLBACK DeviceOptionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Runs first, so the checks below see the options as the check box's own handler left them.
    const LRESULT result = CmnCheckBoxProc(dialog, message, wParam, lParam);
    if (message != WM_COMMAND && message != SheetMsg::RefreshControl)
        return result;
    SheetContext* sheet = CmnGetSheetContext(dialog);
    if (sheet == nullptr || sheet->table == nullptr)
        return result;
    if (message == WM_COMMAND) {
        // After a click that leaves no job storage, the options that need it are cleared; with
        // storage, only a card kind without its reader is dropped.
        if (!JobStorageAvailable(sheet)) {
            SetOption(sheet, SettingId::OptionCardReader, 0);
            SetOption(sheet, SettingId::OptionSecurePrint, 0);
        } else {
            DropCardKindWithoutReader(sheet);
        }
        return result;
    }
    RefreshSecurePrintControls(dialog, sheet);
    return result;
}
