// The paint cycle of the canvas primitives on a QPainter.
#pragma once

class QPainter;
class QFont;

namespace mirvo_qt {

// Opens a paint cycle on painter: solid black pen, white opaque background, current point
// (0, 0), as a fresh Windows paint context starts. The primitives draw only between the two.
void BeginCanvas(QPainter& painter);
void EndCanvas();

// The Live Preview's font in a combination of platform::TextStyle bits: a sans-serif face
// of 16 pixels, drawn without anti-aliasing so that every glyph pixel has the unit's colour.
const QFont& PreviewFont(unsigned style);

}  // namespace mirvo_qt
