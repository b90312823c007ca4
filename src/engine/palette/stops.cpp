// Placing gradient stops on the palette and joining them, in RGB or OKLab.
#include "palette/stops.h"

#include <cmath>
#include <cstdint>

#include "palette/blend.h"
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

// Lays stops out from entry 0 upwards, writing each one before the ramp that ends on it, because a
// ramp takes its colours from its two end entries.
int StopPosition(int index, int count) {
    // The rounding done in integers: (2 * 255 * index + (count - 1)) / (2 * (count - 1)).
    return (510 * index + (count - 1)) / (2 * (count - 1));
}

void RampBetween(Palette& palette, int low, int high, Blend blend) {
    if (blend == Blend::Rgb) {
        RampRgb(palette, low, high);
    } else if (blend == Blend::Oklab) {
        RampOklab(palette, low, high);
    } else {
        const BlendEnds ends = PrepareBlend(palette[low], palette[high], blend);
        const double n = double(high - low);
        for (int i = low + 1; i < high; ++i) palette[i] = BlendAt(ends, double(i - low) / n);
    }
}

void SpreadStops(Palette& palette, const Rgb* stops, int count, Blend blend) {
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
        RampBetween(palette, previous, position, blend);
        previous = position;
    }
}

namespace {

int NearestEntry(double position) {
    const double entry = std::floor(position * 255.0 + 0.5);
    return entry < 0.0 ? 0 : (entry > 255.0 ? 255 : int(entry));
}

// The entries strictly between low and high with the hint at h (0..1 between them): at or
// before low the whole way is the second colour, at or after high the first.
void RampWithHint(Palette& palette, int low, int high, double h, Blend blend) {
    const BlendEnds ends = PrepareBlend(palette[low], palette[high], blend);
    const double n = double(high - low);
    const double exponent = h > 0.0 && h < 1.0 ? NaturalLog(0.5) / NaturalLog(h) : 0.0;
    for (int i = low + 1; i < high; ++i) {
        const double t = double(i - low) / n;
        const double weight = h <= 0.0 ? 1.0 : (h >= 1.0 ? 0.0 : Power(t, exponent));
        palette[i] = BlendAt(ends, weight);
    }
}

}  // namespace

void PlaceStops(Palette& palette, const PlacedStop* stops, int count, Blend blend) {
    if (count < 1) return;
    const int first = NearestEntry(stops[0].position);
    const int last = NearestEntry(stops[count - 1].position);
    for (int i = 0; i <= first; ++i) palette[i] = stops[0].colour;
    for (int i = last; i < 256; ++i) palette[i] = stops[count - 1].colour;
    for (int k = 0; k + 1 < count; ++k) {
        const int low = NearestEntry(stops[k].position);
        const int high = NearestEntry(stops[k + 1].position);
        palette[low] = stops[k].colour;
        palette[high] = stops[k + 1].colour;
        if (high - low < 2) continue;
        // A hint half way between the two is the same as none.
        const double hint = stops[k].hint < 0.0 ? 0.5 : stops[k].hint;
        if (hint == 0.5) {
            RampBetween(palette, low, high, blend);
        } else {
            RampWithHint(palette, low, high, hint, blend);
        }
    }
}
