// Reads DLGTEMPLATE and DLGTEMPLATEEX dialog templates, bounded by the size of
// the bytes they came in (SIZE_MAX when the caller's template is trusted).
#pragma once
#include <winuser.h>

#include <cstddef>
#include <string>
#include <vector>

namespace host::internal {

struct DialogItemTemplate {
    DWORD helpId = 0;
    DWORD exStyle = 0;
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;                // a WORD in the classic form
    std::u16string className;    // an atom's class ("Button", ...) or the name given
    std::u16string title;        // empty when the title is a resource ordinal
    WORD titleOrdinal = 0;
    size_t extraBytes = 0;       // creation data, skipped
};

struct DialogTemplate {
    bool extended = false;
    DWORD helpId = 0;
    DWORD exStyle = 0;
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::u16string menu;          // empty: none or an ordinal
    WORD menuOrdinal = 0;
    std::u16string className;     // "#32770" unless the template names a class
    std::u16string title;
    bool hasFont = false;         // DS_SETFONT / DS_SHELLFONT
    WORD pointSize = 0;
    WORD weight = 0;
    BYTE italic = 0;
    BYTE charset = 0;
    std::u16string typeface;
    std::vector<DialogItemTemplate> items;
};

// False when the bytes end early or the header is of neither form.
bool ParseDialogTemplate(const void* data, size_t limit, DialogTemplate* parsed);

}  // namespace host::internal
