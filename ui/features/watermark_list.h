// The watermark list dialog's controls and the watermark preview feed.
#pragma once
#include <windows.h>

struct SheetContext;
struct SettingBlock;

constexpr UINT kWatermarkListDialogId = 10015;
constexpr UINT kWatermarkPreviewId = 1253;
constexpr UINT kWatermarkDeleteId = 1255;
constexpr UINT kWatermarkEditId = 1256;

// Sends the record (NULL: nothing) and the document's paper to preview 1253 of the dialog.
void UpdateWatermarkPreview(HWND dialog, INT controlId, SheetContext* sheet, SettingBlock* document,
                            SettingBlock* record);
// EnumFontFamiliesW callback: copies the LOGFONTW into the buffer at lParam; always 1.
int CALLBACK CopyLogFontProc(const LOGFONTW* logFont, const TEXTMETRICW* metrics, DWORD fontType, LPARAM lParam);
