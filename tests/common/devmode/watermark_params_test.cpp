// The watermark record as both libraries exchange it: the byte layout, the
// builder's widths and cuts, and the bytes it must leave alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/devmode/watermark_params.h"
#include "tests/support/driver_fixture.h"

namespace {

// The watermark settings with wider string capacities than the model's, so the
// record's own cuts show.
constexpr const char* kDefinitions = R"(<?xml version="1.0" encoding="UTF-8"?>
<FunctionDefinition>
  <FunctionInfo count="16">
    <FunctionData id="153" nameid="1"><DataClass>0</DataClass><DataMode>0</DataMode><Value type="int">1</Value><DataSize>4</DataSize></FunctionData>
    <FunctionData id="154" nameid="1"><DataClass>0</DataClass><DataMode>0</DataMode><Value type="int">0</Value><DataSize>4</DataSize></FunctionData>
    <FunctionData id="155" nameid="1"><DataClass>0</DataClass><DataMode>0</DataMode><Value type="int">105</Value><DataSize>4</DataSize></FunctionData>
    <FunctionData id="156" nameid="1"><DataClass>0</DataClass><DataMode>0</DataMode><Value type="string">DRAFT</Value><DataSize>80</DataSize></FunctionData>
    <FunctionData id="157" nameid="1"><DataClass>0</DataClass><DataMode>0</DataMode><Value type="string">Arial</Value><DataSize>40</DataSize></FunctionData>
    <FunctionData id="159" nameid="1"><DataClass>0</DataClass><DataMode>0</DataMode><Value type="int">72</Value><DataSize>4</DataSize></FunctionData>
    <FunctionData id="160" nameid="1"><DataClass>0</DataClass><DataMode>0</DataMode><Value type="int">45</Value><DataSize>4</DataSize></FunctionData>
    <FunctionData id="161" nameid="1"><DataClass>0</DataClass><DataMode>0</DataMode><Value type="int">12632256</Value><DataSize>4</DataSize></FunctionData>
    <FunctionData id="162" nameid="1"><DataClass>0</DataClass><DataMode>0</DataMode><Value type="int">0</Value><DataSize>4</DataSize></FunctionData>
    <FunctionData id="163" nameid="1"><DataClass>0</DataClass><DataMode>0</DataMode><Value type="int">0</Value><DataSize>4</DataSize></FunctionData>
    <FunctionData id="164" nameid="1"><DataClass>0</DataClass><DataMode>0</DataMode><Value type="int">0</Value><DataSize>4</DataSize></FunctionData>
    <FunctionData id="165" nameid="1"><DataClass>0</DataClass><DataMode>0</DataMode><Value type="int">400</Value><DataSize>4</DataSize></FunctionData>
    <FunctionData id="166" nameid="1"><DataClass>0</DataClass><DataMode>0</DataMode><Value type="int">1</Value><DataSize>4</DataSize></FunctionData>
    <FunctionData id="268" nameid="1"><DataClass>0</DataClass><DataMode>0</DataMode><Value type="int">0</Value><DataSize>4</DataSize></FunctionData>
    <FunctionData id="269" nameid="1"><DataClass>0</DataClass><DataMode>0</DataMode><Value type="int">0</Value><DataSize>4</DataSize></FunctionData>
    <FunctionData id="313" nameid="1"><DataClass>0</DataClass><DataMode>0</DataMode><Value type="int">0</Value><DataSize>4</DataSize></FunctionData>
  </FunctionInfo>
</FunctionDefinition>
)";
// This list refers to TFD.XML, the name under which SetUp writes the definitions, so the two must
// be changed together.
constexpr const char* kFileList = R"(<?xml version="1.0" encoding="UTF-8"?>
<FileList><DriverName>ZBN36 Colour Laser</DriverName><ModuleName>T</ModuleName><Destination>TData</Destination>
<Files count="1"><File kind="4" location="1">TFD.XML</File></Files></FileList>
)";

// Copies the bytes instead of casting the pointer, which avoids alignment and aliasing trouble at
// arbitrary offsets. The caller must make sure that sizeof(T) bytes follow the offset.
template <typename T>
T At(const BYTE* record, size_t offset)
{
    T value;
    std::memcpy(&value, record + offset, sizeof(T));
    return value;
}

// Reads a fixed field of chars two-byte units and cuts it at the first NUL. If there is no NUL the
// whole field is returned, so a missing terminator shows up as a text that is too long.
std::u16string TextAt(const BYTE* record, size_t offset, size_t chars)
{
    std::u16string text(chars, u'\0');
    std::memcpy(text.data(), record + offset, chars * 2);
    return text.substr(0, text.find(u'\0'));
}

// The range is half open: to itself is not checked, so the end of one field can serve as the start
// of the next.
bool Zero(const BYTE* record, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        if (record[i] != 0)
            return false;
    return true;
}

// The tests read the record through raw offsets instead of struct members, so a changed member
// order or packing fails here even if the code still compiles.
class WatermarkParamsTest : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        // Both files are written before the driver is added under the list's name.
        WriteDriverFile(u"TFD.XML", kDefinitions);
        WriteDriverFile(u"T.XML", kFileList);
        AddDriverAndPrinter(u"T.XML");
        // Given no devmode, the holder starts from the definitions' default values, which the
        // first test expects. The builder needs the accessor that this call sets up.
        ASSERT_TRUE(holder_.Init(printer_, info_, nullptr, DevmodeSource::Defaults));
        ASSERT_NE(nullptr, holder_.accessor);
    }
    // Checks the result as well, so a setting that was refused fails here and not later as a
    // puzzling record value.
    void Set(SettingId id, INT value) { EXPECT_EQ(1, holder_.SetInt(static_cast<INT>(id), value)); }

    DevmodeHolder holder_;
};

}  // namespace

