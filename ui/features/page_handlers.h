// The control handlers of the feature pages, in the handler form of the page framework; each
// is registered under its control ids at process attach. Their bodies come with their pages:
// until then a handler leaves every message to the control-type handler (result 0).
#pragma once
#include <windows.h>

// Declares the entry points through which the page framework hands messages to the controls of the
// feature pages. The handlers share one signature, so the compiler accepts one in place of
// another, and a mix-up at registration shows only at run time. The first argument is the dialog
// and not the control; a body that needs the control's id works it out from the message and its
// parameters, as CmnGetControlId does for the forwarding handlers. One plain function,
// FormatCustomPaperName, stands among them and is called directly, not as a handler.
LRESULT CALLBACK SecurePrintModeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SecurePrintSettingsBtnProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK JobPasswordDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// This and the next three are separate functions with identical signatures. The number is part of
// the name only and is not passed in, so a body that needs the id must get it from the message.
LRESULT CALLBACK FinishingPresetCombo1082Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK FinishingPresetCombo1084Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK FinishingPresetCombo1086Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK FinishingPresetCombo1088Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK LayoutPreviewProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CollapsePanelBtnProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ExpandPanelBtnProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PaperSizeComboProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PaperSourceComboProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK LayoutModeComboProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK DuplexRadioProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK OptionTableValueProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK OptionTableProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Forwards each message to the handler of the control's type and returns that handler's result.
// When the dialog has no sheet context, or the sheet has no resources, it returns 0 without
// forwarding.
LRESULT CALLBACK NupComboProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Forwards like NupComboProc. Special treatment of one message belongs before the forwarding call,
// with the remaining messages still passed on, or the control loses the behaviour of its type.
LRESULT CALLBACK BindingEdgeComboProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Takes the same forwarding path as NupComboProc, with the control's id worked out anew for each
// message, so no state is kept between calls.
LRESULT CALLBACK Combo1223Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Uses the same forwarding as the combo box handlers: the record found for the id, not the
// function's name, is what the type handler receives.
LRESULT CALLBACK Check1225Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ChooseColourBtnProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Forwards without a test on the message, so the type handler's result reaches the framework
// unchanged.
LRESULT CALLBACK Combo1213Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Forwards like NupComboProc; a result of 0 can come from the type handler as well as from a
// dialog without a sheet, so 0 alone does not tell the two apart.
LRESULT CALLBACK OrderArrowComboProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PanelSelectProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PaperSourcePictureProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK UserSizeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CustomSizeValueProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CustomSizeEditProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ColourAdjustPreviewProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK RestoreDefaultsBtnProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ReadOptionsBtnProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK DeviceOptionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK OptionListProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ColourPresetComboProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TrueTypeFontListProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK FontSubstitutionListProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK FontSubstitutionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SavedSetComboProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SaveSetDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PrintSettingsListBtnProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CopySettingsListBtnProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SaveSettingsListBtnProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ImportSetBtnProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ExportSetBtnProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK DeleteSetBtnProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SettingsListProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK WatermarkDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CustomPaperDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK OverlayCompactBtnProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK OverlayDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK OverlayDefinitionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK OrientationPictureProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK Picture1028Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK Picture1030Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK Picture1031Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK WatermarkPreviewProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK JobAccountingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK Option1097Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK JobInfoWatermarkBtnProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK QualityModeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ConflictChangeListProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// A forward declaration is enough because the sheet is passed by pointer only; code that reads its
// fields must include the full definition itself.
struct SheetContext;
// The display name of paper `code` in `text` (capacity characters, holding the code's name) with
// the user size or the custom paper's name and size; 1.
INT FormatCustomPaperName(INT code, WCHAR* text, int capacity, SheetContext* sheet);
// The handler form resumes here, and a new handler must keep CALLBACK and the four parameters so
// that its address fits the same function pointer type as the others.
LRESULT CALLBACK HueboardBtnProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK RequiredTextProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK JobNamePromptDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK UnitValueEditProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK UnitLabelProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PrFeedOptBtnProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SecurePrintDependentProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
