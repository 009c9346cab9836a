// PrintTicket to DEVMODE: the eight features read into a working DEVMODE built from the
// printer's and the caller's, which goes back in the caller's own layout.
#include <cstring>
#include <string_view>

#include "common/database/definition_views.h"
#include "common/database/hook_registry.h"
#include "common/database/xml_handler_base.h"
#include "common/devmode/devmode_holder.h"
#include "common/services/memory.h"
#include "common/stores/dom_helpers.h"
#include "ui/entry/print_schema_document.h"
#include "ui/entry/print_schema_names.h"
#include "ui/entry/ticket_conversion.h"
#include "ui/entry/ticket_names.h"
#include "ui/entry/ticket_provider.h"
#include "ui/features/quality_modes.h"

namespace {

// Each reader asks the PrintSchemaDocument for one feature or parameter and passes what it finds
// to DevmodeHolder::SetInt, so a feature the ticket does not carry leaves the working DEVMODE's
// value standing. PrintTicketToDevMode fills the holder first, runs the readers, then lets the
// model's fixup hook adjust the combined result, and WriteOutput finally brings it into a buffer
// of the caller's size. A ticket that cannot be opened still gives a DEVMODE, returned along with
// the failure code.
constexpr INT kMaxCopies = 999;
constexpr INT kMaxLength = 0x7FFF;   // tenths of a millimetre in a 16-bit field
// A tenth of a millimetre is 100 microns: a width of 210000 becomes 2100.
constexpr INT kMicronsPerTenth = 100;
// Serves both as the limit of positions searched and as the offset that turns positions 0 to 3
// into the qualities -4 to -1.
constexpr INT kPrintModePositions = 4;

bool Named(BSTR text, const char16_t* name)
{
    // The length comes from the BSTR itself, so the whole text has to match, in exact case. A null
    // BSTR matches no name.
    return text != nullptr && std::u16string_view(text, SysStringLen(text)) == name;
}

INT NumberOf(BSTR text)
{
    // SysStringLen gives 0 for a null BSTR, so the count passed on is valid for that case too.
    return CountedNumber(text, static_cast<int>(SysStringLen(text)));
}

// The local name of the first option of a psk feature; FALSE without one.
bool FeatureOption(PrintSchemaDocument* document, const WCHAR* feature, BstrOut* option)
{
    // Compares with S_OK rather than using SUCCEEDED, so another success code such as S_FALSE also
    // counts as no option.
    return document->GetFeatureOption(kPskUri, feature, option->Out(), nullptr, nullptr) == S_OK;
}

// A length of the ticket in microns as tenths of a millimetre, when a 16-bit field can hold it.
bool TenthsOf(BSTR microns, INT* tenths)
{
    // The division drops the remainder: 215900 gives 2159, while 99 gives 0 and is refused by the
    // next test. On refusal the caller's variable keeps its old value.
    const INT value = NumberOf(microns) / kMicronsPerTenth;
    if (value <= 0 || value > kMaxLength)
        return false;
    *tenths = value;
    return true;
}

void ReadJobInputBin(PrintSchemaDocument* document, DevmodeHolder* holder)
{
    BstrOut option;
    // The source is narrowed to SHORT, the type DEVMODE uses for its paper source.
    if (FeatureOption(document, u"JobInputBin", &option))
        holder->SetInt(SettingId::DefaultSource, static_cast<SHORT>(InputBinNameToSource(option.Get())));
}

void ReadJobDuplex(PrintSchemaDocument* document, DevmodeHolder* holder)
{
    // The order matters: index + 1 is the DEVMODE duplex value, so OneSided gives 1 (simplex),
    // TwoSidedLongEdge 2 (vertical) and TwoSidedShortEdge 3 (horizontal).
    static constexpr const char16_t* kDuplexNames[] = {u"OneSided", u"TwoSidedLongEdge", u"TwoSidedShortEdge"};
    BstrOut option;
    if (!FeatureOption(document, u"JobDuplexAllDocumentsContiguously", &option))
        return;
    // A name outside the table matches nothing and leaves the duplex setting as it was.
    for (INT i = 0; i < 3; ++i)
        if (Named(option.Get(), kDuplexNames[i]))
            holder->SetInt(SettingId::Duplex, i + 1);
}

// The quality (-4 high .. -1 draft) of the print-mode position whose record has the option's code.
void ReadPageResolution(PrintTicketProvider* provider, PrintSchemaDocument* document, DevmodeHolder* holder)
{
    BstrOut option;
    // This feature is looked up in the private namespace, not in psk, and its codes can only be
    // compared with the help of the printer's information.
    if (provider->printerInfos == nullptr ||
        document->GetFeatureOption(PrivateSchemaNamespace, u"PageResolution", option.Out(), nullptr, nullptr) != S_OK)
        return;
    // Medium quality (-3) stands when the option has no code, the model has no print-mode list or
    // no position matches.
    INT quality = -3;
    const INT code = ResolutionNameToCode(option.Get());
    const FunctionData* modes = holder->view != nullptr ? holder->view->Find(SettingId::PrintMode) : nullptr;
    if (code >= 0 && modes != nullptr && modes->list != nullptr) {
        // Positions past the fourth have no quality value: position 4 would give 0, outside the
        // range -4 to -1.
        const UINT positions = modes->listCount < kPrintModePositions ? modes->listCount : kPrintModePositions;
        // The loop does not stop at a match, so with equal codes the last position wins. A match
        // at position 0 gives 0 - 4 = -4, one at position 3 gives -1.
        for (UINT position = 0; position < positions; ++position)
            if (GetQualityModeCode(provider->printer, provider->printerInfo, modes->list[position]) == code)
                quality = static_cast<INT>(position) - kPrintModePositions;
    }
    // Written even when nothing matched, so a ticket that names a resolution replaces the quality
    // the caller had.
    holder->SetInt(SettingId::PrintQuality, quality);
    holder->SetInt(SettingId::FieldPrintQuality, 1);
}

void ReadCopies(PrintSchemaDocument* document, DevmodeHolder* holder)
{
    BstrOut text;
    if (document->GetParameterInitValue(kPskUri, u"JobCopiesAllDocuments", text.Out()) != S_OK)
        return;
    // A count outside 1 to 999 is ignored, not clamped: 0 or 1000 leaves the copies already in the
    // working DEVMODE.
    const INT copies = NumberOf(text.Get());
    if (copies >= 1 && copies <= kMaxCopies)
        holder->SetInt(SettingId::Copies, copies);
}

void ReadScale(PrintSchemaDocument* document, DevmodeHolder* holder)
{
    BstrOut text;
    if (document->GetParameterInitValue(kPskUri, u"PageScalingScale", text.Out()) != S_OK)
        return;
    const INT scale = NumberOf(text.Get());
    const FunctionData* definition = holder->view != nullptr ? holder->view->Find(SettingId::Scale) : nullptr;
    // The model's own limits apply when it defines a scale, and both bounds are allowed values.
    if (definition != nullptr && (scale < definition->lower || scale > definition->upper))
        return;
    // Also guards the case without a definition, where nothing else bounds the number before it
    // goes to a 16-bit field.
    if (scale <= 0 || scale > kMaxLength)
        return;
    // A scale other than 100 asks for scaling; the model's rules drop the scale without it.
    holder->SetInt(SettingId::Scale, scale);
    holder->SetInt(SettingId::ScalingOn, scale != 100 ? 1 : 0);
}

// Grayscale and Monochrome print in grey, anything else in colour.
void ReadPageOutputColor(PrintSchemaDocument* document, DevmodeHolder* holder)
{
    BstrOut option;
    // Without the option neither the colour nor its field setting is touched, so the caller's
    // choice survives.
    if (!FeatureOption(document, u"PageOutputColor", &option))
        return;
    const bool grey = Named(option.Get(), u"Grayscale") || Named(option.Get(), u"Monochrome");
    holder->SetInt(SettingId::Color, grey ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR);
    holder->SetInt(SettingId::FieldColor, 1);
}

// The caller's layout: the working DEVMODE as it is when it is no larger, else fitted.
HRESULT WriteOutput(DevmodeHolder* holder, ULONG cbDevmodeIn, const DEVMODEW* input, DEVMODEW* buffer)
{
    const DEVMODEW* working = holder->devmode;
    // Both parts are compared on their own because the private part starts right after dmSize
    // bytes; a smaller total would not show that each part fits.
    if (working->dmSize <= input->dmSize && working->dmDriverExtra <= input->dmDriverExtra) {
        const ULONG bytes = static_cast<ULONG>(working->dmSize) + working->dmDriverExtra;
        // The buffer arrives zeroed, so bytes past the copied ones stay zero. With dmSize 220 and
        // 100 extra bytes, 320 are copied.
        return MemCopy(buffer, cbDevmodeIn, working, bytes) == kMemCopyOk ? S_OK : E_FAIL;
    }
    const DWORD inputBytes = static_cast<DWORD>(input->dmSize) + input->dmDriverExtra;
    // FitDevmode gets a separate copy of the caller's DEVMODE as its reference, so the caller's
    // input is not what it works on.
    auto* reference = static_cast<DEVMODEW*>(MemAlloc(GMEM_ZEROINIT, inputBytes));
    if (reference == nullptr)
        return E_OUTOFMEMORY;
    CopyDevmode(reference, inputBytes, input);
    const INT fitted = holder->FitDevmode(buffer, cbDevmodeIn, reference);
    // Freed before the result is looked at, so success and failure both release it.
    MemFree(reference);
    return fitted != 0 ? S_OK : E_FAIL;
}

}  // namespace

