// The print-ticket provider as the print-schema service reaches it: the UI library loaded,
// DllGetClassObject for the class factory, the provider bound to a printer, and the task
// allocator failing where the service's calls can meet it.
#include <gtest/gtest.h>
#include <prdrvcom.h>

#include <cstring>
#include <string>

#include "tests/ui/entry/ticket_fixture.h"
#include "ui/entry/print_schema_names.h"

namespace {

using ticket_test::TicketProviderTest;
using ticket_test::Text;

// The tests go from the outside in: class object, factory, provider, then binding, capabilities
// and ticket conversion. Return codes are checked together with the out parameters, many of which
// are preset to junk such as the pointer value 1, so that clearing them to null can be seen. The
// counts returned by Release and the answer of DllCanUnloadNow show which objects are still alive.
// Failures injected by function name just before a call cover the paths where memory or a document
// cannot be had.
TEST_F(TicketProviderTest, ClassObjectServesTheProviderClassOnly)
{
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, getClassObject_(CLSID_DOMDocument60, IID_IClassFactory, &out));
    EXPECT_EQ(nullptr, out);
    // A missing out pointer is E_POINTER at this export, whereas the provider's own methods answer
    // E_INVALIDARG.
    EXPECT_EQ(E_POINTER, getClassObject_(CLSID_PrintTicketProvider, IID_IClassFactory, nullptr));
    // The factory answers only for itself, and one asked for another interface is gone at once.
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, getClassObject_(CLSID_PrintTicketProvider, IID_IPrintTicketProvider, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(S_OK, canUnloadNow_());
    IUnknown* unknown = nullptr;
    EXPECT_EQ(S_OK, getClassObject_(CLSID_PrintTicketProvider, IID_IUnknown, reinterpret_cast<void**>(&unknown)));
    // The factory alone, without a lock or a provider, is enough to keep the library loaded.
    EXPECT_EQ(S_FALSE, canUnloadNow_());
    EXPECT_EQ(0u, unknown->Release());
}

TEST_F(TicketProviderTest, LifetimeFollowsObjectsAndLocks)
{
    IClassFactory* factory = Factory();
    // Any non-null outer object asks for aggregation; the factory is simply an IUnknown already at
    // hand.
    IUnknown* outer = factory;
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(outer, IID_IUnknown, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, IID_IClassFactory, &out));
    EXPECT_EQ(nullptr, out);
    IPrintTicketProvider* provider = nullptr;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IPrintTicketProvider, reinterpret_cast<void**>(&provider)));
    // The lock is taken while the provider lives, so the reasons to stay loaded can be removed one
    // by one: first the factory, then the provider, last the lock.
    EXPECT_EQ(S_OK, factory->LockServer(TRUE));
    EXPECT_EQ(0u, factory->Release());
    EXPECT_EQ(S_FALSE, canUnloadNow_()) << "a provider lives";
    // A count of 2 here shows that CreateInstance handed out exactly one reference; the two
    // releases then take it to 1 and 0.
    EXPECT_EQ(2u, provider->AddRef());
    EXPECT_EQ(1u, provider->Release());
    EXPECT_EQ(0u, provider->Release());
    EXPECT_EQ(S_FALSE, canUnloadNow_()) << "the server is locked";
    // The lock belongs to the library and not to the factory that took it, so a new factory can
    // undo it. Without this the unload check in TearDown would fail too.
    factory = Factory();
    EXPECT_EQ(S_OK, factory->LockServer(FALSE));
    factory->Release();
    EXPECT_EQ(S_OK, canUnloadNow_());
}

