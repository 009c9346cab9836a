// GDI's document events: one DocumentRecord per printer DC, its bookkeeping before and after
// the hooks of HookSlot::DocumentEvent, and the two small hooks of this room.
#include "ui/entry/document_record.h"

#include <winddiui.h>

#include <string_view>
#include <type_traits>

#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/database/hook_registry.h"
#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/devmode/setting_block.h"
#include "common/services/driver_lock.h"
#include "common/services/memory.h"
#include "common/services/printer_queries.h"
#include "common/services/private_escapes.h"
#include "common/stores/setting_store.h"
#include "ui/entry/context_slots.h"

// Keeps the driver's state for a printer DC from its creation to its deletion. DoDocumentEvent
// finds or makes the record, BeforeHooks updates it, the hooks run, and AfterHooks hands GDI the
// DEVMODE or frees the record. CREATEDCPRE lists a record and gives its DEVMODE pointer to GDI,
// CREATEDCPOST brings that pointer back and ties the record to the DC handle, and later events
// find it by the handle. An event that matches no record works on a temporary one that ends with
// the call. The list, its count and the sequence number are shared and change under the driver
// lock.
static_assert(std::is_same_v<decltype(&ResetDcCarryOverHook), DocumentEventHook>);
static_assert(std::is_same_v<decltype(&CustomPaperUnitDocHook), DocumentEventHook>);

