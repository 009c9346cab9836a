// The model's regional defaults of the setting definitions: the paper and units of the
// user's country, and the watermark face of the screen's 12-point sans-serif font.
#include <algorithm>
#include <type_traits>

#include "common/database/driver_data.h"
#include "common/database/function_definition.h"
#include "common/database/hook_registry.h"
#include "common/database/setting_ids.h"
#include "common/devmode/private_devmode.h"
#include "common/paper/paper_info.h"
#include "common/services/arena.h"
#include "common/services/driver_lock.h"
#include "ui/features/feature_hooks.h"
#include "ui/features/model_hooks.h"

namespace {

constexpr INT kUserSizeLength = 401;
constexpr INT kUserSizeWidth = 402;
constexpr INT kA4CountryPaper = 403;       // default paper outside Letter countries
constexpr INT kLetterCountryPaper = 404;   // default paper in Letter countries
constexpr WORD kLetterPaper = 1;           // DMPAPER_LETTER
constexpr int kFaceChars = 32;             // GetTextFaceW's room: 64 bytes

constexpr INT Id(SettingId id) { return static_cast<INT>(id); }

FunctionData* FindDefinition(FunctionData* first, INT count, INT id)
{
    if (first == nullptr || count <= 0)
        return nullptr;
    FunctionData* end = first + count;
    FunctionData* found = std::lower_bound(first, end, id, [](const FunctionData& d, INT key) { return d.id < key; });
    return found != end && found->id == id ? found : nullptr;
}

bool IsNumber(const FunctionData& definition) { return TypeClassOf(definition.type) == SettingTypeClass::Scalar; }

// A number default; a definition of another type keeps its own.
void SetNumber(FunctionData* record, INT value)
{
    if (IsNumber(*record))
        record->defaultValue.number = value;
}

// The first Letter paper of the printer's table; FALSE when the table has none.
BOOL LetterSize(HANDLE printer, PRINTER_INFO_2W* printerInfo, INT* width, INT* length)
{
    // Custom papers are numbered from 356: only the standard table can hold Letter.
    PaperInfo papers(printer, printerInfo, FALSE);
    for (UINT i = 0; const Paper* paper = papers.GetByIndex(i); ++i) {
        if (paper->dmPaperId == kLetterPaper) {
            *width = paper->width;
            *length = paper->length;
            return TRUE;
        }
    }
    return FALSE;
}

// The face GDI gives the screen's 12-point proportional sans-serif TrueType font.
BOOL ScreenSwissFace(WCHAR* face)
{
    HDC screen = GetDC(nullptr);
    if (screen == nullptr)
        return FALSE;
    LOGFONTW request = {};
    request.lfHeight = -(12 * GetDeviceCaps(screen, LOGPIXELSY) / 72);
    request.lfWeight = FW_NORMAL;
    request.lfCharSet = DEFAULT_CHARSET;
    request.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    request.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    BOOL found = FALSE;
    if (HFONT font = CreateFontIndirectW(&request)) {
        HGDIOBJ previous = SelectObject(screen, font);
        found = previous != nullptr && GetTextFaceW(screen, kFaceChars, face) > 0 && face[0] != 0;
        if (previous != nullptr)
            SelectObject(screen, previous);
        DeleteObject(font);
    }
    ReleaseDC(nullptr, screen);
    return found;
}

// The node's face buffer, taken from its arena at the first run only.
WCHAR* FaceBuffer(Arena* arena)
{
    for (DriverData* node = g_driverDataList; node != nullptr; node = node->next) {
        if (node->arena != arena)
            continue;
        if (node->watermarkFace == nullptr)
            node->watermarkFace = static_cast<WCHAR*>(ArenaAlloc(arena, kFaceChars * sizeof(WCHAR)));
        return node->watermarkFace;
    }
    return nullptr;
}

void SetWatermarkFace(Arena* arena, FunctionData* record)
{
    WCHAR face[kFaceChars] = {};
    if (record->type != static_cast<UINT>(SettingType::String) || !ScreenSwissFace(face))
        return;
    face[kFaceChars - 1] = 0;
    WCHAR* buffer = FaceBuffer(arena);
    if (buffer == nullptr)
        return;
    // Both face definitions share the buffer; it always holds the latest face.
    std::copy(face, face + kFaceChars, buffer);
    record->defaultValue.text = buffer;
}

}  // namespace

static_assert(std::is_same_v<decltype(&AdjustDefinitionDefaults), HookType<HookSlot::DefinitionDefaults>>);
LONG_PTR AdjustDefinitionDefaults(HANDLE printer, PRINTER_INFO_2W* printerInfo, Arena* arena, FunctionData* record,
                                  INT count, FunctionData* first)
{
    if (record == nullptr)
        return 0;
    // The definitions are the whole process's: no other thread reads them half-changed.
    EnterDriverLock();
    const INT id = record->id;
    if (id == Id(SettingId::PaperSize) || id == Id(SettingId::OutputPaperSize)) {
        const INT source = IsLetterCountry() ? kLetterCountryPaper : kA4CountryPaper;
        const FunctionData* paper = FindDefinition(first, count, source);
        if (paper != nullptr && IsNumber(*paper))
            SetNumber(record, paper->defaultValue.number);
    } else if (id == Id(SettingId::UserPaperUnit) || id == Id(SettingId::CustomPaperRecUnit)) {
        if (IsLetterCountry())
            SetNumber(record, 1);
    } else if (id == kUserSizeWidth || id == Id(SettingId::CustomPaperRecWidth) || id == kUserSizeLength ||
               id == Id(SettingId::CustomPaperRecLength)) {
        INT width = 0;
        INT length = 0;
        if (IsLetterCountry() && LetterSize(printer, printerInfo, &width, &length)) {
            const bool isWidth = id == kUserSizeWidth || id == Id(SettingId::CustomPaperRecWidth);
            SetNumber(record, isWidth ? width : length);
        }
    } else if (id == Id(SettingId::WatermarkFont) || id == Id(SettingId::WatermarkRecFont)) {
        SetWatermarkFace(arena, record);
    } else if (id == Id(SettingId::WatermarkCharSet) || id == Id(SettingId::WatermarkRecCharSet)) {
        SetNumber(record, DEFAULT_CHARSET);
    }
    LeaveDriverLock();
    return 0;
}
