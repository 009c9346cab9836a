// Builds the watermark record from a working DEVMODE. The selection is a number
// in this model's definitions but a text in the record, so each string field
// follows its setting's definition type.
#include "common/devmode/watermark_params.h"

#include <iterator>

#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/services/codecs.h"

namespace {

// Narrowing is left to the caller: each assignment in BuildWatermarkParams casts this INT to its
// field's width.
INT Read(DevmodeAccessor* accessor, SettingId id)
{
    return accessor->GetInt(static_cast<INT>(id));
}

// The setting as text, cut to capacity - 1 characters and terminated.
void ReadText(DevmodeHolder* holder, SettingId id, WCHAR* field, UINT capacity)
{
    // The definition decides how the setting is read: a String type is copied as text, and any
    // other type, or no view or definition, is read as a number and written in decimal. A numeric
    // selection of 3 becomes "3".
    INT setting = static_cast<INT>(id);
    FunctionData* definition = holder->view != nullptr ? holder->view->Find(setting) : nullptr;
    WCHAR number[12];
    const WCHAR* text = number;
    if (definition != nullptr && static_cast<SettingType>(definition->type) == SettingType::String)
        text = holder->accessor->GetString(setting);
    else
        IntToText(holder->accessor->GetInt(setting), number);
    // The loop stops at the field's last place, the text's end or a NULL text, so the terminator
    // below always has room and a NULL text gives an empty field. A 32-character font field takes
    // at most 31 characters. `capacity` must be at least 1, because `capacity - 1` is unsigned.
    UINT length = 0;
    while (text != nullptr && length < capacity - 1 && text[length] != 0) {
        field[length] = text[length];
        ++length;
    }
    field[length] = 0;
}

}  // namespace

BOOL BuildWatermarkParams(DevmodeHolder* holder, WatermarkParams* params)
{
    // Nothing is written to the record on this path, so a caller that gets FALSE still has its
    // initial content.
    if (holder == nullptr || holder->accessor == nullptr || params == nullptr)
        return FALSE;
    DevmodeAccessor* accessor = holder->accessor;
    params->on = static_cast<DWORD>(Read(accessor, SettingId::WatermarkOn));
    params->firstPageOnly = static_cast<DWORD>(Read(accessor, SettingId::WatermarkFirstPageOnly));
    params->size = static_cast<WORD>(Read(accessor, SettingId::WatermarkSize));
    params->angle = static_cast<SHORT>(Read(accessor, SettingId::WatermarkAngle));
    params->color = static_cast<DWORD>(Read(accessor, SettingId::WatermarkColor));
    params->posX = Read(accessor, SettingId::WatermarkPosX);
    params->posY = Read(accessor, SettingId::WatermarkPosY);
    // The capacity passed is in characters, not bytes, so `std::size` must not become `sizeof`.
    ReadText(holder, SettingId::WatermarkSelection, params->selection, std::size(params->selection));
    ReadText(holder, SettingId::WatermarkFont, params->font, std::size(params->font));
    ReadText(holder, SettingId::WatermarkText, params->text, std::size(params->text));
    params->weight = static_cast<DWORD>(Read(accessor, SettingId::WatermarkWeight));
    params->italic = static_cast<BYTE>(Read(accessor, SettingId::WatermarkItalic));
    params->charSet = static_cast<BYTE>(Read(accessor, SettingId::WatermarkCharSet));
    params->style = static_cast<WORD>(Read(accessor, SettingId::WatermarkStyle));
    params->frame = static_cast<WORD>(Read(accessor, SettingId::WatermarkFrame));
    params->jobInfoItems = static_cast<WORD>(Read(accessor, SettingId::JobInfoItems));
    return TRUE;
}
