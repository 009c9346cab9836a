// Halftone matrix of a PDEV. For now a plain copy of the pattern's thresholds;
// tone curve, brightness, contrast and 1200-dpi doubling come with the dithering work.
#include "render/device/halftone.h"

#include "common/services/memory.h"
#include "render/device/pdev.h"

BOOL SetupHalftoneMatrix(PDEV* pdev)
{
    if (pdev == nullptr || pdev->halftone == nullptr)
        return FALSE;
    const HalftonePattern* pattern = pdev->halftone;
    FreeHalftoneMatrix(pdev);
    const SIZE_T cells = static_cast<SIZE_T>(pattern->width) * pattern->height;
    if (cells == 0 || cells > sizeof(pattern->thresholds))
        return FALSE;
    auto* matrix = static_cast<ThresholdMatrix*>(MemAlloc(GMEM_ZEROINIT, cells));
    if (matrix == nullptr)
        return FALSE;
    MemCopy(matrix, cells, pattern->thresholds, cells);
    pdev->matrix = matrix;
    pdev->matrixWidth = pattern->width;
    pdev->matrixHeight = pattern->height;
    return TRUE;
}

void FreeHalftoneMatrix(PDEV* pdev)
{
    if (pdev->matrix != nullptr &&
        (pdev->halftone == nullptr || pdev->matrix != pdev->halftone->thresholds))
        MemFree(pdev->matrix);
    pdev->matrix = nullptr;
    pdev->matrixWidth = 0;
    pdev->matrixHeight = 0;
}
