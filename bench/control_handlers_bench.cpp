// The control-type handlers on the package's preference pages: every control of
// every page initialised and filled as a sheet's first showing does it, and one
// paper-size change with its conflict check. The framework's dialog procedure is not
// in the loop: each control's bound handler is called as the dispatcher calls it.
#include <benchmark/benchmark.h>

#include <vector>

#include "common/constraints/conflict_checker.h"
#include "common/constraints/sheet_context.h"
#include "common/database/constant_view.h"
#include "common/database/definition_views.h"
#include "common/database/driver_data.h"
#include "common/database/driver_file_table.h"
#include "common/database/hook_registry.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_table.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "common/services/resources.h"
#include "common/services/system_wrappers.h"
#include "host/testing.h"
#include "ui/controls/control_types.h"

namespace {

constexpr INT kPaperList = 1003;

// A window class for each control class the host does not serve, so the templates can be made.
void RegisterMissingClasses()
{
    for (const char16_t* name : {u"QEL_LAYOUTPREVIEW_CTL", u"QEL_WATERMARK_CTL", u"QEL_REGION_CTL", u"QEL_BITMAP_CTL",
                                 u"msctls_updown32", u"msctls_trackbar32"}) {
        WNDCLASSW existing = {};
        if (GetClassInfoW(nullptr, name, &existing))
            continue;
        WNDCLASSW placeholder = {};
        placeholder.lpfnWndProc = DefWindowProcW;
        placeholder.lpszClassName = name;
        RegisterClassW(&placeholder);
    }
}

struct BenchSheet {
    HANDLE printer = nullptr;
    PRINTER_INFO_2W* info = nullptr;
    HMODULE dialogs = nullptr;
    DefinitionView* definitions = nullptr;
    ResourceView* resources = nullptr;
    PrinterInfoView* infos = nullptr;
    ConstantView* constants = nullptr;
    ConflictChecker* checker = nullptr;
    SettingTable* table = nullptr;
    SheetContext sheet{};
    PageRecord page{};
    HWND frame = nullptr;

    BenchSheet()
    {
        host::MakeFreshSandbox();
        host::ResetHost();
        host::DriverPackage package;
        package.driverName = u"ZBN36 Colour Laser";
        package.sourceDir = ZBN36_PACKAGE_SOURCE_DIR;
        package.buildDir = ZBN36_PACKAGE_BUILD_DIR;
        package.dataFile = u"ZBN36.XML";
        host::InstallDriverPackage(package);
        host::PrinterSetup printerSetup;
        printerSetup.name = u"Bench Printer";
        printerSetup.driverName = package.driverName;
        host::AddPrinter(printerSetup);
        OpenPrinterW(const_cast<LPWSTR>(u"Bench Printer"), &printer, nullptr);
        info = QueryPrinterInfo2(printer);
        const DriverFileTable files(printer, info);
        dialogs = LoadModule(files.FindFile(static_cast<UINT>(FileKind::DialogModule)));
        HMODULE strings = LoadModule(files.FindFile(static_cast<UINT>(FileKind::StringModule)));
        ClearRegistries();
        RegisterControlTypes();
        definitions = new DefinitionView(printer, info);
        resources = new ResourceView(printer, info);
        infos = new PrinterInfoView(printer, info);
        constants = new ConstantView(printer, info, strings, dialogs, 0);
        checker = new ConflictChecker(printer, info);
        table = new SettingTable(definitions);
        definitions->BuildDependents(resources);
        resources->BindHandlers();
        table->AddBlock(BuildSettingBlock(definitions, kCategoryDocument, kWorkingBlock), nullptr, 0);
        table->Select(kCategoryDocument, kWorkingBlock);
        sheet.printer = printer;
        sheet.printerInfo = info;
        sheet.dialogModule = dialogs;
        sheet.stringModule = strings;
        sheet.definitions = definitions;
        sheet.resources = resources;
        sheet.printerInfos = infos;
        sheet.constants = constants;
        sheet.checker = checker;
        sheet.table = table;
        page.size = sizeof(PageRecord);
        page.owner = &sheet;
        RegisterMissingClasses();
        // The pages are child dialogs of the sheet's frame.
        frame = CreateWindowExW(0, u"Static", u"Sheet", WS_POPUP, 0, 0, 600, 500, nullptr, nullptr, nullptr, nullptr);
    }
    ~BenchSheet()
    {
        DestroyWindow(frame);
        delete table;
        delete checker;
        delete constants;
        delete infos;
        delete resources;
        delete definitions;
        ClosePrinter(printer);
        MemFree(info);
        FreeAllDriverData();
        ClearRegistries();
    }

