// The record GDI's document events keep for one printer DC from CREATEDCPRE to DELETEDC:
// the DC's working DEVMODE, the spooler job and page counters that tell the document-event
// hooks which page is the job's first.
#pragma once
#include <windows.h>
#include <winspool.h>

struct ContextSlot;
class DefinitionView;
class PrinterInfoView;
class DevmodeHolder;

constexpr DWORD kNoJobId = 0xFFFFFFFF;

// The job's data type, from the first 6 characters of JOB_INFO_2W.pDatatype.
enum class SpoolKind : UINT { Unknown = 0, Raw = 1, Emf = 2 };

struct DocumentRecord {
    UINT sequence;                 // from the list's counter; 0 for a temporary record
    HDC hdc;                       // 0 until CREATEDCPOST
    DefinitionView* definitions;   // owned
    PrinterInfoView* printerInfos; // owned
    DevmodeHolder* holder;         // owned: the DC's working DEVMODE
    DEVMODEW* devmode;             // the holder's DEVMODE, the one handed to GDI
    DevmodeHolder* preReset;       // owned: the holder as it was at RESETDCPRE, during that event only
    DWORD jobId;                   // kNoJobId until known
    UINT jobPages;                 // ENDPAGE events since STARTDOC
    UINT pagesSinceReset;          // ENDPAGE events since CREATEDCPOST, RESETDCPOST or STARTDOC
    JOB_INFO_2W* jobInfo;          // owned (MemAlloc); NULL until read
    SpoolKind spoolKind;
    ContextSlot* slots;            // DocumentSlotId family
};

// What every hook of HookSlot::DocumentEvent receives; lives for one DrvDocumentEvent.
struct DocumentHookState {
    DocumentRecord* record;        // this call's record; the hooks' slots hang on it
    DocumentRecord* after;         // the record the bookkeeping after the hooks uses (the same)
    INT result;                    // DOCUMENTEVENT_SUCCESS, then the last hook's return
    INT event;                     // iEsc
    PVOID pvOut;
    PVOID pvIn;
};

// Process attach and detach: the list of listed records.
BOOL CreateDocumentRecordList();
void FreeDocumentRecordList();
// Gives the record the next sequence number and appends it, under the driver lock; FALSE for NULL.
BOOL AddDocumentRecord(DocumentRecord* record);
UINT DocumentRecordCount();

// DrvDocumentEvent's body: the record's bookkeeping around the hook chain. Always S_OK;
// *result is the chain's result (DOCUMENTEVENT_SUCCESS when no hook ran).
HRESULT DoDocumentEvent(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut,
                        INT* result);

// The document-event hooks of this room (HookSlot::DocumentEvent, first and last); both return 1.
// At RESETDCPRE, once the rendering library has sent the job header, keeps the layout settings
// the header has fixed as they were before the reset.
INT ResetDcCarryOverHook(HANDLE printer, PRINTER_INFO_2W* printerInfo, HDC hdc, INT event, DocumentHookState* state,
                         ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);
// At STARTDOCPOST, the unit of measure of the job's user or custom paper (PrivateEscape::UserPaperUnit).
INT CustomPaperUnitDocHook(HANDLE printer, PRINTER_INFO_2W* printerInfo, HDC hdc, INT event,
                           DocumentHookState* state, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);
