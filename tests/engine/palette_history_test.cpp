// The history behind Undo and Redo: its ring, its ends, and every palette operation as a step.
#include "palette/palette.h"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "palette/palette_operations.h"
#include "support/app_fixtures.h"

namespace {

// A palette that names its step: entry 0 holds the number, the rest stays asymmetric, so
// that an off-by-one step shows as a wrong number.
Palette Numbered(int step) {
    Palette p = AsymmetricPalette();
    p[0] = Rgb{std::uint8_t(step & 0xff), std::uint8_t(step >> 8), 99};
    return p;
}
int NumberOf(const Palette& p) { return p[0].red | (p[0].green << 8); }

// Steps 0 .. count - 1 recorded as a program does: the palette before each change, which
// then becomes the next numbered one.
std::unique_ptr<PaletteHistory> Recorded(int count, Palette& palette) {
    auto history = std::make_unique<PaletteHistory>();
    palette = Numbered(0);
    for (int step = 1; step <= count; ++step) {
        RecordStep(*history, palette);
        palette = Numbered(step);
    }
    return history;
}

TEST(PaletteHistoryTest, AnEmptyHistoryHasNothingToTakeAndChangesNothing) {
    PaletteHistory history{};
    Palette palette = Numbered(7);
    EXPECT_FALSE(CanUndo(history));
    EXPECT_FALSE(CanRedo(history));
    EXPECT_FALSE(UndoStep(history, palette));
    EXPECT_FALSE(RedoStep(history, palette));
    EXPECT_EQ(NumberOf(palette), 7);
}

TEST(PaletteHistoryTest, UndoAndRedoWalkBackAndForthOverEveryStep) {
    Palette palette{};
    auto history = Recorded(10, palette);
    for (int step = 9; step >= 0; --step) {
        ASSERT_TRUE(UndoStep(*history, palette));
        EXPECT_EQ(NumberOf(palette), step);
    }
    EXPECT_FALSE(UndoStep(*history, palette));
    EXPECT_TRUE(SamePalette(palette, Numbered(0)));
    for (int step = 1; step <= 10; ++step) {
        ASSERT_TRUE(RedoStep(*history, palette));
        EXPECT_TRUE(SamePalette(palette, Numbered(step)));
    }
    EXPECT_FALSE(RedoStep(*history, palette));
    // Half-way back and forth again: the steps stay where they were.
    for (int k = 0; k < 5; ++k) UndoStep(*history, palette);
    EXPECT_EQ(NumberOf(palette), 5);
    RedoStep(*history, palette);
    EXPECT_EQ(NumberOf(palette), 6);
}

TEST(PaletteHistoryTest, ANewStepAfterUndoForgetsWhatCouldBeRedone) {
    Palette palette{};
    auto history = Recorded(5, palette);
    UndoStep(*history, palette);
    UndoStep(*history, palette);  // at 3, with 4 and 5 to redo
    RecordStep(*history, palette);
    palette = Numbered(300);
    EXPECT_FALSE(CanRedo(*history));
    ASSERT_TRUE(UndoStep(*history, palette));
    EXPECT_EQ(NumberOf(palette), 3);
    ASSERT_TRUE(RedoStep(*history, palette));
    EXPECT_EQ(NumberOf(palette), 300);
}

TEST(PaletteHistoryTest, AFullHistoryKeepsTheNewestStepsAndForgetsTheOldest) {
    // Round the ring more than once, so that its start has wrapped.
    for (int count : {kHistorySteps, kHistorySteps + 1, 2 * kHistorySteps + 37}) {
        Palette palette{};
        auto history = Recorded(count, palette);
        int undone = 0;
        while (UndoStep(*history, palette)) ++undone;
        EXPECT_EQ(undone, kHistorySteps) << count;
        EXPECT_EQ(NumberOf(palette), count - kHistorySteps) << count;
        int redone = 0;
        while (RedoStep(*history, palette)) ++redone;
        EXPECT_EQ(redone, kHistorySteps) << count;
        EXPECT_TRUE(SamePalette(palette, Numbered(count))) << count;
    }
}

TEST(PaletteHistoryTest, ClearingLeavesNothingToUndoOrRedo) {
    Palette palette{};
    auto history = Recorded(4, palette);
    UndoStep(*history, palette);
    ClearHistory(*history);
    EXPECT_FALSE(CanUndo(*history));
    EXPECT_FALSE(CanRedo(*history));
}

// Every operation that changes the palette is one step, whether it records it itself or its
// caller does: one Undo brings back the palette from before it, one Redo the change.
TEST(PaletteHistoryTest, EveryPaletteOperationIsOneStep) {
    for (const PaletteOperationRow& row : kPaletteOperations) {
        const std::string_view name = row.name;
        if (name == "undo" || name == "redo") continue;
        auto app = MakeApp();
        app->selection.primary = 20;
        app->selection.secondary = 90;  // a range long enough for Mirror
        // Channels short of the full range, so that Max has something to stretch.
        for (int i = 0; i < 256; ++i) {
            Rgb& c = app->edit.palette[i];
            c = Rgb{std::uint8_t(10 + c.red / 2), std::uint8_t(20 + c.green / 2),
                    std::uint8_t(30 + c.blue / 2)};
        }
        const Palette before = app->edit.palette;
        ASSERT_TRUE(RunPaletteOperation(app->edit, app->selection, app->display, row)) << name;
        const Palette after = app->edit.palette;
        EXPECT_FALSE(SamePalette(after, before)) << name << " changed nothing";
        ASSERT_TRUE(RunPaletteOperation(app->edit, app->selection, app->display, *FindPaletteOperation("undo"))) << name;
        EXPECT_TRUE(SamePalette(app->edit.palette, before)) << name;
        ASSERT_TRUE(RunPaletteOperation(app->edit, app->selection, app->display, *FindPaletteOperation("undo"))) << name;
        EXPECT_TRUE(SamePalette(app->edit.palette, MarkerPalette())) << name << " took two steps";
        RunPaletteOperation(app->edit, app->selection, app->display, *FindPaletteOperation("redo"));
        ASSERT_TRUE(RunPaletteOperation(app->edit, app->selection, app->display, *FindPaletteOperation("redo"))) << name;
        EXPECT_TRUE(SamePalette(app->edit.palette, after)) << name;
    }
}

}  // namespace
