// A PDEV of the rendering library linked into the test (not a printer DC's), enabled as GDI
// would for the fixture's printer. Header-only: only the render test program includes it.
#pragma once
#include <winddi.h>

#include <vector>

#include "common/database/setting_ids.h"
#include "render/device/ddi_bodies.h"
#include "render/device/pdev.h"
#include "tests/support/printer_dc_fixture.h"

// DrvEnablePDEV's body with room for every capability and four patterns; the handle as returned.
inline DHPDEV EnableLibraryPdev(DEVMODEW* devmode, const char16_t* deviceName, HANDLE printer)
{
    std::vector<BYTE> caps(sizeof(GDIINFO)), devInfo(sizeof(DEVINFO));
    HSURF patterns[4] = {};
    return DoEnablePDEV(devmode, nullptr, 4, patterns, static_cast<ULONG>(caps.size()),
                        reinterpret_cast<ULONG*>(caps.data()), static_cast<ULONG>(devInfo.size()),
                        reinterpret_cast<DEVINFO*>(devInfo.data()), reinterpret_cast<HDEV>(0x5100),
                        const_cast<LPWSTR>(deviceName), printer);
}

// The library's PDEV over the holder's DEVMODE, on the vector path unless a test sets otherwise.
class VectorPdevTest : public DevmodeDriverTest {
protected:
    void SetUp() override
    {
        DevmodeDriverTest::SetUp();
        if (HasFatalFailure())
            return;
        Set(SettingId::RasterMode, 0);
    }
    void TearDown() override
    {
        Disable();
        DevmodeDriverTest::TearDown();
    }

    PDEV* Enable()
    {
        pdev_ = PdevFromHandle(EnableLibraryPdev(holder_.devmode, kPrinterName, printer_));
        return pdev_;
    }
    void Disable()
    {
        if (pdev_ != nullptr)
            DoDisablePDEV(reinterpret_cast<DHPDEV>(pdev_));
        pdev_ = nullptr;
    }

    PDEV* pdev_ = nullptr;
};
