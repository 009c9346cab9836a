// The document record through the host's GDI and real jobs: the UI code this test links
// answers GDI's document events (host::SetDocumentEventHandler), with spy hooks in the slot.
#include <gtest/gtest.h>

#include <winddiui.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/database/hook_registry.h"
#include "common/devmode/devmode_holder.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "tests/support/host_fixture.h"
#include "ui/entry/document_record.h"
#include "ui/entry/driver_exports.h"
#include "ui/entry/ui_module.h"

namespace {

constexpr const char16_t* kPrinter = u"Document Printer";

// What a spy hook saw of one event.
struct Seen {
    INT event;
    UINT sequence;
    DWORD jobId;
    UINT jobPages;
    UINT pagesSinceReset;
    INT quality;      // setting 14 of the record's working DEVMODE
    INT resultSoFar;  // the hook state's result when the spy ran
    bool operator==(const Seen&) const = default;
};
std::vector<Seen> g_first;   // the spy before the slot's hooks
std::vector<Seen> g_last;    // the spy after them
INT g_failEvent = 0;         // the event the failing hook refuses

Seen See(INT event, const DocumentHookState* state)
{
    const DocumentRecord* record = state->record;
    const INT quality = record->holder != nullptr && record->holder->accessor != nullptr
                            ? record->holder->accessor->GetInt(SettingId::PrintQuality)
                            : 0;
    return {event, record->sequence, record->jobId, record->jobPages, record->pagesSinceReset, quality,
            state->result};
}

INT FirstSpy(HANDLE, PRINTER_INFO_2W*, HDC, INT event, DocumentHookState* state, ULONG, PVOID, ULONG, PVOID)
{
    if (event != DOCUMENTEVENT_ESCAPE)
        g_first.push_back(See(event, state));
    return 1;
}
INT LastSpy(HANDLE, PRINTER_INFO_2W*, HDC, INT event, DocumentHookState* state, ULONG, PVOID, ULONG, PVOID)
{
    if (event != DOCUMENTEVENT_ESCAPE)
        g_last.push_back(See(event, state));
    return 1;
}
INT FailingHook(HANDLE, PRINTER_INFO_2W*, HDC, INT event, DocumentHookState*, ULONG, PVOID, ULONG, PVOID)
{
    return event == g_failEvent ? DOCUMENTEVENT_FAILURE : 1;
}

std::vector<INT> EventsOf(const std::vector<Seen>& seen)
{
    std::vector<INT> events;
    for (const Seen& s : seen)
        events.push_back(s.event);
    return events;
}

class DocumentEvents : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        InstallPackagePrinter(u"ZBN36 Colour Laser", kPrinter, true);
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, nullptr));
        info_ = QueryPrinterInfo2(printer_);
        ASSERT_NE(nullptr, info_);
        ASSERT_TRUE(holder_.Init(printer_, info_, nullptr));
        ClearRegistries();
        ASSERT_TRUE(UiDllMain(nullptr, DLL_PROCESS_ATTACH, nullptr));
        host::SetDocumentEventHandler(DrvDocumentEvent);
        g_first.clear();
        g_last.clear();
        g_failEvent = 0;
    }
    void TearDown() override
    {
        host::SetDocumentEventHandler(nullptr);
        UiDllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
        ClearRegistries();
        holder_.Free();
        if (info_ != nullptr)
            MemFree(info_);
        if (printer_ != nullptr)
            ClosePrinter(printer_);
        HostTest::TearDown();
    }

    // The slot's own hooks between the two spies (and the failing hook after the first spy).
    void SpyOnSlot(bool withFailingHook = false)
    {
        std::vector<DocumentEventHook> hooks = {FirstSpy};
        if (withFailingHook)
            hooks.push_back(FailingHook);
        for (UINT i = 0; i < GetHookSlot(HookSlot::DocumentEvent).count; ++i)
            hooks.push_back(GetHook<HookSlot::DocumentEvent>(i));
        hooks.push_back(LastSpy);
        ASSERT_TRUE(RegisterHookSlot<HookSlot::DocumentEvent>(static_cast<UINT>(hooks.size()), hooks.data()));
    }

    HDC CreateDc() { return CreateDCW(nullptr, kPrinter, nullptr, holder_.devmode); }
    int StartDocument(HDC hdc)
    {
        DOCINFOW doc{};
        doc.cbSize = sizeof(doc);
        doc.lpszDocName = u"Events";
        return StartDocW(hdc, &doc);
    }
    void PrintPage(HDC hdc)
    {
        ASSERT_GT(StartPage(hdc), 0) << GetLastError();
        ASSERT_GT(EndPage(hdc), 0) << GetLastError();
    }
    // A DEVMODE of the printer with setting 14 (print quality) changed.
    std::vector<BYTE> DevmodeWithQuality(INT quality)
    {
        DevmodeHolder other;
        EXPECT_TRUE(other.Init(printer_, info_, nullptr));
        other.SetInt(SettingId::PrintQuality, quality);
        EXPECT_EQ(quality, other.accessor->GetInt(SettingId::PrintQuality));
        const auto* bytes = reinterpret_cast<const BYTE*>(other.devmode);
        return std::vector<BYTE>(bytes, bytes + other.devmode->dmSize + other.devmode->dmDriverExtra);
    }

    HANDLE printer_ = nullptr;
    PRINTER_INFO_2W* info_ = nullptr;
    DevmodeHolder holder_;
};

}  // namespace

