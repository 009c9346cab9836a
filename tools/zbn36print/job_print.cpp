// The job run through the host's GDI, as an application prints: GDI loads the printer's UI
// library, whose document events hand the job data (the document name among it) to the
// rendering library. The escapes the job file names go out between StartDocW and the first
// StartPage, each only after QUERYESCSUPPORT answered for it; a refused escape is a warning,
// a failing GDI call ends the run.
// Drawn pages draw between their StartPage and EndPage (job_draw).
#include "tools/zbn36print/job_print.h"

#include <winspool.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/database/driver_data.h"
#include "common/database/driver_file_table.h"
#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "host/testing.h"
#include "tools/zbn36print/job_devmode.h"
#include "tools/zbn36print/job_draw.h"

namespace {

std::string ErrorText(const std::string& call)
{
    return call + " failed (last error " + std::to_string(GetLastError()) + ")";
}

std::string CodeText(const JobEscape& escape)
{
    char code[16];
    std::snprintf(code, sizeof(code), "0x%X", static_cast<unsigned>(escape.code));
    return escape.name == code ? escape.name : escape.name + " (" + code + ")";
}

// The folder of the build's plug-in stand-ins, from the last InstallToolPrinter.
std::string g_pluginDir;

BOOL Fail(JobMessage* error, int line, std::string text)
{
    error->line = line;
    error->text = std::move(text);
    return FALSE;
}

void SendEscape(HDC hdc, const JobEscape& escape, PrintOutcome* outcome)
{
    DWORD code = escape.code;
    if (ExtEscape(hdc, QUERYESCSUPPORT, sizeof(code), reinterpret_cast<LPCSTR>(&code), 0, nullptr) <= 0) {
        outcome->warnings.push_back({escape.line, "escape " + CodeText(escape) + " not supported by the driver; not sent"});
        return;
    }
    const auto* input = escape.payload.empty() ? nullptr : reinterpret_cast<LPCSTR>(escape.payload.data());
    if (ExtEscape(hdc, static_cast<int>(code), static_cast<int>(escape.payload.size()), input, 0, nullptr) <= 0)
        outcome->warnings.push_back({escape.line, "escape " + CodeText(escape) + " refused by the driver"});
}

void PlayAnswers(HWND dialog, const std::vector<JobAnswer>& answers)
{
    for (const JobAnswer& answer : answers) {
        if (answer.kind == JobAnswer::Type)
            host::UserType(host::FindControl(dialog, answer.control), answer.text);
        else if (!(answer.kind == JobAnswer::Ok ? host::UserPressOk(dialog) : host::UserPressCancel(dialog)))
            EndDialog(dialog, answer.kind == JobAnswer::Ok ? IDOK : IDCANCEL);
    }
}

// StartDocW to EndDoc on a printer DC; the DC is deleted by the caller.
BOOL PrintOnDc(HDC hdc, const JobFile& job, const std::u16string& document, PrintOutcome* outcome,
               JobMessage* error)
{
    DOCINFOW info = {};
    info.cbSize = sizeof(info);
    info.lpszDocName = document.c_str();
    // A prompt nobody answers ends as cancelled; the job's answer lines act in it.
    host::ClearDialogScripts();
    if (!job.answers.empty())
        host::ScriptNextDialog([&job](HWND dialog) { PlayAnswers(dialog, job.answers); });
    if (StartDocW(hdc, &info) <= 0)
        return Fail(error, job.documentLine, ErrorText("StartDocW"));
    for (const JobEscape& escape : job.escapes)
        SendEscape(hdc, escape, outcome);
    SheetMapping mapping;
    if (!job.drawnPages.empty() && !QuerySheetMapping(hdc, &mapping))
        return Fail(error, job.drawnPages.front().line, "GetDeviceCaps gives no resolution");
    for (int page = 1; page <= job.pages; ++page) {
        const JobPage* drawn = job.drawnPages.empty() ? nullptr : &job.drawnPages[static_cast<size_t>(page - 1)];
        const int line = drawn != nullptr ? drawn->line : job.pagesLine;
        const char* failed = StartPage(hdc) <= 0 ? "StartPage" : nullptr;
        if (failed == nullptr && drawn != nullptr && !DrawJobPage(hdc, mapping, *drawn, error, &outcome->warnings)) {
            AbortDoc(hdc);
            return FALSE;
        }
        if (failed == nullptr && EndPage(hdc) <= 0)
            failed = "EndPage";
        if (failed != nullptr) {
            Fail(error, line, ErrorText(std::string(failed) + " of page " + std::to_string(page)));
            AbortDoc(hdc);   // a failed EndPage has ended the document already; then this only fails
            return FALSE;
        }
        ++outcome->pages;
    }
    if (EndDoc(hdc) <= 0)
        return Fail(error, 0, ErrorText("EndDoc"));
    return TRUE;
}

}  // namespace

PrinterSession::~PrinterSession()
{
    holder.Free();
    if (info != nullptr)
        MemFree(info);
    if (printer != nullptr)
        ClosePrinter(printer);
    FreeAllDriverData();
}

BOOL OpenToolPrinter(PrinterSession* session, JobMessage* error)
{
    if (!OpenPrinterW(const_cast<LPWSTR>(kToolPrinterName), &session->printer, nullptr))
        return Fail(error, 0, ErrorText("OpenPrinterW"));
    session->info = QueryPrinterInfo2(session->printer);
    if (session->info == nullptr || !session->holder.Init(session->printer, session->info, nullptr))
        return Fail(error, 0, "the printer's default DEVMODE could not be built");
    return TRUE;
}

