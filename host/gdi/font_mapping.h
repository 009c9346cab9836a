// GDI's font mapper: a logical font against the driver's device fonts and the TrueType faces
// of the Fonts folder (the rule is in host/README.md), and the chosen font at the size asked.
#pragma once
#include <windows.h>

#include "host/gdi/font_files.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host::internal {

// A face's metrics in its own units (font units for TrueType, the driver's notional units for a
// device font), whichever kind it is.
struct FaceMetrics {
    std::u16string family;
    std::u16string fullName;
    std::u16string style;
    std::vector<BYTE> charsets;   // the first is the face's own
    bool fixedPitch = false;
    BYTE ffFamily = FF_DONTCARE;
    USHORT weight = FW_NORMAL;
    bool italic = false;
    LONG unitsPerEm = 1;
    LONG ascent = 0;              // above the baseline
    LONG descent = 0;             // below it
    LONG externalLeading = 0;
    LONG avgCharWidth = 0;
    LONG maxCharWidth = 0;
    LONG underlinePosition = 0;   // negative below the baseline
    LONG underlineSize = 0;
    LONG strikeoutPosition = 0;
    LONG strikeoutSize = 0;
    WCHAR firstChar = 0x20;
    WCHAR lastChar = 0xFF;
    WCHAR defaultChar = 0x20;
    WCHAR breakChar = 0x20;
};

struct FontCandidate {
    bool device = false;
    ULONG iFace = 0;                       // device fonts: the driver's 1..n
    std::shared_ptr<const FontFile> file;  // TrueType faces
    FaceMetrics metrics;
    std::shared_ptr<const std::vector<BYTE>> ifi;              // device fonts: the driver's IFIMETRICS block
    std::shared_ptr<const std::map<WCHAR, HGLYPH>> glyphSet;  // device fonts: their glyph set
};

FaceMetrics MetricsOf(const FontFile& file);
// The Fonts folder's TrueType faces as mapping candidates, in InstalledFontFiles' order.
std::vector<FontCandidate> InstalledFontCandidates();

// The face name of a LOGFONT, up to its NUL or the field's end.
std::u16string FaceNameOf(const LOGFONTW& lf);

// The TrueType family a face name stands for ("Arial" is "Liberation Sans", ...), else the name.
std::u16string SubstituteFace(std::u16string_view face);

struct FontChoice {
    size_t index = 0;       // into the candidates
    bool simBold = false;   // the engine emboldens / slants it
    bool simItalic = false;
};
// The best candidate for the logical font (candidates not empty); `defaultFace` stands for an
// empty face name that names no family or pitch either.
FontChoice ChooseFont(const LOGFONTW& lf, const std::vector<FontCandidate>& candidates,
                      std::u16string_view defaultFace);
// The penalty of one candidate, for the mapping tests.
ULONG MappingPenalty(const LOGFONTW& lf, const FontCandidate& candidate, std::u16string_view defaultFace);

struct RealizedFontObject;  // dc_text.h: the FONTOBJ of a realisation

// A logical font mapped on a DC, at its device size.
struct RealizedFont {
    LOGFONTW lf{};                 // as asked
    FontCandidate font;
    bool simBold = false;
    bool simItalic = false;
    BYTE charset = ANSI_CHARSET;
    LONG emHeight = 0;             // device pixels
    LONG emWidth = 0;              // 0: as high
    LONG escapement = 0;           // tenths of a degree
    TEXTMETRICW tm{};
    std::shared_ptr<FontInstance> instance;  // TrueType only
    std::shared_ptr<RealizedFontObject> object;
};

// The em height (device pixels) a LOGFONT height asks of a face; 0 for the default size.
LONG EmHeightFor(LONG lfHeight, const FaceMetrics& metrics, LONG defaultCellHeight);
TEXTMETRICW TextMetricsOf(const RealizedFont& font, LONG dpiX, LONG dpiY);

}  // namespace host::internal
