// DrvDeviceCapabilities' body: what the printer can do, from its definitions, printer
// informations, fixed data and papers and from the caller's DEVMODE; then the hooks of
// HookSlot::DeviceCapabilities refine the answer.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/database/definition_views.h"
#include "common/database/driver_data.h"
#include "common/database/hook_registry.h"
#include "common/database/printer_info_ids.h"
#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/paper/paper_info.h"
#include "common/services/codecs.h"
#include "common/services/owners.h"
#include "common/services/printer_queries.h"
#include "ui/entry/entry_bodies.h"
#include "ui/features/capability_texts.h"
#include "ui/features/quality_modes.h"

namespace {

// Answers one capability index per call: DoDeviceCapabilities gathers the printer information, a
// working DEVMODE and three views of the model into a CapabilityQuery, Answer picks the source for
// the index, and the hooks may then replace the number. For list-like indexes callers usually ask
// twice, first without a buffer for the count and then with one sized from it. The buffer's size
// is not passed in, so the fill functions depend on that count. The query only borrows its
// pointers, which stay valid until DoDeviceCapabilities returns.
constexpr DWORD kNoAnswer = GDI_ERROR;
constexpr INT kPaperExtentSet = 13;
constexpr WORD kTurnedPaper = 82;   // its table size is given the other way round
constexpr PrinterInfoId kPersonalityInfo = static_cast<PrinterInfoId>(32);
constexpr PrinterInfoId kPrintRateInfo = static_cast<PrinterInfoId>(33);
constexpr PrinterInfoId kOrientationInfo = static_cast<PrinterInfoId>(34);
constexpr PrinterInfoId kResolutionsInDpiInfo = static_cast<PrinterInfoId>(46);

// What one answer reads: the printer, the working DEVMODE and the views over the model.
struct CapabilityQuery {
    HANDLE printer;
    PRINTER_INFO_2W* printerInfo;
    DevmodeHolder* holder;
    DefinitionView* view;
    PrinterInfoView* infos;
    PaperInfo* papers;
};

// A definition without a list counts as zero options whatever listCount says, so loops bounded by
// this never touch a null list. The definition itself must not be null; Answer tests that first.
UINT OptionCount(const FunctionData* definition)
{
    return definition->list != nullptr ? definition->listCount : 0;
}

DWORD Flag(CapabilityQuery& query, SettingId bit)
{
    // Any non-zero setting becomes exactly 1, because the caller gets this number as the
    // capability's answer.
    return query.holder->accessor->GetInt(bit) != 0 ? 1 : 0;
}

// DC_PAPERS, DC_PAPERSIZE, DC_PAPERNAMES: the paper options, then every custom paper.
DWORD PaperCount(CapabilityQuery& query, const FunctionData* sizes)
{
    // The same total answers all three paper indexes, with or without a buffer: 10 options and 2
    // custom papers give 12.
    return OptionCount(sizes) + query.papers->CustomCount();
}

const Paper* CustomPaper(CapabilityQuery& query, UINT i)
{
    // Custom papers follow the standard ones in the index, so with 40 standard papers i = 2 asks
    // for index 42. Callers test the result for null.
    return query.papers->GetByIndex(query.papers->StandardCount() + i);
}

void FillPapers(CapabilityQuery& query, const FunctionData* sizes, WORD* out)
{
    // The position runs on through both loops, so the first custom paper lands right after the
    // last option. Callers match ids, sizes and names by position, so the three fill functions
    // must keep the same order.
    UINT at = 0;
    for (UINT i = 0; i < OptionCount(sizes); ++i)
        out[at++] = static_cast<WORD>(sizes->list[i]);
    for (UINT i = 0; i < query.papers->CustomCount(); ++i)
        if (const Paper* paper = CustomPaper(query, i))
            out[at++] = paper->dmPaperId;
}

void FillPaperSizes(CapabilityQuery& query, const FunctionData* sizes, POINT* out)
{
    UINT at = 0;
    for (UINT i = 0; i < OptionCount(sizes); ++i) {
        // A fresh zeroed record for each option keeps one paper's values from carrying over into
        // the next.
        Paper paper{};
        query.papers->GetForDevmode(&paper, sizes->list[i], query.holder);
        const bool turned = sizes->list[i] == kTurnedPaper;
        // For the turned paper a record 1000 wide and 1480 long is answered as {1480, 1000}.
        out[at++] = POINT{turned ? paper.length : paper.width, turned ? paper.width : paper.length};
    }
    for (UINT i = 0; i < query.papers->CustomCount(); ++i)
        if (const Paper* paper = CustomPaper(query, i))
            out[at++] = POINT{paper->width, paper->length};
}

// "Name 210.0 x 297.0mm", or in hundredths of an inch "Name 8.27 x 11.69in".
void CustomPaperName(const Paper& paper, bool inches, WCHAR* slot)
{
    // Room for the longest name, two numbers and the separators: \" \", \" x \" and the unit take
    // 6 characters, and the terminator fits in the 8 as well. The text is built whole here and cut
    // to the slot only at the end.
    WCHAR text[kPaperSlotChars + 2 * kFixedPointChars + 8] = {};
    UINT at = 0;
    for (UINT i = 0; i < kPaperSlotChars - 1 && paper.name[i] != 0; ++i)
        text[at++] = paper.name[i];
    auto append = [&](const WCHAR* part) {
        for (; *part != 0; ++part)
            text[at++] = *part;
    };
    auto size = [&](INT tenths) {
        WCHAR number[kFixedPointChars];
        // 2540 tenths of a millimetre are 1000 hundredths of an inch, and adding 1270, half the
        // divisor, rounds to nearest. 2100 gives 2101270 / 2540 = 827, written as 8.27. The
        // product is 64-bit because a 32-bit one would overflow above 2147483 tenths.
        if (inches)
            FormatFixedPoint(number, static_cast<INT>((static_cast<LONGLONG>(tenths) * 1000 + 1270) / 2540), 2);
        else
            FormatFixedPoint(number, tenths, 1);
        append(number);
    };
    append(u" ");
    size(paper.width);
    append(u" x ");
    size(paper.length);
    append(inches ? u"in" : u"mm");
    // The copy has a fixed length: after a short text it carries the buffer's zeros, and a long
    // one loses its tail. The last character is then set to zero, so the slot is terminated in
    // both cases.
    std::memcpy(slot, text, (kPaperSlotChars - 1) * sizeof(WCHAR));
    slot[kPaperSlotChars - 1] = 0;
}

void FillPaperNames(CapabilityQuery& query, const FunctionData* sizes, WCHAR* out)
{
    CapabilityTexts texts(query.printer, query.printerInfo);
    UINT at = 0;
    for (UINT i = 0; i < OptionCount(sizes); ++i)
        texts.Copy(kPaperTextSet, sizes->list[i], out + kPaperSlotChars * at++, kPaperSlotChars);
    // One unit serves all custom names, and it comes from the definition's default, not from the
    // caller's DEVMODE.
    const bool inches = query.view->GetDefault(SettingId::CustomPaperRecUnit) != 0;
    for (UINT i = 0; i < query.papers->CustomCount(); ++i)
        if (const Paper* paper = CustomPaper(query, i))
            CustomPaperName(*paper, inches, out + kPaperSlotChars * at++);
}

// DC_MINEXTENT and DC_MAXEXTENT over the records of the paper-extent set.
DWORD PaperExtent(CapabilityQuery& query, bool smallest)
{
    FixedDataView extents = FixedDataView::ForSet(query.printer, query.printerInfo, kPaperExtentSet);
    const FixedDataSet* set = extents.Selected();
    // A record starts with seven INTs; fields 1 and 2 feed the largest extent, 5 and 6 the
    // smallest. Longer records are accepted, since the loop steps by recordSize and reads only
    // this front part.
    constexpr UINT kRecordBytes = 7 * sizeof(INT);
    if (set == nullptr || set->records == nullptr || set->recordCount == 0 || set->recordSize < kRecordBytes)
        return smallest ? 0xFFFFFFFF : 0;
    INT width = 0;
    INT length = 0;
    for (UINT i = 0; i < set->recordCount; ++i) {
        INT fields[7];
        // Copying into a local array avoids reading INTs in place from record bytes that may not
        // be aligned for them.
        std::memcpy(fields, set->records + static_cast<size_t>(i) * set->recordSize, sizeof(fields));
        const INT w = smallest ? fields[5] : fields[1];
        const INT l = smallest ? fields[6] : fields[2];
        // The first record seeds the value, otherwise the initial 0 would win every minimum. Width
        // and length are reduced separately, so 900 x 3000 and 1000 x 2000 give a smallest extent
        // of 900 x 2000, which neither record has.
        width = i == 0 ? w : (smallest ? std::min(width, w) : std::max(width, w));
        length = i == 0 ? l : (smallest ? std::min(length, l) : std::max(length, l));
    }
    // The width goes into the low word and the length into the high word, as DC_MINEXTENT and
    // DC_MAXEXTENT callers unpack them.
    return static_cast<DWORD>(MAKELONG(width, length));
}

// The distinct resolutions of the print modes as {dpi, dpi} pairs in `pairs` (room for one pair
// a mode), ascending, each once; the number of pairs.
UINT Resolutions(CapabilityQuery& query, const FunctionData* modes, LONG* pairs)
{
    const UINT count = OptionCount(modes);
    for (UINT i = 0; i < count; ++i)
        pairs[2 * i] = pairs[2 * i + 1] = GetQualityModeDpi(query.printer, query.printerInfo, modes->list[i]);
    // Sorting puts equal resolutions side by side, which the loop below needs because it compares
    // only with the last pair kept.
    qsort(pairs, count, 2 * sizeof(LONG), CompareResolutionPairs);
    UINT kept = 0;
    // Modes of 600, 300 and 600 dpi sort to 300, 600, 600 and leave two pairs. Comparing one half
    // is enough since both halves hold the same dpi, and kept never passes i, so no unread pair is
    // overwritten.
    for (UINT i = 0; i < count; ++i)
        if (kept == 0 || pairs[2 * (kept - 1)] != pairs[2 * i]) {
            pairs[2 * kept] = pairs[2 * i];
            pairs[2 * kept + 1] = pairs[2 * i + 1];
            ++kept;
        }
    return kept;
}

DWORD Answer(CapabilityQuery& query, WORD index, PVOID output)
{
    const DEVMODEW* devmode = query.holder->devmode;
    switch (index) {
    case DC_FIELDS:
        return devmode->dmFields;
    case DC_PAPERS:
    case DC_PAPERSIZE:
    case DC_PAPERNAMES: {
        const FunctionData* sizes = query.view->Find(SettingId::PaperSize);
        if (sizes == nullptr)
            return kNoAnswer;
        if (output != nullptr && index == DC_PAPERS)
            FillPapers(query, sizes, static_cast<WORD*>(output));
        else if (output != nullptr && index == DC_PAPERSIZE)
            FillPaperSizes(query, sizes, static_cast<POINT*>(output));
        else if (output != nullptr)
            FillPaperNames(query, sizes, static_cast<WCHAR*>(output));
        return PaperCount(query, sizes);
    }
    case DC_MINEXTENT:
        return PaperExtent(query, true);
    case DC_MAXEXTENT:
        return PaperExtent(query, false);
    case DC_BINS:
    case DC_BINNAMES: {
        // Without an output buffer ListBins only counts. A negative count is a failure and must be
        // caught before the cast to DWORD below.
        const LONG count = ListBins(query.view, nullptr, 0, nullptr);
        if (count < 0)
            return kNoAnswer;
        if (output != nullptr && index == DC_BINS)
            ListBins(query.view, nullptr, 0, static_cast<WORD*>(output));
        else if (output != nullptr)
            WriteBinNames(query.printer, query.printerInfo, query.view, nullptr, 0, static_cast<WCHAR*>(output));
        return static_cast<DWORD>(count);
    }
    case DC_DUPLEX:
        return Flag(query, SettingId::FieldDuplex);
    case DC_SIZE:
        return devmode->dmSize;
    case DC_EXTRA:
        return devmode->dmDriverExtra;
    case DC_VERSION:
        return devmode->dmSpecVersion;
    case DC_DRIVER:
        return devmode->dmDriverVersion;
    case DC_ENUMRESOLUTIONS: {
        const FunctionData* modes = query.view->Find(SettingId::PrintMode);
        if (modes == nullptr || GetPrinterInfoInt(query.infos, kResolutionsInDpiInfo) == 0)
            return kNoAnswer;
        // The list is built in scratch memory because before duplicates go it can be longer than
        // the count the caller sized its buffer from. The extra pair keeps the request above zero
        // bytes when there are no modes.
        MemOwner<LONG> pairs = MemAllocOwned<LONG>(GMEM_ZEROINIT, (OptionCount(modes) + 1) * 2 * sizeof(LONG));
        if (!pairs)
            return kNoAnswer;
        const UINT count = Resolutions(query, modes, pairs.Get());
        if (output != nullptr && count > 0)
            std::memcpy(output, pairs.Get(), static_cast<size_t>(count) * 2 * sizeof(LONG));
        return count;
    }
    case DC_FILEDEPENDENCIES:
        if (output != nullptr)
            static_cast<WCHAR*>(output)[0] = 0;
        return 0;
    case DC_TRUETYPE:
        return DCTT_BITMAP | DCTT_DOWNLOAD | DCTT_SUBDEV | DCTT_DOWNLOAD_OUTLINE;
    case DC_ORIENTATION:
        return static_cast<DWORD>(GetPrinterInfoInt(query.infos, kOrientationInfo, 90));
    case DC_COPIES: {
        const FunctionData* copies = query.view->Find(SettingId::Copies);
        // The answer is the upper limit in the Copies definition, not the number of copies set in
        // the DEVMODE.
        return copies != nullptr ? static_cast<DWORD>(copies->upper) : kNoAnswer;
    }
    case DC_COLLATE:
        return Flag(query, SettingId::FieldCollate);
    case DC_PERSONALITY:
        // The count is 1 in any case; the slot stays an empty string unless the information is a
        // single, non-null String value.
        if (output != nullptr) {
            auto* slot = static_cast<WCHAR*>(output);
            slot[0] = 0;
            const SupportData* info = query.infos->Find(kPersonalityInfo);
            if (info != nullptr && info->type == static_cast<UINT>(SettingType::String) && info->valueCount <= 1 &&
                info->value.text != nullptr) {
                // Stopping at i + 1 leaves room for the terminator, so longer text is cut to
                // kPersonalityChars - 1 characters.
                UINT i = 0;
                for (; i + 1 < kPersonalityChars && info->value.text[i] != 0; ++i)
                    slot[i] = info->value.text[i];
                slot[i] = 0;
            }
        }
        return 1;
    case DC_PRINTRATE:
    case DC_PRINTRATEPPM:
        return static_cast<DWORD>(GetPrinterInfoInt(query.infos, kPrintRateInfo, 0));
    case DC_PRINTRATEUNIT:
        return PRINTRATEUNIT_PPM;
    case DC_STAPLE:
        return 0;
    case DC_COLORDEVICE:
        return Flag(query, SettingId::FieldColor);
    default:
        // DC_MEDIAREADY is the hook's; the rest are not answered.
        return kNoAnswer;
    }
}

}  // namespace

