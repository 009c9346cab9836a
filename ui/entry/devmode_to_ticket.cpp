// DEVMODE to PrintTicket: the eight features written from the working DEVMODE, each
// replacing the ticket's feature of the same name.
#include <cstdio>
#include <optional>
#include <string>

#include "common/database/definition_views.h"
#include "common/devmode/devmode_holder.h"
#include "common/paper/paper_info.h"
#include "common/stores/devopt_store.h"
#include "common/stores/dom_helpers.h"
#include "ui/entry/print_schema_document.h"
#include "ui/entry/print_schema_names.h"
#include "ui/entry/ticket_names.h"
#include "ui/entry/ticket_provider.h"
#include "ui/features/quality_modes.h"

namespace {

// Writes DEVMODE settings into a print ticket as print schema features, scored properties and
// parameter values. DevModeToPrintTicket loads the DEVMODE into a holder, ties it to the document
// and the provider in a TicketWriter, and runs the writers in turn until one fails. The writers
// read settings through TicketWriter::Get and pass nothing to each other. Unusable copies, scale,
// duplex and resolution values are replaced by a default instead of failing the conversion.
constexpr INT kMaxCopies = 999;
// Paper sizes are held in tenths of a millimetre and the print schema counts in microns, so a
// width of 2100 is written as 210000.
constexpr INT kMicronsPerTenth = 100;
constexpr INT kDefaultQualityCode = 4;   // X0600Y0600L2

std::u16string NumberText(INT value)
{
    // Sixteen characters hold the longest 32-bit value, -2147483648, with its terminator. The
    // digits are plain ASCII, so widening them one by one gives valid UTF-16.
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

struct TicketWriter {
    PrintTicketProvider* provider;
    PrintSchemaDocument* document;
    DevmodeHolder* holder;

    // The accessor is used unchecked, so a TicketWriter may be built only once the holder is known
    // to have one.
    INT Get(SettingId id) const { return holder->accessor->GetInt(id); }
};

// A feature of its name with one option; the option handed out when asked for.
HRESULT WriteTableFeature(TicketWriter& w, const WCHAR* featureNameSpace, const WCHAR* feature,
                          const WCHAR* optionNameSpace, const WCHAR* option, IXMLDOMElement** out = nullptr)
{
    // The feature reference is needed only until its option has been added, and is released on
    // return. A null out is handed on for features that put nothing below their option.
    ComRef<IXMLDOMElement> created;
    const HRESULT hr = w.document->CreateFeature(nullptr, featureNameSpace, feature, created.Out());
    if (FAILED(hr))
        return hr;
    return w.document->CreateOption(created.Get(), optionNameSpace, option, out, FALSE);
}

HRESULT WriteIntegerScoredProperty(TicketWriter& w, IXMLDOMElement* option, const WCHAR* nameSpace,
                                   const WCHAR* name, const WCHAR* text)
{
    return w.document->CreateScoredProperty(option, nameSpace, name, u"integer", nullptr, text);
}

HRESULT WritePageMediaSize(TicketWriter& w)
{
    const INT paper = w.Get(SettingId::PaperSize);
    // No paper is written as A4, with A4's own sizes.
    const INT recordPaper = paper == 0 ? 9 : paper;
    PaperInfo papers(w.provider->printer, w.provider->printerInfo);
    Paper record{};
    papers.Copy(&record, recordPaper);
    const WCHAR* nameSpace = nullptr;
    std::u16string name;
    // The name is looked up from the setting itself, so a paper of 0 arrives here as 0; only the
    // size record was read with 9 in its place.
    PaperSizeToMediaSizeName(paper, &nameSpace, &name);
    INT width = record.width;
    INT length = record.length;
    // A user-defined paper takes its size from the DEVMODE, replacing whatever the paper record
    // gave.
    if (paper == kUserSizePaper) {
        width = w.Get(SettingId::PaperWidth);
        length = w.Get(SettingId::PaperLength);
    }
    ComRef<IXMLDOMElement> option;
    HRESULT hr = WriteTableFeature(w, kPskUri, u"PageMediaSize", nameSpace, name.c_str(), option.Out());
    if (SUCCEEDED(hr))
        hr = WriteIntegerScoredProperty(w, option.Get(), kPskUri, u"MediaSizeWidth",
                                        NumberText(width * kMicronsPerTenth).c_str());
    if (SUCCEEDED(hr))
        hr = WriteIntegerScoredProperty(w, option.Get(), kPskUri, u"MediaSizeHeight",
                                        NumberText(length * kMicronsPerTenth).c_str());
    return hr;
}

HRESULT WriteJobInputBin(TicketWriter& w)
{
    const INT source = w.Get(SettingId::DefaultSource);
    const WCHAR* name = nullptr;
    const WCHAR* nameSpace = nullptr;
    SourceToInputBinName(source, &name, &nameSpace);
    ComRef<IXMLDOMElement> option;
    HRESULT hr = WriteTableFeature(w, kPskUri, u"JobInputBin", nameSpace, name, option.Out());
    // Only source 4, DMBIN_MANUAL, goes on to a feed type and the long edge parameter; other
    // sources end with the plain option.
    if (FAILED(hr) || source != 4)
        return hr;
    hr = w.document->CreateScoredProperty(option.Get(), kPskUri, u"FeedType", u"QName", nullptr, u"psk:Manual");
    if (FAILED(hr))
        return hr;
    // The parameter carries the model's default, not the DEVMODE's setting, and is 0 when the
    // model has no such definition.
    const FunctionData* longEdge = w.holder->view->Find(SettingId::LongEdgeFeed);
    const bool longEdgeDefault = longEdge != nullptr && w.holder->view->GetDefault(SettingId::LongEdgeFeed) != 0;
    return w.document->CreateParameterInit(PrivateSchemaNamespace, u"PageLongEdgeFeed", longEdgeDefault ? u"1" : u"0");
}

HRESULT WriteJobDuplex(TicketWriter& w, DevOptStore* options)
{
    static constexpr const char16_t* kDuplexNames[] = {u"OneSided", u"TwoSidedLongEdge", u"TwoSidedShortEdge"};
    // The unit stays 0 when there is no option store, so a conversion without printer information
    // writes OneSided.
    INT unit = 0;
    DWORD size = sizeof(unit);
    if (options != nullptr)
        options->Get(static_cast<INT>(SettingId::OptionDuplexUnit), &unit, &size);
    const WCHAR* name = kDuplexNames[0];
    // Without a duplex unit the DEVMODE's duplex value is ignored. With one, layout kind 1 wins
    // over that value and gives the short edge; otherwise 1 to 3 pick the name one index lower, so
    // 2 gives TwoSidedLongEdge, and other values stay OneSided.
    if (unit != 0) {
        const INT duplex = w.Get(SettingId::Duplex);
        if (w.Get(SettingId::LayoutKind) == 1)
            name = kDuplexNames[2];
        else if (duplex >= 1 && duplex <= 3)
            name = kDuplexNames[duplex - 1];
    }
    return WriteTableFeature(w, kPskUri, u"JobDuplexAllDocumentsContiguously", kPskUri, name);
}

HRESULT WritePageResolution(TicketWriter& w)
{
    INT code = GetQualityModeCode(w.provider->printer, w.provider->printerInfo, w.Get(SettingId::PrintMode));
    // A mode without a ticket option is written as the default resolution.
    if (code < 0 || code > 20 || ResolutionOptionTable[code].name[0] == 0)
        code = kDefaultQualityCode;
    const ResolutionOption& row = ResolutionOptionTable[code];
    ComRef<IXMLDOMElement> option;
    HRESULT hr = WriteTableFeature(w, PrivateSchemaNamespace, u"PageResolution", PrivateSchemaNamespace, row.name,
                                   option.Out());
    if (SUCCEEDED(hr))
        hr = WriteIntegerScoredProperty(w, option.Get(), PrivateSchemaNamespace, u"ResolutionX", row.resolutionX);
    if (SUCCEEDED(hr))
        hr = WriteIntegerScoredProperty(w, option.Get(), PrivateSchemaNamespace, u"ResolutionY", row.resolutionY);
    if (SUCCEEDED(hr))
        hr = WriteIntegerScoredProperty(w, option.Get(), PrivateSchemaNamespace, u"Level", row.level);
    return hr;
}

HRESULT WriteCopies(TicketWriter& w)
{
    INT copies = w.Get(SettingId::Copies);
    // A count out of range becomes 1 and is not clamped to the nearest limit: 1000 is written as
    // 1, not 999.
    if (copies < 1 || copies > kMaxCopies)
        copies = 1;
    return w.document->CreateParameterInit(kPskUri, u"JobCopiesAllDocuments", NumberText(copies).c_str());
}

HRESULT WritePageOrientation(TicketWriter& w)
{
    // Only 2, DMORIENT_LANDSCAPE, gives Landscape; an unset or unknown value is written as
    // Portrait.
    return WriteTableFeature(w, kPskUri, u"PageOrientation", kPskUri,
                             w.Get(SettingId::Orientation) == 2 ? u"Landscape" : u"Portrait");
}

HRESULT WriteScale(TicketWriter& w, bool withDefinitions)
{
    INT scale = w.Get(SettingId::Scale);
    // The limits come from the model's definition. Without printer information, or without that
    // definition, the scale is written as 100 whatever the DEVMODE says; with limits of 25 and
    // 400, a setting of 500 also becomes 100.
    const FunctionData* definition = withDefinitions ? w.holder->view->Find(SettingId::Scale) : nullptr;
    if (definition == nullptr || scale < definition->lower || scale > definition->upper)
        scale = 100;
    return w.document->CreateParameterInit(kPskUri, u"PageScalingScale", NumberText(scale).c_str());
}

HRESULT WritePageOutputColor(TicketWriter& w)
{
    // Only DMCOLOR_MONOCHROME counts as grey, so an unset colour value is written as Color with 24
    // bits.
    const bool grey = w.Get(SettingId::Color) == DMCOLOR_MONOCHROME;
    ComRef<IXMLDOMElement> option;
    HRESULT hr = WriteTableFeature(w, kPskUri, u"PageOutputColor", kPskUri, grey ? u"Grayscale" : u"Color",
                                   option.Out());
    const WCHAR* bits = grey ? u"8" : u"24";
    if (SUCCEEDED(hr))
        hr = WriteIntegerScoredProperty(w, option.Get(), kPskUri, u"DeviceBitsPerPixel", bits);
    if (SUCCEEDED(hr))
        hr = WriteIntegerScoredProperty(w, option.Get(), kPskUri, u"DriverBitsPerPixel", bits);
    return hr;
}

}  // namespace

HRESULT DevModeToPrintTicket(PrintTicketProvider* provider, ULONG cbDevmode, DEVMODEW* pDevmode,
                             IXMLDOMDocument2* ticket)
{
    if (provider == nullptr || cbDevmode == 0 || pDevmode == nullptr)
        return E_INVALIDARG;
    // Printer information may be missing. The conversion still runs, but without the option store
    // and without the scale's limits.
    const bool withPrinter = provider->printerInfo != nullptr;
    DevmodeHolder holder;
    holder.Init(provider->printer, provider->printerInfo, pDevmode, DevmodeSource::PrinterDevmode);
    if (ticket == nullptr)
        return E_INVALIDARG;
    if (holder.devmode == nullptr || holder.accessor == nullptr)
        return E_FAIL;
    PrintSchemaDocument document;
    HRESULT hr = document.Init(ticket);
    if (FAILED(hr))
        return hr;
    // The store is built only with printer information, and kept in this scope so that the pointer
    // given to WriteJobDuplex stays valid during the call.
    std::optional<DevOptStore> options;
    if (withPrinter)
        options.emplace(provider->printer, provider->printerInfo);
    TicketWriter w{provider, &document, &holder};
    hr = WritePageMediaSize(w);
    if (SUCCEEDED(hr))
        hr = WriteJobInputBin(w);
    if (SUCCEEDED(hr))
        hr = WriteJobDuplex(w, options ? &*options : nullptr);
    if (SUCCEEDED(hr))
        hr = WritePageResolution(w);
    if (SUCCEEDED(hr))
        hr = WriteCopies(w);
    if (SUCCEEDED(hr))
        hr = WritePageOrientation(w);
    if (SUCCEEDED(hr))
        hr = WriteScale(w, withPrinter);
    if (SUCCEEDED(hr))
        hr = WritePageOutputColor(w);
    return hr;
}
