// The paper, media and tray tables of the job header and page set-up. Two pairs of
// rows repeat a code (30 and 256); the lookup takes the first of each.
#include "render/output/pjl_tables.h"

#include <iterator>

#include "render/device/pdev.h"

// Turns a paper, source and weight choice into the codes and names printed on PJL lines and in PCL
// escapes. Papers go through PclPaperKey and then a linear search of this table; sources and
// weights go through MapMedia, which searches two smaller tables and fills a MediaChoice.
// SheetMediaChoice sits on top: it reads the DEVMODE and settings, lets IsCoverPage swap in the
// cover's source and weight, and hands the result to MapMedia. The lookups keep no state and fall
// back to a default when nothing matches, so callers get a usable row or choice. Row 0 here is
// that default for papers, so it has to stay first.
const PclPaperRow PclPaperTable[kPclPaperRowCount] = {
    {9, 26, 68, "A4\n", "A4LONGEDGE\n"},
    {11, 25, 48, "A5\n", "A5\n"},
    {70, 24, 33, "A6\n", "A6\n"},
    {13, 100, 59, "B5\n", "B5LONGEDGE\n"},
    {263, 101, 68, "CUSTOM\n", "CUSTOM\n"},
    {1, 2, 64, "LETTER\n", "LETTERLONGEDGE\n"},
    {5, 3, 82, "LEGAL\n", "LEGAL\n"},
    {14, 9, 76, "LEGAL13\n", "LEGAL13\n"},
    {7, 1, 61, "EXECUTIVE\n", "EXECUTIVE\n"},
    {43, 71, 33, "JPOST\n", "JPOST\n"},
    {82, 72, 45, "JPOSTD\n", "JPOSTD\n"},
    {73, 77, 53, "ENVELOPE1\n", "ENVELOPE1\n"},
    {74, 78, 46, "ENVELOPE2\n", "ENVELOPE2\n"},
    {91, 79, 53, "ENVELOPE3\n", "ENVELOPE3\n"},
    {264, 76, 68, "ENVELOPECUSTOM\n", "ENVELOPECUSTOM\n"},
    {27, 90, 50, "DL\n", "DL\n"},
    {28, 91, 52, "C5\n", "C5\n"},
    {20, 81, 55, "COM10\n", "COM10\n"},
    {37, 80, 43, "MONARCH\n", "MONARCH\n"},
    {256, 101, 68, "CUSTOM\n", "CUSTOM\n"},
    {19, 127, 51, "COM9\n", "COM9\n"},
    {30, 126, 74, "C4\n", "C4\n"},
    {266, 128, 105, "A3NOBI\n", "A3NOBI\n"},
    {8, 27, 97, "A3\n", "A3\n"},
    {12, 46, 84, "B4\n", "B4\n"},
    {267, 130, 104, "A3WIDE\n", "A3WIDE\n"},
    {268, 131, 79, "LEGAL135\n", "LEGAL135\n"},
    {3, 6, 100, "TABLOID\n", "TABLOID\n"},
    {269, 129, 106, "TABLOIDEXTRA\n", "TABLOIDEXTRA\n"},
    {270, 132, 68, "INDEXCARD\n", "INDEXCARD\n"},
    {271, 76, 68, "ENVELOPE4\n", "ENVELOPE4\n"},
    {30, 126, 74, "C4\n", "C4\n"},
    {256, 101, 68, "CUSTOM\n", "CUSTOM\n"},
    {71, 135, 68, "ENVELOPE5\n", "ENVELOPE5\n"},
    {72, 136, 68, "ENVELOPE6\n", "ENVELOPE6\n"},
    {274, 137, 68, "ENVELOPE7\n", "ENVELOPE7\n"},
    {257, 44, 41, "B6\n", "B6\n"},
    {258, 101, 41, "CUSTOM\n", "CUSTOM\n"},
    {259, 138, 68, "ENVELOPE8\n", "ENVELOPE8\n"},
    {260, 26, 68, "A4\n", "A4LONGEDGE\n"},
    {261, 2, 64, "LETTER\n", "LETTERLONGEDGE\n"},
    {262, 100, 59, "B5\n", "B5LONGEDGE\n"},
    {275, 101, 28, "CUSTOM\n", "CUSTOM\n"},
    {276, 101, 34, "CUSTOM\n", "CUSTOM\n"},
    {277, 101, 40, "CUSTOM\n", "CUSTOM\n"},
    {279, 101, 58, "CUSTOM\n", "CUSTOM\n"},
    {278, 102, 66, "CONTINUOUSFORM\n", "CONTINUOUSFORM\n"},
    {280, 89, 59, "SIXTEENK184X260\n", "SIXTEENK184X260\n"},
    {281, 34, 61, "SIXTEENK195X270\n", "SIXTEENK195X270\n"},
    {282, 17, 62, "ROC16K\n", "ROC16K\n"},
    {283, 35, 85, "SIZE8K260X368\n", "SIZE8K260X368\n"},
    {284, 33, 90, "SIZE8K270X390\n", "SIZE8K270X390\n"},
    {285, 19, 91, "ROC8K\n", "ROC8K\n"},
    {6, 139, 49, "STATEMENT\n", "STATEMENT\n"},
    {286, 140, 51, "ENVELOPE9\n", "ENVELOPE9\n"},
};

