// The exports whose whole work is in the entry: job attributes, the print query, the driver
// event and the upgrade, and the slot lists hooks keep their state in.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "common/constraints/sheet_context.h"
#include "common/database/hook_registry.h"
#include "common/services/memory.h"
#include "tests/support/host_fixture.h"
#include "ui/entry/context_slots.h"
#include "ui/entry/driver_exports.h"

namespace {

constexpr const char16_t* kPrinter = u"Entry Printer";

// The hook registries are shared by the whole process, so they are cleared both before and after
// each test; a hook left behind would otherwise run in the next one. HostTest::SetUp has to come
// first and HostTest::TearDown last, with the printer opened and closed between them.
class EntryExports : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        InstallPackagePrinter(u"ZBN36 Colour Laser", kPrinter, true);
        // When the open fails, the fatal assertion skips the test body, but TearDown still runs.
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, nullptr));
        ClearRegistries();
    }
    void TearDown() override
    {
        ClearRegistries();
        // The handle is still null when SetUp stopped before the open.
        if (printer_ != nullptr)
            ClosePrinter(printer_);
        HostTest::TearDown();
    }
    HANDLE printer_ = nullptr;
};

// The DEVMODE is always allocated in full and only dmSize claims less. The quality of 600 and the
// resolution of 1200 are therefore really in memory beyond a short dmSize, and code that read them
// there would return them instead of the 0 the test expects.
DEVMODEW Devmode(WORD size, DWORD fields, short copies)
{
    DEVMODEW devmode{};
    devmode.dmSize = size;
    devmode.dmFields = fields;
    devmode.dmCopies = copies;
    devmode.dmPrintQuality = 600;
    devmode.dmYResolution = 1200;
    return devmode;
}

}  // namespace

// Levels 1 to 3 fill their record and nothing past it; the copies count only when dmFields
// names them and they are positive; fields past dmSize are not read.
TEST_F(EntryExports, QueryJobAttributesByLevel)
{
    // The short sizes follow the DEVMODEW layout: dmFields lies at bytes 72 to 75, dmCopies at 86
    // and 87, dmPrintQuality at 90 and 91, and dmYResolution at 96. A dmSize of 92 thus covers the
    // quality but not the resolution, and 74 cuts dmFields in half, so that no field counts as
    // named.
    const struct {
        DWORD level;
        WORD dmSize;
        DWORD fields;
        short copies;
        BOOL result;
        // Level 1 is seven DWORDs, 28 bytes; level 2 adds one DWORD for 32, and level 3 adds two
        // shorts for 36.
        size_t written;     // bytes of the record
        DWORD jobCopies;
        short quality;      // level 3 only
        short yResolution;
    } rows[] = {
        {0, sizeof(DEVMODEW), DM_COPIES, 5, FALSE, 0, 0, 0, 0},
        {1, sizeof(DEVMODEW), DM_COPIES, 5, TRUE, 28, 5, 0, 0},
        {2, sizeof(DEVMODEW), DM_COPIES, 5, TRUE, 32, 5, 0, 0},
        {3, sizeof(DEVMODEW), DM_COPIES, 5, TRUE, 36, 5, 600, 1200},
        {4, sizeof(DEVMODEW), DM_COPIES, 5, FALSE, 0, 0, 0, 0},
        {1, sizeof(DEVMODEW), 0, 5, TRUE, 28, 1, 0, 0},               // copies not named
        {1, sizeof(DEVMODEW), DM_COPIES, -3, TRUE, 28, 1, 0, 0},      // never a huge count
        {1, sizeof(DEVMODEW), DM_COPIES, 0, TRUE, 28, 1, 0, 0},
        {3, 88, DM_COPIES, 7, TRUE, 36, 7, 0, 0},                     // dmSize ends after dmCopies
        {3, 86, DM_COPIES, 7, TRUE, 36, 1, 0, 0},                     // ... and before it
        {3, 92, DM_COPIES, 7, TRUE, 36, 7, 600, 0},                   // ends after dmPrintQuality
        {3, 74, DM_COPIES, 7, TRUE, 36, 1, 0, 0},                     // ends inside dmFields: no copies
        {1, sizeof(DEVMODEW), DM_COPIES, SHRT_MIN, TRUE, 28, 1, 0, 0},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        const auto& row = rows[i];
        DEVMODEW devmode = Devmode(row.dmSize, row.fields, row.copies);
        BYTE record[64];
        // The 64 bytes are more than the longest record of 36, and the fill value makes a write
        // past the record visible.
        std::memset(record, 0xCC, sizeof(record));
        EXPECT_EQ(row.result, DrvQueryJobAttributes(printer_, &devmode, row.level, record));
        // A refused call has `written` 0, so here all 64 bytes must still hold the fill.
        for (size_t at = row.written; at < sizeof(record); ++at)
            ASSERT_EQ(0xCC, record[at]) << "byte " << at << " past the level's record";
        if (!row.result)
            continue;
        // Only the written bytes are copied over the zeroed structure. At levels 1 and 2 the
        // quality and resolution therefore read as 0, which is what their rows list.
        ATTRIBUTE_INFO_3 info{};
        std::memcpy(&info, record, row.written);
        EXPECT_EQ(1u, info.dwJobNumberOfPagesPerSide);
        EXPECT_EQ(1u, info.dwDrvNumberOfPagesPerSide);
        EXPECT_EQ(0u, info.dwNupBorderFlags | info.dwJobPageOrderFlags | info.dwDrvPageOrderFlags);
        EXPECT_EQ(row.jobCopies, info.dwJobNumberOfCopies);
        // The driver's own limit is the same in every successful row, whatever the DEVMODE asks
        // for.
        EXPECT_EQ(999u, info.dwDrvNumberOfCopies);
        EXPECT_EQ(row.quality, info.dmPrintQuality);
        EXPECT_EQ(row.yResolution, info.dmYResolution);
    }
    // Each null argument is tried alone, with the other arguments as in the level 1 row that
    // succeeds, so the null is the only reason for the refusal.
    DEVMODEW devmode = Devmode(sizeof(DEVMODEW), DM_COPIES, 5);
    BYTE record[64] = {};
    EXPECT_FALSE(DrvQueryJobAttributes(nullptr, &devmode, 1, record));
    EXPECT_FALSE(DrvQueryJobAttributes(printer_, nullptr, 1, record));
    EXPECT_FALSE(DrvQueryJobAttributes(printer_, &devmode, 1, nullptr));
}

