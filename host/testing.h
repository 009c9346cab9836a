// The spooler's and the test's side of the host: what a test or a tool sets up
// around the driver, and what it reads back. Not part of any Windows interface.
#pragma once
#include <commctrl.h>
#include <commdlg.h>
#include <imm.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// --- sandbox: Windows paths map below this root ("C:\X" is <root>/C/X).
// ZBN36_ROOT names it for a process; tests make a fresh one per case.
std::string SandboxRoot();
void SetSandboxRoot(const std::string& linuxPath);   // creates it and its C:\Windows\System32
std::string MakeFreshSandbox();                        // a new temporary root, set and returned
std::string LinuxPathOf(const std::u16string& windowsPath);  // the mapping, case-insensitive on existing names

// --- locale
void SetAnsiCodePage(UINT codePage);     // 1252 by default; 932 and 65001 available
void SetUserUiLanguage(LANGID langId);  // GetUserDefaultLangID/UILanguage; 0x0409 by default

// --- fault injection
// The next host call that passes a fault site named `api` (or any, for "*")
// raises a structured exception with `code`, thrown as HostException.
void InjectException(const char* api, DWORD code);
// The `nth` (1-based) next call of `api` fails as its Windows counterpart does
// when out of resources (GlobalAlloc: NULL with ERROR_NOT_ENOUGH_MEMORY;
// CreateFileW: INVALID_HANDLE_VALUE with ERROR_ACCESS_DENIED; ...). With "*" the calls
// of every site that can fail are counted, so a sweep can fail each call of a job in turn.
void InjectFailure(const char* api, int nth = 1);
// Injected failures armed and not yet due: after a run, one left means the run made fewer calls.
int PendingFailures();
// The sites whose injected failure came due since the last ClearFaults, in order.
std::vector<std::string> FailedSites();
// Removes (or with false restores) an export of a module the host answers itself,
// such as "kernel32.dll"/"InitializeCriticalSectionEx" or "PSAPI.DLL"/"EnumProcessModules".
void RemoveExport(const char* module, const char* procName, bool removed = true);
// Makes a whole built-in module fail to load.
void RemoveModule(const char* module, bool removed = true);
void ClearFaults();

// --- event log
struct EventLogEntry {
    std::u16string source;
    WORD type;
    WORD category;
    DWORD eventId;
    std::vector<std::u16string> strings;
};
std::vector<EventLogEntry> EventLogEntries();
void ClearEventLog();
void RefuseEventSource(bool refused);  // RegisterEventSourceW fails with ERROR_ACCESS_DENIED

// --- file security: who the process runs as for CreateFileW's and SetFileSecurityW's access
// check (Spooler, the default: the service's account, never checked), and a file's DACL read back.
enum class SandboxUser { Spooler, StandardUser, Guest };   // Guest: Everyone, not Authenticated Users
void SetSandboxUser(SandboxUser user);
struct FileAccessEntry {
    std::string trustee;   // "S-1-5-11"
    BYTE aceType;          // ACCESS_ALLOWED_ACE_TYPE, ACCESS_DENIED_ACE_TYPE
    BYTE aceFlags;
    DWORD mask;
};
std::vector<FileAccessEntry> FileAccessEntries(const std::u16string& windowsPath);
// --- registry: values under HKEY_LOCAL_MACHINE ("SOFTWARE\\X", "Install") a test places.
void SetMachineRegistryValue(const std::u16string& keyPath, const std::u16string& name, DWORD type,
                             const std::vector<BYTE>& data);
void SetMachineRegistryText(const std::u16string& keyPath, const std::u16string& name, const std::u16string& text);
// --- ShellExecuteW: each call recorded; the result a test scripts (0: the host's own, 42 when
// the file exists, else SE_ERR_FNF).
struct ShellExecuteRecord {
    HWND window;
    std::u16string verb, file, parameters, directory;
    INT show;
};
std::vector<ShellExecuteRecord> ShellExecuteRecords();
void ScriptShellExecuteResult(INT_PTR result);

