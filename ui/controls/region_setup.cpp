// SetupRegionControl: the printer picture and its areas from the control records. The control's
// record lists picture records; a picture record lists the bitmap id and its area records; an area
// record lists x, y pairs in picture pixels.
#include "common/constraints/sheet_context.h"
#include "common/database/definition_views.h"
#include "common/database/function_definition.h"
#include "common/database/setting_ids.h"
#include "common/services/memory.h"
#include "common/stores/devopt_store.h"
#include "ui/controls/handler_common.h"
#include "ui/controls/page_framework.h"
#include "ui/controls/region_control.h"

#include <vector>

namespace {

constexpr INT kSecondVariantOffset = 10;

// Number `index` of the record's value list; false past the list's own count.
bool ListNumber(const ControlOption* list, INT index, INT* number)
{
    if (list == nullptr || index < 0 || static_cast<UINT>(index) >= OptionGroupCount(list, 0, 1))
        return false;
    *number = list->values[1 + index];
    return true;
}

const ControlOption* ValueListOf(SheetContext* sheet, INT recordId)
{
    return CmnFindValueListOption(sheet->resources->Find(recordId), nullptr);
}

// The picture's width and height from its DIB header; zero when it is missing or short.
SIZE PictureSize(HMODULE module, INT pictureId)
{
    SIZE size{0, 0};
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(pictureId), RT_BITMAP);
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    const auto* header = loaded != nullptr ? static_cast<const BITMAPINFOHEADER*>(LockResource(loaded)) : nullptr;
    if (header != nullptr && SizeofResource(module, found) >= sizeof(BITMAPINFOHEADER)) {
        size.cx = header->biWidth;
        size.cy = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    }
    if (loaded != nullptr)
        FreeResource(loaded);
    return size;
}

// The area's polygon moved by the offset; NULL for a record without a list or with fewer than two vertices.
HRGN AreaRegion(const ControlOption* list, POINT offset)
{
    const UINT numbers = list != nullptr ? OptionGroupCount(list, 0, 1) : 0;
    std::vector<POINT> vertices;
    vertices.reserve(numbers / 2);
    for (UINT k = 0; k + 1 < numbers; k += 2)
        vertices.push_back(POINT{list->values[1 + k] + offset.x, list->values[2 + k] + offset.y});
    if (vertices.size() < 2)
        return nullptr;
    return CreatePolygonRgn(vertices.data(), static_cast<int>(vertices.size()), WINDING);
}

void DeleteAreas(HRGN* areas, INT count)
{
    for (INT i = 0; i < count; ++i) {
        if (areas[i] != nullptr)
            DeleteObject(areas[i]);
    }
}

INT PictureRecordIndex(DevOptStore& store, INT stateValue)
{
    INT variant = 0;
    DWORD size = sizeof(variant);
    store.Get(static_cast<INT>(SettingId::OptionModelVariant), &variant, &size);
    const INT offset = variant > 0 ? 0 : kSecondVariantOffset;
    return (stateValue & 8) != 0 ? (stateValue & 7) + 5 + offset : stateValue + offset;
}

// Builds the areas of the picture record and hands picture and areas to the control.
void SendPictureRecord(HWND control, SheetContext* sheet, const ControlOption* picture)
{
    INT bitmapId = 0;
    if (!ListNumber(picture, 0, &bitmapId))
        return;
    const INT count = static_cast<INT>(OptionGroupCount(picture, 0, 1)) - 1;
    auto* areas = static_cast<HRGN*>(MemAlloc(GMEM_ZEROINIT, sizeof(HRGN) * static_cast<SIZE_T>(count > 0 ? count : 1)));
    if (areas == nullptr)
        return;
    const SIZE size = PictureSize(sheet->dialogModule, bitmapId);
    RECT client{};
    GetClientRect(control, &client);
    const POINT offset{(client.right - size.cx) / 2, (client.bottom - size.cy) / 2};
    for (INT i = 1; i <= count; ++i) {
        INT areaId = 0;
        ListNumber(picture, i, &areaId);
        if (areaId == 0)
            continue;
        ResourceData* area = sheet->resources->Find(areaId);
        if (area == nullptr) {
            DeleteAreas(areas, i - 1);
            MemFree(areas);
            return;
        }
        areas[i - 1] = AreaRegion(CmnFindValueListOption(area, nullptr), offset);
    }
    SendMessageW(control, RegionCtlMsg::SetPicture, reinterpret_cast<WPARAM>(sheet->dialogModule), bitmapId);
    if (SendMessageW(control, RegionCtlMsg::SetRegions, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(areas)) == 0)
        DeleteAreas(areas, count);
    MemFree(areas);
}

}  // namespace

void SetupRegionControl(HWND dialog, INT controlId, INT stateValue, SheetContext* sheet)
{
    if (sheet == nullptr || sheet->resources == nullptr)
        return;
    HWND control = GetDlgItem(dialog, controlId);
    if (control == nullptr)
        return;
    DevOptStore store(sheet->printer, sheet->printerInfo);
    const ControlOption* pictures = ValueListOf(sheet, controlId);
    INT pictureRecord = 0;
    // The position comes from printer data: one outside the list names no picture.
    if (pictures == nullptr || !ListNumber(pictures, PictureRecordIndex(store, stateValue), &pictureRecord))
        return;
    const ControlOption* picture = ValueListOf(sheet, pictureRecord);
    if (picture != nullptr)
        SendPictureRecord(control, sheet, picture);
}