namespace {

// The listed records, guarded by the driver lock.
struct DocumentRecordNode {
    // Node and record are separate allocations: UnlinkRecord frees only the node, and the record
    // stays with its caller.
    DocumentRecord* record;
    DocumentRecordNode* next;
};
struct DocumentRecordList {
    DocumentRecordNode* head;
    UINT count;
};
DocumentRecordList* g_documentRecords = nullptr;
// Counts up for each record listed and is not reset when the list is freed, so a new list
// continues the numbering.
UINT g_documentSequence = 0;

// What a ResetDC keeps once the job header has fixed it: resolution and quality, layout,
// poster, booklet and the paper geometry.
constexpr INT kCarriedOverSettings[] = {14, 204, 181, 184, 88, 86, 91, 92, 67, 69,
                                        70, 71, 79, 96, 97, 98, 100, 102, 103, 105};

// Holds the driver lock for a scope, so each early return releases it. Copying is ruled out
// because a copy would leave the lock a second time.
class DriverLockScope {
public:
    DriverLockScope() { EnterDriverLock(); }
    ~DriverLockScope() { LeaveDriverLock(); }
    DriverLockScope(const DriverLockScope&) = delete;
    DriverLockScope& operator=(const DriverLockScope&) = delete;
};

// The pointer a buffer of GDI's holds, when it is there and large enough to hold one.
template <typename T>
T* PointerIn(ULONG cb, PVOID pv)
{
    // The buffer holds a pointer to the structure, not the structure itself. A missing or short
    // buffer gives null, which callers treat like a null pointer from GDI.
    return pv != nullptr && cb >= sizeof(T*) ? *static_cast<T**>(pv) : nullptr;
}

void WritePointer(ULONG cbOut, PVOID pvOut, DEVMODEW* devmode)
{
    if (pvOut != nullptr && cbOut >= sizeof(DEVMODEW*))
        *static_cast<DEVMODEW**>(pvOut) = devmode;
}

// Takes no lock itself; the caller must hold the driver lock while the list is walked.
DocumentRecord* FindRecord(INT event, HDC hdc, ULONG cbIn, PVOID pvIn)
{
    if (hdc == nullptr || g_documentRecords == nullptr)
        return nullptr;
    // At CREATEDCPOST the record has no DC handle yet, since BeforeHooks stores it during this
    // very event. The match is therefore made on the DEVMODE pointer handed out at CREATEDCPRE.
    const DEVMODEW* created = event == DOCUMENTEVENT_CREATEDCPOST ? PointerIn<DEVMODEW>(cbIn, pvIn) : nullptr;
    if (event == DOCUMENTEVENT_CREATEDCPOST && created == nullptr)
        return nullptr;
    for (DocumentRecordNode* node = g_documentRecords->head; node != nullptr; node = node->next) {
        const DocumentRecord* record = node->record;
        if (event == DOCUMENTEVENT_CREATEDCPOST ? record->devmode == created : record->hdc == hdc)
            return node->record;
    }
    return nullptr;
}

// A holder GDI may be handed: built with the printer's information and every definition.
bool SoundHolder(const DevmodeHolder* holder, const PRINTER_INFO_2W* info)
{
    // The order of the tests matters, as each pointer is checked before it is followed. Null
    // printer information alone makes the holder unsound.
    return info != nullptr && holder != nullptr && holder->devmode != nullptr && holder->accessor != nullptr &&
           holder->view != nullptr && holder->view->Count() > 0 && holder->view->Complete();
}

// Views and a working DEVMODE built from the printer's DEVMODE and the caller's.
void InitRecord(DocumentRecord* record, HANDLE printer, PRINTER_INFO_2W* info, const DEVMODEW* devmode)
{
    // The pointers are overwritten without freeing what they held, and the fields not set here are
    // left alone. The record must therefore be zeroed and fresh, as both callers make it.
    record->definitions = new DefinitionView(printer, info);
    record->printerInfos = new PrinterInfoView(printer, info);
    record->holder = new DevmodeHolder;
    record->holder->Init(printer, info, devmode, DevmodeSource::PrinterDevmode);
    // This points at the holder's own DEVMODE, so it is never freed separately and must be set
    // again whenever the holder changes.
    record->devmode = record->holder->devmode;
    record->jobId = kNoJobId;
}

void FreeJobInfo(DocumentRecord* record)
{
    if (record->jobInfo != nullptr)
        MemFree(record->jobInfo);
    record->jobInfo = nullptr;
}

void ClearJob(DocumentRecord* record)
{
    record->jobPages = 0;
    record->pagesSinceReset = 0;
    // Going back to kNoJobId also lets the first STARTPAGE of the next job ask for an id again.
    record->jobId = kNoJobId;
    FreeJobInfo(record);
}

// Frees what the record owns but neither the record nor its list node. The pointers are cleared,
// so a second call finds nothing to free; DoDocumentEvent relies on this when it runs it on an
// unused temporary record.
void FreeRecordParts(DocumentRecord* record)
{
    delete record->holder;
    delete record->preReset;
    delete record->definitions;
    delete record->printerInfos;
    record->holder = record->preReset = nullptr;
    record->definitions = nullptr;
    record->printerInfos = nullptr;
    record->devmode = nullptr;
    FreeJobInfo(record);
    ReleaseContextSlots(&record->slots);
    record->slots = nullptr;
}

void UnlinkRecord(DocumentRecord* record)
{
    DriverLockScope lock;
    if (g_documentRecords == nullptr)
        return;
    // Walking the links instead of the nodes lets the head be removed like any other node. Records
    // are compared by address only, so this works after the record's parts are freed, and an
    // unlisted record changes nothing.
    for (DocumentRecordNode** link = &g_documentRecords->head; *link != nullptr; link = &(*link)->next) {
        if ((*link)->record == record) {
            DocumentRecordNode* node = *link;
            *link = node->next;
            MemFree(node);
            --g_documentRecords->count;
            return;
        }
    }
}

// The job's JOB_INFO_2W, and its spool kind, when GetJobW gives it.
void ReadJobInfo(DocumentRecord* record, HANDLE printer)
{
    FreeJobInfo(record);
    DWORD needed = 0;
    // The first call has no buffer and only asks for the size; a size still at 0 means the job
    // could not be read.
    GetJobW(printer, record->jobId, 2, nullptr, 0, &needed);
    if (needed == 0)
        return;
    auto* info = static_cast<JOB_INFO_2W*>(MemAlloc(GMEM_ZEROINIT, needed));
    if (info == nullptr)
        return;
    if (!GetJobW(printer, record->jobId, 2, reinterpret_cast<LPBYTE>(info), needed, &needed)) {
        MemFree(info);
        return;
    }
    // The strings of JOB_INFO_2W lie in the same block behind the structure, so the block is kept
    // whole and a single MemFree releases it all.
    record->jobInfo = info;
    // Only the first six characters are compared, so \"NT EMF 1.008\" counts as Emf. A missing
    // data type counts as Raw.
    const bool emf = info->pDatatype != nullptr && std::u16string_view(info->pDatatype).substr(0, 6) == u"NT EMF";
    record->spoolKind = emf ? SpoolKind::Emf : SpoolKind::Raw;
}

// The job id the rendering library was given at its StartDoc.
void AskJobId(DocumentRecord* record, HDC hdc)
{
    const int code = static_cast<int>(PrivateEscape::GetJobId);
    DWORD jobId = kNoJobId;
    // The record's id changes only when the escape is supported and succeeds; otherwise it stays
    // kNoJobId.
    if (IsEscapeSupported(hdc, code) &&
        ExtEscape(hdc, code, 0, nullptr, sizeof(jobId), reinterpret_cast<LPSTR>(&jobId)) > 0)
        record->jobId = jobId;
}

// RESETDCPRE: keeps a copy of the DC's settings, then merges the application's new DEVMODE.
void MergeResetDevmode(DocumentRecord* record, HANDLE printer, PRINTER_INFO_2W* info, ULONG cbIn, PVOID pvIn)
{
    if (record->holder == nullptr)
        return;
    // The copy must be taken before the merge, because ResetDcCarryOverHook reads the old settings
    // from it. It is taken even when no new DEVMODE arrives, and AfterHooks deletes it.
    record->preReset = new DevmodeHolder;
    record->preReset->Clone(*record->holder);
    const DEVMODEW* incoming = PointerIn<DEVMODEW>(cbIn, pvIn);
    if (incoming == nullptr)
        return;
    DevmodeHolder next;
    next.Init(printer, info, incoming, DevmodeSource::PrinterDevmode);
    // An incoming DEVMODE that does not give a sound holder is left out, and the DC keeps its
    // current settings.
    if (SoundHolder(&next, info))
        record->holder->Merge(printer, info, next.accessor);
    // Read again after the merge, so the record does not rely on the holder keeping its DEVMODE at
    // the same address.
    record->devmode = record->holder->devmode;
}

void BeforeHooks(DocumentRecord* record, HANDLE printer, PRINTER_INFO_2W* info, HDC hdc, INT event, ULONG cbIn,
                 PVOID pvIn)
{
    switch (event) {
    case DOCUMENTEVENT_CREATEDCPOST:
        if (hdc != nullptr)
            record->hdc = hdc;
        break;
    case DOCUMENTEVENT_RESETDCPRE:
        MergeResetDevmode(record, printer, info, cbIn, pvIn);
        break;
    case DOCUMENTEVENT_STARTDOC:
        ClearJob(record);
        break;
    case DOCUMENTEVENT_STARTPAGE:
        // A fallback for when STARTDOCPOST has not supplied an id. Pages are counted at ENDPAGE,
        // so jobPages is still 0 at the start of the first page, and later pages do not ask again.
        if (record->jobPages == 0 && record->jobId == kNoJobId) {
            AskJobId(record, hdc);
            ReadJobInfo(record, printer);
        }
        break;
    case DOCUMENTEVENT_STARTDOCPOST:
        // STARTDOCPOST's input is the job id as a DWORD; a missing or short buffer leaves the id
        // unset for STARTPAGE to ask for.
        if (pvIn != nullptr && cbIn >= sizeof(DWORD)) {
            record->jobId = *static_cast<const DWORD*>(pvIn);
            ReadJobInfo(record, printer);
        }
        break;
    default:
        break;
    }
}

// TRUE when the record went (DELETEDC of a listed record). GDI is handed the record's
// DEVMODE only when the record's settings are sound; otherwise it keeps the application's.
bool AfterHooks(DocumentRecord* record, bool listed, bool sound, INT event, ULONG cbOut, PVOID pvOut)
{
    switch (event) {
    case DOCUMENTEVENT_CREATEDCPRE:
        if (sound)
            WritePointer(cbOut, pvOut, record->devmode);
        break;
    case DOCUMENTEVENT_CREATEDCPOST:
    case DOCUMENTEVENT_RESETDCPOST:
        record->pagesSinceReset = 0;
        break;
    case DOCUMENTEVENT_RESETDCPRE:
        // The copy lives only for this one event: MergeResetDevmode makes it, the hooks read it,
        // and it goes here.
        delete record->preReset;
        record->preReset = nullptr;
        // A temporary record's DEVMODE ends with this call: GDI keeps the application's.
        if (listed && sound)
            WritePointer(cbOut, pvOut, record->devmode);
        break;
    case DOCUMENTEVENT_ENDPAGE:
        // The two counters differ once a DC is reset: three pages, a ResetDC and one more page
        // give jobPages 4 and pagesSinceReset 1.
        ++record->jobPages;
        ++record->pagesSinceReset;
        break;
    case DOCUMENTEVENT_ABORTDOC:
    case DOCUMENTEVENT_ENDDOCPOST:
        ClearJob(record);
        break;
    case DOCUMENTEVENT_DELETEDC:
        // An unlisted record is the temporary one on DoDocumentEvent's stack; it must not go to
        // MemFree, and its parts are freed at the end of that call.
        if (!listed)
            break;
        FreeRecordParts(record);
        UnlinkRecord(record);
        MemFree(record);
        return true;
    default:
        break;
    }
    return false;
}

// Every non-null hook in order; the count is read again after each; -1 stops the chain.
void RunDocumentHooks(DocumentHookState* state, HANDLE printer, PRINTER_INFO_2W* info, HDC hdc, INT event,
                      ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut)
{
    for (UINT i = 0; i < GetHookSlot(HookSlot::DocumentEvent).count; ++i) {
        auto hook = GetHook<HookSlot::DocumentEvent>(i);
        if (hook == nullptr)
            continue;
        // The result of the last hook that ran becomes the event's result; with no hooks the
        // initial DOCUMENTEVENT_SUCCESS stands.
        state->result = hook(printer, info, hdc, event, state, cbIn, pvIn, cbOut, pvOut);
        if (state->result == DOCUMENTEVENT_FAILURE)
            break;
    }
}

DocumentRecord* NewListedRecord(HANDLE printer, PRINTER_INFO_2W* info, ULONG cbIn, PVOID pvIn)
{
    // Zeroed memory is required, because InitRecord sets only some of the fields and
    // FreeRecordParts reads the others.
    auto* record = static_cast<DocumentRecord*>(MemAlloc(GMEM_ZEROINIT, sizeof(DocumentRecord)));
    if (record == nullptr)
        return nullptr;
    // CREATEDCPRE's input is a DOCEVENT_CREATEDCPRE whose pdm is the application's DEVMODE.
    // Without a complete structure the record is built from a null DEVMODE.
    const auto* created = pvIn != nullptr && cbIn >= sizeof(DOCEVENT_CREATEDCPRE)
                              ? static_cast<const DOCEVENT_CREATEDCPRE*>(pvIn)
                              : nullptr;
    InitRecord(record, printer, info, created != nullptr ? created->pdm : nullptr);
    if (!AddDocumentRecord(record)) {
        FreeRecordParts(record);
        MemFree(record);
        return nullptr;
    }
    return record;
}

}  // namespace

