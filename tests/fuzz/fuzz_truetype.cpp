// Arbitrary font files through the TrueType soft-font route on a live vector PDEV: the
// input is the font file (installed fonts and small handmade ones seed it), its last bytes
// pick the download kind, the face name, the charset and the characters. Every call must
// leave the pool's ids inside the mask and no engine object behind it.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "host/gdi/text_objects.h"
#include "host/testing.h"
#include "render/device/ddi_bodies.h"
#include "render/device/pdev.h"
#include "render/graphics/graphics_bodies.h"
#include "render/graphics/text_output.h"
#include "render/output/output_state.h"
#include "render/output/soft_fonts.h"
#include "render/output/spool_writer.h"
#include "tests/fuzz/fuzz_vector_pdev.h"
#include "tests/support/truetype_builder.h"

namespace {
constexpr unsigned kRemakeEvery = 500;
// The options sit at the tail so that the font file starts at offset 0 and a real font can serve
// as a seed. Exactly eight bytes are read below; another read would only return zero unless this
// grows too.
constexpr size_t kOptionBytes = 8;
const char16_t* const kFaces[] = {u"Test Sans", u"DejaVu Sans", u"@Test Sans", u"WenQuanYi Zen Hei", u"Test"};
constexpr char16_t kChars[] = {u'A', u'g', u' ', u'\u00E9', u'\u3042', u'\uF041', u'\u4E2D', u'B', u'0', u'\u0131'};
// It grows with each input that builds a font, so iUniq does not repeat between inputs.
ULONG g_uniq = 0;

// Checks that the ids in the list are in range and distinct, and that together they equal the
// mask. Records with ids 0 and 3 need a mask of 9; a bit without a record, or a record without its
// bit, fails. With no mask only the list is checked.
bool PoolConsistent(const PDEV* pdev)
{
    DWORD ids = 0;
    // A repeated id returns at once, so even a list that loops back on itself ends the walk.
    for (const DownloadedFont* f = pdev->output.downloadedFonts; f != nullptr; f = f->next) {
        if (f->softFontId >= kSoftFontIds || (ids & (1u << f->softFontId)) != 0)
            return false;
        ids |= 1u << f->softFontId;
    }
    return pdev->softFontMask == nullptr || ids == *pdev->softFontMask;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzPdev(u"fuzz truetype");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Exactly eight bytes is accepted and means an empty font file.
    if (g_fuzzPdev.printer == nullptr || size < kOptionBytes)
        return 0;
    PDEV* pdev = NextFuzzPdev(kRemakeEvery);
    if (pdev == nullptr || pdev->devmode == nullptr)
        return 0;
    FuzzInput in(data + size - kOptionBytes, kOptionBytes);
    const uint8_t kind = in.Byte();
    const bool doubleByte = (kind & 4) != 0;
    host::SetAnsiCodePage(doubleByte ? 932 : 1252);
    // The values are DMTT_DOWNLOAD_OUTLINE (4) and DMTT_DOWNLOAD (2).
    pdev->devmode->dmTTOption = static_cast<short>((kind & 1) != 0 ? 4 : 2);
    const uint8_t faceByte = in.Byte();
    // The count runs from 1 to 4081 in steps of 16; a byte of 3 gives 49. It is chosen apart from
    // the file, so it can contradict the font's own tables.
    const ULONG glyphs = 1 + (static_cast<ULONG>(in.Byte()) << 4);
    auto source = std::make_shared<truetype_builder::BuiltFontSource>(
        kFaces[faceByte % std::size(kFaces)], truetype_builder::Bytes(data, data + size - kOptionBytes), glyphs,
        doubleByte ? 128 : 0, 1 + in.Byte() % 40, 1 + in.Byte() % 40, std::vector<BYTE>{in.Byte(), 0x5A});
    host::FontRequest font;
    font.fo.iUniq = ++g_uniq;
    // With bit 2 of the kind set, different font files share the same iTTUniq of 1; otherwise each
    // input has its own.
    font.fo.iTTUniq = (kind & 2) != 0 ? 1 : g_uniq;
    font.fo.flFontType = FO_TYPE_TRUETYPE | ((kind & 8) != 0 ? FO_SIM_BOLD : 0);
    font.xform = XFORML{0.02f, 0.0f, 0.0f, 0.02f, 0.0f, 0.0f};
    font.source = source;
    FONTOBJ* pfo = host::CreateFontObject(font);

    host::StringRequest text;
    text.flAccel = SO_HORIZONTAL | ((kind & 0x10) != 0 ? SO_GLYPHINDEX_TEXTOUT : 0);
    const uint8_t pick = in.Byte();
    const uint8_t more = in.Byte();
    for (unsigned i = 0; i < 1u + pick % 6; ++i) {
        // The second byte is a stride through the table. With pick 14 and more 3 there are three
        // characters, at indexes 4, 7 and 0; a stride that is a multiple of 10 repeats one
        // character.
        const char16_t c = kChars[(pick + i * more) % std::size(kChars)];
        text.text.push_back(c);
        // For glyph indexes the remainder reaches glyphs + 1, two past the last valid index, so
        // out-of-range glyphs are tried too. Otherwise the handle is the character itself.
        const HGLYPH hg = (kind & 0x10) != 0 ? static_cast<HGLYPH>((more * 7 + i * 13) % (glyphs + 2)) : c;
        text.glyphs.push_back(GLYPHPOS{hg, nullptr, POINTL{100 + 30 * static_cast<LONG>(i), 200}});
    }
    text.rclBkGround = RECTL{100, 150, 400, 210};
    text.glyphMode = (kind & 0x20) != 0 ? FO_GLYPHBITS : FO_HGLYPHS;
    STROBJ* pstro = host::CreateStringObject(text, pfo);
    BRUSHOBJ fore{0, nullptr, 0};
    const size_t objects = host::LiveGdiObjects();
    if (pfo != nullptr && pstro != nullptr) {
        // One bit chooses between the general text body and a direct call of the TrueType route,
        // which is thus reached whatever choice DoTextOut would make.
        if ((kind & 0x40) != 0)
            DoTextOut(&g_fuzzPdev.surface, pstro, pfo, nullptr, nullptr, nullptr, &fore, nullptr, nullptr, 0x0D0D);
        else
            TextOutTrueType(&g_fuzzPdev.surface, pstro, pfo, nullptr, nullptr, nullptr, &fore, nullptr, nullptr,
                            0x0D0D, nullptr);
    }
    // The pool has to be checked before the list is freed below, while its records still show
    // which ids are taken.
    if (!PoolConsistent(pdev) || host::LiveGdiObjects() != objects)
        __builtin_trap();
    // The records point into this input's file: the next input starts a pool of its own.
    FreeDownloadedFontList(pdev);
    host::DeleteStringObject(pstro);
    host::DeleteFontObject(pfo);
    host::SetAnsiCodePage(1252);
    // Ending the job once it passes 16 MiB keeps the captured output from growing through a long
    // run.
    if (host::PrintJobs().size() > 0 && host::PrintJobs().back().bytes.size() > (size_t{16} << 20)) {
        EndFuzzJob();
        StartFuzzJob();
    }
    return 0;
}
