// A print-tool job file is whatever its user wrote: any bytes go through the tool's parser
// and, when they parse, its DEVMODE builder on the installed package (nothing is printed).
// Every error names a line of the file, drawn pages keep their lines in order with sheet
// positions in bounds, and a built DEVMODE stays in the driver's layout.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "common/devmode/devmode_holder.h"
#include "common/devmode/private_devmode.h"
#include "common/services/printer_queries.h"
#include "tests/fuzz/fuzz_printer.h"
#include "tools/zbn36print/job_devmode.h"
#include "tools/zbn36print/job_file.h"

namespace {
HANDLE g_printer = nullptr;
PRINTER_INFO_2W* g_info = nullptr;

bool InBounds(const POINT& point)
{
    return point.x >= -kMaxSheetTenths && point.x <= kMaxSheetTenths && point.y >= -kMaxSheetTenths &&
           point.y <= kMaxSheetTenths;
}

// Page lines rise through the file; each command follows its page line.
bool DrawnPagesHold(const JobFile& job, int lines)
{
    if (!job.drawnPages.empty() && (job.pages != static_cast<int>(job.drawnPages.size()) || job.pagesLine != 0))
        return false;
    int last = 0;
    for (const JobPage& page : job.drawnPages) {
        if (page.line <= last || page.line > lines)
            return false;
        last = page.line;
        for (const DrawCommand& command : page.commands) {
            if (command.line <= last || command.line > lines)
                return false;
            last = command.line;
            for (const POINT& point : command.points)
                if (!InBounds(point))
                    return false;
        }
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_printer = InstallFuzzPrinter();
    g_info = QueryPrinterInfo2(g_printer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    JobFile job;
    JobMessage error;
    if (!ParseJobFile(text, &job, &error)) {
        if (error.line < 1 || error.line > lines || error.text.empty())
            __builtin_trap();
        return 0;
    }
    for (const JobSetting& setting : job.settings)
        if (setting.line < 1 || setting.line > lines)
            __builtin_trap();
    if (!DrawnPagesHold(job, lines))
        __builtin_trap();
    if (g_info == nullptr)
        return 0;
    DevmodeHolder holder;
    if (!holder.Init(g_printer, g_info, nullptr))
        __builtin_trap();   // the package's defaults always build
    if (!ApplyJobSettings(job, &holder, &error)) {
        bool named = !error.text.empty() && std::any_of(job.settings.begin(), job.settings.end(),
                                                        [&](const JobSetting& s) { return s.line == error.line; });
        if (!named)
            __builtin_trap();   // the refusal names the line of a setting
    }
    const DEVMODEW* devmode = holder.devmode;
    if (devmode == nullptr || devmode->dmSize != sizeof(DEVMODEW) ||
        !IsValidPrivateDevmode(reinterpret_cast<const BYTE*>(devmode) + devmode->dmSize, devmode->dmDriverExtra))
        __builtin_trap();
    return 0;
}
