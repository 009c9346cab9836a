// Faults inside guarded DDI bodies: the failure result and one event-log
// entry with the entry's category, the exception code and the fault id.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <winddi.h>

#include <new>
#include <string>

#include "host/testing.h"
#include "render/device/ddi_guard.h"
#include "render/device/render_module.h"

namespace {

// Copies each UTF-16 unit into one char, so only ASCII text comes through intact. That is enough
// for the paths and log texts compared here.
std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// Every test starts from a reset host with an empty event log, so entry counts such as "exactly
// one" refer to that test's own faults. g_renderModule is set to the running executable, which
// makes the test binary the "own" module in the reports.
class FaultGuard : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::ResetHost();
        host::ClearEventLog();
        g_renderModule = GetModuleHandleW(nullptr);
    }
    void TearDown() override { host::ResetHost(); }

    // Returns the entry's first string, or an empty one if it has none, so a missing text fails
    // the comparison instead of indexing an empty vector.
    static std::string Text(const host::EventLogEntry& entry)
    {
        return entry.strings.empty() ? std::string() : Narrow(entry.strings[0]);
    }
};

struct GuardCase { DdiEntry entry; WORD category; WORD faultId; };
// Fault ids run from 101 to 120 in table order, but categories follow no such order: StartDoc is
// 36 and EndDoc 35. A new guarded entry needs its own row with both numbers.
constexpr GuardCase kGuardCases[] = {
    {DdiEntry::EnablePDEV, 1, 101},      {DdiEntry::DisablePDEV, 3, 102},     {DdiEntry::ResetPDEV, 8, 103},
    {DdiEntry::EnableSurface, 4, 104},   {DdiEntry::DisableSurface, 5, 105},  {DdiEntry::StartDoc, 36, 106},
    {DdiEntry::EndDoc, 35, 107},         {DdiEntry::StartPage, 34, 108},      {DdiEntry::SendPage, 33, 109},
    {DdiEntry::BitBlt, 19, 110},         {DdiEntry::CopyBits, 20, 111},       {DdiEntry::StretchBlt, 21, 112},
    {DdiEntry::StretchBltROP, 70, 113},  {DdiEntry::TextOut, 24, 114},        {DdiEntry::StrokePath, 15, 115},
    {DdiEntry::FillPath, 16, 116},       {DdiEntry::StrokeAndFillPath, 17, 117}, {DdiEntry::Paint, 18, 118},
    {DdiEntry::Escape, 25, 119},         {DdiEntry::RealizeBrush, 13, 120},
};

}  // namespace

TEST_F(FaultGuard, EveryGuardedEntryReportsItsNumbers)
{
    for (const GuardCase& c : kGuardCases) {
        // Names the entry in failure output, since all rows share the same assertions.
        SCOPED_TRACE(DdiEntryInfoOf(c.entry).name);
        host::ClearEventLog();
        // The body must return a BOOL so that the guard has a failure value to give. The TRUE
        // after the raise is not reached, and the caller sees FALSE.
        BOOL result = DdiGuard(c.entry, [] {
            RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
            return TRUE;
        });
        EXPECT_FALSE(result);
        auto entries = host::EventLogEntries();
        // ASSERT rather than EXPECT, because the lines below index entries[0].
        ASSERT_EQ(1u, entries.size());
        EXPECT_EQ(EVENTLOG_ERROR_TYPE, entries[0].type);
        EXPECT_EQ(c.category, entries[0].category);
        EXPECT_EQ(EXCEPTION_ACCESS_VIOLATION, entries[0].eventId);
        std::string text = Text(entries[0]);
        // rfind with position 0 can match only at the very start, which makes this a prefix test.
        EXPECT_EQ(0u, text.rfind("CODE 0xC0000005 / DLL ", 0)) << text;
        EXPECT_NE(std::string::npos, text.find(" /ID " + std::to_string(c.faultId))) << text;
    }
}

TEST_F(FaultGuard, CppExceptionsAreCaughtToo)
{
    // The explicit void* return type is needed: a lambda that only throws would deduce void, and
    // there would be no null result to check.
    void* result = DdiGuard(DdiEntry::EnablePDEV, []() -> void* { throw std::bad_alloc(); });
    EXPECT_EQ(nullptr, result);
    auto entries = host::EventLogEntries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(EXCEPTION_CPLUSPLUS, entries[0].eventId);
}

