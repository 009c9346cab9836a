// Least bodies of the control-type handlers until they land; ui/README.md lists them.
#include "ui/controls/type_handlers.h"

// Supplies bodies for the control-type handlers that ignore their arguments and return 0. They
// read no setting, store nothing and send nothing to the control. Zero is also what the track bar
// and up-down handlers return for a message they do not take, so a caller cannot tell these bodies
// from a handler that declined. They share no state and need no order of calls.
LRESULT CALLBACK CmnButtonProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK CmnCheckBoxProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK CmnRadioButtonProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK CmnListBoxProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK CmnComboBoxProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK CmnEditProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK CmnSpinEditProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK CmnTrackBarProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK CmnScrollBarProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK CmnTrackBarEditProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK CmnListViewProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK CmnBitmapProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK CmnDialogEndProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK CmnStaticTextProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT CALLBACK CmnUpDownProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}
