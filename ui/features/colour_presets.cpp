// The colour page's preset combo box (1128), which offers the colour-matching INI's colour and
// gamma presets and keeps the document's choice in settings 195 and 196, and the colour sample
// button (1355), which starts the separately installed tool from the folder the registry names.
#include "ui/features/colour_presets.h"

#include <shellapi.h>
#include <winreg.h>

#include <strsafe.h>

#include "common/constraints/sheet_context.h"
#include "common/database/driver_file_table.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_table.h"
#include "common/services/codecs.h"
#include "common/services/memory.h"
#include "common/stores/devopt_store.h"
#include "ui/controls/handler_common.h"
#include "ui/controls/type_handlers.h"
#include "ui/entry/context_slots.h"
#include "ui/features/page_handlers.h"
#include "ui/features/saved_sets.h"

namespace {

// FillPresets reads the INI's numbered entries into a ColourPresetTable kept in a sheet slot and
// gives each combo entry an index: colours from 0, gammas from colourCount on. ShowChoice and
// TakeChoice translate between that index and the stored pair of kind and id, so both depend on
// InitControl having built the table. The button shares none of this: it goes from the capability
// INI to a registry key, from there to a folder, and starts the tool in it.
constexpr UINT kPresetComboId = 1128;
constexpr UINT kPresetLabelId = 1126;
constexpr UINT kToolFailedString = 1770;
constexpr int kNameReadChars = 512;
constexpr int kSectionChars = 32;
constexpr int kMessageChars = 260;
// Zeroed bytes behind the value keep the folder text terminated even if the registry holds it
// without a NUL.
constexpr DWORD kValueSlack = 12;
constexpr WCHAR kToolFile[] = u"Hueboard.exe";

// The INI key of a section's n-th entry: the name followed by n in decimal.
void NumberedKey(const WCHAR* name, INT n, WCHAR* key, int capacity)
{
    // Twelve characters fit the longest INT: a sign, ten digits and the NUL.
    WCHAR digits[12];
    IntToText(n, digits);
    StringCchCopyW(key, static_cast<size_t>(capacity), name);
    StringCchCatW(key, static_cast<size_t>(capacity), digits);
}

// Entry n leads to its name by way of its id: if SettingID2 holds 7, the name is read from
// SettingName7. The caller must keep n within the ids array, since the id is stored at ids[n]. A
// preset without a name still gives TRUE, with empty text.
BOOL ReadPresetEntry(HANDLE printer, const WCHAR* section, UINT n, WCHAR* name, UINT capacity, SHORT* ids)
{
    WCHAR ini[MAX_PATH] = {};
    if (!GetCcmInfoFilePath(printer, ini))
        return FALSE;
    WCHAR key[32];
    NumberedKey(u"SettingID", static_cast<INT>(n), key, 32);
    // -1 is the default for an absent key and so marks the end of the entries; it cannot be used
    // as an id.
    const INT id = static_cast<INT>(GetPrivateProfileIntW(section, key, -1, ini));
    if (id == -1)
        return FALSE;
    ids[n] = static_cast<SHORT>(id);
    NumberedKey(u"SettingName", id, key, 32);
    WCHAR text[kNameReadChars] = {};
    GetPrivateProfileStringW(section, key, u"", text, kNameReadChars, ini);
    // lstrcpynW counts the terminator, so at most one character less than the smaller limit is
    // copied.
    if (name != nullptr && capacity > 0)
        lstrcpynW(name, text, static_cast<int>(capacity < kPresetNameChars ? capacity : kPresetNameChars));
    return TRUE;
}

ColourPresetTable* PresetTable(SheetContext* sheet)
{
    // Gives null until FillPresets has set up the slot, and callers have to test for it.
    const ContextSlot* slot = FindContextSlot(sheet->slots, static_cast<UINT>(SheetSlotId::ColourPresets));
    return slot != nullptr ? reinterpret_cast<ColourPresetTable*>(slot->value) : nullptr;
}

void AddPreset(HWND combo, const WCHAR* name, LPARAM data)
{
    // The data is attached through the index the combo returns. A negative result means nothing
    // was added, so there is no item to label.
    const LRESULT index = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    if (index >= 0)
        SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), data);
}

