// Soft fonts for the page reader: headers and characters downloaded by id, and HP-GL/2 labels
// drawn in them. TrueType fonts are drawn by FreeType from a file made of the header's GT
// tables and the glyphs downloaded so far; bitmap fonts from their rows, scaled from the
// font's resolution to the page's.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <map>

#include "tests/support/page_reader_soft_font_format.h"
#include "tests/support/page_reader_state.h"

namespace page_reader {

namespace {

// `first` supplies the descriptor: class, size, offsets and advance. Its own bitmapData has been
// moved into `data`, where continuation blocks are appended, because the rows can be unpacked only
// from the joined bytes.
struct BitmapCharacter {
    soft_font::CharacterBlock first;
    std::vector<uint8_t> data;   // every block's data joined
};

// The face is a plain handle that this struct doesn't release; SoftFontStore does that through
// Drop. A copy made while a face is open would share the handle, so fonts are moved into the store
// before they have one.
struct DownloadedFont {
    soft_font::Header header;
    bool permanent = false;
    std::map<int, int> glyphOfCode;                // TrueType fonts
    // Indexed by glyph id, with empty entries for ids that have not been downloaded.
    std::vector<std::vector<uint8_t>> glyphs;      // glyf data by glyph id
    std::map<int, BitmapCharacter> bitmaps;        // bitmap fonts, by code
    // Starts true so that the first use builds the face.
    bool changed = true;                           // glyphs came since the face was made
    // FreeType reads a memory face from these bytes without copying them, so they must not change
    // or go away while `face` is open.
    std::vector<uint8_t> file;                     // the face's bytes, while it lives
    FT_Face face = nullptr;
};

bool IsOutline(const DownloadedFont& font)
{
    return font.header.format == 15 || font.header.format == 16;
}

}  // namespace

struct SoftFontStore {
    FT_Library library = nullptr;
    std::map<int, DownloadedFont> fonts;

