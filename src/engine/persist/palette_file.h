// Palette files: the 256 entries as 768 bytes of red, green, blue, with no header.
#pragma once

#include <cstddef>

#include "files.h"

struct Palette;

// Reads up to 768 bytes over the palette: only a regular file, opened once without waiting
// on it and read no further than the palette goes. A shorter file replaces only what it
// holds; a file that cannot be read (missing, not a regular file, failing) changes nothing,
// and the result says why, with a short reason.
files::ReadResult ReadPaletteFile(Palette& palette, const char* path, char* reason = nullptr,
                                  std::size_t reasonCapacity = 0);
// Writes the palette atomically. False when it could not be written (the old file is then
// whole), with a short reason.
bool WritePaletteFile(const Palette& palette, const char* path, char* reason = nullptr,
                      std::size_t reasonCapacity = 0);
