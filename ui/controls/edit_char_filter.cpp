// The character filter of framework edits.
#include <cwctype>
#include <mutex>
#include <vector>

#include "common/database/definition_views.h"
#include "ui/controls/edit_subclass.h"
#include "ui/controls/handler_common.h"
#include "ui/controls/type_handlers.h"

namespace {

// A subclassed window and the procedure its messages are passed on to. There is one entry per
// window, kept until WM_NCDESTROY.
struct SubclassedEdit {
    HWND edit;
    WNDPROC previous;
};

// Guards g_edits. It is held just for the list access and released before a window procedure is
// called or replaced, so a nested message can take it again.
std::mutex g_editsLock;
std::vector<SubclassedEdit> g_edits;

// Windows reuses handles, so an entry left behind could give a later window the wrong procedure.
void Forget(HWND edit)
{
    std::lock_guard<std::mutex> hold(g_editsLock);
    for (auto it = g_edits.begin(); it != g_edits.end(); ++it) {
        if (it->edit == edit) {
            g_edits.erase(it);
            return;
        }
    }
}

bool IsDigitOr(wint_t c, const char16_t* extra)
{
    if (std::iswdigit(c))
        return true;
    for (; *extra != 0; ++extra) {
        if (c == static_cast<wint_t>(*extra))
            return true;
    }
    return false;
}

// Whether an edit of the CharType takes the character.
bool Accepts(UINT charType, wint_t c)
{
    // Each CharType selects one test; 0 and unlisted values accept every character. The isw
    // functions follow the C locale in force.
    switch (charType) {
    case 1: return std::iswdigit(c) != 0;
    case 2: return std::iswxdigit(c) != 0;
    case 3: return std::iswlower(c) != 0;
    case 4: return std::iswupper(c) != 0;
    case 5: return std::iswalpha(c) != 0;
    case 6: return std::iswalnum(c) != 0;
    case 7: return std::iswspace(c) != 0;
    case 8: return std::iswpunct(c) != 0;
    case 9: return std::iswprint(c) != 0;
    case 10: return std::iswcntrl(c) != 0;
    case 11: return c < 0x80;
    case 12: return IsDigitOr(c, u"+-");
    case 13: return IsDigitOr(c, u".");
    case 14: return IsDigitOr(c, u"+-.");
    case 15: return IsDigitOr(c, u",");
    case 16: return IsDigitOr(c, u",-");
    default: return true;
    }
}

bool CharacterPasses(HWND edit, WPARAM wParam)
{
    // WM_CHAR carries one UTF-16 unit in the low word.
    const wint_t c = static_cast<wint_t>(wParam & 0xFFFF);
    if (c == 8)
        return true;   // backspace always works
    // The filter needs the sheet, the control's record and a definition of its first setting. If
    // one of them is missing, the character passes.
    auto* sheet = reinterpret_cast<SheetContext*>(GetWindowLongPtrW(edit, GWLP_USERDATA));
    if (sheet == nullptr || sheet->resources == nullptr)
        return true;
    const ResourceData* record = sheet->resources->Find(static_cast<INT>(GetWindowLongPtrW(edit, GWLP_ID)));
    const FunctionData* definition = record != nullptr ? FindDefinition(sheet, FirstSetting(record)) : nullptr;
    return definition == nullptr || Accepts(definition->charType, c);
}

}  // namespace

void SubclassFrameworkEdit(HWND edit, SheetContext* sheet)
{
    if (edit == nullptr)
        return;
    // Stored before the early return below, so a repeated init still replaces the sheet pointer.
    SetWindowLongPtrW(edit, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(sheet));
    const auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(edit, GWLP_WNDPROC));
    if (current == CmnEditCharFilterProc || current == nullptr)
        return;   // already ours: a sub-dialog's second init must not chain the filter to itself
    {
        std::lock_guard<std::mutex> hold(g_editsLock);
        bool known = false;
        // A window already listed gets its entry updated; a second entry would be hidden behind
        // the first one found.
        for (SubclassedEdit& entry : g_edits) {
            if (entry.edit == edit) {
                entry.previous = current;
                known = true;
            }
        }
        if (!known)
            g_edits.push_back({edit, current});
    }
    // Installed after the entry is in the list, so the first message through the filter already
    // finds the procedure to pass on to.
    SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CmnEditCharFilterProc));
}

WNDPROC PreviousEditProc(HWND edit)
{
    std::lock_guard<std::mutex> hold(g_editsLock);
    for (const SubclassedEdit& entry : g_edits) {
        if (entry.edit == edit)
            return entry.previous;
    }
    return nullptr;
}

LRESULT CALLBACK CmnEditCharFilterProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Read before Forget removes the entry, so WM_NCDESTROY itself still reaches the earlier
    // procedure.
    const WNDPROC previous = PreviousEditProc(edit);
    // Returning 0 without passing the message on drops the character. Other messages, WM_PASTE
    // among them, go on untested.
    if (message == WM_CHAR && !CharacterPasses(edit, wParam))
        return 0;
    if (message == WM_NCDESTROY)
        Forget(edit);
    return previous != nullptr ? CallWindowProcW(previous, edit, message, wParam, lParam)
                               : DefWindowProcW(edit, message, wParam, lParam);
}
