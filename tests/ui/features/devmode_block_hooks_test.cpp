// The model's translation between a DEVMODE and a document block: the values the pages
// show, the overlay slots, the colour table, and DEVMODE -> block -> DEVMODE round trips.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "common/database/definition_views.h"
#include "common/database/driver_data.h"
#include "common/database/driver_file_table.h"
#include "common/devmode/devmode_holder.h"
#include "common/devmode/setting_block.h"
#include "common/services/memory.h"
#include "common/stores/setting_store.h"
#include "tests/ui/features/model_definitions.h"
#include "ui/features/feature_hooks.h"

namespace {

using S = SettingId;
using Values = std::vector<std::pair<S, INT>>;

// Checks the translation between a DEVMODE and a document block in both directions, with lists of
// setting ids and values as input and as expectation. One direction starts from Devmode(), which
// changes a DEVMODE of the defaults, and goes through ToBlock(). The other starts from Block(),
// which fills a block directly, and hands it to SettingBlockToDevmode. The definitions file
// decides which rules apply, so Model() has to run before the blocks, views and DEVMODEs of a case
// are made.
constexpr auto kQualityAsResolution = static_cast<PrinterInfoId>(46);

// Blocks from BuildSettingBlock are released with MemFree, so a plain unique_ptr with its delete
// would not match the allocation.
struct BlockFree {
    void operator()(SettingBlock* block) const { MemFree(block); }
};
using BlockPtr = std::unique_ptr<SettingBlock, BlockFree>;

class DevmodeBlockHooks : public DriverTest {
protected:
    // Both files are on disk before the printer is added. Model({}) gives the plain model, and a
    // test that needs other printer information calls Model() again.
    void SetUp() override
    {
        DriverTest::SetUp();
        WriteDriverFile(u"T.XML", model_test::kFileList);
        Model({});
        AddDriverAndPrinter(u"T.XML");
    }
    void Model(const std::vector<PlantedInfo>& infos)
    {
        WriteDriverFile(u"TFD.XML", model_test::DefinitionsWith(infos));
        // Drops the driver data already loaded, so that views made from here on come from the
        // rewritten file and not from an earlier case.
        FreeAllDriverData();
    }
    // A DEVMODE of the defaults with these values.
    std::unique_ptr<DevmodeHolder> Devmode(const Values& values)
    {
        auto holder = std::make_unique<DevmodeHolder>();
        EXPECT_TRUE(holder->Init(printer_, info_, nullptr, DevmodeSource::Defaults));
        // The values go in one by one in list order, on top of the defaults; a setting that is not
        // listed keeps its default.
        for (const auto& [id, value] : values)
            EXPECT_EQ(1, holder->accessor->SetInt(id, value)) << static_cast<UINT>(id);
        return holder;
    }
    BlockPtr ToBlock(DevmodeHolder& holder)
    {
        DefinitionView view(printer_, info_);
        BlockPtr block(BuildSettingBlock(&view, kCategoryDocument, 0));
        EXPECT_NE(nullptr, block);
        // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded
        // above and the null pointer is kept away from the translation here.
        if (block != nullptr)
            DevmodeToSettingBlock(printer_, info_, &holder, block.get());
        return block;
    }
    // Fills a document block without going through a DEVMODE, so a test can give combinations that
    // the forward translation would have changed. Settings not listed stay as BuildSettingBlock
    // left them.
    BlockPtr Block(const Values& values)
    {
        DefinitionView view(printer_, info_);
        BlockPtr block(BuildSettingBlock(&view, kCategoryDocument, 0));
        for (const auto& [id, value] : values)
            EXPECT_EQ(1, SetSettingDword(block.get(), id, static_cast<DWORD>(value)) > 0) << static_cast<UINT>(id);
        return block;
    }
    // Gives the user data file one overlay record per number; these are the overlays the slot
    // check then finds as stored. The records are only appended in the loop, and one Save at the
    // end writes them out.
    void StoreOverlays(const std::vector<UINT>& numbers)
    {
        DefinitionView view(printer_, info_);
        const WCHAR* path = DriverFileTable(printer_, info_).FindFile(static_cast<UINT>(FileKind::UserData));
        ASSERT_NE(nullptr, path);
        SettingStore store(&view, path);
        for (UINT number : numbers) {
            BlockPtr record(BuildSettingBlock(&view, kCategoryOverlay, number));
            ASSERT_NE(nullptr, record);
            SetSettingString(record.get(), static_cast<INT>(S::OverlayRecName), u"Form");
            ASSERT_TRUE(store.WriteBlock(record.get(), kStoreAppend));
        }
        ASSERT_TRUE(store.Save());
    }
    static void ExpectBlock(SettingBlock* block, const Values& expected)
    {
        // Block settings are read as DWORD, so the signed expectation is cast to compare like with
        // like.
        for (const auto& [id, value] : expected)
            EXPECT_EQ(static_cast<DWORD>(value), GetSettingDword(block, id)) << "setting " << static_cast<UINT>(id);
    }
    static void ExpectDevmode(DevmodeHolder& holder, const Values& expected)
    {
        for (const auto& [id, value] : expected)
            EXPECT_EQ(value, holder.accessor->GetInt(id)) << "setting " << static_cast<UINT>(id);
    }
};

}  // namespace

