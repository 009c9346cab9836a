// The ELF objects of the process as the dynamic linker lists them. A module handle
// is the object's load base: dladdr's dli_fbase, the page of its first PT_LOAD segment.
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <unistd.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "host/kernel32/modules.h"

namespace host::internal {

namespace {

// Callback of dl_iterate_phdr, run once per loaded object. It returns 0 even for an object it
// skips, because a nonzero result would end the walk.
int CollectElfObject(dl_phdr_info* info, size_t, void* data)
{
    auto* objects = static_cast<std::vector<ElfObject>*>(data);
    // The linker reports the main program first, so an empty list identifies it.
    bool mainProgram = objects->empty();
    std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
    // Objects without a file (the vDSO) are no module of the process.
    if (!mainProgram && (name.empty() || name[0] != '/'))
        return 0;
    // These start values let the first PT_LOAD segment set both bounds; high still 0 afterwards
    // means there was none.
    ElfW(Addr) low = ~static_cast<ElfW(Addr)>(0);
    ElfW(Addr) high = 0;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD)
            continue;
        // Segments are mapped from a page boundary: with 4096-byte pages, p_vaddr 0x1234 gives low
        // 0x1000.
        low = std::min<ElfW(Addr)>(low, segment.p_vaddr & ~static_cast<ElfW(Addr)>(getpagesize() - 1));
        high = std::max<ElfW(Addr)>(high, segment.p_vaddr + segment.p_memsz);
    }
    if (high == 0)
        return 0;
    ElfObject object;
    // dlpi_addr is only the load bias, 0 for a fixed-address executable, so low must be added to
    // reach the mapped start.
    object.base = reinterpret_cast<HMODULE>(info->dlpi_addr + low);
    object.size = static_cast<DWORD>(std::min<ElfW(Addr)>(high - low, 0xFFFFFFFFu));
    object.path = mainProgram ? std::string() : name;
    // The first loaded segment maps the file's start, so the ELF header is at the base.
    const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(object.base);
    // e_entry is already absolute in an ET_EXEC file; only ET_DYN needs the bias.
    if (memcmp(header->e_ident, kElfMagic, sizeof(kElfMagic)) == 0 && header->e_entry != 0)
        object.entryPoint = reinterpret_cast<void*>((header->e_type == ET_DYN ? info->dlpi_addr : 0) + header->e_entry);
    objects->push_back(std::move(object));
    return 0;
}

}  // namespace

std::vector<ElfObject> ElfObjects()
{
    std::vector<ElfObject> objects;
    dl_iterate_phdr(CollectElfObject, &objects);
    return objects;
}

// Threads racing on the first call compute the same handle, so no lock is needed. A null result is
// looked up again next time.
HMODULE MainProgramHandle()
{
    static std::atomic<HMODULE> cached{nullptr};
    HMODULE handle = cached.load();
    if (handle == nullptr) {
        std::vector<ElfObject> objects = ElfObjects();
        handle = objects.empty() ? nullptr : objects.front().base;
        cached.store(handle);
    }
    return handle;
}

std::string MainProgramPath()
{
    // readlink writes no terminator, so the string is built from the returned length.
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

bool ElfObjectAt(HMODULE module, std::string* path)
{
    Dl_info info;
    // An address inside an object but not at its base is refused.
    if (module == nullptr || dladdr(module, &info) == 0 || info.dli_fbase != module)
        return false;
    if (path != nullptr)
        *path = module == MainProgramHandle() ? MainProgramPath() : std::string(info.dli_fname ? info.dli_fname : "");
    return true;
}

HMODULE ElfBaseOf(const void* address)
{
    Dl_info info;
    return dladdr(address, &info) != 0 ? static_cast<HMODULE>(info.dli_fbase) : nullptr;
}

HMODULE HandleOfLibrary(void* library)
{
    link_map* map = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr)
        return nullptr;
    // A dlopen handle is not a load base. l_ld points at the dynamic section, which lies inside
    // the object, so dladdr can find the base from it.
    return ElfBaseOf(map->l_ld);
}

}  // namespace host::internal
