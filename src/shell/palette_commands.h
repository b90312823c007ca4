// Load Palette and Save Palette: the file dialog and what a confirmed choice changes.
#pragma once

#include "app_state.h"

// Copies text without its zero to buffer + position and returns the position after the
// zero that the buffer's zero fill leaves behind it.
int AppendFilterPart(const char* text, char* buffer, int position);

// Flags of the two dialogs. Save asks before replacing a file and accepts a new name.
constexpr unsigned kLoadPaletteFlags = 0x28180C;
constexpr unsigned kSavePaletteFlags = 0x28080E;

// The caller takes the undo snapshot before Load and repaints after it (OnCommand).
void LoadPaletteCommand(AppState& app);
// A palette that cannot be written is reported with ShowErrorMessage.
void SavePaletteCommand(AppState& app);
