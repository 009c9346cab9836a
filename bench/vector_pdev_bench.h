// A live vector PDEV of the package's printer for the benches that drive the drawing and text
// bodies directly: a printer DC, its surface and PDEV with the output buffers, and a spooler job.
#pragma once
#include <windows.h>
#include <winddi.h>

#include <cstddef>

struct PDEV;

struct VectorPdevBench {
    HDC hdc = nullptr;
    SURFOBJ* pso = nullptr;
    PDEV* pdev = nullptr;
    const char16_t* document = nullptr;
};

// Installs the printer, opens its DC on the vector path (A4 at 600 dpi rows) and starts a job
// named `document`; NULL when any step fails. Made once per printer name by the caller.
VectorPdevBench* OpenVectorPdevBench(const char16_t* printer, const char16_t* document);
// Starts the bench's spooler job again.
bool OpenBenchJob(VectorPdevBench* bench);
// Bytes the job holds so far, the spool buffer included.
size_t WrittenBytes(const PDEV* pdev);
