// The spooler as the driver calls it: printer handles and printer information.
// GetPrinterW packs strings and the DEVMODE into the caller's buffer after the record.
#pragma once
#include "windef.h"
#include "winerror.h"
#include "wingdi.h"
#include "winnt.h"
#include "winreg.h"

typedef PVOID PSECURITY_DESCRIPTOR;

// --- access rights
#define SERVER_ACCESS_ADMINISTER 0x00000001
#define SERVER_ACCESS_ENUMERATE 0x00000002
#define PRINTER_ACCESS_ADMINISTER 0x00000004
#define PRINTER_ACCESS_USE 0x00000008
#define PRINTER_ACCESS_MANAGE_LIMITED 0x00000040
#define SERVER_ALL_ACCESS 0x000F0003     // standard rights | administer | enumerate
#define SERVER_READ 0x00020002
#define PRINTER_ALL_ACCESS 0x000F000C    // standard rights | administer | use
#define PRINTER_READ 0x00020008
#define PRINTER_WRITE 0x00020008
#define PRINTER_EXECUTE 0x00020008

// --- PRINTER_INFO_2W.Attributes
#define PRINTER_ATTRIBUTE_QUEUED 0x00000001
#define PRINTER_ATTRIBUTE_DIRECT 0x00000002
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_SHARED 0x00000008
#define PRINTER_ATTRIBUTE_NETWORK 0x00000010
#define PRINTER_ATTRIBUTE_HIDDEN 0x00000020
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040
#define PRINTER_ATTRIBUTE_ENABLE_DEVQ 0x00000080
#define PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS 0x00000100
#define PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST 0x00000200
#define PRINTER_ATTRIBUTE_WORK_OFFLINE 0x00000400
#define PRINTER_ATTRIBUTE_ENABLE_BIDI 0x00000800
#define PRINTER_ATTRIBUTE_RAW_ONLY 0x00001000
#define PRINTER_ATTRIBUTE_PUBLISHED 0x00002000
#define PRINTER_ATTRIBUTE_FAX 0x00004000
#define PRINTER_ATTRIBUTE_TS 0x00008000
#define PRINTER_ATTRIBUTE_PUSHED_USER 0x00020000
#define PRINTER_ATTRIBUTE_PUSHED_MACHINE 0x00040000
#define PRINTER_ATTRIBUTE_MACHINE 0x00080000
#define PRINTER_ATTRIBUTE_FRIENDLY_NAME 0x00100000
#define PRINTER_ATTRIBUTE_TS_GENERIC_DRIVER 0x00200000
#define PRINTER_ATTRIBUTE_PER_USER 0x00400000
#define PRINTER_ATTRIBUTE_ENTERPRISE_CLOUD 0x00800000

// --- PRINTER_INFO_1W.Flags
#define PRINTER_ENUM_LOCAL 0x00000002
#define PRINTER_ENUM_NAME 0x00000008
#define PRINTER_ENUM_ICON8 0x00800000

struct PRINTER_INFO_1W {
    DWORD Flags;
    LPWSTR pDescription;   // "name,driver,location"
    LPWSTR pName;
    LPWSTR pComment;
};
typedef PRINTER_INFO_1W* PPRINTER_INFO_1W;
typedef PRINTER_INFO_1W* LPPRINTER_INFO_1W;
static_assert(sizeof(PRINTER_INFO_1W) == 32 && offsetof(PRINTER_INFO_1W, pDescription) == 8 &&
              offsetof(PRINTER_INFO_1W, pComment) == 24, "PRINTER_INFO_1W x64 layout");

