// The Fonts folder's TrueType faces through FreeType. FreeType's library object is not safe
// across threads, so every use of it is under one lock.
#include "host/gdi/font_files.h"

#include "host/kernel32/sandbox.h"
#include "host/testing.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_OUTLINE_H

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

namespace host::internal {
namespace {

// Lists the TrueType faces of the Fonts folder and draws their glyphs, all through one
// process-wide FreeType state. InstalledFontFiles opens each face just long enough for Describe to
// copy its names and metrics into a FontFile. A FontInstance later opens the same file and index
// again at a pixel size and holds that face until it is destroyed. Both read from the cached file
// bytes, which FreeType uses in place, so those bytes must outlive the faces. The helpers that
// receive a FreeType reference expect its lock to be held already, and the mutex is not recursive,
// so they must not take it again.
struct FreeType {
    std::mutex lock;
    FT_Library library = nullptr;
    // Bytes of each file read, by its real path: kept for the host's life so FONTOBJ pointers stay good.
    std::map<std::string, std::unique_ptr<std::vector<BYTE>>> files;
    std::string root;                                    // the sandbox the list was read for
    std::vector<std::shared_ptr<const FontFile>> faces;  // of `root`
    ULONG nextUniq = 1;
};

FreeType& Ft()
{
    // The static's initializer runs once even when threads arrive together, which the lock inside
    // the object could not ensure.
    static FreeType* ft = [] {
        auto* made = new FreeType;  // outlives static destructors
        // A failed start leaves the library null. OpenLocked tests for that, so the folder then
        // lists no faces and instances stay invalid.
        if (FT_Init_FreeType(&made->library) != 0)
            made->library = nullptr;
        return made;
    }();
    return *ft;
}

// Keyed by the file the path leads to: every sandbox's Fonts folder links the same system files,
// and a collection is large.
const std::vector<BYTE>* BytesLocked(FreeType& ft, const std::string& path)
{
    // realpath allocates its result, hence the free below. When it fails, the path as given
    // becomes the key.
    char* resolved = realpath(path.c_str(), nullptr);
    const std::string key = resolved != nullptr ? resolved : path;
    std::free(resolved);
    auto at = ft.files.find(key);
    if (at != ft.files.end())
        return at->second.get();
    // A file that cannot be opened is not entered in the map, so the next call tries it again.
    std::ifstream in(key, std::ios::binary);
    if (!in)
        return nullptr;
    auto bytes = std::make_unique<std::vector<BYTE>>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return ft.files.emplace(key, std::move(bytes)).first->second.get();
}

// The caller owns the face returned and must close it with FT_Done_Face. Null covers a failed
// library start, an unreadable or empty file, and an index FreeType refuses.
FT_Face OpenLocked(FreeType& ft, const std::string& path, long index)
{
    const std::vector<BYTE>* bytes = BytesLocked(ft, path);
    FT_Face face = nullptr;
    if (ft.library == nullptr || bytes == nullptr || bytes->empty() ||
        FT_New_Memory_Face(ft.library, bytes->data(), static_cast<FT_Long>(bytes->size()), index, &face) != 0)
        return nullptr;
    return face;
}

bool IsTrueTypeName(const std::string& name)
{
    // Four characters of extension need at least one before them, so a file named just ".ttf" is
    // passed over.
    if (name.size() < 5)
        return false;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".ttf" || ext == ".ttc";
}

// Fixed pitch decides before the serif style is looked at. A serif style of 11 gives FF_SWISS and
// one of 2 gives FF_ROMAN, as does a face with no OS/2 table.
BYTE FamilyOf(const TT_OS2* os2, bool fixedPitch)
{
    if (fixedPitch)
        return FF_MODERN;
    // PANOSE serif styles 11-15 are the sans-serif ones.
    const BYTE serif = os2 != nullptr ? os2->panose[1] : 0;
    return serif >= 11 && serif <= 15 ? FF_SWISS : FF_ROMAN;
}

// The 16-bit value passes through unchanged; no range is cut.
WCHAR Clamped(FT_UShort value)
{
    return static_cast<WCHAR>(value);
}

// Copies what it needs out of the open face, so the result stays good after the caller closes it.
std::shared_ptr<const FontFile> Describe(FreeType& ft, const std::string& path, long index, FT_Face face)
{
    auto file = std::make_shared<FontFile>();
    file->path = path;
    file->index = index;
    // The counter is not reset when another sandbox's folder is read, so a face listed again gets
    // a new number.
    file->uniq = ft.nextUniq++;
    file->family = Utf8ToUtf16(face->family_name != nullptr ? face->family_name : "");
    file->style = Utf8ToUtf16(face->style_name != nullptr ? face->style_name : "Regular");
    // The regular face goes by its family name alone: "Liberation Sans", but "Liberation Sans
    // Bold".
    file->fullName = file->style == u"Regular" ? file->family : file->family + u" " + file->style;
    file->bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    file->italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    file->fixedPitch = FT_IS_FIXED_WIDTH(face) != 0;
    file->unitsPerEm = face->units_per_EM;
    file->underlinePosition = face->underline_position;
    file->underlineThickness = face->underline_thickness;
    // A face without this table keeps the zeros that FontFile starts with.
    if (const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA))) {
        file->hheaAscender = hhea->Ascender;
        file->hheaDescender = hhea->Descender;
        file->hheaLineGap = hhea->Line_Gap;
        file->maxAdvance = static_cast<SHORT>(hhea->advance_Width_Max);
    }
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    file->ffFamily = FamilyOf(os2, file->fixedPitch);
    // FreeType marks an absent OS/2 table with version 0xFFFF, so a non-null pointer is not
    // enough.
    if (os2 != nullptr && os2->version != 0xFFFF) {
        file->weight = os2->usWeightClass;
        file->codePages[0] = static_cast<DWORD>(os2->ulCodePageRange1);
        file->codePages[1] = static_cast<DWORD>(os2->ulCodePageRange2);
        file->winAscent = static_cast<SHORT>(os2->usWinAscent);
        file->winDescent = static_cast<SHORT>(os2->usWinDescent);
        file->avgCharWidth = os2->xAvgCharWidth;
        file->xHeight = os2->sxHeight;
        file->capHeight = os2->sCapHeight;
        file->strikeoutPosition = os2->yStrikeoutPosition;
        file->strikeoutSize = os2->yStrikeoutSize;
        file->firstChar = Clamped(os2->usFirstCharIndex);
        file->lastChar = Clamped(os2->usLastCharIndex);
        // These two fields came with version 2 of the table; for older ones the space set in
        // FontFile stands.
        if (os2->version >= 2) {
            file->defaultChar = Clamped(os2->usDefaultChar != 0 ? os2->usDefaultChar : file->firstChar);
            file->breakChar = Clamped(os2->usBreakChar);
        }
    } else {
        // Without OS/2 values the weight comes from the style flag and the cell from hhea.
        file->weight = file->bold ? FW_BOLD : FW_NORMAL;
        file->codePages[0] = 1;  // Latin 1
        file->winAscent = file->hheaAscender;
        // The hhea descender is negative below the baseline while winDescent counts downward, so
        // -434 becomes 434.
        file->winDescent = static_cast<SHORT>(-file->hheaDescender);
    }
    return file;
}

