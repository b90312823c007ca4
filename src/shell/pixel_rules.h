// The pixel rules of the canvas primitives, as GDI draws them: which pixels a line sets, the
// dotted pen's pattern, and what the back colour and the back mode do to its gaps. The Qt
// canvas and the tests' raster both draw by these; the Windows program has them from GDI.
#pragma once

#include "palette/palette.h"
#include "platform.h"

namespace pixel_rules {

// A dotted pen sets runs of kDotRun pixels with gaps of kDotRun between them, and every
// line starts with a run at its first pixel, whatever the line before it ended with.
constexpr int kDotRun = 3;
bool DottedPenSetsStep(int step);

// The other coordinate of the pixel at `step` along a line whose longer axis has `steps`
// steps and whose shorter one moves by `delta` over them: the exact position rounded to the
// nearest pixel, a tie going to the smaller coordinate. steps > 0.
int OffsetAtStep(int step, int delta, int steps);

// The pixels of a one-pixel line from (x0, y0) to (x1, y1), the end point left out: one for
// each step along the longer axis (x when both are as long), each on the exact line rounded
// by OffsetAtStep, so that a tie takes the upper pixel of a flat line and the left pixel of a
// steep one. Calls visit(x, y, step) in drawing order, step counting from 0.
template <typename Visit>
void WalkLine(int x0, int y0, int x1, int y1, Visit&& visit) {
    const int dx = x1 - x0;
    const int dy = y1 - y0;
    const int lengthX = dx < 0 ? -dx : dx;
    const int lengthY = dy < 0 ? -dy : dy;
    const bool flat = lengthX >= lengthY;
    const int steps = flat ? lengthX : lengthY;
    const int direction = (flat ? dx : dy) < 0 ? -1 : 1;
    for (int step = 0; step < steps; ++step) {
        if (flat)
            visit(x0 + direction * step, y0 + OffsetAtStep(step, dy, steps), step);
        else
            visit(x0 + OffsetAtStep(step, dx, steps), y0 + direction * step, step);
    }
}

// The pen, back colour, back mode and current point of one paint cycle, and the pixels a
// LineTo sets with them.
class PaintContext {
public:
    // A fresh paint cycle, as BeginPaint gives it: a solid black pen, a white back colour in
    // opaque mode, and the current point at (0, 0).
    PaintContext() = default;

    void SetPen(platform::PenStyle style, Rgb colour);
    // As SetBkColor does, this leaves the back mode as it is.
    Rgb SetBackColour(Rgb colour);
    void SetBackTransparent();
    void MoveTo(int x, int y);
    // Calls plot(x, y, colour) for each pixel of the line from the current point to (x, y):
    // the pen colour on the pen's pixels, the back colour on a dotted pen's gaps while the
    // mode is opaque, and nothing on them while it is transparent. (x, y) becomes the
    // current point.
    template <typename Plot>
    void LineTo(int x, int y, Plot&& plot) {
        WalkLine(x_, y_, x, y, [&](int px, int py, int step) {
            if (penStyle_ == platform::PenStyle::Solid || DottedPenSetsStep(step))
                plot(px, py, penColour_);
            else if (!backTransparent_)
                plot(px, py, backColour_);
        });
        MoveTo(x, y);
    }

    // What opaque text is drawn on, and whether it is.
    Rgb backColour() const { return backColour_; }
    bool backTransparent() const { return backTransparent_; }

private:
    platform::PenStyle penStyle_ = platform::PenStyle::Solid;
    Rgb penColour_{0, 0, 0};
    Rgb backColour_{255, 255, 255};
    bool backTransparent_ = false;
    int x_ = 0;
    int y_ = 0;
};

}  // namespace pixel_rules
