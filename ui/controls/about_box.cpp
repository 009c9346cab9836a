// The About box: the driver's name and version over the page it was opened from, closed
// through the box with an X it draws in its top right corner.
#include "ui/controls/about_box.h"

#include <strsafe.h>

#include "common/database/definition_views.h"
#include "common/database/driver_file_table.h"
#include "common/database/setting_ids.h"
#include "ui/controls/page_framework.h"
#include "ui/controls/type_handlers.h"

namespace {

// Shows the driver's name and version in a modal dialog laid over its parent window. InitAbout
// takes the page record passed as the init parameter, reads the version INI, fills the text lines,
// makes the white brush and centres the controls; the record goes into DWLP_USER first because the
// brush is kept in it. AboutDlgProc then paints the close box and tests clicks with the same
// constants and owner width, so the drawn and the sensitive area agree. DriverVersionText and
// InternalVersionSuffix cut the shown version out of the raw INI values.
constexpr int kPictureId = 1382;
constexpr int kDriverNameId = 1383;
constexpr int kVersionId = 1384;
constexpr int kFurtherLineId = 1385;
constexpr int kInternalVersionId = 20162;
constexpr DWORD kProfileChars = 200;
constexpr int kCloseLeft = 30;    // the close box spans W - 30 .. W - 10 and 10 .. 30
constexpr int kCloseRight = 10;
constexpr int kCloseTop = 10;
constexpr int kCloseBottom = 30;

// The builds the GUID message names: this library, the rendering library, the package.
constexpr const WCHAR* kBuildIdentifiers =
    u"UI:{55B0CA80-E7F7-4576-ADB1-0C357EBCBD72}\nRM:{B77354A1-5507-4EBB-A3B0-BFDBB71611A1}\n"
    u"PP:{226BD416-1BB0-4A41-8C13-34368F837696}";

// The box's white brush lives in the dialog's own record, so two boxes never share one.
ULONG_PTR* BrushSlot(HWND dialog)
{
    // Null until InitAbout has stored the record, so a colour message that arrives earlier finds
    // no brush and is answered with 0.
    auto* record = reinterpret_cast<PageRecord*>(GetWindowLongPtrW(dialog, DWLP_USER));
    return record != nullptr ? &record->frameworkData[0] : nullptr;
}

HBRUSH BrushOf(HWND dialog)
{
    const ULONG_PTR* slot = BrushSlot(dialog);
    return slot != nullptr ? reinterpret_cast<HBRUSH>(*slot) : nullptr;
}

// Overwrites the slot without deleting what it held; a brush already there has to go through
// DeleteBrush first.
void SetBrush(HWND dialog, HBRUSH brush)
{
    if (ULONG_PTR* slot = BrushSlot(dialog))
        *slot = reinterpret_cast<ULONG_PTR>(brush);
}

// Clearing the slot makes a second call harmless: Close runs this, and WM_DESTROY runs it again
// for the same dialog.
void DeleteBrush(HWND dialog)
{
    if (HBRUSH brush = BrushOf(dialog))
        DeleteObject(brush);
    SetBrush(dialog, nullptr);
}

void Close(HWND dialog)
{
    DeleteBrush(dialog);
    EndDialog(dialog, IDOK);
}

// False for a missing key and for an empty value alike, because the result is the number of
// characters copied.
bool ReadVersion(const WCHAR* ini, const WCHAR* key, WCHAR* out)
{
    out[0] = u'\0';
    return GetPrivateProfileStringW(u"Version", key, u"", out, kProfileChars, ini) != 0;
}

int OwnerWidth(HWND dialog)
{
    RECT rect = {};
    GetWindowRect(GetParent(dialog), &rect);
    return rect.right - rect.left;
}

// The dialog template's own texts serve as patterns and are then replaced, so this may run only
// once per dialog; a second run would put the driver name in front of an already finished line.
void SetLines(HWND dialog, const SheetContext* sheet, const WCHAR* version, const WCHAR* internal)
{
    WCHAR templateText[kAboutTextChars + 1] = {};
    WCHAR line[kAboutTextChars + 1] = {};
    GetWindowTextW(GetDlgItem(dialog, kDriverNameId), templateText, kAboutTextChars + 1);
    const WCHAR* trimmed = templateText;
    // With driver name "X" and the template text "  Driver", the line becomes "X  Driver".
    while (*trimmed == u' ')
        ++trimmed;
    const WCHAR* driverName = sheet->printerInfo != nullptr && sheet->printerInfo->pDriverName != nullptr
                                  ? sheet->printerInfo->pDriverName
                                  : u"";
    StringCchPrintfW(line, kAboutTextChars + 1, u"%s  %s", driverName, trimmed);
    SetWindowTextW(GetDlgItem(dialog, kDriverNameId), line);

    GetWindowTextW(GetDlgItem(dialog, kVersionId), templateText, kAboutTextChars + 1);
    // Keeps just the first word of the template text: "Version 0.0" with version "1.1.0" gives
    // "Version  1.1.0".
    for (WCHAR* c = templateText; *c != u'\0'; ++c) {
        if (*c == u' ') {
            *c = u'\0';
            break;
        }
    }
    StringCchPrintfW(line, kAboutTextChars + 1, u"%s  %s", templateText, version);
    SetWindowTextW(GetDlgItem(dialog, kVersionId), line);

    // The text is set although the control is hidden, so the double-click in AboutDlgProc merely
    // has to show it.
    HWND hidden = GetDlgItem(dialog, kInternalVersionId);
    ShowWindow(hidden, SW_HIDE);
    SetWindowTextW(hidden, internal);
}

// The box covers its owner; the controls keep their sizes and are centred one under another.
void Layout(HWND dialog)
{
    RECT owner = {};
    GetWindowRect(GetParent(dialog), &owner);
    const int width = owner.right - owner.left;
    const int height = owner.bottom - owner.top;
    MoveWindow(dialog, owner.left, owner.top, width, height, TRUE);
    // dy is the distance of a control's centre from the middle of the box. In a 400 x 500 box a
    // 100 x 20 control with dy 60 goes to x = 200 - 50 = 150 and y = 250 - 10 + 60 = 300.
    const struct {
        int id;
        int dy;
    } rows[] = {{kPictureId, -60}, {kDriverNameId, 60}, {kVersionId, 90}, {kFurtherLineId, 120},
                {kInternalVersionId, 150}};
    for (const auto& row : rows) {
        HWND control = GetDlgItem(dialog, row.id);
        RECT rect = {};
        if (control == nullptr || !GetWindowRect(control, &rect))
            continue;
        const int w = rect.right - rect.left;
        const int h = rect.bottom - rect.top;
        MoveWindow(control, width / 2 - w / 2, height / 2 - h / 2 + row.dy, w, h, TRUE);
    }
}

INT_PTR InitAbout(HWND dialog, LPARAM lParam)
{
    auto* record = reinterpret_cast<PageRecord*>(lParam);
    // The size field guards against an init parameter that is not a PageRecord of this layout; the
    // dialog's user data then stays unset.
    if (record == nullptr || record->size != sizeof(PageRecord) || record->owner == nullptr)
        return 0;
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    SheetContext* sheet = record->owner;
    WCHAR ini[kHelpPathChars] = {};
    if (const WCHAR* path = DriverFileTable(sheet->printer, sheet->printerInfo).FindFile(static_cast<UINT>(FileKind::VersionIni)))
        StringCchCopyW(ini, kHelpPathChars, path);

    WCHAR value[kProfileChars] = {};
    WCHAR version[kAboutTextChars + 1] = {};
    WCHAR internal[kAboutTextChars + 1] = {};
    // An OptionVer value is shown as it stands and gets no suffix; DriverVer is consulted only
    // without one.
    if (ReadVersion(ini, u"OptionVer", value)) {
        StringCchCopyW(version, kAboutTextChars + 1, value);
        // Without InternalVer the setup ends here, before the lines, the brush and the layout.
        if (!ReadVersion(ini, u"InternalVer", value))
            return 1;
        StringCchCopyW(internal, kAboutTextChars + 1, value);
    } else {
        if (!ReadVersion(ini, u"DriverVer", value))
            return 0;
        DriverVersionText(value, version, kAboutTextChars + 1);
        if (!ReadVersion(ini, u"InternalVer", value))
            return 1;
        StringCchCopyW(internal, kAboutTextChars + 1, value);
        // The suffix is joined without a separator: "1.1.0" and an InternalVer of 1-2-"a-b" show
        // as "1.1.0a-b".
        WCHAR suffix[kInternalSuffixChars + 1] = {};
        InternalVersionSuffix(internal, suffix, kInternalSuffixChars + 1);
        StringCchCatW(version, kAboutTextChars + 1, suffix);
    }
    SetLines(dialog, sheet, version, internal);
    SetBrush(dialog, CreateSolidBrush(RGB(255, 255, 255)));
    CmnBitmapProc(dialog, SheetMsg::RefreshControl, kPictureId, 0);
    Layout(dialog);
    return 0;
}

// Uses the owner's width, which Layout gave the dialog too. At a width of 400 the box spans x 370
// to 390 and y 10 to 30.
void PaintCloseBox(HWND dialog)
{
    PAINTSTRUCT paint = {};
    HDC dc = BeginPaint(dialog, &paint);
    if (dc == nullptr)
        return;
    const int w = OwnerWidth(dialog);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    const POINT corners[] = {{w - kCloseLeft, kCloseTop}, {w - kCloseRight, kCloseTop},
                             {w - kCloseRight, kCloseBottom}, {w - kCloseLeft, kCloseBottom}};
    // Starting at the last corner lets the loop over all four corners close the outline.
    MoveToEx(dc, corners[3].x, corners[3].y, nullptr);
    for (const POINT& corner : corners)
        LineTo(dc, corner.x, corner.y);
    MoveToEx(dc, corners[0].x, corners[0].y, nullptr);
    LineTo(dc, corners[2].x, corners[2].y);
    MoveToEx(dc, corners[1].x, corners[1].y, nullptr);
    LineTo(dc, corners[3].x, corners[3].y);
    SelectObject(dc, old);
    DeleteObject(pen);
    EndPaint(dialog, &paint);
}

// Looks the control up by its id in the sheet's resources, so that only controls recorded there as
// static text get the white brush; the others keep their default colours.
bool IsStaticTextRecord(HWND dialog, HWND control)
{
    SheetContext* sheet = CmnGetSheetContext(dialog);
    if (sheet == nullptr || sheet->resources == nullptr)
        return false;
    const ResourceData* record = sheet->resources->Find(GetDlgCtrlID(control));
    return record != nullptr && record->controlTypeId == static_cast<UINT>(ControlType::StaticText);
}

}  // namespace

