// The papers of a printer: the model's table from the paper file (kept in the
// driver's node) followed by the user's custom papers (ids 356 and up) from the
// per-printer user-data store. Made on the stack per use; both libraries use it.
#pragma once
#include <windows.h>
#include <winspool.h>

#include "common/paper/paper_table.h"

class DevmodeHolder;
struct SettingBlock;

constexpr INT kUserSizePaper = 256;         // DMPAPER_USER: size from PaperWidth and PaperLength
constexpr INT kFirstCustomPaper = 356;      // custom papers are numbered from here
constexpr INT kLastCustomPaper = 32767;     // DMPaperID is 16 bits, compared sign-extended
constexpr UINT kDefaultPaperDpi = kPaperDotsPerInch;   // only without a driver node
constexpr WORD kFallbackPaper = 9;          // DMPAPER_A4

struct PaperDotSize {
    INT width;
    INT length;
};
struct PaperPageSize {
    INT x;
    INT y;
};

// Dots of a length in 0.1 mm: v x dpi / 254 rounded half up (toward zero for
// negatives), computed in 64 bits and clamped to the 32-bit range.
INT PaperTenthsToDots(INT tenths, UINT dpi);
// A user size on `base`: width and length set, dots and page sizes recomputed
// from them, margins and selection commands kept.
void ApplyPaperSize(Paper* paper, INT width, INT length, UINT dpi);

class PaperInfo {
public:
    // Without `customPapers` the store is not read now: LoadCustomPapersFor reads it
    // when a lookup needs it.
    PaperInfo(HANDLE printer, PRINTER_INFO_2W* printerInfo, BOOL customPapers = TRUE);
    ~PaperInfo();
    PaperInfo(const PaperInfo&) = delete;
    PaperInfo& operator=(const PaperInfo&) = delete;

    // NULL for every id while the standard table is empty; 356 and up in the custom records.
    const Paper* Find(INT id) const;
    // Standard records then custom records; NULL past the end or with no standard table.
    const Paper* GetByIndex(UINT index) const;
    // The id's record, or the default paper's; FALSE and a zeroed record when neither exists.
    BOOL Copy(Paper* out, INT id) const;
    // As Copy; for 256 with a holder the size of the DEVMODE's PaperWidth and PaperLength.
    BOOL GetForDevmode(Paper* out, INT id, DevmodeHolder* holder) const;
    // As Copy; for 256 with a block the size of its PaperWidth and PaperLength.
    BOOL GetForBlock(Paper* out, INT id, SettingBlock* block) const;
    BOOL GetDotSize(PaperDotSize* out, INT id, SettingBlock* block) const;
    // The portrait area's page size for orientation 1, the landscape area's otherwise.
    BOOL GetPageSize(PaperPageSize* out, INT id, INT orientation, SettingBlock* block) const;
    // Replaces the custom records from the printer's user-data store (category 2).
    void LoadCustomPapers(HANDLE printer, PRINTER_INFO_2W* printerInfo);
    // Reads the custom records once, when they can decide Copy(id): the id is a custom
    // one, or it is missing and the default paper is.
    void LoadCustomPapersFor(INT id, HANDLE printer, PRINTER_INFO_2W* printerInfo);

    UINT Dpi() const { return dpi_; }
    UINT StandardCount() const { return standardCount_; }
    UINT CustomCount() const { return customCount_; }
    WORD DefaultPaper() const { return defaultPaper_; }
    // FALSE when reading the definitions or the paper file failed part-way (no standard
    // papers then; the next PaperInfo reads again).
    BOOL Complete() const { return complete_; }

private:
    void ReplaceCustomPapers(Paper* papers, UINT count);

    BOOL complete_ = TRUE;

    UINT dpi_ = kDefaultPaperDpi;
    UINT standardCount_ = 0;
    Paper* standard_ = nullptr;   // the node's, not owned
    UINT customCount_ = 0;
    Paper* custom_ = nullptr;     // owned, MemAlloc
    WORD defaultPaper_ = kFallbackPaper;
    BOOL customRead_ = FALSE;
};