std::vector<std::shared_ptr<const FontFile>> ReadFolder(FreeType& ft, const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (IsTrueTypeName(entry->d_name))
                names.emplace_back(entry->d_name);
        closedir(dir);
    }
    // readdir promises no order. Sorting keeps the list the same from run to run, which matters
    // because the font mapper settles ties by position.
    std::sort(names.begin(), names.end());
    std::vector<std::shared_ptr<const FontFile>> faces;
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        // A collection lists each of its members as a face of its own.
        long count = 1;
        // The count starts at 1 so that the first face is tried, and that face then tells the real
        // number. A collection of four runs through indexes 0 to 3; a face that fails to open ends
        // the file.
        for (long index = 0; index < count; ++index) {
            FT_Face face = OpenLocked(ft, path, index);
            if (face == nullptr)
                break;
            count = face->num_faces;
            // Bitmap-only and nameless faces are skipped, but the face is closed below either way.
            if (FT_IS_SCALABLE(face) && face->family_name != nullptr)
                faces.push_back(Describe(ft, path, index, face));
            FT_Done_Face(face);
        }
    }
    return faces;
}

// Bits of ulCodePageRange1 and the charsets they stand for.
struct CodePageCharset {
    int bit;
    BYTE charset;
};
// In ascending bit order, which CharsetsOf keeps in its result. Bits with no row here are ignored.
constexpr CodePageCharset kCodePageCharsets[] = {
    {0, ANSI_CHARSET},        {1, EASTEUROPE_CHARSET},   {2, RUSSIAN_CHARSET},  {3, GREEK_CHARSET},
    {4, TURKISH_CHARSET},     {5, HEBREW_CHARSET},       {6, ARABIC_CHARSET},   {7, BALTIC_CHARSET},
    {8, VIETNAMESE_CHARSET},  {16, THAI_CHARSET},        {17, SHIFTJIS_CHARSET}, {18, GB2312_CHARSET},
    {19, HANGUL_CHARSET},     {20, CHINESEBIG5_CHARSET}, {21, JOHAB_CHARSET},   {31, SYMBOL_CHARSET},
};

