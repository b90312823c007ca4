// Gradient stops: colours placed evenly on entries 0..255 and joined by Spread's ramp.
#pragma once

#include "palette/palette.h"

// The entry of stop `index` of `count` (count >= 2): floor(255 * index / (count - 1) + 0.5),
// so the first stop is at 0 and the last at 255.
int StopPosition(int index, int count);

// Spread's RGB ramp: fills the entries strictly between low and high from the two ends.
void RampRgb(Palette& palette, int low, int high);

// Fills the entries strictly between low and high from the two ends, in the blend's colour
// space: RGB as Spread has always done, OKLab, or a hue path.
void RampBetween(Palette& palette, int low, int high, Blend blend);

// Replaces the whole palette with count stops (1..256) and the ramps between them. A single
// colour fills every entry.
void SpreadStops(Palette& palette, const Rgb* stops, int count, Blend blend);

// A stop at a place along the palette, 0 (entry 0) to 1 (entry 255), and what joins it to
// the next: a hint, the fraction of the way to the next stop (0..1) where the blend is half
// way, or a negative number for none (the same as 0.5).
struct PlacedStop {
    Rgb colour;
    double position;
    double hint;
};
// Replaces the whole palette with count (>= 1) stops in order of position. Each lands on the
// nearest entry, the entries before the first and after the last take its colour, and two
// stops on one entry make a hard edge, the later colour from there on. Without hints the
// entries between two stops are the same as Spread's ramp between them; with one, the blend
// at t of the way is the blend at t^(ln 0.5 / ln h), h the hint's place between the two.
void PlaceStops(Palette& palette, const PlacedStop* stops, int count, Blend blend);
