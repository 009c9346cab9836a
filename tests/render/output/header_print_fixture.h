// A live PDEV of a printer DC on the installed package, and the bytes its writers
// send to a spooler job. Printer information and paper flags are planted in the
// definitions the PDEV loaded, as another model's definition file would give them.
#pragma once
#include <gtest/gtest.h>
#include <winddi.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/database/definition_views.h"
#include "common/devmode/devmode_holder.h"
#include "common/paper/paper_info.h"
#include "common/services/memory.h"
#include "host/testing.h"
#include "render/device/pdev.h"
#include "render/output/spool_writer.h"
#include "tests/support/driver_fixture.h"

namespace header_print_test {

struct SettingRow {
    SettingId id;
    INT value;
};

// ESC shown as \x1b, so a failing line reads as the stream's source text.
inline std::string Visible(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c == 0x1B) {
            out += "\\x1b";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c >= 0x7F) {
            static const char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Empty when equal; else the first line (up to and with its LF) that differs.
inline std::string FirstDifference(const std::string& expected, const std::string& actual)
{
    if (expected == actual)
        return {};
    size_t start = 0;
    while (true) {
        size_t endExpected = expected.find('\n', start);
        size_t endActual = actual.find('\n', start);
        std::string lineExpected = expected.substr(start, endExpected == std::string::npos ? std::string::npos
                                                                                           : endExpected + 1 - start);
        std::string lineActual =
            actual.substr(start, endActual == std::string::npos ? std::string::npos : endActual + 1 - start);
        if (lineExpected != lineActual || endExpected == std::string::npos || endActual == std::string::npos) {
            return "first difference at byte " + std::to_string(start) + "\n  expected: " + Visible(lineExpected) +
                   "\n  actual:   " + Visible(lineActual);
        }
        start = endExpected + 1;
    }
}

#define EXPECT_STREAM(expected, actual) EXPECT_EQ("", header_print_test::FirstDifference((expected), (actual)))

class HeaderPrintTest : public PackageDriverTest {
protected:
    void TearDown() override
    {
        Close();
        PackageDriverTest::TearDown();
    }

    // The printer DC with the settings in its DEVMODE; the PDEV behind its surface.
    PDEV* Open(const std::vector<SettingRow>& rows = {})
    {
        DevmodeHolder holder;
        EXPECT_TRUE(holder.Init(printer_, info_, nullptr));
        for (const SettingRow& row : rows)
            EXPECT_NE(0, holder.SetInt(static_cast<INT>(row.id), row.value)) << static_cast<UINT>(row.id);
        dc_ = CreateDCW(nullptr, kPrinterName, nullptr, holder.devmode);
        EXPECT_NE(nullptr, dc_);
        if (dc_ == nullptr)
            return nullptr;
        pdev_ = PdevFromHandle(DhpdevOfDc(dc_));
        EXPECT_NE(nullptr, pdev_);
        return pdev_;
    }

    void Close()
    {
        if (dc_ != nullptr)
            DeleteDC(dc_);
        dc_ = nullptr;
        pdev_ = nullptr;
    }

    void Set(SettingId id, INT value)
    {
        EXPECT_NE(0, SetPdevSetting(pdev_, id, value)) << static_cast<UINT>(id) << " = " << value;
    }

    void SetAll(const std::vector<SettingRow>& rows)
    {
        for (const SettingRow& row : rows)
            Set(row.id, row.value);
    }

    void PlantInfo(INT id, INT value)
    {
        SupportData* info = pdev_->printerInfoView->Find(id);
        ASSERT_NE(nullptr, info) << "printer information " << id;
        info->type = static_cast<UINT>(SettingType::Int);
        info->value.number = value;
    }

    void PlantPaperType(INT paperId, WORD typeFlag)
    {
        const Paper* paper = pdev_->papers->Find(paperId);
        ASSERT_NE(nullptr, paper) << "paper " << paperId;
        const_cast<Paper*>(paper)->paperTypeFlag = typeFlag;
    }

    void PlantDevOpt(const char16_t* name, DWORD value)
    {
        std::vector<BYTE> data(sizeof(value));
        std::memcpy(data.data(), &value, sizeof(value));
        ASSERT_TRUE(host::SetPrinterDataForTest(kPrinterName, name, REG_DWORD, data));
    }

    void ClearPayload(EscapeSlot slot)
    {
        EscapeBuffer& buffer = EscapeOf(pdev_, slot);
        if (buffer.data != nullptr)
            MemFree(buffer.data);
        buffer = EscapeBuffer{};
    }

    // A payload as the escape leaves it: owned by the PDEV, a text with its two zero bytes.
    void PlantPayload(EscapeSlot slot, const std::string& bytes, bool text)
    {
        ClearPayload(slot);
        EscapeBuffer& buffer = EscapeOf(pdev_, slot);
        const DWORD size = static_cast<DWORD>(bytes.size()) + (text ? 2 : 0);
        buffer.data = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, size == 0 ? 1 : size));
        std::memcpy(buffer.data, bytes.data(), bytes.size());
        buffer.size = size;
    }

    // What the writer sent, in a spooler job of its own. The lines are what is tested,
    // so a secure job's lines go out in clear here, as the writer's nested writes do.
    std::string Capture(const std::function<void(PDEV*)>& write)
    {
        pdev_->secureJob.passThrough = 1;
        DOC_INFO_1W doc = {const_cast<LPWSTR>(u"header lines"), nullptr, nullptr};
        const size_t jobsBefore = host::PrintJobs().size();
        EXPECT_NE(0u, StartDocPrinterW(pdev_->printer, 1, reinterpret_cast<LPBYTE>(&doc)));
        if (pdev_->spool.base == nullptr) {
            EXPECT_TRUE(AllocOutputBuffers(pdev_));
        }
        write(pdev_);
        EXPECT_TRUE(FlushSpool(pdev_));
        EXPECT_TRUE(EndDocPrinter(pdev_->printer));
        pdev_->secureJob.passThrough = 0;
        const std::vector<host::PrintJob> jobs = host::PrintJobs();
        if (jobs.size() != jobsBefore + 1) {
            ADD_FAILURE() << "no spooler job of its own";
            return {};
        }
        return std::string(jobs.back().bytes.begin(), jobs.back().bytes.end());
    }

    HDC dc_ = nullptr;
    PDEV* pdev_ = nullptr;
};

}  // namespace header_print_test
