// The painted palette view, pixel by pixel: cell frames and fills, the gradient strip, the
// background swatch and its label.
#include <gtest/gtest.h>

#include <string>

#include "palette_view.h"
#include "shell.h"
#include "palette/palette.h"
#include "support/app_fixtures.h"
#include "support/fake_platform.h"

namespace {

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kGreen{0, 192, 0};

// Starts a paint on the fake canvas and draws the view into it. Pixels from earlier paints stay
// where the view does not draw, so a test that needs an empty canvas must clear it.
void Paint(AppState& app) {
    fake::Fake().canvas.BeginPaint();
    PaintPaletteView(app);
}

Rgb Pixel(int x, int y) { return fake::Fake().canvas.At(x, y); }

// The expected colours by display position, with the app's own roll, window and level applied. It
// works on a copy, so the app's display palette is still left for the paint to bring up to date.
// The tests that use it check where colours land, not the mapping itself.
Palette Mapped(const AppState& app) {
    auto copy = std::make_unique<AppState>(app);
    ComputeDisplayPalette(copy->edit.palette, copy->display);
    return copy->display.displayPalette;
}

// Puts the two coloured frames on the first and last entries and gives the swatch a dark colour of
// its own. The channel sum of 10, 20 and 30 is 60, so its border is white.
struct Fixture {
    std::unique_ptr<AppState> app = MakeApp<AppState>();
    Fixture() {
        app->selection.primary = 0;
        app->selection.secondary = 255;
        app->output.backColor = Rgb{10, 20, 30};
    }
};

// The frame of a cell is one closed path from its top-left corner; along each side the
// dotted pen draws 3, leaves 3, draws 3, leaves 3 and draws 3 of the side's 15 pixels.
struct FramePixel {
    // Offset from the cell's top-left corner, 0 to 15 in both directions.
    int dx, dy;
    // True where the pen draws, false where it leaves a gap.
    bool dot;
};
// Listed in drawing order: along the top, down the right side, back along the bottom and up the
// left side. Each side counts its 15 pixels afresh from its own starting corner. The bottom starts
// at dx 15, so dx 13 is its third pixel and drawn, while dx 12 is its fourth and a gap.
const FramePixel kFramePixels[] = {
    {0, 0, true},   {2, 0, true},   {3, 0, false},  {5, 0, false},  {6, 0, true},
    {11, 0, false}, {14, 0, true},  {15, 0, true},  {15, 2, true},  {15, 3, false},
    {15, 9, false}, {15, 14, true}, {15, 15, true}, {13, 15, true}, {12, 15, false},
    {1, 15, true},  {0, 15, true},  {0, 13, true},  {0, 12, false}, {0, 4, false},
    {0, 1, true},
};

// Takes a display position, not an entry; the two differ as soon as the grid is rolled. For a
// plain frame each probe must have the colour, and for a dotted one the gaps must be black.
void ExpectFrame(int position, bool dotted, Rgb colour, const char* what) {
    int left = 8 + 16 * (position % 32), top = 4 + 16 * (position / 32);
    for (const FramePixel& p : kFramePixels) {
        Rgb want = !dotted || p.dot ? colour : kBlack;
        EXPECT_EQ(Pixel(left + p.dx, top + p.dy), want)
            << what << " at +" << p.dx << ",+" << p.dy;
    }
}

TEST(PaintGrid, FillsShowTheMappedPaletteInDisplayOrder) {
    Fixture f;
    f.app->display.window = 170;  // a mapping that is not the identity
    f.app->display.level = 30;
    Paint(*f.app);
    const Palette mapped = Mapped(*f.app);
    for (int k = 0; k < 256; ++k) {
        int left = 8 + 16 * (k % 32), top = 4 + 16 * (k / 32);
        // The four corners of the 14 by 14 interior and a point near its middle. A fill one pixel
        // short, or a frame one pixel too thick, shows at a corner.
        for (auto [dx, dy] : {std::pair{1, 1}, {14, 1}, {1, 14}, {14, 14}, {7, 8}})
            ASSERT_EQ(Pixel(left + dx, top + dy), mapped[k]) << "position " << k;
    }
}

TEST(PaintGrid, FramesOfPrimarySecondaryAndTheRest) {
    Fixture f;
    // Position 37 is row 1, column 5, right under position 5, so the two coloured frames are
    // neighbours and an overlap between them would show.
    f.app->selection.primary = 37;
    f.app->selection.secondary = 5;
    Paint(*f.app);
    ExpectFrame(37, true, kWhite, "primary");
    ExpectFrame(5, true, kGreen, "secondary");
    // The cells beside the two frames, and positions 0 and 255, where the fixture had first put
    // the selection.
    for (int k : {0, 4, 6, 36, 38, 255}) ExpectFrame(k, false, kBlack, "plain");
}

TEST(PaintGrid, PrimaryAndSecondaryCornersAtTheStart) {
    Fixture f;
    Paint(*f.app);
    ExpectFrame(0, true, kWhite, "top-left");
    ExpectFrame(255, true, kGreen, "bottom-right");
    // The last cell starts at x 8 + 16 * 31 = 504 and y 4 + 16 * 7 = 116, and its frame ends 15
    // pixels further on.
    EXPECT_EQ(Pixel(504, 116), kGreen);
    EXPECT_EQ(Pixel(519, 131), kGreen);
}

TEST(PaintGrid, FramesFollowTheirEntriesWhenRolled) {
    Fixture f;
    f.app->display.roll = 1;  // position k shows entry k + 1; entry 0 stands at 255
    Paint(*f.app);
    ExpectFrame(255, true, kWhite, "entry 0");
    ExpectFrame(254, true, kGreen, "entry 255");
    ExpectFrame(0, false, kBlack, "entry 1");
    const Palette mapped = Mapped(*f.app);
    // Pixel 9,5 is the first one inside the frame of position 0. The window and level are
    // untouched here, so the mapped colour equals the stored colour of entry 1.
    EXPECT_EQ(Pixel(9, 5), mapped[0]);
    EXPECT_EQ(mapped[0], AsymmetricPalette()[1]);
}

TEST(PaintGrid, WindowAndLevelChangeFillsButNeverFrames) {
    Fixture f;
    f.app->selection.primary = 70;
    f.app->selection.secondary = 3;
    Paint(*f.app);
    ExpectFrame(70, true, kWhite, "before");
    // Position 70 is row 2, column 6; this is the first pixel inside its frame.
    const Rgb fillBefore = Pixel(8 + 16 * 6 + 1, 4 + 16 * 2 + 1);
    f.app->display.window = 60;
    f.app->display.level = 100;
    Paint(*f.app);
    ExpectFrame(70, true, kWhite, "after");
    ExpectFrame(3, true, kGreen, "after");
    // Shows that the new window and level did reach the cell; without it, unchanged frames would
    // prove nothing.
    EXPECT_NE(Pixel(8 + 16 * 6 + 1, 4 + 16 * 2 + 1), fillBefore);
}

TEST(PaintGrid, EveryPixelOfTheViewIsDrawnOnceAndNothingElseIsTouched) {
    Fixture f;
    Paint(*f.app);
    const fake::RasterCanvas& canvas = fake::Fake().canvas;
    for (int y = 0; y < fake::kRasterHeight; ++y) {
        for (int x = 0; x < fake::kRasterWidth; ++x) {
            // The bounds are inclusive: 32 columns of 16 pixels from x 8 end at 519, and 8 rows
            // from y 4 end at 131.
            bool grid = x >= 8 && x <= 519 && y >= 4 && y <= 131;
            bool strip = x >= 7 && x <= 520 && y >= 134 && y <= 138;
            bool swatchInside = x >= 418 && x <= 430 && y >= 144 && y <= 156;
            bool swatchBorder = x >= 417 && x <= 431 && y >= 143 && y <= 157;
            bool label = x >= 435 && x <= 504 && y >= 139 && y <= 161;
            // The swatch's inside is asked first because it also lies within the border's
            // rectangle; it is written twice and the border once. The label counts one write, for
            // its background, since the fake records text without drawing letters.
            int want = swatchInside ? 2 : (grid || strip || swatchBorder || label) ? 1 : 0;
            ASSERT_EQ(canvas.WriteCount(x, y), want) << x << "," << y;
        }
    }
}

TEST(PaintGrid, FirstCellIsDrawnAsOnePathWithBlackGapsThenFilled) {
    Fixture f;
    Paint(*f.app);
    const Palette mapped = Mapped(*f.app);
    char fill[64];
    std::snprintf(fill, sizeof fill, "fill 9 5 23 19 %02x%02x%02x", mapped[0].red,
                  mapped[0].green, mapped[0].blue);
    // The order matters: the background colour is black while the dotted path is drawn, which
    // colours the gaps, and goes back to white before the fill. The fill's right and bottom edges
    // are exclusive, so 9 to 23 covers x 9 to 22.
    const std::vector<std::string> first(fake::Fake().canvasLog.begin(),
                                         fake::Fake().canvasLog.begin() + 9);
    const std::vector<std::string> want = {
        "pen dotted ffffff", "back 000000", "move 8 4",    "line 23 4", "line 23 19",
        "line 8 19",         "line 8 4",    "back ffffff", fill,
    };
    EXPECT_EQ(first, want);
}

TEST(PaintStrip, OutlineIsBlackAndEachPositionTakesTwoColumnsOnThreeRows) {
    Fixture f;
    f.app->display.roll = 100;  // the strip is in display order too
    f.app->display.window = 200;
    Paint(*f.app);
    const Palette mapped = Mapped(*f.app);
    for (int x = 7; x <= 520; ++x) {
        ASSERT_EQ(Pixel(x, 134), kBlack) << x;
        ASSERT_EQ(Pixel(x, 138), kBlack) << x;
    }
    for (int y = 134; y <= 138; ++y) {
        EXPECT_EQ(Pixel(7, y), kBlack);
        EXPECT_EQ(Pixel(520, y), kBlack);
    }
    // Two columns for each of the 256 positions fill x 8 to 519 exactly, between the outline's
    // columns 7 and 520.
    for (int j = 0; j < 256; ++j)
        for (int y = 135; y <= 137; ++y) {
            ASSERT_EQ(Pixel(8 + 2 * j, y), mapped[j]) << j;
            ASSERT_EQ(Pixel(9 + 2 * j, y), mapped[j]) << j;
        }
    // The strip shows cell c of row r at x 8 + 2(c + 32r).
    EXPECT_EQ(Pixel(8 + 2 * (5 + 32 * 3), 136), Pixel(8 + 16 * 5 + 3, 4 + 16 * 3 + 3));
}

struct SwatchCase {
    Rgb back;
    Rgb border;
};

// The border is white up to a channel sum of 382 and black from 383. The channels count alike:
// 255, 127, 0 gives the same answer as 128, 127, 127.
TEST(PaintSwatch, BorderByTheChannelSumAndTheColourInside) {
    const SwatchCase cases[] = {
        {{128, 127, 127}, kWhite},  // 382
        {{128, 128, 127}, kBlack},  // 383
        {{0, 0, 0}, kWhite},
        {{255, 255, 255}, kBlack},
        {{255, 127, 0}, kWhite},  // 382 again, in unequal channels
        {{0, 128, 255}, kBlack},
    };
    for (const SwatchCase& c : cases) {
        // Clears the last case's pixels, which could otherwise pass for this one's and would spoil
        // the checks for untouched background below.
        fake::Reset();
        Fixture f;
        f.app->output.backColor = c.back;
        Paint(*f.app);
        for (auto [x, y] : {std::pair{417, 143}, {431, 143}, {417, 157}, {431, 157}, {424, 143}})
            EXPECT_EQ(Pixel(x, y), c.border) << c.back << " border " << x << "," << y;
        for (auto [x, y] : {std::pair{418, 144}, {430, 156}, {424, 150}})
            EXPECT_EQ(Pixel(x, y), c.back) << c.back << " inside " << x << "," << y;
        // The first pixels to the right of and below the swatch, whose border ends at 431 and 157.
        EXPECT_EQ(Pixel(432, 150), fake::kRasterBackground);
        EXPECT_EQ(Pixel(424, 158), fake::kRasterBackground);
    }
}

TEST(PaintSwatch, LabelIsTransparentTextOverItsOwnBackground) {
    Fixture f;
    // Whatever the label's rectangle held before (an earlier paint's letters), it starts
    // from the class background at each paint, so that repaints leave the same pixels.
    fake::Fake().canvas.FillRect(430, 130, 510, 170, Rgb{1, 2, 3});
    Paint(*f.app);
    for (int y = 139; y <= 161; ++y)
        for (int x = 435; x <= 504; ++x) ASSERT_EQ(Pixel(x, y), kClientBackground) << x << "," << y;
    // Just past the label on the right and below, the earlier colour must survive: 505 and 162 are
    // exclusive edges.
    EXPECT_EQ(Pixel(505, 150), (Rgb{1, 2, 3}));
    EXPECT_EQ(Pixel(450, 162), (Rgb{1, 2, 3}));
    const auto& texts = fake::Fake().canvas.texts;
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "BackColor");
    EXPECT_EQ(texts[0].left, 435);
    EXPECT_EQ(texts[0].top, 139);
    EXPECT_EQ(texts[0].right, 505);
    EXPECT_EQ(texts[0].bottom, 162);
    EXPECT_TRUE(texts[0].transparent);
}

