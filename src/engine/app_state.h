// AppState: the one record that holds the whole state of a running program.
#pragma once

#include <cstdint>

#include "output/markup_scanner.h"
#include "palette/palette.h"
#include "persist/recent_list.h"

// Capacities shared by the record and the code that fills it.
constexpr int kTextCapacity = 2048;     // the edit box stores at most kTextMaxChars of it
constexpr int kTextMaxChars = 2039;
constexpr int kPreviewPathCapacity = 1024;
constexpr int kPaletteDirCapacity = 1024;

struct AppState {
    // Palette data.
    Palette palette{};
    Palette undoPalette{};
    Palette workPalette{};
    Palette displayPalette{};
    std::uint8_t rollTable[512]{};
    Rgb backColor{0, 0, 0};
    std::uint16_t lcgState = 5;

    // Selection: entry indexes, always different from each other.
    int primary = 0;
    int secondary = 255;
    int rightPressIndex = -1;

    // Display mapping and options.
    int window = 255;
    int level = 0;
    int roll = 0;
    int smooth = 1;
    int humanReadable = 0;
    int ignoreSpaces = 0;
    int followSliders = 0;

    // Text and gradient output.
    char text[kTextCapacity]{};
    int previewMode = 1;
    // Holds a whole path in the user's temporary folder, not just a bare temporary name.
    char previewPath[kPreviewPathCapacity]{};
    MarkupScanner scanner{};
    // 1 where text is UTF-8 (Linux, mirvo-cli): a well-formed multi-byte sequence is one
    // character. 0 on Windows, where every byte of the ANSI code page is a character.
    int utf8Text = 0;

    // Palette files and recent list.
    char paletteDir[kPaletteDirCapacity]{};
    RecentList recent{};
    RecentList startupRecent{};
    int filterIndex = 0;
    char fileTitle[512]{};

    // The colour chooser's custom colours, packed as red + 256 * green + 65536 * blue; kept
    // for the run, never saved. The chooser's request record itself lives in the front end.
    std::uint32_t customColors[16]{};

    // Which information dialog is being opened: 0 none, 1 Quick Help, 2 About.
    int infoDialogMode = 0;
};
