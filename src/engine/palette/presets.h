// The built-in palettes: each a row of stops, and `random`, the first random fill.
#pragma once

#include <string_view>

#include "palette/palette.h"

struct Preset {
    const char* name;
    const Rgb* stops;  // nullptr for `random`
    int stopCount;
};
extern const Preset kPresets[];
extern const int kPresetCount;

// Exact, case-sensitive name; nullptr when there is none.
const Preset* FindPreset(std::string_view name);
// Replaces the whole palette, joining the stops in the blend.
void ApplyPreset(Palette& palette, const Preset& preset, Blend blend);
