// The document sheet (printing preferences) and the device sheet (printer properties): one
// SheetContext per run from INIT to DESTROY, its pages handed to the property-sheet UI, OK
// written back into the caller's DEVMODE or the device options.
#include "ui/entry/property_sheets.h"

#include <commctrl.h>
#include <prsht.h>

#include <new>

#include "common/constraints/conflict_checker.h"
#include "common/database/constant_view.h"
#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/database/hook_registry.h"
#include "common/database/setting_ids.h"
#include "common/devmode/devmode_holder.h"
#include "common/devmode/private_devmode.h"
#include "common/devmode/secrets_at_rest.h"
#include "common/devmode/setting_table.h"
#include "common/services/memory.h"
#include "common/services/owners.h"
#include "common/services/printer_queries.h"
#include "common/services/resources.h"
#include "common/services/system_wrappers.h"
#include "common/stores/devopt_store.h"
#include "ui/controls/page_framework.h"
#include "ui/entry/context_slots.h"
#include "ui/entry/entry_bodies.h"
#include "ui/entry/ui_module.h"

namespace {

// Runs the driver's two property sheets and the silent form of the document one. INIT builds a
// SheetContext, loads settings through a hook into a working and a committed block, adds the
// pages, and parks the context in UserData, where later calls find it. SET_RESULT with OK turns
// the working block back into a DEVMODE for the caller or into stored device options; DESTROY
// reports whether anything changed and frees the context. With no sheet information, the document
// entry skips all this and answers size queries or merges and copies DEVMODEs directly.
constexpr DWORD kMinPublicSize = 188;   // the oldest DEVMODE layout a caller may hand in

// The private driver data follows the public part directly, so a DEVMODE with dmSize 220 and
// dmDriverExtra 1000 takes 1220 bytes.
DWORD WholeSize(const DEVMODEW* devmode)
{
    return static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra;
}

// A caller's DEVMODE is read only when its public size is one of a DEVMODE.
bool IsPlausibleDevmode(const DEVMODEW* devmode)
{
    return devmode != nullptr && devmode->dmSize >= kMinPublicSize && devmode->dmSize <= sizeof(DEVMODEW);
}

// The settings conversions use the hook at index 0 alone, while the lifecycle slots run each
// entry. The result may be null, so callers test it before the call.
template <HookSlot Slot>
HookType<Slot> FirstHook()
{
    return GetHook<Slot>(0);
}

// The slot is a run-time value here, so the typed GetHook template cannot be used and the entry is
// cast instead. Pass only slots whose hooks have the SheetLifecycleHook signature; any other would
// be called with the wrong arguments.
void RunLifecycleHooks(HookSlot slot, WORD reason, SheetContext* sheet)
{
    const HookSlotEntry& entry = GetHookSlot(slot);
    for (UINT i = 0; i < entry.count; ++i) {
        auto hook = reinterpret_cast<SheetLifecycleHook>(entry.hooks[i]);
        if (hook != nullptr)
            hook(reason, sheet);
    }
}

void ReadHelpFile(SheetContext* sheet)
{
    // Emptied first, so each early return below leaves a valid empty string, meaning no help file.
    sheet->helpFile[0] = u'\0';
    DWORD needed = 0;
    GetPrinterDriverW(sheet->printer, nullptr, 3, nullptr, 0, &needed);
    if (needed < sizeof(DRIVER_INFO_3W))
        return;
    MemOwner<BYTE> buffer = MemAllocOwned<BYTE>(GMEM_ZEROINIT, needed);
    if (!buffer || !GetPrinterDriverW(sheet->printer, nullptr, 3, buffer.Get(), needed, &needed))
        return;
    const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.Get());
    // pHelpFile points into the buffer, which is freed on return, so the text has to be copied. A
    // path longer than the field is cut and still terminated.
    if (info->pHelpFile != nullptr)
        lstrcpynW(sheet->helpFile, info->pHelpFile, static_cast<int>(kHelpPathChars));
}

