// Printer DCs as GDI makes them: the printer's rendering library is loaded by its driver path
// and one PDEV with its surface is enabled per DC. GDI hands the driver copies (DEVMODE, names)
// and guarded GDIINFO/DEVINFO buffers, so a driver writing past cjCaps/cjDevInfo is caught.
#include "host/gdi/printer_dc.h"
#include "host/gdi/dc_text.h"

#include "host/base/fault_site.h"
#include "host/gdi/dc_table.h"
#include "host/gdi/drawing_log.h"
#include "host/gdi/memory_dc.h"
#include "host/gdi/driver_library.h"
#include "host/gdi/gdi_objects.h"
#include "host/gdi/screen_dc.h"
#include "host/testing.h"

#include <cstring>
#include <iterator>
#include <vector>

namespace {

using host::internal::PrinterDc;
using host::internal::PdevState;

constexpr size_t kGuardBytes = 64;  // poisoned tail after each buffer the driver fills
constexpr BYTE kPoison = 0xCC;
constexpr ULONG kPatternSlots = 6;  // HS_DDI_MAX: GDI always passes room for the standard hatches

// The part the driver may fill starts as zeros, so fields it leaves alone read as 0; only the
// extra tail is poisoned.
std::vector<BYTE> PoisonedBuffer(size_t bytes)
{
    std::vector<BYTE> buffer(bytes + kGuardBytes, kPoison);
    memset(buffer.data(), 0, bytes);
    return buffer;
}

// `bytes` must be the same size that was given to PoisonedBuffer, as it marks where the tail
// starts.
bool TailIntact(const std::vector<BYTE>& buffer, size_t bytes)
{
    for (size_t i = bytes; i < buffer.size(); ++i)
        if (buffer[i] != kPoison)
            return false;
    return true;
}

// GDI's own copy of a caller's DEVMODE, at least a whole DEVMODEW so a driver reading
// fields past a short dmSize stays inside it.
std::vector<BYTE> CopyDevmode(const DEVMODEW* pdm)
{
    if (pdm == nullptr)
        return {};
    // The driver's private data follows the public part directly, so both sizes count: 220 + 100
    // copies 320 bytes. A short dmSize of 100 with no extra data still gets a buffer of
    // sizeof(DEVMODEW), zero after the first 100 bytes. A null DEVMODE gives an empty vector,
    // which EnablePdev passes on as a null pointer.
    const size_t claimed = static_cast<size_t>(pdm->dmSize) + pdm->dmDriverExtra;
    std::vector<BYTE> copy(std::max(claimed, sizeof(DEVMODEW)), 0);
    memcpy(copy.data(), pdm, claimed);
    return copy;
}

// Fills `pdev` with a working driver PDEV, but no surface; EnableSurface has to follow. On failure
// it takes back its own device entry, so a caller must not call DisablePdev after a false return.
bool EnablePdev(PrinterDc& dc, std::vector<BYTE> devmode, PdevState* pdev)
{
    pdev->devmode = std::move(devmode);
    // The device handle must exist before the driver is called, because the driver receives it as
    // an argument of DrvEnablePDEV.
    pdev->hdev = host::internal::AddDevice();
    if (pdev->hdev == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    // Kept to compare with afterwards, since the driver gets a writable pointer to the DC's copy.
    const std::vector<BYTE> given = pdev->devmode;
    std::vector<BYTE> caps = PoisonedBuffer(sizeof(GDIINFO));
    std::vector<BYTE> info = PoisonedBuffer(sizeof(DEVINFO));
    HSURF patterns[kPatternSlots] = {};
    // Local copies again: the driver takes these strings through non-const pointers, and whatever
    // it does to them must not reach the DC's own names.
    std::u16string port = dc.port;
    std::u16string device = dc.deviceName;
    host::internal::LogDdiCall("DrvEnablePDEV");
    pdev->dhpdev = dc.library->entries.enablePdev(
        pdev->devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(pdev->devmode.data()),
        port.empty() ? nullptr : port.data(), 0, patterns, sizeof(GDIINFO), reinterpret_cast<ULONG*>(caps.data()),
        sizeof(DEVINFO), reinterpret_cast<DEVINFO*>(info.data()), pdev->hdev, device.data(), dc.printer);
    // An overrun or a changed DEVMODE is only logged; creation goes on with what the driver
    // returned.
    if (!TailIntact(caps, sizeof(GDIINFO)) || !TailIntact(info, sizeof(DEVINFO)))
        host::internal::LogDdiCall("DrvEnablePDEV wrote past cjCaps or cjDevInfo");
    if (pdev->devmode != given)
        host::internal::LogDdiCall("DrvEnablePDEV changed its DEVMODE");
    if (pdev->dhpdev == nullptr) {
        host::internal::RemoveDevice(pdev->hdev);
        pdev->hdev = nullptr;
        return false;
    }
    // The engine reads a device surface back (and writes it) through the driver's own DrvCopyBits.
    if (dc.library->entries.copyBits != &EngCopyBits)
        host::internal::SetDeviceCopyBits(pdev->hdev, dc.library->entries.copyBits);
    // The answers are taken over only once the driver has accepted, without the poisoned tail.
    memcpy(&pdev->gdiInfo, caps.data(), sizeof(GDIINFO));
    memcpy(&pdev->devInfo, info.data(), sizeof(DEVINFO));
    host::internal::SetDeviceStyleSteps(pdev->hdev, pdev->gdiInfo);
    // The device entry learns its dhpdev and style steps before DrvCompletePDEV, so the entry is
    // already filled in when the driver gets the handle there.
    host::internal::SetDevicePdev(pdev->hdev, pdev->dhpdev);
    host::internal::LogDdiCall("DrvCompletePDEV");
    dc.library->entries.completePdev(pdev->dhpdev, pdev->hdev);
    return true;
}

// The surface must be disabled before this, as DisableSurface needs the dhpdev that is cleared
// here at the end.
void DisablePdev(PrinterDc& dc, PdevState* pdev)
{
    // Font realizations are released only with the DC's current PDEV, and before the driver drops
    // it. A new PDEV that a failed reset throws away is a different object, and the DC goes on
    // using its fonts.
    if (pdev == &dc.pdev)
        host::internal::ReleaseFontRealizations(dc);
    host::internal::LogDdiCall("DrvDisablePDEV");
    dc.library->entries.disablePdev(pdev->dhpdev);
    host::internal::RemoveDevice(pdev->hdev);
    *pdev = PdevState{};
}

bool EnableSurface(PrinterDc& dc, PdevState* pdev)
{
    host::internal::LogDdiCall("DrvEnableSurface");
    pdev->surface = dc.library->entries.enableSurface(pdev->dhpdev);
    // The handle is checked against the live surfaces, not just for null. An error code set by the
    // driver is kept and one is filled in only if there is none. The PDEV stays enabled, so the
    // caller has to disable it.
    if (!host::internal::IsLiveSurface(pdev->surface)) {
        pdev->surface = nullptr;
        if (GetLastError() == ERROR_SUCCESS)
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

void DisableSurface(PrinterDc& dc, PdevState* pdev)
{
    host::internal::LogDdiCall("DrvDisableSurface");
    dc.library->entries.disableSurface(pdev->dhpdev);
    pdev->surface = nullptr;
}

// The printer's port, DEVMODE, driver path and UI library, read through the DC's own printer handle.
bool ReadPrinter(HANDLE printer, std::u16string* port, std::vector<BYTE>* devmode, std::u16string* driverPath,
                 std::u16string* configFile)
{
    DWORD needed = 0;
    // The first call passes no buffer and is expected to fail; it is made for the size in
    // `needed`. If that is still 0, the call failed for some other reason and the function gives
    // up.
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> printerInfo(std::max<DWORD>(needed, sizeof(PRINTER_INFO_2W)));
    if (needed == 0 || !GetPrinterW(printer, 2, printerInfo.data(), static_cast<DWORD>(printerInfo.size()), &needed))
        return false;
    // The strings and the DEVMODE of the structure lie inside this buffer, so they are copied to
    // the outputs before it goes away.
    const auto* info2 = reinterpret_cast<const PRINTER_INFO_2W*>(printerInfo.data());
    *port = info2->pPortName != nullptr ? info2->pPortName : u"";
    *devmode = CopyDevmode(info2->pDevMode);
    needed = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> driverInfo(std::max<DWORD>(needed, sizeof(DRIVER_INFO_2W)));
    if (needed == 0 ||
        !GetPrinterDriverW(printer, nullptr, 2, driverInfo.data(), static_cast<DWORD>(driverInfo.size()), &needed))
        return false;
    const auto* driver2 = reinterpret_cast<const DRIVER_INFO_2W*>(driverInfo.data());
    // A printer without a driver path cannot be drawn to. The port and DEVMODE outputs are already
    // filled at this point, so callers must go by the return value.
    if (driver2->pDriverPath == nullptr || *driver2->pDriverPath == 0) {
        SetLastError(ERROR_BAD_DRIVER);
        return false;
    }
    *driverPath = driver2->pDriverPath;
    *configFile = driver2->pConfigFile != nullptr ? driver2->pConfigFile : u"";
    return true;
}

// Copes with a half-built DC: either member may still be null, and both are nulled afterwards so
// that a second call does nothing. The PDEV must be gone by now, because its disable call lives in
// the library released here.
void ClosePrinterDc(PrinterDc& dc)
{
    if (dc.printer != nullptr)
        ClosePrinter(dc.printer);
    if (dc.library != nullptr)
        host::internal::ReleaseDriverLibrary(dc.library);
    dc.printer = nullptr;
    dc.library = nullptr;
}

// GetDeviceCaps: each index and where GDI reads its answer.
using CapsReader = int (*)(const GDIINFO&, const DEVINFO&);

// ulHorzSize/ulVertSize hold millimetres, or micrometres as a negative value.
int Millimetres(ULONG size)
{
    // A size of 215900 micrometres arrives as -215900 and gives (215900 + 500) / 1000 = 216
    // millimetres. The value is widened before it is negated, because the lowest LONG has no
    // positive counterpart.
    const LONG value = static_cast<LONG>(size);
    return value >= 0 ? value : static_cast<int>((-static_cast<LONGLONG>(value) + 500) / 1000);
}

// One GetDeviceCaps index with the function that picks its value; lambdas without captures convert
// to the plain pointer, which lets the table be constexpr.
struct CapsRow {
    int index;
    CapsReader read;
};
// GetDeviceCaps searches this table in order, and an index without a row answers 0. The casts keep
// the bits, so a ulNumColors of 0xFFFFFFFF comes out as -1.
constexpr CapsRow kCapsRows[] = {
    {DRIVERVERSION, [](const GDIINFO& g, const DEVINFO&) { return static_cast<int>(g.ulVersion); }},
    {TECHNOLOGY, [](const GDIINFO& g, const DEVINFO&) { return static_cast<int>(g.ulTechnology); }},
    {HORZSIZE, [](const GDIINFO& g, const DEVINFO&) { return Millimetres(g.ulHorzSize); }},
    {VERTSIZE, [](const GDIINFO& g, const DEVINFO&) { return Millimetres(g.ulVertSize); }},
    {HORZRES, [](const GDIINFO& g, const DEVINFO&) { return static_cast<int>(g.ulHorzRes); }},
    {VERTRES, [](const GDIINFO& g, const DEVINFO&) { return static_cast<int>(g.ulVertRes); }},
    {BITSPIXEL, [](const GDIINFO& g, const DEVINFO&) { return static_cast<int>(g.cBitsPixel); }},
    {PLANES, [](const GDIINFO& g, const DEVINFO&) { return static_cast<int>(g.cPlanes); }},
    {NUMCOLORS, [](const GDIINFO& g, const DEVINFO&) { return static_cast<int>(g.ulNumColors); }},
    {NUMFONTS, [](const GDIINFO&, const DEVINFO& d) { return static_cast<int>(d.cFonts); }},
    {TEXTCAPS, [](const GDIINFO& g, const DEVINFO&) { return static_cast<int>(g.flTextCaps); }},
    {RASTERCAPS, [](const GDIINFO& g, const DEVINFO&) { return static_cast<int>(g.flRaster); }},
    {ASPECTX, [](const GDIINFO& g, const DEVINFO&) { return static_cast<int>(g.ulAspectX); }},
    {ASPECTY, [](const GDIINFO& g, const DEVINFO&) { return static_cast<int>(g.ulAspectY); }},
    {ASPECTXY, [](const GDIINFO& g, const DEVINFO&) { return static_cast<int>(g.ulAspectXY); }},
    {LOGPIXELSX, [](const GDIINFO& g, const DEVINFO&) { return static_cast<int>(g.ulLogPixelsX); }},
    {LOGPIXELSY, [](const GDIINFO& g, const DEVINFO&) { return static_cast<int>(g.ulLogPixelsY); }},
    {SIZEPALETTE, [](const GDIINFO& g, const DEVINFO&) { return static_cast<int>(g.ulNumPalReg); }},
    {PHYSICALWIDTH, [](const GDIINFO& g, const DEVINFO&) { return static_cast<int>(g.szlPhysSize.cx); }},
    {PHYSICALHEIGHT, [](const GDIINFO& g, const DEVINFO&) { return static_cast<int>(g.szlPhysSize.cy); }},
    {PHYSICALOFFSETX, [](const GDIINFO& g, const DEVINFO&) { return static_cast<int>(g.ptlPhysOffset.x); }},
    {PHYSICALOFFSETY, [](const GDIINFO& g, const DEVINFO&) { return static_cast<int>(g.ptlPhysOffset.y); }},
    {VREFRESH, [](const GDIINFO& g, const DEVINFO&) { return static_cast<int>(g.ulVRefresh); }},
    {BLTALIGNMENT, [](const GDIINFO& g, const DEVINFO&) { return static_cast<int>(g.ulBltAlignment); }},
    {SHADEBLENDCAPS, [](const GDIINFO& g, const DEVINFO&) { return static_cast<int>(g.flShadeBlend); }},
};

}  // namespace

namespace host::internal {

int PrinterDcEscape(PrinterDc& dc, HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData)
{
    std::lock_guard lock(dc.lock);
    DOCEVENT_ESCAPE escape{iEscape, cjInput, const_cast<LPSTR>(lpInData)};
    // The UI library hears of the escape before the arguments and the surface are checked, so it
    // also sees escapes that then fail.
    if (UiDocumentEvent(dc, hdc, DOCUMENTEVENT_ESCAPE, "ESCAPE", sizeof(escape), &escape) == DOCUMENTEVENT_FAILURE)
        return -1;
    SURFOBJ* so = dc.enabled ? SurfaceObjectOf(dc.pdev.surface) : nullptr;
    // Negative lengths have to be stopped here, since the casts to ULONG below would turn them
    // into huge sizes.
    if (so == nullptr || cjInput < 0 || cjOutput < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    return static_cast<int>(dc.library->entries.escape(so, static_cast<ULONG>(iEscape), static_cast<ULONG>(cjInput),
                                                       const_cast<LPSTR>(lpInData), static_cast<ULONG>(cjOutput),
                                                       lpOutData));
}

}  // namespace host::internal

// The UI library sees the DC's creation: CREATEDCPRE may hand GDI the DEVMODE to use (-1 fails
// CreateDC), CREATEDCPOST names the new DC, or none (hdc 0) when the creation failed after PRE.
WINHOSTAPI HDC WINAPI CreateDCW(LPCWSTR lpszDriver, LPCWSTR lpszDevice, LPCWSTR lpszOutput, const DEVMODEW* pdm)
{
    HOST_FAULT_SITE("CreateDCW");
    (void)lpszDriver;  // for printers GDI finds the driver from the device name
    (void)lpszOutput;
    if (lpszDevice == nullptr || *lpszDevice == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // dmSize has to reach through dmFields, 72 + 4 = 76 bytes, because that field tells which of
    // the others are set. Shorter DEVMODEs beyond that point are filled up by CopyDevmode.
    if (pdm != nullptr && pdm->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // This comes before anything is opened, so a failure asked for here leaves nothing to undo.
    if (host::internal::FailureDue("CreateDCW")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto dc = std::make_shared<PrinterDc>();
    dc->deviceName = lpszDevice;
    std::u16string driverPath;
    std::vector<BYTE> printerDevmode;
    if (!OpenPrinterW(dc->deviceName.data(), &dc->printer, nullptr)) {
        dc->printer = nullptr;
        return nullptr;
    }
    // The order matters: ReadPrinter fills the driver path that the library is then loaded from.
    // ClosePrinterDc handles both failures, with the library still null.
    if (!ReadPrinter(dc->printer, &dc->port, &printerDevmode, &driverPath, &dc->configFile) ||
        (dc->library = host::internal::AcquireDriverLibrary(driverPath.c_str())) == nullptr) {
        ClosePrinterDc(*dc);
        return nullptr;
    }
    // Held to the end of the call, so a thread that finds the new handle in the table waits until
    // creation is complete. `dc` is declared earlier and thus outlives the guard on its mutex.
    std::lock_guard lock(dc->lock);
    DOCEVENT_CREATEDCPRE pre{nullptr, dc->deviceName.data(), const_cast<DEVMODEW*>(pdm), FALSE};
    DEVMODEW* fromUi = nullptr;
    // Cleared so that an error set by the UI library can be told from an old one; without one the
    // failure is reported as ERROR_CANCELLED.
    SetLastError(ERROR_SUCCESS);
    if (host::internal::UiDocumentEvent(*dc, nullptr, DOCUMENTEVENT_CREATEDCPRE, "CREATEDCPRE", sizeof(pre), &pre,
                                        sizeof(fromUi), &fromUi) == DOCUMENTEVENT_FAILURE) {
        // Saved first, because the releases below may overwrite the last error.
        const DWORD error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_CANCELLED;
        host::internal::ReleaseUiLibrary(*dc);
        ClosePrinterDc(*dc);
        SetLastError(error);
        return nullptr;
    }
    // The UI library's DEVMODE wins over the caller's; the printer's own is used only when neither
    // is there.
    const DEVMODEW* used = fromUi != nullptr ? fromUi : pdm;
    HDC hdc = nullptr;
    SetLastError(ERROR_SUCCESS);
    // Each stage undoes only what it made: a failed table entry disables the surface, and any
    // failure after EnablePdev succeeded disables the PDEV. A failed EnablePdev has already
    // cleaned up after itself.
    if (EnablePdev(*dc, used != nullptr ? CopyDevmode(used) : std::move(printerDevmode), &dc->pdev)) {
        if (EnableSurface(*dc, &dc->pdev)) {
            dc->enabled = true;
            hdc = host::internal::AddPrinterDc(dc);
            if (hdc == nullptr) {
                DisableSurface(*dc, &dc->pdev);
                dc->enabled = false;
            }
        }
        if (hdc == nullptr)
            DisablePdev(*dc, &dc->pdev);
    }
    // Taken before the CREATEDCPOST event, which may change the last error, and restored after the
    // cleanup.
    const DWORD error = hdc == nullptr && GetLastError() == ERROR_SUCCESS ? ERROR_NOT_ENOUGH_MEMORY : GetLastError();
    host::internal::UiDocumentEvent(*dc, hdc, DOCUMENTEVENT_CREATEDCPOST, "CREATEDCPOST", sizeof(fromUi), &fromUi);
    if (hdc == nullptr) {
        host::internal::ReleaseUiLibrary(*dc);
        ClosePrinterDc(*dc);
        SetLastError(error);
    }
    return hdc;
}

WINHOSTAPI BOOL WINAPI DeleteDC(HDC hdc)
{
    HOST_FAULT_SITE("DeleteDC");
    std::shared_ptr<PrinterDc> dc;
    // Removing the handle first means later calls no longer find the DC. The shared_ptr received
    // here keeps it alive until the teardown is done.
    if (!host::internal::RemoveDc(hdc, &dc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    host::internal::SetDcWindow(hdc, nullptr, false);
    if (dc == nullptr)
        return TRUE;  // a test DC
    // Waits for any call that found the DC before its handle was removed and still holds the lock.
    std::lock_guard lock(dc->lock);
    host::internal::UiDocumentEvent(*dc, hdc, DOCUMENTEVENT_DELETEDC, "DELETEDC");
    // Open documents are closed while the PDEV and surface still exist; then come the surface, the
    // PDEV, and last the printer and library. `enabled` is false when a failed reset has already
    // taken the device down.
    host::internal::CloseDocuments(*dc);
    if (dc->enabled) {
        DisableSurface(*dc, &dc->pdev);
        DisablePdev(*dc, &dc->pdev);
        dc->enabled = false;
    }
    ClosePrinterDc(*dc);
    return TRUE;
}

WINHOSTAPI HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW* lpdm)
{
    HOST_FAULT_SITE("ResetDCW");
    std::shared_ptr<PrinterDc> dc = host::internal::PrinterDcOf(hdc);
    if (dc == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (lpdm == nullptr || lpdm->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard lock(dc->lock);
    if (!dc->enabled) {
        SetLastError(ERROR_INVALID_HANDLE);  // a DC whose last reset lost its device
        return nullptr;
    }
    if (dc->doc.phase == host::internal::DocPhase::Page) {
        SetLastError(ERROR_INVALID_PARAMETER);  // GDI takes a reset only between pages
        return nullptr;
    }
    // The UI library may hand GDI the DEVMODE the DC goes on with; -1 fails the reset.
    const DEVMODEW* given = lpdm;
    DEVMODEW* fromUi = nullptr;
    if (host::internal::UiDocumentEvent(*dc, hdc, DOCUMENTEVENT_RESETDCPRE, "RESETDCPRE", sizeof(given), &given,
                                        sizeof(fromUi), &fromUi) == DOCUMENTEVENT_FAILURE) {
        SetLastError(ERROR_CANCELLED);
        return nullptr;
    }
    // The new PDEV comes first and meets the old one at DrvResetPDEV; the old surface goes
    // before the new one is made, so a band buffer the reset moved over is not made twice.
    PdevState next;
    // `next` stays apart from the DC until the driver accepts it, so a failure here leaves the DC
    // as it was.
    if (!EnablePdev(*dc, CopyDevmode(fromUi != nullptr ? fromUi : lpdm), &next))
        return nullptr;
    host::internal::LogDdiCall("DrvResetPDEV");
    if (!dc->library->entries.resetPdev(dc->pdev.dhpdev, next.dhpdev)) {
        // `next` never had a surface, so disabling its PDEV is enough.
        DisablePdev(*dc, &next);
        return nullptr;  // the old PDEV and its surface stay
    }
    DisableSurface(*dc, &dc->pdev);
    DisablePdev(*dc, &dc->pdev);
    dc->pdev = std::move(next);
    // The old device is gone by now, so there is no way back. The handle stays in the table with
    // `enabled` false: caps queries answer 0, another reset is refused, and DeleteDC still has to
    // be called.
    if (!EnableSurface(*dc, &dc->pdev)) {
        DisablePdev(*dc, &dc->pdev);
        dc->enabled = false;
        return nullptr;
    }
    // The document resumes only on the new surface, and the UI library is told after that.
    host::internal::RestartDocumentAfterReset(*dc);
    host::internal::UiDocumentEvent(*dc, hdc, DOCUMENTEVENT_RESETDCPOST, "RESETDCPOST");
    return hdc;
}

WINHOSTAPI int WINAPI GetDeviceCaps(HDC hdc, int index)
{
    HOST_FAULT_SITE("GetDeviceCaps");
    // Screen DCs are answered first and without a printer DC's lock.
    if (host::internal::ScreenDcOf(hdc) != nullptr)
        return host::internal::ScreenDeviceCaps(index);
    std::shared_ptr<PrinterDc> dc = host::internal::PrinterDcOf(hdc);
    if (dc == nullptr)
        if (std::shared_ptr<host::internal::MemoryDc> memory = host::internal::MemoryDcOf(hdc))
            dc = memory->drawing;  // a display's bitmap
    // A memory DC whose `drawing` is null also ends here, as does an unknown handle.
    if (dc == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::lock_guard lock(dc->lock);
    // A DC that lost its device answers 0 without setting an error, unlike a bad handle.
    if (!dc->enabled)
        return 0;
    for (const CapsRow& row : kCapsRows)
        if (row.index == index)
            return row.read(dc->pdev.gdiInfo, dc->pdev.devInfo);
    return 0;
}

namespace host {

__attribute__((visibility("default"))) HSURF DeviceSurfaceOf(HDC hdc)
{
    std::shared_ptr<PrinterDc> dc = internal::PrinterDcOf(hdc);
    if (dc == nullptr)
        return nullptr;
    std::lock_guard lock(dc->lock);
    // The surface belongs to the DC: a reset or DeleteDC ends it, so the result must not be kept
    // across those calls.
    return dc->enabled ? dc->pdev.surface : nullptr;
}

__attribute__((visibility("default"))) bool GdiInfoOf(HDC hdc, GDIINFO* info)
{
    std::shared_ptr<PrinterDc> dc = internal::PrinterDcOf(hdc);
    if (dc == nullptr || info == nullptr)
        return false;
    // The lock keeps a reset on another thread from swapping the PDEV halfway through the copy.
    // `info` is written even when the DC has no device, so callers must check the result.
    std::lock_guard lock(dc->lock);
    *info = dc->pdev.gdiInfo;
    return dc->enabled;
}

__attribute__((visibility("default"))) bool DevInfoOf(HDC hdc, DEVINFO* info)
{
    std::shared_ptr<PrinterDc> dc = internal::PrinterDcOf(hdc);
    if (dc == nullptr || info == nullptr)
        return false;
    std::lock_guard lock(dc->lock);
    *info = dc->pdev.devInfo;
    // As in GdiInfoOf, false after the copy means the device is gone and the contents describe no
    // live PDEV.
    return dc->enabled;
}

}  // namespace host
