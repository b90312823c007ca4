// Palette interchange: Mirvo's own 768-byte files, Adobe Color Tables, GIMP and JASC
// palettes and hex lists, read by their content and written by their name or type.
#pragma once

#include <cstddef>
#include <string>

#include "palette/palette.h"

enum class PaletteFormat { Mirvo, AdobeColorTable, Gimp, Jasc, HexList };

struct PaletteFormatRow {
    PaletteFormat format;
    const char* extension;  // without the dot, lower case
};
extern const PaletteFormatRow kPaletteFormats[];
extern const int kPaletteFormatCount;

// The row whose extension ends the path's name (ASCII case-insensitive), or nullptr.
const PaletteFormatRow* FormatOfName(const char* path);

// Why a palette brought from elsewhere was not taken. line is 1-based; 0 for the file as a
// whole.
struct PaletteLoadError {
    int line = 0;
    char reason[160] = "";
};

enum class PaletteLoadResult {
    Read,         // the palette now holds the file's colours
    Unreadable,   // missing, not a regular file or unreadable: nothing changed, as ever;
                  // error.reason says which
    Malformed,    // a GIMP, JASC or hex file that does not parse: nothing changed, see error
};

// Reads a palette file of any of the formats over `palette`. A GIMP, JASC or hex file is
// known by its first line (a hex list's: six hex digits, except in a .tfp or .act) or by
// its name, and taken whole or not at all. A 768- or 772-byte
// .act is an Adobe Color Table. Any other file is read as Mirvo's files always were: up to
// 768 bytes over the palette, a shorter file replacing only what it holds. A palette of
// fewer than 256 colours becomes evenly placed stops (joined in the blend); of more,
// its first 256 colours are kept.
PaletteLoadResult LoadPalette(Palette& palette, const char* path, Blend blend,
                              PaletteLoadError& error);

// The bytes of a palette in a format; `name` is what a GIMP palette calls itself.
std::string PaletteBytes(const Palette& palette, PaletteFormat format, const char* name);

// Writes the palette atomically in the given format, naming a GIMP palette after the file.
// False when it could not be written (the old file is then whole), with a short reason.
bool WritePaletteAs(const Palette& palette, PaletteFormat format, const char* path,
                    char* reason = nullptr, std::size_t reasonCapacity = 0);
