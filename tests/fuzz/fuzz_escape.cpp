// Escape buffers are outside input: any code, sizes and bytes go through DoEscape (and
// DrawEscape) on a live PDEV of the installed package, remade every few hundred inputs so
// payloads pile up in between. Input: u32 code selector, u16 cjOut, u8 flags, payload.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/services/printer_queries.h"
#include "host/testing.h"
#include "render/device/ddi_bodies.h"
#include "render/device/pdev.h"
#include "render/device/private_escape.h"
#include "render/graphics/device_fonts.h"
#include "tests/fuzz/fuzz_printer.h"

namespace {
HDEV const kHdev = reinterpret_cast<HDEV>(0x5100);
constexpr unsigned kRemakeEvery = 300;
constexpr size_t kHeaderBytes = 7;
constexpr ULONG kMaxOutput = 4096;

HANDLE g_printer = nullptr;
std::vector<DWORD> g_codes;   // every handled code, ascending
DHPDEV g_dhpdev = nullptr;
SURFOBJ g_surface = {};
unsigned g_inputs = 0;

// Slots whose payload is text: two zero bytes end it.
constexpr EscapeSlot kTextSlots[] = {
    EscapeSlot::StoreWideText, EscapeSlot::ApplicationName, EscapeSlot::CryptoPluginPath, EscapeSlot::SecureJobName,
    EscapeSlot::SpareBufferB,  EscapeSlot::DocumentName,    EscapeSlot::PortName,         EscapeSlot::ValCodeCustom0,
    EscapeSlot::ValCodeCustom1, EscapeSlot::ValCodeCustom2, EscapeSlot::ValCodeCustom3,   EscapeSlot::ReceptionTime,
    EscapeSlot::HostAddress,   EscapeSlot::MacAddress,      EscapeSlot::AccountId,        EscapeSlot::AccountUserData,
};

void DisablePdev()
{
    if (g_dhpdev != nullptr)
        DoDisablePDEV(g_dhpdev);
    g_dhpdev = nullptr;
    g_surface.dhpdev = nullptr;
}

void EnablePdev()
{
    GDIINFO caps = {};
    DEVINFO devInfo = {};
    HSURF patterns[4] = {};
    g_dhpdev = DoEnablePDEV(nullptr, nullptr, 4, patterns, sizeof(caps), reinterpret_cast<ULONG*>(&caps),
                            sizeof(devInfo), &devInfo, kHdev, const_cast<LPWSTR>(kFuzzPrinterName), g_printer);
    g_surface.dhpdev = g_dhpdev;
}

// What every call must leave: payload sizes that match their buffers, texts ended,
// records within their counts.
void CheckPdev(const PDEV* pdev)
{
    for (const EscapeBuffer& buffer : pdev->escapes)
        if ((buffer.data == nullptr) != (buffer.size == 0))
            __builtin_trap();
    for (EscapeSlot slot : kTextSlots) {
        const EscapeBuffer& buffer = EscapeOf(pdev, slot);
        if (buffer.data != nullptr && (buffer.size < 2 || buffer.data[buffer.size - 1] != 0 ||
                                       buffer.data[buffer.size - 2] != 0))
            __builtin_trap();
    }
    if (EscapeOf(pdev, EscapeSlot::CryptoPluginPath).size > kPdevNameChars * sizeof(WCHAR))
        __builtin_trap();
    if (pdev->overlayCount > kMaxOverlays || pdev->copies > 99)
        __builtin_trap();
    if ((pdev->substitutions == nullptr) != (pdev->substitutionCount == 0))
        __builtin_trap();
    for (UINT i = 0; i < pdev->substitutionCount; ++i)
        if (pdev->substitutions[i].face[31] != 0)
            __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A data module is all the PDEV reopens of the rendering library.
    g_printer = InstallFuzzPrinter(ZBN36_RENDER_RESOURCES);
    for (DWORD code = 0; code <= 0x30040; ++code)
        if (IsHandledEscape(code))
            g_codes.push_back(code);
    EnablePdev();
    std::atexit(DisablePdev);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_printer == nullptr || size < kHeaderBytes)
        return 0;
    if (++g_inputs % kRemakeEvery == 0 || g_dhpdev == nullptr) {
        DisablePdev();
        EnablePdev();
    }
    PDEV* pdev = PdevFromHandle(g_dhpdev);
    if (pdev == nullptr)
        return 0;

    DWORD selector;
    WORD outSize;
    std::memcpy(&selector, data, sizeof(selector));
    std::memcpy(&outSize, data + 4, sizeof(outSize));
    const BYTE flags = data[6];
    // A handled code as given, an unknown one now and then, else one of the handled codes.
    DWORD code = selector;
    if (!IsHandledEscape(selector) && (selector >> 28) != 0xF)
        code = g_codes[selector % g_codes.size()];
    const ULONG cjOut = outSize % (kMaxOutput + 1);

    // Exact heap copies, so a read or write past either size is caught.
    const size_t inSize = size - kHeaderBytes;
    std::unique_ptr<BYTE[]> in(new BYTE[inSize]);
    std::memcpy(in.get(), data + kHeaderBytes, inSize);
    std::unique_ptr<BYTE[]> out(new BYTE[cjOut]);
    std::memset(out.get(), 0xCC, cjOut);
    PVOID pvIn = (flags & 1) != 0 ? nullptr : in.get();
    PVOID pvOut = (flags & 2) != 0 ? nullptr : out.get();
    // A buffer may hold more than its size claims, never less.
    const ULONG cjIn = static_cast<ULONG>((flags & 8) != 0 ? inSize / 2 : inSize);

    if ((flags & 4) != 0)
        DrawEscape(&g_surface, code, nullptr, nullptr, cjIn, pvIn);
    else
        DoEscape(&g_surface, code, cjIn, pvIn, cjOut, pvOut);
    CheckPdev(pdev);
    return 0;
}
