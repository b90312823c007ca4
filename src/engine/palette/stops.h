// Gradient stops: colours placed evenly on entries 0..255 and joined by Spread's ramp.
#pragma once

#include "palette/palette.h"

// The entry of stop `index` of `count` (count >= 2): floor(255 * index / (count - 1) + 0.5),
// so the first stop is at 0 and the last at 255.
int StopPosition(int index, int count);

// Spread's RGB ramp: fills the entries strictly between low and high from the two ends.
void RampRgb(Palette& palette, int low, int high);

// Fills the entries strictly between low and high from the two ends, in RGB as Spread has
// always done or, when perceptual, in OKLab.
void RampBetween(Palette& palette, int low, int high, bool perceptual);

// Replaces the whole palette with count stops (1..256) and the ramps between them. A single
// colour fills every entry.
void SpreadStops(Palette& palette, const Rgb* stops, int count, bool perceptual);
