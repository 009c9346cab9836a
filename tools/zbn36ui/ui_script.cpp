// Parsing and playing the user-action scripts of zbn36ui.
#include "tools/zbn36ui/ui_script.h"
#include "tools/zbn36ui/picture_controls.h"

#include <prsht.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "common/database/definition_views.h"
#include "common/database/function_definition.h"
#include "common/devmode/devmode_holder.h"
#include "host/testing.h"
#include "tools/zbn36print/job_devmode.h"
#include "tools/zbn36print/job_file.h"
#include "tools/zbn36print/job_tokens.h"
#include "tools/zbn36print/names.h"

namespace {

constexpr int kTabFirstId = 0x3100;   // the host sheet's tab buttons
// The user waits after each action until what it set moving has stopped (a swap animation runs 42 ticks).
constexpr int kTicksAfterAction = 1000;

// Two lists of equal length: quoted[i] tells whether items[i] stood in quotes. The parser needs
// this, because a quoted number is a caption and a bare one a control id.
struct Words {
    std::vector<std::string> items;
    std::vector<bool> quoted;
};

// Cuts a script line into words at blanks and tabs. An empty line or one with only a comment
// succeeds with no words; the sole failure is a quote that is not closed.
bool Split(std::string_view line, Words* words)
{
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
        } else if (line[i] == '#' && (i + 1 >= line.size() || !isdigit(static_cast<unsigned char>(line[i + 1])))) {
            // A # at the start of a word begins a comment unless a digit follows, so the #3 of a
            // select line survives while "# note" ends the line. Inside a word or quotes a # is
            // plain text.
            break;
        } else if (line[i] == '"') {
            const size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos)
                return false;
            // Takes the text between the quotes unchanged, blanks and # included. There is no
            // escape for a quote, and \"\" gives an empty word that still counts.
            words->items.emplace_back(line.substr(i + 1, end - i - 1));
            words->quoted.push_back(true);
            i = end + 1;
        } else {
            // A bare word runs to the next blank, so a quote in its middle does not open a quoted
            // part: ab\"c d\" becomes the two words ab\"c and d\".
            size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t')
                ++end;
            words->items.emplace_back(line.substr(i, end - i));
            words->quoted.push_back(false);
            i = end;
        }
    }
    return true;
}

// Reads the control an action is aimed at: click \"1001\" looks for that caption, click 1001 for
// that id. Zero is refused as an id because id 0 later means that the control is sought by name.
bool Target(const Words& words, size_t at, UiAction* action)
{
    if (at >= words.items.size())
        return false;
    if (words.quoted[at])
        return Utf8ToUtf16(words.items[at], &action->name);
    int64_t id = 0;
    if (!ParseNumber(words.items[at], 1, 0xFFFF, &id))
        return false;
    action->id = static_cast<int>(id);
    return true;
}

