// Cost of the palette work that runs on every paint and command: the display mapping, the
// random fill, a full-width Spread in each blend, and a stop list read and applied.
#include <memory>

#include <benchmark/benchmark.h>

#include "../tests/support/engine_records.h"
#include "palette/blend.h"
#include "palette/palette.h"
#include "palette/range_ops.h"
#include "palette/stop_list.h"

namespace {

std::unique_ptr<Records> MakeApp() {
    auto app = std::make_unique<Records>();
    FillRollTable(app->display);
    RandomFill(app->edit);
    app->display.window = 200;
    app->display.level = 30;
    app->display.roll = 77;
    return app;
}

void ComputeDisplayPaletteBench(benchmark::State& state) {
    auto app = MakeApp();
    for (auto _ : state) {
        ComputeDisplayPalette(app->edit.palette, app->display);
        benchmark::DoNotOptimize(app->display.displayPalette);
    }
}
BENCHMARK(ComputeDisplayPaletteBench)->Name("ComputeDisplayPalette");

void RandomFillBench(benchmark::State& state) {
    auto app = MakeApp();
    for (auto _ : state) {
        RandomFill(app->edit);
        benchmark::DoNotOptimize(app->edit.palette);
    }
}
BENCHMARK(RandomFillBench)->Name("RandomFill");

// The argument is the blend's row in the table; the label names it.
void SpreadRangeBench(benchmark::State& state) {
    auto app = MakeApp();
    app->selection.primary = 0;
    app->selection.secondary = 255;
    app->display.roll = 0;  // so that entries 0 and 255 are the ends of the grid
    app->edit.blend = kBlends[state.range(0)].blend;
    state.SetLabel(kBlends[state.range(0)].name);
    for (auto _ : state) {
        SpreadRange(app->edit, app->selection, app->display);
        benchmark::DoNotOptimize(app->edit.palette);
    }
}
BENCHMARK(SpreadRangeBench)->Name("SpreadRange")->DenseRange(0, kBlendCount - 1);

void StopListBench(benchmark::State& state) {
    Palette palette{};
    const char* text = "red, oklch(0.7 0.3 150) 30%, 40%, hsl(200 80% 40%), #fa3 90%";
    for (auto _ : state) {
        StopList list;
        char problem[200];
        ParseStopList(text, list, problem, sizeof problem);
        ApplyStopList(palette, list, Blend::Oklch);
        benchmark::DoNotOptimize(palette);
    }
}
BENCHMARK(StopListBench)->Name("StopList/oklch");

}  // namespace