struct PRINTER_INFO_2W {
    LPWSTR pServerName;   // NULL for a local printer
    LPWSTR pPrinterName;
    LPWSTR pShareName;
    LPWSTR pPortName;
    LPWSTR pDriverName;
    LPWSTR pComment;
    LPWSTR pLocation;
    DEVMODEW* pDevMode;   // NULL when the printer has none
    LPWSTR pSepFile;
    LPWSTR pPrintProcessor;
    LPWSTR pDatatype;
    LPWSTR pParameters;
    PSECURITY_DESCRIPTOR pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;      // minutes after midnight UTC
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
};
typedef PRINTER_INFO_2W* PPRINTER_INFO_2W;
typedef PRINTER_INFO_2W* LPPRINTER_INFO_2W;
static_assert(sizeof(PRINTER_INFO_2W) == 136, "PRINTER_INFO_2W is 136 bytes on x64");
static_assert(offsetof(PRINTER_INFO_2W, pDriverName) == 32 && offsetof(PRINTER_INFO_2W, pDevMode) == 56 &&
              offsetof(PRINTER_INFO_2W, pSecurityDescriptor) == 96 && offsetof(PRINTER_INFO_2W, Attributes) == 104 &&
              offsetof(PRINTER_INFO_2W, Status) == 124 && offsetof(PRINTER_INFO_2W, AveragePPM) == 132,
              "PRINTER_INFO_2W x64 offsets");

struct PRINTER_DEFAULTSW {
    LPWSTR pDatatype;
    DEVMODEW* pDevMode;
    ACCESS_MASK DesiredAccess;
};
typedef PRINTER_DEFAULTSW* PPRINTER_DEFAULTSW;
typedef PRINTER_DEFAULTSW* LPPRINTER_DEFAULTSW;
static_assert(sizeof(PRINTER_DEFAULTSW) == 24 && offsetof(PRINTER_DEFAULTSW, DesiredAccess) == 16,
              "PRINTER_DEFAULTSW x64 layout");

// Opens a printer added to the host by name (case-insensitive), or with a NULL
// name the local print server. Unknown name: FALSE with ERROR_INVALID_PRINTER_NAME
// and *phPrinter NULL. pDefault NULL (or DesiredAccess 0) asks for PRINTER_ACCESS_USE;
// generic rights map to the printer's. The access is what SetPrinterW/SetPrinterDataW
// check; while administration is denied (a test switch) an open asking for
// PRINTER_ACCESS_ADMINISTER fails with ERROR_ACCESS_DENIED.
WINHOSTAPI BOOL WINAPI OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, PRINTER_DEFAULTSW* pDefault);

// Adds a local printer from level 2 (name, driver, port, share name, comment, location,
// attributes and pDevMode are kept) and, as the spooler does on install, raises the driver's
// DrvPrinterEvent(PRINTER_EVENT_INITIALIZE, PRINTER_EVENT_FLAG_NO_UI) when its UI library has
// one; the event's result does not undo the add. Gives a handle with PRINTER_ALL_ACCESS.
// pName must be NULL (this machine). Errors: another level ERROR_INVALID_LEVEL; no name or
// driver ERROR_INVALID_PARAMETER; a driver never added ERROR_UNKNOWN_PRINTER_DRIVER; a name
// in use ERROR_PRINTER_ALREADY_EXISTS.
WINHOSTAPI HANDLE WINAPI AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter);

// Closes a printer or server handle; a wrong or closed handle gives FALSE
// with ERROR_INVALID_HANDLE.
WINHOSTAPI BOOL WINAPI ClosePrinter(HANDLE hPrinter);

// Levels 1, 2, 8 and 9 (declared below). With cbBuf short (or pPrinter NULL): FALSE,
// ERROR_INSUFFICIENT_BUFFER, *pcbNeeded = bytes needed, buffer untouched. Strings and the DEVMODE (8-byte
// aligned) follow the record inside the buffer. A server handle: ERROR_INVALID_HANDLE.
WINHOSTAPI BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);