BOOL CreateDocumentRecordList()
{
    DriverLockScope lock;
    // Calling this again keeps the existing list and its records, and still returns TRUE.
    if (g_documentRecords == nullptr)
        g_documentRecords = static_cast<DocumentRecordList*>(MemAlloc(GMEM_ZEROINIT, sizeof(DocumentRecordList)));
    return g_documentRecords != nullptr;
}

// The records still listed (DCs never deleted) go with their list.
void FreeDocumentRecordList()
{
    DriverLockScope lock;
    if (g_documentRecords == nullptr)
        return;
    DocumentRecordNode* node = g_documentRecords->head;
    while (node != nullptr) {
        // The next link is read before the node holding it is freed.
        DocumentRecordNode* next = node->next;
        FreeRecordParts(node->record);
        MemFree(node->record);
        MemFree(node);
        node = next;
    }
    MemFree(g_documentRecords);
    g_documentRecords = nullptr;
}

// On TRUE the list refers to the record until it is unlinked or the list is freed; on FALSE the
// caller must still free it, as NewListedRecord does.
BOOL AddDocumentRecord(DocumentRecord* record)
{
    if (record == nullptr)
        return FALSE;
    auto* node = static_cast<DocumentRecordNode*>(MemAlloc(GMEM_ZEROINIT, sizeof(DocumentRecordNode)));
    if (node == nullptr)
        return FALSE;
    DriverLockScope lock;
    if (g_documentRecords == nullptr) {
        MemFree(node);
        return FALSE;
    }
    record->sequence = ++g_documentSequence;
    node->record = record;
    // New nodes go to the tail, so the list stays in order of sequence number.
    DocumentRecordNode** tail = &g_documentRecords->head;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = node;
    ++g_documentRecords->count;
    return TRUE;
}

