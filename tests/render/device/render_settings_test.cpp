// The rendering library's setting services over the installed package and over
// small definition files written here: halftone pattern, resolution table, paper
// geometry, margin records, the DEVMODE source and the watermark write-back.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/paper/paper_info.h"
#include "render/device/render_settings.h"
#include "tests/support/driver_fixture.h"

namespace {

// Set 7 with a code outside the table and a set whose records lack field 1; set 12
// offsets; set 13 two 36-byte margin records; printer infos 4 and 36 (a list).
constexpr const char* kDefinitions = R"(<?xml version="1.0" encoding="UTF-8"?>
<FunctionDefinition>
  <FunctionInfo count="2">
    <FunctionData id="8" nameid="1"><DataClass>0</DataClass><DataMode>0</DataMode><Value type="short">9</Value><DataSize>4</DataSize></FunctionData>
    <FunctionData id="65540" nameid="1"><DataClass>1</DataClass><DataMode>1</DataMode><Value type="int">-1</Value><DataSize>4</DataSize></FunctionData>
  </FunctionInfo>
  <PrinterInfo count="2">
    <SupportData id="4"><Value type="int">1</Value><DataSize>4</DataSize></SupportData>
    <SupportData id="36"><Value type="int" count="3">4</Value><Value type="int">8</Value><Value type="int">32768</Value><DataSize>4</DataSize></SupportData>
  </PrinterInfo>
  <FixedDataSetList count="4">
    <FixedDataSet id="7" count="2" structid="2">
      <FixedData id="-4"><Value type="int">14</Value></FixedData>
      <FixedData id="-3"><Value type="int">99</Value></FixedData>
    </FixedDataSet>
    <FixedDataSet id="10" count="1" structid="1"><FixedData id="600"></FixedData></FixedDataSet>
    <FixedDataSet id="12" count="1" structid="3">
      <FixedData id="9"><Value type="int">10</Value><Value type="int">-20</Value></FixedData>
    </FixedDataSet>
    <FixedDataSet id="13" count="2" structid="11">
      <FixedData id="0"><Value type="int">1</Value><Value type="int">2</Value><Value type="int">3</Value><Value type="int">4</Value><Value type="int">5</Value><Value type="int">6</Value><Value type="int">7</Value><Value type="int">8</Value></FixedData>
      <FixedData id="1"><Value type="int">11</Value><Value type="int">12</Value><Value type="int">13</Value><Value type="int">14</Value><Value type="int">15</Value><Value type="int">16</Value><Value type="int">17</Value><Value type="int">18</Value></FixedData>
    </FixedDataSet>
  </FixedDataSetList>
</FunctionDefinition>
)";
// The driver's file list, written as T.XML. The file names in it must match those that
// UseTestDefinitions writes.
constexpr const char* kFileList = R"(<?xml version="1.0" encoding="UTF-8"?>
<FileList><DriverName>ZBN36 Colour Laser</DriverName><ModuleName>T</ModuleName><Destination>TData</Destination>
<Files count="2"><File kind="4" location="1">TFD.XML</File><File kind="3" location="1">TPS.XML</File></Files></FileList>
)";

