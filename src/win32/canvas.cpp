// The canvas primitives of the palette view on GDI, valid inside one paint cycle.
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

// The paint cycle's context, or the screen's for a measurement outside one.
class TextDc {
public:
    explicit TextDc(unsigned style) : dc_(Front().paintDc) {
        if (!dc_) {
            dc_ = GetDC(nullptr);
            screen_ = true;
        }
        previous_ = SelectObject(dc_, PreviewFont(style));
    }
    ~TextDc() {
        SelectObject(dc_, previous_);
        if (screen_) ReleaseDC(nullptr, dc_);
    }
    HDC dc() const { return dc_; }

private:
    HDC dc_;
    bool screen_ = false;
    HGDIOBJ previous_;
};

}  // namespace

void BeginCanvas(HDC dc) {
    Front().paintDc = dc;
    g_originalPen = nullptr;
    g_ownPen = nullptr;
}

void EndCanvas() {
    HDC dc = Front().paintDc;
    if (dc && g_ownPen) {
        SelectObject(dc, g_originalPen);
        DeleteObject(g_ownPen);
    }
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
    TEXTMETRICA metrics{};
    GetTextMetricsA(context.dc(), &metrics);
    return TextExtent{int(size.cx), int(metrics.tmHeight)};
}

void CanvasDrawStyledText(int x, int y, const char* text, std::size_t length, Rgb colour,
                          unsigned style) {
    if (!Front().paintDc) return;
    win32::TextDc context(style);
    const COLORREF previousColour = SetTextColor(context.dc(), win32::AsColorRef(colour));
    const int previousMode = SetBkMode(context.dc(), TRANSPARENT);
    TextOutA(context.dc(), x, y, text, int(length));
    SetBkMode(context.dc(), previousMode);
    SetTextColor(context.dc(), previousColour);
}

}  // namespace platform
