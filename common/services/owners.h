// Owners of what one function or one object allocates and frees: a MemAlloc block, a
// loaded module, an open file. Each frees through the project's own wrapper when it
// goes out of scope, unless Release handed the resource on. Records that live in
// zero-filled blocks (the PDEV) keep plain handles and free them by hand.
#pragma once
#include <windows.h>

#include "common/services/memory.h"
#include "common/services/system_wrappers.h"

template <typename Traits>
class Owner {
public:
    using Handle = typename Traits::Handle;

    explicit Owner(Handle handle = Traits::None()) : handle_(handle) {}
    Owner(Owner&& other) noexcept : handle_(other.Release()) {}
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;
    Owner& operator=(Owner&&) = delete;
    ~Owner()
    {
        if (handle_ != Traits::None())
            Traits::Free(handle_);
    }

    explicit operator bool() const { return handle_ != Traits::None(); }
    Handle Get() const { return handle_; }
    // The caller owns the resource from now on.
    Handle Release()
    {
        Handle handle = handle_;
        handle_ = Traits::None();
        return handle;
    }

private:
    Handle handle_;
};

template <typename T>
struct MemTraits {
    using Handle = T*;
    static T* None() { return nullptr; }
    static void Free(T* block) { MemFree(block); }
};
struct ModuleTraits {
    using Handle = HMODULE;
    static HMODULE None() { return nullptr; }
    static void Free(HMODULE module) { FreeModule(module); }
};
struct FileTraits {
    using Handle = HANDLE;
    static HANDLE None() { return INVALID_HANDLE_VALUE; }
    static void Free(HANDLE file) { CloseHandleChecked(file); }
};

// A MemAlloc block, or memory a MemAlloc-based service returned (GetPrinterInfo2).
template <typename T>
using MemOwner = Owner<MemTraits<T>>;
using ModuleOwner = Owner<ModuleTraits>;     // from LoadModule
using FileOwner = Owner<FileTraits>;         // from OpenFileForRead / OpenFileForWrite

// MemAlloc(flags, bytes) as a T block; empty when the allocation failed.
template <typename T>
MemOwner<T> MemAllocOwned(UINT flags, SIZE_T bytes)
{
    return MemOwner<T>(static_cast<T*>(MemAlloc(flags, bytes)));
}