// --- spooler
struct PrinterSetup {
    std::u16string name;
    std::u16string driverName;
    std::u16string portName = u"LPT1:";
    std::u16string serverName;   // empty: a local printer
    std::u16string shareName;
    std::u16string comment;
    std::u16string location;
    std::vector<BYTE> devmode;   // the printer's DEVMODE as the spooler keeps it; may be empty
    DWORD attributes = 0;
};
void AddPrinter(const PrinterSetup& printer);
void DeletePrinter(const std::u16string& name);
// The ports EnumPortsW lists, in this order; ResetHost restores LPT1:, COM1: and FILE:
// of the "Local Port" monitor.
struct PortSetup {
    std::u16string name;
    std::u16string monitorName;   // "Internet Port" for an internet printer's port
    std::u16string description;
    DWORD portType = 0;           // PORT_TYPE_*
};
void SetPortsForTest(const std::vector<PortSetup>& ports);

// --- GDI: a DC whose escapes a test answers (stands in for the rendering library)
using EscapeHandler = std::function<int(int escape, int cjIn, const void* in, int cjOut, void* out)>;
HDC CreateTestDC(EscapeHandler handler);
void DeleteTestDC(HDC hdc);
void FailGlyphSets(bool fail);   // EngComputeGlyphSet gives NULL

// --- USER: what the user does in the next modal dialogs. The script runs after
// WM_INITDIALOG; it may send messages and must end the dialog with EndDialog,
// else the dialog ends with `defaultResult`.
using DialogScript = std::function<void(HWND dialog)>;
void ScriptNextDialog(DialogScript script, INT_PTR defaultResult = IDCANCEL);
void ClearDialogScripts();   // drops the scripts no dialog took
struct DialogRun {
    WORD templateId;          // 0 when the template was not from a resource
    std::vector<int> controlIds;
    INT_PTR result;
};
std::vector<DialogRun> DialogRuns();
void ClearDialogRuns();

// --- USER: the headless user, for a dialog's script (and the UI tool). Each
// action goes through the control's own messages as a mouse or keyboard would, so
// the control changes and sends its notifications; each returns false (and does
// nothing) for a control that is missing, hidden or disabled, or an item not there.
// A control by id or by its text (ignoring '&' and case), depth first below `root`.
HWND FindControl(HWND root, int id);
HWND FindControlByText(HWND root, std::u16string_view text);
bool UserClick(HWND control);                            // a button, static or list view item 0
bool UserCheck(HWND control, UINT state);                // clicks a check box or radio until it shows BST_*
bool UserSelect(HWND control, int index);                // combo box, list box or list view item
bool UserSelectText(HWND control, std::u16string_view text);  // the item with that text (ignoring case)
// Opens a combo box's list (CBN_DROPDOWN); an owner-drawn one paints its field and items by
// WM_DRAWITEM on its paint DC (its drawing log). Choosing an item closes it (CBN_CLOSEUP).
bool UserOpenList(HWND combo);
bool UserType(HWND edit, std::u16string_view text);      // focus, select all, then WM_CHAR per character
// A scroll bar, track bar or up-down: SB_*/TB_* code (for an up-down SB_LINEUP is
// its up arrow, SB_LINEDOWN its down arrow); `position` for the thumb codes.
bool UserScroll(HWND control, int code, int position = 0);
bool UserDoubleClick(HWND control, int index);           // a list box or list view item
bool UserHelp(HWND control);                             // F1 on the control: WM_HELP, passed up to its dialog
bool UserPressOk(HWND dialog);                           // clicks IDOK
bool UserPressCancel(HWND dialog);                       // clicks IDCANCEL
// Delivers the posted messages waiting; their count.
int RunPostedMessages();

// --- timers (SetTimer): no clock runs by itself. A tick of a timer calls its procedure (window,
// WM_TIMER, id, the host's clock in ms) or sends WM_TIMER to its window. Timers of windows that
// are gone are dropped.
struct TimerRecord {
    HWND window;
    UINT_PTR id;
    UINT elapse;          // ms, within USER_TIMER_MINIMUM..USER_TIMER_MAXIMUM
    TIMERPROC procedure;  // NULL: WM_TIMER to the window
};
std::vector<TimerRecord> LiveTimers();        // in the order they were set
bool FireTimer(HWND window, UINT_PTR id);     // one tick now; false when there is no such timer
// Lets time pass: the timer due first ticks (the earlier set on a tie), until no timer is left
// or `maxTicks` ticks were fired; the ticks fired.
int RunTimers(int maxTicks);

