// Gradient stop lists as CSS writes them: "red, blue 30%, lime", with colour hints and the
// colour functions rgb(), hsl(), oklch() and oklab().
#pragma once

#include <cstddef>
#include <string_view>

#include "palette/palette.h"
#include "palette/stops.h"

constexpr int kFewestListColours = 2;
constexpr int kMostListColours = 16;

// A list after CSS's fix-up: every stop placed, in order, a colour with two positions as
// two stops.
struct StopList {
    PlacedStop stops[2 * kMostListColours];
    int count = 0;        // stops
    int colourCount = 0;  // colours as written
    bool placed = false;  // a position or a hint was written; without, the stops are even
};

// Reads one colour: #rrggbb, rrggbb, #rgb, a CSS name, or rgb(), rgba(), hsl(), hsla(),
// oklch() or oklab() in CSS syntax. A colour outside sRGB is brought into it as CSS does, by
// reducing its chroma. False, with a sentence in `problem`, for anything else, and for a
// colour with alpha, which a palette cannot hold.
bool ParseCssColour(std::string_view text, Rgb& colour, char* problem, std::size_t capacity);

// Reads a comma-separated stop list; commas inside parentheses belong to their colour. Each
// item is a colour, a colour and one or two positions (percentages from 0% to 100%), or,
// between two colours, a bare percentage, the hint. Missing positions are spread evenly
// between their neighbours (the ends at 0% and 100%), and a position before an earlier one
// is moved up to it. False, with a sentence in `problem`, for a bad list or fewer than 2 or
// more than 16 colours.
bool ParseStopList(std::string_view text, StopList& list, char* problem, std::size_t capacity);

// Replaces the whole palette with the list's gradient in the blend: even stops as
// SpreadStops places them, placed ones as PlaceStops does.
void ApplyStopList(Palette& palette, const StopList& list, Blend blend);
