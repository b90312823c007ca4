// The canvas primitives on QPainter: lines by the shared pixel rules (pixel_rules.h), fills
// with exclusive right and bottom edges, no anti-aliasing.
#include "canvas.h"

#include <array>
#include <memory>

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QImage>
#include <QRect>
#include <vector>
#include <QString>

#include "pixel_rules.h"
#include "platform.h"

namespace mirvo_qt {

namespace {

// The paint cycle in progress: the painter, and the pen and back settings by the shared rules.
struct CanvasState {
    QPainter* painter = nullptr;
    pixel_rules::PaintContext context;
    int textStyle = -1;  // the preview font style the painter holds; -1: none yet
    QImage* target = nullptr;  // the image the painter draws on, when the caller knows it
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

// One ASCII character's glyph as the list of its pixels, drawn once for the run: setting
// those pixels in the unit's colour is far cheaper than laying out a string for every unit.
// The glyph is drawn a third of the line height right of its start, where italics can lean.
struct GlyphPixels {
    std::vector<QPoint> pixels;  // from the unit's x and the line's top
    int advance;                 // as CanvasMeasureText gives it
};

const GlyphPixels& PreparedCharacter(unsigned style, unsigned char c) {
    static std::array<std::array<std::unique_ptr<GlyphPixels>, 128>, platform::kTextStyleCount>
        glyphs;
    std::unique_ptr<GlyphPixels>& entry = glyphs[style][c & 0x7F];
    if (!entry) {
        const QFontMetrics& metrics = PreviewMetrics(style);
        const int lean = metrics.height() / 3;
        const QString text(QChar(c & 0x7F));
        QImage image(metrics.horizontalAdvance(text) + 2 * lean, metrics.height(),
                     QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            painter.setFont(PreviewFont(style));
            painter.setPen(Qt::white);
            painter.drawText(QPoint(lean, metrics.ascent()), text);
        }
        entry = std::make_unique<GlyphPixels>();
        entry->advance = metrics.horizontalAdvance(text);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qRed(image.pixel(x, y)) >= 128) entry->pixels.emplace_back(x - lean, y);
    }
    return *entry;
}

}  // namespace

void BeginCanvas(QPainter& painter, QImage* target) {
    canvas = CanvasState{};
    canvas.painter = &painter;
    canvas.target = target && target->format() == QImage::Format_RGB32 ? target : nullptr;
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
    if (!canvas.painter || !text || length == 0) return;
    QPainter& painter = *canvas.painter;
    // The preview draws thousands of these in a row: the font changes only with the style,
    // and the painter's other state is the preview's alone (its text is never opaque).
    style %= kTextStyleCount;
    if (canvas.textStyle != int(style)) {
        painter.setFont(mirvo_qt::PreviewFont(style));
        painter.setBackgroundMode(Qt::TransparentMode);
        canvas.textStyle = int(style);
    }
    bool ascii = true;
    for (std::size_t i = 0; i < length && ascii; ++i) ascii = static_cast<unsigned char>(text[i]) < 0x80;
    if (QImage* image = canvas.target; image && ascii) {
        // Character by character, each at the advance the layout measured it with. The raster
        // engine has written every earlier call into the image already.
        const QRgb pixel = qRgb(colour.red, colour.green, colour.blue);
        const int width = image->width();
        const int height = image->height();
        uchar* bits = image->bits();
        const qsizetype stride = image->bytesPerLine();
        for (std::size_t i = 0; i < length; ++i) {
            const mirvo_qt::GlyphPixels& glyph =
                mirvo_qt::PreparedCharacter(style, static_cast<unsigned char>(text[i]));
            for (const QPoint& at : glyph.pixels) {
                const int px = x + at.x();
                const int py = y + at.y();
                if (px >= 0 && py >= 0 && px < width && py < height)
                    reinterpret_cast<QRgb*>(bits + py * stride)[px] = pixel;
            }
            x += glyph.advance;
        }
        return;
    }
    painter.setPen(mirvo_qt::ToQColor(colour));
    painter.drawText(QPoint(x, y + mirvo_qt::PreviewMetrics(style).ascent()),
                     QString::fromUtf8(text, qsizetype(length)));
}

}  // namespace platform
