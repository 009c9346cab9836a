// What the print-ticket tests share: the UI library loaded as the print-schema service loads it,
// a printer of the package, providers from its class factory, and tickets as DOM documents.
#pragma once
#include <gtest/gtest.h>
#include <prdrvcom.h>

#include <string>

#include "tests/support/host_fixture.h"
#include "ui/entry/ticket_provider.h"

namespace ticket_test {

using GetClassObjectProc = HRESULT(WINAPI*)(REFCLSID, REFIID, LPVOID*);
using CanUnloadNowProc = HRESULT(WINAPI*)();

// Each test gets a COM apartment, an installed and opened printer, and the library mapped with its
// two COM exports looked up by name. Factory, Provider and BoundProvider build on one another, and
// each hands the test a reference it must release. Teardown relies on that: it asks
// DllCanUnloadNow before freeing the library, so a leaked factory or provider fails the test.
// Ticket and Xml turn text into a DOM document and a node back into text for comparison.
inline constexpr const char16_t* kPrinter = u"Ticket Printer";

// Takes an absolute ASCII path, since bytes are widened one at a time: /opt/a.dll becomes
// Z:\opt\a.dll.
inline std::u16string WindowsPathOf(const std::string& linuxPath)
{
    std::u16string path = u"Z:";
    for (const char c : linuxPath)
        path += c == '/' ? u'\\' : static_cast<char16_t>(c);
    return path;
}

// A null BSTR gives the marker <null>, so a failed comparison tells it from an empty string. The
// length comes from the BSTR itself, which keeps embedded zeros.
inline std::u16string Text(BSTR text)
{
    return text != nullptr ? std::u16string(text, SysStringLen(text)) : u"<null>";
}

class TicketProviderTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        InstallPackagePrinter(u"ZBN36 Colour Laser", kPrinter, true);
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, nullptr));
        module_ = LoadLibraryW(WindowsPathOf(ZBN36_UI_LIBRARY).c_str());
        ASSERT_NE(nullptr, module_);
        getClassObject_ = reinterpret_cast<GetClassObjectProc>(GetProcAddress(module_, "DllGetClassObject"));
        canUnloadNow_ = reinterpret_cast<CanUnloadNowProc>(GetProcAddress(module_, "DllCanUnloadNow"));
        ASSERT_NE(nullptr, getClassObject_);
        ASSERT_NE(nullptr, canUnloadNow_);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when an assertion ended SetUp early, so the module and the
        // printer may still be null. The unload question has to come before FreeLibrary, because
        // its function pointer lies inside the module.
        if (module_ != nullptr) {
            EXPECT_EQ(S_OK, canUnloadNow_()) << "every object the test made is gone";
            FreeLibrary(module_);
        }
        if (printer_ != nullptr)
            ClosePrinter(printer_);
        CoUninitialize();
        HostTest::TearDown();
    }
    IClassFactory* Factory()
    {
        IClassFactory* factory = nullptr;
        EXPECT_EQ(S_OK, getClassObject_(CLSID_PrintTicketProvider, IID_IClassFactory,
                                        reinterpret_cast<void**>(&factory)));
        return factory;
    }
    IPrintTicketProvider* Provider()
    {
        IClassFactory* factory = Factory();
        IPrintTicketProvider* provider = nullptr;
        EXPECT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IPrintTicketProvider, reinterpret_cast<void**>(&provider)));
        factory->Release();
        return provider;
    }
    // A provider bound to the test's printer, as the service hands it out.
    IPrintTicketProvider* BoundProvider()
    {
        IPrintTicketProvider* provider = Provider();
        SHIMOPTS options = PTSHIM_NOSNAPSHOT;
        DWORD flags = 0;
        // A refused bind that leaves the count alone then frees nothing, as the loop below does
        // not run for -1.
        INT count = -1;
        BSTR* namespaces = nullptr;
        EXPECT_EQ(S_OK, provider->BindPrinter(printer_, 1, &options, &flags, &count, &namespaces));
        // The caller owns the strings as well as the array, and the strings go first because the
        // array holds their pointers.
        for (INT i = 0; i < count; ++i)
            SysFreeString(namespaces[i]);
        CoTaskMemFree(namespaces);
        return provider;
    }
    static IXMLDOMDocument2* Ticket(const char16_t* xml)
    {
        IXMLDOMDocument2* document = nullptr;
        EXPECT_EQ(S_OK, CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                                         reinterpret_cast<void**>(&document)));
        BSTR text = SysAllocString(xml);
        VARIANT_BOOL ok = VARIANT_FALSE;
        document->loadXML(text, &ok);
        SysFreeString(text);
        return document;
    }
    static std::u16string Xml(IXMLDOMNode* node)
    {
        BSTR xml = nullptr;
        EXPECT_EQ(S_OK, node->get_xml(&xml));
        std::u16string text = Text(xml);
        SysFreeString(xml);
        return text;
    }

    HANDLE printer_ = nullptr;
    HMODULE module_ = nullptr;
    GetClassObjectProc getClassObject_ = nullptr;
    CanUnloadNowProc canUnloadNow_ = nullptr;
};

}  // namespace ticket_test
