// The whole-palette filters: smoothing, range stretches and colour maps, all in entry order.
#include "palette/filters.h"

#include <cstdint>

#include "palette/palette.h"
#include "palette/range_ops.h"

namespace {

// Each filter rewrites the 256 entries of edit.palette in place and in entry order, so neither the
// roll nor the selection affects the result. The stretches and the inversion see the palette as
// 768 pooled bytes, while the others work entry by entry. SmoothPalette records its own history
// step and uses workPalette as its source; the rest record nothing, so a caller that wants Undo
// takes the snapshot first.
std::uint8_t& ChannelOf(Rgb& c, Channel channel) {
    switch (channel) {
        case Channel::Red: return c.red;
        case Channel::Green: return c.green;
        case Channel::Blue: return c.blue;
    }
    return c.red;
}

// The 768 channel values pooled, as the stretches treat them.
std::uint8_t* Channels(EditedPalette& edit) {
    return reinterpret_cast<std::uint8_t*>(&edit.palette);
}

// Every value c becomes (c - minimum) * 255 / range, with the minimum and maximum taken
// before anything changes.
void StretchAll(EditedPalette& edit, int divisor, int offset) {
    std::uint8_t* values = Channels(edit);
    int minimum = 255;
    int maximum = 0;
    for (int i = 0; i < 768; ++i) {
        if (values[i] < minimum) minimum = values[i];
        if (values[i] > maximum) maximum = values[i];
    }
    // When all bytes are equal the range would be 0 and the division below would fail; with 1,
    // every value ends up as the offset.
    const int range = maximum - minimum == 0 ? 1 : maximum - minimum;
    for (int i = 0; i < 768; ++i) {
        // With minimum 50 and maximum 150, a value of 100 gives 50 * 255 / 100 = 127; StretchLow
        // makes that 42 and StretchHigh 212.
        values[i] = std::uint8_t(((values[i] - minimum) * 255 / range) / divisor + offset);
    }
}

}  // namespace

void SmoothPalette(EditedPalette& edit) {
    edit.workPalette = edit.palette;
    SnapshotUndo(edit);
    const Palette& w = edit.workPalette;
    for (int i = 0; i < 256; ++i) {
        // Neighbours wrap round, so entry 0 is averaged with 255 and 1. Reading from the copy
        // matters: edit.palette[i - 1] is already smoothed by now.
        const Rgb& before = w[(i + 255) % 256];
        const Rgb& self = w[i];
        const Rgb& after = w[(i + 1) % 256];
        Rgb& out = edit.palette[i];
        out.red = std::uint8_t((before.red + after.red + 2 * self.red) / 4);
        out.green = std::uint8_t((before.green + after.green + 2 * self.green) / 4);
        out.blue = std::uint8_t((before.blue + after.blue + 2 * self.blue) / 4);
    }
}

void StretchLow(EditedPalette& edit) { StretchAll(edit, 3, 0); }
void StretchHigh(EditedPalette& edit) { StretchAll(edit, 3, 170); }
void StretchFull(EditedPalette& edit) { StretchAll(edit, 1, 0); }

void InvertPalette(EditedPalette& edit) {
    std::uint8_t* values = Channels(edit);
    for (int i = 0; i < 768; ++i) values[i] = std::uint8_t(255 - values[i]);
}

void RotateChannels(EditedPalette& edit) {
    for (Rgb& c : edit.palette.entries) c = Rgb{c.blue, c.red, c.green};
}

void MapChannelSum(EditedPalette& edit, Channel low, Channel high) {
    for (Rgb& c : edit.palette.entries) {
        // The sum, 0..765, is taken before the entry is cleared. A sum of 300 leaves green at 45
        // and the other channels at 0.
        const int s = c.red + c.green + c.blue;
        c = Rgb{0, 0, 0};
        if (s <= 255) {
            ChannelOf(c, low) = std::uint8_t(s);
        } else if (s <= 510) {
            c.green = std::uint8_t(s - 255);
        } else {
            ChannelOf(c, high) = std::uint8_t(s - 510);
        }
    }
}

void AntiqueTint(EditedPalette& edit) {
    for (Rgb& c : edit.palette.entries) {
        c.green = std::uint8_t(c.green * 215 / 255);
        c.blue = std::uint8_t(c.blue * 175 / 255);
    }
}