// Working copy 0 and committed copy 1 of the category; the working one current.
BOOL AddSettingCopies(SheetContext* sheet, SettingBlock* working, UINT category)
{
    // Takes over the working block whatever the outcome. AddBlock returning 1 means the table has
    // it; otherwise it is freed here, and callers must not touch it after a failure.
    if (working == nullptr)
        return FALSE;
    working->number = kWorkingBlock;
    if (sheet->table->AddBlock(working, nullptr, 0) != 1) {
        MemFree(working);
        return FALSE;
    }
    SettingBlock* committed = CloneSettingBlock(working);
    if (committed == nullptr)
        return FALSE;
    // The clone carries the working block's number, so it must be renumbered before it is added;
    // the two copies are told apart by number within the category.
    committed->number = kCommittedBlock;
    if (sheet->table->AddBlock(committed, nullptr, 0) != 1) {
        MemFree(committed);
        return FALSE;
    }
    return sheet->table->Select(category, kWorkingBlock) == 1;
}

BOOL LoadDocumentSettings(SheetContext* sheet, const DOCUMENTPROPERTYHEADER* header)
{
    SettingBlock* block = BuildSettingBlock(sheet->definitions, kCategoryDocument, kWorkingBlock);
    if (block == nullptr)
        return FALSE;
    // A missing or implausible input DEVMODE is not an error: the holder is then set up from the
    // printer's own DEVMODE and the sheet still opens.
    const DEVMODEW* callers = (header->fMode & DM_IN_BUFFER) != 0 && IsPlausibleDevmode(header->pdmIn) ? header->pdmIn
                                                                                                       : nullptr;
    DevmodeHolder holder;
    holder.Init(sheet->printer, sheet->printerInfo, callers, DevmodeSource::PrinterDevmode);
    if (auto hook = FirstHook<HookSlot::DevmodeToSettings>())
        hook(sheet->printer, sheet->printerInfo, &holder, block);
    return AddSettingCopies(sheet, block, kCategoryDocument);
}

// The device counterpart of LoadDocumentSettings: the values come from the printer's option store
// instead of a DEVMODE. Without a hook the block keeps what BuildSettingBlock put in it.
BOOL LoadDeviceSettings(SheetContext* sheet)
{
    SettingBlock* block = BuildSettingBlock(sheet->definitions, kCategoryDeviceOption, kWorkingBlock);
    if (block == nullptr)
        return FALSE;
    DevOptStore store(sheet->printer, sheet->printerInfo);
    if (auto hook = FirstHook<HookSlot::DeviceOptionsToSettings>())
        hook(sheet->printer, sheet->printerInfo, &store, block);
    return AddSettingCopies(sheet, block, kCategoryDeviceOption);
}

// Fills one record and hands its page to the property-sheet UI. The page keeps the record's
// address in lParam, so the record must neither move nor be freed while the page exists.
void AddPage(SheetContext* sheet, PageRecord* record, WORD dialogId, bool withHelp)
{
    record->size = sizeof(PageRecord);
    record->dialogId = dialogId;
    record->owner = sheet;
    DWORD size = 0;
    const DLGTEMPLATE* found = GetDialogTemplate(sheet->dialogModule, dialogId, &size);
    if (found != nullptr && size != 0) {
        // A private, writable copy of the template, since the one found belongs to the module's
        // resources. If it cannot be made, templateCopy stays null and the page below is created
        // from the resource id instead.
        auto* copy = static_cast<DLGTEMPLATE*>(MemAlloc(GMEM_ZEROINIT, size));
        if (copy != nullptr && MemCopy(copy, size, found, size) == kMemCopyOk) {
            record->templateCopy = copy;
        } else {
            MemFree(copy);
        }
    }
    PROPSHEETPAGEW page = {};
    page.dwSize = PROPSHEETPAGEW_V3_SIZE;
    page.hInstance = sheet->dialogModule;
    if (record->templateCopy != nullptr) {
        page.dwFlags |= PSP_DLGINDIRECT;
        page.pResource = record->templateCopy;
    } else {
        page.pszTemplate = MAKEINTRESOURCEW(dialogId);
    }
    if (withHelp)
        page.dwFlags |= PSP_HASHELP;
    page.pfnDlgProc = PropPageDlgProc;
    page.lParam = reinterpret_cast<LPARAM>(record);
    // Tested before the page is created, as there would be nobody to hand the page over to.
    if (sheet->comPropSheetProc == nullptr)
        return;
    HPROPSHEETPAGE created = nullptr;
    {
        ActivationScope activation;
        created = CreatePropertySheetPageW(&page);
    }
    if (created != nullptr) {
        record->pageHandle = sheet->comPropSheetProc(sheet->comPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                                     reinterpret_cast<LPARAM>(created), 0);
    }
}

