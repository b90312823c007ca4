// The paint cycle of the canvas primitives on a QPainter.
#pragma once

class QPainter;
class QFont;

namespace mirvo_qt {

// Opens a paint cycle on painter: solid black pen, white opaque background, current point
// (0, 0), as a fresh Windows paint context starts. The primitives draw only between the two.
void BeginCanvas(QPainter& painter);
void EndCanvas();

// Whether a dotted pen sets the pixel at this step of its pattern; the same dots as the
// Windows program's cosmetic PS_DOT pens.
bool DottedPenDrawsStep(int step);

}  // namespace mirvo_qt