LRESULT FillPresets(const ControlCall& call)
{
    SheetContext* sheet = call.sheet;
    ColourPresetTable* table = PresetTable(sheet);
    // The table is made once per sheet; a later InitControl finds it and fills it again.
    if (table == nullptr) {
        if (AddContextSlot(&sheet->slots, static_cast<UINT>(SheetSlotId::ColourPresets), FreeSlotValue) == kSlotNotAdded)
            return 0;
        table = static_cast<ColourPresetTable*>(MemAlloc(GMEM_ZEROINIT, sizeof(ColourPresetTable)));
        if (table == nullptr)
            return 0;
        SetSheetSlot(sheet, SheetSlotId::ColourPresets, reinterpret_cast<ULONG_PTR>(table));
    }
    WCHAR ini[MAX_PATH] = {};
    GetCcmInfoFilePath(sheet->printer, ini);
    // An INI path that could not be found is still empty here and gives zero counts, which leads
    // to the hidden controls below.
    const UINT colours = ini[0] != 0 ? GetPrivateProfileIntW(u"Color", u"SettingNum", 0, ini) : 0;
    const UINT gammas = ini[0] != 0 ? GetPrivateProfileIntW(u"Gamma", u"SettingNum", 0, ini) : 0;
    // With no presets to offer, the label goes together with the combo box, and both are disabled
    // as well as hidden.
    if (colours == 0 && gammas == 0) {
        for (UINT id : {kPresetLabelId, kPresetComboId})
            if (HWND control = GetDlgItem(call.dialog, static_cast<int>(id))) {
                ShowWindow(control, SW_HIDE);
                EnableWindow(control, FALSE);
            }
        return 1;
    }
    HWND combo = call.control;
    // Empties the combo before refilling, so a second InitControl does not double the entries.
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    WCHAR name[kPresetNameChars + 1] = {};
    UINT n = 0;
    for (; n < colours && n < kMaxColourPresets; ++n) {
        // The first entry that cannot be read ends the list, so the count recorded may be lower
        // than SettingNum, but the ids before it have no gaps.
        if (!ReadColourPresetEntries(sheet->printer, n, name, kPresetNameChars + 1, table->colourIds))
            break;
        AddPreset(combo, name, static_cast<LPARAM>(n));
    }
    // Has to be final before the gamma loop, which numbers its entries from here: after three
    // colours the first gamma gets 3.
    table->colourCount = n;
    UINT g = 0;
    for (; g < gammas && g < kMaxColourPresets; ++g) {
        if (!ReadGammaPresetEntries(sheet->printer, g, name, kPresetNameChars + 1, table->gammaIds))
            break;
        AddPreset(combo, name, static_cast<LPARAM>(table->colourCount + g));
    }
    table->gammaCount = g;
    WritePrivateProfileStringW(u"Config", u"Update", u"0", ini);
    return table->colourCount + table->gammaCount != 0 ? 1 : 0;
}