BOOL AddPages(SheetContext* sheet, bool documentSheet)
{
    WORD ids[kMaxSheetPages] = {};
    UINT count = documentSheet ? GetPreferencePages(sheet->printer, sheet->printerInfo, ids)
                               : GetPropertyPages(sheet->printer, sheet->printerInfo, ids);
    // ids has room for kMaxSheetPages entries, so a larger count must not drive the loop below
    // past its end.
    if (count > kMaxSheetPages)
        count = kMaxSheetPages;
    if (count == 0)
        return TRUE;
    // Allocated once at the final size, because AddPage gives out addresses of single records;
    // growing the array later would leave the pages pointing at freed memory.
    sheet->pages = static_cast<PageRecord*>(MemAlloc(GMEM_ZEROINIT, sizeof(PageRecord) * count));
    if (sheet->pages == nullptr)
        return FALSE;
    sheet->pageCount = count;
    for (UINT i = 0; i < count; ++i)
        AddPage(sheet, &sheet->pages[i], ids[i], documentSheet);
    return TRUE;
}

// Allocates and fills the context up to its settings; NULL (nothing left behind) on failure.
SheetContext* NewSheetContext(HANDLE printer, PPROPSHEETUI_INFO info, UINT locked)
{
    auto* sheet = static_cast<SheetContext*>(MemAlloc(GMEM_ZEROINIT, sizeof(SheetContext)));
    if (sheet == nullptr)
        return nullptr;
    // Zeroed memory is what makes a half-built context freeable: fields not reached yet are null,
    // and FreeSheetContext can run from any failure point.
    sheet->printer = printer;
    // The context gets a block of its own instead of the entry point's, which is freed when that
    // call returns, while this one has to last until DESTROY.
    sheet->printerInfo = QueryPrinterInfo2(printer);
    sheet->comPropSheet = info->hComPropSheet;
    sheet->comPropSheetProc = info->pfnComPropSheet;
    sheet->locked = locked;
    sheet->uiModule = g_uiModule;
    if (sheet->printerInfo == nullptr || !OpenSheetViews(sheet)) {
        FreeSheetContext(sheet);
        return nullptr;
    }
    return sheet;
}

// The pages' part of INIT, common to both sheets.
LONG FinishInit(SheetContext* sheet, PPROPSHEETUI_INFO info, bool documentSheet)
{
    if (sheet->definitions != nullptr && sheet->resources != nullptr)
        sheet->definitions->BuildDependents(sheet->resources);
    if (sheet->resources != nullptr)
        sheet->resources->BindHandlers();
    ReadHelpFile(sheet);
    {
        ActivationScope activation;
        InitCommonControls();
    }
    if (!AddPages(sheet, documentSheet)) {
        FreeSheetContext(sheet);
        return -1;
    }
    // Hooks run last, when settings and pages are in place. A failed INIT returns before this, so
    // no hook sees an INIT for a context that is then dropped.
    RunLifecycleHooks(documentSheet ? HookSlot::DocumentSheetLifecycle : HookSlot::DeviceSheetLifecycle,
                      PROPSHEETUI_REASON_INIT, sheet);
    // Set only on success. After a failure UserData is not filled in here, and a following DESTROY
    // or SET_RESULT has no context to work on.
    info->UserData = reinterpret_cast<ULONG_PTR>(sheet);
    info->Result = 0;
    return 1;
}

LONG InitDocumentSheet(PPROPSHEETUI_INFO info, DOCUMENTPROPERTYHEADER* header)
{
    // A caller without permission to change the settings still gets the sheet, with locked set to
    // 1 in the context. LoadDocumentSettings comes next because the pages need the settings table
    // filled.
    SheetContext* sheet = NewSheetContext(header->hPrinter, info, (header->fMode & DM_NOPERMISSION) != 0 ? 1 : 0);
    if (sheet == nullptr)
        return -1;
    if (!LoadDocumentSettings(sheet, header)) {
        FreeSheetContext(sheet);
        return -1;
    }
    return FinishInit(sheet, info, true);
}

LONG InitDeviceSheet(PPROPSHEETUI_INFO info, DEVICEPROPERTYHEADER* header)
{
    SheetContext* sheet = NewSheetContext(header->hPrinter, info, (header->Flags & DPS_NOPERMISSION) != 0 ? 1 : 0);
    if (sheet == nullptr)
        return -1;
    if (!LoadDeviceSettings(sheet)) {
        FreeSheetContext(sheet);
        return -1;
    }
    return FinishInit(sheet, info, false);
}

