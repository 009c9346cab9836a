// An imported ".xmd" file comes from anywhere: arbitrary bytes are imported as a saved set
// into a document sheet of the installed package. Whatever the file holds, the sheet's user
// sets keep distinct numbers of 2000 to 2999 and distinct names of at most 31 characters,
// never more of them than the printer allows, and the saved-sets store holds exactly them.
#include <compstui.h>
#include <winddiui.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/constraints/sheet_context.h"
#include "common/database/driver_file_table.h"
#include "common/devmode/setting_table.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "common/stores/setting_store.h"
#include "tests/fuzz/fuzz_file.h"
#include "tests/fuzz/fuzz_printer.h"
#include "tests/host/user32/dialog_template_builder.h"
#include "ui/controls/control_types.h"
#include "ui/entry/driver_exports.h"
#include "ui/entry/extension_registry.h"
#include "ui/features/page_handlers.h"
#include "ui/features/saved_sets.h"

namespace {
constexpr const char16_t* kImportPath = u"C:\\fuzz\\import.xmd";

HANDLE g_printer = nullptr;
PRINTER_INFO_2W* g_info = nullptr;
DOCUMENTPROPERTYHEADER g_header{};
PROPSHEETUI_INFO g_ui{};
SheetContext* g_sheet = nullptr;
PageRecord g_record{};
HWND g_dialog = nullptr;
const WCHAR* g_store = nullptr;
std::string g_importFile;   // the Linux path of kImportPath

LONG_PTR CALLBACK IgnoringComPropSheet(HANDLE, UINT, LPARAM, LPARAM) { return 1; }
INT_PTR CALLBACK NoDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

std::vector<SettingBlock*> UserSets()
{
    std::vector<SettingBlock*> sets;
    SettingGroup* group = g_sheet->table->FindGroup(kCategoryDocument);
    for (INT i = 0; group != nullptr && i < group->count; ++i)
        if ((group->blocks[i]->flags & kSavedSetFlag) != 0)
            sets.push_back(group->blocks[i]);
    return sets;
}

void Check(const std::vector<SettingBlock*>& sets)
{
    std::set<UINT> numbers;
    std::set<std::u16string> names;
    for (SettingBlock* set : sets) {
        const std::u16string name(set->name);
        if (set->number < kFirstSavedSetNumber || set->number > kLastSavedSetNumber || name.size() > 31 ||
            !numbers.insert(set->number).second || !names.insert(name).second)
            __builtin_trap();
    }
    if (static_cast<INT>(sets.size()) > SavedSetLimit(g_sheet))
        __builtin_trap();
    SettingStore store(g_sheet->definitions, g_store);
    if (store.CountBlocks(kCategoryDocument, nullptr, 0) != sets.size())
        __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterExtensions();
    RegisterControlTypes();
    g_printer = InstallFuzzPrinter();
    g_info = QueryPrinterInfo2(g_printer);
    g_store = DriverFileTable(g_printer, g_info).FindFile(static_cast<UINT>(FileKind::SavedSets));
    std::filesystem::create_directories(std::filesystem::path(host::LinuxPathOf(g_store)).parent_path());
    // In the printer's sandbox (WriteFuzzFile would make a new one).
    CreateDirectoryW(u"C:\\fuzz", nullptr);
    g_importFile = host::LinuxPathOf(kImportPath);
    g_header.cbSize = sizeof(g_header);
    g_header.hPrinter = g_printer;
    g_header.pszPrinterName = const_cast<LPWSTR>(kFuzzPrinterName);
    g_ui.cbSize = sizeof(g_ui);
    g_ui.Version = 0x100;
    g_ui.Reason = PROPSHEETUI_REASON_INIT;
    g_ui.hComPropSheet = reinterpret_cast<HANDLE>(0x5EE7);
    g_ui.pfnComPropSheet = IgnoringComPropSheet;
    g_ui.lParamInit = reinterpret_cast<LPARAM>(&g_header);
    DrvDocumentPropertySheets(&g_ui, 0);
    g_sheet = reinterpret_cast<SheetContext*>(g_ui.UserData);
    if (g_sheet == nullptr)
        __builtin_trap();
    // The saved-set dialog: its record names the sheet, and it holds the set selector.
    testing_support::DialogTemplateBuilder page(true, WS_POPUP, u"Saved sets");
    g_dialog = CreateDialogIndirectParamW(nullptr, page.Template(), nullptr, NoDialogProc, 0);
    g_record = MakeDialogRecord(kSetManagerDialogId, g_sheet);
    SetWindowLongPtrW(g_dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&g_record));
    CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 100, 100, g_dialog,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSetSelectorId)), nullptr, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteFileBytes(g_importFile, data, size);
    // Twice: the second import of the same file meets the name of the first.
    for (int i = 0; i < 2; ++i) {
        host::AnswerNextFileDialog(kImportPath);
        ImportSetBtnProc(g_dialog, WM_COMMAND, MAKEWPARAM(20009, BN_CLICKED), 0);
        Check(UserSets());
    }
    for (SettingBlock* set : UserSets())
        g_sheet->table->RemoveBlock(set);
    SaveSetsToFile(g_sheet);
    return 0;
}
