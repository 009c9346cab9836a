// The first preference page of the package, made from its template and filled by the
// handlers its records are bound to: the paper list with the package's texts, and a
// change that goes through the package's own conflict rules.
#include <gtest/gtest.h>

#include <string>

#include "common/constraints/conflict_checker.h"
#include "common/constraints/sheet_context.h"
#include "common/database/constant_view.h"
#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/database/hook_registry.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "common/services/resources.h"
#include "common/services/system_wrappers.h"
#include "tests/support/driver_fixture.h"
#include "ui/controls/control_types.h"

namespace {

// Builds a driver settings page from the package's dialog module without the property sheet around
// it, then drives the control handlers by calling them directly. The fixture assembles the
// definition, resource, constant, checker and table objects, ties them together in one sheet
// context and hangs that context on the page window. Filling the page sends each bound handler its
// two setup messages, after which the test compares what the controls show with the definitions
// and reads a selection back from the current setting block.
constexpr WORD kSetupPage = 10001;
constexpr INT kPaperList = 1003;
constexpr INT kCopiesEdit = 1067;
constexpr INT kCollateBox = 1069;

// Owns the five heap objects that the sheet context points to. The page window keeps the address
// of record_, and record_ that of sheet_, so both are members and outlive the window.
class PackagePage : public PackageDriverTest {
protected:
    void SetUp() override
    {
        PackageDriverTest::SetUp();
        const DriverFileTable files(printer_, info_);
        dialogs_ = LoadModule(files.FindFile(static_cast<UINT>(FileKind::DialogModule)));
        strings_ = LoadModule(files.FindFile(static_cast<UINT>(FileKind::StringModule)));
        ASSERT_NE(nullptr, dialogs_);
        // Starts from empty registries, so the control types registered next are the ones
        // BindHandlers has to work with.
        ClearRegistries();
        RegisterControlTypes();
        definitions_ = new DefinitionView(printer_, info_);
        resources_ = new ResourceView(printer_, info_);
        constants_ = new ConstantView(printer_, info_, strings_, dialogs_, 0);
        checker_ = new ConflictChecker(printer_, info_);
        table_ = new SettingTable(definitions_);
        definitions_->BuildDependents(resources_);
        resources_->BindHandlers();
        table_->AddBlock(BuildSettingBlock(definitions_, kCategoryDocument, kWorkingBlock), nullptr, 0);
        // The block has to be selected as well as added, because the test reads its result through
        // CurrentBlock().
        table_->Select(kCategoryDocument, kWorkingBlock);
        sheet_.printer = printer_;
        sheet_.printerInfo = info_;
        sheet_.dialogModule = dialogs_;
        sheet_.stringModule = strings_;
        sheet_.definitions = definitions_;
        sheet_.resources = resources_;
        sheet_.constants = constants_;
        sheet_.checker = checker_;
        sheet_.table = table_;
        record_.size = sizeof(PageRecord);
        record_.dialogId = kSetupPage;
        record_.owner = &sheet_;
        frame_ = CreateWindowExW(0, u"Static", u"Sheet", WS_POPUP, 0, 0, 600, 500, nullptr, nullptr, nullptr, nullptr);
        // Dialog creation fails when a control's window class is not registered, so these names
        // need at least a default window procedure before the page is made.
        for (const char16_t* name : {u"QEL_LAYOUTPREVIEW_CTL", u"QEL_WATERMARK_CTL", u"QEL_REGION_CTL", u"QEL_BITMAP_CTL",
                                     u"msctls_updown32", u"msctls_trackbar32"}) {
            WNDCLASSW existing = {};
            if (GetClassInfoW(nullptr, name, &existing))
                continue;   // the host's own, or the one an earlier case made
            WNDCLASSW placeholder = {};
            placeholder.lpfnWndProc = DefWindowProcW;
            placeholder.lpszClassName = name;
            RegisterClassW(&placeholder);
        }
        DWORD size = 0;
        const DLGTEMPLATE* bytes = GetDialogTemplate(dialogs_, kSetupPage, &size);
        ASSERT_NE(nullptr, bytes);
        // The procedure answers FALSE to everything, so creating the page calls no handler; Fill()
        // does that later, under the test's control.
        page_ = CreateDialogIndirectParamW(nullptr, bytes, frame_, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
        ASSERT_NE(nullptr, page_);
        // A handler called for WM_COMMAND gets only the page and the control, so the way to the
        // sheet leads from this record through its owner.
        SetWindowLongPtrW(page_, DWLP_USER, reinterpret_cast<LONG_PTR>(&record_));
    }
    void TearDown() override
    {
        // Destroying the frame takes the page with it. frame_ is still null when an assertion
        // ended SetUp early, since TearDown runs even then.
        if (frame_ != nullptr)
            DestroyWindow(frame_);
        // Runs against the order of creation: the table was built on the definitions, so they go
        // last.
        delete table_;
        delete checker_;
        delete constants_;
        delete resources_;
        delete definitions_;
        ClearRegistries();
        PackageDriverTest::TearDown();
    }

    // Every control of the page as its first showing fills it.
    void Fill()
    {
        EnumChildWindows(
            page_,
            [](HWND control, LPARAM context) -> BOOL {
                // A callback without captures can be passed to the system, so the fixture travels
                // in the LPARAM.
                auto* self = reinterpret_cast<PackagePage*>(context);
                const INT id = GetDlgCtrlID(control);
                ResourceData* record = self->resources_->Find(id);
                // Controls without a record or a bound handler, such as plain labels, are passed
                // over.
                if (record != nullptr && record->handler != nullptr) {
                    // Initialisation comes before the refresh, which shows the current value in
                    // the prepared control.
                    record->handler(self->page_, SheetMsg::InitControl, id, reinterpret_cast<LPARAM>(&self->sheet_));
                    record->handler(self->page_, SheetMsg::RefreshControl, id, reinterpret_cast<LPARAM>(&self->sheet_));
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(this));
    }

    std::u16string ItemText(HWND combo, LRESULT item)
    {
        WCHAR text[64] = {};
        SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text));
        return text;
    }

    HMODULE dialogs_ = nullptr;
    HMODULE strings_ = nullptr;
    DefinitionView* definitions_ = nullptr;
    ResourceView* resources_ = nullptr;
    ConstantView* constants_ = nullptr;
    ConflictChecker* checker_ = nullptr;
    SettingTable* table_ = nullptr;
    SheetContext sheet_{};
    PageRecord record_{};
    HWND frame_ = nullptr;
    HWND page_ = nullptr;
};

}  // namespace

TEST_F(PackagePage, SetupPageShowsTheDefaultsAndTakesAPaper)
{
    Fill();
    HWND papers = GetDlgItem(page_, kPaperList);
    const FunctionData* paper = definitions_->Find(SettingId::PaperSize);
    ASSERT_NE(nullptr, paper);
    // Fatal on a mismatch, because the loop below uses the same index for the definition's list
    // and the combo's rows.
    ASSERT_EQ(static_cast<LRESULT>(paper->listCount), SendMessageW(papers, CB_GETCOUNT, 0, 0));
    for (UINT i = 0; i < paper->listCount; ++i) {
        SCOPED_TRACE(i);
        // Each row carries its setting value as item data, so a row number can be turned back into
        // a value.
        EXPECT_EQ(paper->list[i], SendMessageW(papers, CB_GETITEMDATA, i, 0));
        const WCHAR* expected = constants_->GetText(paper->dataSet, static_cast<UINT>(paper->list[i]));
        ASSERT_NE(nullptr, expected);
        EXPECT_EQ(std::u16string(expected), ItemText(papers, i));
        // Two empty strings would pass the comparison above, so the text is also required to be
        // there.
        EXPECT_FALSE(ItemText(papers, i).empty());
    }
    EXPECT_EQ(0, SendMessageW(papers, CB_GETCURSEL, 0, 0));   // the default A4 leads the list
    WCHAR copies[16] = {};
    GetWindowTextW(GetDlgItem(page_, kCopiesEdit), copies, 16);
    EXPECT_EQ(std::u16string(u"1"), copies);
    EXPECT_EQ(BST_CHECKED, SendMessageW(GetDlgItem(page_, kCollateBox), BM_GETCHECK, 0, 0));

    // CB_SETCURSEL sends no CBN_SELCHANGE to the parent, so the notification is handed to the
    // handler by hand.
    SendMessageW(papers, CB_SETCURSEL, 1, 0);
    ResourceData* record = resources_->Find(kPaperList);
    ASSERT_NE(nullptr, record);
    // An answer of 1 reports the change as handled.
    EXPECT_EQ(1, record->handler(page_, WM_COMMAND, MAKEWPARAM(kPaperList, CBN_SELCHANGE), reinterpret_cast<LPARAM>(papers)));
    // Row 1 was chosen, but the block must hold the paper value listed there, list[1], and not the
    // row number.
    EXPECT_EQ(static_cast<DWORD>(paper->list[1]), GetSettingDword(table_->CurrentBlock(), SettingId::PaperSize));
}
