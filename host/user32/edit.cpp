// The "Edit" class. Text set by WM_SETTEXT sends EN_UPDATE then EN_CHANGE (a
// multi-line edit sends no EN_CHANGE for it) and is not bound by the limit; a
// typed character (WM_CHAR) replaces the selection within EM_LIMITTEXT's limit
// (EN_MAXTEXT when it would pass it), ES_NUMBER takes only digits, backspace
// deletes, and each change sends EN_UPDATE then EN_CHANGE.
#include "host/user32/classes.h"
#include "host/user32/controls.h"
#include "host/user32/messages.h"
#include "host/user32/window_table.h"

#include <algorithm>
#include <memory>

namespace {

using host::internal::EditState;

// The limit EM_LIMITTEXT sets when it is given 0; it stands for "no smaller bound", not for an
// edit that takes nothing.
constexpr size_t kLargestLimit = 0x7FFFFFFE;

DWORD StyleOf(HWND hwnd)
{
    return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
}

// Callers store the new text and selection first, so a parent that reads the edit while handling
// either notification finds the new state.
void Changed(HWND hwnd, bool sendChange)
{
    host::internal::NotifyCommand(hwnd, EN_UPDATE);
    if (sendChange) {
        host::internal::NotifyCommand(hwnd, EN_CHANGE);
    }
}

// Writes the window record directly. Sending WM_SETTEXT instead would come back through EditProc,
// which clears the selection and the modified flag and sends notifications of its own.
void Store(HWND hwnd, const std::u16string& text)
{
    host::internal::ChangeWindowRecord(hwnd, [&](host::internal::Window& window) { window.text = text; });
}

// Afterwards selStart <= selEnd <= length, which the unsigned subtractions and the replace and
// erase calls rely on. For length 5, a selection of 9 to 3 is cut to 5 to 3, then swapped to 3 to
// 5.
void Normalise(EditState& state, size_t length)
{
    state.selStart = std::min(state.selStart, length);
    state.selEnd = std::min(state.selEnd, length);
    if (state.selStart > state.selEnd) {
        std::swap(state.selStart, state.selEnd);
    }
}

// Replaces the selection with `insert`, cut to the limit when `bounded`; false
// when nothing of it fits (EN_MAXTEXT).
bool ReplaceSelection(HWND hwnd, EditState& state, std::u16string insert, bool bounded)
{
    std::u16string text = host::internal::WindowText(hwnd);
    Normalise(state, text.size());
    // What stays once the selection is gone. With limit 5, text "abcd" and "b" selected, kept is
    // 3; inserting "xyz" leaves room for 2, so EN_MAXTEXT is sent and the text becomes "axycd"
    // with the caret at 3.
    const size_t kept = text.size() - (state.selEnd - state.selStart);
    if (bounded && kept + insert.size() > state.limit) {
        // WM_SETTEXT or a lowered limit can leave kept above the limit, where the plain
        // subtraction would wrap. An empty insert still passes the next test with room 0, so a
        // selection can be deleted from an overlong text.
        const size_t room = state.limit > kept ? state.limit - kept : 0;
        if (room < insert.size()) {
            host::internal::NotifyCommand(hwnd, EN_MAXTEXT);
            if (room == 0) {
                return false;
            }
            insert.resize(room);
        }
    }
    text.replace(state.selStart, state.selEnd - state.selStart, insert);
    state.selStart = state.selEnd = state.selStart + insert.size();
    state.modified = true;
    Store(hwnd, text);
    Changed(hwnd, true);
    return true;
}

// ES_READONLY is tested here and not in ReplaceSelection, so it stops typing but not
// EM_REPLACESEL.
void TypeCharacter(HWND hwnd, EditState& state, char16_t c)
{
    const DWORD style = StyleOf(hwnd);
    if ((style & ES_READONLY) != 0) {
        return;
    }
    // Handled ahead of the filters below, which would drop it as a control character or a
    // non-digit.
    if (c == u'\b') {
        std::u16string text = host::internal::WindowText(hwnd);
        Normalise(state, text.size());
        if (state.selStart == state.selEnd) {
            if (state.selStart == 0) {
                return;
            }
            // With no selection, the one UTF-16 unit before the caret becomes the selection, so
            // the same erase serves both cases.
            --state.selStart;
        }
        text.erase(state.selStart, state.selEnd - state.selStart);
        state.selEnd = state.selStart;
        state.modified = true;
        Store(hwnd, text);
        Changed(hwnd, true);
        return;
    }
    if (c < u' ' && !((style & ES_MULTILINE) != 0 && (c == u'\r' || c == u'\n'))) {
        return;
    }
    if ((style & ES_NUMBER) != 0 && (c < u'0' || c > u'9')) {
        return;  // refused, as the control refuses a typed non-digit
    }
    // Only ASCII letters change case; others are stored as typed.
    if ((style & ES_UPPERCASE) != 0 && c >= u'a' && c <= u'z') {
        c = static_cast<char16_t>(c - u'a' + u'A');
    } else if ((style & ES_LOWERCASE) != 0 && c >= u'A' && c <= u'Z') {
        c = static_cast<char16_t>(c - u'A' + u'a');
    }
    ReplaceSelection(hwnd, state, std::u16string(1, c), true);
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        // The state is attached at WM_NCCREATE so that the later creation messages find it; a
        // message arriving earlier takes the default path below.
        host::internal::SetStateOf(hwnd, std::make_shared<EditState>());
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    const auto state = host::internal::StateOf<EditState>(hwnd);
    if (state == nullptr) {
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    switch (msg) {
    case WM_SETTEXT:
        // The default handling stores the text, so it comes before the notifications.
        DefWindowProcW(hwnd, msg, wParam, lParam);
        state->selStart = state->selEnd = 0;
        state->modified = false;
        Changed(hwnd, (StyleOf(hwnd) & ES_MULTILINE) == 0);
        return TRUE;
    case WM_CHAR:
        TypeCharacter(hwnd, *state, static_cast<char16_t>(wParam));
        return 0;
    case EM_LIMITTEXT:
        // Text already longer than the new limit is not cut; the limit only bounds later
        // insertions.
        state->limit = wParam == 0 ? kLargestLimit : static_cast<size_t>(wParam);
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(state->limit);
    case EM_SETSEL: {
        const size_t length = host::internal::WindowText(hwnd).size();
        const auto start = static_cast<INT_PTR>(wParam);
        const INT_PTR end = lParam;
        // A start of -1 drops the selection and leaves the caret at its old end. Otherwise a
        // negative position means the end of the text, so 0 and -1 select everything.
        if (start == -1) {
            state->selStart = state->selEnd = std::min(state->selEnd, length);
            return 0;
        }
        state->selStart = start < 0 ? length : static_cast<size_t>(start);
        state->selEnd = end < 0 ? length : static_cast<size_t>(end);
        Normalise(*state, length);
        return 0;
    }
    case EM_GETSEL: {
        // The text may have become shorter since the selection was set, so it is clamped before
        // being reported.
        Normalise(*state, host::internal::WindowText(hwnd).size());
        if (wParam != 0) {
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(state->selStart);
        }
        if (lParam != 0) {
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(state->selEnd);
        }
        // The return value packs each position into 16 bits: 2 to 5 gives 0x00050002. Larger
        // positions are reported only through the pointers.
        if (state->selStart > 0xFFFF || state->selEnd > 0xFFFF) {
            return -1;
        }
        return MAKELONG(state->selStart, state->selEnd);
    }
    case EM_REPLACESEL: {
        const auto* text = reinterpret_cast<LPCWSTR>(lParam);
        ReplaceSelection(hwnd, *state, text != nullptr ? std::u16string(text) : std::u16string(), true);
        return 0;
    }
    case EM_GETMODIFY:
        return state->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        state->modified = wParam != FALSE;
        return 0;
    case EM_SETREADONLY: {
        const DWORD style = StyleOf(hwnd);
        // The style bit is the only record of the read-only state; TypeCharacter reads it afresh
        // for each character.
        SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(wParam != FALSE ? style | ES_READONLY : style & ~ES_READONLY));
        return TRUE;
    }
    case EM_GETLINECOUNT: {
        const std::u16string text = host::internal::WindowText(hwnd);
        // Counts line feeds, not wrapped lines: empty text gives 1, "a\r\nb" gives 2.
        return 1 + std::count(text.begin(), text.end(), u'\n');
    }
    case WM_SETFOCUS:
        host::internal::NotifyCommand(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        host::internal::NotifyCommand(hwnd, EN_KILLFOCUS);
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

const bool g_registered = host::internal::RegisterSystemClass(u"Edit", 0x0081, &EditProc, 0);

}  // namespace
