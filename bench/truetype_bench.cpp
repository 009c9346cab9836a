// TrueType text downloaded as soft fonts through DrvTextOut's body on a live vector PDEV:
// a page of 2 000 words in DejaVu Sans, one string a word. The first page of a job pays
// for the font header and every glyph; a second page reuses them. Outline (format 15) and
// bitmap (format 20) downloads; reports the time and the bytes written per page.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_printer.h"
#include "bench/vector_pdev_bench.h"
#include "host/gdi/text_objects.h"
#include "host/testing.h"
#include "render/device/pdev.h"
#include "render/graphics/graphics_bodies.h"
#include "render/output/output_state.h"
#include "render/output/spool_writer.h"
#include "tests/support/truetype_builder.h"

namespace {

// Times a page of TrueType words in four runs: two download kinds, each as a first and as a second
// page. What separates first from second is the PDEV's list of downloaded fonts: it is emptied
// before each first page, and filled by one untimed page before the second-page runs. All runs
// share one PDEV, so each sets the download option and empties the list before it starts. The
// strings are built ahead of the loop, which leaves DrawPage as the timed work.
constexpr const char16_t* kBenchPrinter = u"Bench TrueType Printer";
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr size_t kJobBytesBeforeRestart = size_t{32} << 20;
constexpr int kWords = 2000;

VectorPdevBench* Bench()
{
    static VectorPdevBench* bench = OpenVectorPdevBench(kBenchPrinter, u"truetype bench");
    return bench;
}

// Stops at the first refused word, so a false result can leave part of a page written.
bool DrawPage(VectorPdevBench* bench, FONTOBJ* font, const std::vector<STROBJ*>& strings)
{
    BRUSHOBJ black{0, nullptr, 0};
    for (STROBJ* str : strings)
        if (!DoTextOut(bench->pso, str, font, nullptr, nullptr, nullptr, &black, nullptr, nullptr, 0x0D0D))
            return false;
    return true;
}

// Arguments: dmTTOption (4 outlines, 2 bitmaps) and the page (0 first, 1 second).
void BM_TrueTypePage(benchmark::State& state)
{
    VectorPdevBench* bench = Bench();
    std::ifstream in(kFontFile, std::ios::binary);
    // The extra parentheses keep this line from being read as a function declaration. A font file
    // that cannot be opened gives an empty buffer, which the next test turns into a skip.
    const truetype_builder::Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bench == nullptr || file.empty()) {
        state.SkipWithError("no live vector PDEV or no DejaVu Sans");
        return;
    }
    const bool second = state.range(1) != 0;
    // This changes the live PDEV's own devmode, and the value stays there after the run, so each
    // run has to set it again.
    bench->pdev->devmode->dmTTOption = static_cast<short>(state.range(0));
    FreeDownloadedFontList(bench->pdev);
    // 10 points at 600 dpi: 83 pixels an em of 2048 units, about 45 pixels a character.
    host::FontRequest request;
    // Outlines get 7004 and bitmaps 7002, so the two kinds of download do not share an identity.
    request.fo.iUniq = 7000 + static_cast<ULONG>(state.range(0));
    request.fo.iTTUniq = request.fo.iUniq;
    request.fo.flFontType = FO_TYPE_TRUETYPE;
    // The scale follows from the em: 2048 * 0.0405 is 82.9, close to the 83 pixels wanted.
    request.xform = XFORML{0.0405f, 0.0f, 0.0f, 0.0405f, 0.0f, 0.0f};
    request.source = std::make_shared<truetype_builder::BuiltFontSource>(u"DejaVu Sans", file, 6000, 0, 40, 60);
    FONTOBJ* font = host::CreateFontObject(request);
    const std::u16string words[] = {u"Download", u"the", u"TrueType", u"faces", u"of", u"a", u"laser", u"page,",
                                    u"glyph", u"by", u"glyph;", u"Quartz", u"jumps", u"WAXY", u"0123456789"};
    std::vector<STROBJ*> strings;
    LONG x = 200;
    LONG y = 200;
    for (int i = 0; i < kWords; ++i) {
        const std::u16string& word = words[i % std::size(words)];
        host::StringRequest text;
        text.text = word;
        for (size_t c = 0; c < word.size(); ++c)
            text.glyphs.push_back(GLYPHPOS{word[c], nullptr, POINTL{x + static_cast<LONG>(c) * 45, y}});
        // For "Download" at x = 200 the eight characters stand at 200 to 515 in steps of 45, the
        // rectangle ends at 560, and the next word starts at 605.
        text.rclBkGround = RECTL{x, y - 70, x + static_cast<LONG>(word.size()) * 45, y + 20};
        text.glyphMode = FO_GLYPHBITS;
        strings.push_back(host::CreateStringObject(text, font));
        x += static_cast<LONG>(word.size() + 1) * 45;
        if (i % 10 == 9) {
            x = 200;
            y += 40;
        }
    }
    // This untimed page pays for the header and the glyphs, so the timed pages find them in the
    // list. If it fails, the error set here keeps the loop below from running.
    if (second && !DrawPage(bench, font, strings))
        state.SkipWithError("a word was refused");
    size_t bytes = 0;
    for (auto _ : state) {
        // Without this, only the first pass would download anything and the average would drift
        // towards the second-page figure. The emptying itself is kept out of the timing.
        if (!second) {
            state.PauseTiming();
            FreeDownloadedFontList(bench->pdev);
            state.ResumeTiming();
        }
        const size_t before = WrittenBytes(bench->pdev);
        if (!DrawPage(bench, font, strings)) {
            state.SkipWithError("a word was refused");
            break;
        }
        bytes = WrittenBytes(bench->pdev) - before;
        // Tested only after a whole page has been counted, so a restart does not disturb the byte
        // difference taken above.
        if (WrittenBytes(bench->pdev) > kJobBytesBeforeRestart) {
            state.PauseTiming();
            FlushSpool(bench->pdev);
            EndDocPrinter(bench->pdev->printer);
            host::ClearPrintJobs();
            OpenBenchJob(bench);
            state.ResumeTiming();
        }
    }
    state.counters["bytes_per_page"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * kWords);
    // The list outlives this function with the PDEV, so it is emptied before the font it was
    // filled from is deleted.
    FreeDownloadedFontList(bench->pdev);
    for (STROBJ* str : strings)
        host::DeleteStringObject(str);
    host::DeleteFontObject(font);
}
BENCHMARK(BM_TrueTypePage)
    ->ArgNames({"dmTTOption", "page"})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
