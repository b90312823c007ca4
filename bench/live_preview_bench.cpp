// Repainting the Live Preview for a full text of 2039 characters: the colouring pass, the
// measuring and wrapping, and the draw calls, over a canvas that measures in a fixed pitch and
// draws nothing, so that the figure is the portable code's own. With the Qt front end built,
// the same repaint through QPainter into an image gives the figure with real text drawing.
#include <cstring>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "app_state.h"
#include "live_preview.h"
#include "palette/palette.h"
#include "platform.h"

#ifdef MIRVO_BENCH_QT
#include <QApplication>
#include <QImage>
#include <QPainter>

#include "canvas.h"
#endif

namespace {

long long g_drawn = 0;  // bytes handed to the draw call, so that nothing is optimised away

}  // namespace

#ifndef MIRVO_BENCH_QT
// The canvas and window calls that the preview's code reaches.
namespace platform {
TextExtent CanvasMeasureText(const char*, std::size_t length, unsigned style) {
    return TextExtent{int(length) * ((style & kTextBold) ? 8 : 7), 16};
}
void CanvasDrawStyledText(int, int, const char*, std::size_t length, Rgb, unsigned) {
    g_drawn += static_cast<long long>(length);
}
void CanvasFillRect(int, int, int, int, Rgb) {}
void SetMenuItemChecked(int, bool) {}
bool OpenLivePreviewWindow(const WindowPlacement&) { return true; }
void CloseLivePreviewWindow() {}
}  // namespace platform
#endif

namespace {

std::unique_ptr<AppState> MakeApp(const std::string& unit, int smooth) {
    auto app = std::make_unique<AppState>();
    FillRollTable(app->display);
    RandomFill(app->edit);
    app->output.utf8Text = 1;
    app->output.smooth = smooth;
    app->selection.primary = 3;
    app->selection.secondary = 250;
    std::string text;
    while (text.size() < std::size_t(kTextMaxChars)) text += unit;
    text.resize(std::size_t(kTextMaxChars));
    std::memcpy(app->text, text.c_str(), text.size() + 1);
    return app;
}

#ifdef MIRVO_BENCH_QT
// Fonts need a GUI application; one on the offscreen platform, made at the first repaint.
void EnsureApplication() {
    static int argc = 1;
    static char name[] = "live_preview_qt_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}
#endif

void Repaint(benchmark::State& state, const std::string& unit, int smooth) {
    auto app = MakeApp(unit, smooth);
#ifdef MIRVO_BENCH_QT
    EnsureApplication();
    QImage image(kLivePreviewDefaultWidth, 1200, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        mirvo_qt::BeginCanvas(painter, &image);
        PaintLivePreview(*app, image.width(), image.height());
        mirvo_qt::EndCanvas();
    }
#else
    for (auto _ : state) PaintLivePreview(*app, kLivePreviewDefaultWidth, 1200);
    benchmark::DoNotOptimize(g_drawn);
#endif
}

void Words(benchmark::State& state) { Repaint(state, "Gradient text, word by word. ", 0); }
void WordsSmooth(benchmark::State& state) { Repaint(state, "Gradient text, word by word. ", 1); }
void Markup(benchmark::State& state) {
    Repaint(state, "<b>Bold</b> &amp; <i>caf\xc3\xa9</i><br>", 1);
}

}  // namespace

BENCHMARK(Words)->Unit(benchmark::kMicrosecond);
BENCHMARK(WordsSmooth)->Unit(benchmark::kMicrosecond);
BENCHMARK(Markup)->Unit(benchmark::kMicrosecond);
