// The canvas primitives on QPainter: lines by the shared pixel rules (pixel_rules.h), fills
// with exclusive right and bottom edges, no anti-aliasing.
#include "canvas.h"

#include <array>
#include <memory>

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QString>

#include "pixel_rules.h"
#include "platform.h"

namespace mirvo_qt {

namespace {

// The paint cycle in progress: the painter, and the pen and back settings by the shared rules.
struct CanvasState {
    QPainter* painter = nullptr;
    pixel_rules::PaintContext context;
};

CanvasState canvas;

QColor ToQColor(Rgb c) { return QColor(c.red, c.green, c.blue); }

void Plot(int x, int y, Rgb colour) { canvas.painter->fillRect(QRect(x, y, 1, 1), ToQColor(colour)); }

}  // namespace

const QFont& PreviewFont(unsigned style) {
    static std::array<std::unique_ptr<QFont>, platform::kTextStyleCount> fonts;
    std::unique_ptr<QFont>& font = fonts[style % platform::kTextStyleCount];
    if (!font) {
        font = std::make_unique<QFont>(QStringLiteral("DejaVu Sans"));
        font->setStyleHint(QFont::SansSerif);
        font->setPixelSize(16);
        font->setStyleStrategy(QFont::NoAntialias);
        font->setBold((style & platform::kTextBold) != 0);
        font->setItalic((style & platform::kTextItalic) != 0);
        font->setUnderline((style & platform::kTextUnderline) != 0);
    }
    return *font;
}

namespace {

const QFontMetrics& PreviewMetrics(unsigned style) {
    static std::array<std::unique_ptr<QFontMetrics>, platform::kTextStyleCount> metrics;
    std::unique_ptr<QFontMetrics>& entry = metrics[style % platform::kTextStyleCount];
    if (!entry) entry = std::make_unique<QFontMetrics>(PreviewFont(style));
    return *entry;
}

}  // namespace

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

void CanvasSetPen(PenStyle style, Rgb colour) { canvas.context.SetPen(style, colour); }

Rgb CanvasSetBackColour(Rgb colour) { return canvas.context.SetBackColour(colour); }

void CanvasSetBackTransparent() { canvas.context.SetBackTransparent(); }

void CanvasMoveTo(int x, int y) { canvas.context.MoveTo(x, y); }

void CanvasLineTo(int x, int y) {
    if (canvas.painter) canvas.context.LineTo(x, y, mirvo_qt::Plot);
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
    if (!canvas.context.backTransparent()) {
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(mirvo_qt::ToQColor(canvas.context.backColour()));
    } else {
        painter.setBackgroundMode(Qt::TransparentMode);
    }
    painter.setClipRect(box);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromUtf8(text));
    painter.restore();
}

TextExtent CanvasMeasureText(const char* text, std::size_t length, unsigned style) {
    const QFontMetrics& metrics = mirvo_qt::PreviewMetrics(style);
    const QString string = QString::fromUtf8(text, qsizetype(length));
    return TextExtent{metrics.horizontalAdvance(string), metrics.height()};
}

void CanvasDrawStyledText(int x, int y, const char* text, std::size_t length, Rgb colour,
                          unsigned style) {
    if (!canvas.painter || !text) return;
    QPainter& painter = *canvas.painter;
    painter.save();
    painter.setFont(mirvo_qt::PreviewFont(style));
    painter.setPen(mirvo_qt::ToQColor(colour));
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.drawText(QPoint(x, y + mirvo_qt::PreviewMetrics(style).ascent()),
                     QString::fromUtf8(text, qsizetype(length)));
    painter.restore();
}

}  // namespace platform