// Turns the words of one line into an action and returns false for an unknown verb, a wrong count
// or a bad value. The words must not be empty. The action may be half filled after a failure, so
// the caller drops it.
bool ParseLine(const Words& words, UiAction* action)
{
    const std::string& verb = words.items[0];
    const size_t count = words.items.size();
    if (verb == "print") {
        action->kind = UiActionKind::Print;
        // The optional font face must be in quotes; print Arial without them is refused.
        return count == 1 || (count == 2 && words.quoted[1] && Utf8ToUtf16(words.items[1], &action->argument));
    }
    if (verb == "ok" || verb == "cancel") {
        action->kind = verb == "ok" ? UiActionKind::Ok : UiActionKind::Cancel;
        return count == 1;
    }
    if (verb == "pictures") {
        action->kind = UiActionKind::Pictures;
        return count == 1;
    }
    if (verb == "capabilities") {
        action->kind = UiActionKind::Capabilities;
        return count == 1;
    }
    if (verb == "file") {
        action->kind = UiActionKind::File;
        if (count != 2)
            return false;
        // Only the bare word cancel leaves the argument empty. In quotes it is an ordinary file
        // name.
        return words.quoted[1] || words.items[1] != "cancel" ? Utf8ToUtf16(words.items[1], &action->argument) : true;
    }
    if (verb == "answer") {
        action->kind = UiActionKind::Answer;
        action->on = count >= 2 && words.items[1] == "ok";
        // After ok or cancel come groups of three words, type ID TEXT. Two groups make 8 words and
        // (8 - 2) % 3 is 0; this check is also what keeps at + 1 and at + 2 inside the list below.
        if (count < 2 || (words.items[1] != "ok" && words.items[1] != "cancel") || (count - 2) % 3 != 0)
            return false;
        for (size_t at = 2; at < count; at += 3) {
            int64_t id = 0;
            std::u16string text;
            if (words.items[at] != "type" || words.quoted[at + 1] || !ParseNumber(words.items[at + 1], 1, 0xFFFF, &id) ||
                !Utf8ToUtf16(words.items[at + 2], &text))
                return false;
            action->typed.emplace_back(static_cast<int>(id), text);
        }
        return true;
    }
    if (verb == "click" || verb == "tab") {
        action->kind = verb == "click" ? UiActionKind::Click : UiActionKind::Tab;
        return count == 2 && Target(words, 1, action);
    }
    if (verb == "open") {
        action->kind = UiActionKind::OpenList;
        return count == 2 && Target(words, 1, action);
    }
    if (verb == "click-at" || verb == "double-click-at") {
        action->kind = verb == "click-at" ? UiActionKind::ClickAt : UiActionKind::DoubleClickAt;
        int64_t x = 0;
        int64_t y = 0;
        if (count != 4 || !Target(words, 1, action) || !ParseNumber(words.items[2], 0, 0x7FFF, &x) ||
            !ParseNumber(words.items[3], 0, 0x7FFF, &y))
            return false;
        action->at = POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
        return true;
    }
    if (verb == "picture") {
        // picture CONTROL NAME: the control as its WM_PAINT draws it, as NAME.png
        action->kind = UiActionKind::Picture;
        return count == 3 && Target(words, 1, action) && Utf8ToUtf16(words.items[2], &action->argument);
    }
    if (verb == "check") {
        action->kind = UiActionKind::Check;
        // Set before the word is checked, so anything but on reads as off here; the return below
        // then refuses words other than on and off.
        action->on = count == 3 && words.items[2] == "on";
        return count == 3 && Target(words, 1, action) && (words.items[2] == "on" || words.items[2] == "off");
    }
    if (verb == "type" || verb == "select") {
        action->kind = verb == "type" ? UiActionKind::Type : UiActionKind::Select;
        if (count != 3 || !Target(words, 1, action))
            return false;
        // A bare #3 selects the entry with index 3, while \"#3\" in quotes selects the entry with
        // that text. Player::Act takes the index when it is not negative and the text otherwise.
        if (verb == "select" && !words.quoted[2] && words.items[2].size() > 1 && words.items[2][0] == '#') {
            int64_t index = 0;
            if (!ParseNumber(words.items[2].substr(1), 0, 0xFFFF, &index))
                return false;
            action->index = static_cast<int>(index);
            return true;
        }
        return Utf8ToUtf16(words.items[2], &action->argument);
    }
    return false;
}

// Names the script line and the target for a failure message, following the same rule as Target: a
// nonzero id, else the caption.
std::string Describe(const UiAction& action)
{
    std::string text = "line " + std::to_string(action.line) + ": ";
    if (action.id != 0)
        return text + "control " + std::to_string(action.id);
    return text + "\"" + std::string(action.name.begin(), action.name.end()) + "\"";
}

// Plays one list of actions on one sheet or dialog and collects pictures and failures in the run.
// It keeps a reference to the actions and bare pointers to the run and the picture name, so all
// three must outlive it.
class Player {
public:
    Player(const std::vector<UiAction>& actions, UiRun* run, const char* pictureName)
        : actions_(actions), run_(run), pictureName_(pictureName)
    {
    }

