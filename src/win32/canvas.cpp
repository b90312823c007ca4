// The canvas primitives of the palette view and the Live Preview on GDI, valid inside one
// paint cycle.
#include <windows.h>

#include "platform.h"
#include "front_end.h"

namespace win32 {
namespace {

HPEN g_originalPen = nullptr;  // the DC's pen when the paint cycle began
HPEN g_ownPen = nullptr;       // the pen we selected last, deleted once it is replaced

COLORREF AsColorRef(Rgb colour) { return PackRgb(colour); }

// The Live Preview's font in each combination of styles, made at first use and kept for the
// run: 16 pixels of a sans-serif face, without anti-aliasing, so that every glyph pixel has
// the unit's colour.
HFONT PreviewFont(unsigned style) {
    static HFONT fonts[platform::kTextStyleCount] = {};
    HFONT& font = fonts[style % platform::kTextStyleCount];
    if (!font) {
        font = CreateFontA(-16, 0, 0, 0, (style & platform::kTextBold) ? FW_BOLD : FW_NORMAL,
                           (style & platform::kTextItalic) ? TRUE : FALSE,
                           (style & platform::kTextUnderline) ? TRUE : FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           NONANTIALIASED_QUALITY, VARIABLE_PITCH | FF_SWISS, "Tahoma");
    }
    return font;
}

HFONT g_originalFont = nullptr;  // the DC's font, colour and back mode before the preview's
COLORREF g_originalTextColour = 0;  // first text
int g_originalBackMode = 0;
int g_fontStyle = -1;            // the preview font style selected in the paint DC

// The paint cycle's context with the preview font of a style selected, or the screen's for a
// measurement outside a paint cycle. In the paint cycle the font stays selected until the
// style changes or the cycle ends: the preview draws thousands of texts in a row.
class TextDc {
public:
    explicit TextDc(unsigned style) : dc_(Front().paintDc) {
        HFONT font = PreviewFont(style);
        if (!dc_) {
            dc_ = GetDC(nullptr);
            screenFont_ = SelectObject(dc_, font);
            return;
        }
        if (g_fontStyle == int(style % platform::kTextStyleCount)) return;
        HGDIOBJ previous = SelectObject(dc_, font);
        if (g_fontStyle < 0) {
            g_originalFont = static_cast<HFONT>(previous);
            g_originalTextColour = GetTextColor(dc_);
            g_originalBackMode = GetBkMode(dc_);
        }
        g_fontStyle = int(style % platform::kTextStyleCount);
    }
    ~TextDc() {
        if (!screenFont_) return;
        SelectObject(dc_, screenFont_);
        ReleaseDC(nullptr, dc_);
    }
    HDC dc() const { return dc_; }

private:
    HDC dc_;
    HGDIOBJ screenFont_ = nullptr;
};

}  // namespace

void BeginCanvas(HDC dc) {
    Front().paintDc = dc;
    g_originalPen = nullptr;
    g_ownPen = nullptr;
    g_originalFont = nullptr;
    g_fontStyle = -1;
}

void EndCanvas() {
    HDC dc = Front().paintDc;
    if (dc && g_ownPen) {
        SelectObject(dc, g_originalPen);
        DeleteObject(g_ownPen);
    }
    // The preview's fonts live for the run; only the DC's own go back in.
    if (dc && g_fontStyle >= 0) {
        SelectObject(dc, g_originalFont);
        SetTextColor(dc, g_originalTextColour);
        SetBkMode(dc, g_originalBackMode);
    }
    g_fontStyle = -1;
    g_originalFont = nullptr;
    g_ownPen = nullptr;
    g_originalPen = nullptr;
    Front().paintDc = nullptr;
}

}  // namespace win32

namespace platform {

using win32::Front;

void CanvasSetPen(PenStyle style, Rgb colour) {
    HDC dc = Front().paintDc;
    if (!dc) return;
    HPEN pen = CreatePen(style == PenStyle::Dotted ? PS_DOT : PS_SOLID, 0, win32::AsColorRef(colour));
    if (!pen) return;
    HPEN previous = static_cast<HPEN>(SelectObject(dc, pen));
    // The pen it replaces is no longer selected, so it can go now.
    if (win32::g_ownPen) DeleteObject(win32::g_ownPen);
    else win32::g_originalPen = previous;
    win32::g_ownPen = pen;
}

Rgb CanvasSetBackColour(Rgb colour) {
    HDC dc = Front().paintDc;
    if (!dc) return Rgb{0, 0, 0};
    const COLORREF previous = SetBkColor(dc, win32::AsColorRef(colour));
    return previous == CLR_INVALID ? Rgb{0, 0, 0} : UnpackRgb(previous);
}

void CanvasSetBackTransparent() {
    HDC dc = Front().paintDc;
    if (dc) SetBkMode(dc, TRANSPARENT);
}

void CanvasMoveTo(int x, int y) {
    HDC dc = Front().paintDc;
    if (dc) MoveToEx(dc, x, y, nullptr);
}

void CanvasLineTo(int x, int y) {
    HDC dc = Front().paintDc;
    if (dc) LineTo(dc, x, y);
}

void CanvasFillRect(int left, int top, int right, int bottom, Rgb colour) {
    HDC dc = Front().paintDc;
    if (!dc) return;
    HBRUSH brush = CreateSolidBrush(win32::AsColorRef(colour));
    if (!brush) return;
    RECT area{left, top, right, bottom};
    FillRect(dc, &area, brush);
    DeleteObject(brush);
}

void CanvasSetPixel(int x, int y, Rgb colour) {
    HDC dc = Front().paintDc;
    if (dc) SetPixelV(dc, x, y, win32::AsColorRef(colour));
}

void CanvasDrawText(int left, int top, int right, int bottom, const char* text) {
    HDC dc = Front().paintDc;
    if (!dc) return;
    RECT area{left, top, right, bottom};
    DrawTextA(dc, text, -1, &area, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
}

}  // namespace platform

namespace platform {

TextExtent CanvasMeasureText(const char* text, std::size_t length, unsigned style) {
    win32::TextDc context(style);
    SIZE size{0, 0};
    GetTextExtentPoint32A(context.dc(), text, int(length), &size);
    // Every style has its own line height, the same for the whole run.
    static int heights[kTextStyleCount] = {};
    int& height = heights[style % kTextStyleCount];
    if (height == 0) {
        TEXTMETRICA metrics{};
        GetTextMetricsA(context.dc(), &metrics);
        height = int(metrics.tmHeight);
    }
    return TextExtent{int(size.cx), height};
}

void CanvasDrawStyledText(int x, int y, const char* text, std::size_t length, Rgb colour,
                          unsigned style) {
    HDC dc = Front().paintDc;
    if (!dc) return;
    win32::TextDc context(style);
    // Colour and back mode go back at the end of the cycle, with the font.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, win32::AsColorRef(colour));
    TextOutA(dc, x, y, text, int(length));
}

}  // namespace platform
