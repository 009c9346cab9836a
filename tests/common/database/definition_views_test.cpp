// Views over a driver node filled here by the reader: lookups, defaults,
// iteration and the two one-time passes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/database/definition_views.h"
#include "common/database/driver_data.h"
#include "common/database/function_definition_reader.h"
#include "common/database/hook_registry.h"
#include "common/services/memory.h"
#include "tests/support/sax_feeder.h"

namespace {

// Fixture that feeds SAX events to the real reader and puts the resulting node into the global
// driver list, so views built with a null printer handle find it by driver name alone. The handler
// and hook registries are process-wide, and they are cleared on both sides of a test so that no
// registration leaks into the next one.
class Views : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearRegistries();
        // Zeroed memory matters: the reader starts with empty counts and null pointers.
        node_ = static_cast<DriverData*>(MemAlloc(GMEM_ZEROINIT, sizeof(DriverData)));
        lstrcpynW(node_->fileList.driverName, kDriver, 260);
        // The name points into the node's own buffer, so it lives exactly as long as the node.
        node_->name = node_->fileList.driverName;
        FunctionDefinitionReader reader(node_);
        ASSERT_EQ(S_OK, reader.startDocument());
        Start(reader, u"FunctionDefinition");
        Fill(reader);
        End(reader, u"FunctionDefinition");
        ASSERT_EQ(S_OK, reader.endDocument());
        // Pushed at the head of the list once it is completely filled. From here on the list holds
        // the node, and FreeAllDriverData releases it in TearDown.
        node_->next = g_driverDataList;
        g_driverDataList = node_;
        info_.pDriverName = const_cast<LPWSTR>(kDriver);
    }
    void TearDown() override
    {
        FreeAllDriverData();
        ClearRegistries();
    }

    // Emits one setting definition. The type attribute decides how the reader interprets the value
    // text, so the same digits can give different defaults.
    static void Definition(ISAXContentHandler& r, int id, int dataClass, const char16_t* type, const std::u16string& value)
    {
        Start(r, u"FunctionData", {{u"id", Number(id)}});
        Leaf(r, u"DataClass", Number(dataClass));
        Leaf(r, u"Value", value, {{u"type", type}});
        End(r, u"FunctionData");
    }

    // Emits one control with the settings it shows. The count attribute comes from the vector's
    // size, so repeated settings are counted as well.
    static void Control(ISAXContentHandler& r, int id, int type, std::vector<int> settings)
    {
        Start(r, u"ResourceData", {{u"id", Number(id)}});
        Leaf(r, u"ControlTypeID", Number(type));
        Start(r, u"FunctionID", {{u"count", Number(static_cast<int>(settings.size()))}});
        for (int s : settings)
            Leaf(r, u"Value", Number(s));
        End(r, u"FunctionID");
        End(r, u"ResourceData");
    }

    void Fill(ISAXContentHandler& r)
    {
        Start(r, u"FunctionInfo", {{u"count", u"5"}});
        // Settings 8 and 9 carry the same text under a signed and an unsigned type, which
        // separates the two conversions.
        Definition(r, 8, 0, u"short", u"65534");
        Definition(r, 9, 0, u"ushort", u"65534");
        Definition(r, 69, 0, u"string", u"abc");
        Definition(r, 0x10001, 1, u"int", u"-7");
        Definition(r, 0x20001, 2, u"bool", u"true");
        End(r, u"FunctionInfo");
        Start(r, u"PrinterInfo", {{u"count", u"2"}});
        // Id 65535 is the 16-bit form of -1. Each value is twice its id, so 44 holds 88.
        for (int id : {44, 65535}) {
            Start(r, u"SupportData", {{u"id", Number(id)}});
            Leaf(r, u"Value", Number(id * 2), {{u"type", u"int"}});
            End(r, u"SupportData");
        }
        End(r, u"PrinterInfo");
        Start(r, u"ResourceInfo", {{u"count", u"5"}});
        // Setting 8 is listed twice for one control, which must still give a single dependent.
        Control(r, 1001, 3, {8, 8});
        Control(r, 1002, 3, {8, 9});
        Control(r, 0x412, 5, {0});
        Control(r, 1500, 7, {99});   // a setting without a definition
        Control(r, 0, 3, {69});
        End(r, u"ResourceInfo");
        Start(r, u"FixedDataSetList", {{u"count", u"3"}});
        // Record ids are multiples of three, which leaves gaps for failed lookups. The value
        // encodes both set and record: record 4 of set 10 has id 12 and value 4 + 1000 = 1004.
        for (int set : {9, 10, 11}) {
            Start(r, u"FixedDataSet", {{u"id", Number(set)}, {u"count", Number(set)}, {u"structid", u"2"}});
            for (int record = 1; record <= set; ++record) {
                Start(r, u"FixedData", {{u"id", Number(record * 3)}});
                Leaf(r, u"Value", Number(record + set * 100), {{u"type", u"int"}});
                End(r, u"FixedData");
            }
            End(r, u"FixedDataSet");
        }
        End(r, u"FixedDataSetList");
    }

    static constexpr const char16_t* kDriver = u"Planted Driver";
    DriverData* node_ = nullptr;
    PRINTER_INFO_2W info_{};
};

}  // namespace