UINT DocumentRecordCount()
{
    DriverLockScope lock;
    return g_documentRecords != nullptr ? g_documentRecords->count : 0;
}

HRESULT DoDocumentEvent(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut,
                        INT* result)
{
    // The information may be null. The event still runs, but no holder is then sound, so GDI is
    // handed no DEVMODE and a record made at CREATEDCPRE is dropped again.
    PRINTER_INFO_2W* info = GetPrinterInfo2(hPrinter);
    DocumentRecord temporary{};
    DocumentRecord* record = nullptr;
    if (iEsc == DOCUMENTEVENT_CREATEDCPRE) {
        record = NewListedRecord(hPrinter, info, cbIn, pvIn);
    } else {
        {
            DriverLockScope lock;
            record = FindRecord(iEsc, hdc, cbIn, pvIn);
        }
        if (record == nullptr) {
            InitRecord(&temporary, hPrinter, info, nullptr);
            record = &temporary;
        }
    }
    DocumentHookState state{record, record, DOCUMENTEVENT_SUCCESS, iEsc, pvOut, pvIn};
    // The record is null only when a CREATEDCPRE record could not be made or listed. The hooks are
    // then skipped, and the event reports success with the output untouched.
    if (record != nullptr) {
        const bool listed = record != &temporary;
        BeforeHooks(record, hPrinter, info, hdc, iEsc, cbIn, pvIn);
        RunDocumentHooks(&state, hPrinter, info, hdc, iEsc, cbIn, pvIn, cbOut, pvOut);
        // Tested after the hooks, so whatever they did to the holder counts before its DEVMODE is
        // handed to GDI.
        const bool sound = SoundHolder(record->holder, info);
        AfterHooks(state.after, listed, sound, iEsc, cbOut, pvOut);
        // A record GDI was not handed cannot be found again: it goes now.
        if (iEsc == DOCUMENTEVENT_CREATEDCPRE && !sound) {
            FreeRecordParts(record);
            UnlinkRecord(record);
            MemFree(record);
        }
    }
    FreeRecordParts(&temporary);
    if (info != nullptr)
        MemFree(info);
    *result = state.result;
    return S_OK;
}

