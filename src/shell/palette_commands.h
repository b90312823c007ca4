// Load Palette and Save Palette: the file dialog and what a confirmed choice changes.
#pragma once

#include "app_state.h"

// The caller takes the undo snapshot before Load and repaints after it (OnCommand).
void LoadPaletteCommand(AppState& app);
// A palette that cannot be written is reported with ShowErrorMessage.
void SavePaletteCommand(AppState& app);
