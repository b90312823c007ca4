// Reading a palette file over the state's palette, with the failures the user is shown.
#pragma once

#include "app_state.h"
#include "persist/palette_formats.h"

// Reads a palette file of any format over the palette (blended as the state says). A file
// that is missing, not a regular file, cannot be read, or (GIMP, JASC or hex) does not parse
// changes nothing and is reported with ShowErrorMessage, naming the file, the reason and any
// line.
PaletteLoadResult ReadPaletteReporting(AppState& app, const char* path);
// The same as one step of the history: a palette that was read is recorded, a file that
// could not be read leaves palette and history as they were.
PaletteLoadResult ReadPaletteAsStep(AppState& app, const char* path);