// Asks the rendering library itself: only once it has written the job header are these
// settings fixed, so a ResetDC before the first page still changes them.
INT ResetDcCarryOverHook(HANDLE, PRINTER_INFO_2W*, HDC hdc, INT event, DocumentHookState* state, ULONG, PVOID, ULONG,
                         PVOID)
{
    // Every path returns 1, DOCUMENTEVENT_SUCCESS, so this hook does not stop the chain.
    if (event != DOCUMENTEVENT_RESETDCPRE || state == nullptr || state->record == nullptr)
        return 1;
    DocumentRecord* record = state->record;
    if (record->holder == nullptr || record->preReset == nullptr || record->holder->accessor == nullptr ||
        record->preReset->accessor == nullptr)
        return 1;
    const int code = static_cast<int>(PrivateEscape::QueryHeaderSent);
    // Without a positive answer the header is not known to be written, and the merged settings
    // stay as the application asked.
    if (!IsEscapeSupported(hdc, code) || ExtEscape(hdc, code, 0, nullptr, 0, nullptr) <= 0)
        return 1;
    // Runs between the merge in BeforeHooks and the hand-over in AfterHooks. If setting 88 was 100
    // before the reset and the new DEVMODE brings 50, GDI gets 100 again, while settings outside
    // the list keep their new values.
    for (INT id : kCarriedOverSettings)
        record->holder->accessor->SetInt(id, record->preReset->accessor->GetInt(id));
    return 1;
}