// DESTROY without a context (INIT failed) has nothing to do.
LONG DestroySheet(PPROPSHEETUI_INFO info, HookSlot slot)
{
    auto* sheet = reinterpret_cast<SheetContext*>(info->UserData);
    if (sheet == nullptr)
        return 1;
    // The hooks still see the complete context, and the changed flag is read for the result, so
    // both steps have to come before FreeSheetContext.
    RunLifecycleHooks(slot, PROPSHEETUI_REASON_DESTROY, sheet);
    if (sheet->comPropSheetProc != nullptr)
        sheet->comPropSheetProc(sheet->comPropSheet, CPSFUNC_SET_RESULT, 0, sheet->changed != 0 ? 1 : 0);
    FreeSheetContext(sheet);
    // Cleared so that a repeated DESTROY takes the early return instead of using the freed
    // context.
    info->UserData = 0;
    return 1;
}

// A missing result counts as Cancel, so nothing is applied without an explicit OK.
LRESULT SetResultOf(LPARAM lParam)
{
    const auto* result = reinterpret_cast<const SETRESULT_INFO*>(lParam);
    return result != nullptr ? result->Result : CPSUI_CANCEL;
}

}  // namespace

// Returns FALSE without writing when the buffer is too small. If either part of the made DEVMODE
// exceeds the caller's, it is fitted to the caller's layout: made 220+100 against 188+500 takes
// that path although 320 is less than 688, because 220 exceeds 188, and the buffer must then hold
// 688 bytes. Otherwise it is copied whole at its own size.
BOOL WriteCallerDevmode(DevmodeHolder* holder, DEVMODEW* pdmOut, DWORD bufferSize, const DEVMODEW* pdmIn)
{
    if (holder->devmode == nullptr || pdmOut == nullptr)
        return FALSE;
    const DEVMODEW* made = holder->devmode;
    if (IsPlausibleDevmode(pdmIn) && (made->dmSize > pdmIn->dmSize || made->dmDriverExtra > pdmIn->dmDriverExtra)) {
        const DWORD inSize = WholeSize(pdmIn);
        if (bufferSize < inSize)
            return FALSE;
        // The caller may pass one buffer as both input and output. The copy keeps the reference
        // layout intact while pdmOut is being overwritten.
        MemOwner<DEVMODEW> reference = MemAllocOwned<DEVMODEW>(GMEM_ZEROINIT, inSize);
        if (!reference || CopyDevmode(reference.Get(), inSize, pdmIn) == 0)
            return FALSE;
        return holder->FitDevmode(pdmOut, inSize, reference.Get()) != 0;
    }
    const DWORD whole = WholeSize(made);
    if (bufferSize < whole)
        return FALSE;
    return MemCopy(pdmOut, bufferSize, made, whole) == kMemCopyOk;
}

// Returns the needed size for a query, IDOK after the work is done, and -1 on failure. A query is
// a call with fMode 0 or without an output buffer, and it changes no settings.
LONG DocumentPropertiesNoUi(DOCUMENTPROPERTYHEADER* header, PRINTER_INFO_2W* printerInfo)
{
    DWORD needed = 0;
    // Called without a buffer just to get the size; 0 means that no default DEVMODE can be built
    // for this printer.
    BuildDefaultDevmode(header->hPrinter, printerInfo, nullptr, 0, &needed);
    if (needed == 0)
        return -1;
    if (header->fMode == 0 || header->pdmOut == nullptr) {
        header->cbOut = needed;
        return static_cast<LONG>(needed);
    }
    // cbOut is the caller's buffer until the DEVMODE is in it.
    const DWORD bufferSize = header->cbOut;
    DevmodeHolder holder;
    holder.Init(header->hPrinter, printerInfo, nullptr, DevmodeSource::PrinterDevmode);
    if (holder.devmode == nullptr)
        return -1;
    const DEVMODEW* pdmIn = (header->fMode & DM_IN_BUFFER) != 0 && IsPlausibleDevmode(header->pdmIn) ? header->pdmIn
                                                                                                    : nullptr;
    // The printer's DEVMODE is the base and the caller's settings are merged over it. An
    // implausible input is skipped, and the result is then the printer's own settings.
    if (pdmIn != nullptr) {
        DevmodeHolder incoming;
        incoming.Init(header->hPrinter, printerInfo, pdmIn, DevmodeSource::PrinterDevmode);
        if (incoming.accessor != nullptr)
            holder.Merge(header->hPrinter, printerInfo, incoming.accessor);
    }
    if ((header->fMode & DM_OUT_BUFFER) != 0) {
        if (!WriteCallerDevmode(&holder, header->pdmOut, bufferSize, pdmIn))
            return -1;
        // Taken from what was written, not from needed: after fitting to an older caller's DEVMODE
        // the size can be smaller than the driver's own.
        header->cbOut = WholeSize(header->pdmOut);
    }
    return IDOK;
}

