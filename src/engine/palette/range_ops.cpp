// The history's steps and the operations on the two selected entries: Spread, Mirror, Swap,
// CopyOver.
#include "palette/range_ops.h"

#include <utility>

#include "palette/palette.h"
#include "palette/stops.h"

namespace {

// Changes the two selected entries or the colours shown between them, and steps through
// edit.history. Spread and Mirror copy the palette to workPalette in display order, ramp there
// between grid positions, and write it back through the same mapping, so a ramp follows what the
// grid shows even when the roll splits the entry order.
void CopyToDisplayOrder(EditedPalette& edit, const DisplayMapping& display) {
    for (int k = 0; k < 256; ++k) edit.workPalette[k] = edit.palette[EntryAt(display, k)];
}

void StoreFromDisplayOrder(EditedPalette& edit, const DisplayMapping& display) {
    for (int k = 0; k < 256; ++k) edit.palette[EntryAt(display, k)] = edit.workPalette[k];
}

}  // namespace

void SnapshotUndo(EditedPalette& edit) { RecordStep(edit.history, edit.palette); }

void SpreadRange(EditedPalette& edit, const Selection& selection, const DisplayMapping& display) {
    SnapshotUndo(edit);
    CopyToDisplayOrder(edit, display);
    const PositionRange range = SelectedRange(selection, display);
    RampBetween(edit.workPalette, range.low, range.high, edit.blend);
    StoreFromDisplayOrder(edit, display);
}

bool MirrorRange(EditedPalette& edit, const Selection& selection, const DisplayMapping& display) {
    const PositionRange range = SelectedRange(selection, display);
    const int lo = range.low;
    const int hi = range.high;
    const int d = hi - lo;
    // Declining before the snapshot keeps the history as it was, including what could be redone.
    if (d < 5) return false;
    SnapshotUndo(edit);
    CopyToDisplayOrder(edit, display);
    // For positions 10..21, d is 11 and mid is 15, so the halves span 5 and 6 steps.
    const int mid = lo + d / 2;
    // The high colour must move to the middle before the high end is overwritten with the low
    // colour; the two ramps then run low to high and back to low.
    edit.workPalette[mid] = edit.workPalette[hi];
    RampRgb(edit.workPalette, lo, mid);
    edit.workPalette[hi] = edit.workPalette[lo];
    RampRgb(edit.workPalette, mid, hi);
    StoreFromDisplayOrder(edit, display);
    return true;
}

void SwapSelected(EditedPalette& edit, const Selection& selection) {
    std::swap(edit.palette[selection.primary], edit.palette[selection.secondary]);
}

void CopyOverSelected(EditedPalette& edit, const Selection& selection) {
    SnapshotUndo(edit);
    edit.palette[selection.primary] = edit.palette[selection.secondary];
}

bool UndoPalette(EditedPalette& edit) { return UndoStep(edit.history, edit.palette); }

bool RedoPalette(EditedPalette& edit) { return RedoStep(edit.history, edit.palette); }
