/*
 * Opens a printer DC, takes its surface and PDEV, sets the page geometry and buffers, then starts
 * a spooler job for the benches to draw into. The job is started through the PDEV's own printer
 * handle, so it has to come last. Output is measured as the newest job's bytes plus the spool
 * buffer's fill: 1000 spooled and 24 buffered count as 1024.
 */
#include "bench/vector_pdev_bench.h"

#include <winspool.h>

#include <vector>

#include "bench/bench_printer.h"
#include "host/testing.h"
#include "render/device/pdev.h"
#include "render/graphics/graphics_bodies.h"
#include "render/output/spool_writer.h"

bool OpenBenchJob(VectorPdevBench* bench)
{
    DOC_INFO_1W doc{const_cast<LPWSTR>(bench->document), nullptr, nullptr};
    return StartDocPrinterW(bench->pdev->printer, 1, reinterpret_cast<LPBYTE>(&doc)) != 0;
}

VectorPdevBench* OpenVectorPdevBench(const char16_t* printer, const char16_t* document)
{
    InstallBenchPrinter(printer, ZBN36_RENDER_LIBRARY);
    auto* made = new VectorPdevBench;
    made->document = document;
    made->hdc = CreateDCW(nullptr, printer, nullptr, nullptr);
    made->pso = made->hdc != nullptr ? EngLockSurface(host::DeviceSurfaceOf(made->hdc)) : nullptr;
    made->pdev = PdevFromSurface(made->pso);
    if (made->pdev == nullptr || GetOutputPath(made->pdev) != OutputPath::Vector)
        return nullptr;
    // 4961 pixels of three bytes each make rows of 14883 bytes.
    made->pdev->flow.rowBytes = 3 * 4961;   // A4 at 600 dpi
    made->pdev->flow.frameExtent = made->pso->sizlBitmap;
    if (!AllocOutputBuffers(made->pdev) || !OpenBenchJob(made))
        return nullptr;
    return made;
}

size_t WrittenBytes(const PDEV* pdev)
{
    const std::vector<host::PrintJob> jobs = host::PrintJobs();
    return (jobs.empty() ? 0 : jobs.back().bytes.size()) + pdev->spool.fill;
}
