// The settings file: the user's working state from one run to the next.
#pragma once

struct AppState;

constexpr const char* kSettingsFileName = "tintforg.ini";
// The folder under the user's configuration folder that holds it on XDG desktops.
constexpr const char* kSettingsFolderName = "mirvo";
constexpr const char* kSettingsSection = "Mirvo";

// Reads every key into the state (recent entries into app.startupRecent). A missing file
// or key leaves the defaults.
void LoadSettings(AppState& app, const char* path);
// Writes every key in one atomic save. False when the file could not be written; the old
// file is then whole.
bool SaveSettings(const AppState& app, const char* path);
