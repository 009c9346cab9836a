// The model's device-option hooks and helpers through the host spooler: options
// to a block and back, long string options, installed trays and Letter countries.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/database/definition_views.h"
#include "common/devmode/private_devmode.h"
#include "common/devmode/setting_block.h"
#include "common/services/memory.h"
#include "common/stores/devopt_store.h"
#include "host/testing.h"
#include "tests/support/driver_fixture.h"
#include "ui/features/feature_hooks.h"
#include "ui/features/model_hooks.h"

namespace {

// Device options of every kind the hooks move, one not held in blocks, and an input bin.
constexpr const char* kDefinitions = R"(<?xml version="1.0" encoding="UTF-8"?>
<FunctionDefinition>
  <FunctionInfo count="6">
    <FunctionData id="13" nameid="1"><DataClass>0</DataClass><DataMode>0</DataMode><Value type="short">7</Value><DataSize>4</DataSize><ConstantList><DataList count="2"><Value>7</Value><Value>15</Value></DataList></ConstantList></FunctionData>
    <FunctionData id="65537" nameid="1"><DataClass>1</DataClass><DataMode>0</DataMode><Value type="int">2</Value><DataSize>4</DataSize></FunctionData>
    <FunctionData id="65538" nameid="1"><DataClass>1</DataClass><DataMode>0</DataMode><Value type="short">-2</Value><DataSize>4</DataSize></FunctionData>
    <FunctionData id="65552" nameid="1"><DataClass>1</DataClass><DataMode>0</DataMode><Value type="string">abc</Value><DataSize>700</DataSize></FunctionData>
    <FunctionData id="65553" nameid="1"><DataClass>1</DataClass><DataMode>1</DataMode><Value type="int">9</Value><DataSize>4</DataSize></FunctionData>
    <FunctionData id="65554" nameid="1"><DataClass>1</DataClass><DataMode>4</DataMode><Value type="int">9</Value><DataSize>4</DataSize></FunctionData>
  </FunctionInfo>
</FunctionDefinition>
)";

// The one entry must name the file that SetUp writes the definitions to, TFD.XML.
constexpr const char* kFileList = R"(<?xml version="1.0" encoding="UTF-8"?>
<FileList><DriverName>ZBN36 Colour Laser</DriverName><ModuleName>T</ModuleName><Destination>TData</Destination>
<Files count="1"><File kind="4" location="1">TFD.XML</File></Files></FileList>
)";

// These are the decimal ids of kDefinitions in hexadecimal: 0x10001 is 65537, 0x10002 is 65538,
// 0x10010 is 65552 and 0x10012 is 65554.
constexpr INT kTrays = 0x10001;
constexpr INT kShortOption = 0x10002;
constexpr INT kStringOption = 0x10010;
constexpr INT kDevmodeOnly = 0x10012;

// Blocks from BuildSettingBlock are given back with MemFree, so a plain unique_ptr, which would
// use delete, does not fit them.
struct BlockFree {
    void operator()(SettingBlock* block) const { MemFree(block); }
};
using BlockPtr = std::unique_ptr<SettingBlock, BlockFree>;

class ModelHooksTest : public DriverTest {
protected:
    // Both files are written before the driver that names them is added, and the tests then open
    // their stores and views on the resulting printer_ and info_.
    void SetUp() override
    {
        DriverTest::SetUp();
        WriteDriverFile(u"TFD.XML", kDefinitions);
        WriteDriverFile(u"T.XML", kFileList);
        AddDriverAndPrinter(u"T.XML");
    }
    DWORD ReadDword(DevOptStore& store, INT id)
    {
        DWORD value = 0;
        DWORD size = sizeof(value);
        store.Get(id, &value, &size);
        return value;
    }
};

}  // namespace

