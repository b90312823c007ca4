// The settings file as the desktop programs keep it: the engine's records and the window's
// own keys, in one file.
#pragma once

#include <cstddef>

#include "app_state.h"

// Reads every key into the state (recent entries into app.startupRecent); see the engine's
// LoadSettings for what a missing, unreadable or too large file leaves.
SettingsLoad LoadSettings(AppState& app, const char* path, char* reason = nullptr,
                          std::size_t reasonCapacity = 0);
// Writes every key in one atomic save, as the engine's SaveSettings does.
bool SaveSettings(const AppState& app, const char* path, char* reason = nullptr,
                  std::size_t reasonCapacity = 0);
