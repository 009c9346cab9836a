// The installed-options page's list of what the plug-in's INI holds: a row per key with its
// first comma part, a row with a blank key for each further part, the bookkeeping keys left out,
// and an empty value ending the list.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "common/constraints/sheet_context.h"
#include "tests/support/host_fixture.h"
#include "tests/support/preferences_fixture.h"
#include "ui/features/installed_options_page.h"

namespace {

constexpr const char16_t* kIni = u"C:\\Windows\\Temp\\NETEXT.INI";

class OptionList : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        CreateDirectoryW(u"C:\\Windows\\Temp", nullptr);
        page_ = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
        list_ = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | LVS_REPORT, 0, 0, 300, 200, page_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(1181)), nullptr, nullptr);
        for (int column = 0; column < 2; ++column) {
            LVCOLUMNW record{};
            record.mask = LVCF_WIDTH | LVCF_SUBITEM;
            record.cx = 100;
            record.iSubItem = column;
            SendMessageW(list_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&record));
        }
    }
    void TearDown() override
    {
        DestroyWindow(page_);
        HostTest::TearDown();
    }
    void Key(const char16_t* key, const char16_t* value)
    {
        ASSERT_TRUE(WritePrivateProfileStringW(u"Printer", key, value, kIni));
    }
    std::vector<std::u16string> Rows()
    {
        SheetContext sheet{};
        FillOptionList(page_, u"Printer", kIni, &sheet);
        std::vector<std::u16string> rows;
        const auto count = SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0);
        for (int row = 0; row < count; ++row)
            rows.push_back(ListViewText(list_, row, 0) + u"|" + ListViewText(list_, row, 1));
        return rows;
    }

    HWND page_ = nullptr;
    HWND list_ = nullptr;
};

}  // namespace

TEST_F(OptionList, KeysPartsAndHiddenKeys)
{
    Key(u"Installed", u"419");
    Key(u"Serial number", u"ZB36-0042");
    Key(u"qel network extension", u"2.1");
    Key(u"Fonts", u"Courier,Times,Helvetica");
    Key(u"JobLimitationMode", u"1");
    Key(u"Memory", u"512 MB");
    EXPECT_EQ((std::vector<std::u16string>{u"Serial number|ZB36-0042", u"Fonts|Courier", u" |Times", u" |Helvetica",
                                           u"Memory|512 MB"}),
              Rows());
    // Filled again, the list starts afresh; an empty value ends it even with keys after it.
    Key(u"Fonts", u"");
    EXPECT_EQ((std::vector<std::u16string>{u"Serial number|ZB36-0042"}), Rows());
}

TEST_F(OptionList, NoSectionLeavesTheListEmpty)
{
    EXPECT_TRUE(Rows().empty());
}