    // Pictures the sheet, then acts in order until an ok or cancel; actions after that are not
    // played. An action that fails is noted and the next one still runs.
    void Play(HWND sheet)
    {
        sheet_ = sheet;
        Picture();
        for (const UiAction& action : actions_) {
            if (action.kind == UiActionKind::Ok || action.kind == UiActionKind::Cancel) {
                // Taken before the button is pressed, while the window still exists, so the
                // picture shows the values the sheet is closed with.
                Picture();
                if (!(action.kind == UiActionKind::Ok ? host::UserPressOk(sheet) : host::UserPressCancel(sheet)))
                    run_->failures.push_back("line " + std::to_string(action.line) + ": the sheet did not close");
                return;
            }
            if (!Act(action))
                run_->failures.push_back(Describe(action) + " is not there to act on");
            host::RunTimers(kTicksAfterAction);
        }
        // A script without ok or cancel ends as cancelled, because the modal call that opened the
        // sheet returns only once it is closed.
        host::UserPressCancel(sheet);
    }

private:
    // Asked afresh each time, since a tab action changes the page. Find skips a null answer and
    // goes on to the sheet itself.
    HWND CurrentPage() { return reinterpret_cast<HWND>(SendMessageW(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0)); }

    HWND Find(const UiAction& action)
    {
        // The page is searched before the sheet, so a control on the page wins over one of the
        // sheet with the same id or text. A hidden match does not count.
        for (HWND root : {CurrentPage(), sheet_}) {
            if (root == nullptr)
                continue;
            HWND found = action.id != 0 ? host::FindControl(root, action.id) : host::FindControlByText(root, action.name);
            if (found != nullptr && IsWindowVisible(found))
                return found;
        }
        return nullptr;
    }

    // Carries out one action; false makes Play note that the target is missing. Dialog, file and
    // answer actions do nothing visible yet: they only prepare the reply to the next dialog, so in
    // a script they must stand before the action that opens it.
    bool Act(const UiAction& action)
    {
        if (action.kind == UiActionKind::Dialog) {
            UiRun* run = run_;
            // Copied into the callback, which runs later, when a following action opens the
            // dialog. The nested player refers to the callback's own copy while it plays.
            std::vector<UiAction> nested = action.nested;
            host::ScriptNextDialog([run, nested](HWND dialog) {
                Player player(nested, run, "dialog");
                player.Play(dialog);
            });
            return true;
        }
        if (action.kind == UiActionKind::Printer || action.kind == UiActionKind::Capabilities)
            return true;   // applied before the sheet opened, or asked after it closed
        if (action.kind == UiActionKind::File) {
            host::AnswerNextFileDialog(action.argument);
            return true;
        }
        if (action.kind == UiActionKind::Answer) {
            const bool ok = action.on;
            const auto typed = action.typed;
            host::ScriptNextDialog([ok, typed](HWND dialog) {
                // The texts go in before the button is pressed. An id the dialog does not have is
                // passed over without a failure.
                for (const auto& [id, text] : typed) {
                    if (HWND edit = host::FindControl(dialog, id))
                        host::UserType(edit, text);
                }
                // When the button cannot be pressed, the dialog is ended directly with the
                // matching result, so the call waiting on it still returns.
                if (!(ok ? host::UserPressOk(dialog) : host::UserPressCancel(dialog)))
                    EndDialog(dialog, ok ? IDOK : IDCANCEL);
            });
            return true;
        }
        if (action.kind == UiActionKind::Pictures)
            return Pictures();
        if (action.kind == UiActionKind::Tab) {
            // Tabs count from 1 in a script: tab 2 is the button with id 0x3100 + 2 - 1 = 0x3101.
            // A quoted tab is found by its text in the sheet.
            HWND tab = action.id != 0 ? GetDlgItem(sheet_, kTabFirstId + action.id - 1)
                                      : host::FindControlByText(sheet_, action.name);
            if (tab == nullptr || !host::UserClick(tab))
                return false;
            // Derived from the button, so a tab found by text gives the same zero-based page
            // number as one given by its number. Picture builds the file name from it.
            current_ = GetDlgCtrlID(tab) - kTabFirstId;
            Picture();
            return true;
        }
        HWND control = Find(action);
        if (control == nullptr)
            return false;
        switch (action.kind) {
        case UiActionKind::Select:
            return action.index >= 0 ? host::UserSelect(control, action.index)
                                     : host::UserSelectText(control, action.argument);
        case UiActionKind::Check:
            return host::UserCheck(control, action.on ? BST_CHECKED : BST_UNCHECKED);
        case UiActionKind::Type:
            return host::UserType(control, action.argument);
        case UiActionKind::Click:
            return host::UserClick(control);
        case UiActionKind::Picture:
            return ControlPicture(control, action.argument);
        case UiActionKind::OpenList:
            return host::UserOpenList(control);
        case UiActionKind::ClickAt:
            return host::UserClickAt(control, action.at.x, action.at.y);
        case UiActionKind::DoubleClickAt:
            return host::UserDoubleClickAt(control, action.at.x, action.at.y);
        default:
            return false;
        }
    }

