// The in-memory raster canvas: lines, fills, pixels, recorded text and the fixed-pitch
// measure of the preview font.
#include "support/raster_canvas.h"

namespace fake {

// Paints into two row-by-row arrays, one holding each pixel's colour and one counting its writes.
// Lines, fills and single pixels all go through Plot, which clips them, while the paint context
// keeps the drawing state and works out a line's pixels. Text is only recorded, never drawn into
// the pixels.
RasterCanvas::RasterCanvas() { Clear(); }

void RasterCanvas::Clear(Rgb colour) {
    pixels_.assign(kRasterWidth * kRasterHeight, colour);
    writes_.assign(kRasterWidth * kRasterHeight, 0);
    texts.clear();
    styledTexts.clear();
    BeginPaint();
}

// Resets only the drawing state; pixels, write counts and recorded texts stay.
void RasterCanvas::BeginPaint() { context_ = pixel_rules::PaintContext{}; }

bool RasterCanvas::Contains(int x, int y) const {
    return x >= 0 && y >= 0 && x < kRasterWidth && y < kRasterHeight;
}

Rgb RasterCanvas::At(int x, int y) const {
    return Contains(x, y) ? pixels_[y * kRasterWidth + x] : kRasterBackground;
}

int RasterCanvas::WriteCount(int x, int y) const {
    return Contains(x, y) ? writes_[y * kRasterWidth + x] : 0;
}

void RasterCanvas::Plot(int x, int y, Rgb colour) {
    if (!Contains(x, y)) return;  // the client area clips
    pixels_[y * kRasterWidth + x] = colour;
    // Counts repeated writes even in the same colour, so overdrawing shows.
    ++writes_[y * kRasterWidth + x];
}

void RasterCanvas::SetPen(platform::PenStyle style, Rgb colour) { context_.SetPen(style, colour); }

Rgb RasterCanvas::SetBackColour(Rgb colour) { return context_.SetBackColour(colour); }

void RasterCanvas::SetBackTransparent() { context_.SetBackTransparent(); }

void RasterCanvas::MoveTo(int x, int y) { context_.MoveTo(x, y); }

void RasterCanvas::LineTo(int x, int y) {
    context_.LineTo(x, y, [this](int px, int py, Rgb colour) { Plot(px, py, colour); });
}

void RasterCanvas::FillRect(int left, int top, int right, int bottom, Rgb colour) {
    // Right and bottom are exclusive: 9 5 23 19 fills 14 by 14 pixels, and a reversed rectangle
    // none.
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) Plot(x, y, colour);
}

void RasterCanvas::SetPixel(int x, int y, Rgb colour) { Plot(x, y, colour); }

void RasterCanvas::DrawText(int left, int top, int right, int bottom, const char* text) {
    // Keeps the background mode in force at this call, which later calls may change.
    texts.push_back(TextDraw{left, top, right, bottom, text ? text : "", context_.backTransparent()});
}

platform::TextExtent RasterCanvas::MeasureText(const char* text, std::size_t length,
                                               unsigned style) const {
    int characters = 0;
    // Skips UTF-8 continuation bytes, so a two-byte letter such as C3 A9 counts once.
    for (std::size_t i = 0; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++characters;
    // Bold widens each character by one pixel; other style bits do not affect the measure.
    const int glyph = kGlyphWidth + ((style & platform::kTextBold) ? 1 : 0);
    return platform::TextExtent{characters * glyph, kLineHeight};
}

void RasterCanvas::DrawStyledText(int x, int y, const char* text, std::size_t length, Rgb colour,
                                  unsigned style) {
    styledTexts.push_back(StyledTextDraw{x, y, std::string(text, length), colour, style});
}

}  // namespace fake