// The headless user's mouse at client point (x, y) of `window`. The message goes to the window
// holding the capture (its own client coordinates), else to the deepest visible, enabled child
// there (ChildWindowFromPoint down the tree), else to `window`: WM_SETCURSOR (HTCLIENT) before a
// move or press, WM_MOUSELEAVE to a window that asked TME_LEAVE once the mouse is over another.
// `keys` are MK_* flags beside the button's own. False (nothing sent) when `window` is missing,
// hidden or disabled, or the point lies outside its client area.
bool UserMouseMove(HWND window, int x, int y, WPARAM keys = 0);
bool UserMouseDown(HWND window, int x, int y, WPARAM keys = 0);  // WM_LBUTTONDOWN
bool UserMouseUp(HWND window, int x, int y, WPARAM keys = 0);    // WM_LBUTTONUP
bool UserClickAt(HWND window, int x, int y, WPARAM keys = 0);    // move, down, up
// Down, up, then WM_LBUTTONDBLCLK (a class without CS_DBLCLKS: a second WM_LBUTTONDOWN), up.
bool UserDoubleClickAt(HWND window, int x, int y, WPARAM keys = 0);
// The mouse leaves every window (WM_MOUSELEAVE where one was asked for).
void UserMouseAway();

// --- USER: message boxes answer the queued answers in order, else their first
// button (IDOK, IDYES, ...); each is recorded.
void AnswerNextMessageBox(int answer);
struct MessageBoxRecord {
    std::u16string text;
    std::u16string caption;
    UINT type;
    int answer;
};
std::vector<MessageBoxRecord> MessageBoxes();

// --- USER: the clipboard's block of a format, byte for byte (GlobalSize bytes); empty when none.
std::vector<BYTE> ClipboardBytes(UINT format);

// --- comdlg32: the colour and font dialogs run the next queued script; none: the
// user cancels. The script changes the record as the user's choice and returns
// TRUE for OK.
using ChooseColorScript = std::function<BOOL(CHOOSECOLORW& choice)>;
using ChooseFontScript = std::function<BOOL(CHOOSEFONTW& choice)>;
void ScriptNextChooseColor(ChooseColorScript script);
void ScriptNextChooseFont(ChooseFontScript script);
// --- comdlg32: GetOpenFileNameW and GetSaveFileNameW take the next queued answer: the path
// the user picks (without an extension the dialog's default one is added), or an empty path
// to cancel; none queued: the user cancels. Each request is recorded.
void AnswerNextFileDialog(const std::u16string& path);
struct FileDialogRecord {
    bool save;                 // GetSaveFileNameW
    std::u16string filter;     // the filter's NUL-separated strings, each NUL written as '|'
    DWORD filterIndex;
    DWORD maxFile;
    DWORD flags;
    std::u16string defaultExtension;
};
std::vector<FileDialogRecord> FileDialogs();

// --- imm32: the input context a window has now (each starts with the default one).
HIMC InputContextOf(HWND window);

// --- HTML Help: each HtmlHelpW call, in order.
struct HtmlHelpCall {
    HWND caller;
    std::u16string file;
    UINT command;
    DWORD_PTR data;
};
std::vector<HtmlHelpCall> HtmlHelpCalls();

// --- a picture of a window and its visible descendants: a PNG of the window's
// size, standard controls drawn plainly (texts, check marks, selections, positions),
// windows of other classes by their WM_PAINT on a DC of their own bitmap.
bool RenderWindowPng(HWND window, const std::string& path);