// --- printer drivers
struct DRIVER_INFO_1W {
    LPWSTR pName;
};
typedef DRIVER_INFO_1W* PDRIVER_INFO_1W;
typedef DRIVER_INFO_1W* LPDRIVER_INFO_1W;
static_assert(sizeof(DRIVER_INFO_1W) == 8, "DRIVER_INFO_1W x64 layout");

struct DRIVER_INFO_2W {
    DWORD cVersion;        // 3: a user-mode driver
    LPWSTR pName;
    LPWSTR pEnvironment;   // "Windows x64"
    LPWSTR pDriverPath;    // full paths in the driver directory's version folder
    LPWSTR pDataFile;
    LPWSTR pConfigFile;
};
typedef DRIVER_INFO_2W* PDRIVER_INFO_2W;
typedef DRIVER_INFO_2W* LPDRIVER_INFO_2W;
static_assert(sizeof(DRIVER_INFO_2W) == 48 && offsetof(DRIVER_INFO_2W, pName) == 8 &&
              offsetof(DRIVER_INFO_2W, pDriverPath) == 24 && offsetof(DRIVER_INFO_2W, pConfigFile) == 40,
              "DRIVER_INFO_2W x64 layout");

struct DRIVER_INFO_3W {
    DWORD cVersion;
    LPWSTR pName;
    LPWSTR pEnvironment;
    LPWSTR pDriverPath;
    LPWSTR pDataFile;
    LPWSTR pConfigFile;
    LPWSTR pHelpFile;         // NULL when the driver has none
    LPWSTR pDependentFiles;   // a multi-string, or NULL
    LPWSTR pMonitorName;
    LPWSTR pDefaultDataType;
};
typedef DRIVER_INFO_3W* PDRIVER_INFO_3W;
typedef DRIVER_INFO_3W* LPDRIVER_INFO_3W;
static_assert(sizeof(DRIVER_INFO_3W) == 80 && offsetof(DRIVER_INFO_3W, pHelpFile) == 48 &&
              offsetof(DRIVER_INFO_3W, pDefaultDataType) == 72, "DRIVER_INFO_3W x64 layout");

// The driver of the printer (by its driver name); levels 1-3, sizes as GetPrinterW.
// pEnvironment NULL or "Windows x64"; another known environment has no driver here
// (ERROR_UNKNOWN_PRINTER_DRIVER), an unknown one gives ERROR_INVALID_ENVIRONMENT.
// A driver that was never added: ERROR_UNKNOWN_PRINTER_DRIVER; a server handle: ERROR_INVALID_HANDLE.
WINHOSTAPI BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                         DWORD cbBuf, LPDWORD pcbNeeded);

// "C:\Windows\System32\spool\drivers\x64" (no trailing backslash) for pName NULL or "" and
// pEnvironment NULL or "Windows x64"; the folder exists after the call. Level must be 1.
// cbBuf and *pcbNeeded count BYTES with the NUL; short or NULL buffer: ERROR_INSUFFICIENT_BUFFER.
WINHOSTAPI BOOL WINAPI GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level,
                                                  LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded);

// The same contract for "C:\Windows\System32\spool\prtprocs\x64".
WINHOSTAPI BOOL WINAPI GetPrintProcessorDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level,
                                                   LPBYTE pPrintProcessorInfo, DWORD cbBuf, LPDWORD pcbNeeded);

// --- default DEVMODEs: the global one (level 8) and the user's own (level 9)
struct PRINTER_INFO_8W {
    DEVMODEW* pDevMode;   // the global default; NULL when the printer has none
};
typedef PRINTER_INFO_8W* PPRINTER_INFO_8W;
typedef PRINTER_INFO_8W* LPPRINTER_INFO_8W;
struct PRINTER_INFO_9W {
    DEVMODEW* pDevMode;   // the per-user default; NULL when the user has none
};
typedef PRINTER_INFO_9W* PPRINTER_INFO_9W;
typedef PRINTER_INFO_9W* LPPRINTER_INFO_9W;
static_assert(sizeof(PRINTER_INFO_8W) == 8 && sizeof(PRINTER_INFO_9W) == 8, "PRINTER_INFO_8W/9W x64 layout");

