// Colour and palette types, the display order (roll) and the display mapping (window, level).
#pragma once

#include <cstdint>

// One colour; stored as red, green, blue with nothing between them, so that a palette is
// exactly the 768 bytes of a palette file.
struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};
static_assert(sizeof(Rgb) == 3, "Rgb must pack to three bytes");

struct Palette {
    Rgb entries[256];

    Rgb& operator[](int index) { return entries[index]; }
    const Rgb& operator[](int index) const { return entries[index]; }
};
static_assert(sizeof(Palette) == 768, "Palette must be the 768 bytes of a palette file");

// red + 256 * green + 65536 * blue: the packing the window systems' colour values use.
constexpr std::uint32_t PackRgb(Rgb c) {
    return std::uint32_t(c.red) | (std::uint32_t(c.green) << 8) | (std::uint32_t(c.blue) << 16);
}
constexpr Rgb UnpackRgb(std::uint32_t v) {
    return Rgb{std::uint8_t(v & 0xff), std::uint8_t((v >> 8) & 0xff), std::uint8_t((v >> 16) & 0xff)};
}

// Grid positions low <= high, both in 0..255.
struct PositionRange {
    int low;
    int high;
};

// The random fill's generator starts here in every program, so that the first fill is always
// the same palette.
constexpr std::uint16_t kFirstRandomState = 5;

// The colour space two colours are joined in: RGB channels, OKLab, OKLCH along one of the
// four hue paths, or HSL or HSV along the shorter one. The values are stored nowhere; the
// settings file keeps the names.
enum class Blend : int {
    Rgb,
    Oklab,
    Oklch,
    OklchLonger,
    OklchIncreasing,
    OklchDecreasing,
    Hsl,
    Hsv,
};

// The history of palette changes behind Undo and Redo: a fixed ring of palettes, no heap.
// Holds up to kHistorySteps palettes from before changes (the undo side) and the palettes
// that Undo stepped back from (the redo side). When the undo side is full, recording a new
// step forgets the oldest one. A zero-initialised record is an empty history.
constexpr int kHistorySteps = 100;

struct PaletteHistory {
    // One slot more than the steps: the palette that an Undo leaves is kept in the slot after
    // the undo side, so that Redo can bring it back.
    Palette slots[kHistorySteps + 1]{};
    int oldest = 0;     // the slot of the oldest undo step
    int undoCount = 0;  // 0..kHistorySteps
    int redoCount = 0;  // undoCount + redoCount never exceeds kHistorySteps
};

// `before` becomes the newest undo step; everything that could be redone is forgotten, as a
// new change starts a new line of history.
void RecordStep(PaletteHistory& history, const Palette& before);
// Puts the newest undo step into palette and keeps what palette held for Redo. False, with
// nothing changed, when there is nothing to undo.
bool UndoStep(PaletteHistory& history, Palette& palette);
// The reverse of UndoStep. False, with nothing changed, when there is nothing to redo.
bool RedoStep(PaletteHistory& history, Palette& palette);
void ClearHistory(PaletteHistory& history);
inline bool CanUndo(const PaletteHistory& history) { return history.undoCount > 0; }
inline bool CanRedo(const PaletteHistory& history) { return history.redoCount > 0; }

// The palette the user edits, with what its operations keep beside it.
struct EditedPalette {
    Palette palette{};      // the colours, by entry
    // Undo and Redo: the palettes before the changes, newest last. Empty at the start.
    PaletteHistory history{};
    // Scratch for range operations and filters, in display order (position k holds the
    // entry at position k); meaningless between operations.
    Palette workPalette{};
    // The random fill's generator (NextRandomByte). It starts at 5 in every run, so every run
    // draws the same sequence of palettes, and it stays odd, so it never sticks at 0.
    std::uint16_t lcgState = kFirstRandomState;
    // What Spread, stops and presets ramp in.
    Blend blend = Blend::Rgb;
};

// The range: the two selected entries, indexes 0..255, always different from each other.
struct Selection {
    int primary = 0;
    int secondary = 255;
};

// How the palette is shown: in roll order, through the window and level mapping.
struct DisplayMapping {
    // rollTable[p] = p % 256 for p in 0..511, so that the entry at position p under roll r
    // is rollTable[p + r] for every p 0..255 and r 0..256, without a modulo. roll reaches
    // 256 (the R bar's right end), where the order is the same as at 0.
    std::uint8_t rollTable[512]{};
    int window = 255;  // 0..255: how much of the span above level the colours fill
    int level = 0;     // 0..255: the darkest value a channel is shown with
    int roll = 0;      // 0..256: the entry shown at the grid's first position
    // What the grid shows and the fragment is coloured with, by position
    // (ComputeDisplayPalette).
    Palette displayPalette{};
};

// Positions are places in the grid and the strip, 0..255 from the top left; entries are
// indexes into the palette. The roll maps one onto the other: the entry at position p is
// (p + roll) % 256, read from the roll table.

// Fills display.rollTable; once, before any of the calls below.
void FillRollTable(DisplayMapping& display);
// The entry shown at a position 0..255, for roll 0..256.
int EntryAt(const DisplayMapping& display, int position);
// The position where an entry 0..255 is shown, for roll 0..256: the inverse of EntryAt.
int PositionOf(const DisplayMapping& display, int entry);
// The positions of the primary and secondary entries, in grid order.
PositionRange SelectedRange(const Selection& selection, const DisplayMapping& display);
// v held to 0..255.
int ClampChannel(int v);
// display.displayPalette from palette, roll, window and level: each channel c of the entry
// at a position becomes level + a * c / 255, where a = (255 - level) * window / 255 and each
// division rounds down, so that it stays within level..255.
void ComputeDisplayPalette(const Palette& palette, DisplayMapping& display);
// The next byte of the run's random sequence: the high byte of lcgState after it is
// multiplied by 5 modulo 65536.
std::uint8_t NextRandomByte(std::uint16_t& lcgState);
std::uint8_t NextRandomByte(EditedPalette& edit);
// Every entry from three bytes of the sequence, red, green, blue, entry 0 first; the first
// form draws from a generator of the caller's.
void RandomFill(Palette& palette, std::uint16_t& lcgState);
void RandomFill(EditedPalette& edit);
