// The user-action scripts of zbn36ui: what a user does in the printing preferences or the
// printer properties, run by the headless user on the sheet the host opens.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

enum class UiActionKind {
    Select, Check, Type, Click, ClickAt, DoubleClickAt, Tab, Answer, Dialog, Ok, Cancel, Print, Printer, File, Pictures,
    Picture, Capabilities, OpenList
};

// select CONTROL ITEM | check CONTROL on|off | type CONTROL TEXT | click CONTROL |
// click-at CONTROL X Y | double-click-at CONTROL X Y (the mouse at a client point) | tab PAGE |
// answer ok|cancel [type CONTROL TEXT]... (the next dialog an action opens, after typing into
// its edits) | picture CONTROL NAME (the control alone, as NAME.png in the picture folder) | ok |
// cancel | open CONTROL (a combo box's list dropped, until an item is chosen) | print ["FACE"] |
// pictures (the picture controls' looks and colour
// adjustments, drawn into the picture folder). A control or page is a number (its id; a page's
// position from 1) or a "quoted" text; an item is a text or #index. The job file's printer lines `option
// NAME = VALUE` and `plugin KEY "MODULE"` set the printer up before the sheet opens (PrinterSetupOf).
// dialog ... end: the actions between act on the next dialog an action opens. After the sheet's
// ok, print prints a page with the chosen settings as an application does (its line in FACE at 12
// points when given); the lines after it act
// on the first dialog the job opens (such as a prompt at print time).
// file PATH | file cancel: the user's answer to the next file dialog (open or save).
// capabilities: once the sheet has closed, the printer's DeviceCapabilities answers are printed.
// After each action the user waits until the timers it started have stopped (at most 1000 ticks).
struct UiAction {
    UiActionKind kind = UiActionKind::Ok;
    int id = 0;                 // the control's id or the page's position; 0 when named by text
    std::u16string name;        // the control's or page's text
    std::u16string argument;    // the item, the typed text
    int index = -1;             // select by #index
    POINT at{};                 // click-at: the client point
    bool on = true;             // check on|off, answer ok|cancel
    int line = 0;
    std::vector<UiAction> nested;   // dialog ... end
    std::vector<std::pair<int, std::u16string>> typed;   // answer: the dialog's edits by id, then their text
    std::string setup;          // Printer: the job-file line as written
};

// The Printer lines of the actions as one job-file text.
std::string PrinterSetupOf(const std::vector<UiAction>& actions);

// FALSE with "line N: why" at the first line that is none of the actions.
bool ParseUiScript(std::string_view text, std::vector<UiAction>* actions, std::string* error);

struct UiRun {
    bool properties = false;              // the printer properties instead of the preferences
    std::string pictureDir;               // each visited page as <dir>/<sheet>-<n>.png; none when empty
    std::vector<std::string> pictures;    // the files written
    std::vector<std::string> failures;    // actions that found nothing to act on
    LONG result = -1;                     // IDOK, IDCANCEL, or -1
    std::vector<BYTE> start;              // the DEVMODE to open the preferences over; the default when empty
    std::vector<BYTE> input;              // the DEVMODE the preferences were opened with
    std::vector<BYTE> devmode;            // the preferences' output DEVMODE
    bool printed = false;                 // a print ran (the script asked for one after ok)
    bool jobEnded = false;                // its document ended (not aborted or failed)
    std::vector<BYTE> job;                // what the job sent to the printer
};

// Opens the sheet of the printer as an application does (DocumentPropertiesW with
// DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT over the default, or PrinterPropertiesW) and plays
// the actions; a script that ends without ok or cancel cancels.
bool RunUiScript(HANDLE printer, const std::u16string& printerName, const std::vector<UiAction>& actions, UiRun* run);

// The job-file setting lines of every setting a job may set whose value in `devmode` differs
// from `reference`.
std::string ChangedSettingLines(HANDLE printer, PRINTER_INFO_2W* printerInfo, DEVMODEW* devmode, DEVMODEW* reference);