// GetPrinterW also serves level 8 (the global DEVMODE) and 9 (the per-user one);
// level 2's pDevMode is the per-user DEVMODE when there is one, else the global.

#define PRINTER_CONTROL_PAUSE 1
#define PRINTER_CONTROL_RESUME 2
#define PRINTER_CONTROL_PURGE 3
#define PRINTER_CONTROL_SET_STATUS 4

// Level 2 (only pDevMode is taken: it becomes the per-user DEVMODE; NULL keeps it),
// 8 (the global DEVMODE; the per-user one is dropped) and 9 (the per-user DEVMODE;
// NULL removes it). Command must be 0. Levels 2 and 8 need administer access
// (ERROR_ACCESS_DENIED); a DEVMODE shorter than its dmFields gives ERROR_INVALID_PARAMETER.
// Level 2 with another pDriverName moves the printer to that driver (ERROR_UNKNOWN_PRINTER_DRIVER
// when it was never added) and raises its DrvPrinterEvent(PRINTER_EVENT_INITIALIZE), as AddPrinterW does.
// The DEVMODE (dmSize + dmDriverExtra bytes) is kept for the life of the printer.
WINHOSTAPI BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command);

// --- device capabilities (Windows declares them with GDI; the spooler serves them)
#define DC_FIELDS 1
#define DC_PAPERS 2
#define DC_PAPERSIZE 3
#define DC_MINEXTENT 4
#define DC_MAXEXTENT 5
#define DC_BINS 6
#define DC_DUPLEX 7
#define DC_SIZE 8
#define DC_EXTRA 9
#define DC_VERSION 10
#define DC_DRIVER 11
#define DC_BINNAMES 12
#define DC_ENUMRESOLUTIONS 13
#define DC_FILEDEPENDENCIES 14
#define DC_TRUETYPE 15
#define DC_PAPERNAMES 16
#define DC_ORIENTATION 17
#define DC_COPIES 18
#define DC_BINADJUST 19
#define DC_EMF_COMPLIANT 20
#define DC_DATATYPE_PRODUCED 21
#define DC_COLLATE 22
#define DC_MANUFACTURER 23
#define DC_MODEL 24
#define DC_PERSONALITY 25
#define DC_PRINTRATE 26
#define DC_PRINTRATEUNIT 27
#define DC_PRINTERMEM 28
#define DC_MEDIAREADY 29
#define DC_STAPLE 30
#define DC_PRINTRATEPPM 31
#define DC_COLORDEVICE 32
#define DC_NUP 33
#define DCTT_BITMAP 0x1
#define DCTT_DOWNLOAD 0x2
#define DCTT_SUBDEV 0x4
#define DCTT_DOWNLOAD_OUTLINE 0x8
#define PRINTRATEUNIT_PPM 1

// What the printer's driver answers (its UI library's DrvDeviceCapabilities, with the printer
// opened by pDevice); pPort is not used. An unknown printer or a driver without a UI library: -1.
// A NULL pOutput asks for the count; the caller then gives room for that many.
WINHOSTAPI int WINAPI DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR pPort, WORD fwCapability, LPWSTR pOutput,
                                          const DEVMODEW* pDevMode);

// --- printer data: named values kept for the life of the printer (any handle sees them)
// The result is the error code; last error is not set. *pType (optional) and *pcbNeeded
// are set for a value found; nSize short: ERROR_MORE_DATA and pData untouched. Missing
// value: ERROR_FILE_NOT_FOUND. A server handle: ERROR_INVALID_HANDLE.
WINHOSTAPI DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                        LPDWORD pcbNeeded);
// Stores cbData bytes as given (REG_SZ counts its NUL; the type is kept, not checked
// against the size). A handle without administer access: ERROR_ACCESS_DENIED.
WINHOSTAPI DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData);
// ERROR_FILE_NOT_FOUND when there is no such value; access as SetPrinterDataW.
WINHOSTAPI DWORD WINAPI DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName);