// Returns S_OK even when the ticket has no media size, so absence is not an error. The option
// element found here is the one whose scored properties give width and height.
HRESULT ReadPageMediaSize(PrintTicketProvider*, PrintSchemaDocument* document, DevmodeHolder* holder)
{
    BstrOut name;
    ComRef<IXMLDOMElement> option;
    if (document->GetFeatureOption(kPskUri, u"PageMediaSize", name.Out(), option.Out(), nullptr) != S_OK)
        return S_OK;
    holder->SetInt(SettingId::PaperSize, MediaSizeNameToPaperSize(name.Get()));
    INT tenths = 0;
    BstrOut width;
    // Width and height are taken independently: one that is absent or out of range leaves its
    // setting alone and does not hold back the other. TenthsOf must succeed before tenths is used.
    if (document->GetScoredPropertyValue(option.Get(), u"MediaSizeWidth", width.Out()) == S_OK &&
        TenthsOf(width.Get(), &tenths))
        holder->SetInt(SettingId::PaperWidth, tenths);
    BstrOut height;
    if (document->GetScoredPropertyValue(option.Get(), u"MediaSizeHeight", height.Out()) == S_OK &&
        TenthsOf(height.Get(), &tenths))
        holder->SetInt(SettingId::PaperLength, tenths);
    return S_OK;
}

