// The two property sheets as the property-sheet UI drives them, with a recording stand-in for
// its callback, and DocumentProperties without a user interface.
#include <gtest/gtest.h>

#include <compstui.h>
#include <prsht.h>
#include <winddiui.h>

#include <cstring>
#include <vector>

#include "common/constraints/sheet_context.h"
#include "common/database/hook_registry.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_table.h"
#include "common/services/resources.h"
#include "common/services/system_wrappers.h"
#include "common/database/constant_view.h"
#include "common/database/driver_file_table.h"
#include "common/services/printer_queries.h"
#include "common/services/memory.h"
#include "common/stores/devopt_store.h"
#include "host/testing.h"
#include "tests/support/host_fixture.h"
#include "ui/controls/control_types.h"
#include "ui/controls/page_framework.h"
#include "ui/entry/driver_exports.h"
#include "ui/entry/extension_registry.h"

namespace {

// Calls the driver's two sheet entry points directly with hand-built headers and PROPSHEETUI_INFO
// blocks, so a test decides which reason arrives and when. INIT leaves a SheetContext in the
// block's UserData, so the same block has to go on to SET_RESULT and DESTROY. What the driver asks
// of the UI meanwhile lands in the global g_recorder, which a test running several sheets clears
// between them. With no block at all, the document entry point serves as DocumentProperties, and
// the fixture uses that path to learn the default DEVMODE and its size. The last test goes through
// PrinterPropertiesW with a scripted user instead.
constexpr const char16_t* kPrinter = u"Sheet Printer";
constexpr const char16_t* kDriver = u"ZBN36 Colour Laser";
// Fill byte for output buffers: a buffer still full of it after a call shows that nothing was
// written, which a zero fill could not tell from a driver clearing the memory.
constexpr BYTE kUntouched = 0xA5;

// What the driver asked of the property-sheet UI.
struct Recorder {
    std::vector<HPROPSHEETPAGE> added;
    std::vector<std::pair<LPARAM, LPARAM>> results;   // CPSFUNC_SET_RESULT (page, result)
};
// Global so that the plain callback function can reach it; SetUp empties it before each test.
Recorder g_recorder;

// Pages are kept in the order they were added, which the INIT test relies on when it pairs them
// with dialog ids. Functions other than the two handled here are answered with 0 and leave no
// trace.
LONG_PTR CALLBACK RecordingComPropSheet(HANDLE, UINT function, LPARAM lParam1, LPARAM lParam2)
{
    if (function == CPSFUNC_ADD_HPROPSHEETPAGE) {
        g_recorder.added.push_back(reinterpret_cast<HPROPSHEETPAGE>(lParam1));
        // A made-up, non-zero page handle that encodes the order: the first page gets 0x101, the
        // second 0x102. The size is read after push_back, hence no 0x100.
        return static_cast<LONG_PTR>(0x100 + g_recorder.added.size());
    }
    if (function == CPSFUNC_SET_RESULT)
        g_recorder.results.emplace_back(lParam1, lParam2);
    return 0;
}

// Fixture with an installed package printer, the model's hooks and the control types registered,
// and an open handle to the printer.
class PropertySheets : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        InstallPackagePrinter(kDriver, kPrinter, true);
        // Emptied before being filled, and again in TearDown, so that registrations do not carry
        // over from one test to the next.
        ClearRegistries();
        ASSERT_TRUE(RegisterExtensions());
        ASSERT_TRUE(RegisterControlTypes());
        ASSERT_TRUE(OpenPrinterW(Name(), &printer_, nullptr));
        g_recorder = {};
        // Comes last because Default() calls the driver with printer_, which must be open, and
        // with the extensions registered.
        const std::vector<BYTE> def = Default();
        size_ = def.size();
    }
    void TearDown() override
    {
        ClosePrinter(printer_);
        ClearRegistries();
        HostTest::TearDown();
    }

    static LPWSTR Name() { return const_cast<LPWSTR>(kPrinter); }
    // A view into the vector's own storage, so it must be taken again after anything that may
    // reallocate the vector.
    static DEVMODEW* Dm(std::vector<BYTE>& bytes) { return reinterpret_cast<DEVMODEW*>(bytes.data()); }

    // Gets the default DEVMODE in the usual two calls: fMode 0 returns the size in bytes, then
    // DM_OUT_BUFFER fills a buffer of that size. The checks are EXPECT because gtest's ASSERT
    // macros cannot be used in a function that returns a value.
    std::vector<BYTE> Default()
    {
        DOCUMENTPROPERTYHEADER header = Header(nullptr, nullptr, 0, 0);
        const LONG size = DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header));
        EXPECT_GT(size, 0);
        std::vector<BYTE> out(static_cast<size_t>(size), kUntouched);
        // Built afresh because the size query writes to the header's cbOut.
        header = Header(nullptr, Dm(out), static_cast<DWORD>(out.size()), DM_OUT_BUFFER);
        EXPECT_EQ(IDOK, DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)));
        return out;
    }

    // The header borrows its pointers. In a sheet test the header and both DEVMODE buffers must
    // outlive the whole INIT to DESTROY sequence, as pdmOut is filled when the result is set, not
    // during INIT.
    DOCUMENTPROPERTYHEADER Header(DEVMODEW* in, DEVMODEW* out, DWORD cbOut, DWORD fMode)
    {
        DOCUMENTPROPERTYHEADER header = {};
        header.cbSize = sizeof(header);
        header.hPrinter = printer_;
        header.pszPrinterName = Name();
        header.pdmIn = in;
        header.pdmOut = out;
        header.cbOut = cbOut;
        header.fMode = fMode;
        return header;
    }

    // UserData and Result start at zero, so a context found there later was put there by INIT.
    PROPSHEETUI_INFO Info(WORD reason, LPARAM lParamInit)
    {
        PROPSHEETUI_INFO info = {};
        info.cbSize = sizeof(info);
        info.Version = 0x100;
        info.Reason = reason;
        // Any value will do, since RecordingComPropSheet ignores its handle.
        info.hComPropSheet = reinterpret_cast<HANDLE>(0x5EE7);
        info.pfnComPropSheet = RecordingComPropSheet;
        info.lParamInit = lParamInit;
        return info;
    }

    // Takes the block INIT was called with and changes just its reason, because UserData carries
    // the context. The answer travels in SETRESULT_INFO through lParam.
    static LONG SetResult(PFNPROPSHEETUI sheets, PROPSHEETUI_INFO& info, LRESULT result)
    {
        SETRESULT_INFO set = {sizeof(SETRESULT_INFO), 0, nullptr, result};
        info.Reason = PROPSHEETUI_REASON_SET_RESULT;
        return sheets(&info, reinterpret_cast<LPARAM>(&set));
    }
    // Ends the sequence; the pointer from Context() must not be used afterwards.
    static LONG Destroy(PFNPROPSHEETUI sheets, PROPSHEETUI_INFO& info)
    {
        info.Reason = PROPSHEETUI_REASON_DESTROY;
        return sheets(&info, 0);
    }
    // Null until an INIT has succeeded on this block.
    static SheetContext* Context(const PROPSHEETUI_INFO& info) { return reinterpret_cast<SheetContext*>(info.UserData); }

    HANDLE printer_ = nullptr;
    size_t size_ = 0;
};

