// The line rounding, the dotted pattern and the paint context's pen and back settings.
#include "pixel_rules.h"

namespace pixel_rules {

bool DottedPenSetsStep(int step) { return (step / kDotRun) % 2 == 0; }

int OffsetAtStep(int step, int delta, int steps) {
    // step * delta / steps rounded half down is ceil((2 * step * delta - steps) / (2 * steps));
    // 64 bits, so that no pair of client coordinates overflows.
    const long long numerator = 2LL * step * delta - steps;
    const long long denominator = 2LL * steps;
    const long long quotient = numerator / denominator;  // rounds toward zero
    return int(numerator > 0 && numerator % denominator != 0 ? quotient + 1 : quotient);
}

void PaintContext::SetPen(platform::PenStyle style, Rgb colour) {
    penStyle_ = style;
    penColour_ = colour;
}

Rgb PaintContext::SetBackColour(Rgb colour) {
    const Rgb previous = backColour_;
    backColour_ = colour;
    return previous;
}

void PaintContext::SetBackTransparent() { backTransparent_ = true; }

void PaintContext::MoveTo(int x, int y) {
    x_ = x;
    y_ = y;
}

}  // namespace pixel_rules
