// Display texts of setting values (the ConstantDataSetList file) and the page
// lists of the two property sheets (the GenericInfo file).
#pragma once
#include <windows.h>
#include <winspool.h>

#include "common/database/constant_data.h"

struct DriverData;

class ConstantView {
public:
    ConstantView(HANDLE printer, PRINTER_INFO_2W* printerInfo, HMODULE stringModule, HMODULE dialogModule,
                 UINT setId);
    ~ConstantView();
    ConstantView(const ConstantView&) = delete;
    ConstantView& operator=(const ConstantView&) = delete;

    // 1 when the set is selected; 0 (and no selection) for id 0 or an absent set.
    BOOL SelectSet(UINT setId);
    const ConstantData* Find(UINT setId, UINT value);
    // The display text of the value, valid until the next call; NULL without a
    // string module or without a setting database.
    const WCHAR* GetText(UINT setId, UINT value);

    // The module the pages take the values' bitmaps from.
    HMODULE DialogModule() const { return dialogModule_; }
    // FALSE when reading the ConstantDataSetList file failed part-way (no sets then).
    BOOL Complete() const { return complete_; }

    static constexpr UINT kTextChars = 1024;

private:
    BOOL complete_ = TRUE;
    DriverData* node_ = nullptr;
    UINT selectedId_ = 0;
    const ConstantDataSet* selected_ = nullptr;
    const ConstantData* lastFound_ = nullptr;
    HMODULE stringModule_ = nullptr;
    HMODULE dialogModule_ = nullptr;
    UINT textChars_ = 0;
    WCHAR* text_ = nullptr;
};

// The page dialog ids (0 to 10) of the document sheet and of the device sheet;
// copied into `pages` (room for 10) when it is given.
UINT GetPreferencePages(HANDLE printer, PRINTER_INFO_2W* printerInfo, WORD* pages);
UINT GetPropertyPages(HANDLE printer, PRINTER_INFO_2W* printerInfo, WORD* pages);
