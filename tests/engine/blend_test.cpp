// The blends: hue paths, achromatic ends, the elementary functions, and OKLCH's gamut
// mapping against values an independent implementation computed.
#include "palette/blend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "support/app_fixtures.h"

namespace {

TEST(HueDifference, EachPathKeepsTheDifferenceInItsInterval) {
    struct Case {
        HuePath path;
        double first, second, difference;
    };
    const Case cases[] = {
        // shorter: [-180, 180]; a half turn stays as it is in either direction
        {HuePath::Shorter, 10, 350, -20}, {HuePath::Shorter, 350, 10, 20},
        {HuePath::Shorter, 0, 180, 180}, {HuePath::Shorter, 180, 0, -180},
        {HuePath::Shorter, 30, 200, 170}, {HuePath::Shorter, 30, 220, -170},
        {HuePath::Shorter, 0, 359.5, -0.5}, {HuePath::Shorter, 90, 90, 0},
        // longer: 0 or [180, 360) in magnitude, the other way round the circle
        {HuePath::Longer, 10, 350, 340}, {HuePath::Longer, 350, 10, -340},
        {HuePath::Longer, 0, 180, 180}, {HuePath::Longer, 180, 0, -180},
        {HuePath::Longer, 30, 200, -190}, {HuePath::Longer, 30, 220, 190},
        {HuePath::Longer, 0, 359.5, 359.5}, {HuePath::Longer, 90, 90, 0},
        // increasing: [0, 360)
        {HuePath::Increasing, 10, 350, 340}, {HuePath::Increasing, 350, 10, 20},
        {HuePath::Increasing, 0, 359.5, 359.5}, {HuePath::Increasing, 359.5, 0, 0.5},
        {HuePath::Increasing, 90, 90, 0},
        // decreasing: (-360, 0]
        {HuePath::Decreasing, 10, 350, -20}, {HuePath::Decreasing, 350, 10, -340},
        {HuePath::Decreasing, 0, 359.5, -0.5}, {HuePath::Decreasing, 359.5, 0, -359.5},
        {HuePath::Decreasing, 90, 90, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HueDifference(c.first, c.second, c.path), c.difference)
            << int(c.path) << ": " << c.first << " to " << c.second;
    }
}

TEST(BlendColours, HslAndHsvTakeTheShorterWayAndAnAchromaticEndKeepsTheOtherHue) {
    struct Case {
        Blend blend;
        Rgb from, to;
        Rgb middle;
    };
    const Case cases[] = {
        // Hues 0 and 240: the shorter way runs down through magenta (300).
        {Blend::Hsl, {255, 0, 0}, {0, 0, 255}, {255, 0, 255}},
        {Blend::Hsv, {255, 0, 0}, {0, 0, 255}, {255, 0, 255}},
        {Blend::Hsl, {0, 0, 255}, {255, 0, 0}, {255, 0, 255}},
        // White has no hue: red's is kept, so the middle is a pale red, not a grey or green.
        {Blend::Hsl, {255, 0, 0}, {255, 255, 255}, {223, 159, 159}},  // hsl(0 50% 75%)
        {Blend::Hsv, {255, 0, 0}, {255, 255, 255}, {255, 128, 128}},  // hsv(0 50% 100%)
        // Black has no hue either; its saturation still blends, to hsv(120 50% 50%).
        {Blend::Hsv, {0, 0, 0}, {0, 255, 0}, {64, 128, 64}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlendColours(c.from, c.to, 0.5, c.blend), c.middle) << BlendName(c.blend);
}

double HueOf(Rgb colour) { return OklabToOklch(RgbToOklab(colour)).hue; }

double AngleBetween(double a, double b) {
    const double d = std::fabs(a - b);
    return d > 180 ? 360 - d : d;
}

TEST(BlendColours, OklchGoesTheWayItsPathSaysAndAGreyEndTakesTheOtherHue) {
    // Red (hue 29.2) to blue (264.1): the short way is down through magenta, the long way
    // up through yellow and green.
    const Rgb red{255, 0, 0}, blue{0, 0, 255};
    const double from = HueOf(red), to = HueOf(blue);
    const double down = from - (360 - (to - from)) / 2 + 360;
    const double up = from + (to - from) / 2;
    struct Case {
        Blend blend;
        double hue;
    };
    for (const Case& c : {Case{Blend::Oklch, down}, Case{Blend::OklchDecreasing, down},
                          Case{Blend::OklchLonger, up}, Case{Blend::OklchIncreasing, up}}) {
        // Clipping within the just noticeable difference may move a hue a few degrees.
        const Rgb middle = BlendColours(red, blue, 0.5, c.blend);
        EXPECT_LT(AngleBetween(HueOf(middle), c.hue), 6.0) << BlendName(c.blend) << " " << middle;
    }
    // Every path agrees when one end is grey: its hue is the other's, and no path goes round.
    for (const Rgb grey : {Rgb{255, 255, 255}, Rgb{128, 128, 128}, Rgb{0, 0, 0}}) {
        const Rgb shorter = BlendColours(blue, grey, 0.5, Blend::Oklch);
        EXPECT_LT(AngleBetween(HueOf(shorter), to), 3.0) << grey;
        for (Blend b : {Blend::OklchLonger, Blend::OklchIncreasing, Blend::OklchDecreasing}) {
            EXPECT_EQ(BlendColours(blue, grey, 0.5, b), shorter) << BlendName(b) << grey;
            EXPECT_EQ(BlendColours(grey, blue, 0.5, b), BlendColours(grey, blue, 0.5, Blend::Oklch))
                << BlendName(b) << grey;
        }
    }
}

TEST(ElementaryFunctions, MatchTheLibrarysWithinAFewUnitsInTheLastPlace) {
    for (int k = 0; k < 720; ++k) {
        const double degrees = k * 0.5 + 0.123;
        const double radians = degrees * 3.14159265358979323846 / 180.0;
        const Oklab lab = OklchToOklab(Oklch{0.5, 1.0, degrees});
        EXPECT_NEAR(lab.a, std::cos(radians), 1e-14) << degrees;
        EXPECT_NEAR(lab.b, std::sin(radians), 1e-14) << degrees;
        const Oklch back = OklabToOklch(Oklab{0.5, 0.3 * std::cos(radians), 0.3 * std::sin(radians)});
        EXPECT_NEAR(back.hue, degrees, 1e-11) << degrees;
        EXPECT_NEAR(back.chroma, 0.3, 1e-15);
    }
    EXPECT_EQ(OklabToOklch(Oklab{0.5, 0.0, 0.0}).hue, 0.0);
    for (double x : {1e-9, 0.001, 0.25, 0.5, 0.70710678, 0.9999, 1.0, 2.0, 1234.5}) {
        EXPECT_NEAR(NaturalLog(x), std::log(x), 1e-14 * (1 + std::fabs(std::log(x)))) << x;
        for (double y : {-3.7, -1.0, 0.3, 1.0, 2.4})
            EXPECT_NEAR(Power(x, y), std::pow(x, y), 1e-13 * std::pow(x, y)) << x << "^" << y;
    }
    EXPECT_EQ(Power(0.0, 2.0), 0.0);
}

TEST(OklchToRgb, MapsIntoTheGamutAsTheReferenceImplementationDoes) {
    // Made by tests/engine/fixtures/oklch_gamut_reference.py; its own trigonometry and
    // powers may round a channel on the other side of a half, never by more than one.
    std::ifstream file(MIRVO_SOURCE_DIR "/tests/engine/fixtures/oklch_gamut.txt");
    ASSERT_TRUE(file) << "the fixture is missing";
    std::string line;
    int colours = 0, exact = 0;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        double l = 0, c = 0, h = 0;
        int r = 0, g = 0, b = 0;
        ASSERT_TRUE(fields >> l >> c >> h >> r >> g >> b) << line;
        const Rgb got = OklchToRgb(Oklch{l, c, h});
        EXPECT_LE(std::abs(got.red - r), 1) << line << " gave " << got;
        EXPECT_LE(std::abs(got.green - g), 1) << line << " gave " << got;
        EXPECT_LE(std::abs(got.blue - b), 1) << line << " gave " << got;
        exact += got == Rgb{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)};
        ++colours;
    }
    EXPECT_GT(colours, 300);
    EXPECT_GE(exact, colours * 98 / 100);
}

TEST(OklchToRgb, KeepsHueAndLightnessWhereClippingWouldNot) {
    // A vivid blue-violet far outside sRGB: clipping each channel lands on a colour of
    // another hue; reducing chroma keeps the hue within rounding.
    const Oklch wanted{0.5, 0.4, 280};
    const Rgb mapped = OklchToRgb(wanted);
    EXPECT_LT(AngleBetween(HueOf(mapped), 280), 2.0) << mapped;
    EXPECT_NEAR(RgbToOklab(mapped).lightness, 0.5, 0.02) << mapped;
    EXPECT_EQ(OklchToRgb(Oklch{1.2, 0.3, 40}), (Rgb{255, 255, 255}));
    EXPECT_EQ(OklchToRgb(Oklch{-0.1, 0.3, 40}), (Rgb{0, 0, 0}));
    // An sRGB colour comes back as itself.
    for (const Rgb c : {Rgb{255, 0, 0}, Rgb{0, 255, 0}, Rgb{0, 0, 255}, Rgb{12, 200, 77}})
        EXPECT_EQ(OklchToRgb(OklabToOklch(RgbToOklab(c))), c);
}

}  // namespace
