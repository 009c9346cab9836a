// The rendering library as GDI loads it: LoadLibraryW (its DllMain attached), the three exports and the
// function table.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <winddi.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "host/testing.h"

namespace {

using QueryDriverInfoProc = BOOL (*)(DWORD, PVOID, DWORD, PDWORD);
using EnableDriverProc = BOOL (*)(ULONG, ULONG, DRVENABLEDATA*);
using DisableDriverProc = void (*)();

// The host is reset before the library is loaded and again after it is freed, so both the load and
// the unload happen between two resets. The three entry points are looked up by name, and they are
// valid only while library_ stays loaded.
class RenderLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::ResetHost();
        // The build path is rewritten the way a Windows caller would give it: /out/x.so becomes
        // Z:\out\x.so. Chars are widened one by one, so the path has to be ASCII.
        std::u16string path = u"Z:";
        for (const char c : std::string(ZBN36_RENDER_LIBRARY))
            path += c == '/' ? u'\\' : static_cast<char16_t>(c);
        library_ = LoadLibraryW(path.c_str());
        // A fatal failure in SetUp skips the test body but not TearDown, which is why TearDown
        // tests library_ before freeing it.
        ASSERT_NE(nullptr, library_) << GetLastError();
        queryInfo_ = reinterpret_cast<QueryDriverInfoProc>(GetProcAddress(library_, "DrvQueryDriverInfo"));
        enable_ = reinterpret_cast<EnableDriverProc>(GetProcAddress(library_, "DrvEnableDriver"));
        disable_ = reinterpret_cast<DisableDriverProc>(GetProcAddress(library_, "DrvDisableDriver"));
        ASSERT_TRUE(queryInfo_ && enable_ && disable_);
    }
    void TearDown() override
    {
        if (library_ != nullptr)
            FreeLibrary(library_);
        host::ResetHost();
    }

    HMODULE library_ = nullptr;
    QueryDriverInfoProc queryInfo_ = nullptr;
    EnableDriverProc enable_ = nullptr;
    DisableDriverProc disable_ = nullptr;
};

}  // namespace

TEST_F(RenderLibrary, ExportsOnlyTheDriverEntries)
{
    // This function is reachable through the table that DrvEnableDriver hands out, not by name.
    EXPECT_EQ(nullptr, GetProcAddress(library_, "DrvEnablePDEV"));
    EXPECT_EQ(nullptr, GetProcAddress(library_, "ArenaAlloc"));
}

TEST_F(RenderLibrary, QueryDriverInfo)
{
    // buffer says whether a buffer pointer is passed at all. needed and written are the values the
    // two variables must hold after the call, so a start pattern there means "not touched".
    struct Case { DWORD mode; DWORD bufferBytes; bool buffer; BOOL result; DWORD needed; DWORD written; };
    // The needed size is reported even when the call fails: 3 bytes give FALSE, yet needed becomes
    // 4 and the buffer keeps its pattern.
    const Case cases[] = {
        {DRVQUERY_USERMODE, 4, true, TRUE, 4, TRUE},
        {DRVQUERY_USERMODE, 8, true, TRUE, 4, TRUE},
        {DRVQUERY_USERMODE, 3, true, FALSE, 4, 0xCCCCCCCC},
        {DRVQUERY_USERMODE, 4, false, FALSE, 4, 0xCCCCCCCC},
        {2, 4, true, FALSE, 0xDEADBEEF, 0xCCCCCCCC},   // other modes leave *pcbNeeded alone
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        // Both variables get their patterns back for each row, otherwise a write by an earlier row
        // would pass for one by this row.
        DWORD buffer = 0xCCCCCCCC;
        DWORD needed = 0xDEADBEEF;
        EXPECT_EQ(c.result, queryInfo_(c.mode, c.buffer ? &buffer : nullptr, c.bufferBytes, &needed));
        EXPECT_EQ(c.needed, needed);
        EXPECT_EQ(c.written, buffer);
    }
}

TEST_F(RenderLibrary, EnableDriverRefusesOldEnginesAndShortData)
{
    struct Case { ULONG engine; ULONG size; };
    // The first two rows sit one below what the later tests see accepted: version 0x20000 and 16
    // bytes.
    const Case cases[] = {{0x1FFFF, 16}, {0x20000, 15}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        DRVENABLEDATA data;
        // The structure is filled with a pattern so that a refused call that writes even one byte
        // of it is noticed.
        std::memset(&data, 0xCC, sizeof(data));
        EXPECT_FALSE(enable_(c.engine, c.size, &data));
        const BYTE* bytes = reinterpret_cast<const BYTE*>(&data);
        EXPECT_TRUE(std::all_of(bytes, bytes + sizeof(data), [](BYTE b) { return b == 0xCC; }));
    }
}