// Reads a file of the package source unchanged, in binary mode. A file that cannot be opened gives
// an empty string and no error, so a wrong name shows up only later in the test.
std::string PackageFile(const char* name)
{
    std::ifstream in(std::string(ZBN36_PACKAGE_SOURCE_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test picks its data: InstallPackage for the real package, or UseTestDefinitions for the
// small definitions above, whose odd records the package need not contain.
class RenderSettings : public DriverTest {
protected:
    void UseTestDefinitions()
    {
        WriteDriverFile(u"TFD.XML", kDefinitions);
        // The definitions above hold no papers, so the tests that look up paper 9 or 11 rely on
        // this file from the package.
        WriteDriverFile(u"TPS.XML", PackageFile("ZBN36PS.XML"));
        WriteDriverFile(u"T.XML", kFileList);
        // Comes last, because the driver is added from the list and the files just written.
        AddDriverAndPrinter(u"T.XML");
    }
};

}  // namespace

TEST(ResolutionModes, TableRowsByCode)
{
    // Goes through all codes below the count, so a row that is missing, doubled or out of place
    // shows up as a wrong code.
    for (UINT code = 0; code < kResolutionModeCount; ++code) {
        SCOPED_TRACE(code);
        ASSERT_NE(nullptr, FindResolutionMode(code));
        EXPECT_EQ(code, FindResolutionMode(code)->code);
    }
    EXPECT_EQ(nullptr, FindResolutionMode(16));
    const ResolutionMode& row11 = *FindResolutionMode(11);
    EXPECT_EQ(600, row11.dpi);
    EXPECT_EQ(32, row11.flags);
    EXPECT_EQ(1200, FindResolutionMode(15)->dpi);
    EXPECT_EQ(16, FindResolutionMode(15)->levels);
    EXPECT_EQ(16, FindResolutionMode(1)->flags);
}

TEST_F(RenderSettings, ResolutionDpiOfPrintModes)
{
    InstallPackage();
    struct Case { INT mode; UINT dpi; };
    // Modes -4 to -1 cover the three resolutions. Modes 0 and 7 give 600, which is also the answer
    // when no table row is found.
    const Case cases[] = {{-4, 1200}, {-3, 600}, {-2, 600}, {-1, 300}, {0, 600}, {7, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(c.dpi, GetResolutionDpi(printer_, info_, c.mode));
    }
}

TEST_F(RenderSettings, ResolutionDpiWithoutARow)
{
    UseTestDefinitions();
    // Two steps: set 7 turns mode -4 into code 14, and the table row of that code gives 1200 dpi.
    EXPECT_EQ(1200u, GetResolutionDpi(printer_, info_, -4));
    // The two functions differ when the code has no row: the dpi query falls back to 600, while
    // the row query below returns null, which its callers must check.
    EXPECT_EQ(600u, GetResolutionDpi(printer_, info_, -3));   // code 99: no row
    EXPECT_EQ(nullptr, GetResolutionMode(printer_, info_, -3));
}

TEST_F(RenderSettings, HalftonePatternMadeOnceInTheNode)
{
    InstallPackage();
    HalftonePattern* pattern = GetHalftonePattern(printer_, info_, 600, 0);
    ASSERT_NE(nullptr, pattern);
    EXPECT_EQ(16, pattern->width);
    EXPECT_EQ(16, pattern->height);
    for (UINT i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(i, pattern->toneCurve[i]);
        // The pattern has 16 x 16 = 256 thresholds. The first 15 x 16 = 240 are 204 and the last
        // 16 are 0. The tone curve is the identity: each entry equals its index.
        EXPECT_EQ(i < 240 ? 204 : 0, pattern->thresholds[i]);
    }
    // The pointer leads to an array of patterns, not to a single one; the entry at index 2 equals
    // the first.
    EXPECT_EQ(0, std::memcmp(&pattern[0], &pattern[2], sizeof(HalftonePattern)));
    // Other arguments give the very same pointer. The pattern belongs to the driver's node and is
    // shared, so a caller must not free it.
    EXPECT_EQ(pattern, GetHalftonePattern(printer_, info_, 1200, 7));

    PRINTER_INFO_2W other = {};
    other.pDriverName = const_cast<LPWSTR>(u"Another Driver");
    EXPECT_EQ(nullptr, GetHalftonePattern(nullptr, &other, 600, 0));   // no driver node
}

TEST_F(RenderSettings, PrinterInfoListContainsValue)
{
    UseTestDefinitions();
    PrinterInfoView infos(printer_, info_);
    // Record 36 holds a list of three values, and each one must be found, not just the first.
    for (INT value : {4, 8, 32768})
        EXPECT_TRUE(PrinterInfoContainsValue(&infos, value)) << value;
    EXPECT_FALSE(PrinterInfoContainsValue(&infos, 16));
    // A null view contains nothing and is not an error.
    EXPECT_FALSE(PrinterInfoContainsValue(nullptr, 4));
}

TEST_F(RenderSettings, PackagePrinterInfoSingleValue)
{
    InstallPackage();
    PrinterInfoView infos(printer_, info_);
    EXPECT_TRUE(PrinterInfoContainsValue(&infos, 32768));
    EXPECT_FALSE(PrinterInfoContainsValue(&infos, 0));
}

TEST_F(RenderSettings, PaperTypeFlagFallsBackToTheDefaultPaper)
{
    InstallPackage();
    PaperInfo papers(printer_, info_);
    EXPECT_EQ(0x02, GetPaperTypeFlag(&papers, 20));        // envelope
    EXPECT_EQ(0x20, GetPaperTypeFlag(&papers, 9));
    // Id 4321 has no record, so the answer is the 0x20 of paper 9. Without any paper list there is
    // no default to fall back on, and the answer is 0.
    EXPECT_EQ(0x20, GetPaperTypeFlag(&papers, 4321));      // absent: A4, the default paper
    EXPECT_EQ(0, GetPaperTypeFlag(nullptr, 9));
}

TEST_F(RenderSettings, DevicePaperAndPrintableOffset)
{
    UseTestDefinitions();
    PaperInfo papers(printer_, info_);
    DevmodeHolder holder;
    // Built from the defaults, so that a DEVMODE stored with the printer cannot change the result.
    ASSERT_TRUE(holder.Init(printer_, info_, nullptr, DevmodeSource::Defaults));
    Paper paper;
    PaperSizeHundredths size = {};
    ASSERT_EQ(1, GetDevicePaper(&papers, 9, &holder, &paper, &size));
    EXPECT_EQ(9, paper.dmPaperId);
    // Page sizes count 300 units to the inch: 300 x 254 / 30 = 2540 hundredths of a millimetre.
    // The product is formed first; 254 / 30 alone would be cut to 8.
    EXPECT_EQ(static_cast<DWORD>(paper.portrait.pageX * 254 / 30), size.width);
    EXPECT_EQ(static_cast<DWORD>(paper.portrait.pageY * 254 / 30), size.height);

    FixedDataView offsets = FixedDataView::ForSet(printer_, info_, 12);
    // Starts at -1, so that an offset left unwritten cannot pass for a result.
    POINTL offset = {-1, -1};
    GetPrintableOffset(&offsets, &papers, 9, 1, &holder, &offset);
    // Record 9 of set 12 holds 10 and -20, and both are subtracted from the margins: x loses 10, y
    // gains 20.
    EXPECT_EQ(paper.portrait.marginX - 10, offset.x);
    EXPECT_EQ(paper.portrait.marginY + 20, offset.y);
    GetPrintableOffset(&offsets, &papers, 11, 2, &holder, &offset);   // no record: the margins alone
    EXPECT_EQ(50, offset.x);
    EXPECT_EQ(50, offset.y);
}

TEST_F(RenderSettings, MarginRecordByModelVariant)
{
    UseTestDefinitions();
    PrinterInfoView infos(printer_, info_);
    DefinitionView definitions(printer_, info_);
    FixedDataView margins = FixedDataView::ForSet(printer_, info_, 13);
    // Four bytes longer than a record; filled with 0xCC, they show whether the copy runs past the
    // record's end.
    BYTE record[kMarginRecordBytes + 4];
    std::memset(record, 0xCC, sizeof(record));
    SelectMarginRecord(record, &infos, &definitions, &margins);
    INT first[9];
    // Copied out instead of cast, because a BYTE array need not be aligned for INT.
    std::memcpy(first, record, sizeof(first));
    EXPECT_EQ(1, first[0]);    // record 1: info 4 set and 0x10004 defaults to -1
    // A record is its id followed by eight values, 9 x 4 = 36 bytes. For record 1 the values are
    // 11 to 18, so index 8 holds 18.
    EXPECT_EQ(18, first[8]);
    EXPECT_EQ(0xCC, record[kMarginRecordBytes]);

    FixedDataView noSet(printer_, info_);
    // The buffer still holds record 1 from the call above, so the 0 shows that the function clears
    // it and does not just leave it alone.
    SelectMarginRecord(record, &infos, &definitions, &noSet);
    EXPECT_EQ(0, record[0]);   // no record: zeros
}

TEST_F(RenderSettings, PackageMarginRecordIsTheFirst)
{
    InstallPackage();
    PrinterInfoView infos(printer_, info_);
    DefinitionView definitions(printer_, info_);
    FixedDataView margins = FixedDataView::ForSet(printer_, info_, 13);
    BYTE record[kMarginRecordBytes];
    SelectMarginRecord(record, &infos, &definitions, &margins);
    INT id;
    // The first four bytes of a record are its id, so 0 means that the first record was chosen,
    // where the small definitions lead to record 1.
    std::memcpy(&id, record, 4);
    EXPECT_EQ(0, id);
}

TEST_F(RenderSettings, DevmodeSourceSizeProtocol)
{
    InstallPackage();
    DWORD needed = 0;
    // With no buffer the call returns 0 but still reports the size. So a 0 result alone does not
    // tell a size query from a failure.
    EXPECT_EQ(0, GetPrinterOrDefaultDevmode(printer_, info_, DevmodeSource::PrinterDevmode, nullptr, 0, &needed));
    ASSERT_GT(needed, 220u);
    // The eight spare bytes hold 0xCC and show any write past the reported size.
    std::vector<BYTE> buffer(needed + 8, 0xCC);
    auto* devmode = reinterpret_cast<DEVMODEW*>(buffer.data());
    // One byte too few: the call must refuse and leave the buffer's start untouched, not copy a
    // part.
    EXPECT_EQ(0, GetPrinterOrDefaultDevmode(printer_, info_, DevmodeSource::Defaults, devmode, needed - 1, &needed));
    EXPECT_EQ(0xCC, buffer[0]);
    ASSERT_EQ(1, GetPrinterOrDefaultDevmode(printer_, info_, DevmodeSource::Defaults, devmode, needed, &needed));
    EXPECT_EQ(220, devmode->dmSize);
    EXPECT_EQ(needed, DWORD{devmode->dmSize} + devmode->dmDriverExtra);
    EXPECT_TRUE(IsValidPrivateDevmode(buffer.data() + 220, devmode->dmDriverExtra));
    EXPECT_EQ(0xCC, buffer[needed]);

    // A printer DEVMODE with a valid block is copied as it is.
    devmode->dmCopies = 7;
    PRINTER_INFO_2W withDevmode = *info_;
    // Points into buffer and does not copy it, so the damage done to buffer further down is seen
    // through this record too.
    withDevmode.pDevMode = devmode;
    std::vector<BYTE> copy(needed, 0);
    DWORD copied = 0;
    ASSERT_EQ(1, GetPrinterOrDefaultDevmode(printer_, &withDevmode, DevmodeSource::PrinterDevmode,
                                            reinterpret_cast<DEVMODEW*>(copy.data()), needed, &copied));
    EXPECT_EQ(needed, copied);
    EXPECT_EQ(7, reinterpret_cast<DEVMODEW*>(copy.data())->dmCopies);
    // One with a damaged block gives the defaults.
    buffer[220 + 4] ^= 0xFF;
    ASSERT_EQ(1, GetPrinterOrDefaultDevmode(printer_, &withDevmode, DevmodeSource::PrinterDevmode,
                                            reinterpret_cast<DEVMODEW*>(copy.data()), needed, &copied));
    EXPECT_NE(7, reinterpret_cast<DEVMODEW*>(copy.data())->dmCopies);
}

TEST_F(RenderSettings, WatermarkRecordRoundTrip)
{
    InstallPackage();
    DevmodeHolder holder;
    ASSERT_TRUE(holder.Init(printer_, info_, nullptr, DevmodeSource::Defaults));
    WatermarkParams in = {};
    in.on = 1;
    in.firstPageOnly = 1;
    in.size = 100;
    in.angle = -45;
    in.color = 0x00FF0000;
    in.posX = -12;
    in.posY = 34;
    // 8 bytes are three characters and the NUL; the 16 bytes for the font below are seven
    // characters and the NUL.
    std::memcpy(in.selection, u"123", 8);
    for (WCHAR& c : in.text)
        c = u'W';                       // no NUL anywhere in the field
    std::memcpy(in.font, u"Courier", 16);
    in.weight = 700;
    in.italic = 1;
    in.charSet = 0;
    in.style = 7;
    in.frame = 2;
    in.jobInfoItems = 5;
    // The parameters go into the holder's DEVMODE, and BuildWatermarkParams reads them back from
    // there. The negative angle and position check that the sign survives the trip.
    ASSERT_TRUE(StoreWatermarkParams(&holder, &in));

    WatermarkParams out = {};
    ASSERT_TRUE(BuildWatermarkParams(&holder, &out));
    EXPECT_EQ(1u, out.on);
    EXPECT_EQ(1u, out.firstPageOnly);
    EXPECT_EQ(100, out.size);
    EXPECT_EQ(-45, out.angle);
    EXPECT_EQ(0x00FF0000u, out.color);
    EXPECT_EQ(-12, out.posX);
    EXPECT_EQ(34, out.posY);
    EXPECT_EQ(std::u16string(u"123"), out.selection);
    EXPECT_EQ(std::u16string(u"Courier"), out.font);
    // The text went in without a terminator and comes back as 63 characters with one, so a reader
    // can treat it as a normal string.
    EXPECT_EQ(std::u16string(63, u'W'), out.text);
    EXPECT_EQ(700u, out.weight);
    EXPECT_EQ(1, out.italic);
    EXPECT_EQ(7, out.style);
    EXPECT_EQ(2, out.frame);
    EXPECT_EQ(5, out.jobInfoItems);
    EXPECT_FALSE(StoreWatermarkParams(nullptr, &in));
    EXPECT_FALSE(StoreWatermarkParams(&holder, nullptr));
}

TEST(SystemWrappers, FailuresPassThrough)
{
    WCHAR path[8];
    // A marker value: if it is still there after the failed call, the wrapper has not passed the
    // system's error code on.
    SetLastError(0xDEADBEEF);
    // 0x1234 is not the handle of a loaded module, so the system call fails and returns length 0.
    EXPECT_EQ(0u, GetModuleFileNameChecked(reinterpret_cast<HMODULE>(0x1234), path, 8));
    EXPECT_NE(0xDEADBEEFu, GetLastError());
    EXPECT_EQ(nullptr, GetProcAddressChecked(nullptr, "NoSuchProcedure"));
}