TEST_F(ModelHooksTest, DeviceOptionsRoundTripThroughABlock)
{
    DevOptStore store(printer_, info_);
    ASSERT_NE(nullptr, store.View());
    // The block is built from the store's own view, so it starts with the defaults of
    // kDefinitions: 2 trays, -2 and "abc". Each value set below differs from its default.
    BlockPtr block(BuildSettingBlock(store.View(), kCategoryDeviceOption, 0));
    ASSERT_NE(nullptr, block);
    ASSERT_EQ(1, SetSettingDword(block.get(), kTrays, 4));
    // This is -16 as 32 bits. The option is a short, so the value must come back sign-extended
    // rather than as 0xFFF0.
    ASSERT_EQ(1, SetSettingDword(block.get(), kShortOption, 0xFFFFFFF0u));
    ASSERT_EQ(1, SetSettingString(block.get(), kStringOption, u"Finisher"));
    SettingBlockToDeviceOptions(printer_, nullptr, block.get(), &store);

    // A fresh block with the defaults receives what the printer data now holds.
    BlockPtr back(BuildSettingBlock(store.View(), kCategoryDeviceOption, 0));
    ASSERT_NE(nullptr, back);
    // Still the default, which shows that the 4 read after the next call comes from the printer
    // data and not from building the block.
    EXPECT_EQ(2u, GetSettingDword(back.get(), kTrays));
    DeviceOptionsToSettingBlock(printer_, nullptr, &store, back.get());
    EXPECT_EQ(4u, GetSettingDword(back.get(), kTrays));
    EXPECT_EQ(0xFFFFFFF0u, GetSettingDword(back.get(), kShortOption));
    ASSERT_NE(nullptr, GetSettingString(back.get(), kStringOption));
    EXPECT_EQ(std::u16string(u"Finisher"), GetSettingString(back.get(), kStringOption));
    // Written without the terminator.
    WCHAR name[kDevOptNameChars];
    DevOptValueName(kStringOption, name);
    DWORD type = 0;
    DWORD needed = 0;
    // With no buffer the call only reports the size: the 8 characters of "Finisher" take 16 bytes,
    // and a terminator would make it 18.
    GetPrinterDataW(printer_, name, &type, nullptr, 0, &needed);
    EXPECT_EQ(16u, needed);
}

TEST_F(ModelHooksTest, OptionsNotHeldInBlocksOrTheDevmodeStayAlone)
{
    DevOptStore store(printer_, info_);
    BlockPtr block(BuildSettingBlock(store.View(), kCategoryDeviceOption, 0));
    ASSERT_NE(nullptr, block);
    // DataMode bit 2 keeps the option in the block but out of the device-option reads.
    ASSERT_NE(nullptr, FindSettingEntry(block.get(), kDevmodeOnly));
    // 0x10011 is 65553, whose DataMode is 1; it gets no entry in the block at all, while DataMode
    // 4 above does.
    EXPECT_EQ(nullptr, FindSettingEntry(block.get(), 0x10011));
    DWORD stored = 5;
    // The printer data now holds 5 against the default of 9, so a read that took this option in
    // would show up as 5 below.
    ASSERT_TRUE(store.Set(kDevmodeOnly, &stored, sizeof(stored)));
    DeviceOptionsToSettingBlock(printer_, nullptr, &store, block.get());
    EXPECT_EQ(9u, GetSettingDword(block.get(), kDevmodeOnly));
}

// A stored string longer than the first scratch is read whole, through the size query.
TEST_F(ModelHooksTest, LongStringOptionGrowsTheScratch)
{
    // 650 characters take 1300 bytes, or 1302 with the terminator, and stay within the 700 that
    // kDefinitions gives as the option's DataSize.
    std::u16string text(650, u'x');
    WCHAR name[kDevOptNameChars];
    DevOptValueName(kStringOption, name);
    // The value is planted in the printer data directly, not through the store. The byte range
    // ends one character past the text so that the terminator is stored too.
    ASSERT_TRUE(host::SetPrinterDataForTest(kPrinterName, name, REG_SZ,
        std::vector<BYTE>(reinterpret_cast<const BYTE*>(text.c_str()),
                          reinterpret_cast<const BYTE*>(text.c_str() + text.size() + 1))));
    DevOptStore store(printer_, info_);
    BlockPtr block(BuildSettingBlock(store.View(), kCategoryDeviceOption, 0));
    ASSERT_NE(nullptr, block);
    DeviceOptionsToSettingBlock(printer_, nullptr, &store, block.get());
    ASSERT_NE(nullptr, store.scratch);
    // 1400 bytes are 700 characters, enough for the 650 stored and their terminator.
    EXPECT_GE(store.scratchChars * sizeof(WCHAR), 1400u);
    ASSERT_NE(nullptr, GetSettingString(block.get(), kStringOption));
    EXPECT_EQ(text, GetSettingString(block.get(), kStringOption));
}

