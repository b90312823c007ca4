// Tests of the palette model: display order, selected range, display mapping, random fill.
#include "palette/palette.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "app_state.h"
#include "support/app_fixtures.h"

namespace {

// Fills the roll table as part of the setup, so each test starts with an app whose table is ready
// for looking up entries by position.
std::unique_ptr<AppState> MakeApp() {
    auto app = std::make_unique<AppState>();
    FillRollTable(*app);
    return app;
}

TEST(PaletteTest, RollTableHoldsEveryIndexTwice) {
    auto app = MakeApp();
    for (int j = 0; j < 256; ++j) {
        EXPECT_EQ(app->rollTable[j], j);
        // The second copy gives a slot to any sum of position and roll up to 255 + 256 = 511, so
        // such a sum needs no wrapping.
        EXPECT_EQ(app->rollTable[j + 256], j);
    }
}

TEST(PaletteTest, EntryAtAndPositionOf) {
    // The entry is (position + roll) modulo 256. With roll 15, position 251 gives 266 - 256 =
    // entry 10; the other way, entry 10 gives 10 - 15 = -5, which wraps to 251.
    const struct {
        int roll, position, entry;
    } cases[] = {
        {0, 0, 0},     {0, 255, 255}, {1, 0, 1},     {1, 255, 0},   {255, 0, 255},
        {255, 1, 0},   {256, 0, 0},   {256, 255, 255}, {15, 251, 10}, {15, 5, 20},
    };
    for (const auto& c : cases) {
        auto app = MakeApp();
        app->roll = c.roll;
        EXPECT_EQ(EntryAt(*app, c.position), c.entry) << "roll " << c.roll;
        EXPECT_EQ(PositionOf(*app, c.entry), c.position) << "roll " << c.roll;
    }
}

TEST(PaletteTest, PositionOfInvertsEntryAtForEveryRoll) {
    auto app = MakeApp();
    // A roll of 256 is a legal value and shows the same order as 0, so the loop includes it.
    for (int roll = 0; roll <= 256; ++roll) {
        app->roll = roll;
        for (int k = 0; k < 256; ++k) ASSERT_EQ(PositionOf(*app, EntryAt(*app, k)), k) << roll;
    }
}

TEST(PaletteTest, SelectedRangeRunsUpwardsWhicheverEndIsPrimary) {
    // The ends are entry numbers, while the range is in display positions. With roll 15, entry 10
    // stands at 251 and entry 20 at 5, so the range is 5 to 251 whichever end is primary.
    const struct {
        int primary, secondary, roll, low, high;
    } cases[] = {
        {10, 20, 15, 5, 251},
        {20, 10, 15, 5, 251},
        {0, 255, 0, 0, 255},
        {255, 0, 0, 0, 255},
        {0, 255, 1, 254, 255},
        {7, 8, 256, 7, 8},
    };
    for (const auto& c : cases) {
        auto app = MakeApp();
        app->primary = c.primary;
        app->secondary = c.secondary;
        app->roll = c.roll;
        const PositionRange r = SelectedRange(*app);
        EXPECT_EQ(r.low, c.low) << c.primary << " " << c.secondary << " roll " << c.roll;
        EXPECT_EQ(r.high, c.high) << c.primary << " " << c.secondary << " roll " << c.roll;
    }
}

TEST(PaletteTest, ClampChannel) {
    const int cases[][2] = {{-100000, 0}, {-1, 0}, {0, 0}, {1, 1}, {254, 254}, {255, 255},
                            {256, 255}, {100000, 255}};
    for (const auto& c : cases) EXPECT_EQ(ClampChannel(c[0]), c[1]) << c[0];
}

TEST(PaletteTest, DisplayMappingWorkedValues) {
    // The values fit level + span * value / 255 with span = (255 - level) * window / 255, both
    // divisions rounding down. For level 64 and window 128 the span is 191 * 128 / 255 = 95, so
    // 128 maps to 64 + 47 = 111. Rounding once at the end would give 112.
    const struct {
        int level, window;
        int mapped[6];  // of the channel values 0, 1, 100, 128, 254, 255
    } cases[] = {
        {0, 255, {0, 1, 100, 128, 254, 255}},
        {64, 128, {64, 64, 101, 111, 158, 159}},
        {100, 200, {100, 100, 147, 160, 220, 221}},
        {0, 0, {0, 0, 0, 0, 0, 0}},
        {255, 255, {255, 255, 255, 255, 255, 255}},
        {255, 0, {255, 255, 255, 255, 255, 255}},
    };
    const int values[6] = {0, 1, 100, 128, 254, 255};
    for (const auto& c : cases) {
        auto app = MakeApp();
        app->level = c.level;
        app->window = c.window;
        // Each value in a different channel of a different entry, so a mix-up shows.
        for (int i = 0; i < 6; ++i) {
            app->palette[i] = Rgb{std::uint8_t(values[i]), 0, 0};
            app->palette[10 + i] = Rgb{0, std::uint8_t(values[i]), 0};
            app->palette[20 + i] = Rgb{0, 0, std::uint8_t(values[i])};
        }
        ComputeDisplayPalette(*app);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(app->displayPalette[i].red, c.mapped[i]) << c.level << "/" << c.window;
            EXPECT_EQ(app->displayPalette[10 + i].green, c.mapped[i]) << c.level << "/" << c.window;
            EXPECT_EQ(app->displayPalette[20 + i].blue, c.mapped[i]) << c.level << "/" << c.window;
            // The green of these entries is 0, which maps to the level itself, so a channel left
            // at zero must be mapped too.
            EXPECT_EQ(app->displayPalette[i].green, c.mapped[0]);
        }
    }
}

