// Loading and enabling rendering libraries: DrvEnableDriver runs once per load and its DRVFN
// table is copied over the engine's defaults. A library stays loaded after its last DC;
// DrvDisableDriver runs before its FreeLibrary when it is released unused.
#include "host/gdi/driver_library.h"

#include "host/gdi/gdi_objects.h"
#include "host/kernel32/sandbox.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Loads driver libraries, enables each one and keeps it in a shared list with a count of users.
// AcquireDriverLibrary looks for a kept library by path, then loads the module and compares
// handles, and only for a new module calls DrvEnableDriver and builds its entries. EntriesOf
// starts from the default table, so callers can call nearly every entry without testing it.
// ReleaseDriverLibrary only lowers the count; ReleaseUnusedDriverLibraries does the disabling and
// unloading. One lock guards the list and the counts.
constexpr ULONG kMaxDriverFunctions = 512;  // more entries than the DDI has: the table is not sound

// The engine's answers for entries a driver does not give.
DHPDEV APIENTRY NoEnablePDEV(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG*, ULONG, DEVINFO*, HDEV, LPWSTR, HANDLE)
{
    // A null DHPDEV is the DDI's failure answer, so no device can be enabled without the driver's
    // own entry.
    return nullptr;
}
// Fills two slots, DrvDisablePDEV and DrvDisableSurface, which have the same signature.
VOID APIENTRY NoPdevCall(DHPDEV) {}
VOID APIENTRY NoCompletePDEV(DHPDEV, HDEV) {}
HSURF APIENTRY NoEnableSurface(DHPDEV)
{
    return nullptr;
}
BOOL APIENTRY NoResetPDEV(DHPDEV, DHPDEV)
{
    return TRUE;  // nothing to carry over
}
BOOL APIENTRY NoStartBanding(SURFOBJ*, POINTL*)
{
    return FALSE;
}
BOOL APIENTRY NoNextBand(SURFOBJ*, POINTL* pptl)
{
    // A position of -1,-1 with a TRUE result tells a banding loop that no band is left, so it ends
    // instead of repeating.
    pptl->x = -1;
    pptl->y = -1;
    return TRUE;
}
ULONG APIENTRY NoEscape(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID)
{
    return 0;  // not implemented
}
VOID APIENTRY NoDisableDriver() {}
// A driver without document entries has nothing to send at those points.
BOOL APIENTRY NoStartDoc(SURFOBJ*, LPWSTR, DWORD)
{
    return TRUE;
}
// Used for both DrvStartPage and DrvSendPage.
BOOL APIENTRY NoPageCall(SURFOBJ*)
{
    return TRUE;
}
BOOL APIENTRY NoEndDoc(SURFOBJ*, FLONG)
{
    return TRUE;
}
ULONG APIENTRY NoDrawEscape(SURFOBJ*, ULONG, CLIPOBJ*, RECTL*, ULONG, PVOID)
{
    return 0;  // not implemented
}

// A driver that realises no brushes leaves its pattern brushes to the engine.
BOOL APIENTRY NoRealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG)
{
    return FALSE;
}

PIFIMETRICS APIENTRY NoQueryFont(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR* pid)
{
    // Cleared so that the caller does not read an unset id after the null result.
    if (pid != nullptr)
        *pid = 0;
    return nullptr;
}
PVOID APIENTRY NoQueryFontTree(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR* pid)
{
    if (pid != nullptr)
        *pid = 0;
    return nullptr;
}
LONG APIENTRY NoQueryFontData(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG)
{
    // FD_ERROR has all bits set and becomes -1 here, which cannot be taken for a size; 0 could be.
    return static_cast<LONG>(FD_ERROR);
}
BOOL APIENTRY NoQueryAdvanceWidths(DHPDEV, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG)
{
    return FALSE;
}
VOID APIENTRY NoFree(PVOID, ULONG_PTR) {}
VOID APIENTRY NoDestroyFont(FONTOBJ*) {}

// The values are matched to the fields of DriverEntries by position, so a new field needs its
// default at the same place. Swapping two entries of one type would still compile and send calls
// to the wrong function. The last two, for DrvGetGlyphMode and DrvDitherColor, have no default and
// stay null unless the driver gives them, so callers must test those.
constexpr host::internal::DriverEntries kDefaultEntries = {
    NoEnablePDEV,  NoCompletePDEV,  NoPdevCall,           NoEnableSurface, NoPdevCall,   NoResetPDEV,
    NoStartBanding, NoNextBand,     NoEscape,             NoDisableDriver, NoStartDoc,   NoPageCall,
    NoPageCall,    NoEndDoc,        NoDrawEscape,         EngStrokePath,   EngFillPath,  EngStrokeAndFillPath,
    EngPaint,      EngBitBlt,       EngCopyBits,          EngStretchBlt,   EngStretchBltROP, NoRealizeBrush,
    EngTextOut,    NoQueryFont,     NoQueryFontTree,      NoQueryFontData, NoQueryAdvanceWidths, NoFree,
    NoDestroyFont, nullptr,
    nullptr,
};