TEST_F(TicketProviderTest, VersionsAndBinding)
{
    IPrintTicketProvider* provider = Provider();
    INT* versions = nullptr;
    INT versionCount = 0;
    ASSERT_EQ(S_OK, provider->GetSupportedVersions(printer_, &versions, &versionCount));
    ASSERT_EQ(1, versionCount);
    EXPECT_EQ(1, versions[0]);
    CoTaskMemFree(versions);
    // The array pointer still holds the address just freed and the count is still 1, so the null
    // and 0 expected below prove that the failing call clears both.
    host::InjectFailure("CoTaskMemAlloc");
    EXPECT_EQ(E_OUTOFMEMORY, provider->GetSupportedVersions(printer_, &versions, &versionCount));
    EXPECT_EQ(nullptr, versions);
    EXPECT_EQ(0, versionCount);

    SHIMOPTS options = PTSHIM_NOSNAPSHOT;
    // An arbitrary pattern that must come through both the refused and the accepted bind
    // unchanged.
    DWORD flags = 0x1234;
    INT count = 7;
    BSTR* namespaces = reinterpret_cast<BSTR*>(1);
    // Version 2 is not among the supported versions read above. The refusal must still clear the
    // count and the array, or a caller would walk the junk pointer for 7 entries.
    EXPECT_EQ(E_VERSION_NOT_SUPPORTED, provider->BindPrinter(printer_, 2, &options, &flags, &count, &namespaces));
    EXPECT_EQ(0, count);
    EXPECT_EQ(nullptr, namespaces);
    ASSERT_EQ(S_OK, provider->BindPrinter(printer_, 1, &options, &flags, &count, &namespaces));
    // The options go both ways: the caller offers PTSHIM_NOSNAPSHOT and reads back what the
    // provider settled on.
    EXPECT_EQ(PTSHIM_DEFAULT, options);
    EXPECT_EQ(0x1234u, flags) << "the caller's DEVMODE flags are left as given";
    ASSERT_EQ(1, count);
    BSTR device = nullptr;
    ASSERT_EQ(S_OK, provider->QueryDeviceNamespace(&device));
    // The bind and the query each give their own string for the same namespace, so both are freed
    // below.
    EXPECT_EQ(Text(device), Text(namespaces[0]));
    EXPECT_EQ(std::u16string(PrivateSchemaNamespace), Text(device));
    // The check above uses the driver's own constant and would follow a change to it; this literal
    // pins the tail of the namespace.
    EXPECT_NE(std::u16string::npos, Text(device).find(u"/print/2008/03/xps"));
    SysFreeString(device);
    SysFreeString(namespaces[0]);
    CoTaskMemFree(namespaces);

    // Without room for the namespace slot the printer is still bound.
    host::InjectFailure("CoTaskMemAlloc");
    // Unlike GetSupportedVersions, which fails when its array cannot be allocated, the bind
    // succeeds and reports zero namespaces. The count of 1 and the stale pointer from the bind
    // above must both be overwritten.
    EXPECT_EQ(S_OK, provider->BindPrinter(printer_, 1, &options, &flags, &count, &namespaces));
    EXPECT_EQ(0, count);
    EXPECT_EQ(nullptr, namespaces);
    provider->Release();
}

TEST_F(TicketProviderTest, CapabilitiesStartFromTheSkeleton)
{
    IPrintTicketProvider* provider = BoundProvider();
    IXMLDOMDocument2* capabilities = nullptr;
    // Success codes other than S_OK are accepted here, so the document pointer is checked
    // separately.
    ASSERT_TRUE(SUCCEEDED(provider->GetPrintCapabilities(nullptr, &capabilities)));
    ASSERT_NE(nullptr, capabilities);
    IXMLDOMElement* root = nullptr;
    ASSERT_EQ(S_OK, capabilities->get_documentElement(&root));
    BSTR name = nullptr;
    root->get_nodeName(&name);
    EXPECT_EQ(u"psf:PrintCapabilities", Text(name));
    SysFreeString(name);
    const std::u16string xml = Xml(root);
    // Each declaration is searched for on its own in the serialised root, so the order of the
    // attributes does not matter. The ns0000 prefix must be bound to the device namespace.
    for (const char16_t* declaration :
         {u"xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\"",
          u"xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\"",
          u"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"", u"xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"",
          u"xmlns:ns0000=\"http://schemas.zbn36.example.com/print/2008/03/xps\"", u"version=\"1\""})
        EXPECT_NE(std::u16string::npos, xml.find(declaration)) << std::string(xml.begin(), xml.end());
    root->Release();
    capabilities->Release();

    // No document to build into: nothing handed out, and the build says why.
    host::InjectFailure("CoCreateInstance");
    capabilities = reinterpret_cast<IXMLDOMDocument2*>(1);
    // The caller sees E_INVALIDARG although its arguments are the same as in the successful call
    // above.
    EXPECT_EQ(E_INVALIDARG, provider->GetPrintCapabilities(nullptr, &capabilities));
    EXPECT_EQ(nullptr, capabilities);
    provider->Release();
}

