// JobInfoWatermarkBtnProc (button 1105): shown with its two companions only when the
// job-information watermark plug-in is installed; a click opens the plug-in's settings.
#include "common/constraints/sheet_context.h"
#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/services/owners.h"
#include "common/services/system_wrappers.h"
#include "ui/controls/page_framework.h"
#include "ui/features/job_info_commands.h"
#include "ui/features/job_info_watermark.h"
#include "ui/features/page_handlers.h"

namespace {

// Shows or hides three dialog controls together and runs a plug-in's settings procedure on a
// command. PluginPath decides both: it is asked when the control is initialised and again at each
// command, so a plug-in removed in between is not loaded. Each way out returns 1.
constexpr int kCompanions[] = {1105, 20163, 20164};

bool PluginPath(SheetContext* sheet, WCHAR* path)
{
    // The null test comes first because the file table is built from printerInfo; a true result
    // also lets the command branch read printerInfo->pPrinterName without a test.
    return sheet->printerInfo != nullptr &&
           DriverFileTable(sheet->printer, sheet->printerInfo).GetJobInfoWmkPath(u"JobInfoWMK", path, MAX_PATH) != 0 &&
           FileExists(path);
}

}  // namespace

LRESULT CALLBACK JobInfoWatermarkBtnProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    SheetContext* sheet = CmnGetSheetContext(dialog);
    if (sheet == nullptr || sheet->resources == nullptr)
        return 1;
    const UINT id = CmnGetControlId(dialog, message, wParam, lParam);
    if (sheet->resources->Find(static_cast<INT>(id)) == nullptr)
        return 1;
    WCHAR path[MAX_PATH] = {};
    if (message == SheetMsg::InitControl) {
        const bool installed = PluginPath(sheet, path);
        for (int companion : kCompanions)
            if (HWND control = GetDlgItem(dialog, companion)) {
                ShowWindow(control, installed ? SW_SHOW : SW_HIDE);
                EnableWindow(control, installed);
            }
    } else if (message == WM_COMMAND && PluginPath(sheet, path)) {
        // The owner stays in scope until after the settings call, since the procedure's address is
        // good only while the module is loaded.
        ModuleOwner plugin(LoadModule(path));
        auto settings = plugin ? reinterpret_cast<JobInfoWmkSettingProc>(GetProcAddress(plugin.Get(), "JobInfoWMK_SettingW"))
                               : nullptr;
        if (settings != nullptr)
            settings(dialog, sheet->printerInfo->pPrinterName);
    }
    return 1;
}