// --- forms
#define FORM_USER 0x00000000
#define FORM_BUILTIN 0x00000001
#define FORM_PRINTER 0x00000002

struct FORM_INFO_1W {
    DWORD Flags;            // FORM_BUILTIN for the spooler's own forms
    LPWSTR pName;
    SIZEL Size;             // thousandths of a millimetre
    RECTL ImageableArea;    // the same unit; the whole sheet for built-in forms
};
typedef FORM_INFO_1W* PFORM_INFO_1W;
typedef FORM_INFO_1W* LPFORM_INFO_1W;
static_assert(sizeof(FORM_INFO_1W) == 40 && offsetof(FORM_INFO_1W, pName) == 8 && offsetof(FORM_INFO_1W, Size) == 16 &&
              offsetof(FORM_INFO_1W, ImageableArea) == 24, "FORM_INFO_1W x64 layout");

// Level 1: the built-in forms in DMPAPER order (the form at position n - 1 is DMPAPER
// code n, so "Letter" first), records first, names after them. Short or NULL buffer:
// FALSE with ERROR_INSUFFICIENT_BUFFER, *pcbNeeded set, *pcReturned 0.
WINHOSTAPI BOOL WINAPI EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                                  LPDWORD pcReturned);

// --- print jobs

struct DOC_INFO_1W {
    LPWSTR pDocName;
    LPWSTR pOutputFile;   // NULL: the printer's port
    LPWSTR pDatatype;     // NULL: "RAW"
};
typedef DOC_INFO_1W* PDOC_INFO_1W;
typedef DOC_INFO_1W* LPDOC_INFO_1W;
static_assert(sizeof(DOC_INFO_1W) == 24 && offsetof(DOC_INFO_1W, pDatatype) == 16, "DOC_INFO_1W x64 layout");

// --- JOB_INFO_1W.Status bits
#define JOB_STATUS_PAUSED 0x00000001
#define JOB_STATUS_ERROR 0x00000002
#define JOB_STATUS_DELETING 0x00000004
#define JOB_STATUS_SPOOLING 0x00000008
#define JOB_STATUS_PRINTING 0x00000010
#define JOB_STATUS_OFFLINE 0x00000020
#define JOB_STATUS_PAPEROUT 0x00000040
#define JOB_STATUS_PRINTED 0x00000080
#define JOB_STATUS_DELETED 0x00000100
#define JOB_STATUS_BLOCKED_DEVQ 0x00000200
#define JOB_STATUS_USER_INTERVENTION 0x00000400
#define JOB_STATUS_RESTART 0x00000800
#define JOB_STATUS_COMPLETE 0x00001000
#define JOB_STATUS_RETAINED 0x00002000
#define JOB_STATUS_RENDERING_LOCALLY 0x00004000

// --- SetJobW commands
#define JOB_CONTROL_PAUSE 1
#define JOB_CONTROL_RESUME 2
#define JOB_CONTROL_CANCEL 3
#define JOB_CONTROL_RESTART 4
#define JOB_CONTROL_DELETE 5
#define JOB_CONTROL_SENT_TO_PRINTER 6
#define JOB_CONTROL_LAST_PAGE_EJECTED 7
#define JOB_CONTROL_RETAIN 8
#define JOB_CONTROL_RELEASE 9

#define NO_PRIORITY 0
#define MAX_PRIORITY 99
#define MIN_PRIORITY 1
#define DEF_PRIORITY 1
#define JOB_POSITION_UNSPECIFIED 0

