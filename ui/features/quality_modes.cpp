// The quality-mode table and its two lookups by print mode.
#include "ui/features/quality_modes.h"

#include <cstring>

#include "common/database/definition_views.h"

namespace {

struct QualityMode {
    INT code;
    SHORT dpi;
    SHORT levels;
};

constexpr QualityMode kQualityModes[16] = {
    {0, 300, 1},   {1, 300, 1},   {2, 300, 2},   {3, 600, 1},  {4, 600, 2},   {5, 600, 4},
    {6, 600, 16},  {7, 600, 32},  {8, 600, 1},   {9, 600, 2},  {10, 600, 1},  {11, 600, 1},
    {12, 600, 1},  {13, 1200, 1}, {14, 1200, 2}, {15, 1200, 16},
};

constexpr INT kQualityModeSet = 7;

const QualityMode* FindQualityMode(HANDLE printer, PRINTER_INFO_2W* printerInfo, INT printMode)
{
    if (printerInfo == nullptr)
        return nullptr;
    FixedDataView view = FixedDataView::ForSet(printer, printerInfo, kQualityModeSet);
    const FixedDataSet* set = view.Selected();
    const BYTE* record = view.Find(printMode);
    if (set == nullptr || record == nullptr || set->recordSize < 2 * sizeof(INT))
        return nullptr;
    INT code = 0;
    std::memcpy(&code, record + sizeof(INT), sizeof(code));
    for (const QualityMode& mode : kQualityModes) {
        if (mode.code == code)
            return &mode;
    }
    return nullptr;
}

}  // namespace

SHORT GetQualityModeDpi(HANDLE printer, PRINTER_INFO_2W* printerInfo, INT printMode)
{
    const QualityMode* mode = FindQualityMode(printer, printerInfo, printMode);
    return mode != nullptr ? mode->dpi : 600;
}

SHORT GetQualityModeLevels(HANDLE printer, PRINTER_INFO_2W* printerInfo, INT printMode)
{
    const QualityMode* mode = FindQualityMode(printer, printerInfo, printMode);
    return mode != nullptr ? mode->levels : 1;
}

int CompareResolutionPairs(const void* left, const void* right)
{
    LONG a = static_cast<const LONG*>(left)[0];
    LONG b = static_cast<const LONG*>(right)[0];
    return a < b ? -1 : (a > b ? 1 : 0);
}