// FreeType's matrix of a counter-clockwise turn in tenths of a degree.
FT_Matrix TurnMatrix(LONG escapement)
{
    // 1800 tenths of a degree make half a turn, so 900 gives pi/2.
    const double angle = escapement * M_PI / 1800.0;
    FT_Matrix turn;
    // FreeType's matrix is 16.16 fixed point, where 65536 is 1.0. A turn of 450 gives 46341 here,
    // and one of 900 gives 0.
    turn.xx = static_cast<FT_Fixed>(std::lround(std::cos(angle) * 65536.0));
    turn.xy = static_cast<FT_Fixed>(std::lround(-std::sin(angle) * 65536.0));
    turn.yx = static_cast<FT_Fixed>(std::lround(std::sin(angle) * 65536.0));
    turn.yy = turn.xx;
    return turn;
}

// Rounds 26.6 fixed point to whole pixels, 64 units each, with halves going up: 95 gives 1 and 96
// gives 2.
LONG Round26(FT_Pos value)
{
    return static_cast<LONG>((value + 32) >> 6);
}

}  // namespace

std::vector<std::shared_ptr<const FontFile>> InstalledFontFiles()
{
    const std::string root = host::SandboxRoot();
    FreeType& ft = Ft();
    std::lock_guard lock(ft.lock);
    // One list is held, for the latest root. Going to another sandbox and back reads the folder
    // again.
    if (ft.root != root) {
        MappedPath mapped;
        DWORD error = 0;
        ft.faces = MapWindowsPath(u"C:\\Windows\\Fonts", &mapped, &error) ? ReadFolder(ft, mapped.linuxPath)
                                                                          : std::vector<std::shared_ptr<const FontFile>>();
        // Set even when the folder could not be mapped, so the empty list is kept and not retried
        // under this root.
        ft.root = root;
    }
    // The caller gets a copy whose shared pointers keep its faces alive after the list is
    // replaced.
    return ft.faces;
}

const std::vector<BYTE>* FontFileBytes(const FontFile& file)
{
    FreeType& ft = Ft();
    std::lock_guard lock(ft.lock);
    return BytesLocked(ft, file.path);
}

// Tests the first code-page word alone: 0x00020001 has bits 0 and 17, giving ANSI_CHARSET and
// SHIFTJIS_CHARSET. The result is empty when no known bit is set.
std::vector<BYTE> CharsetsOf(const FontFile& file)
{
    std::vector<BYTE> charsets;
    for (const CodePageCharset& entry : kCodePageCharsets)
        if ((file.codePages[0] >> entry.bit) & 1)
            charsets.push_back(entry.charset);
    return charsets;
}

bool CoversCharset(const FontFile& file, BYTE charset)
{
    if (charset == DEFAULT_CHARSET)
        return true;
    const std::vector<BYTE> charsets = CharsetsOf(file);
    return std::find(charsets.begin(), charsets.end(), charset) != charsets.end();
}

