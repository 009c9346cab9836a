// The soft-font pool: the job's DownloadedFont records, their ids 0..31 in the PDEV's
// mask, eviction of the least-used font when a 33rd is needed, and the choice of a
// collection's member by its family name.
#include "render/output/soft_fonts.h"

#include <cstring>

#include "common/services/memory.h"
#include "render/device/pdev.h"
#include "render/output/commands.h"
#include "render/output/pcl_writers.h"

namespace {

constexpr DWORD kAllIds = 0xFFFFFFFF;

// Points into the engine's IFIMETRICS, not to a copy; null for a face without metrics or name.
const WCHAR* FaceName(FONTOBJ* font)
{
    const IFIMETRICS* ifi = FONTOBJ_pifi(font);
    return ifi != nullptr && ifi->dpwszFaceName > 0
               ? reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFaceName)
               : nullptr;
}

// The font file again (the engine's view may move) and the member whose family is the face's.
bool AttachFontFile(PDEV* pdev, FONTOBJ* font, DownloadedFont* record)
{
    ULONG size = 0;
    const auto* file = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(font, &size));
    if (file == nullptr || size == 0)
        return false;
    // Stored again at each call, because FaceOf builds the face from these fields and the earlier
    // view may be gone.
    record->fontData = file;
    record->fontDataSize = size;
    record->memberOffset = 0;
    const ULONG members = FontMemberCount(file, size);
    if (members == 0)
        return false;
    bool valid = false;
    for (ULONG i = 0; i < members; ++i) {
        ULONG offset = 0;
        if (!FontMemberOffset(file, size, i, &offset))
            return false;
        // Set before the name test, since FindCollectionFont reads the member through the record.
        // A file with one font needs no name match; if no member matches, the last one tried stays
        // in the record.
        record->memberOffset = offset;
        valid = true;
        if (members == 1 || FindCollectionFont(pdev, font, record))
            break;
    }
    return valid && IsValidFace(FaceOf(record));
}

// Deletes the least-used font (the first of equal counts) on the printer and frees it.
void EvictLeastUsed(PDEV* pdev)
{
    DownloadedFont* least = pdev->output.downloadedFonts;
    for (DownloadedFont* f = least; f != nullptr; f = f->next)
        if (f->useCount < least->useCount)
            least = f;
    if (least == nullptr)
        return;
    // Leaves only this id free; with a full pool, as at both call sites, that equals clearing its
    // bit: id 5 gives 0xFFFFFFDF.
    if (pdev->softFontMask != nullptr)
        *pdev->softFontMask = kAllIds & ~(1u << least->softFontId);
    // The printer's copy goes first, while the id is still known: the escapes are PCL, so HP-GL/2
    // mode is left, the id is named, and ESC*c2F deletes the font under it.
    SetHpgl2Mode(pdev, FALSE);
    AssignFontId(pdev, least->softFontId);
    WritePclEscape(pdev, "\x1b*c", 'f', "2", TRUE);
    FreeDownloadedFont(pdev, least);
}

bool PoolFull(const PDEV* pdev) { return pdev->softFontMask != nullptr && *pdev->softFontMask == kAllIds; }

// The mask must exist; NewDownloadedFont returns early without one. With no bit free the result is
// 32, which is not a valid id.
DWORD LowestFreeId(const PDEV* pdev)
{
    for (DWORD id = 0; id < kSoftFontIds; ++id)
        if ((*pdev->softFontMask & (1u << id)) == 0)
            return id;
    return kSoftFontIds;
}

}  // namespace

DownloadedFont* FindDownloadedFont(PDEV* pdev, FONTOBJ* font)
{
    const bool outline = pdev->text.outlineDownload != FALSE;
    for (DownloadedFont* f = pdev->output.downloadedFonts; f != nullptr; f = f->next) {
        // iUniq names one realisation; iTTUniq is shared by the sizes of one TrueType font, so a
        // single outline download can serve several sizes. A bitmap record fits its own
        // realisation only.
        const bool same = f->fontUniq == font->iUniq ||
                          (outline && f->outline != 0 && f->trueTypeUniq == static_cast<ULONG>(font->iTTUniq));
        if (!same)
            continue;
        ++f->useCount;
        // NULL here means that the matched record lost its file, and nothing has been evicted; the
        // caller cannot tell this from no match.
        if (f->outline != 0 && !AttachFontFile(pdev, font, f))
            return nullptr;
        return f;
    }
    if (PoolFull(pdev))
        EvictLeastUsed(pdev);
    return nullptr;
}

