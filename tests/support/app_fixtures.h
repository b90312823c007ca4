// Small state fixtures shared by the engine's and the shell's tests: an asymmetric palette and
// helpers to compare palettes with readable failure messages.
#pragma once

#include <cstring>
#include <memory>
#include <ostream>

#include "palette/palette.h"
#include "support/engine_records.h"

inline bool operator==(const Rgb& a, const Rgb& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}
inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << int(c.red) << "," << int(c.green) << "," << int(c.blue) << ")";
}

inline bool SamePalette(const Palette& a, const Palette& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// No two entries alike and no two channels alike, so that a swapped channel, a reversed
// range or an off-by-one entry shows.
inline Palette AsymmetricPalette() {
    Palette p{};
    for (int i = 0; i < 256; ++i)
        p[i] = Rgb{std::uint8_t(i), std::uint8_t((3 * i + 17) & 0xff),
                   std::uint8_t((255 - 5 * i) & 0xff)};
    return p;
}

// A palette unlike AsymmetricPalette, used to see whether an undo copy was replaced.
inline Palette MarkerPalette() {
    Palette p{};
    for (int i = 0; i < 256; ++i) p[i] = Rgb{7, 77, 177};
    return p;
}

// The newest step of the history (what an Undo would bring back); all zero when there is
// none.
inline Palette NewestStep(const EditedPalette& edit) {
    const PaletteHistory& history = edit.history;
    if (history.undoCount == 0) return Palette{};
    return history.slots[(history.oldest + history.undoCount - 1) % (kHistorySteps + 1)];
}

// The engine's records (or, for the shell's tests, its AppState) with the roll table filled
// and the asymmetric palette, before any window exists. The history holds one step, the
// marker palette, so that a change that records no step of its own shows.
template <class State = Records>
std::unique_ptr<State> MakeApp() {
    auto app = std::make_unique<State>();
    FillRollTable(app->display);
    app->edit.palette = AsymmetricPalette();
    RecordStep(app->edit.history, MarkerPalette());
    return app;
}
