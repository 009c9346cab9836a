// The names tickets give papers, input bins and resolutions, and the DEVMODE values behind them.
#pragma once
#include <windows.h>

#include <string>

struct MediaSizeName {
    const WCHAR* name;
    const WCHAR* nameSpace;   // kPskUri or PrivateSchemaNamespace
    WORD paper;               // DMPAPER code
};
// Searched from the top: the first row wins both ways.
extern const MediaSizeName MediaSizeNameTable[47];

struct ResolutionOption {
    const WCHAR* name;        // in the private namespace; "" for a code without an option
    UINT stringId;            // display text of the option
    const WCHAR* resolutionX;
    const WCHAR* resolutionY;
    const WCHAR* level;
};
// Indexed by quality-mode code 0..20.
extern const ResolutionOption ResolutionOptionTable[21];

// The paper of a PageMediaSize option's local name: a table name, "User" and ten digits
// (a code of 16 bits), else 9 (A4).
WORD MediaSizeNameToPaperSize(const WCHAR* local);
// The PageMediaSize option of a paper: the first table row with the code (0, no paper, as A4),
// else "User" and the code in ten digits in the private namespace.
void PaperSizeToMediaSizeName(INT paper, const WCHAR** nameSpace, std::u16string* name);
// The dmDefaultSource of a JobInputBin option's local name; 7 (automatic) when unknown.
INT InputBinNameToSource(const WCHAR* local);
// The option name and namespace a ticket gives a dmDefaultSource value.
void SourceToInputBinName(INT source, const WCHAR** name, const WCHAR** nameSpace);
// The same for the capabilities, which offer ns0000:Upper and psk:Manual.
void SourceToInputBinNameCaps(INT source, const WCHAR** name, const WCHAR** nameSpace);
// The quality-mode code of a PageResolution option's local name; -1 when the table has none.
INT ResolutionNameToCode(const WCHAR* local);
