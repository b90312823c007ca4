// Tests of the whole-palette filters: worked values, wrap-around, snapshots.
#include "palette/filters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "app_state.h"
#include "palette/palette.h"
#include "support/app_fixtures.h"

namespace {

// Puts a known palette into a fresh app, runs a filter on it and compares the result with values
// worked out by hand or by a plain formula. The filters change the app's palette in place, so each
// case gets an app of its own, except where a filter is repeated on purpose. The undo palette and
// the background start with marker colours, which show whether a filter wrote to them.
Palette Filled(Rgb c) {
    Palette p{};
    for (Rgb& e : p.entries) e = c;
    return p;
}

// Copies the palette into the app, so the caller's own stays unfiltered and can serve as the
// expected snapshot or as the source of expected values.
std::unique_ptr<AppState> MakeApp(const Palette& palette) {
    auto app = std::make_unique<AppState>();
    FillRollTable(*app);
    app->palette = palette;
    // One flat colour that differs from the test palettes, so an undo palette that still holds it
    // was not written by the filter.
    app->undoPalette = Filled(Rgb{7, 7, 7});
    app->backColor = Rgb{1, 2, 3};
    return app;
}

TEST(FiltersTest, SmoothOneBrightEntry) {
    Palette p{};
    p[10].red = 255;
    auto app = MakeApp(p);
    SmoothPalette(*app);
    Palette expected{};
    // Each result is (left + right + 2 * own) / 4, rounded down: 255 / 4 gives 63 for the
    // neighbours and 510 / 4 gives 127 for the entry itself.
    expected[9].red = 63;
    expected[10].red = 127;
    expected[11].red = 63;
    EXPECT_TRUE(SamePalette(app->palette, expected));
    EXPECT_TRUE(SamePalette(app->undoPalette, p));  // the snapshot is of the unfiltered palette
}

TEST(FiltersTest, SmoothWrapsAroundWhateverTheRoll) {
    Palette p{};
    p[0] = Rgb{100, 0, 0};
    p[255] = Rgb{0, 0, 200};
    // Entries 0 and 255 are neighbours by index at both rolls. Entry 0 gets red 2 * 100 / 4 = 50
    // from itself and blue 200 / 4 = 50 from entry 255.
    for (int roll : {0, 128}) {
        auto app = MakeApp(p);
        app->roll = roll;
        SmoothPalette(*app);
        EXPECT_EQ(app->palette[0], (Rgb{50, 0, 50})) << roll;
        EXPECT_EQ(app->palette[1], (Rgb{25, 0, 0})) << roll;
        EXPECT_EQ(app->palette[254], (Rgb{0, 0, 50})) << roll;
        EXPECT_EQ(app->palette[255], (Rgb{25, 0, 100})) << roll;
    }
}

TEST(FiltersTest, SmoothReadsOnlyTheUnfilteredPalette) {
    // Each entry from its old neighbours: a ramp of step 4 keeps its inner values.
    Palette p{};
    for (int i = 0; i < 256; ++i) p[i] = Rgb{std::uint8_t(i / 2), 0, std::uint8_t(255 - i / 4)};
    auto app = MakeApp(p);
    SmoothPalette(*app);
    // The two end entries are left out because their neighbours wrap around, which this formula
    // does not do.
    for (int i = 1; i < 255; ++i) {
        const int red = (p[i - 1].red + p[i + 1].red + 2 * p[i].red) / 4;
        // Reads the local p, which the filter never sees. At i = 4 the blue values are 255, 254
        // and 254, so (255 + 254 + 508) / 4 gives 254.
        const int blue = (p[i - 1].blue + p[i + 1].blue + 2 * p[i].blue) / 4;
        ASSERT_EQ(app->palette[i], (Rgb{std::uint8_t(red), 0, std::uint8_t(blue)})) << i;
    }
}

// The weights add up to 4, so a flat palette loses nothing to the division: (9 + 9 + 18) / 4 is 9
// again.
TEST(FiltersTest, SmoothKeepsOneColour) {
    auto app = MakeApp(Filled(Rgb{9, 99, 199}));
    SmoothPalette(*app);
    EXPECT_TRUE(SamePalette(app->palette, Filled(Rgb{9, 99, 199})));
}

// The stretches pool all 768 values: the smallest and largest may sit in different
// channels.
TEST(FiltersTest, StretchesWorkedValues) {
    struct Case {
        const char* name;
        void (*run)(AppState&);
        int smallest, largest;
        // The from value must lie between smallest and largest, or it would itself become an
        // extreme and change the scale.
        int from, to;
    };
    // Full maps the range to 0..255, low to 0..85 and high to 170..255, rounding down. With
    // 50..100, 75 becomes 25 * 255 / 50 = 127 in full and 25 * 85 / 50 = 42 in low; with 0..255,
    // 100 becomes 170 + 33 = 203 in high.
    const Case cases[] = {
        {"max", StretchFull, 0, 255, 100, 100},
        {"max", StretchFull, 50, 100, 75, 127},
        {"max", StretchFull, 50, 100, 100, 255},
        {"max", StretchFull, 50, 100, 50, 0},
        {"lo", StretchLow, 0, 255, 255, 85},
        {"lo", StretchLow, 0, 255, 100, 33},
        {"lo", StretchLow, 50, 100, 75, 42},
        {"hi", StretchHigh, 0, 255, 255, 255},
        {"hi", StretchHigh, 0, 255, 100, 203},
        {"hi", StretchHigh, 0, 255, 0, 170},
    };
    for (const Case& c : cases) {
        Palette p = Filled(Rgb{std::uint8_t(c.from), std::uint8_t(c.from), std::uint8_t(c.from)});
        // The extremes go into different channels of different entries, so a stretch that scaled
        // each channel by itself would give other results.
        p[3].green = std::uint8_t(c.smallest);
        p[200].blue = std::uint8_t(c.largest);
        p[9] = Rgb{std::uint8_t(c.from), std::uint8_t(c.smallest), std::uint8_t(c.largest)};
        auto app = MakeApp(p);
        c.run(*app);
        EXPECT_EQ(app->palette[9].red, c.to) << c.name << " " << c.from;
        // An entry without extremes must be scaled by the same pooled range as entry 9.
        EXPECT_EQ(app->palette[100].blue, c.to) << c.name << " " << c.from;
    }
}

// With smallest equal to largest the range has no width to divide by; each stretch must then give
// the bottom of its target range.
TEST(FiltersTest, StretchOfOneValueEverywhere) {
    const struct {
        void (*run)(AppState&);
        Rgb result;
    } cases[] = {{StretchFull, {0, 0, 0}}, {StretchLow, {0, 0, 0}}, {StretchHigh, {170, 170, 170}}};
    for (const auto& c : cases) {
        auto app = MakeApp(Filled(Rgb{77, 77, 77}));
        c.run(*app);
        EXPECT_TRUE(SamePalette(app->palette, Filled(c.result))) << c.result;
    }
}

TEST(FiltersTest, ColourMapsWorkedValues) {
    // The sum of the three channels picks one channel to light: up to 255 the first one named,
    // from 256 to 510 green with 255 taken off, above that the last one named with 510 taken off.
    // So {128, 128, 0} sums to 256 and gives green 1, while {255, 255, 1} sums to 511 and gives 1
    // in the last.
    const auto solarize = [](AppState& a) { MapChannelSum(a, Channel::Red, Channel::Blue); };
    const auto pseudo = [](AppState& a) { MapChannelSum(a, Channel::Blue, Channel::Red); };
    const struct {
        const char* name;
        std::function<void(AppState&)> run;
        Rgb from, to;
    } cases[] = {
        {"solarize", solarize, {255, 0, 0}, {255, 0, 0}},
        {"solarize", solarize, {128, 128, 0}, {0, 1, 0}},
        {"solarize", solarize, {255, 255, 0}, {0, 255, 0}},
        {"solarize", solarize, {255, 255, 1}, {0, 0, 1}},
        {"solarize", solarize, {255, 255, 255}, {0, 0, 255}},
        {"solarize", solarize, {0, 0, 0}, {0, 0, 0}},
        {"solarize", solarize, {10, 20, 30}, {60, 0, 0}},
        {"pseudo", pseudo, {255, 255, 255}, {255, 0, 0}},
        {"pseudo", pseudo, {100, 100, 55}, {0, 0, 255}},
        {"pseudo", pseudo, {100, 100, 56}, {0, 1, 0}},
        {"pseudo", pseudo, {200, 200, 111}, {1, 0, 0}},
        {"antique", AntiqueTint, {255, 255, 255}, {255, 215, 175}},
        {"antique", AntiqueTint, {100, 100, 100}, {100, 84, 68}},
        {"antique", AntiqueTint, {128, 128, 128}, {128, 107, 87}},
        {"antique", AntiqueTint, {0, 255, 0}, {0, 215, 0}},
        {"negative", InvertPalette, {0, 100, 255}, {255, 155, 0}},
        {"false", RotateChannels, {1, 2, 3}, {3, 1, 2}},
    };
    for (const auto& c : cases) {
        Palette p = AsymmetricPalette();
        // These filters are checked on one entry, as its result depends on its own colour alone.
        p[77] = c.from;
        auto app = MakeApp(p);
        c.run(*app);
        EXPECT_EQ(app->palette[77], c.to) << c.name << " of " << c.from;
    }
}

TEST(FiltersTest, NegativeTwiceAndFalseThriceGiveThePaletteBack) {
    auto app = MakeApp(AsymmetricPalette());
    InvertPalette(*app);
    // Without this check, an inversion that did nothing would pass the next one.
    EXPECT_FALSE(SamePalette(app->palette, AsymmetricPalette()));
    InvertPalette(*app);
    EXPECT_TRUE(SamePalette(app->palette, AsymmetricPalette()));
    // The double inversion has restored the palette, so the rotations start from the original: {1,
    // 2, 3} goes to {3, 1, 2}, {2, 3, 1} and back.
    for (int i = 0; i < 3; ++i) RotateChannels(*app);
    EXPECT_TRUE(SamePalette(app->palette, AsymmetricPalette()));
}

// Only Filter takes its own snapshot; the dispatcher takes the others'. None touches the
// background colour.
TEST(FiltersTest, SnapshotsAndBackground) {
    const struct {
        const char* name;
        std::function<void(AppState&)> run;
        bool snapshot;
    } cases[] = {
        {"filter", SmoothPalette, true},
        {"lo", StretchLow, false},
        {"hi", StretchHigh, false},
        {"max", StretchFull, false},
        {"negative", InvertPalette, false},
        {"false", RotateChannels, false},
        {"solarize", [](AppState& a) { MapChannelSum(a, Channel::Red, Channel::Blue); }, false},
        {"antique", AntiqueTint, false},
    };
    for (const auto& c : cases) {
        auto app = MakeApp(AsymmetricPalette());
        c.run(*app);
        // A snapshot must equal the palette from before the filter ran; otherwise the marker
        // colour from MakeApp must still be there.
        EXPECT_TRUE(SamePalette(app->undoPalette, c.snapshot ? AsymmetricPalette() : Filled(Rgb{7, 7, 7})))
            << c.name;
        EXPECT_EQ(app->backColor, (Rgb{1, 2, 3})) << c.name;
    }
}

}  // namespace
