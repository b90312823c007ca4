// The in-memory raster canvas: lines, fills, pixels and recorded text.
#include "support/raster_canvas.h"

namespace fake {

RasterCanvas::RasterCanvas() { Clear(); }

void RasterCanvas::Clear(Rgb colour) {
    pixels_.assign(kRasterWidth * kRasterHeight, colour);
    writes_.assign(kRasterWidth * kRasterHeight, 0);
    texts.clear();
    BeginPaint();
}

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
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) Plot(x, y, colour);
}

void RasterCanvas::SetPixel(int x, int y, Rgb colour) { Plot(x, y, colour); }

void RasterCanvas::DrawText(int left, int top, int right, int bottom, const char* text) {
    texts.push_back(TextDraw{left, top, right, bottom, text ? text : "", context_.backTransparent()});
}

}  // namespace fake