TEST_F(WatermarkParamsTest, DefaultsLandAtTheirOffsets)
{
    WatermarkParams params = {};
    ASSERT_TRUE(BuildWatermarkParams(&holder_, &params));
    const BYTE* r = reinterpret_cast<const BYTE*>(&params);
    EXPECT_EQ(1u, At<DWORD>(r, 0));
    EXPECT_EQ(0u, At<DWORD>(r, 4));
    EXPECT_EQ(72, At<WORD>(r, 8));
    // The angle is signed and the size before it is not, although both are two bytes wide.
    EXPECT_EQ(45, At<SHORT>(r, 10));
    EXPECT_EQ(12632256u, At<DWORD>(r, 12));
    // An Int setting with the value 105, stored as text: 64 characters from 24 fill the record up
    // to 152, where the font name begins.
    EXPECT_EQ(u"105", TextAt(r, 24, 64));      // the selection number as text
    EXPECT_EQ(u"Arial", TextAt(r, 152, 32));
    EXPECT_EQ(u"DRAFT", TextAt(r, 280, 64));
    EXPECT_EQ(400u, At<DWORD>(r, 408));
    EXPECT_EQ(1, r[413]);
    // The font name ends at 152 + 64 = 216 and the text starts at 280. The bytes between belong to
    // no field, as do those from 414 to 483. They are zero here because the record began as zeros;
    // the next test shows that the builder does not write them.
    EXPECT_TRUE(Zero(r, 216, 280));
    EXPECT_TRUE(Zero(r, 414, 484));
    EXPECT_TRUE(Zero(r, 490, 492));
}

TEST_F(WatermarkParamsTest, NumbersAreCutToTheirWidthsStringsToTheirFields)
{
    // One bit more than a WORD can hold, so the low half, 0x2345, should remain. The italic and
    // frame values below use the same trick: 0x101 becomes 1 and 0x10003 becomes 3.
    Set(SettingId::WatermarkSize, 0x12345);
    Set(SettingId::WatermarkAngle, -30);
    Set(SettingId::WatermarkPosX, -1000);
    Set(SettingId::WatermarkPosY, 1000);
    Set(SettingId::WatermarkItalic, 0x101);
    Set(SettingId::WatermarkCharSet, 128);
    Set(SettingId::WatermarkStyle, 7);
    Set(SettingId::WatermarkFrame, 0x10003);
    Set(SettingId::JobInfoItems, 0xABCD);
    // Seventy characters fit the setting's capacity of 80 but not the record's 64. The L at index
    // 62 is the last character that should survive, so a cut that is one too short or too long is
    // noticed.
    std::u16string text(70, u'T');
    text[62] = u'L';
    EXPECT_EQ(1, holder_.SetString(static_cast<INT>(SettingId::WatermarkText), text.c_str()));
    // The longest name a capacity of 40 accepts with its NUL. The record keeps 31 of its
    // characters.
    std::u16string face(39, u'F');
    EXPECT_EQ(1, holder_.SetString(static_cast<INT>(SettingId::WatermarkFont), face.c_str()));

    WatermarkParams params;
    // With a nonzero fill, a byte the builder skipped can be told from one it set to zero.
    std::memset(&params, 0xCC, sizeof(params));   // the caller's content in the untouched ranges
    ASSERT_TRUE(BuildWatermarkParams(&holder_, &params));
    const BYTE* r = reinterpret_cast<const BYTE*>(&params);
    EXPECT_EQ(0x2345, At<WORD>(r, 8));
    EXPECT_EQ(-30, At<SHORT>(r, 10));
    EXPECT_EQ(-1000, At<INT>(r, 16));
    EXPECT_EQ(1000, At<INT>(r, 20));
    EXPECT_EQ(1, r[412]);
    EXPECT_EQ(128, r[413]);
    EXPECT_EQ(7, At<WORD>(r, 484));
    EXPECT_EQ(3, At<WORD>(r, 486));
    EXPECT_EQ(0xABCD, At<WORD>(r, 488));
    EXPECT_EQ(text.substr(0, 63), TextAt(r, 280, 64));   // 63 characters and a NUL
    // The terminator sits in the last unit of the field, at byte 406, and has to be written
    // explicitly, since the fill would otherwise leave 0xCCCC there.
    EXPECT_EQ(0, At<WCHAR>(r, 280 + 63 * 2));
    EXPECT_EQ(face.substr(0, 31), TextAt(r, 152, 32));
    EXPECT_EQ(0, At<WCHAR>(r, 152 + 31 * 2));
    // The first and last byte of each gap, 216 to 279 and 414 to 483. A neighbouring field that
    // runs over, or a builder that clears the whole record first, would alter them.
    for (size_t i : {size_t{216}, size_t{279}, size_t{414}, size_t{483}}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(0xCC, r[i]);
    }
}

TEST(WatermarkParams, NoHolderNoRecord)
{
    WatermarkParams params = {};
    EXPECT_FALSE(BuildWatermarkParams(nullptr, &params));
    // Without Init this holder has no settings to read, so the builder must refuse it just as it
    // refuses a null pointer.
    DevmodeHolder empty;
    EXPECT_FALSE(BuildWatermarkParams(&empty, &params));
    // Both refused calls used the same record, so this one check shows that neither wrote to it
    // before giving up.
    EXPECT_TRUE(Zero(reinterpret_cast<const BYTE*>(&params), 0, sizeof(params)));
}
