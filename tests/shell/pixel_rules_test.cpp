// The shared pixel rules: the pixels a line sets, ties included, the dotted pattern and the
// back mode. The ties are those GDI draws (the Wine scenario line_rules compares every line
// to an end point within 16 pixels against GDI itself).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "pixel_rules.h"

namespace {

struct Pixel {
    int x, y;
    bool operator==(const Pixel&) const = default;
};

std::string Show(const std::vector<Pixel>& pixels) {
    std::string text;
    for (const Pixel& p : pixels) text += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    return text;
}

std::vector<Pixel> Walk(int x0, int y0, int x1, int y1) {
    std::vector<Pixel> pixels;
    int expectedStep = 0;
    pixel_rules::WalkLine(x0, y0, x1, y1, [&](int x, int y, int step) {
        EXPECT_EQ(step, expectedStep++);
        pixels.push_back({x, y});
    });
    return pixels;
}

struct LineCase {
    const char* name;
    int x0, y0, x1, y1;
    std::vector<Pixel> pixels;  // in drawing order, as GDI sets them
};

// Lines from (10, 20); in each octant a line whose shorter axis lands exactly halfway
// between two pixels, where the tie goes to the upper (flat) or left (steep) pixel.
const LineCase kLines[] = {
    {"EmptyLine", 10, 20, 10, 20, {}},
    {"RightLeavesOutTheEnd", 10, 20, 13, 20, {{10, 20}, {11, 20}, {12, 20}}},
    {"Left", 10, 20, 7, 20, {{10, 20}, {9, 20}, {8, 20}}},
    {"Down", 10, 20, 10, 23, {{10, 20}, {10, 21}, {10, 22}}},
    {"Up", 10, 20, 10, 17, {{10, 20}, {10, 19}, {10, 18}}},
    {"Diagonal", 10, 20, 13, 23, {{10, 20}, {11, 21}, {12, 22}}},
    {"DiagonalUpLeft", 10, 20, 7, 17, {{10, 20}, {9, 19}, {8, 18}}},
    {"FlatRightDownTiesUp", 10, 20, 14, 22, {{10, 20}, {11, 20}, {12, 21}, {13, 21}}},
    {"FlatRightUpTiesUp", 10, 20, 14, 18, {{10, 20}, {11, 19}, {12, 19}, {13, 18}}},
    {"FlatLeftDownTiesUp", 10, 20, 6, 22, {{10, 20}, {9, 20}, {8, 21}, {7, 21}}},
    {"FlatLeftUpTiesUp", 10, 20, 6, 18, {{10, 20}, {9, 19}, {8, 19}, {7, 18}}},
    {"SteepDownRightTiesLeft", 10, 20, 12, 24, {{10, 20}, {10, 21}, {11, 22}, {11, 23}}},
    {"SteepUpRightTiesLeft", 10, 20, 12, 16, {{10, 20}, {10, 19}, {11, 18}, {11, 17}}},
    {"SteepDownLeftTiesLeft", 10, 20, 8, 24, {{10, 20}, {9, 21}, {9, 22}, {8, 23}}},
    {"SteepUpLeftTiesLeft", 10, 20, 8, 16, {{10, 20}, {9, 19}, {9, 18}, {8, 17}}},
    {"FlatWithoutTies", 10, 20, 15, 18, {{10, 20}, {11, 20}, {12, 19}, {13, 19}, {14, 18}}},
    {"SteepSixByThree", 10, 20, 7, 26,
     {{10, 20}, {9, 21}, {9, 22}, {8, 23}, {8, 24}, {7, 25}}},
};

TEST(PixelRules, LinesSetThePixelsGdiSets) {
    for (const LineCase& c : kLines) {
        const std::vector<Pixel> pixels = Walk(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(pixels, c.pixels) << c.name << ":" << Show(pixels);
    }
}

// Every line, long ones too: one pixel per step of the longer axis, each step a move of one
// pixel along it, and every pixel within half a pixel of the exact line.
TEST(PixelRules, EveryLineStaysOnItsExactLine) {
    const int ends[][2] = {{0, 0},    {1, 0},     {300, 1},  {-299, 2}, {7, -511},
                           {-517, -3}, {258, 129}, {-85, 255}, {512, 513}, {2, 65535}};
    for (const auto& end : ends) {
        const int dx = end[0], dy = end[1];
        const int steps = std::max(std::abs(dx), std::abs(dy));
        const std::vector<Pixel> pixels = Walk(5, 7, 5 + dx, 7 + dy);
        ASSERT_EQ(int(pixels.size()), steps) << dx << "," << dy;
        for (int step = 0; step < steps; ++step) {
            const Pixel& p = pixels[std::size_t(step)];
            // Twice the distance from the exact line along the shorter axis, times steps.
            const bool flat = std::abs(dx) >= std::abs(dy);
            const long long along = flat ? p.x - 5 : p.y - 7;
            const long long across = flat ? p.y - 7 : p.x - 5;
            EXPECT_EQ(std::llabs(along), step) << dx << "," << dy << " step " << step;
            const long long exact = step * (long long)(flat ? dy : dx);
            EXPECT_LE(std::llabs(2 * (across * steps - exact)), steps)
                << dx << "," << dy << " step " << step;
        }
    }
}

TEST(PixelRules, OffsetsRoundToTheNearestAndTiesDown) {
    struct Case {
        int step, delta, steps, offset;
    };
    const Case cases[] = {
        {0, 5, 9, 0},   {1, 2, 4, 0},  {3, 2, 4, 1},   {1, -2, 4, -1}, {3, -2, 4, -2},
        {1, 3, 4, 1},   {1, -3, 4, -1}, {1, 1, 4, 0},  {1, -1, 4, 0},  {2, 65535, 65535, 2},
        {65534, 65535, 65535, 65534},  {40000, -60000, 65000, -36923},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pixel_rules::OffsetAtStep(c.step, c.delta, c.steps), c.offset)
            << c.step << " * " << c.delta << " / " << c.steps;
}

// What a LineTo plots: 'p' the pen colour, 'b' the back colour, '.' nothing, by step.
std::string Plotted(pixel_rules::PaintContext& context, int x0, int y0, int x1, int y1) {
    constexpr Rgb kPen{10, 20, 30};
    constexpr Rgb kBack{200, 100, 50};
    context.SetPen(platform::PenStyle::Dotted, kPen);
    context.SetBackColour(kBack);
    std::vector<Pixel> expected = Walk(x0, y0, x1, y1);
    std::string marks(expected.size(), '.');
    context.MoveTo(x0, y0);
    context.LineTo(x1, y1, [&](int x, int y, Rgb colour) {
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (expected[i] == Pixel{x, y}) {
                marks[i] = PackRgb(colour) == PackRgb(kPen) ? 'p' : 'b';
                return;
            }
        }
        ADD_FAILURE() << "plotted off the line at " << x << "," << y;
    });
    return marks;
}

TEST(PixelRules, DottedPensSetRunsOfThreeAndGapsTakeTheBackColourWhileOpaque) {
    struct Case {
        const char* name;
        bool transparent;
        int x1, y1;  // from (0, 0)
        const char* marks;
    };
    const Case cases[] = {
        {"OpaqueFlat", false, 14, 0, "pppbbbpppbbbpp"},
        {"OpaqueSteepUpLeft", false, -3, -12, "pppbbbpppbbb"},
        {"OpaqueDiagonal", false, 7, 7, "pppbbbp"},
        {"TransparentFlat", true, 14, 0, "ppp...ppp...pp"},
        {"TransparentFlatUpRight", true, 10, -5, "ppp...ppp."},
    };
    for (const Case& c : cases) {
        pixel_rules::PaintContext context;
        if (c.transparent) context.SetBackTransparent();
        EXPECT_EQ(Plotted(context, 0, 0, c.x1, c.y1), c.marks) << c.name;
    }
}

TEST(PixelRules, EveryLineToStartsThePatternAfreshAndMovesTheCurrentPoint) {
    pixel_rules::PaintContext context;
    context.SetPen(platform::PenStyle::Dotted, Rgb{1, 2, 3});
    context.MoveTo(0, 0);
    std::string marks;
    const auto mark = [&](int, int, Rgb colour) { marks += colour.red == 1 ? 'p' : 'b'; };
    context.LineTo(4, 0, mark);  // ends inside the first gap
    marks += '|';
    context.LineTo(4, 5, mark);  // from (4, 0), where the last one stopped
    EXPECT_EQ(marks, "pppb|pppbb");
}

TEST(PixelRules, AFreshContextIsASolidBlackPenOnOpaqueWhite) {
    pixel_rules::PaintContext context;
    EXPECT_FALSE(context.backTransparent());
    EXPECT_EQ(PackRgb(context.backColour()), PackRgb(Rgb{255, 255, 255}));
    std::vector<Pixel> pixels;
    context.LineTo(0, 2, [&](int x, int y, Rgb colour) {
        EXPECT_EQ(PackRgb(colour), 0u);
        pixels.push_back({x, y});
    });
    EXPECT_EQ(pixels, (std::vector<Pixel>{{0, 0}, {0, 1}}));
}

TEST(PixelRules, ABackColourLeavesTheBackModeAsItIs) {
    pixel_rules::PaintContext context;
    EXPECT_EQ(PackRgb(context.SetBackColour(Rgb{0, 0, 0})), PackRgb(Rgb{255, 255, 255}));
    context.SetBackTransparent();
    EXPECT_EQ(PackRgb(context.SetBackColour(Rgb{9, 8, 7})), PackRgb(Rgb{0, 0, 0}));
    // Still transparent: the gaps of a dotted line stay untouched.
    EXPECT_TRUE(context.backTransparent());
    EXPECT_EQ(Plotted(context, 0, 0, 8, 0), "ppp...pp");
    EXPECT_EQ(PackRgb(context.backColour()), PackRgb(Rgb{200, 100, 50}));
}

}  // namespace
