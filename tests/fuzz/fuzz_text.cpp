// Strings, code pages, font transforms and substitution tables from the input go through
// DrvTextOut's body on a live vector PDEV of the installed package (device and TrueType
// faces, whole position arrays and batches, clips). Every call must leave no skip map,
// no engine object and the polygon mode closed behind it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/services/memory.h"
#include "host/gdi/text_objects.h"
#include "host/testing.h"
#include "render/device/ddi_bodies.h"
#include "render/device/pdev.h"
#include "render/graphics/graphics_bodies.h"
#include "render/output/output_state.h"
#include "render/output/spool_writer.h"
#include "tests/fuzz/fuzz_vector_pdev.h"
#include "tests/support/cell_font_source.h"

namespace {
// Passing 500 inputs forces a new PDEV, so state that piles up in one PDEV carries over a bounded
// run of inputs.
constexpr unsigned kRemakeEvery = 500;
// This is a floor on useful input, not a bounds guard: FuzzInput returns zeros once the bytes run
// out, so a long string may read past the end.
constexpr size_t kHeaderBytes = 16;
constexpr unsigned kMaxChars = 96;
constexpr LONG kSurfaceSize = kFuzzSurfaceSize;
constexpr UINT kCodePages[] = {0, 1252, 1250, 1251, 1253, 1254, 1257, 932, 936, 949, 950, 874, 1361, 437, 42};
// 1252 stands twice, so two of the six remainders pick it.
constexpr UINT kAnsiCodePages[] = {1252, 1252, 1250, 932, 1253, 949};
const char16_t* const kFaces[] = {u"Arial", u"Times New Roman", u"@Mincho", u"Courier New", u"Gothic"};

unsigned g_inputs = 0;

// A substitution table of up to four entries, as the escape would leave it in the PDEV.
void PlantSubstitutions(PDEV* pdev, FuzzInput& in)
{
    // The table belongs to the PDEV, so the previous input's table is freed before another takes
    // its place.
    if (pdev->substitutions != nullptr)
        MemFree(pdev->substitutions);
    // Pointer and count are cleared before the early returns below; otherwise a count of zero or a
    // failed allocation would leave the freed table in the PDEV.
    pdev->substitutions = nullptr;
    pdev->substitutionCount = 0;
    const unsigned count = in.Byte() % 5;
    if (count == 0)
        return;
    // The zeroed memory matters: the copy below takes only the characters of the face name, and
    // the terminator comes from the bytes left at zero.
    auto* table = static_cast<FontSubstitutionEntry*>(MemAlloc(GMEM_ZEROINIT, count * sizeof(FontSubstitutionEntry)));
    if (table == nullptr)
        return;
    for (unsigned i = 0; i < count; ++i) {
        const char16_t* face = kFaces[in.Byte() % std::size(kFaces)];
        const size_t length = std::char_traits<char16_t>::length(face);
        std::memcpy(table[i].face, face, length * 2);
        const uint8_t value = in.Byte();
        // Three kinds of value come from one byte: 0xFF gives 0xFFFFFFFF, 0x85 gives 0x80000005
        // (top bit kept, low seven bits as the number), and 0x23 gives 3.
        table[i].value = value == 0xFF ? 0xFFFFFFFF : value & 0x80 ? 0x80000000u | (value & 0x7F) : value % 16;
    }
    pdev->substitutions = table;
    pdev->substitutionCount = count;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // If no PDEV can be made here, the first input tries again because the handle is still null;
    // without a printer every input returns at once.
    StartFuzzPdev(u"fuzz text");
    return 0;
}

// The input is consumed as one stream in a fixed order, and some reads depend on bits of the first
// byte. Adding or moving a read changes the meaning of all the bytes after it, and so of a saved
// corpus.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_fuzzPdev.printer == nullptr || size < kHeaderBytes)
        return 0;
    FuzzInput in(data, size);
    const uint8_t kind = in.Byte();
    host::SetAnsiCodePage(kAnsiCodePages[in.Byte() % std::size(kAnsiCodePages)]);
    // The counter is the first operand, so it advances on each input that gets this far. Without
    // the top bit of the first byte, the code page usually changes under a PDEV that was enabled
    // for another one.
    if (++g_inputs % kRemakeEvery == 0 || g_fuzzPdev.dhpdev == nullptr || (kind & 0x80) != 0) {
        DisableFuzzPdev();   // a new PDEV loads its table for the ANSI code page now in force
        EnableFuzzPdev();
    }
    PDEV* pdev = PdevFromHandle(g_fuzzPdev.dhpdev);
    if (pdev == nullptr)
        return 0;
    // A job that has failed writes nothing more, so later inputs would exercise little. The
    // pointer must be fetched again after the remake, since the old PDEV is gone.
    if (HasJobFlag(pdev, JobFlag::WriteFailed) || pdev->spool.base == nullptr) {
        DisableFuzzPdev();
        EnableFuzzPdev();
        pdev = PdevFromHandle(g_fuzzPdev.dhpdev);
        if (pdev == nullptr)
            return 0;
    }
    const uint8_t options = in.Byte();
    // These settings are written on every input, so none leaks from the one before. For example,
    // options 0x5A gives substitution 0, color 1, overprint 2 and dmTTOption 1; its bit 0x40 is
    // used again below for the character increment.
    SetPdevSetting(pdev, SettingId::FontSubstitution, (options & 1) != 0 ? 1 : 0);
    SetPdevSetting(pdev, SettingId::ColorMode, (options & 2) != 0 ? 1 : 0);
    SetPdevSetting(pdev, SettingId::BlackOverprint, (options >> 2) & 3);
    if (pdev->devmode != nullptr)
        pdev->devmode->dmTTOption = static_cast<short>(1 + (options >> 4) % 5);
    PlantSubstitutions(pdev, in);

