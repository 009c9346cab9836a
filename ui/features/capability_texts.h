// The display texts the capability answers carry: a value's text of a constant set from the
// driver's string module, cut to an output slot. The module is loaded for one answer.
#pragma once
#include <windows.h>
#include <winspool.h>

#include "common/database/constant_view.h"
#include "common/services/owners.h"

class DefinitionView;

// Slot sizes of the name lists, in characters with the terminator.
constexpr UINT kBinNameChars = 24;
constexpr UINT kPaperSlotChars = 64;
constexpr UINT kPersonalityChars = 32;

// Constant sets of the texts: paper sizes and paper sources.
constexpr UINT kPaperTextSet = 1001;
constexpr UINT kBinTextSet = 1005;

class CapabilityTexts {
public:
    CapabilityTexts(HANDLE printer, PRINTER_INFO_2W* printerInfo);
    CapabilityTexts(const CapabilityTexts&) = delete;
    CapabilityTexts& operator=(const CapabilityTexts&) = delete;

    // The value's text in a slot of `chars` characters, always terminated; empty when the
    // module or the value's record is missing.
    void Copy(UINT setId, INT value, WCHAR* slot, UINT chars);
    // The string module the texts come from; NULL when it could not be loaded.
    HMODULE Module() const { return module_.Get(); }

private:
    ModuleOwner module_;
    ConstantView view_;
};

// The bin list of a DC_BINS answer: the options of the paper-source definition, then `extra`
// trays; `bins` NULL counts. The count, or -1 without the definition.
LONG ListBins(DefinitionView* view, const WORD* extra, UINT extraCount, WORD* bins);
// The names of that list, kBinNameChars each.
void WriteBinNames(HANDLE printer, PRINTER_INFO_2W* printerInfo, DefinitionView* view, const WORD* extra,
                   UINT extraCount, WCHAR* names);
