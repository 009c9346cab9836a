// PrintCapabilities: the skeleton filled in fourteen steps, gated by the printer's device
// options, printer informations and setting definitions. The first failing step ends the build.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "common/database/definition_views.h"
#include "common/devmode/devmode_holder.h"
#include "common/paper/paper_info.h"
#include "common/services/codecs.h"
#include "common/services/resources.h"
#include "common/stores/devopt_store.h"
#include "common/stores/dom_helpers.h"
#include "ui/entry/print_schema_document.h"
#include "ui/entry/print_schema_names.h"
#include "ui/entry/ticket_conversion.h"
#include "ui/entry/ticket_names.h"
#include "ui/entry/ticket_provider.h"
#include "ui/features/capability_texts.h"
#include "ui/features/quality_modes.h"

namespace {

// Builds a PrintCapabilities XML document for one printer, taking the page from a print ticket
// when that names a paper. BuildPrintCapabilities binds a PrintSchemaDocument to the caller's DOM,
// gathers the printer's definitions, device options and texts in a CapabilitiesBuild, and passes
// that to one Add function per step, which appends to the same document. An HRESULT runs through
// the steps, so no later step starts after a failure. BuildPrintCapabilitiesForTicket must store
// the ticket's paper and orientation in the provider before the build, because the imageable-size
// step reads them there.
constexpr UINT kFeatureTextChars = 127;
constexpr UINT kOptionTextChars = 63;
constexpr UINT kBinTextChars = 39;
// Equals the Base64 length of the largest block that two WORD sizes can describe: 65535 + 65535 =
// 131070 bytes, and 131070 / 3 * 4 = 174760 characters, terminator not counted.
constexpr INT kSnapshotMaxLength = 174760;
constexpr INT kImageableOrigin = 4233;   // microns on each side
// Paper sizes are held in tenths of a millimetre and written in microns: 2100 becomes 210000.
constexpr INT kMicronsPerTenth = 100;
constexpr INT kPrintModePositions = 4;
// Skipped in the paper list even if MediaSizeNameTable has a row for it.
constexpr INT kNeverOfferedPaper = 264;
// A nonzero value of this printer information makes AddOutputColorCapability leave out Color.
constexpr auto kMonochromeOnly = static_cast<PrinterInfoId>(15);
// The scaling bounds when there are no definitions to take them from.
constexpr INT kFallbackScaleLower = 25;
constexpr INT kFallbackScaleUpper = 400;

// Display string ids of the string module.
enum : UINT {
    // These ids are looked up in the module that CapabilityTexts supplies, so they must agree with
    // that module's string table.
    kTextPageMediaSize = 1841,
    kTextJobInputBin = 1267,
    kTextDuplex = 1844,
    kTextResolution = 1205,
    kTextCollate = 1669,
    kTextCopies = 1266,
    kTextOrientation = 1252,
    kTextPageScaling = 1569,
    kTextOutputColor = 1206,
    kTextOneSided = 1522,
    kTextTwoSidedLongEdge = 1523,
    kTextTwoSidedShortEdge = 1524,
    kTextUncollated = 2280,
    kTextCollated = 2281,
    kTextScalingCustom = 2282,
    kTextScalingNone = 2283,
    kTextPortrait = 1595,
    kTextLandscape = 1596,
    kTextGrayscale = 1311,
    kTextColor = 1312,
};

// The longest INT, -2147483648, needs 11 characters and a terminator, so 16 bytes are enough. Sign
// and digits are ASCII, so widening each char to one UTF-16 unit keeps the text intact.
std::u16string NumberText(INT value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// The limit counts UTF-16 units without a terminator; shorter text comes back unchanged.
std::u16string Cut(std::u16string text, UINT chars)
{
    if (text.size() > chars)
        text.resize(chars);
    return text;
}

// One option of a pick-one feature. The text id is resolved only when the option is written, so
// the static tables hold nothing that depends on the user's language.
struct OptionRow {
    const WCHAR* nameSpace;
    const WCHAR* name;
    UINT textId;
};

struct ParameterRow {
    const WCHAR* nameSpace;
    const WCHAR* name;
    UINT textId;   // 0: no display name
};

// State shared by the steps of one build. The provider and document are borrowed and must outlive
// it. The three optionals stay empty when the provider has no PRINTER_INFO_2W; the accessors below
// then answer with empty text, 0 or nullptr, so the steps can call them without testing first.
struct CapabilitiesBuild {
    PrintTicketProvider* provider;
    PrintSchemaDocument* document;
    std::optional<DefinitionView> definitions;
    std::optional<DevOptStore> options;
    std::optional<CapabilityTexts> texts;

    // Steps that list what a real printer offers ask this first. Without a printer they leave
    // their feature without options and still return success, so the build goes on.
    bool HasPrinter() const { return provider->printerInfos != nullptr && definitions.has_value(); }

    // The count excludes the terminator and must not exceed kFeatureTextChars, because the buffer
    // has just one element more. The buffer starts zeroed, so a missing module gives empty text
    // instead of an error.
    std::u16string Text(UINT id, UINT chars = kFeatureTextChars) const
    {
        WCHAR buffer[kFeatureTextChars + 1] = {};
        if (texts && texts->Module() != nullptr)
            LoadStringInUserLanguage(texts->Module(), id, buffer, static_cast<int>(chars + 1));
        return buffer;
    }
    // Gives the text of a setting's value, such as a paper or a bin, where Text gives a fixed
    // label. The same upper limit on chars applies.
    std::u16string ConstantText(UINT setId, INT value, UINT chars)
    {
        WCHAR buffer[kFeatureTextChars + 1] = {};
        if (texts)
            texts->Copy(setId, value, buffer, chars + 1);
        return buffer;
    }
    // The result of Get is not examined: the value starts at 0, and that is what the caller sees
    // when there is no store. The callers read 0 as no additional trays or no duplex unit.
    INT DeviceOption(SettingId id)
    {
        INT value = 0;
        DWORD size = sizeof(value);
        if (options)
            options->Get(static_cast<INT>(id), &value, &size);
        return value;
    }
    // On nullptr the callers use their fallback bounds or skip their list.
    const FunctionData* Definition(SettingId id)
    {
        return definitions ? definitions->Find(id) : nullptr;
    }
};

// The temporary string from NumberText lives until the whole call has returned, so the pointer
// taken from it stays valid while the property is created.
HRESULT AddIntegerScoredProperty(CapabilitiesBuild& b, IXMLDOMElement* option, const WCHAR* nameSpace,
                                 const WCHAR* name, INT value)
{
    return b.document->CreateScoredProperty(option, nameSpace, name, u"integer", nullptr, NumberText(value).c_str());
}

HRESULT AddIntegerProperty(CapabilitiesBuild& b, IXMLDOMNode* parent, const WCHAR* name, INT value)
{
    return b.document->CreateProperty(parent, kPskUri, name, u"integer", nullptr, NumberText(value).c_str());
}

// Writes the feature, then the first count rows in table order, stopping at the first failure. A
// caller can offer less by passing a smaller count, provided the rows to keep come first.
HRESULT AddPickOneCapability(CapabilitiesBuild& b, const WCHAR* nameSpace, const WCHAR* name, UINT textId,
                             const OptionRow* rows, size_t count)
{
    ComRef<IXMLDOMElement> feature;
    HRESULT hr = b.document->CreatePickOneFeature(nameSpace, name, b.Text(textId).c_str(), feature.Out());
    for (size_t i = 0; SUCCEEDED(hr) && i < count; ++i)
        hr = b.document->CreateOptionWithDisplayName(feature.Get(), rows[i].nameSpace, rows[i].name,
                                                     b.Text(rows[i].textId, kOptionTextChars).c_str(), nullptr);
    return hr;
}

// Checks its text arguments before it touches the document, so E_INVALIDARG leaves no half-written
// definition behind. An integer parameter uses multiple, maxValue and minValue and ignores
// maxLength; a string parameter does the reverse. Note that the maximum comes before the minimum
// in the argument list. An empty default text is accepted; only a null one is refused.
HRESULT AddParameterDefCapability(CapabilitiesBuild& b, const ParameterRow& row, const WCHAR* dataType,
                                  const WCHAR* unit, INT multiple, INT maxValue, INT minValue, INT maxLength,
                                  const WCHAR* defaultText, const WCHAR* mandatory)
{
    // A string view must not be built from a null pointer, so a null dataType becomes empty text,
    // which the check below then rejects.
    const std::u16string_view type(dataType != nullptr ? dataType : u"");
    const bool integer = type == u"integer";
    if ((!integer && type != u"string") || unit == nullptr || defaultText == nullptr || mandatory == nullptr)
        return E_INVALIDARG;
    ComRef<IXMLDOMElement> def;
    HRESULT hr = b.document->CreateParameterDef(row.nameSpace, row.name, def.Out());
    // The data type is written as a qualified name in the XML Schema namespace, while the unit
    // below is plain text.
    if (SUCCEEDED(hr))
        hr = b.document->CreateProperty(def.Get(), kPsfUri, u"DataType", u"QName", kXsdUri, dataType);
    if (SUCCEEDED(hr))
        hr = b.document->CreateProperty(def.Get(), kPsfUri, u"UnitType", u"string", nullptr, unit);
    if (integer) {
        if (SUCCEEDED(hr))
            hr = b.document->CreateProperty(def.Get(), kPsfUri, u"Multiple", u"integer", nullptr,
                                            NumberText(multiple).c_str());
        if (SUCCEEDED(hr))
            hr = b.document->CreateProperty(def.Get(), kPsfUri, u"MaxValue", u"integer", nullptr,
                                            NumberText(maxValue).c_str());
        if (SUCCEEDED(hr))
            hr = b.document->CreateProperty(def.Get(), kPsfUri, u"MinValue", u"integer", nullptr,
                                            NumberText(minValue).c_str());
    } else {
        if (SUCCEEDED(hr))
            hr = b.document->CreateProperty(def.Get(), kPsfUri, u"MaxLength", u"integer", nullptr,
                                            NumberText(maxLength).c_str());
        if (SUCCEEDED(hr))
            hr = b.document->CreateProperty(def.Get(), kPsfUri, u"MinLength", u"integer", nullptr, u"0");
    }
    // The default carries the parameter's own data type, so it is written as an integer or a
    // string to match the bounds above.
    if (SUCCEEDED(hr))
        hr = b.document->CreateProperty(def.Get(), kPsfUri, u"DefaultValue", dataType, nullptr, defaultText);
    if (SUCCEEDED(hr))
        hr = b.document->CreateProperty(def.Get(), kPsfUri, u"Mandatory", u"QName", kPskUri, mandatory);
    if (SUCCEEDED(hr) && row.textId != 0)
        hr = b.document->CreateProperty(def.Get(), kPskUri, u"DisplayName", u"string", nullptr,
                                        b.Text(row.textId).c_str());
    return hr;
}

// 1. The defaults-only DEVMODE, for the service's snapshot of the private part.
HRESULT AddDevmodeSnapshotCapability(CapabilitiesBuild& b)
{
    // Stays empty when no defaults DEVMODE could be made; the parameter is then still defined,
    // with an empty default.
    std::u16string encoded;
    DevmodeHolder defaults;
    defaults.Init(b.provider->printer, b.provider->printerInfo, nullptr, DevmodeSource::Defaults);
    if (defaults.devmode != nullptr) {
        // The driver's private data directly follows the public part, so the two sizes together
        // cover the whole block.
        const int bytes = defaults.devmode->dmSize + defaults.devmode->dmDriverExtra;
        // Base64 makes 4 characters of each started group of 3 bytes, and one more element holds
        // the terminator. For 1000 bytes that is 1002 / 3 = 334 groups, 1336 characters and a
        // buffer of 1337.
        std::vector<WCHAR> text(static_cast<size_t>((bytes + 2) / 3 * 4 + 1));
        Base64Encode(text.data(), static_cast<int>(text.size()), reinterpret_cast<const BYTE*>(defaults.devmode),
                     bytes);
        encoded = text.data();
    }
    // The three zeros are the multiple and the two numeric bounds, which a string parameter does
    // not write.
    return AddParameterDefCapability(b, {PrivateSchemaNamespace, u"PageDevmodeSnapshot", 0}, u"string", u"base64", 0,
                                     0, 0, kSnapshotMaxLength, encoded.c_str(), u"Conditional");
}

// Takes both sides in tenths of a millimetre and writes microns, so 2100 x 2970 goes out as 210000
// x 297000.
HRESULT AddMediaSizeOption(CapabilitiesBuild& b, IXMLDOMElement* feature, const WCHAR* nameSpace, const WCHAR* name,
                           const std::u16string& text, INT widthTenths, INT lengthTenths)
{
    ComRef<IXMLDOMElement> option;
    HRESULT hr = b.document->CreateOptionWithDisplayName(feature, nameSpace, name, text.c_str(), option.Out());
    if (SUCCEEDED(hr))
        hr = AddIntegerScoredProperty(b, option.Get(), kPskUri, u"MediaSizeWidth", widthTenths * kMicronsPerTenth);
    if (SUCCEEDED(hr))
        hr = AddIntegerScoredProperty(b, option.Get(), kPskUri, u"MediaSizeHeight", lengthTenths * kMicronsPerTenth);
    return hr;
}

// "Name 210.0 x 297.0 mm", or in inches (hundredths rounded) where the custom-paper unit is inches.
std::u16string CustomPaperText(CapabilitiesBuild& b, const Paper& paper)
{
    // Without definitions the size is shown in millimetres.
    const bool inches = b.definitions && b.definitions->GetDefault(SettingId::CustomPaperRecUnit) != 0;
    char size[64];
    if (inches) {
        // One inch is 254 tenths of a millimetre, so hundredths of an inch are the value times
        // 1000 / 2540; adding 1270, half the divisor, rounds to the nearest. A width of 2100 gives
        // 2101270 / 2540 = 827, shown as 8.27. The product is formed in long long because it would
        // overflow an INT for large values.
        const long long width = (static_cast<long long>(paper.width) * 1000 + 1270) / 2540;
        const long long length = (static_cast<long long>(paper.length) * 1000 + 1270) / 2540;
        std::snprintf(size, sizeof(size), " %lld.%02lld x %lld.%02lld in", width / 100, width % 100, length / 100,
                      length % 100);
    } else {
        std::snprintf(size, sizeof(size), " %d.%d x %d.%d mm", paper.width / 10, paper.width % 10, paper.length / 10,
                      paper.length % 10);
    }
    std::u16string text = Cut(std::u16string(paper.name), kOptionTextChars);
    text.append(size, size + std::char_traits<char>::length(size));
    return Cut(text, kOptionTextChars);
}

// 2. The papers of the definition's list that tickets can name, then the user's custom papers.
HRESULT AddPageMediaSizeCapability(CapabilitiesBuild& b)
{
    ComRef<IXMLDOMElement> feature;
    HRESULT hr = b.document->CreatePickOneFeature(kPskUri, u"PageMediaSize", b.Text(kTextPageMediaSize).c_str(),
                                                  feature.Out());
    if (FAILED(hr) || !b.HasPrinter())
        return hr;
    PaperInfo papers(b.provider->printer, b.provider->printerInfo);
    // Needed for the user size, whose width and length are settings of the printer's DEVMODE
    // rather than a fixed table entry.
    DevmodeHolder printerDevmode;
    printerDevmode.Init(b.provider->printer, b.provider->printerInfo, nullptr, DevmodeSource::PrinterDevmode);
    const FunctionData* sizes = b.Definition(SettingId::PaperSize);
    for (UINT i = 0; SUCCEEDED(hr) && sizes != nullptr && sizes->list != nullptr && i < sizes->listCount; ++i) {
        const INT code = sizes->list[i];
        const MediaSizeName* row = nullptr;
        // The first row with the code wins and later ones are passed over, so one list entry
        // yields at most one option.
        for (const MediaSizeName& candidate : MediaSizeNameTable)
            if (candidate.paper == code && row == nullptr)
                row = &candidate;
        // A code without a row has no schema name to offer, so it is left out without failing the
        // step.
        if (code == kNeverOfferedPaper || row == nullptr)
            continue;
        INT width = 0;
        INT length = 0;
        // When the printer's DEVMODE cannot be read, the user size is looked up in PaperInfo like
        // the other papers.
        if (code == kUserSizePaper && printerDevmode.accessor != nullptr) {
            width = printerDevmode.accessor->GetInt(SettingId::UserPaperWidth);
            length = printerDevmode.accessor->GetInt(SettingId::UserPaperLength);
        } else {
            Paper record{};
            papers.Copy(&record, code);
            width = record.width;
            length = record.length;
        }
        hr = AddMediaSizeOption(b, feature.Get(), row->nameSpace, row->name,
                                b.ConstantText(kPaperTextSet, code, kOptionTextChars), width, length);
    }
    // Walks the papers until GetByIndex returns null. Those below kFirstCustomPaper belong to the
    // list handled above; skipping them avoids offering them twice and keeps out the ones that the
    // loop above rejected.
    for (UINT index = 0; SUCCEEDED(hr); ++index) {
        const Paper* paper = papers.GetByIndex(index);
        if (paper == nullptr)
            break;
        if (paper->dmPaperId < kFirstCustomPaper)
            continue;
        const WCHAR* nameSpace = nullptr;
        std::u16string name;
        PaperSizeToMediaSizeName(paper->dmPaperId, &nameSpace, &name);
        hr = AddMediaSizeOption(b, feature.Get(), PrivateSchemaNamespace, name.c_str(), CustomPaperText(b, *paper),
                                paper->width, paper->length);
    }
    return hr;
}

// 3. and 4. The user size's bounds.
HRESULT AddCustomSizeParameterDef(CapabilitiesBuild& b, SettingId id, const WCHAR* name, INT fallbackUpper,
                                  INT fallbackLower, const WCHAR* defaultText)
{
    const FunctionData* definition = b.Definition(id);
    // The definition's bounds are in tenths of a millimetre and are scaled here, so 2970 becomes
    // 297000. The fallbacks are already microns and must not be scaled again.
    const INT upper = definition != nullptr ? definition->upper * kMicronsPerTenth : fallbackUpper;
    const INT lower = definition != nullptr ? definition->lower * kMicronsPerTenth : fallbackLower;
    return AddParameterDefCapability(b, {kPskUri, name, 0}, u"integer", u"microns", 1, upper, lower, 0, defaultText,
                                     u"Optional");
}

// Falls back to a range of 64 to 297 mm, with the upper bound passed first; the default is 210 mm.
HRESULT AddCustomWidthParameterDef(CapabilitiesBuild& b)
{
    return AddCustomSizeParameterDef(b, SettingId::UserPaperWidth, u"PageMediaSizeMediaSizeWidth", 297000, 64000,
                                     u"210000");
}

// Falls back to a range of 90 to 1320.8 mm; the default of 297 mm makes an A4 page together with
// the default width.
HRESULT AddCustomHeightParameterDef(CapabilitiesBuild& b)
{
    return AddCustomSizeParameterDef(b, SettingId::UserPaperLength, u"PageMediaSizeMediaSizeHeight", 1320800, 90000,
                                     u"297000");
}

// 5. The page the ticket asked for (the default paper without one), less the printer's margins.
HRESULT AddImageableSizeCapability(CapabilitiesBuild& b)
{
    const PrintTicketProvider* p = b.provider;
    INT width = 0;
    INT length = 0;
    // Orientation 1 keeps the sides as recorded; another value swaps them.
    bool turn = p->ticketOrientation != 1;
    // From kUserSizePaper upwards the ticket's own width and length are used; smaller codes are
    // looked up in the paper table.
    if (p->ticketPaperSize >= kUserSizePaper) {
        width = p->ticketPaperWidth;
        length = p->ticketPaperLength;
    } else {
        PaperInfo papers(p->printer, p->printerInfo);
        Paper record{};
        INT paper = p->ticketPaperSize;
        // No paper code is set, so the default paper stands in, or kFallbackPaper without
        // definitions. It is reported unturned, whatever ticketOrientation holds.
        if (paper <= 0) {
            paper = b.definitions ? b.definitions->GetDefault(SettingId::PaperSize) : kFallbackPaper;
            turn = false;
        }
        papers.Copy(&record, paper);
        width = record.width;
        length = record.length;
    }
    // The sides are swapped before the margins come off, so the extents follow the turned page:
    // 2100 x 2970 becomes 297000 x 210000 microns.
    if (turn)
        std::swap(width, length);
    width *= kMicronsPerTenth;
    length *= kMicronsPerTenth;
    // A page smaller than both margins has no imageable extent, not a negative one.
    const INT extentWidth = width > 2 * kImageableOrigin ? width - 2 * kImageableOrigin : 0;
    // A page of 210000 x 297000 microns loses 2 * 4233 = 8466 on each axis and keeps 201534 x
    // 288534. A side of 8466 or less gives 0.
    const INT extentHeight = length > 2 * kImageableOrigin ? length - 2 * kImageableOrigin : 0;

    // The full page size goes directly on PageImageableSize, while origin and extent go in the
    // ImageableArea nested in it, so the outer property has to exist first.
    ComRef<IXMLDOMElement> property;
    HRESULT hr = b.document->CreateNamedElement(b.document->Root(), u"Property", kPskUri, u"PageImageableSize",
                                                property.Out(), FALSE);
    if (SUCCEEDED(hr))
        hr = AddIntegerProperty(b, property.Get(), u"ImageableSizeWidth", width);
    if (SUCCEEDED(hr))
        hr = AddIntegerProperty(b, property.Get(), u"ImageableSizeHeight", length);
    ComRef<IXMLDOMElement> area;
    if (SUCCEEDED(hr))
        hr = b.document->CreateNamedElement(property.Get(), u"Property", kPskUri, u"ImageableArea", area.Out(), FALSE);
    if (SUCCEEDED(hr))
        hr = AddIntegerProperty(b, area.Get(), u"OriginWidth", kImageableOrigin);
    if (SUCCEEDED(hr))
        hr = AddIntegerProperty(b, area.Get(), u"OriginHeight", kImageableOrigin);
    if (SUCCEEDED(hr))
        hr = AddIntegerProperty(b, area.Get(), u"ExtentWidth", extentWidth);
    if (SUCCEEDED(hr))
        hr = AddIntegerProperty(b, area.Get(), u"ExtentHeight", extentHeight);
    return hr;
}

// 6. The trays the printer has, then the long-edge feed where the model has it.
HRESULT AddInputBinCapability(CapabilitiesBuild& b)
{
    ComRef<IXMLDOMElement> feature;
    HRESULT hr =
        b.document->CreatePickOneFeature(kPskUri, u"JobInputBin", b.Text(kTextJobInputBin).c_str(), feature.Out());
    if (FAILED(hr) || !b.HasPrinter())
        return hr;
    // Only the low byte is taken as the tray count. With 3 trays, sources 259 and 260 join the
    // first three, since 3 exceeds 1 and 2, but 261 stays out because 3 does not exceed 3. A count
    // of 0 still passes the limit of -1, so the first three are offered even without a stored
    // option.
    const INT trays = b.DeviceOption(SettingId::OptionTrays) & 0xFF;
    static constexpr struct {
        INT source;
        INT fewestTrays;   // offered when the tray count exceeds it
    } kCandidates[] = {{7, -1}, {4, -1}, {1, -1}, {259, 1}, {260, 2}, {261, 3}, {262, 4}};
    for (const auto& candidate : kCandidates) {
        if (trays <= candidate.fewestTrays)
            continue;
        const WCHAR* name = nullptr;
        const WCHAR* nameSpace = nullptr;
        SourceToInputBinNameCaps(candidate.source, &name, &nameSpace);
        hr = b.document->CreateOptionWithDisplayName(
            feature.Get(), nameSpace, name, b.ConstantText(kBinTextSet, candidate.source, kBinTextChars).c_str(),
            nullptr);
        if (FAILED(hr))
            return hr;
    }
    // The parameter takes the values 0 and 1, with 1 as its default.
    if (GetPrinterInfoInt(b.provider->printerInfos, PrinterInfoId::ModelVariant, 0) != 0)
        hr = AddParameterDefCapability(b, {PrivateSchemaNamespace, u"PageLongEdgeFeed", 0}, u"integer", u"microns", 1,
                                       1, 0, 0, u"1", u"Conditional");
    return hr;
}

// 7. Two-sided only with the duplex unit.
HRESULT AddDuplexCapability(CapabilitiesBuild& b)
{
    static constexpr OptionRow kRows[] = {{kPskUri, u"OneSided", kTextOneSided},
                                          {kPskUri, u"TwoSidedLongEdge", kTextTwoSidedLongEdge},
                                          {kPskUri, u"TwoSidedShortEdge", kTextTwoSidedShortEdge}};
    // A count of 1 keeps only OneSided, which must therefore stay first in the table.
    const size_t count = b.DeviceOption(SettingId::OptionDuplexUnit) != 0 ? 3 : 1;
    return AddPickOneCapability(b, kPskUri, u"JobDuplexAllDocumentsContiguously", kTextDuplex, kRows, count);
}

// 8. The resolutions of the first four print modes.
HRESULT AddResolutionCapability(CapabilitiesBuild& b)
{
    ComRef<IXMLDOMElement> feature;
    HRESULT hr = b.document->CreateFeatureWithDisplayName(PrivateSchemaNamespace, u"PageResolution",
                                                          b.Text(kTextResolution).c_str(), feature.Out());
    // Without a printer or a print-mode list the feature is still written, just without options.
    const FunctionData* modes = b.HasPrinter() ? b.Definition(SettingId::PrintMode) : nullptr;
    if (FAILED(hr) || modes == nullptr || modes->list == nullptr)
        return hr;
    // A shorter list lowers the limit. A mode skipped below still uses up its position, so a fifth
    // mode does not move up to replace it.
    const UINT positions = modes->listCount < kPrintModePositions ? modes->listCount : kPrintModePositions;
    for (UINT position = 0; SUCCEEDED(hr) && position < positions; ++position) {
        INT code = GetQualityModeCode(b.provider->printer, b.provider->printerInfo, modes->list[position]);
        // A negative code would index before the table, so it is replaced by 1.
        if (code < 0)
            code = 1;
        // The bound is tested before the table is read, so a code above 20 never reaches the
        // index. A row whose string id is 0 is not offered.
        if (code > 20 || ResolutionOptionTable[code].stringId == 0)
            continue;
        const ResolutionOption& row = ResolutionOptionTable[code];
        ComRef<IXMLDOMElement> option;
        hr = b.document->CreateOptionWithDisplayName(feature.Get(), PrivateSchemaNamespace, row.name,
                                                     b.Text(row.stringId, kOptionTextChars).c_str(), option.Out());
        if (SUCCEEDED(hr))
            hr = b.document->CreateScoredProperty(option.Get(), PrivateSchemaNamespace, u"ResolutionX", u"integer",
                                                  nullptr, row.resolutionX);
        if (SUCCEEDED(hr))
            hr = b.document->CreateScoredProperty(option.Get(), PrivateSchemaNamespace, u"ResolutionY", u"integer",
                                                  nullptr, row.resolutionY);
        if (SUCCEEDED(hr))
            hr = b.document->CreateScoredProperty(option.Get(), PrivateSchemaNamespace, u"Level", u"integer", nullptr,
                                                  row.level);
    }
    return hr;
}

// 12. Scaling by the PageScalingScale parameter, or none.
HRESULT AddPageScalingCapability(CapabilitiesBuild& b)
{
    ComRef<IXMLDOMElement> feature;
    HRESULT hr =
        b.document->CreatePickOneFeature(kPskUri, u"PageScaling", b.Text(kTextPageScaling).c_str(), feature.Out());
    ComRef<IXMLDOMElement> custom;
    if (SUCCEEDED(hr))
        hr = b.document->CreateOptionWithDisplayName(feature.Get(), kPskUri, u"CustomSquare",
                                                     b.Text(kTextScalingCustom, kOptionTextChars).c_str(),
                                                     custom.Out());
    // Refers by name to the parameter that AddScaleParameterDef writes in the following step. The
    // two names must stay equal, or the reference would point at nothing.
    if (SUCCEEDED(hr))
        hr = b.document->CreateScoredPropertyRef(custom.Get(), kPskUri, u"Scale", kPskUri, u"PageScalingScale");
    if (SUCCEEDED(hr))
        hr = b.document->CreateOptionWithDisplayName(feature.Get(), kPskUri, u"None",
                                                     b.Text(kTextScalingNone, kOptionTextChars).c_str(), nullptr);
    return hr;
}

// The bounds of the Scale setting are already percentages and go out unchanged; without a
// definition the range is 25 to 400.
HRESULT AddScaleParameterDef(CapabilitiesBuild& b)
{
    const FunctionData* scale = b.Definition(SettingId::Scale);
    return AddParameterDefCapability(b, {kPskUri, u"PageScalingScale", 0}, u"integer", u"percent", 1,
                                     scale != nullptr ? scale->upper : kFallbackScaleUpper,
                                     scale != nullptr ? scale->lower : kFallbackScaleLower, 0, u"100", u"Optional");
}

// 14. Grey always, colour unless the model prints in grey only.
HRESULT AddOutputColorCapability(CapabilitiesBuild& b)
{
    ComRef<IXMLDOMElement> feature;
    HRESULT hr = b.document->CreatePickOneFeature(kPskUri, u"PageOutputColor", b.Text(kTextOutputColor).c_str(),
                                                  feature.Out());
    const bool greyOnly = GetPrinterInfoInt(b.provider->printerInfos, kMonochromeOnly, 0) != 0;
    static constexpr struct {
        const WCHAR* name;
        UINT textId;
        INT bits;
    } kRows[] = {{u"Grayscale", kTextGrayscale, 8}, {u"Color", kTextColor, 24}};
    // Color is the last row, so leaving the loop there on a grey-only printer loses nothing else.
    // A row added after it would be dropped on such printers too.
    for (const auto& row : kRows) {
        if (FAILED(hr) || (greyOnly && row.bits == 24))
            break;
        ComRef<IXMLDOMElement> option;
        hr = b.document->CreateOptionWithDisplayName(feature.Get(), kPskUri, row.name,
                                                     b.Text(row.textId, kOptionTextChars).c_str(), option.Out());
        if (SUCCEEDED(hr))
            hr = AddIntegerScoredProperty(b, option.Get(), kPskUri, u"DeviceBitsPerPixel", row.bits);
        if (SUCCEEDED(hr))
            hr = AddIntegerScoredProperty(b, option.Get(), kPskUri, u"DriverBitsPerPixel", row.bits);
    }
    return hr;
}

}  // namespace

// Starts from the name and namespace of SourceToInputBinName, then replaces the namespace for two
// sources: 1 goes to the private one and 4 to kPskUri. Other sources keep what was found. The
// nameSpace pointer is written through, so it must not be null.
void SourceToInputBinNameCaps(INT source, const WCHAR** name, const WCHAR** nameSpace)
{
    SourceToInputBinName(source, name, nameSpace);
    if (source == 1) {
        *nameSpace = PrivateSchemaNamespace;
    } else if (source == 4) {
        *nameSpace = kPskUri;
    }
}

// Fills the caller's document step by step. Nothing here removes what earlier steps have written
// when a later one fails, so the caller must go by the returned code and not by the document
// having content.
HRESULT BuildPrintCapabilities(PrintTicketProvider* provider, IXMLDOMDocument2* capabilities)
{
    if (provider == nullptr || capabilities == nullptr)
        return E_INVALIDARG;
    PrintSchemaDocument document;
    HRESULT hr = document.Init(capabilities);
    if (FAILED(hr))
        return hr;
    // Holds a pointer to the document, which is declared earlier and therefore outlives it.
    CapabilitiesBuild b{provider, &document, {}, {}, {}};
    // The three readers are made once and shared by the steps that follow.
    if (provider->printerInfo != nullptr) {
        b.definitions.emplace(provider->printer, provider->printerInfo);
        b.options.emplace(provider->printer, provider->printerInfo);
        b.texts.emplace(provider->printer, provider->printerInfo);
    }
    static constexpr OptionRow kCollate[] = {{kPskUri, u"Uncollated", kTextUncollated},
                                             {kPskUri, u"Collated", kTextCollated}};
    static constexpr OptionRow kOrientation[] = {{kPskUri, u"Portrait", kTextPortrait},
                                                 {kPskUri, u"Landscape", kTextLandscape}};
    hr = AddDevmodeSnapshotCapability(b);
    if (SUCCEEDED(hr))
        hr = AddPageMediaSizeCapability(b);
    if (SUCCEEDED(hr))
        hr = AddCustomWidthParameterDef(b);
    if (SUCCEEDED(hr))
        hr = AddCustomHeightParameterDef(b);
    if (SUCCEEDED(hr))
        hr = AddImageableSizeCapability(b);
    if (SUCCEEDED(hr))
        hr = AddInputBinCapability(b);
    if (SUCCEEDED(hr))
        hr = AddDuplexCapability(b);
    if (SUCCEEDED(hr))
        hr = AddResolutionCapability(b);
    if (SUCCEEDED(hr))
        hr = AddPickOneCapability(b, kPskUri, u"DocumentCollate", kTextCollate, kCollate, 2);
    // Copies range from 1 to 999 in steps of 1; DrvQueryJobAttributes reports the same 999 as the
    // driver's own copies.
    if (SUCCEEDED(hr))
        hr = AddParameterDefCapability(b, {kPskUri, u"JobCopiesAllDocuments", kTextCopies}, u"integer", u"copies", 1,
                                       999, 1, 0, u"1", u"Unconditional");
    if (SUCCEEDED(hr))
        hr = AddPickOneCapability(b, kPskUri, u"PageOrientation", kTextOrientation, kOrientation, 2);
    if (SUCCEEDED(hr))
        hr = AddPageScalingCapability(b);
    if (SUCCEEDED(hr))
        hr = AddScaleParameterDef(b);
    if (SUCCEEDED(hr))
        hr = AddOutputColorCapability(b);
    return hr;
}

// Records the ticket's page in the provider, then builds. A ticket that is null, cannot be opened
// or names no paper is not an error: the provider's page fields stay as they were and the build
// runs with them. Orientation is taken only along with a paper, so a ticket that gives orientation
// alone changes nothing.
HRESULT BuildPrintCapabilitiesForTicket(PrintTicketProvider* provider, IXMLDOMDocument2* ticket,
                                        IXMLDOMDocument2* capabilities)
{
    if (provider == nullptr)
        return E_INVALIDARG;
    PrintSchemaDocument document;
    BstrOut paper;
    if (ticket != nullptr && SUCCEEDED(document.Init(ticket)) &&
        document.GetFeatureOption(kPskUri, u"PageMediaSize", paper.Out(), nullptr, nullptr) == S_OK &&
        SysStringLen(paper.Get()) != 0) {
        DevmodeHolder holder;
        // The holder starts from the printer's DEVMODE, so a setting that the two readers below
        // leave alone keeps the printer's value.
        holder.Init(provider->printer, provider->printerInfo, nullptr, DevmodeSource::PrinterDevmode);
        if (holder.accessor != nullptr) {
            ReadPageMediaSize(provider, &document, &holder);
            ReadPageOrientation(provider, &document, &holder);
            // These reads must come after both readers, because the accessor then gives the
            // printer's settings with the ticket's page applied.
            provider->ticketOrientation = static_cast<SHORT>(holder.accessor->GetInt(SettingId::Orientation));
            provider->ticketPaperSize = static_cast<SHORT>(holder.accessor->GetInt(SettingId::PaperSize));
            provider->ticketPaperLength = static_cast<SHORT>(holder.accessor->GetInt(SettingId::PaperLength));
            provider->ticketPaperWidth = static_cast<SHORT>(holder.accessor->GetInt(SettingId::PaperWidth));
        }
    }
    // Lets go of the ticket before the build starts; this line is also reached when the ticket was
    // null and Init never ran.
    document.ReleaseInterfaces();
    return BuildPrintCapabilities(provider, capabilities);
}