TEST(PaintGrid, TheRolledViewAt256PaintsLikeRollZero) {
    Fixture f;
    Paint(*f.app);
    // A copy of the canvas, kept because the next paint goes onto the same fake canvas.
    fake::RasterCanvas atZero = fake::Fake().canvas;
    f.app->display.roll = 256;
    // Without clearing, a second paint that drew nothing would still compare equal.
    fake::Fake().canvas.Clear();
    Paint(*f.app);
    // Stops above the swatch, which starts at y 143; the roll concerns the grid and the strip.
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < fake::kRasterWidth; ++x)
            ASSERT_EQ(fake::Fake().canvas.At(x, y), atZero.At(x, y)) << x << "," << y;
}

// The keyboard cursor: a white ring just inside the frame and a black ring inside that,
// drawn only while the grid has the focus, on the cell that shows the cursor's entry.
TEST(GridCursor, TwoRingsInsideTheFrameWhileTheGridHasTheFocus) {
    Fixture f;
    // A fill that is neither white nor black, so that it cannot be taken for a ring.
    f.app->edit.palette[77] = Rgb{200, 10, 90};
    f.app->display.roll = 3;
    f.app->gridCursor = 77;
    // With roll 3, position 74 shows entry 74 + 3 = 77. That is row 2, column 10.
    const int position = 77 - 3;
    const CellBox box = CellBoxAt(position);
    const Rgb fill = Mapped(*f.app)[position];
    struct Probe {
        int dx, dy;
        Rgb focused;
    };
    const Probe probes[] = {
        {1, 1, kWhite}, {14, 1, kWhite}, {14, 14, kWhite}, {1, 14, kWhite}, {7, 1, kWhite},
        {2, 2, kBlack}, {13, 2, kBlack}, {13, 13, kBlack}, {2, 13, kBlack}, {2, 8, kBlack},
        {3, 3, fill},   {12, 12, fill},  {0, 0, kBlack},  {15, 15, kBlack},
    };
    for (int focused : {0, 1}) {
        f.app->gridFocused = focused;
        Paint(*f.app);
        for (const Probe& p : probes) {
            // The frame probes, at offsets 0 and 15, expect black with or without the focus. The
            // others expect their ring or fill with the focus and the plain fill without it.
            const Rgb expected = focused || (p.dx == 0 || p.dx == 15) ? p.focused : fill;
            EXPECT_EQ(Pixel(box.left + p.dx, box.top + p.dy), expected)
                << "focused " << focused << " at +" << p.dx << ",+" << p.dy;
        }
    }
    // No other cell carries the rings.
    f.app->gridFocused = 1;
    Paint(*f.app);
    const CellBox other = CellBoxAt(position + 1);
    EXPECT_EQ(Pixel(other.left + 1, other.top + 1), Mapped(*f.app)[position + 1]);
}

}  // namespace
