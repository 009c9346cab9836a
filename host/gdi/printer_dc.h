// A printer DC's state: the driver library, the spooler handle GDI passes as hDriver,
// and the one PDEV (with the GDIINFO/DEVINFO its driver wrote) and surface enabled for it.
#pragma once
#include <windows.h>
#include <winddi.h>
#include <winddiui.h>

#include "host/gdi/dc_drawing.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace host::internal {

struct DriverLibrary;

struct PdevState {
    HDEV hdev = nullptr;
    DHPDEV dhpdev = nullptr;
    HSURF surface = nullptr;    // what DrvEnableSurface gave
    std::vector<BYTE> devmode;  // GDI's copy handed to DrvEnablePDEV; lives as long as the PDEV
    GDIINFO gdiInfo{};
    DEVINFO devInfo{};
};

// Where the DC is between StartDoc and EndDoc.
enum class DocPhase { None, Document, Page };

struct DocState {
    DocPhase phase = DocPhase::None;
    DWORD jobId = 0;            // StartDocPrinterW's job while a document is open
};

// The printer's UI library, loaded at the DC's first document event (CREATEDCPRE) for its DrvDocumentEvent.
struct UiLibrary {
    bool tried = false;
    HMODULE module = nullptr;   // held only when it exports DrvDocumentEvent
    PFN_DrvDocumentEvent documentEvent = nullptr;
    DWORD loadError = ERROR_SUCCESS;  // the library is there but did not load: each event fails
};

struct PrinterDc {
    std::recursive_mutex lock;  // held across DDI calls: the driver may call back into GDI
    std::shared_ptr<DriverLibrary> library;
    HANDLE printer = nullptr;   // OpenPrinterW of the device, passed as hDriver
    std::u16string deviceName;
    std::u16string port;
    std::u16string configFile;  // DRIVER_INFO_2W pConfigFile: the UI library
    PdevState pdev;
    bool enabled = false;       // a PDEV and its surface are enabled
    DocState doc;
    UiLibrary ui;
    DrawingState draw;          // dc_drawing.h: the application's drawing attributes
    // A memory DC's engine device: no driver, the surface is this bitmap (its palette the device's).
    std::shared_ptr<ImageSurface> bitmap;
};

// The palette the DC's surface is in: a memory DC's bitmap's, else the device's default.
PaletteDesc SurfacePalette(const PrinterDc& dc);

// printer_docs.cpp's part of the DC's life, called with dc.lock held:
// the UI library's DrvDocumentEvent for one event (loading the library at the DC's first event),
// DOCUMENTEVENT_UNSUPPORTED when the printer has none; the library is let go with the DC.
int UiDocumentEvent(PrinterDc& dc, HDC hdc, int event, const char* name, ULONG cbIn = 0, PVOID pvIn = nullptr,
                    ULONG cbOut = 0, PVOID pvOut = nullptr);
void ReleaseUiLibrary(PrinterDc& dc);
// DeleteDC aborts an open document (DrvEndDoc(ED_ABORTDOC), AbortPrinter) and lets the UI library go;
// ResetDC inside a document starts the new PDEV's document (DrvStartDoc(pso, NULL, 0)).
void CloseDocuments(PrinterDc& dc);
void RestartDocumentAfterReset(PrinterDc& dc);

}  // namespace host::internal