// The envelope bit counts only together with the user bit: flags 0x3 give 264 and 0x1 gives 263,
// while 0x2 alone leaves paperSize as the key.
INT PclPaperKey(INT paperSize, WORD paperTypeFlag)
{
    if ((paperTypeFlag & kPaperTypeUser) == 0)
        return paperSize;
    return (paperTypeFlag & kPaperTypeEnvelope) != 0 ? kPaperKeyUserEnvelope : kPaperKeyUserSheet;
}

// The result refers to a row of the static table, so it is never null and needs no release. Codes
// are WORDs compared as INT, so a negative code matches no row and ends at row 0.
const PclPaperRow& FindPclPaperRow(INT code)
{
    for (const PclPaperRow& row : PclPaperTable) {
        if (row.code == code)
            return row;
    }
    return PclPaperTable[0];
}

const PclPaperRow& PclPaperRowFor(INT paperSize, WORD paperTypeFlag)
{
    return FindPclPaperRow(PclPaperKey(paperSize, paperTypeFlag));
}

namespace {

// One weight code's texts. A null pjlWeight marks media that have no weight text; an empty
// pclMediaName means there is no PCL name, as for codes 28 to 32.
struct WeightRow {
    DWORD weight;
    const char* pjlMedia;
    const char* pjlWeight;
    const char* pclMediaName;
};
// The media of the trays and manual feed (sources 1, 4, 257 to 262) by weight code.
constexpr WeightRow kWeightRows[] = {
    {1, "PLAIN\n", "LIGHT\n", "Plain"},
    {2, "PLAIN\n", "MEDIUMLIGHT\n", "Plain"},
    {3, "PLAIN\n", "MEDIUM\n", "Plain"},
    {4, "PLAIN\n", "MEDIUMHEAVY\n", "Plain"},
    {5, "PLAIN\n", "HEAVY\n", "Plain"},
    {6, "TRANSPARENCY\n", nullptr, "Transparency"},
    {7, "PLAIN\n", "ULTRAHEAVY\n", "Plain"},
    {9, "LABELS\n", "HEAVY\n", "Labels"},
    {10, "LABELS\n", "ULTRAHEAVY\n", "Labels"},
    {11, "GLOSSY\n", nullptr, "Glossy"},
    {12, "PLAIN\n", "ULTRAHEAVY2\n", "Plain"},
    {13, "PLAIN\n", "ULTRAHEAVY3\n", "Plain"},
    {19, "USERTYPE1\n", nullptr, "UserType1"},
    {20, "USERTYPE2\n", nullptr, "UserType2"},
    {21, "USERTYPE3\n", nullptr, "UserType3"},
    {22, "USERTYPE4\n", nullptr, "UserType4"},
    {23, "USERTYPE5\n", nullptr, "UserType5"},
    {24, "GLOSSY1\n", "MEDIUM\n", "Glossy"},
    {25, "GLOSSY1\n", "ULTRAHEAVY\n", "Glossy"},
    {26, "GLOSSY1\n", "HEAVY\n", "Glossy"},
    {27, "PLAIN\n", "ULTRAHEAVY4\n", "Plain"},
    {28, "USERTYPE6\n", nullptr, ""},
    {29, "USERTYPE7\n", nullptr, ""},
    {30, "USERTYPE8\n", nullptr, ""},
    {31, "USERTYPE9\n", nullptr, ""},
    {32, "USERTYPE10\n", nullptr, ""},
};

// The media-named sources 512 to 520: fed from the automatic source, PCL media only.
constexpr DWORD kFirstNamedMediaSource = 512;
// The position is the meaning: entry i belongs to source 512 + i, so 514 gives "Transparency".
// Reordering entries would rename sources, and a tenth entry would claim 521, the first wide
// source.
constexpr const char* kNamedMedia[] = {"Plain",  "Letterhead", "Transparency", "Labels", "Bond",
                                       "Recycled", "Card Stock", "Rough",        "Glossy"};
// Sources 521 to 523 are automatic as well on printers with PrinterInfoId::WidePaperFeed.
constexpr DWORD kFirstWideSource = 521;
constexpr DWORD kLastWideSource = 523;

struct SourceRow {
    DWORD source;
    DWORD pclSource;  // ESC&l#H
    INT tray;
};
// Sources 4, 257 and 258 share tray 1 and PCL source 4. The raster job set-up picks its ESC&l#H
// value with its own PclSource, so a change here does not reach it.
constexpr SourceRow kSourceRows[] = {
    {1, 1, 2}, {4, 4, 1}, {257, 4, 1}, {258, 4, 1}, {259, 5, 3}, {260, 20, 5}, {261, 21, 6}, {262, 22, 7},
};
constexpr DWORD kManualSource = 4;
constexpr DWORD kManualWithMediaTypePclSource = 2;

const SourceRow* FindSource(DWORD source)
{
    for (const SourceRow& row : kSourceRows) {
        if (row.source == source)
            return &row;
    }
    return nullptr;
}

}  // namespace

