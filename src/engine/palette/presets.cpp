// The table of built-in palettes and how one replaces the palette.
#include "palette/presets.h"

#include "palette/stops.h"

namespace {

// Stops run from entry 0 to 255. Each set was chosen by eye on the palette view, in both
// ramps: even steps in hue or lightness, no muddy middle between neighbours.
constexpr Rgb kRainbow[] = {{232, 20, 22},  {255, 165, 0},  {250, 235, 54}, {121, 195, 20},
                            {72, 125, 231}, {75, 54, 157},  {136, 48, 176}};
constexpr Rgb kSunset[] = {{26, 16, 69},   {91, 31, 106}, {184, 59, 110},
                           {242, 115, 75}, {253, 184, 71}, {255, 241, 168}};
constexpr Rgb kOcean[] = {{3, 4, 94},     {2, 62, 138},   {0, 119, 182},
                          {0, 180, 216},  {144, 224, 239}, {202, 240, 248}};
constexpr Rgb kFire[] = {{0, 0, 0},     {92, 0, 0},    {200, 30, 0},
                         {255, 112, 0}, {255, 200, 0}, {255, 251, 224}};
constexpr Rgb kForest[] = {{11, 42, 20},   {31, 77, 44},   {61, 122, 61},
                           {111, 163, 74}, {181, 201, 106}, {230, 226, 163}};
constexpr Rgb kPastel[] = {{255, 179, 186}, {255, 223, 186}, {255, 255, 186},
                           {186, 255, 201}, {186, 225, 255}, {215, 186, 255}};
constexpr Rgb kNeon[] = {{255, 31, 142}, {179, 0, 255},  {31, 81, 255},
                         {0, 240, 255},  {57, 255, 20},  {250, 255, 0}};
constexpr Rgb kGreyscale[] = {{0, 0, 0}, {255, 255, 255}};

template <std::size_t N>
constexpr Preset Row(const char* name, const Rgb (&stops)[N]) {
    return Preset{name, stops, int(N)};
}

}  // namespace

// File > Presets lists them in this order, under command ids that follow it.
const Preset kPresets[] = {
    Row("rainbow", kRainbow),
    Row("sunset", kSunset),
    Row("ocean", kOcean),
    Row("fire", kFire),
    Row("forest", kForest),
    Row("pastel", kPastel),
    Row("neon", kNeon),
    Row("greyscale", kGreyscale),
    Preset{"random", nullptr, 0},
};
const int kPresetCount = int(sizeof kPresets / sizeof kPresets[0]);

const Preset* FindPreset(std::string_view name) {
    for (const Preset& preset : kPresets)
        if (name == preset.name) return &preset;
    return nullptr;
}

void ApplyPreset(Palette& palette, const Preset& preset, Blend blend) {
    if (!preset.stops) {
        std::uint16_t state = kFirstRandomState;
        RandomFill(palette, state);
        return;
    }
    SpreadStops(palette, preset.stops, preset.stopCount, blend);
}