// With a void body there is no failure value, so the test looks at control flow: the flag stays
// false because execution does not resume after the raise, and the fault is still logged once.
TEST_F(FaultGuard, VoidEntriesJustReturn)
{
    bool after = false;
    DdiGuard(DdiEntry::DisablePDEV, [&] {
        RaiseException(0xC0000094, 0, 0, nullptr);
        after = true;
    });
    EXPECT_FALSE(after);
    EXPECT_EQ(1u, host::EventLogEntries().size());
}

// Calls ReportDriverFault directly so that the fault address can be chosen. An address in another
// module must name that module. An address in no module, or a host without PSAPI or one of the two
// exports, must fall back to the driver's own module.
TEST_F(FaultGuard, ModuleOfTheFaultAddress)
{
    WCHAR ownPath[MAX_PATH];
    GetModuleFileNameW(g_renderModule, ownPath, MAX_PATH);
    std::string own = Narrow(ownPath);

    // An address inside the C library names that library.
    Dl_info libc{};
    // dladdr returns zero on failure. On success dli_fbase holds the library's load address, which
    // the "inside another module" case expects as BASEADDR.
    ASSERT_NE(0, dladdr(reinterpret_cast<void*>(&dlopen), &libc));
    struct Case { const char* name; void* address; bool inOwnModule; const char* removedModule; const char* removedExport; };
    const Case cases[] = {
        {"outside every module", reinterpret_cast<void*>(0x10), true, nullptr, nullptr},
        {"inside another module", reinterpret_cast<void*>(&dlopen), false, nullptr, nullptr},
        {"no PSAPI", reinterpret_cast<void*>(&dlopen), true, "PSAPI.DLL", nullptr},
        {"no EnumProcessModules", reinterpret_cast<void*>(&dlopen), true, nullptr, "EnumProcessModules"},
        {"no GetModuleInformation", reinterpret_cast<void*>(&dlopen), true, nullptr, "GetModuleInformation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset comes before the removals below, so each case runs with only its own module or
        // export taken away.
        host::ResetHost();
        host::ClearEventLog();
        if (c.removedModule != nullptr)
            host::RemoveModule(c.removedModule);
        if (c.removedExport != nullptr)
            host::RemoveExport("PSAPI.DLL", c.removedExport);
        EXCEPTION_RECORD record{};
        record.ExceptionCode = 0xC0000005;
        record.ExceptionAddress = c.address;
        // 24 and 114 are the category and fault id of TextOut in kGuardCases.
        ReportDriverFault(24, &record, 114);
        auto entries = host::EventLogEntries();
        ASSERT_EQ(1u, entries.size());
        std::string text = Text(entries[0]);
        char expectedBase[64];
        ULONG_PTR base = c.inOwnModule ? reinterpret_cast<ULONG_PTR>(g_renderModule)
                                       : reinterpret_cast<ULONG_PTR>(libc.dli_fbase);
        // Addresses are printed as 16 upper-case hex digits with leading zeros, so the address
        // 0x10 appears as 0x0000000000000010.
        std::snprintf(expectedBase, sizeof(expectedBase), "/ BASEADDR 0x%016llX /", static_cast<unsigned long long>(base));
        EXPECT_NE(std::string::npos, text.find(expectedBase)) << text;
        if (c.inOwnModule) {
            EXPECT_NE(std::string::npos, text.find("/ DLL " + own + " /")) << text;
        } else {
            // For a foreign address the driver's own path must not appear anywhere in the text.
            EXPECT_EQ(std::string::npos, text.find(own)) << text;
        }
        char expectedAddress[64];
        std::snprintf(expectedAddress, sizeof(expectedAddress), "EXCEPTIONADDR 0x%016llX /ID 114",
                      static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(c.address)));
        EXPECT_NE(std::string::npos, text.find(expectedAddress)) << text;
    }
}

TEST_F(FaultGuard, SourceIsTheFileNameAndRefusalWritesNothing)
{
    EXCEPTION_RECORD record{};
    record.ExceptionCode = 0xC0000005;
    // The cast turns -3 into 0xFFFD, which would print as 65533 if the id were formatted as
    // unsigned.
    ReportDriverFault(1, &record, static_cast<WORD>(-3));
    auto entries = host::EventLogEntries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(std::u16string::npos, entries[0].source.find(u'\\'));
    EXPECT_FALSE(entries[0].source.empty());
    EXPECT_NE(std::string::npos, Text(entries[0]).find("/ID -3"));   // a signed 16-bit id

    // Drops the entry of the first report, so the empty log below can only mean that the refused
    // report wrote nothing.
    host::ClearEventLog();
    host::RefuseEventSource(true);
    ReportDriverFault(1, &record, 101);
    EXPECT_TRUE(host::EventLogEntries().empty());
    host::RefuseEventSource(false);
}
