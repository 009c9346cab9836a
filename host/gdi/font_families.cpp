// EnumFontFamiliesW: the faces of one family (or one face of every family for NULL) in every
// charset, through the same walk as EnumFontFamiliesExW.
#include "host/base/fault_site.h"

#include <windows.h>

WINHOSTAPI int WINAPI EnumFontFamiliesW(HDC hdc, LPCWSTR lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam)
{
    HOST_FAULT_SITE("EnumFontFamiliesW");
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    for (int i = 0; lpLogfont != nullptr && i < LF_FACESIZE - 1 && lpLogfont[i] != 0; ++i)
        wanted.lfFaceName[i] = lpLogfont[i];
    return EnumFontFamiliesExW(hdc, &wanted, lpProc, lParam, 0);
}