TEST_F(DevmodeBlockHooks, LayoutSelectionByLayoutAndPagesPerSheet)
{
    // For kind 0 the selection follows the pages: 2, 4, 6, 8, 9 and 16 give 3 to 8. A count
    // without an entry, such as 3, gives 0, and so does a single page. Kinds 1 and 2 give
    // selections 1 and 2.
    const struct {
        INT kind;
        INT pages;
        INT selection;
    } cases[] = {{0, 2, 3}, {0, 4, 4}, {0, 6, 5}, {0, 8, 6}, {0, 9, 7}, {0, 16, 8},
                 {0, 3, 0}, {0, 1, 0}, {1, 4, 1}, {2, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << c.pages << " pages");
        // The selection starts at 9, which no case expects, so a translation that merely copied it
        // would fail every case.
        auto holder = Devmode({{S::LayoutKind, c.kind}, {S::PagesPerSheet, c.pages}, {S::LayoutSelection, 9}});
        BlockPtr block = ToBlock(*holder);
        ExpectBlock(block.get(), {{S::LayoutSelection, c.selection}, {S::PagesPerSheet, c.pages}});
    }
}

TEST_F(DevmodeBlockHooks, ScreensOverprintAndSpoolAllShownOnThePages)
{
    // A fine screen and black overprint exclude each other: with 16 levels, an overprint of 3
    // becomes 0 in the setting and in its Ui twin, while with the two-level mode the 3 stays in
    // both. Secure print likewise turns a spool-all of 1 into 0.
    const struct {
        const char* name;
        Values given;
        Values expected;
    } cases[] = {
        {"three levels or more: fine screen, no black overprint",
         {{S::PrintMode, model_test::kMode16Levels}, {S::BlackOverprint, 3}},
         {{S::FineScreen, 1}, {S::FineScreenUi, 1}, {S::BlackOverprint, 0}, {S::BlackOverprintUi, 0}}},
        {"two levels: the settings as they are", {{S::PrintMode, model_test::kMode300}, {S::BlackOverprint, 3}},
         {{S::FineScreen, 0}, {S::FineScreenUi, 0}, {S::BlackOverprint, 3}, {S::BlackOverprintUi, 3}}},
        {"fine screen chosen", {{S::FineScreen, 1}, {S::BlackOverprint, 2}},
         {{S::FineScreenUi, 1}, {S::BlackOverprint, 0}, {S::BlackOverprintUi, 0}}},
        {"secure print: no spool-all", {{S::SecureMode, 1}, {S::SpoolAll, 1}}, {{S::SpoolAll, 0}, {S::SpoolAllUi, 0}}},
        {"spool-all shown", {{S::SpoolAll, 1}}, {{S::SpoolAll, 1}, {S::SpoolAllUi, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto holder = Devmode(c.given);
        BlockPtr block = ToBlock(*holder);
        ExpectBlock(block.get(), c.expected);
    }
}

// Slots keep only stored overlays, and every gap among the slots in use closes.
TEST_F(DevmodeBlockHooks, OverlaySlotsKeepStoredOverlaysWithoutGaps)
{
    // The slot count comes from the definitions, so it is planted before the overlays are stored.
    // Overlays 5 and 7 then exist, and 9 stands for one that does not.
    Model({{PrinterInfoId::OverlaySlotCount, 4}});
    StoreOverlays({5, 7});
    // In the first case 7 moves from slot 4 up to slot 2, and the 7 in slot 5 is left alone. In
    // the second, 9 is dropped because it is not stored, and 5 and 7 close up behind it. The third
    // keeps an unstored 9 in slot 5, as only the first four are in use. The fourth shows that
    // order and duplicates are kept: the slots are neither sorted nor made unique.
    const struct {
        INT given[5];
        INT expected[5];   // the fifth slot is not in use
    } cases[] = {
        {{5, 0, 0, 7, 7}, {5, 7, 0, 0, 7}},
        {{9, 5, 0, 7, 0}, {5, 7, 0, 0, 0}},
        {{0, 0, 0, 5, 9}, {5, 0, 0, 0, 9}},
        {{7, 5, 5, 0, 0}, {7, 5, 5, 0, 0}},
        {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
    };
    const S slots[] = {S::OverlaySlot1, S::OverlaySlot2, S::OverlaySlot3, S::OverlaySlot4, S::OverlaySlot5};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.given[0] << " " << c.given[1] << " " << c.given[2] << " " << c.given[3]);
        Values given;
        Values expected;
        // Zeros are set as well, so each case fixes all five slots and does not depend on their
        // defaults.
        for (int i = 0; i < 5; ++i) {
            given.push_back({slots[i], c.given[i]});
            expected.push_back({slots[i], c.expected[i]});
        }
        auto holder = Devmode(given);
        BlockPtr block = ToBlock(*holder);
        ExpectBlock(block.get(), expected);
    }
    // Without slots in use nothing is checked.
    Model({});
    // 9 is not stored and slot 2 is a gap, yet both come through unchanged: with no slots in use,
    // neither the lookup nor the closing of gaps takes place.
    auto holder = Devmode({{S::OverlaySlot1, 9}, {S::OverlaySlot3, 7}});
    BlockPtr block = ToBlock(*holder);
    ExpectBlock(block.get(), {{S::OverlaySlot1, 9}, {S::OverlaySlot2, 0}, {S::OverlaySlot3, 7}});
}

TEST_F(DevmodeBlockHooks, ColourOfTheDevmodeFromThePageChoice)
{
    // The outputs are Color, ColorAdjustOn, ColorRouteMode and ColorMatching. With mode 1 the page
    // choice decides: choice 1 keeps matching 3 and turns 0 and 2 into 1, while choice 2 takes its
    // matching from the route, so route 2 gives 2 and routes 0 and 1 give 1. Any mode here other
    // than 1 is monochrome and gives 1, 0, 2 whatever the page choice.
    const struct {
        INT mode, ui, matching, route;   // the block's ColorMode, ColorModeUi, ColorMatching, ColorRoute
        INT color, adjust, routeMode, matchingOut;
    } cases[] = {
        {1, 1, 3, 0, DMCOLOR_COLOR, 1, 1, 3}, {1, 1, 1, 0, DMCOLOR_COLOR, 1, 1, 1},
        {1, 1, 2, 0, DMCOLOR_COLOR, 1, 1, 1}, {1, 1, 0, 0, DMCOLOR_COLOR, 1, 1, 1},
        {1, 2, 3, 0, DMCOLOR_COLOR, 1, 2, 1}, {1, 2, 3, 1, DMCOLOR_COLOR, 1, 2, 1},
        {1, 2, 1, 2, DMCOLOR_COLOR, 1, 2, 2}, {1, 3, 1, 0, DMCOLOR_COLOR, 1, 0, 2},
        {1, 0, 1, 0, DMCOLOR_COLOR, 0, 0, 0}, {1, 10, 1, 0, DMCOLOR_COLOR, 0, 0, 0},
        {0, 1, 1, 0, DMCOLOR_MONOCHROME, 1, 0, 2}, {8, 3, 1, 2, DMCOLOR_MONOCHROME, 1, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", page " << c.ui << ", matching " << c.matching
                                        << ", route " << c.route);
        // ColorAdjustOn and ColorRouteMode start at 7, a value no case expects, so a passing case
        // shows that they were worked out and not copied from the block.
        BlockPtr block = Block({{S::ColorMode, c.mode}, {S::ColorModeUi, c.ui}, {S::ColorMatching, c.matching},
                                {S::ColorRoute, c.route}, {S::ColorAdjustOn, 7}, {S::ColorRouteMode, 7}});
        auto holder = Devmode({});
        SettingBlockToDevmode(printer_, info_, block.get(), holder.get());
        // The DEVMODE's ColorMode is only 0 or 1 here: the block's mode 8 comes back as 0, like
        // mode 0.
        ExpectDevmode(*holder, {{S::Color, c.color}, {S::ColorMode, c.mode == 1 ? 1 : 0}, {S::ColorAdjustOn, c.adjust},
                                {S::ColorRouteMode, c.routeMode}, {S::ColorMatching, c.matchingOut}});
    }
}

TEST_F(DevmodeBlockHooks, BindingQualityAndScaleOfTheDevmode)
{
    const PlantedInfo resolution{kQualityAsResolution, 1};
    const PlantedInfo driverScaling{PrinterInfoId::DriverScaling, 1};
    // The driver takes over scaling only when the printer information and ScaleByDriver are both
    // set. Then dmScale is 100 with its field flag off, and the percent is kept apart: 80 with
    // scaling on, 100 with it off. If either is absent, dmScale itself carries the 80. In the
    // collation case the Ui values win over the plain ones, so FineScreenUi 1 overrides FineScreen
    // 0.
    const struct {
        const char* name;
        std::vector<PlantedInfo> infos;
        Values block;
        Values expected;
    } cases[] = {
        {"binding of normal pages", {}, {{S::LayoutKind, 0}},
         {{S::BindingPosition, 18}, {S::BindingMargin, 50}}},
        {"binding of a booklet", {}, {{S::LayoutKind, 1}}, {{S::BindingPosition, 16}, {S::BindingMargin, 70}}},
        {"the mode as dmPrintQuality", {}, {{S::PrintMode, model_test::kMode1200}},
         {{S::PrintQuality, model_test::kMode1200}}},
        {"the mode's resolution", {resolution}, {{S::PrintMode, model_test::kMode1200}}, {{S::PrintQuality, 1200}}},
        {"collation and the UI values", {}, {{S::CollateCopies, 0}, {S::FineScreenUi, 1}, {S::BlackOverprintUi, 2},
                                            {S::SpoolAllUi, 0}, {S::FineScreen, 0}, {S::BlackOverprint, 0}},
         {{S::Collate, 0}, {S::FineScreen, 1}, {S::BlackOverprint, 2}, {S::SpoolAll, 0}}},
        {"scale percent", {}, {{S::ScalingOn, 1}, {S::ScalePercent, 80}, {S::ScaleByDriver, 1}},
         {{S::Scale, 80}, {S::FieldScale, 1}}},
        {"the driver scales, scaling on", {driverScaling}, {{S::ScalingOn, 1}, {S::ScalePercent, 80}, {S::ScaleByDriver, 1}},
         {{S::Scale, 100}, {S::FieldScale, 0}, {S::ScalePercent, 80}}},
        {"the driver scales, scaling off", {driverScaling}, {{S::ScalePercent, 80}, {S::ScaleByDriver, 1}},
         {{S::Scale, 100}, {S::FieldScale, 0}, {S::ScalePercent, 100}}},
        {"driver scaling not chosen", {driverScaling}, {{S::ScalingOn, 1}, {S::ScalePercent, 80}},
         {{S::Scale, 80}, {S::FieldScale, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comes before Block(), which builds its block from a view of the definitions and would
        // otherwise use those of the previous case.
        Model(c.infos);
        BlockPtr block = Block(c.block);
        auto holder = Devmode({});
        SettingBlockToDevmode(printer_, info_, block.get(), holder.get());
        ExpectDevmode(*holder, c.expected);
    }
}

// A DEVMODE whose values agree with the model's rules comes back byte for byte.
TEST_F(DevmodeBlockHooks, DevmodeToBlockToDevmodeKeepsTheSettings)
{
    // With this information dmPrintQuality holds the resolution, which is why the list below pairs
    // kMode600 with a PrintQuality of 600.
    Model({{kQualityAsResolution, 1}});
    // Each derived value has to match what the translation computes, or the byte comparison fails.
    // Four pages per sheet need selection 4, a percent of 150 with scaling on needs Scale 150 and
    // its field flag, and ColorMode 0 needs adjustment 1, route mode 0 and matching 2. When
    // changing one value, change those that depend on it too.
    const Values plain = {
        {S::Copies, 3}, {S::Duplex, 2}, {S::JobType, 1}, {S::KeepJob, 1}, {S::PagesPerSheet, 4},
        {S::LayoutSelection, 4}, {S::NupColumns, 2}, {S::NupRows, 2}, {S::Collate, 0}, {S::CollateCopies, 0},
        {S::ScalingOn, 1}, {S::FieldScale, 1}, {S::ScalePercent, 150}, {S::Scale, 150}, {S::ColorMode, 0},
        {S::Color, DMCOLOR_MONOCHROME}, {S::ColorAdjustOn, 1}, {S::ColorRouteMode, 0}, {S::ColorMatching, 2},
        {S::ColorModeUi, 10}, {S::PrintMode, model_test::kMode600}, {S::PrintQuality, 600},
        {S::BindingPosition, 18}, {S::BindingMargin, 50}, {S::DefaultSource, 15},
    };
    auto original = Devmode(plain);
    ASSERT_EQ(1, original->SetString(SettingId::WatermarkText, u"Secret"));
    BlockPtr block = ToBlock(*original);
    EXPECT_EQ(std::u16string(u"Secret"), GetSettingString(block.get(), static_cast<INT>(SettingId::WatermarkText)));
    // The target is a second DEVMODE of the defaults, so every value that differs from them has to
    // arrive through the block.
    auto back = Devmode({});
    SettingBlockToDevmode(printer_, info_, block.get(), back.get());
    // The size covers the public part and the driver's private part behind it. The assertion that
    // both sizes agree comes first, since memcmp reads that many bytes from each buffer.
    const DWORD size = original->devmode->dmSize + original->devmode->dmDriverExtra;
    ASSERT_EQ(size, static_cast<DWORD>(back->devmode->dmSize + back->devmode->dmDriverExtra));
    EXPECT_EQ(0, std::memcmp(original->devmode, back->devmode, size));
    // Reading by id names the setting that differs, which the byte comparison cannot do.
    ExpectDevmode(*back, plain);
}
