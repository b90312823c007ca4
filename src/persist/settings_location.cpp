// The settings file's place under the user's configuration folder.
#include "persist/settings_location.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The Windows build compiles this file too, but takes its settings from the Windows folder.
#if !defined(_WIN32)
#include <pwd.h>
#include <unistd.h>
#endif

#include "persist/settings.h"
#include "platform/files.h"

namespace {

std::string ConfigHome() {
    // A relative XDG_CONFIG_HOME would depend on the folder the program was started from.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
#if !defined(_WIN32)
    if (!home || !*home) {
        const passwd* entry = getpwuid(getuid());
        home = entry ? entry->pw_dir : nullptr;
    }
#endif
    if (!home || !*home) return std::string();
    std::string config = home;
    if (config.back() != '/') config += '/';
    return config + ".config";
}

}  // namespace

bool XdgSettingsPath(char* buffer, std::size_t capacity) {
    if (!buffer || capacity == 0) return false;
    buffer[0] = '\0';
    std::string folder = ConfigHome();
    if (folder.empty()) return false;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    folder += "/mirvo";
    const std::string path = folder + "/" + kSettingsFileName;
    if (path.size() + 1 > capacity) return false;
    if (!files::MakeDirectories(folder.c_str())) return false;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return true;
}
