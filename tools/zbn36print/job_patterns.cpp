// BMP files as pattern brushes: the file header, an info header of 40 bytes or more (only
// its first 40 are read), the colour table of an indexed bitmap, the rows at bfOffBits.
#include "tools/zbn36print/job_patterns.h"

#include <cstring>

#include "tools/zbn36print/job_tokens.h"
#include "tools/zbn36print/program_files.h"

namespace {

// Turns the bytes of a BMP file into one packed buffer after checking the sizes its headers claim
// against the bytes at hand. ReadBmp does the work; the two public readers differ only in the side
// limit they pass to it. LoadJobPatterns walks the parsed drawing commands, reads the file each
// pattern or image names and stores the result in the command itself, so it has to run after
// parsing and before drawing.
constexpr size_t kFileHeaderBytes = sizeof(BITMAPFILEHEADER);
constexpr size_t kInfoHeaderBytes = sizeof(BITMAPINFOHEADER);

bool Refuse(std::string* why, const std::string& text)
{
    *why = text;
    return false;
}

// An uncompressed BMP whose sides are 1 to maxSide pixels, as a packed DIB.
bool ReadBmp(std::string_view file, LONG maxSide, std::vector<BYTE>* packedDib, std::string* why)
{
    if (file.size() < kFileHeaderBytes + kInfoHeaderBytes)
        return Refuse(why, "too short for a BMP file");
    // Copied out rather than cast: the bytes behind a string_view promise no alignment for these
    // structs.
    BITMAPFILEHEADER fileHeader;
    std::memcpy(&fileHeader, file.data(), kFileHeaderBytes);
    BITMAPINFOHEADER header;
    std::memcpy(&header, file.data() + kFileHeaderBytes, kInfoHeaderBytes);
    if (fileHeader.bfType != 0x4D42)
        return Refuse(why, "not a BMP file (no \"BM\")");
    // The subtraction cannot wrap, since the file is known to hold both headers.
    if (header.biSize < kInfoHeaderBytes || header.biSize > file.size() - kFileHeaderBytes)
        return Refuse(why, "its info header runs past the file");
    const WORD bits = header.biBitCount;
    if (header.biPlanes != 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 24))
        return Refuse(why, "not 1, 4, 8 or 24 bits per pixel");
    if (header.biCompression != BI_RGB)
        return Refuse(why, "compressed; only uncompressed rows are read");
    // Widened before negating, because the lowest LONG has no positive counterpart in 32 bits. A
    // negative height means rows stored top down; the copied header keeps the sign.
    const LONGLONG height = header.biHeight < 0 ? -static_cast<LONGLONG>(header.biHeight) : header.biHeight;
    if (header.biWidth < 1 || header.biWidth > maxSide || height < 1 || height > maxSide)
        return Refuse(why, "its sides must be 1 to " + std::to_string(maxSide) + " pixels");
    // At 4 bits the limit is 16 colours, and a biClrUsed of 0 stands for all 16. At 24 bits the
    // limit is 0, so a file claiming a colour table is refused.
    const ULONGLONG all = bits <= 8 ? 1ull << bits : 0;
    if (header.biClrUsed > all)
        return Refuse(why, "more colours than its bits can index");
    const ULONGLONG colours = header.biClrUsed != 0 ? header.biClrUsed : all;
    const ULONGLONG tableAt = kFileHeaderBytes + static_cast<ULONGLONG>(header.biSize);
    const ULONGLONG tableBytes = colours * sizeof(RGBQUAD);
    if (tableAt + tableBytes > fileHeader.bfOffBits)
        return Refuse(why, "its colour table runs into its rows");
    // Rows are padded to 4 bytes: 10 pixels at 24 bits make 240 bits, (240 + 31) / 32 = 8 units,
    // so 32 bytes.
    const ULONGLONG stride = (static_cast<ULONGLONG>(header.biWidth) * bits + 31) / 32 * 4;
    const ULONGLONG rowBytes = stride * static_cast<ULONGLONG>(height);
    // The first test keeps the subtraction in the second from wrapping.
    if (fileHeader.bfOffBits > file.size() || rowBytes > file.size() - fileHeader.bfOffBits)
        return Refuse(why, "its rows run past the file");

    // A longer header is cut to 40 bytes, and biSize must say so: the reader of a packed DIB looks
    // for the colour table right after biSize bytes.
    header.biSize = kInfoHeaderBytes;
    header.biClrUsed = static_cast<DWORD>(colours);
    // Fits a DWORD: the largest image, 8192 by 8192 at 24 bits, takes 201326592 bytes.
    header.biSizeImage = static_cast<DWORD>(rowBytes);
    packedDib->resize(kInfoHeaderBytes + tableBytes + rowBytes);
    BYTE* out = packedDib->data();
    std::memcpy(out, &header, kInfoHeaderBytes);
    if (tableBytes != 0)
        std::memcpy(out + kInfoHeaderBytes, file.data() + tableAt, tableBytes);
    std::memcpy(out + kInfoHeaderBytes + tableBytes, file.data() + fileHeader.bfOffBits, rowBytes);
    return true;
}

}  // namespace

bool ReadBmpPattern(std::string_view file, std::vector<BYTE>* packedDib, std::string* why)
{
    return ReadBmp(file, kMaxPatternSide, packedDib, why);
}

bool ReadBmpImage(std::string_view file, std::vector<BYTE>* packedDib, std::string* why)
{
    return ReadBmp(file, kMaxImageSide, packedDib, why);
}

BOOL LoadJobPatterns(JobFile* job, const std::string& jobDir, JobMessage* error)
{
    for (JobPage& page : job->drawnPages) {
        for (DrawCommand& command : page.commands) {
            const bool image = command.op == DrawOp::Image;
            if (!image && (command.op != DrawOp::Brush || command.style != static_cast<BYTE>(JobBrushStyle::Pattern)))
                continue;
            // The command's line goes into error before the checks, so each failure below only
            // adds its text.
            const char* kind = image ? "image" : "pattern";
            *error = JobMessage{command.line, ""};
            if (!PlainFileName(command.patternFile)) {
                error->text = std::string(kind) + " file " + Quoted(command.patternFile) +
                              " must be a file name next to the job file, without a folder";
                return FALSE;
            }
            // Without the dot, an empty jobDir would make the path start at the root folder.
            const std::string path = (jobDir.empty() ? std::string(".") : jobDir) + "/" + command.patternFile;
            std::string bytes;
            std::string why;
            if (!ReadWholeFile(path, &bytes, &why)) {
                error->text = std::string("cannot read the ") + kind + " file " + Quoted(command.patternFile) + ": " + why;
                return FALSE;
            }
            if (!ReadBmp(bytes, image ? kMaxImageSide : kMaxPatternSide, &command.pattern, &why)) {
                error->text = std::string(kind) + " file " + Quoted(command.patternFile) + ": " + why;
                return FALSE;
            }
        }
    }
    *error = JobMessage{};
    return TRUE;
}
