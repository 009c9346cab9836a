// PCL soft fonts as bytes: the font header of ESC)s#W (descriptor and segments), the
// characters of ESC(s#W (TrueType glyphs and bitmaps, with continuation blocks) and the
// TrueType file a header's GT segment carries. The page reader keeps downloaded fonts with
// these; byte-level tests read the driver's output back with them. Every read is bounded
// by the data given; a malformed form gives false and says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace soft_font {

uint16_t U16(const uint8_t* p);
uint32_t U32(const uint8_t* p);
int16_t I16(const uint8_t* p);

struct Segment {
    std::string id;              // two characters: "CE", "GT", "BR", "VT", ...
    size_t at = 0;               // offset of its id in the header
    std::vector<uint8_t> data;
};

struct Header {
    int descriptorSize = 0;
    int format = 0;              // 15, 16 or 20
    int fontType = 0;
    int orientation = 0;
    int spacing = 0;
    int symbolSet = 0;
    int pitch = 0;
    int height = 0;
    int typeface = 0;            // bytes 25 (LSB) and 26 (MSB)
    int serifStyle = 0;
    int firstCode = 0;
    int lastCode = 0;
    int heightExtended = 0;
    std::string name;            // bytes 48-63 up to the first NUL
    // outline formats
    int scaleFactor = 0;
    int underlinePosition = 0;
    int underlineThickness = 0;
    int scalingTechnology = 0;
    // bitmap format: from the descriptor (single-byte) or the BR segment (double-byte)
    int xResolution = 0;
    int yResolution = 0;
    bool wideSizes = false;      // segment sizes are u32
    std::vector<Segment> segments;   // up to the null segment, not including it
    bool checksumOk = false;         // bytes 64.. sum to 0 mod 256
    const Segment* Find(const char* id) const;
};

// The data of one ESC)s#W command.
bool ParseHeader(const uint8_t* data, size_t size, Header* header, std::string* why);

// One character block of ESC(s#W.
struct CharacterBlock {
    int format = 0;        // 15 TrueType glyph, 4 bitmap
    int continuation = 0;
    // format 15
    int glyphId = 0;
    std::vector<uint8_t> glyf;
    bool checksumOk = false;
    // format 4, first block
    int characterClass = 0;   // 1 uncompressed, 2 compressed rows
    int left = 0;             // from the character origin to the image's left edge, pixels
    int top = 0;              // from the baseline up to the image's top row
    int width = 0;
    int height = 0;
    int deltaX = 0;           // quarter pixels
    std::vector<uint8_t> bitmapData;   // what follows the descriptor (or the continuation header)
};

bool ParseCharacter(const uint8_t* data, size_t size, CharacterBlock* block, std::string* why);

// The rows of a bitmap character, (width + 7) / 8 bytes each, top row first, from its class 1
// or class 2 data (all blocks joined); false when the data ends early or a row overruns.
bool UnpackBitmap(int characterClass, int width, int height, const std::vector<uint8_t>& data,
                  std::vector<uint8_t>* rows, std::string* why);

// A TrueType file's offset table and directory.
struct SfntTable {
    std::string tag;
    uint32_t checksum = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
};
struct Sfnt {
    uint32_t version = 0;
    int numTables = 0;
    int searchRange = 0;
    int entrySelector = 0;
    int rangeShift = 0;
    std::vector<SfntTable> tables;   // in directory order
    const SfntTable* Find(const char* tag) const;
};
// Every table must lie inside the data.
bool ParseSfnt(const uint8_t* data, size_t size, Sfnt* sfnt, std::string* why);

// A TrueType file FreeType can open from a GT segment's tables and the downloaded glyphs
// (glyf data by glyph id): loca and glyf are made (long offsets) and head says so; the
// empty gdir is left out. Empty when the segment is not a usable TrueType file.
std::vector<uint8_t> RebuildSfnt(const std::vector<uint8_t>& gt, const std::vector<std::vector<uint8_t>>& glyphs,
                                 std::string* why);

}  // namespace soft_font
