// EnumFontFamiliesW: one font of each family for NULL, else each face of the family named,
// each once in the charset the face is made for (a CJK face in its double-byte one).
#include "host/base/fault_site.h"
#include "host/gdi/dc_text.h"

#include <windows.h>

WINHOSTAPI int WINAPI EnumFontFamiliesW(HDC hdc, LPCWSTR lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam)
{
    HOST_FAULT_SITE("EnumFontFamiliesW");
    if (lpProc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    for (int i = 0; lpLogfont != nullptr && i < LF_FACESIZE - 1 && lpLogfont[i] != 0; ++i)
        wanted.lfFaceName[i] = lpLogfont[i];
    return host::internal::EnumerateFonts(hdc, wanted, lpProc, lParam, host::internal::EnumCharsets::Own);
}