namespace {

// The unit of the custom paper `paper` in the printer's user-data store; 0 when it has none.
DWORD CustomPaperUnit(const DocumentRecord& record, HANDLE printer, PRINTER_INFO_2W* info, INT paper)
{
    // No user-data file, no definitions, a store that does not open and a paper without a block
    // all give 0, so the caller need not tell them apart.
    DriverFileTable files(printer, info);
    const WCHAR* path = files.FindFile(static_cast<UINT>(FileKind::UserData));
    if (path == nullptr || record.definitions == nullptr)
        return 0;
    SettingStore store(record.definitions, path);
    if (!store.IsOpen())
        return 0;
    SettingBlock* block = store.ReadBlock(kCategoryCustomPaper, paper, kStoreById);
    if (block == nullptr)
        return 0;
    // The block belongs to this function once read, so the value is copied out before the block is
    // freed.
    const DWORD unit = GetSettingDword(block, static_cast<INT>(SettingId::CustomPaperRecUnit));
    MemFree(block);
    return unit;
}

}  // namespace

// The unit travels in the input size; the 8-byte buffer carries nothing. No QUERYESCSUPPORT first.
INT CustomPaperUnitDocHook(HANDLE printer, PRINTER_INFO_2W* printerInfo, HDC hdc, INT event, DocumentHookState* state,
                           ULONG, PVOID, ULONG, PVOID)
{
    if (event != DOCUMENTEVENT_STARTDOCPOST || state == nullptr || state->record == nullptr)
        return 1;
    const DocumentRecord& record = *state->record;
    if (record.holder == nullptr || record.holder->accessor == nullptr)
        return 1;
    const INT paper = record.holder->accessor->GetInt(SettingId::PaperSize);
    // A user-defined paper carries its unit in the DEVMODE. Other papers are looked up in the
    // store by id, and one without an entry there sends 0.
    const DWORD unit = paper == DMPAPER_USER ? static_cast<DWORD>(record.holder->accessor->GetInt(SettingId::UserPaperUnit))
                                             : CustomPaperUnit(record, printer, printerInfo, paper);
    BYTE unused[kUserPaperUnitBufferBytes] = {};
    ExtEscape(hdc, static_cast<int>(PrivateEscape::UserPaperUnit), static_cast<int>(unit),
              reinterpret_cast<LPCSTR>(unused), 0, nullptr);
    return 1;
}
