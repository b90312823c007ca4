// Placing gradient stops on the palette and joining them, in RGB or OKLab.
#include "palette/stops.h"

#include <cstdint>

#include "palette/oklab.h"

// The ramp's slope must stay a 32-bit float and its product a separate rounding; a fused
// multiply-add would change which values truncate to the lower integer.
#ifdef __clang__
#pragma STDC FP_CONTRACT OFF
#endif

namespace {

std::uint8_t RampChannel(std::uint8_t from, float slope, int t) {
    // float times int is exact in double; the plain conversion truncates toward zero.
    return std::uint8_t(int(from) + int(double(slope) * double(t)));
}

}  // namespace

void RampRgb(Palette& palette, int a, int b) {
    const int n = b - a;
    const Rgb start = palette[a];
    const Rgb end = palette[b];
    const float red = float(double(int(end.red) - int(start.red)) / double(n));
    const float green = float(double(int(end.green) - int(start.green)) / double(n));
    const float blue = float(double(int(end.blue) - int(start.blue)) / double(n));
    for (int i = a + 1; i < b; ++i) {
        const int t = i - a;
        Rgb& c = palette[i];
        c.red = RampChannel(start.red, red, t);
        c.green = RampChannel(start.green, green, t);
        c.blue = RampChannel(start.blue, blue, t);
    }
}

int StopPosition(int index, int count) {
    // The rounding done in integers: (2 * 255 * index + (count - 1)) / (2 * (count - 1)).
    return (510 * index + (count - 1)) / (2 * (count - 1));
}

void RampBetween(Palette& palette, int low, int high, bool perceptual) {
    if (perceptual) {
        RampOklab(palette, low, high);
    } else {
        RampRgb(palette, low, high);
    }
}

void SpreadStops(Palette& palette, const Rgb* stops, int count, bool perceptual) {
    if (count < 1) return;
    if (count == 1) {
        for (Rgb& entry : palette.entries) entry = stops[0];
        return;
    }
    if (count > 256) count = 256;
    int previous = 0;
    palette[0] = stops[0];
    for (int i = 1; i < count; ++i) {
        const int position = StopPosition(i, count);
        palette[position] = stops[i];
        RampBetween(palette, previous, position, perceptual);
        previous = position;
    }
}
