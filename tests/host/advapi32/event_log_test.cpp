// The event log as the driver's fault guard reports to it: sources, entries,
// the refusal switch, and the optional text file.
#include "host/testing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Runs the Win32 event log calls against the host and compares them with what the host recorded. A
// test registers a source, reports through its handle, reads the result back with
// host::EventLogEntries and deregisters. Entries and the refusal switch belong to the host, not to
// a handle, so the fixture resets the host before each test. The text file is named by an
// environment variable, which the test that sets it also removes.
class EventLogTest : public ::testing::Test {
protected:
    void SetUp() override { host::ResetHost(); }
};

TEST_F(EventLogTest, ReportRecordsTheEntry)
{
    HANDLE source = RegisterEventSourceW(nullptr, u"ZBN36WRM");
    ASSERT_NE(nullptr, source);
    LPCWSTR strings[] = {u"DrvStartPage", u"0xC0000005"};
    const BYTE raw[] = {1, 2, 3};
    // The entry is compared for source, type, category, id and strings; the three raw bytes show
    // only that a report carrying data is accepted.
    EXPECT_TRUE(ReportEventW(source, EVENTLOG_ERROR_TYPE, 3, 0xC0001001, nullptr, 2, sizeof(raw), strings,
                             const_cast<BYTE*>(raw)));
    EXPECT_TRUE(ReportEventW(source, EVENTLOG_INFORMATION_TYPE, 0, 7, nullptr, 0, 0, nullptr, nullptr));
    const auto entries = host::EventLogEntries();
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ(u"ZBN36WRM", entries[0].source);
    EXPECT_EQ(EVENTLOG_ERROR_TYPE, entries[0].type);
    EXPECT_EQ(3, entries[0].category);
    EXPECT_EQ(0xC0001001u, entries[0].eventId);
    EXPECT_EQ((std::vector<std::u16string>{u"DrvStartPage", u"0xC0000005"}), entries[0].strings);
    EXPECT_EQ(EVENTLOG_INFORMATION_TYPE, entries[1].type);
    EXPECT_TRUE(entries[1].strings.empty());
    EXPECT_TRUE(DeregisterEventSource(source));
    host::ClearEventLog();
    EXPECT_TRUE(host::EventLogEntries().empty());
}

TEST_F(EventLogTest, RefusedSourcesAndBadArguments)
{
    // A marker in the last error before the call: a match afterwards proves that the call set the
    // code.
    SetLastError(0xDEADBEEF);
    EXPECT_EQ(nullptr, RegisterEventSourceW(nullptr, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());

    // The refusal holds until it is switched off, so it must be off again before the source below
    // can be registered.
    host::RefuseEventSource(true);
    SetLastError(0xDEADBEEF);
    EXPECT_EQ(nullptr, RegisterEventSourceW(nullptr, u"ZBN36WUI"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    host::RefuseEventSource(false);

    HANDLE source = RegisterEventSourceW(nullptr, u"ZBN36WUI");
    ASSERT_NE(nullptr, source);
    // The hole is the second of two strings, so looking at the first alone would not find it.
    LPCWSTR withHole[] = {u"first", nullptr};
    const struct {
        const char* name;
        WORD numStrings;
        LPCWSTR* strings;
        DWORD dataSize;
        DWORD error;
    } cases[] = {
        {"strings announced, none given", 1, nullptr, 0, ERROR_INVALID_PARAMETER},
        {"a NULL string", 2, withHole, 0, ERROR_INVALID_PARAMETER},
        {"data announced, none given", 0, nullptr, 4, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0xDEADBEEF);
        EXPECT_FALSE(ReportEventW(source, EVENTLOG_WARNING_TYPE, 0, 1, nullptr, c.numStrings, c.dataSize, c.strings,
                                  nullptr));
        EXPECT_EQ(c.error, GetLastError());
    }
    EXPECT_TRUE(DeregisterEventSource(source));

    // The source was deregistered just above, so the first value is a handle that was once good.
    // Each value must fail in both calls.
    const HANDLE wrong[] = {source, nullptr, reinterpret_cast<HANDLE>(0x1), INVALID_HANDLE_VALUE};
    for (size_t i = 0; i < std::size(wrong); ++i) {
        SCOPED_TRACE(i);
        SetLastError(0xDEADBEEF);
        EXPECT_FALSE(ReportEventW(wrong[i], EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 0, 0, nullptr, nullptr));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
        SetLastError(0xDEADBEEF);
        EXPECT_FALSE(DeregisterEventSource(wrong[i]));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    }
    EXPECT_TRUE(host::EventLogEntries().empty());
}

TEST_F(EventLogTest, ResetForgetsEntriesAndTheRefusal)
{
    HANDLE source = RegisterEventSourceW(nullptr, u"ZBN36WRM");
    ASSERT_TRUE(ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 0, 0, nullptr, nullptr));
    DeregisterEventSource(source);
    host::RefuseEventSource(true);
    // The entry and the refusal are both pending here; that a source registers again below shows
    // the refusal is gone.
    host::ResetHost();
    EXPECT_TRUE(host::EventLogEntries().empty());
    source = RegisterEventSourceW(nullptr, u"ZBN36WRM");
    EXPECT_NE(nullptr, source);
    DeregisterEventSource(source);
}

TEST_F(EventLogTest, EntriesAppendToTheNamedFile)
{
    const std::string path = host::MakeFreshSandbox() + "/events.log";
    ASSERT_EQ(0, setenv("ZBN36_EVENTLOG", path.c_str(), 1));
    HANDLE source = RegisterEventSourceW(nullptr, u"ZBN36WRM");
    // Text outside ASCII is written as UTF-8, and the tab and the line feed become blanks, so each
    // entry stays one line of tab-separated fields.
    LPCWSTR strings[] = {u"Gr\u00FC\u00DFe", u"two\twords\nsplit"};
    EXPECT_TRUE(ReportEventW(source, EVENTLOG_WARNING_TYPE, 2, 300, nullptr, 2, 0, strings, nullptr));
    EXPECT_TRUE(ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, 301, nullptr, 0, 0, nullptr, nullptr));
    unsetenv("ZBN36_EVENTLOG");
    // With the variable gone the report still succeeds but event 302 must not reach the file,
    // although the source was registered while the variable was set.
    EXPECT_TRUE(ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, 302, nullptr, 0, 0, nullptr, nullptr));
    DeregisterEventSource(source);
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    // Source, type, category, id, then the strings. The literal is split after \x9F because the
    // hex escape would otherwise take the "e" as another digit.
    EXPECT_EQ("ZBN36WRM\t2\t2\t300\tGr\xC3\xBC\xC3\x9F" "e\ttwo words split\n"
              "ZBN36WRM\t1\t0\t301\n",
              text.str());
}

}  // namespace