LRESULT ShowChoice(const ControlCall& call, ColourPresetTable* table)
{
    SheetContext* sheet = call.sheet;
    // Narrowed to SHORT so that it compares equal to the table's ids, which are SHORT too.
    const auto id = static_cast<SHORT>(CurrentDword(sheet, static_cast<INT>(SettingId::CcmPresetId)));
    LRESULT entry = -1;
    // Kind 1 means a gamma preset and any other value a colour preset. The same id may occur in
    // both lists, so the kind decides which one is searched.
    if (CurrentDword(sheet, static_cast<INT>(SettingId::CcmPresetKind)) == 1) {
        for (UINT g = 0; g < table->gammaCount && entry < 0; ++g)
            if (table->gammaIds[g] == id)
                entry = static_cast<LRESULT>(table->colourCount + g);
    } else {
        for (UINT c = 0; c < table->colourCount && entry < 0; ++c)
            if (table->colourIds[c] == id)
                entry = static_cast<LRESULT>(c);
    }
    // The document's preset is not on offer. The first entry takes its place, and the settings are
    // rewritten so that they agree with what the combo shows.
    if (entry < 0 && sheet->table != nullptr) {
        if (table->colourCount != 0) {
            sheet->table->SetCurrentDword(static_cast<INT>(SettingId::CcmPresetKind), 0);
            sheet->table->SetCurrentDword(static_cast<INT>(SettingId::CcmPresetId), static_cast<DWORD>(table->colourIds[0]));
        } else if (table->gammaCount != 0) {
            sheet->table->SetCurrentDword(static_cast<INT>(SettingId::CcmPresetKind), 1);
            sheet->table->SetCurrentDword(static_cast<INT>(SettingId::CcmPresetId), static_cast<DWORD>(table->gammaIds[0]));
        }
        // Right for either list: with no colours, colourCount is 0 and the first gamma stands at
        // position 0.
        entry = 0;
    }
    // The entry number is used as the position in the combo, which holds only while items stay in
    // the order they were added.
    SendMessageW(call.control, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
    // The choice can be changed only while the colour-matching setting is 3.
    EnableWindow(call.control, CurrentDword(sheet, static_cast<INT>(SettingId::ColorMatching)) == 3);
    return 1;
}

LRESULT TakeChoice(const ControlCall& call, ColourPresetTable* table)
{
    const LRESULT index = SendMessageW(call.control, CB_GETCURSEL, 0, 0);
    // A negative index means nothing is selected, and the settings stay unchanged.
    if (index < 0 || call.sheet->table == nullptr)
        return 0;
    const auto d = static_cast<UINT>(SendMessageW(call.control, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    SettingTable* settings = call.sheet->table;
    // The first comparison guards the unsigned subtraction, which would wrap for a colour entry.
    // With 3 colours and 2 gammas, d = 4 gives gammaIds[1], and d = 5 matches neither branch and
    // changes nothing.
    if (d >= table->colourCount && d - table->colourCount < table->gammaCount) {
        settings->SetCurrentDword(static_cast<INT>(SettingId::CcmPresetKind), 1);
        settings->SetCurrentDword(static_cast<INT>(SettingId::CcmPresetId),
                                  static_cast<DWORD>(table->gammaIds[d - table->colourCount]));
    } else if (d < table->colourCount) {
        settings->SetCurrentDword(static_cast<INT>(SettingId::CcmPresetKind), 0);
        settings->SetCurrentDword(static_cast<INT>(SettingId::CcmPresetId), static_cast<DWORD>(table->colourIds[d]));
    }
    return 0;
}

// The tool's folder from the registry, as a text value only; NULL (nothing allocated) otherwise.
WCHAR* ReadInstallFolder(const WCHAR* keyPath)
{
    HKEY key = nullptr;
    if (RegOpenKeyW(HKEY_LOCAL_MACHINE, keyPath, &key) != ERROR_SUCCESS)
        return nullptr;
    DWORD type = 0;
    DWORD size = 0;
    WCHAR* folder = nullptr;
    // Asks for type and size first. Anything other than REG_SZ, or a value too short for one
    // character, gives no folder.
    if (RegQueryValueExW(key, u"Install", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ &&
        size >= sizeof(WCHAR)) {
        folder = static_cast<WCHAR*>(MemAlloc(GMEM_ZEROINIT, size + kValueSlack));
        DWORD read = size;
        // The value may change between the two calls, so type and content are checked again. The
        // size passed excludes the slack, which therefore stays zero.
        if (folder != nullptr && (RegQueryValueExW(key, u"Install", nullptr, &type, reinterpret_cast<LPBYTE>(folder),
                                                   &read) != ERROR_SUCCESS ||
                                  type != REG_SZ || folder[0] == 0)) {
            MemFree(folder);
            folder = nullptr;
        }
    }
    RegCloseKey(key);
    // The caller owns the folder text and releases it with MemFree.
    return folder;
}

// The tool by its full path in the folder, only when it is there: never a name the search path resolves.
bool StartTool(HWND dialog, const WCHAR* folder)
{
    WCHAR path[MAX_PATH] = {};
    StringCchCopyW(path, MAX_PATH, folder);
    const int length = lstrlenW(path);
    // A backslash is added only where the folder does not end in one, so "C:\Tools" and
    // "C:\Tools\" give the same path. A path too long for the buffer ends the attempt instead of
    // running a shortened name.
    if (length == 0 || (path[length - 1] != u'\\' && FAILED(StringCchCatW(path, MAX_PATH, u"\\"))) ||
        FAILED(StringCchCatW(path, MAX_PATH, kToolFile)))
        return false;
    // A directory that bears the tool's name is refused like an absent file.
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(dialog, u"open", path, nullptr, folder, SW_SHOWNORMAL));
    // ShellExecuteW reports success with a value above 32; lower ones are error codes.
    return result > 32;
}

void ShowToolFailure(HWND dialog, SheetContext* sheet)
{
    WCHAR text[kMessageChars] = {};
    LoadSheetString(sheet, kToolFailedString, text, kMessageChars);
    MessageBoxW(dialog, text, nullptr, MB_ICONEXCLAMATION);
}

}  // namespace

BOOL ReadColourPresetEntries(HANDLE printer, UINT n, WCHAR* name, UINT capacity, SHORT* ids)
{
    return ReadPresetEntry(printer, u"Color", n, name, capacity, ids);
}

BOOL ReadGammaPresetEntries(HANDLE printer, UINT n, WCHAR* name, UINT capacity, SHORT* ids)
{
    return ReadPresetEntry(printer, u"Gamma", n, name, capacity, ids);
}

// Works in two steps: the driver's name is a key in the Capability section whose value names
// another section, and that section holds the registry path. With a null buffer it only tells
// whether a path is configured, which is how the button decides on being enabled.
BOOL GetHueboardRegPath(SheetContext* sheet, WCHAR* buffer, UINT capacity)
{
    if (sheet == nullptr || sheet->printerInfo == nullptr || sheet->printerInfo->pDriverName == nullptr)
        return FALSE;
    const WCHAR* ini = DriverFileTable(sheet->printer, sheet->printerInfo).FindFile(static_cast<UINT>(FileKind::CapabilityIni));
    if (ini == nullptr)
        return FALSE;
    WCHAR section[kSectionChars] = {};
    if (GetPrivateProfileStringW(u"Capability", sheet->printerInfo->pDriverName, u"", section, kSectionChars, ini) == 0)
        return FALSE;
    WCHAR path[kHueboardPathChars + 1] = {};
    if (GetPrivateProfileStringW(section, u"HueboardRegPath", u"", path, kHueboardPathChars + 1, ini) == 0)
        return FALSE;
    // A path longer than the buffer is cut to capacity - 1 characters, and the result is still
    // TRUE.
    if (buffer != nullptr && capacity > 0)
        lstrcpynW(buffer, path, static_cast<int>(capacity));
    return TRUE;
}

LRESULT CALLBACK ColourPresetComboProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Other messages are turned away before any sheet or control is looked up.
    if (message != SheetMsg::InitControl && message != SheetMsg::RefreshControl && message != WM_COMMAND)
        return 0;
    ControlCall call;
    if (!LoadControlCall(dialog, message, wParam, lParam, &call) || call.control == nullptr)
        return 0;
    // Must be handled ahead of the table test below, because this is the message that creates the
    // table.
    if (message == SheetMsg::InitControl)
        return FillPresets(call);
    ColourPresetTable* table = PresetTable(call.sheet);
    if (table == nullptr)
        return 0;
    if (message == SheetMsg::RefreshControl)
        return ShowChoice(call, table);
    // Of the combo's notifications only a changed selection is stored; opening or closing the list
    // leaves the settings alone.
    return HIWORD(wParam) == CBN_SELCHANGE ? TakeChoice(call, table) : 0;
}

LRESULT CALLBACK HueboardBtnProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Everything but setup and the click keeps the common button behaviour.
    if (message != SheetMsg::InitControl && message != WM_COMMAND)
        return CmnButtonProc(dialog, message, wParam, lParam);
    SheetContext* sheet = CmnGetSheetContext(dialog);
    const UINT id = CmnGetControlId(dialog, message, wParam, lParam);
    if (message == SheetMsg::InitControl) {
        // The button is enabled only for a driver whose INI names a registry path. Whether the
        // tool is installed shows only on the click.
        if (HWND button = GetDlgItem(dialog, static_cast<int>(id)))
            EnableWindow(button, GetHueboardRegPath(sheet, nullptr, 0));
        return 0;
    }
    WCHAR keyPath[MAX_PATH] = {};
    bool started = false;
    // No path, no folder and a failed start all leave started false, so the user gets the same
    // message for each.
    if (GetHueboardRegPath(sheet, keyPath, MAX_PATH)) {
        if (WCHAR* folder = ReadInstallFolder(keyPath)) {
            started = StartTool(dialog, folder);
            MemFree(folder);
        }
    }
    if (!started)
        ShowToolFailure(dialog, sheet);
    return 0;
}
