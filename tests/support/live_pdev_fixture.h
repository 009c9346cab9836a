// A live PDEV of the installed package for the tests that drive the rendering library's
// writers and entries directly: the PDEV behind an application's printer DC as GDI made it,
// or one the library linked into the test enables itself. Settings and model data can be
// planted in it, and the bytes its writers send are read back from the spooler's jobs.
// Header-only: only the programs that link the rendering library include it.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <winddi.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/paper/paper_info.h"
#include "common/services/memory.h"
#include "host/testing.h"
#include "render/device/ddi_bodies.h"
#include "render/device/pdev.h"
#include "render/output/spool_writer.h"
#include "tests/support/printer_dc_fixture.h"

struct SettingRow {
    SettingId id;
    INT value;
};

// The PDEV behind a printer DC's device surface; NULL, and a test failure, without one.
inline PDEV* PdevOfDc(HDC hdc) { return PdevFromHandle(DhpdevOfDc(hdc)); }

// DrvEnablePDEV's body with room for every capability and four patterns; the handle as returned.
inline DHPDEV EnableLibraryPdev(DEVMODEW* devmode, const char16_t* deviceName, HANDLE printer)
{
    std::vector<BYTE> caps(sizeof(GDIINFO)), devInfo(sizeof(DEVINFO));
    HSURF patterns[4] = {};
    return DoEnablePDEV(devmode, nullptr, 4, patterns, static_cast<ULONG>(caps.size()),
                        reinterpret_cast<ULONG*>(caps.data()), static_cast<ULONG>(devInfo.size()),
                        reinterpret_cast<DEVINFO*>(devInfo.data()), reinterpret_cast<HDEV>(0x5100),
                        const_cast<LPWSTR>(deviceName), printer);
}

// n bytes of a pattern that shows a shifted or dropped byte.
inline std::string Pattern(size_t n, unsigned seed = 0)
{
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((i + seed) % 251);
    return bytes;
}

class LivePdevTest : public DevmodeDriverTest {
protected:
    static constexpr DWORD kRowBytes = 300;

    void TearDown() override
    {
        Close();
        DevmodeDriverTest::TearDown();
    }

    // --- the PDEV

    // An application's printer DC over the holder's DEVMODE, and the PDEV behind its device
    // surface; the surface stays locked in pso_ for the page calls until Close.
    PDEV* OpenDc()
    {
        hdc_ = CreatePrinterDc();
        EXPECT_NE(nullptr, hdc_);
        if (hdc_ == nullptr)
            return nullptr;
        pso_ = EngLockSurface(host::DeviceSurfaceOf(hdc_));
        EXPECT_NE(nullptr, pso_) << "no device surface on the printer DC";
        pdev_ = PdevFromSurface(pso_);
        EXPECT_NE(nullptr, pdev_);
        return pdev_;
    }
    // The same over a fresh copy of the printer's DEVMODE with these settings in it.
    PDEV* OpenDcWith(const std::vector<SettingRow>& rows)
    {
        holder_.Free();
        EXPECT_TRUE(holder_.Init(printer_, info_, nullptr));
        for (const SettingRow& row : rows)
            Set(row.id, row.value);
        return OpenDc();
    }
    // The DC inside a document (StartDocW writes nothing on the vector path) with the output
    // buffers made again at kRowBytes, so that the output primitives can be driven directly.
    void OpenDocument()
    {
        ASSERT_NE(nullptr, OpenDc());
        StartDocument();
    }
    // The same on the DC already open, for settings the document start reads.
    void StartDocument()
    {
        DOCINFOW doc{};
        doc.cbSize = sizeof(doc);
        doc.lpszDocName = u"spool test";
        ASSERT_GT(StartDocW(hdc_, &doc), 0);
        documentOpen_ = true;
        pdev_->flow.rowBytes = kRowBytes;
        ASSERT_TRUE(AllocOutputBuffers(pdev_));
    }
    // The library's own PDEV (not a DC's) over the holder's DEVMODE, or over this one
    // (NULL: the printer's default, as DrvEnablePDEV makes it).
    PDEV* EnablePdev() { return EnablePdev(holder_.devmode); }
    PDEV* EnablePdev(DEVMODEW* devmode)
    {
        pdev_ = PdevFromHandle(EnableLibraryPdev(devmode, kPrinterName, printer_));
        libraryPdev_ = pdev_ != nullptr;
        return pdev_;
    }
    void Close()
    {
        if (documentOpen_)
            AbortDoc(hdc_);
        documentOpen_ = false;
        if (pso_ != nullptr)
            EngUnlockSurface(pso_);
        pso_ = nullptr;
        if (hdc_ != nullptr) {
            EXPECT_TRUE(DeleteDC(hdc_));
        }
        hdc_ = nullptr;
        if (libraryPdev_)
            DoDisablePDEV(reinterpret_cast<DHPDEV>(pdev_));
        libraryPdev_ = false;
        pdev_ = nullptr;
    }

