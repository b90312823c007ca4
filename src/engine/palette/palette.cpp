// The palette's display order (roll), its display mapping (window, level) and the random fill.
#include "palette/palette.h"

// Translates between grid positions and palette entries, computes the colours shown, and draws
// random palettes. EntryAt reads the table written by FillRollTable, so the table must be filled
// before EntryAt or ComputeDisplayPalette runs; PositionOf goes the other way by arithmetic alone.
// The random fills advance the caller's generator state, so consecutive fills differ.
void FillRollTable(DisplayMapping& display) {
    for (int j = 0; j < 256; ++j) {
        display.rollTable[j] = std::uint8_t(j);
        display.rollTable[j + 256] = std::uint8_t(j);
    }
}

int EntryAt(const DisplayMapping& display, int position) {
    return display.rollTable[position + display.roll];
}

int PositionOf(const DisplayMapping& display, int entry) {
    // The difference lies in -256..255, so one correction is enough: entry 0 under roll 256 gives
    // -256 and then position 0.
    int position = entry - display.roll;
    return position < 0 ? position + 256 : position;
}

PositionRange SelectedRange(const Selection& selection, const DisplayMapping& display) {
    int a = PositionOf(display, selection.primary);
    int b = PositionOf(display, selection.secondary);
    return a < b ? PositionRange{a, b} : PositionRange{b, a};
}

int ClampChannel(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

void ComputeDisplayPalette(const Palette& palette, DisplayMapping& display) {
    // Level 100 and window 128 give a = 155 * 128 / 255 = 77, so a channel of 200 is shown as 100
    // + 60 = 160.
    const int a = ((255 - display.level) * display.window) / 255;
    for (int k = 0; k < 256; ++k) {
        const Rgb& source = palette[EntryAt(display, k)];
        Rgb& shown = display.displayPalette[k];
        shown.red = std::uint8_t(ClampChannel(display.level + (a * source.red) / 255));
        shown.green = std::uint8_t(ClampChannel(display.level + (a * source.green) / 255));
        shown.blue = std::uint8_t(ClampChannel(display.level + (a * source.blue) / 255));
    }
}

std::uint8_t NextRandomByte(std::uint16_t& lcgState) {
    // Multiplier 5, no increment, modulus 65536: the 16-bit field wraps by itself.
    lcgState = std::uint16_t(lcgState * 5u);
    // From state 5 the next states are 25, 125 and 625, so the first three bytes are 0, 0 and 2.
    return std::uint8_t(lcgState >> 8);
}

std::uint8_t NextRandomByte(EditedPalette& edit) { return NextRandomByte(edit.lcgState); }

void RandomFill(Palette& palette, std::uint16_t& lcgState) {
    for (Rgb& entry : palette.entries) {
        entry.red = NextRandomByte(lcgState);
        entry.green = NextRandomByte(lcgState);
        entry.blue = NextRandomByte(lcgState);
    }
}

void RandomFill(EditedPalette& edit) { RandomFill(edit.palette, edit.lcgState); }