TEST_F(ModelHooksTest, InputBinAvailableByOptionListOrInstalledTrays)
{
    DefinitionView view(printer_, info_);
    DevOptStore store(printer_, info_);
    // Bins 7 and 15 are in the constant list of setting 13. The others depend on the tray count: 2
    // trays reach up to bin 259 and 3 up to 260, which is 257 plus the count, but 9 trays stop at
    // 262, as 5 would. Bin 1 needs a count above 0.
    struct Case {
        INT trays;   // -1: no printer-data value (the default 2)
        SHORT bin;
        BOOL available;
    } cases[] = {
        {-1, 7, TRUE}, {-1, 15, TRUE}, {-1, 1, TRUE}, {-1, 259, TRUE}, {-1, 260, FALSE},
        {3, 260, TRUE}, {3, 261, FALSE}, {0, 1, FALSE}, {9, 262, TRUE}, {9, 263, FALSE}, {-5, 1, FALSE},
    };
    // All rows share one store and a count once set stays there, so the rows that rely on the
    // default have to come before the first one that sets a count.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.trays << " trays, bin " << c.bin);
        if (c.trays != -1) {
            // The cast keeps the bits of -5, which the hook has to treat as no trays, not as a
            // huge count.
            DWORD trays = static_cast<DWORD>(c.trays);
            ASSERT_TRUE(store.Set(kTrays, &trays, sizeof(trays)));
        }
        DEVMODEW devmode = {};
        devmode.dmSize = sizeof(devmode);
        // The field bit marks dmDefaultSource as set; without it the bin in the structure does not
        // count as given.
        devmode.dmFields = DM_DEFAULTSOURCE;
        devmode.dmDefaultSource = c.bin;
        DevmodeAccessor accessor(&view, &devmode);
        // 13 is the id of the input bin setting in kDefinitions, the one with the constant list.
        EXPECT_EQ(c.available, IsInputBinAvailable(&view, &store, &accessor, 13));
    }
}

TEST(IsLetterCountry, CountryTable)
{
    // The country is state of the host, not of a fixture, so it is reset before the test and again
    // after it to keep the last row's country from reaching other tests.
    host::ResetHost();
    // Several rows sit on both sides of an edge: 500 and 508 are refused while 501 and 507 are
    // accepted, and 52 is accepted while 53 is not.
    struct Case {
        int country;
        BOOL letter;
    } cases[] = {
        {1, TRUE}, {2, TRUE}, {49, FALSE}, {51, TRUE}, {52, TRUE}, {53, FALSE}, {54, TRUE}, {55, FALSE},
        {56, TRUE}, {57, TRUE}, {58, TRUE}, {81, FALSE}, {500, FALSE}, {501, TRUE}, {507, TRUE},
        {508, FALSE}, {591, TRUE}, {592, FALSE}, {593, TRUE}, {595, TRUE}, {597, FALSE}, {598, TRUE},
    };
    for (const Case& c : cases) {
        host::SetUserCountry(c.country);
        // The comparison is with TRUE itself, so another nonzero result would fail; the country is
        // printed because the loop sets no trace.
        EXPECT_EQ(c.letter, IsLetterCountry()) << c.country;
    }
    host::ResetHost();
}
