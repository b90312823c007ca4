// The in-memory raster canvas: lines, fills, pixels and recorded text.
#include "support/raster_canvas.h"

#include <cstdlib>

namespace fake {

RasterCanvas::RasterCanvas() { Clear(); }

void RasterCanvas::Clear(Rgb colour) {
    pixels_.assign(kRasterWidth * kRasterHeight, colour);
    writes_.assign(kRasterWidth * kRasterHeight, 0);
    texts.clear();
    BeginPaint();
}

void RasterCanvas::BeginPaint() {
    penStyle = platform::PenStyle::Solid;
    penColour = Rgb{0, 0, 0};
    backColour = Rgb{255, 255, 255};
    backTransparent = false;
    currentX = 0;
    currentY = 0;
}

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
    ++writes_[y * kRasterWidth + x];
}

void RasterCanvas::SetPen(platform::PenStyle style, Rgb colour) {
    penStyle = style;
    penColour = colour;
}

Rgb RasterCanvas::SetBackColour(Rgb colour) {
    Rgb previous = backColour;
    backColour = colour;  // as SetBkColor: the back mode stays as it was
    return previous;
}

void RasterCanvas::SetBackTransparent() { backTransparent = true; }

void RasterCanvas::MoveTo(int x, int y) {
    currentX = x;
    currentY = y;
}

void RasterCanvas::LineTo(int x, int y) {
    // Bresenham from the current point, the end point left out.
    int x0 = currentX, y0 = currentY;
    int dx = std::abs(x - x0), dy = -std::abs(y - y0);
    int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
    int error = dx + dy;
    int step = 0;
    while (x0 != x || y0 != y) {
        bool drawn = penStyle == platform::PenStyle::Solid || (step / kDotRun) % 2 == 0;
        if (drawn)
            Plot(x0, y0, penColour);
        else if (!backTransparent)
            Plot(x0, y0, backColour);
        ++step;
        int doubled = 2 * error;
        if (doubled >= dy) {
            error += dy;
            x0 += sx;
        }
        if (doubled <= dx) {
            error += dx;
            y0 += sy;
        }
    }
    currentX = x;
    currentY = y;
}

void RasterCanvas::FillRect(int left, int top, int right, int bottom, Rgb colour) {
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) Plot(x, y, colour);
}

void RasterCanvas::SetPixel(int x, int y, Rgb colour) { Plot(x, y, colour); }

void RasterCanvas::DrawText(int left, int top, int right, int bottom, const char* text) {
    texts.push_back(TextDraw{left, top, right, bottom, text ? text : "", backTransparent});
}

}  // namespace fake
