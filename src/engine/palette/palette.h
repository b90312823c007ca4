// Colour and palette types, the display order (roll) and the display mapping (window, level).
#pragma once

#include <cstdint>

struct AppState;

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

// Positions are places in the grid and the strip, 0..255 from the top left; entries are
// indexes into the palette. The roll maps one onto the other: the entry at position p is
// (p + roll) % 256, read from the roll table.

// Fills app.rollTable (see AppState); once, before any of the calls below.
void FillRollTable(AppState& app);
// The entry shown at a position 0..255, for roll 0..256.
int EntryAt(const AppState& app, int position);
// The position where an entry 0..255 is shown, for roll 0..256: the inverse of EntryAt.
int PositionOf(const AppState& app, int entry);
// The positions of the primary and secondary entries, in grid order.
PositionRange SelectedRange(const AppState& app);
// v held to 0..255.
int ClampChannel(int v);
// displayPalette from palette, roll, window and level: each channel c of the entry at a
// position becomes level + a * c / 255, where a = (255 - level) * window / 255 and each
// division rounds down, so that it stays within level..255.
void ComputeDisplayPalette(AppState& app);
// The random fill's generator starts here in every program, so that the first fill is always
// the same palette.
constexpr std::uint16_t kFirstRandomState = 5;
// The next byte of the run's random sequence: the high byte of lcgState after it is
// multiplied by 5 modulo 65536.
std::uint8_t NextRandomByte(std::uint16_t& lcgState);
std::uint8_t NextRandomByte(AppState& app);
// Every entry from three bytes of the sequence, red, green, blue, entry 0 first; the first
// form draws from a generator of the caller's.
void RandomFill(Palette& palette, std::uint16_t& lcgState);
void RandomFill(AppState& app);