TEST_F(Views, DefaultsAndFind)
{
    DefinitionView view(nullptr, &info_);
    struct Row { INT id; INT value; };
    // As a signed 16-bit number 65534 becomes 65534 - 65536 = -2, while the unsigned type keeps
    // it. A text default and an unknown id both read as 0, so a 0 does not prove that the setting
    // exists.
    const Row rows[] = {{8, -2}, {9, 65534}, {69, 0}, {0x10001, -7}, {0x20001, 1}, {12345, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(row.value, view.GetDefault(row.id));
    }
    FunctionData* eight = view.Find(8);
    ASSERT_NE(nullptr, eight);
    EXPECT_EQ(nullptr, view.Find(7));
    EXPECT_EQ(eight, view.Find(8));   // the last hit is still right after a miss
    EXPECT_EQ(nullptr, DefinitionView(nullptr, nullptr).Find(8));
}

TEST_F(Views, NextByDataClass)
{
    DefinitionView view(nullptr, &info_);
    int all = 0;
    // Class -1 matches every definition. At the end Next returns NULL and keeps doing so instead
    // of starting over.
    while (view.Next(-1) != nullptr)
        ++all;
    EXPECT_EQ(5, all);
    EXPECT_EQ(nullptr, view.Next(-1));
    // The position belongs to the view, and the first one is used up, so a new view is needed to
    // iterate again.
    DefinitionView fresh(nullptr, &info_);
    FunctionData* device = fresh.Next(1);
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(0x10001, device->id);
    EXPECT_EQ(nullptr, fresh.Next(1));
}

TEST_F(Views, ControlAndPrinterInfoKeys)
{
    ResourceView resources(nullptr, &info_);
    // Controls match on the low 16 bits: 0x10412 & 0xFFFF = 0x412. Definitions differ, since
    // 0x10001 is found there under its full id.
    ASSERT_NE(nullptr, resources.Find(0x10412));
    EXPECT_EQ(0x412, resources.Find(0x10412)->id);
    EXPECT_EQ(nullptr, resources.Find(1003));
    PrinterInfoView printerInfo(nullptr, &info_);
    // The same 16-bit rule turns -1 into 0xFFFF, which is 65535.
    ASSERT_NE(nullptr, printerInfo.Find(-1));
    EXPECT_EQ(65535, printerInfo.Find(-1)->id);
    EXPECT_EQ(88, printerInfo.Find(44)->value.number);
}

TEST_F(Views, DependentsAreBuiltOnce)
{
    DefinitionView definitions(nullptr, &info_);
    ResourceView resources(nullptr, &info_);
    // The pass goes through the controls and records them on the settings they show. Setting 8
    // gets 1001 once despite its double entry, then 1002.
    EXPECT_TRUE(definitions.BuildDependents(&resources));
    FunctionData* eight = definitions.Find(8);
    ASSERT_EQ(2u, eight->dependentCount);
    EXPECT_EQ(1001u, eight->dependents[0]);
    EXPECT_EQ(1002u, eight->dependents[1]);
    EXPECT_EQ(1u, definitions.Find(9)->dependentCount);
    EXPECT_EQ(0u, definitions.Find(69)->dependentCount);   // only control 0 shows it
    // False means that the lists were already built. A second run that appended again would double
    // the counts.
    EXPECT_FALSE(definitions.BuildDependents(&resources));
    EXPECT_EQ(2u, eight->dependentCount);
}

namespace {
// The three handlers are not called here; only their addresses are compared. Different return
// values keep the bodies distinct, so a linker that folds identical functions cannot merge them.
LRESULT CALLBACK First(HWND, UINT, WPARAM, LPARAM) { return 1; }
LRESULT CALLBACK Second(HWND, UINT, WPARAM, LPARAM) { return 2; }
LRESULT CALLBACK ForType(HWND, UINT, WPARAM, LPARAM) { return 3; }
}  // namespace

TEST_F(Views, HandlersBindByIdThenType)
{
    ASSERT_TRUE(RegisterControlHandler(1001, First));
    // Registering a key again succeeds and replaces the earlier handler, for ids as well as for
    // types.
    ASSERT_TRUE(RegisterControlHandler(1001, Second));
    ASSERT_TRUE(RegisterControlTypeHandler(3, First));
    ASSERT_TRUE(RegisterControlTypeHandler(3, ForType));
    EXPECT_FALSE(RegisterControlHandler(1, nullptr));
    ResourceView resources(nullptr, &info_);
    // Control 1001 also has type 3, so it shows that a handler for the id wins over one for the
    // type.
    EXPECT_TRUE(resources.BindHandlers());
    EXPECT_EQ(&Second, resources.Find(1001)->handler);    // the later registration
    EXPECT_EQ(&ForType, resources.Find(1002)->handler);   // by control type
    EXPECT_EQ(nullptr, resources.Find(0x412)->handler);   // nothing registered
    EXPECT_EQ(nullptr, resources.Find(0)->handler);       // id 0 never gets one
    EXPECT_TRUE(resources.BindHandlers());
}

TEST_F(Views, FixedSetsAroundTheSearchLimit)
{
    FixedDataView view(nullptr, &info_);
    // Nothing is found until a set is selected, although record 3 exists in all three sets.
    EXPECT_EQ(nullptr, view.Find(3));
    for (int set : {9, 10, 11}) {
        SCOPED_TRACE(set);
        ASSERT_TRUE(view.SelectSet(set));
        EXPECT_EQ(2u, view.StructId());
        for (int record = 1; record <= set; ++record) {
            // The record comes back as raw bytes with the value at offset 4. Copying it out avoids
            // any assumption about alignment.
            const BYTE* found = view.Find(record * 3);
            ASSERT_NE(nullptr, found) << record;
            INT value;
            std::memcpy(&value, found + 4, 4);
            EXPECT_EQ(record + set * 100, value);
            // One above a multiple of three is no record id. For the last record this also probes
            // past the highest id: 34 in set 11.
            EXPECT_EQ(nullptr, view.Find(record * 3 + 1));
        }
    }
    EXPECT_FALSE(view.SelectSet(12));
    EXPECT_EQ(11, view.SetId());   // the earlier selection stays
    // Asking for an unknown set directly gives a view with no selection, since there is no earlier
    // one to keep.
    EXPECT_EQ(nullptr, FixedDataView::ForSet(nullptr, &info_, 12).Selected());
}

namespace {
// Global because the hook has no context argument for the test. It has to be reset before use.
int g_hookCalls = 0;
// Runs once per definition and changes a single default, so both the number of calls and the
// effect can be checked.
LONG_PTR RaiseDefaults(HANDLE, PRINTER_INFO_2W*, Arena*, FunctionData* record, INT count, FunctionData* first)
{
    ++g_hookCalls;
    if (record->id == 0x10001)
        record->defaultValue.number = 42;
    return 0;
}
}  // namespace

TEST_F(Views, DefinitionHooksRunOnceBeforeAnyRead)
{
    // The hook must be registered before the first view is used, because the pass is not repeated
    // for later views.
    ASSERT_TRUE(RegisterHookSlot<HookSlot::DefinitionDefaults>({RaiseDefaults}));
    g_hookCalls = 0;
    DefinitionView first(nullptr, &info_);
    // The hook's 42 is seen instead of the -7 that was read. The count of five matches the five
    // definitions.
    EXPECT_EQ(42, first.GetDefault(0x10001));
    EXPECT_EQ(5, g_hookCalls);
    DefinitionView second(nullptr, &info_);
    EXPECT_EQ(5, g_hookCalls);
}

// Both limits count characters including the terminator, and the smaller one wins: size 5 leaves
// "Conf", and a slot of 4 leaves "Con". Size 0 sets no limit of its own, while size 1 has room for
// the terminator alone.
TEST(CopyStringDefault, CutAtDataSizeAndSlot)
{
    WCHAR text[] = u"Confidential";
    FunctionData definition{};
    definition.type = static_cast<UINT>(SettingType::String);
    definition.defaultValue.text = text;
    struct Row { UINT dataSize; UINT slot; const char16_t* result; };
    const Row rows[] = {{0, 32, u"Confidential"}, {5, 32, u"Conf"}, {32, 4, u"Con"}, {1, 8, u""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dataSize);
        definition.dataSize = row.dataSize;
        // One element more than the slot acts as a guard. It must still hold '#' afterwards, or
        // the copy wrote past the end.
        std::vector<WCHAR> slot(row.slot + 1, u'#');
        CopyStringDefault(definition, slot.data(), row.slot);
        EXPECT_EQ(std::u16string(row.result), std::u16string(slot.data()));
        EXPECT_EQ(u'#', slot[row.slot]);
    }
}
