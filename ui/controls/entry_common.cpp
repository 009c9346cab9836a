/*
 * Converts between the text of an entry control and the INT of its setting. Both directions take
 * the number of decimals from SettingDecimals, so a formatted value is parsed back on the same
 * scale. Parsing checks no bounds; callers apply ClampValue afterwards.
 */
#include "ui/controls/entry_common.h"

#include "common/services/codecs.h"

bool IsNumericSetting(const FunctionData* definition)
{
    const auto type = static_cast<SettingType>(definition->type);
    return type == SettingType::Bool || type == SettingType::UShort || type == SettingType::Short ||
           type == SettingType::Int;
}

INT ParseSettingText(const FunctionData* definition, const WCHAR* text)
{
    // The number is the text up to its first character that cannot continue one.
    WCHAR number[130];
    int length = 0;
    bool point = false;
    // Stops at 129 characters so the terminator still fits number[130]. A null text gives an empty
    // number.
    for (; text != nullptr && text[length] != 0 && length < 129; ++length) {
        const WCHAR c = text[length];
        // A minus counts only in first place and a point only once: "-12.5mm" is read as "-12.5"
        // and "1.2.3" as "1.2".
        const bool fits = (c >= u'0' && c <= u'9') || (c == u'-' && length == 0) || (c == u'.' && !point);
        if (!fits)
            break;
        point = point || c == u'.';
        number[length] = c;
    }
    number[length] = 0;
    INT value = 0;
    ParseFixedPoint(&value, SettingDecimals(definition), number);
    return value;
}

void FormatSettingValue(const FunctionData* definition, INT value, WCHAR* text)
{
    FormatFixedPoint(text, value, SettingDecimals(definition));
}

INT ClampValue(INT value, INT lower, INT upper)
{
    if (value > upper)
        value = upper;
    // Tested last, so the lower bound wins if the two are crossed.
    if (value < lower)
        value = lower;
    return value;
}

INT TickSizeOf(const ResourceData* record)
{
    INT page = 1;
    for (const ControlOption* option = CmnNextControlOption(record, nullptr); option != nullptr;
         option = CmnNextControlOption(record, option)) {
        INT v = 0;
        // A TickSize option without a value leaves the size found so far.
        if (option->type == static_cast<UINT>(ControlOptionType::TickSize) && OptionValue(option, 0, &v))
            page = v;
    }
    return page;
}
