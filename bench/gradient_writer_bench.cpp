// Throughput of the gradient writer on 1 MiB of text, in output bytes per second: both
// passes, as the Copy to Clipboard command runs them, and the pieced pass as mirvo-cli
// streams it.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "../tests/support/engine_records.h"
#include "bench_texts.h"
#include "output/gradient_writer.h"
#include "palette/palette.h"

namespace {

using bench_texts::MixedText;
using bench_texts::PlainText;
using bench_texts::Repeat;

// Repeat cuts at exactly 1 MiB, not at the end of a unit. This unit is 60 bytes and 1048576 leaves
// a remainder of 16, so the text ends in "Gradient <b>text" with the tag still open.
const std::string& MarkupText() {
    static const std::string text =
        Repeat("Gradient <b>text</b> &amp; caf\xc3\xa9 \xe2\x82\xac 42; <i>&lt;tag&gt;</i> ");
    return text;
}

// Clusters of several code points between words: an acute after e, a skin tone, a flag, a
// family joined by ZWJ, and markup.
const std::string& ClusterText() {
    // The unit is 68 bytes, which again leaves 16 over, so the last copy stops three bytes into
    // the four of the thumbs-up emoji.
    static const std::string text = Repeat(
        "Caf\xc3\xa9 e\xcc\x81t\xc3\xa9 \xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd \xf0\x9f\x87\xa9\xf0\x9f\x87\xaa "
        "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7 <b>bold</b> &amp; ");
    return text;
}

// The options are set here because callers size their buffers from app->output straight
// afterwards.
std::unique_ptr<Records> MakeApp(int smooth, int utf8) {
    auto app = std::make_unique<Records>();
    FillRollTable(app->display);
    RandomFill(app->edit);
    app->output.smooth = smooth;
    app->output.utf8Text = utf8;
    // A wide range, 248 entries from 3 to 250.
    app->selection.primary = 3;
    app->selection.secondary = 250;
    // Comes after RandomFill, since it maps the palette just filled into the display record that
    // the writer is given.
    ComputeDisplayPalette(app->edit.palette, app->display);
    return app;
}

void WholeText(benchmark::State& state, const std::string& text, int smooth, int utf8) {
    auto app = MakeApp(smooth, utf8);
    std::vector<char> buffer(FragmentCapacity(app->output, text.size()));
    std::size_t written = 0;
    for (auto _ : state) {
        // The colouring pass takes this count as an argument, so counting has to come first in
        // every round.
        const long long count =
            CountVisibleUnits(app->output, app->scanner, text.data(), text.size());
        written = WriteGradientHtml(app->output, app->selection, app->display, app->scanner,
                                    text.data(), text.size(), count, buffer.data());
        benchmark::DoNotOptimize(buffer.data());
    }
    // Every round writes the same output, so the last round's size times the rounds is the total.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(written));
    state.counters["output_bytes"] = double(written);
}

void Pieced(benchmark::State& state, const std::string& text, int smooth, int utf8) {
    auto app = MakeApp(smooth, utf8);
    constexpr std::size_t kPiece = 1 << 16;
    std::size_t written = 0;
    ColouringPass pass{};
    // MaxPieceOutput needs a pass that has begun, so one is begun here just to size the buffer;
    // each round begins it again with the real count.
    BeginColouringPass(app->output, app->selection, app->display, app->scanner, pass, 1);
    std::vector<char> out(MaxPieceOutput(pass, kPiece));
    for (auto _ : state) {
        const long long count =
            CountVisibleUnits(app->output, app->scanner, text.data(), text.size());
        BeginColouringPass(app->output, app->selection, app->display, app->scanner, pass, count);
        written = 0;
        // 1 MiB makes 16 pieces of 64 KiB, cut without regard to content: in the markup text the
        // seventh ends just after the & of "&gt;", so pass and scanner must carry over from one
        // call to the next.
        for (std::size_t at = 0; at < text.size(); at += kPiece) {
            const std::size_t length = std::min(kPiece, text.size() - at);
            // Each piece overwrites the one before in out, so only the sizes add up.
            written += ColourPiece(app->output, app->display, app->scanner, pass, text.data() + at,
                                   length, out.data());
            benchmark::DoNotOptimize(out.data());
        }
        // Called once, after the last piece, and its bytes count towards the output too.
        written += FinishColouringPass(app->output, app->display, app->scanner, pass, out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(written));
}

// The colouring pass alone, counted once before.
void ColourOnly(benchmark::State& state, const std::string& text, int smooth, int utf8) {
    auto app = MakeApp(smooth, utf8);
    std::vector<char> buffer(FragmentCapacity(app->output, text.size()));
    // Text and options stay the same, so one count made outside the timed loop serves every round.
    const long long count = CountVisibleUnits(app->output, app->scanner, text.data(), text.size());
    std::size_t written = 0;
    for (auto _ : state) {
        written = WriteGradientHtml(app->output, app->selection, app->display, app->scanner,
                                    text.data(), text.size(), count, buffer.data());
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(written));
}

void CountOnly(benchmark::State& state, const std::string& text, int utf8) {
    auto app = MakeApp(1, utf8);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            CountVisibleUnits(app->output, app->scanner, text.data(), text.size()));
    }
    // Counting writes nothing, so this rate is in input bytes and can't be compared directly with
    // the others.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

// The trailing numbers are smooth and utf8; CountOnly takes utf8 alone.
BENCHMARK_CAPTURE(WholeText, smooth_plain, PlainText(), 1, 0);
BENCHMARK_CAPTURE(WholeText, stepped_plain, PlainText(), 0, 0);
BENCHMARK_CAPTURE(WholeText, smooth_markup, MarkupText(), 1, 0);
BENCHMARK_CAPTURE(WholeText, stepped_markup, MarkupText(), 0, 0);
BENCHMARK_CAPTURE(WholeText, smooth_markup_utf8, MarkupText(), 1, 1);
BENCHMARK_CAPTURE(WholeText, smooth_mixed_utf8, MixedText(), 1, 1);
BENCHMARK_CAPTURE(Pieced, smooth_markup_utf8, MarkupText(), 1, 1);
BENCHMARK_CAPTURE(Pieced, stepped_plain_utf8, PlainText(), 0, 1);
// Same text and options as WholeText/smooth_mixed_utf8, so the gap between the two is the cost of
// counting.
BENCHMARK_CAPTURE(ColourOnly, smooth_mixed_utf8, MixedText(), 1, 1);
BENCHMARK_CAPTURE(CountOnly, markup, MarkupText(), 0);
BENCHMARK_CAPTURE(CountOnly, markup_utf8, MarkupText(), 1);
BENCHMARK_CAPTURE(CountOnly, mixed_utf8, MixedText(), 1);
BENCHMARK_CAPTURE(CountOnly, clusters_utf8, ClusterText(), 1);

}  // namespace
