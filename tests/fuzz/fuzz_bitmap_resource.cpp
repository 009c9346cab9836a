// The picture controls load bitmap resources of the dialog module, outside input: the
// bytes go through the bounded reader, the adjusted palette (the first 14 bytes are
// also the colour request) and a whole paint of a picture control in every look.
#include <cstdint>
#include <cstring>

#include "common/services/memory.h"
#include "host/testing.h"
#include "ui/controls/bitmap_control.h"
#include "ui/controls/dib_resource.h"

namespace {
HWND g_window = nullptr;
HDC g_dc = nullptr;
HBITMAP g_target = nullptr;

HWND MakeControl()
{
    WNDCLASSW type = {};
    type.lpfnWndProc = BitmapCtlWndProc;
    type.cbWndExtra = sizeof(LONG_PTR);
    type.lpszClassName = u"FuzzBitmapCtl";
    RegisterClassW(&type);
    HWND parent = CreateWindowExW(0, u"Static", u"", WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    return CreateWindowExW(0, u"FuzzBitmapCtl", u"Caption", WS_CHILD | WS_VISIBLE, 4, 4, 120, 60, parent, nullptr,
                           nullptr, nullptr);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_window = MakeControl();
    g_dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 120, -60, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    g_target = CreateDIBSection(g_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(g_dc, g_target);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_window == nullptr || size > 1 << 20)
        return 0;
    DibResource dib;
    if (!ReadDibResource(data, static_cast<DWORD>(size), &dib))
        return 0;
    // Every byte the reader hands out lies in the resource.
    volatile BYTE sink = 0;
    for (UINT i = 0; i < dib.colourCount; ++i)
        sink = sink ^ dib.colours[i].rgbRed;
    if (dib.bitsBytes != 0)
        sink = sink ^ dib.bits[0] ^ dib.bits[dib.bitsBytes - 1];
    if (static_cast<ULONGLONG>(dib.width) * dib.height > 512 * 512)
        return 0;  // big pictures only cost time; their reading is checked above
    auto block = reinterpret_cast<HGLOBAL>(GetWindowLongPtrW(g_window, 0));
    auto* state = static_cast<BitmapControlState*>(MemLock(block));
    if (state == nullptr)
        return 0;
    // The host's loaded resource is its own address, so the bytes stand for one.
    state->picture = const_cast<uint8_t*>(data);
    state->pictureBytes = static_cast<DWORD>(size);
    memcpy(&state->colourAdjust, data, sizeof(state->colourAdjust));
    const DWORD styles[] = {0x4000, 0x2FFF, 0x8B0A | 0x4000, 0x0105};
    for (DWORD style : styles) {
        state->style = style;
        state->checkState = style & 1;
        state->locked = (style >> 1) & 1;
        state->palette = CreateAdjustedPalette(state);
        LayoutBitmapControl(g_window, state);
        PaintBitmapControl(g_dc, g_window, state);
        if (state->palette != nullptr)
            DeleteObject(state->palette);
        state->palette = nullptr;
    }
    state->picture = nullptr;
    state->pictureBytes = 0;
    MemUnlock(block);
    return 0;
}
