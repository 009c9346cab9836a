// The paper-feed options button: its sub-dialog, then the custom paper chosen is checked
// again with the record's size, or falls back to the default paper when the record is gone.
#include "ui/features/page_handlers.h"

#include "common/constraints/conflict_checker.h"
#include "common/database/definition_views.h"
#include "common/database/setting_ids.h"
#include "common/devmode/setting_block.h"
#include "common/devmode/setting_table.h"
#include "ui/controls/handler_common.h"
#include "ui/controls/type_handlers.h"
#include "ui/features/custom_paper.h"

namespace {

// Lets the generic button procedure handle a click, then makes sure the selected custom paper can
// still be used. The paper's number is looked up among the custom-paper records, and the recorded
// size goes into a trial copy that the conflict checker accepts or rejects. A paper that fails on
// the way is replaced by the default paper size when definitions are available. Both outcomes end
// in a refresh of the paper size list.
constexpr UINT kPaperSizeList = 1003;

// Deleted records can still stand in the group with only a flag set, so a matching number alone is
// not enough. The block returned still belongs to the group.
SettingBlock* LiveCustomPaper(SheetContext* sheet, UINT number)
{
    SettingGroup* group = sheet->table->FindGroup(kCategoryCustomPaper);
    for (INT i = 0; group != nullptr && i < group->count; ++i)
        if (group->blocks[i]->number == number && (group->blocks[i]->flags & kSettingBlockDeleted) == 0)
            return group->blocks[i];
    return nullptr;
}

// The custom paper's size into a trial copy, kept when the conflict check keeps the paper.
bool RecheckCustomPaper(HWND dialog, SheetContext* sheet, SettingBlock* record, DWORD paper)
{
    TrialCopy trial{};
    if (!BeginTrialCopy(sheet, &trial))
        return false;
    // Both dimensions have to be in place before the check, because the checker is handed the
    // sheet and must judge the paper with its recorded size.
    sheet->table->SetCurrentDword(static_cast<INT>(SettingId::PaperWidth),
                                  GetSettingDword(record, SettingId::CustomPaperRecWidth));
    sheet->table->SetCurrentDword(static_cast<INT>(SettingId::PaperLength),
                                  GetSettingDword(record, SettingId::CustomPaperRecLength));
    // Without a checker the size is accepted. The result also tells EndTrialCopy whether to keep
    // the trial values, so it has to be reached once the trial has begun.
    const bool kept = sheet->checker == nullptr ||
                      sheet->checker->CheckSettingChange(dialog, static_cast<UINT>(SettingId::PaperSize), paper,
                                                         sheet) != 0;
    EndTrialCopy(sheet, trial, kept);
    return kept;
}

}  // namespace

LRESULT CALLBACK PrFeedOptBtnProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COMMAND) {
        CmnButtonProc(dialog, message, wParam, lParam);
        return 0;
    }
    // This call comes before the reads below, so they see the paper selection and records as the
    // button's handling left them.
    CmnButtonProc(dialog, message, wParam, lParam);
    ControlCall call;
    if (!LoadControlCall(dialog, message, wParam, lParam, &call) || call.sheet->table == nullptr)
        return 1;
    const DWORD paper = CurrentDword(call.sheet, static_cast<INT>(SettingId::PaperSize));
    // Numbers below the first custom paper have no record to check, so such a paper stays selected
    // and only the list is refreshed.
    if (CurrentBlock(call.sheet) != nullptr && paper >= static_cast<DWORD>(kFirstCustomPaper)) {
        SettingBlock* record = LiveCustomPaper(call.sheet, paper);
        const WCHAR* name =
            record != nullptr ? GetSettingString(record, static_cast<INT>(SettingId::CustomPaperRecName)) : nullptr;
        // An empty name counts like a missing record. The recheck stands last because it changes
        // settings and needs a valid record.
        if (name != nullptr && name[0] != 0 && RecheckCustomPaper(dialog, call.sheet, record, paper)) {
            SendMessageW(dialog, SheetMsg::RefreshControl, kPaperSizeList, reinterpret_cast<LPARAM>(call.sheet));
            return 1;
        }
        if (call.sheet->definitions != nullptr)
            call.sheet->table->SetCurrentDword(static_cast<INT>(SettingId::PaperSize),
                                               static_cast<DWORD>(call.sheet->definitions->GetDefault(SettingId::PaperSize)));
    }
    SendMessageW(dialog, SheetMsg::RefreshControl, kPaperSizeList, reinterpret_cast<LPARAM>(call.sheet));
    return 1;
}