// Every job prints; the record stays as it was given.
TEST_F(EntryExports, EveryJobMayPrint)
{
    DEVMODEW devmode = Devmode(sizeof(DEVMODEW), 0, 1);
    DEVQUERYPRINT_INFO info{sizeof(info), 1, printer_, &devmode, nullptr, 0, 0};
    // The copy is taken before the call and compared byte by byte, so a change to any field would
    // show, including the error text's length and needed size.
    const DEVQUERYPRINT_INFO before = info;
    EXPECT_TRUE(DevQueryPrintEx(&info));
    EXPECT_EQ(0, std::memcmp(&before, &info, sizeof(info)));
}

namespace {

// Hooks are plain functions with no context argument, so what they record has to be kept in a
// global; a test clears it before the calls it measures.
std::vector<DWORD> g_driverEvents;
// The hook reports failure on purpose: the export must still return TRUE and still run the hook
// after it.
BOOL RecordDriverEvent(DWORD event, DWORD, LPBYTE, LPARAM)
{
    g_driverEvents.push_back(event);
    return FALSE;  // ignored
}

int g_upgradeCalls = 0;
// The result depends on both arguments, so a row that expects success also proves that the hook
// was given an open printer and its information.
BOOL AcceptUpgrade(HANDLE printer, PRINTER_INFO_2W* info, DRIVER_UPGRADE_INFO_2W*)
{
    ++g_upgradeCalls;
    return printer != nullptr && info != nullptr;
}
BOOL RefuseUpgrade(HANDLE, PRINTER_INFO_2W*, DRIVER_UPGRADE_INFO_2W*)
{
    ++g_upgradeCalls;
    return FALSE;
}

}  // namespace

TEST_F(EntryExports, DriverEventRunsEveryHookAndSucceeds)
{
    // With the slot empty the event succeeds as well.
    EXPECT_TRUE(DrvDriverEvent(1, 1, nullptr, 0));
    g_driverEvents.clear();
    // One function registered twice makes two entries, neither merged nor refused, so the single
    // event 3 is recorded as {3, 3}.
    ASSERT_TRUE(RegisterHookSlot<HookSlot::DriverEvent>({RecordDriverEvent, RecordDriverEvent}));
    EXPECT_TRUE(DrvDriverEvent(3, 1, nullptr, 0));
    EXPECT_EQ((std::vector<DWORD>{3, 3}), g_driverEvents);
}

