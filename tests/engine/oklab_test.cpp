// OKLab: the published reference values, the round trip, the transfer function and the ramp.
#include "palette/oklab.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "palette/stops.h"
#include "support/app_fixtures.h"

namespace {

struct Reference {
    double x, y, z;
    Oklab expected;
};

// The table of XYZ colours and their OKLab values that came with the formulas, given to
// three decimals.
TEST(Oklab, MatchesThePublishedXyzTable) {
    const Reference cases[] = {
        {0.950, 1.000, 1.089, {1.000, 0.000, 0.000}},
        {1.000, 0.000, 0.000, {0.450, 1.236, -0.019}},
        {0.000, 1.000, 0.000, {0.922, -0.671, 0.263}},
        {0.000, 0.000, 1.000, {0.153, -1.415, -0.449}},
    };
    for (const Reference& c : cases) {
        const Oklab got = XyzToOklab(c.x, c.y, c.z);
        EXPECT_NEAR(got.lightness, c.expected.lightness, 0.0005) << c.x << " " << c.y << " " << c.z;
        EXPECT_NEAR(got.a, c.expected.a, 0.0005) << c.x << " " << c.y << " " << c.z;
        EXPECT_NEAR(got.b, c.expected.b, 0.0005) << c.x << " " << c.y << " " << c.z;
    }
}

struct SrgbReference {
    Rgb colour;
    Oklab expected;
};

// The sRGB primaries and white, as the colour-space converters publish them.
TEST(Oklab, MatchesPublishedSrgbValues) {
    const SrgbReference cases[] = {
        {{255, 255, 255}, {1.0, 0.0, 0.0}},
        {{0, 0, 0}, {0.0, 0.0, 0.0}},
        {{255, 0, 0}, {0.62796, 0.22486, 0.12585}},
        {{0, 255, 0}, {0.86644, -0.23389, 0.17950}},
        {{0, 0, 255}, {0.45201, -0.03246, -0.31153}},
        {{255, 255, 0}, {0.96798, -0.07137, 0.19857}},
    };
    for (const SrgbReference& c : cases) {
        const Oklab got = RgbToOklab(c.colour);
        EXPECT_NEAR(got.lightness, c.expected.lightness, 0.0002) << c.colour;
        EXPECT_NEAR(got.a, c.expected.a, 0.0002) << c.colour;
        EXPECT_NEAR(got.b, c.expected.b, 0.0002) << c.colour;
    }
}

TEST(Oklab, CubeRootAgreesWithTheLibraryToTheLastBitsAcrossMagnitudes) {
    const double values[] = {1e-300, 1e-12, 0.0031308, 0.125, 0.5, 0.9999, 1.0, 2.0, 3.375,
                             7.999, 8.0, 1e5, 1e300, -27.0, -0.001};
    for (double x : values) {
        const double root = CubeRoot(x);
        EXPECT_NEAR(root, std::cbrt(x), std::fabs(std::cbrt(x)) * 4e-16) << x;
    }
    EXPECT_EQ(CubeRoot(0.0), 0.0);
    EXPECT_EQ(CubeRoot(27.0), 3.0);
    EXPECT_EQ(CubeRoot(0.125), 0.5);
}

TEST(Oklab, TransferFunctionMatchesTheFormulaAndInvertsOnEveryByte) {
    for (int v = 0; v < 256; ++v) {
        const double encoded = v / 255.0;
        const double formula = encoded <= 0.04045 ? encoded / 12.92
                                                  : std::pow((encoded + 0.055) / 1.055, 2.4);
        const double linear = SrgbToLinear(encoded);
        EXPECT_NEAR(linear, formula, 1e-15) << v;
        EXPECT_NEAR(LinearToSrgb(linear), encoded, 1e-14) << v;
    }
}

TEST(Oklab, EveryByteColourSurvivesTheRoundTrip) {
    // Grey levels and unequal channels across the cube; a channel mix-up in either matrix
    // would move them.
    for (int v = 0; v < 256; v += 3) {
        const Rgb colours[] = {{std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)},
                               {std::uint8_t(v), std::uint8_t(255 - v), std::uint8_t(v / 2)},
                               {std::uint8_t(v / 3), std::uint8_t(v), std::uint8_t(255 - v / 4)}};
        for (const Rgb& c : colours) EXPECT_EQ(OklabToRgb(RgbToOklab(c)), c);
    }
}

TEST(Oklab, ABlueToYellowMidpointIsLighterThanTheRgbOne) {
    Palette rgb{};
    rgb[0] = Rgb{0, 0, 255};
    rgb[254] = Rgb{255, 255, 0};
    Palette perceptual = rgb;
    RampRgb(rgb, 0, 254);
    RampOklab(perceptual, 0, 254);
    // The RGB midpoint is a dull grey; the OKLab one lies halfway between the ends'
    // lightness.
    EXPECT_EQ(rgb[127], (Rgb{127, 127, 128}));
    const double rgbLightness = RgbToOklab(rgb[127]).lightness;
    const double perceptualLightness = RgbToOklab(perceptual[127]).lightness;
    EXPECT_GT(perceptualLightness, rgbLightness + 0.1);
    EXPECT_NEAR(perceptualLightness, (0.45201 + 0.96798) / 2, 0.01);
    // The ends stay exact, and lightness rises along the whole ramp.
    EXPECT_EQ(perceptual[0], (Rgb{0, 0, 255}));
    EXPECT_EQ(perceptual[254], (Rgb{255, 255, 0}));
    for (int i = 1; i <= 254; ++i)
        EXPECT_GE(RgbToOklab(perceptual[i]).lightness, RgbToOklab(perceptual[i - 1]).lightness - 0.004) << i;
}

TEST(Oklab, RampLeavesEverythingOutsideItsRangeAndFillsNothingBetweenNeighbours) {
    Palette palette = AsymmetricPalette();
    const Palette before = palette;
    RampOklab(palette, 40, 41);
    EXPECT_TRUE(SamePalette(palette, before));
    RampOklab(palette, 40, 90);
    for (int i = 0; i < 256; ++i) {
        if (i <= 40 || i >= 90) {
            EXPECT_EQ(palette[i], before[i]) << i;
        }
    }
}

}  // namespace