// One record from CreateDC to DeleteDC, the events in GDI's order, the hooks between the spies.
TEST_F(DocumentEvents, ARecordFollowsTheDcInGdiOrder)
{
    SpyOnSlot();
    const UINT listed = DocumentRecordCount();
    HDC hdc = CreateDc();
    ASSERT_NE(nullptr, hdc) << GetLastError();
    EXPECT_EQ(listed + 1, DocumentRecordCount());
    const int job = StartDocument(hdc);
    ASSERT_GT(job, 0);
    PrintPage(hdc);
    ASSERT_GT(EndDoc(hdc), 0);
    ASSERT_TRUE(DeleteDC(hdc));
    EXPECT_EQ(listed, DocumentRecordCount());
    const std::vector<INT> order = {DOCUMENTEVENT_CREATEDCPRE, DOCUMENTEVENT_CREATEDCPOST, DOCUMENTEVENT_STARTDOC,
                                    DOCUMENTEVENT_STARTDOCPOST, DOCUMENTEVENT_STARTPAGE,   DOCUMENTEVENT_ENDPAGE,
                                    DOCUMENTEVENT_ENDDOC,       DOCUMENTEVENT_ENDDOCPOST,  DOCUMENTEVENT_DELETEDC};
    EXPECT_EQ(order, EventsOf(g_first));
    EXPECT_EQ(order, EventsOf(g_last));
    ASSERT_EQ(g_first.size(), g_last.size());
    for (size_t i = 0; i < g_first.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(0u, g_first[i].sequence) << "the listed record, never a temporary one";
        EXPECT_EQ(g_first[0].sequence, g_first[i].sequence);
        EXPECT_EQ(1, g_last[i].resultSoFar) << "every hook of the slot answered 1";
    }
    EXPECT_EQ(kNoJobId, g_first[2].jobId) << "STARTDOC clears the job";
    EXPECT_EQ(static_cast<DWORD>(job), g_first[3].jobId) << "STARTDOCPOST names it before the hooks";
}