    // The font: a device face (sometimes outside the table) or a TrueType face.
    const bool device = (kind & 1) != 0;
    host::FontRequest font;
    // One byte gives only 256 numbers, so a later input can bring the same iUniq with another face
    // or transform.
    font.fo.iUniq = in.Byte();
    font.fo.iFace = in.Byte() % 16;
    font.fo.flFontType = (device ? FO_TYPE_DEVICE : FO_TYPE_TRUETYPE) | ((kind & 2) != 0 ? FO_SIM_BOLD : 0) |
                         ((kind & 4) != 0 ? FO_SIM_ITALIC : 0);
    font.hasXform = (kind & 8) == 0;
    // The shorts are 4.12 fixed point: 4096 is 1.0 and the range is -8 to just under 8. They are
    // read even when hasXform is false, so that bit does not shift the rest of the input.
    font.xform = XFORML{in.Short() / 4096.0f, in.Short() / 4096.0f, in.Short() / 4096.0f, in.Short() / 4096.0f, 0, 0};
    if (device) {
        // A face number outside the table yields no metrics, and a placeholder name keeps the font
        // object usable. Otherwise the name is found at a byte offset from the start of the
        // IFIMETRICS.
        const IFIMETRICS* ifi = DoQueryFont(g_fuzzPdev.dhpdev, 0, font.fo.iFace, nullptr);
        if (ifi == nullptr)
            font.source = std::make_shared<testsupport::CellFontSource>(u"None", 10, 10);
        else
            font.source = std::make_shared<testsupport::CellFontSource>(
                reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFaceName), 10, 10);
    } else {
        font.source = std::make_shared<testsupport::CellFontSource>(kFaces[in.Byte() % std::size(kFaces)],
                                                                    1 + in.Byte() % 64, 1 + in.Byte() % 64);
    }
    FONTOBJ* pfo = host::CreateFontObject(font);

    // The string: characters, positions, flags, background and code page.
    host::StringRequest text;
    const unsigned chars = in.Byte() % kMaxChars;
    // The remainder keeps the sign of the short, so the start lies between -3999 and 3999 and the
    // text may begin off the surface; the step may likewise run backwards.
    POINTL at{in.Short() % kSurfaceSize, in.Short() % kSurfaceSize};
    const int16_t step = in.Short() % 200;
    // The shift comes before the mask, so 0xFF becomes 0x1FE. Bit 0, SO_FLAG_DEFAULT_PLACEMENT,
    // stays clear, which fits the explicit position given to each glyph.
    text.flAccel = static_cast<FLONG>(in.Byte()) << 1 & 0x1FFE;
    for (unsigned i = 0; i < chars; ++i) {
        const uint8_t pick = in.Byte();
        // Below 0x80 the byte is an ASCII character, 0x80 to 0xBF takes any 16-bit unit from the
        // next two bytes (lone surrogates and zero included), and 0xC0 to 0xFF lands in the
        // private use area at U+F0C0 to U+F0FF.
        char16_t c = pick < 0x80 ? pick : pick < 0xC0 ? static_cast<char16_t>(in.Short()) : static_cast<char16_t>(0xF000 + pick);
        text.text.push_back(c);
        text.glyphs.push_back(GLYPHPOS{static_cast<HGLYPH>(c) + 1, nullptr, at});
        if ((text.flAccel & SO_HORIZONTAL) != 0)
            at.x += step;
        else
            at.y += step;
    }
    // The increment is read independently of the step above, so it can disagree with the positions
    // in the glyph array.
    text.ulCharInc = (options & 0x40) != 0 ? in.Byte() : 0;
    // The corners are unordered shorts, so the rectangle may be empty, inverted or far off the
    // surface.
    text.rclBkGround = RECTL{in.Short(), in.Short(), in.Short(), in.Short()};
    text.codePage = kCodePages[in.Byte() % std::size(kCodePages)];
    text.batch = (kind & 0x10) != 0 ? 1 + in.Byte() % 8 : 0;
    text.glyphMode = (kind & 0x20) != 0 ? FO_GLYPHBITS : FO_HGLYPHS;
    STROBJ* pstro = host::CreateStringObject(text, pfo);

    CLIPOBJ* clip = nullptr;
    if ((kind & 0x40) != 0) {
        HRGN region = CreateRectRgn(in.Short() % kSurfaceSize, in.Short() % kSurfaceSize, in.Short() % kSurfaceSize,
                                    in.Short() % kSurfaceSize);
        clip = host::CreateClipForTest(region, RECTL{0, 0, kSurfaceSize, kSurfaceSize});
        DeleteObject(region);
    }
    BRUSHOBJ fore{static_cast<ULONG>(in.Byte()) * 0x10101u, nullptr, 0};
    // The count is taken after the font, string and clip exist and compared before they are
    // deleted, so only objects left by the text call make a difference.
    const size_t objects = host::LiveGdiObjects();
    if (pfo != nullptr && pstro != nullptr)
        DoTextOut(&g_fuzzPdev.surface, pstro, pfo, clip, nullptr, nullptr, &fore, nullptr, nullptr, 0x0D0D);
    if (pdev->text.skipMap != nullptr || host::LiveGdiObjects() != objects)
        __builtin_trap();
    if ((pdev->output.pathState & static_cast<DWORD>(PathState::Polygon)) != 0)
        __builtin_trap();
    if (clip != nullptr)
        host::DeleteClipForTest(clip);
    // The string was created over the font object, so it goes first.
    host::DeleteStringObject(pstro);
    host::DeleteFontObject(pfo);
    host::SetAnsiCodePage(1252);
    // The printed bytes are held in memory, so a job above 16 MiB is ended and its records
    // cleared; the PDEV itself stays and goes on with a new job.
    if (host::PrintJobs().size() > 0 && host::PrintJobs().back().bytes.size() > (size_t{16} << 20)) {
        EndFuzzJob();
        StartFuzzJob();
    }
    return 0;
}
