// Where a program's configuration files live on systems that follow the XDG base directory
// rules (the POSIX builds).
#pragma once

#include <cstddef>

// Writes $XDG_CONFIG_HOME/folderName/fileName, or ~/.config/folderName/fileName when the
// variable is unset, empty or not an absolute path, into buffer, and creates the folder
// when it is missing. False, with an empty buffer, when there is no home folder, the path
// does not fit or the folder cannot be created.
bool XdgConfigFilePath(const char* folderName, const char* fileName, char* buffer,
                       std::size_t capacity);
