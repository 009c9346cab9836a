// The value text of one "DataEntry" of a setting store, both ways. Reading takes
// only a value that is well formed for the entry's type and its definition, so a
// damaged or foreign file can put no bad value into a block.
#pragma once
#include <windows.h>

#include "common/devmode/setting_block.h"

class DefinitionView;

// The "type" keyword of a block entry ("int", "string", "binary"), or NULL.
const WCHAR* StoreTypeKeyword(UINT type);
// The entry's value as text in new memory (MemFree), or NULL.
WCHAR* StoreValueText(SettingBlock* block, const SettingEntry& entry);
// Sets the id's value from the text when the keyword suits the entry and the value
// is valid for it; TRUE when the block now holds that value.
BOOL ApplyStoreValue(SettingBlock* block, DefinitionView* view, INT id, const WCHAR* keyword, const WCHAR* text,
                     UINT textLength);

// Strict decimal: optional sign, digits, within 32 bits; surrounding blanks allowed.
BOOL ParseStoreInt(const WCHAR* text, UINT textLength, INT* value);
// Strict base64 (blanks skipped, padding only at the end); the byte count, or -1.
int StoreBase64Bytes(const WCHAR* text, UINT textLength);
