// Documents on a printer DC: StartDocW ... EndDoc in Windows's order of spooler, driver and UI-library
// calls, and EngCheckAbort. Any failure after the job opened ends it with DrvEndDoc(ED_ABORTDOC), AbortPrinter.
#include "host/base/fault_site.h"
#include "host/base/reset_registry.h"
#include "host/gdi/dc_table.h"
#include "host/gdi/driver_library.h"
#include "host/gdi/gdi_objects.h"
#include "host/gdi/printer_dc.h"
#include "host/testing.h"
#include "host/winspool/print_jobs.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

using host::internal::DocPhase;
using host::internal::PrinterDc;

constexpr int kMaxBandsPerPage = 100000;  // a driver that never ends its bands fails the page

// The surfaces of open documents, for EngCheckAbort: kept apart from the DC locks, since a
// driver may ask about any surface while GDI holds its own DC's lock.
struct OpenDocument {
    const PrinterDc* dc;
    HSURF surface;
    DHPDEV dhpdev;
    DWORD jobId;
};
std::mutex g_openLock;
std::vector<OpenDocument> g_openDocuments;  // guarded by g_openLock

void TrackDocument(const PrinterDc& dc)
{
    std::lock_guard lock(g_openLock);
    std::erase_if(g_openDocuments, [&](const OpenDocument& open) { return open.dc == &dc; });
    g_openDocuments.push_back(OpenDocument{&dc, dc.pdev.surface, dc.pdev.dhpdev, dc.doc.jobId});
}

void UntrackDocument(const PrinterDc& dc)
{
    std::lock_guard lock(g_openLock);
    std::erase_if(g_openDocuments, [&](const OpenDocument& open) { return open.dc == &dc; });
}

SURFOBJ* DeviceSurface(const PrinterDc& dc)
{
    return dc.enabled ? host::internal::SurfaceObjectOf(dc.pdev.surface) : nullptr;
}

// Loads the UI library once per DC, when its file exists, and keeps it only if it exports
// DrvDocumentEvent. The application's last-error is not disturbed by the search; a library
// that is there but does not load leaves its error for the DC's creation to fail with.
void LoadUiLibrary(PrinterDc& dc)
{
    if (dc.ui.tried)
        return;
    dc.ui.tried = true;
    if (dc.configFile.empty())
        return;
    const DWORD saved = GetLastError();
    if (GetFileAttributesW(dc.configFile.c_str()) != INVALID_FILE_ATTRIBUTES) {
        HMODULE module = LoadLibraryW(dc.configFile.c_str());
        if (module == nullptr) {
            dc.ui.loadError = GetLastError();
            return;
        }
        auto proc = reinterpret_cast<PFN_DrvDocumentEvent>(GetProcAddress(module, "DrvDocumentEvent"));
        if (proc != nullptr) {
            dc.ui.module = module;
            dc.ui.documentEvent = proc;
        } else {
            FreeLibrary(module);
        }
    }
    SetLastError(saved);
}

std::atomic<PFN_DrvDocumentEvent> g_documentEventHandler{nullptr};  // a test's stand-in for the UI library

void ResetDocumentEventHandler()
{
    g_documentEventHandler.store(nullptr);
}
[[maybe_unused]] const bool g_handlerResetRegistered = host::internal::RegisterReset(&ResetDocumentEventHandler);

int DocumentEvent(PrinterDc& dc, HDC hdc, int event, const char* name, ULONG cbIn = 0, PVOID pvIn = nullptr)
{
    return host::internal::UiDocumentEvent(dc, hdc, event, name, cbIn, pvIn);
}

// Ends the open document as thrown away: DrvEndDoc(ED_ABORTDOC), then AbortPrinter.
bool AbortJob(PrinterDc& dc)
{
    bool ok = true;
    if (SURFOBJ* so = DeviceSurface(dc); so != nullptr) {
        host::internal::LogDdiCall("DrvEndDoc");
        ok = dc.library->entries.endDoc(so, ED_ABORTDOC) != FALSE;
    }
    ok = AbortPrinter(dc.printer) != FALSE && ok;
    dc.doc = {};
    UntrackDocument(dc);
    return ok;
}

// The DC of a document call, locked for the call; no DC, with last-error set, for a bad handle.
struct LockedDc {
    std::shared_ptr<PrinterDc> dc;
    std::unique_lock<std::recursive_mutex> lock;
};
LockedDc DocumentDc(HDC hdc)
{
    LockedDc locked{host::internal::PrinterDcOf(hdc), {}};
    if (locked.dc == nullptr)
        SetLastError(ERROR_INVALID_HANDLE);
    else
        locked.lock = std::unique_lock(locked.dc->lock);
    return locked;
}

// Ends the job on the spooler's side after the driver failed its part, keeping the
// driver's reason as the last-error; SP_ERROR for the caller to return.
int AbortPrinterKeepingError(PrinterDc& dc)
{
    const DWORD error = GetLastError();
    AbortPrinter(dc.printer);
    SetLastError(error);
    return SP_ERROR;
}

