// The module table as the resource, PSAPI and USER code read it. Module handles
// are checked against the table (or the live ELF objects), never dereferenced.
#pragma once
#include <windows.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/kernel32/res_format.h"

namespace host::internal {

// The resources of `module` (NULL: the main program). False when the handle names
// no module; true with a null image for a module without resources (ELF, built-in).
bool ResourceImageOfModule(HMODULE module, std::shared_ptr<const ResourceImage>* image);
// The images of every loaded data module, for lookups by data address or by HRSRC alone.
std::vector<std::shared_ptr<const ResourceImage>> LoadedResourceImages();

// One module as PSAPI reports it.
struct ModuleImage {
    HMODULE handle;
    void* base;
    DWORD size;
    void* entryPoint;
};
// The main program first, then every other ELF object with a file, then the data modules.
std::vector<ModuleImage> ProcessModuleImages();
// The image of one module handle (NULL: the main program); false when it names none.
bool ModuleImageOf(HMODULE module, ModuleImage* image);

// --- ELF objects. These call the dynamic linker, which holds its own lock while
// constructors run: never call them with a host lock held.
inline constexpr BYTE kElfMagic[] = {0x7F, 'E', 'L', 'F'};
struct ElfObject {
    HMODULE base = nullptr;
    DWORD size = 0;              // from the base to the end of the last PT_LOAD segment
    void* entryPoint = nullptr;  // NULL when the object has none
    std::string path;            // the Linux file; empty for the main program
};
// The main program first, then every object with a file (not the vDSO).
std::vector<ElfObject> ElfObjects();
HMODULE MainProgramHandle();
std::string MainProgramPath();
// True when `module` is the load base of an ELF object; gives its Linux file.
bool ElfObjectAt(HMODULE module, std::string* path);
// The load base of the object holding `address`; NULL when none does.
HMODULE ElfBaseOf(const void* address);
// The load base of a dlopen handle's object.
HMODULE HandleOfLibrary(void* library);
// The .res image in an ELF file's ".rsrc" section; NULL when it has none (or none that parses).
std::shared_ptr<ResourceImage> ElfResourceImage(const std::string& linuxPath);

// A module the host answers itself. Its handle is the address of its pseudo image,
// a few bytes of the host's own data, so that it is unique and never an ELF base.
struct BuiltinExport {
    const char* name;
    FARPROC proc;  // null: not served in this build
};
struct BuiltinModule {
    const char16_t* fileName;
    bool resident;  // loaded from the start and never unloaded (kernel32)
    std::span<const BuiltinExport> exports;
    const BYTE* image;
    DWORD imageSize;
};
std::span<const BuiltinModule> BuiltinModules();
// The export `procName` (case-sensitive, as GetProcAddress matches); null when absent.
FARPROC BuiltinExportOf(const BuiltinModule& module, const char* procName);

// The loader's test switches (host::RemoveModule, host::RemoveExport), by file
// name ignoring case; they apply to any module of that name, built-in or not.
bool IsModuleRemoved(std::u16string_view fileName);
bool IsExportRemoved(std::u16string_view fileName, const char* procName);

}  // namespace host::internal