// The job's page counter runs on across a ResetDC, the counter since reset starts again, the
// job id stays; ENDDOCPOST and a second document start from nothing.
TEST_F(DocumentEvents, CountersAndJobIdAcrossAResetDc)
{
    SpyOnSlot();
    HDC hdc = CreateDc();
    ASSERT_NE(nullptr, hdc);
    const DWORD job = static_cast<DWORD>(StartDocument(hdc));
    PrintPage(hdc);
    const std::vector<BYTE> devmode = DevmodeWithQuality(300);   // kept out: the header is sent
    ASSERT_EQ(hdc, ResetDCW(hdc, reinterpret_cast<const DEVMODEW*>(devmode.data())));
    PrintPage(hdc);
    PrintPage(hdc);
    ASSERT_GT(EndDoc(hdc), 0);
    const DWORD second = static_cast<DWORD>(StartDocument(hdc));
    ASSERT_GT(second, job);
    PrintPage(hdc);
    ASSERT_GT(EndDoc(hdc), 0);
    ASSERT_TRUE(DeleteDC(hdc));

    std::vector<Seen> pages;
    for (const Seen& s : g_first)
        if (s.event == DOCUMENTEVENT_STARTPAGE || s.event == DOCUMENTEVENT_RESETDCPOST ||
            s.event == DOCUMENTEVENT_ENDDOCPOST)
            pages.push_back(s);
    const UINT seq = g_first.front().sequence;
    const std::vector<Seen> expected = {
        {DOCUMENTEVENT_STARTPAGE, seq, job, 0, 0, 600, 1},
        {DOCUMENTEVENT_RESETDCPOST, seq, job, 1, 1, 600, 1},   // counted before the reset
        {DOCUMENTEVENT_STARTPAGE, seq, job, 1, 0, 600, 1},
        {DOCUMENTEVENT_STARTPAGE, seq, job, 2, 1, 600, 1},
        {DOCUMENTEVENT_ENDDOCPOST, seq, job, 3, 2, 600, 1},
        {DOCUMENTEVENT_STARTPAGE, seq, second, 0, 0, 600, 1},
        {DOCUMENTEVENT_ENDDOCPOST, seq, second, 1, 1, 600, 1},
    };
    EXPECT_EQ(expected, pages);
}

// Once the rendering library has sent the job header, a ResetDC keeps the settings the header
// fixed; before the first page it still changes them.
TEST_F(DocumentEvents, ResetDcKeepsFixedSettingsOnlyAfterTheHeader)
{
    SpyOnSlot();
    HDC hdc = CreateDc();
    ASSERT_NE(nullptr, hdc);
    ASSERT_GT(StartDocument(hdc), 0);
    const std::vector<BYTE> coarse = DevmodeWithQuality(300);
    ASSERT_EQ(hdc, ResetDCW(hdc, reinterpret_cast<const DEVMODEW*>(coarse.data())));
    PrintPage(hdc);
    const std::vector<BYTE> fine = DevmodeWithQuality(1200);
    ASSERT_EQ(hdc, ResetDCW(hdc, reinterpret_cast<const DEVMODEW*>(fine.data())));
    ASSERT_GT(EndDoc(hdc), 0);
    ASSERT_TRUE(DeleteDC(hdc));
    std::vector<INT> qualities;
    for (const Seen& s : g_last)
        if (s.event == DOCUMENTEVENT_RESETDCPOST)
            qualities.push_back(s.quality);
    EXPECT_EQ((std::vector<INT>{300, 300}), qualities);
}

// A hook's -1 stops the chain and fails the GDI call; the bookkeeping after the hooks runs.
TEST_F(DocumentEvents, AHookRefusingStartPageFailsIt)
{
    SpyOnSlot(true);
    g_failEvent = DOCUMENTEVENT_STARTPAGE;
    HDC hdc = CreateDc();
    ASSERT_NE(nullptr, hdc);
    ASSERT_GT(StartDocument(hdc), 0);
    EXPECT_LE(StartPage(hdc), 0);
    EXPECT_GT(AbortDoc(hdc), 0);
    ASSERT_TRUE(DeleteDC(hdc));
    const std::vector<INT> first = EventsOf(g_first);
    EXPECT_EQ(1, std::count(first.begin(), first.end(), DOCUMENTEVENT_STARTPAGE));
    const std::vector<INT> last = EventsOf(g_last);
    EXPECT_EQ(0, std::count(last.begin(), last.end(), DOCUMENTEVENT_STARTPAGE)) << "later hooks are skipped";
    EXPECT_EQ(host::PrintJobs().size(), 1u);
    EXPECT_TRUE(host::PrintJobs().back().aborted);

    // CreateDC itself fails when the first event is refused, and nothing stays listed.
    g_failEvent = DOCUMENTEVENT_CREATEDCPRE;
    const UINT listed = DocumentRecordCount();
    EXPECT_EQ(nullptr, CreateDc());
    EXPECT_EQ(listed + 1, DocumentRecordCount()) << "a record GDI named no DC for stays until detach";
}

