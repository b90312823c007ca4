// CSS stop lists: the colour syntaxes and their errors, the fix-up of positions and hints,
// and the palettes that placed stops make.
#include "palette/stop_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "palette/blend.h"
#include "support/app_fixtures.h"

namespace {

TEST(ParseCssColour, ReadsHexNamesAndTheColourFunctions) {
    struct Case {
        const char* text;
        Rgb colour;
    };
    // Some rows hide a conversion. An oklch chroma of 100% stands for 0.4, so 64.42% is about
    // 0.2577, the same red as the row above it. 400grad is 360 degrees. hsl with 25% lightness
    // gives a green of 127.5, which rounds up to 128.
    const Case cases[] = {
        {"#f80", {255, 136, 0}},
        {" Teal ", {0, 128, 128}},
        {"rgb(255 128 1)", {255, 128, 1}},
        {"rgb(255, 128, 1)", {255, 128, 1}},
        {"RGBA(1,2,3)", {1, 2, 3}},
        {"rgb(100% 50% 0%)", {255, 128, 0}},   // 127.5 rounds up
        {"rgb(300 -5 12.5)", {255, 0, 13}},    // held to 0..255
        {"rgb(none 7 8)", {0, 7, 8}},
        {"rgb(1e2 .5e1 0)", {100, 5, 0}},
        {"hsl(120 100% 25%)", {0, 128, 0}},
        {"hsl(120deg, 100%, 50%)", {0, 255, 0}},
        {"hsla(0.5turn 100 50)", {0, 255, 255}},  // numbers as percentages
        {"hsl(-120 100% 50%)", {0, 0, 255}},      // 240 degrees
        {"hsl(400grad 100% 50%)", {255, 0, 0}},   // a whole turn
        {"hsl(30 0% 40%)", {102, 102, 102}},
        {"oklch(0.627955 0.257683 29.2339)", {255, 0, 0}},
        {"oklch(62.7955% 64.42% 29.2339deg)", {255, 0, 0}},
        {"oklab(0.627955 0.224863 0.125846)", {255, 0, 0}},
        {"oklab(0.452014 -0.032457 -0.311528)", {0, 0, 255}},
        {"oklch(100% 0 0)", {255, 255, 255}},
        {"oklch(1.5 0.2 100)", {255, 255, 255}},  // lightness held to 0..1
        {"oklch(0 0.2 100)", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // No row expects this colour, so a parse that reports success without storing a result
        // fails the comparison.
        Rgb colour{1, 1, 1};
        char problem[200] = "";
        EXPECT_TRUE(ParseCssColour(c.text, colour, problem, sizeof problem)) << c.text << ": " << problem;
        EXPECT_EQ(colour, c.colour) << c.text;
    }
    // Outside sRGB, chroma is reduced as the gamut mapping does it, never channels clipped.
    Rgb mapped{}, expected = OklchToRgb(Oklch{0.5, 0.4, 280});
    char problem[200];
    ASSERT_TRUE(ParseCssColour("oklch(0.5 0.4 280)", mapped, problem, sizeof problem));
    EXPECT_EQ(mapped, expected);
    // The same colour in rectangular form: 0.4 * cos(280°) = 0.0694593 and 0.4 * sin(280°) =
    // -0.3939231. Both notations must therefore reach the same mapped result.
    ASSERT_TRUE(ParseCssColour("oklab(0.5 0.0694593 -0.3939231)", mapped, problem, sizeof problem));
    EXPECT_EQ(mapped, expected);
}

TEST(ParseCssColour, SaysWhatIsWrongAndThatAlphaIsNotTaken) {
    struct Case {
        const char* text;
        // A fragment the message has to contain, so the rest of the wording can change without
        // breaking the test.
        const char* says;
    };
    // Alpha is refused whatever its value, even a fully opaque 100% or 1, and also as the extra
    // digits of a four or eight digit hex colour. Commas must be used throughout or not at all,
    // and oklch takes none.
    const Case cases[] = {
        {"rgb(1 2 3 / 0.5)", "alpha"},
        {"rgb(1 2 3 / 100%)", "alpha"},
        {"rgba(1, 2, 3, 0.5)", "alpha"},
        {"hsl(1 2% 3% / 1)", "alpha"},
        {"oklch(0.5 0.1 20 / 0.3)", "alpha"},
        {"#ff000080", "alpha"},
        {"#f008", "alpha"},
        {"transparent", "alpha"},
        {"rgb(1 2)", "three values"},
        {"rgb()", "three values"},
        {"rgb(1, 2 3)", "separate the values"},
        {"oklch(0.5, 0.1, 20)", "separate the values with blanks"},
        {"lab(50 0 0)", "not a colour function"},
        {"rgb(1 2 x)", "'x' is not a value"},
        {"rgb(1px 2 3)", "'1px' is not a value"},
        {"hsl(10 5px 5%)", "'5px' is not a value"},
        {"hsl(10apples 5% 5%)", "not a value"},
        {"rgb(1 2 3", "does not end with ')'"},
        {"bluish", "is not a colour"},
        {"#12345", "is not a colour"},
        {"", "is not a colour"},
    };
    for (const Case& c : cases) {
        Rgb colour{9, 9, 9};
        char problem[200] = "";
        EXPECT_FALSE(ParseCssColour(c.text, colour, problem, sizeof problem)) << c.text;
        EXPECT_NE(std::string(problem).find(c.says), std::string::npos) << c.text << ": " << problem;
        // A failed parse must leave the caller's colour as it was, so callers can pass in a live
        // value.
        EXPECT_EQ(colour, (Rgb{9, 9, 9})) << c.text;
    }
}

struct Expected {
    // A fraction of the whole gradient, 0 to 1, whereas the hint is a fraction of the gap between
    // this stop and the next.
    double position;
    double hint;  // < 0: none
};

TEST(ParseStopList, FixesUpPositionsAndHintsAsCssDoes) {
    struct Case {
        const char* text;
        bool placed;
        std::vector<Expected> stops;
    };
    // A hint is rescaled only after the stops around it are fixed. In "red, 10%, lime, blue" lime
    // is first spread to 0.5, so the hint becomes 0.1 / 0.5 = 0.2; in the last row it is (0.35 -
    // 0.2) / 0.6 = 0.25. A lone hint also makes a list count as placed, though no colour in it has
    // a position.
    const Case cases[] = {
        {"red,blue", false, {{0, -1}, {1, -1}}},
        {"red, lime, blue", false, {{0, -1}, {0.5, -1}, {1, -1}}},
        {"red, blue 30%, lime", true, {{0, -1}, {0.3, -1}, {1, -1}}},
        // A run without positions is spread evenly between the positions around it.
        {"red 20%, lime, blue 80%", true, {{0.2, -1}, {0.5, -1}, {0.8, -1}}},
        {"red, lime, blue, white 90%", true, {{0, -1}, {0.3, -1}, {0.6, -1}, {0.9, -1}}},
        // A position before an earlier one is raised to it, before the spreading.
        {"red 50%, blue 20%", true, {{0.5, -1}, {0.5, -1}}},
        {"red 40%, lime, blue 10%", true, {{0.4, -1}, {0.4, -1}, {0.4, -1}}},
        // Two positions make two stops of one colour.
        {"red 10% 30%, blue", true, {{0.1, -1}, {0.3, -1}, {1, -1}}},
        // Hints: raised like positions, kept with the stop before them as the fraction of
        // the way to the next.
        {"red, 25%, blue", true, {{0, 0.25}, {1, -1}}},
        {"red 50%, 20%, blue", true, {{0.5, 0}, {1, -1}}},
        {"red, 80%, blue 60%", true, {{0, 1}, {0.8, -1}}},
        {"red, 10%, lime, blue", true, {{0, 0.2}, {0.5, -1}, {1, -1}}},
        {"red 20%, 35%, blue 80%", true, {{0.2, 0.25}, {0.8, -1}}},
    };
    for (const Case& c : cases) {
        StopList list;
        char problem[200] = "";
        ASSERT_TRUE(ParseStopList(c.text, list, problem, sizeof problem)) << c.text << ": " << problem;
        EXPECT_EQ(list.placed, c.placed) << c.text;
        // The count is of stops, not colours: "red 10% 30%, blue" gives three. It has to stop the
        // test on a mismatch, because the loop below indexes the expected stops by it.
        ASSERT_EQ(list.count, int(c.stops.size())) << c.text;
        for (int k = 0; k < list.count; ++k) {
            EXPECT_NEAR(list.stops[k].position, c.stops[k].position, 1e-12) << c.text << " stop " << k;
            // Only the sign matters for a missing hint. Zero is a real hint, lying on its own
            // stop, so it must not be treated as absent.
            if (c.stops[k].hint < 0) {
                EXPECT_LT(list.stops[k].hint, 0.0) << c.text << " stop " << k;
            } else {
                EXPECT_NEAR(list.stops[k].hint, c.stops[k].hint, 1e-12) << c.text << " stop " << k;
            }
        }
    }
}

TEST(ParseStopList, CommasInsideParenthesesBelongToTheColour) {
    StopList list;
    char problem[200] = "";
    ASSERT_TRUE(ParseStopList("rgb(255, 0, 0), hsl(240, 100%, 50%) 40%, oklch(1 0 0)", list, problem,
                              sizeof problem))
        << problem;
    ASSERT_EQ(list.colourCount, 3);
    EXPECT_EQ(list.stops[0].colour, (Rgb{255, 0, 0}));
    EXPECT_EQ(list.stops[1].colour, (Rgb{0, 0, 255}));
    // An exact comparison works here because 40 / 100 rounds to the same double as the literal
    // 0.4.
    EXPECT_EQ(list.stops[1].position, 0.4);
    EXPECT_EQ(list.stops[2].colour, (Rgb{255, 255, 255}));
}

TEST(ParseStopList, RejectsBadListsWithAReason) {
    std::string seventeen = "red";
    // Sixteen more colours after the red make seventeen, one over the limit.
    for (int k = 1; k < 17; ++k) seventeen += ",blue";
    std::string sixteen = "red";
    // Each turn gives the colour before it two positions, adds a hint and then names the next
    // colour. That makes 15 * 2 + 1 = 31 stops from sixteen colours. The 10% that follows an
    // earlier 20% is raised and not rejected, so only the capacity is put to the test.
    for (int k = 1; k < 16; ++k) sixteen += " 10% 20%, 15%,blue";
    struct Case {
        std::string text;
        const char* says;
    };
    // A hint needs a colour directly on both sides, which rules out the first item, the last item
    // and two hints in a row. Positions and hints must carry a percent sign and are range checked
    // before any raising, so -5% is an error and not lifted to 0%. Errors in a colour come through
    // with the colour parser's own reason.
    const Case cases[] = {
        {"red", "2 to 16 colours, not 1"},
        {"", "empty item"},
        {seventeen, "2 to 16 colours, not 17"},
        {"red,", "empty item"},
        {"red, , blue", "empty item"},
        {"50%, red, blue", "between two colours"},
        {"red, blue, 50%", "between two colours"},
        {"red, 10%, 20%, blue", "between two colours"},
        {"red 10% 20% 30%, blue", "at most two positions"},
        {"red 30, blue", "'30' is not a position"},
        {"red 3px, blue", "'3px' is not a position"},
        {"red 120%, blue", "from 0% to 100%"},
        {"red, -5%, blue", "from 0% to 100%"},
        {"red, rgb(1 2 3 / 50%)", "alpha"},
        {"red, bluish", "'bluish' is not a colour"},
    };
    for (const Case& c : cases) {
        StopList list;
        char problem[200] = "";
        EXPECT_FALSE(ParseStopList(c.text, list, problem, sizeof problem)) << c.text;
        EXPECT_NE(std::string(problem).find(c.says), std::string::npos) << c.text << ": " << problem;
    }
    // At the limit: sixteen colours with two positions and a hint each still fit.
    StopList list;
    char problem[200] = "";
    EXPECT_TRUE(ParseStopList(sixteen, list, problem, sizeof problem)) << problem;
    // Colours are counted apart from stops, and the limit of 16 applies to the colours.
    EXPECT_EQ(list.colourCount, 16);
}

Palette FromList(const char* text, Blend blend) {
    StopList list;
    char problem[200] = "";
    EXPECT_TRUE(ParseStopList(text, list, problem, sizeof problem)) << text << ": " << problem;
    // Starting from a patterned palette instead of a black one makes an entry that ApplyStopList
    // fails to write show up in the comparisons.
    Palette palette = AsymmetricPalette();
    ApplyStopList(palette, list, blend);
    return palette;
}

TEST(ApplyStopList, EvenStopsAreSpreadStopsInEveryBlend) {
    const Rgb stops[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // Going through the whole table of blends means a blend added there is covered without
    // touching this test.
    for (int k = 0; k < kBlendCount; ++k) {
        Palette expected = AsymmetricPalette();
        SpreadStops(expected, stops, 3, kBlends[k].blend);
        // Without positions the middle stop sits at 127.5, rounded up to entry 128. The hinted
        // list below counts as placed and still has to agree: 25% is half of the gap from 0% to
        // 50%, so the exponent is ln 0.5 / ln 0.5 = 1 and the curve is a straight line.
        EXPECT_TRUE(SamePalette(FromList("red, lime, blue", kBlends[k].blend), expected)) << kBlends[k].name;
        // A hint half way changes nothing.
        EXPECT_TRUE(SamePalette(FromList("red, 25%, lime, 75%, blue", kBlends[k].blend), expected))
            << kBlends[k].name;
    }
}

TEST(ApplyStopList, PlacedStopsLandOnTheNearestEntryWithTheEndsHeld) {
    const Palette p = FromList("#102030 20%, #f0e0d0 60%, #0a7f33", Blend::Rgb);
    for (int i = 0; i <= 51; ++i) EXPECT_EQ(p[i], (Rgb{0x10, 0x20, 0x30})) << i;  // 20% is 51
    EXPECT_EQ(p[153], (Rgb{0xf0, 0xe0, 0xd0}));                                    // 60% is 153
    EXPECT_EQ(p[255], (Rgb{0x0a, 0x7f, 0x33}));
    // Ramping the copy again between entries that already hold the stop colours must change
    // nothing, which shows that each stretch is the ordinary RGB ramp. The last stop has no
    // position and so ends at 100%, entry 255.
    Palette ramp = p;
    RampRgb(ramp, 51, 153);
    RampRgb(ramp, 153, 255);
    EXPECT_TRUE(SamePalette(p, ramp));
    // Two stops at one place make a hard edge: the later colour from there on.
    const Palette edge = FromList("red 50%, blue 50%", Blend::Oklch);
    // 50% is entry 127.5, rounded up to 128. Both stops land there and the later one wins, so 127
    // is the last red entry.
    for (int i = 0; i < 128; ++i) EXPECT_EQ(edge[i], (Rgb{255, 0, 0})) << i;
    for (int i = 128; i < 256; ++i) EXPECT_EQ(edge[i], (Rgb{0, 0, 255})) << i;
}

TEST(ApplyStopList, AHintBendsTheBlendByThePowerCurve) {
    // The hint at 25%: at t of the way the blend is at t^(ln 0.5 / ln 0.25) = sqrt(t).
    const Palette p = FromList("black, 25%, white", Blend::Rgb);
    for (int i = 1; i < 255; ++i) {
        const double expected = 255.0 * std::sqrt(i / 255.0);
        // The tolerance of one whole level leaves room for the fraction dropped when a channel
        // becomes a byte. At entry 64 the curve gives 255 * sqrt(64 / 255) = 127.75, stored as
        // 127.
        EXPECT_LE(std::fabs(p[i].red - expected), 1.0) << i;
        EXPECT_EQ(p[i].red, p[i].green) << i;
    }
    EXPECT_EQ(p[64].red, 127);  // half way, near the hint's entry
    // A hint at a stop jumps there to the other colour.
    const Palette jump = FromList("black, 0%, white", Blend::Rgb);
    // At 0% the exponent falls to 0, and any t above 0 gives a blend of 1, so only entry 0 is left
    // out of the check. At 100% the formula would divide by ln 1 = 0; the first colour has to hold
    // right up to the last entry, which the second loop leaves out.
    for (int i = 1; i < 256; ++i) EXPECT_EQ(jump[i], (Rgb{255, 255, 255})) << i;
    const Palette hold = FromList("black, 100%, white", Blend::Rgb);
    for (int i = 0; i < 255; ++i) EXPECT_EQ(hold[i], (Rgb{0, 0, 0})) << i;
}

}  // namespace
