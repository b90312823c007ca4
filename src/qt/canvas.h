// The paint cycle of the canvas primitives on a QPainter.
#pragma once

class QPainter;
class QFont;
class QImage;

namespace mirvo_qt {

// Opens a paint cycle on painter: solid black pen, white opaque background, current point
// (0, 0), as a fresh Windows paint context starts. The primitives draw only between the two.
// target, when given, is the RGB32 image that the painter draws on (without a transform or
// clip of its own): the preview's text then sets its glyphs' pixels there directly.
void BeginCanvas(QPainter& painter, QImage* target = nullptr);
void EndCanvas();

// The Live Preview's font in a combination of platform::TextStyle bits: a sans-serif face
// of 16 pixels, drawn without anti-aliasing so that every glyph pixel has the unit's colour.
const QFont& PreviewFont(unsigned style);

}  // namespace mirvo_qt