bool InPhase(const PrinterDc& dc, DocPhase phase)
{
    if (!dc.enabled) {
        SetLastError(ERROR_INVALID_HANDLE);  // a DC whose last reset lost its device
        return false;
    }
    if (dc.doc.phase != phase) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

// A page call's DC, locked for the call, when it is enabled and in this phase; else no DC,
// with last-error set.
LockedDc LockInPhase(HDC hdc, DocPhase phase)
{
    LockedDc locked = DocumentDc(hdc);
    if (locked.dc == nullptr || !InPhase(*locked.dc, phase))
        return {};
    return locked;
}

// EndPage's work: the bands of a banding surface (its driver sends each at DrvNextBand), else
// DrvSendPage; then EndPagePrinter. A failure aborts the job.
int EndPageLocked(PrinterDc& dc, HDC hdc)
{
    DocumentEvent(dc, hdc, DOCUMENTEVENT_ENDPAGE, "ENDPAGE");
    const host::internal::DriverEntries& entries = dc.library->entries;
    bool ok = true;
    if (host::IsBandingSurface(dc.pdev.surface)) {
        // Each band gets the page's drawing again, as GDI plays its journal per band.
        ok = host::DriveBands(
                 hdc, [&](SURFOBJ* so, POINTL origin) { host::internal::PlayJournal(dc, so, origin); },
                 kMaxBandsPerPage) >= 0;
        host::internal::ClearJournal(dc);
    } else {
        host::internal::LogDdiCall("DrvSendPage");
        ok = entries.sendPage(DeviceSurface(dc)) != FALSE;
    }
    ok = ok && EndPagePrinter(dc.printer) != FALSE;
    if (!ok) {
        const DWORD error = GetLastError();  // the failure's reason, not the abort's
        AbortJob(dc);
        SetLastError(error);
        return SP_ERROR;
    }
    dc.doc.phase = DocPhase::Document;
    return 1;
}

}  // namespace

namespace host::internal {

int UiDocumentEvent(PrinterDc& dc, HDC hdc, int event, const char* name, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                    PVOID pvOut)
{
    if (PFN_DrvDocumentEvent handler = g_documentEventHandler.load()) {
        LogDdiCall(std::string("DrvDocumentEvent ") + name);
        return handler(dc.printer, hdc, event, cbIn, pvIn, cbOut, pvOut);
    }
    LoadUiLibrary(dc);
    if (dc.ui.loadError != ERROR_SUCCESS) {
        SetLastError(dc.ui.loadError);
        return DOCUMENTEVENT_FAILURE;
    }
    if (dc.ui.documentEvent == nullptr)
        return DOCUMENTEVENT_UNSUPPORTED;
    LogDdiCall(std::string("DrvDocumentEvent ") + name);
    return dc.ui.documentEvent(dc.printer, hdc, event, cbIn, pvIn, cbOut, pvOut);
}

void ReleaseUiLibrary(PrinterDc& dc)
{
    if (dc.ui.module != nullptr)
        FreeLibrary(dc.ui.module);
    dc.ui = UiLibrary{};
}

void CloseDocuments(PrinterDc& dc)
{
    if (dc.doc.phase != DocPhase::None)
        AbortJob(dc);
    ReleaseUiLibrary(dc);
}

void RestartDocumentAfterReset(PrinterDc& dc)
{
    if (dc.doc.phase == DocPhase::None)
        return;
    // The new PDEV joins the document already open: no name and job 0, as GDI tells it after ResetDC.
    LogDdiCall("DrvStartDoc");
    dc.library->entries.startDoc(DeviceSurface(dc), nullptr, 0);
    TrackDocument(dc);
}

}  // namespace host::internal