// Without a sheet: the size query leaves the output alone, a buffer of the size gets the
// DEVMODE, a smaller one gets nothing and the call fails; cbOut is the caller's until written.
TEST_F(PropertySheets, DocumentPropertiesWithoutUi)
{
    std::vector<BYTE> out(size_, kUntouched);
    // A real buffer is offered with cbOut and fMode both 0, so the check below can show that a
    // size query does not touch it.
    DOCUMENTPROPERTYHEADER header = Header(nullptr, Dm(out), 0, 0);
    EXPECT_EQ(static_cast<LONG>(size_), DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)));
    EXPECT_EQ(size_, header.cbOut);
    EXPECT_EQ(std::vector<BYTE>(size_, kUntouched), out);

    // cbOut is what the caller claims; the buffer itself has the full size in every row, so a
    // write made despite a short claim shows up in the comparison instead of corrupting memory.
    const struct {
        const char* what;
        DWORD cbOut;
        LONG result;
    } rows[] = {
        {"exact buffer", static_cast<DWORD>(size_), IDOK},
        {"one byte short", static_cast<DWORD>(size_ - 1), -1},
        {"no room", 0, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<BYTE> buffer(size_, kUntouched);
        header = Header(nullptr, Dm(buffer), row.cbOut, DM_OUT_BUFFER);
        EXPECT_EQ(row.result, DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)));
        if (row.result == IDOK) {
            // The public and the private part together must account for every byte of the reported
            // size.
            EXPECT_EQ(size_, static_cast<size_t>(Dm(buffer)->dmSize) + Dm(buffer)->dmDriverExtra);
            EXPECT_EQ(size_, header.cbOut);
        } else {
            EXPECT_EQ(std::vector<BYTE>(size_, kUntouched), buffer);
            EXPECT_EQ(row.cbOut, header.cbOut);
        }
    }

    // The caller's DEVMODE is merged; one whose public size is none of a DEVMODE is not read.
    std::vector<BYTE> in = Default();
    Dm(in)->dmCopies = 3;
    // dmFields tells which members are meant, so the copy count needs its bit to count as set.
    Dm(in)->dmFields |= DM_COPIES;
    std::vector<BYTE> merged(size_, kUntouched);
    header = Header(Dm(in), Dm(merged), static_cast<DWORD>(size_), DM_IN_BUFFER | DM_OUT_BUFFER);
    EXPECT_EQ(IDOK, DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)));
    EXPECT_EQ(3, Dm(merged)->dmCopies);
    Dm(in)->dmSize = 0xFFFF;
    header = Header(Dm(in), Dm(merged), static_cast<DWORD>(size_), DM_IN_BUFFER | DM_OUT_BUFFER);
    EXPECT_EQ(IDOK, DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)));
    // merged still held 3 copies from the call before. Equality with the default shows both that
    // the old content was replaced and that the rejected input contributed nothing.
    EXPECT_EQ(Default(), merged);
}

