// MessageBoxW without a screen: the next queued answer, else the box's first
// button; each box is recorded for the test.
#include "host/base/fault_site.h"
#include "host/base/reset_registry.h"
#include "host/testing.h"

#include <deque>
#include <mutex>

namespace {

std::mutex g_boxLock;
std::deque<int> g_answers;                     // guarded by g_boxLock
std::vector<host::MessageBoxRecord> g_boxes;   // guarded by g_boxLock

void ResetBoxes()
{
    std::lock_guard lock(g_boxLock);
    g_answers.clear();
    g_boxes.clear();
}
const bool g_resetRegistered = host::internal::RegisterReset(&ResetBoxes);

int FirstButton(UINT type)
{
    switch (type & 0xF) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    case 2:  // MB_ABORTRETRYIGNORE
        return IDABORT;
    case 5:  // MB_RETRYCANCEL
        return IDRETRY;
    default:
        return IDOK;
    }
}

}  // namespace

namespace host {

__attribute__((visibility("default"))) void AnswerNextMessageBox(int answer)
{
    std::lock_guard lock(g_boxLock);
    g_answers.push_back(answer);
}

__attribute__((visibility("default"))) std::vector<MessageBoxRecord> MessageBoxes()
{
    std::lock_guard lock(g_boxLock);
    return g_boxes;
}

}  // namespace host

WINHOSTAPI int WINAPI MessageBoxW(HWND, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType)
{
    HOST_FAULT_SITE("MessageBoxW");
    std::lock_guard lock(g_boxLock);
    int answer = FirstButton(uType);
    if (!g_answers.empty()) {
        answer = g_answers.front();
        g_answers.pop_front();
    }
    g_boxes.push_back(host::MessageBoxRecord{lpText != nullptr ? lpText : u"", lpCaption != nullptr ? lpCaption : u"Error",
                                             uType, answer});
    return answer;
}
