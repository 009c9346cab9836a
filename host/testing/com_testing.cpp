// The COM and XML test switches and the parse counts; ResetHost turns the switches
// off and forgets the counts.
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "host/base/reset_registry.h"
#include "host/kernel32/sandbox.h"
#include "host/msxml/sax_reader.h"
#include "host/ole32/com_internal.h"
#include "host/testing.h"

// Keeps the test switches in atomics and the XML parse counts in a list guarded by a mutex. The
// exported functions in host set the switches and read the counts, while those in host::internal
// read the switches and add to the counts. The two COM counters are not kept here; their functions
// pass the internal values through. A reset registered during static initialisation puts the
// switches and the list back to their starting state.
#define HOST_TEST_API __attribute__((visibility("default")))

namespace {

std::atomic<bool> g_forceChangedMode{false};
std::atomic<bool> g_failComCreation{false};
std::atomic<int> g_xmlPieceChars{0};

struct ParseCounts {
    std::mutex lock;
    std::vector<std::pair<std::u16string, int>> files;  // guarded by lock; names as first seen
};

ParseCounts& Counts()
{
    static ParseCounts* counts = new ParseCounts;  // parses may run from static destructors
    return *counts;
}

}  // namespace

namespace host::internal {

bool ComChangedModeForced()
{
    return g_forceChangedMode.load();
}

bool ComCreationFails()
{
    return g_failComCreation.load();
}

int XmlTextPieceChars()
{
    return g_xmlPieceChars.load();
}

// Names are compared without regard to case: parsing "A.xml" and then "a.xml" leaves one entry,
// "A.xml", with count 2.
void CountXmlParse(std::u16string_view fileName)
{
    ParseCounts& counts = Counts();
    std::lock_guard<std::mutex> guard(counts.lock);
    for (auto& [name, count] : counts.files) {
        if (EqualNoCase(name, fileName)) {
            ++count;
            return;
        }
    }
    counts.files.emplace_back(std::u16string(fileName), 1);
}

}  // namespace host::internal

namespace host {

HOST_TEST_API void ForceComChangedMode(bool forced)
{
    g_forceChangedMode = forced;
}

HOST_TEST_API void FailComCreation(bool fail)
{
    g_failComCreation = fail;
}

HOST_TEST_API int ComInitCount()
{
    return internal::ApartmentInitCount();
}

HOST_TEST_API int UnbalancedCoUninitializeCount()
{
    return internal::UnbalancedUninitializes();
}

HOST_TEST_API void SplitXmlText(int pieceChars)
{
    // Zero and negative sizes are both stored as 0, the reset value, so XmlTextPieceChars never
    // returns a negative number.
    g_xmlPieceChars = pieceChars > 0 ? pieceChars : 0;
}

HOST_TEST_API int XmlParseCount(const std::u16string& fileName)
{
    ParseCounts& counts = Counts();
    std::lock_guard<std::mutex> guard(counts.lock);
    for (const auto& [name, count] : counts.files)
        if (internal::EqualNoCase(name, fileName))
            return count;
    return 0;
}

HOST_TEST_API void ResetXmlParseCounts()
{
    ParseCounts& counts = Counts();
    std::lock_guard<std::mutex> guard(counts.lock);
    counts.files.clear();
}

namespace {

void ResetComAndXml()
{
    ForceComChangedMode(false);
    FailComCreation(false);
    SplitXmlText(0);
    ResetXmlParseCounts();
    // The count of unbalanced uninitialisations is cleared here, but ComInitCount's figure is not.
    internal::ClearUnbalancedUninitializes();
}

[[maybe_unused]] const bool g_resetRegistered = internal::RegisterReset(&ResetComAndXml);

}  // namespace

}  // namespace host
