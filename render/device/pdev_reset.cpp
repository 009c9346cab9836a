// DrvResetPDEV: GDI made a new PDEV for the new DEVMODE and the job goes on in it as if
// nothing had happened. Owned buffers move (the new PDEV takes the pointer, the old one's
// field is cleared, so each is freed once); values are copied; what the old PDEV still
// holds of the stream is sent before it is disabled.
#include <cstring>

#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/services/memory.h"
#include "render/device/ddi_bodies.h"
#include "render/device/pdev.h"
#include "render/output/imposition.h"
#include "render/output/output_bodies.h"
#include "render/output/spool_writer.h"

namespace {

INT Setting(const PDEV* pdev, SettingId id)
{
    return GetPdevSetting(pdev, id);
}

bool Equal(const PDEV* a, const PDEV* b, SettingId id)
{
    return Setting(a, id) == Setting(b, id);
}

// A DEVMODE field of both working DEVMODEs; unequal when either has none.
template <typename Field>
bool SameField(const PDEV* a, const PDEV* b, Field field)
{
    return a->devmode != nullptr && b->devmode != nullptr && a->devmode->*field == b->devmode->*field;
}

void CopyFlag(PDEV* to, const PDEV* from, JobFlag flag)
{
    if (HasJobFlag(from, flag))
        SetJobFlag(to, flag);
}

void ReleaseBuffer(EscapeBuffer& buffer)
{
    if (buffer.data != nullptr)
        MemFree(buffer.data);
    buffer = EscapeBuffer{};
}

void MoveBuffer(EscapeBuffer& to, EscapeBuffer& from)
{
    if (from.data == nullptr)
        return;
    ReleaseBuffer(to);
    to = from;
    from = EscapeBuffer{};
}

// A new allocation with the same bytes; FALSE when it cannot be made (the target is then empty).
BOOL CopyBuffer(EscapeBuffer& to, const EscapeBuffer& from)
{
    ReleaseBuffer(to);
    if (from.data == nullptr)
        return TRUE;
    auto* data = static_cast<BYTE*>(MemAlloc(0, from.size != 0 ? from.size : 1));
    if (data == nullptr)
        return FALSE;
    std::memcpy(data, from.data, from.size);
    to = EscapeBuffer{data, from.size};
    return TRUE;
}

template <typename T>
void MovePointer(T*& to, T*& from)
{
    if (from == nullptr)
        return;
    if (to != nullptr)
        MemFree(to);
    to = from;
    from = nullptr;
}

// Payloads copied so that the old PDEV's own end still has them; the others move.
bool IsCopiedSlot(EscapeSlot slot)
{
    return slot == EscapeSlot::SecureJobName || slot == EscapeSlot::StoreWideText || slot == EscapeSlot::StoreDataA ||
           slot == EscapeSlot::StoreDataB;
}

// Every escape payload reaches the new PDEV: the job name and the wide text unless the new
// PDEV has its own, the two data stores always, the rest (the font-substitution table and
// every job-data payload included) moved.
BOOL CarryEscapePayloads(PDEV* to, PDEV* from)
{
    BOOL ok = TRUE;
    for (UINT i = 0; i < kEscapeSlotCount; ++i) {
        const auto slot = static_cast<EscapeSlot>(i);
        EscapeBuffer& mine = EscapeOf(to, slot);
        EscapeBuffer& theirs = EscapeOf(from, slot);
        if (!IsCopiedSlot(slot))
            MoveBuffer(mine, theirs);
        else if ((slot != EscapeSlot::SecureJobName && slot != EscapeSlot::StoreWideText) || mine.data == nullptr)
            ok = CopyBuffer(mine, theirs) && ok;
    }
    for (auto field : {&PDEV::surfaceEscape, &PDEV::customEscape, &PDEV::fontSubstitutionText, &PDEV::userData})
        MoveBuffer(to->*field, from->*field);
    if (from->substitutions != nullptr) {
        MovePointer(to->substitutions, from->substitutions);
        to->substitutionCount = from->substitutionCount;
        from->substitutionCount = 0;
    }
    to->copies = from->copies;
    to->userPaperNumber = from->userPaperNumber;
    to->stampPages = from->stampPages;
    to->documentValue = from->documentValue;
    to->jobInfoWatermark = from->jobInfoWatermark;
    if (from->overlayCount != 0) {
        to->overlayCount = from->overlayCount;
        std::memcpy(to->overlays, from->overlays, sizeof(to->overlays));
    }
    return ok;
}

// Settings copied from the old DEVMODE into the new one (only where the new one's
// definition accepts the value).
void CopySettings(PDEV* to, const PDEV* from, std::initializer_list<INT> ids)
{
    if (to->holder == nullptr || from->holder == nullptr || from->holder->accessor == nullptr)
        return;
    for (INT id : ids)
        to->holder->MergeValue(id, from->holder->accessor);
}

constexpr INT Id(SettingId id)
{
    return static_cast<INT>(id);
}

// The watermark group and the job-information items.
void CopyWatermarkSettings(PDEV* to, const PDEV* from)
{
    CopySettings(to, from, {159, 160, 161, 162, 163, 164, 165, 166, 268, 269, 313, 314, 315, 316, 317, 155, 157, 156,
                            153, 154});
}

// The secure job's stream state and crypto plug-in move; the clear header moves, or its
// bytes go into the new PDEV's own.
void MoveSecureState(PDEV* to, PDEV* from)
{
    SecureJobState& mine = to->secureJob;
    SecureJobState& theirs = from->secureJob;
    if (mine.module != nullptr)
        ReleaseCryptoPlugin(to);
    BYTE* ownHeader = mine.clearHeader;
    mine = theirs;
    mine.clearHeader = ownHeader;
    if (theirs.clearHeader != nullptr && ownHeader != nullptr) {
        std::memcpy(ownHeader, theirs.clearHeader, kClearHeaderBytes);
        MemFree(theirs.clearHeader);
    } else if (theirs.clearHeader != nullptr) {
        mine.clearHeader = theirs.clearHeader;
    }
    theirs = SecureJobState{};
    CopySettings(to, from, {Id(SettingId::EncryptedPasswordLength), Id(SettingId::EncryptedPassword)});
}

// The angle of a carried N-up sheet whose orientation changed while it was not turned.
DWORD TurnedSheetAngle(const PDEV* from, const PDEV* to)
{
    const bool newLandscape = to->devmode != nullptr && to->devmode->dmOrientation == DMORIENT_LANDSCAPE;
    if (Setting(from, SettingId::LayoutKind) == 1) {
        const bool x = (Setting(from, SettingId::BookletDouble) != 0) != (Setting(from, SettingId::BookletReversed) != 0);
        const bool oldPortrait = from->devmode != nullptr && from->devmode->dmOrientation == DMORIENT_PORTRAIT;
        if (oldPortrait)
            return x ? 270 : 90;
        return x ? 90 : 270;
    }
    const INT code = from->imposition.documentOrderCode;
    if (code == 1 || code == 2)
        return newLandscape ? 90 : 270;
    return newLandscape ? 270 : 90;
}

bool SheetCarries(const PDEV* from, const PDEV* to)
{
    return (Setting(from, SettingId::LayoutKind) == 1 || SameField(from, to, &DEVMODEW::dmPaperSize)) &&
           SameField(from, to, &DEVMODEW::dmPrintQuality) && SameField(from, to, &DEVMODEW::dmDefaultSource) &&
           Equal(from, to, SettingId::NupColumns) && Equal(from, to, SettingId::NupRows);
}

// The pending N-up sheet goes on in the new PDEV, or is closed on the old stream.
BOOL CarryOrCloseSheet(PDEV* to, PDEV* from)
{
    PageFlow& flow = from->flow;
    if (flow.cellsOnSheet == 0 || from->geometry.layoutFlags == 0)
        return TRUE;
    if (SheetCarries(from, to)) {
        if (SameField(from, to, &DEVMODEW::dmOrientation)) {
            CopyFlag(to, from, JobFlag::Rotated);
        } else if (HasJobFlag(from, JobFlag::Rotated)) {
            flow.pageRotation = 0;
        } else {
            SetJobFlag(to, JobFlag::Rotated);
            flow.pageRotation = TurnedSheetAngle(from, to);
        }
        return TRUE;
    }
    flow.cellsOnSheet = 0;
    from->pageCounter += 1;
    return EjectOpenSheet(from);
}

// Copied whatever the document state: the manual-duplex pair after a header, the layout
// and clip group and the helper program.
void CopyAlways(PDEV* to, const PDEV* from)
{
    if (HasJobFlag(from, JobFlag::HeaderSent))
        CopySettings(to, from, {Id(SettingId::ManualDuplex), Id(SettingId::ManualDuplexPages)});
    to->clipRect = from->clipRect;
    to->blitRect = from->blitRect;
    CopySettings(to, from, {Id(SettingId::HelperProgram)});
}

void CarryJobIdentity(PDEV* to, PDEV* from)
{
    to->jobId = from->jobId;
    MovePointer(to->documentName, from->documentName);
    to->pageCounter = from->pageCounter;
    SetJobFlag(to, JobFlag::Restarted);
    CopyFlag(to, from, JobFlag::DocStarted);
    CopyFlag(to, from, JobFlag::HeaderSent);
}

BOOL CarryVectorDocument(PDEV* to, PDEV* from)
{
    if (!SameField(from, to, &DEVMODEW::dmPaperSize) || HasJobFlag(from, JobFlag::PaperChanged))
        SetJobFlag(to, JobFlag::PaperChanged);
    if (!SameField(from, to, &DEVMODEW::dmPrintQuality))
        SetJobFlag(to, JobFlag::ResolutionChanged);
    if (!CarryOrCloseSheet(to, from))
        return FALSE;
    if (from->geometry.layoutFlags != 0 && HasJobFlag(from, JobFlag::HeaderSent)) {
        to->rotate180 = from->rotate180;
        to->rotate90 = from->rotate90;
        to->bookletOrder[0] = from->bookletOrder[0];
        to->bookletOrder[1] = from->bookletOrder[1];
        to->nupRotation[0] = from->nupRotation[0];
        to->nupRotation[1] = from->nupRotation[1];
        ComputeBindingPosition(*to);
    }
    if ((to->geometry.layoutFlags & kLayoutNup) != 0)
        to->geometry.layoutFlags = (to->geometry.layoutFlags & ~kLayoutLandscapeSheet) |
                                   (from->geometry.layoutFlags & kLayoutLandscapeSheet);
    else
        to->geometry.layoutFlags = 0;
    const bool secure = Setting(from, SettingId::SecureMode) != 0;
    if (secure && !FlushSecureBuffer(from))
        return FALSE;
    if (!FlushSpool(from))
        return FALSE;
    const BOOL payloads = CarryEscapePayloads(to, from);
    to->pageWord = from->pageWord;
    if (HasJobFlag(from, JobFlag::HeaderSent)) {
        to->imposition.portraitOrderCode = from->imposition.portraitOrderCode;
        to->imposition.landscapeOrderCode = from->imposition.landscapeOrderCode;
        to->imposition.documentOrderCode = from->imposition.documentOrderCode;
    }
    // The printer's state as sent goes on; the soft fonts are downloaded again when used.
    FreeDownloadedFontList(from);
    FreeDownloadedFontList(to);
    to->output = from->output;
    to->flow = from->flow;
    to->textCaches = from->textCaches;
    FreeOutputBuffers(from);
    CarryJobIdentity(to, from);
    to->textRotation[0] = from->textRotation[0];
    to->textRotation[1] = from->textRotation[1];
    to->brushWords[0] = from->brushWords[0];
    to->brushWords[1] = from->brushWords[1];
    to->nextBrush = from->nextBrush;
    to->jobWords[0] = from->jobWords[0];
    to->jobWords[1] = from->jobWords[1];
    to->headerWord = from->headerWord;
    to->division = from->division;
    to->pageLayoutWords[0] = from->pageLayoutWords[0];
    to->pageLayoutWords[1] = from->pageLayoutWords[1];
    if (secure)
        MoveSecureState(to, from);
    CopyWatermarkSettings(to, from);
    return payloads;
}

// The band buffer goes on when the new page takes the same band: same paper, orientation,
// quality, source, grid and colour mode (so the same bits per pixel).
bool BandCarries(const PDEV* from, const PDEV* to)
{
    return SameField(from, to, &DEVMODEW::dmPaperSize) && SameField(from, to, &DEVMODEW::dmOrientation) &&
           SameField(from, to, &DEVMODEW::dmPrintQuality) && SameField(from, to, &DEVMODEW::dmDefaultSource) &&
           Equal(from, to, SettingId::NupColumns) && Equal(from, to, SettingId::NupRows) &&
           Equal(from, to, SettingId::ColorMode);
}

BOOL CarryRasterDocument(PDEV* to, PDEV* from)
{
    PdevSurfaces& theirs = from->surfaces;
    if (from->nupCellsPlaced != 0 && from->geometry.layoutFlags != 0) {
        if (BandCarries(from, to) && theirs.bandBuffer != nullptr) {
            PdevSurfaces& mine = to->surfaces;
            mine.bandBuffer = theirs.bandBuffer;
            mine.bandBufferBytes = theirs.bandBufferBytes;
            mine.bandBufferBitsPerPixel = theirs.bitsPerPixel;
            to->nupCellsPlaced = from->nupCellsPlaced;
            SetJobFlag(to, JobFlag::KeepBandBuffer);
            SetJobFlag(from, JobFlag::KeepBandBuffer);
        } else {
            from->pageCounter += 1;
            if (!OutputBand(theirs.bandSurfObj))
                return FALSE;
        }
    }
    if (!FlushSpool(from))
        return FALSE;
    const BOOL payloads = CarryEscapePayloads(to, from);
    FreeOutputBuffers(from);
    // The old PDEV's document ends here; the new one loads its own at its restarted start.
    ReleaseColorDll(from);
    CarryJobIdentity(to, from);
    if (Setting(from, SettingId::SecureMode) != 0)
        MoveSecureState(to, from);
    return payloads;
}

BOOL ResetPdevs(DHPDEV dhpdevOld, DHPDEV dhpdevNew, BOOL (*carry)(PDEV*, PDEV*))
{
    PDEV* from = PdevFromHandle(dhpdevOld);
    PDEV* to = PdevFromHandle(dhpdevNew);
    if (from == nullptr || to == nullptr || from == to)
        return FALSE;
    BOOL result = TRUE;
    if (HasJobFlag(from, JobFlag::DocStarted))
        result = carry(to, from);
    CopyAlways(to, from);
    return result;
}

}  // namespace

BOOL RasterResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew)
{
    return ResetPdevs(dhpdevOld, dhpdevNew, CarryRasterDocument);
}

BOOL VectorResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew)
{
    return ResetPdevs(dhpdevOld, dhpdevNew, CarryVectorDocument);
}
