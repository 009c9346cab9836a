// CoCreateInstance's results for the reader class: contexts, interfaces, apartments,
// aggregation and the creation-failure switch; *ppv is NULL on every failure.
#include <gtest/gtest.h>
#include <msxml6.h>

#include <iterator>
#include <thread>

#include "tests/support/host_fixture.h"

namespace {

// Runs CoCreateInstance once for each table row on a new thread, prepared as the row's Thread
// value says, and compares the HRESULT and the output pointer with the row. The host switches are
// set before the thread starts, and the thread is joined before its result is read. A second test
// counts calls on one initialised thread to show that an injected failure hits just the chosen
// call.
enum class Thread { Uninitialised, Initialised, ChangedModeForced };

struct CreateCase {
    const char* name;
    Thread thread;
    const CLSID* clsid;
    bool outer;
    DWORD context;
    const IID* iid;
    bool nullPpv;
    bool failCreation;
    HRESULT expected;
};

constexpr CLSID kUnknownClass = {0x12345678, 0x1234, 0x5678, {0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78}};

// Each failing row departs from a working call in one respect, so the expected code can be traced
// to a single cause. The context rows show that the in-process bit decides: with a local server
// added the class is still found, with the local server alone it is not registered.
const CreateCase kCases[] = {
    {"reader, all contexts", Thread::Initialised, &CLSID_SAXXMLReader, false, CLSCTX_ALL, &IID_ISAXXMLReader, false,
     false, S_OK},
    {"reader as IUnknown in-process", Thread::Initialised, &CLSID_SAXXMLReader, false, CLSCTX_INPROC_SERVER,
     &IID_IUnknown, false, false, S_OK},
    {"in-process with a local server", Thread::Initialised, &CLSID_SAXXMLReader, false,
     CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, &IID_ISAXXMLReader, false, false, S_OK},
    {"uninitialised thread", Thread::Uninitialised, &CLSID_SAXXMLReader, false, CLSCTX_ALL, &IID_ISAXXMLReader, false,
     false, CO_E_NOTINITIALIZED},
    {"thread in someone else's apartment", Thread::ChangedModeForced, &CLSID_SAXXMLReader, false, CLSCTX_ALL,
     &IID_ISAXXMLReader, false, false, S_OK},
    {"local server only", Thread::Initialised, &CLSID_SAXXMLReader, false, CLSCTX_LOCAL_SERVER, &IID_ISAXXMLReader,
     false, false, REGDB_E_CLASSNOTREG},
    {"unknown class", Thread::Initialised, &kUnknownClass, false, CLSCTX_ALL, &IID_IUnknown, false, false,
     REGDB_E_CLASSNOTREG},
    {"unsupported interface", Thread::Initialised, &CLSID_SAXXMLReader, false, CLSCTX_ALL, &IID_ISAXContentHandler,
     false, false, E_NOINTERFACE},
    {"aggregation", Thread::Initialised, &CLSID_SAXXMLReader, true, CLSCTX_ALL, &IID_IUnknown, false, false,
     CLASS_E_NOAGGREGATION},
    {"NULL ppv", Thread::Initialised, &CLSID_SAXXMLReader, false, CLSCTX_ALL, &IID_ISAXXMLReader, true, false,
     E_POINTER},
    {"creation fails", Thread::Initialised, &CLSID_SAXXMLReader, false, CLSCTX_ALL, &IID_ISAXXMLReader, false, true,
     E_OUTOFMEMORY},
};

// An outer object for the aggregation row; never called.
struct Outer final : IUnknown {
    // The object lives on the creating thread's stack, so the reference methods return a constant
    // and free nothing.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

class ClassFactory : public HostTest {};

TEST_F(ClassFactory, CreateInstanceResults)
{
    for (const CreateCase& row : kCases) {
        SCOPED_TRACE(row.name);
        host::ResetHost();
        host::ForceComChangedMode(row.thread == Thread::ChangedModeForced);
        host::FailComCreation(row.failCreation);
        HRESULT hr = E_UNEXPECTED;
        // The pointer starts as a non-null pattern, so finding NULL after a failure proves that
        // the call wrote it.
        void* object = reinterpret_cast<void*>(0xCCCCCCCCCCCCCCCCull);
        // A new thread starts with no apartment, whatever the test thread or an earlier row did.
        // The forced row does not call CoInitialize either; only the host switch separates it from
        // the uninitialised row, and it succeeds.
        std::thread([&] {
            if (row.thread == Thread::Initialised)
                CoInitialize(nullptr);
            Outer outer;
            hr = CoCreateInstance(*row.clsid, row.outer ? &outer : nullptr, row.context, *row.iid,
                                  row.nullPpv ? nullptr : &object);
            // The object is released before CoUninitialize, while the thread still has its
            // apartment.
            if (SUCCEEDED(hr)) {
                EXPECT_EQ(0u, static_cast<IUnknown*>(object)->Release());  // the caller held the only reference
            }
            if (row.thread == Thread::Initialised)
                CoUninitialize();
        }).join();
        EXPECT_EQ(row.expected, hr);
        // In the NULL ppv row the call never received this variable, so it still holds the pattern
        // and can't be checked.
        if (FAILED(hr) && !row.nullPpv) {
            EXPECT_EQ(nullptr, object);
        }
    }
}

TEST_F(ClassFactory, InjectedFailureIsOutOfMemory)
{
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
    // The number picks the call that fails, counting from here: the first succeeds, the second
    // runs out of memory and the third succeeds again, so the failure is used up once it has
    // struck.
    host::InjectFailure("CoCreateInstance", 2);
    void* objects[3] = {};
    HRESULT results[3];
    for (int i = 0; i < 3; ++i)
        results[i] = CoCreateInstance(CLSID_SAXXMLReader, nullptr, CLSCTX_ALL, IID_ISAXXMLReader, &objects[i]);
    EXPECT_EQ(S_OK, results[0]);
    EXPECT_EQ(E_OUTOFMEMORY, results[1]);
    EXPECT_EQ(nullptr, objects[1]);
    EXPECT_EQ(S_OK, results[2]);
    // Only the first and third calls produced objects, so only those two hold a reference to give
    // back.
    static_cast<IUnknown*>(objects[0])->Release();
    static_cast<IUnknown*>(objects[2])->Release();
    CoUninitialize();
}

}  // namespace
