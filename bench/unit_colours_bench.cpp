// Smooth colours per second at each SIMD level this processor has, in the batches the writer
// takes them in, over texts of a million and ten million units of the whole palette, random
// and the rainbow preset.
#include <cstdint>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "../tests/support/engine_records.h"
#include "output/unit_colours.h"
#include "palette/palette.h"
#include "palette/presets.h"

namespace {

void Colours(benchmark::State& state) {
    const auto level = static_cast<ScanLevel>(state.range(0));
    const long long kUnits = state.range(1);
    if (!ScanLevelAvailable(level)) {
        state.SkipWithError("this processor lacks the level");
        return;
    }
    auto app = std::make_unique<Records>();
    FillRollTable(app->display);
    RandomFill(app->edit);
    if (state.range(2) == 1) ApplyPreset(app->edit.palette, *FindPreset("rainbow"), Blend::Rgb);
    ComputeDisplayPalette(app->edit.palette, app->display);
    const SmoothRamp ramp{app->display.displayPalette.entries, 0, 255,
                          float(double(255) / double(kUnits - 1))};
    std::uint32_t batch[128];
    for (auto _ : state) {
        for (long long k = 0; k < kUnits; k += 128) {
            SmoothColoursAt(level, ramp, k, 128, batch);
            benchmark::DoNotOptimize(batch);
        }
    }
    state.SetLabel(std::string(level == ScanLevel::Scalar ? "scalar" : level == ScanLevel::Sse2 ? "sse2" : "avx2") +
                   (state.range(2) == 1 ? ", rainbow" : ", random"));
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kUnits);
}

// A million units, whose colour changes every few units, and ten million (as many as in
// 10 MB of mixed text), whose colour holds for tens of units; over a random palette, whose
// neighbours differ in every channel, and the rainbow preset (mirvo-cli's palette), whose
// neighbours share channels.
BENCHMARK(Colours)->ArgsProduct({{0, 1, 2}, {1'000'000, 10'000'000}, {0, 1}});

}  // namespace
