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

struct PositionRange {
    int low;
    int high;
};

void FillRollTable(AppState& app);
int EntryAt(const AppState& app, int position);
int PositionOf(const AppState& app, int entry);
PositionRange SelectedRange(const AppState& app);
int ClampChannel(int v);
void ComputeDisplayPalette(AppState& app);
std::uint8_t NextRandomByte(AppState& app);
void RandomFill(AppState& app);