HRESULT ReadPageOrientation(PrintTicketProvider*, PrintSchemaDocument* document, DevmodeHolder* holder)
{
    BstrOut option;
    // 2 is DEVMODE's landscape and 1 its portrait, which any option name other than Landscape
    // selects.
    if (FeatureOption(document, u"PageOrientation", &option))
        holder->SetInt(SettingId::Orientation, Named(option.Get(), u"Landscape") ? 2 : 1);
    return S_OK;
}

// On success the caller owns the returned buffer, which comes from MemAlloc and has cbDevmodeIn
// bytes. The outputs are cleared before any work, so an early failure leaves them null and 0.
HRESULT PrintTicketToDevMode(PrintTicketProvider* provider, IXMLDOMDocument2* ticket, ULONG cbDevmodeIn,
                             DEVMODEW* pDevmodeIn, ULONG* pcbDevmodeOut, DEVMODEW** ppDevmodeOut)
{
    if (provider == nullptr || ticket == nullptr || pDevmodeIn == nullptr || pcbDevmodeOut == nullptr ||
        ppDevmodeOut == nullptr)
        return E_INVALIDARG;
    *ppDevmodeOut = nullptr;
    *pcbDevmodeOut = 0;
    DevmodeHolder holder;
    holder.Init(provider->printer, provider->printerInfo, pDevmodeIn, DevmodeSource::PrinterDevmode);
    if (holder.devmode == nullptr)
        return E_FAIL;  // no working DEVMODE: nothing to hand back

    PrintSchemaDocument document;
    const HRESULT read = document.Init(ticket);
    // With an unreadable ticket the readers and the fixup are skipped, and the working DEVMODE
    // goes out as Init built it.
    if (SUCCEEDED(read)) {
        ReadPageMediaSize(provider, &document, &holder);
        ReadJobInputBin(&document, &holder);
        ReadJobDuplex(&document, &holder);
        ReadPageResolution(provider, &document, &holder);
        ReadCopies(&document, &holder);
        ReadPageOrientation(provider, &document, &holder);
        ReadScale(&document, &holder);
        ReadPageOutputColor(&document, &holder);
        // The model's rules keep the print mode and colour mode with what the ticket chose.
        if (DevmodeFixupHook fixup = GetHook<HookSlot::DevmodeFixup>(0))
            fixup(provider->printer, provider->printerInfo, holder.view, holder.accessor);
    }

    // Allocated only after the readers and the fixup are done; WriteOutput relies on it being
    // zeroed.
    auto* buffer = static_cast<DEVMODEW*>(MemAlloc(GMEM_ZEROINIT, cbDevmodeIn));
    if (buffer == nullptr)
        return E_OUTOFMEMORY;
    const HRESULT written = WriteOutput(&holder, cbDevmodeIn, pDevmodeIn, buffer);
    // The outputs have not been set yet, so freeing the buffer here leaves the caller with null
    // and 0.
    if (FAILED(written)) {
        MemFree(buffer);
        return written;
    }
    *ppDevmodeOut = buffer;
    *pcbDevmodeOut = cbDevmodeIn;
    // May be a failure although a DEVMODE was handed out: the caller must look at the pointer as
    // well as the result to know whether there is a buffer to free.
    return read;
}
