// The one-level undo and the operations on the two selected entries: Spread, Mirror, Swap,
// CopyOver.
#include "palette/range_ops.h"

#include <utility>

#include "app_state.h"
#include "palette/palette.h"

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

// Fills the positions strictly between a and b of workPalette; a and b stay as they are.
void Ramp(AppState& app, int a, int b) {
    const int n = b - a;
    const Rgb start = app.workPalette[a];
    const Rgb end = app.workPalette[b];
    const float red = float(double(int(end.red) - int(start.red)) / double(n));
    const float green = float(double(int(end.green) - int(start.green)) / double(n));
    const float blue = float(double(int(end.blue) - int(start.blue)) / double(n));
    for (int i = a + 1; i < b; ++i) {
        const int t = i - a;
        Rgb& c = app.workPalette[i];
        c.red = RampChannel(start.red, red, t);
        c.green = RampChannel(start.green, green, t);
        c.blue = RampChannel(start.blue, blue, t);
    }
}

}  // namespace

void SnapshotUndo(AppState& app) { app.undoPalette = app.palette; }

void SpreadRange(AppState& app) {
    SnapshotUndo(app);
    CopyToDisplayOrder(app);
    const PositionRange range = SelectedRange(app);
    Ramp(app, range.low, range.high);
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
    Ramp(app, lo, mid);
    app.workPalette[hi] = app.workPalette[lo];
    Ramp(app, mid, hi);
    StoreFromDisplayOrder(app);
    return true;
}

void SwapSelected(AppState& app) { std::swap(app.palette[app.primary], app.palette[app.secondary]); }

void CopyOverSelected(AppState& app) {
    SnapshotUndo(app);
    app.palette[app.primary] = app.palette[app.secondary];
}

void SwapWithUndo(AppState& app) { std::swap(app.palette, app.undoPalette); }
