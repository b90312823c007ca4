// Where the settings file lives on systems that follow the XDG base directory rules.
#pragma once

#include <cstddef>

// Writes $XDG_CONFIG_HOME/mirvo/tintforg.ini, or ~/.config/mirvo/tintforg.ini when the
// variable is unset, empty or not an absolute path, into buffer, and creates the mirvo
// folder when it is missing. False, with an empty buffer, when there is no home folder, the
// path does not fit or the folder cannot be created.
bool XdgSettingsPath(char* buffer, std::size_t capacity);
