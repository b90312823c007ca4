// The history's steps and the operations on the two selected entries.
#pragma once

struct DisplayMapping;
struct EditedPalette;
struct Selection;

// Records the palette as it is now as an undo step, before a change.
void SnapshotUndo(EditedPalette& edit);
// Spread and Mirror work in display order, between the selected entries' positions. Spread
// takes its own snapshot, and ramps in the edited palette's blend.
void SpreadRange(EditedPalette& edit, const Selection& selection, const DisplayMapping& display);
// False, doing nothing at all, for a range of 4 or less.
bool MirrorRange(EditedPalette& edit, const Selection& selection, const DisplayMapping& display);
void SwapSelected(EditedPalette& edit, const Selection& selection);      // no snapshot of its own
void CopyOverSelected(EditedPalette& edit, const Selection& selection);  // takes its own snapshot
// Step back and forth through the history; false, changing nothing, at its ends.
bool UndoPalette(EditedPalette& edit);
bool RedoPalette(EditedPalette& edit);
