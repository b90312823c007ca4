// The paint cycle of the canvas primitives on a QPainter.
#pragma once

class QPainter;
class QFont;

namespace mirvo_qt {

// Opens a paint cycle on painter: solid black pen, white opaque background, current point
// (0, 0), as a fresh Windows paint context starts. The primitives draw only between the two.
void BeginCanvas(QPainter& painter);
void EndCanvas();

}  // namespace mirvo_qt
