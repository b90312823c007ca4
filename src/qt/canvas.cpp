// The canvas primitives on QPainter, with the pixel rules of GDI: one-pixel pens, lines
// without their end point, fills with exclusive right and bottom edges, no anti-aliasing.
#include "canvas.h"

#include <cstdlib>

#include <QColor>
#include <QPainter>
#include <QRect>
#include <QString>

#include "platform.h"

namespace mirvo_qt {

namespace {

struct CanvasState {
    QPainter* painter = nullptr;
    platform::PenStyle penStyle = platform::PenStyle::Solid;
    Rgb penColour{0, 0, 0};
    Rgb backColour{255, 255, 255};
    bool opaque = true;
    int x = 0;
    int y = 0;
};

CanvasState canvas;

QColor ToQColor(Rgb c) { return QColor(c.red, c.green, c.blue); }

void Plot(int x, int y, Rgb colour) { canvas.painter->fillRect(QRect(x, y, 1, 1), ToQColor(colour)); }

}  // namespace

// Runs of three dots and three gaps, each line starting with dots, as GDI lays out PS_DOT.
bool DottedPenDrawsStep(int step) { return (step / 3) % 2 == 0; }

void BeginCanvas(QPainter& painter) {
    canvas = CanvasState{};
    canvas.painter = &painter;
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
}

void EndCanvas() { canvas = CanvasState{}; }

}  // namespace mirvo_qt

namespace platform {

using mirvo_qt::canvas;

void CanvasSetPen(PenStyle style, Rgb colour) {
    canvas.penStyle = style;
    canvas.penColour = colour;
}

Rgb CanvasSetBackColour(Rgb colour) {
    const Rgb previous = canvas.backColour;
    canvas.backColour = colour;
    // Choosing a back colour asks for it to be seen: the gaps and text cells are opaque again.
    canvas.opaque = true;
    return previous;
}

void CanvasSetBackTransparent() { canvas.opaque = false; }

void CanvasMoveTo(int x, int y) {
    canvas.x = x;
    canvas.y = y;
}

void CanvasLineTo(int x, int y) {
    if (!canvas.painter) return;
    const int dx = std::abs(x - canvas.x);
    const int dy = std::abs(y - canvas.y);
    const int sx = x > canvas.x ? 1 : -1;
    const int sy = y > canvas.y ? 1 : -1;
    const bool solid = canvas.penStyle == PenStyle::Solid;
    if (solid && (dx == 0 || dy == 0)) {
        // One fill for a whole axis-aligned run; the end pixel stays out.
        const int left = dx ? (sx > 0 ? canvas.x : x + 1) : canvas.x;
        const int top = dy ? (sy > 0 ? canvas.y : y + 1) : canvas.y;
        const int width = dx ? dx : (dy ? 1 : 0);
        const int height = dy ? dy : (dx ? 1 : 0);
        if (width > 0 && height > 0) {
            canvas.painter->fillRect(QRect(left, top, width, height),
                                     mirvo_qt::ToQColor(canvas.penColour));
        }
    } else {
        // Bresenham along the major axis, stopping before the end point; every step of a
        // dotted pen is either a dot or a gap, and gaps take the back colour when opaque.
        int px = canvas.x;
        int py = canvas.y;
        int error = dx - dy;
        for (int step = 0; step < (dx > dy ? dx : dy); ++step) {
            if (solid || mirvo_qt::DottedPenDrawsStep(step)) {
                mirvo_qt::Plot(px, py, canvas.penColour);
            } else if (canvas.opaque) {
                mirvo_qt::Plot(px, py, canvas.backColour);
            }
            const int doubled = 2 * error;
            if (doubled > -dy) {
                error -= dy;
                px += sx;
            }
            if (doubled < dx) {
                error += dx;
                py += sy;
            }
        }
    }
    canvas.x = x;
    canvas.y = y;
}

void CanvasFillRect(int left, int top, int right, int bottom, Rgb colour) {
    if (!canvas.painter || right <= left || bottom <= top) return;
    canvas.painter->fillRect(QRect(left, top, right - left, bottom - top), mirvo_qt::ToQColor(colour));
}

void CanvasSetPixel(int x, int y, Rgb colour) {
    if (!canvas.painter) return;
    mirvo_qt::Plot(x, y, colour);
}

void CanvasDrawText(int left, int top, int right, int bottom, const char* text) {
    if (!canvas.painter || !text) return;
    QPainter& painter = *canvas.painter;
    const QRect box(left, top, right - left, bottom - top);
    painter.save();
    painter.setPen(Qt::black);
    if (canvas.opaque) {
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(mirvo_qt::ToQColor(canvas.backColour));
    } else {
        painter.setBackgroundMode(Qt::TransparentMode);
    }
    painter.setClipRect(box);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromUtf8(text));
    painter.restore();
}

}  // namespace platform
