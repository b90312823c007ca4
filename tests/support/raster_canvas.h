// An in-memory RGB raster that the fake platform's canvas primitives draw into, by the shared
// pixel rules (pixel_rules.h), so that tests can read the palette view back pixel by pixel.
#pragma once

#include <string>
#include <vector>

#include "palette/palette.h"
#include "pixel_rules.h"
#include "platform.h"

namespace fake {

constexpr int kRasterWidth = 528;
constexpr int kRasterHeight = 309;
// The class background (the stock light grey brush) that the raster starts with.
constexpr Rgb kRasterBackground{192, 192, 192};

struct TextDraw {
    int left, top, right, bottom;
    std::string text;
    bool transparent;
};

// A fixed-pitch stand-in for the preview font: every character (a UTF-8 sequence counts once)
// is kGlyphWidth wide, one more in bold, and every line kLineHeight high.
constexpr int kGlyphWidth = 7;
constexpr int kLineHeight = 16;

struct StyledTextDraw {
    int x, y;
    std::string text;
    Rgb colour;
    unsigned style;
};

class RasterCanvas {
public:
    RasterCanvas();

    void Clear(Rgb colour = kRasterBackground);
    // A new paint cycle: the pixels stay, the paint context starts afresh (black solid pen,
    // white opaque back colour), as every BeginPaint gives.
    void BeginPaint();
    Rgb At(int x, int y) const;  // outside the raster: the background colour
    bool Contains(int x, int y) const;
    // How often a pixel was written since the last Clear; shows doubly drawn corners.
    int WriteCount(int x, int y) const;

    // The primitives, as platform.h describes them.
    void SetPen(platform::PenStyle style, Rgb colour);
    Rgb SetBackColour(Rgb colour);
    void SetBackTransparent();
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void FillRect(int left, int top, int right, int bottom, Rgb colour);
    void SetPixel(int x, int y, Rgb colour);
    void DrawText(int left, int top, int right, int bottom, const char* text);
    platform::TextExtent MeasureText(const char* text, std::size_t length, unsigned style) const;
    void DrawStyledText(int x, int y, const char* text, std::size_t length, Rgb colour,
                        unsigned style);

    // Text is recorded, not rasterised: its pixels depend on the front end's font.
    std::vector<TextDraw> texts;
    std::vector<StyledTextDraw> styledTexts;

private:
    void Plot(int x, int y, Rgb colour);
    pixel_rules::PaintContext context_;
    std::vector<Rgb> pixels_;
    std::vector<int> writes_;
};

}  // namespace fake
