// A job file printed as an application does on a printer of the installed driver:
// CreateDCW with the job's DEVMODE, StartDocW, the job-data escapes, the pages, EndDoc.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "common/devmode/devmode_holder.h"
#include "tools/zbn36print/job_file.h"

constexpr const char16_t* kToolDriverName = u"ZBN36 Colour Laser";
constexpr const char16_t* kToolPrinterName = u"ZBN36 Colour Laser";

// The driver's files on this machine (Linux paths).
struct DriverFiles {
    std::string packageSource;   // the package folder of the source tree
    std::string packageBuild;    // the build's package folder with the compiled *.res
    std::string renderLibrary;   // the built ZBN36WRM and ZBN36WUI
    std::string uiLibrary;
    std::string pluginDir = {};  // the build's plug-in stand-ins (job files' `plugin` lines); may be empty
};

// Installs the package into the current sandbox and adds kToolPrinterName on it.
// FALSE (with the reason) when a file is missing or cannot be copied.
BOOL InstallToolPrinter(const DriverFiles& files, JobMessage* error);

// The tool printer's handle, information and default DEVMODE; released in reverse order.
struct PrinterSession {
    HANDLE printer = nullptr;
    PRINTER_INFO_2W* info = nullptr;
    DevmodeHolder holder;

    PrinterSession() = default;
    PrinterSession(const PrinterSession&) = delete;
    PrinterSession& operator=(const PrinterSession&) = delete;
    ~PrinterSession();
};

// Opens kToolPrinterName with its default DEVMODE; FALSE with the reason.
BOOL OpenToolPrinter(PrinterSession* session, JobMessage* error);
// The job's `plugin` lines: each stand-in beside the driver, named in the capability INI.
BOOL InstallJobPlugins(const JobFile& job, const PrinterSession& session, JobMessage* error);

struct PrintOutcome {
    int pages = 0;                       // pages the driver ended
    std::vector<BYTE> bytes;             // what reached the printer
    std::vector<JobMessage> warnings;    // escapes the driver did not take
};

// FALSE at the first failing call, naming the job-file line it served. The document
// name is the job's, else `fallbackDocument`.
BOOL PrintJobFile(const JobFile& job, const std::u16string& fallbackDocument, PrintOutcome* outcome,
                  JobMessage* error);

// One font a printer DC enumerates: its family, script and kind (DEVICE_FONTTYPE or TRUETYPE_FONTTYPE).
struct ToolFont {
    std::u16string face;
    std::u16string script;
    DWORD type = 0;
};

// The fonts EnumFontFamiliesExW lists on a printer DC of the job's settings (every family in
// every charset); FALSE with the reason.
BOOL ListJobFonts(const JobFile& job, std::vector<ToolFont>* fonts, JobMessage* error);
