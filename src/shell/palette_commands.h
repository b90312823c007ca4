// Load Palette and Save Palette: the file dialog and what a confirmed choice changes.
#pragma once

#include "app_state.h"

// The dialog, then ReadPaletteAsStep; the caller repaints after it (OnCommand).
void LoadPaletteCommand(AppState& app);
// The format is the one the chosen name's extension gives, else the chosen type's, else
// Mirvo's own. A palette that cannot be written is reported with ShowErrorMessage.
void SavePaletteCommand(AppState& app);

// A palette named on the command line (`mirvo FILE`, once the window and its menu exist) or
// dropped on the window: read as Load Palette reads it, as a step of the history, and put
// first in the recent list. The path is absolute. A file that cannot be read or does not
// parse is reported and stays out of the list, and the history stays as it was. False when
// not read.
// separators are the characters that end the folder part of a path on the platform ("/", or
// "\\/" on Windows).
bool OpenNamedPalette(AppState& app, const char* path, const char* separators = "/");
