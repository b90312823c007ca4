// The settings file: the user's working state from one run to the next.
#pragma once

#include <cstddef>

struct AppState;

constexpr const char* kSettingsFileName = "tintforg.ini";
// The folder under the user's configuration folder that holds it on XDG desktops.
constexpr const char* kSettingsFolderName = "mirvo";
constexpr const char* kSettingsSection = "Mirvo";

enum class SettingsLoad {
    kLoaded,
    kMissing,     // no file yet: the defaults, as on a first start
    kUnreadable,  // not a regular file, or it failed: the defaults
    kTooLarge,    // over ProfileStore::kLargestFile: not parsed, the defaults
};

// Reads every key into the state (recent entries into app.startupRecent). A missing file
// or key leaves the defaults, and so does a file that cannot be read or is too large to be
// a settings file; reason (when given) then says why.
SettingsLoad LoadSettings(AppState& app, const char* path, char* reason = nullptr,
                          std::size_t reasonCapacity = 0);
// Writes every key in one atomic save. False when the file could not be written, with a
// short reason; the old file is then whole. A file too large to be read is left as it is,
// which is no failure: it was never read, and its owner was told when it was not.
bool SaveSettings(const AppState& app, const char* path, char* reason = nullptr,
                  std::size_t reasonCapacity = 0);
