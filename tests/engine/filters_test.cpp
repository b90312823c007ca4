// Tests of the whole-palette filters: worked values, wrap-around, snapshots.
#include "palette/filters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "support/engine_records.h"
#include "palette/palette.h"
#include "support/app_fixtures.h"

namespace {

Palette Filled(Rgb c) {
    Palette p{};
    for (Rgb& e : p.entries) e = c;
    return p;
}

// Gives each test a history whose newest step is a marker palette of (7, 7, 7) throughout, unlike
// the palette under edit. After a filter has run, the newest step therefore tells whether it
// recorded one: still the marker if not. The background (1, 2, 3) is a marker of the same kind.
std::unique_ptr<Records> MakeApp(const Palette& palette) {
    auto app = std::make_unique<Records>();
    FillRollTable(app->display);
    app->edit.palette = palette;
    RecordStep(app->edit.history, Filled(Rgb{7, 7, 7}));
    app->output.backColor = Rgb{1, 2, 3};
    return app;
}

// Each channel becomes (previous + 2 * own + next) / 4, rounded down: the neighbours get 255 / 4 =
// 63, the entry itself 510 / 4 = 127.
TEST(FiltersTest, SmoothOneBrightEntry) {
    Palette p{};
    p[10].red = 255;
    auto app = MakeApp(p);
    SmoothPalette(app->edit);
    Palette expected{};
    expected[9].red = 63;
    expected[10].red = 127;
    expected[11].red = 63;
    EXPECT_TRUE(SamePalette(app->edit.palette, expected));
    // The snapshot is of the unfiltered palette.
    EXPECT_TRUE(SamePalette(NewestStep(app->edit), p));
}

// Entries 0 and 255 are neighbours. Entry 0 takes red 2 * 100 / 4 = 50 from itself and blue 200 /
// 4 = 50 from entry 255. SmoothPalette is given only the edit state, so a roll of 128 must not
// move this seam to the middle.
TEST(FiltersTest, SmoothWrapsAroundWhateverTheRoll) {
    Palette p{};
    p[0] = Rgb{100, 0, 0};
    p[255] = Rgb{0, 0, 200};
    for (int roll : {0, 128}) {
        auto app = MakeApp(p);
        app->display.roll = roll;
        SmoothPalette(app->edit);
        EXPECT_EQ(app->edit.palette[0], (Rgb{50, 0, 50})) << roll;
        EXPECT_EQ(app->edit.palette[1], (Rgb{25, 0, 0})) << roll;
        EXPECT_EQ(app->edit.palette[254], (Rgb{0, 0, 50})) << roll;
        EXPECT_EQ(app->edit.palette[255], (Rgb{25, 0, 100})) << roll;
    }
}

TEST(FiltersTest, SmoothReadsOnlyTheUnfilteredPalette) {
    // Each entry from its old neighbours: a ramp of step 4 keeps its inner values.
    Palette p{};
    for (int i = 0; i < 256; ++i) p[i] = Rgb{std::uint8_t(i / 2), 0, std::uint8_t(255 - i / 4)};
    auto app = MakeApp(p);
    SmoothPalette(app->edit);
    // The expected values come from p, which the filter never sees. Smoothing in place would show
    // at entry 1: entry 0 has become red 127 / 4 = 31 through the wrap, which would give (31 + 1)
    // / 4 = 8 instead of (0 + 1) / 4 = 0. The end entries are left out, as i - 1 and i + 1 would
    // leave the palette.
    for (int i = 1; i < 255; ++i) {
        const int red = (p[i - 1].red + p[i + 1].red + 2 * p[i].red) / 4;
        const int blue = (p[i - 1].blue + p[i + 1].blue + 2 * p[i].blue) / 4;
        ASSERT_EQ(app->edit.palette[i], (Rgb{std::uint8_t(red), 0, std::uint8_t(blue)})) << i;
    }
}

// The weights add up to 4, so 4 * v / 4 gives v back and the rounding down loses nothing.
TEST(FiltersTest, SmoothKeepsOneColour) {
    auto app = MakeApp(Filled(Rgb{9, 99, 199}));
    SmoothPalette(app->edit);
    EXPECT_TRUE(SamePalette(app->edit.palette, Filled(Rgb{9, 99, 199})));
}

// The stretches pool all 768 values: the smallest and largest may sit in different
// channels.
TEST(FiltersTest, StretchesWorkedValues) {
    // The pooled range smallest..largest maps to 0..255 (max), 0..85 (lo) or 170..255 (hi),
    // rounded down. For 75 in 50..100, max gives 25 * 255 / 50 = 127 and lo gives 25 * 85 / 50 =
    // 42. A row's from must lie within its range, or it would widen the range itself.
    struct Case {
        const char* name;
        void (*run)(EditedPalette&);
        int smallest, largest;
        int from, to;
    };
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
        // The extremes are planted in green and blue only. A stretch of each channel by itself
        // would fail: with from 75 and largest 100, blue's own range would start at 75 and entry
        // 100 would get 0, not 127.
        p[3].green = std::uint8_t(c.smallest);
        p[200].blue = std::uint8_t(c.largest);
        p[9] = Rgb{std::uint8_t(c.from), std::uint8_t(c.smallest), std::uint8_t(c.largest)};
        auto app = MakeApp(p);
        c.run(app->edit);
        EXPECT_EQ(app->edit.palette[9].red, c.to) << c.name << " " << c.from;
        EXPECT_EQ(app->edit.palette[100].blue, c.to) << c.name << " " << c.from;
    }
}