    bool ControlPicture(HWND control, const std::u16string& name)
    {
        // Without a picture directory the action counts as done, so one script can run with or
        // without pictures.
        if (run_->pictureDir.empty())
            return true;
        const std::string path = run_->pictureDir + "/" + std::string(name.begin(), name.end()) + ".png";
        if (!host::RenderWindowPng(control, path))
            return false;
        run_->pictures.push_back(path);
        return true;
    }

    bool Pictures()
    {
        if (run_->pictureDir.empty())
            return true;
        std::string why;
        if (!DrawPictureControls(run_->pictureDir, &why)) {
            // The reason is recorded here and true returned, as false would make Play add a second
            // message about a missing control.
            run_->failures.push_back(why);
            return true;
        }
        run_->pictures.push_back(run_->pictureDir + "/picture-controls.png");
        return true;
    }

    // The sheet with its current page; a page shown again replaces its earlier picture.
    void Picture()
    {
        if (run_->pictureDir.empty())
            return;
        // The second tab of the preferences sheet has current_ 1 and is written as
        // preferences-2.png. A player starts at 0, so the first picture of a nested dialog is
        // dialog-1.png.
        const std::string name = run_->pictureDir + "/" + pictureName_ + "-" + std::to_string(current_ + 1) + ".png";
        if (!host::RenderWindowPng(sheet_, name))
            return;
        // Rendering has already written over the file; this keeps its path from being listed
        // twice.
        for (const std::string& written : run_->pictures) {
            if (written == name)
                return;
        }
        run_->pictures.push_back(name);
    }

private:
    const std::vector<UiAction>& actions_;
    UiRun* run_;
    const char* pictureName_;
    HWND sheet_ = nullptr;
    // Zero-based number of the page shown, changed only by a tab action.
    int current_ = 0;
};

}  // namespace

namespace {

// The open dialog block the next action goes into.
UiAction* Innermost(std::vector<UiAction>* actions, const std::vector<size_t>& open)
{
    // Needs at least one open block. The first index is into the top list and each later one into
    // the nested list of the block before: {2, 0} is actions[2].nested[0].
    UiAction* block = &(*actions)[open[0]];
    for (size_t i = 1; i < open.size(); ++i)
        block = &block->nested[open[i]];
    return block;
}

}  // namespace

// Reads the script line by line and appends to actions. On an error the text names the line, and
// the actions read up to then stay in the list.
bool ParseUiScript(std::string_view text, std::vector<UiAction>* actions, std::string* error)
{
    // Indexes and not pointers, because push_back may move the actions. As the lists only grow at
    // their end, the index of an open block stays right.
    std::vector<size_t> open;   // the dialog blocks not yet ended, outermost first
    std::istringstream lines{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        Words words;
        if (!Split(line, &words)) {
            *error = "line " + std::to_string(number) + ": a quote is not closed";
            return false;
        }
        if (words.items.empty())
            continue;
        if (words.items[0] == "end" && words.items.size() == 1) {
            if (open.empty()) {
                *error = "line " + std::to_string(number) + ": end without dialog";
                return false;
            }
            open.pop_back();
            continue;
        }
        UiAction action;
        action.line = number;
        // Looked up again for each line for the same reason: a pointer kept from an earlier line
        // could refer to moved storage.
        std::vector<UiAction>* into = open.empty() ? actions : &Innermost(actions, open)->nested;
        if (words.items[0] == "dialog" && words.items.size() == 1) {
            action.kind = UiActionKind::Dialog;
            into->push_back(action);
            // The block is stored first and then opened by its index, so the lines that follow go
            // into the stored action and not into the local copy.
            open.push_back(into->size() - 1);
            continue;
        }
        if (words.items[0] == "option" || words.items[0] == "plugin") {
            action.kind = UiActionKind::Printer;
            action.setup = line;
            // Goes to the top list even inside a dialog block, with the line kept whole, so
            // PrinterSetupOf finds these lines without descending into blocks.
            actions->push_back(action);
            continue;
        }
        if (!ParseLine(words, &action)) {
            *error = "line " + std::to_string(number) + ": not an action: " + line;
            return false;
        }
        into->push_back(action);
    }
    // Checked only after the last line, so the number reported is that of the end of the script,
    // not of the dialog line left open.
    if (!open.empty()) {
        *error = "line " + std::to_string(number) + ": dialog without end";
        return false;
    }
    return true;
}

