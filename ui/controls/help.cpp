// HTML Help is taken from the system folder by its full path, never by a bare name that
// the loader would look for in the application's folder first.
#include "ui/controls/help.h"

#include <htmlhelp.h>
#include <strsafe.h>

#include "common/constraints/sheet_context.h"

namespace {

PFN_HtmlHelpW g_htmlHelp = nullptr;
bool g_htmlHelpTried = false;

PFN_HtmlHelpW HtmlHelpEntry()
{
    if (g_htmlHelpTried)
        return g_htmlHelp;
    g_htmlHelpTried = true;
    WCHAR path[MAX_PATH] = {};
    const UINT chars = GetSystemDirectoryW(path, MAX_PATH);
    if (chars == 0 || chars >= MAX_PATH || FAILED(StringCchCatW(path, MAX_PATH, u"\\hhctrl.ocx")))
        return nullptr;
    // Kept for the process: help windows may outlive the sheet that opened them.
    HMODULE module = LoadLibraryW(path);
    if (module != nullptr)
        g_htmlHelp = reinterpret_cast<PFN_HtmlHelpW>(GetProcAddress(module, "HtmlHelpW"));
    return g_htmlHelp;
}

}  // namespace

void ShowContextHelp(HWND window, const WCHAR* helpFile, UINT helpId, bool popup)
{
    if (helpId == 0 || helpFile == nullptr || helpFile[0] == u'\0')
        return;
    WCHAR path[kHelpPathChars] = {};
    StringCchCopyW(path, kHelpPathChars, helpFile);
    if (popup)
        StringCchCatW(path, kHelpPathChars, u">popup");
    if (PFN_HtmlHelpW help = HtmlHelpEntry())
        help(window, path, HH_HELP_CONTEXT, helpId);
}