// INIT adds one page per dialog id of the sheet's list, each run by the framework's procedure
// with its record; DESTROY reports the changed flag and frees the context.
TEST_F(PropertySheets, InitAddsThePagesAndDestroyReportsTheResult)
{
    const struct {
        const char* what;
        PFNPROPSHEETUI sheets;
        bool document;
    } rows[] = {{"document sheet", DrvDocumentPropertySheets, true}, {"device sheet", DrvDevicePropertySheets, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Both sheets append to the same recorder; without this the second row would also count
        // the first sheet's pages.
        g_recorder = {};
        DOCUMENTPROPERTYHEADER document = Header(nullptr, nullptr, 0, 0);
        DEVICEPROPERTYHEADER device = {sizeof(DEVICEPROPERTYHEADER), 0, printer_, Name()};
        PROPSHEETUI_INFO info = Info(PROPSHEETUI_REASON_INIT, row.document ? reinterpret_cast<LPARAM>(&document)
                                                                           : reinterpret_cast<LPARAM>(&device));
        ASSERT_EQ(1, row.sheets(&info, 0));
        SheetContext* sheet = Context(info);
        ASSERT_NE(nullptr, sheet);
        EXPECT_EQ(0u, info.Result);
        WORD ids[kMaxSheetPages] = {};
        PRINTER_INFO_2W* printerInfo = GetPrinterInfo2(printer_);
        // The page list is asked for a second time, independently of the sheet, and serves as the
        // expected number and order of pages.
        const UINT count = row.document ? GetPreferencePages(printer_, printerInfo, ids)
                                        : GetPropertyPages(printer_, printerInfo, ids);
        // GetPrinterInfo2 hands over memory that the caller has to free.
        MemFree(printerInfo);
        ASSERT_EQ(count, sheet->pageCount);
        ASSERT_EQ(count, g_recorder.added.size());
        for (UINT i = 0; i < count; ++i) {
            SCOPED_TRACE(ids[i]);
            const PageRecord& record = sheet->pages[i];
            EXPECT_EQ(48u, record.size);
            EXPECT_EQ(ids[i], record.dialogId);
            // The record keeps what the callback returned: page 0 has 0x101, page 1 has 0x102.
            EXPECT_EQ(static_cast<LONG_PTR>(0x101 + i), record.pageHandle);
            EXPECT_EQ(sheet, record.owner);
            PROPSHEETPAGEW page = {};
            ASSERT_TRUE(host::PropertySheetPageRecord(g_recorder.added[i], &page));
            EXPECT_EQ(96u, page.dwSize);
            EXPECT_EQ(row.document, (page.dwFlags & PSP_HASHELP) != 0);
            EXPECT_EQ(sheet->dialogModule, page.hInstance);
            EXPECT_EQ(PropPageDlgProc, page.pfnDlgProc);
            // The page points at the record inside the context itself, not at a copy, so the
            // records must stay where they are while the pages exist.
            EXPECT_EQ(reinterpret_cast<LPARAM>(&record), page.lParam);
            DWORD size = 0;
            // Two ways to name a template: if the module holds one for this id, the page uses the
            // record's copy in memory through pResource; otherwise pszTemplate carries the id. The
            // two members share storage, and PSP_DLGINDIRECT says which one is valid.
            if (GetDialogTemplate(sheet->dialogModule, ids[i], &size) != nullptr) {
                EXPECT_EQ(PSP_DLGINDIRECT, page.dwFlags & PSP_DLGINDIRECT);
                EXPECT_EQ(record.templateCopy, page.pResource);
            } else {
                EXPECT_EQ(0u, page.dwFlags & PSP_DLGINDIRECT);
                EXPECT_EQ(MAKEINTRESOURCEW(ids[i]), page.pszTemplate);
            }
        }
        // Set by hand, 1 for one sheet and 0 for the other, so that both values are seen passing
        // through DESTROY into the reported result.
        sheet->changed = row.document ? 1 : 0;
        EXPECT_EQ(1, Destroy(row.sheets, info));
        EXPECT_EQ((std::vector<std::pair<LPARAM, LPARAM>>{{0, row.document ? 1 : 0}}), g_recorder.results);
    }
}

// A page the common controls cannot make keeps handle 0 and is never added; the others are.
TEST_F(PropertySheets, PageThatCannotBeMadeIsSkipped)
{
    DOCUMENTPROPERTYHEADER header = Header(nullptr, nullptr, 0, 0);
    PROPSHEETUI_INFO info = Info(PROPSHEETUI_REASON_INIT, reinterpret_cast<LPARAM>(&header));
    // Makes the second page creation fail, which is index 1 in the checks below.
    host::InjectFailure("CreatePropertySheetPageW", 2);
    ASSERT_EQ(1, DrvDocumentPropertySheets(&info, 0));
    SheetContext* sheet = Context(info);
    // Three pages are needed so that one follows the failed page; the assertion also guards the
    // indexing below.
    ASSERT_GE(sheet->pageCount, 3u);
    // The failed page still counts in pageCount and keeps its slot: of 3 pages, 2 reach the
    // callback.
    EXPECT_EQ(sheet->pageCount - 1, g_recorder.added.size());
    EXPECT_NE(0, sheet->pages[0].pageHandle);
    EXPECT_EQ(0, sheet->pages[1].pageHandle);
    EXPECT_NE(0, sheet->pages[2].pageHandle);
    EXPECT_EQ(1, Destroy(DrvDocumentPropertySheets, info));
}

// The reasons the sheets do not serve, a missing header and a DESTROY after a failed INIT.
TEST_F(PropertySheets, ReasonsAndMissingContext)
{
    DOCUMENTPROPERTYHEADER header = Header(nullptr, nullptr, 0, 0);
    DEVICEPROPERTYHEADER device = {sizeof(DEVICEPROPERTYHEADER), 0, printer_, Name()};
    const struct {
        const char* what;
        PFNPROPSHEETUI sheets;
        LPARAM lParamInit;
        WORD reason;
        LONG result;
    } rows[] = {
        {"document info header", DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(&header), PROPSHEETUI_REASON_GET_INFO_HEADER, -1},
        {"document icon", DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(&header), PROPSHEETUI_REASON_GET_ICON, -1},
        {"document before init", DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(&header), PROPSHEETUI_REASON_BEFORE_INIT, -1},
        {"device info header", DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&device), PROPSHEETUI_REASON_GET_INFO_HEADER, -1},
        {"document without header", DrvDocumentPropertySheets, 0, PROPSHEETUI_REASON_INIT, -1},
        {"device without header", DrvDevicePropertySheets, 0, PROPSHEETUI_REASON_INIT, -1},
        {"document destroy without context", DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(&header), PROPSHEETUI_REASON_DESTROY, 1},
        {"device destroy without context", DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&device), PROPSHEETUI_REASON_DESTROY, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A new block for each row, so the DESTROY rows arrive with a null UserData. They return
        // 1, while the unserved reasons and the missing headers return -1.
        PROPSHEETUI_INFO info = Info(row.reason, row.lParamInit);
        EXPECT_EQ(row.result, row.sheets(&info, 0));
    }
    // The device sheet has no mode without a block, unlike the document sheet, where a null block
    // means DocumentProperties.
    EXPECT_EQ(-1, DrvDevicePropertySheets(nullptr, reinterpret_cast<LPARAM>(&device)));
    // A DESTROY that finds no context must not report a result either.
    EXPECT_TRUE(g_recorder.results.empty());
}