TEST(PaletteTest, DisplayPaletteIsInDisplayOrder) {
    auto app = MakeApp();
    for (int i = 0; i < 256; ++i) {
        // Red equals the entry number, so each colour is unique and a wrong order cannot pass.
        app->palette[i] = Rgb{std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)};
    }
    for (int roll : {0, 1, 100, 255, 256}) {
        app->roll = roll;
        ComputeDisplayPalette(*app);
        for (int k = 0; k < 256; ++k) {
            ASSERT_EQ(app->displayPalette[k], app->palette[(k + roll) % 256]) << roll << " " << k;
        }
    }
}

TEST(PaletteTest, FirstRandomFillAndTheStateAfterIt) {
    auto app = MakeApp();
    // The colours below hold for a generator that starts at 5, so another start stops the test
    // here.
    ASSERT_EQ(app->lcgState, 5);
    RandomFill(*app);
    // The states fit multiplying by 5 modulo 65536, each giving its high byte. From 5 come 25, 125
    // and 625, so entry 0 is 0, 0, 2; then 3125, 15625 and 12589 give 12, 61, 49.
    const struct {
        int entry;
        Rgb colour;
    } cases[] = {
        {0, {0, 0, 2}},      {1, {12, 61, 49}},    {2, {245, 205, 2}},
        {3, {14, 74, 115}},  {4, {65, 73, 111}},   {5, {46, 233, 145}},
        {255, {176, 116, 68}},
    };
    for (const auto& c : cases) EXPECT_EQ(app->palette[c.entry], c.colour) << c.entry;
    // The state after 768 steps is 17413, whose high byte 68 is the blue of entry 255. The next
    // fill goes on from there: 17413 * 5 leaves 21529, and its high byte is 84.
    EXPECT_EQ(app->lcgState, 17413);
    RandomFill(*app);
    EXPECT_EQ(app->palette[0], (Rgb{84, 164, 54}));
}

TEST(PaletteTest, RandomFillTouchesOnlyThePalette) {
    auto app = MakeApp();
    // Both fields get values of their own first, so a fill that ran into them would show.
    app->backColor = Rgb{1, 2, 3};
    app->undoPalette[9] = Rgb{4, 5, 6};
    RandomFill(*app);
    EXPECT_EQ(app->backColor, (Rgb{1, 2, 3}));
    EXPECT_EQ(app->undoPalette[9], (Rgb{4, 5, 6}));
}

TEST(PaletteTest, GeneratorRepeatsAfter16384Steps) {
    auto app = MakeApp();
    std::set<int> seen;
    for (int i = 0; i < 16384; ++i) {
        NextRandomByte(*app);
        seen.insert(app->lcgState);
    }
    EXPECT_EQ(app->lcgState, 5);
    // Coming back to 5 would also fit a shorter cycle that divides 16384; as many different states
    // as steps rules that out.
    EXPECT_EQ(seen.size(), 16384u);
    // The first step after the full cycle repeats the very first one: state 25, whose high byte is
    // 0.
    EXPECT_EQ(NextRandomByte(*app), 25 >> 8);
    EXPECT_EQ(app->lcgState, 25);
}

}  // namespace