// Failure leaves face_ null, which Valid reports and the other methods answer with 0 or false.
FontInstance::FontInstance(std::shared_ptr<const FontFile> file, LONG emHeight, LONG emWidth, LONG escapement)
    : file_(std::move(file)), emHeight_(emHeight), escapement_(escapement)
{
    FreeType& ft = Ft();
    std::lock_guard lock(ft.lock);
    // The parameter has been moved from, so the member is the one to read.
    FT_Face face = OpenLocked(ft, file_->path, file_->index);
    if (face == nullptr)
        return;
    const FT_UInt height = static_cast<FT_UInt>(std::clamp<LONG>(emHeight, 1, 0x7FFF));
    // A width of zero or less means natural proportions, so the em is as wide as it is high.
    const FT_UInt width = emWidth > 0 ? static_cast<FT_UInt>(std::clamp<LONG>(emWidth, 1, 0x7FFF)) : height;
    if (FT_Set_Pixel_Sizes(face, width, height) != 0) {
        // face_ is not set yet, so the destructor would not close this face.
        FT_Done_Face(face);
        return;
    }
    face_ = face;
}

FontInstance::~FontInstance()
{
    if (face_ == nullptr)
        return;
    FreeType& ft = Ft();
    // Closing a face changes the library's own lists, so it needs the lock as much as opening
    // does.
    std::lock_guard lock(ft.lock);
    FT_Done_Face(static_cast<FT_Face>(face_));
}

ULONG FontInstance::GlyphIndex(WCHAR c) const
{
    if (face_ == nullptr)
        return 0;
    FreeType& ft = Ft();
    std::lock_guard lock(ft.lock);
    // Looks up one UTF-16 unit, so the halves of a surrogate pair are not joined.
    return FT_Get_Char_Index(static_cast<FT_Face>(face_), c);
}

LONG FontInstance::Advance(ULONG glyph) const
{
    if (face_ == nullptr)
        return 0;
    FreeType& ft = Ft();
    std::lock_guard lock(ft.lock);
    FT_Face face = static_cast<FT_Face>(face_);
    // A transform also turns the advance vector. With a quarter turn left in place, x would come
    // out as 0.
    FT_Set_Transform(face, nullptr, nullptr);
    if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) != 0)
        return 0;
    return Round26(face->glyph->advance.x);
}

bool FontInstance::Image(ULONG glyph, host::GlyphImage* image) const
{
    if (face_ == nullptr)
        return false;
    FreeType& ft = Ft();
    std::lock_guard lock(ft.lock);
    FT_Face face = static_cast<FT_Face>(face_);
    FT_Matrix turn = TurnMatrix(escapement_);
    FT_Set_Transform(face, escapement_ != 0 ? &turn : nullptr, nullptr);
    // Hinting fits upright stems to the pixel grid, which does not suit a turned glyph.
    const FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | (escapement_ != 0 ? FT_LOAD_NO_HINTING : 0);
    const bool loaded = FT_Load_Glyph(face, glyph, flags) == 0;
    // The face is shared by later calls, so the turn is cleared before the failure return.
    FT_Set_Transform(face, nullptr, nullptr);
    if (!loaded)
        return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0)
        return false;
    const FT_Bitmap& bitmap = slot->bitmap;
    // An embedded bitmap may be gray or colored, which the 1-bpp copy below would misread. A glyph
    // with no rows, such as a space, passes and gives an empty image.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.rows != 0)
        return false;
    // bitmap_top counts upward from the baseline to the top row, so 12 becomes a y of -12.
    image->origin = POINTL{slot->bitmap_left, -slot->bitmap_top};
    image->size = SIZEL{static_cast<LONG>(bitmap.width), static_cast<LONG>(bitmap.rows)};
    // Rows are packed to whole bytes: a width of 9 takes 2.
    const LONG stride = (image->size.cx + 7) / 8;
    image->bits.assign(static_cast<size_t>(stride) * static_cast<size_t>(image->size.cy), 0);
    for (LONG row = 0; row < image->size.cy; ++row) {
        // FreeType's rows may be padded, so the source steps by its pitch and the copy by stride.
        const BYTE* from = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        std::copy(from, from + stride, image->bits.begin() + static_cast<ptrdiff_t>(row) * stride);
    }
    return true;
}

