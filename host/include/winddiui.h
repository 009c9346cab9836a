// The printer UI library's entries that GDI and the spooler call: DrvDocumentEvent and its event
// codes, and the records of the other interface calls.
// The ...PRE names are the older codes under a second name.
#pragma once
#include "windef.h"
#include "wingdi.h"
#include "compstui.h"

#define DOCUMENTEVENT_FIRST 1
#define DOCUMENTEVENT_CREATEDCPRE 1
#define DOCUMENTEVENT_CREATEDCPOST 2
#define DOCUMENTEVENT_RESETDCPRE 3
#define DOCUMENTEVENT_RESETDCPOST 4
#define DOCUMENTEVENT_STARTDOC 5
#define DOCUMENTEVENT_STARTDOCPRE DOCUMENTEVENT_STARTDOC
#define DOCUMENTEVENT_STARTPAGE 6
#define DOCUMENTEVENT_ENDPAGE 7
#define DOCUMENTEVENT_ENDDOC 8
#define DOCUMENTEVENT_ENDDOCPRE DOCUMENTEVENT_ENDDOC
#define DOCUMENTEVENT_ABORTDOC 9
#define DOCUMENTEVENT_DELETEDC 10
#define DOCUMENTEVENT_ESCAPE 11
#define DOCUMENTEVENT_ENDDOCPOST 12
#define DOCUMENTEVENT_STARTDOCPOST 13
#define DOCUMENTEVENT_QUERYFILTER 14

// What DrvDocumentEvent returns.
#define DOCUMENTEVENT_SUCCESS 1
#define DOCUMENTEVENT_UNSUPPORTED 0
#define DOCUMENTEVENT_FAILURE (-1)

// fMode of DrvConvertDevMode
#define CDM_CONVERT 0x01
#define CDM_CONVERT351 0x02
#define CDM_DRIVER_DEFAULT 0x04

// DriverEvent of DrvPrinterEvent
#define PRINTER_EVENT_CONFIGURATION_CHANGE 0
#define PRINTER_EVENT_ADD_CONNECTION 1
#define PRINTER_EVENT_DELETE_CONNECTION 2
#define PRINTER_EVENT_INITIALIZE 3
#define PRINTER_EVENT_DELETE 4
#define PRINTER_EVENT_CACHE_REFRESH 5
#define PRINTER_EVENT_CACHE_DELETE 6
#define PRINTER_EVENT_ATTRIBUTES_CHANGED 7
// Flags of DrvPrinterEvent
#define PRINTER_EVENT_FLAG_NO_UI 0x00000001

// GDI's calls, as the host makes them: CREATEDCPRE with pvIn -> DOCEVENT_CREATEDCPRE and pvOut ->
// a DEVMODEW* the library may set (cbOut = sizeof(DEVMODEW*)); CREATEDCPOST with pvIn -> that
// DEVMODEW* (hdc 0 when CreateDC failed); RESETDCPRE with pvIn -> the application's DEVMODEW* and
// pvOut -> a DEVMODEW* as at CREATEDCPRE; STARTDOCPRE with pvIn -> the application's DOCINFOW*
// (cbIn = sizeof(DOCINFOW*)); STARTDOCPOST with pvIn -> the LONG job id; ESCAPE with pvIn ->
// DOCEVENT_ESCAPE; the page, end, abort, RESETDCPOST and DELETEDC events without buffers.
typedef int (*PFN_DrvDocumentEvent)(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                    PVOID pvOut);

struct DOCEVENT_CREATEDCPRE {
    PWSTR pszDriver;   // reserved, NULL
    PWSTR pszDevice;   // the printer name
    DEVMODEW* pdm;     // the application's DEVMODE, or NULL
    BOOL bIC;          // CreateIC rather than CreateDC
};
typedef DOCEVENT_CREATEDCPRE* PDCEVENT_CREATEDCPRE;
static_assert(sizeof(DOCEVENT_CREATEDCPRE) == 32 && offsetof(DOCEVENT_CREATEDCPRE, pdm) == 16 &&
                  offsetof(DOCEVENT_CREATEDCPRE, bIC) == 24,
              "DOCEVENT_CREATEDCPRE x64 layout");

struct DOCEVENT_ESCAPE {
    int iEscape;
    int cjInput;
    PVOID pvInData;
};
typedef DOCEVENT_ESCAPE* PDOCEVENT_ESCAPE;
static_assert(sizeof(DOCEVENT_ESCAPE) == 16 && offsetof(DOCEVENT_ESCAPE, pvInData) == 8, "DOCEVENT_ESCAPE x64 layout");

