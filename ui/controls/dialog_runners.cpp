// Modal dialogs of the framework: sub-dialogs of a page or dialog, run with the owner's
// context, and print-time prompts, run outside any sheet with a context of their own.
#include "ui/controls/page_framework.h"

#include <prsht.h>

#include "common/database/definition_views.h"
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "common/services/memory.h"
#include "common/services/resources.h"
#include "ui/entry/property_sheets.h"
#include "ui/entry/ui_module.h"

INT_PTR RunSubDialog(HMODULE uiModule, HMODULE dialogModule, UINT dialogId, HWND owner, DLGPROC procedure,
                     BOOL notify)
{
    const auto* ownerRecord = reinterpret_cast<const PageRecord*>(GetWindowLongPtrW(owner, DWLP_USER));
    // The size field is the check that the owner's user data really is a PageRecord; without a
    // matching one there is no context to pass on.
    if (ownerRecord == nullptr || ownerRecord->size != sizeof(PageRecord))
        return IDCANCEL;
    // The new record can live on the stack because the dialog is modal and ends before this
    // function returns.
    PageRecord record = MakeDialogRecord(dialogId, ownerRecord->owner);
    const INT_PTR result = DialogBoxFromResource(uiModule, dialogModule, LOWORD(dialogId), owner, procedure,
                                                 reinterpret_cast<LPARAM>(&record));
    // Only an owner with a page handle sits in a property sheet, so only then is the parent told
    // that the page changed. Both OK and close send that message, but OK alone marks the current
    // block as changed.
    if (notify && ownerRecord->pageHandle != 0 && (result == IDOK || result == IDCLOSE)) {
        SendMessageW(GetParent(owner), PSM_CHANGED, reinterpret_cast<WPARAM>(owner), 0);
        SheetContext* sheet = ownerRecord->owner;
        SettingBlock* current = sheet != nullptr && sheet->table != nullptr ? sheet->table->CurrentBlock() : nullptr;
        if (result == IDOK && current != nullptr)
            current->flags |= kSettingBlockChanged;
    }
    return result;
}

INT_PTR RunStandaloneDialog(HANDLE printer, PRINTER_INFO_2W* printerInfo, HWND owner, UINT dialogId,
                            SettingBlock* block)
{
    if (block == nullptr)
        return IDCANCEL;
    auto* sheet = static_cast<SheetContext*>(MemAlloc(GMEM_ZEROINIT, sizeof(SheetContext)));
    if (sheet == nullptr)
        return IDCANCEL;
    // The dialog works on a clone, so the caller's block is not touched until the answer is in.
    SettingBlock* copy = CloneSettingBlock(block);
    if (copy == nullptr) {
        MemFree(sheet);
        return IDCANCEL;
    }
    sheet->printer = printer;
    sheet->printerInfo = printerInfo;
    sheet->uiModule = g_uiModule;
    const BOOL opened = OpenSheetViews(sheet);
    INT_PTR result = IDCANCEL;
    // The opened test comes first because the table may be used only after the views are open.
    // Once AddBlock has returned 1 the clone is no longer freed here; in the other case this
    // function still has to free it.
    if (opened && sheet->table->AddBlock(copy, nullptr, 0) == 1) {
        sheet->definitions->BuildDependents(sheet->resources);
        sheet->resources->BindHandlers();
        sheet->table->Select(copy->category, copy->number);
        PageRecord record = MakeDialogRecord(dialogId, sheet);
        result = DialogBoxFromResource(sheet->uiModule, sheet->dialogModule, LOWORD(dialogId), owner, PropPageDlgProc,
                                       reinterpret_cast<LPARAM>(&record));
        // The caller's block gets the edited copy whatever the answer; it acts on IDOK only.
        const UINT size = copy->totalSize < block->totalSize ? copy->totalSize : block->totalSize;
        // The smaller of the two sizes is copied, so a clone that has grown cannot run past the
        // caller's block: 1200 bytes into a block of 1000 copies 1000. This must happen before the
        // context is freed below.
        MemCopy(block, block->totalSize, copy, size);
    } else {
        MemFree(copy);
    }
    // The printer information is the caller's.
    sheet->printerInfo = nullptr;
    // Reached on failure too, so a context whose views did not open is released the same way, with
    // IDCANCEL as the result.
    FreeSheetContext(sheet);
    return result;
}
