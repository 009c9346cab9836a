// The control-type handlers on the package's preference pages, through the page
// framework's dialog procedure: every page made from its template and initialised
// (each control's init and refresh), and one paper-size change with its conflict
// check and the refresh of the controls that show the changed settings.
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
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "common/services/resources.h"
#include "common/services/system_wrappers.h"
#include "host/testing.h"
#include "ui/controls/control_types.h"
#include "ui/controls/page_framework.h"

namespace {

// Dialog control id of the paper-size combo box, looked up on page 10001.
constexpr INT kPaperList = 1003;

// A window class for each control class the host does not serve, so the templates can be made.
void RegisterMissingClasses()
{
    // Dialog creation fails when a template names an unregistered window class, so this has to run
    // before the first OpenPage.
    for (const char16_t* name : {u"QEL_LAYOUTPREVIEW_CTL", u"QEL_WATERMARK_CTL", u"QEL_REGION_CTL", u"QEL_BITMAP_CTL",
                                 u"msctls_updown32", u"msctls_trackbar32"}) {
        WNDCLASSW existing = {};
        // Classes that already exist are left alone. That covers those the host serves and those
        // registered by an earlier BenchSheet, since registrations outlast the sheet.
        if (GetClassInfoW(nullptr, name, &existing))
            continue;
        WNDCLASSW placeholder = {};
        // The default procedure gives a window that can be created and destroyed but has no
        // behaviour of its own, so the timings contain no drawing or logic of these controls.
        placeholder.lpfnWndProc = DefWindowProcW;
        placeholder.lpszClassName = name;
        RegisterClassW(&placeholder);
    }
}

// Owns everything a preference page needs to run without a real property sheet. The context in
// sheet only borrows the pointers, and page.owner holds the address of the sheet member, so a
// BenchSheet must stay where it was built: a copy would point into the original and delete the
// same objects twice.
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

    // Builds from the bottom up: package, printer, printer info, resource modules, then the views
    // made from them, and last the context that gathers the pointers. Each step uses results of
    // the earlier ones, so the order matters.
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
        // Emptied before the control types are registered, so that a second BenchSheet in the
        // process does not register them on top of the first one's.
        ClearRegistries();
        RegisterControlTypes();
        definitions = new DefinitionView(printer, info);
        resources = new ResourceView(printer, info);
        infos = new PrinterInfoView(printer, info);
        constants = new ConstantView(printer, info, strings, dialogs, 0);
        checker = new ConflictChecker(printer, info);
        table = new SettingTable(definitions);
        // Needs the definition and the resource view, so it waits until both exist.
        definitions->BuildDependents(resources);
        resources->BindHandlers();
        // The block is added under the same category and block pair that Select names next. This
        // working block is the one that page changes are written to.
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
    // The frame goes first, while the views and the table still exist, because destroying it also
    // destroys a page left open by an early return. The objects follow, and only then the printer
    // handle and info they were built with.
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

    // A page as a dialog of the framework: WM_INITDIALOG initialises and fills every control.
    HWND OpenPage(WORD id)
    {
        DWORD size = 0;
        const DLGTEMPLATE* bytes = GetDialogTemplate(dialogs, id, &size);
        if (bytes == nullptr)
            return nullptr;
        // All pages share this one record, so only one may be open at a time. The id is set before
        // the call because WM_INITDIALOG arrives inside CreateDialogIndirectParamW, with the
        // record's address as its parameter.
        page.dialogId = id;
        return CreateDialogIndirectParamW(nullptr, bytes, frame, PropPageDlgProc, reinterpret_cast<LPARAM>(&page));
    }
};

}  // namespace

// The sheet is built once, outside the loop, so the time covers making, filling and destroying
// every preference page, not the installation.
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
            // Closed before the next page opens, since the next OpenPage rewrites the shared
            // record.
            DestroyWindow(page);
        }
        // Drops the changes noted in this pass, so each iteration starts with the same empty
        // count.
        bench.table->changeCount = 0;
    }
    state.counters["pages"] = count;
}
BENCHMARK(BM_PreferencePagesFilled)->Unit(benchmark::kMillisecond);

static void BM_PaperSizeChangeChecked(benchmark::State& state)
{
    BenchSheet bench;
    HWND page = bench.OpenPage(10001);
    // A failed page also ends as a null list, so the single check below covers both failures.
    HWND list = page != nullptr ? GetDlgItem(page, kPaperList) : nullptr;
    if (list == nullptr) {
        state.SkipWithError("no paper-size list on the first page");
        return;
    }
    // The loop switches between entries 0 and 1, so two sizes are the least it can work with.
    const LRESULT items = SendMessageW(list, CB_GETCOUNT, 0, 0);
    if (items < 2) {
        state.SkipWithError("the paper-size list has fewer than two sizes");
        return;
    }
    SendMessageW(list, CB_SETCURSEL, 1, 0);
    // CB_SETCURSEL does not notify the parent, so the message a user's click would cause is sent
    // by hand.
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(kPaperList, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    // Checks once, before timing, that the notification really reaches the working block: the
    // stored paper size must equal the item data of entry 1. Otherwise the loop could time a
    // handler that does nothing.
    if (GetSettingDword(bench.table->CurrentBlock(), SettingId::PaperSize) !=
        static_cast<DWORD>(SendMessageW(list, CB_GETITEMDATA, 1, 0))) {
        state.SkipWithError("the change was not stored");
        return;
    }
    // Entry 1 is already selected, so the first iteration picks (1 + 1) % 2 = 0, the next 1, then
    // 0 again. Every iteration therefore selects a different size from the one before.
    LRESULT item = 1;
    for (auto _ : state) {
        item = (item + 1) % 2;
        SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
        benchmark::DoNotOptimize(
            SendMessageW(page, WM_COMMAND, MAKEWPARAM(kPaperList, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list)));
        bench.table->changeCount = 0;
    }
    state.counters["sizes"] = static_cast<double>(items);
    DestroyWindow(page);
}
BENCHMARK(BM_PaperSizeChangeChecked)->Unit(benchmark::kMicrosecond);
