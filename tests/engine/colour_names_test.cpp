// Colours written as text: every syntax, the named colours, and what is refused.
#include "palette/colour_names.h"

#include <gtest/gtest.h>

#include "support/app_fixtures.h"

namespace {

struct Accepted {
    const char* text;
    Rgb colour;
};

TEST(ParseColour, AcceptsEachSyntax) {
    const Accepted cases[] = {
        {"#1a2b3c", {0x1a, 0x2b, 0x3c}},  // unequal channels show a swap
        {"1a2b3c", {0x1a, 0x2b, 0x3c}},
        {"#1A2b3C", {0x1a, 0x2b, 0x3c}},
        {"FFFFFF", {255, 255, 255}},
        {"#f80", {0xff, 0x88, 0x00}},
        {"#0aF", {0x00, 0xaa, 0xff}},
        {"#000", {0, 0, 0}},
        {"red", {255, 0, 0}},
        {"RED", {255, 0, 0}},
        {"ReBeCcaPurple", {0x66, 0x33, 0x99}},
        {"aliceblue", {0xf0, 0xf8, 0xff}},        // first in the table
        {"yellowgreen", {0x9a, 0xcd, 0x32}},      // last in the table
        {"lightgoldenrodyellow", {0xfa, 0xfa, 0xd2}},  // the longest name
        {"tan", {0xd2, 0xb4, 0x8c}},              // the shortest names
        {"red", {255, 0, 0}},
        // Where the style-sheet colours part from the X11 ones of the same name.
        {"green", {0, 128, 0}},
        {"gray", {128, 128, 128}},
        {"grey", {128, 128, 128}},
        {"maroon", {128, 0, 0}},
        {"purple", {128, 0, 128}},
        {"darkslategrey", {0x2f, 0x4f, 0x4f}},
        {"fuchsia", {255, 0, 255}},
        {"magenta", {255, 0, 255}},
    };
    for (const Accepted& c : cases) {
        Rgb parsed{1, 2, 3};
        EXPECT_TRUE(ParseColour(c.text, parsed)) << c.text;
        EXPECT_EQ(parsed, c.colour) << c.text;
    }
}

TEST(ParseColour, RefusesAnythingElseAndLeavesTheColour) {
    const char* refused[] = {
        "",        "#",        "#12",      "#1234",     "#12345",   "#1234567", "12345",
        "1234567", "fff",      "#ggg",     "#12345g",   "12345g",   " red",     "red ",
        "re d",    "redd",     "re",       "#red",      "lightgoldenrodyellowx", "rgb(1,2,3)",
        "0x123456", "# 12345", "transparent", "currentcolor", "\xc3\xa9red",
    };
    for (const char* text : refused) {
        Rgb parsed{1, 2, 3};
        EXPECT_FALSE(ParseColour(text, parsed)) << "'" << text << "'";
        EXPECT_EQ(parsed, (Rgb{1, 2, 3})) << text;
    }
}

TEST(ParseColour, ANameIsMatchedOnlyWhole) {
    // A string_view that stops inside a longer buffer must not read past its end.
    const char buffer[] = "blueviolet";
    Rgb parsed{};
    ASSERT_TRUE(ParseColour(std::string_view(buffer, 4), parsed));
    EXPECT_EQ(parsed, (Rgb{0, 0, 255}));
}

}  // namespace
