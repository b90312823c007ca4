// The Live Preview: the text with every unit in its gradient colour, laid out to a width and
// painted through the canvas calls, the plain text of the same units for the rich copy, and
// the handlers of the window that shows it.
#pragma once

#include <cstddef>

#include "app_state.h"
#include "platform.h"

constexpr const char* kLivePreviewTitle = "Live Preview";
// The space between the window's edges and the text, as a browser leaves around a page.
constexpr int kLivePreviewMargin = 8;
// The client size of a window that was never placed.
constexpr int kLivePreviewDefaultWidth = 480;
constexpr int kLivePreviewDefaultHeight = 200;

// One draw call of the laid-out text: bytes offset..offset+length of the layout's text at
// (x, y), the top of its line. Neighbouring units of one colour and style share a run.
struct PreviewRun {
    int x;
    int y;
    int width;
    int offset;
    int length;
    Rgb colour;
    unsigned style;  // platform::TextStyle bits
};

// Every unit becomes at most as many bytes as it was written with (an entity shows as one
// character, whitespace as one space), so the text and the runs fit the state's text.
struct PreviewLayout {
    char text[kTextCapacity];
    int textLength;
    PreviewRun runs[kTextCapacity];
    int runCount;
    int lineHeight;
    int lineCount;  // lines that hold a run or were ended by a line break
};

// Lays out app.text for a client area `width` pixels wide: the units and colours of the
// gradient writer's colouring pass, wrapped at spaces (a word wider than the whole line at
// unit boundaries), <br> as a line break, <b>/<strong>, <i>/<em>, <u> as styles, every
// other tag left out, entities shown as their characters. Measures through the canvas, so
// it runs inside a paint cycle.
void LayOutPreview(AppState& app, int width, PreviewLayout& layout);
// The background in back, then every run that starts above the bottom edge.
void PaintPreviewLayout(const PreviewLayout& layout, Rgb back, int width, int height);
// The whole preview for a client area of width x height, inside a paint cycle.
void PaintLivePreview(AppState& app, int width, int height);

// The plain text of the units, as the rich copy puts it beside the HTML: no tags, no
// colours, entities as their characters, <br> as a line feed, whitespace as written. Writes
// at most capacity - 1 bytes and a zero; returns the length. A capacity of
// kTextCapacity always holds it.
std::size_t WritePlainText(AppState& app, char* buffer, std::size_t capacity);

// The character an entity (its bytes from "&" to ";") stands for, in the text's encoding
// (UTF-8, or a byte of the Windows Western code page); 0 bytes when it is none that the
// preview knows, and then it shows as written. Writes at most 4 bytes.
std::size_t DecodeEntity(const char* entity, std::size_t length, bool utf8, char* out);

// The View menu's Live Preview: opens the window, or closes it when it is open.
void ToggleLivePreview(AppState& app);
// Start-up, once the main window is shown: reopens the window when it was open at the end of
// the last run.
void RestoreLivePreview(AppState& app);
// The user closed the window.
void OnLivePreviewClosed(AppState& app);
// The window moved or was resized in its normal state.
void OnLivePreviewPlaced(AppState& app, const platform::WindowPlacement& placement);
