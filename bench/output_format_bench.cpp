// Throughput of every output format on 1 MiB of text, plain ASCII, mixed UTF-8 dense with
// clusters (emoji, flags, combining marks, markup) and prose with markup, accented Latin, CJK
// and emoji, Smooth, both passes as Copy to Clipboard runs them: the
// counters give output and input bytes per second, and how much shorter merging makes the
// output of a long text with a narrow range.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "../tests/support/engine_records.h"
#include "bench_texts.h"
#include "output/gradient_writer.h"
#include "output/output_format.h"
#include "palette/palette.h"

namespace {

using bench_texts::kTextBytes;
using bench_texts::PlainText;
using bench_texts::Repeat;

// Cut at a unit boundary so that no piece of the repeat is broken at the end.
const std::string& MixedText() {
    static const std::string text = [] {
        const std::string unit =
            "Caf\xc3\xa9 e\xcc\x81t\xc3\xa9 \xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd \xf0\x9f\x87\xa9\xf0\x9f\x87\xaa "
            "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7 <b>bold</b> &amp; "
            "[i]x[/i] ";
        std::string repeated;
        while (repeated.size() + unit.size() <= kTextBytes) repeated += unit;
        return repeated;
    }();
    return text;
}

std::unique_ptr<Records> MakeApp(int format, int merge, int primary, int secondary) {
    auto app = std::make_unique<Records>();
    FillRollTable(app->display);
    RandomFill(app->edit);
    app->output.smooth = 1;
    app->output.utf8Text = 1;
    app->selection.primary = primary;
    app->selection.secondary = secondary;
    app->output.outputFormat = format;
    app->output.mergeRuns = merge;
    ComputeDisplayPalette(app->edit.palette, app->display);
    return app;
}

void Format(benchmark::State& state, const std::string& text, int merge) {
    const int format = int(state.range(0));
    auto app = MakeApp(format, merge, 3, 250);
    std::vector<char> buffer(FragmentCapacity(app->output, text.size()));
    std::size_t written = 0;
    for (auto _ : state) {
        const long long count =
            CountVisibleUnits(app->output, app->scanner, text.data(), text.size());
        written = WriteGradientHtml(app->output, app->selection, app->display, app->scanner,
                                    text.data(), text.size(), count, buffer.data());
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetLabel(FormatRowOf(OutputFormat(format)).name);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(written));
    state.counters["input_bytes_per_second"] =
        benchmark::Counter(double(text.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["output_bytes"] = double(written);
}

void FormatPlain(benchmark::State& state) { Format(state, PlainText(), 0); }
void FormatMixed(benchmark::State& state) { Format(state, MixedText(), 0); }
// The prose that the whole-process figures run on, whose clusters are few: a unit there is
// mostly a letter of a word.
void FormatProse(benchmark::State& state) { Format(state, bench_texts::MixedText(), 0); }
void FormatPlainMerged(benchmark::State& state) { Format(state, PlainText(), 1); }

// The colouring pass alone on the mixed text, counted once before, in output bytes per
// second.
void ColourMixed(benchmark::State& state) {
    const int format = int(state.range(0));
    auto app = MakeApp(format, 0, 3, 250);
    const std::string& text = MixedText();
    std::vector<char> buffer(FragmentCapacity(app->output, text.size()));
    const long long count = CountVisibleUnits(app->output, app->scanner, text.data(), text.size());
    std::size_t written = 0;
    for (auto _ : state) {
        written = WriteGradientHtml(app->output, app->selection, app->display, app->scanner,
                                    text.data(), text.size(), count, buffer.data());
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetLabel(FormatRowOf(OutputFormat(format)).name);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(written));
}

// The counting pass alone on the mixed text, under each format's markup rules, in input
// bytes per second.
void CountMixed(benchmark::State& state) {
    const int format = int(state.range(0));
    auto app = MakeApp(format, 0, 3, 250);
    const std::string& text = MixedText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            CountVisibleUnits(app->output, app->scanner, text.data(), text.size()));
    }
    state.SetLabel(FormatRowOf(OutputFormat(format)).name);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

// A narrow range (two neighbouring entries) over the whole text: the ratio of the output
// without merging to the output with it.
void MergeShortening(benchmark::State& state) {
    const int format = int(state.range(0));
    const std::string& text = PlainText();
    std::size_t sizes[2] = {0, 0};
    for (int merge = 0; merge < 2; ++merge) {
        auto app = MakeApp(format, merge, 100, 101);
        std::vector<char> buffer(FragmentCapacity(app->output, text.size()));
        const long long count =
            CountVisibleUnits(app->output, app->scanner, text.data(), text.size());
        sizes[merge] = WriteGradientHtml(app->output, app->selection, app->display, app->scanner,
                                         text.data(), text.size(), count, buffer.data());
    }
    for (auto _ : state) benchmark::DoNotOptimize(sizes);
    state.SetLabel(FormatRowOf(OutputFormat(format)).name);
    state.counters["unmerged_bytes"] = double(sizes[0]);
    state.counters["merged_bytes"] = double(sizes[1]);
    state.counters["times_shorter"] = double(sizes[0]) / double(sizes[1]);
}

BENCHMARK(FormatPlain)->DenseRange(0, kFormatCount - 1);
BENCHMARK(FormatMixed)->DenseRange(0, kFormatCount - 1);
BENCHMARK(FormatProse)->DenseRange(0, kFormatCount - 1);
BENCHMARK(FormatPlainMerged)->DenseRange(0, kFormatCount - 1);
BENCHMARK(CountMixed)->DenseRange(0, kFormatCount - 1);
BENCHMARK(ColourMixed)->DenseRange(0, kFormatCount - 1);
BENCHMARK(MergeShortening)->DenseRange(0, kFormatCount - 1)->Iterations(1);

}  // namespace
