// The two property sheets as the property-sheet UI runs them, the OK processing
// of each, and DocumentProperties without a user interface.
#pragma once
#include <windows.h>
#include <winddiui.h>
#include <winspool.h>

#include "common/constraints/sheet_context.h"

class ResourceView;
class ConflictChecker;

// DocumentProperties without a sheet: fMode 0 or no pdmOut gives the driver's DEVMODE size (also
// put in cbOut); DM_OUT_BUFFER writes the merged DEVMODE into pdmOut when cbOut holds it. IDOK
// when done, -1 when the caller's buffer is too small or the DEVMODE could not be made.
LONG DocumentPropertiesNoUi(DOCUMENTPROPERTYHEADER* header, PRINTER_INFO_2W* printerInfo);
// OK of the document sheet: the working settings become the committed ones and, with DM_UPDATE or
// DM_COPY, pdmOut gets the DEVMODE. FALSE when pdmOut was asked for and could not be written.
BOOL ApplyDocumentSheet(DOCUMENTPROPERTYHEADER* header, SheetContext* sheet);
// OK of the device sheet: the device options are written and every top-level window told.
BOOL ApplyDeviceSheet(SheetContext* sheet);

// Writes the holder's DEVMODE into pdmOut: in pdmIn's layout when pdmIn is given and smaller, else
// whole. TRUE when written within bufferSize bytes; nothing written otherwise.
class DevmodeHolder;
BOOL WriteCallerDevmode(DevmodeHolder* holder, DEVMODEW* pdmOut, DWORD bufferSize, const DEVMODEW* pdmIn);

// The sheet's modules, views, table and checker (the pages' part stays as it is); FALSE when one
// could not be made.
BOOL OpenSheetViews(SheetContext* sheet);
// Frees everything the context owns, then the context (MemFree).
void FreeSheetContext(SheetContext* sheet);

void DeleteResourceView(ResourceView* view);
void DeleteConflictChecker(ConflictChecker* checker);
