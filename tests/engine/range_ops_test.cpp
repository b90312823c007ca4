// Tests of the range operations and the one-level undo: ramps, roll, snapshots.
#include "palette/range_ops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "support/engine_records.h"
#include "palette/oklab.h"
#include "palette/palette.h"
#include "palette/stops.h"
#include "support/app_fixtures.h"

namespace {

// Something neither the palette nor any result of the operations equals.
Palette Marker() {
    Palette p{};
    for (int i = 0; i < 256; ++i) p[i] = Rgb{7, 7, std::uint8_t(i)};
    return p;
}

// Builds a state whose history holds exactly one step, the Marker palette, while the live palette
// is AsymmetricPalette(). NewestStep therefore tells the two outcomes apart: still Marker() means
// the operation recorded nothing, anything else is the snapshot it took. The arguments are entry
// numbers, primary first, not display positions.
std::unique_ptr<Records> MakeApp(int primary, int secondary, int roll = 0) {
    auto app = std::make_unique<Records>();
    FillRollTable(app->display);
    app->edit.palette = AsymmetricPalette();
    RecordStep(app->edit.history, Marker());
    app->selection.primary = primary;
    app->selection.secondary = secondary;
    app->display.roll = roll;
    return app;
}

TEST(RangeOpsTest, SpreadSlopeIsSinglePrecisionAndTruncatesTowardZero) {
    auto app = MakeApp(20, 0);
    // Over 20 steps the slopes are 14/20 = 0.7, -100/20 = -5 and -255/20 = -12.75. Green at step
    // 10 is exactly 200 - 50 = 150. Red needs the product formed wider than a float: a single
    // float multiplication 10 * 0.7f rounds back up to 7 and would give 7 instead of 6.
    app->edit.palette[0] = Rgb{0, 200, 255};
    app->edit.palette[20] = Rgb{14, 100, 0};
    SpreadRange(app->edit, app->selection, app->display);
    // 0.7 as a float is below 0.7, so 10 steps of it stay under 7; the falling blue
    // channel truncates -127.5 to -127.
    EXPECT_EQ(app->edit.palette[10], (Rgb{6, 150, 128}));
    EXPECT_EQ(app->edit.palette[0], (Rgb{0, 200, 255}));
    EXPECT_EQ(app->edit.palette[20], (Rgb{14, 100, 0}));
}

TEST(RangeOpsTest, SpreadOnAFallingChannel) {
    auto app = MakeApp(30, 33);
    app->edit.palette[30] = Rgb{200, 1, 100};
    app->edit.palette[33] = Rgb{100, 4, 200};
    SpreadRange(app->edit, app->selection, app->display);
    // The slopes are -100/3, 1 and 100/3. The offset is truncated before it is added, so red gives
    // 200 - 33 = 167 and then 200 - 66 = 134. Truncating the finished sum instead would give 166
    // and 133.
    EXPECT_EQ(app->edit.palette[31], (Rgb{167, 2, 133}));
    EXPECT_EQ(app->edit.palette[32], (Rgb{134, 3, 166}));
}

TEST(RangeOpsTest, SpreadOfNeighboursChangesNoColourButTakesASnapshot) {
    // Entries 40 and 41 have nothing between them, so the ramp has no entry to write. The step is
    // recorded all the same, which means an undo after this restores an identical palette.
    auto app = MakeApp(41, 40);
    SpreadRange(app->edit, app->selection, app->display);
    EXPECT_TRUE(SamePalette(app->edit.palette, AsymmetricPalette()));
    EXPECT_TRUE(SamePalette(NewestStep(app->edit), AsymmetricPalette()));
}

// With roll 10, entries 20 and 5 stand at positions 10 and 251: the ramp runs over entries
// 21..255 and then 0..4, and entries 6..19 lie outside it.
TEST(RangeOpsTest, SpreadFollowsTheDisplayOrderAcrossTheEnd) {
    // An entry's position is (entry - roll) mod 256, so entry 5 lies at 251. The primary selection
    // is the far end here, and the ramp still starts from entry 20, the lower position.
    auto app = MakeApp(5, 20, 10);
    app->edit.palette[20] = Rgb{0, 241, 7};
    app->edit.palette[5] = Rgb{241, 0, 248};  // 241 steps: slopes of exactly 1, -1 and 1
    const Palette before = app->edit.palette;
    SpreadRange(app->edit, app->selection, app->display);
    // With slopes of one, each colour reads off its distance from entry 20. Entry 100 is 80 steps
    // on: 0 + 80, 241 - 80, 7 + 80. Entry 0 is 236 steps on, one after entry 255, so a ramp that
    // restarted at the wrap would show there.
    const struct {
        int entry;
        Rgb colour;
    } cases[] = {
        {20, {0, 241, 7}}, {21, {1, 240, 8}}, {100, {80, 161, 87}}, {255, {235, 6, 242}},
        {0, {236, 5, 243}}, {4, {240, 1, 247}}, {5, {241, 0, 248}},
    };
    for (const auto& c : cases) EXPECT_EQ(app->edit.palette[c.entry], c.colour) << c.entry;
    for (int e = 6; e < 20; ++e) EXPECT_EQ(app->edit.palette[e], before[e]) << e;
}

TEST(RangeOpsTest, MirrorRefusesAShortRange) {
    // Distances 1 to 4 are refused, and 5 is the shortest one accepted in the next test. A refusal
    // must come before the snapshot, or undo would gain a step that changes nothing.
    for (int distance : {1, 2, 3, 4}) {
        auto app = MakeApp(40, 40 + distance);
        EXPECT_FALSE(MirrorRange(app->edit, app->selection, app->display)) << distance;
        EXPECT_TRUE(SamePalette(app->edit.palette, AsymmetricPalette())) << distance;
        EXPECT_TRUE(SamePalette(NewestStep(app->edit), Marker())) << distance;
    }
}

TEST(RangeOpsTest, MirrorRampsToTheFarColourAndBack) {
    struct Case {
        int distance;
        std::vector<Rgb> expected;  // positions lo .. hi
    };
    const Rgb lo{10, 200, 0}, hi{20, 100, 255};
    // The middle lies at distance / 2 rounded down, so an odd distance leaves the second half one
    // step longer. The colour of hi moves to the middle and the far end takes lo. On the way back
    // from hi over 3 steps, red goes 20 - 3 = 17, then 20 - 6 = 14.
    const Case cases[] = {
        // mid = lo + 2: one step of (hi - lo) / 2, then a 3-step ramp back to lo's colour.
        {5, {lo, {15, 150, 127}, hi, {17, 133, 170}, {14, 166, 85}, lo}},
        // mid = lo + 3: two 3-step halves.
        {6, {lo, {13, 167, 85}, {16, 134, 170}, hi, {17, 133, 170}, {14, 166, 85}, lo}},
    };
    for (const Case& c : cases) {
        // The ends given the other way round: Mirror works from the lower position.
        auto app = MakeApp(40 + c.distance, 40);
        app->edit.palette[40] = lo;
        app->edit.palette[40 + c.distance] = hi;
        // Taken after both ends are set, because the snapshot has to contain these colours and not
        // the plain AsymmetricPalette().
        const Palette before = app->edit.palette;
        EXPECT_TRUE(MirrorRange(app->edit, app->selection, app->display));
        for (int i = 0; i <= c.distance; ++i) {
            EXPECT_EQ(app->edit.palette[40 + i], c.expected[std::size_t(i)])
                << c.distance << " at " << i;
        }
        EXPECT_TRUE(SamePalette(NewestStep(app->edit), before));
        // The entries directly outside the range on either side catch a ramp that runs one too
        // far.
        EXPECT_EQ(app->edit.palette[39], before[39]);
        EXPECT_EQ(app->edit.palette[41 + c.distance], before[41 + c.distance]);
    }
}

TEST(RangeOpsTest, MirrorUnderRollWorksOnPositions) {
    // roll 250: entries 252 and 1 stand at positions 2 and 7.
    auto app = MakeApp(1, 252, 250);
    // The range covers positions 2 to 7, a distance of 5, so the middle is position 4, which is
    // entry (4 + 250) mod 256 = 254. Position 3 is half way there: 0 + 30, 90 - 45, and a blue
    // that stays at 30.
    const Rgb lo{0, 90, 30}, hi{60, 0, 30};
    app->edit.palette[252] = lo;
    app->edit.palette[1] = hi;
    EXPECT_TRUE(MirrorRange(app->edit, app->selection, app->display));
    EXPECT_EQ(app->edit.palette[254], hi);  // position 4, the middle
    EXPECT_EQ(app->edit.palette[253], (Rgb{30, 45, 30}));
    EXPECT_EQ(app->edit.palette[1], lo);
}

TEST(RangeOpsTest, SnapshotRules) {
    const struct {
        const char* name;
        std::function<void(Records&)> run;
        // True when the operation must record the palette as it was before the change; swap is the
        // one that must leave the history alone.
        bool snapshot;
    } cases[] = {
        {"spread", [](Records& a) { SpreadRange(a.edit, a.selection, a.display); }, true},
        {"mirror", [](Records& a) { MirrorRange(a.edit, a.selection, a.display); }, true},
        {"swap", [](Records& a) { SwapSelected(a.edit, a.selection); }, false},
        {"copyover", [](Records& a) { CopyOverSelected(a.edit, a.selection); }, true},
    };
    for (const auto& c : cases) {
        auto app = MakeApp(10, 60);
        // A background colour set to a known value shows whether an operation reaches beyond the
        // palette and its history.
        app->output.backColor = Rgb{9, 8, 7};
        c.run(*app);
        EXPECT_TRUE(SamePalette(NewestStep(app->edit), c.snapshot ? AsymmetricPalette() : Marker()))
            << c.name;
        // Without this check, an operation that did nothing at all would still pass the swap row,
        // whose history is expected to stay unchanged.
        EXPECT_FALSE(SamePalette(app->edit.palette, AsymmetricPalette()))
            << c.name << " changed nothing";
        EXPECT_EQ(app->output.backColor, (Rgb{9, 8, 7})) << c.name;
    }
}

TEST(RangeOpsTest, SwapExchangesTheTwoSelectedEntriesWhateverTheRoll) {
    // Selections are used as entry numbers here. Were they taken for positions, roll 77 would send
    // the swap to entries 80 and 21 instead.
    auto app = MakeApp(3, 200, 77);
    SwapSelected(app->edit, app->selection);
    Palette expected = AsymmetricPalette();
    std::swap(expected[3], expected[200]);
    EXPECT_TRUE(SamePalette(app->edit.palette, expected));
}

TEST(RangeOpsTest, CopyOverCopiesTheEarlierSelectionOntoTheLater) {
    // Cell A (entry 70) clicked first, then cell B (entry 9): B gets A's colour.
    auto app = MakeApp(9, 70);
    // The secondary selection is the source and the primary the target; the source must keep its
    // own colour.
    CopyOverSelected(app->edit, app->selection);
    EXPECT_EQ(app->edit.palette[9], AsymmetricPalette()[70]);
    EXPECT_EQ(app->edit.palette[70], AsymmetricPalette()[70]);
}

TEST(RangeOpsTest, UndoAndRedoWalkTheStepsAndLeaveSelectionRollAndBackground) {
    auto app = MakeApp(10, 60, 33);
    app->output.backColor = Rgb{1, 2, 3};
    CopyOverSelected(app->edit, app->selection);  // records AsymmetricPalette()
    // The test never records this palette itself, so the first undo has to keep it for the redo
    // below to bring it back.
    const Palette afterCopy = app->edit.palette;
    EXPECT_TRUE(UndoPalette(app->edit));
    EXPECT_TRUE(SamePalette(app->edit.palette, AsymmetricPalette()));
    EXPECT_TRUE(UndoPalette(app->edit));
    EXPECT_TRUE(SamePalette(app->edit.palette, Marker()));
    // At the start of the history Undo declines and changes nothing.
    EXPECT_FALSE(UndoPalette(app->edit));
    EXPECT_TRUE(SamePalette(app->edit.palette, Marker()));
    // Two redos retrace the two successful undos. The refused undo in between must not have moved
    // the place in the history, or the count would no longer match.
    EXPECT_TRUE(RedoPalette(app->edit));
    EXPECT_TRUE(RedoPalette(app->edit));
    EXPECT_TRUE(SamePalette(app->edit.palette, afterCopy));
    EXPECT_FALSE(RedoPalette(app->edit));
    EXPECT_TRUE(SamePalette(app->edit.palette, afterCopy));
    EXPECT_EQ(app->selection.primary, 10);
    EXPECT_EQ(app->selection.secondary, 60);
    EXPECT_EQ(app->display.roll, 33);
    EXPECT_EQ(app->output.backColor, (Rgb{1, 2, 3}));
}

TEST(RangeOpsTest, PerceptualSpreadRampsInOklabAlongTheDisplayOrder) {
    // Rolled by 250, the range runs through the entries 250..255, 0..9 in display order.
    for (Blend blend : {Blend::Rgb, Blend::Oklab}) {
        const bool perceptual = blend == Blend::Oklab;
        auto app = MakeApp(250, 9, 250);
        app->edit.blend = blend;
        app->edit.palette[250] = Rgb{0, 0, 255};
        app->edit.palette[9] = Rgb{255, 255, 0};
        SpreadRange(app->edit, app->selection, app->display);
        // The expected ramp is built flat, at indices 0 to 15, where no wrap occurs: entries
        // 250..255 go to 0..5 and entries 0..9 to 6..15. The black placeholders between the ends
        // are overwritten by the ramp.
        Palette expected{};
        int k = 0;
        for (int entry : {250, 251, 252, 253, 254, 255, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9})
            expected[k++] = entry == 250 ? Rgb{0, 0, 255} : entry == 9 ? Rgb{255, 255, 0} : Rgb{};
        if (perceptual) {
            RampOklab(expected, 0, 15);
        } else {
            RampRgb(expected, 0, 15);
        }
        k = 0;
        for (int entry : {250, 251, 252, 253, 254, 255, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9})
            EXPECT_EQ(app->edit.palette[entry], expected[k++])
                << entry << (perceptual ? " OKLab" : " RGB");
        // Entries 10 and 249 stand at positions 16 and 255, the neighbours of the range in display
        // order, and must keep their colours.
        EXPECT_EQ(app->edit.palette[10], AsymmetricPalette()[10]);
        EXPECT_EQ(app->edit.palette[249], AsymmetricPalette()[249]);
    }
}

TEST(RangeOpsTest, MirrorKeepsItsRgbRampWhenPerceptual) {
    auto rgb = MakeApp(0, 40);
    auto perceptual = MakeApp(0, 40);
    // The two states differ only in this setting, so equal palettes show that Mirror does not
    // consult it. The distance of 40 is well above the refused ones, so both calls do ramp.
    perceptual->edit.blend = Blend::Oklab;
    MirrorRange(rgb->edit, rgb->selection, rgb->display);
    MirrorRange(perceptual->edit, perceptual->selection, perceptual->display);
    EXPECT_TRUE(SamePalette(rgb->edit.palette, perceptual->edit.palette));
}

}  // namespace