DownloadedFont* NewDownloadedFont(PDEV* pdev, FONTOBJ* font, STROBJ* /*str*/)
{
    if (pdev->softFontMask == nullptr)
        return nullptr;
    auto* record = static_cast<DownloadedFont*>(MemAlloc(GMEM_ZEROINIT, sizeof(DownloadedFont)));
    if (record == nullptr)
        return nullptr;
    record->fontUniq = font->iUniq;
    record->trueTypeUniq = static_cast<ULONG>(font->iTTUniq);
    record->outline = pdev->text.outlineDownload != FALSE ? 1 : 0;
    // Outlines start at 10 uses and bitmaps at 0, so a little-used bitmap font is evicted before a
    // new outline.
    record->useCount = record->outline != 0 ? kOutlineStartUses : 0;
    // 32 stands for no id yet: should a later step fail, FreeDownloadedFont leaves the mask alone.
    record->softFontId = kSoftFontIds;
    bool made = record->outline == 0 || AttachFontFile(pdev, font, record);
    record->glyphMapCapacity = kGlyphMapGrowth;
    record->glyphCodes = made ? static_cast<WORD*>(MemAlloc(GMEM_ZEROINIT, kGlyphMapGrowth * sizeof(WORD))) : nullptr;
    record->glyphMapHandles =
        made ? static_cast<ULONG*>(MemAlloc(GMEM_ZEROINIT, kGlyphMapGrowth * sizeof(ULONG))) : nullptr;
    made = made && record->glyphCodes != nullptr && record->glyphMapHandles != nullptr;
    const ULONG handles = made ? FONTOBJ_cGetAllGlyphHandles(font, nullptr) : 0;
    if (handles != 0)
        record->glyphHandles = static_cast<ULONG*>(MemAlloc(GMEM_ZEROINIT, handles * sizeof(HGLYPH)));
    made = made && record->glyphHandles != nullptr;
    if (made) {
        auto* all = reinterpret_cast<HGLYPH*>(record->glyphHandles);
        // The second call fills the array sized by the first; a count larger than was allocated is
        // refused.
        record->glyphHandleCount = FONTOBJ_cGetAllGlyphHandles(font, all);
        made = record->glyphHandleCount != 0 && record->glyphHandleCount <= handles;
    }
    if (!made) {
        FreeDownloadedFont(pdev, record);
        return nullptr;
    }
    // A full pool here (its matched record lost its font file) evicts rather than
    // handing out an id outside the mask.
    if (PoolFull(pdev))
        EvictLeastUsed(pdev);
    record->softFontId = LowestFreeId(pdev);
    *pdev->softFontMask |= 1u << record->softFontId;
    // Appending keeps the list in order of creation, so among equal use counts the oldest record
    // is evicted.
    DownloadedFont** link = &pdev->output.downloadedFonts;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = record;
    return record;
}

BOOL FreeDownloadedFont(PDEV* pdev, DownloadedFont* font)
{
    if (font == nullptr)
        return TRUE;
    // Walking the links rather than the records needs no special case for the head; a record not
    // yet in the list, as after a failed NewDownloadedFont, is simply not found.
    for (DownloadedFont** link = &pdev->output.downloadedFonts; *link != nullptr; link = &(*link)->next) {
        if (*link == font) {
            *link = font->next;
            break;
        }
    }
    if (pdev->softFontMask != nullptr && font->softFontId < kSoftFontIds)
        *pdev->softFontMask &= ~(1u << font->softFontId);
    if (font->glyphHandles != nullptr)
        MemFree(font->glyphHandles);
    if (font->verticalTable != nullptr)
        MemFree(font->verticalTable);
    if (font->glyphCodes != nullptr)
        MemFree(font->glyphCodes);
    if (font->glyphMapHandles != nullptr)
        MemFree(font->glyphMapHandles);
    MemFree(font);
    // The printer's selected font may have been this one: select again from scratch.
    pdev->fontSelection[0] = 0;
    pdev->fontSelection[1] = 0;
    std::memset(pdev->textCaches.fontDefinition, 0, sizeof(pdev->textCaches.fontDefinition));
    pdev->selectedFontId = kNoSelectedFont;
    return TRUE;
}

BOOL FindCollectionFont(PDEV* /*pdev*/, FONTOBJ* font, DownloadedFont* record)
{
    return FamilyNameMatches(FaceOf(record), FaceName(font));
}
