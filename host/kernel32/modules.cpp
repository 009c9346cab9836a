// The module loader: ELF shared objects are dlopen'ed (their ELF entry, when linked with one,
// is their DllMain: attach after the first load, detach before the last unload and at process
// exit), compiled .res files become data modules, built-ins come from the host's tables. The table lock is never held
// across a dl* call: constructors run under the dynamic linker's lock and call back here.
#include "host/kernel32/modules.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/fault_site.h"
#include "host/base/reset_registry.h"
#include "host/kernel32/sandbox.h"
#include "host/testing.h"

namespace host::internal {
namespace {

constexpr char16_t kSystemDirectory[] = u"C:\\Windows\\System32";
constexpr char16_t kWindowsDirectory[] = u"C:\\Windows";
constexpr ULONG_PTR kDataModuleBit = 1;  // a data module's handle is its bytes' address + 1, as Windows marks data files

enum class ModuleKind { Elf, Data };

struct Module {
    ModuleKind kind = ModuleKind::Elf;
    HMODULE handle = nullptr;
    std::u16string windowsPath;                  // as loaded; "Z:\..." for an object found by address
    void* library = nullptr;                     // ELF: the dlopen reference this record owns
    std::shared_ptr<const ResourceImage> image;  // Data; ELF: its .rsrc section, or none
    LONG references = 0;
    bool pinned = false;
    bool attached = false;                       // ELF: its entry point took DLL_PROCESS_ATTACH
};

struct ModuleTable {
    std::mutex lock;
    std::vector<std::unique_ptr<Module>> modules;  // guarded by lock
    std::vector<LONG> builtinReferences;           // guarded by lock; one per built-in
};

ModuleTable& Table()
{
    static ModuleTable* table = [] {
        auto* made = new ModuleTable;  // modules are freed from static destructors too
        made->builtinReferences.resize(BuiltinModules().size());
        return made;
    }();
    return *table;
}

// dlopen's failure as LoadLibraryW reports it: a missing dependency is
// ERROR_MOD_NOT_FOUND and a missing import ERROR_PROC_NOT_FOUND, as on Windows.
DWORD ErrorOfDlopen(const char* message)
{
    std::string_view text = message != nullptr ? message : "";
    if (text.find("cannot open shared object file") != std::string_view::npos)
        return ERROR_MOD_NOT_FOUND;
    if (text.find("undefined symbol") != std::string_view::npos)
        return ERROR_PROC_NOT_FOUND;
    return ERROR_BAD_EXE_FORMAT;
}

// --- names

bool IsBareName(std::u16string_view name)
{
    return name.find_first_of(u"\\/:") == std::u16string_view::npos;
}

// Win32 appends ".dll" to a file name without an extension; a trailing dot means "none".
std::u16string WithDefaultExtension(std::u16string_view name)
{
    std::u16string result(name);
    std::u16string_view file = FileNameOf(result);
    if (!file.empty() && file.back() == u'.')
        result.pop_back();
    else if (file.find(u'.') == std::u16string_view::npos)
        result += u".dll";
    return result;
}

bool InSystemDirectory(std::u16string_view fullPath)
{
    std::u16string_view name = FileNameOf(fullPath);
    std::u16string_view folder = fullPath.substr(0, fullPath.size() - name.size());
    return folder.size() > 1 && EqualNoCase(folder.substr(0, folder.size() - 1), kSystemDirectory);
}

std::u16string BuiltinPath(const BuiltinModule& module)
{
    return std::u16string(kSystemDirectory) + u"\\" + module.fileName;
}

// --- the table (callers hold its lock)

template <typename Predicate>
Module* FindLocked(ModuleTable& table, Predicate matches)
{
    for (const std::unique_ptr<Module>& module : table.modules)
        if (matches(*module))
            return module.get();
    return nullptr;
}

Module* FindByHandleLocked(ModuleTable& table, HMODULE handle)
{
    return FindLocked(table, [handle](const Module& m) { return m.handle == handle; });
}

Module* FindByPathLocked(ModuleTable& table, std::u16string_view path)
{
    return FindLocked(table, [path](const Module& m) { return EqualNoCase(m.windowsPath, path); });
}

Module* FindByFileNameLocked(ModuleTable& table, std::u16string_view fileName)
{
    return FindLocked(table, [fileName](const Module& m) { return EqualNoCase(FileNameOf(m.windowsPath), fileName); });
}

// The built-in of that file name, or of that handle; -1 when none.
ptrdiff_t BuiltinIndexOfName(std::u16string_view fileName)
{
    std::span<const BuiltinModule> builtins = BuiltinModules();
    for (size_t i = 0; i < builtins.size(); ++i)
        if (EqualNoCase(builtins[i].fileName, fileName))
            return static_cast<ptrdiff_t>(i);
    return -1;
}

ptrdiff_t BuiltinIndexOfHandle(HMODULE handle)
{
    std::span<const BuiltinModule> builtins = BuiltinModules();
    for (size_t i = 0; i < builtins.size(); ++i)
        if (reinterpret_cast<const void*>(builtins[i].image) == handle)
            return static_cast<ptrdiff_t>(i);
    return -1;
}

HMODULE BuiltinHandle(size_t index)
{
    return reinterpret_cast<HMODULE>(const_cast<BYTE*>(BuiltinModules()[index].image));
}

bool BuiltinLoadedLocked(const ModuleTable& table, size_t index)
{
    return BuiltinModules()[index].resident || table.builtinReferences[index] > 0;
}

// --- loading

struct LoadResult {
    HMODULE module = nullptr;
    DWORD error = ERROR_SUCCESS;
};

LoadResult Failure(DWORD error)
{
    return {nullptr, error};
}

// Up to `limit` bytes from the start of the file; false (errno set) when it cannot be read.
bool ReadFileStart(const std::string& linuxPath, size_t limit, std::vector<BYTE>* bytes)
{
    bytes->clear();
    int fd = open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    bool ok = fstat(fd, &info) == 0;
    if (ok) {
        bytes->resize(std::min(static_cast<size_t>(info.st_size), limit));
        size_t done = 0;
        while (done < bytes->size()) {
            ssize_t got = read(fd, bytes->data() + done, bytes->size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                ok = got == 0;  // a file that shrank meanwhile ends early
                break;
            }
            done += static_cast<size_t>(got);
        }
        bytes->resize(done);
    }
    int error = errno;
    close(fd);
    errno = error;
    return ok;
}

DWORD ErrorOfUnreadableFile()
{
    return errno == EACCES || errno == EISDIR ? ERROR_ACCESS_DENIED : ERROR_MOD_NOT_FOUND;
}

// A DLL's entry point: the ELF entry of an object linked with one (-e), called as DllMain.
using DllEntryProc = BOOL(WINAPI*)(HMODULE module, DWORD reason, LPVOID reserved);
DllEntryProc EntryOf(HMODULE base)
{
    // The first loaded segment maps the file's start, so the ELF header is at the base.
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(base);
    if (base == nullptr || memcmp(header->e_ident, kElfMagic, sizeof(kElfMagic)) != 0 || header->e_type != ET_DYN ||
        header->e_entry == 0)
        return nullptr;
    return reinterpret_cast<DllEntryProc>(reinterpret_cast<ULONG_PTR>(base) + header->e_entry);
}

// At process exit every module still attached is told so (lpReserved non-NULL), last loaded first.
void DetachAtExit()
{
    std::vector<HMODULE> attached;
    {
        ModuleTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        for (const std::unique_ptr<Module>& module : table.modules)
            if (module->attached) {
                module->attached = false;
                attached.push_back(module->handle);
            }
    }
    for (auto it = attached.rbegin(); it != attached.rend(); ++it)
        if (DllEntryProc entry = EntryOf(*it))
            entry(*it, DLL_PROCESS_DETACH, reinterpret_cast<LPVOID>(1));
}

// DLL_PROCESS_ATTACH once per load, outside the table lock (the entry calls back into the
// host). FALSE: the entry refused, was told DLL_PROCESS_DETACH, and the record is gone.
bool AttachElf(HMODULE handle)
{
    DllEntryProc entry = EntryOf(handle);
    if (entry == nullptr)
        return true;
    static const bool exitHandler = [] { return std::atexit(DetachAtExit) == 0; }();
    (void)exitHandler;
    if (entry(handle, DLL_PROCESS_ATTACH, nullptr)) {
        ModuleTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        if (Module* module = FindByHandleLocked(table, handle))
            module->attached = true;
        return true;
    }
    entry(handle, DLL_PROCESS_DETACH, nullptr);
    void* library = nullptr;
    {
        ModuleTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        auto found = std::find_if(table.modules.begin(), table.modules.end(),
                                  [&](const std::unique_ptr<Module>& m) { return m->handle == handle; });
        if (found != table.modules.end()) {
            library = (*found)->library;
            table.modules.erase(found);
        }
    }
    if (library != nullptr)
        dlclose(library);
    return false;
}

LoadResult LoadElf(const std::u16string& windowsPath, const std::string& linuxPath)
{
    std::shared_ptr<const ResourceImage> resources = ElfResourceImage(linuxPath);  // read before any dl* call
    dlerror();
#ifdef ZBN36_KEEP_MODULES_MAPPED
    // A fuzzing run's instrumented modules must never be unmapped: the fuzzer reads their counters.
    void* library = dlopen(linuxPath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
#else
    void* library = dlopen(linuxPath.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    if (library == nullptr)
        return Failure(ErrorOfDlopen(dlerror()));
    HMODULE handle = HandleOfLibrary(library);
    if (handle == nullptr) {
        dlclose(library);
        return Failure(ERROR_BAD_EXE_FORMAT);
    }
    void* surplus = nullptr;  // one dlopen reference per record: a second one is given back
    bool loaded = false;
    {
        ModuleTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        if (Module* existing = FindByHandleLocked(table, handle)) {
            ++existing->references;
            surplus = library;
            if (existing->image == nullptr)
                existing->image = resources;  // recorded first by its own DllMain, without resources
        } else {
            loaded = true;
            auto module = std::make_unique<Module>();
            module->kind = ModuleKind::Elf;
            module->handle = handle;
            module->windowsPath = windowsPath;
            module->library = library;
            module->image = resources;
            module->references = 1;
            table.modules.push_back(std::move(module));
        }
    }
    if (surplus != nullptr)
        dlclose(surplus);
    if (loaded && !AttachElf(handle))
        return Failure(ERROR_DLL_INIT_FAILED);
    return {handle, ERROR_SUCCESS};
}

LoadResult LoadData(const std::u16string& windowsPath, std::shared_ptr<ResourceImage> image)
{
    auto handle = reinterpret_cast<HMODULE>(reinterpret_cast<ULONG_PTR>(image->bytes.data()) | kDataModuleBit);
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    if (Module* existing = FindByPathLocked(table, windowsPath)) {
        ++existing->references;  // loaded meanwhile by another thread
        return {existing->handle, ERROR_SUCCESS};
    }
    auto module = std::make_unique<Module>();
    module->kind = ModuleKind::Data;
    module->handle = handle;
    module->windowsPath = windowsPath;
    module->image = std::move(image);
    module->references = 1;
    table.modules.push_back(std::move(module));
    return {handle, ERROR_SUCCESS};
}

LoadResult LoadFile(const std::u16string& windowsPath, const std::string& linuxPath, DWORD flags)
{
    std::vector<BYTE> start;
    if (!ReadFileStart(linuxPath, kEmptyEntrySize, &start))
        return Failure(ErrorOfUnreadableFile());
    bool elf = start.size() >= sizeof(kElfMagic) && memcmp(start.data(), kElfMagic, sizeof(kElfMagic)) == 0;
    if (elf && (flags & LOAD_LIBRARY_AS_DATAFILE) == 0)
        return LoadElf(windowsPath, linuxPath);
    if (!elf && !IsResourceFile(start.data(), start.size()))
        return Failure(ERROR_BAD_EXE_FORMAT);
    // An ELF file mapped as data gives the resources of its .rsrc section, if it has one.
    if (elf) {
        if (std::shared_ptr<ResourceImage> resources = ElfResourceImage(linuxPath))
            return LoadData(windowsPath, std::move(resources));
    }
    auto image = std::make_shared<ResourceImage>();
    if (!ReadFileStart(linuxPath, SIZE_MAX, &image->bytes))
        return Failure(ErrorOfUnreadableFile());
    if (image->bytes.empty())
        return Failure(ERROR_BAD_EXE_FORMAT);  // emptied since its start was read
    // An ELF file without a .rsrc section has no resources here; a .res file gives its entries.
    if (!elf && !ParseResourceFile(image.get()))
        return Failure(ERROR_BAD_EXE_FORMAT);
    return LoadData(windowsPath, std::move(image));
}

// An already loaded module or a built-in that answers `name`; takes a reference.
bool ReferenceLoaded(std::u16string_view fullPathOrName, bool bare, HMODULE* module)
{
    std::u16string_view fileName = FileNameOf(fullPathOrName);
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    Module* found = bare ? FindByFileNameLocked(table, fileName) : FindByPathLocked(table, fullPathOrName);
    if (found != nullptr) {
        ++found->references;
        *module = found->handle;
        return true;
    }
    ptrdiff_t builtin = bare || InSystemDirectory(fullPathOrName) ? BuiltinIndexOfName(fileName) : -1;
    if (builtin < 0)
        return false;
    ++table.builtinReferences[builtin];
    *module = BuiltinHandle(static_cast<size_t>(builtin));
    return true;
}

LoadResult LoadModule(LPCWSTR name, DWORD flags)
{
    if (name == nullptr || *name == 0)
        return Failure(ERROR_INVALID_PARAMETER);
    std::u16string requested = WithDefaultExtension(name);
    if (IsModuleRemoved(FileNameOf(requested)))
        return Failure(ERROR_MOD_NOT_FOUND);
    bool bare = IsBareName(requested);
    std::vector<std::u16string> candidates;
    if (bare) {
        candidates = {std::u16string(kSystemDirectory) + u"\\" + requested,
                      std::u16string(kWindowsDirectory) + u"\\" + requested};
    } else {
        std::u16string full;
        DWORD error = ERROR_SUCCESS;
        if (!FullWindowsPath(requested.c_str(), &full, &error))
            return Failure(ERROR_MOD_NOT_FOUND);
        candidates = {full};
    }
    HMODULE loaded = nullptr;
    if (ReferenceLoaded(bare ? requested : candidates.front(), bare, &loaded))
        return {loaded, ERROR_SUCCESS};
    for (const std::u16string& candidate : candidates) {
        MappedPath mapped;
        DWORD error = ERROR_SUCCESS;
        struct stat info;
        if (MapWindowsPath(candidate.c_str(), &mapped, &error) && stat(mapped.linuxPath.c_str(), &info) == 0 &&
            !S_ISDIR(info.st_mode))
            return LoadFile(mapped.windowsPath, mapped.linuxPath, flags);
    }
    return Failure(ERROR_MOD_NOT_FOUND);
}

// --- lookups without a reference

// The handle of a loaded module answering `name` (GetModuleHandleW's search); null when none.
HMODULE FindLoaded(LPCWSTR name)
{
    std::u16string requested = WithDefaultExtension(name);
    std::u16string_view fileName = FileNameOf(requested);
    if (IsModuleRemoved(fileName))
        return nullptr;
    bool bare = IsBareName(requested);
    std::u16string full;
    DWORD error = ERROR_SUCCESS;
    if (!bare && !FullWindowsPath(requested.c_str(), &full, &error))
        return nullptr;
    {
        ModuleTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        Module* found = bare ? FindByFileNameLocked(table, fileName) : FindByPathLocked(table, full);
        if (found != nullptr)
            return found->handle;
        ptrdiff_t builtin = bare || InSystemDirectory(full) ? BuiltinIndexOfName(fileName) : -1;
        if (builtin >= 0 && BuiltinLoadedLocked(table, static_cast<size_t>(builtin)))
            return BuiltinHandle(static_cast<size_t>(builtin));
    }
    // Objects loaded without the host (linked, or dlopen'ed directly) answer by their Linux file.
    for (const ElfObject& object : ElfObjects()) {
        if (object.path.empty())
            continue;
        std::u16string windowsPath = WindowsPathOfLinux(object.path);
        if (bare ? EqualNoCase(FileNameOf(windowsPath), fileName) : EqualNoCase(windowsPath, full))
            return object.base;
    }
    return nullptr;
}

HMODULE ModuleOfAddress(const void* address)
{
    auto at = reinterpret_cast<ULONG_PTR>(address);
    auto within = [at](const void* start, size_t size) {
        auto first = reinterpret_cast<ULONG_PTR>(start);
        return at >= first && at - first < size;
    };
    {
        ModuleTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        for (const std::unique_ptr<Module>& module : table.modules)
            if (module->kind == ModuleKind::Data && within(module->image->bytes.data(), module->image->bytes.size()))
                return module->handle;
    }
    std::span<const BuiltinModule> builtins = BuiltinModules();
    for (size_t i = 0; i < builtins.size(); ++i)
        if (within(builtins[i].image, builtins[i].imageSize))
            return BuiltinHandle(i);
    return ElfBaseOf(address);
}

// Takes a reference for GetModuleHandleExW. An object the host did not load gets a
// record of its own, holding a dlopen reference so that it stays loaded.
void AddReference(HMODULE module, bool pin)
{
    if (module == MainProgramHandle())
        return;  // the program is never unloaded
    {
        ModuleTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        ptrdiff_t builtin = BuiltinIndexOfHandle(module);
        if (builtin >= 0) {
            ++table.builtinReferences[builtin];
            return;
        }
        if (Module* found = FindByHandleLocked(table, module)) {
            if (pin)
                found->pinned = true;
            else
                ++found->references;
            return;
        }
    }
    std::string path;
    if (!ElfObjectAt(module, &path))
        return;
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr)
        return;
    void* surplus = nullptr;
    {
        ModuleTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        if (Module* found = FindByHandleLocked(table, module)) {
            surplus = library;
            if (pin)
                found->pinned = true;
            else
                ++found->references;
        } else {
            auto record = std::make_unique<Module>();
            record->kind = ModuleKind::Elf;
            record->handle = module;
            record->windowsPath = WindowsPathOfLinux(path);
            record->library = library;
            record->references = 1;
            record->pinned = pin;
            table.modules.push_back(std::move(record));
        }
    }
    if (surplus != nullptr)
        dlclose(surplus);
}

// The Windows path of a module; false when the handle names none.
bool ModulePath(HMODULE module, std::u16string* path)
{
    if (module == nullptr)
        module = MainProgramHandle();
    {
        ModuleTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        ptrdiff_t builtin = BuiltinIndexOfHandle(module);
        if (builtin >= 0) {
            *path = BuiltinPath(BuiltinModules()[builtin]);
            return true;
        }
        if (Module* found = FindByHandleLocked(table, module)) {
            *path = found->windowsPath;
            return true;
        }
    }
    std::string linuxPath;
    if (!ElfObjectAt(module, &linuxPath))
        return false;
    *path = WindowsPathOfLinux(linuxPath);
    return true;
}

}  // namespace

bool ResourceImageOfModule(HMODULE module, std::shared_ptr<const ResourceImage>* image)
{
    image->reset();
    if (module == nullptr)
        return true;  // the main program: an ELF object without resources
    {
        ModuleTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        if (BuiltinIndexOfHandle(module) >= 0)
            return true;
        if (Module* found = FindByHandleLocked(table, module)) {
            *image = found->image;
            return true;
        }
    }
    std::string path;
    if (!ElfObjectAt(module, &path))
        return false;
    if (module != MainProgramHandle())
        *image = ElfResourceImage(path);  // an object the host did not load: read on each lookup
    return true;
}

std::vector<std::shared_ptr<const ResourceImage>> LoadedResourceImages()
{
    std::vector<std::shared_ptr<const ResourceImage>> images;
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    for (const std::unique_ptr<Module>& module : table.modules)
        if (module->image != nullptr)
            images.push_back(module->image);
    return images;
}

std::vector<ModuleImage> ProcessModuleImages()
{
    std::vector<ModuleImage> images;
    for (const ElfObject& object : ElfObjects())
        images.push_back({object.base, object.base, object.size, object.entryPoint});
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    for (const std::unique_ptr<Module>& module : table.modules)
        if (module->kind == ModuleKind::Data)
            images.push_back({module->handle, const_cast<BYTE*>(module->image->bytes.data()),
                              static_cast<DWORD>(module->image->bytes.size()), nullptr});
    return images;
}

bool ModuleImageOf(HMODULE module, ModuleImage* image)
{
    if (module == nullptr)
        module = MainProgramHandle();
    ptrdiff_t builtin = BuiltinIndexOfHandle(module);
    if (builtin >= 0) {
        const BuiltinModule& found = BuiltinModules()[builtin];
        *image = {module, const_cast<BYTE*>(found.image), found.imageSize, nullptr};
        return true;
    }
    for (const ModuleImage& candidate : ProcessModuleImages()) {
        if (candidate.handle == module) {
            *image = candidate;
            return true;
        }
    }
    return false;
}

// The load-request log: its own lock, as LoadLibraryW runs again from inside dlopen.
namespace {

std::mutex g_requestLock;
std::vector<std::u16string> g_loadRequests;  // guarded by g_requestLock

void ClearLoadRequests()
{
    std::lock_guard<std::mutex> guard(g_requestLock);
    g_loadRequests.clear();
}

[[maybe_unused]] const bool g_requestResetRegistered = RegisterReset(&ClearLoadRequests);

void RecordLoadRequest(LPCWSTR name)
{
    if (name == nullptr)
        return;
    std::lock_guard<std::mutex> guard(g_requestLock);
    g_loadRequests.emplace_back(name);
}

}  // namespace

}  // namespace host::internal

namespace host {

__attribute__((visibility("default"))) std::vector<std::u16string> ModuleLoadRequests()
{
    std::lock_guard<std::mutex> guard(internal::g_requestLock);
    return internal::g_loadRequests;
}

__attribute__((visibility("default"))) void ClearModuleLoadRequests()
{
    internal::ClearLoadRequests();
}

}  // namespace host

using host::internal::LoadResult;

// Loads a module by path or bare name. A bare name is searched as Windows does for
// us: a loaded module of that file name, the host's built-ins, C:\Windows\System32,
// C:\Windows. ELF files are dlopen'ed, .res files become data modules; anything else
// gives ERROR_BAD_EXE_FORMAT, no file ERROR_MOD_NOT_FOUND.
WINHOSTAPI HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName)
{
    HOST_FAULT_SITE("LoadLibraryW");
    host::internal::RecordLoadRequest(lpLibFileName);
    if (host::internal::FailureDue("LoadLibraryW")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    LoadResult result = host::internal::LoadModule(lpLibFileName, 0);
    if (result.module == nullptr)
        SetLastError(result.error);
    return result.module;
}

// LoadLibraryW with flags: LOAD_LIBRARY_AS_DATAFILE maps an ELF file as data (no
// resources, no code); other flags are accepted and change nothing. hFile must be NULL.
WINHOSTAPI HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags)
{
    HOST_FAULT_SITE("LoadLibraryExW");
    host::internal::RecordLoadRequest(lpLibFileName);
    if (host::internal::FailureDue("LoadLibraryExW")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (hFile != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    LoadResult result = host::internal::LoadModule(lpLibFileName, dwFlags);
    if (result.module == nullptr)
        SetLastError(result.error);
    return result.module;
}

// Drops one reference; the last one unloads the module (dlclose). Objects the host
// did not load, the main program and pinned modules stay. A handle of no module
// gives ERROR_MOD_NOT_FOUND, as the Windows loader reports it.
WINHOSTAPI BOOL WINAPI FreeLibrary(HMODULE hLibModule)
{
    HOST_FAULT_SITE("FreeLibrary");
    using namespace host::internal;
    void* unloading = nullptr;
    bool released = false;
    bool detach = false;
    {
        ModuleTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        ptrdiff_t builtin = BuiltinIndexOfHandle(hLibModule);
        if (builtin >= 0) {
            if (table.builtinReferences[builtin] > 0)
                --table.builtinReferences[builtin];
            return TRUE;
        }
        auto found = std::find_if(table.modules.begin(), table.modules.end(),
                                  [&](const std::unique_ptr<Module>& m) { return m->handle == hLibModule; });
        if (found != table.modules.end()) {
            Module& module = **found;
            if (module.pinned || --module.references > 0)
                return TRUE;
            unloading = module.library;
            detach = module.attached;
            table.modules.erase(found);
            released = true;
        }
    }
    if (released) {
        DllEntryProc entry = detach ? EntryOf(hLibModule) : nullptr;
        if (entry != nullptr)
            entry(hLibModule, DLL_PROCESS_DETACH, nullptr);  // before the unload, no lock held
        if (unloading != nullptr)
            dlclose(unloading);  // destructors may call the host: no lock held
        return TRUE;
    }
    if (hLibModule != nullptr && (hLibModule == MainProgramHandle() || ElfObjectAt(hLibModule, nullptr)))
        return TRUE;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
}

// An exported function or variable of the module itself (not of its dependencies),
// by name; ordinals are not served. Data modules export nothing (ERROR_PROC_NOT_FOUND).
WINHOSTAPI FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName)
{
    HOST_FAULT_SITE("GetProcAddress");
    using namespace host::internal;
    if (IS_INTRESOURCE(lpProcName)) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    HMODULE module = hModule != nullptr ? hModule : MainProgramHandle();
    ptrdiff_t builtin = BuiltinIndexOfHandle(module);
    if (builtin >= 0) {
        const BuiltinModule& found = BuiltinModules()[builtin];
        FARPROC proc = IsExportRemoved(found.fileName, lpProcName) ? nullptr : BuiltinExportOf(found, lpProcName);
        if (proc == nullptr)
            SetLastError(ERROR_PROC_NOT_FOUND);
        return proc;
    }
    void* library = nullptr;
    bool ownReference = false;
    std::u16string windowsPath;
    {
        ModuleTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        if (Module* found = FindByHandleLocked(table, module)) {
            if (found->kind == ModuleKind::Data) {
                SetLastError(ERROR_PROC_NOT_FOUND);
                return nullptr;
            }
            library = found->library;
            windowsPath = found->windowsPath;
        }
    }
    if (library == nullptr) {
        std::string linuxPath;
        if (!ElfObjectAt(module, &linuxPath)) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        library = module == MainProgramHandle() ? dlopen(nullptr, RTLD_LAZY)
                                                : dlopen(linuxPath.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        ownReference = library != nullptr;
        windowsPath = WindowsPathOfLinux(linuxPath);
    }
    void* symbol = nullptr;
    if (library != nullptr && !IsExportRemoved(FileNameOf(windowsPath), lpProcName)) {
        symbol = dlsym(library, lpProcName);
        // dlsym also searches the dependencies; Windows's exports are the module's own.
        if (symbol != nullptr && ElfBaseOf(symbol) != module)
            symbol = nullptr;
    }
    if (ownReference)
        dlclose(library);
    if (symbol == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

// The Windows path the module was loaded by; built-ins are in C:\Windows\System32,
// objects the host did not load show their Linux path as "Z:\...". NULL is the main
// program. A short nSize copies nSize - 1 characters and a NUL, returns nSize and
// sets ERROR_INSUFFICIENT_BUFFER; otherwise the length without the NUL.
WINHOSTAPI DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize)
{
    HOST_FAULT_SITE("GetModuleFileNameW");
    std::u16string path;
    if (!host::internal::ModulePath(hModule, &path)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (lpFilename == nullptr || nSize == 0) {
        SetLastError(lpFilename == nullptr && nSize > 0 ? ERROR_INVALID_PARAMETER : ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    auto length = static_cast<DWORD>(path.size());
    if (length < nSize) {
        path.copy(lpFilename, length);
        lpFilename[length] = 0;
        return length;
    }
    path.copy(lpFilename, nSize - 1);
    lpFilename[nSize - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
}

// A loaded module by file name (".dll" added when the name has no extension) or
// full path, without taking a reference; NULL is the main program. kernel32.dll is
// always loaded; PSAPI.DLL once LoadLibraryW took it.
WINHOSTAPI HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName)
{
    HOST_FAULT_SITE("GetModuleHandleW");
    if (lpModuleName == nullptr)
        return host::internal::MainProgramHandle();
    HMODULE module = *lpModuleName != 0 ? host::internal::FindLoaded(lpModuleName) : nullptr;
    if (module == nullptr)
        SetLastError(ERROR_MOD_NOT_FOUND);
    return module;
}

// GetModuleHandleW with a reference (unless ..._UNCHANGED_REFCOUNT); with
// ..._FROM_ADDRESS, lpModuleName is an address and the module holding it is found,
// also an ELF object that the host did not load. ..._PIN keeps the module for good.
WINHOSTAPI BOOL WINAPI GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule)
{
    HOST_FAULT_SITE("GetModuleHandleExW");
    constexpr DWORD kKnownFlags = GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT |
                                  GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
    constexpr DWORD kExclusive = GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (phModule != nullptr)
        *phModule = nullptr;
    if (phModule == nullptr || (dwFlags & ~kKnownFlags) != 0 || (dwFlags & kExclusive) == kExclusive) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    HMODULE module = nullptr;
    if ((dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) != 0)
        module = host::internal::ModuleOfAddress(lpModuleName);
    else if (lpModuleName == nullptr)
        module = host::internal::MainProgramHandle();
    else if (*lpModuleName != 0)
        module = host::internal::FindLoaded(lpModuleName);
    if (module == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    if ((dwFlags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) == 0)
        host::internal::AddReference(module, (dwFlags & GET_MODULE_HANDLE_EX_FLAG_PIN) != 0);
    *phModule = module;
    return TRUE;
}

namespace {
std::atomic<ULONG_PTR> g_lastActivationCookie{0};
}

// The host has one activation context: activating any handle (NULL too) succeeds and
// gives a fresh non-zero cookie; NULL lpCookie gives ERROR_INVALID_PARAMETER.
WINHOSTAPI BOOL WINAPI ActivateActCtx(HANDLE hActCtx, ULONG_PTR* lpCookie)
{
    HOST_FAULT_SITE("ActivateActCtx");
    if (lpCookie == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpCookie = ++g_lastActivationCookie;
    return TRUE;
}

// Ends an activation; a cookie that ActivateActCtx never gave (0) gives ERROR_INVALID_PARAMETER.
WINHOSTAPI BOOL WINAPI DeactivateActCtx(DWORD dwFlags, ULONG_PTR ulCookie)
{
    HOST_FAULT_SITE("DeactivateActCtx");
    if (ulCookie == 0 || ulCookie > g_lastActivationCookie.load()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}
