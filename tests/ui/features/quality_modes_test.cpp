// The quality-mode lookups over a driver's fixed-data set 7, and the resolution order.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/driver_fixture.h"
#include "ui/features/quality_modes.h"

namespace {

// The record ids are the modes asked for below and the int values are the codes the lookups
// translate. Record 20 holds 13 and reads as 1200 dpi with 1 level; record 23 holds 7 and reads as
// 600 dpi with 32 levels.
constexpr const char* kDefinitions = R"(<?xml version="1.0" encoding="UTF-8"?>
<FunctionDefinition>
  <FunctionInfo count="1">
    <FunctionData id="204" nameid="1"><DataClass>0</DataClass><DataMode>0</DataMode><Value type="short">20</Value><DataSize>4</DataSize></FunctionData>
  </FunctionInfo>
  <FixedDataSetList count="1">
    <FixedDataSet id="7" count="5" structid="2">
      <FixedData id="20"><Value type="int">13</Value></FixedData>
      <FixedData id="21"><Value type="int">2</Value></FixedData>
      <FixedData id="22"><Value type="int">99</Value></FixedData>
      <FixedData id="23"><Value type="int">7</Value></FixedData>
      <FixedData id="24"><Value type="int">0</Value></FixedData>
    </FixedDataSet>
  </FixedDataSetList>
</FunctionDefinition>
)";

constexpr const char* kFileList = R"(<?xml version="1.0" encoding="UTF-8"?>
<FileList><DriverName>ZBN36 Colour Laser</DriverName><ModuleName>T</ModuleName><Destination>TData</Destination>
<Files count="1"><File kind="4" location="1">TFD.XML</File></Files></FileList>
)";

class QualityModesTest : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        WriteDriverFile(u"TFD.XML", kDefinitions);
        WriteDriverFile(u"T.XML", kFileList);
        // T.XML lists TFD.XML as its kind 4 file, so both must be on disk before the driver is
        // added.
        AddDriverAndPrinter(u"T.XML");
    }
};

}  // namespace

TEST_F(QualityModesTest, ModesByTheirRecordsCode)
{
    // Without printer information each lookup would give the fallback, so the table below would
    // prove nothing.
    ASSERT_NE(nullptr, info_);
    struct Case {
        INT mode;
        SHORT dpi;
        SHORT levels;
    } cases[] = {
        {20, 1200, 1}, {21, 300, 2}, {23, 600, 32}, {24, 300, 1},
        {22, 600, 1},  // unknown code
        {25, 600, 1},  // no record
    };
    // Code 0 (mode 24) is a known code with its own 300 dpi; only an unknown code or a missing
    // record gives 600 dpi and 1 level.
    for (const Case& c : cases) {
        EXPECT_EQ(c.dpi, GetQualityModeDpi(printer_, info_, c.mode)) << c.mode;
        EXPECT_EQ(c.levels, GetQualityModeLevels(printer_, info_, c.mode)) << c.mode;
    }
    // The set is read only with printer information.
    EXPECT_EQ(600, GetQualityModeDpi(printer_, nullptr, 20));
    // Mode 23 has 32 levels when the set is read, so the 1 here can only be the fallback.
    EXPECT_EQ(1, GetQualityModeLevels(printer_, nullptr, 23));
}

TEST(CompareResolutionPairs, AscendingByX)
{
    LONG pairs[][2] = {{600, 1}, {300, 9}, {1200, 0}, {300, 2}};
    // qsort keeps no order among equal elements, so only the X values are checked afterwards, not
    // which 300 comes first.
    std::qsort(pairs, 4, sizeof(pairs[0]), CompareResolutionPairs);
    EXPECT_EQ(300, pairs[0][0]);
    EXPECT_EQ(300, pairs[1][0]);
    EXPECT_EQ(600, pairs[2][0]);
    EXPECT_EQ(1200, pairs[3][0]);
    LONG a[2] = {5, 1}, b[2] = {5, 7}, c[2] = {6, 0};
    // The second numbers differ (1 and 7), yet the pairs compare equal.
    EXPECT_EQ(0, CompareResolutionPairs(a, b));
    EXPECT_EQ(-1, CompareResolutionPairs(a, c));
    EXPECT_EQ(1, CompareResolutionPairs(c, a));
}
