// The bits of an installed-options value, as the installer and the printer's option readers
// leave it in an INI: bits 0 to 3 extra trays, bit 4 a further option, bit 5 the duplex unit,
// bits 7 and 8 job storage.
#pragma once
#include <windows.h>

constexpr UINT kInstalledDuplexBit = 0x20;
constexpr UINT kInstalledBit4 = 0x10;
constexpr UINT kInstalledJobStorageBits = 0x180;

// One tray, and one more for each set bit counted from bit 0 while they run on (at most 5).
inline INT InstalledTrayCount(UINT bits)
{
    INT trays = 1;
    for (UINT bit = 0; bit < 4 && (bits & (1u << bit)) != 0; ++bit)
        ++trays;
    return trays;
}