// --- drawing on a window's DC (BeginPaint, GetDC) and on memory DCs made compatible with it,
// each call as the application made it, in logical coordinates, with the DC's attributes then.
// BeginPaint starts the window's log afresh; a GetDC's drawing is added to it.
enum class DrawingKind {
    MoveTo, LineTo, Polyline, Polygon, PolyPolygon, Rectangle, RoundRect, Ellipse,
    FillRect, FrameRect, InvertRect, DrawFocusRect, FillRgn, FrameRgn, PaintRgn,
    PatBlt, BitBlt, StretchBlt, MaskBlt, StretchDIBits, SetDIBitsToDevice,
    TextOut, ExtTextOut, DrawText,
};
struct DrawingRecord {
    DrawingKind kind = DrawingKind::MoveTo;
    bool offscreen = false;          // on a memory DC made compatible with the window's DC
    RECT rect{};                     // the call's rectangle (a blit's target), or its points' bounds
    RECT source{};                   // blits: the source rectangle
    std::vector<POINT> points;       // lines and polygons; a text's reference point
    std::vector<INT> counts;         // PolyPolygon: points of each polygon
    DWORD penStyle = 0;              // the selected pen
    int penWidth = 0;
    COLORREF penColor = 0;
    UINT brushStyle = 0;             // the brush used (the selected one, or the call's own)
    COLORREF brushColor = 0;
    ULONG_PTR brushHatch = 0;
    int rop2 = R2_COPYPEN;
    DWORD rop = 0;                   // a blit's raster operation
    int fillMode = ALTERNATE;
    COLORREF textColor = 0;
    COLORREF bkColor = 0;
    int bkMode = OPAQUE;
    std::u16string text;             // text calls (glyph indices as given for ETO_GLYPH_INDEX)
    UINT options = 0;                // ExtTextOutW ETO_* or DrawTextW DT_* flags
    std::u16string faceName;         // the selected font
    LONG fontHeight = 0;
    LONG fontWeight = 0;
    LONG escapement = 0;             // tenths of a degree
};
std::vector<DrawingRecord> WindowDrawingLog(HWND window);
void ClearWindowDrawingLog(HWND window);   // NULL: every window's
// --- popup menus: the next TrackPopupMenu chooses the item of this id (0, and at each
// reset: the user dismisses the menu); the items of the last menu tracked; menus not destroyed.
struct PopupMenuItem {
    UINT flags = 0;          // MF_*
    UINT id = 0;
    std::u16string text;
};
void ChoosePopupMenuItem(UINT id);
std::vector<PopupMenuItem> LastTrackedPopupMenu();
size_t LiveMenus();
// Sends WM_PAINT to the window and its visible descendants (parents first), as the screen would
// after an InvalidateRect; false for a window that is not there.
bool PaintWindowTree(HWND window);

// Resets every switch above (not the sandbox files), then lets go of the rendering
// libraries GDI keeps without a DC (see ReleaseUnusedDriverLibraries).
void ResetHost();

}  // namespace host

namespace host {
// --- COM and XML
void ForceComChangedMode(bool forced);  // CoInitialize(Ex) answers RPC_E_CHANGED_MODE, the thread counts as initialised
void FailComCreation(bool fail);        // CoCreateInstance gives E_OUTOFMEMORY
int ComInitCount();                     // the calling thread's CoInitialize(Ex) successes not yet uninitialised
int UnbalancedCoUninitializeCount();    // CoUninitialize calls on a thread that had nothing to undo
// Delivers every SAX character run in pieces of at most pieceChars UTF-16 units (0: as parsed).
void SplitXmlText(int pieceChars);
// How often parseURL opened a file of this name (the last path component, ignoring case).
int XmlParseCount(const std::u16string& fileName);
void ResetXmlParseCounts();
}  // namespace host

namespace host {
// --- printer drivers: kept for the process, per sandbox (a new sandbox starts with none); ResetHost keeps them.
struct DriverSetup {
    std::u16string name;
    std::u16string driverPath;   // full Windows paths
    std::u16string dataFile;
    std::u16string configFile;
    DWORD version = 3;
};
// Replaces a driver of the same name (any case). Adding, replacing or deleting a driver
// unloads its rendering library when GDI keeps it without a DC, as an upgrade does.
void AddPrinterDriver(const DriverSetup& driver);
bool DeletePrinterDriver(const std::u16string& name);  // false: no driver of that name in this sandbox
struct DriverPackage {
    std::u16string driverName;
    std::string sourceDir;       // Linux folders; *.XML *.INI *.DAT *.XMD of sourceDir, *.res and *.DLL.so of buildDir
    std::string buildDir;
    std::string renderLibrary;   // Linux files installed as ZBN36WRM.DLL / ZBN36WUI.DLL; empty: none
    std::string uiLibrary;
    std::u16string dataFile;     // a file name in the version folder
};
// Installs the package into the driver directory's version folder as the spooler does
// (each foo.res as foo.DLL), adds the driver, and returns "C:\...\spool\drivers\x64\3\".
// The files are hard links to the package's (copies where the file system refuses a link):
// write them only through the host, which gives a file its own copy before writing it, or
// replace them (remove, then write).
std::u16string InstallDriverPackage(const DriverPackage& package);
}  // namespace host

