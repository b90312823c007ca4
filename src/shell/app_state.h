// AppState: the whole state of a running desktop program, made of the engine's records and
// the window's own fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "output/markup_scanner.h"
#include "output/output_options.h"
#include "palette/palette.h"
#include "persist/recent_list.h"
#include "persist/settings.h"

// Capacities shared by the record and the code that fills it. The text's are the settings
// file's (kTextMaxChars, kTextCapacity).
constexpr int kPreviewPathCapacity = 1024;
constexpr int kPaletteDirCapacity = 1024;

// Every field is valid from InitAppState on; the ranges given are kept by the code that
// writes the field (the settings reader clamps what it reads into them).
struct AppState {
    // The engine's records: the palette with its history, the range, the display mapping
    // with what the grid shows, and the output options.
    EditedPalette edit{};
    Selection selection{};
    DisplayMapping display{};
    OutputOptions output{};
    // Whether the scan is inside a tag or an entity, carried from one piece of text to the
    // next so that markup split across pieces is still left uncoloured.
    MarkupScanner scanner{};

    // The entry under the right button's press, -1 when it went down outside the grid; the
    // release picks that entry's colour wherever it happens.
    int rightPressIndex = -1;
    // The grid's keyboard cursor, an entry index (-1 until the grid first has the focus); it
    // is drawn only while the grid has the focus.
    int gridCursor = -1;
    int gridFocused = 0;
    // The entry under the pointer, -1 when it is over no cell; the status line names it.
    int hoverEntry = -1;
    // The status line's sizes as of its last refresh: the units of the text and the bytes of
    // its fragment.
    long long statusUnits = 0;
    std::size_t statusBytes = 0;
    // The entry and colour (PackRgb) that the hex field was last given, -1: none yet, so
    // that it is rewritten only when they change and a typed colour stays while it is mended.
    int hexFieldEntry = -1;
    std::uint32_t hexFieldColour = 0;
    // The Follow Sliders menu item, 0 or 1.
    int followSliders = 0;

    // The text the edit box holds, zero-terminated.
    char text[kTextCapacity]{};
    // 1: Preview writes the fragment to a page and opens it; 0: Copy to Clipboard. Set by
    // the command that builds the fragment.
    int previewMode = 1;
    // Holds a whole path in the user's temporary folder, not just a bare temporary name;
    // empty until the first Preview creates the page, which later ones rewrite and
    // shut-down deletes.
    char previewPath[kPreviewPathCapacity]{};

    // Palette files and recent list.
    // The folder of the last palette file chosen, with its trailing separator; empty: the
    // dialog's default folder.
    char paletteDir[kPaletteDirCapacity]{};
    RecentList recent{};  // what the File menu shows, most recent first
    // The list as the settings file gave it, until RestoreRecent has put it into the menu.
    RecentList startupRecent{};
    // The file type last chosen in a palette dialog, 1-based; 0 until one was chosen.
    int filterIndex = 0;
    char fileTitle[512]{};  // the name part of the last palette file chosen

    // The colour chooser's custom colours, packed as red + 256 * green + 65536 * blue; kept
    // for the run, never saved. The chooser's request record itself lives in the front end.
    std::uint32_t customColors[16]{};

    // Which information dialog is being opened: 0 none, 1 Quick Help, 2 About. Read by the
    // dialog procedure's initialisation, which fills the dialog for that mode.
    int infoDialogMode = 0;

    // The Live Preview window: whether it is open, and where it was last seen in its normal
    // state (outer top-left on the screen, client size; a width of 0: never placed).
    int livePreview = 0;
    int livePreviewX = 0;
    int livePreviewY = 0;
    int livePreviewWidth = 0;
    int livePreviewHeight = 0;
};
