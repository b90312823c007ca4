// Tests of the palette model: display order, selected range, display mapping, random fill.
#include "palette/palette.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "support/engine_records.h"
#include "support/app_fixtures.h"

namespace {

// Checks the palette model with numbers worked out by hand: the mapping between entries and
// display positions under a roll, the level and window mapping, and the random fill. Each case
// starts from new Records whose roll table is filled first, as the display mappings depend on it.
// Tests then set roll, level or window directly and must call ComputeDisplayPalette again before
// they look at displayPalette, which does not follow such changes by itself. The random tests
// depend on the generator state that new Records start with, 5, and on the number of bytes drawn
// since.
std::unique_ptr<Records> MakeApp() {
    auto app = std::make_unique<Records>();
    FillRollTable(app->display);
    return app;
}

// Position plus roll reaches at most 255 + 256 = 511, so with every index stored twice such a sum
// is a valid place in the table and needs no wrapping.
TEST(PaletteTest, RollTableHoldsEveryIndexTwice) {
    auto app = MakeApp();
    for (int j = 0; j < 256; ++j) {
        EXPECT_EQ(app->display.rollTable[j], j);
        EXPECT_EQ(app->display.rollTable[j + 256], j);
    }
}

TEST(PaletteTest, EntryAtAndPositionOf) {
    // The entry is position plus roll, modulo 256: at roll 15, position 251 gives 266 - 256 = 10.
    // A roll of 256 is allowed and shows the same order as 0.
    const struct {
        int roll, position, entry;
    } cases[] = {
        {0, 0, 0},     {0, 255, 255}, {1, 0, 1},     {1, 255, 0},   {255, 0, 255},
        {255, 1, 0},   {256, 0, 0},   {256, 255, 255}, {15, 251, 10}, {15, 5, 20},
    };
    for (const auto& c : cases) {
        auto app = MakeApp();
        app->display.roll = c.roll;
        EXPECT_EQ(EntryAt(app->display, c.position), c.entry) << "roll " << c.roll;
        EXPECT_EQ(PositionOf(app->display, c.entry), c.position) << "roll " << c.roll;
    }
}

TEST(PaletteTest, PositionOfInvertsEntryAtForEveryRoll) {
    auto app = MakeApp();
    for (int roll = 0; roll <= 256; ++roll) {
        app->display.roll = roll;
        // Coming back to k for all 256 positions also proves that no two positions share an entry.
        // ASSERT ends the test at the first mismatch instead of reporting up to 65,792 of them.
        for (int k = 0; k < 256; ++k)
            ASSERT_EQ(PositionOf(app->display, EntryAt(app->display, k)), k) << roll;
    }
}

TEST(PaletteTest, SelectedRangeRunsUpwardsWhicheverEndIsPrimary) {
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
        app->selection.primary = c.primary;
        app->selection.secondary = c.secondary;
        app->display.roll = c.roll;
        const PositionRange r = SelectedRange(app->selection, app->display);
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
        app->display.level = c.level;
        app->display.window = c.window;
        // Each value in a different channel of a different entry, so a mix-up shows.
        for (int i = 0; i < 6; ++i) {
            app->edit.palette[i] = Rgb{std::uint8_t(values[i]), 0, 0};
            app->edit.palette[10 + i] = Rgb{0, std::uint8_t(values[i]), 0};
            app->edit.palette[20 + i] = Rgb{0, 0, std::uint8_t(values[i])};
        }
        ComputeDisplayPalette(app->edit.palette, app->display);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(app->display.displayPalette[i].red, c.mapped[i])
                << c.level << "/" << c.window;
            EXPECT_EQ(app->display.displayPalette[10 + i].green, c.mapped[i])
                << c.level << "/" << c.window;
            EXPECT_EQ(app->display.displayPalette[20 + i].blue, c.mapped[i])
                << c.level << "/" << c.window;
            // Green is 0 in these entries, so it has to show the mapped value of 0. Red leaking
            // into green would appear here.
            EXPECT_EQ(app->display.displayPalette[i].green, c.mapped[0]);
        }
    }
}

TEST(PaletteTest, DisplayPaletteIsInDisplayOrder) {
    auto app = MakeApp();
    for (int i = 0; i < 256; ++i) {
        app->edit.palette[i] = Rgb{std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)};
    }
    for (int roll : {0, 1, 100, 255, 256}) {
        app->display.roll = roll;
        ComputeDisplayPalette(app->edit.palette, app->display);
        for (int k = 0; k < 256; ++k) {
            // Level and window keep their starting values, which pass colours through unchanged,
            // so only the order is tested. At roll 100, position 200 shows entry 300 - 256 = 44.
            ASSERT_EQ(app->display.displayPalette[k], app->edit.palette[(k + roll) % 256])
                << roll << " " << k;
        }
    }
}

TEST(PaletteTest, FirstRandomFillAndTheStateAfterIt) {
    auto app = MakeApp();
    ASSERT_EQ(app->edit.lcgState, 5);
    RandomFill(app->edit);
    // Each byte drawn multiplies the state by 5 modulo 65536 and takes its high byte, in the order
    // red, green, blue. From 5 the states 25, 125 and 625 give 0, 0 and 2, which is entry 0.
    const struct {
        int entry;
        Rgb colour;
    } cases[] = {
        {0, {0, 0, 2}},      {1, {12, 61, 49}},    {2, {245, 205, 2}},
        {3, {14, 74, 115}},  {4, {65, 73, 111}},   {5, {46, 233, 145}},
        {255, {176, 116, 68}},
    };
    for (const auto& c : cases) EXPECT_EQ(app->edit.palette[c.entry], c.colour) << c.entry;
    EXPECT_EQ(app->edit.lcgState, 17413);
    RandomFill(app->edit);
    // The second fill goes on from 17413 instead of starting over: 17413 * 5 modulo 65536 is
    // 21529, and its high byte is 84.
    EXPECT_EQ(app->edit.palette[0], (Rgb{84, 164, 54}));
}

TEST(PaletteTest, RandomFillTouchesOnlyThePalette) {
    auto app = MakeApp();
    app->output.backColor = Rgb{1, 2, 3};
    RandomFill(app->edit);
    EXPECT_EQ(app->output.backColor, (Rgb{1, 2, 3}));
    EXPECT_EQ(app->edit.history.undoCount, 0);  // a step is its caller's to record
}

TEST(PaletteTest, GeneratorRepeatsAfter16384Steps) {
    auto app = MakeApp();
    std::set<int> seen;
    for (int i = 0; i < 16384; ++i) {
        NextRandomByte(app->edit);
        seen.insert(app->edit.lcgState);
    }
    EXPECT_EQ(app->edit.lcgState, 5);
    // Starting at 5, every state leaves a remainder of 1 when divided by 4, and there are 16384
    // such values below 65536. The set shows that each one comes up once before the state is 5
    // again.
    EXPECT_EQ(seen.size(), 16384u);
    EXPECT_EQ(NextRandomByte(app->edit), 25 >> 8);
    EXPECT_EQ(app->edit.lcgState, 25);
}

}  // namespace
