// The DC table's side for printer DCs: a printer DC's state lives in printer_dc.cpp and
// is shared out of the table, so a call in progress keeps it alive across a DeleteDC.
#pragma once
#include <windows.h>

#include <memory>

namespace host::internal {

struct PrinterDc;
struct MemoryDc;  // memory_dc.h
HDC AddPrinterDc(std::shared_ptr<PrinterDc> dc);   // NULL when the table is full
std::shared_ptr<PrinterDc> PrinterDcOf(HDC hdc);   // NULL for a wrong handle or another kind
HDC AddMemoryDc(std::shared_ptr<MemoryDc> dc);
std::shared_ptr<MemoryDc> MemoryDcOf(HDC hdc);     // NULL for a wrong handle or another kind
// Takes the DC out of the table; false for a wrong handle. A printer DC is handed back to be
// disabled, a test or memory DC is simply deleted.
bool RemoveDc(HDC hdc, std::shared_ptr<PrinterDc>* printer);
size_t LivePrinterDcCount();
// ExtEscape on a printer DC: the UI library's DOCUMENTEVENT_ESCAPE (-1 fails the call), then the
// driver's DrvEscape on the DC's surface.
int PrinterDcEscape(PrinterDc& dc, HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData);

}  // namespace host::internal
