// The tool's print-schema client. It reaches the driver's provider the way the print-schema
// service does: the printer's UI library, DllGetClassObject for the registered class, the
// provider bound to the printer at version 1.
#include "tools/zbn36print/print_tickets.h"

#include <msxml6.h>
#include <objbase.h>
#include <prdrvcom.h>

#include <cstdio>
#include <vector>

#include "common/services/memory.h"
#include "tools/zbn36print/job_print.h"
#include "tools/zbn36print/program_files.h"

namespace {

// The provider class the driver package registers.
constexpr CLSID kProviderClass = {0x46AC151B, 0x8490, 0x4531, {0x96, 0xCC, 0x55, 0xBF, 0x2B, 0xF1, 0x9E, 0x11}};

using GetClassObjectProc = HRESULT(WINAPI*)(REFCLSID, REFIID, LPVOID*);

// The cast to unsigned makes %08X print the bit pattern, E_FAIL as 0x80004005. That is 10
// characters and the terminator, so 16 are enough.
std::string HresultText(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(hr));
    return text;
}

BOOL Fail(JobMessage* error, int line, const std::string& text)
{
    *error = JobMessage{line, text};
    return FALSE;
}

// Owns the COM initialisation, the printer handle, the UI library and the provider for one use. It
// cannot be copied, since two objects would release the same handles.
class ProviderSession {
public:
    ProviderSession() = default;
    ProviderSession(const ProviderSession&) = delete;
    ProviderSession& operator=(const ProviderSession&) = delete;
    // The order matters: the provider's code lies in the library, so it is released before
    // FreeLibrary, and the printer it was bound to is closed after it. COM goes last. Each member
    // is tested because Open may have stopped half-way.
    ~ProviderSession()
    {
        if (provider_ != nullptr)
            provider_->Release();
        if (module_ != nullptr)
            FreeLibrary(module_);
        if (printer_ != nullptr)
            ClosePrinter(printer_);
        if (com_)
            CoUninitialize();
    }

    // Failures return at once without cleaning up; what was opened so far stays in the members for
    // the destructor. Meant to be called once for each object, as a second call would overwrite
    // the handles.
    BOOL Open(JobMessage* error)
    {
        // S_FALSE, for a thread that already has COM, counts as success and also needs its
        // CoUninitialize. If the thread runs in another mode the call fails, and then there is
        // nothing to balance.
        com_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        if (!OpenPrinterW(const_cast<LPWSTR>(kToolPrinterName), &printer_, nullptr))
            return Fail(error, 0, "cannot open the printer for its print tickets");
        DWORD needed = 0;
        // This first call only asks for the size; it is expected to fail with the needed bytes
        // filled in.
        GetPrinterDriverW(printer_, nullptr, 2, nullptr, 0, &needed);
        std::vector<BYTE> info(needed != 0 ? needed : 1);
        if (!GetPrinterDriverW(printer_, nullptr, 2, info.data(), needed, &needed))
            return Fail(error, 0, "the printer names no driver");
        // The strings of DRIVER_INFO_2W lie in the same buffer, so info has to live until the
        // library is loaded.
        const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(info.data());
        module_ = driver->pConfigFile != nullptr ? LoadLibraryW(driver->pConfigFile) : nullptr;
        auto getClassObject =
            module_ != nullptr ? reinterpret_cast<GetClassObjectProc>(GetProcAddress(module_, "DllGetClassObject"))
                               : nullptr;
        // One test covers three cases: no UI library named, a library that does not load, and one
        // without the export.
        if (getClassObject == nullptr)
            return Fail(error, 0, "the printer's UI library serves no print tickets");
        IClassFactory* factory = nullptr;
        HRESULT hr = getClassObject(kProviderClass, IID_IClassFactory, reinterpret_cast<void**>(&factory));
        if (SUCCEEDED(hr)) {
            hr = factory->CreateInstance(nullptr, IID_IPrintTicketProvider, reinterpret_cast<void**>(&provider_));
            // The provider holds its own reference, so the factory is no longer needed whether or
            // not CreateInstance succeeded.
            factory->Release();
        }
        // The outputs start as zero and null so that the clean-up below also holds when
        // BindPrinter was never reached.
        SHIMOPTS options{};
        DWORD flags = 0;
        INT count = 0;
        BSTR* namespaces = nullptr;
        if (SUCCEEDED(hr))
            hr = provider_->BindPrinter(printer_, 1, &options, &flags, &count, &namespaces);
        // The caller owns the returned array and each string in it. Both are freed before hr is
        // looked at, so the failure path does not leak them.
        for (INT i = 0; i < count; ++i)
            SysFreeString(namespaces[i]);
        CoTaskMemFree(namespaces);
        if (FAILED(hr))
            return Fail(error, 0, "the print-ticket provider did not start (" + HresultText(hr) + ")");
        return TRUE;
    }
    // A borrowed pointer, valid while the session lives; callers do not release it.
    IPrintTicketProvider* Provider() const { return provider_; }

private:
    bool com_ = false;
    HANDLE printer_ = nullptr;
    HMODULE module_ = nullptr;
    IPrintTicketProvider* provider_ = nullptr;
};

