// The palette's display order (roll), its display mapping (window, level) and the random fill.
#include "palette/palette.h"

#include "app_state.h"

// Turns grid positions into palette entries and back, derives the displayed colours through that
// mapping, and draws random palettes from a 16-bit state that each byte advances. The table holds
// 0..255 twice so that position + roll, at most 255 + 256 = 511, needs no modulo; fill it before
// EntryAt or ComputeDisplayPalette runs.
void FillRollTable(AppState& app) {
    for (int j = 0; j < 256; ++j) {
        app.rollTable[j] = std::uint8_t(j);
        app.rollTable[j + 256] = std::uint8_t(j);
    }
}

int EntryAt(const AppState& app, int position) { return app.rollTable[position + app.roll]; }

int PositionOf(const AppState& app, int entry) {
    // With roll 10, entry 3 gives -7 and so position 249; EntryAt(249) reads slot 259, which holds
    // 3 again.
    int position = entry - app.roll;
    return position < 0 ? position + 256 : position;
}

PositionRange SelectedRange(const AppState& app) {
    int a = PositionOf(app, app.primary);
    int b = PositionOf(app, app.secondary);
    return a < b ? PositionRange{a, b} : PositionRange{b, a};
}

int ClampChannel(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

void ComputeDisplayPalette(AppState& app) {
    // Level 55 with window 255 gives 200, so channel 0 shows as 55 and channel 255 as 255.
    const int a = ((255 - app.level) * app.window) / 255;
    for (int k = 0; k < 256; ++k) {
        const Rgb& source = app.palette[EntryAt(app, k)];
        Rgb& shown = app.displayPalette[k];
        shown.red = std::uint8_t(ClampChannel(app.level + (a * source.red) / 255));
        shown.green = std::uint8_t(ClampChannel(app.level + (a * source.green) / 255));
        shown.blue = std::uint8_t(ClampChannel(app.level + (a * source.blue) / 255));
    }
}

std::uint8_t NextRandomByte(std::uint16_t& lcgState) {
    // Multiplier 5, no increment, modulus 65536: the 16-bit field wraps by itself.
    lcgState = std::uint16_t(lcgState * 5u);
    // From state 5 the next states are 25, 125 and 625, giving bytes 0, 0 and 2.
    return std::uint8_t(lcgState >> 8);
}

std::uint8_t NextRandomByte(AppState& app) { return NextRandomByte(app.lcgState); }

void RandomFill(Palette& palette, std::uint16_t& lcgState) {
    for (Rgb& entry : palette.entries) {
        entry.red = NextRandomByte(lcgState);
        entry.green = NextRandomByte(lcgState);
        entry.blue = NextRandomByte(lcgState);
    }
}

void RandomFill(AppState& app) { RandomFill(app.palette, app.lcgState); }