struct JOB_INFO_1W {
    DWORD JobId;
    LPWSTR pPrinterName;
    LPWSTR pMachineName;   // "\\COMPUTER"
    LPWSTR pUserName;
    LPWSTR pDocument;
    LPWSTR pDatatype;
    LPWSTR pStatus;        // NULL unless a port monitor set a text
    DWORD Status;          // JOB_STATUS_*
    DWORD Priority;
    DWORD Position;        // 1-based place in the printer's queue
    DWORD TotalPages;
    DWORD PagesPrinted;
    SYSTEMTIME Submitted;  // UTC
};
typedef JOB_INFO_1W* PJOB_INFO_1W;
typedef JOB_INFO_1W* LPJOB_INFO_1W;
static_assert(sizeof(JOB_INFO_1W) == 96 && offsetof(JOB_INFO_1W, pPrinterName) == 8 &&
              offsetof(JOB_INFO_1W, Status) == 56 && offsetof(JOB_INFO_1W, PagesPrinted) == 72 &&
              offsetof(JOB_INFO_1W, Submitted) == 76, "JOB_INFO_1W x64 layout");

struct JOB_INFO_2W {
    DWORD JobId;
    LPWSTR pPrinterName;
    LPWSTR pMachineName;
    LPWSTR pUserName;
    LPWSTR pDocument;
    LPWSTR pNotifyName;
    LPWSTR pDatatype;      // "RAW", "NT EMF 1.008", ...
    LPWSTR pPrintProcessor;
    LPWSTR pParameters;    // the job's parameter string
    LPWSTR pDriverName;
    DEVMODEW* pDevMode;
    LPWSTR pStatus;
    PVOID pSecurityDescriptor;
    DWORD Status;
    DWORD Priority;
    DWORD Position;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD TotalPages;
    DWORD Size;
    SYSTEMTIME Submitted;
    DWORD Time;
    DWORD PagesPrinted;
};
typedef JOB_INFO_2W* PJOB_INFO_2W;
typedef JOB_INFO_2W* LPJOB_INFO_2W;
static_assert(sizeof(JOB_INFO_2W) == 160 && offsetof(JOB_INFO_2W, pDatatype) == 48 &&
              offsetof(JOB_INFO_2W, pParameters) == 64 && offsetof(JOB_INFO_2W, Status) == 104 &&
              offsetof(JOB_INFO_2W, Submitted) == 132 && offsetof(JOB_INFO_2W, PagesPrinted) == 152,
              "JOB_INFO_2W x64 layout");

// Level 1 only (ERROR_INVALID_LEVEL). Opens a job on the printer of the handle and
// returns its id (non-zero, increasing within a sandbox), or 0 with last-error:
// ERROR_INVALID_HANDLE (wrong or server handle), ERROR_INVALID_PARAMETER (pDocInfo NULL),
// ERROR_INVALID_DATATYPE, ERROR_INVALID_PRINTER_STATE (a job is already open on the handle).
WINHOSTAPI DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo);
// Page marks of the open job; EndPagePrinter counts a page. No job open:
// ERROR_SPL_NO_STARTDOC; a cancelled job: ERROR_PRINT_CANCELLED.
WINHOSTAPI BOOL WINAPI StartPagePrinter(HANDLE hPrinter);
WINHOSTAPI BOOL WINAPI EndPagePrinter(HANDLE hPrinter);
// Appends cbBuf bytes to the open job; *pcWritten = cbBuf on success, 0 on failure.
// No job open: ERROR_SPL_NO_STARTDOC; a cancelled job: ERROR_PRINT_CANCELLED;
// out of resources: ERROR_NOT_ENOUGH_MEMORY with nothing kept.
WINHOSTAPI BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);
// Close the open job: finished, or thrown away. Also on a cancelled job.
// No job open: ERROR_SPL_NO_STARTDOC.
WINHOSTAPI BOOL WINAPI EndDocPrinter(HANDLE hPrinter);
WINHOSTAPI BOOL WINAPI AbortPrinter(HANDLE hPrinter);