template <typename Entry>
void Take(Entry* entry, PFN pfn)
{
    // A table entry with a null function keeps the default. The cast checks no signature: only the
    // pairing of index and field in EntriesOf makes the type right.
    if (pfn != nullptr)
        *entry = reinterpret_cast<Entry>(pfn);
}

host::internal::DriverEntries EntriesOf(const DRVENABLEDATA& data, HMODULE module)
{
    host::internal::DriverEntries entries = kDefaultEntries;
    // The exported function is taken first, so an entry for it in the driver's table, read
    // afterwards, replaces it.
    Take(&entries.disableDriver, reinterpret_cast<PFN>(GetProcAddress(module, "DrvDisableDriver")));
    // Relies on the caller having checked the table pointer and the count. If an index appears
    // twice, the last entry with a function wins.
    for (ULONG i = 0; i < data.c; ++i) {
        const DRVFN& fn = data.pdrvfn[i];
        switch (fn.iFunc) {
        case INDEX_DrvEnablePDEV: Take(&entries.enablePdev, fn.pfn); break;
        case INDEX_DrvCompletePDEV: Take(&entries.completePdev, fn.pfn); break;
        case INDEX_DrvDisablePDEV: Take(&entries.disablePdev, fn.pfn); break;
        case INDEX_DrvEnableSurface: Take(&entries.enableSurface, fn.pfn); break;
        case INDEX_DrvDisableSurface: Take(&entries.disableSurface, fn.pfn); break;
        case INDEX_DrvResetPDEV: Take(&entries.resetPdev, fn.pfn); break;
        case INDEX_DrvStartBanding: Take(&entries.startBanding, fn.pfn); break;
        case INDEX_DrvNextBand: Take(&entries.nextBand, fn.pfn); break;
        case INDEX_DrvEscape: Take(&entries.escape, fn.pfn); break;
        case INDEX_DrvDisableDriver: Take(&entries.disableDriver, fn.pfn); break;
        case INDEX_DrvStartDoc: Take(&entries.startDoc, fn.pfn); break;
        case INDEX_DrvStartPage: Take(&entries.startPage, fn.pfn); break;
        case INDEX_DrvSendPage: Take(&entries.sendPage, fn.pfn); break;
        case INDEX_DrvEndDoc: Take(&entries.endDoc, fn.pfn); break;
        case INDEX_DrvDrawEscape: Take(&entries.drawEscape, fn.pfn); break;
        case INDEX_DrvStrokePath: Take(&entries.strokePath, fn.pfn); break;
        case INDEX_DrvFillPath: Take(&entries.fillPath, fn.pfn); break;
        case INDEX_DrvStrokeAndFillPath: Take(&entries.strokeAndFillPath, fn.pfn); break;
        case INDEX_DrvPaint: Take(&entries.paint, fn.pfn); break;
        case INDEX_DrvBitBlt: Take(&entries.bitBlt, fn.pfn); break;
        case INDEX_DrvCopyBits: Take(&entries.copyBits, fn.pfn); break;
        case INDEX_DrvStretchBlt: Take(&entries.stretchBlt, fn.pfn); break;
        case INDEX_DrvStretchBltROP: Take(&entries.stretchBltROP, fn.pfn); break;
        case INDEX_DrvRealizeBrush: Take(&entries.realizeBrush, fn.pfn); break;
        case INDEX_DrvTextOut: Take(&entries.textOut, fn.pfn); break;
        case INDEX_DrvQueryFont: Take(&entries.queryFont, fn.pfn); break;
        case INDEX_DrvQueryFontTree: Take(&entries.queryFontTree, fn.pfn); break;
        case INDEX_DrvQueryFontData: Take(&entries.queryFontData, fn.pfn); break;
        case INDEX_DrvQueryAdvanceWidths: Take(&entries.queryAdvanceWidths, fn.pfn); break;
        case INDEX_DrvFree: Take(&entries.free, fn.pfn); break;
        case INDEX_DrvDestroyFont: Take(&entries.destroyFont, fn.pfn); break;
        case INDEX_DrvGetGlyphMode: Take(&entries.getGlyphMode, fn.pfn); break;
        case INDEX_DrvDitherColor: Take(&entries.ditherColor, fn.pfn); break;
        // An index with no field here is skipped and does not make the library fail.
        default: break;
        }
    }
    return entries;
}

// Held across DrvEnableDriver so that two first loads of one library enable it once;
// recursive because the driver may call the host while enabling.
std::recursive_mutex g_libraryLock;
// Guarded by g_libraryLock. A library with no users stays listed, so acquiring it again needs no
// second DrvEnableDriver.
std::vector<std::shared_ptr<host::internal::DriverLibrary>> g_libraries;

// The full form of a driver path, so that two spellings of one file meet; as given when refused.
std::u16string FullPath(LPCWSTR path)
{
    std::u16string full;
    DWORD error = ERROR_SUCCESS;
    if (!host::internal::FullWindowsPath(path, &full, &error))
        full = path;
    return full;
}