    // Clears the handle, so a second call does nothing. It leaves `changed` alone.
    void Drop(DownloadedFont& font)
    {
        if (font.face != nullptr)
            FT_Done_Face(font.face);
        font.face = nullptr;
    }
    void Erase(int id)
    {
        auto at = fonts.find(id);
        if (at == fonts.end())
            return;
        // The face has to be closed before the map entry goes, since the entry also owns the bytes
        // that the face reads.
        Drop(at->second);
        fonts.erase(at);
    }
    // Faces go before the library: FT_Done_FreeType destroys the faces it still has, and closing
    // one afterwards would touch freed memory.
    ~SoftFontStore()
    {
        for (auto& [id, font] : fonts)
            Drop(font);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
};

// Defined here because deleting the store needs its complete type, so that the destructor above
// runs.
void SoftFontStoreDeleter::operator()(SoftFontStore* store) const
{
    delete store;
}

namespace {

SoftFontStore& Store(Reader& r)
{
    if (r.softFonts == nullptr)
        r.softFonts.reset(new SoftFontStore);
    return *r.softFonts;
}

// The pointer stays good while other fonts are added, as map entries don't move, but not once this
// id is erased or the store is replaced.
DownloadedFont* FontOf(Reader& r, int id)
{
    SoftFontStore& store = Store(r);
    auto at = store.fonts.find(id);
    return at != store.fonts.end() ? &at->second : nullptr;
}

// The face of a TrueType soft font with every glyph downloaded so far; NULL when FreeType refuses it.
FT_Face FaceOf(Reader& r, DownloadedFont& font, std::string* why)
{
    SoftFontStore& store = Store(r);
    // With no new glyphs the last result stands, including a null one: `changed` is cleared before
    // the build, so a failed build isn't tried again until another glyph arrives.
    if (!font.changed)
        return font.face;
    // The old face must be closed before font.file is overwritten below, because it still reads
    // those bytes.
    store.Drop(font);
    font.changed = false;
    if (store.library == nullptr && FT_Init_FreeType(&store.library) != 0) {
        store.library = nullptr;
        *why = "FreeType could not start";
        return nullptr;
    }
    const soft_font::Segment* gt = font.header.Find("GT");
    if (gt == nullptr) {
        *why = "the header has no GT segment";
        return nullptr;
    }
    // The file is made anew from all the glyphs so far. Doing this when a glyph is needed, and not
    // at each download, means one build for a whole run of characters.
    font.file = soft_font::RebuildSfnt(gt->data, font.glyphs, why);
    if (font.file.empty())
        return nullptr;
    const auto size = static_cast<FT_Long>(font.file.size());
    if (FT_New_Memory_Face(store.library, font.file.data(), size, 0, &font.face) != 0) {
        font.face = nullptr;
        *why = "FreeType does not open the font made from the GT segment";
    }
    return font.face;
}

struct Pen {
    Point origin;     // pixels
    Point baseline;   // unit vector along the text, pixels
    Point up;         // unit vector from the baseline to the top of the glyphs
};

// A zero vector has no direction and gives {1, 0}, which avoids dividing by zero. {3, 4} becomes
// {0.6, 0.8}.
Point Unit(Point p)
{
    const double length = std::hypot(p.x, p.y);
    return length > 0 ? Point{p.x / length, p.y / length} : Point{1, 0};
}

// One run of set pixels of a glyph row as a parallelogram on the page: pixel columns [x0, x1)
// of the row whose top edge is `top`, in glyph units of `scale` pixels, y up.
Figure RunFigure(const Pen& pen, double scale, double x0, double x1, double top)
{
    // Takes a point in glyph units to page pixels. With the origin at (50, 500), an upright pen
    // and a scale of 0.5, the glyph point (20, 20) lands on (60, 490).
    auto at = [&](double gx, double gy) {
        return Point{pen.origin.x + scale * (gx * pen.baseline.x + gy * pen.up.x),
                     pen.origin.y + scale * (gx * pen.baseline.y + gy * pen.up.y)};
    };
    Figure figure;
    // The corners go around the run in order. Glyph y points up, so the lower edge of the row is
    // top - 1.
    figure.points = {at(x0, top), at(x1, top), at(x1, top - 1), at(x0, top - 1)};
    figure.drawn.assign(4, true);
    figure.closed = true;
    return figure;
}

// The runs of a 1-bit image whose top-left pixel sits at (left, top) in glyph units.
void AddImage(Outline& outline, const Pen& pen, double scale, int left, int top, int width, int height,
              const uint8_t* rows, size_t stride)
{
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rows + static_cast<size_t>(y) * stride;
        int x = 0;
        while (x < width) {
            // The leftmost pixel is the high bit of its byte. Testing x < width first keeps the
            // loops out of the padding bits and off the end of the row. For 0x60 at width 4, the
            // white loop stops at 1 and the black one at 3, giving the run [1, 3).
            while (x < width && ((row[x / 8] >> (7 - x % 8)) & 1) == 0)
                ++x;
            const int start = x;
            while (x < width && ((row[x / 8] >> (7 - x % 8)) & 1) != 0)
                ++x;
            // White pixels at the end of a row leave start and x both at the width, and no empty
            // figure is added for them.
            if (x > start)
                outline.push_back(RunFigure(pen, scale, left + start, left + x, top - y));
        }
    }
}

// A TrueType glyph rendered by FreeType at the page's resolution; returns the advance in pixels.
// Where and how big the text is drawn, and what reports name.
struct Placement {
    // LayOut takes a Placement by value and moves this pen from glyph to glyph, so the caller's
    // pen stays at the start of the text.
    Pen pen;
    double points = 12;        // the height of a scalable font
    size_t offset = 0;
    const char* command = "";
};

bool AddOutlineGlyph(Reader& r, DownloadedFont& font, int code, const Placement& at, Outline& outline, Point* advance)
{
    const Pen& pen = at.pen;
    // The code is looked up before the face is built, so an absent character costs no rebuild.
    auto glyph = font.glyphOfCode.find(code);
    if (glyph == font.glyphOfCode.end()) {
        Report(r, at.offset, at.command, "character " + std::to_string(code) + " was not downloaded");
        return false;
    }
    std::string why;
    FT_Face face = FaceOf(r, font, &why);
    if (face == nullptr) {
        Report(r, at.offset, at.command, why);
        return false;
    }
    const double dpi = r.options->dpi;
    // True for text along either page axis, thus also for text turned by 90 degrees. At other
    // angles hinting is switched off below, since it fits the outlines to a pixel grid that the
    // turned glyph no longer lines up with.
    const bool upright = std::abs(pen.baseline.y) < 1e-9 || std::abs(pen.baseline.x) < 1e-9;
    // Glyph space is y up, the page y down.
    FT_Matrix turn;
    // The columns are the images of the glyph's x and y axes in 16.16 fixed point, with the page's
    // y negated. Upright text, baseline (1, 0) and up (0, -1), gives the identity; text running up
    // the page, baseline (0, -1) and up (-1, 0), gives a quarter turn counterclockwise.
    turn.xx = static_cast<FT_Fixed>(std::lround(pen.baseline.x * 65536));
    turn.xy = static_cast<FT_Fixed>(std::lround(pen.up.x * 65536));
    turn.yx = static_cast<FT_Fixed>(std::lround(-pen.baseline.y * 65536));
    turn.yy = static_cast<FT_Fixed>(std::lround(-pen.up.y * 65536));
    // FreeType takes sizes in 1/64 point: 14.039 points is 898.496 and rounds to 898.
    const FT_F26Dot6 size = static_cast<FT_F26Dot6>(std::lround(at.points * 64));
    const FT_UInt resolution = static_cast<FT_UInt>(std::lround(dpi));
    if (FT_Set_Char_Size(face, 0, size, resolution, resolution) != 0) {
        Report(r, at.offset, at.command, "FreeType refuses the size " + std::to_string(at.points));
        return false;
    }
    FT_Set_Transform(face, &turn, nullptr);
    const FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | (upright ? 0 : FT_LOAD_NO_HINTING);
    const bool loaded = FT_Load_Glyph(face, static_cast<FT_UInt>(glyph->second), flags) == 0;
    // The transform belongs to the face, which is kept for later glyphs, so it is taken off before
    // the result is even checked.
    FT_Set_Transform(face, nullptr, nullptr);
    // AddImage reads eight pixels to a byte, so an image in another pixel mode can't be passed on.
    if (!loaded || face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
        Report(r, at.offset, at.command, "FreeType does not draw glyph " + std::to_string(glyph->second));
        return false;
    }
    const FT_GlyphSlot slot = face->glyph;
    // The image is already turned: place it on the page's own axes.
    const Pen page{pen.origin, {1, 0}, {0, -1}};
    const FT_Bitmap& image = slot->bitmap;
    // Scale 1, because FreeType has already drawn the image in page pixels. The slot's left and
    // top count from the origin with y up, as AddImage expects.
    AddImage(outline, page, 1, slot->bitmap_left, slot->bitmap_top, static_cast<int>(image.width),
             static_cast<int>(image.rows), image.buffer, static_cast<size_t>(std::abs(image.pitch)));
    *advance = {slot->advance.x / 64.0, -slot->advance.y / 64.0};
    return true;
}

bool AddBitmapGlyph(Reader& r, DownloadedFont& font, int code, const Placement& at, Outline& outline, Point* advance)
{
    const Pen& pen = at.pen;
    auto found = font.bitmaps.find(code);
    if (found == font.bitmaps.end()) {
        Report(r, at.offset, at.command, "character " + std::to_string(code) + " was not downloaded");
        return false;
    }
    const soft_font::CharacterBlock& c = found->second.first;
    std::vector<uint8_t> rows;
    std::string why;
    // Unpacking waits until the character is drawn, as continuation blocks may arrive after the
    // first one. Bad data is therefore reported at the label or text that uses it, and not at the
    // download.
    if (!soft_font::UnpackBitmap(c.characterClass, c.width, c.height, found->second.data, &rows, &why)) {
        Report(r, at.offset, at.command, "character " + std::to_string(code) + ": " + why);
        return false;
    }
    // A 600 dpi font on a 300 dpi page gives 0.5. A header without a resolution is taken as 300
    // dpi.
    const double scale = r.options->dpi / (font.header.xResolution > 0 ? font.header.xResolution : 300);
    const size_t stride = (static_cast<size_t>(c.width) + 7) / 8;
    // Unlike a FreeType image, these rows are not turned yet, so the text's own pen is passed and
    // RunFigure turns each run.
    AddImage(outline, pen, scale, c.left, c.top, c.width, c.height, rows.data(), stride);
    // The advance is in quarter pixels of the font: 48 at scale 1 moves the pen 12 page pixels
    // along the baseline.
    const double along = c.deltaX / 4.0 * scale;
    *advance = {pen.baseline.x * along, pen.baseline.y * along};
    return true;
}

// The glyphs of `codes` from the pen on; returns how far the pen moved, in pixels.
Point LayOut(Reader& r, DownloadedFont& font, const std::vector<int>& codes, Placement at, Outline& outline)
{
    Point moved{0, 0};
    for (int code : codes) {
        Point advance{0, 0};
        const bool drawn = IsOutline(font) ? AddOutlineGlyph(r, font, code, at, outline, &advance)
                                           : AddBitmapGlyph(r, font, code, at, outline, &advance);
        // A character that can't be drawn has been reported already. It takes no room, and the
        // rest of the text follows from the same pen position.
        if (!drawn)
            continue;
        at.pen.origin = {at.pen.origin.x + advance.x, at.pen.origin.y + advance.y};
        moved = {moved.x + advance.x, moved.y + advance.y};
    }
    return moved;
}

// How many bytes the character at `b` takes under the PCL text parsing method.
size_t CharacterBytes(int method, unsigned char b)
{
    // Under method 31, for example, 0x83 starts a two-byte character while 0xB1 stands alone.
    // Under 21 even a control code counts as the first of two bytes.
    switch (method) {
    case 21: return 2;
    case 31: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 1;
    case 38: return b >= 0x80 ? 2 : 1;
    default: return 1;
    }
}

}  // namespace

void SoftFontHeader(Reader& r, const PclCommandView& c)
{
    DownloadedFont font;
    std::string why;
    // Parsed into a local font, so a malformed header leaves a font already stored under this id
    // as it was.
    if (!soft_font::ParseHeader(c.bytes, c.byteCount, &font.header, &why)) {
        Report(r, c.offset, c.text, "soft-font header: " + why);
        return;
    }
    if (!font.header.checksumOk)
        Report(r, c.offset, c.text, "soft-font header checksum is wrong");
    SoftFontStore& store = Store(r);
    // emplace doesn't overwrite an existing entry, so the old font has to go first. Its characters
    // and its face go with it.
    store.Erase(r.pcl.fontId);   // a new header replaces the font of that id
    store.fonts.emplace(r.pcl.fontId, std::move(font));
}

void SoftFontCharacter(Reader& r, const PclCommandView& c)
{
    DownloadedFont* font = FontOf(r, r.pcl.fontId);
    if (font == nullptr) {
        Report(r, c.offset, c.text, "character for font " + std::to_string(r.pcl.fontId) + ", which has no header");
        return;
    }
    soft_font::CharacterBlock block;
    std::string why;
    if (!soft_font::ParseCharacter(c.bytes, c.byteCount, &block, &why)) {
        Report(r, c.offset, c.text, "soft-font character: " + why);
        return;
    }
    const int code = r.pcl.characterCode;
    if (block.format == 15) {
        if (!IsOutline(*font)) {
            Report(r, c.offset, c.text, "TrueType character for a bitmap font");
            return;
        }
        if (!block.checksumOk)
            Report(r, c.offset, c.text, "character checksum is wrong");
        // Grows to reach the id, filling the gap with empty entries: glyph 36 needs a size of 37.
        if (font->glyphs.size() <= static_cast<size_t>(block.glyphId))
            font->glyphs.resize(static_cast<size_t>(block.glyphId) + 1);
        font->glyphs[static_cast<size_t>(block.glyphId)] = std::move(block.glyf);
        font->glyphOfCode[code] = block.glyphId;
        // The open face doesn't know this glyph, so the next FaceOf has to build a new one.
        font->changed = true;
        return;
    }
    if (IsOutline(*font)) {
        Report(r, c.offset, c.text, "bitmap character for a TrueType font");
        return;
    }
    if (block.continuation != 0) {
        auto last = font->bitmaps.find(code);
        if (last == font->bitmaps.end()) {
            Report(r, c.offset, c.text, "continuation block without its character");
            return;
        }
        // Only the data is added; the size, offsets and class stay those of the first block.
        last->second.data.insert(last->second.data.end(), block.bitmapData.begin(), block.bitmapData.end());
        return;
    }
    BitmapCharacter character;
    // The data has to be moved out before the block itself is moved on the next line; afterwards
    // `block` could no longer supply it.
    character.data = std::move(block.bitmapData);
    character.first = std::move(block);
    // A character sent again under the same code replaces the old one, with whatever its
    // continuation blocks had added.
    font->bitmaps[code] = std::move(character);
}

// ESC*c#F: 0 all fonts, 1 the temporary ones, 2 the current id's, 3 the current character,
// 4 and 5 make the font temporary or permanent.
void SoftFontControl(Reader& r, const PclCommandView& c)
{
    SoftFontStore& store = Store(r);
    DownloadedFont* font = FontOf(r, r.pcl.fontId);
    switch (c.value) {
    // Replacing the store drops the permanent fonts too. `font` points into the old store and must
    // not be used after this.
    case 0: r.softFonts.reset(new SoftFontStore); return;
    case 1: DeleteTemporarySoftFonts(r); return;
    case 2: store.Erase(r.pcl.fontId); return;
    case 3:
        if (font != nullptr) {
            // Only the link from the code goes. The glyph data stays under its id, where a
            // composite glyph may still refer to it, and the face needs no rebuild because codes
            // are looked up before it is used.
            font->glyphOfCode.erase(r.pcl.characterCode);
            font->bitmaps.erase(r.pcl.characterCode);
        }
        return;
    case 4:
    case 5:
        if (font != nullptr)
            font->permanent = c.value == 5;
        return;
    default: Report(r, c.offset, c.text, "font control not modelled");
    }
}

void DeleteTemporarySoftFonts(Reader& r)
{
    if (r.softFonts == nullptr)
        return;
    // The ids are collected first, because erasing an entry inside the loop would invalidate the
    // iterator the loop stands on.
    std::vector<int> temporary;
    for (const auto& [id, font] : r.softFonts->fonts)
        if (!font.permanent)
            temporary.push_back(id);
    for (int id : temporary)
        r.softFonts->Erase(id);
}

bool DrawSoftFontLabel(Reader& r, const std::vector<int>& codes)
{
    // A negative id means that no soft font is selected for labels. The false returned here comes
    // without a report, unlike the one for a font that was not downloaded.
    if (r.gl.labelFontId < 0)
        return false;
    DownloadedFont* font = FontOf(r, r.gl.labelFontId);
    if (font == nullptr) {
        Report(r, r.commandOffset, "LB", "font " + std::to_string(r.gl.labelFontId) + " was not downloaded");
        return false;
    }
    const Transforms t = CurrentTransforms(r);
    Placement at;
    at.pen.origin = t.pluToPixel.Apply(r.gl.pen);
    // Linear leaves out the translation, as a direction has none. The up vector is the label
    // direction turned a quarter counterclockwise in plotter space: run 1 and rise 0 give (0, 1).
    at.pen.baseline = Unit(t.pluToPixel.Linear({r.gl.labelRun, r.gl.labelRise}));
    at.pen.up = Unit(t.pluToPixel.Linear({-r.gl.labelRise, r.gl.labelRun}));
    at.points = r.gl.labelPoints;
    at.offset = r.commandOffset;
    at.command = "LB";
    Outline outline;
    const Point moved = LayOut(r, *font, codes, at, outline);
    FillWithPen(r, t, outline);
    MarkPage(r);
    // The distance goes back from pixels to plotter units through the inverse, again without
    // translation. At 300 dpi and 1016 units to the inch, 12 pixels are 40.64 units. The pen is
    // left after the last glyph, so a following label continues from there.
    const Point plu = Invert(t.pluToPixel).Linear(moved);
    r.gl.pen = {r.gl.pen.x + plu.x, r.gl.pen.y + plu.y};
    return true;
}

bool ReadSoftFontText(Reader& r)
{
    DownloadedFont* font = r.pcl.primaryFontId >= 0 ? FontOf(r, r.pcl.primaryFontId) : nullptr;
    if (font == nullptr)
        return false;
    const std::string& data = *r.data;
    const size_t start = r.pos;
    std::vector<int> codes;
    size_t p = r.pos;
    // ESC ends the run, as it begins the next command. Nothing is consumed until the run is
    // complete: `p` moves ahead while r.pos stays at the start.
    while (p < data.size() && data[p] != 0x1B) {
        const unsigned char b = static_cast<unsigned char>(data[p]);
        const size_t bytes = CharacterBytes(r.pcl.textParsing, b);
        if (bytes == 1 && b < 0x21)
            break;   // a control code or space: the cursor commands take it
        // A two-byte character cut off by the end of the data or by an ESC is left unread, so the
        // ESC isn't swallowed as its second half.
        if (p + bytes > data.size() || (bytes == 2 && data[p + 1] == 0x1B))
            break;
        // The first byte is the high one: 0x21 0x41 makes 0x2141, or 8513, the form in which
        // ESC*c#E gives the code.
        codes.push_back(bytes == 2 ? b << 8 | static_cast<unsigned char>(data[p + 1]) : b);
        p += bytes;
    }
    // False with r.pos untouched tells the caller that the byte here is still to be handled.
    if (codes.empty())
        return false;
    // The bytes count as read even if there is no canvas to draw on; the true returned then keeps
    // them from being read again.
    r.pos = p;
    if (!EnsureCanvas(r))
        return true;
    const double dpi = r.options->dpi;
    Placement at;
    at.pen.origin = {(LogicalLeft(r) + r.pcl.cursor.x) * dpi, (LogicalTop(r) + r.pcl.cursor.y) * dpi};
    at.pen.baseline = {1, 0};
    at.pen.up = {0, -1};
    at.points = r.pcl.fontPoints;
    at.offset = start;
    at.command = "text";
    if (r.pcl.printDirection != 0 || r.pageOrientation != 0)
        Report(r, start, "text", "soft-font text is drawn upright on the sheet by the reader");
    Outline outline;
    const Point moved = LayOut(r, *font, codes, at, outline);
    Paint paint;
    paint.colour = r.pcl.foregroundColour;
    paint.whiteTransparent = r.pcl.sourceTransparent;
    const Rect sheet{0, 0, static_cast<double>(r.canvas.width), static_cast<double>(r.canvas.height)};
    // Text without ink, such as characters that were all missing, has no outline to fill and must
    // not be reported as out of range.
    if (!outline.empty() && !FillOutline(r.canvas, outline, true, sheet, paint))
        Report(r, start, "text", "coordinates beyond the reader's range; not drawn");
    PrintedText text;
    text.text = data.substr(start, p - start);
    text.xInches = at.pen.origin.x / dpi;
    text.yInches = at.pen.origin.y / dpi;
    text.softFontId = r.pcl.primaryFontId;
    // A bitmap font has no point size to choose, so 0 is recorded for it.
    text.points = IsOutline(*font) ? at.points : 0;
    r.texts.push_back(std::move(text));
    // The baseline is fixed at {1, 0} here, so only x moves. The cursor is kept in inches.
    r.pcl.cursor.x += moved.x / dpi;
    MarkPage(r);
    return true;
}

void SelectSoftFontByTypeface(Reader& r, int typeface)
{
    // Cleared first, so that a typeface no downloaded font has leaves no soft font selected and
    // ReadSoftFontText returns false.
    r.pcl.primaryFontId = -1;
    if (r.softFonts == nullptr)
        return;
    // The loop doesn't stop at a match and the map runs in order of id, so the highest id wins: of
    // fonts 3 and 7 with the same typeface, 7 is taken.
    for (const auto& [id, font] : r.softFonts->fonts)
        if (font.header.typeface == typeface)
            r.pcl.primaryFontId = id;
}

}  // namespace page_reader