// Starts from the printer's DEVMODE and lets the hook put the working settings over it, so fields
// the sheet does not handle keep the printer's values.
BOOL ApplyDocumentSheet(DOCUMENTPROPERTYHEADER* header, SheetContext* sheet)
{
    DevmodeHolder holder;
    holder.Init(sheet->printer, sheet->printerInfo, nullptr, DevmodeSource::PrinterDevmode);
    sheet->table->Commit(kCategoryDocument);
    SettingBlock* working = sheet->table->GetBlock(kCategoryDocument, kWorkingBlock, kBlockByNumber, 0);
    if (auto hook = FirstHook<HookSlot::SettingsToDevmode>(); hook != nullptr && working != nullptr)
        hook(sheet->printer, sheet->printerInfo, working, &holder);
    // What the printer keeps carries no PIN or user code; a copy for the application's job does.
    if ((header->fMode & DM_UPDATE) != 0)
        ClearSecretsAtRest(holder.accessor);
    // With neither flag, or with no output buffer, there is nowhere to write; OK is then a success
    // and not an error.
    if ((header->fMode & (DM_UPDATE | DM_COPY)) == 0 || header->pdmOut == nullptr)
        return TRUE;
    const DEVMODEW* pdmIn = (header->fMode & DM_IN_BUFFER) != 0 ? header->pdmIn : nullptr;
    return WriteCallerDevmode(&holder, header->pdmOut, header->cbOut, pdmIn);
}

BOOL ApplyDeviceSheet(SheetContext* sheet)
{
    DevOptStore store(sheet->printer, sheet->printerInfo);
    sheet->table->Commit(kCategoryDeviceOption);
    SettingBlock* working = sheet->table->GetBlock(kCategoryDeviceOption, kWorkingBlock, kBlockByNumber, 0);
    if (auto hook = FirstHook<HookSlot::SettingsToDeviceOptions>(); hook != nullptr && working != nullptr)
        hook(sheet->printer, sheet->printerInfo, working, &store);
    // Sent after the hook has had its turn at the store, so that windows reacting to the message
    // read the new options. SendMessageW waits for the receivers, and the printer name must stay
    // valid until it returns.
    SendMessageW(HWND_BROADCAST, WM_DEVMODECHANGE, 0, reinterpret_cast<LPARAM>(sheet->printerInfo->pPrinterName));
    return TRUE;
}

// Fills the context as far as it can and checks the objects together at the end. On FALSE it
// leaves the partial result in place for the caller to pass to FreeSheetContext. A module that was
// not found does not by itself count as failure.
BOOL OpenSheetViews(SheetContext* sheet)
{
    const DriverFileTable files(sheet->printer, sheet->printerInfo);
    if (const WCHAR* path = files.FindFile(static_cast<UINT>(FileKind::DialogModule)))
        sheet->dialogModule = LoadModule(path);
    if (const WCHAR* path = files.FindFile(static_cast<UINT>(FileKind::StringModule)))
        sheet->stringModule = LoadModule(path);
    sheet->definitions = new (std::nothrow) DefinitionView(sheet->printer, sheet->printerInfo);
    sheet->resources = new (std::nothrow) ResourceView(sheet->printer, sheet->printerInfo);
    sheet->printerInfos = new (std::nothrow) PrinterInfoView(sheet->printer, sheet->printerInfo);
    // Comes after both modules are loaded, because the view is given their handles.
    sheet->constants = new (std::nothrow)
        ConstantView(sheet->printer, sheet->printerInfo, sheet->stringModule, sheet->dialogModule, 0);
    // The table is built on the definitions, so it is skipped when they could not be allocated;
    // the final check then reports the failure.
    if (sheet->definitions != nullptr)
        sheet->table = new (std::nothrow) SettingTable(sheet->definitions);
    sheet->checker = new (std::nothrow) ConflictChecker(sheet->printer, sheet->printerInfo);
    return sheet->definitions != nullptr && sheet->resources != nullptr && sheet->printerInfos != nullptr &&
           sheet->constants != nullptr && sheet->table != nullptr && sheet->checker != nullptr;
}