// The caller must hold g_libraryLock. Case is ignored, as in Windows file names.
std::shared_ptr<host::internal::DriverLibrary> KeptLocked(const std::u16string& path)
{
    for (const std::shared_ptr<host::internal::DriverLibrary>& library : g_libraries)
        if (host::internal::EqualNoCase(library->path, path))
            return library;
    return nullptr;
}

}  // namespace

namespace host::internal {

std::shared_ptr<DriverLibrary> AcquireDriverLibrary(LPCWSTR driverPath)
{
    if (driverPath == nullptr || *driverPath == 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    const std::u16string path = FullPath(driverPath);
    {
        std::lock_guard lock(g_libraryLock);
        if (std::shared_ptr<DriverLibrary> kept = KeptLocked(path)) {
            ++kept->users;
            return kept;
        }
    }
    // Loading runs the library's attach code, so the lock is not held here. Another thread may
    // load the same file in this gap; the comparison of module handles below settles that.
    HMODULE module = LoadLibraryW(driverPath);
    if (module == nullptr)
        return nullptr;
    std::lock_guard lock(g_libraryLock);
    // LoadLibraryW returns the same handle for a module that is already loaded. The kept library
    // retains its first path, so another spelling misses the lookup above and is matched here each
    // time.
    for (const std::shared_ptr<DriverLibrary>& library : g_libraries) {
        if (library->module == module) {  // loaded meanwhile, or by another spelling: its own reference holds it
            ++library->users;
            // Gives back the extra reference that the LoadLibraryW above took.
            FreeLibrary(module);
            return library;
        }
    }
    auto enable = reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(module, "DrvEnableDriver"));
    DRVENABLEDATA data{};
    if (enable == nullptr) {
        // Freed before the error is set, because FreeLibrary may change the last error; the same
        // order is kept below.
        FreeLibrary(module);
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    LogDdiCall("DrvEnableDriver");
    // Checked before EntriesOf walks the table. A count of 512 still passes and 513 is refused; a
    // count of 0 with a non-null table gives a library that runs on the defaults.
    if (!enable(DDI_DRIVER_VERSION_NT4, sizeof(data), &data) || data.pdrvfn == nullptr || data.c > kMaxDriverFunctions) {
        FreeLibrary(module);
        SetLastError(ERROR_BAD_DRIVER);
        return nullptr;
    }
    auto library = std::make_shared<DriverLibrary>();
    library->module = module;
    library->path = path;
    library->entries = EntriesOf(data, module);
    library->users = 1;
    // Listed only once it is complete and while the lock is still held, so no other thread finds a
    // library without its entries.
    g_libraries.push_back(library);
    return library;
}

void ReleaseDriverLibrary(const std::shared_ptr<DriverLibrary>& library)
{
    std::lock_guard lock(g_libraryLock);
    // A surplus release leaves the count at zero. Nothing is unloaded here, even when the last
    // user goes.
    if (library->users > 0)
        --library->users;
}

size_t ReleaseUnusedDriverLibraries(LPCWSTR driverPath)
{
    // A null path selects all unused libraries; otherwise the path is brought to the same full
    // form as the stored ones.
    const std::u16string path = driverPath != nullptr ? FullPath(driverPath) : std::u16string();
    // These references keep the objects, and so their module handles, alive after they leave the
    // list.
    std::vector<std::shared_ptr<DriverLibrary>> going;
    {
        std::lock_guard lock(g_libraryLock);
        for (const std::shared_ptr<DriverLibrary>& library : g_libraries) {
            if (library->users == 0 && (driverPath == nullptr || EqualNoCase(library->path, path))) {
                LogDdiCall("DrvDisableDriver");
                // Needs no null test: a driver without this entry has NoDisableDriver in its
                // place.
                library->entries.disableDriver();
                going.push_back(library);
            }
        }
        // Erased in a second pass, as removing inside the loop above would invalidate its
        // iterators. It happens under the same lock, so no other thread can acquire a library that
        // has been disabled and is about to be unloaded.
        std::erase_if(g_libraries, [&](const std::shared_ptr<DriverLibrary>& library) {
            return std::find(going.begin(), going.end(), library) != going.end();
        });
    }
    // Unloading runs the library's detach, which may call the host: no lock held.
    for (const std::shared_ptr<DriverLibrary>& library : going)
        FreeLibrary(library->module);
    return going.size();
}

std::shared_ptr<DriverLibrary> EngineOnlyLibrary()
{
    // Built once, on the first call, and shared by all callers. It is not put in g_libraries, so
    // it is neither counted as live nor unloaded.
    static const std::shared_ptr<DriverLibrary> library = [] {
        auto made = std::make_shared<DriverLibrary>();
        made->entries = kDefaultEntries;
        return made;
    }();
    return library;
}

size_t LiveDriverLibraryCount()
{
    std::lock_guard lock(g_libraryLock);
    // Counts libraries, not users: one with three users and one with none give 1.
    return static_cast<size_t>(std::count_if(g_libraries.begin(), g_libraries.end(),
                                             [](const std::shared_ptr<DriverLibrary>& library) { return library->users > 0; }));
}

}  // namespace host::internal