// DevQueryPrintEx's record; Level is 1.
struct DEVQUERYPRINT_INFO {
    WORD cbSize;
    WORD Level;
    HANDLE hPrinter;
    DEVMODEW* pDevMode;
    LPWSTR pszErrorStr;
    DWORD cchErrorStr;
    DWORD cchNeeded;
};
typedef DEVQUERYPRINT_INFO* PDEVQUERYPRINT_INFO;
static_assert(sizeof(DEVQUERYPRINT_INFO) == 40 && offsetof(DEVQUERYPRINT_INFO, hPrinter) == 8 &&
                  offsetof(DEVQUERYPRINT_INFO, cchErrorStr) == 32,
              "DEVQUERYPRINT_INFO x64 layout");

// DrvQueryJobAttributes' records: each level extends the one before.
struct ATTRIBUTE_INFO_1 {
    DWORD dwJobNumberOfPagesPerSide;
    DWORD dwDrvNumberOfPagesPerSide;
    DWORD dwNupBorderFlags;
    DWORD dwJobPageOrderFlags;
    DWORD dwDrvPageOrderFlags;
    DWORD dwJobNumberOfCopies;
    DWORD dwDrvNumberOfCopies;
};
struct ATTRIBUTE_INFO_2 {
    DWORD dwJobNumberOfPagesPerSide;
    DWORD dwDrvNumberOfPagesPerSide;
    DWORD dwNupBorderFlags;
    DWORD dwJobPageOrderFlags;
    DWORD dwDrvPageOrderFlags;
    DWORD dwJobNumberOfCopies;
    DWORD dwDrvNumberOfCopies;
    DWORD dwColorOptimization;
};
struct ATTRIBUTE_INFO_3 {
    DWORD dwJobNumberOfPagesPerSide;
    DWORD dwDrvNumberOfPagesPerSide;
    DWORD dwNupBorderFlags;
    DWORD dwJobPageOrderFlags;
    DWORD dwDrvPageOrderFlags;
    DWORD dwJobNumberOfCopies;
    DWORD dwDrvNumberOfCopies;
    DWORD dwColorOptimization;
    short dmPrintQuality;
    short dmYResolution;
};
static_assert(sizeof(ATTRIBUTE_INFO_1) == 28 && offsetof(ATTRIBUTE_INFO_1, dwJobNumberOfCopies) == 20,
              "ATTRIBUTE_INFO_1 x64 layout");
static_assert(sizeof(ATTRIBUTE_INFO_2) == 32 && offsetof(ATTRIBUTE_INFO_2, dwColorOptimization) == 28,
              "ATTRIBUTE_INFO_2 x64 layout");
static_assert(sizeof(ATTRIBUTE_INFO_3) == 36 && offsetof(ATTRIBUTE_INFO_3, dmYResolution) == 34,
              "ATTRIBUTE_INFO_3 x64 layout");

// DrvUpgradePrinter's level-2 record.
struct DRIVER_UPGRADE_INFO_2W {
    LPWSTR pPrinterName;
    LPWSTR pOldDriverDirectory;
    LPWSTR pVersion;
    LPWSTR pName;
    LPWSTR pEnvironment;
    LPWSTR pDataFile;
    LPWSTR pDriverPath;
    LPWSTR pConfigFile;
    LPWSTR pHelpFile;
    LPWSTR pDependentFiles;
    LPWSTR pMonitorName;
    LPWSTR pDefaultDataType;
    LPWSTR pszzPreviousNames;
};
static_assert(sizeof(DRIVER_UPGRADE_INFO_2W) == 104, "DRIVER_UPGRADE_INFO_2W x64 layout");

// The headers the property-sheet UI passes as lParamInit of the driver's two sheets.
struct DOCUMENTPROPERTYHEADER {
    WORD cbSize;
    WORD Reserved;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
    DEVMODEW* pdmIn;
    DEVMODEW* pdmOut;
    DWORD cbOut;
    DWORD fMode;
};
typedef DOCUMENTPROPERTYHEADER* PDOCUMENTPROPERTYHEADER;
static_assert(sizeof(DOCUMENTPROPERTYHEADER) == 48 && offsetof(DOCUMENTPROPERTYHEADER, pdmIn) == 24 &&
                  offsetof(DOCUMENTPROPERTYHEADER, cbOut) == 40 && offsetof(DOCUMENTPROPERTYHEADER, fMode) == 44,
              "DOCUMENTPROPERTYHEADER x64 layout");

#define DPS_NOPERMISSION 0x0001
// fMode of DOCUMENTPROPERTYHEADER: the caller may not change the settings.
#define DM_NOPERMISSION 0x0020
struct DEVICEPROPERTYHEADER {
    WORD cbSize;
    WORD Flags;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
};
typedef DEVICEPROPERTYHEADER* PDEVICEPROPERTYHEADER;
static_assert(sizeof(DEVICEPROPERTYHEADER) == 24 && offsetof(DEVICEPROPERTYHEADER, hPrinter) == 8,
              "DEVICEPROPERTYHEADER x64 layout");
