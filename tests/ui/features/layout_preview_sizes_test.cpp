// The layout preview's sizes on printers whose paper resolution or paper dots are 0 (or less):
// the booklet's printed sheet and the poster sheets' orientation divide by them, and come out
// as no size and the unturned sheets instead of a fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/constraints/sheet_context.h"
#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "tests/support/driver_fixture.h"
#include "tests/support/planted_definitions.h"
#include "ui/controls/layout_preview.h"
#include "ui/features/layout_preview_feed.h"

namespace {

constexpr int kPreview = 103;
LPARAM g_outputSize = -1;

LRESULT CALLBACK OutputSizeRecorder(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == LayoutPreviewMsg::SetOutputPaperSize)
        g_outputSize = lParam;
    return DefWindowProcW(window, message, wParam, lParam);
}

// One A4 record of the paper file with the given dots.
std::string A4(int dotsX, int dotsY)
{
    auto pair = [](const char* tag, int x, int y) {
        return std::string("<") + tag + "><X>" + std::to_string(x) + "</X><Y>" + std::to_string(y) + "</Y></" + tag + ">";
    };
    auto area = [&](const char* tag) {
        return std::string("<") + tag + ">" + pair("Page", dotsX, dotsY) + pair("Margin", 0, 0) +
               "<SelectCommand><Num>1</Num><Str>x</Str></SelectCommand></" + tag + ">";
    };
    return "<Paper id=\"9\"><DMPaperID>9</DMPaperID><Name>A4</Name><PaperTypeFlag>0</PaperTypeFlag>"
           "<PaperSourceFlag>0</PaperSourceFlag>" + pair("PaperSizeMillimeter", 2100, 2970) +
           pair("PaperSizeDot", dotsX, dotsY) + area("PaperSizePortraitDot") + area("PaperSizeLandscapeDot") + "</Paper>";
}

class LayoutPreviewSizes : public DriverTest {
protected:
    void TearDown() override
    {
        if (dialog_ != nullptr)
            DestroyWindow(dialog_);
        dialog_ = nullptr;
        delete sheet_.table;
        delete sheet_.printerInfos;
        delete sheet_.definitions;
        sheet_ = {};
        UnregisterClassW(u"OutputSizeRecorder", nullptr);
        DriverTest::TearDown();
    }

    // A model with A4 of these dots and the paper resolution `dpi`, and a working block of the settings the preview reads.
    void Model(int dpi, int dotsX, int dotsY, const std::vector<std::pair<SettingId, DWORD>>& values)
    {
        std::vector<PlantedSetting> settings = {{static_cast<INT>(SettingId::PaperSize), u"short", u"9"}};
        for (SettingId id : {SettingId::Orientation, SettingId::LayoutSelection, SettingId::OutputPaperOn,
                             SettingId::OutputPaperSize, SettingId::PosterCustomSize, SettingId::PosterColumns,
                             SettingId::PosterRows, SettingId::PosterOverlapWidth, SettingId::PosterSameOrientation})
            settings.push_back({static_cast<INT>(id), u"int", u"0"});
        WriteDriverFile(u"T.XML",
                        "<?xml version=\"1.0\"?><FileList><DriverName>ZBN36 Colour Laser</DriverName>"
                        "<ModuleName>T</ModuleName><Destination>TData</Destination><Files count=\"2\">"
                        "<File kind=\"4\" location=\"1\">TFD.XML</File><File kind=\"3\" location=\"1\">TPS.XML</File>"
                        "</Files></FileList>");
        WriteDriverFile(u"TFD.XML", DefinitionFileText(settings, {{PrinterInfoId::PaperDpi, dpi}}));
        WriteDriverFile(u"TPS.XML", "<?xml version=\"1.0\"?>\n<PaperSizeDefintion>" + A4(dotsX, dotsY) +
                                        "</PaperSizeDefintion>");
        AddDriverAndPrinter(u"T.XML");
        sheet_.printer = printer_;
        sheet_.printerInfo = info_;
        sheet_.definitions = new DefinitionView(printer_, info_);
        sheet_.printerInfos = new PrinterInfoView(printer_, info_);
        sheet_.table = new SettingTable(sheet_.definitions);
        SettingBlock* working = BuildSettingBlock(sheet_.definitions, kCategoryDocument, kWorkingBlock);
        ASSERT_NE(nullptr, working);
        for (const auto& [id, value] : values)
            SetSettingDword(working, id, value);
        ASSERT_EQ(1, sheet_.table->AddBlock(working, nullptr, 0));
        ASSERT_EQ(1, sheet_.table->Select(kCategoryDocument, kWorkingBlock));
    }

    LPARAM OutputSize()
    {
        WNDCLASSW recorder = {};
        recorder.lpfnWndProc = OutputSizeRecorder;
        recorder.lpszClassName = u"OutputSizeRecorder";
        RegisterClassW(&recorder);
        dialog_ = CreateWindowExW(0, u"OutputSizeRecorder", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        CreateWindowExW(0, u"OutputSizeRecorder", u"", WS_CHILD, 0, 0, 50, 50, dialog_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPreview)), nullptr, nullptr);
        g_outputSize = -1;
        UpdateLayoutPreview(dialog_, 0, kPreview, &sheet_);
        return g_outputSize;
    }

    SheetContext sheet_{};
    HWND dialog_ = nullptr;
};

LPARAM Pair(int lo, int hi) { return static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(lo, hi))); }

}  // namespace

// The booklet's printed sheet in tenths of a millimetre: the dots over the paper resolution.
TEST_F(LayoutPreviewSizes, ABookletSheetWithoutAResolutionHasNoSize)
{
    const struct {
        const char* what;
        int dpi;
        LPARAM size;
    } rows[] = {
        {"300 dpi", 300, Pair(2099, 2970)},   // truncated
        {"a resolution of 0", 0, 0},
        {"a negative resolution", -300, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Model(row.dpi, 2480, 3508, {{SettingId::Orientation, 1}, {SettingId::LayoutSelection, 1}});
        EXPECT_EQ(row.size, OutputSize());
        TearDown();
        SetUp();
    }
}

// A custom poster compares the enlargement of the sheets as they are and turned; a paper of no
// dots (either side) has none, and the sheets keep their orientation.
TEST_F(LayoutPreviewSizes, PosterSheetsOfAPaperWithoutDots)
{
    const struct {
        const char* what;
        int dotsX, dotsY;
        DWORD pageOrientation;
    } rows[] = {
        {"no dots", 0, 0, 1},
        {"no width", 0, 3508, 1},
        {"no length", 2480, 0, 1},
        {"no length, landscape", 2480, 0, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Model(300, row.dotsX, row.dotsY,
              {{SettingId::Orientation, row.pageOrientation}, {SettingId::PosterCustomSize, 1},
               {SettingId::PosterColumns, 2}, {SettingId::PosterRows, 3}, {SettingId::PosterOverlapWidth, 50}});
        EXPECT_EQ(1, ChoosePosterSheetOrientation(&sheet_));
        TearDown();
        SetUp();
    }
    // With dots, two sheets across and three down of a portrait A4 enlarge it more turned.
    Model(300, 2480, 3508, {{SettingId::Orientation, 1}, {SettingId::PosterCustomSize, 1}, {SettingId::PosterColumns, 2},
                            {SettingId::PosterRows, 3}});
    EXPECT_EQ(2, ChoosePosterSheetOrientation(&sheet_));
}
