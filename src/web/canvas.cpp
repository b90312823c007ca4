// The canvas primitives in the browser: lines, fills and pixels into an RGBA raster by the
// shared pixel rules (pixel_rules.h), which the page puts onto a <canvas> unscaled, so that
// its pixels are the desktop programs' at a device pixel ratio of 1. Text is recorded and
// drawn by the page in the browser's fonts.
#include <emscripten.h>

#include <cstdio>
#include <cstring>

#include "front_end.h"

namespace mirvo_web {

namespace {

// Indexed by the number of a SurfaceId, so a further surface needs a further element here.
Surface surfaces[2];
// Set from BeginPaint to EndPaint and null otherwise; pixels and texts drawn outside that span are
// dropped.
Surface* current = nullptr;
pixel_rules::PaintContext context;

// The fills, lines and single pixels all end here, so this one test clips them to the raster.
void Plot(int x, int y, Rgb colour) {
    if (!current || x < 0 || y < 0 || x >= current->width || y >= current->height) return;
    // Four bytes per pixel, row after row: in a raster 522 wide, pixel (10, 2) starts at (2 * 522
    // + 10) * 4 = 4216.
    std::uint8_t* pixel = &current->rgba[(std::size_t(y) * current->width + x) * 4];
    pixel[0] = colour.red;
    pixel[1] = colour.green;
    pixel[2] = colour.blue;
    // A new raster is all zero and thus transparent; a pixel becomes opaque when it is first
    // drawn.
    pixel[3] = 255;
}

std::string Hex(Rgb c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
    return text;
}

}  // namespace

Surface& SurfaceOf(SurfaceId id) { return surfaces[int(id)]; }

void BeginPaint(SurfaceId id, int width, int height) {
    Surface& surface = SurfaceOf(id);
    // At an unchanged size the old pixels stay, so a painter must cover whatever it wants gone. A
    // new size starts from a transparent raster.
    if (surface.width != width || surface.height != height) {
        surface.width = width;
        surface.height = height;
        surface.rgba.assign(std::size_t(width) * height * 4, 0);
    }
    // Unlike the pixels, the texts are recorded anew in each paint; otherwise old ones would pile
    // up.
    surface.texts.clear();
    current = &surface;
    // A fresh context keeps the pen, position and background of the last paint from reaching into
    // this one.
    context = pixel_rules::PaintContext();
}

// Turns the recorded texts into a JSON array in textJson, in drawing order, and closes the paint.
// Without texts the result is "[]".
void EndPaint() {
    if (!current) return;
    std::string& json = current->textJson;
    json = "[";
    for (const TextDraw& draw : current->texts) {
        // The opening bracket is one character, so a longer string already holds an entry and
        // needs a comma.
        if (json.size() > 1) json += ',';
        json += "{\"left\":" + std::to_string(draw.left) + ",\"top\":" + std::to_string(draw.top) +
                ",\"right\":" + std::to_string(draw.right) + ",\"bottom\":" +
                std::to_string(draw.bottom) + ",\"styled\":" + (draw.styled ? "true" : "false") +
                ",\"colour\":\"" + Hex(draw.colour) + "\",\"style\":" + std::to_string(draw.style) +
                ",\"opaque\":" + (draw.opaque ? "true" : "false") + ",\"back\":\"" +
                Hex(draw.back) + "\",\"text\":";
        // No quotes are written around the text here, so JsonString has to supply them along with
        // the escapes.
        json += JsonString(draw.text);
        json += '}';
    }
    json += ']';
    current = nullptr;
}

}  // namespace mirvo_web

namespace platform {

using mirvo_web::context;
using mirvo_web::current;

void CanvasSetPen(PenStyle style, Rgb colour) { context.SetPen(style, colour); }
Rgb CanvasSetBackColour(Rgb colour) { return context.SetBackColour(colour); }
void CanvasSetBackTransparent() { context.SetBackTransparent(); }
void CanvasMoveTo(int x, int y) { context.MoveTo(x, y); }
void CanvasLineTo(int x, int y) { context.LineTo(x, y, mirvo_web::Plot); }

// The right and bottom edges are left out: left 10 and right 12 fill columns 10 and 11. An empty
// or reversed rectangle draws nothing.
void CanvasFillRect(int left, int top, int right, int bottom, Rgb colour) {
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) mirvo_web::Plot(x, y, colour);
}

void CanvasSetPixel(int x, int y, Rgb colour) { mirvo_web::Plot(x, y, colour); }

void CanvasDrawText(int left, int top, int right, int bottom, const char* text) {
    if (!current) return;
    // The background mode and colour are stored with the text, because the context may change
    // before EndPaint. Null text is recorded as empty.
    current->texts.push_back({left, top, right, bottom, false, text ? text : "", Rgb{0, 0, 0}, 0,
                              !context.backTransparent(), context.backColour()});
}

}  // namespace platform

// The preview font's measures come from the page, which owns the fonts.
EM_JS(int, mirvo_js_measure_text, (const char* text, int length, unsigned style, int* height), {
    const extent = Module.frontEnd.measureText(UTF8ToString(text, length), style);
    HEAP32[height >> 2] = extent.height;
    return extent.width;
});

namespace platform {

TextExtent CanvasMeasureText(const char* text, std::size_t length, unsigned style) {
    // The page returns the width as the result and writes the height through this pointer into the
    // module's memory.
    int height = 0;
    const int width = mirvo_js_measure_text(text, int(length), style, &height);
    return TextExtent{width, height};
}

void CanvasDrawStyledText(int x, int y, const char* text, std::size_t length, Rgb colour,
                          unsigned style) {
    if (!current) return;
    // Only the starting point counts for styled text, so right and bottom are 0. The copy takes
    // length bytes, so the text needs no terminator.
    current->texts.push_back({x, y, 0, 0, true, std::string(text, length), colour, style, false,
                              Rgb{0, 0, 0}});
}

}  // namespace platform
