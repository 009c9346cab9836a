// The layout page's controls its handlers name, and what they share.
#pragma once
#include <windows.h>

constexpr UINT kPagesPerSheetCombo = 1211;
constexpr UINT kFrameLabel = 1212;
constexpr UINT kFrameStyleCombo = 1213;
constexpr UINT kOrderLabel = 1214;
constexpr UINT kPortraitOrderLabel = 1215;
constexpr UINT kLandscapeOrderLabel = 1216;
constexpr UINT kPortraitOrderCombo = 1217;
constexpr UINT kLandscapeOrderCombo = 1218;
constexpr UINT kBookletSubsetCombo = 1223;
constexpr UINT kBookletTwoPerSideCheck = 1225;
constexpr UINT kBookletGutterCheck = 1227;

// Selects the item whose data is `value`; none when no item has it.
void SelectItemByData(HWND combo, DWORD value);
