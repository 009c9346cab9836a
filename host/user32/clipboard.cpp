// The clipboard of the headless desktop: one process-wide store of format -> global
// block. OpenClipboard takes it for the calling thread (the owner window may be
// NULL); EmptyClipboard frees what it held; SetClipboardData takes ownership of a
// movable block. Tests read it back with host::ClipboardBytes.
#include "host/base/fault_site.h"
#include "host/base/reset_registry.h"
#include "host/testing.h"

#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace {

struct Clipboard {
    std::mutex lock;
    bool open = false;
    std::thread::id openedBy;
    HWND owner = nullptr;
    bool emptiedByOpener = false;   // SetClipboardData needs EmptyClipboard first
    std::map<UINT, HGLOBAL> data;   // owned blocks
};

Clipboard& Board()
{
    static Clipboard board;
    return board;
}

void FreeAll(Clipboard& board)
{
    for (auto& [format, block] : board.data)
        GlobalFree(block);
    board.data.clear();
}

void ResetClipboard()
{
    Clipboard& board = Board();
    std::lock_guard guard(board.lock);
    FreeAll(board);
    board.open = false;
    board.owner = nullptr;
    board.emptiedByOpener = false;
}
const bool g_resetRegistered = host::internal::RegisterReset(&ResetClipboard);

bool OpenedHere(const Clipboard& board)
{
    return board.open && board.openedBy == std::this_thread::get_id();
}

}  // namespace

namespace host {

__attribute__((visibility("default"))) std::vector<BYTE> ClipboardBytes(UINT format)
{
    Clipboard& board = Board();
    std::lock_guard guard(board.lock);
    const auto found = board.data.find(format);
    if (found == board.data.end())
        return {};
    const SIZE_T size = GlobalSize(found->second);
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(found->second));
    std::vector<BYTE> copy(bytes, bytes + (bytes != nullptr ? size : 0));
    GlobalUnlock(found->second);
    return copy;
}

}  // namespace host

// FALSE with ERROR_ACCESS_DENIED while another thread has it open.
WINHOSTAPI BOOL WINAPI OpenClipboard(HWND hWndNewOwner)
{
    HOST_FAULT_SITE("OpenClipboard");
    Clipboard& board = Board();
    std::lock_guard guard(board.lock);
    if (host::internal::FailureDue("OpenClipboard") || (board.open && !OpenedHere(board))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    board.open = true;
    board.openedBy = std::this_thread::get_id();
    board.owner = hWndNewOwner;
    board.emptiedByOpener = false;
    return TRUE;
}

WINHOSTAPI BOOL WINAPI CloseClipboard(void)
{
    HOST_FAULT_SITE("CloseClipboard");
    Clipboard& board = Board();
    std::lock_guard guard(board.lock);
    if (!OpenedHere(board)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    board.open = false;
    board.emptiedByOpener = false;
    return TRUE;
}

// Frees every block held and makes the opener the clipboard's owner.
WINHOSTAPI BOOL WINAPI EmptyClipboard(void)
{
    HOST_FAULT_SITE("EmptyClipboard");
    Clipboard& board = Board();
    std::lock_guard guard(board.lock);
    if (!OpenedHere(board)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    FreeAll(board);
    board.emptiedByOpener = true;
    return TRUE;
}

// The block becomes the clipboard's (the caller must not free it); NULL, the block still
// the caller's, when the clipboard is not open and emptied here or the block is no movable one.
WINHOSTAPI HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem)
{
    HOST_FAULT_SITE("SetClipboardData");
    Clipboard& board = Board();
    std::lock_guard guard(board.lock);
    if (!OpenedHere(board) || !board.emptiedByOpener) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    if (host::internal::FailureDue("SetClipboardData")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // A fixed block's data pointer is its handle; a movable block's is not.
    const void* data = hMem != nullptr ? GlobalLock(hMem) : nullptr;
    if (data != nullptr)
        GlobalUnlock(hMem);
    if (data == nullptr || data == hMem) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const auto found = board.data.find(uFormat);
    if (found != board.data.end() && found->second != hMem)
        GlobalFree(found->second);
    board.data[uFormat] = hMem;
    return hMem;
}

WINHOSTAPI HANDLE WINAPI GetClipboardData(UINT uFormat)
{
    HOST_FAULT_SITE("GetClipboardData");
    Clipboard& board = Board();
    std::lock_guard guard(board.lock);
    if (!OpenedHere(board)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    const auto found = board.data.find(uFormat);
    return found != board.data.end() ? found->second : nullptr;
}

WINHOSTAPI BOOL WINAPI IsClipboardFormatAvailable(UINT format)
{
    HOST_FAULT_SITE("IsClipboardFormatAvailable");
    Clipboard& board = Board();
    std::lock_guard guard(board.lock);
    return board.data.count(format) != 0 ? TRUE : FALSE;
}
