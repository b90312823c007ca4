// Placing gradient stops on the palette and joining them.
#include "palette/stops.h"

#include "palette/oklab.h"
#include "palette/range_ops.h"

// Lays stops out from entry 0 upwards, writing each one before the ramp that ends on it, because a
// ramp takes its colours from its two end entries.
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
    // StopPosition would divide by zero for a single stop.
    if (count == 1) {
        for (Rgb& entry : palette.entries) entry = stops[0];
        return;
    }
    // With 256 stops each has its own entry; more would make neighbours share one.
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
