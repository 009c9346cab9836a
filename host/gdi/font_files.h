// The TrueType faces of the sandbox's Fonts folder, read with FreeType: each face's names,
// style and metrics in font units, and instances of a face at a size and angle that give
// glyph indices, advances and 1-bpp glyph bitmaps in device pixels.
#pragma once
#include "host/gdi/engine_paths.h"
#include <windows.h>

#include "host/gdi/text_objects.h"

#include <memory>
#include <string>
#include <vector>

namespace host::internal {

struct FontFile {
    std::string path;             // the Linux path of the file
    long index = 0;               // the face within the file
    ULONG uniq = 0;               // one number per face while the host runs, from 1
    std::u16string family;
    std::u16string style;         // "Regular", "Bold", "Italic", "Bold Italic", ...
    std::u16string fullName;
    bool bold = false;
    bool italic = false;
    bool fixedPitch = false;
    BYTE ffFamily = FF_DONTCARE;   // FF_ROMAN, FF_SWISS or FF_MODERN
    USHORT weight = FW_NORMAL;
    DWORD codePages[2] = {};      // OS/2 ulCodePageRange1 and 2
    // In font units:
    USHORT unitsPerEm = 2048;
    SHORT winAscent = 0;          // OS/2 usWinAscent (positive up)
    SHORT winDescent = 0;         // OS/2 usWinDescent (positive down)
    SHORT hheaAscender = 0;
    SHORT hheaDescender = 0;      // negative below the baseline
    SHORT hheaLineGap = 0;
    SHORT avgCharWidth = 0;
    SHORT maxAdvance = 0;
    SHORT xHeight = 0;
    SHORT capHeight = 0;
    SHORT underlinePosition = 0;  // negative below the baseline
    SHORT underlineThickness = 0;
    SHORT strikeoutPosition = 0;
    SHORT strikeoutSize = 0;
    WCHAR firstChar = 0x20;
    WCHAR lastChar = 0xFF;
    WCHAR defaultChar = 0x20;
    WCHAR breakChar = 0x20;
};

// The faces of C:\Windows\Fonts of the current sandbox, read once per sandbox root; files
// FreeType cannot open are left out.
std::vector<std::shared_ptr<const FontFile>> InstalledFontFiles();
// The whole file of a face, kept for the host's life (FONTOBJ_pvTrueTypeFontFile's bytes).
const std::vector<BYTE>* FontFileBytes(const FontFile& file);
// Charsets a face's code-page ranges cover, ANSI_CHARSET first when covered.
std::vector<BYTE> CharsetsOf(const FontFile& file);
bool CoversCharset(const FontFile& file, BYTE charset);

// A face at an em height and width (device pixels) turned by `escapement` tenths of a degree
// (counterclockwise, as the page shows it).
class FontInstance {
public:
    FontInstance(std::shared_ptr<const FontFile> file, LONG emHeight, LONG emWidth, LONG escapement);
    ~FontInstance();
    FontInstance(const FontInstance&) = delete;
    FontInstance& operator=(const FontInstance&) = delete;

    bool Valid() const { return face_ != nullptr; }
    const FontFile& File() const { return *file_; }
    LONG EmHeight() const { return emHeight_; }
    ULONG GlyphIndex(WCHAR c) const;   // 0 (the missing glyph) when the face has none
    // The pen's advance for a glyph along the baseline, in device pixels (hinted, unturned).
    LONG Advance(ULONG glyph) const;
    // The glyph's 1-bpp image, turned by the instance's angle; false when FreeType cannot render it.
    bool Image(ULONG glyph, host::GlyphImage* image) const;
    // The glyph's outline, turned by the instance's angle, as figures of `path` with the glyph's
    // origin at `origin` (device FIX, y down); false when FreeType has no outline for it.
    bool Outline(ULONG glyph, POINTFIX origin, PathShape* path) const;
    ULONG GlyphCount() const;

private:
    std::shared_ptr<const FontFile> file_;
    LONG emHeight_;
    LONG escapement_;
    void* face_ = nullptr;  // FT_Face
};

}  // namespace host::internal