// The counter is -1 before the comma and then counts the dots copied. The third dot ends the text
// before it is copied itself. The capacity must be at least 1, since the terminator is written in
// any case; null input gives an empty text.
void DriverVersionText(const WCHAR* driverVer, WCHAR* out, UINT capacity)
{
    UINT length = 0;
    int counter = -1;
    out[0] = u'\0';
    for (const WCHAR* c = driverVer; c != nullptr && *c != u'\0' && length + 1 < capacity; ++c) {
        if (*c == u',') {
            counter = 0;
            continue;
        }
        if (counter < 0 || counter > 3)
            continue;
        if (*c == u'.' && counter == 2)
            break;
        out[length++] = *c;
        if (*c == u'.')
            ++counter;
    }
    out[length] = u'\0';
}

// Dashes are counted up to the point where copying starts, and quotes shield a dash from the count
// there as well: 1-2-"a-b"-c gives "a-bc", and "a-b"-c-d gives "d". The capacity must be at least
// 1, or the limit would wrap around.
void InternalVersionSuffix(const WCHAR* internalVer, WCHAR* out, UINT capacity)
{
    UINT length = 0;
    UINT dashes = 0;
    bool quoted = false;
    const UINT limit = capacity - 1 < kInternalSuffixChars ? capacity - 1 : kInternalSuffixChars;
    for (const WCHAR* c = internalVer; c != nullptr && *c != u'\0' && length < limit; ++c) {
        if (*c == u'"') {
            quoted = !quoted;
        } else if (!quoted && *c == u'-') {
            ++dashes;
        } else if (dashes >= 2) {
            out[length++] = *c;
        }
    }
    out[length] = u'\0';
}

