// Rows from the input are coded by both adaptive-compression builders (AddAdaptiveRow of
// the image writers, AddBandRow of the band output) on a live vector PDEV, and the bytes
// sent are decoded again by the tests' reference decoder: any row that does not come
// back as it went in, or a block the decoder refuses, is a finding.
// Input: a header of 4 bytes (row bytes, builder, colour mode, negative image), then rows.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/testing.h"
#include "render/device/ddi_bodies.h"
#include "render/device/pdev.h"
#include "render/output/adaptive_rows.h"
#include "render/output/commands.h"
#include "render/output/output_state.h"
#include "render/output/pcl_writers.h"
#include "render/output/spool_writer.h"
#include "tests/fuzz/fuzz_printer.h"
#include "tests/support/adaptive_decoder.h"

namespace {
HDEV const kHdev = reinterpret_cast<HDEV>(0x5100);
constexpr DWORD kRowBytes = 3 * 1024;
constexpr size_t kHeaderBytes = 4;

HANDLE g_printer = nullptr;
DHPDEV g_dhpdev = nullptr;

void DisablePdev()
{
    if (g_dhpdev != nullptr)
        DoDisablePDEV(g_dhpdev);
    g_dhpdev = nullptr;
}

void EnablePdev()
{
    GDIINFO caps = {};
    DEVINFO devInfo = {};
    HSURF patterns[4] = {};
    g_dhpdev = DoEnablePDEV(nullptr, nullptr, 4, patterns, sizeof(caps), reinterpret_cast<ULONG*>(&caps),
                            sizeof(devInfo), &devInfo, kHdev, const_cast<LPWSTR>(kFuzzPrinterName), g_printer);
    PDEV* pdev = PdevFromHandle(g_dhpdev);
    if (pdev == nullptr)
        return;
    pdev->flow.rowBytes = kRowBytes;
    if (!AllocOutputBuffers(pdev)) {
        DoDisablePDEV(g_dhpdev);
        g_dhpdev = nullptr;
    }
}

// The rows of the input: each row starts with a kind byte (copy of the last row, zeros,
// a run, a few changed bytes, or raw bytes from the input).
std::vector<std::vector<BYTE>> MakeRows(const uint8_t* data, size_t size, size_t width)
{
    std::vector<std::vector<BYTE>> rows;
    size_t at = 0;
    auto next = [&]() -> BYTE { return at < size ? data[at++] : 0; };
    while (at < size && rows.size() < 400) {
        const BYTE kind = next();
        std::vector<BYTE> row = rows.empty() ? std::vector<BYTE>(width, 0) : rows.back();
        switch (kind % 5) {
        case 0: break;
        case 1: row.assign(width, 0); break;
        case 2: {
            const size_t from = next() * width / 256, length = next() * width / 256;
            const BYTE value = next();
            for (size_t i = from; i < from + length && i < width; ++i)
                row[i] = value;
            break;
        }
        case 3: {
            const size_t changes = 1 + next() % 8;
            for (size_t k = 0; k < changes; ++k)
                row[(static_cast<size_t>(next()) << 8 | next()) % width] = next();
            break;
        }
        default:
            for (BYTE& b : row)
                b = next();
            break;
        }
        rows.push_back(row);
    }
    return rows;
}

std::string Sent(PDEV* pdev)
{
    FlushSpool(pdev);
    const std::vector<host::PrintJob> jobs = host::PrintJobs();
    return jobs.empty() ? std::string() : std::string(jobs.back().bytes.begin(), jobs.back().bytes.end());
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_printer = InstallFuzzPrinter(ZBN36_RENDER_RESOURCES);
    EnablePdev();
    std::atexit(DisablePdev);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_printer == nullptr || size < kHeaderBytes)
        return 0;
    PDEV* pdev = PdevFromHandle(g_dhpdev);
    if (pdev == nullptr)
        return 0;
    const size_t width = 1 + (static_cast<size_t>(data[0]) * 12) % kRowBytes;
    const bool band = (data[1] & 1) != 0;
    const bool negative = band && (data[3] & 1) != 0;
    SetPdevSetting(pdev, SettingId::ColorMode, (data[2] & 1) != 0 ? 1 : 0);
    SetPdevSetting(pdev, SettingId::NegativeImage, negative ? 1 : 0);
    std::vector<std::vector<BYTE>> rows = MakeRows(data + kHeaderBytes, size - kHeaderBytes, width);

    host::ClearPrintJobs();
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"fuzz rows"), nullptr, nullptr};
    if (StartDocPrinterW(g_printer, 1, reinterpret_cast<LPBYTE>(&doc)) == 0)
        return 0;
    ResetOutputState(&pdev->output);
    pdev->staging.cursor = pdev->staging.base;
    pdev->staging.fill = 0;
    std::vector<BYTE> seed(width, 0);
    std::vector<std::vector<BYTE>> expected;
    if (band) {
        WritePclEscape(pdev, "\x1b*r", 'a', "1", TRUE);
        for (std::vector<BYTE>& row : rows) {
            if (!AddBandRow(row.data(), static_cast<DWORD>(width), seed.data(), pdev))
                std::abort();
            expected.push_back(row);   // as inverted in place
        }
        FlushPendingBandRecords(pdev);
        FlushRasterBlock(pdev);
    } else {
        BeginRasterImage(pdev, static_cast<DWORD>(rows.size()), static_cast<DWORD>(width), 0, 8);
        for (const std::vector<BYTE>& row : rows) {
            if (!AddAdaptiveRow(row.data(), static_cast<DWORD>(width), seed.data(), pdev, 8))
                std::abort();
            expected.push_back(row);
        }
        EndRasterImage(pdev);
    }
    const std::string stream = Sent(pdev);
    EndDocPrinter(g_printer);
    const adaptive::StreamRows decoded = adaptive::DecodeRasterStream(stream, width);
    if (!decoded.error.empty() || decoded.rows != expected) {
        std::fprintf(stderr, "rows differ after decoding (%s): %zu rows in, %zu out\n", decoded.error.c_str(),
                     expected.size(), decoded.rows.size());
        std::abort();
    }
    return 0;
}
