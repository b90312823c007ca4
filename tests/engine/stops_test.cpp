// Gradient stops and the presets built from them: positions, the joins, the table.
#include "palette/stops.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "palette/blend.h"
#include "palette/oklab.h"
#include "palette/presets.h"
#include "palette/range_ops.h"
#include "support/app_fixtures.h"

namespace {

TEST(StopPosition, PlacesStopsEvenlyWithHalvesRoundedUp) {
    struct Case {
        int count;
        std::vector<int> positions;
    };
    const Case cases[] = {
        {2, {0, 255}},
        {3, {0, 128, 255}},          // 127.5 rounds up
        {4, {0, 85, 170, 255}},
        {5, {0, 64, 128, 191, 255}},  // 63.75, 127.5, 191.25
        {7, {0, 43, 85, 128, 170, 213, 255}},
        {16, {0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255}},
    };
    // The exact positions are i * 255 / (count - 1): for 7 stops, stop 1 lies at 42.5 and goes to
    // 43, and stop 5 at 212.5 goes to 213.
    for (const Case& c : cases) {
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(StopPosition(i, c.count), c.positions[i]) << i << " of " << c.count;
    }
    // With as many stops as entries the step is exactly 1, so each stop must land on its own entry
    // with no rounding.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(StopPosition(i, 256), i);
    // 255 stops: every step is 1 + 1/254, so exactly one gap holds no entry between.
    EXPECT_EQ(StopPosition(127, 255), 128);
}

TEST(SpreadStops, JoinsNeighbouringStopsWithSpreadsRamp) {
    const Rgb stops[] = {{255, 0, 0}, {0, 10, 200}, {30, 255, 7}};
    Palette palette = AsymmetricPalette();
    SpreadStops(palette, stops, 3, Blend::Rgb);
    // The same as placing the stops by hand and pressing Spread on each pair.
    Palette expected = AsymmetricPalette();
    expected[0] = stops[0];
    expected[128] = stops[1];
    expected[255] = stops[2];
    RampRgb(expected, 0, 128);
    RampRgb(expected, 128, 255);
    EXPECT_TRUE(SamePalette(palette, expected));
    EXPECT_EQ(palette[64], (Rgb{128, 5, 100}));
}

TEST(SpreadStops, PerceptualKeepsTheStopsExactAndRampsInOklab) {
    const Rgb stops[] = {{0, 0, 255}, {255, 255, 0}};
    Palette palette{};
    SpreadStops(palette, stops, 2, Blend::Oklab);
    Palette expected{};
    expected[0] = stops[0];
    expected[255] = stops[1];
    RampOklab(expected, 0, 255);
    EXPECT_TRUE(SamePalette(palette, expected));
    EXPECT_EQ(palette[0], stops[0]);
    EXPECT_EQ(palette[255], stops[1]);
}

TEST(SpreadStops, OneColourFillsTheWholePaletteAndExtraStopsAreCut) {
    Palette palette = AsymmetricPalette();
    const Rgb one[] = {{9, 99, 199}};
    SpreadStops(palette, one, 1, Blend::Rgb);
    for (const Rgb& entry : palette.entries) EXPECT_EQ(entry, one[0]);

    std::vector<Rgb> many(300);
    for (int i = 0; i < 300; ++i) many[i] = Rgb{std::uint8_t(i), std::uint8_t(i / 2), 7};
    SpreadStops(palette, many.data(), 300, Blend::Rgb);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(palette[i], many[i]) << i;
}

// FNV-1a over the 768 bytes: the Windows scenarios pin the same figures, so that both
// builds are held to the same palettes bit for bit.
std::uint32_t Fingerprint(const Palette& palette) {
    std::uint32_t hash = 2166136261u;
    // The hash reads the palette as it lies in memory, so a new field, padding or another channel
    // order changes every fingerprint even if the colours stay the same.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&palette);
    for (std::size_t i = 0; i < sizeof palette; ++i) hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

TEST(Presets, EachStartsAndEndsAtItsStopsInBothRamps) {
    for (int k = 0; k < kPresetCount; ++k) {
        const Preset& preset = kPresets[k];
        if (!preset.stops) continue;
        for (Blend blend : {Blend::Rgb, Blend::Oklab}) {
            Palette palette = AsymmetricPalette();
            ApplyPreset(palette, preset, blend);
            for (int i = 0; i < preset.stopCount; ++i)
                EXPECT_EQ(palette[StopPosition(i, preset.stopCount)], preset.stops[i])
                    << preset.name << " stop " << i;
        }
    }
}

TEST(Presets, RandomIsTheFirstRandomFill) {
    Records app;
    RandomFill(app.edit);
    Palette palette = AsymmetricPalette();
    const Preset* random = FindPreset("random");
    ASSERT_NE(random, nullptr);
    ApplyPreset(palette, *random, Blend::Oklab);
    EXPECT_TRUE(SamePalette(palette, app.edit.palette));
    // The generator of a running program is not touched by it.
    Records after;
    after.edit.lcgState = 1234;
    ApplyPreset(after.edit.palette, *random, Blend::Rgb);
    EXPECT_EQ(after.edit.lcgState, 1234);
}

TEST(Presets, NamesAreFoundExactly) {
    const char* names[] = {"rainbow", "sunset", "ocean", "fire", "forest",
                           "pastel", "neon", "greyscale", "random"};
    // This stops the test on a mismatch, because the loop below indexes names up to kPresetCount.
    ASSERT_EQ(kPresetCount, int(std::size(names)));
    for (int k = 0; k < kPresetCount; ++k) {
        EXPECT_STREQ(kPresets[k].name, names[k]);
        // Compares addresses: the result must point into kPresets, not at a copy.
        EXPECT_EQ(FindPreset(names[k]), &kPresets[k]);
    }
    // Near misses in case, trailing space, spelling and length: "rand" is only a prefix of
    // "random".
    for (const char* name : {"", "Rainbow", "rainbow ", "grayscale", "rand"})
        EXPECT_EQ(FindPreset(name), nullptr) << name;
}

TEST(Presets, GreyscaleIsAnEvenGreyRampInRgbAndPerceptuallyEvenInOklab) {
    const Preset& grey = *FindPreset("greyscale");
    Palette rgb{}, perceptual{};
    ApplyPreset(rgb, grey, Blend::Rgb);
    ApplyPreset(perceptual, grey, Blend::Oklab);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(rgb[i], (Rgb{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)}));
    // OKLab's lightness is even along the ramp, so the encoded middle grey sits well below
    // the RGB one, and it stays a grey.
    EXPECT_LT(perceptual[128].red, 110);
    EXPECT_EQ(perceptual[128].red, perceptual[128].green);
    EXPECT_EQ(perceptual[128].green, perceptual[128].blue);
    EXPECT_NEAR(RgbToOklab(perceptual[128]).lightness, 128.0 / 255.0, 0.006);
}

TEST(Presets, FingerprintsThatTheWindowsBuildMatches) {
    struct Case {
        const char* name;
        Blend blend;
        std::uint32_t fingerprint;
    };
    const Case cases[] = {
        {"rainbow", Blend::Rgb, 2102886055u},
        {"ocean", Blend::Oklab, 3144705492u},
        {"sunset", Blend::Oklab, 3434933653u},
    };
    for (const Case& c : cases) {
        Palette palette{};
        ApplyPreset(palette, *FindPreset(c.name), c.blend);
        EXPECT_EQ(Fingerprint(palette), c.fingerprint) << c.name << (c.blend == Blend::Oklab ? " in OKLab" : "");
    }
}

TEST(SpreadStops, EachBlendsFingerprintIsTheSameOnEveryBuild) {
    // Unequal channels and a grey, so that every path and the achromatic rule are used.
    // Hue steps of both signs, so that each path differs from the others.
    const Rgb stops[] = {{232, 20, 22}, {250, 235, 54}, {72, 125, 231}, {20, 200, 190},
                         {128, 128, 128}, {20, 90, 40}};
    struct Case {
        Blend blend;
        std::uint32_t fingerprint;
    };
    const Case cases[] = {
        {Blend::Rgb, 2320864339u},         {Blend::Oklab, 1689803539u},
        {Blend::Oklch, 1992491778u},       {Blend::OklchLonger, 1696526474u},
        {Blend::OklchIncreasing, 836588699u}, {Blend::OklchDecreasing, 2848749935u},
        {Blend::Hsl, 3075452223u},         {Blend::Hsv, 1550947743u},
    };
    for (const Case& c : cases) {
        Palette palette{};
        SpreadStops(palette, stops, 6, c.blend);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(palette[StopPosition(i, 6)], stops[i]) << BlendName(c.blend);
        EXPECT_EQ(Fingerprint(palette), c.fingerprint) << BlendName(c.blend);
    }
}

}  // namespace
