// Reading a palette file over the state's palette, as Load Palette and the recent list do.
#include "palette_reading.h"

#include <cstdio>

#include "platform.h"

PaletteLoadResult ReadPaletteReporting(AppState& app, const char* path) {
    // Read into a copy, so that a file that fails leaves the palette alone.
    Palette read = app.edit.palette;
    PaletteLoadError error;
    const PaletteLoadResult result = LoadPalette(read, path, app.edit.blend, error);
    if (result == PaletteLoadResult::Read) {
        app.edit.palette = read;
        return result;
    }
    // Shown, so that the user can tell a broken or vanished file from a palette that happens
    // to look the same.
    char message[1024];
    if (error.line > 0) {
        std::snprintf(message, sizeof message, "The palette in %s could not be read.\nLine %d: %s.",
                      path, error.line, error.reason);
    } else {
        std::snprintf(message, sizeof message, "The palette in %s could not be read.\n%s.", path,
                      error.reason[0] ? error.reason : "The file could not be read");
    }
    platform::ShowErrorMessage("Load Palette", message);
    return result;
}

PaletteLoadResult ReadPaletteAsStep(AppState& app, const char* path) {
    const Palette before = app.edit.palette;
    const PaletteLoadResult result = ReadPaletteReporting(app, path);
    if (result == PaletteLoadResult::Read) RecordStep(app.edit.history, before);
    return result;
}