WINHOSTAPI int WINAPI StartDocW(HDC hdc, const DOCINFOW* lpdi)
{
    HOST_FAULT_SITE("StartDocW");
    const LockedDc locked = DocumentDc(hdc);
    if (locked.dc == nullptr)
        return SP_ERROR;
    if (lpdi == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    PrinterDc* dc = locked.dc.get();
    if (!InPhase(*dc, DocPhase::None))
        return SP_ERROR;
    if (host::internal::FailureDue("StartDocW")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return SP_ERROR;
    }
    const DOCINFOW* given = lpdi;
    if (DocumentEvent(*dc, hdc, DOCUMENTEVENT_STARTDOCPRE, "STARTDOCPRE", sizeof(given), &given) ==
        DOCUMENTEVENT_FAILURE)
        return SP_ERROR;

    std::u16string docName = lpdi->lpszDocName != nullptr ? lpdi->lpszDocName : u"";
    std::u16string output = lpdi->lpszOutput != nullptr ? lpdi->lpszOutput : u"";
    // The job is RAW whatever lpszDatatype says: this GDI renders in the application's process.
    DOC_INFO_1W info{docName.data(), lpdi->lpszOutput != nullptr ? output.data() : nullptr, nullptr};
    const DWORD jobId = StartDocPrinterW(dc->printer, 1, reinterpret_cast<LPBYTE>(&info));
    if (jobId == 0)
        return SP_ERROR;
    host::internal::LogDdiCall("DrvStartDoc");
    if (!dc->library->entries.startDoc(DeviceSurface(*dc), docName.data(), jobId))
        return AbortPrinterKeepingError(*dc);
    dc->doc.phase = DocPhase::Document;
    dc->doc.jobId = jobId;
    TrackDocument(*dc);
    LONG postedId = static_cast<LONG>(jobId);
    if (DocumentEvent(*dc, hdc, DOCUMENTEVENT_STARTDOCPOST, "STARTDOCPOST", sizeof(postedId), &postedId) ==
        DOCUMENTEVENT_FAILURE) {
        AbortJob(*dc);
        return SP_ERROR;
    }
    return static_cast<int>(jobId);
}

WINHOSTAPI int WINAPI StartPage(HDC hdc)
{
    HOST_FAULT_SITE("StartPage");
    const LockedDc locked = LockInPhase(hdc, DocPhase::Document);
    if (locked.dc == nullptr)
        return SP_ERROR;
    PrinterDc* dc = locked.dc.get();
    if (DocumentEvent(*dc, hdc, DOCUMENTEVENT_STARTPAGE, "STARTPAGE") == DOCUMENTEVENT_FAILURE)
        return SP_ERROR;
    if (!StartPagePrinter(dc->printer))
        return SP_ERROR;
    host::internal::LogDdiCall("DrvStartPage");
    if (!dc->library->entries.startPage(DeviceSurface(*dc)))
        return SP_ERROR;  // still outside a page; the document stays open
    host::internal::ClearJournal(*dc);
    dc->doc.phase = DocPhase::Page;
    return 1;
}

WINHOSTAPI int WINAPI EndPage(HDC hdc)
{
    HOST_FAULT_SITE("EndPage");
    const LockedDc locked = LockInPhase(hdc, DocPhase::Page);
    if (locked.dc == nullptr)
        return SP_ERROR;
    return EndPageLocked(*locked.dc, hdc);
}

WINHOSTAPI int WINAPI EndDoc(HDC hdc)
{
    HOST_FAULT_SITE("EndDoc");
    const LockedDc locked = DocumentDc(hdc);
    if (locked.dc == nullptr)
        return SP_ERROR;
    PrinterDc* dc = locked.dc.get();
    if (dc->doc.phase == DocPhase::Page && dc->enabled && EndPageLocked(*dc, hdc) == SP_ERROR)
        return SP_ERROR;  // the page's failure already ended the job
    if (!InPhase(*dc, DocPhase::Document))
        return SP_ERROR;
    DocumentEvent(*dc, hdc, DOCUMENTEVENT_ENDDOCPRE, "ENDDOCPRE");
    host::internal::LogDdiCall("DrvEndDoc");
    if (!dc->library->entries.endDoc(DeviceSurface(*dc), 0)) {
        // The driver could not finish the stream: what it sent does not go to the printer as a job.
        AbortPrinterKeepingError(*dc);
        dc->doc = {};
        UntrackDocument(*dc);
        return SP_ERROR;
    }
    const BOOL ended = EndDocPrinter(dc->printer);
    dc->doc = {};
    UntrackDocument(*dc);
    DocumentEvent(*dc, hdc, DOCUMENTEVENT_ENDDOCPOST, "ENDDOCPOST");
    return ended ? 1 : SP_ERROR;
}

WINHOSTAPI int WINAPI AbortDoc(HDC hdc)
{
    HOST_FAULT_SITE("AbortDoc");
    const LockedDc locked = DocumentDc(hdc);
    if (locked.dc == nullptr)
        return SP_ERROR;
    PrinterDc* dc = locked.dc.get();
    if (dc->doc.phase == DocPhase::None) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    DocumentEvent(*dc, hdc, DOCUMENTEVENT_ABORTDOC, "ABORTDOC");
    return AbortJob(*dc) ? 1 : SP_ERROR;
}

WINHOSTAPI BOOL APIENTRY EngCheckAbort(SURFOBJ* pso)
{
    HOST_FAULT_SITE("EngCheckAbort");
    if (pso == nullptr)
        return FALSE;
    DWORD jobId = 0;
    {
        std::lock_guard lock(g_openLock);
        const auto open = std::find_if(g_openDocuments.begin(), g_openDocuments.end(), [&](const OpenDocument& d) {
            return d.surface == pso->hsurf || (pso->dhpdev != nullptr && d.dhpdev == pso->dhpdev);
        });
        if (open == g_openDocuments.end())
            return FALSE;
        jobId = open->jobId;
    }
    return host::internal::PrintJobCancelled(jobId) ? TRUE : FALSE;
}

namespace host {

__attribute__((visibility("default"))) void SetDocumentEventHandler(int (*handler)(HANDLE, HDC, int, ULONG, PVOID,
                                                                                  ULONG, PVOID))
{
    g_documentEventHandler.store(handler);
}

}  // namespace host
