// A printer DC's state: the driver library, the spooler handle GDI passes as hDriver,
// and the one PDEV (with the GDIINFO/DEVINFO its driver wrote) and surface enabled for it.
#pragma once
#include <windows.h>
#include <winddi.h>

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

struct PrinterDc {
    std::recursive_mutex lock;  // held across DDI calls: the driver may call back into GDI
    std::shared_ptr<DriverLibrary> library;
    HANDLE printer = nullptr;   // OpenPrinterW of the device, passed as hDriver
    std::u16string deviceName;
    std::u16string port;
    PdevState pdev;
    bool enabled = false;       // a PDEV and its surface are enabled
};

}  // namespace host::internal