// A DC the library never saw (made while the printer's own UI library answered) gets a
// temporary record for each call, built from the printer's DEVMODE; nothing stays listed.
TEST_F(DocumentEvents, AnUnknownDcGetsATemporaryRecord)
{
    SpyOnSlot();
    host::SetDocumentEventHandler(nullptr);
    HDC hdc = CreateDc();
    ASSERT_NE(nullptr, hdc);
    host::SetDocumentEventHandler(DrvDocumentEvent);
    const UINT listed = DocumentRecordCount();
    const DWORD job = static_cast<DWORD>(StartDocument(hdc));
    PrintPage(hdc);
    ASSERT_GT(EndDoc(hdc), 0);
    EXPECT_EQ(listed, DocumentRecordCount());
    ASSERT_GE(g_first.size(), 3u);
    EXPECT_EQ((Seen{DOCUMENTEVENT_STARTDOCPOST, 0, job, 0, 0, 600, 1}), g_first[1]);
    EXPECT_EQ((Seen{DOCUMENTEVENT_STARTPAGE, 0, job, 0, 0, 600, 1}), g_first[2]) << "the job id asked of the driver";
    host::SetDocumentEventHandler(nullptr);
    ASSERT_TRUE(DeleteDC(hdc));

    // A CREATEDCPOST that names no known DEVMODE, and buffers too short for what they should hold.
    auto* stranger = reinterpret_cast<HDC>(static_cast<ULONG_PTR>(0x7777));
    DEVMODEW* unknown = holder_.devmode;
    EXPECT_EQ(1, DrvDocumentEvent(printer_, stranger, DOCUMENTEVENT_CREATEDCPOST, sizeof(unknown), &unknown, 0,
                                  nullptr));
    EXPECT_EQ(1, DrvDocumentEvent(printer_, stranger, DOCUMENTEVENT_CREATEDCPOST, 4, &unknown, 0, nullptr));
    DWORD shortId = 9;
    EXPECT_EQ(1, DrvDocumentEvent(printer_, stranger, DOCUMENTEVENT_STARTDOCPOST, 2, &shortId, 0, nullptr));
    EXPECT_EQ(kNoJobId, g_first.back().jobId) << "a job id of fewer than 4 bytes is not read";
    EXPECT_EQ(1, DrvDocumentEvent(printer_, stranger, DOCUMENTEVENT_RESETDCPRE, 4, &unknown, 0, nullptr));
    EXPECT_EQ(listed, DocumentRecordCount());
}

// CREATEDCPRE hands GDI the record's DEVMODE only through a buffer that holds a pointer.
TEST_F(DocumentEvents, CreateDcPreHandsOutTheRecordsDevmode)
{
    DOCEVENT_CREATEDCPRE pre{nullptr, const_cast<LPWSTR>(kPrinter), holder_.devmode, FALSE};
    DEVMODEW* out[2] = {nullptr, nullptr};
    const UINT listed = DocumentRecordCount();
    EXPECT_EQ(1, DrvDocumentEvent(printer_, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof(pre), &pre, 4, out));
    EXPECT_EQ(nullptr, out[0]);
    EXPECT_EQ(1, DrvDocumentEvent(printer_, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof(pre), &pre, sizeof(out[0]),
                                  out));
    ASSERT_NE(nullptr, out[0]);
    EXPECT_NE(holder_.devmode, out[0]) << "the record's own copy";
    EXPECT_EQ(0, std::memcmp(holder_.devmode, out[0], holder_.devmode->dmSize + holder_.devmode->dmDriverExtra));
    EXPECT_EQ(listed + 2, DocumentRecordCount());
}
