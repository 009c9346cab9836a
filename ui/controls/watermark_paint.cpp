// The watermark preview's painting; a least body until the window DCs draw pictures and text.
#include "common/services/memory.h"
#include "ui/controls/watermark_preview.h"

BOOL PaintWatermarkPreview(HWND window, HDC)
{
    auto handle = reinterpret_cast<HGLOBAL>(GetWindowLongPtrW(window, 0));
    return handle != nullptr ? TRUE : FALSE;
}

LRESULT RealizeWatermarkPalette(HWND, WatermarkPreviewState* state)
{
    return static_cast<LRESULT>(state->colour);
}