    HWND OpenPage(WORD id)
    {
        DWORD size = 0;
        const DLGTEMPLATE* bytes = GetDialogTemplate(dialogs, id, &size);
        if (bytes == nullptr)
            return nullptr;
        HWND window = CreateDialogIndirectParamW(nullptr, bytes, frame,
                                                 [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
        if (window != nullptr)
            SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(&page));
        return window;
    }

    // What a page's first showing asks of every control: init, then refresh.
    static BOOL CALLBACK FillControl(HWND control, LPARAM context)
    {
        auto* self = reinterpret_cast<BenchSheet*>(context);
        const INT id = GetDlgCtrlID(control);
        ResourceData* record = self->resources->Find(id);
        if (record == nullptr || record->handler == nullptr)
            return TRUE;
        HWND dialog = GetParent(control);
        const auto sheetParam = reinterpret_cast<LPARAM>(&self->sheet);
        record->handler(dialog, SheetMsg::InitControl, static_cast<WPARAM>(id), sheetParam);
        record->handler(dialog, SheetMsg::RefreshControl, static_cast<WPARAM>(id), sheetParam);
        return TRUE;
    }
};

}  // namespace

static void BM_PreferencePagesFilled(benchmark::State& state)
{
    BenchSheet bench;
    WORD pages[10] = {};
    const UINT count = GetPreferencePages(bench.printer, bench.info, pages);
    for (auto _ : state) {
        for (UINT i = 0; i < count; ++i) {
            HWND page = bench.OpenPage(pages[i]);
            if (page == nullptr) {
                state.SkipWithError("a page template could not be made");
                return;
            }
            EnumChildWindows(page, BenchSheet::FillControl, reinterpret_cast<LPARAM>(&bench));
            DestroyWindow(page);
        }
        bench.table->changeCount = 0;
    }
    state.counters["pages"] = count;
}
BENCHMARK(BM_PreferencePagesFilled)->Unit(benchmark::kMillisecond);

static void BM_PaperSizeChangeChecked(benchmark::State& state)
{
    BenchSheet bench;
    HWND page = bench.OpenPage(10001);
    HWND list = page != nullptr ? GetDlgItem(page, kPaperList) : nullptr;
    ResourceData* record = bench.resources->Find(kPaperList);
    if (list == nullptr || record == nullptr || record->handler == nullptr) {
        state.SkipWithError("no paper-size list on the first page");
        return;
    }
    const auto sheetParam = reinterpret_cast<LPARAM>(&bench.sheet);
    record->handler(page, SheetMsg::InitControl, kPaperList, sheetParam);
    const LRESULT items = SendMessageW(list, CB_GETCOUNT, 0, 0);
    if (items < 2) {
        state.SkipWithError("the paper-size list has fewer than two sizes");
        return;
    }
    LRESULT item = 0;
    for (auto _ : state) {
        item = (item + 1) % 2;
        SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
        benchmark::DoNotOptimize(
            record->handler(page, WM_COMMAND, MAKEWPARAM(kPaperList, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list)));
        bench.table->changeCount = 0;
    }
    state.counters["sizes"] = static_cast<double>(items);
    DestroyWindow(page);
}
BENCHMARK(BM_PaperSizeChangeChecked)->Unit(benchmark::kMicrosecond);
