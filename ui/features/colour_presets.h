// The colour-matching presets of the colour page and the colour sample tool's registry path.
#pragma once
#include <windows.h>

#include <cstddef>

struct SheetContext;

constexpr UINT kMaxColourPresets = 100;
constexpr UINT kPresetNameChars = 63;
constexpr UINT kHueboardPathChars = 63;

// The sheet's preset table (slot 6): the ids of the combo box's colour entries, then its gamma entries.
struct ColourPresetTable {
    UINT colourCount;
    UINT gammaCount;
    SHORT colourIds[kMaxColourPresets];
    SHORT gammaIds[kMaxColourPresets];
};
static_assert(sizeof(ColourPresetTable) == 408 && offsetof(ColourPresetTable, gammaIds) == 208, "preset table");

// TRUE when "SettingID<n>" is in section "Color" ("Gamma"): ids[n] takes it and the name
// buffer its "SettingName<id>" (empty when missing, at most 63 characters).
BOOL ReadColourPresetEntries(HANDLE printer, UINT n, WCHAR* name, UINT capacity, SHORT* ids);
BOOL ReadGammaPresetEntries(HANDLE printer, UINT n, WCHAR* name, UINT capacity, SHORT* ids);
// TRUE when the model's capability section names a HueboardRegPath; copied when a buffer is given.
BOOL GetHueboardRegPath(SheetContext* sheet, WCHAR* buffer, UINT capacity);
