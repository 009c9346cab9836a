// GetOpenFileNameW and GetSaveFileNameW: the next queued answer is the user's pick.
// The path goes into lpstrFile (nMaxFile characters with the NUL; too small:
// FNERR_BUFFERTOOSMALL), with lpstrDefExt added to a file name without an
// extension. An open dialog with OFN_FILEMUSTEXIST never returns a missing file:
// the user is taken to have cancelled. The overwrite question is taken as yes.
#include <commdlg.h>

#include "host/base/fault_site.h"
#include "host/base/reset_registry.h"
#include "host/comdlg32/dialog_error.h"
#include "host/testing.h"

#include <deque>
#include <mutex>

namespace {

std::mutex g_fileLock;
std::deque<std::u16string> g_answers;            // guarded by g_fileLock
std::vector<host::FileDialogRecord> g_requests;  // guarded by g_fileLock

void ResetFileDialogs()
{
    std::lock_guard lock(g_fileLock);
    g_answers.clear();
    g_requests.clear();
}
const bool g_resetRegistered = host::internal::RegisterReset(&ResetFileDialogs);

std::u16string FilterText(LPCWSTR filter)
{
    std::u16string text;
    if (filter == nullptr)
        return text;
    // The list ends with an empty string (two NULs in a row).
    for (const WCHAR* at = filter; *at != 0; at += std::char_traits<char16_t>::length(at) + 1) {
        text += at;
        text += u'|';
    }
    return text;
}

// The name part's extension is missing: no '.' after the last backslash.
bool LacksExtension(const std::u16string& path)
{
    const size_t slash = path.find_last_of(u"\\/");
    const size_t dot = path.find_last_of(u'.');
    return dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash);
}

BOOL RunFileDialog(LPOPENFILENAMEW ofn, bool save)
{
    if (ofn == nullptr || ofn->lStructSize != sizeof(OPENFILENAMEW)) {
        host::internal::SetCommDlgError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    host::internal::SetCommDlgError(0);
    std::u16string answer;
    {
        std::lock_guard lock(g_fileLock);
        g_requests.push_back({save, FilterText(ofn->lpstrFilter), ofn->nFilterIndex, ofn->nMaxFile, ofn->Flags,
                              ofn->lpstrDefExt != nullptr ? ofn->lpstrDefExt : u""});
        if (!g_answers.empty()) {
            answer = g_answers.front();
            g_answers.pop_front();
        }
    }
    if (answer.empty())
        return FALSE;
    if (ofn->lpstrDefExt != nullptr && ofn->lpstrDefExt[0] != 0 && LacksExtension(answer))
        answer += u"." + std::u16string(ofn->lpstrDefExt);
    if (!save && (ofn->Flags & OFN_FILEMUSTEXIST) != 0 && GetFileAttributesW(answer.c_str()) == INVALID_FILE_ATTRIBUTES)
        return FALSE;
    if (ofn->lpstrFile == nullptr || answer.size() + 1 > ofn->nMaxFile) {
        host::internal::SetCommDlgError(FNERR_BUFFERTOOSMALL);
        return FALSE;
    }
    answer.copy(ofn->lpstrFile, answer.size());
    ofn->lpstrFile[answer.size()] = 0;
    const size_t slash = answer.find_last_of(u"\\/");
    ofn->nFileOffset = static_cast<WORD>(slash == std::u16string::npos ? 0 : slash + 1);
    const size_t dot = answer.find_last_of(u'.');
    ofn->nFileExtension = static_cast<WORD>(LacksExtension(answer) ? 0 : dot + 1);
    return TRUE;
}

}  // namespace

namespace host {

__attribute__((visibility("default"))) void AnswerNextFileDialog(const std::u16string& path)
{
    std::lock_guard lock(g_fileLock);
    g_answers.push_back(path);
}

__attribute__((visibility("default"))) std::vector<FileDialogRecord> FileDialogs()
{
    std::lock_guard lock(g_fileLock);
    return g_requests;
}

}  // namespace host

WINHOSTAPI BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW lpofn)
{
    HOST_FAULT_SITE("GetOpenFileNameW");
    return RunFileDialog(lpofn, false);
}

WINHOSTAPI BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW lpofn)
{
    HOST_FAULT_SITE("GetSaveFileNameW");
    return RunFileDialog(lpofn, true);
}
