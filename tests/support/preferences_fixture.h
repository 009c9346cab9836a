// A package printer opened the way the printing preferences see it: its handle, its
// PRINTER_INFO_2 and, on request, the default DEVMODE an application would pass in.
#pragma once

#include <commctrl.h>

#include <string>
#include <vector>

#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "common/devmode/private_devmode.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "tests/support/host_fixture.h"

class PreferencesTest : public HostTest {
protected:
    void TearDown() override
    {
        if (info_ != nullptr)
            MemFree(info_);
        if (printer_ != nullptr)
            ClosePrinter(printer_);
        HostTest::TearDown();
    }

    // Installs `printer` on `driver` with the UI library, opens it and reads its PRINTER_INFO_2.
    void OpenPackagePrinter(const char16_t* driver, const char16_t* printer)
    {
        name_ = printer;
        installFolder_ = InstallPackagePrinter(driver, printer, true);
        ASSERT_TRUE(OpenPrinterW(Name(), &printer_, nullptr));
        info_ = GetPrinterInfo2(printer_);
        ASSERT_NE(nullptr, info_);
    }

    // The printer's default DEVMODE into input_.
    void ReadDefaults()
    {
        const LONG size = DocumentPropertiesW(nullptr, printer_, Name(), nullptr, nullptr, 0);
        ASSERT_GT(size, 0);
        input_.assign(static_cast<size_t>(size), 0);
        ASSERT_EQ(IDOK, DocumentPropertiesW(nullptr, printer_, Name(), Dm(input_), nullptr, DM_OUT_BUFFER));
    }

    // A setting of the DEVMODE passed in (the defaults read first when there is none yet).
    void SetInput(SettingId id, INT value)
    {
        if (input_.empty())
            ReadDefaults();
        DefinitionView view(printer_, info_);
        DevmodeAccessor(&view, Dm(input_)).SetInt(id, value);
    }

    // A setting of the DEVMODE the sheet gave back.
    INT Output(SettingId id)
    {
        DefinitionView view(printer_, info_);
        return DevmodeAccessor(&view, Dm(output_)).GetInt(id);
    }

    LPWSTR Name() { return const_cast<LPWSTR>(name_.c_str()); }
    static DEVMODEW* Dm(std::vector<BYTE>& bytes) { return reinterpret_cast<DEVMODEW*>(bytes.data()); }

    std::u16string name_;
    std::u16string installFolder_;
    HANDLE printer_ = nullptr;
    PRINTER_INFO_2W* info_ = nullptr;
    std::vector<BYTE> input_;
    std::vector<BYTE> output_;
};

// The text of one cell of a report list view, as the user reads it.
inline std::u16string ListViewText(HWND list, int row, int column)
{
    WCHAR text[256] = {};
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 256;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}