BOOL InstallToolPrinter(const DriverFiles& files, JobMessage* error)
{
    for (const std::string* path : {&files.packageSource, &files.packageBuild, &files.renderLibrary, &files.uiLibrary}) {
        std::error_code missing;
        if (!std::filesystem::exists(*path, missing))
            return Fail(error, 0, "driver file not found: " + *path + " (build the project first)");
    }
    try {
        host::DriverPackage package;
        package.driverName = kToolDriverName;
        package.sourceDir = files.packageSource;
        package.buildDir = files.packageBuild;
        package.dataFile = u"ZBN36.XML";
        package.renderLibrary = files.renderLibrary;
        package.uiLibrary = files.uiLibrary;
        g_pluginDir = files.pluginDir;
        host::InstallDriverPackage(package);
    } catch (const std::exception& failure) {
        return Fail(error, 0, std::string("installing the driver package failed: ") + failure.what());
    }
    // As the spooler installs a printer: the driver's printer event stores its default DEVMODE.
    // One left by an earlier install in this process is replaced.
    host::DeletePrinter(kToolPrinterName);
    PRINTER_INFO_2W printer{};
    std::u16string name = kToolPrinterName;
    std::u16string driver = kToolDriverName;
    std::u16string port = u"LPT1:";
    printer.pPrinterName = name.data();
    printer.pDriverName = driver.data();
    printer.pPortName = port.data();
    HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&printer));
    if (added == nullptr)
        return Fail(error, 0, ErrorText("AddPrinterW"));
    ClosePrinter(added);
    return TRUE;
}

// Each `plugin` line: the stand-in beside the driver (NetExtDll: in the system folder) as
// MODULE.DLL, named in the capability INI's model section (the INI is replaced through the host, never written in place).
BOOL InstallJobPlugins(const JobFile& job, const PrinterSession& session, JobMessage* error)
{
    if (job.plugins.empty())
        return TRUE;
    const WCHAR* ini =
        DriverFileTable(session.printer, session.info).FindFile(static_cast<UINT>(FileKind::CapabilityIni));
    if (ini == nullptr)
        return Fail(error, job.plugins.front().line, "the printer has no capability INI");
    std::u16string folder(ini);
    folder.resize(folder.rfind(u'\\') + 1);
    WCHAR section[64] = {};
    GetPrivateProfileStringW(u"Capability", session.info->pDriverName, u"", section, 64, ini);
    for (const JobPlugin& plugin : job.plugins) {
        const std::string source = g_pluginDir + "/" + plugin.module + ".so";
        std::error_code missing;
        if (g_pluginDir.empty() || !std::filesystem::exists(source, missing))
            return Fail(error, plugin.line, "plug-in module not found: " + source + " (build the project first)");
        std::u16string dll;
        for (char c : plugin.module)
            dll += static_cast<char16_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
        dll += u".DLL";
        // The network-extension plug-in is loaded from the system folder.
        std::u16string place = folder;
        if (plugin.key == "NetExtDll") {
            WCHAR system[MAX_PATH] = {};
            GetSystemDirectoryW(system, MAX_PATH);
            place = std::u16string(system) + u"\\";
        }
        const std::filesystem::path target = host::LinuxPathOf(place + dll);
        std::filesystem::remove(target, missing);
        std::filesystem::copy_file(source, target, missing);
        const std::u16string key(plugin.key.begin(), plugin.key.end());
        if (missing || !WritePrivateProfileStringW(section, key.c_str(), dll.c_str(), ini))
            return Fail(error, plugin.line, "the plug-in could not be installed");
    }
    return TRUE;
}

BOOL PrintJobFile(const JobFile& job, const std::u16string& fallbackDocument, PrintOutcome* outcome,
                  JobMessage* error)
{
    *outcome = PrintOutcome{};
    PrinterSession session;
    if (!OpenToolPrinter(&session, error) || !InstallJobPlugins(job, session, error) ||
        !ApplyJobSettings(job, &session.holder, error))
        return FALSE;

    host::ClearPrintJobs();
    HDC hdc = CreateDCW(nullptr, kToolPrinterName, nullptr, session.holder.devmode);
    if (hdc == nullptr)
        return Fail(error, 0, ErrorText("CreateDCW"));
    const std::u16string& document = job.document.empty() ? fallbackDocument : job.document;
    BOOL printed = PrintOnDc(hdc, job, document, outcome, error);
    if (!DeleteDC(hdc) && printed)
        return Fail(error, 0, ErrorText("DeleteDC"));
    if (!printed)
        return FALSE;
    std::vector<host::PrintJob> jobs = host::PrintJobs();
    if (jobs.empty())
        return Fail(error, 0, "the spooler kept no job");
    outcome->bytes = std::move(jobs.back().bytes);
    return TRUE;
}

namespace {

int CALLBACK CollectFont(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM context)
{
    const auto* elf = reinterpret_cast<const ENUMLOGFONTEXW*>(lf);
    auto* fonts = reinterpret_cast<std::vector<ToolFont>*>(context);
    fonts->push_back(ToolFont{elf->elfLogFont.lfFaceName, elf->elfScript, type});
    return 1;
}

}  // namespace

BOOL ListJobFonts(const JobFile& job, std::vector<ToolFont>* fonts, JobMessage* error)
{
    fonts->clear();
    PrinterSession session;
    if (!OpenToolPrinter(&session, error) || !ApplyJobSettings(job, &session.holder, error))
        return FALSE;
    HDC hdc = CreateDCW(nullptr, kToolPrinterName, nullptr, session.holder.devmode);
    if (hdc == nullptr)
        return Fail(error, 0, ErrorText("CreateDCW"));
    LOGFONTW all{};
    all.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(hdc, &all, &CollectFont, reinterpret_cast<LPARAM>(fonts), 0);
    if (!DeleteDC(hdc))
        return Fail(error, 0, ErrorText("DeleteDC"));
    return TRUE;
}
