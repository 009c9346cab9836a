// A live vector PDEV of the installed package, reached through a printer DC as GDI made it,
// inside a document (StartDocW writes nothing on the vector path) with the output buffers
// made again at a known row size, so that the output primitives can be driven directly and
// their bytes read back from the spooler's job.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "common/devmode/devmode_holder.h"
#include "host/testing.h"
#include "render/device/pdev.h"
#include "render/output/spool_writer.h"
#include "tests/support/printer_dc_fixture.h"

class LivePdevTest : public DevmodeDriverTest {
protected:
    static constexpr DWORD kRowBytes = 300;

    void TearDown() override
    {
        Close();
        DevmodeDriverTest::TearDown();
    }

    // The DC, its PDEV, an open job on the PDEV's printer handle and fresh buffers.
    void Open()
    {
        hdc_ = CreatePrinterDc();
        ASSERT_NE(nullptr, hdc_);
        pso_ = EngLockSurface(host::DeviceSurfaceOf(hdc_));
        ASSERT_NE(nullptr, pso_);
        pdev_ = PdevFromSurface(pso_);
        ASSERT_NE(nullptr, pdev_);
        DOCINFOW doc{};
        doc.cbSize = sizeof(doc);
        doc.lpszDocName = u"spool test";
        ASSERT_GT(StartDocW(hdc_, &doc), 0);
        jobOpen_ = true;
        pdev_->flow.rowBytes = kRowBytes;
        ASSERT_TRUE(AllocOutputBuffers(pdev_));
    }

    void Close()
    {
        if (jobOpen_)
            AbortDoc(hdc_);
        jobOpen_ = false;
        if (pso_ != nullptr)
            EngUnlockSurface(pso_);
        pso_ = nullptr;
        if (hdc_ != nullptr)
            DeleteDC(hdc_);
        hdc_ = nullptr;
        pdev_ = nullptr;
    }

    BOOL Write(const std::string& bytes)
    {
        DWORD accepted = 0;
        return WriteSpool(pdev_, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()),
                          &accepted);
    }

    // What the spooler took, and what still waits in the spool buffer.
    static std::string JobBytes()
    {
        const std::vector<host::PrintJob> jobs = host::PrintJobs();
        return jobs.empty() ? std::string() : std::string(jobs.back().bytes.begin(), jobs.back().bytes.end());
    }
    static std::vector<DWORD> JobWrites()
    {
        const std::vector<host::PrintJob> jobs = host::PrintJobs();
        return jobs.empty() ? std::vector<DWORD>() : jobs.back().writes;
    }
    std::string Pending() const
    {
        return std::string(reinterpret_cast<const char*>(pdev_->spool.base), pdev_->spool.fill);
    }
    // Everything written so far, handed over.
    std::string Stream()
    {
        EXPECT_TRUE(FlushSpool(pdev_));
        return JobBytes();
    }

    HDC hdc_ = nullptr;
    SURFOBJ* pso_ = nullptr;
    PDEV* pdev_ = nullptr;
    bool jobOpen_ = false;
};

// n bytes of a pattern that shows a shifted or dropped byte.
inline std::string Pattern(size_t n, unsigned seed = 0)
{
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((i + seed) % 251);
    return bytes;
}