TEST_F(TicketProviderTest, ArgumentsAreCheckedBeforeAnythingIsRead)
{
    IPrintTicketProvider* provider = BoundProvider();
    IXMLDOMDocument2* ticket = Ticket(u"<psf:PrintTicket xmlns:psf='"
                                      u"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework'"
                                      u" version='1'/>");
    // Taken before the calls, as the comparison at the end needs the ticket's untouched text.
    const std::u16string before = Xml(ticket);
    // The structure is 220 bytes, so with 64 extra bytes it claims 284 while the calls declare
    // 220. In the case that declares 70, the buffer would end after dmSize, at bytes 68 and 69,
    // and before dmDriverExtra, which starts at byte 70.
    DEVMODEW devmode{};
    devmode.dmSize = sizeof(DEVMODEW);
    devmode.dmDriverExtra = 64;  // claims a private part the caller's buffer does not hold
    ULONG outSize = 99;
    DEVMODEW* out = reinterpret_cast<DEVMODEW*>(1);
    INT* versions = nullptr;
    SHIMOPTS options{};
    DWORD flags = 0;
    INT count = 0;
    BSTR* namespaces = nullptr;
    // The provider calls run while this array is being initialised, in the order listed, and the
    // results are compared only afterwards. The calls share the out variables, so what is checked
    // after the loop is the state left by the whole sequence.
    struct Case {
        const char* call;
        HRESULT result;
        HRESULT expected;
    } cases[] = {
        {"GetSupportedVersions NULL array", provider->GetSupportedVersions(printer_, nullptr, &count), E_INVALIDARG},
        {"GetSupportedVersions NULL count", provider->GetSupportedVersions(printer_, &versions, nullptr), E_INVALIDARG},
        {"BindPrinter NULL printer", provider->BindPrinter(nullptr, 1, &options, &flags, &count, &namespaces),
         E_INVALIDARG},
        {"BindPrinter NULL options", provider->BindPrinter(printer_, 1, nullptr, &flags, &count, &namespaces),
         E_INVALIDARG},
        {"BindPrinter NULL count", provider->BindPrinter(printer_, 1, &options, &flags, nullptr, &namespaces),
         E_INVALIDARG},
        {"BindPrinter NULL array", provider->BindPrinter(printer_, 1, &options, &flags, &count, nullptr), E_INVALIDARG},
        {"QueryDeviceNamespace NULL", provider->QueryDeviceNamespace(nullptr), E_INVALIDARG},
        {"ToDevMode NULL ticket", provider->ConvertPrintTicketToDevMode(nullptr, sizeof(devmode), &devmode, &outSize, &out),
         E_INVALIDARG},
        {"ToDevMode size 0", provider->ConvertPrintTicketToDevMode(ticket, 0, &devmode, &outSize, &out), E_INVALIDARG},
        {"ToDevMode NULL DEVMODE", provider->ConvertPrintTicketToDevMode(ticket, sizeof(devmode), nullptr, &outSize, &out),
         E_INVALIDARG},
        {"ToDevMode NULL out size", provider->ConvertPrintTicketToDevMode(ticket, sizeof(devmode), &devmode, nullptr, &out),
         E_INVALIDARG},
        {"ToDevMode NULL out DEVMODE",
         provider->ConvertPrintTicketToDevMode(ticket, sizeof(devmode), &devmode, &outSize, nullptr), E_INVALIDARG},
        {"ToDevMode private part past the declared size",
         provider->ConvertPrintTicketToDevMode(ticket, sizeof(devmode), &devmode, &outSize, &out), E_INVALIDARG},
        {"ToDevMode declared size under the size fields",
         provider->ConvertPrintTicketToDevMode(ticket, 70, &devmode, &outSize, &out), E_INVALIDARG},
        {"ToTicket size 0", provider->ConvertDevModeToPrintTicket(0, &devmode, ticket), E_INVALIDARG},
        {"ToTicket NULL DEVMODE", provider->ConvertDevModeToPrintTicket(sizeof(devmode), nullptr, ticket), E_INVALIDARG},
        {"ToTicket NULL ticket", provider->ConvertDevModeToPrintTicket(sizeof(devmode), &devmode, nullptr), E_INVALIDARG},
        {"ToTicket private part past the declared size",
         provider->ConvertDevModeToPrintTicket(sizeof(devmode), &devmode, ticket), E_INVALIDARG},
        {"GetPrintCapabilities NULL out", provider->GetPrintCapabilities(ticket, nullptr), E_INVALIDARG},
        {"ValidatePrintTicket NULL", provider->ValidatePrintTicket(nullptr), E_INVALIDARG},
        {"ValidatePrintTicket any ticket", provider->ValidatePrintTicket(ticket), S_PT_NO_CONFLICT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.result) << c.call;
    EXPECT_EQ(nullptr, out) << "a refused conversion hands out no DEVMODE";
    EXPECT_EQ(0u, outSize);
    // Compared as serialised text, so an added attribute or child element would show.
    EXPECT_EQ(before, Xml(ticket)) << "a refused conversion leaves the ticket alone";
    ticket->Release();
    provider->Release();
}

}  // namespace
