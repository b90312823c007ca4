// AppState: the one record that holds the whole state of a running program.
#pragma once

#include <cstdint>

#include "output/markup_scanner.h"
#include "palette/palette.h"
#include "persist/recent_list.h"

// Capacities shared by the record and the code that fills it.
// The text is at most kTextMaxChars characters (code points) on every desktop; its bytes
// hold that many in UTF-8, four bytes each at most, and the terminating zero.
constexpr int kTextMaxChars = 2039;
constexpr int kTextCapacity = 4 * kTextMaxChars + 1;
constexpr int kPreviewPathCapacity = 1024;
constexpr int kPaletteDirCapacity = 1024;

// Every field is valid from InitAppState on; the ranges given are kept by the code that
// writes the field (the settings reader clamps what it reads into them).
struct AppState {
    // Palette data.
    Palette palette{};         // the colours the user edits, by entry
    Palette undoPalette{};     // the one undo step: palette before the last change
    // Scratch for range operations and filters, in display order (position k holds the
    // entry at position k); meaningless between operations.
    Palette workPalette{};
    // What the grid shows and the fragment is coloured with, by position: palette in roll
    // order through the window and level mapping (ComputeDisplayPalette).
    Palette displayPalette{};
    // rollTable[p] = p % 256 for p in 0..511, so that the entry at position p under roll r
    // is rollTable[p + r] for every p 0..255 and r 0..256, without a modulo. roll reaches
    // 256 (the R bar's right end), where the order is the same as at 0.
    std::uint8_t rollTable[512]{};
    Rgb backColor{0, 0, 0};    // the swatch, and the preview page's background
    // The random fill's generator (NextRandomByte). It starts at 5 in every run, so every run
    // draws the same sequence of palettes, and it stays odd, so it never sticks at 0.
    std::uint16_t lcgState = kFirstRandomState;

    // Selection: entry indexes 0..255, always different from each other.
    int primary = 0;
    int secondary = 255;
    // The entry under the right button's press, -1 when it went down outside the grid; the
    // release picks that entry's colour wherever it happens.
    int rightPressIndex = -1;
    // The grid's keyboard cursor, an entry index (-1 until the grid first has the focus); it
    // is drawn only while the grid has the focus.
    int gridCursor = -1;
    int gridFocused = 0;

    // Display mapping and options.
    int window = 255;     // 0..255: how much of the span above level the colours fill
    int level = 0;        // 0..255: the darkest value a channel is shown with
    int roll = 0;         // 0..256: the entry shown at the grid's first position
    // Check boxes and the Follow Sliders menu item, each 0 or 1.
    int smooth = 1;
    int humanReadable = 0;
    int ignoreSpaces = 0;
    int followSliders = 0;
    // 1: Spread, stops and presets ramp in OKLab instead of RGB.
    int perceptualSpread = 0;

    // Text and gradient output.
    char text[kTextCapacity]{};  // zero-terminated
    // 1: Preview writes the fragment to a page and opens it; 0: Copy to Clipboard. Set by
    // the command that builds the fragment.
    int previewMode = 1;
    // Holds a whole path in the user's temporary folder, not just a bare temporary name;
    // empty until the first Preview creates the page, which later ones rewrite and
    // shut-down deletes.
    char previewPath[kPreviewPathCapacity]{};
    // Whether the scan is inside a tag or an entity, carried from one piece of text to the
    // next so that markup split across pieces is still left uncoloured.
    MarkupScanner scanner{};
    // 1 where text is UTF-8 (both desktops, mirvo-cli): a well-formed multi-byte sequence is
    // one character. 0 is the single-byte mode, where every byte is a character.
    int utf8Text = 0;
    // In UTF-8 text a visible unit is a whole grapheme cluster; 1 makes it one code point,
    // the older rule (mirvo-cli --units codepoint).
    int codePointUnits = 0;
    // The output format (an OutputFormat) and whether neighbouring units of one colour
    // share an element. The template is mirvo-cli's own, checked before it gets here.
    int outputFormat = 0;
    int mergeRuns = 0;
    char outputTemplate[512]{};

    // Palette files and recent list.
    // The folder of the last palette file chosen, with its trailing separator; empty: the
    // dialog's default folder.
    char paletteDir[kPaletteDirCapacity]{};
    RecentList recent{};         // what the File menu shows, most recent first
    // The list as the settings file gave it, until RestoreRecent has put it into the menu.
    RecentList startupRecent{};
    // The file type last chosen in a palette dialog, 1-based; 0 until one was chosen.
    int filterIndex = 0;
    char fileTitle[512]{};       // the name part of the last palette file chosen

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
