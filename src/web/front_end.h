// The browser front end: the state the page drives, and the raster that the canvas
// primitives draw into before the page copies it onto a <canvas>.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "palette/palette.h"
#include "pixel_rules.h"
#include "platform.h"

struct AppState;

namespace mirvo_web {

// The one state record, created by the page's start-up; nullptr before it.
AppState* State();

// Text as a JSON string, quotes included, for what goes to the page as JSON.
std::string JsonString(std::string_view text);

// One of the two surfaces the shell paints: the palette view and the Live Preview panel.
enum class SurfaceId { PaletteView = 0, LivePreview = 1 };

// A line of text the shell asked for during a paint. Text is drawn by the page with the
// browser's fonts over the raster, so its pixels are the browser's.
struct TextDraw {
    int left, top, right, bottom;  // CanvasDrawText's box; for styled text x, y and 0, 0
    bool styled;
    std::string text;
    Rgb colour;         // styled text only
    unsigned style;     // styled text only
    bool opaque;        // CanvasDrawText in opaque mode: the back colour behind the text
    Rgb back;
};

// RGBA pixels, and the texts of the last paint.
struct Surface {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    std::vector<TextDraw> texts;
    std::string textJson;  // the texts as JSON, for the page
};

Surface& SurfaceOf(SurfaceId id);
// Opens a paint cycle on the surface, sized width x height (the pixels stay when the size
// does), runs paint and closes it: the surface then holds the new pixels and texts.
template <typename Paint>
void PaintSurface(SurfaceId id, int width, int height, Paint&& paint);
void BeginPaint(SurfaceId id, int width, int height);
void EndPaint();

template <typename Paint>
void PaintSurface(SurfaceId id, int width, int height, Paint&& paint) {
    BeginPaint(id, width, height);
    paint();
    EndPaint();
}

}  // namespace mirvo_web
