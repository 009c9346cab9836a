// Device-font text through DrvTextOut's body on a live vector PDEV of the package's printer:
// a page of 5 000 words in Courier, one string a word, 12 words a line. Reports the time
// and the bytes written per page.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_printer.h"
#include "bench/vector_pdev_bench.h"
#include "host/gdi/text_objects.h"
#include "host/testing.h"
#include "render/device/pdev.h"
#include "render/graphics/graphics_bodies.h"
#include "render/output/spool_writer.h"

namespace {

// Lays out the words as string objects, then times drawing them all through DoTextOut, one pass a
// page. Bench() opens the PDEV once, and later runs draw on the same one. AnsweredFace hands the
// driver's own metrics back to the host font and offers no glyph images. Bytes per page is the
// difference in WrittenBytes around a pass, so the job is restarted only between pages, once that
// counter is above the limit.
constexpr const char16_t* kBenchTextPrinter = u"Bench Text Printer";
constexpr size_t kJobBytesBeforeRestart = size_t{32} << 20;
constexpr int kWords = 5000;

VectorPdevBench* Bench()
{
    static VectorPdevBench* bench = OpenVectorPdevBench(kBenchTextPrinter, u"text bench");
    return bench;
}

// GDI's copy of the driver's answer for the face.
class AnsweredFace : public host::FontSource {
public:
    // Keeps the pointer without copying, so the metrics must outlive the face.
    explicit AnsweredFace(const IFIMETRICS* ifi) : ifi_(ifi) {}
    const IFIMETRICS* Metrics() override { return ifi_; }
    // False here and in GlyphBits means that this face has no glyph data or images to give; it
    // answers with metrics and handles only.
    bool GlyphData(HGLYPH, GLYPHDATA*) override { return false; }
    bool GlyphBits(HGLYPH, host::GlyphImage*) override { return false; }
    void GlyphHandles(const WCHAR* text, ULONG count, HGLYPH* handles) override
    {
        // A handle is the character code itself, matching the codes put into the glyph positions
        // below.
        for (ULONG i = 0; i < count; ++i)
            handles[i] = text[i];
    }

private:
    const IFIMETRICS* ifi_;
};

void BM_PageOf5000WordsInADeviceFont(benchmark::State& state)
{
    VectorPdevBench* bench = Bench();
    if (bench == nullptr) {
        state.SkipWithError("no live vector PDEV");
        return;
    }
    // Courier at 10 points: 50 pixels an em, a character 30 pixels wide.
    host::FontRequest request;
    request.fo.iUniq = 1;
    // The same face number, 1, is passed to DoQueryFont below, which supplies the metrics.
    request.fo.iFace = 1;
    request.fo.flFontType = FO_TYPE_DEVICE;
    request.xform = XFORML{0.0833f, 0.0f, 0.0f, 0.0833f, 0.0f, 0.0f};
    request.source = std::make_shared<AnsweredFace>(DoQueryFont(reinterpret_cast<DHPDEV>(bench->pdev), 0, 1, nullptr));
    FONTOBJ* font = host::CreateFontObject(request);
    const std::u16string words[] = {u"print", u"the", u"resident", u"fonts", u"of", u"a", u"laser", u"page"};
    std::vector<STROBJ*> strings;
    LONG x = 200;
    LONG y = 200;
    for (int i = 0; i < kWords; ++i) {
        const std::u16string& word = words[i % std::size(words)];
        host::StringRequest text;
        text.text = word;
        for (size_t c = 0; c < word.size(); ++c)
            text.glyphs.push_back(GLYPHPOS{word[c], nullptr, POINTL{x + static_cast<LONG>(c) * 30, y}});
        // For "print" at x = 200 the characters stand at 200, 230, 260, 290 and 320, the rectangle
        // runs from 200 to 350, and the next word starts at 380, one blank cell further on.
        text.rclBkGround = RECTL{x, y - 40, x + static_cast<LONG>(word.size()) * 30, y + 10};
        strings.push_back(host::CreateStringObject(text, font));
        x += static_cast<LONG>(word.size() + 1) * 30;
        // True for i = 11, 23 and so on. 5000 words make 417 lines, the last at y = 200 + 416 * 16
        // = 6856.
        if (i % 12 == 11) {
            x = 200;
            y += 16;
        }
    }
    BRUSHOBJ black{0, nullptr, 0};
    size_t bytes = 0;
    for (auto _ : state) {
        const size_t before = WrittenBytes(bench->pdev);
        for (STROBJ* str : strings) {
            if (!DoTextOut(bench->pso, str, font, nullptr, nullptr, nullptr, &black, nullptr, nullptr, 0x0D0D)) {
                state.SkipWithError("a word was refused");
                break;
            }
        }
        bytes = WrittenBytes(bench->pdev) - before;
        if (WrittenBytes(bench->pdev) > kJobBytesBeforeRestart) {
            state.PauseTiming();
            // The flush comes before the end of the job, so that bytes still waiting in the spool
            // block go to the job they belong to.
            FlushSpool(bench->pdev);
            EndDocPrinter(bench->pdev->printer);
            host::ClearPrintJobs();
            OpenBenchJob(bench);
            state.ResumeTiming();
        }
    }
    state.counters["bytes_per_page"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * kWords);
    // The strings were created with the font, so they are deleted before it.
    for (STROBJ* str : strings)
        host::DeleteStringObject(str);
    host::DeleteFontObject(font);
}
BENCHMARK(BM_PageOf5000WordsInADeviceFont)->Unit(benchmark::kMillisecond);

}  // namespace
