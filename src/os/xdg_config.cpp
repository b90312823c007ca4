// Files under the user's configuration folder, by the XDG base directory rules.
#include "xdg_config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <pwd.h>
#include <unistd.h>

#include "files.h"

namespace {

std::string ConfigHome() {
    // A relative XDG_CONFIG_HOME would depend on the folder the program was started from.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* entry = getpwuid(getuid());
        home = entry ? entry->pw_dir : nullptr;
    }
    if (!home || !*home) return std::string();
    std::string config = home;
    if (config.back() != '/') config += '/';
    return config + ".config";
}

}  // namespace

bool XdgConfigFilePath(const char* folderName, const char* fileName, char* buffer,
                       std::size_t capacity) {
    if (!buffer || capacity == 0) return false;
    buffer[0] = '\0';
    std::string folder = ConfigHome();
    if (folder.empty()) return false;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    folder += '/';
    folder += folderName;
    const std::string path = folder + "/" + fileName;
    if (path.size() + 1 > capacity) return false;
    if (!files::MakeDirectories(folder.c_str())) return false;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return true;
}