// Level 1 or 2 of a job of the handle's printer (others ERROR_INVALID_LEVEL); an unknown
// JobId gives ERROR_INVALID_PARAMETER. Sizes as GetPrinterW: short or NULL buffer gives
// FALSE, ERROR_INSUFFICIENT_BUFFER, *pcbNeeded set, buffer untouched.
WINHOSTAPI BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                               LPDWORD pcbNeeded);
// Level 0 with Command JOB_CONTROL_PAUSE / RESUME / CANCEL / DELETE (pJob ignored); other
// commands ERROR_INVALID_PARAMETER, other levels ERROR_INVALID_LEVEL. Level 2 with Command 0
// takes the job's pDocument, pDatatype (a known one, else ERROR_INVALID_DATATYPE),
// pParameters and Priority from pJob (NULL texts keep theirs; NULL pJob ERROR_INVALID_PARAMETER);
// Position must be JOB_POSITION_UNSPECIFIED or the job's own (else ERROR_INVALID_PARAMETER). A cancelled or deleted
// job shows JOB_STATUS_DELETING and refuses further writes until it is closed.
WINHOSTAPI BOOL WINAPI SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command);

// --- ports
struct PORT_INFO_1W {
    LPWSTR pName;
};
struct PORT_INFO_2W {
    LPWSTR pPortName;
    LPWSTR pMonitorName;
    LPWSTR pDescription;
    DWORD fPortType;   // PORT_TYPE_*
    DWORD Reserved;
};
typedef PORT_INFO_2W* PPORT_INFO_2W;
typedef PORT_INFO_2W* LPPORT_INFO_2W;
static_assert(sizeof(PORT_INFO_1W) == 8, "PORT_INFO_1W x64 layout");
static_assert(sizeof(PORT_INFO_2W) == 32 && offsetof(PORT_INFO_2W, fPortType) == 24, "PORT_INFO_2W x64 layout");
#define PORT_TYPE_WRITE 0x0001
#define PORT_TYPE_READ 0x0002
#define PORT_TYPE_REDIRECTED 0x0004
#define PORT_TYPE_NET_ATTACHED 0x0008

// Levels 1 and 2 of the ports of the local machine (pName NULL or empty; another server
// ERROR_INVALID_NAME), in the order host::SetPortsForTest gave them. Sizes as EnumFormsW: a
// short or NULL buffer gives FALSE, ERROR_INSUFFICIENT_BUFFER, *pcbNeeded set, *pcReturned 0.
WINHOSTAPI BOOL WINAPI EnumPortsW(LPWSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded,
                                  LPDWORD pcReturned);

// fMode of DocumentPropertiesW
#define DM_UPDATE 1
#define DM_COPY 2
#define DM_PROMPT 4
#define DM_MODIFY 8
#define DM_IN_BUFFER DM_MODIFY
#define DM_IN_PROMPT DM_PROMPT
#define DM_OUT_BUFFER DM_COPY
#define DM_OUT_DEFAULT DM_UPDATE

// Through the printer's UI library: fMode 0 gives the size of the driver's DEVMODE;
// DM_OUT_BUFFER writes the driver default into pDevModeOutput (sized by that query) and, with
// DM_IN_BUFFER, converts pDevModeInput into it (DrvConvertDevMode). DM_IN_PROMPT then opens the
// printing preferences (DrvDocumentPropertySheets in the common property-sheet UI): IDOK with
// the user's settings in pDevModeOutput, IDCANCEL leaving it as converted. -1 on failure.
WINHOSTAPI LONG WINAPI DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pDevModeOutput,
                                           DEVMODEW* pDevModeInput, DWORD fMode);
// The printer properties (DrvDevicePropertySheets); without administration rights on the
// handle the sheet is opened locked. FALSE when the sheet could not be opened.
WINHOSTAPI BOOL WINAPI PrinterPropertiesW(HWND hWnd, HANDLE hPrinter);
