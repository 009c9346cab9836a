// The quality-mode table and its two lookups by print mode.
#include "ui/features/quality_modes.h"

#include <cstring>

#include "common/database/definition_views.h"

namespace {

// Turns a print mode into a resolution and a level count in two steps. The mode selects a record
// of fixed data, whose second INT is a code, and the code is then looked up in a constant table. A
// failure in either step ends in the fallback values of the two public getters, so their callers
// get no error.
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
    const INT code = GetQualityModeCode(printer, printerInfo, printMode);
    for (const QualityMode& mode : kQualityModes) {
        if (code >= 0 && mode.code == code)
            return &mode;
    }
    return nullptr;
}

}  // namespace

INT GetQualityModeCode(HANDLE printer, PRINTER_INFO_2W* printerInfo, INT printMode)
{
    if (printerInfo == nullptr)
        return -1;
    FixedDataView view = FixedDataView::ForSet(printer, printerInfo, kQualityModeSet);
    const FixedDataSet* set = view.Selected();
    const BYTE* record = view.Find(printMode);
    // The code occupies bytes 4 to 7, so a record shorter than 8 bytes is refused. A code of 5
    // read here leads to 600 dpi and 4 levels.
    if (set == nullptr || record == nullptr || set->recordSize < 2 * sizeof(INT))
        return -1;
    INT code = 0;
    std::memcpy(&code, record + sizeof(INT), sizeof(code));
    return code;
}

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
    // Comparing avoids the overflow that a subtraction could have with distant values; pairs with
    // equal x count as equal, whatever their y.
    return a < b ? -1 : (a > b ? 1 : 0);
}