namespace {

// One page with a line of text (in `face` at 12 points, else the device's default font) through
// the printer's DC as an application prints it; the actions play on the first dialog the job opens.
void PrintPage(const std::u16string& printerName, const std::u16string& face, const std::vector<UiAction>& actions,
               UiRun* run)
{
    Player player(actions, run, "print-dialog");
    if (!actions.empty())
        host::ScriptNextDialog([&](HWND dialog) { player.Play(dialog); });
    run->printed = true;
    // Empties the host's list, so that the loop at the end sees only what this call printed.
    host::ClearPrintJobs();
    HDC hdc = CreateDCW(nullptr, printerName.c_str(), nullptr, reinterpret_cast<DEVMODEW*>(run->devmode.data()));
    if (hdc == nullptr) {
        run->failures.push_back("print: the printer DC could not be made");
        return;
    }
    DOCINFOW info{};
    info.cbSize = sizeof(info);
    info.lpszDocName = u"zbn36ui test page";
    // Becomes true only when both EndPage and EndDoc succeed; every other way out of a started
    // document leads to AbortDoc.
    bool ended = false;
    if (StartDocW(hdc, &info) > 0) {
        if (StartPage(hdc) > 0) {
            const std::u16string text = u"zbn36ui test page";
            HFONT font = nullptr;
            if (!face.empty()) {
                // Twelve points at the device's resolution: at 600 dpi, 12 * 600 / 72 = 100. The
                // minus sign asks for that character height rather than the cell height.
                font = CreateFontW(-MulDiv(12, GetDeviceCaps(hdc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                                   DEFAULT_CHARSET, 0, 0, 0, 0, face.c_str());
                SelectObject(hdc, font);
            }
            TextOutW(hdc, 300, 300, text.c_str(), static_cast<int>(text.size()));
            if (font != nullptr) {
                // A font must not be deleted while it is selected into a DC, so the device's
                // default font takes its place first.
                SelectObject(hdc, GetStockObject(DEVICE_DEFAULT_FONT));
                DeleteObject(font);
            }
            ended = EndPage(hdc) > 0 && EndDoc(hdc) > 0;
        }
        if (!ended)
            AbortDoc(hdc);
    }
    DeleteDC(hdc);
    // Drops the script if the job opened no dialog, since it refers to the player of this
    // function.
    host::ClearDialogScripts();
    for (const host::PrintJob& job : host::PrintJobs()) {
        // With several jobs the last one stays; with none the job fields of the run are left as
        // they were.
        run->job = job.bytes;
        run->jobEnded = ended && job.ended && !job.aborted;
    }
}

}  // namespace

// Joins the option and plugin lines in script order, one per line, wherever they stand, before or
// after a print.
std::string PrinterSetupOf(const std::vector<UiAction>& actions)
{
    std::string text;
    for (const UiAction& action : actions) {
        if (action.kind == UiActionKind::Printer)
            text += action.setup + "\n";
    }
    return text;
}

// Opens the properties or the preferences sheet and lets the player work it. A cancelled sheet is
// still a success; false means that the sheet or the calls before it failed, and run->result tells
// which button closed it.
bool RunUiScript(HANDLE printer, const std::u16string& printerName, const std::vector<UiAction>& actions, UiRun* run)
{
    std::vector<UiAction> sheetActions = actions;
    std::vector<UiAction> printActions;
    std::u16string printFace;
    bool print = false;
    // The first print at the top level divides the script: with a click, an ok, a print and a
    // cancel, i is 2, the sheet gets the first two and the print dialog the last.
    for (size_t i = 0; i < actions.size(); ++i) {
        if (actions[i].kind == UiActionKind::Print) {
            printFace = actions[i].argument;
            sheetActions.assign(actions.begin(), actions.begin() + static_cast<std::ptrdiff_t>(i));
            printActions.assign(actions.begin() + static_cast<std::ptrdiff_t>(i) + 1, actions.end());
            print = true;
            break;
        }
    }
    Player player(sheetActions, run, run->properties ? "properties" : "preferences");
    // The script refers to this call's player: a script no sheet took must not outlive it.
    struct DropUntakenScript {
        // Runs on every return. It is declared after the player and so destroyed before it, which
        // removes the script while the player still exists.
        ~DropUntakenScript() { host::ClearDialogScripts(); }
    } drop;
    // A copy, because DocumentPropertiesW wants a name it may write to.
    std::u16string name = printerName;
    if (run->properties) {
        host::ScriptNextDialog([&](HWND sheet) { player.Play(sheet); });
        // This branch knows only IDOK and -1, and it returns before the devmode and print steps.
        run->result = PrinterPropertiesW(nullptr, printer) ? IDOK : -1;
        return run->result != -1;
    }
    // Mode 0 returns the byte size the driver needs, which includes its private data behind the
    // public DEVMODEW; hence byte buffers rather than a plain structure.
    const LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
    if (size <= 0)
        return false;
    run->input.assign(static_cast<size_t>(size), 0);
    auto* input = reinterpret_cast<DEVMODEW*>(run->input.data());
    if (DocumentPropertiesW(nullptr, printer, name.data(), input, nullptr, DM_OUT_BUFFER) != IDOK)
        return false;
    if (!run->start.empty())
        std::memcpy(input, run->start.data(), std::min(run->start.size(), run->input.size()));
    run->devmode.assign(static_cast<size_t>(size), 0);
    host::ScriptNextDialog([&](HWND sheet) { player.Play(sheet); });
    // Returns only after the player has closed the sheet. The result goes to a separate buffer, so
    // run->input still holds the settings the sheet was opened with.
    run->result = DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(run->devmode.data()),
                                      input, DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT);
    // Printing needs an ok among the actions before the print; without one the player cancels the
    // sheet and no job is made.
    if (print && run->result == IDOK)
        PrintPage(printerName, printFace, printActions, run);
    return run->result != -1;
}

// Compares two devmodes setting by setting and writes a line with the name and chosen value for
// each one that differs. Equal devmodes give an empty text.
std::string ChangedSettingLines(HANDLE printer, PRINTER_INFO_2W* printerInfo, DEVMODEW* devmode, DEVMODEW* reference)
{
    DevmodeHolder holder;
    holder.Init(printer, printerInfo, nullptr, DevmodeSource::PrinterDevmode);
    // Both accessors read through the holder's view, so the holder must live as long as they do.
    DevmodeAccessor chosen(holder.view, devmode);
    DevmodeAccessor before(holder.view, reference);
    std::string lines;
    for (size_t i = 0; i < kSettingNamesCount; ++i) {
        const NamedCode& setting = kSettingNames[i];
        // Settings a job may not set are left out even when they differ.
        if (!JobMaySet(&holder, setting.value))
            continue;
        const INT id = static_cast<INT>(setting.value);
        const FunctionData* definition = holder.view->Find(id);
        if (definition != nullptr && definition->type == static_cast<UINT>(SettingType::String)) {
            const WCHAR* now = chosen.GetString(id);
            if (std::u16string(now) != std::u16string(before.GetString(id))) {
                std::string text;
                // Works on UTF-16 units and writes ? for each one outside ASCII. The comparison
                // above uses the full text, so two names that differ only there still give a line.
                for (const WCHAR* c = now; *c != u'\0'; ++c)
                    text.push_back(*c < 0x80 ? static_cast<char>(*c) : '?');
                lines += "setting " + std::string(setting.name) + " = " + Quoted(text) + "\n";
            }
        } else if (definition != nullptr && definition->type != static_cast<UINT>(SettingType::Binary)) {
            // Other types are compared as integers. Binary settings and those without a definition
            // give no line.
            const INT now = chosen.GetInt(id);
            if (now != before.GetInt(id))
                lines += "setting " + std::string(setting.name) + " = " + std::to_string(now) + "\n";
        }
    }
    return lines;
}