// Returning 0 leaves a message to the dialog manager's default handling, so an unanswered colour
// message ends in the default brush.
INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return InitAbout(dialog, lParam);
    case WM_PAINT:
        PaintCloseBox(dialog);
        return 0;
    case WM_LBUTTONDOWN: {
        const int w = OwnerWidth(dialog);
        const int x = static_cast<short>(LOWORD(lParam));
        const int y = static_cast<short>(HIWORD(lParam));
        if (x >= w - kCloseLeft && x <= w - kCloseRight && y >= kCloseTop && y <= kCloseBottom)
            Close(dialog);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        // Both keys must be held; nothing hides the line again while the box is open.
        if ((wParam & (MK_CONTROL | MK_SHIFT)) == (MK_CONTROL | MK_SHIFT))
            ShowWindow(GetDlgItem(dialog, kInternalVersionId), SW_SHOW);
        return 0;
    case WM_RBUTTONDBLCLK:
        if ((wParam & MK_CONTROL) != 0)
            MessageBoxW(nullptr, kBuildIdentifiers, u"GUID", MB_OK);
        return 0;
    case WM_COMMAND:
        // The dialog manager also sends IDCANCEL for the Esc key, so the box closes without the
        // mouse.
        if (LOWORD(wParam) == IDCANCEL)
            Close(dialog);
        return 0;
    case WM_CTLCOLORDLG:
        return reinterpret_cast<HWND>(lParam) == dialog ? reinterpret_cast<INT_PTR>(BrushOf(dialog)) : 0;
    case WM_CTLCOLORSTATIC:
        return IsStaticTextRecord(dialog, reinterpret_cast<HWND>(lParam)) ? reinterpret_cast<INT_PTR>(BrushOf(dialog))
                                                                          : 0;
    // Covers a dialog destroyed without Close; after Close the slot is already empty.
    case WM_DESTROY:
        DeleteBrush(dialog);
        return 0;
    default:
        return 0;
    }
}
