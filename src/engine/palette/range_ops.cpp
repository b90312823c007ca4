// The one-level undo and the operations on the two selected entries: Spread, Mirror, Swap,
// CopyOver.
#include "palette/range_ops.h"

#include <utility>

#include "app_state.h"
#include "palette/palette.h"
#include "palette/stops.h"

// The ramp's slope must stay a 32-bit float and its product a separate rounding; a fused
// multiply-add would change which values truncate to the lower integer.
#ifdef __clang__
#pragma STDC FP_CONTRACT OFF
#endif

namespace {

void CopyToDisplayOrder(AppState& app) {
    for (int k = 0; k < 256; ++k) app.workPalette[k] = app.palette[EntryAt(app, k)];
}

void StoreFromDisplayOrder(AppState& app) {
    for (int k = 0; k < 256; ++k) app.palette[EntryAt(app, k)] = app.workPalette[k];
}

std::uint8_t RampChannel(std::uint8_t from, float slope, int t) {
    // float times int is exact in double; the plain conversion truncates toward zero.
    return std::uint8_t(int(from) + int(double(slope) * double(t)));
}

}  // namespace

void RampRgb(Palette& palette, int a, int b) {
    const int n = b - a;
    const Rgb start = palette[a];
    const Rgb end = palette[b];
    const float red = float(double(int(end.red) - int(start.red)) / double(n));
    const float green = float(double(int(end.green) - int(start.green)) / double(n));
    const float blue = float(double(int(end.blue) - int(start.blue)) / double(n));
    for (int i = a + 1; i < b; ++i) {
        const int t = i - a;
        Rgb& c = palette[i];
        c.red = RampChannel(start.red, red, t);
        c.green = RampChannel(start.green, green, t);
        c.blue = RampChannel(start.blue, blue, t);
    }
}

void SnapshotUndo(AppState& app) { app.undoPalette = app.palette; }

void SpreadRange(AppState& app) {
    SnapshotUndo(app);
    CopyToDisplayOrder(app);
    const PositionRange range = SelectedRange(app);
    RampBetween(app.workPalette, range.low, range.high, app.perceptualSpread != 0);
    StoreFromDisplayOrder(app);
}

bool MirrorRange(AppState& app) {
    const PositionRange range = SelectedRange(app);
    const int lo = range.low;
    const int hi = range.high;
    const int d = hi - lo;
    if (d < 5) return false;
    SnapshotUndo(app);
    CopyToDisplayOrder(app);
    const int mid = lo + d / 2;
    app.workPalette[mid] = app.workPalette[hi];
    RampRgb(app.workPalette, lo, mid);
    app.workPalette[hi] = app.workPalette[lo];
    RampRgb(app.workPalette, mid, hi);
    StoreFromDisplayOrder(app);
    return true;
}

void SwapSelected(AppState& app) { std::swap(app.palette[app.primary], app.palette[app.secondary]); }

void CopyOverSelected(AppState& app) {
    SnapshotUndo(app);
    app.palette[app.primary] = app.palette[app.secondary];
}

void SwapWithUndo(AppState& app) { std::swap(app.palette, app.undoPalette); }