    // --- what the PDEV holds, as a test sets or plants it

    void SetPdev(SettingId id, INT value)
    {
        ASSERT_NE(0, SetPdevSetting(pdev_, id, value)) << "setting " << static_cast<UINT>(id) << " = " << value;
    }
    void SetPdev(const std::vector<SettingRow>& rows)
    {
        for (const SettingRow& row : rows)
            SetPdev(row.id, row.value);
    }
    // An Int printer information as another model's definition file would give it; the
    // flags the PDEV set-up cached from it follow.
    void PlantInfo(PrinterInfoId id, INT value)
    {
        SupportData* info = pdev_->printerInfoView->Find(id);
        ASSERT_NE(nullptr, info) << "printer information " << static_cast<UINT>(id);
        info->type = static_cast<UINT>(SettingType::Int);
        info->value.number = value;
        if (id == PrinterInfoId::WidePaperFeed)
            pdev_->widePaperFeed = value != 0 ? 1 : 0;
        if (id == PrinterInfoId::ModelVariant)
            pdev_->modelVariant = value != 0 ? 1 : 0;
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
    // A payload as the escape leaves it: owned by the PDEV, a text with its two zero bytes.
    void PlantPayload(EscapeSlot slot, const std::string& bytes, bool text = true)
    {
        ClearPayload(slot);
        EscapeBuffer& buffer = EscapeOf(pdev_, slot);
        const DWORD size = static_cast<DWORD>(bytes.size()) + (text ? 2 : 0);
        buffer.data = static_cast<BYTE*>(MemAlloc(GMEM_ZEROINIT, size == 0 ? 1 : size));
        std::memcpy(buffer.data, bytes.data(), bytes.size());
        buffer.size = size;
    }
    void ClearPayload(EscapeSlot slot)
    {
        EscapeBuffer& buffer = EscapeOf(pdev_, slot);
        if (buffer.data != nullptr)
            MemFree(buffer.data);
        buffer = EscapeBuffer{};
    }

    // --- the bytes

    BOOL Write(const std::string& bytes)
    {
        DWORD accepted = 0;
        return WriteSpool(pdev_, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()),
                          &accepted);
    }
    // What the spooler took in its last job, and the sizes of the writes that brought it.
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
    // What still waits in the spool buffer.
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
    // What a writer sent, in a spooler job of its own. The lines are what is tested, so a
    // secure job's lines go out in clear here, as the writer's nested writes do.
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

    HDC hdc_ = nullptr;
    SURFOBJ* pso_ = nullptr;
    PDEV* pdev_ = nullptr;
    bool documentOpen_ = false;
    bool libraryPdev_ = false;
};

// A live PDEV of the vector path: the printer language draws, not the band bitmap.
class VectorPdevTest : public LivePdevTest {
protected:
    void SetUp() override
    {
        LivePdevTest::SetUp();
        if (!HasFatalFailure())
            Set(SettingId::RasterMode, 0);
    }
};
