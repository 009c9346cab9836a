// The window classes of the custom controls the pages' templates place: registered at the
// first sheet of the process and kept; a class left by another procedure is registered anew.
#include "ui/controls/page_framework.h"

#include "common/services/system_wrappers.h"
#include "ui/controls/preview_controls.h"
#include "ui/features/feature_hooks.h"

namespace {

// CS_GLOBALCLASS lets dialogs created with another module's instance find these classes by name.
constexpr UINT kControlClassStyle = CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS;
constexpr int kControlWindowExtra = 8;   // slot 0: the control's own state

}  // namespace

BOOL RegisterControlClass(LPCWSTR className, WNDPROC procedure, HINSTANCE instance, HCURSOR cursor, HBRUSH background)
{
    ActivationScope activation;
    WNDCLASSW existing = {};
    if (GetClassInfoW(instance, className, &existing)) {
        // The same procedure counts as already registered, and the cursor and background passed in
        // are then ignored. A different procedure is replaced, which Windows refuses while a
        // window of that class still exists; the registration below then fails and the caller gets
        // FALSE.
        if (existing.lpfnWndProc == procedure)
            return TRUE;
        UnregisterClassW(className, instance);
    }
    WNDCLASSW windowClass = {};
    windowClass.style = kControlClassStyle;
    windowClass.lpfnWndProc = procedure;
    windowClass.cbWndExtra = kControlWindowExtra;
    windowClass.hInstance = instance;
    windowClass.hCursor = cursor;
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = className;
    if (RegisterClassW(&windowClass) != 0)
        return TRUE;
    UnregisterClassW(className, instance);
    return FALSE;
}

LONG RegisterPreviewControlClasses(WORD, SheetContext* sheet)
{
    HINSTANCE instance = sheet != nullptr ? sheet->uiModule : nullptr;
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    // A class background may be a system colour index plus one in place of a real brush; the added
    // one keeps index 0 apart from a null brush. The classes given nullptr get no default
    // background erase.
    auto face = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    const struct {
        LPCWSTR name;
        WNDPROC procedure;
        HBRUSH background;
    } classes[] = {
        {u"QEL_LAYOUTPREVIEW_CTL", LayoutPreviewWndProc, face},
        {u"QEL_WATERMARK_CTL", WatermarkPreviewWndProc, face},
        {u"QEL_REGION_CTL", RegionCtlWndProc, nullptr},
        {u"QEL_BITMAP_CTL", BitmapCtlWndProc, nullptr},
    };
    LONG all = 1;
    // A failed class does not stop the loop, so the remaining ones are still registered; the
    // result is 0 if one or more failed.
    for (const auto& entry : classes) {
        if (!RegisterControlClass(entry.name, entry.procedure, instance, arrow, entry.background))
            all = 0;
    }
    return all;
}