namespace host {
// --- printer data and forms
// While true, OpenPrinterW asking for PRINTER_ACCESS_ADMINISTER (PRINTER_ALL_ACCESS,
// GENERIC_ALL ...) fails with ERROR_ACCESS_DENIED; use-only opens still work.
void DenyPrinterAdministration(bool denied);
// Printer handles OpenPrinterW gave and ClosePrinter took back since the last ResetHost.
struct PrinterHandleCounts {
    size_t opened;
    size_t closed;
    bool operator==(const PrinterHandleCounts&) const = default;
};
PrinterHandleCounts PrinterHandlesSinceReset();
// A printer-data value planted or read without a handle (as SetPrinterDataW stores it,
// for the printer of that name in the current sandbox). False: no such printer / value.
bool SetPrinterDataForTest(const std::u16string& printerName, const std::u16string& valueName, DWORD type,
                           const std::vector<BYTE>& data);
struct PrinterDataValue {
    std::u16string name;
    DWORD type;
    std::vector<BYTE> data;
};
std::vector<PrinterDataValue> PrinterDataOf(const std::u16string& printerName);  // in the order first set
// --- locale: LOCALE_ICOUNTRY of the user's locale (1 by default; ResetHost restores it)
void SetUserCountry(int countryCode);
}  // namespace host

#include <winddi.h>
namespace host {
// --- GDI engine and printer DCs
FLONG SurfaceHooks(HSURF hsurf);       // the flHooks EngAssociateSurface kept; 0 for an unknown surface
bool IsBandingSurface(HSURF hsurf);    // EngMarkBandingSurface was called on it
HSURF DeviceSurfaceOf(HDC hdc);        // what DrvEnableSurface gave the printer DC; NULL otherwise
bool GdiInfoOf(HDC hdc, GDIINFO* info);  // the GDIINFO / DEVINFO the driver wrote for the DC's PDEV
bool DevInfoOf(HDC hdc, DEVINFO* info);
// The DDI calls GDI made to drivers, in order ("DrvEnablePDEV", "DrvResetPDEV", ...), since the last clear.
std::vector<std::string> DdiCalls();
void ClearDdiCalls();
// GDI's banding walk on a printer DC: DrvStartBanding, then DrvNextBand until the origin is (-1, -1);
// `onBand` runs for each band with its origin (the driver's surface locked as pso). Returns the bands
// walked, or -1 when a call failed or maxBands passed without the end.
using BandCallback = std::function<void(SURFOBJ* pso, POINTL origin)>;
int DriveBands(HDC hdc, const BandCallback& onBand, int maxBands = 100000);
// Host GDI objects alive now: printer DCs, PDEVs, surfaces, palettes and the driver libraries DCs use,
// paths and clips a driver made and did not delete, the application's pens, brushes and regions
// (not the stock ones), and the drawing objects the test API handed out.
size_t LiveGdiObjects();
// GDI keeps a rendering library loaded after its last DC is deleted; this unloads every
// one no DC uses (DrvDisableDriver, then FreeLibrary: its process detach runs) and
// returns how many went.
size_t ReleaseUnusedDriverLibraries();
}  // namespace host

