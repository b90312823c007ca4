// Load Palette and Save Palette: the file dialog and what a confirmed choice changes.
#pragma once

#include "app_state.h"

// Reads a palette file of any format over the palette (perceptual as the state says). A
// GIMP, JASC or hex file that does not parse changes nothing and is reported with
// ShowErrorMessage, naming the file, the line and the reason; every other failure is silent.
void ReadPaletteReporting(AppState& app, const char* path);

// The caller takes the undo snapshot before Load and repaints after it (OnCommand).
void LoadPaletteCommand(AppState& app);
// The format is the one the chosen name's extension gives, else the chosen type's, else
// Mirvo's own. A palette that cannot be written is reported with ShowErrorMessage.
void SavePaletteCommand(AppState& app);
