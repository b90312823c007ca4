// Cost of the palette work that runs on every paint and command: the display mapping, the
// random fill and a full-width Spread.
#include <memory>

#include <benchmark/benchmark.h>

#include "../tests/support/engine_records.h"
#include "palette/palette.h"
#include "palette/range_ops.h"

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

void SpreadRangeBench(benchmark::State& state) {
    auto app = MakeApp();
    app->selection.primary = 0;
    app->selection.secondary = 255;
    for (auto _ : state) {
        SpreadRange(app->edit, app->selection, app->display);
        benchmark::DoNotOptimize(app->edit.palette);
    }
}
BENCHMARK(SpreadRangeBench)->Name("SpreadRange");

}  // namespace