namespace host {
// --- spooler jobs: each StartDocPrinterW (StartDocW on a printer DC) opens one
// job of the current sandbox; WritePrinter appends to it. InjectFailure("WritePrinter", n)
// makes the nth next write fail (ERROR_NOT_ENOUGH_MEMORY, nothing kept).
struct PrintJob {
    DWORD id;
    std::u16string printerName;
    std::u16string documentName;
    std::u16string outputFile;            // DOC_INFO_1W pOutputFile; empty when none
    std::vector<BYTE> bytes;              // every byte WritePrinter took, in order
    std::vector<DWORD> writes;            // the size of each successful WritePrinter call
    DWORD pages;                          // EndPagePrinter calls
    bool ended;                           // EndDocPrinter ran
    bool aborted;                         // AbortPrinter ran
};
std::vector<PrintJob> PrintJobs();        // in the order they were started
void ClearPrintJobs();
// While true, EngCheckAbort reports every job of the sandbox as cancelled
// (as SetJobW with JOB_CONTROL_CANCEL does for one job).
void CancelPrintJobs(bool cancelled);

// --- modules: every path or name LoadLibraryW / LoadLibraryExW was asked for, in order
// (also the calls that failed).
std::vector<std::u16string> ModuleLoadRequests();
void ClearModuleLoadRequests();

// --- document events: while set, GDI calls this in place of the printer's UI library's
// DrvDocumentEvent (a test runs the UI code it links); NULL, and ResetHost, restore the library.
void SetDocumentEventHandler(int (*handler)(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                            PVOID pvOut));
}  // namespace host

namespace host {
// --- system identity: what GetVersionExA/W, GetComputerNameW and GetUserNameW report.
// ResetHost restores the defaults: Windows NT 10.0 build 19045, workstation, no service
// pack; computer "ZBN36HOST"; user "user".
struct OsVersionSetup {
    DWORD majorVersion = 10;
    DWORD minorVersion = 0;
    DWORD buildNumber = 19045;
    std::u16string servicePack;   // szCSDVersion; cut to 127 characters
    WORD servicePackMajor = 0;
    WORD servicePackMinor = 0;
};
void SetOsVersion(const OsVersionSetup& version);
void SetComputerNameForTest(const std::u16string& name);   // reported as given
void SetUserNameForTest(const std::u16string& name);
}  // namespace host