TEST_F(RenderLibrary, EnableDriverHandsOutTheTable)
{
    DRVENABLEDATA data{};
    // A newer engine, 0x30000, is accepted, but the version reported back stays 0x20000.
    ASSERT_TRUE(enable_(0x30000, sizeof(DRVENABLEDATA), &data));
    EXPECT_EQ(0x20000u, data.iDriverVersion);
    ASSERT_EQ(30u, data.c);
    // The order of the entries is pinned as well as their set: entry 1 must carry index 7 and
    // entry 6 index 13.
    const ULONG order[] = {0, 7, 1, 2, 3, 4, 13, 33, 35, 32, 34, 57, 58, 18, 20,
                           69, 12, 19, 14, 15, 16, 23, 26, 27, 28, 24, 25, 17, 37, 53};
    for (ULONG i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(order[i], data.pdrvfn[i].iFunc);
        EXPECT_NE(nullptr, data.pdrvfn[i].pfn);
    }
    // The table must be the same one after a disable and a new enable. Only the pointers are
    // compared.
    disable_();
    DRVENABLEDATA again{};
    EXPECT_TRUE(enable_(0x20000, 16, &again));
    EXPECT_EQ(data.pdrvfn, again.pdrvfn);
}

TEST_F(RenderLibrary, EnableDriverFailsWithoutGlyphSetButFillsTheTable)
{
    host::FailGlyphSets(true);
    DRVENABLEDATA data{};
    // The call fails although the table is already filled in, so a caller has to go by the result
    // and not by the data.
    EXPECT_FALSE(enable_(0x20000, 16, &data));
    EXPECT_EQ(30u, data.c);
    EXPECT_NE(nullptr, data.pdrvfn);
    host::FailGlyphSets(false);
}

namespace {

using EnablePdevProc = DHPDEV (*)(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG*, ULONG, DEVINFO*, HDEV, LPWSTR, HANDLE);
using DisablePdevProc = void (*)(DHPDEV);

// Searches by iFunc, since an entry's position in the table is not its index; gives nullptr for an
// index not in the table. The caller must cast the result to the exact signature of that function.
PFN Find(const DRVENABLEDATA& data, ULONG index)
{
    for (ULONG i = 0; i < data.c; ++i)
        if (data.pdrvfn[i].iFunc == index)
            return data.pdrvfn[i].pfn;
    return nullptr;
}

bool EndsWith(const std::u16string& text, const std::u16string& tail)
{
    // The size test has to come first: with a shorter text the subtraction would wrap round to a
    // huge offset.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

TEST_F(RenderLibrary, FaultInsideAGuardedBodyIsReportedOnce)
{
    DRVENABLEDATA data{};
    ASSERT_TRUE(enable_(0x20000, 16, &data));
    auto enablePdev = reinterpret_cast<EnablePdevProc>(Find(data, INDEX_DrvEnablePDEV));
    auto disablePdev = reinterpret_cast<DisablePdevProc>(Find(data, INDEX_DrvDisablePDEV));

    // A printer handle the spooler never gave: the body's first spooler call is where the fault is injected.
    auto printer = reinterpret_cast<HANDLE>(0x7777);
    auto hdev = reinterpret_cast<HDEV>(0x8888);
    WCHAR device[] = u"Office Colour";
    host::ClearEventLog();
    host::InjectException("GetPrinterDriverW", EXCEPTION_ACCESS_VIOLATION);
    // The access violation must not leave the driver function; the caller sees only a null PDEV.
    EXPECT_EQ(nullptr, enablePdev(nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, hdev, device, printer));
    auto entries = host::EventLogEntries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(u"libZBN36WRM.so", entries[0].source);
    EXPECT_EQ(1, entries[0].category);
    EXPECT_EQ(EXCEPTION_ACCESS_VIOLATION, entries[0].eventId);
    ASSERT_EQ(1u, entries[0].strings.size());
    const std::u16string& text = entries[0].strings[0];
    EXPECT_EQ(0u, text.find(u"CODE 0xC0000005 / DLL ")) << std::string(text.begin(), text.end());
    // The base address depends on where the library was loaded, so only the text up to its 0x is
    // compared.
    EXPECT_NE(std::u16string::npos, text.find(u"libZBN36WRM.so / BASEADDR 0x"));
    EXPECT_TRUE(EndsWith(text, u" /ID 101"));

    // The process goes on: the next call fails cleanly on the unknown printer and reports nothing.
    EXPECT_EQ(nullptr, enablePdev(nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, hdev, device, printer));
    // Disabling a null PDEV must not fault, as that would add a second entry to the log.
    disablePdev(nullptr);
    EXPECT_EQ(1u, host::EventLogEntries().size());
}