// The printer is opened only for a level-2 call, and every open is closed again.
TEST_F(EntryExports, UpgradePrinterPaths)
{
    // pPrinterName points to writable text, so the names are kept in strings that outlive all the
    // calls below.
    std::u16string name = kPrinter;
    std::u16string unknown = u"No Such Printer";
    DRIVER_UPGRADE_INFO_2W known{};
    known.pPrinterName = name.data();
    DRIVER_UPGRADE_INFO_2W missing{};
    missing.pPrinterName = unknown.data();
    const struct {
        const char* what;
        DWORD level;
        DRIVER_UPGRADE_INFO_2W* info;
        std::vector<UpgradePrinterHook> hooks;
        const char* failing;   // host call made to fail, or none
        BOOL result;
        // A 0 here means the last error isn't checked, even in rows that expect FALSE.
        DWORD error;           // last error of a refused call, or 0
        // A failed open isn't counted, so the unknown printer has 0 opens. The row in which
        // GetPrinterW fails has 1, because the printer was already open and has to be closed on
        // that path too.
        size_t opens;
        // In the last row the second of three hooks refuses, which gives 2 calls: the third is
        // never reached.
        int hookCalls;
    } rows[] = {
        {"level 1", 1, &known, {}, nullptr, FALSE, ERROR_INVALID_PARAMETER, 0, 0},
        {"no record", 2, nullptr, {}, nullptr, FALSE, ERROR_INVALID_PARAMETER, 0, 0},
        {"no hooks", 2, &known, {}, nullptr, TRUE, 0, 1, 0},
        {"unknown printer", 2, &missing, {AcceptUpgrade}, nullptr, FALSE, 0, 0, 0},
        {"no printer information", 2, &known, {AcceptUpgrade}, "GetPrinterW", FALSE, 0, 1, 0},
        {"hooks accept", 2, &known, {AcceptUpgrade, AcceptUpgrade}, nullptr, TRUE, 0, 1, 2},
        {"the first refusal ends the chain", 2, &known, {AcceptUpgrade, RefuseUpgrade, AcceptUpgrade}, nullptr, FALSE,
         0, 1, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ClearRegistries();
        // Rows without hooks leave the slot as ClearRegistries left it.
        if (!row.hooks.empty()) {
            ASSERT_TRUE(RegisterHookSlot<HookSlot::UpgradePrinter>(static_cast<UINT>(row.hooks.size()),
                                                                   row.hooks.data()));
        }
        g_upgradeCalls = 0;
        // The counters run on from the last reset and include the fixture's own open, so only the
        // difference across the call is compared.
        const host::PrinterHandleCounts before = host::PrinterHandlesSinceReset();
        if (row.failing != nullptr)
            host::InjectFailure(row.failing, 1);
        // A code left by an earlier call could otherwise pass for the one the export has to set.
        SetLastError(0);
        EXPECT_EQ(row.result, DrvUpgradePrinter(row.level, reinterpret_cast<LPBYTE>(row.info)));
        if (row.error != 0) {
            EXPECT_EQ(row.error, GetLastError());
        }
        // A failure that the call didn't use up must not reach the next row.
        host::ClearFaults();
        const host::PrinterHandleCounts after = host::PrinterHandlesSinceReset();
        EXPECT_EQ(row.opens, after.opened - before.opened);
        // Closes are compared with the same number as opens, which shows that no path keeps a
        // handle.
        EXPECT_EQ(row.opens, after.closed - before.closed);
        EXPECT_EQ(row.hookCalls, g_upgradeCalls);
    }
}

namespace {

std::vector<ULONG_PTR> g_released;
void RecordRelease(ULONG_PTR value)
{
    g_released.push_back(value);
}
// Registered for an id that already has a release function, this one fails the test if it is ever
// called.
void OtherRelease(ULONG_PTR)
{
    ADD_FAILURE() << "the second release function of an id is never kept";
}

}  // namespace

// The list starts as a null head, which AddContextSlot fills in. A second add of id 4 reports it
// as present and changes nothing, so the release function given first is the one that runs.
TEST(ContextSlots, IdsOnceInAddedOrderReleasedWithTheirValues)
{
    ContextSlot* head = nullptr;
    EXPECT_EQ(kSlotAdded, AddContextSlot(&head, 4, RecordRelease));
    EXPECT_EQ(kSlotPresent, AddContextSlot(&head, 4, OtherRelease));
    EXPECT_EQ(kSlotAdded, AddContextSlot(&head, 2, RecordRelease));
    // A slot may have no release function; id 9 then adds nothing to the released values below.
    EXPECT_EQ(kSlotAdded, AddContextSlot(&head, 9, nullptr));
    ASSERT_NE(nullptr, FindContextSlot(head, 2));
    FindContextSlot(head, 2)->value = 77;
    EXPECT_EQ(nullptr, FindContextSlot(head, 5));
    g_released.clear();
    ReleaseContextSlots(&head);
    // Id 4 was never given a value and is released with 0, so a release function has to accept 0.
    // The next line checks that FreeSlotValue does.
    EXPECT_EQ((std::vector<ULONG_PTR>{0, 77}), g_released);   // in the order the ids were added
    FreeSlotValue(0);

    // A sheet sets only ids it has; MemAlloc values go with FreeSlotValue.
    SheetContext sheet{};
    // The sheet has no slots yet; setting a value doesn't create one, the id has to be added
    // first.
    EXPECT_FALSE(SetSheetSlot(&sheet, SheetSlotId::FontTables, 1));
    EXPECT_FALSE(SetSheetSlot(nullptr, SheetSlotId::FontTables, 1));
    ASSERT_EQ(kSlotAdded, AddContextSlot(&sheet.slots, static_cast<UINT>(SheetSlotId::FontTables), FreeSlotValue));
    // From here the slot owns the block, and releasing the slots passes it to FreeSlotValue, so
    // the test doesn't free it itself.
    EXPECT_TRUE(SetSheetSlot(&sheet, SheetSlotId::FontTables,
                             reinterpret_cast<ULONG_PTR>(MemAlloc(GMEM_ZEROINIT, 16))));
    ReleaseContextSlots(&sheet.slots);

    // Without a record the document slots hold nothing.
    EXPECT_EQ(0u, GetDocumentSlot(nullptr, DocumentSlotId::PageStamp));
    EXPECT_FALSE(SetDocumentSlot(nullptr, DocumentSlotId::PageStamp, 1));
}
