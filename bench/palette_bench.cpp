// Cost of the palette work that runs on every paint and command: the display mapping, the
// random fill and a full-width Spread.
#include <memory>

#include <benchmark/benchmark.h>

#include "app_state.h"
#include "palette/palette.h"
#include "palette/range_ops.h"

namespace {

std::unique_ptr<AppState> MakeApp() {
    auto app = std::make_unique<AppState>();
    FillRollTable(*app);
    RandomFill(*app);
    app->window = 200;
    app->level = 30;
    app->roll = 77;
    return app;
}

void ComputeDisplayPaletteBench(benchmark::State& state) {
    auto app = MakeApp();
    for (auto _ : state) {
        ComputeDisplayPalette(*app);
        benchmark::DoNotOptimize(app->displayPalette);
    }
}
BENCHMARK(ComputeDisplayPaletteBench)->Name("ComputeDisplayPalette");

void RandomFillBench(benchmark::State& state) {
    auto app = MakeApp();
    for (auto _ : state) {
        RandomFill(*app);
        benchmark::DoNotOptimize(app->palette);
    }
}
BENCHMARK(RandomFillBench)->Name("RandomFill");

void SpreadRangeBench(benchmark::State& state) {
    auto app = MakeApp();
    app->primary = 0;
    app->secondary = 255;
    for (auto _ : state) {
        SpreadRange(*app);
        benchmark::DoNotOptimize(app->palette);
    }
}
BENCHMARK(SpreadRangeBench)->Name("SpreadRange");

}  // namespace
