// A user's actions on the printing preferences are outside input: random scripts of selects,
// checks, typed texts, clicks, tab changes and dialog answers are played by the headless user
// on the sheet an application opens; whatever they do, the DEVMODE an OK returns passes the
// driver's full check of its private part.
#include <cstdint>
#include <string>
#include <vector>

#include "common/devmode/private_devmode.h"
#include "host/testing.h"
#include "tools/zbn36print/job_print.h"
#include "tools/zbn36ui/ui_script.h"

namespace {

HANDLE g_printer = nullptr;

// The controls of the first page and the sheet's own, by id, then those of the feature pages
// (layout, finishing, quality with its panels, the option table); a tab change shows their page.
constexpr int kControlIds[] = {1003, 1010, 1013, 1028, 1029, 1067, 1068, 1069, 1021, 1022, 1023,
                               2101, 2102, 2103, 2104, 114,  2145, 20050, 1046, 1, 2,
                               // layout and finishing
                               1017, 1211, 1213, 1217, 1220, 1223, 1225, 1227, 1235, 1099, 20036,
                               1082, 1084, 1086, 1088,
                               // quality, its panels and the option table's dialog
                               1053, 1054, 1055, 1056, 1157, 1158, 1159, 1160, 20044, 2110, 2114, 1128,
                               20030, 20033};
constexpr const char16_t* kTexts[] = {u"Portrait", u"Landscape", u"Collate", u"Simplex", u"Duplex long edge",
                                      u"Long-edge feed", u"About", u"Duplex short edge"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    host::MakeFreshSandbox();
    const DriverFiles files{ZBN36_PACKAGE_SOURCE_DIR, ZBN36_PACKAGE_BUILD_DIR, ZBN36_RENDER_LIBRARY, ZBN36_UI_LIBRARY};
    JobMessage error;
    if (!InstallToolPrinter(files, &error))
        __builtin_trap();
    if (!OpenPrinterW(const_cast<LPWSTR>(kToolPrinterName), &g_printer, nullptr))
        __builtin_trap();
    // The driver libraries are instrumented: libFuzzer keeps their coverage counters for the
    // whole run, so they stay mapped however often the sheet loads and frees them.
    DWORD needed = 0;
    GetPrinterDriverW(g_printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed != 0 ? needed : 1);
    if (!GetPrinterDriverW(g_printer, nullptr, 2, info.data(), needed, &needed))
        __builtin_trap();
    const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(info.data());
    if (LoadLibraryW(driver->pConfigFile) == nullptr || LoadLibraryW(driver->pDriverPath) == nullptr)
        __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::vector<UiAction> actions;
    for (size_t at = 1; at + 2 < size && actions.size() < 24; at += 3) {
        UiAction action;
        const uint8_t which = data[at + 1];
        const uint8_t argument = data[at + 2];
        if ((which & 0x80) != 0)
            action.name = kTexts[which % std::size(kTexts)];
        else
            action.id = kControlIds[which % std::size(kControlIds)];
        switch (data[at] % 7) {
        case 0:
            action.kind = UiActionKind::Select;
            action.index = argument % 12;
            break;
        case 1:
            action.kind = UiActionKind::Check;
            action.on = (argument & 1) != 0;
            break;
        case 2: {
            action.kind = UiActionKind::Type;
            const std::string text = std::to_string(static_cast<int>(argument) * 37 - 500);
            action.argument.assign(text.begin(), text.end());
            break;
        }
        case 3:
            action.kind = UiActionKind::Click;
            break;
        case 4:
            action.kind = UiActionKind::Tab;
            action.name.clear();
            action.id = 1 + argument % 6;
            break;
        default:
            action.kind = UiActionKind::Answer;
            action.on = (argument & 1) != 0;
            break;
        }
        actions.push_back(action);
    }
    UiAction last;
    last.kind = (data[0] & 1) != 0 ? UiActionKind::Ok : UiActionKind::Cancel;
    actions.push_back(last);
    UiRun run;
    RunUiScript(g_printer, kToolPrinterName, actions, &run);
    if (run.result == IDOK) {
        const auto* devmode = reinterpret_cast<const DEVMODEW*>(run.devmode.data());
        if (static_cast<size_t>(devmode->dmSize) + devmode->dmDriverExtra > run.devmode.size() ||
            !IsValidPrivateDevmode(run.devmode.data() + devmode->dmSize, devmode->dmDriverExtra))
            __builtin_trap();
    }
    return 0;
}