namespace {

// FreeType's 26.6 points, y up, as device FIX points (28.4, y down) from the origin.
struct OutlineWalk {
    POINTFIX origin;
    PathShape* path;
    // The point where the next segment starts, in FreeType's units. WalkConic needs it because
    // FreeType passes just the control and end points.
    FT_Vector last;

    POINTFIX Fix(const FT_Vector* v) const
    {
        // A pixel is 64 units in 26.6 and 16 in 28.4, hence the 4. With origin.y at 160, a point
        // 128 units up lands at 128.
        return POINTFIX{origin.x + static_cast<FIX>(v->x / 4), origin.y - static_cast<FIX>(v->y / 4)};
    }
};

int WalkMove(const FT_Vector* to, void* user)
{
    auto* walk = static_cast<OutlineWalk*>(user);
    // FreeType announces the start of a contour but not its end, so each move closes the one
    // before.
    walk->path->CloseFigure();
    walk->path->MoveTo(walk->Fix(to));
    walk->last = *to;
    // Zero tells FreeType to go on; another value would stop the walk and make Outline return
    // false.
    return 0;
}

int WalkLine(const FT_Vector* to, void* user)
{
    auto* walk = static_cast<OutlineWalk*>(user);
    const POINTFIX p = walk->Fix(to);
    walk->path->LineTo(&p, 1);
    walk->last = *to;
    return 0;
}

// A quadratic arc as the cubic of the same curve.
int WalkConic(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* walk = static_cast<OutlineWalk*>(user);
    // Each cubic control lies two thirds of the way from an end point to the quadratic control.
    // For x of 0, 30 and 60 they are 20 and 40. Multiplying before dividing keeps the integer
    // fraction from vanishing.
    const FT_Vector c1{walk->last.x + 2 * (control->x - walk->last.x) / 3,
                       walk->last.y + 2 * (control->y - walk->last.y) / 3};
    const FT_Vector c2{to->x + 2 * (control->x - to->x) / 3, to->y + 2 * (control->y - to->y) / 3};
    const POINTFIX points[3] = {walk->Fix(&c1), walk->Fix(&c2), walk->Fix(to)};
    walk->path->BezierTo(points, 3);
    walk->last = *to;
    return 0;
}

int WalkCubic(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
{
    auto* walk = static_cast<OutlineWalk*>(user);
    const POINTFIX points[3] = {walk->Fix(control1), walk->Fix(control2), walk->Fix(to)};
    walk->path->BezierTo(points, 3);
    walk->last = *to;
    return 0;
}

}  // namespace

bool FontInstance::Outline(ULONG glyph, POINTFIX origin, PathShape* path) const
{
    if (face_ == nullptr || path == nullptr)
        return false;
    FreeType& ft = Ft();
    std::lock_guard lock(ft.lock);
    FT_Face face = static_cast<FT_Face>(face_);
    FT_Matrix turn = TurnMatrix(escapement_);
    FT_Set_Transform(face, escapement_ != 0 ? &turn : nullptr, nullptr);
    // Embedded bitmaps are refused because they have no contours to walk.
    const bool loaded = FT_Load_Glyph(face, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) == 0;
    FT_Set_Transform(face, nullptr, nullptr);
    if (!loaded || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    static const FT_Outline_Funcs kWalk = {WalkMove, WalkLine, WalkConic, WalkCubic, 0, 0};
    OutlineWalk walk{origin, path, FT_Vector{0, 0}};
    const bool walked = FT_Outline_Decompose(&face->glyph->outline, &kWalk, &walk) == 0;
    // Closes the last contour, which no further move will do. After a failed walk, the figures
    // already added stay in the path.
    path->CloseFigure();
    return walked;
}

ULONG FontInstance::GlyphCount() const
{
    // Reads a field filled in when the face was opened and calls nothing in FreeType, so no lock
    // is taken.
    return face_ != nullptr ? static_cast<ULONG>(static_cast<FT_Face>(face_)->num_glyphs) : 0;
}

}  // namespace host::internal
