// The canvas primitives of the palette view and the Live Preview on GDI, valid inside one
// paint cycle.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform.h"
#include "front_end.h"
#include "wide_text.h"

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

// The paint cycle's own pixels, when it draws into a DIB section.
std::uint32_t* g_pixels = nullptr;
int g_width = 0;
int g_height = 0;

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

// One ASCII character's glyph as the list of its pixels, drawn once for the run: setting
// those pixels in the unit's colour is far cheaper than a TextOut for every unit. The glyph is
// drawn a third of the line height right of its start, where italics can lean.
struct GlyphPixels {
    std::vector<POINT> pixels;  // from the unit's x and the line's top
    int advance;                // as CanvasMeasureText gives it
};

const GlyphPixels& PreparedCharacter(unsigned style, unsigned char c) {
    static std::unique_ptr<GlyphPixels> glyphs[platform::kTextStyleCount][128];
    std::unique_ptr<GlyphPixels>& entry = glyphs[style % platform::kTextStyleCount][c & 0x7F];
    if (entry) return *entry;
    entry = std::make_unique<GlyphPixels>();
    const wchar_t text = wchar_t(c & 0x7F);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ previousFont = SelectObject(memory, PreviewFont(style));
    SIZE size{0, 0};
    GetTextExtentPoint32W(memory, &text, 1, &size);
    TEXTMETRICA metrics{};
    GetTextMetricsA(memory, &metrics);
    const int lean = int(metrics.tmHeight) / 3;
    const int width = int(size.cx) + 2 * lean;
    const int height = int(metrics.tmHeight);
    entry->advance = int(size.cx);
    void* bits = nullptr;
    HBITMAP bitmap = CreatePixelBitmap(memory, width, height, &bits);
    if (bitmap && width > 0 && height > 0) {
        HGDIOBJ previousBitmap = SelectObject(memory, bitmap);
        std::memset(bits, 0, std::size_t(width) * std::size_t(height) * 4);
        SetTextColor(memory, RGB(255, 255, 255));
        SetBkMode(memory, TRANSPARENT);
        TextOutW(memory, lean, 0, &text, 1);
        GdiFlush();
        const auto* pixels = static_cast<const std::uint32_t*>(bits);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (((pixels[y * width + x] >> 16) & 0xFF) >= 128) entry->pixels.push_back(POINT{x - lean, y});
        SelectObject(memory, previousBitmap);
    }
    if (bitmap) DeleteObject(bitmap);
    SelectObject(memory, previousFont);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return *entry;
}

}  // namespace

HBITMAP CreatePixelBitmap(HDC dc, int width, int height, void** pixels) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    return CreateDIBSection(dc, &info, DIB_RGB_COLORS, pixels, nullptr, 0);
}

void BeginCanvas(HDC dc, void* pixels, int width, int height) {
    g_pixels = static_cast<std::uint32_t*>(pixels);
    g_width = pixels ? width : 0;
    g_height = pixels ? height : 0;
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
    g_pixels = nullptr;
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
    DrawTextW(dc, win32::Wide(text).c_str(), -1, &area, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
}

}  // namespace platform

namespace platform {

TextExtent CanvasMeasureText(const char* text, std::size_t length, unsigned style) {
    win32::TextDc context(style);
    const std::wstring wide = text::Utf8ToWide(std::string_view(text, length));
    SIZE size{0, 0};
    GetTextExtentPoint32W(context.dc(), wide.data(), int(wide.size()), &size);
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
    if (!dc || length == 0) return;
    bool ascii = true;
    for (std::size_t i = 0; i < length && ascii; ++i) ascii = static_cast<unsigned char>(text[i]) < 0x80;
    if (win32::g_pixels && ascii) {
        // Character by character, each at the advance the layout measured it with, once GDI
        // has finished what it was asked to draw before.
        GdiFlush();
        const std::uint32_t pixel = (std::uint32_t(colour.red) << 16) |
                                    (std::uint32_t(colour.green) << 8) | colour.blue;
        for (std::size_t i = 0; i < length; ++i) {
            const win32::GlyphPixels& glyph =
                win32::PreparedCharacter(style, static_cast<unsigned char>(text[i]));
            for (const POINT& at : glyph.pixels) {
                const int px = x + int(at.x);
                const int py = y + int(at.y);
                if (px >= 0 && py >= 0 && px < win32::g_width && py < win32::g_height)
                    win32::g_pixels[py * win32::g_width + px] = pixel;
            }
            x += glyph.advance;
        }
        return;
    }
    // Any other text, such as a unit beyond ASCII, goes to GDI as UTF-16: the code page
    // lacks most characters, and UTF-8 bytes drawn as code page text would be others.
    win32::TextDc context(style);
    const std::wstring wide = text::Utf8ToWide(std::string_view(text, length));
    // Colour and back mode go back at the end of the cycle, with the font.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, win32::AsColorRef(colour));
    TextOutW(dc, x, y, wide.data(), int(wide.size()));
}

}  // namespace platform