void DeleteResourceView(ResourceView* view)
{
    delete view;
}

void DeleteConflictChecker(ConflictChecker* checker)
{
    // Reset is a member call and needs an object, whereas delete alone would accept null.
    if (checker != nullptr)
        checker->Reset();
    delete checker;
}

// The context comes from MemAlloc, not new, so no destructor runs for it and each owned field is
// released by hand. A new owning field needs its own line here. It accepts null and contexts that
// were only partly filled.
void FreeSheetContext(SheetContext* sheet)
{
    if (sheet == nullptr)
        return;
    MemFree(sheet->printerInfo);
    // The driver's own UI module was not loaded for this context, so its handle must not be freed
    // even when it also serves as dialog or string module.
    if (sheet->dialogModule != nullptr && sheet->dialogModule != sheet->uiModule)
        FreeModule(sheet->dialogModule);
    if (sheet->stringModule != nullptr && sheet->stringModule != sheet->uiModule)
        FreeModule(sheet->stringModule);
    ReleaseContextSlots(&sheet->slots);
    delete sheet->definitions;
    delete sheet->printerInfos;
    DeleteResourceView(sheet->resources);
    delete sheet->constants;
    delete sheet->table;
    DeleteConflictChecker(sheet->checker);
    // pages is null when its allocation failed or the sheet has no pages. Copies must go before
    // the array, since the array holds their addresses.
    for (UINT i = 0; sheet->pages != nullptr && i < sheet->pageCount; ++i)
        MemFree(sheet->pages[i].templateCopy);
    MemFree(sheet->pages);
    MemFree(sheet);
}

LONG DoDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam)
{
    // Without sheet information lParam is the header itself. With it, the header is in lParamInit
    // and lParam belongs to the reason, for example a SETRESULT_INFO for SET_RESULT.
    auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(pPSUIInfo != nullptr ? pPSUIInfo->lParamInit : lParam);
    if (header == nullptr)
        return -1;
    MemOwner<PRINTER_INFO_2W> printerInfo(GetPrinterInfo2(header->hPrinter));
    if (!printerInfo)
        return -1;
    if (pPSUIInfo == nullptr)
        return DocumentPropertiesNoUi(header, printerInfo.Get());
    switch (pPSUIInfo->Reason) {
    case PROPSHEETUI_REASON_INIT:
        return InitDocumentSheet(pPSUIInfo, header);
    case PROPSHEETUI_REASON_DESTROY:
        return DestroySheet(pPSUIInfo, HookSlot::DocumentSheetLifecycle);
    case PROPSHEETUI_REASON_SET_RESULT: {
        pPSUIInfo->Result = static_cast<ULONG_PTR>(SetResultOf(lParam));
        auto* sheet = reinterpret_cast<SheetContext*>(pPSUIInfo->UserData);
        // Anything but OK leaves the caller's DEVMODE alone; the edited settings simply go away
        // with the context at DESTROY. A failed write is reported as -1.
        if (pPSUIInfo->Result == CPSUI_OK && sheet != nullptr && !ApplyDocumentSheet(header, sheet))
            return -1;
        return 1;
    }
    default:
        return -1;
    }
}

LONG DoDevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam)
{
    // There is no silent form of the device sheet, so a call without sheet information is refused.
    if (pPSUIInfo == nullptr)
        return -1;
    auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(pPSUIInfo->lParamInit);
    if (header == nullptr)
        return -1;
    MemOwner<PRINTER_INFO_2W> printerInfo(GetPrinterInfo2(header->hPrinter));
    if (!printerInfo)
        return -1;
    switch (pPSUIInfo->Reason) {
    case PROPSHEETUI_REASON_INIT:
        return InitDeviceSheet(pPSUIInfo, header);
    case PROPSHEETUI_REASON_DESTROY:
        return DestroySheet(pPSUIInfo, HookSlot::DeviceSheetLifecycle);
    case PROPSHEETUI_REASON_SET_RESULT: {
        pPSUIInfo->Result = static_cast<ULONG_PTR>(SetResultOf(lParam));
        auto* sheet = reinterpret_cast<SheetContext*>(pPSUIInfo->UserData);
        // Unlike the document sheet, OK cannot turn into -1 here: ApplyDeviceSheet has a single
        // path, which returns TRUE.
        if (pPSUIInfo->Result == CPSUI_OK && sheet != nullptr)
            ApplyDeviceSheet(sheet);
        return 1;
    }
    default:
        return -1;
    }
}
