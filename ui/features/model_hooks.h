// The model's own rules behind the hooks of slots 0 to 5 (feature_hooks.h), and their helpers.
#pragma once
#include <windows.h>

class DefinitionView;
class DevOptStore;
class DevmodeAccessor;

// The bytes DeviceOptionsToSettingBlock gives a store's string scratch at first use.
constexpr UINT kDevOptScratchBytes = 1024;

// TRUE when the current value of the setting is one of its definition's options or one
// of the installed trays (the first OptionTrays entries of {1, 259, 260, 261, 262}).
BOOL IsInputBinAvailable(DefinitionView* view, DevOptStore* store, DevmodeAccessor* accessor, INT id);
// TRUE when the user's country uses Letter paper.
BOOL IsLetterCountry();
