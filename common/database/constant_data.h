// Constant data of the setting database: display texts and bitmaps of
// setting values, one set per list of values.
#pragma once
#include <windows.h>

struct ConstantData {
    UINT id;         // a setting value
    UINT stringId;
    UINT bitmapId;
};

struct ConstantDataSet {
    UINT id;
    UINT count;
    ConstantData* records;   // count records, file order
};
static_assert(sizeof(ConstantDataSet) == 16);
