// The texts of the About box, built from the driver's version INI.
#pragma once
#include <windows.h>

constexpr UINT kAboutTextChars = 100;
constexpr UINT kInternalSuffixChars = 50;

// The version of a DriverVer value: what follows its first "," up to, not including, the third
// "." after it ("07/05/2012,1.1.0.12" gives "1.1.0"); empty without a comma.
void DriverVersionText(const WCHAR* driverVer, WCHAR* out, UINT capacity);
// What follows the second unquoted "-" of an InternalVer value: quoted text kept without its
// quotes, unquoted "-" left out, at most kInternalSuffixChars characters.
void InternalVersionSuffix(const WCHAR* internalVer, WCHAR* out, UINT capacity);