// A DOM document of the ticket's text; NULL when it is not well-formed XML.
IXMLDOMDocument2* ParseTicket(const std::string& xml)
{
    std::u16string text;
    // Text that cannot be converted gives NULL as well, so the caller reports it like malformed
    // XML.
    if (!Utf8ToUtf16(xml, &text, false))
        return nullptr;
    IXMLDOMDocument2* document = nullptr;
    if (FAILED(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                                reinterpret_cast<void**>(&document))))
        return nullptr;
    BSTR source = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    VARIANT_BOOL loaded = VARIANT_FALSE;
    const HRESULT hr = document->loadXML(source, &loaded);
    SysFreeString(source);
    // loadXML answers malformed XML with S_FALSE, which SUCCEEDED would let through, so the result
    // is compared with S_OK.
    if (hr != S_OK || loaded != VARIANT_TRUE) {
        document->Release();
        return nullptr;
    }
    // The caller releases the document, and has to do so before its ProviderSession closes COM.
    return document;
}

}  // namespace

// Fills ticket.xml, which ApplyJobTickets parses later, so this has to run first. It stops at the
// first ticket that fails.
BOOL LoadJobTickets(JobFile* job, const std::string& jobDir, JobMessage* error)
{
    for (JobTicket& ticket : job->tickets) {
        if (!PlainFileName(ticket.file))
            return Fail(error, ticket.line,
                        "ticket file \"" + ticket.file + "\" must be a file name next to the job file, without a folder");
        std::string why;
        // With jobDir "jobs" the file a.xml is read as "jobs/a.xml", with an empty one as
        // "./a.xml".
        const std::string path = (jobDir.empty() ? std::string(".") : jobDir) + "/" + ticket.file;
        if (!ReadWholeFile(path, &ticket.xml, &why))
            return Fail(error, ticket.line, "cannot read the ticket file \"" + ticket.file + "\": " + why);
    }
    *error = JobMessage{};
    return TRUE;
}

BOOL ApplyJobTickets(const JobFile& job, DevmodeHolder* holder, JobMessage* error)
{
    // Without tickets neither the printer nor its UI library is opened.
    if (job.tickets.empty())
        return TRUE;
    ProviderSession session;
    if (!session.Open(error))
        return FALSE;
    for (const JobTicket& ticket : job.tickets) {
        IXMLDOMDocument2* document = ParseTicket(ticket.xml);
        if (document == nullptr)
            return Fail(error, ticket.line, "ticket file \"" + ticket.file + "\" is not well-formed XML");
        // The public part and the driver's private data behind it: a dmSize of 220 and a
        // dmDriverExtra of 1000 make 1220 bytes.
        const ULONG size = static_cast<ULONG>(holder->devmode->dmSize) + holder->devmode->dmDriverExtra;
        ULONG outSize = 0;
        DEVMODEW* out = nullptr;
        const HRESULT hr =
            session.Provider()->ConvertPrintTicketToDevMode(document, size, holder->devmode, &outSize, &out);
        document->Release();
        // The result is copied over the holder's block, which is not resized here, so it has to
        // have exactly the same size. The next ticket then starts from the merged settings, which
        // is why their order counts.
        const bool fits = out != nullptr && outSize == size;
        if (fits)
            MemCopy(holder->devmode, size, out, size);
        MemFree(out);
        if (FAILED(hr) || !fits)
            return Fail(error, ticket.line,
                        "the driver did not take the ticket \"" + ticket.file + "\" (" + HresultText(hr) + ")");
    }
    return TRUE;
}

BOOL DescribePrintCapabilities(std::string* xml, JobMessage* error)
{
    ProviderSession session;
    if (!session.Open(error))
        return FALSE;
    IXMLDOMDocument2* capabilities = nullptr;
    const HRESULT hr = session.Provider()->GetPrintCapabilities(nullptr, &capabilities);
    BSTR text = nullptr;
    if (capabilities != nullptr) {
        capabilities->get_xml(&text);
        capabilities->Release();
    }
    if (FAILED(hr) || text == nullptr) {
        SysFreeString(text);
        return Fail(error, 0, "the driver gave no PrintCapabilities (" + HresultText(hr) + ")");
    }
    // The length leaves out the terminator, so the UTF-8 text gets no null at its end. The first
    // conversion only counts the bytes, the second fills the string.
    const int length = static_cast<int>(SysStringLen(text));
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    xml->assign(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, length, xml->data(), bytes, nullptr, nullptr);
    SysFreeString(text);
    return TRUE;
}