// Starts from an automatic choice without media and overwrites only what a table supplies.
MediaChoice MapMedia(DWORD source, DWORD weight, DWORD mediaType, const PDEV* pdev)
{
    MediaChoice choice = {source, kSourceAutomatic, nullptr, nullptr, ""};
    // The weight plays no part for a named source: it returns with its PCL name and both PJL texts
    // null.
    if (source >= kFirstNamedMediaSource && source < kFirstNamedMediaSource + std::size(kNamedMedia)) {
        choice.source = kSourceAutomatic;
        choice.pclMediaName = kNamedMedia[source - kFirstNamedMediaSource];
        return choice;
    }
    // These sources have no row in kSourceRows, so the function returns just below. Without wide
    // feed, or with a null pdev, the choice keeps the source number but still carries the
    // automatic PCL source.
    if (source >= kFirstWideSource && source <= kLastWideSource && pdev != nullptr && pdev->widePaperFeed != 0)
        choice.source = kSourceAutomatic;
    const SourceRow* row = FindSource(source);
    // The automatic source 7 has no row either, so it leaves here without media whatever the
    // weight is.
    if (row == nullptr)
        return choice;
    choice.pclSource = row->pclSource;
    // Only source 4 itself changes to 2 when a media type is set; 257 and 258 keep 4 although they
    // share its tray.
    if (source == kManualSource && mediaType != 0)
        choice.pclSource = kManualWithMediaTypePclSource;
    // A weight without a row, such as 0 or 8, leaves the media texts at null and "" while the PCL
    // source found above stands.
    for (const WeightRow& w : kWeightRows) {
        if (w.weight == weight) {
            choice.pjlMedia = w.pjlMedia;
            choice.pjlWeight = w.pjlWeight;
            choice.pclMediaName = w.pclMediaName;
            break;
        }
    }
    return choice;
}

INT TrayOfSource(DWORD source)
{
    const SourceRow* row = FindSource(source);
    return row != nullptr ? row->tray : 0;
}

namespace {

INT Setting(const PDEV* pdev, SettingId id)
{
    return GetPdevSetting(pdev, id);
}

}  // namespace

// Compares the page counter, which starts at 0 for the first page, with the counters of the cover
// sheet; a null pdev or a cover setting of 0 gives FALSE.
BOOL IsCoverPage(const PDEV* pdev)
{
    if (pdev == nullptr || Setting(pdev, SettingId::CoverPage) == 0)
        return FALSE;
    const LONGLONG counter = pdev->pageCounter;
    const bool booklet = Setting(pdev, SettingId::LayoutKind) == 1;
    if (booklet && Setting(pdev, SettingId::BookletSubsetsOn) != 0) {
        const LONGLONG n = Setting(pdev, SettingId::BookletSubsetPages);
        // Rounds n up to whole groups and counts two per group: groups of 8 when doubled, else of
        // 4. For n = 10, doubled gives (17 >> 2) & 0x3FFE = 4, and otherwise (13 >> 1) & 0x7FFE =
        // 6. Masking bit 0 keeps the count even.
        const LONGLONG sheets = Setting(pdev, SettingId::BookletDouble) != 0 ? ((n + 7) >> 2) & 0x3FFE
                                                                              : ((n + 3) >> 1) & 0x7FFE;
        // In a booklet subset the cover is the last pair, so a count of 6 matches counters 4 and
        // 5.
        return counter == sheets - 1 || counter == sheets - 2;
    }
    const bool duplex = pdev->devmode != nullptr && pdev->devmode->dmDuplex != DMDUP_SIMPLEX;
    // With two sides per sheet, both sides of the first sheet belong to the cover.
    if (booklet || duplex)
        return counter == 0 || counter == 1;
    return counter == 0;
}

MediaChoice SheetMediaChoice(const PDEV* pdev)
{
    if (pdev == nullptr)
        return MapMedia(kSourceAutomatic, 0, 0, nullptr);
    const DEVMODEW* dm = pdev->devmode;
    const INT mediaType = Setting(pdev, SettingId::MediaType);
    // The cast through WORD stops sign extension of the signed dmDefaultSource: -1 becomes 65535,
    // not 0xFFFFFFFF.
    DWORD source = dm != nullptr ? static_cast<DWORD>(static_cast<WORD>(dm->dmDefaultSource)) : kSourceAutomatic;
    INT weight = Setting(pdev, SettingId::MediaWeight);
    // The cover replaces source and weight together; the media type stays the main one.
    if (IsCoverPage(pdev)) {
        source = static_cast<DWORD>(Setting(pdev, SettingId::CoverSource));
        weight = Setting(pdev, SettingId::CoverMediaWeight);
    }
    // This has to follow the cover step, since it overrides the cover's source too. The weight
    // chosen above is kept.
    if (dm != nullptr && (dm->dmPaperSize == 257 || dm->dmPaperSize == 258))
        source = kManualSource;
    return MapMedia(source, static_cast<DWORD>(weight), static_cast<DWORD>(mediaType), pdev);
}
