// Device-font table of a PDEV, loaded from the package's font module; the
// queries GDI makes of it live with the text output.
#include "render/graphics/device_fonts.h"

#include "common/database/driver_file_table.h"
#include "common/database/setting_ids.h"
#include "render/device/font_resources.h"
#include "render/device/pdev.h"

BOOL LoadDeviceFontTable(PDEV* pdev)
{
    FreeDeviceFontTable(pdev);
    if (pdev->fileTable == nullptr)
        return FALSE;
    const WCHAR* path = pdev->fileTable->FindFile(static_cast<UINT>(FileKind::FontModule));
    if (path == nullptr)
        return FALSE;
    DeviceFontTable* table = LoadFontResources(pdev->printer, path);
    if (table == nullptr)
        return FALSE;
    pdev->fontTable = table;
    pdev->fontCount = table->count;
    pdev->fontRecords = table->records;
    pdev->fontCount2 = table->count2;
    pdev->fontRecords2 = table->records2;
    pdev->currentFontCount = table->count;
    pdev->currentFonts = table->records;
    pdev->hiddenFontCount = 0;
    for (UINT i = 0; i < table->count; ++i) {
        if ((table->records[i].fontFlags & kFontNotEnumerated) != 0)
            ++pdev->hiddenFontCount;
    }
    return TRUE;
}

void FreeDeviceFontTable(PDEV* pdev)
{
    FreeFontResources(pdev->fontTable);
    pdev->fontTable = nullptr;
    pdev->fontCount = 0;
    pdev->fontRecords = nullptr;
    pdev->fontCount2 = 0;
    pdev->fontRecords2 = nullptr;
    pdev->currentFontCount = 0;
    pdev->currentFonts = nullptr;
    pdev->hiddenFontCount = 0;
}