// OK of the document sheet writes the working settings into pdmOut: whole, or in the layout of
// a smaller pdmIn (read only within its own size); anything but OK, or a buffer too small for
// what must be written, writes nothing.
TEST_F(PropertySheets, OkWritesTheCallersDevmode)
{
    const std::vector<BYTE> def = Default();
    const DWORD publicSize = reinterpret_cast<const DEVMODEW*>(def.data())->dmSize;
    const WORD fullExtra = reinterpret_cast<const DEVMODEW*>(def.data())->dmDriverExtra;
    enum class In { None, Same, SmallerExtra };
    // The last row claims one byte less than needed although the buffer is whole, so a stray write
    // would be caught by the comparison with the fill byte.
    const struct {
        const char* what;
        In in;
        LRESULT answer;
        DWORD cbOut;
        LONG result;
        bool written;
    } rows[] = {
        {"no input, OK", In::None, CPSUI_OK, static_cast<DWORD>(def.size()), 1, true},
        {"same size, OK", In::Same, CPSUI_OK, static_cast<DWORD>(def.size()), 1, true},
        {"smaller private part, OK", In::SmallerExtra, CPSUI_OK, static_cast<DWORD>(def.size()), 1, true},
        {"cancel", In::Same, CPSUI_CANCEL, static_cast<DWORD>(def.size()), 1, false},
        {"buffer too small", In::None, CPSUI_OK, static_cast<DWORD>(def.size() - 1), -1, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<BYTE> in;
        if (row.in != In::None) {
            in = def;
            if (row.in == In::SmallerExtra) {
                // The claim and the real length shrink together: with a private part of 1000
                // bytes, both the field and the buffer end at 500. The input then holds nothing
                // beyond what its header states.
                Dm(in)->dmDriverExtra = static_cast<WORD>(fullExtra / 2);
                in.resize(publicSize + fullExtra / 2);   // exactly what the DEVMODE claims
            }
        }
        std::vector<BYTE> out(def.size(), kUntouched);
        // DM_COPY is the same bit as DM_OUT_BUFFER. DM_IN_BUFFER is added just when there is an
        // input to read.
        const DWORD mode = DM_COPY | (row.in != In::None ? DM_IN_BUFFER : 0);
        DOCUMENTPROPERTYHEADER header = Header(in.empty() ? nullptr : Dm(in), Dm(out), row.cbOut, mode);
        PROPSHEETUI_INFO info = Info(PROPSHEETUI_REASON_INIT, reinterpret_cast<LPARAM>(&header));
        ASSERT_EQ(1, DrvDocumentPropertySheets(&info, 0));
        SheetContext* sheet = Context(info);
        // Changed in the sheet's working table after INIT, as a user's edit would be; 7 copies in
        // the output therefore come from the working settings and not from pdmIn.
        ASSERT_EQ(1, sheet->table->SetCurrentDword(static_cast<INT>(SettingId::Copies), 7));
        EXPECT_EQ(row.result, SetResult(DrvDocumentPropertySheets, info, row.answer));
        // The answer is stored in the block in every row, even where the write fails and the call
        // returns -1.
        EXPECT_EQ(static_cast<ULONG_PTR>(row.answer), info.Result);
        if (!row.written) {
            EXPECT_EQ(std::vector<BYTE>(def.size(), kUntouched), out);
        } else {
            EXPECT_EQ(7, Dm(out)->dmCopies);
            EXPECT_EQ(publicSize, Dm(out)->dmSize);
            // For the smaller input the private part may be at most the half that the caller had;
            // otherwise it must be the full one.
            if (row.in == In::SmallerExtra)
                EXPECT_GE(fullExtra / 2, Dm(out)->dmDriverExtra);
            else
                EXPECT_EQ(fullExtra, Dm(out)->dmDriverExtra);
        }
        // DESTROY succeeds after a failed or cancelled result too, and is still needed to free the
        // context.
        EXPECT_EQ(1, Destroy(DrvDocumentPropertySheets, info));
    }
}

std::vector<std::u16string> g_devmodeChanges;
// The window procedure copies the device name at once, because the string behind lParam is good
// only while the message is being handled.
LRESULT CALLBACK TopLevelRecorder(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DEVMODECHANGE)
        g_devmodeChanges.emplace_back(reinterpret_cast<const WCHAR*>(lParam));
    return DefWindowProcW(window, message, wParam, lParam);
}

