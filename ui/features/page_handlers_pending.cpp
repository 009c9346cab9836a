// Least bodies of the feature pages' control handlers: each leaves the message to the
// control-type handler. ui/README.md lists them.
#include "ui/features/page_handlers.h"

LRESULT CALLBACK SecurePrintModeProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK SecurePrintSettingsBtnProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK JobPasswordDlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK FinishingPresetCombo1082Proc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK FinishingPresetCombo1084Proc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK FinishingPresetCombo1086Proc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK FinishingPresetCombo1088Proc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK LayoutPreviewProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK CollapsePanelBtnProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK ExpandPanelBtnProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK PaperSizeComboProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK PaperSourceComboProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK LayoutModeComboProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK DuplexRadioProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK OptionTableValueProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK OptionTableProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK NupComboProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK BindingEdgeComboProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK Combo1223Proc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK Check1225Proc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK ChooseColourBtnProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK Combo1213Proc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK OrderArrowComboProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK PanelSelectProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK PaperSourcePictureProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK UserSizeDlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK CustomSizeValueProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK CustomSizeEditProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK ColourAdjustPreviewProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK RestoreDefaultsBtnProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK ReadOptionsBtnProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK DeviceOptionProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK OptionListProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK ColourPresetComboProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK TrueTypeFontListProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK FontSubstitutionListProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK FontSubstitutionDlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK SavedSetComboProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK SaveSetDlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK PrintSettingsListBtnProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK CopySettingsListBtnProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK SaveSettingsListBtnProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK ImportSetBtnProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK ExportSetBtnProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK DeleteSetBtnProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK SettingsListProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK WatermarkDlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK CustomPaperDlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK OverlayCompactBtnProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK OverlayDlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK OverlayDefinitionDlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK OrientationPictureProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK Picture1028Proc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK Picture1030Proc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK Picture1031Proc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK WatermarkPreviewProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK JobAccountingDlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK Option1097Proc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK JobInfoWatermarkBtnProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK QualityModeProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK ConflictChangeListProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK HueboardBtnProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK RequiredTextProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK JobNamePromptDlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK UnitValueEditProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK UnitLabelProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK PrFeedOptBtnProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK SecurePrintDependentProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}