// The result is set to kNoAnswer before anything can fail, so an early E_FAIL leaves a defined
// answer. An index that Answer does not know still returns S_OK, with the number itself saying so,
// and the hooks still run for it.
HRESULT DoDeviceCapabilities(HANDLE hPrinter, LPWSTR, WORD iDevCap, PVOID pvOutput, DEVMODEW* pDevMode, DWORD* result)
{
    *result = kNoAnswer;
    MemOwner<PRINTER_INFO_2W> printerInfo(GetPrinterInfo2(hPrinter));
    if (!printerInfo)
        return E_FAIL;
    RefreshDriverData(hPrinter, printerInfo.Get());
    DevmodeHolder holder;
    if (!holder.Init(hPrinter, printerInfo.Get(), pDevMode, DevmodeSource::PrinterDevmode) || holder.devmode == nullptr ||
        holder.accessor == nullptr)
        return E_FAIL;
    DefinitionView view(hPrinter, printerInfo.Get());
    PrinterInfoView infos(hPrinter, printerInfo.Get());
    PaperInfo papers(hPrinter, printerInfo.Get());
    CapabilityQuery query{hPrinter, printerInfo.Get(), &holder, &view, &infos, &papers};
    *result = Answer(query, iDevCap, pvOutput);
    // Each hook gets the current number by value and a pointer to replace it, so a later hook sees
    // what an earlier one wrote. A hook returning 0 ends the chain; empty entries are passed over.
    for (UINT i = 0; i < GetHookSlot(HookSlot::DeviceCapabilities).count; ++i) {
        auto hook = GetHook<HookSlot::DeviceCapabilities>(i);
        if (hook != nullptr && hook(hPrinter, printerInfo.Get(), iDevCap, pvOutput, &holder, *result, result) == 0)
            break;
    }
    return S_OK;
}