// The printer properties as an application opens them: the user's OK writes the device option
// and tells every top-level window, with the printer's name; Cancel writes nothing.
TEST_F(PropertySheets, PrinterPropertiesThroughTheHost)
{
    // Storing a device option needs administrative access to the printer, so the test opens its
    // own handle instead of using printer_, which was opened without asking for any particular
    // access.
    PRINTER_DEFAULTSW full = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE admin = nullptr;
    ASSERT_TRUE(OpenPrinterW(Name(), &admin, &full));
    WNDCLASSW recorder = {};
    recorder.lpfnWndProc = TopLevelRecorder;
    recorder.lpszClassName = u"DevmodeChangeRecorder";
    ASSERT_NE(0, RegisterClassW(&recorder));
    // Having no parent makes this a top-level window, which a broadcast reaches; it never has to
    // be shown.
    HWND top = CreateWindowExW(0, u"DevmodeChangeRecorder", u"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(nullptr, top);
    PRINTER_INFO_2W* info = GetPrinterInfo2(admin);
    // Builds a new store at each call, so a change made through the sheet is read back rather than
    // an older state. The result stays -1 if Get supplies nothing.
    auto unit = [&] {
        DevOptStore store(admin, info);
        INT value = -1;
        DWORD size = sizeof(value);
        store.Get(static_cast<INT>(SettingId::OptionDuplexUnit), &value, &size);
        return value;
    };
    const INT before = unit();
    // Cancel goes first because it must leave the option as it was, so `before` is still the right
    // reference for the OK pass.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "ok" : "cancel");
        g_devmodeChanges.clear();
        // Scripted ahead of the call, because PrinterPropertiesW does not return until the sheet
        // is closed.
        host::ScriptNextDialog([ok](HWND sheet) {
            EXPECT_TRUE(host::UserClick(host::FindControlByText(sheet, u"Installed options")));   // its tab
            HWND box = host::FindControl(sheet, 2151);
            EXPECT_NE(nullptr, box);
            // The same click is made in both passes, so the button pressed afterwards is the sole
            // difference between them.
            EXPECT_TRUE(host::UserClick(box));
            ok ? host::UserPressOk(sheet) : host::UserPressCancel(sheet);
        });
        // Cancelling is not a failure: the call returns TRUE in both passes.
        EXPECT_TRUE(PrinterPropertiesW(nullptr, admin));
        if (ok) {
            EXPECT_NE(before, unit());
            // Exactly one message is expected, so a second notification for the same OK would fail
            // here.
            EXPECT_EQ(std::vector<std::u16string>{kPrinter}, g_devmodeChanges);
        } else {
            EXPECT_EQ(before, unit());
            EXPECT_TRUE(g_devmodeChanges.empty());
        }
    }
    MemFree(info);
    // The window has to go first, since a class cannot be unregistered while a window of it
    // exists.
    DestroyWindow(top);
    UnregisterClassW(u"DevmodeChangeRecorder", nullptr);
    ClosePrinter(admin);
}

}  // namespace
