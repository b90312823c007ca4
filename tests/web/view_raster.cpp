// The palette view that the shell paints for a settings file, in the tests' raster: what the
// page's <canvas> must show pixel for pixel. Writes the client area as rows of RGB bytes,
// then one line per text the view drew ("left top right bottom"), whose pixels are the
// browser's font's and are left out of the comparison.
//   view_raster SETTINGS.ini OUT
#include <cstdio>
#include <fstream>

#include "app_state.h"
#include "saved_settings.h"
#include "shell.h"
#include "support/app_fixtures.h"
#include "support/fake_platform.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: view_raster SETTINGS.ini OUT\n");
        return 2;
    }
    fake::Reset();
    auto app = MakeApp<AppState>();
    app->output.utf8Text = 1;
    if (LoadSettings(*app, argv[1]) != SettingsLoad::kLoaded) {
        std::fprintf(stderr, "view_raster: cannot read %s\n", argv[1]);
        return 1;
    }
    fake::RasterCanvas& canvas = fake::Fake().canvas;
    canvas.Clear();
    canvas.BeginPaint();
    PaintPaletteView(*app);
    std::ofstream out(argv[2], std::ios::binary);
    for (int y = 0; y < kClientHeight; ++y) {
        for (int x = 0; x < kClientWidth; ++x) {
            const Rgb c = canvas.At(x, y);
            const char rgb[3] = {char(c.red), char(c.green), char(c.blue)};
            out.write(rgb, 3);
        }
    }
    for (const fake::TextDraw& text : canvas.texts)
        out << text.left << ' ' << text.top << ' ' << text.right << ' ' << text.bottom << '\n';
    fake::Reset();
    return out ? 0 : 1;
}