#include <optional>
namespace host {
// --- GDI drawing objects, as a recorder (a stand-in driver, a test) reads them
struct PathBatch {
    FLONG flags;                   // PD_*
    std::vector<POINTFIX> points;
};
std::vector<PathBatch> ReadPath(PATHOBJ* ppo);  // every batch; restarts the path's enumeration
std::vector<RECTL> ReadClip(CLIPOBJ* pco);      // the rectangles meeting rclBounds, CD_RIGHTDOWN; restarts its enumeration
// PATHOBJ_bEnum gives at most `points` points a batch (0: one run of lines or curves a batch);
// a curve's three points and a subpath's start with its first segment stay together.
void SetPathBatchLimit(ULONG points);
// CLIPOBJ_bEnum gives at most this many rectangles a call (0: as many as the buffer holds).
void SetClipBatchLimit(ULONG rectangles);
std::vector<RECTL> RegionRects(HRGN hrgn);      // a region's y-x banded rectangles; empty for a wrong handle

// GDI's objects as a driver's drawing entry receives them, for tests that call the driver directly.
// The clip of a drawing whose pixels lie in drawBounds, over a region (NULL: nothing of it is visible).
CLIPOBJ* CreateClipForTest(HRGN region, const RECTL& drawBounds);
void DeleteClipForTest(CLIPOBJ* pco);
// A brush as GDI passes it for drawing on `target`: BRUSHOBJ_pvGetRbrush realises a hatch or a
// pattern through `realize` (the driver's DrvRealizeBrush) with the background colour for a hatch's
// gaps; a solid colour on a device whose `devInfo` dithers, through `dither` (DrvDitherColor of
// `dhpdev`) or, with GCAPS_DITHERONREALIZE, through `realize` alone.
BRUSHOBJ* CreateBrushForTest(HBRUSH brush, SURFOBJ* target, PFN_DrvRealizeBrush realize,
                             COLORREF background = RGB(255, 255, 255), HPALETTE devicePalette = nullptr,
                             const DEVINFO* devInfo = nullptr, PFN_DrvDitherColor dither = nullptr,
                             DHPDEV dhpdev = nullptr);
void DeleteBrushForTest(BRUSHOBJ* pbo);
XLATEOBJ* CreateXlateForTest(HPALETTE source, HPALETTE target);
void DeleteXlateForTest(XLATEOBJ* pxlo);
XFORMOBJ* CreateXformForTest(const XFORML& matrix);
void DeleteXformForTest(XFORMOBJ* pxo);

// --- the engine's drawing: EngStrokePath, EngFillPath, EngStrokeAndFillPath, EngPaint, EngBitBlt,
// EngCopyBits, EngStretchBlt and EngStretchBltROP record each call (what it was given, read at
// the call) and answer SetEngineResult's value, TRUE by default; InjectFailure(name, n) fails the
// nth next one of a name. EngBitBlt, EngCopyBits, EngStretchBlt and EngStretchBltROP (nearest
// pixel; HALFTONE the mean of the covered pixels on 24- and 32-bit targets; a mask's 0 bits keep
// the page) then draw into a bitmap target for real; a device surface (see SetDeviceReadBack)
// and a brush without a solid colour keep the answer alone.
struct EngineCall {
    std::string name;
    SURFOBJ* target = nullptr;
    SURFOBJ* source = nullptr;
    SURFOBJ* mask = nullptr;
    CLIPOBJ* clip = nullptr;
    BYTE clipComplexity = 0;       // the clip's iDComplexity and rclBounds at the call
    RECTL clipBounds{};
    std::vector<RECTL> clipRects;  // as ReadClip gives them
    XLATEOBJ* xlate = nullptr;
    XFORMOBJ* xform = nullptr;
    COLORADJUSTMENT* colorAdjustment = nullptr;
    BRUSHOBJ* brush = nullptr;     // the stroke brush of EngStrokeAndFillPath
    ULONG brushColor = 0;          // its iSolidColor
    BRUSHOBJ* fillBrush = nullptr;
    ULONG fillColor = 0;
    PATHOBJ* path = nullptr;
    std::vector<PathBatch> pathBatches;
    std::optional<LINEATTRS> line;
    std::vector<FLOAT_LONG> lineStyle;
    std::optional<RECTL> dest;
    std::optional<RECTL> sourceRect;
    std::optional<POINTL> sourcePoint;
    std::optional<POINTL> maskPoint;
    std::optional<POINTL> brushOrigin;
    std::optional<POINTL> halftoneOrigin;
    ULONG rop = 0;   // ROP4 or MIX
    ULONG mode = 0;  // stretch mode or fill options
    std::u16string text;  // EngTextOut: the string's characters
    FONTOBJ* font = nullptr;
};
std::vector<EngineCall> EngineCalls();
void ClearEngineCalls();
void SetEngineResult(BOOL result);
// Whether the engine draws on device surfaces (a hooked DrvCopyBits reads the touched part back
// into a bitmap and writes the drawing back, as Windows does); on by default and at each reset.
void SetDeviceReadBack(bool on);
}  // namespace host

#include <prsht.h>
namespace host {
// --- the common property-sheet UI: the record a page was made from (CreatePropertySheetPageW
// keeps a copy until DestroyPropertySheetPage); false for a handle that is no live page.
bool PropertySheetPageRecord(HPROPSHEETPAGE page, PROPSHEETPAGEW* record);
}  // namespace host

#include <array>
namespace host {
// --- network identity: what gethostname/gethostbyname (Windows Sockets) and Netbios report.
// ResetHost restores the defaults: host "zbn36host" at 192.0.2.36; one adapter, LANA 0,
// 02-00-5e-10-36-01, answering.
void SetHostNetworkForTest(const std::string& hostName, const std::vector<std::string>& ipv4Addresses);
int WinsockStartupsOutstanding();   // WSAStartup calls not yet matched by WSACleanup
struct NetAdapterSetup {
    UCHAR lana;
    std::array<BYTE, 6> address;
    bool answers = true;            // NCBASTAT succeeds
};
void SetNetAdaptersForTest(const std::vector<NetAdapterSetup>& adapters);   // in NCBENUM's order
// --- spooler jobs: the Submitted time (UTC) of the jobs started from now; an all-zero
// time (the default, and after ResetHost) takes the clock's.
void SetJobSubmittedTimeForTest(const SYSTEMTIME& time);
}  // namespace host
