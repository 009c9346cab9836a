// The library loaded from the driver directory (its plug-ins are looked for beside it), a
// document record over the holder's DEVMODE and a test DC that answers QUERYESCSUPPORT from
// supported_ and records every other escape it is sent.
// Header-only: only the UI library's test programs include it.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "common/database/driver_file_table.h"
#include "host/testing.h"
#include "tests/support/printer_dc_fixture.h"
#include "ui/entry/document_record.h"

// One escape as the DC received it, with its input bytes.
struct SentEscape {
    DWORD escape;
    std::string bytes;
    bool operator==(const SentEscape&) const = default;
};

inline void PrintTo(const SentEscape& sent, std::ostream* os)
{
    *os << "0x" << std::hex << sent.escape << std::dec << " \"" << sent.bytes << "\" (" << sent.bytes.size() << ")";
}

class EscapeRecordingTest : public DevmodeDriverTest {
protected:
    void SetUp() override
    {
        DevmodeDriverTest::SetUp();
        if (HasFatalFailure())
            return;
        PlaceFile(std::string(ZBN36_PACKAGE_BUILD_DIR) + "/ZBN36WST.res", driverFolder_ + u"UIMOD.DLL");
        g_driverModule = LoadLibraryW((driverFolder_ + u"UIMOD.DLL").c_str());
        ASSERT_NE(nullptr, g_driverModule);
        record_.holder = &holder_;
        record_.devmode = holder_.devmode;
        record_.jobId = kNoJobId;
        state_.record = &record_;
        state_.after = &record_;
        dc_ = host::CreateTestDC([this](int escape, int cjIn, const void* in, int, void*) {
            if (escape == QUERYESCSUPPORT) {
                DWORD code = 0;
                std::memcpy(&code, in, sizeof(code));
                return supported_.count(code) != 0 ? 1 : 0;
            }
            sent_.push_back({static_cast<DWORD>(escape),
                             in != nullptr ? std::string(static_cast<const char*>(in), static_cast<size_t>(cjIn))
                                           : noBuffer_});
            return 1;
        });
    }

    void TearDown() override
    {
        host::DeleteTestDC(dc_);
        if (g_driverModule != nullptr)
            FreeLibrary(g_driverModule);
        g_driverModule = nullptr;
        DevmodeDriverTest::TearDown();
    }

    DocumentRecord record_{};
    DocumentHookState state_{};
    HDC dc_ = nullptr;
    std::set<DWORD> supported_;
    std::vector<SentEscape> sent_;
    std::string noBuffer_;   // recorded for an escape sent without input
};