// Here largest - smallest is 0, so the scaling has nothing to divide by. The result must be the
// low end of each target range: 0, 0 and 170.
TEST(FiltersTest, StretchOfOneValueEverywhere) {
    const struct {
        void (*run)(EditedPalette&);
        Rgb result;
    } cases[] = {{StretchFull, {0, 0, 0}}, {StretchLow, {0, 0, 0}}, {StretchHigh, {170, 170, 170}}};
    for (const auto& c : cases) {
        auto app = MakeApp(Filled(Rgb{77, 77, 77}));
        c.run(app->edit);
        EXPECT_TRUE(SamePalette(app->edit.palette, Filled(c.result))) << c.result;
    }
}

// MapChannelSum adds the three channels and lights one: sums 0 to 255 go to the first channel
// named, 256 to 510 to green less 255, and 511 to 765 to the last channel named less 510. So (200,
// 200, 111), with sum 511, gives pseudo's red 1. Antique keeps red and scales green by 215 / 255
// and blue by 175 / 255, rounded down: 128 gives 107 and 87.
TEST(FiltersTest, ColourMapsWorkedValues) {
    const auto solarize = [](EditedPalette& a) { MapChannelSum(a, Channel::Red, Channel::Blue); };
    const auto pseudo = [](EditedPalette& a) { MapChannelSum(a, Channel::Blue, Channel::Red); };
    const struct {
        const char* name;
        std::function<void(EditedPalette&)> run;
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
        // Each map works on an entry by itself, so one planted entry is enough and the rest of the
        // palette has no part in the expected value.
        p[77] = c.from;
        auto app = MakeApp(p);
        c.run(app->edit);
        EXPECT_EQ(app->edit.palette[77], c.to) << c.name << " of " << c.from;
    }
}

TEST(FiltersTest, NegativeTwiceAndFalseThriceGiveThePaletteBack) {
    auto app = MakeApp(AsymmetricPalette());
    InvertPalette(app->edit);
    // Without this check an inversion that did nothing would pass the next one.
    EXPECT_FALSE(SamePalette(app->edit.palette, AsymmetricPalette()));
    InvertPalette(app->edit);
    EXPECT_TRUE(SamePalette(app->edit.palette, AsymmetricPalette()));
    // Starts from the restored palette. Each turn moves red to green, green to blue and blue to
    // red, so the third brings every channel home.
    for (int i = 0; i < 3; ++i) RotateChannels(app->edit);
    EXPECT_TRUE(SamePalette(app->edit.palette, AsymmetricPalette()));
}

// Only Filter takes its own snapshot; the dispatcher takes the others'. None touches the
// background colour.
TEST(FiltersTest, SnapshotsAndBackground) {
    const struct {
        const char* name;
        std::function<void(EditedPalette&)> run;
        // True where the newest step must be the palette from before the filter, false where it
        // must still be MakeApp's marker.
        bool snapshot;
    } cases[] = {
        {"filter", SmoothPalette, true},
        {"lo", StretchLow, false},
        {"hi", StretchHigh, false},
        {"max", StretchFull, false},
        {"negative", InvertPalette, false},
        {"false", RotateChannels, false},
        {"solarize", [](EditedPalette& a) { MapChannelSum(a, Channel::Red, Channel::Blue); },
         false},
        {"antique", AntiqueTint, false},
    };
    for (const auto& c : cases) {
        auto app = MakeApp(AsymmetricPalette());
        c.run(app->edit);
        EXPECT_TRUE(SamePalette(NewestStep(app->edit),
                                c.snapshot ? AsymmetricPalette() : Filled(Rgb{7, 7, 7})))
            << c.name;
        EXPECT_EQ(app->output.backColor, (Rgb{1, 2, 3})) << c.name;
    }
}

}  // namespace
