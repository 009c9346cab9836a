// A small model for the model-hook tests: the settings the rules read and write, four
// device options, the quality modes of fixed-data set 7 and overlay records.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "common/database/setting_ids.h"
#include "tests/support/driver_fixture.h"
#include "tests/support/planted_definitions.h"

namespace model_test {

// Builds the text of a driver definition file from a list of planted settings. Int turns a number
// into a setting, and Short and Option start from its result and change one field each. Settings
// gathers the whole model with these helpers, and DefinitionsWith hands that list and the caller's
// printer information to DefinitionFileText, then splices in the records for the print modes. The
// mode constants tie the two together: each value offered for PrintMode is also the id of one of
// those records.
inline PlantedSetting Int(SettingId id, INT value, std::vector<INT> list = {})
{
    // The digits and minus sign are plain ASCII, so widening them one char at a time gives correct
    // UTF-16.
    const std::string text = std::to_string(value);
    return {.id = static_cast<INT>(id), .type = u"int", .value = std::u16string(text.begin(), text.end()),
            .list = std::move(list)};
}
inline PlantedSetting Short(SettingId id, INT value, std::vector<INT> list = {})
{
    PlantedSetting s = Int(id, value, std::move(list));
    s.type = u"short";
    return s;
}
inline PlantedSetting Bit(SettingId id) { return {.id = static_cast<INT>(id), .type = u"bool", .value = u"true"}; }
inline PlantedSetting Option(SettingId id, INT value)
{
    // Class 1 is what makes the setting a device option; the type stays int and no value list is
    // given.
    PlantedSetting s = Int(id, value);
    s.dataClass = 1;
    return s;
}

// Print modes: 21 at 300 dpi, 20 at 1200, 24 and 25 at 600, 26 at 600 with 16 levels.
constexpr INT kMode300 = 21, kMode1200 = 20, kMode600 = 24, kMode600b = 25, kMode16Levels = 26;

inline std::vector<PlantedSetting> Settings()
{
    using S = SettingId;
    // The entries written out in full need a data size, mode or class that the helpers do not set.
    // PrintMode starts at 21, and its list must keep to ids that DefinitionsWith plants.
    return {
        Short(S::Scale, 100), Short(S::Copies, 1), Short(S::DefaultSource, 7, {7, 15}), Short(S::PrintQuality, 600),
        Short(S::Color, DMCOLOR_COLOR), Short(S::Duplex, 1), Short(S::Collate, 1),
        Bit(S::FieldScale), Bit(S::FieldCopies), Bit(S::FieldPrintQuality), Bit(S::FieldColor), Bit(S::FieldDuplex),
        Bit(S::FieldCollate),
        Int(S::LayoutSelection, 0), Int(S::LayoutKind, 0), Int(S::PagesPerSheet, 1), Int(S::NupColumns, 1),
        Int(S::NupRows, 1), {.id = static_cast<INT>(S::WatermarkText), .type = u"string", .value = u"Draft", .dataSize = 32},
        Int(S::BindingPosition, 17), Int(S::BindingPositionUi, 18), Int(S::BindingPositionBookletUi, 16),
        Int(S::BindingMargin, 0), Int(S::BindingMarginUi, 50), Int(S::BindingMarginBookletUi, 70),
        Int(S::ColorMode, 1), Int(S::ColorRouteMode, 1), Int(S::ColorMatching, 1), Int(S::JobType, 0),
        Int(S::PrintMode, kMode300, {kMode300, kMode1200, kMode600, kMode600b, kMode16Levels}),
        Int(S::ColorAdjustOn, 1), Int(S::KeepJob, 0), Int(S::FineScreen, 0), Int(S::CollateCopies, 1),
        Int(S::CollateLinked, 1), Int(S::ScaleByDriver, 0), Int(S::SpoolAll, 1), Int(S::BlackOverprint, 0),
        Int(S::CoverSource, 7, {7, 15}), Int(S::ColorRoute, 0), Int(S::SecureMode, 0), Int(S::ColorModeUi, 1),
        Int(S::OverlaySlot1, 0), Int(S::OverlaySlot2, 0), Int(S::OverlaySlot3, 0), Int(S::OverlaySlot4, 0),
        Int(S::OverlaySlot5, 0), Int(S::ScalePercent, 100), Int(S::ScalingOn, 0),
        {.id = static_cast<INT>(S::FineScreenUi), .type = u"int", .value = u"0", .dataMode = 4},
        {.id = static_cast<INT>(S::BlackOverprintUi), .type = u"int", .value = u"0", .dataMode = 4},
        {.id = static_cast<INT>(S::SpoolAllUi), .type = u"int", .value = u"0", .dataMode = 4},
        Option(S::OptionTrays, 1), Option(S::OptionDuplexUnit, 0), Option(S::OptionStorage, 0),
        Option(S::OptionSecurePrint, 0),
        {.id = static_cast<INT>(S::OverlayRecName), .type = u"string", .value = u"", .dataSize = 32, .dataClass = 4},
    };
}

inline std::string DefinitionsWith(const std::vector<PlantedInfo>& infos)
{
    std::string xml = DefinitionFileText(Settings(), infos);
    // The count attribute has to match the five records. Mode 24, for example, finds the value 3
    // and mode 20 the value 13.
    const std::string modes =
        "<FixedDataSetList count=\"1\"><FixedDataSet id=\"7\" count=\"5\" structid=\"2\">"
        "<FixedData id=\"20\"><Value type=\"int\">13</Value></FixedData>"
        "<FixedData id=\"21\"><Value type=\"int\">2</Value></FixedData>"
        "<FixedData id=\"24\"><Value type=\"int\">3</Value></FixedData>"
        "<FixedData id=\"25\"><Value type=\"int\">4</Value></FixedData>"
        "<FixedData id=\"26\"><Value type=\"int\">6</Value></FixedData>"
        "</FixedDataSet></FixedDataSetList>\n";
    // Searching from the end finds the root's closing tag, so the set lands inside the root
    // element after what DefinitionFileText wrote. Without that tag rfind gives npos and insert
    // throws instead of planting a broken file.
    xml.insert(xml.rfind("</FunctionDefinition>"), modes);
    return xml;
}

// The count must agree with the two File entries, and a test has to write its files under exactly
// these names.
constexpr const char* kFileList =
    "<?xml version=\"1.0\"?><FileList><DriverName>ZBN36 Colour Laser</DriverName><ModuleName>T</ModuleName>"
    "<Destination>TData</Destination><Files count=\"2\"><File kind=\"4\" location=\"1\">TFD.XML</File>"
    "<File kind=\"13\" location=\"6\">TUD.XML</File></Files></FileList>";

}  // namespace model_test
