// Palette files: the 256 entries as 768 bytes of red, green, blue, with no header.
#pragma once

#include <cstddef>

struct AppState;

// Reads up to 768 bytes over the palette; a shorter file replaces only what it holds, a
// file that cannot be opened changes nothing.
void ReadPaletteFile(AppState& app, const char* path);
// Writes the palette atomically. False when it could not be written (the old file is then
// whole), with a short reason.
bool WritePaletteFile(const AppState& app, const char* path, char* reason = nullptr,
                      std::size_t reasonCapacity = 0);
