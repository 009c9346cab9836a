// What the numeric and text entry handlers share: fixed-point text of a value.
#pragma once
#include <windows.h>

#include "common/database/function_definition.h"
#include "ui/controls/handler_common.h"

bool IsNumericSetting(const FunctionData* definition);
// The value of the text with the setting's decimals (read as far as it is a number).
INT ParseSettingText(const FunctionData* definition, const WCHAR* text);
// The value as text with the setting's decimals; `text` has room for kFixedPointChars.
void FormatSettingValue(const FunctionData* definition, INT value, WCHAR* text);
INT ClampValue(INT value, INT lower, INT upper);
// The value of the last TickSize option; 1 without one.
INT TickSizeOf(const ResourceData* record);
