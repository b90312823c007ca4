// Mouse selection of cells and colour picking: the hit test geometry, the selection rule
// and the scripted colour chooser.
#include <gtest/gtest.h>

#include <string>

#include "shell.h"
#include "palette/palette.h"
#include "support/app_fixtures.h"
#include "support/fake_platform.h"
#include "palette_view.h"

namespace {

// A point in client coordinates.
struct HitCase {
    int x, y;
    int roll;
    // The entry expected at that point, or -1 for no cell.
    int entry;
};

// Squares are 16 pixels wide and include the frame: x 23 is still column 0 and x 24 is column 1.
// The roll is added to the position and wraps at 256, so the last cell at roll 200 gives 255 + 200
// - 256 = 199. The swatch, the strip and points far outside give -1.
TEST(HitTest, CellsAnswerForTheirWholeFrameSquare) {
    const HitCase cases[] = {
        {8, 4, 0, 0},      {23, 19, 0, 0},    {24, 4, 0, 1},    {23, 20, 0, 32},
        {7, 4, 0, -1},     {8, 3, 0, -1},     {519, 131, 0, 255}, {520, 131, 0, -1},
        {8, 132, 0, -1},   {519, 4, 0, 31},   {8, 131, 0, 224}, {300, 70, 0, 18 + 32 * 4},
        {8, 4, 1, 1},      {519, 131, 1, 0},  {8, 4, 256, 0},   {8, 4, 200, 200},
        {519, 131, 200, 199}, {424, 150, 0, -1}, {100, 136, 0, -1}, {65535, 65535, 0, -1},
    };
    for (const HitCase& c : cases) {
        auto app = MakeApp<AppState>();
        app->display.roll = c.roll;
        EXPECT_EQ(HitTestCell(*app, c.x, c.y), c.entry)
            << "(" << c.x << "," << c.y << ") roll " << c.roll;
    }
}

TEST(Selection, ANewCellBecomesPrimaryAndPushesTheOldOne) {
    auto app = MakeApp<AppState>();  // primary 0, secondary 255
    // The old primary becomes the secondary, and the old secondary, 255, drops out of the
    // selection.
    SelectEntry(*app, 40);
    EXPECT_EQ(app->selection.primary, 40);
    EXPECT_EQ(app->selection.secondary, 0);
    SelectEntry(*app, 41);
    EXPECT_EQ(app->selection.primary, 41);
    EXPECT_EQ(app->selection.secondary, 40);
    EXPECT_EQ(fake::CountWholeInvalidations(), 2);
}

// -1 stands for no cell, 0 is the primary and 255 the secondary. None of them may cause a repaint
// either.
TEST(Selection, PrimarySecondaryAndNoCellChangeNothing) {
    for (int hit : {-1, 0, 255}) {
        fake::Reset();
        auto app = MakeApp<AppState>();
        SelectEntry(*app, hit);
        EXPECT_EQ(app->selection.primary, 0) << hit;
        EXPECT_EQ(app->selection.secondary, 255) << hit;
        EXPECT_TRUE(fake::Fake().invalidations.empty()) << hit;
    }
}

TEST(Selection, LeftClicksOnCellsMoveTheFrames) {
    auto app = MakeApp<AppState>();
    OnLButtonDown(*app, 8 + 16 * 3, 4);   // A = entry 3
    OnLButtonDown(*app, 8 + 16 * 9, 20);  // B = entry 41
    EXPECT_EQ(app->selection.primary, 41);
    EXPECT_EQ(app->selection.secondary, 3);
    // Entry 3 is the secondary by now. Clicking it does not swap the two ends.
    OnLButtonDown(*app, 8 + 16 * 3, 4);  // the green cell: nothing
    EXPECT_EQ(app->selection.primary, 41);
    EXPECT_EQ(app->selection.secondary, 3);
    OnLButtonDown(*app, 8, 100);  // C = entry 6 * 32
    EXPECT_EQ(app->selection.primary, 192);
    EXPECT_EQ(app->selection.secondary, 41);
    OnLButtonDown(*app, 600, 100);  // beside the grid
    EXPECT_EQ(app->selection.primary, 192);
    // Five clicks but three repaints: the click on the secondary and the one beside the grid ask
    // for none.
    EXPECT_EQ(fake::CountWholeInvalidations(), 3);
}

TEST(Selection, RolledGridSelectsTheEntryShown) {
    auto app = MakeApp<AppState>();
    app->display.roll = 1;
    // The click lands on position 0, which shows entry 1 at roll 1; the old primary, entry 0,
    // moves to the secondary.
    OnLButtonDown(*app, 10, 10);
    EXPECT_EQ(app->selection.primary, 1);
    EXPECT_EQ(app->selection.secondary, 0);
}

TEST(ColourPick, RightClickSelectsThenOpensTheChooserForThatEntryOnRelease) {
    auto app = MakeApp<AppState>();
    app->display.window =
        90;  // the grid shows mapped colours; the chooser starts from the stored one
    app->display.level = 60;
    fake::Fake().colourScript.push_back({true, Rgb{1, 2, 3}});
    // The press selects the cell and remembers its entry, and the chooser waits for the release.
    // Row 2, column 7 is 2 * 32 + 7 = 71.
    OnRButtonDown(*app, 8 + 16 * 7, 4 + 16 * 2);  // entry 71
    EXPECT_EQ(app->selection.primary, 71);
    EXPECT_TRUE(fake::Fake().colourCalls.empty());
    // The remembered entry decides here, not the place of the release, so the swatch colour must
    // stay as it was.
    OnRButtonUp(*app, 424, 150);  // released on the swatch: still the cell's chooser
    ASSERT_EQ(fake::Fake().colourCalls.size(), 1u);
    EXPECT_EQ(fake::Fake().colourCalls[0].initial, AsymmetricPalette()[71]);
    EXPECT_EQ(app->edit.palette[71], (Rgb{1, 2, 3}));
    // The recorded step is the palette from before the change, which is what an undo has to bring
    // back.
    EXPECT_TRUE(SamePalette(NewestStep(app->edit), AsymmetricPalette()));
    EXPECT_EQ(app->output.backColor, (Rgb{0, 0, 0}));
    EXPECT_EQ(fake::CountWholeInvalidations(), 2);  // selection, then the new colour
}

TEST(ColourPick, RightClickOnTheGreenCellKeepsTheSelectionAndStillOpensTheChooser) {
    auto app = MakeApp<AppState>();
    fake::Fake().colourScript.push_back({true, Rgb{200, 100, 50}});
    OnRButtonDown(*app, 519, 131);  // entry 255, the secondary
    EXPECT_EQ(app->selection.primary, 0);
    EXPECT_EQ(app->selection.secondary, 255);
    // The press remembers the cell under the pointer even when the selection does not change. The
    // chosen colour therefore goes to entry 255 and not to the primary, 0.
    EXPECT_EQ(app->rightPressIndex, 255);
    OnRButtonUp(*app, 519, 131);
    EXPECT_EQ(app->edit.palette[255], (Rgb{200, 100, 50}));
}

TEST(ColourPick, CancelChangesNothing) {
    auto app = MakeApp<AppState>();
    fake::Fake().colourScript.push_back({false});
    OnRButtonDown(*app, 8 + 16, 4);
    // The press has selected entry 1 and asked for a repaint; from here on, only what the
    // cancelled chooser causes is counted.
    fake::Fake().invalidations.clear();
    OnRButtonUp(*app, 8 + 16, 4);
    EXPECT_EQ(fake::Fake().colourCalls.size(), 1u);
    EXPECT_TRUE(SamePalette(app->edit.palette, AsymmetricPalette()));
    // The marker step from MakeApp is still the newest one, so the cancel recorded nothing.
    EXPECT_TRUE(SamePalette(NewestStep(app->edit), MarkerPalette()));
    EXPECT_TRUE(fake::Fake().invalidations.empty());
}

TEST(ColourPick, ThePressIndexOutlivesTheRelease) {
    auto app = MakeApp<AppState>();
    OnRButtonDown(*app, 8 + 16 * 2, 4);
    OnRButtonUp(*app, 8 + 16 * 2, 4);  // cancelled
    OnRButtonUp(*app, 600, 300);       // a second release without a press
    // The second release opens the chooser again for entry 2, because the index stays until
    // another press replaces it.
    EXPECT_EQ(fake::Fake().colourCalls.size(), 2u);
    EXPECT_EQ(app->rightPressIndex, 2);
}

struct ReleaseCase {
    int x, y;
    bool opens;
};

// The area that answers runs from 417 to 432 and from 143 to 158, both ends included. That is one
// pixel further right and down than the painted swatch, which ends at 431 and 157.
TEST(BackColourPick, OpensOnlyForAReleaseInTheSwatchArea) {
    const ReleaseCase cases[] = {
        {417, 143, true},  {432, 158, true},  {424, 150, true},  {433, 150, false},
        {425, 159, false}, {416, 150, false}, {425, 142, false}, {470, 150, false},
    };
    for (const ReleaseCase& c : cases) {
        fake::Reset();
        auto app = MakeApp<AppState>();
        fake::Fake().colourScript.push_back({true, Rgb{9, 8, 7}});
        // A press that hits no cell stores -1, and that is what lets the release look at the
        // swatch instead.
        OnRButtonDown(*app, 600, 150);  // beside the grid: no cell
        EXPECT_EQ(app->rightPressIndex, -1);
        OnRButtonUp(*app, c.x, c.y);
        EXPECT_EQ(fake::Fake().colourCalls.size(), c.opens ? 1u : 0u) << c.x << "," << c.y;
        // The app starts with a black background colour, so black here means that no chooser
        // answered.
        EXPECT_EQ(app->output.backColor, (c.opens ? Rgb{9, 8, 7} : Rgb{0, 0, 0}))
            << c.x << "," << c.y;
    }
}

TEST(BackColourPick, AcceptRecordsNoPaletteStepAndRepaintsOnlyTheSwatch) {
    auto app = MakeApp<AppState>();
    app->output.backColor = Rgb{30, 60, 90};
    fake::Fake().colourScript.push_back({true, Rgb{250, 5, 128}});
    PickBackColor(*app);
    ASSERT_EQ(fake::Fake().colourCalls.size(), 1u);
    EXPECT_EQ(fake::Fake().colourCalls[0].initial, (Rgb{30, 60, 90}));
    EXPECT_EQ(app->output.backColor, (Rgb{250, 5, 128}));
    EXPECT_TRUE(SamePalette(NewestStep(app->edit), MarkerPalette()));
    // The history holds palettes only, so a new background colour leaves its count at the one step
    // from MakeApp.
    EXPECT_EQ(app->edit.history.undoCount, 1);
    EXPECT_TRUE(SamePalette(app->edit.palette, AsymmetricPalette()));
    ASSERT_EQ(fake::Fake().invalidations.size(), 1u);
    const fake::Invalidation& region = fake::Fake().invalidations[0];
    // A partial repaint with exclusive right and bottom edges: 417 to 432 and 143 to 158 cover the
    // 15 by 15 pixels of the swatch, border included.
    EXPECT_FALSE(region.whole);
    EXPECT_EQ(region.left, 417);
    EXPECT_EQ(region.top, 143);
    EXPECT_EQ(region.right, 432);
    EXPECT_EQ(region.bottom, 158);
}

TEST(BackColourPick, CancelChangesNothing) {
    auto app = MakeApp<AppState>();
    app->output.backColor = Rgb{30, 60, 90};
    PickBackColor(*app);  // empty script: cancel
    EXPECT_EQ(app->output.backColor, (Rgb{30, 60, 90}));
    EXPECT_TRUE(SamePalette(NewestStep(app->edit), MarkerPalette()));
    EXPECT_TRUE(fake::Fake().invalidations.empty());
}

TEST(ColourPick, CustomColoursPersistFromOneChooserToTheNext) {
    auto app = MakeApp<AppState>();
    // The scripted user accepts the colour and also changes custom colour 3 while the chooser is
    // open.
    fake::ColourAnswer edited{true, Rgb{1, 1, 1}, 3, 0x00ABCDEF};
    fake::Fake().colourScript.push_back(edited);
    fake::Fake().colourScript.push_back({false});
    PickEntryColor(*app, 5);
    PickBackColor(*app);
    ASSERT_EQ(fake::Fake().colourCalls.size(), 2u);
    // The fake records the custom colours as they were when the chooser opened, so the first call
    // still shows 0 and the second shows the edit. Entries and the background share one set.
    EXPECT_EQ(fake::Fake().colourCalls[0].customColors[3], 0u);
    EXPECT_EQ(fake::Fake().colourCalls[1].customColors[3], 0x00ABCDEFu);
    EXPECT_EQ(app->customColors[3], 0x00ABCDEFu);
}

// ---- The grid from the keyboard ----------------------------------------------------------

TEST(GridKeys, ArrowsHomeAndEndMoveTheCursorAndStopAtTheEdges) {
    struct Case {
        int roll;
        int from;  // display position
        GridKey key;
        int to;
    };
    // Moves stay within their row or column and do not wrap. Position 33 is row 1, column 1, so
    // Left gives 32, and Left again stays there instead of going to 31. Home and End keep to the
    // row too: from 45 they give 32 and 63.
    const Case cases[] = {
        {0, 33, GridKey::Left, 32},    {0, 32, GridKey::Left, 32},    {0, 33, GridKey::Right, 34},
        {0, 63, GridKey::Right, 63},   {0, 33, GridKey::Up, 1},       {0, 1, GridKey::Up, 1},
        {0, 33, GridKey::Down, 65},    {0, 240, GridKey::Down, 240},  {0, 45, GridKey::Home, 32},
        {0, 45, GridKey::End, 63},     {0, 255, GridKey::Right, 255}, {0, 0, GridKey::Left, 0},
        {5, 33, GridKey::Right, 34},   {200, 255, GridKey::Up, 223},
    };
    for (const Case& c : cases) {
        auto app = MakeApp<AppState>();
        app->display.roll = c.roll;
        // The table speaks of positions but the cursor is stored as an entry: at roll 5, position
        // 33 is entry 38. It is set before the focus arrives, and the focus then leaves it where
        // it is.
        app->gridCursor = EntryAt(app->display, c.from);
        OnGridFocus(*app, true);
        // Drops what gaining the focus repainted, so that the count below is the key's own.
        fake::Fake().invalidations.clear();
        OnGridKey(*app, c.key);
        SCOPED_TRACE(std::to_string(c.from) + " roll " + std::to_string(c.roll));
        EXPECT_EQ(GridCursorPosition(*app), c.to);
        // The cursor is an entry: it stays on its colour when the roll changes.
        EXPECT_EQ(app->gridCursor, EntryAt(app->display, c.to));
        EXPECT_EQ(app->selection.primary, 0);
        // Only the two cells repaint, and nothing when the cursor stayed.
        EXPECT_EQ(fake::Fake().invalidations.size(), c.from == c.to ? 0u : 2u);
    }
}

TEST(GridKeys, TheFocusPutsTheCursorOnThePrimaryOnlyTheFirstTime) {
    auto app = MakeApp<AppState>();
    app->selection.primary = 70;
    OnGridFocus(*app, true);
    EXPECT_EQ(app->gridCursor, 70);
    EXPECT_TRUE(app->gridFocused);
    // Moves the cursor off the primary, so that the second focus shows whether it is kept at 71 or
    // put back on 70.
    OnGridKey(*app, GridKey::Right);
    OnGridFocus(*app, false);
    EXPECT_FALSE(app->gridFocused);
    OnGridFocus(*app, true);
    EXPECT_EQ(app->gridCursor, 71);
}

TEST(GridKeys, SelectIsALeftClickAndSelectOtherEndSetsTheSecondary) {
    auto app = MakeApp<AppState>();  // primary 0, secondary 255
    OnGridFocus(*app, true);
    app->gridCursor = 40;
    OnGridKey(*app, GridKey::Select);
    EXPECT_EQ(app->selection.primary, 40);
    EXPECT_EQ(app->selection.secondary, 0);
    app->gridCursor = 90;
    // Sets the secondary alone. A plain Select here would have made 90 the primary and pushed 40
    // to the secondary.
    OnGridKey(*app, GridKey::SelectOtherEnd);
    EXPECT_EQ(app->selection.primary, 40);
    EXPECT_EQ(app->selection.secondary, 90);
    // On the primary, the other end stays where it was.
    app->gridCursor = 40;
    // The cursor stands on the primary itself; accepting it would put both ends of the range on
    // one entry.
    OnGridKey(*app, GridKey::SelectOtherEnd);
    EXPECT_EQ(app->selection.secondary, 90);
    EXPECT_TRUE(fake::Fake().colourCalls.empty());
}

TEST(GridKeys, ChooseColourIsARightClickOnTheCursorsCell) {
    auto app = MakeApp<AppState>();
    OnGridFocus(*app, true);
    app->gridCursor = 12;
    fake::Fake().colourScript.push_back({true, Rgb{1, 2, 3}});
    // One key does the work of press and release: it selects the cell and opens the chooser at
    // once.
    OnGridKey(*app, GridKey::ChooseColour);
    EXPECT_EQ(app->selection.primary, 12);
    ASSERT_EQ(fake::Fake().colourCalls.size(), 1u);
    EXPECT_EQ(app->edit.palette[12], (Rgb{1, 2, 3}));
}

}  // namespace
