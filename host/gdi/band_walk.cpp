// GDI's walk over a banding surface: DrvStartBanding gives the first band's origin, DrvNextBand
// each next one until (-1, -1). A step cap keeps a driver that never ends from hanging a test.
#include "host/gdi/dc_table.h"
#include "host/gdi/driver_library.h"
#include "host/gdi/gdi_objects.h"
#include "host/gdi/printer_dc.h"
#include "host/testing.h"

namespace host {

__attribute__((visibility("default"))) int DriveBands(HDC hdc, const BandCallback& onBand, int maxBands)
{
    std::shared_ptr<internal::PrinterDc> dc = internal::PrinterDcOf(hdc);
    if (dc == nullptr)
        return -1;
    std::lock_guard lock(dc->lock);
    if (!dc->enabled || !IsBandingSurface(dc->pdev.surface))
        return -1;
    SURFOBJ* so = EngLockSurface(dc->pdev.surface);
    if (so == nullptr)
        return -1;
    const internal::DriverEntries& entries = dc->library->entries;
    POINTL origin{};
    int bands = 0;
    internal::LogDdiCall("DrvStartBanding");
    bool ok = entries.startBanding(so, &origin);
    while (ok && !(origin.x == -1 && origin.y == -1)) {
        if (bands >= maxBands) {
            ok = false;
            break;
        }
        if (onBand)
            onBand(so, origin);
        ++bands;
        internal::LogDdiCall("DrvNextBand");
        ok = entries.nextBand(so, &origin);
    }
    EngUnlockSurface(so);
    return ok ? bands : -1;
}

}  // namespace host
