// The one-level undo and the operations on the two selected entries.
#pragma once

struct DisplayMapping;
struct EditedPalette;
struct Selection;

void SnapshotUndo(EditedPalette& edit);
// Spread and Mirror work in display order, between the selected entries' positions. Spread
// takes its own snapshot, and ramps in the edited palette's blend.
void SpreadRange(EditedPalette& edit, const Selection& selection, const DisplayMapping& display);
// False, doing nothing at all, for a range of 4 or less.
bool MirrorRange(EditedPalette& edit, const Selection& selection, const DisplayMapping& display);
void SwapSelected(EditedPalette& edit, const Selection& selection);      // no snapshot
void CopyOverSelected(EditedPalette& edit, const Selection& selection);  // takes its own snapshot
void SwapWithUndo(EditedPalette& edit);
