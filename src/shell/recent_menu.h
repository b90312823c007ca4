// The recent palettes list as the File menu shows it: list changes that keep the menu's
// recent items in step, and reopening an entry.
#pragma once

#include "app_state.h"

// Puts the entry first and rebuilds the menu's recent items; does nothing when the entry
// is already first. Never give it pointers into app.recent.
void AddRecent(AppState& app, const char* fileName, const char* directory);
// Removes the items 6809 .. 6809 + count - 1 from the File menu.
void RemoveRecentMenuItems(AppState& app);
// Appends one item per slot in use, in slot order, with the entry's file name as its text.
void AppendRecentMenuItems(AppState& app);
// Commands 6809..6816: read the slot's palette file and, when it was read, snapshot, move
// the entry first and repaint. A file that fails is reported and changes nothing.
void OpenRecent(AppState& app, int commandId);
// After the window and its menu exist, before it is shown: the list the settings file gave,
// into the menu.
void RestoreRecent(AppState& app);
